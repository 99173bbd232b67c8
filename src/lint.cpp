#include "lint.h"

#include "kernel.h"
#include "numbers.h"
#include "record.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int maxshown = 24; // characters of a line quoted in a finding
constexpr std::size_t messagesize = 640;

// Why a line with digits reads as 0.
enum reason { noreason, blankaftersign, twosigns, otherspace, notfirst };

constexpr const char* reasons[] = {
    "",
    "a blank after the sign",
    "two signs",
    "only spaces and tabs may precede the number",
    "",
};

bool isspace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isdigit(char c) {
    return c >= '0' && c <= '9';
}

// The text that the number syntaxes see: the line up to its first NUL.
std::string_view seen(std::string_view line) {
    return line.substr(0, std::min(line.find('\0'), line.size()));
}

// Text after the number other than white space, or empty.
std::string_view after(std::string_view text, std::size_t end) {
    std::string_view rest = text.substr(end);
    bool blank = std::all_of(rest.begin(), rest.end(), isspace);
    return blank ? std::string_view{} : rest;
}

// The length of the printable UTF-8 character at p (of the n bytes
// there), 0 when it is none or a control character (C0, DEL, C1).
std::size_t printable(const unsigned char* p, std::size_t n) {
    if (p[0] < 0x80)
        return p[0] >= 0x20 && p[0] != 0x7f ? 1 : 0;
    return p[0] == 0xc2 && n > 1 && p[1] < 0xa0 ? 0 : utf8length(p, n);
}

// Text quoted for a finding: valid UTF-8 as it stands, control bytes,
// invalid UTF-8, the quote and the backslash escaped; cut after 24
// characters with "...". Returns the end of what it wrote.
char* quote(char* out, std::string_view text, bool more) {
    *out++ = '"';
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    for (int shown = 0; i < text.size() && shown < maxshown; ++shown) {
        std::size_t len = printable(p + i, text.size() - i);
        if (p[i] == '"' || p[i] == '\\') {
            *out++ = '\\';
            *out++ = static_cast<char>(p[i]);
            len = 1;
        } else if (len == 0) {
            out += std::snprintf(out, 5, "\\x%02x", p[i]);
            len = 1;
        } else {
            out = std::copy_n(text.data() + i, len, out);
        }
        i += len;
    }
    if (i < text.size() || more)
        out = std::copy_n("...", 3, out);
    *out++ = '"';
    *out = '\0';
    return out;
}

bool outofstepignored(const lint& l) {
    return l.ignored[static_cast<std::size_t>(kind::outofstep)];
}

void emit(lint& l, const heldfinding& h);

void pop(lint& l) {
    emit(l, l.held[l.first]);
    l.first = (l.first + 1) % heldmost;
    --l.count;
}

// Prints (or hides) the held findings of the records before `record`.
void release(lint& l, long long record) {
    while (l.count > 0 && l.held[l.first].f.record < record)
        pop(l);
}

// The same, for the findings of the lines before `line`.
void releaselines(lint& l, long long line) {
    while (l.count > 0 && l.held[l.first].f.line < line)
        pop(l);
}

// Counts a finding and holds it back, when it may yet be printed; null
// when not, or when its kind is ignored. The caller fills in what its
// message needs.
heldfinding* hold(lint& l, long long line, int field, kind k, bool always);

// Whether findings are only counted now, none held: outside a stretch
// read off, the findings held all come first and are shown, unless a
// stretch begins before this one's record and hides this one too: past
// --max, none after them is shown.
bool countonly(const lint& l) {
    return !l.json && (l.quiet || (!l.shifted && l.t.shown + static_cast<long long>(l.count) >= l.max));
}

// Counts the record being read among those with findings, once, for a
// finding in one of its fields. Without a branch: which finding is a
// record's first varies from record to record.
inline void countrecord(lint& l, bool infield) {
    l.t.records += infield & (l.record != l.lastrecord);
    l.lastrecord = infield ? l.record : l.lastrecord;
}

// Counts n findings of a kind (`always`: of the end of the text, printed
// even in a stretch read off), but on a second pass that holds findings,
// which the first counted. True when they are only counted: on the first
// pass in a stretch read off (held on a second if the record turns out not
// to fit the reading).
inline bool countfindings(lint& l, kind k, long long n, bool always, bool infield) {
    if (l.pass == checkpass::holdonly)
        return false;
    l.t.found += n;
    l.t.counts[static_cast<std::size_t>(k)] += n;
    l.plain += always ? 0 : n;
    countrecord(l, infield);
    l.deferred = l.deferred || l.pass == checkpass::countonly;
    return l.pass == checkpass::countonly;
}

// Counts n findings of a kind in fields of the record being read.
void tallymany(lint& l, kind k, long long n) {
    if (!l.ignored[static_cast<std::size_t>(k)])
        countfindings(l, k, n, false, true);
}

// The counting is inline, as findings come by the million in some sources;
// holding one back is not.
inline heldfinding* report(lint& l, long long line, int field, kind k) {
    if (l.ignored[static_cast<std::size_t>(k)])
        return nullptr;
    bool always = field == endoffile || k == kind::cutshort;
    if (countfindings(l, k, 1, always, field >= 0) || countonly(l))
        return nullptr;
    return hold(l, line, field, k, always);
}

