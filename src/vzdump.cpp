// vzdump: reads data files back, as the text source that gives them again
// (the default), as JSON, or only checked for what no text source can give.
#include "cli.h"
#include "dump.h"
#include "output.h"
#include "record.h"
#include "sysio.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int badfile = 1;
constexpr int badusage = 2;
constexpr std::size_t blockrecords = 4096;
constexpr std::size_t outputsize = 1 << 18;

constexpr const char* helptext =
    "usage: vzdump [--check | --json] [--] [FILE...]\n"
    "Reads data files written by vzconv (default: vzdata.dat; - reads\n"
    "standard input), one after another.\n"
    "  (no option)    print the records as a text source; vzconv turns it back\n"
    "                 into the same data file (a record it cannot carry is\n"
    "                 printed as far as it can, with a warning, and the exit\n"
    "                 status is 1); several files give one text of them all\n"
    "  --json         print one JSON object per record, every byte in it, and\n"
    "                 its file\n"
    "  --check        print the problems (what no text source can give), one a\n"
    "                 line, then for each file the summary line\n"
    "                 'FILE: N records, N problems'\n"
    "  -h, --help     print this text\n"
    "  -V, --version  print the version and the kernel this processor gets\n"
    "Exit status: 0 when all is well; 1 for a bad or unreadable file, a\n"
    "problem found by --check, or a text form that cannot carry every record\n"
    "(the other files are still read); 2 for a usage error.\n";

enum class mode { text, json, check };

// "1 record", "2 records".
std::string count(long long n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

// Reads up to `size` bytes, fewer only at the end of the file; -1 on error.
long readfull(int fd, char* buf, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        long n = posixio.read(fd, buf + got, size - got);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long>(got);
}

// One file being read; all write to the one output.
struct reader {
    mode how;
    const char* path;
    output& out;
    std::string json; // the file's name for the JSON form
    long long records = 0;
    long long problems = 0;
};

// A formatted line of the check report, queued with the output.
[[gnu::format(printf, 2, 3)]] void printline(output& out, const char* format, ...) {
    char line[512];
    std::va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    put(out, {line, std::min(static_cast<std::size_t>(std::max(n, 0)), sizeof line - 1)});
}

// A problem goes to standard output in check mode, and to standard error
// beside the records it concerns in text mode, where the record cannot come
// back the same. The JSON form carries every byte: nothing is lost there.
void report(reader& r, long long offset, const char* what) {
    if (r.how == mode::json)
        return;
    ++r.problems;
    if (r.how == mode::check)
        printline(r.out, "%s: record %lld, offset %lld: %s\n", shown(r.path), r.records, offset, what);
    else
        std::fprintf(stderr, "vzdump: %s: record %lld cannot come back the same (%s)\n", shown(r.path),
                     r.records, what);
}

void onerecord(reader& r, std::span<const unsigned char, recordsize> bytes) {
    datarecord record = decode(bytes);
    long long start = 1 + r.records * static_cast<long long>(recordsize);
    if (r.how != mode::json) { // the JSON form carries every flaw
        recordflaw flaws[maxflaws];
        std::size_t n = findflaws(record, flaws);
        for (std::size_t i = 0; i < n; ++i)
            report(r, start + static_cast<long long>(flaws[i].offset), flaws[i].what);
    }
    if (r.how == mode::text)
        commit(r.out, writetext(record, reserve(r.out, maxtext)));
    else if (r.how == mode::json)
        commit(r.out, writejson(record, r.json, r.records, reserve(r.out, maxjson + r.json.size())));
    ++r.records;
}

// Says why a file cannot be read on, after what it gave so far (so that on
// a terminal the message follows the records).
int fail(output& out, const char* path, const std::string& why) {
    flush(out);
    complain("vzdump", path, why.c_str());
    return badfile;
}

// Reads an open file to its end, or to a failure, which has been reported.
int readfrom(reader& r, int fd) {
    static unsigned char block[recordsize * blockrecords];
    char lead = 0;
    long n = readfull(fd, &lead, 1);
    if (n < 0)
        return fail(r.out, r.path, std::string("cannot read: ") + std::strerror(errno));
    constexpr const char* empty = "empty: a data file holds at least its lead byte";
    if (n == 0 && r.how != mode::check)
        return fail(r.out, r.path, empty);
    if (n == 0)
        report(r, 0, empty);
    else if (static_cast<unsigned char>(lead) != leadbyte) {
        if (r.how != mode::check)
            return fail(r.out, r.path, "not a data file: its first byte is not 0x61");
        report(r, 0, "a first byte other than the lead byte 0x61");
    }
    // Blocks of whole records until one comes short; none once standard
    // output has failed, as nothing more can be shown.
    for (bool more = n > 0; more && !r.out.failed;) {
        long got = readfull(fd, reinterpret_cast<char*>(block), sizeof block);
        if (got < 0)
            return fail(r.out, r.path, std::string("cannot read: ") + std::strerror(errno));
        auto whole = static_cast<std::size_t>(got) / recordsize;
        for (std::size_t i = 0; i < whole; ++i)
            onerecord(r, std::span<const unsigned char, recordsize>(block + i * recordsize, recordsize));
        if (std::size_t rest = static_cast<std::size_t>(got) % recordsize; rest != 0) {
            std::string what = "truncated: " + count(static_cast<long long>(rest), "byte") +
                               " after the last whole record";
            if (r.how != mode::check)
                return fail(r.out, r.path, what);
            report(r, 1 + r.records * static_cast<long long>(recordsize), what.c_str());
        }
        more = static_cast<std::size_t>(got) == sizeof block;
    }
    if (r.how == mode::check)
        printline(r.out, "%s: %s, %s\n", shown(r.path), count(r.records, "record").c_str(),
                  count(r.problems, "problem").c_str());
    // Problems found, or records that the text form could not carry: a
    // script that recovers a text source must be able to tell.
    return r.problems > 0 ? badfile : 0;
}

int readfile(mode how, const char* path, output& out) {
    bool piped = isstdin(path);
    int fd = piped ? 0 : posixio.openread(path);
    if (fd < 0)
        return fail(out, path, std::string("cannot open: ") + std::strerror(errno));
    reader r{how, path, out, how == mode::json ? jsonfile(shown(path)) : std::string()};
    int status = readfrom(r, fd);
    if (!piped)
        posixio.close(fd);
    return status;
}

// Each file in turn, the others still read after one that fails; the
// status is the worst of them. Output that cannot be written ends it all.
int readall(mode how, const std::vector<const char*>& files) {
    output out = openoutput(posixio, 1, outputsize);
    int status = 0;
    for (const char* path : files) {
        status = std::max(status, readfile(how, path, out));
        if (!flush(out))
            return fail(out, "standard output", std::string("cannot write: ") + std::strerror(errno));
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    mode how = mode::text;
    commandline cl{"vzdump", helptext, "vzdump " VZCONV_VERSION "\n", "vzdata.dat", true};
    bool read = readcommandline(argc, argv, cl, [&](std::string_view arg, int&) {
        if (arg != "--json" && arg != "--check")
            return optionis::unknown;
        mode asked = arg == "--json" ? mode::json : mode::check;
        if (how != mode::text && how != asked) { // a repeat is allowed
            usage("vzdump", "--json and --check cannot be used together");
            return optionis::wrong;
        }
        how = asked;
        return optionis::taken;
    });
    if (!read)
        return badusage;
    if (cl.answer)
        return answer(cl, badfile);
    return readall(how, cl.files);
}
