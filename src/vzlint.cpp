// vzlint: checks a text source for the lines that vzconv will not convert as
// their writer probably meant, reading it exactly as vzconv does.
#include "cli.h"
#include "lint.h"
#include "output.h"
#include "sysio.h"
#include "textsource.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

namespace {

constexpr int clean = 0;
constexpr int found = 1;
constexpr int trouble = 2; // a usage error, or a file that cannot be read
constexpr std::size_t outputsize = 1 << 16;

constexpr const char* helptext =
    "usage: vzlint [--max N] [--json] [--ignore KIND[,KIND...]] [-q] [--] [FILE]\n"
    "Checks a text source (default: vzdata.txt; - reads standard input) for the\n"
    "lines that vzconv will not convert as their writer probably meant: records\n"
    "out of step (said first, with the lines that hold the missing or extra\n"
    "line), a number with text after it, no number, a value that wraps or\n"
    "overflows, digits cut that change the value, a line too long, a NUL or a\n"
    "lone CR, a long name, a cut-short end. Each finding on a line, as\n"
    "FILE:LINE: record R, FIELD: what, then a summary line with the counts by kind.\n"
    "  --max N        print at most N findings in full (default 20; 0: only the summary)\n"
    "  --json         every finding as one JSON object a line, no summary\n"
    "  --ignore KINDS leave out these kinds (see vzlint(1)), comma-separated\n"
    "  -q, --quiet    print nothing on standard output; the exit status tells\n"
    "                 (errors still go to standard error)\n"
    "  -h, --help     print this text\n"
    "  -V, --version  print the version and the kernel this processor gets\n"
    "Exit status: 0 when nothing was found, 1 when something was found, 2 for a\n"
    "usage error, a file that cannot be read or findings that cannot be written.\n";

struct options {
    const char* path = "vzdata.txt";
    long long max = 20;
    bool quiet = false;
    bool json = false;
    bool ignored[kinds] = {};
};

// A whole number from 0 up; one too large for any count is as good as the
// largest.
bool readmax(std::string_view text, long long& max) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), max);
    // More than any count: as good as no limit. Less than any is no count.
    if (ec == std::errc::result_out_of_range && end == text.data() + text.size())
        max = text.starts_with('-') ? -1 : std::numeric_limits<long long>::max();
    return ec != std::errc::invalid_argument && end == text.data() + text.size() && max >= 0;
}

// A list of kind names; one that names no kind is refused with the names
// there are, so that a typo is put right without the manual.
bool readkinds(std::string_view list, bool* ignored) {
    for (;;) {
        std::string_view name = list.substr(0, list.find(','));
        kind k;
        if (!kindnamed(name, k)) {
            std::string names = kindnames[0];
            for (std::size_t i = 1; i < kinds; ++i)
                names.append(",").append(kindnames[i]);
            usage("vzlint", "--ignore: no kind '%.*s'; the kinds are %s", static_cast<int>(name.size()), name.data(),
                  names.c_str());
            return false;
        }
        ignored[static_cast<std::size_t>(k)] = true;
        if (name.size() == list.size())
            return true;
        list.remove_prefix(name.size() + 1);
    }
}

// An option's value: the next argument, or what follows "=".
bool value(std::string_view arg, std::string_view option, const char* what, int& i, int argc, char** argv,
           std::string_view& v) {
    if (arg == option) {
        if (i + 1 == argc)
            return usage("vzlint", "%.*s needs %s", static_cast<int>(option.size()), option.data(), what);
        v = argv[++i];
        return true;
    }
    v = arg.substr(option.size() + 1);
    return true;
}

bool is(std::string_view arg, std::string_view option) {
    return arg == option || (arg.starts_with(option) && arg.size() > option.size() && arg[option.size()] == '=');
}

// The options of vzlint itself: -q or --quiet, --json, --max N and
// --ignore KINDS (or --max=N, --ignore=KINDS).
optionis option(options& opts, std::string_view arg, int& i, int argc, char** argv) {
    if (arg == "--quiet" || arg == "-q") {
        opts.quiet = true;
        return optionis::taken;
    }
    if (arg == "--json") {
        opts.json = true;
        return optionis::taken;
    }
    std::string_view v;
    if (is(arg, "--ignore"))
        return value(arg, "--ignore", "a list of kinds", i, argc, argv, v) && readkinds(v, opts.ignored) ? optionis::taken
                                                                                       : optionis::wrong;
    if (!is(arg, "--max"))
        return optionis::unknown;
    if (!value(arg, "--max", "a number", i, argc, argv, v))
        return optionis::wrong;
    if (!readmax(v, opts.max)) {
        usage("vzlint", "--max takes a whole number from 0 up, not '%.*s'", static_cast<int>(v.size()), v.data());
        return optionis::wrong;
    }
    return optionis::taken;
}

int failed(const char* path, const char* what) {
    std::string why = std::string(what) + ": " + std::strerror(errno);
    complain("vzlint", path, why.c_str());
    return trouble;
}

int check(const options& opts) {
    int fd = isstdin(opts.path) ? 0 : posixio.openread(opts.path);
    if (fd < 0)
        return failed(opts.path, "cannot open");
    textsource src = opensource(posixio, fd);
    output out = openoutput(posixio, 1, outputsize);
    lintoptions lo;
    lo.file = shown(opts.path);
    lo.max = opts.max;
    lo.how = opts.quiet ? form::quiet : opts.json ? form::json : form::text;
    std::copy(std::begin(opts.ignored), std::end(opts.ignored), lo.ignored);
    tally t;
    if (!lintsource(lo, kernels().front(), src, out, t)) {
        int status = failed(opts.path, "cannot read");
        flush(out);
        return status;
    }
    if (!flush(out))
        return failed("standard output", "cannot write");
    return t.found > 0 ? found : clean;
}

} // namespace

int main(int argc, char** argv) {
    options opts;
    commandline cl{"vzlint", helptext, "vzlint " VZCONV_VERSION "\n", opts.path};
    if (!readcommandline(argc, argv, cl, [&](std::string_view arg, int& i) { return option(opts, arg, i, argc, argv); }))
        return trouble;
    opts.path = cl.files.front();
    return cl.answer ? answer(cl, trouble) : check(opts);
}