[[gnu::always_inline]] inline heldfinding* hold(lint& l, long long line, int field, kind k, bool always) {
    if (!l.held) [[unlikely]]
        l.held = std::make_unique<heldfinding[]>(heldmost);
    if (l.count == heldmost)
        pop(l); // cannot happen: the findings of five records fit
    heldfinding& h = l.held[(l.first + l.count++) % heldmost];
    h.f = {line, l.record, field, k, 0, {}};
    h.always = always;
    h.snip = 0;
    h.cut = false;
    return &h;
}

// The text without its trailing white space.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isspace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Keeps the text for the message.
void keep(heldfinding& h, std::string_view text) {
    h.snip = std::min(text.size(), snippetsize);
    h.cut = text.size() > snippetsize;
    std::memcpy(h.text, text.data(), h.snip);
}

// The shortest text that reads back as the value.
int shortest(char* out, double value) {
    if (std::isnan(value))
        return std::snprintf(out, 8, "nan");
    if (value == 0)
        return std::snprintf(out, 8, "%s", std::signbit(value) ? "-0" : "0");
    return static_cast<int>(std::to_chars(out, out + 32, value).ptr - out);
}

// Why a text with digits in it reads as 0 by the integer syntax (blanks
// are spaces and tabs) or the real one (any white space).
reason whyzero(std::string_view text, bool real) {
    if (std::none_of(text.begin(), text.end(), isdigit))
        return noreason;
    std::size_t i = 0;
    while (i < text.size() && (real ? isspace(text[i]) : text[i] == ' ' || text[i] == '\t'))
        ++i;
    char c = i < text.size() ? text[i] : 'x';
    if (c == '-' || c == '+') {
        char d = i + 1 < text.size() ? text[i + 1] : 'x';
        if (d == '-' || d == '+')
            return twosigns;
        if (isspace(d))
            return blankaftersign;
        return notfirst;
    }
    return isspace(c) ? otherspace : notfirst;
}

// The message of a held finding.
std::size_t message(const heldfinding& h, char* out) {
    char q[maxshown * 4 * 2 + 8];
    quote(q, {h.text, h.snip}, h.cut);
    char x[32], y[32];
    x[shortest(x, h.x)] = '\0';
    y[shortest(y, h.y)] = '\0';
    int n = 0;
    int detail = 0;
    switch (h.f.what) {
    case kind::nodigits:
    case kind::nonumber:
        // Said from the text kept, which is all but a very long line.
        detail = whyzero({h.text, h.snip}, h.f.what == kind::nonumber);
        if (detail == noreason || (detail == notfirst && h.f.what == kind::nonumber))
            n = std::snprintf(out, messagesize, "no %s, reads as 0: %s",
                              h.f.what == kind::nodigits ? "digits" : "number", q);
        else if (detail == notfirst)
            n = std::snprintf(out, messagesize, "no digits where the number starts, reads as 0: %s", q);
        else
            n = std::snprintf(out, messagesize, "reads as 0: %s (%s)", q, reasons[detail]);
        break;
    case kind::textafter:
        if (h.f.field == realfield)
            n = std::snprintf(out, messagesize, "text after the number is ignored: %s (reads as %s)", q, x);
        else
            n = std::snprintf(out, messagesize, "text after the number is ignored: %s (reads as %lld)", q, h.a);
        break;
    case kind::wraps:
        n = std::snprintf(out, messagesize, "%s is outside -32768..32767 and wraps to %lld", q, h.a);
        break;
    case kind::digitscut:
        n = std::snprintf(out, messagesize,
                          "%lld significant digits, cut after the 21st: reads as %s, the full number is %s", h.a,
                          x, y);
        break;
    case kind::overflow:
        n = std::snprintf(out, messagesize, "too large for a double: reads as %sinfinity", h.x < 0 ? "-" : "");
        break;
    case kind::underflow:
        n = std::snprintf(out, messagesize, "too small for a double: reads as %s", x);
        break;
    case kind::outofstep:
        n = h.a == 1 ? std::snprintf(out, messagesize,
                                     "out of step: a line is missing or extra between line %lld and line %lld",
                                     h.f.line, h.f.lastline)
                     : std::snprintf(out, messagesize,
                                     "out of step: %lld lines are missing or extra between line %lld and line %lld",
                                     h.a, h.f.line, h.f.lastline);
        break;
    case kind::longline:
        n = std::snprintf(out, messagesize,
                          "longer than 1022 characters: read in pieces of 1023, each a line of its own, "
                          "so every later line moves down");
        break;
    case kind::nul:
        n = std::snprintf(out, messagesize, "%s",
                          h.f.field == namefield ? "a NUL byte: the name ends before it and loses its last character too"
                                                 : "a NUL byte: the rest of the line is ignored");
        break;
    case kind::lonecr:
        n = std::snprintf(out, messagesize, "a CR that is not part of a line end: read as an ordinary character");
        break;
    case kind::lastline:
        n = std::snprintf(out, messagesize,
                          "the last line has no line end: it is read as a name line and dropped, with no record: "
                          "%s (%lld lines: 1 more than %lld record%s)",
                          q, h.a, h.b, h.b == 1 ? " takes" : "s take");
        break;
    case kind::cutshort:
        n = std::snprintf(out, messagesize,
                          "the text ends inside the record: its last %s%s missing and read as line %lld again "
                          "(%lld lines: %d more than %lld record%s, %d fewer than %lld)",
                          h.detail == 1 ? "line" : std::to_string(h.detail).c_str(),
                          h.detail == 1 ? " is" : " lines are", h.f.line, h.a, 20 - h.detail, h.b,
                          h.b == 1 ? " takes" : "s take", h.detail, h.b + 1);
        break;
    case kind::eofmark:
        n = std::snprintf(out, messagesize, "a final byte 0x1A is an end-of-file mark and is dropped");
        break;
    case kind::longname:
        n = std::snprintf(out, messagesize, "the name has %lld bytes: the data file keeps its first 42 and loses %lld",
                          h.a, h.a - 42);
        break;
    case kind::bom:
        n = std::snprintf(out, messagesize, "a UTF-8 byte-order mark: its 3 bytes become part of the first name");
        break;
    case kind::empty:
        n = std::snprintf(out, messagesize, "no records: the data file will hold only its lead byte");
        break;
    }
    return std::min(static_cast<std::size_t>(n), messagesize - 1);
}

