#!/usr/bin/env python3
"""The README's recipes for reading a data file from Python, run as written
there: their code blocks are taken from the README and executed, and what
they read must be what `vzdump --json` shows, record by record. Data files:
the bundled example; one with names of Latin-1 bytes, values that wrap,
infinities, NaN and negative zero; one of no records; one of more records
than the struct recipe reads at a time (4096). Files that are not data files of
whole records must be refused: 0 bytes, 200 bytes, a wrong lead byte.

    reader_recipe.py README VZCONV VZDUMP EXAMPLE struct|numpy

The struct recipe must stream: it reads a file in far less memory than the
file takes; the numpy recipe must map the file, not read it. Without numpy
the numpy part exits with status 77, which CTest reports as skipped; with
VZCONV_NUMPY=required in the environment (CI sets it, having installed
numpy) a missing numpy fails the test instead.
"""
import json
import math
import os
import subprocess
import sys
import tempfile
import tracemalloc

SKIPPED = 77


def recipe(readme, line):
    """The README's indented code block that holds `line`."""
    lines = open(readme, encoding="utf-8").read().split("\n")
    at = lines.index("    " + line)
    start = at
    while start > 0 and (not lines[start - 1] or lines[start - 1].startswith("    ")):
        start -= 1
    end = at
    while end < len(lines) and (not lines[end] or lines[end].startswith("    ")):
        end += 1
    return "\n".join(line[4:] for line in lines[start:end]).strip("\n") + "\n"


def group(name, values, real):
    return name + b"\n" + b"".join(b"%d\n" % v for v in values) + real + b"\n"


def crafted():
    """A text source with what a reader of the bytes can get wrong."""
    return b"".join(group(*g) for g in [
        (b"Caf\xe9 \xff", list(range(-9, 9)), b"-0.0"),
        (b"tab\there", [32767, 32768, -32769, 65535] + [0] * 14, b"inf"),
        (b"", [1] * 18, b"-inf"),
        (b"N" * 50, [-1] * 18, b"nan"),
        (b"tiny", [2] * 18, b"4.9e-324"),
        (b"huge", [3] * 18, b"-1.7976931348623157e308"),
    ])


def many(n):
    """A text source of n records, each different."""
    return b"".join(group(b"R%d" % i, [i * 7 + k for k in range(18)], b"%d.25" % i) for i in range(n))


def same_real(a, b):
    return (math.isnan(a) and math.isnan(b)) or (a == b and math.copysign(1, a) == math.copysign(1, b))


def expected(vzdump, path):
    out = subprocess.run([vzdump, "--json", path], check=True, capture_output=True).stdout
    objects = [json.loads(line, parse_int=float) for line in out.decode("ascii").splitlines()]
    return [(o["name"].encode("latin-1"), [int(v) for v in o["values"]], float(o["real"])) for o in objects]


def check(what, got, want):
    if len(got) != len(want):
        raise SystemExit(f"{what}: {len(got)} records read, vzdump shows {len(want)}")
    for i, ((name, values, real), (wname, wvalues, wreal)) in enumerate(zip(got, want)):
        if name != wname or list(values) != wvalues or not same_real(real, wreal):
            raise SystemExit(f"{what}: record {i} reads as {(name, list(values), real)}, "
                             f"vzdump shows {(wname, wvalues, wreal)}")


def struct_reader(readme):
    """The struct recipe: the records of a file, read as they are iterated."""
    names = {}
    exec(recipe(readme, "RECORD = struct.Struct(\"<42s18h2sd\")  # name, 18 values, reserved, real"), names)
    if names["RECORD"].size != 88:
        raise SystemExit(f"the struct format reads {names['RECORD'].size} bytes a record, not 88")
    return names["records"]


def numpy_reader(readme):
    """The numpy recipe: the records of a file as (name, values, real)."""
    import numpy
    names = {}
    exec(recipe(readme, "def table(path):"), names)

    def read(path):
        rows = names["table"](path)
        if not isinstance(rows, numpy.memmap):
            raise SystemExit(f"the numpy recipe reads the file into memory ({type(rows).__name__}), not mapped")
        return [(bytes(r["name"]).split(b"\0", 1)[0], [int(v) for v in r["values"]], float(r["real"])) for r in rows]
    return read


def streams(what, read, path):
    """Reading the file must take much less memory than the file."""
    tracemalloc.start()
    try:
        count = sum(1 for _ in read(path))
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    size = os.path.getsize(path)
    if peak > size // 2:
        raise SystemExit(f"{what}: reading {count} records ({size} bytes) took {peak} bytes of memory at its peak")


def refused(what, read, path):
    try:
        list(read(path))
    except ValueError:
        return
    raise SystemExit(f"{what}: {os.path.basename(path)} is read, not refused")


def main():
    readme, vzconv, vzdump, example = map(os.path.abspath, sys.argv[1:5])
    part = sys.argv[5]
    if part == "struct":
        read = struct_reader(readme)
    else:
        try:
            import numpy  # noqa: F401
        except ImportError:
            print(f"numpy is not installed for {sys.executable}: its recipe is not run")
            sys.exit(1 if os.environ.get("VZCONV_NUMPY") == "required" else SKIPPED)
        read = numpy_reader(readme)
    with tempfile.TemporaryDirectory() as work:
        sources = {
            "the example": open(example, "rb").read(),
            "a crafted source": crafted(),
            "an empty source": b"",
            "20000 records": many(20000),
        }
        for what, text in sources.items():
            directory = os.path.join(work, what.replace(" ", "-"))
            os.makedirs(directory)
            with open(os.path.join(directory, "vzdata.txt"), "wb") as f:
                f.write(text)
            subprocess.run([vzconv], cwd=directory, check=True, stdout=subprocess.DEVNULL)
            path = os.path.join(directory, "vzdata.dat")
            want = expected(vzdump, path)
            if len(want) != text.count(b"\n") // 20:
                raise SystemExit(f"{what}: vzdump shows {len(want)} records")
            check(f"{what}, {part}", list(read(path)), want)
        if part == "struct":
            streams(part, read, os.path.join(work, "20000-records", "vzdata.dat"))
        lead = open(os.path.join(work, "the-example", "vzdata.dat"), "rb").read(89)
        for name, data in [("0-bytes.dat", b""), ("200-bytes.dat", lead + b"\0" * 111),
                           ("no-lead-byte.dat", b"b" + lead[1:])]:
            path = os.path.join(work, name)
            with open(path, "wb") as f:
                f.write(data)
            refused(part, read, path)
    print(f"the README's {part} recipe reads what vzdump --json shows")


if __name__ == "__main__":
    main()
