#!/usr/bin/env python3
"""End-to-end benchmark of vzconv, side by side with its floor and a baseline.

Two kinds of text source, each with LF and CR LF line ends and at two sizes:
the generator's own shape (`vzgen N`) and a realistic mix of shapes
(`vzgen --mix N`: reals from %.17g, %e and Python's repr, padded and signed
integers, names of words and punctuation). Every source's pages are dropped
from the page cache and read back before timing, so that the figures do not
depend on how the file was written (a file written in small pieces is read
back slower than the same bytes read in from disk).

Runs, alternating in one loop (standard output to a file, no old data file):
vzconv and the floor (bench/floor: vzconv's reads, data writes and console
text, nothing else) on every source, `wc -l` (one pass that only finds line
ends), the plain stdio converter, vzconv with each other kernel this
processor runs, vzdump on vzconv's data file, and vzlint (its text output to
a file) beside vzconv on the mix and on sources made from it: one line
deleted, `.5` on every integer line, every line dirty, every integer line a
word, random bytes. The sources of 4 times the records alternate in a loop
of their own. Prints the medians, ratios, MB/s (of each row's text),
records/s, vzlint --json's findings per second, vzconv's peak RSS at both
sizes, the cost on a terminal and instructions per record (callgrind).

Build first (the bench build has vzconv with its best kernel, the generator,
the floor and the baseline; release-portable the portable kernel alone;
release-avx2, where it exists, AVX2 and portable, timed beside and counted
by callgrind, which runs no AVX-512):

    cmake --workflow --preset bench && cmake --workflow --preset release-avx2 && cmake --workflow --preset release-portable
    python3 bench/run.py [--records N] [--runs R] [--build DIR] [--avx2 DIR] [--portable DIR] [--quick]
"""
import argparse
import os
import pty
import random
import select
import shutil
import statistics
import subprocess
import tempfile
import time


def run(cmd, cwd, stdout_path=None, tty=False, keep=False, ok=(0,)):
    """Runs cmd in cwd, with no old data file unless `keep`; returns its seconds.
    Any exit status but those in `ok` stops the benchmark."""
    if not keep and os.path.exists(os.path.join(cwd, "vzdata.dat")):
        os.remove(os.path.join(cwd, "vzdata.dat"))
    if tty:
        master, slave = pty.openpty()
        out = slave
    else:
        out = open(stdout_path or os.devnull, "wb")
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, cwd=cwd, stdout=out, stdin=subprocess.DEVNULL)
    if tty:
        os.close(slave)
        while True:  # drain the terminal as a terminal emulator would
            ready, _, _ = select.select([master], [], [], 1)
            if ready:
                try:
                    if not os.read(master, 1 << 16):
                        break
                except OSError:
                    break
            elif proc.poll() is not None:
                break
    status = proc.wait()
    seconds = time.perf_counter() - start
    if tty:
        os.close(master)
    else:
        out.close()
    if status not in ok:
        raise SystemExit(f"{cmd} failed with status {status}")
    return seconds


def medians(rows, runs):
    """Alternates the rows' commands `runs` times; the median seconds of each."""
    times = {name: [] for name in rows}
    for _ in range(runs):
        for name, row in rows.items():
            times[name].append(run(row["cmd"], row["dir"], **row["kw"]))
    return {n: statistics.median(t) for n, t in times.items()}


def peakrss(cmd, cwd):
    """Peak RSS in MiB, as GNU time reports it (a forked Python would count
    its own pages in the child's peak)."""
    report = os.path.join(cwd, "rss.out")
    run(["/usr/bin/time", "-f", "%M", "-o", report] + cmd, cwd)
    with open(report) as f:
        return int(f.read().split()[-1]) / 1024


def recache(path):
    """Drops the file's pages from the page cache (written out first: dirty
    pages stay) and reads it back in large reads, as a source read in from
    disk sits in the cache."""
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        while os.read(fd, 1 << 20):
            pass
    finally:
        os.close(fd)


def writesource(directory, data):
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, "vzdata.txt")
    with open(path, "wb") as f:
        f.write(data)
    recache(path)
    return directory


