#!/usr/bin/env python3
"""How well vzlint finds a shifted source: one line deleted or inserted.

Takes stretches of RECORDS records from a source that vzgen generates, at
random places, and in each deletes one line at a random place, or inserts
one (a copy of the line before it, as a doubled paste leaves it). vzlint
--json then reads the edited stretch and the stretch as it was. Prints how
often the shift is said (an out-of-step finding), how often the range of the
first one holds the edit, how wide the ranges are, and how often an unedited
stretch gets an out-of-step finding (a false alarm).

vzgen writes values beyond 16 bits now and then, which wrap; --wrap no
replaces each with what it reads as, so that no value wraps; both is the
default.

    python3 bench/shiftrate.py [--trials N] [--records R] [--wrap yes|no|both] [--build DIR] [--seed S]

The range "between line A and line B" holds an inserted line when A <= it
<= B (either copy of the doubled line), and a deleted one when putting it
back before a line from A to B restores the source.
"""
import argparse
import json
import os
import random
import statistics
import subprocess


def generate(build, records):
    out = subprocess.run([os.path.join(build, "bench", "vzgen"), str(records)],
                         stdout=subprocess.PIPE, check=True).stdout
    return out.split(b"\n")[:-1]


def unwrap(lines):
    """Every integer line that would wrap, as the value it reads as."""
    out = list(lines)
    for i, line in enumerate(lines):
        if i % 20 in (0, 19):
            continue
        v = int(line)
        if not -32768 <= v <= 32767:
            out[i] = str((v + 32768) % 65536 - 32768).encode()
    return out


def shifts(build, lines):
    """The out-of-step findings of vzlint on the lines: (line, lastline) each."""
    text = b"\n".join(lines) + b"\n"
    out = subprocess.run([os.path.join(build, "vzlint"), "--json", "-"], input=text,
                         stdout=subprocess.PIPE, check=False).stdout
    found = []
    for row in out.splitlines():
        f = json.loads(row)
        if f["kind"] == "out-of-step":
            found.append((f["line"], f["lastline"]))
    return found


def measure(build, source, args, rng):
    said = holds = alarms = 0
    widths = []
    for _ in range(args.trials):
        first = rng.randrange(0, len(source) // 20 - args.records) * 20
        stretch = source[first:first + 20 * args.records]
        edited = list(stretch)
        where = rng.randrange(1, len(stretch) + 1)  # 1-based line of the edit
        deleted = rng.random() < 0.5
        if deleted:
            del edited[where - 1]
        else:
            edited.insert(where - 1, stretch[where - 2] if where > 1 else stretch[0])
        found = shifts(build, edited)
        if shifts(build, stretch):
            alarms += 1
        if not found:
            continue
        said += 1
        line, last = found[0]
        widths.append(last - line + 1)
        # A doubled line is extra at either of its two places.
        if line <= where <= last or (not deleted and line <= where - 1 <= last):
            holds += 1
    return said, holds, widths, alarms


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--trials", type=int, default=500)
    parser.add_argument("--records", type=int, default=200, help="records in each stretch")
    parser.add_argument("--wrap", choices=("yes", "no", "both"), default="both")
    parser.add_argument("--seed", type=int, default=1)
    here = os.path.join(os.path.dirname(__file__), "..", "build", "bench")
    parser.add_argument("--build", default=here, help="a build with the benchmarks (preset bench)")
    args = parser.parse_args()
    if not os.path.exists(os.path.join(args.build, "bench", "vzgen")):
        raise SystemExit(f"no vzgen in {args.build}/bench: build the preset bench first "
                         "(cmake --workflow --preset bench)")
    build = os.path.abspath(args.build)
    source = generate(build, max(20 * args.records, 4000))
    variants = {"yes": ["yes"], "no": ["no"], "both": ["yes", "no"]}[args.wrap]
    print(f"{args.trials} trials a row, stretches of {args.records} records, one line deleted or inserted")
    print(f"| {'values that wrap':<16} | {'said':>6} | {'range holds edit':>16} | "
          f"{'width median':>12} | {'width max':>9} | {'false alarms':>12} |")
    print(f"|{'-' * 18}|{'-' * 7}:|{'-' * 17}:|{'-' * 13}:|{'-' * 10}:|{'-' * 13}:|")
    for wrap in variants:
        rng = random.Random(args.seed)
        lines = source if wrap == "yes" else unwrap(source)
        said, holds, widths, alarms = measure(build, lines, args, rng)
        n = args.trials
        print(f"| {wrap:<16} | {100 * said / n:5.1f}% | {100 * holds / n:15.1f}% | "
              f"{statistics.median(widths) if widths else 0:12.0f} | {max(widths, default=0):9d} | "
              f"{alarms:5d} of {n:<4d} |")


if __name__ == "__main__":
    main()
