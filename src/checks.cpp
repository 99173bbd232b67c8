#include "checks.h"

#include "classify.h"
#include "numbers.h"
#include "record.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

constexpr std::uint64_t ones = 0x0101010101010101;

bool isblank(char c) {
    return c == ' ' || c == '\t';
}

// The text that the number syntaxes see: the line up to its first NUL.
std::string_view seen(std::string_view text) {
    return text.substr(0, std::min(text.find('\0'), text.size()));
}

// Text after the number other than white space, or empty.
std::string_view after(std::string_view text, std::size_t end) {
    std::string_view rest = text.substr(end);
    return std::all_of(rest.begin(), rest.end(), isrealspace) ? std::string_view{} : rest;
}

std::size_t blanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isblank(text[i]))
        ++i;
    return i;
}

void add(verdict& v, kind k, std::string_view text = {}, long long a = 0, double x = 0, double y = 0) {
    v.found[v.count++] = {k, a, x, y, text.data(), text.size()};
}

// A NUL or a lone CR in the line, as flaws (a CR LF line end was folded
// before, so any CR left is a lone one); returns the text the number
// syntaxes see.
[[gnu::noinline]] std::string_view findstrays(verdict& v, std::string_view text) {
    unsigned found = nulorcr(text.data(), text.size());
    if (found == 0)
        return text;
    if (found & 1)
        add(v, kind::nul);
    if (found & 2)
        add(v, kind::lonecr);
    return seen(text);
}

[[gnu::always_inline]] inline std::string_view lookforstrays(verdict& v, std::string_view text, nulcr bytes) {
    return bytes == nulcr::none ? text : findstrays(v, text);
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

// How a short number line reads, the fast way (plainshort).
enum plain : int {
    other,         // any other line: the full check takes it
    integer,       // a sign and digits filling the line
    integerwraps,  // the same, outside -32768..32767
    fraction,      // a sign, digits, a point and digits
    fractionwraps, // the same, its integer outside -32768..32767
};

// The usual number line, at most 8 bytes without blanks, checked with no
// branch on what it holds: signs and lengths vary at random. The text is
// tested in the 8 bytes that end with it (8 bytes before a line are always
// readable): the bytes before it and a sign made '0', the bytes that are
// no digit are those that nondigits(d) marks, d = word - 0x3030...; the
// lowest of them is exact. The integer's digits, moved to the top of the
// word, then decide the wrap. `intend` gets where a fraction's integer
// ends.
[[gnu::always_inline]] inline plain plainshort(const char* s, std::size_t n, std::size_t& intend) {
    std::size_t negative = *s == '-';
    std::size_t sign = negative | static_cast<std::size_t>(*s == '+');
    if (n == sign)
        return other;
    std::size_t first = 8 - n + sign; // the byte of the first digit
    std::uint64_t x = littleword(s + n - 8);
    std::uint64_t zeroed = lowbytes[first];
    x = (x & ~zeroed) | (0x0101010101010101 * '0' & zeroed);
    std::uint64_t d = x - 0x0101010101010101 * '0';
    std::uint64_t others = nondigits(d);
    // The integer's digits: all 8 bytes, or those below the lowest byte
    // that is no digit (never byte 0, which is a digit or made '0').
    std::size_t at = others == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(others)) / 8;
    // Moved to the top of the word, the first digit in the top byte once
    // the bytes are reversed, digits compare as their values do: with
    // 00032767 (00032768 after a minus).
    d = __builtin_bswap64(d << (8 * (8 - at) & 63)); // x is in little-endian order
    int wraps = d > 0x0000000302070607 + negative;
    if (others == 0)
        return static_cast<plain>(integer + wraps);
    // One point after a digit, and only digits after it: then the point is
    // the only byte that is no digit, and the lowest is exact.
    if ((others & (others - 1)) != 0 || at == first || ((x >> (8 * at)) & 0xff) != '.')
        return other;
    intend = at - (8 - n);
    return static_cast<plain>(fraction + wraps);
}

// Whether a text of n bytes is one that plainshort takes: 1 to 8 bytes,
// starting with a sign or a digit.
bool isshort(const char* s, std::size_t n) {
    auto c = static_cast<unsigned char>(*s);
    return n - 1 < 8 && (c == '-' || c == '+' || static_cast<unsigned>(c - '0') < 10);
}

