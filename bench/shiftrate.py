#!/usr/bin/env python3
"""How well vzlint finds, places and tells a shifted source.

    python3 bench/shiftrate.py [--trials N] [--records R] [--kinds K,...] [--seed S]
                               [--build DIR] [--jobs J] [--quick] [--json] [--show KIND:N[:plain|:cancel]]

Build first: cmake --workflow --preset bench (vzgen and vzlint). Each
trial takes a stretch of R records (200 by default) at a random place
of a text that vzgen writes, half of the trials from `vzgen` and half from
`vzgen --mix`, makes it a source of one kind, edits it, and runs
`vzlint --json -` on the edited stretch and on the stretch as it was. The
same seed gives the same trials and the same figures; the vzlint runs go
through a pool of processes (--jobs, default one per processor).

The kinds of source (--kinds takes their names):

    generated    as vzgen writes it
    crlf         the same with CR LF line ends
    wraps        a share of the integer lines (10-50% a stretch) beyond
                 16 bits, 5 to 9 digits, a third negative
    numnames     a share of the names (50-100%) numeric: a sequence
                 number, a zero-padded one or a random number
    intreals     a share of the reals (50-100%) integer-valued, written as
                 integers (counts, amounts or signed values)
    numint       numeric names and integer-valued reals in one source
                 (30-90% of each)
    typos        one line in 100 with a typo: a digit doubled or dropped, a
                 letter for a digit (O for 0, l for 1, ...), a stray space,
                 a comma for the point (12,5) or a thousands comma (1,234),
                 the line's content gone; never a line added or removed
    typos-crlf   the same with CR LF line ends

The edit (one a trial): a line deleted, inserted (half the time a new
line of a random field's shape, the same field of a record of the same
kind from outside the stretch; half the time a copy of a random line of the
stretch), or doubled (repeated right after itself). A third of the trials
edit the first record, a third the last two records (an inserted line may
also follow the last), a third the records between (the middle); the three
edits take a third of each place. So the figures over all places weigh
the two ends more than edits placed at random would.

The cancel trials (as many more): a line deleted and a line inserted or
doubled 20 to 60 lines after it, or the other way round, in the middle, so
that only the lines between them are read off.

How each figure is measured (LINE and LAST are the "line" and "lastline"
of an out-of-step finding, lines counted in the edited stretch as vzlint
counts them):

- said: the share of trials whose edited stretch gets any out-of-step
  finding.
- holds: the share of trials whose first out-of-step finding has a range
  [LINE, LAST] that holds the edit. A deleted line is held when putting it
  back before some line from LINE to LAST restores the stretch (after LAST,
  too, when LAST is the last line); an inserted or doubled line when
  deleting some line from LINE to LAST restores it (either copy of a doubled
  line counts). A finding that says `at or before line LAST` ("atorbefore"
  in JSON) holds every line up to LAST: its LINE counts as 1 (here and in
  the width). Trials with no finding count as misses.
- width: LAST - LINE + 1 of the first out-of-step finding, median and
  largest, over the trials that said the shift.
- record: the share of out-of-step findings (all of them, in the edited
  stretches) whose record R holds their LINE: record r holds lines
  20r+1 to 20r+20.
- false: the trials whose unedited stretch gets any out-of-step finding.
- order: the vzlint runs (unedited, edited and cancel stretches) whose JSON
  objects do not come in line order: a "line" smaller than one before it.
- change: where the first out-of-step finding has "change", the share where
  it is right: "missing" for a deleted line, "extra" for an inserted or
  doubled one.
- delete: every finding with "delete": N, in every run: the share where
  deleting line N restores the stretch as it was (for a cancel trial: undoes
  its inserted or doubled line). On an unedited stretch no proposal is
  right. Must be 100%.
- proposed: the share of trials with an inserted or doubled line whose
  output has at least one "delete".
- needs: where the first out-of-step finding of a trial with a deleted line
  has "needs", the share whose list holds the kind of the deleted line
  ("name", "integer" or "real").
- first, middle, last two: said and holds over the trials of that place.
- cancel said: the share of cancel trials with any out-of-step finding;
  read off: with an out-of-step finding whose range holds the first edit
  and a later one whose range holds the second.

A figure whose field vzlint never writes ("change", "delete", "needs") is
n/a.

--show KIND:N writes the edited stretch of trial N (as --json numbers them)
to standard output, KIND:N:plain the stretch as it was, KIND:N:cancel the
stretch of cancel trial N: `... --show typos:17 | vzlint -` repeats a run.
"""
import argparse
import concurrent.futures
import json
import os
import random
import statistics
import subprocess
import sys