def generate(build, directory, records, options, crlf=False):
    """A generated source, re-cached; returns its directory."""
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, "vzdata.txt")
    with open(path, "wb") as out:
        subprocess.run([os.path.join(build, "bench", "vzgen")] + options + [str(records)] + ["crlf"] * crlf,
                       stdout=out, check=True)
    recache(path)
    return directory


def lines(directory):
    with open(os.path.join(directory, "vzdata.txt"), "rb") as f:
        return f.read().split(b"\n")


def dirty(text, seed=1):
    """Every line of a source with something vzlint finds in it, in a blend
    of the kinds: text after a number, values that wrap, overflow and
    underflow, digits cut, blank and no-number lines, a lone CR, a NUL,
    long names. The names stay names (no digits first), so that the records
    stay in step."""
    pick = random.Random(seed).choice
    ints = [lambda l: l + b" kg", lambda l: l + b".5", lambda l: l + b",000", lambda l: b"70000",
            lambda l: b"-40000", lambda l: b"", lambda l: b"n/a", lambda l: b"  ", lambda l: l + b"\r7",
            lambda l: b"1e3"]
    reals = [lambda l: l + b" m", lambda l: b"1e400", lambda l: b"-1e-400", lambda l: b"",
             lambda l: b"n/a", lambda l: b"1.000000000000000111022302462515654042363166809082031251",
             lambda l: l + b"\rx"]
    names = [lambda l: l + b" " + b"-" * 40, lambda l: l[:2] + b"\r" + l[2:], lambda l: l[:2] + b"\0" + l[2:]]
    out = []
    for i, line in enumerate(text):
        if i == len(text) - 1 and not line:
            out.append(line)  # the end of the last line end
            continue
        role = i % 20
        out.append(pick(names)(line) if role == 0 else pick(reals)(line) if role == 19 else pick(ints)(line))
    return out


def vzlintsources(mix, work, most=None, only=None):
    """The sources made from the mix (its first `most` lines) for vzlint's
    rows, or those named in `only`: {name: dir}."""
    text = lines(mix)
    if most is not None and most < len(text):
        text = text[:most] + [b""]
    size = sum(len(line) + 1 for line in text) - 1
    variants = {
        "line 5 deleted": text[:4] + text[5:],  # every later record read one line off
        ".5 on every int": [l + b".5" if 1 <= i % 20 <= 18 and i < len(text) - 1 else l for i, l in enumerate(text)],
        "every line dirty": dirty(text),
        "every int a word": [b"x" if 1 <= i % 20 <= 18 and i < len(text) - 1 else l for i, l in enumerate(text)],
    }
    dirs = {name: writesource(os.path.join(work, name.replace(" ", "-")), b"\n".join(t))
            for name, t in variants.items() if only is None or name in only}
    if only is None:
        dirs["random bytes"] = writesource(os.path.join(work, "random"), random.Random(2).randbytes(size))
    return dirs


def instructions(program, directory, records):
    """Instructions per record of a whole run, start-up included (callgrind)."""
    if not shutil.which("valgrind"):
        return None
    out = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", program],
                         cwd=directory, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True).stderr
    for line in out.splitlines():
        if "Collected :" in line:
            return int(line.split(":")[-1]) / records
    return None


def kernelname(build):
    """The kernel a build's programs get on this processor, as vzdump
    --version tells it on its second line ("kernel: avx2"), or None."""
    try:
        out = subprocess.run([os.path.join(build, "vzdump"), "--version"], capture_output=True, text=True).stdout
    except OSError:
        return None
    return next((line.split(":", 1)[1].strip() for line in out.splitlines() if line.startswith("kernel:")), None)


def samework(vzconv, floor, directory):
    """The floor must write what vzconv writes: the same console text and a
    data file of the same length."""
    outputs = []
    for program in (vzconv, floor):
        console = os.path.join(directory, "same.out")
        run([program], directory, console)
        with open(console, "rb") as f:
            outputs.append((f.read(), os.path.getsize(os.path.join(directory, "vzdata.dat"))))
    if outputs[0] != outputs[1]:
        raise SystemExit(f"{floor} does not write what {vzconv} writes")