void print(lint& l, const heldfinding& h) {
    char text[messagesize];
    finding f = h.f;
    f.message = {text, message(h, text)};
    if (l.json)
        putjson(*l.out, l.name, f);
    else
        puttext(*l.out, l.name, f);
}

void emit(lint& l, const heldfinding& h) {
    if (l.quiet)
        return;
    bool hide = l.shifted && h.f.record >= l.stretchfirst && !h.always;
    if (l.json) {
        print(l, h);
    } else if (!hide && l.t.shown < l.max) {
        ++l.t.shown;
        print(l, h);
    }
}

// Ends the stretch read out of step at the record before `record`.
// Its findings are counted as the records begin: those of the end of the
// text and the out-of-step findings are not among them.
void endstretch(lint& l, long long record) {
    if (!l.shifted)
        return;
    long long hidden = l.plainat[record % plainkept] - l.stretchplain;
    l.t.hidden += hidden;
    if (!l.quiet && !l.json)
        putcascade(*l.out, l.name, l.stretchline, l.stretchfirst, record - 1, l.stretchoff, hidden);
    l.shifted = false;
}

// A shift confirmed: the out-of-step finding comes before the findings of
// its lines, and the stretch read off begins. One under way ends first.
void sayshift(lint& l, const shiftfound& s) {
    if (l.shifted) {
        release(l, s.record);
        endstretch(l, s.record);
    } else {
        releaselines(l, s.line);
    }
    ++l.t.found;
    ++l.t.counts[static_cast<std::size_t>(kind::outofstep)];
    heldfinding h;
    h.f = {s.line, s.record, nofield, kind::outofstep, s.lastline, {}};
    int delta = linesoff((s.to - s.from + static_cast<int>(grouplines)) % static_cast<int>(grouplines));
    h.a = delta < 0 ? -delta : delta;
    if (!l.quiet)
        print(l, h);
    release(l, s.record);
    if (s.to != 0) {
        l.shifted = true;
        l.stretchfirst = s.record;
        l.stretchline = s.lastline;
        l.stretchoff = std::abs(linesoff(s.to));
        l.stretchplain = l.plainat[s.record % plainkept];
    }
}

// A record read and checked: it goes to the shift detection, and the
// findings that no shift can still precede are printed.
void endrecord(lint& l, bool partial = false) {
    if (outofstepignored(l)) {
        release(l, l.record + 1);
    } else {
        shiftfound found;
        if (feedshift(l.shift, found, partial))
            sayshift(l, found);
        release(l, firstundecided(l.shift));
    }
    ++l.record;
    l.plainat[l.record % plainkept] = l.plain;
}

// The next line, with its physical line number: the line after the last
// LF delivered. The pieces of an over-long line share its number.
bool next(lint& l, textsource& src) {
    if (!readline(src))
        return false;
    l.line = l.nextline;
    l.nextline += src.line.ends_with('\n');
    ++l.lines;
    return true;
}

// A line as the checks take it: its text without the line end.
struct textline {
    std::string_view text;
    long long line;
    bool piece = false; // a piece of a line longer than 1022 characters
    bool seen = false;  // known to hold no NUL and no CR (the scan looked)
};

// 56 bytes 0xff, then 48 zeros: the 8 bytes at slide + 56 - n + i are 0xff
// where the 8 bytes at i lie within a text of n bytes (n at most 56).
constexpr auto slide = [] {
    std::array<char, 104> a{};
    std::fill_n(a.begin(), 56, '\xff');
    return a;
}();