FIELDS = 20
KINDS = ("generated", "crlf", "wraps", "numnames", "intreals", "numint", "typos", "typos-crlf")
# The kinds of CR LF take the trials of their LF kind, so that the two
# differ in their line ends alone.
SAME = {"crlf": "generated", "typos-crlf": "typos"}
PLACES = ("first", "middle", "last2")
EDITS = ("deleted", "inserted", "doubled")
TYPO_RATE = 0.01
POOL = {}  # the vzgen texts, as lists of lines without their ends: "plain", "mix"


# The sources.

def generate(vzgen, mix, seed, records):
    """vzgen's text (--mix or not), as lines without their ends."""
    args = [vzgen] + (["--mix"] if mix else []) + ["--seed", str(seed), str(records)]
    return subprocess.run(args, stdout=subprocess.PIPE, check=True).stdout.split(b"\n")[:-1]


def fieldkind(index):
    """The kind of the field that line `index` (0-based) of an unedited source holds."""
    field = index % FIELDS
    return "name" if field == 0 else "real" if field == FIELDS - 1 else "integer"


def wide(rng):
    """A value beyond 16 bits: 5 to 9 digits, a third negative."""
    value = rng.randrange(32768, 10 ** rng.randint(5, 9))
    return str(-value if rng.random() < 1 / 3 else value).encode()


def makewrap(lines, rng):
    """A share of the integer lines, 10% to 50%, beyond 16 bits."""
    share = rng.uniform(0.1, 0.5)
    for i in range(len(lines)):
        if fieldkind(i) == "integer" and rng.random() < share:
            lines[i] = wide(rng)


def makenumnames(lines, rng, share):
    """The share of the names numeric, all of one style."""
    style = rng.choice(("sequence", "padded", "random"))
    base, width = rng.randrange(1, 10 ** 6), rng.randint(6, 8)
    for i in range(0, len(lines), FIELDS):
        if rng.random() >= share:
            continue
        n = base + i // FIELDS
        text = {"sequence": str(n), "padded": str(n).zfill(width),
                "random": str(rng.randrange(10 ** rng.randint(1, 8)))}[style]
        lines[i] = text.encode()


def makeintreals(lines, rng, share):
    """The share of the reals integer-valued, written as integers of one style."""
    style = rng.choice(("count", "amount", "signed"))
    for i in range(FIELDS - 1, len(lines), FIELDS):
        if rng.random() >= share:
            continue
        value = {"count": rng.randrange(1000), "amount": rng.randrange(10 ** 6),
                 "signed": rng.randrange(-10 ** 5, 10 ** 5)}[style]
        lines[i] = str(value).encode()


LOOKALIKE = {ord("0"): b"O", ord("1"): b"l", ord("5"): b"S", ord("8"): b"B", ord("2"): b"Z"}


def typo(line, rng):
    """The line with one typo; never a line end added."""
    digits = [i for i, c in enumerate(line) if 48 <= c <= 57]
    where = digits or list(range(len(line)))
    what = rng.choice(("double", "double", "drop", "drop", "letter", "letter",
                       "space", "space", "comma", "empty"))
    if not where or what == "empty":
        return b""
    i = rng.choice(where)
    if what == "double":
        return line[:i + 1] + line[i:]
    if what == "drop":
        return line[:i] + line[i + 1:]
    if what == "letter" and digits:
        return line[:i] + LOOKALIKE.get(line[i], rng.choice((b"q", b"w", b"e", b"r"))) + line[i + 1:]
    if what == "comma" and b"." in line:
        return line.replace(b".", b",", 1)
    if what == "comma" and len(digits) >= 4 and digits[-1] - digits[0] == len(digits) - 1:
        cut = digits[-1] - 2
        return line[:cut] + b"," + line[cut:]
    # A stray space: between two digits where there are, else inside the
    # text (or after it, for a one-byte line).
    i = rng.choice(digits[1:]) if len(digits) > 1 else rng.randrange(1, len(line)) if len(line) > 1 else 1
    return line[:i] + b" " + line[i:]


def maketypos(lines, rng):
    """A typo in one line of 100, at random lines."""
    for i in rng.sample(range(len(lines)), round(TYPO_RATE * len(lines))):
        lines[i] = typo(lines[i], rng)


