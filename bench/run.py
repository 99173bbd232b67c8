#!/usr/bin/env python3
"""End-to-end benchmark of vzconv, side by side with its floor and a baseline.

Runs, alternating in one loop on the same generated text source (in the page
cache, standard output to a file, no old data file): vzconv, the floor
(bench/floor: vzconv's reads, data writes and console text, nothing else),
`wc -l` (one pass that only finds line ends), the plain stdio converter,
vzconv on the CR LF variant, vzconv with each other kernel this processor
runs and vzdump on vzconv's data file. Prints the medians, ratios, MB/s (of
the text), records/s, vzconv's peak RSS at two sizes, the cost on a
terminal, and instructions per record (callgrind). vzlint, timed beside
them, checks the same text source.

Build first: the programs with the benchmarks (vzconv with its best kernel,
the generator, the floor, the baseline: preset bench, build/bench, where
there is one, else release) and release-portable (the portable kernel
alone); where the preset release-avx2 (AVX2 and portable only) is built,
its vzconv is timed too and gives the AVX2 kernel's instructions
(callgrind runs no AVX-512; under it the best kernel is AVX2's anyway).

    cmake --preset bench && cmake --build --preset bench -j8   # or release
    cmake --preset release-portable && cmake --build --preset release-portable -j8
    cmake --preset release-avx2 && cmake --build --preset release-avx2 -j8   # where it exists
    python3 bench/run.py [--records N] [--runs R] [--build DIR] [--avx2 DIR] [--portable DIR] [--quick]
"""
import argparse
import os
import pty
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


def medians(commands, runs):
    """Alternates the commands `runs` times; the median seconds of each."""
    times = {name: [] for name in commands}
    for _ in range(runs):
        for name, (cmd, cwd, kw) in commands.items():
            times[name].append(run(cmd, cwd, **kw))
    return {n: statistics.median(t) for n, t in times.items()}


def peakrss(cmd, cwd):
    """Peak RSS in MiB, as GNU time reports it (a forked Python would count
    its own pages in the child's peak)."""
    report = os.path.join(cwd, "rss.out")
    run(["/usr/bin/time", "-f", "%M", "-o", report] + cmd, cwd)
    with open(report) as f:
        return int(f.read().split()[-1]) / 1024


def generate(build, directory, records, variant):
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, "vzdata.txt"), "wb") as out:
        subprocess.run([os.path.join(build, "bench", "vzgen"), str(records)] + variant,
                       stdout=out, check=True)
    return os.path.getsize(os.path.join(directory, "vzdata.txt"))


# vzlint's rows: the generated source, the same with its line 26 deleted
# (every later record read one line off) and with ".5" after every integer
# line (each a finding), beside vzconv on each. They are written 4096 bytes
# at a time, as vzgen writes through stdio, so that they sit in the page
# cache as the generated source does: a file written in large writes is
# read back faster (in larger pieces of the cache), which would make the
# variants look cheaper to read than the source they come from.
def writechunks(path, data, chunk=4096):
    with open(path, "wb", buffering=0) as f:
        for at in range(0, len(data), chunk):
            f.write(data[at:at + chunk])


def vzlintsources(lf, work):
    """The shifted and every-line-a-finding variants of lf's source: {name: dir}."""
    with open(os.path.join(lf, "vzdata.txt"), "rb") as f:
        lines = f.read().split(b"\n")
    dirs = {}
    for name, text in (("shifted", lines[:25] + lines[26:]),
                       ("text after ints",
                        [line + b".5" if 1 <= i % 20 <= 18 and line else line for i, line in enumerate(lines)])):
        d = os.path.join(work, name.replace(" ", "-"))
        os.makedirs(d)
        writechunks(os.path.join(d, "vzdata.txt"), b"\n".join(text))
        dirs[name] = d
    return dirs


