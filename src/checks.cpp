#include "checks.h"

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
constexpr std::uint64_t highs = 0x8080808080808080;
constexpr std::uint64_t lows = 0x7f7f7f7f7f7f7f7f;

bool isspace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isblank(char c) {
    return c == ' ' || c == '\t';
}

// The text that the number syntaxes see: the line up to its first NUL.
std::string_view seen(std::string_view text) {
    return text.substr(0, std::min(text.find('\0'), text.size()));
}

// The text without its trailing white space.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isspace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Text after the number other than white space, or empty.
std::string_view after(std::string_view text, std::size_t end) {
    std::string_view rest = text.substr(end);
    return std::all_of(rest.begin(), rest.end(), isspace) ? std::string_view{} : rest;
}

std::size_t blanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isblank(text[i]))
        ++i;
    return i;
}

void add(verdict& v, kind k, std::string_view text = {}, long long a = 0, double x = 0, double y = 0) {
    v.found[v.count++] = {k, a, x, y, text};
}

// The bytes of x equal to c, as the top bit of each such byte: exact, as
// with t = x ^ c..c a byte is c exactly when its byte of t is zero, and
// (t & 0x7f..) + 0x7f.. sets the top bit of every byte whose low seven bits
// are not all zero, with no carry from one byte into the next.
std::uint64_t bytesof(std::uint64_t x, unsigned char c) {
    std::uint64_t t = x ^ (ones * c);
    return ~(((t & lows) + lows) | t | lows);
}

// The digits of x, as the top bit of each: with the top bits cleared,
// adding 0x50 to a byte sets its top bit when it is at least '0', adding
// 0x46 when it is above '9', and neither carries into the next byte.
std::uint64_t digittops(std::uint64_t x) {
    std::uint64_t low = x & lows;
    return (low + 0x5050505050505050) & ~(low + 0x4646464646464646) & ~x & highs;
}

// The top bits of the bytes of a word, gathered into bit i for byte i: a
// multiply moves the top bit of byte i to bit 56 + i, and no other product
// of it lands there or carries into the top byte.
std::uint32_t gather(std::uint64_t tops) {
    return static_cast<std::uint32_t>(((tops >> 7) * 0x0102040810204080) >> 56);
}

// 56 bytes 0xff, then 48 zeros: the 8 bytes at slide + 56 - n + i are 0xff
// where the 8 bytes at i lie within a text of n bytes (n at most 56).
constexpr auto slide = [] {
    std::array<char, 104> a{};
    std::fill_n(a.begin(), 56, '\xff');
    return a;
}();