// What a line's first byte says: whether the integer syntax may find
// digits after it (a blank, a sign or a digit), and whether the real syntax
// may find a number (white space, a sign, a point, a digit or the first
// letter of inf or nan).
enum : unsigned char { maydigits = 1, maynumber = 2 };
constexpr auto starts = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        bool digit = c >= '0' && c <= '9', sign = c == '-' || c == '+';
        t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(((c == ' ' || c == '\t' || sign || digit) ? maydigits : 0) |
                                          ((c == ' ' || (c >= '\t' && c <= '\r') || sign || digit || c == '.' ||
                                            (c | 0x20) == 'i' || (c | 0x20) == 'n')
                                               ? maynumber
                                               : 0));
    }
    return t;
}();

// What the first byte of a text (an LF for none) says.
unsigned char startof(std::string_view text) {
    return starts[static_cast<unsigned char>(text.empty() ? '\n' : text[0])];
}

bool nodigitsstart(char c) {
    return !(starts[static_cast<unsigned char>(c)] & maydigits);
}

bool nonumberstart(std::string_view text) {
    return !(startof(text) & maynumber);
}

// The end of the digits from p on, of a text that ends at e.
const char* digitsend(const char* p, const char* e) {
    while (p != e && *p >= '0' && *p <= '9')
        ++p;
    return p;
}

// The shape of a text whose integer syntax reads digits up to `end`, with
// text after them: a number when the real syntax reads the whole line. Up
// to `end` both read the same (blanks, a sign, digits), so the real syntax
// goes on from there: a point and digits, then an exponent if complete.
shape shapeafter(std::string_view text, std::size_t end) {
    const char* p = text.data() + end;
    const char* e = text.data() + text.size();
    if (p != e && *p == '.')
        p = digitsend(p + 1, e);
    if (p != e && (*p | 0x20) == 'e') {
        const char* q = p + 1;
        q += q != e && (*q == '-' || *q == '+');
        if (q != e && *q >= '0' && *q <= '9')
            p = digitsend(q, e);
    }
    return after(text, static_cast<std::size_t>(p - text.data())).empty() ? shape::number : shape::text;
}

// The shape of a text the integer syntax reads no digits from.
shape shapeofnodigits(std::string_view text) {
    if (nonumberstart(text))
        return shape::text;
    realform r = readrealform(text);
    return r.number && after(text, r.end).empty() ? shape::number : shape::text;
}

void saywraps(verdict& v, std::string_view number, std::int16_t value) {
    add(v, kind::wraps, number.substr(blanks(number)), value);
}

// The full check of an integer line, for every line the fast way does not
// settle.
void checkintfully(verdict& v, std::string_view text, nulcr bytes) {
    text = lookforstrays(v, text, bytes);
    intform form = readint(text);
    if (!form.digits) {
        add(v, kind::nodigits, trimmed(text));
        v.form = shapeofnodigits(text);
        return;
    }
    if (form.wrapped)
        saywraps(v, text.substr(0, form.end), form.value);
    std::string_view rest = after(text, form.end);
    if (rest.empty()) {
        v.form = form.wrapped ? shape::wide : shape::integer;
        return;
    }
    add(v, kind::textafter, trimmed(rest), form.value);
    v.form = shapeafter(text, form.end);
}

// A real of over 21 significant digits, read in full and rounded once:
// from_chars takes no sign and no white space, so both are left to this.
double fullvalue(std::string_view text, std::size_t end, bool& inrange) {
    std::size_t i = 0;
    while (isrealspace(text[i]))
        ++i;
    bool negative = text[i] == '-';
    i += text[i] == '-' || text[i] == '+';
    double value = 0;
    auto [p, ec] = std::from_chars(text.data() + i, text.data() + end, value);
    inrange = ec == std::errc() && p == text.data() + end;
    return negative ? -value : value;
}

// The full check of a real line: its value read, where the fast way cannot
// tell that no flaw needs it.
void checkrealfully(verdict& v, std::string_view text, nulcr bytes) {
    v.count = 0;
    v.form = shape::text;
    text = lookforstrays(v, text, bytes);
    realform form = readrealform(text);
    if (!form.number) {
        add(v, kind::nonumber, trimmed(text));
        return;
    }
    double value = parsereal(text);
    if (!form.word && form.significant > 21) {
        bool inrange;
        double full = fullvalue(text, form.end, inrange);
        if (inrange && full != value)
            add(v, kind::digitscut, {}, form.significant, value, full);
    }
    if (!form.word && std::isinf(value))
        add(v, kind::overflow, {}, 0, value);
    else if (!form.word && value == 0 && form.significant > 0)
        add(v, kind::underflow, {}, 0, value);
    std::string_view rest = after(text, form.end);
    if (rest.empty())
        v.form = shapeof(text);
    else
        add(v, kind::textafter, trimmed(rest), 0, value);
}