def makesource(kind, rng, lines):
    """Makes `lines` (whole records) a source of the kind, in place; its line end."""
    if kind == "wraps":
        makewrap(lines, rng)
    elif kind == "numnames":
        makenumnames(lines, rng, rng.uniform(0.5, 1.0))
    elif kind == "intreals":
        makeintreals(lines, rng, rng.uniform(0.5, 1.0))
    elif kind == "numint":
        makenumnames(lines, rng, rng.uniform(0.3, 0.9))
        makeintreals(lines, rng, rng.uniform(0.3, 0.9))
    elif kind in ("typos", "typos-crlf"):
        maketypos(lines, rng)
    return b"\r\n" if kind in ("crlf", "typos-crlf") else b"\n"


def stretch(kind, index, rng, records):
    """A stretch of the kind and a donor record of the same kind from outside it."""
    text = POOL["plain" if index % 2 == 0 else "mix"]
    first = rng.randrange(0, len(text) // FIELDS - records)
    lines = text[FIELDS * first:FIELDS * (first + records + 1)]
    end = makesource(kind, rng, lines)
    return lines[:-FIELDS], lines[-FIELDS:], end, {"from": "mix" if index % 2 else "plain", "start": first}


# The edits. Where an edit is held: for a deleted line, the gaps (1-based:
# gap p is before line p of the edited text) where putting it back
# restores the text; for an extra line, the lines whose deletion restores
# it. Both are runs of equal lines, so one interval [lo, hi] says it.

def equalrun(lines, i):
    """The run of lines equal to line i around it, as 0-based [lo, hi]."""
    lo = hi = i
    while lo > 0 and lines[lo - 1] == lines[i]:
        lo -= 1
    while hi + 1 < len(lines) and lines[hi + 1] == lines[i]:
        hi += 1
    return lo, hi


def delete(lines, i):
    """Line i (0-based) deleted: the edited lines and the gaps that restore them."""
    lo, hi = equalrun(lines, i)
    return lines[:i] + lines[i + 1:], (lo + 1, hi + 1)


def insert(lines, j, line):
    """`line` inserted before line j (0-based): the edited lines and the lines to delete."""
    edited = lines[:j] + [line] + lines[j:]
    lo, hi = equalrun(edited, j)
    return edited, (lo + 1, hi + 1)


def placerange(place, n):
    """The 0-based lines an edit of the place may touch; the last two records
    may also get a line after the last."""
    return {"first": (0, FIELDS), "middle": (FIELDS, n - 2 * FIELDS),
            "last2": (n - 2 * FIELDS, n)}[place]


def edit(lines, donor, what, low, high, rng):
    """One edit of `what` kind at a random line from `low` to `high` - 1
    (an inserted line also before `high` when that is the end): the edited
    lines, where the edit is held, and what was done ("at": the 1-based
    line deleted, or the extra line in the edited text)."""
    if what == "deleted":
        i = rng.randrange(low, high)
        edited, held = delete(lines, i)
        kinds = sorted({fieldkind(k - 1) for k in range(held[0], held[1] + 1)})  # of the lines it may be
        return edited, held, {"edit": what, "at": i + 1, "kinds": kinds}
    if what == "doubled":
        i = rng.randrange(low, high)
        edited, held = insert(lines, i + 1, lines[i])
        return edited, held, {"edit": what, "at": i + 2}
    j = rng.randrange(low, high + (high == len(lines)))
    new = rng.random() < 0.5
    line = donor[rng.randrange(FIELDS)] if new else lines[rng.randrange(len(lines))]
    edited, held = insert(lines, j, line)
    return edited, held, {"edit": what, "at": j + 1, "line": "new" if new else "copy"}


def singletrial(kind, index, seed, records):
    """The unedited and the edited stretch of trial `index`, and what was done."""
    rng = random.Random(f"{seed}:{SAME.get(kind, kind)}:{index}")
    lines, donor, end, where = stretch(kind, index, rng, records)
    place = PLACES[index % 3]
    low, high = placerange(place, len(lines))
    edited, held, what = edit(lines, donor, EDITS[index // 3 % 3], low, high, rng)
    return lines, edited, end, dict(where, place=place, held=held, **what)


def canceltrial(kind, index, seed, records):
    """Trial `index` of a deletion and an extra line 20 to 60 lines apart:
    the unedited stretch, the stretch with both edits, what was done."""
    rng = random.Random(f"{seed}:{SAME.get(kind, kind)}:cancel:{index}")
    lines, donor, end, where = stretch(kind, index, rng, records)
    gap = rng.randint(FIELDS, 3 * FIELDS)
    at = rng.randrange(FIELDS, len(lines) - 2 * FIELDS - gap)
    kinds = ["deleted", rng.choice(("inserted", "doubled"))]
    if index // 2 % 2:  # not index % 2, which picks the generator
        kinds.reverse()
    # The later edit first, so that the earlier one's lines stay as they were.
    later, lheld, lwhat = edit(lines, donor, kinds[1], at + gap, at + gap + 1, rng)
    edited, eheld, ewhat = edit(later, donor, kinds[0], at, at + 1, rng)
    shift = -1 if kinds[0] == "deleted" else 1
    lheld = (lheld[0] + shift, lheld[1] + shift)
    return lines, edited, end, dict(where, edits=[dict(ewhat, held=eheld), dict(lwhat, held=lheld)])


# Running vzlint.

def lint(vzlint, lines, end):
    """vzlint --json's findings on the lines, as dicts in the order printed."""
    run = subprocess.run([vzlint, "--json", "-"], input=end.join(lines) + end,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if run.returncode not in (0, 1):
        raise RuntimeError(f"vzlint exited {run.returncode}: {run.stderr.decode(errors='replace')}")
    return [json.loads(row) for row in run.stdout.splitlines()]


def shifts(findings):
    """The out-of-step findings."""
    return [f for f in findings if f["kind"] == "out-of-step"]


# The measurements of one run, each a function of its findings.

def span(finding):
    """[LINE, LAST] of an out-of-step finding (LAST is LINE where it has no
    lastline). One that says "at or before line LAST" ("atorbefore") claims
    every line up to LAST: its LINE is 1."""
    last = finding.get("lastline") or finding["line"]
    return (1 if finding.get("atorbefore") else finding["line"]), last


def holdsedit(finding, what, lines):
    """Whether [LINE, LAST] holds the edit: a gap from LINE to LAST (or just
    after LAST when that is the last of the `lines` lines) that takes a
    deleted line back, or a line from LINE to LAST whose deletion undoes an
    extra one."""
    line, last = span(finding)
    lo, hi = what["held"]
    if what["edit"] == "deleted" and last == lines:
        last += 1  # the gap after the last line
    return max(line, lo) <= min(last, hi)


def missedby(finding, what):
    """How many lines the range is from the edit (0 when it holds it)."""
    line, last = span(finding)
    lo, hi = what["held"]
    return max(0, line - hi, lo - last)


def recordholdsline(finding):
    """Whether the finding's record r holds its line: lines 20r+1 to 20r+20."""
    return finding.get("record") is not None and finding["record"] == (finding["line"] - 1) // FIELDS


def outoforder(findings):
    """How many findings have a "line" smaller than the one printed before them."""
    lines = [f["line"] for f in findings if f.get("line") is not None]
    return sum(b < a for a, b in zip(lines, lines[1:]))


def changeright(finding, what):
    """Whether "change" is "missing" for a deleted line and "extra" for an
    inserted or doubled one; None where there is no "change"."""
    if "change" not in finding:
        return None
    return finding["change"] == ("missing" if what["edit"] == "deleted" else "extra")


def deletions(findings, edited, restored):
    """Each proposed deletion ("delete": N) and whether deleting line N of
    the edited lines gives `restored` (None: nothing restores)."""
    return [restored is not None and edited[:f["delete"] - 1] + edited[f["delete"]:] == restored
            for f in findings if "delete" in f]


def needsright(finding, what):
    """Whether "needs" holds the kind of the deleted line (of any line equal
    to it next to it, as putting back either restores the text); None where
    there is no "needs" or no line was deleted."""
    if "needs" not in finding or what["edit"] != "deleted":
        return None
    return any(kind in finding["needs"] for kind in what["kinds"])


def readoffbetween(found, edits, lines):
    """An out-of-step finding that holds the first edit and a later one that holds the second."""
    for i, f in enumerate(found):
        if holdsedit(f, edits[0], lines):
            return any(holdsedit(g, edits[1], lines) for g in found[i + 1:])
    return False


def keys(findings):
    """Which of the fields that some versions of vzlint write these findings have."""
    return sorted({k for f in findings for k in ("change", "delete", "needs") if k in f})


# One trial, measured (run in the pool).

def measure(job):
    vzlint, kind, index, seed, records, cancel = job
    if cancel:
        lines, edited, end, what = canceltrial(kind, index, seed, records)
        findings = lint(vzlint, edited, end)
        found = shifts(findings)
        extra = next(e for e in what["edits"] if e["edit"] != "deleted")
        undone = edited[:extra["held"][0] - 1] + edited[extra["held"][0]:]
        return dict(what, kind=kind, index=index, cancel=True, said=bool(found),
                    readoff=readoffbetween(found, what["edits"], len(edited)), shifts=found,
                    disorder=outoforder(findings), deletes=deletions(findings, edited, undone),
                    keys=keys(findings))
    lines, edited, end, what = singletrial(kind, index, seed, records)
    findings, plain = lint(vzlint, edited, end), lint(vzlint, lines, end)
    found, false = shifts(findings), shifts(plain)
    first = found[0] if found else None
    return dict(what, kind=kind, index=index, cancel=False, said=bool(found),
                holds=bool(first) and holdsedit(first, what, len(edited)),
                width=first and span(first)[1] - span(first)[0] + 1,
                missedby=first and missedby(first, what),
                records=[recordholdsline(f) for f in found], false=bool(false),
                disorder=[outoforder(findings), outoforder(plain)],
                change=first and changeright(first, what), needs=first and needsright(first, what),
                deletes=deletions(findings, edited, lines) + deletions(plain, lines, None),
                proposed=any("delete" in f for f in findings), shifts=found, falseshifts=false,
                keys=sorted(set(keys(findings)) | set(keys(plain))))


def loadpool(pool):
    POOL.update(pool)


# The figures.

def percent(hits, n):
    return f"{100 * hits / n:.1f}%" if n else "-"


def share(values):
    """The share of true among the values that are not None."""
    seen = [v for v in values if v is not None]
    return percent(sum(seen), len(seen)) + f" of {len(seen)}" if seen else "-"


def summarise(singles, cancels, supported):
    """The figures of a set of trials (of one edit, and cancel trials), as
    the texts the tables print; n/a for a field not in `supported`."""
    said = [t for t in singles if t["said"]]
    widths = [t["width"] for t in said]
    records = [r for t in singles for r in t["records"]]
    extra = [t for t in singles if t["edit"] != "deleted"]
    runs = [d for t in singles for d in t["disorder"]] + [t["disorder"] for t in cancels]
    na = "n/a"
    row = {
        "said": percent(len(said), len(singles)),
        "holds": percent(sum(t["holds"] for t in singles), len(singles)),
        "width": f"{statistics.median(widths):.0f} / {max(widths)}" if widths else "-",
        "record": percent(sum(records), len(records)),
        "false": f"{sum(t['false'] for t in singles)} of {len(singles)}",
        "order": f"{sum(d > 0 for d in runs)} of {len(runs)}",
        "change": share(t["change"] for t in singles) if "change" in supported else na,
        "delete": share(d for t in singles + cancels for d in t["deletes"]) if "delete" in supported else na,
        "proposed": percent(sum(t["proposed"] for t in extra), len(extra)) if "delete" in supported else na,
        "needs": share(t["needs"] for t in singles) if "needs" in supported else na,
        "cancel said": percent(sum(t["said"] for t in cancels), len(cancels)),
        "read off": percent(sum(t["readoff"] for t in cancels), len(cancels)),
    }
    for place in PLACES:
        at = [t for t in singles if t["place"] == place]
        row[f"said {place}"] = percent(sum(t["said"] for t in at), len(at))
        row[f"holds {place}"] = percent(sum(t["holds"] for t in at), len(at))
    return row


def table(rows, columns, headings):
    """A Markdown table: the kind, then the columns."""
    widths = [max(len(h), *(len(r[c]) for r in rows.values())) for c, h in zip(columns, headings)]
    kindwidth = max(len("kind"), *map(len, rows))
    print("| " + "kind".ljust(kindwidth) + " | " + " | ".join(h.rjust(w) for h, w in zip(headings, widths)) + " |")
    print("|" + "-" * (kindwidth + 2) + "|" + "|".join("-" * (w + 1) + ":" for w in widths) + "|")
    for kind, row in rows.items():
        cells = (row[c].rjust(w) for c, w in zip(columns, widths))
        print("| " + kind.ljust(kindwidth) + " | " + " | ".join(cells) + " |")


def report(results, kinds, args):
    supported = {k for t in results for k in t["keys"]}
    rows = {}
    for kind in kinds + ["all"]:
        mine = [t for t in results if kind in ("all", t["kind"])]
        rows[kind] = summarise([t for t in mine if not t["cancel"]], [t for t in mine if t["cancel"]], supported)
    print(f"{args.trials} trials a kind (a third each: first record, middle, last two records; "
          f"deleted, inserted, doubled) and {args.cancels} cancel trials, stretches of {args.records} "
          f"records, seed {args.seed}")
    print()
    table(rows, ["said", "holds", "width", "record", "false", "order", "change", "delete", "proposed", "needs"],
          ["said", "holds", "width med / max", "R holds LINE", "false", "out of order", "change right",
           "delete right", "delete proposed", "needs right"])
    print()
    table(rows, ["said first", "said middle", "said last2", "holds first", "holds middle", "holds last2",
                 "cancel said", "read off"],
          ["said: first record", "middle", "last two", "holds: first record", "middle", "last two",
           "cancel: said", "read off between"])


def main():
    here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build")
    parser = argparse.ArgumentParser(description="How well vzlint finds, places and tells a shifted source.")
    parser.add_argument("--trials", type=int, default=500, help="trials of one edit a kind (default 500)")
    parser.add_argument("--cancels", type=int, help="trials of two edits that cancel a kind (default: --trials)")
    parser.add_argument("--records", type=int, default=200, help="records in each stretch (default 200)")
    parser.add_argument("--kinds", default=",".join(KINDS), help="the kinds of source, comma-separated")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--build", help="the build whose vzlint runs (default build/bench, else build/release); "
                        "vzgen from its bench/ or from build/bench/bench")
    parser.add_argument("--jobs", type=int, default=os.cpu_count(), help="vzlint runs at a time")
    parser.add_argument("--quick", action="store_true", help="a few trials a kind, for CI")
    parser.add_argument("--json", action="store_true", help="print every trial's results, one JSON object a line")
    parser.add_argument("--show", metavar="KIND:N[:plain|:cancel]", help="print one trial's stretch and stop")
    args = parser.parse_args()
    if args.quick:
        args.trials, args.cancels = 9, 3
    args.cancels = args.trials if args.cancels is None else args.cancels
    kinds = args.kinds.split(",")
    for kind in kinds:
        if kind not in KINDS:
            parser.error(f"no kind '{kind}' (kinds: {', '.join(KINDS)})")
    if args.records < 8 or args.seed < 0 or args.trials < 0 or args.cancels < 0:
        parser.error("--records takes 8 or more; --seed, --trials and --cancels 0 or more")
    show = args.show.split(":") if args.show else None
    if show and (show[0] not in KINDS or len(show) not in (2, 3) or not show[1].isdigit()
                 or show[2:] not in ([], ["plain"], ["cancel"])):
        parser.error(f"--show takes KIND:N, KIND:N:plain or KIND:N:cancel, not '{args.show}'")

    build = args.build or next((os.path.join(here, b) for b in ("bench", "release")
                                if os.path.exists(os.path.join(here, b, "vzlint"))), os.path.join(here, "bench"))
    vzlint = os.path.abspath(os.path.join(build, "vzlint"))
    vzgen = next((p for p in (os.path.join(build, "bench", "vzgen"), os.path.join(here, "bench", "bench", "vzgen"))
                  if os.path.exists(p)), None)
    if not os.path.exists(vzlint) or vzgen is None:
        raise SystemExit(f"shiftrate: needs {vzlint} and vzgen of a bench build: "
                         "cmake --workflow --preset bench")
    size = max(4000, 20 * args.records)
    pool = {"plain": generate(vzgen, False, args.seed, size), "mix": generate(vzgen, True, args.seed, size)}

    if show:
        kind, index, *which = show
        loadpool(pool)
        trial = canceltrial if which == ["cancel"] else singletrial
        lines, edited, end, what = trial(kind, int(index), args.seed, args.records)
        shown = lines if which == ["plain"] else edited
        sys.stdout.buffer.write(end.join(shown) + end)
        print(json.dumps(what), file=sys.stderr)
        return

    jobs = [(vzlint, kind, i, args.seed, args.records, False) for kind in kinds for i in range(args.trials)]
    jobs += [(vzlint, kind, i, args.seed, args.records, True) for kind in kinds for i in range(args.cancels)]
    with concurrent.futures.ProcessPoolExecutor(args.jobs, initializer=loadpool, initargs=(pool,)) as workers:
        results = list(workers.map(measure, jobs, chunksize=4))
    if args.json:
        for t in results:
            print(json.dumps(t))
    else:
        report(results, kinds, args)


if __name__ == "__main__":
    main()
