#include "lint.h"

#include "kernel.h"
#include "numbers.h"
#include "record.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int namefield = 0;
constexpr int realfield = static_cast<int>(valuecount) + 1;
constexpr int maxshown = 24; // characters of a line quoted in a finding

constexpr const char* kindnames[kinds] = {
    "no digits",   "text after an integer", "out of range", "no number",  "text after a real",
    "over 21 digits", "overflow",           "underflow",    "out of step", "long line",
    "NUL byte",    "lone CR",               "last name line", "cut short", "end-of-file mark",
};

bool isspace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The text that the number syntaxes see: the line up to its first NUL.
std::string_view seen(std::string_view line) {
    return line.substr(0, std::min(line.find('\0'), line.size()));
}

// Bytes quoted for a finding: printable ASCII as it is, the rest as \xNN,
// a long text cut with "...". Returns the end of what it wrote.
char* quote(char* out, std::string_view text) {
    *out++ = '"';
    std::size_t n = std::min<std::size_t>(text.size(), maxshown);
    for (std::size_t i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\')
            *out++ = static_cast<char>(c);
        else
            out += std::snprintf(out, 5, "\\x%02x", c);
    }
    if (text.size() > n)
        out = std::copy_n("...", 3, out);
    *out++ = '"';
    *out = '\0';
    return out;
}

// A line's text without its line end and trailing white space, quoted.
struct quoted {
    char text[maxshown * 4 + 8];
    explicit quoted(std::string_view line) {
        while (!line.empty() && isspace(line.back()))
            line.remove_suffix(1);
        quote(text, line);
    }
};

void fieldname(char* out, std::size_t size, long long record, int field) {
    if (field == namefield)
        std::snprintf(out, size, "record %lld, name", record);
    else if (field == realfield)
        std::snprintf(out, size, "record %lld, real", record);
    else
        std::snprintf(out, size, "record %lld, value %d", record, field);
}

constexpr int nofield = -1; // a finding of a record as a whole
constexpr int endoffile = -2; // a finding of the end of the file, outside any record

// Counts a finding; true when it is to be printed in full (with say),
// while fewer than `shown` have been. A finding of a field counts towards
// the records with findings.
bool report(lint& l, long long line, int field, kind k) {
    ++l.found;
    ++l.counts[static_cast<std::size_t>(k)];
    if (field >= 0 && l.record != l.lastrecord) {
        // A record with findings right after one with findings goes on a
        // burst; any other starts one.
        if (l.record != l.lastrecord + 1) {
            l.burstline = line;
            l.burstrecord = l.record;
        }
        l.lastrecord = l.record;
        ++l.records;
    }
    l.sayline = line;
    l.sayfield = field;
    return !l.quiet && l.found <= l.shown;
}

// Prints the finding just reported: "FILE:LINE: WHERE: what".
[[gnu::format(printf, 2, 3)]] void say(lint& l, const char* format, ...) {
    char where[64] = "end of file";
    if (l.sayfield == nofield)
        std::snprintf(where, sizeof where, "record %lld", l.burstrecord);
    else if (l.sayfield >= 0)
        fieldname(where, sizeof where, l.record, l.sayfield);
    char text[512];
    int n = std::snprintf(text, sizeof text, "%s:%lld: %s: ", l.name, l.sayline, where);
    std::va_list args;
    va_start(args, format);
    n += std::vsnprintf(text + n, sizeof text - static_cast<std::size_t>(n) - 1, format, args);
    va_end(args);
    n = std::min(n, static_cast<int>(sizeof text) - 2);
    text[n++] = '\n';
    put(*l.out, {text, static_cast<std::size_t>(n)});
}

// The next line, with its physical line number: the line after the last
// LF delivered. The pieces of an over-long line share its number.
bool next(lint& l, textsource& src) {
    if (!readline(src))
        return false;
    l.line = l.nextline;
    l.nextline += src.line.ends_with('\n');
    return true;
}

