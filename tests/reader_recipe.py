#!/usr/bin/env python3
"""The README's recipe for reading a data file from Python, run as written
there: its code blocks are taken from the README and executed, and what they
read must be what `vzdump --json` shows, record by record. Data files: the
bundled example, and one with names of Latin-1 bytes, values that wrap,
infinities, NaN and negative zero. The numpy recipe is run where numpy is
installed.

    reader_recipe.py README VZCONV VZDUMP EXAMPLE [--numpy]

With --numpy a missing numpy fails the test instead of leaving its recipe out.
"""
import json
import math
import os
import subprocess
import sys
import tempfile


def recipe(readme, first_line):
    """The README's indented code block that begins with `first_line`."""
    lines = open(readme, encoding="utf-8").read().split("\n")
    start = lines.index("    " + first_line)
    block = []
    for line in lines[start:]:
        if line and not line.startswith("    "):
            break
        block.append(line[4:])
    return "\n".join(block)


def crafted():
    """A text source with what a reader of the bytes can get wrong."""
    groups = [
        (b"Caf\xe9 \xff", list(range(-9, 9)), b"-0.0"),
        (b"tab\there", [32767, 32768, -32769, 65535] + [0] * 14, b"inf"),
        (b"", [1] * 18, b"-inf"),
        (b"N" * 50, [-1] * 18, b"nan"),
        (b"tiny", [2] * 18, b"4.9e-324"),
        (b"huge", [3] * 18, b"-1.7976931348623157e308"),
    ]
    text = b""
    for name, values, real in groups:
        text += name + b"\n" + b"".join(b"%d\n" % v for v in values) + real + b"\n"
    return text


def same_real(a, b):
    return (math.isnan(a) and math.isnan(b)) or (a == b and math.copysign(1, a) == math.copysign(1, b))


def expected(vzdump, directory):
    out = subprocess.run([vzdump, "--json"], cwd=directory, check=True, capture_output=True).stdout
    objects = [json.loads(line, parse_int=float) for line in out.decode("ascii").splitlines()]
    return [(o["name"].encode("latin-1"), [int(v) for v in o["values"]], float(o["real"])) for o in objects]


def check(what, got, want):
    if len(got) != len(want):
        raise SystemExit(f"{what}: {len(got)} records read, vzdump shows {len(want)}")
    for i, ((name, values, real), (wname, wvalues, wreal)) in enumerate(zip(got, want)):
        if name != wname or list(values) != wvalues or not same_real(real, wreal):
            raise SystemExit(f"{what}: record {i} reads as {(name, list(values), real)}, "
                             f"vzdump shows {(wname, wvalues, wreal)}")


def main():
    readme, vzconv, vzdump, example = map(os.path.abspath, sys.argv[1:5])
    reader = recipe(readme, "import struct")
    try:
        import numpy  # noqa: F401
        table = recipe(readme, "import numpy as np")
    except ImportError:
        if "--numpy" in sys.argv[5:]:
            raise SystemExit("numpy is not installed")
        print("numpy is not installed: its recipe is not run")
        table = None
    with tempfile.TemporaryDirectory() as work:
        sources = {"the example": open(example, "rb").read(), "a crafted source": crafted()}
        for what, text in sources.items():
            directory = os.path.join(work, what.replace(" ", "-"))
            os.makedirs(directory)
            with open(os.path.join(directory, "vzdata.txt"), "wb") as f:
                f.write(text)
            subprocess.run([vzconv], cwd=directory, check=True, stdout=subprocess.DEVNULL)
            want = expected(vzdump, directory)
            if not want:
                raise SystemExit(f"{what}: no records")
            names = {}
            exec(reader, names)
            if names["RECORD"].size != 88:
                raise SystemExit(f"the struct format reads {names['RECORD'].size} bytes a record, not 88")
            check(f"{what}, struct", list(names["records"](os.path.join(directory, "vzdata.dat"))), want)
            if table is not None:
                here = os.getcwd()
                os.chdir(directory)  # the recipe reads vzdata.dat in the current directory
                try:
                    names = {}
                    exec(table, names)
                finally:
                    os.chdir(here)
                rows = names["records"]
                got = [(bytes(r["name"]).split(b"\0", 1)[0], [int(v) for v in r["values"]], float(r["real"]))
                       for r in rows]
                check(f"{what}, numpy", got, want)
    print("the README's reader recipe reads what vzdump --json shows")


if __name__ == "__main__":
    main()
