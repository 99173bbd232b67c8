// Micro-benchmarks of the hot parts, in ns per line (or per record), each
// beside the standard routine it replaces where there is one.
#include "console.h"
#include "kernel.h"
#include "numbers.h"
#include "record.h"
#include "textsource.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A few thousand lines in the forms the generator writes.
std::vector<std::string> makelines(bool integers) {
    std::vector<std::string> lines;
    unsigned seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xffff; };
    const char* reals[] = {"12.5", "-0.001234", "6.02e23", "1E-5", "3", "0.1", "1.2345678901234567e-3", "281.8"};
    for (int i = 0; i < 4096; ++i) {
        std::string line = integers ? std::to_string(next() % (i % 5 ? 32768 : 100)) : reals[i % 8];
        if (integers && i % 7 == 0)
            line.insert(0, 1, '-');
        lines.push_back(line + '\n');
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines)
        text += l;
    return text;
}

// The text source in memory, served by a stand-in for read.
std::string memtext;
std::size_t memread = 0;

const sysio memio = {
    [](const char*) { return 3; },
    [](const char*, int) { return 4; },
    [](int, char* buf, std::size_t size) -> long {
        std::size_t n = std::min(size, memtext.size() - memread);
        memtext.copy(buf, n, memread);
        memread += n;
        return static_cast<long>(n);
    },
    [](int, const char*, std::size_t size) { return static_cast<long>(size); },
    [](int, long long) { return 0; },
    [](int, long long, long long) { return 0; },
    [](int) { return 0; },
    [](int) { return false; },
};

// Reports the time per line: the inverse of the rate of lines per second.
void perline(benchmark::State& state, std::size_t lines) {
    state.counters["per line"] = benchmark::Counter(
        static_cast<double>(lines),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void linesplit(benchmark::State& state) {
    std::vector<std::string> lines = makelines(true);
    memtext = joined(lines);
    for (auto _ : state) {
        memread = 0;
        textsource src = opensource(memio, 3);
        std::size_t n = 0;
        while (readline(src))
            ++n;
        benchmark::DoNotOptimize(n);
    }
    perline(state, lines.size());
}
BENCHMARK(linesplit);

template <typename Parse>
void integers(benchmark::State& state, Parse parse) {
    std::vector<std::string> lines = makelines(true);
    for (auto _ : state)
        for (const std::string& l : lines)
            benchmark::DoNotOptimize(parse(l));
    perline(state, lines.size());
}
BENCHMARK_CAPTURE(integers, parseint, [](const std::string& l) { return parseint(l); });
BENCHMARK_CAPTURE(integers, scanint, [](const std::string& l) {
    const char* stop;
    return scanint(l.c_str(), stop); // the string's own capacity stands behind it
});
BENCHMARK_CAPTURE(integers, strtol, [](const std::string& l) { return std::strtol(l.c_str(), nullptr, 10); });

template <typename Parse>
void reals(benchmark::State& state, Parse parse) {
    std::vector<std::string> lines = makelines(false);
    for (auto _ : state)
        for (const std::string& l : lines)
            benchmark::DoNotOptimize(parse(l));
    perline(state, lines.size());
}
BENCHMARK_CAPTURE(reals, parsereal, [](const std::string& l) { return parsereal(l); });
BENCHMARK_CAPTURE(reals, strtod, [](const std::string& l) { return std::strtod(l.c_str(), nullptr); });
BENCHMARK_CAPTURE(reals, from_chars, [](const std::string& l) {
    double v = 0;
    std::from_chars(l.data(), l.data() + l.size(), v);
    return v;
});

// The real lines of a generated text source (bench/vzgen, in its own shape
// or the realistic mix), as whole-group conversion reads them: each
// followed by its line end, one after another in memory. In file order the
// shapes come at random, as they do in a conversion (and too many for the
// branch predictor to learn); sorted by length, alike shapes follow one
// another, and the difference is what mispredicted branches cost.
struct realtext {
    std::string text;
    std::vector<std::string_view> lines;
};

// A generated text source of 65,536 records, in the generator's shape or
// the mix; empty when the generator cannot be run.
std::string sourcetext(bool mix) {
    std::string source;
    if (FILE* gen = popen(mix ? VZGEN " --mix 65536" : VZGEN " 65536", "r")) {
        char buf[1 << 16];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, gen)) > 0;)
            source.append(buf, n);
        pclose(gen);
    }
    return source;
}