// Which of NUL and CR the n bytes at p hold: bit 0 and bit 1. Eight bytes
// a step; the bytes past the text (always readable: a line end and the
// block's margin of 64 follow) are made 0xff, which is neither. A line of
// up to 48 bytes (a name that fills its field) takes six steps whatever
// its length, its bytes marked by `slide`: a loop that ended with the text
// would mispredict its end line after line.
unsigned nulorcr(const char* p, std::size_t n) {
    constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
    std::uint64_t nuls = 0, crs = 0;
    auto step = [&](std::uint64_t x) {
        std::uint64_t cr = x ^ (ones * '\r');
        nuls |= (x - ones) & ~x & highs;
        crs |= (cr - ones) & ~cr & highs;
    };
    if (n <= 48) {
        const char* inside = slide.data() + 56 - n;
        for (std::size_t i = 0; i < 48; i += 8)
            step(littleword(p + i) | ~littleword(inside + i));
    } else {
        for (std::size_t i = 0; i < n; i += 8)
            step(littleword(p + i) | (n - i < 8 ? ~std::uint64_t{0} << (8 * (n - i)) : 0));
    }
    return (nuls != 0 ? 1u : 0u) | (crs != 0 ? 2u : 0u);
}

// What any line may hold that its writer did not see. Returns the text the
// number syntaxes see: the line up to its first NUL.
[[gnu::always_inline]] inline std::string_view checkline(lint& l, const textline& t, int field) {
    if (t.piece && l.longline != t.line) [[unlikely]] {
        l.longline = t.line;
        report(l, t.line, field, kind::longline);
    }
    if (t.seen)
        return t.text;
    unsigned found = nulorcr(t.text.data(), t.text.size());
    if (found == 0)
        return t.text;
    if (found & 1)
        report(l, t.line, field, kind::nul);
    if (found & 2)
        report(l, t.line, field, kind::lonecr);
    return seen(t.text);
}

// How many blanks (spaces and tabs) the text starts with.
std::size_t blanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    return i;
}

void saywraps(lint& l, long long line, int field, std::string_view number, std::int16_t value) {
    if (heldfinding* h = report(l, line, field, kind::wraps)) {
        keep(*h, number.substr(blanks(number)));
        h->a = value;
    }
}

// The shape of a line's text (shift.h).
shape shapeof(std::string_view text) {
    intform i = readint(text);
    if (i.digits && after(text, i.end).empty())
        return shape::integer;
    realform r = readrealform(text);
    return r.number && after(text, r.end).empty() ? shape::number : shape::text;
}

// The end of the digits from p on, of a text that ends at e.
const char* digitsend(const char* p, const char* e) {
    while (p != e && isdigit(*p))
        ++p;
    return p;
}

// Where the real syntax ends a number whose digits before the point end at
// p: past a point and its digits, then past an exponent if complete.
const char* fractionend(const char* p, const char* e) {
    if (p != e && *p == '.')
        p = digitsend(p + 1, e);
    if (p != e && (*p | 0x20) == 'e') {
        const char* q = p + 1;
        q += q != e && (*q == '-' || *q == '+');
        if (q != e && isdigit(*q))
            p = digitsend(q, e);
    }
    return p;
}

// The shape of a line that the integer syntax reads up to `end`, with text
// after it: a number when the real syntax reads the whole line. Up to
// `end` both read the same (blanks, a sign, digits), so the real syntax
// goes on from there: a point and digits, then an exponent if complete.
shape shapeafter(std::string_view text, std::size_t end) {
    const char* p = fractionend(text.data() + end, text.data() + text.size());
    return after(text, static_cast<std::size_t>(p - text.data())).empty() ? shape::number : shape::text;
}

// Checks an integer line, its text as checkline gives it; returns its shape.
shape checkint(lint& l, const textline& t, std::string_view text, int field) {
    intform form = readint(text);
    if (!form.digits) {
        if (heldfinding* h = report(l, t.line, field, kind::nodigits))
            keep(*h, trimmed(text));
        return shapeof(text);
    }
    // Fewer than 5 characters of number (blanks and sign included) never wrap.
    if (form.wrapped)
        saywraps(l, t.line, field, text.substr(0, form.end), form.value);
    std::string_view rest = after(text, form.end);
    if (rest.empty())
        return shape::integer;
    if (heldfinding* h = report(l, t.line, field, kind::textafter)) {
        keep(*h, trimmed(rest));
        h->a = form.value;
    }
    return shapeafter(text, form.end);
}

// A real number of over 21 significant digits, read in full and rounded
// once: from_chars takes no sign and no white space, so both are left to
// this.
double fullvalue(std::string_view text, std::size_t end, bool& inrange) {
    std::size_t i = 0;
    while (isspace(text[i]))
        ++i;
    bool negative = text[i] == '-';
    i += text[i] == '-' || text[i] == '+';
    double value = 0;
    auto [p, ec] = std::from_chars(text.data() + i, text.data() + end, value);
    inrange = ec == std::errc() && p == text.data() + end;
    return negative ? -value : value;
}

// Whether the text of a real that reads whole, from a digit, a sign or a
// point, is a plain integer.
bool integral(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '.' || (c | 0x20) == 'e'; });
}

// The low j bytes of a word set, for j = 0 to 8.
constexpr std::uint64_t lowbytes[] = {
    0, 0xff, 0xffff, 0xffffff, 0xffffffff, 0xffffffffff, 0xffffffffffff, 0xffffffffffffff, ~std::uint64_t{0}};