// What the integer syntax reads from a line that holds a number (a stop
// byte after it, as a line end is, and 8 readable bytes): `known` where
// it was read before.
std::int16_t valueof(const char* s, int known) {
    if (known != notread)
        return static_cast<std::int16_t>(known);
    const char* stop;
    return scanint(s, stop);
}

// The widest text that the quick checks take.
constexpr std::size_t quickmost = 32;

// A short text (1 to 32 bytes) read by its bytes' classes (classify.h):
// the bits of the part the number syntaxes see (up to a NUL), and where
// the text ends once its trailing white space is dropped.
struct quickline {
    const char* s;
    std::size_t n;    // the bytes seen: up to the first NUL
    std::size_t last; // one past the last byte seen that is no white space
    std::uint32_t digit, blank, space;
};

// From bit `from` on, the first bit not set in `mask`: at most 32.
[[gnu::always_inline]] inline std::size_t runend(std::uint32_t mask, std::size_t from) {
    return static_cast<std::size_t>(std::countr_zero(~std::uint64_t{mask} >> from << from));
}

[[gnu::always_inline]] inline bool issign(char c) {
    return c == '-' || c == '+';
}

// The bits of a text of n bytes, and its NUL and lone CR as flaws.
[[gnu::always_inline]] inline quickline readquick(verdict& v, const char* s, std::size_t n) {
    linebits b = classify(s, n);
    std::uint32_t all = static_cast<std::uint32_t>((std::uint64_t{1} << n) - 1);
    quickline q{s, n, 0, 0, 0, 0};
    if (b.stray & all) [[unlikely]]
        q.n = lookforstrays(v, {s, n}, nulcr::unknown).size();
    std::uint32_t seen = static_cast<std::uint32_t>((std::uint64_t{1} << q.n) - 1);
    q.digit = b.digit & seen;
    q.blank = b.blank & seen;
    q.space = b.space & seen;
    std::uint32_t words = seen & ~q.space;
    q.last = words ? 32 - static_cast<std::size_t>(std::countl_zero(words)) : 0;
    return q;
}

// Whether the byte at p is an exponent letter.
[[gnu::always_inline]] inline bool isletter(const quickline& q, std::size_t p) {
    return p < q.n && (q.s[p] | 0x20) == 'e';
}

// Where the real syntax's number ends that has its significand's first
// digits up to p: past a point and digits, then past an exponent if
// complete (e, a sign, a digit at least).
[[gnu::always_inline]] inline std::size_t quickrest(const quickline& q, std::size_t p) {
    if (p < q.n && q.s[p] == '.')
        p = runend(q.digit, p + 1);
    if (isletter(q, p)) {
        std::size_t e = p + 1 + (p + 1 < q.n && issign(q.s[p + 1]));
        if (e < q.n && (q.digit >> e & 1))
            p = runend(q.digit, e);
    }
    return p;
}

// The shape of a text the integer syntax reads no digits from, or false
// where it starts with the letters of a word (inf, nan) and the full
// reading decides.
[[gnu::always_inline]] inline bool quickshapenodigits(const quickline& q, shape& form) {
    std::size_t r = runend(q.space, 0);
    std::size_t p = r + (r < q.n && issign(q.s[r]));
    char c = p < q.n ? static_cast<char>(q.s[p] | 0x20) : '\n';
    if (c == 'i' || c == 'n')
        return false;
    std::size_t digits = runend(q.digit, p);
    bool hasdigits = digits > p || (digits < q.n && q.s[digits] == '.' && (q.digit >> (digits + 1) & 1));
    form = hasdigits && quickrest(q, digits) >= q.last ? shape::number : shape::text;
    return true;
}

