#include "numbers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>

namespace {

constexpr int maxdigits = 21; // significant digits that count
constexpr std::size_t linesize = 1024; // no line is longer than the line buffer

bool isdigit(char c) {
    return c >= '0' && c <= '9';
}

// ASCII only: bytes from 0x80 up are never letters here.
bool isword(const char* p, const char* end, const char* word) {
    for (; *word; ++p, ++word)
        if (p == end || (*p | 0x20) != *word)
            return false;
    return true;
}

bool isrealspace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads the digits of an exponent, however many there are. Saturating far
// beyond any exponent that can matter keeps the value exact in range.
long long readexponent(const char*& p, const char* end) {
    long long e = 0;
    for (; p != end && isdigit(*p); ++p)
        if (e < 100'000'000)
            e = e * 10 + (*p - '0');
    return e;
}

// Rounds digits x 10^exp10 to binary64. `digits` holds 1 to 21 decimal digits
// without leading zeros, so the value lies in [10^(mag-1), 10^mag) with
// mag = exp10 + count. Beyond the range of binary64 (largest 1.8e308,
// half the smallest subnormal 2.5e-324) the answer is known without reading.
double roundtobinary(const char* digits, int count, long long exp10) {
    long long mag = exp10 + count;
    if (mag > 310)
        return std::numeric_limits<double>::infinity();
    if (mag < -324)
        return 0.0;
    char text[maxdigits + 8];
    char* p = std::copy(digits, digits + count, text);
    *p++ = 'e';
    p = std::to_chars(p, text + sizeof text, exp10).ptr;
    double value = 0.0;
    // from_chars rounds correctly for any digit count; on overflow or
    // underflow it reports out of range and leaves value untouched.
    if (std::from_chars(text, p, value).ec == std::errc::result_out_of_range)
        value = mag > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return value;
}

// The common case, exactly: when m <= 2^53 and |e| <= 22, both m and 10^|e|
// are binary64 values, so m * 10^e or m / 10^-e is one IEEE operation and
// is rounded once, to nearest with ties to even.
constexpr std::uint64_t exactlimit = std::uint64_t{1} << 53;
constexpr double exactpowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool isexact(std::uint64_t mantissa, long long exp10) {
    return mantissa <= exactlimit && exp10 >= -22 && exp10 <= 22;
}

double exactproduct(std::uint64_t mantissa, long long exp10) {
    double m = static_cast<double>(mantissa);
    return exp10 < 0 ? m / exactpowers[-exp10] : m * exactpowers[exp10];
}

} // namespace

std::int16_t parseint(std::string_view line) {
    // A copy with a stop byte and room behind it. An LF is what the line
    // buffer would hold there, or already holds.
    char bounded[linesize + 9] = {};
    std::size_t n = std::min(line.size(), linesize);
    std::copy_n(line.data(), n, bounded);
    bounded[n] = '\n';
    const char* stop;
    return scanint(bounded, stop);
}

double parsereal(std::string_view line) {
    const char* p = line.data();
    const char* end = p + line.size();
    while (p != end && isrealspace(*p))
        ++p;
    bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    // The words need no end test: whatever follows them is ignored.
    if (isword(p, end, "inf"))
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    if (isword(p, end, "nan"))
        return std::bit_cast<double>(std::uint64_t{0xfff8'0000'0000'0000});

    // Significand: value = digits x 10^scale. Leading zeros are dropped,
    // digits past the 21st significant one are read as zeros (they only
    // raise the scale when they stand before the point).
    char digits[maxdigits];
    int count = 0;
    std::uint64_t mantissa = 0; // the digits' value while there are at most 19
    long long scale = 0;
    bool anydigit = false;
    bool point = false;
    for (; p != end; ++p) {
        if (*p == '.' && !point) {
            point = true;
            continue;
        }
        if (!isdigit(*p))
            break;
        anydigit = true;
        if (count == 0 && *p == '0') {
            scale -= point;
        } else if (count < maxdigits) {
            digits[count++] = *p;
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
            scale -= point;
        } else {
            scale += !point;
        }
    }
    if (!anydigit)
        return 0.0; // no number, also after "-"

    // The exponent counts only when complete: e, optional sign, a digit.
    if (p != end && (*p | 0x20) == 'e') {
        const char* q = p + 1;
        bool expnegative = q != end && *q == '-';
        if (q != end && (*q == '-' || *q == '+'))
            ++q;
        if (q != end && isdigit(*q)) {
            long long e = readexponent(q, end);
            scale += expnegative ? -e : e;
        }
    }
    double magnitude = count == 0                    ? 0.0
                       : count <= 19 && isexact(mantissa, scale) ? exactproduct(mantissa, scale)
                                                                 : roundtobinary(digits, count, scale);
    return negative ? -magnitude : magnitude;
}