// What any line may hold that its writer did not see.
void checkline(lint& l, std::string_view line, int field) {
    if (line.size() == linelimit && !line.ends_with('\n') && l.longline != l.line) {
        l.longline = l.line;
        if (report(l, l.line, field, kind::longline))
            say(l, "longer than 1022 characters: read in pieces of 1023, each a line of its own, "
                   "so every later line moves down");
    }
    if (std::memchr(line.data(), '\0', line.size()) && report(l, l.line, field, kind::nul))
        say(l, field == namefield ? "a NUL byte: the name ends before it and loses its last character too"
                                  : "a NUL byte: the rest of the line is ignored");
    if (std::memchr(line.data(), '\r', line.size()) && report(l, l.line, field, kind::cr))
        say(l, "a CR that is not part of a line end: read as an ordinary character");
}

// Text after the number other than white space, or empty.
std::string_view after(std::string_view text, std::size_t end) {
    std::string_view rest = text.substr(end);
    bool blank = std::all_of(rest.begin(), rest.end(), isspace);
    return blank ? std::string_view{} : rest;
}

void saywrapped(lint& l, std::string_view text, std::size_t end, std::int16_t value) {
    std::size_t digits = text.find_first_not_of(" \t");
    say(l, "%s is outside -32768..32767 and wraps to %d", quoted(text.substr(digits, end - digits)).text,
        value);
}

// Checks an integer line; true when it is a plain integer (digits and
// nothing after them), as every integer line of a group in step is.
bool checkint(lint& l, std::string_view line, int field) {
    checkline(l, line, field);
    std::string_view text = seen(line);
    intform form = readint(text);
    if (!form.digits) {
        if (report(l, l.line, field, kind::nodigits))
            say(l, "no digits, reads as 0: %s", quoted(text).text);
        return false;
    }
    if (form.wrapped && report(l, l.line, field, kind::wraps))
        saywrapped(l, text, form.end, form.value);
    std::string_view rest = after(text, form.end);
    if (!rest.empty() && report(l, l.line, field, kind::intafter))
        say(l, "text after the number is ignored: %s (reads as %d)", quoted(rest).text, form.value);
    return rest.empty();
}

// Checks a real line, given as its text without the LF; `lineend` says
// whether a line end follows the text (a last line or a piece has none),
// which lets the usual number be read the fast way.
void checkreal(lint& l, std::string_view text, bool lineend) {
    // The usual number, of at most 19 digits, ends right at the line end,
    // with nothing before it that could hide a CR.
    if (lineend && !text.empty() && !isspace(text[0])) {
        const char* stop = nullptr;
        parserealpadded(text, &stop);
        if (stop == text.data() + text.size())
            return;
    }
    checkline(l, text, realfield);
    text = seen(text);
    realform form = readrealform(text);
    if (!form.number) {
        if (report(l, l.line, realfield, kind::nonumber))
            say(l, "no number, reads as 0: %s", quoted(text).text);
        return;
    }
    if (form.significant > 21 && report(l, l.line, realfield, kind::longdigits))
        say(l, "%d significant digits: those after the 21st are read as zeros", form.significant);
    double value = form.word ? 0.0 : parsereal(text);
    if (!form.word && std::isinf(value)) {
        if (report(l, l.line, realfield, kind::overflow))
            say(l, "too large for a double: reads as %sinfinity", value < 0 ? "-" : "");
    } else if (!form.word && value == 0 && form.significant > 0) {
        if (report(l, l.line, realfield, kind::underflow))
            say(l, "too small for a double: reads as 0");
    }
    std::string_view rest = after(text, form.end);
    if (!rest.empty() && report(l, l.line, realfield, kind::realafter))
        say(l, "text after the number is ignored: %s", quoted(rest).text);
}

// A name that reads whole as a number, as the line after a real or an
// integer line does when a line is missing. Most names start with a
// letter, which settles it at once.
bool numbername(std::string_view name) {
    auto c = static_cast<unsigned char>(name.empty() ? 'x' : name[0]);
    if (c >= 'A' && !(c == 'i' || c == 'I' || c == 'n' || c == 'N'))
        return false;
    intform i = readint(name);
    realform r = readrealform(name);
    return (i.digits && after(name, i.end).empty()) ||
           (r.number && !r.word && after(name, r.end).empty());
}