// The integer check of a short line, with no branch on its shape: blanks,
// a sign and digits found as runs of bits, then what follows them.
[[gnu::always_inline]] inline bool quickint(verdict& v, const char* s, std::size_t n, int known) {
    quickline q = readquick(v, s, n);
    std::size_t b = runend(q.blank, 0);
    bool negative = b < q.n && s[b] == '-';
    std::size_t first = b + (b < q.n && issign(s[b]));
    std::size_t end = runend(q.digit, first);
    if (end == first) {
        add(v, kind::nodigits, {s, q.last});
        if (!quickshapenodigits(q, v.form))
            v.form = shapeofnodigits({s, q.n});
        return true;
    }
    std::int16_t value = valueof(s, known);
    bool wide = outside(s + first, s + end, negative);
    if (wide)
        add(v, kind::wraps, {s + b, end - b}, value);
    if (q.last <= end) {
        v.form = wide ? shape::wide : shape::integer;
        return true;
    }
    add(v, kind::textafter, {s + end, q.last - end}, value);
    v.form = quickrest(q, end) >= q.last ? shape::number : shape::text;
    return true;
}

// Whether a real (its sign; its significand's digits from `first`, with
// the point, if any, at `intend` and `fraction` digits after it; its
// exponent x) is too large or too small for a double whatever its digits
// are: then its flaw, and the value it reads as (infinity or zero, signed).
// With its first digit other than 0 in the place of 10^k, the number lies
// from 10^(k + x) up to below 10^(k + x + 1): beyond the largest double
// (below 1.8e308) where k + x >= 309, and rounded to zero where
// 10^(k + x + 1) <= 10^-324, below half the smallest (2^-1075, about
// 2.5e-324).
bool beyondrange(verdict& v, const char* s, bool negative, std::size_t first, std::size_t intend, std::size_t fraction,
                 long long x, double& value) {
    long long k = static_cast<long long>(intend - first) - 1;
    const char* d = s + first;
    const char* end = s + intend + (fraction > 0 ? 1 + fraction : 0);
    for (; d != end && (*d == '0' || *d == '.'); ++d)
        k -= *d == '0';
    if (d == end)
        return false; // zero: the full check tells what it reads as
    if (k + x >= 309) {
        value = negative ? -HUGE_VAL : HUGE_VAL;
        add(v, kind::overflow, {}, 0, value);
        return true;
    }
    if (k + x <= -325) {
        value = negative ? -0.0 : 0.0;
        add(v, kind::underflow, {}, 0, value);
        return true;
    }
    return false;
}

// The real check of a short line: its number found as runs of bits, and
// its value read only where a flaw needs it. False where the full check
// must tell: a word (inf, nan), or a number that might be cut (more than
// 21 digits, leading zeros counted), or one that might be too large or too
// small for a double (with exponent x, i digits before the point and f
// after it, not below 10^(i + x) <= 10^308 < 1.8e308 or, where not zero,
// not at least 10^(x - f) >= 10^-323 > 4.9e-324) but is not so for
// certain (beyondrange).
[[gnu::always_inline]] inline bool quickreal(verdict& v, const char* s, std::size_t n) {
    quickline q = readquick(v, s, n);
    std::size_t r = runend(q.space, 0);
    std::size_t first = r + (r < q.n && issign(s[r]));
    char c = first < q.n ? static_cast<char>(s[first] | 0x20) : '\n';
    if (c == 'i' || c == 'n')
        return false;
    std::size_t intend = runend(q.digit, first);
    std::size_t p = intend, fraction = 0;
    bool point = p < q.n && s[p] == '.';
    if (point) {
        p = runend(q.digit, p + 1);
        fraction = p - intend - 1;
    }
    std::size_t before = intend - first;
    if (before + fraction == 0) {
        add(v, kind::nonumber, {s, q.last});
        v.form = shape::text;
        return true;
    }
    long long x = 0;
    bool exponent = false;
    if (isletter(q, p)) {
        bool minus = p + 1 < q.n && s[p + 1] == '-';
        std::size_t e = p + 1 + (p + 1 < q.n && issign(s[p + 1]));
        if (e < q.n && (q.digit >> e & 1)) {
            std::size_t stop = runend(q.digit, e);
            std::uint16_t digits; // exact: at most 4 digits count
            worddigits(littleword(s + e), digits);
            if (stop - e > 4)
                return false;
            x = minus ? -static_cast<long long>(digits) : static_cast<long long>(digits);
            exponent = true;
            p = stop;
        }
    }
    auto i = static_cast<long long>(before), f = static_cast<long long>(fraction);
    if (i + f > 21)
        return false;
    double value = 0;
    bool read = false;
    if (i + x > 308 || x - f < -323) {
        // Too large or too small for certain, or the full reading tells.
        read = beyondrange(v, s, first > r && s[r] == '-', first, intend, fraction, x, value);
        if (!read)
            return false;
    }
    if (q.last > p) {
        add(v, kind::textafter, {s + p, q.last - p}, 0, read ? value : parsereal({s, q.n}));
        v.form = shape::text;
        return true;
    }
    // Integer-shaped when the integer syntax reads it whole too: only
    // blanks before it, no point, no exponent.
    bool integral = r == runend(q.blank, 0) && !point && !exponent;
    v.form = !integral ? shape::number : outside(s + first, s + intend, s[r] == '-') ? shape::wide : shape::integer;
    return true;
}

} // namespace