def findings(vzlint, directory):
    """How many findings vzlint --json reports for the source."""
    out = subprocess.run([vzlint, "--json"], cwd=directory, stdout=subprocess.PIPE, check=False).stdout
    return out.count(b"\n")


def table(med, rows, reference):
    print(f"| {'run':<32} | {'median':>9} | {'vs vzconv':>9} | {'MB/s':>7} | {'records/s':>11} |")
    print(f"|{'-' * 34}|{'-' * 11}:|{'-' * 11}:|{'-' * 9}:|{'-' * 13}:|")
    for name, seconds in med.items():
        row = rows[name]
        vs = row.get("vs", reference)
        ratio = f"{seconds / med[vs]:8.2f}x" if vs else f"{'':9}"
        rate = (f"{row['mb'] / seconds:7.0f} | {row['records'] / seconds:11.0f}" if row.get("mb")
                else f"{'':7} | {'':11}")
        print(f"| {name:<32} | {seconds * 1000:7.1f} ms | {ratio} | {rate} |")
    print()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--records", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=10)
    here = os.path.join(os.path.dirname(__file__), "..", "build")
    withbench = os.path.join(here, "bench")
    parser.add_argument("--build", default=withbench if os.path.isdir(withbench) else os.path.join(here, "release"),
                        help="the build with the benchmarks (preset bench)")
    parser.add_argument("--avx2", default=os.path.join(here, "release-avx2"),
                        help="a build with the AVX2 and portable kernels only (preset release-avx2), "
                             "timed beside where it exists")
    parser.add_argument("--portable", default=os.path.join(here, "release-portable"),
                        help="a build with the portable kernel alone (preset release-portable), timed beside")
    parser.add_argument("--quick", action="store_true", help="one run of everything on a tiny input")
    args = parser.parse_args()
    if args.quick:
        args.records, args.runs = 2000, 1
    build = os.path.abspath(args.build)
    vzconv = os.path.join(build, "vzconv")
    vzlint = os.path.join(build, "vzlint")
    portable = os.path.join(os.path.abspath(args.portable), "vzconv")
    floor = os.path.join(build, "bench", "floor")
    if not os.path.exists(portable):
        raise SystemExit(f"no {portable}: build the preset release-portable first (and bench, "
                         "and release-avx2 where it exists: see bench/run.py)")
    if not os.path.exists(floor):
        raise SystemExit(f"no {floor}: build the benchmarks first (preset bench)")
    avx2 = os.path.join(os.path.abspath(args.avx2), "vzconv")
    best = kernelname(build)
    # A row for each kernel this processor runs: vzconv itself has the best;
    # the AVX2 build is timed beside it unless it is known to get the same.
    kernelrows = {}
    if os.path.exists(avx2) and (best is None or kernelname(os.path.abspath(args.avx2)) != best):
        kernelrows["AVX2 kernel"] = avx2
    kernelrows["portable kernel"] = portable
    n = args.records

    with tempfile.TemporaryDirectory() as work:
        def at(name):
            return os.path.join(work, name)

        kinds = {"vzgen": ([], False), "vzgen, CR LF": ([], True), "mix": (["--mix"], False),
                 "mix, CR LF": (["--mix"], True)}  # vzgen's options, CR LF
        sources = {name: (generate(build, at(name.replace(", ", "-").replace(" ", "")), n, options, crlf), options)
                   for name, (options, crlf) in kinds.items()}
        size = {name: os.path.getsize(os.path.join(d, "vzdata.txt")) for name, (d, _) in sources.items()}
        console = at("console.out")
        for d, _ in sources.values():
            samework(vzconv, floor, d)
        dumpdir = at("dump")
        os.makedirs(dumpdir)
        run([vzconv], sources["mix"][0], console)
        shutil.move(os.path.join(sources["mix"][0], "vzdata.dat"), os.path.join(dumpdir, "vzdata.dat"))
        lintdirs = vzlintsources(sources["mix"][0], work)

        def row(cmd, d, mb=None, records=n, vs=None, **kw):
            kw.setdefault("stdout_path", console)
            return {"cmd": cmd, "dir": d, "kw": kw, "mb": mb, "records": records, **({"vs": vs} if vs is not None else {})}

        lintkw = {"keep": True, "ok": (0, 1)}
        rows = {}
        for name, (d, _) in sources.items():
            mb = size[name] / 1e6
            rows[f"vzconv, {name}"] = row([vzconv], d, mb, vs="vzconv, mix")
            rows[f"floor, {name}"] = row([floor], d, mb, vs=f"vzconv, {name}")
        for name in ("vzgen", "mix"):
            d, mb = sources[name][0], size[name] / 1e6
            rows[f"wc -l, {name}"] = row(["wc", "-l", os.path.join(d, "vzdata.txt")], d, mb, vs=f"vzconv, {name}")
            rows[f"stdio baseline, {name}"] = row([os.path.join(build, "bench", "baseline")], d, mb,
                                                  vs=f"vzconv, {name}")
            for kname, program in kernelrows.items():
                rows[f"vzconv, {kname}, {name}"] = row([program], d, mb, vs=f"vzconv, {name}")
        rows["vzdump (mix back to text)"] = row([os.path.join(build, "vzdump")], dumpdir, size["mix"] / 1e6,
                                               keep=True)
        rows["vzlint, mix"] = row([vzlint], sources["mix"][0], size["mix"] / 1e6, vs="vzconv, mix", **lintkw)
        for name, d in lintdirs.items():
            mb = os.path.getsize(os.path.join(d, "vzdata.txt")) / 1e6
            rows[f"vzconv, {name}"] = row([vzconv], d, mb)
            rows[f"vzlint, {name}"] = row([vzlint], d, mb, vs=f"vzconv, {name}", **lintkw)
        # vzlint --json writes every finding (some 20 million on the dirty
        # source), so its rows take the first tenth of the records (at
        # least 2000): the rate does not depend on the length.
        tenth = max(n // 10, min(n, 2000))
        jsondirs = vzlintsources(sources["mix"][0], at("json"), 20 * tenth, ("line 5 deleted", "every line dirty"))
        for name, d in jsondirs.items():
            rows[f"vzlint --json, {name}"] = row([vzlint, "--json"], d, None, vs="", **lintkw)
        med = medians(rows, args.runs)
        found = {name: findings(vzlint, d) for name, d in jsondirs.items()}

        term = {
            "vzconv on a terminal": row([vzconv], sources["vzgen"][0], tty=True, stdout_path=None),
            "counter messages only": row([os.path.join(build, "bench", "counteronly"), str(n)], sources["vzgen"][0],
                                         tty=True, stdout_path=None, vs="vzconv on a terminal"),
        }
        termmed = medians(term, max(1, args.runs // 2))
        rss = {name: peakrss([vzconv], sources[name][0]) for name in ("vzgen", "mix")}

        # Four times the records, alternating in a loop of their own; the
        # 1x sources go first to make room.
        for d, _ in sources.values():
            shutil.rmtree(d)
        shutil.rmtree(dumpdir)
        for d in list(lintdirs.values()) + list(jsondirs.values()):
            shutil.rmtree(d)
        big = {"vzgen, 4x": generate(build, at("gen4"), 4 * n, []),
               "mix, 4x": generate(build, at("mix4"), 4 * n, ["--mix"])}
        bigrows = {}
        for name, d in big.items():
            mb = os.path.getsize(os.path.join(d, "vzdata.txt")) / 1e6
            bigrows[f"vzconv, {name}"] = row([vzconv], d, mb, 4 * n, vs="vzconv, mix, 4x")
            bigrows[f"floor, {name}"] = row([floor], d, mb, 4 * n, vs=f"vzconv, {name}")
        bigmed = medians(bigrows, args.runs)
        bigrss = {name: peakrss([vzconv], d) for name, d in big.items()}
        for d in big.values():
            shutil.rmtree(d)

        # Under callgrind, which runs no AVX-512, the AVX2 build stands for
        # the vector kernels where it is built.
        few = min(n, 100_000)
        small = {name: generate(build, at("small-" + name.replace(", ", "-").replace(" ", "")), few, options, crlf)
                 for name, (options, crlf) in kinds.items()}
        vector = avx2 if os.path.exists(avx2) else vzconv
        ipr = {}
        for name, d in small.items():
            ipr[f"vzconv, {name}"] = instructions(vector, d, few)
            ipr[f"portable kernel, {name}"] = instructions(portable, d, few)
        ipr["vzlint, vzgen"] = instructions(vzlint, small["vzgen"], few)
        ipr["vzlint, mix"] = instructions(vzlint, small["mix"], few)

    print(f"text sources: {n} records; vzgen's {size['vzgen'] / 1e6:.1f} MB (LF), "
          f"{size['vzgen, CR LF'] / 1e6:.1f} MB (CR LF); the mix {size['mix'] / 1e6:.1f} MB (LF), "
          f"{size['mix, CR LF'] / 1e6:.1f} MB (CR LF); each dropped from the page cache and read back before "
          f"timing; {os.cpu_count()} cores; median of {args.runs} alternating runs; "
          f"vzconv's kernel here: {best or 'not told'}\n")
    print("Each row's ratio is to the row it stands beside (vzconv on the same source; "
          "vzconv's own rows to vzconv on the mix).\n")
    table(med, rows, "vzconv, mix")
    table(termmed, term, "vzconv on a terminal")
    table(bigmed, bigrows, "vzconv, mix, 4x")

    def say(label, value):
        print(f"{label + ':':<40}{value}")

    print("vzconv / floor:")
    for name in sources:
        say("  " + name, f"{med['vzconv, ' + name] / med['floor, ' + name]:.2f}")
    for name in big:
        say("  " + name, f"{bigmed['vzconv, ' + name] / bigmed['floor, ' + name]:.2f}")
    for name in ("vzgen", "mix"):
        say(f"stdio baseline / vzconv, {name}", f"{med['stdio baseline, ' + name] / med['vzconv, ' + name]:.2f}")
        say(f"vzconv / wc -l, {name}", f"{med['vzconv, ' + name] / med['wc -l, ' + name]:.2f}")
        for kname in kernelrows:
            say(f"{kname} / vzconv, {name}", f"{med[f'vzconv, {kname}, {name}'] / med['vzconv, ' + name]:.2f}")
        say(f"CR LF / LF, {name}", f"{med[f'vzconv, {name}, CR LF'] / med['vzconv, ' + name]:.2f}")
    say("vzdump / vzconv, mix", f"{med['vzdump (mix back to text)'] / med['vzconv, mix']:.2f}")
    say("vzlint / vzconv, mix", f"{med['vzlint, mix'] / med['vzconv, mix']:.2f}")
    for name in lintdirs:
        say(f"vzlint / vzconv, {name}", f"{med['vzlint, ' + name] / med['vzconv, ' + name]:.2f}")
    for name, count in found.items():
        seconds = med[f"vzlint --json, {name}"]
        say(f"vzlint --json, {name}", f"{count} findings in {tenth} records, {count / seconds / 1e6:.2f} million a second")
    say("terminal / counter only", f"{termmed['vzconv on a terminal'] / termmed['counter messages only']:.2f}")
    for name in ("vzgen", "mix"):
        say(f"4x records / 1x, {name}", f"{bigmed[f'vzconv, {name}, 4x'] / med['vzconv, ' + name]:.2f}")
        say(f"peak RSS, {name}", f"{rss[name]:.1f} MiB at {n} records, {bigrss[name + ', 4x']:.1f} MiB at {4 * n}")
    if all(ipr.values()):
        print(f"instructions per record (callgrind, {few} records, start-up included; "
              f"vzconv: {'release-avx2' if os.path.exists(avx2) else 'bench'}, as callgrind runs it):")
        for name, count in ipr.items():
            say("  " + name, f"{count:.0f}")


if __name__ == "__main__":
    main()