// One record group whose name line has been read, as the conversion reads
// it: eighteen integer lines and a real line, whatever the end of the text.
void checkgroup(lint& l, textsource& src) {
    long long nameline = l.line;
    bool numbered = numbername(nametext(src.line));
    checkline(l, src.line, namefield);
    int stray = 0; // the first integer line that is no plain integer
    long long strayline = 0;
    int missing = 0;
    for (int field = 1; field <= realfield; ++field) {
        if (!next(l, src)) {
            if (src.failed)
                return;
            ++missing;
            continue;
        }
        if (field == realfield) {
            bool lineend = src.line.ends_with('\n');
            checkreal(l, src.line.substr(0, src.line.size() - lineend), lineend);
        } else if (!checkint(l, src.line, field) && stray == 0) {
            stray = field;
            strayline = l.line;
        }
    }
    if (missing > 0 && report(l, l.line, realfield - missing + 1, kind::cutshort))
        say(l, "the text ends inside the record: its last %s missing and read as line %lld again",
            missing == 1 ? "line is" : (std::to_string(missing) + " lines are").c_str(), l.line);
    if (stray > 0 && !l.steptold && numbered) {
        l.steptold = true;
        // The shift began at the first finding of the burst this record
        // ends, or at this record's name line when the burst starts here.
        long long from = l.burstrecord < l.record ? l.burstline : nameline;
        if (report(l, from, nofield, kind::outofstep))
            say(l, "the records look out of step from here: record %lld has a number for its name "
                   "(line %lld) and no plain integer for value %d (line %lld); a line is missing or "
                   "extra at or before this line",
                l.record, nameline, stray, strayline);
    }
}

// The low j bytes of a word set, for j = 0 to 8.
constexpr std::uint64_t lowbytes[] = {
    0, 0xff, 0xffff, 0xffffff, 0xffffffff, 0xffffffffff, 0xffffffffffff, 0xffffffffffffff, ~std::uint64_t{0}};

// An integer line's text from s to e, checked the fast way: 0 when it is
// plain (blanks, a sign, at most 19 digits filling the rest), 1 when it is
// plain but wraps, -1 for any other line, which the full check takes. The
// usual text, a sign or a digit first and at most 8 bytes, is tested in
// the 8 bytes that end with it (8 bytes before a line are always
// readable): the bytes before it and a sign made '0', every byte must be
// a digit, which (d | (word + 0x4646...)) shows with d = word - 0x3030...,
// as in eightdigits.
int plaininteger(const char* s, const char* e) {
    auto n = static_cast<std::size_t>(e - s);
    bool sign = n > 0 && (*s == '-' || *s == '+');
    if (n - 1 < 8 && *s != ' ' && *s != '\t') {
        constexpr std::uint64_t ones = 0x0101010101010101;
        std::uint64_t x;
        std::memcpy(&x, e - 8, 8);
        if constexpr (std::endian::native == std::endian::big)
            x = __builtin_bswap64(x);
        std::uint64_t zeroed = lowbytes[8 - n + sign];
        x = (x & ~zeroed) | (ones * '0' & zeroed);
        if (((x - ones * '0') | (x + ones * 0x46)) & (ones * 0x80) || n == sign)
            return -1;
        return n - sign >= 5 && readint({s, n}).wrapped; // fewer digits never wrap
    }
    while (s != e && (*s == ' ' || *s == '\t'))
        ++s;
    const char* digits = s + (s != e && (*s == '-' || *s == '+'));
    if (digits == e || e - digits > 19)
        return -1;
    for (const char* p = digits; p != e; ++p)
        if (*p < '0' || *p > '9')
            return -1;
    return readint({s, static_cast<std::size_t>(e - s)}).wrapped;
}

constexpr std::size_t window = 64; // groups scanned at a time