// Whether the digits from p to e, after a minus sign or not, lie outside
// -32768..32767, as the integer syntax decides it (readint). Up to 8
// digits with no branch on them: in the 8 bytes that end with them
// (readable: 8 bytes before a line are), those before them made '0', the
// digits' values in big-endian order compare as the numbers do, with
// 00032767 (00032768 after a minus). More: more than 5 digits after the
// leading zeros, or 5 above 32767.
bool outside(const char* p, const char* e, bool negative) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    if (e - p <= 8) {
        std::uint64_t before = lowbytes[8 - (e - p)];
        std::uint64_t x = (littleword(e - 8) & ~before) | (ones * '0' & before);
        return __builtin_bswap64(x - ones * '0') > std::uint64_t{0x0000000302070607} + negative;
    }
    while (p != e && *p == '0')
        ++p;
    if (e - p != 5)
        return e - p > 5;
    const char* most = negative ? "32768" : "32767";
    for (int i = 0; i < 5; ++i)
        if (p[i] != most[i])
            return p[i] > most[i];
    return false;
}

// How an integer line reads the fast way (plaininteger).
enum plain : int {
    other = -1,       // any other line: the full check takes it
    integer = 0,      // blanks, a sign, at most 19 digits filling the rest
    integerwraps = 1, // the same, outside -32768..32767
    fraction = 2,     // blanks, a sign, digits, a point and digits ("12.5"), and
                      // in plaininteger an exponent too ("7E-1"): text after the
                      // integer, shaped as a real
    fractionwraps = 3 // the same, its integer outside -32768..32767
};

// The usual integer line (or real), at most 8 bytes without blanks,
// checked the fast way (plaininteger) with no branch on what it holds:
// signs and lengths vary at random. The text is tested in the 8 bytes that
// end with it (8 bytes before a line are always readable): the bytes
// before it and a sign made '0', the bytes that are no digit are those that
// nondigits(d) marks, d = word - 0x3030...; the lowest of them is exact. The integer's digits, moved to
// the top of the word, then decide the wrap. False for any other line.
[[gnu::always_inline]] inline bool plainshort(const char* s, const char* e, std::size_t& digits, plain& form) {
    auto n = static_cast<std::size_t>(e - s);
    if (n - 1 >= 8 || static_cast<unsigned char>(*s) <= ' ')
        return false;
    constexpr std::uint64_t ones = 0x0101010101010101;
    std::size_t negative = *s == '-';
    std::size_t sign = negative | static_cast<std::size_t>(*s == '+');
    form = other;
    if (n == sign)
        return true;
    std::size_t first = 8 - n + sign; // the byte of the first digit
    std::uint64_t x = littleword(e - 8);
    std::uint64_t zeroed = lowbytes[first];
    x = (x & ~zeroed) | (ones * '0' & zeroed);
    std::uint64_t d = x - ones * '0';
    std::uint64_t others = nondigits(d);
    // The integer's digits: all 8 bytes, or those below the lowest byte
    // that is no digit (never byte 0, which is a digit or made '0').
    std::size_t at = others == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(others)) / 8;
    // Moved to the top of the word, the first digit in the top byte once
    // the bytes are reversed, digits compare as their values do: with
    // 00032767 (00032768 after a minus).
    d = __builtin_bswap64(d << (8 * (8 - at) & 63)); // x is in little-endian order
    int wraps = d > 0x0000000302070607 + negative;
    if (others == 0) {
        form = static_cast<plain>(integer + wraps);
        return true;
    }
    // One point after a digit, and only digits after it: then the point is
    // the only byte that is no digit, and the lowest is exact.
    if ((others & (others - 1)) != 0 || at == first || ((x >> (8 * at)) & 0xff) != '.')
        return true;
    digits = at - (8 - n);
    form = static_cast<plain>(fraction + wraps);
    return true;
}

// Checks a real line; returns its shape. The usual number, of at most 19
// digits, ends right at the line end, with nothing before it that could
// hide a CR: it is read the fast way.
shape checkreal(lint& l, const textline& t, bool lineend) {
    std::string_view text = t.text;
    // A line that starts with a letter (other than those of inf and nan),
    // or with any other byte that cannot begin a number, holds none: a name
    // where the real belongs, say.
    if (!text.empty()) {
        char c = text[0];
        if (!isspace(c) && c != '+' && c != '-' && c != '.' && !isdigit(c) && (c | 0x20) != 'i' &&
            (c | 0x20) != 'n') {
            text = checkline(l, t, realfield);
            if (heldfinding* h = report(l, t.line, realfield, kind::nonumber))
                keep(*h, trimmed(text));
            return shape::text;
        }
    }
    // The usual real, short, of digits and a point, reads whole.
    std::size_t digits;
    plain plainform;
    if (lineend && plainshort(text.data(), text.data() + text.size(), digits, plainform) && plainform != other)
        return plainform == integer || plainform == integerwraps ? shape::integer : shape::number;
    if (lineend && !text.empty() && !isspace(text[0])) {
        const char* stop = nullptr;
        parserealpadded(text, &stop);
        if (stop == text.data() + text.size())
            return integral(text) ? shape::integer : shape::number;
    }
    text = checkline(l, t, realfield);
    realform form = readrealform(text);
    if (!form.number) {
        if (heldfinding* h = report(l, t.line, realfield, kind::nonumber))
            keep(*h, trimmed(text));
        return shape::text;
    }
    double value = parsereal(text);
    if (!form.word && form.significant > 21) {
        bool inrange;
        double full = fullvalue(text, form.end, inrange);
        if (inrange && full != value) {
            if (heldfinding* h = report(l, t.line, realfield, kind::digitscut)) {
                h->a = form.significant;
                h->x = value;
                h->y = full;
            }
        }
    }
    if (!form.word && std::isinf(value)) {
        if (heldfinding* h = report(l, t.line, realfield, kind::overflow))
            h->x = value;
    } else if (!form.word && value == 0 && form.significant > 0) {
        if (heldfinding* h = report(l, t.line, realfield, kind::underflow))
            h->x = value;
    }
    std::string_view rest = after(text, form.end);
    if (rest.empty())
        return shapeof(text);
    if (heldfinding* h = report(l, t.line, realfield, kind::textafter)) {
        keep(*h, trimmed(rest));
        h->x = value;
    }
    return shape::text;
}

