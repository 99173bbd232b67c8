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
#include <vector>

namespace {

constexpr int clean = 0;
constexpr int found = 1;
constexpr int trouble = 2; // a usage error, or a file that cannot be read
constexpr std::size_t outputsize = 1 << 16;

constexpr const char* helptext =
    "usage: vzlint [--max N] [--json] [--diff] [--ignore KIND[,KIND...]] [-q] [--] [FILE...]\n"
    "Checks text sources (default: vzdata.txt; - reads standard input), one\n"
    "after another, for the lines that vzconv will not convert as their writer\n"
    "probably meant: records out of step (said first, with the lines that hold\n"
    "the missing or extra line), a number with text after it, no number, a\n"
    "value that wraps or overflows, digits cut that change the value, a line\n"
    "too long, a NUL or a lone CR, a long name, a cut-short end. Each finding\n"
    "on a line, as FILE:LINE: record R, FIELD: what, then for each file with\n"
    "findings a summary line with the counts by kind.\n"
    "  --max N        print at most N findings of a file in full (default 20);\n"
    "                 the out-of-step findings and the summary always\n"
    "  --json         every finding as one JSON object a line, no summary\n"
    "  --diff         print no findings but the lines proven extra as a unified\n"
    "                 diff: vzlint --diff FILE | patch FILE deletes them\n"
    "  --ignore KINDS leave out these kinds (see vzlint(1)), comma-separated\n"
    "  -q, --quiet    print nothing on standard output; the exit status tells\n"
    "                 (errors still go to standard error)\n"
    "  -h, --help     print this text\n"
    "  -V, --version  print the version and the kernel this processor gets\n"
    "Exit status, the worst of the files: 0 when nothing was found (or only\n"
    "notes, such as a final end-of-file mark), 1 when something was found, 2\n"
    "for a usage error, a file that cannot be read (the other files are still\n"
    "checked) or findings that cannot be written.\n";

struct options {
    long long max = 20;
    bool quiet = false;
    bool json = false;
    bool diff = false;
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
            std::string names{kindnames[0]};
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
    if (arg == "--diff") {
        opts.diff = true;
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

// Says on standard error what failed with a file, and why.
void failed(const char* path, const char* what, int error) {
    std::string why = std::string(what) + ": " + std::strerror(error);
    complain("vzlint", path, why.c_str());
}

// What became of one file: its status, and when it could not be opened or
// read to its end, what failed and the error number of why.
struct checked {
    int status;
    const char* failure = nullptr;
    int error = 0;
};

// Checks one file, its findings (and summary) queued on `out`; a failure is
// left to the caller to say, after the findings before it.
checked checkfile(const options& opts, const char* path, output& out) {
    bool piped = isstdin(path);
    int fd = piped ? 0 : posixio.openread(path);
    if (fd < 0)
        return {trouble, "cannot open", errno};
    textsource src = opensource(posixio, fd);
    lintoptions lo;
    lo.file = shown(path);
    lo.max = opts.max;
    lo.how = opts.quiet || opts.diff ? form::quiet : opts.json ? form::json : form::text;
    lo.diff = opts.diff && !opts.quiet;
    std::copy(std::begin(opts.ignored), std::end(opts.ignored), lo.ignored);
    tally t;
    bool read = lintsource(lo, kernels().front(), src, out, t);
    checked c = read ? checked{t.found > t.notes ? found : clean} : checked{trouble, "cannot read", src.error};
    if (!piped)
        posixio.close(fd);
    return c;
}

// Each file in turn, the others still checked after one that fails; the
// status is the worst of them. A file's output is written out before the
// next is read, so the findings of two files never mix; output that
// cannot be written ends it all.
int checkall(const options& opts, const std::vector<const char*>& files) {
    output out = openoutput(posixio, 1, outputsize);
    int status = clean;
    for (const char* path : files) {
        checked c = checkfile(opts, path, out);
        status = std::max(status, c.status);
        bool written = flush(out);
        int writeerror = errno;
        if (c.failure)
            failed(path, c.failure, c.error);
        if (!written) {
            failed("standard output", "cannot write", writeerror);
            return trouble;
        }
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    options opts;
    commandline cl{"vzlint", helptext, "vzlint " VZCONV_VERSION "\n", "vzdata.txt", true};
    if (!readcommandline(argc, argv, cl, [&](std::string_view arg, int& i) { return option(opts, arg, i, argc, argv); }))
        return trouble;
    if (cl.answer)
        return answer(cl, trouble);
    return checkall(opts, cl.files);
}
