// vzlint: checks a text source for the lines that vzconv will not convert as
// their writer probably meant, reading it exactly as vzconv does.
#include "cli.h"
#include "lint.h"
#include "output.h"
#include "sysio.h"
#include "textsource.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr int clean = 0;
constexpr int found = 1;
constexpr int trouble = 2; // a usage error, or a file that cannot be read
constexpr std::size_t outputsize = 1 << 16;

constexpr const char* helptext =
    "usage: vzlint [--max N] [--quiet] [--] [FILE]\n"
    "Checks a text source (default: vzdata.txt; - reads standard input) for the\n"
    "lines that vzconv will not convert as their writer probably meant: a\n"
    "number with text after it, no number, a value that wraps or overflows,\n"
    "over 21 digits, a line too long, a NUL or a lone CR, groups out of step,\n"
    "a cut-short end. Each finding on a line, as FILE:LINE: record R, FIELD: what,\n"
    "then a summary line with the counts by kind.\n"
    "  --max N      print at most N findings in full (default 20; 0: only the summary)\n"
    "  --quiet      print nothing; only the exit status tells\n"
    "  --help       print this text\n"
    "  --version    print the version\n"
    "Exit status: 0 when nothing was found, 1 when something was found, 2 for a\n"
    "usage error or a file that cannot be read.\n";

struct options {
    const char* path = "vzdata.txt";
    long long max = 20;
    bool quiet = false;
};

bool readmax(std::string_view text, long long& max) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), max);
    return ec == std::errc() && end == text.data() + text.size() && max >= 0;
}

// The options of vzlint itself: --quiet, and --max N or --max=N.
optionis option(options& opts, std::string_view arg, int& i, int argc, char** argv) {
    if (arg == "--quiet") {
        opts.quiet = true;
        return optionis::taken;
    }
    if (arg != "--max" && !arg.starts_with("--max="))
        return optionis::unknown;
    if (arg == "--max" && i + 1 == argc) {
        usage("vzlint", "--max needs a number");
        return optionis::wrong;
    }
    std::string_view value = arg == "--max" ? argv[++i] : arg.substr(6);
    if (!readmax(value, opts.max)) {
        usage("vzlint", "--max takes a whole number from 0 up, not '%.*s'", static_cast<int>(value.size()),
              value.data());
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
    lint l;
    l.name = shown(opts.path);
    l.shown = opts.max;
    l.quiet = opts.quiet;
    l.out = &out;
    l.k = kernels().front();
    if (!lintsource(l, src)) {
        int status = failed(opts.path, "cannot read");
        flush(out);
        return status;
    }
    summarize(l);
    if (!flush(out))
        return failed("standard output", "cannot write");
    return l.found > 0 ? found : clean;
}

} // namespace

int main(int argc, char** argv) {
    options opts;
    commandline cl{"vzlint", helptext, "vzlint " VZCONV_VERSION "\n", opts.path};
    if (!readcommandline(argc, argv, cl, [&](std::string_view arg, int& i) { return option(opts, arg, i, argc, argv); }))
        return trouble;
    opts.path = cl.path;
    return cl.answer ? answer(cl, trouble) : check(opts);
}