// The bytes among the 24 at p that are digits, a bit each (bit i for byte
// i), exact for every byte: with x's top bits cleared, adding 0x50 to a
// byte sets its top bit when it is at least '0', adding 0x46 when it is
// above '9', and neither carries into the next byte; a multiply gathers the
// top bits of a word into its top byte.
std::uint32_t digitbits(const char* p) {
    std::uint32_t bits = 0;
    for (int w = 0; w < 3; ++w) {
        std::uint64_t x = littleword(p + 8 * w);
        std::uint64_t low = x & 0x7f7f7f7f7f7f7f7f;
        std::uint64_t digit = (low + 0x5050505050505050) & ~(low + 0x4646464646464646) & ~x & 0x8080808080808080;
        bits |= static_cast<std::uint32_t>(((digit >> 7) * 0x0102040810204080) >> 56) << (8 * w);
    }
    return bits;
}

// A line's text of 1 to 24 bytes from s, the first no blank, read as
// plaininteger reads it with no branch on its shape (signs, lengths and the
// reals read one line off vary at random): a bit for each byte that is no
// digit, and one for the line end, and each run of digits ends at the
// lowest such bit from its start: the integer's after the sign, then after
// a point those of the fraction, then after an exponent's mark and sign
// its own, which complete the number when there is one at least.
plain numbershape(const char* s, std::size_t n, std::size_t& digits) {
    std::uint32_t stops = (~digitbits(s) & ((1u << n) - 1)) | 1u << n;
    auto runend = [stops](std::size_t from) -> std::size_t {
        return static_cast<std::size_t>(__builtin_ctz(stops >> from << from)); // never 0: the line end's bit
    };
    bool negative = s[0] == '-';
    std::size_t sign = negative | (s[0] == '+');
    std::size_t point = runend(sign);
    std::size_t fractionend = runend(point + ((s[point] == '.') & (point < n)));
    std::size_t exponent = (((s[fractionend] | 0x20) == 'e') & (fractionend < n));
    std::size_t from = fractionend + exponent;
    from += exponent & ((s[from] == '-') | (s[from] == '+'));
    std::size_t to = runend(from);
    std::size_t complete = exponent & (to > from);
    std::size_t end = fractionend ^ ((to ^ fractionend) & (0 - complete)); // to when complete
    if (point == sign || end != n)
        return other;
    if (point == n)
        return n - sign > 19 ? other : outside(s + sign, s + n, negative) ? integerwraps : integer;
    digits = point;
    return outside(s + sign, s + point, negative) ? fractionwraps : fraction;
}

// An integer line's text from s to e, checked the fast way. `digits` gets
// the length of the integer's text (blanks and sign included), for a
// fraction.
[[gnu::always_inline]] inline plain plaininteger(const char* s, const char* e, std::size_t& digits) {
    plain form;
    if (plainshort(s, e, digits, form) && form != other)
        return form;
    auto n = static_cast<std::size_t>(e - s);
    if (n - 1 < 24 && static_cast<unsigned char>(*s) > ' ')
        return numbershape(s, n, digits);
    const char* start = s;
    while (s != e && (*s == ' ' || *s == '\t'))
        ++s;
    // After blanks the same.
    if (s != start && static_cast<std::size_t>(e - s) - 1 < 24) {
        form = numbershape(s, static_cast<std::size_t>(e - s), digits);
        digits += static_cast<std::size_t>(s - start);
        return form;
    }
    // Longer: digits, then perhaps a point and digits, then perhaps a
    // complete exponent, up to the end (as the real syntax reads it).
    bool negative = s != e && *s == '-';
    std::size_t sign = s != e && (negative || *s == '+');
    const char* p = digitsend(s + sign, e);
    if (p == s + sign)
        return other;
    if (p == e)
        return e - (s + sign) > 19 ? other : outside(s + sign, e, negative) ? integerwraps : integer;
    const char* point = p;
    p = fractionend(p, e);
    if (p != e || p == point)
        return other;
    digits = static_cast<std::size_t>(point - start);
    return outside(s + sign, point, negative) ? fractionwraps : fraction;
}