// Each check builds the one verdict it returns, for the compiler to build
// it in place.
verdict checkint(std::string_view text, nulcr bytes, int value) {
    verdict v;
    const char* s = text.data();
    std::size_t intend = 0;
    plain form = isshort(s, text.size()) ? plainshort(s, text.size(), intend) : other;
    if (form != other) {
        v.form = form == integer ? shape::integer : form == integerwraps ? shape::wide : shape::number;
        if (form == integerwraps || form == fractionwraps)
            add(v, kind::wraps, text.substr(0, form == integerwraps ? text.size() : intend), valueof(s, value));
        if (form >= fraction)
            add(v, kind::textafter, text.substr(intend), valueof(s, value));
    } else if (text.empty()) {
        add(v, kind::nodigits, text); // a blank line, as common as words
    } else if (nodigitsstart(text[0])) {
        // A word where a value belongs, say: no digits for the integer
        // syntax, and mostly no number for the real one either.
        text = lookforstrays(v, text, bytes);
        add(v, kind::nodigits, trimmed(text));
        v.form = nonumberstart(text) ? shape::text : shapeofnodigits(text);
    } else if (text.size() - 1 >= quickmost || !quickint(v, s, text.size(), value)) {
        checkintfully(v, text, bytes);
    }
    return v;
}

verdict checkreal(std::string_view text, nulcr bytes) {
    verdict v;
    // A line that starts with a letter (other than those of inf and nan),
    // or with any other byte that cannot begin a number, holds none: a name
    // where the real belongs, say.
    std::size_t intend;
    plain form = isshort(text.data(), text.size()) ? plainshort(text.data(), text.size(), intend) : other;
    if (form != other) {
        v.form = form == integer ? shape::integer : form == integerwraps ? shape::wide : shape::number;
    } else if (text.empty()) {
        add(v, kind::nonumber, text);
    } else if (nonumberstart(text)) {
        text = lookforstrays(v, text, bytes);
        add(v, kind::nonumber, trimmed(text));
    } else if (text.size() - 1 >= quickmost || !quickreal(v, text.data(), text.size())) {
        v.count = 0;
        checkrealfully(v, text, bytes);
    }
    return v;
}

verdict checkname(std::string_view text, bool lf, bool first, nulcr bytes) {
    verdict v;
    std::string_view number = lookforstrays(v, text, bytes);
    // The name is the line less its last character, up to a NUL.
    std::size_t name = number.size() == text.size() ? text.size() - !lf : number.empty() ? 0 : number.size() - 1;
    if (name > namesize)
        add(v, kind::longname, {}, static_cast<long long>(name));
    if (first && text.starts_with("\xef\xbb\xbf"))
        add(v, kind::bom);
    // Most names start with a letter, which settles the shape at once.
    auto c = static_cast<unsigned char>(text.empty() ? '\n' : text[0]);
    if (c >= 'A' && !(c == 'i' || c == 'I' || c == 'n' || c == 'N'))
        v.form = shape::text;
    else
        v.form = shapeof(number);
    return v;
}

verdict checkintslowly(std::string_view text, nulcr bytes) {
    verdict v;
    checkintfully(v, text, bytes);
    return v;
}

verdict checkrealslowly(std::string_view text, nulcr bytes) {
    verdict v;
    checkrealfully(v, text, bytes);
    return v;
}

shape shapeof(std::string_view text) {
    std::size_t intend;
    plain form = isshort(text.data(), text.size()) ? plainshort(text.data(), text.size(), intend) : other;
    if (form != other)
        return form == integer ? shape::integer : form == integerwraps ? shape::wide : shape::number;
    if (text.size() - 1 < quickmost) {
        verdict scratch;
        if (quickint(scratch, text.data(), text.size(), 0)) // the shape alone: no value is read
            return scratch.form;
    }
    intform i = readint(text);
    if (!i.digits)
        return shapeofnodigits(text);
    if (after(text, i.end).empty())
        return i.wrapped ? shape::wide : shape::integer;
    return shapeafter(text, i.end);
}
