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
    const char* answer = nullptr; // the text that --help or --version asks for
};

bool readmax(std::string_view text, long long& max) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), max);
    return ec == std::errc() && end == text.data() + text.size() && max >= 0;
}

bool parse(int argc, char** argv, options& opts) {
    bool havepath = false, optionsend = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        bool option = !optionsend && arg.starts_with("-") && arg != "-";
        if (option && arg == "--") {
            optionsend = true;
        } else if (option && (arg == "--help" || arg == "--version")) {
            opts.answer = arg == "--help" ? helptext : "vzlint " VZCONV_VERSION "\n";
            return true;
        } else if (option && arg == "--quiet") {
            opts.quiet = true;
        } else if (option && (arg == "--max" || arg.starts_with("--max="))) {
            std::string_view value;
            if (arg != "--max")
                value = arg.substr(6);
            else if (i + 1 < argc)
                value = argv[++i];
            else
                return usage("vzlint", "--max needs a number");
            if (!readmax(value, opts.max))
                return usage("vzlint", "--max takes a whole number from 0 up, not '%.*s'",
                             static_cast<int>(value.size()), value.data());
        } else if (option) {
            return usage("vzlint", "unknown option '%s'", argv[i]);
        } else if (havepath) {
            return usage("vzlint", "extra operand '%s'", argv[i]);
        } else {
            opts.path = argv[i];
            havepath = true;
        }
    }
    return true;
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
    if (!parse(argc, argv, opts))
        return trouble;
    return opts.answer ? answer("vzlint", opts.answer, trouble) : check(opts);
}