// Checks a name line, given as the reader delivers it (`line`, its last
// character dropped from the name) and as its text; returns its shape.
// Most names start with a letter, which settles the shape at once.
shape checkname(lint& l, std::string_view line, const textline& t) {
    std::string_view text = checkline(l, t, namefield);
    // Without a NUL the name is the line less its last character.
    std::size_t name = text.size() == t.text.size() ? line.size() - 1 : nametext(line).size();
    if (name > namesize)
        if (heldfinding* h = report(l, t.line, namefield, kind::longname))
            h->a = static_cast<long long>(name);
    if (l.record == 0 && t.text.starts_with("\xef\xbb\xbf"))
        report(l, t.line, namefield, kind::bom);
    auto c = static_cast<unsigned char>(t.text.empty() ? '\n' : t.text[0]);
    if (c >= 'A' && !(c == 'i' || c == 'I' || c == 'n' || c == 'N'))
        return shape::text;
    std::size_t digits;
    plain form = plaininteger(text.data(), text.data() + text.size(), digits);
    return form == integer || form == integerwraps ? shape::integer
           : form == other                         ? shapeof(text)
                                                   : shape::number;
}

// The text of the line the reader delivered last, and whether it was a
// piece of a longer line (1023 characters without LF, with more to come:
// a last line of exactly 1023 characters is read whole).
textline delivered(const lint& l, const textsource& src) {
    bool lineend = src.line.ends_with('\n');
    bool piece = !lineend && src.line.size() == linelimit && !(src.drained && src.pos == src.end);
    return {src.line.substr(0, src.line.size() - lineend), l.line, piece};
}

// One record group whose name line has been read, as the conversion reads
// it: eighteen integer lines and a real line, whatever the end of the text.
// True when the end of the text cut it short.
bool checkgroup(lint& l, textsource& src) {
    recordshape& shapes = nextshape(l.shift);
    textline name = delivered(l, src);
    shapes.line[0] = l.line;
    int missing = 0;
    setshape(shapes, namefield, checkname(l, src.line, name));
    for (int field = 1; field <= realfield; ++field) {
        if (!next(l, src)) {
            if (src.failed)
                return false;
            ++missing;
            shapes.line[field] = l.line;
            continue;
        }
        textline t = delivered(l, src);
        shapes.line[field] = l.line;
        setshape(shapes, field,
                 field == realfield ? checkreal(l, t, src.line.ends_with('\n'))
                                    : checkint(l, t, checkline(l, t, field), field));
    }
    // Fields past the end take the last line again: they have no shape of
    // their own.
    if (missing > 0) {
        if (heldfinding* h = report(l, l.line, realfield - missing + 1, kind::cutshort)) {
            h->detail = missing;
            h->a = l.lines;
            h->b = l.record;
        }
    }
    return missing > 0;
}

// One record group's lines, from the line ends the scan found (`group`,
// its name line from `start`), into `shapes`; the integer lines the kernel
// marked clean need nothing more, nor any line a look for NUL and CR where
// the scan found none (`seen`).
void checklines(lint& l, const char* base, std::uint32_t start, const std::uint32_t* group, std::uint32_t clean,
                std::uint32_t marked, bool seen, const std::int16_t* values, long long nameline,
                recordshape& shapes) {
    // Findings only counted, none held: so it stays for the group (only the
    // end of a record changes it).
    bool counting = countonly(l) || l.pass == checkpass::countonly;
    std::uint32_t textend0 = textend(group[0]);
    textline name{{base + start, textend0 - start}, nameline, false, seen};
    setshape(shapes, namefield, checkname(l, {base + start, textend0 - start + 1}, name));
    // The lines the kernel did not mark clean are looked at here. A number
    // with a fraction (text after the integer) is the usual finding by far:
    // while none can be printed, those are only counted, and those the
    // kernel marked (`marked`) are not looked at at all.
    std::uint32_t skipped = counting ? marked & 0x3ffff : 0;
    std::uint32_t integers = clean & 0x3ffff, fractions = skipped;
    int counted = 0; // fractions only counted, besides those skipped
    for (std::uint32_t other = ~(clean | fractions) & 0x3ffff; other; other &= other - 1) {
        int field = std::countr_zero(other) + 1;
        std::uint32_t bit = std::uint32_t{1} << (field - 1);
        const char* from = base + nextstart(group[field - 1]);
        const char* to = base + textend(group[field]);
        std::size_t digits = 0;
        plain form = plaininteger(from, to, digits);
        if (form == integer) {
            integers |= bit;
            continue;
        }
        if (form == fraction && counting) {
            fractions |= bit;
            ++counted;
            continue;
        }
        std::string_view text{from, static_cast<std::size_t>(to - from)};
        long long line = nameline + field;
        std::int16_t value = values[field - 1];
        if (form == integerwraps) {
            saywraps(l, line, field, text, value);
            integers |= bit;
            continue;
        }
        if (form == fraction || form == fractionwraps) {
            if (form == fractionwraps)
                saywraps(l, line, field, text.substr(0, digits), value);
            fractions |= bit;
            if (counting) {
                ++counted;
                continue;
            }
            if (heldfinding* h = report(l, line, field, kind::textafter)) {
                keep(*h, text.substr(digits));
                h->a = value;
            }
            continue;
        }
        textline t{text, line, false, seen};
        setshape(shapes, field, checkint(l, t, checkline(l, t, field), field));
    }
    if (counted > 0 || skipped != 0)
        tallymany(l, kind::textafter, counted + countbits(skipped));
    shapes.number |= fractions << 1;
    shapes.integer |= integers << 1;
    std::uint32_t realstart = nextstart(group[grouplines - 2]);
    textline real{{base + realstart, textend(group[grouplines - 1]) - realstart}, nameline + realfield, false, seen};
    setshape(shapes, realfield, checkreal(l, real, true));
}