// Which of NUL and CR the n bytes at p hold: bit 0 and bit 1. Eight bytes
// a step; the bytes past the text (always readable) are made 0xff, which
// is neither. A line of up to 48 bytes (a name that fills its field) takes
// six steps whatever its length, its bytes marked by `slide`: a loop that
// ended with the text would mispredict its end line after line.
unsigned nulorcr(const char* p, std::size_t n) {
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

// A NUL or a lone CR in the line, as flaws (a CR LF line end was folded
// before, so any CR left is a lone one); returns the text the number
// syntaxes see.
std::string_view lookforstrays(verdict& v, std::string_view text, nulcr bytes) {
    if (bytes == nulcr::none)
        return text;
    unsigned found = nulorcr(text.data(), text.size());
    if (found == 0)
        return text;
    if (found & 1)
        add(v, kind::nul);
    if (found & 2)
        add(v, kind::lonecr);
    return seen(text);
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

// A number that reads whole, told the fast way (readplain).
struct plainform {
    bool whole = false;   // [sign] digits [. digits] [e [sign] digits] to the end, a digit before the e
    bool integer = false; // whole, of a sign and digits only
    bool safe = false;    // whole, and as a real neither cut, nor too large, nor too small
    std::size_t intend = 0; // where the integer syntax stops: after the sign and the digits before a point
};

// The widest text that readplain takes.
constexpr std::size_t plainmost = 24;

// A text of 1 to 24 bytes, the first no blank, read as the number syntaxes
// read it, with no branch on its shape (signs, points, exponents and
// lengths vary at random from line to line): a bit per byte for the
// digits, the points, the exponent letters and the zeros. It is one number
// to its end when every byte is one of those or a sign where a sign may
// stand (first, or right after the letter), there is at most one point and
// one letter, the point before the letter, a digit before the letter and
// only digits, one at least, after it (and its sign).
//
// As a real it needs no reading of its value when it has at most 21
// significant digits and its first significant digit stands at 10^L,
// -300 <= L <= 300: then it is neither cut nor beyond the range of a
// double (1.8e308 down to 4.9e-324). L is where that digit stands against
// the point (the digits from it to the point, less one; or minus the
// places after the point up to it) plus the exponent.
plainform readplain(const char* s, std::size_t n) {
    std::uint32_t digit = 0, point = 0, letter = 0, zero = 0;
    for (int w = 0; w < 3; ++w) {
        std::uint64_t x = littleword(s + 8 * w);
        digit |= gather(digittops(x)) << (8 * w);
        point |= gather(bytesof(x, '.')) << (8 * w);
        letter |= gather(bytesof(x | 0x2020202020202020, 'e')) << (8 * w);
        zero |= gather(bytesof(x, '0')) << (8 * w);
    }
    std::uint32_t valid = (std::uint32_t{1} << n) - 1;
    digit &= valid;
    point &= valid;
    letter &= valid;
    std::uint32_t sign = s[0] == '-' || s[0] == '+';
    auto e = static_cast<std::size_t>(std::countr_zero(letter | std::uint32_t{1} << n)); // n without a letter
    std::uint32_t mantissa = (std::uint32_t{1} << e) - 1;
    std::uint32_t expsign = e + 1 < n && (s[e + 1] == '-' || s[e + 1] == '+');
    std::uint32_t exponent = valid & ~(mantissa << 1 | 1) & ~(expsign << (e + 1)); // its digits' places
    std::uint32_t others = valid & ~(digit | point | letter | sign | expsign << (e + 1));
    plainform form;
    form.intend = static_cast<std::size_t>(std::countr_zero(~digit & ~sign)); // at most n
    std::uint32_t digits = digit & mantissa;
    form.whole = others == 0 && (point & (point - 1)) == 0 && (point & ~mantissa) == 0 && (letter & (letter - 1)) == 0 &&
                 digits != 0 && (letter == 0 || (exponent != 0 && (exponent & ~digit) == 0));
    form.integer = form.whole && (point | letter) == 0;
    std::uint32_t significant = digits & ~zero;
    if (!form.whole || significant == 0) {
        form.safe = form.whole; // all digits zero: zero, whatever the exponent
        return form;
    }
    int first = std::countr_zero(significant);
    int at = point != 0 ? std::countr_zero(point) : static_cast<int>(e);
    int lead = at - first - (first < at);
    std::uint64_t expvalue = 0;
    int expdigits = letter == 0 ? 0 : worddigits(littleword(s + e + 1 + expsign), expvalue);
    bool expnegative = expsign && s[e + 1] == '-';
    long long place = lead + (expnegative ? -static_cast<long long>(expvalue) : static_cast<long long>(expvalue));
    form.safe = std::popcount(digits >> first) <= 21 && expdigits <= 4 && place >= -300 && place <= 300;
    return form;
}

// How an integer line reads, the fast way.
enum plain : int {
    other,         // any other line: the full check takes it
    integer,       // blanks, a sign, at most 19 digits filling the rest
    integerwraps,  // the same, outside -32768..32767
    fraction,      // blanks, a sign, digits, then a fraction or an exponent that
                   // read whole as a real: text after the integer, shaped as a real
    fractionwraps, // the same, its integer outside -32768..32767
};

// The usual integer line (or real), at most 8 bytes without blanks,
// checked with no branch on what it holds: signs and lengths vary at
// random. The text is tested in the 8 bytes that end with it (8 bytes
// before a line are always readable): the bytes before it and a sign made
// '0', the bytes that are no digit are those that nondigits(d) marks, d =
// word - 0x3030...; the lowest of them is exact. The integer's digits,
// moved to the top of the word, then decide the wrap. False for any other
// line.
[[gnu::always_inline]] inline bool plainshort(const char* s, const char* e, std::size_t& intend, plain& form) {
    auto n = static_cast<std::size_t>(e - s);
    if (n - 1 >= 8 || static_cast<unsigned char>(*s) <= ' ')
        return false;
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
    intend = at - (8 - n);
    form = static_cast<plain>(fraction + wraps);
    return true;
}

// An integer line's text from s to e, checked the fast way. `intend` gets
// where the integer syntax stops (blanks and sign included), for a
// fraction.
[[gnu::always_inline]] inline plain plaininteger(const char* s, const char* e, std::size_t& intend) {
    plain form;
    if (plainshort(s, e, intend, form) && form != other)
        return form;
    std::size_t lead = 0; // blanks
    while (s + lead != e && isblank(s[lead]))
        ++lead;
    const char* p = s + lead;
    auto n = static_cast<std::size_t>(e - p);
    if (n - 1 >= plainmost)
        return other;
    plainform f = readplain(p, n);
    bool negative = *p == '-';
    std::size_t sign = negative || *p == '+';
    if (!f.whole || f.intend == sign || (f.integer && n - sign > 19))
        return other;
    bool wraps = outside(p + sign, p + f.intend, negative);
    intend = lead + f.intend;
    return static_cast<plain>((f.integer ? integer : fraction) + wraps);
}

// Whether a text's first byte (an LF for none) can begin no number: not
// white space, a sign, a point, a digit or the first letter of inf or nan.
bool nonumberstart(std::string_view text) {
    auto c = static_cast<unsigned char>(text.empty() ? '\n' : text[0]);
    bool maystart = isspace(static_cast<char>(c)) || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9') ||
                    (c | 0x20) == 'i' || (c | 0x20) == 'n';
    return !maystart;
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
verdict checkintfully(std::string_view text, nulcr bytes) {
    verdict v;
    text = lookforstrays(v, text, bytes);
    intform form = readint(text);
    if (!form.digits) {
        add(v, kind::nodigits, trimmed(text));
        v.form = shapeofnodigits(text);
        return v;
    }
    if (form.wrapped)
        saywraps(v, text.substr(0, form.end), form.value);
    std::string_view rest = after(text, form.end);
    if (rest.empty()) {
        v.form = shape::integer;
        return v;
    }
    add(v, kind::textafter, trimmed(rest), form.value);
    v.form = shapeafter(text, form.end);
    return v;
}

// A real of over 21 significant digits, read in full and rounded once:
// from_chars takes no sign and no white space, so both are left to this.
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

// The full check of a real line: its value read, where the fast way cannot
// tell that no flaw needs it.
verdict checkrealfully(std::string_view text, nulcr bytes) {
    verdict v;
    text = lookforstrays(v, text, bytes);
    realform form = readrealform(text);
    if (!form.number) {
        add(v, kind::nonumber, trimmed(text));
        return v;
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
    if (rest.empty()) {
        v.form = shapeof(text);
        return v;
    }
    add(v, kind::textafter, trimmed(rest), 0, value);
    return v;
}

} // namespace

verdict checkint(std::string_view text, nulcr bytes) {
    std::size_t intend = 0;
    plain form = plaininteger(text.data(), text.data() + text.size(), intend);
    if (form == other)
        return checkintfully(text, bytes);
    verdict v;
    v.form = form == integer || form == integerwraps ? shape::integer : shape::number;
    if (form == integerwraps)
        saywraps(v, text, parseint(text));
    if (form == fractionwraps)
        saywraps(v, text.substr(0, intend), parseint(text));
    if (form == fraction || form == fractionwraps)
        add(v, kind::textafter, text.substr(intend), parseint(text));
    return v;
}

verdict checkreal(std::string_view text, nulcr bytes) {
    // A line that starts with a letter (other than those of inf and nan),
    // or with any other byte that cannot begin a number, holds none: a name
    // where the real belongs, say.
    if (!text.empty() && nonumberstart(text)) {
        verdict v;
        text = lookforstrays(v, text, bytes);
        add(v, kind::nonumber, trimmed(text));
        return v;
    }
    std::size_t intend;
    plain form;
    if (plainshort(text.data(), text.data() + text.size(), intend, form) && form != other) {
        verdict v;
        v.form = form == integer || form == integerwraps ? shape::integer : shape::number;
        return v;
    }
    if (text.size() - 1 < plainmost && !isspace(text[0])) {
        plainform f = readplain(text.data(), text.size());
        if (f.safe) {
            verdict v;
            v.form = f.integer ? shape::integer : shape::number;
            return v;
        }
    }
    return checkrealfully(text, bytes);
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
    if (c >= 'A' && !(c == 'i' || c == 'I' || c == 'n' || c == 'N')) {
        v.form = shape::text;
        return v;
    }
    std::size_t intend;
    plain form = plaininteger(number.data(), number.data() + number.size(), intend);
    v.form = form == integer || form == integerwraps ? shape::integer
             : form == other                         ? shapeof(number)
                                                     : shape::number;
    return v;
}

shape shapeof(std::string_view text) {
    intform i = readint(text);
    if (!i.digits)
        return shapeofnodigits(text);
    if (after(text, i.end).empty())
        return shape::integer;
    return shapeafter(text, i.end);
}