realtext generated(bool sorted, bool mix) {
    constexpr int records = 65536;
    std::string source = sourcetext(mix);
    std::vector<std::string> reals;
    std::size_t start = 0;
    for (int line = 0; line < records * 20; ++line) {
        std::size_t lf = source.find('\n', start);
        if (lf == std::string::npos)
            break;
        if (line % 20 == 19)
            reals.push_back(source.substr(start, lf - start));
        start = lf + 1;
    }
    if (sorted)
        std::stable_sort(reals.begin(), reals.end(),
                         [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    realtext r;
    for (const std::string& l : reals)
        r.text += l + '\n';
    r.text += std::string(64, '\0');
    start = 0;
    for (const std::string& l : reals) {
        r.lines.emplace_back(r.text.data() + start, l.size());
        start += l.size() + 1;
    }
    return r;
}

void generatedreals(benchmark::State& state, bool sorted, bool mix) {
    realtext r = generated(sorted, mix);
    if (r.lines.empty())
        state.SkipWithError("no output from " VZGEN);
    for (auto _ : state)
        for (std::string_view l : r.lines)
            benchmark::DoNotOptimize(parserealpadded(l));
    perline(state, r.lines.size());
}
BENCHMARK_CAPTURE(generatedreals, fileorder, false, false);
BENCHMARK_CAPTURE(generatedreals, sortedbylength, true, false);
BENCHMARK_CAPTURE(generatedreals, mixfileorder, false, true);
BENCHMARK_CAPTURE(generatedreals, mixsortedbylength, true, true);

// The same reals in file order, as whole-group conversion reads them: a
// window of them at a time through parsereals.
void generatedrealwindows(benchmark::State& state, bool mix) {
    realtext r = generated(false, mix);
    if (r.lines.empty())
        state.SkipWithError("no output from " VZGEN);
    std::vector<std::uint32_t> starts, lengths;
    for (std::string_view l : r.lines) {
        starts.push_back(static_cast<std::uint32_t>(l.data() - r.text.data()));
        lengths.push_back(static_cast<std::uint32_t>(l.size()));
    }
    std::vector<double> reals(r.lines.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < r.lines.size(); i += realbatch)
            parsereals(r.text.data(), starts.data() + i, lengths.data() + i,
                       std::min(realbatch, r.lines.size() - i), reals.data() + i);
        benchmark::DoNotOptimize(reals.data());
    }
    perline(state, r.lines.size());
}
BENCHMARK_CAPTURE(generatedrealwindows, vzgen, false);
BENCHMARK_CAPTURE(generatedrealwindows, mix, true);

void encoding(benchmark::State& state) {
    datarecord r{};
    setname(r, "Brackenfield Mill");
    for (std::size_t k = 0; k < valuecount; ++k)
        r.values[k] = static_cast<std::int16_t>(k * 1000);
    r.realvalue = 0.1;
    unsigned char out[recordsize];
    for (auto _ : state) {
        benchmark::DoNotOptimize(r);
        encode(r, out);
        benchmark::DoNotOptimize(out);
    }
    perline(state, 1);
}
BENCHMARK(encoding);

void counter(benchmark::State& state) {
    console con = openconsole(memio);
    for (auto _ : state)
        showcount(con);
    perline(state, 1);
}
BENCHMARK(counter);

} // namespace

// Each kernel's scan of whole groups: line ends and integers, in ns per
// record, on 64 groups in the generator's forms.
void scan(benchmark::State& state, const kernel* k) {
    std::vector<std::string> ints = makelines(true), reals = makelines(false);
    std::string text;
    for (std::size_t g = 0; g < 64; ++g) {
        text += "Name of record " + std::to_string(g) + "\n";
        for (std::size_t i = 0; i < 18; ++i)
            text += ints[(g * 18 + i) % ints.size()];
        text += reals[g % reals.size()];
    }
    std::string block = std::string(8, '\n') + text + std::string(64, '\0'); // the room scans may read around it
    std::vector<std::uint32_t> ends(64 * 20 + 64);
    std::vector<std::int16_t> values(64 * 18);
    for (auto _ : state)
        benchmark::DoNotOptimize(k->scan(block.data() + 8, text.size(), ends.data(), values.data(), nullptr, 64));
    state.counters["per record"] =
        benchmark::Counter(64, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Each kernel's scan of a generated text source (65,536 records, in the
// generator's shape or the mix), 64 groups at a time as a conversion
// takes them, in ns per record.
void scansource(benchmark::State& state, const kernel* k, bool mix) {
    std::string text = sourcetext(mix);
    if (text.empty())
        state.SkipWithError("no output from " VZGEN);
    std::string block = std::string(8, '\n') + text + std::string(64, '\0');
    std::vector<std::uint32_t> ends(64 * 20 + 64);
    std::vector<std::int16_t> values(64 * 18);
    std::size_t records = 0;
    for (auto _ : state) {
        records = 0;
        for (std::size_t at = 8; at < 8 + text.size();) {
            std::size_t groups = k->scan(block.data() + at, 8 + text.size() - at, ends.data(), values.data(), nullptr, 64);
            if (groups == 0)
                break;
            records += groups;
            at += nextstart(ends[groups * 20 - 1]);
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["per record"] = benchmark::Counter(static_cast<double>(records),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

const int registered = [] {
    for (const kernel* k : kernels()) {
        benchmark::RegisterBenchmark((std::string("scan/") + k->name).c_str(), scan, k);
        benchmark::RegisterBenchmark((std::string("scan/vzgen/") + k->name).c_str(), scansource, k, false);
        benchmark::RegisterBenchmark((std::string("scan/mix/") + k->name).c_str(), scansource, k, true);
    }
    return 0;
}();

BENCHMARK_MAIN();