// The common case, as the converter takes it: whole groups through the
// kernel's scan, each checked here while its integer lines are plain, so
// that nothing but a wrapped value can be found in them (the name and the
// real get their usual checks). Returns how many groups of the window it
// checked; the first group with another line is left to the line-by-line
// check.
std::size_t checkwhole(lint& l, textsource& src) {
    std::uint32_t ends[window * grouplines + 64];
    std::int16_t values[window * valuecount];
    std::uint32_t clean[window];
    std::span<char> bytes = ahead(src);
    char* base = bytes.data();
    std::size_t groups = l.k->scan(base, bytes.size(), ends, values, clean, window);
    std::uint32_t start = 0; // of the group's name line
    std::size_t g = 0;
    for (; g < groups; ++g) {
        const std::uint32_t* group = ends + g * grouplines;
        // The lines the kernel did not mark clean are looked at here.
        std::uint32_t wrapped = 0; // a bit for each value that wraps
        bool plain = true;
        for (std::uint32_t other = ~clean[g] & 0x3ffff; other && plain; other &= other - 1) {
            int k = std::countr_zero(other) + 1;
            int form = plaininteger(base + nextstart(group[k - 1]), base + textend(group[k]));
            plain = form >= 0;
            wrapped |= static_cast<std::uint32_t>(form > 0) << (k - 1);
        }
        if (!plain)
            break;
        long long nameline = l.nextline;
        l.line = nameline;
        checkline(l, {base + start, textend(group[0]) - start}, namefield);
        for (; wrapped; wrapped &= wrapped - 1) {
            int field = std::countr_zero(wrapped) + 1;
            if (report(l, nameline + field, field, kind::wraps)) {
                std::uint32_t from = nextstart(group[field - 1]);
                std::string_view text{base + from, textend(group[field]) - from};
                saywrapped(l, text, text.size(), values[g * valuecount + static_cast<std::size_t>(field) - 1]);
            }
        }
        std::uint32_t realstart = nextstart(group[grouplines - 2]);
        l.line = nameline + realfield;
        l.nextline = l.line + 1;
        checkreal(l, {base + realstart, textend(group[grouplines - 1]) - realstart}, true);
        ++l.record;
        start = nextstart(group[grouplines - 1]);
    }
    if (g > 0) {
        // Deliver the lines taken; the last real line becomes the reader's line.
        const std::uint32_t* last = ends + g * grouplines;
        takelines(src, base + nextstart(last[-2]), base + (last[-1] & ~crlfbit));
    }
    return g;
}

} // namespace

bool lintsource(lint& l, textsource& src) {
    for (;;) {
        // Whole groups go the fast way, a window at a time; the group that
        // stops it (cut by the block's end, say) goes line by line.
        while (l.k && checkwhole(l, src) == window) {
        }
        bool delivered = next(l, src);
        if (src.failed)
            return false;
        if (src.eof) {
            if (delivered && report(l, l.line, endoffile, kind::lastname))
                say(l, "the last line has no line end: it is read as a name line and dropped, with no record");
            break;
        }
        checkgroup(l, src);
        if (src.failed)
            return false;
        ++l.record;
        if (src.eof)
            break;
    }
    if (src.markdropped && report(l, l.nextline, endoffile, kind::eofmark))
        say(l, "a final byte 0x1A is an end-of-file mark and is dropped");
    return true;
}

void summarize(lint& l) {
    if (l.quiet || l.found == 0)
        return;
    char text[1024];
    int n = std::snprintf(text, sizeof text, "%s: %lld finding%s", l.name, l.found, l.found == 1 ? "" : "s");
    if (l.records > 0)
        n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), " in %lld record%s",
                           l.records, l.records == 1 ? "" : "s");
    n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), " (");
    const char* comma = "";
    for (std::size_t k = 0; k < kinds; ++k) {
        if (l.counts[k] > 0) {
            n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "%s%s %lld", comma,
                               kindnames[k], l.counts[k]);
            comma = ", ";
        }
    }
    n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), ")");
    if (l.found > l.shown)
        n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "; the first %lld shown",
                           l.shown);
    n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "\n");
    put(*l.out, {text, static_cast<std::size_t>(n)});
}