def vzlintrows(build, vzconv, lf, work, console):
    """The commands of vzlint's rows and of vzconv on the same sources."""
    vzlint = os.path.join(build, "vzlint")
    rows = {"vzlint, clean": ([vzlint], lf, {"stdout_path": console, "keep": True, "ok": (0, 1)})}
    for name, d in vzlintsources(lf, work).items():
        rows[f"vzconv, {name}"] = ([vzconv], d, {"stdout_path": console})
        rows[f"vzlint, {name}"] = ([vzlint], d, {"stdout_path": console, "keep": True, "ok": (0, 1)})
    return rows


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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--records", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=10)
    here = os.path.join(os.path.dirname(__file__), "..", "build")
    withbench = os.path.join(here, "bench")
    parser.add_argument("--build", default=withbench if os.path.isdir(withbench) else os.path.join(here, "release"),
                        help="the build with the benchmarks (preset bench, else release)")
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
    portable = os.path.join(os.path.abspath(args.portable), "vzconv")
    floor = os.path.join(build, "bench", "floor")
    if not os.path.exists(portable):
        raise SystemExit(f"no {portable}: build the preset release-portable first (and bench or release, "
                         "and release-avx2 where it exists: see bench/run.py)")
    if not os.path.exists(floor):
        raise SystemExit(f"no {floor}: build the benchmarks first (preset bench, or release where there is none)")
    avx2 = os.path.join(os.path.abspath(args.avx2), "vzconv")
    best = kernelname(build)
    # A row for each kernel this processor runs: vzconv itself has the best;
    # the AVX2 build is timed beside it unless it is known to get the same.
    kernelrows = {}
    if os.path.exists(avx2) and (best is None or kernelname(os.path.abspath(args.avx2)) != best):
        kernelrows["vzconv, AVX2 kernel"] = avx2
    kernelrows["vzconv, portable kernel"] = portable
    n = args.records

    with tempfile.TemporaryDirectory() as work:
        lf, crlf, big = (os.path.join(work, d) for d in ("lf", "crlf", "big"))
        size = generate(build, lf, n, [])
        crlfsize = generate(build, crlf, n, ["crlf"])
        console = os.path.join(work, "console.out")
        text = os.path.join(lf, "vzdata.txt")
        dumpdir = os.path.join(work, "dump")
        os.makedirs(dumpdir)
        samework(vzconv, floor, lf)
        run([vzconv], lf, console)
        shutil.move(os.path.join(lf, "vzdata.dat"), os.path.join(dumpdir, "vzdata.dat"))

        med = medians({
            "vzconv": ([vzconv], lf, {"stdout_path": console}),
            "floor": ([floor], lf, {"stdout_path": console}),
            "wc -l": (["wc", "-l", text], lf, {"stdout_path": console}),
            "stdio baseline": ([os.path.join(build, "bench", "baseline")], lf, {"stdout_path": console}),
            "vzconv, CR LF": ([vzconv], crlf, {"stdout_path": console}),
            **{name: ([program], lf, {"stdout_path": console}) for name, program in kernelrows.items()},
            "vzdump (back to text)": ([os.path.join(build, "vzdump")], dumpdir,
                                      {"stdout_path": console, "keep": True}),
            # The generated source has values that wrap: vzlint finds them (status 1).
            **vzlintrows(build, vzconv, lf, work, console),
        }, args.runs)
        term = medians({
            "vzconv on a terminal": ([vzconv], lf, {"tty": True}),
            "counter messages only": ([os.path.join(build, "bench", "counteronly"), str(n)], lf, {"tty": True}),
        }, max(1, args.runs // 2))
        rss = peakrss([vzconv], lf)
        generate(build, big, 4 * n, [])
        bigmed = medians({"vzconv, 4x": ([vzconv], big, {"stdout_path": console})},
                         max(1, args.runs // 2))
        bigrss = peakrss([vzconv], big)
        shutil.rmtree(big)
        small, smallcr = os.path.join(work, "small"), os.path.join(work, "smallcr")
        few = min(n, 100_000)
        generate(build, small, few, [])
        generate(build, smallcr, few, ["crlf"])
        # Under callgrind, which runs no AVX-512, the AVX2 build stands for
        # the vector kernel where it is built.
        vector = avx2 if os.path.exists(avx2) else vzconv
        ipr = {name: instructions(program, directory, few) for name, program, directory in [
            ("vzconv", vector, small), ("vzconv, CR LF", vector, smallcr),
            ("portable kernel", portable, small), ("portable kernel, CR LF", portable, smallcr),
            ("vzlint", os.path.join(build, "vzlint"), small)]}

    mb = size / 1e6
    print(f"text source: {n} records, {mb:.1f} MB (LF), {crlfsize / 1e6:.1f} MB (CR LF); "
          f"{os.cpu_count()} cores; median of {args.runs} alternating runs; "
          f"vzconv's kernel here: {best or 'not told'}\n")
    print(f"| {'run':<24} | {'median':>9} | {'vs vzconv':>9} | {'MB/s':>7} | {'records/s':>11} |")
    print(f"|{'-' * 26}|{'-' * 11}:|{'-' * 11}:|{'-' * 9}:|{'-' * 13}:|")
    for name, seconds in med.items():
        print(f"| {name:<24} | {seconds * 1000:7.1f} ms | {seconds / med['vzconv']:8.2f}x "
              f"| {mb / seconds:7.0f} | {n / seconds:11.0f} |")
    for name, seconds in term.items():
        print(f"| {name:<24} | {seconds * 1000:7.1f} ms | {seconds / med['vzconv']:8.2f}x | | |")
    print(f"| {'vzconv, 4x records':<24} | {bigmed['vzconv, 4x'] * 1000:7.1f} ms "
          f"| {bigmed['vzconv, 4x'] / med['vzconv']:8.2f}x | | |")
    print()
    print(f"vzconv / floor:              {med['vzconv'] / med['floor']:.2f}")
    print(f"vzconv / wc -l:              {med['vzconv'] / med['wc -l']:.2f}")
    for name in kernelrows:
        print(f"{name.split(', ')[1] + ' / vzconv:':<29}{med[name] / med['vzconv']:.2f}")
    print(f"stdio baseline / vzconv:     {med['stdio baseline'] / med['vzconv']:.2f}")
    print(f"CR LF / LF:                  {med['vzconv, CR LF'] / med['vzconv']:.2f}")
    print(f"vzdump / vzconv:             {med['vzdump (back to text)'] / med['vzconv']:.2f}")
    for name in ("shifted", "text after ints"):
        print(f"vzlint / vzconv, {name + ':':<17}{med['vzlint, ' + name] / med['vzconv, ' + name]:.2f}")
    print(f"vzlint / vzconv, {'clean:':<17}{med['vzlint, clean'] / med['vzconv']:.2f}")
    print(f"terminal / counter only:     {term['vzconv on a terminal'] / term['counter messages only']:.2f}")
    print(f"4x records / 1x:             {bigmed['vzconv, 4x'] / med['vzconv']:.2f}")
    print(f"peak RSS: {rss:.1f} MiB at {n} records, {bigrss:.1f} MiB at {4 * n}")
    if all(ipr.values()):
        print(f"instructions per record (callgrind, {few} records, start-up included; "
              f"vzconv: {'release-avx2' if os.path.exists(avx2) else 'release'}, as callgrind runs it):")
        for name, count in ipr.items():
            print(f"  {name + ':':<28}{count:.0f}")
        print(f"  CR LF / LF:                 {ipr['vzconv, CR LF'] / ipr['vzconv']:.2f} (vector), "
              f"{ipr['portable kernel, CR LF'] / ipr['portable kernel']:.2f} (portable)")


if __name__ == "__main__":
    main()