constexpr std::size_t window = 64; // groups scanned at a time

// The common case, as the converter takes it: whole groups through the
// kernel's scan, each line checked here from the line ends the scan found.
// Returns how many groups of the window it checked; the group that stops
// the scan (cut by the block's end, a line of 1023 bytes or more, the end
// of the text) is left to the line-by-line check.
//
// In a stretch read off, a record whose every line fits the reading is
// never the first of a later shift (its lines can only fit the old
// reading), so its findings stay hidden: they are only counted. A record
// that does not fit is checked again, its findings held this time.
std::size_t checkwhole(lint& l, textsource& src) {
    std::uint32_t ends[window * grouplines + 64];
    std::int16_t values[window * valuecount];
    std::uint32_t clean[2 * window + 1];
    // The fractions and whether the groups hold no NUL and CR: a kernel
    // may leave them untold.
    std::uint32_t* marked = clean + l.window;
    std::fill(marked, marked + l.window + 1, 0);
    std::span<char> bytes = ahead(src);
    char* base = bytes.data();
    std::size_t groups = l.k->scan(base, bytes.size(), ends, values, clean, l.window);
    bool seen = marked[l.window] == 1;
    std::uint32_t start = 0; // of the group's name line
    for (std::size_t g = 0; g < groups; ++g) {
        const std::uint32_t* group = ends + g * grouplines;
        const std::int16_t* groupvalues = values + g * valuecount;
        long long nameline = l.nextline;
        recordshape& shapes = nextshape(l.shift);
        shapes.line[0] = nameline;
        shapes.consecutive = true;
        l.pass = l.shifted && !l.json ? checkpass::countonly : checkpass::usual;
        l.deferred = false;
        checklines(l, base, start, group, clean[g], marked[g], seen, groupvalues, nameline, shapes);
        if (l.deferred && !fitsreading(l.shift)) {
            l.pass = checkpass::holdonly;
            checklines(l, base, start, group, clean[g], marked[g], seen, groupvalues, nameline, shapes);
        }
        l.pass = checkpass::usual;
        l.line = nameline + realfield;
        l.nextline = l.line + 1;
        l.lines += static_cast<long long>(grouplines);
        endrecord(l);
        start = nextstart(group[grouplines - 1]);
    }
    if (groups > 0) {
        // Deliver the lines taken; the last real line becomes the reader's line.
        const std::uint32_t* last = ends + groups * grouplines;
        takelines(src, base + nextstart(last[-2]), base + (last[-1] & ~crlfbit));
    }
    return groups;
}

// The end of the text: the findings still held, the stretch read off (the
// findings of the end come after its summary).
void finish(lint& l) {
    while (l.count > 0 && !l.held[l.first].always)
        pop(l);
    endstretch(l, l.record);
    while (l.count > 0)
        pop(l);
}

} // namespace

bool lintsource(lint& l, textsource& src) {
    for (;;) {
        // Whole groups go the fast way, a window at a time; the group that
        // stops it goes line by line, and the window starts small again
        // after it, so that a source whose groups often stop the scan is
        // not scanned ahead in vain.
        while (l.k) {
            std::size_t taken = checkwhole(l, src);
            if (taken < l.window) {
                l.window = 1;
                break;
            }
            l.window = std::min(2 * l.window, window);
        }
        bool read = next(l, src);
        if (src.failed) {
            finish(l);
            return false;
        }
        if (src.eof) {
            if (read) {
                if (heldfinding* h = report(l, l.line, endoffile, kind::lastline)) {
                    keep(*h, src.line);
                    h->a = l.lines;
                    h->b = l.record;
                }
            }
            break;
        }
        bool partial = checkgroup(l, src);
        if (src.failed) {
            finish(l);
            return false;
        }
        endrecord(l, partial);
        if (src.eof)
            break;
    }
    shiftfound found;
    if (!outofstepignored(l) && endshift(l.shift, l.lines, found))
        sayshift(l, found);
    if (src.markdropped)
        report(l, l.nextline, endoffile, kind::eofmark);
    if (l.record == 0)
        report(l, l.nextline, endoffile, kind::empty);
    finish(l);
    return true;
}

void summarize(lint& l) {
    if (l.quiet || l.json || l.t.found == 0)
        return;
    putsummary(*l.out, l.name, l.t, l.max);
}
