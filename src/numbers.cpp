#include "numbers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <limits>

std::uint32_t moredigits(const char*& p, std::uint32_t value) {
    for (int k = 8; k == 8; p += k) {
        std::uint64_t digits;
        k = eightdigits(p, digits);
        value = value * static_cast<std::uint32_t>(tens[k]) + static_cast<std::uint32_t>(digits);
    }
    return value;
}

namespace {

constexpr int maxdigits = 21; // significant digits that count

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

// The rest of an exponent part, from its letter at p on (see exponentat).
long long exponentrest(const char*& p, const char* end) {
    const char* q = p + 1;
    bool negative = q != end && *q == '-';
    if (q != end && (*q == '-' || *q == '+'))
        ++q;
    if (q == end || !isdigit(*q))
        return 0;
    long long e = 0;
    for (; q != end && isdigit(*q); ++q)
        if (e < 100'000'000)
            e = e * 10 + (*q - '0');
    p = q;
    return negative ? -e : e;
}

// The exponent part at p, which counts only when complete: e or E, an
// optional sign, at least one digit; else 0, and p stays. All its digits
// are read, however many, and p moves past them; saturating far beyond any
// exponent that can matter keeps the value exact in range. Most numbers
// have none: the test of the first byte is all they cost.
inline long long exponentat(const char*& p, const char* end) {
    return p != end && (*p | 0x20) == 'e' ? exponentrest(p, end) : 0;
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

// The decimal number at p, unsigned, whose significand holds a digit, read
// in full: at most 21 significant digits (the rest read as zeros), then a
// complete exponent, of any length.
double readdecimal(const char* p, const char* end) {
    // value = digits x 10^scale. Leading zeros are dropped; digits past the
    // 21st significant one raise the scale when they stand before the point.
    char digits[maxdigits];
    int count = 0;
    long long scale = 0;
    bool point = false;
    for (; p != end; ++p) {
        if (*p == '.' && !point) {
            point = true;
            continue;
        }
        if (!isdigit(*p))
            break;
        if (count == 0 && *p == '0') {
            scale -= point;
        } else if (count < maxdigits) {
            digits[count++] = *p;
            scale -= point;
        } else {
            scale += !point;
        }
    }
    scale += exponentat(p, end);
    return count == 0 ? 0.0 : roundtobinary(digits, count, scale);
}

__extension__ typedef unsigned __int128 u128; // GCC and Clang on 64-bit machines

// 2^k as a double, for -1022 <= k <= 1023.
double twoto(int k) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(1023 + k) << 52);
}

// n rounded once to binary64. Its top 64 bits, with the lowest of them set
// when any bit below them is (far below the rounding position, this sticky
// bit decides halfway cases as the whole number would), are converted as
// a 64-bit integer; the power of two that scales them back is exact.
double tobinary(u128 n) {
    auto high = static_cast<std::uint64_t>(n >> 64);
    if (high == 0)
        return static_cast<double>(static_cast<std::uint64_t>(n));
    int shift = 64 - std::countl_zero(high);
    bool sticky = (n & ((u128{1} << shift) - 1)) != 0;
    return static_cast<double>(static_cast<std::uint64_t>(n >> shift) | sticky) * twoto(shift);
}

// n / d and its remainder, for a quotient that fits 64 bits (n < d x 2^64).
std::uint64_t divide(u128 n, std::uint64_t d, std::uint64_t& remainder) {
#if defined(__x86_64__)
    std::uint64_t q;
    asm("divq %4" : "=a"(q), "=d"(remainder) : "a"(static_cast<std::uint64_t>(n)),
        "d"(static_cast<std::uint64_t>(n >> 64)), "rm"(d));
    return q;
#else
    auto q = static_cast<std::uint64_t>(n / d);
    remainder = static_cast<std::uint64_t>(n - static_cast<u128>(q) * d);
    return q;
#endif
}

// m x 10^e for 0 < m < 10^19 and |e| <= 19, rounded once, in 128-bit
// integers. For e >= 0 the product is exact (below 10^38 < 2^128). For
// e < 0, m is shifted up first, m x 2^s with s = 63 + (bits of 10^-e) -
// (bits of m), so that the quotient by 10^-e lies in [2^62, 2^64): one
// machine division, and at least 62 significant bits with the remainder
// as a sticky bit below them. The power of two 2^-s (s <= 126) is exact.
double exactscaled(std::uint64_t m, int e) {
    if (e >= 0)
        return tobinary(static_cast<u128>(m) * tens[e]);
    std::uint64_t d = tens[-e];
    int s = 63 + (64 - std::countl_zero(d)) - (64 - std::countl_zero(m));
    std::uint64_t remainder;
    std::uint64_t q = divide(static_cast<u128>(m) << s, d, remainder);
    return static_cast<double>(q | (remainder != 0)) * twoto(-s);
}

// Reads the run of digits at p into m (m x 10^n + the run, wrapping once
// past 19 digits) and moves p past it; returns its length n. Eight digits
// a step while 8 bytes are left, or always when the bytes are padded: a
// byte that is no digit stands at `end`, and 8 readable bytes behind it.
template <bool padded>
int digitrun(const char*& p, const char* end, std::uint64_t& m) {
    int n = 0;
    while (padded || end - p >= 8) {
        std::uint64_t run;
        int k = eightdigits(p, run);
        if (k == 0)
            return n;
        m = m * tens[k] + run;
        p += k;
        n += k;
        if (k < 8)
            return n;
    }
    for (; p != end && isdigit(*p); ++p, ++n)
        m = m * 10 + static_cast<std::uint64_t>(*p - '0');
    return n;
}

// The common case: a significand of at most 19 digits (so that no cut
// applies and its value m fits 64 bits). When m <= 2^53 and the power of
// ten 10^e has |e| <= 22, both are binary64 values, so one IEEE
// multiplication or division gives m x 10^e rounded once, to nearest with
// ties to even. So does e > 22 when m x 10^(e - 22) is still at most 2^53:
// that product is exact, and one multiplication by 10^22 rounds it. Larger
// m with |e| <= 19 go to exactscaled. Otherwise the standard conversion,
// which rounds correctly and knows no locale, reads the same text. False,
// with nothing read, for longer significands and for values out of range.
template <bool padded>
bool readshort(const char* p, const char* end, double& value, const char*& stop) {
    static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* start = p;
    std::uint64_t m = 0;
    int digits = digitrun<padded>(p, end, m);
    long long e = 0;
    if (p != end && *p == '.') {
        int fraction = digitrun<padded>(++p, end, m);
        digits += fraction;
        e -= fraction;
    }
    if (digits > 19)
        return false;
    e += exponentat(p, end);
    stop = p;
    constexpr std::uint64_t exact = std::uint64_t{1} << 53;
    if (m <= exact && e >= -22 && e <= 22) {
        value = e < 0 ? static_cast<double>(m) / powers[-e] : static_cast<double>(m) * powers[e];
        return true;
    }
    if (m <= exact && e > 22 && e <= 22 + 15 && m <= exact / tens[e - 22]) {
        value = static_cast<double>(m * tens[e - 22]) * powers[22];
        return true;
    }
    if (e >= -19 && e <= 19 && m != 0) {
        value = exactscaled(m, static_cast<int>(e));
        return true;
    }
    return std::from_chars(start, end, value).ec == std::errc();
}

template <bool padded>
double readreal(std::string_view line, const char** stop) {
    const char* p = line.data();
    const char* end = p + line.size();
    while (p != end && isrealspace(*p))
        ++p;
    bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    bool digitfirst = p != end && isdigit(*p);
    // The words need no end test: whatever follows them is ignored.
    if (!digitfirst && isword(p, end, "inf"))
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    if (!digitfirst && isword(p, end, "nan"))
        return std::bit_cast<double>(nanbits);
    bool pointfirst = p != end && *p == '.' && p + 1 != end && isdigit(p[1]);
    if (!digitfirst && !pointfirst)
        return 0.0; // a significand without a digit: no number, also after "-"

    double magnitude = 0.0;
    const char* numberend;
    if (readshort<padded>(p, end, magnitude, numberend)) {
        if (stop)
            *stop = numberend;
    } else {
        magnitude = readdecimal(p, end);
    }
    return negative ? -magnitude : magnitude;
}

} // namespace

intform readint(std::string_view line) {
    const char* start = line.data();
    const char* p = start;
    const char* end = p + line.size();
    while (p != end && (*p == ' ' || *p == '\t'))
        ++p;
    bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    const char* digits = p;
    while (p != end && *p == '0') // leading zeros add nothing to the value
        ++p;
    const char* significant = p;
    // Modulo 2^64, and so modulo 2^32 too; exact up to 19 digits.
    std::uint64_t value = 0;
    for (; p != end && isdigit(*p); ++p)
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
    intform form;
    form.digits = p != digits;
    form.end = static_cast<std::size_t>((form.digits ? p : start) - start);
    // More than 5 digits after the leading zeros is out of range at once.
    form.wrapped = p - significant > 5 || value > (negative ? 32768u : 32767u);
    if (negative)
        value = 0u - value;
    form.value = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    return form;
}

std::int16_t parseint(std::string_view line) {
    return readint(line).value;
}

double parsereal(std::string_view line) {
    return readreal<false>(line, nullptr);
}

double parserealpadded(std::string_view line, const char** stop) {
    return readreal<true>(line, stop);
}

void parsereals(const char* base, const std::uint32_t* starts, const std::uint32_t* lengths, std::size_t n,
                double* reals) {
    // Lines up to 14 bytes long, each length apart, and all longer ones
    // together: enough to tell the usual shapes apart (a finer kind, by
    // the bytes the line holds, gains nothing more in a conversion).
    // A bit for each line of a kind, the lines then read kind by kind.
    constexpr std::size_t kinds = 16;
    static_assert(realbatch <= 64);
    std::uint64_t kind[kinds] = {};
    for (std::size_t i = 0; i < n; ++i)
        kind[std::min<std::size_t>(lengths[i], kinds - 1)] |= std::uint64_t{1} << i;
    for (std::uint64_t lines : kind)
        for (; lines; lines &= lines - 1) {
            auto i = static_cast<std::size_t>(std::countr_zero(lines));
            reals[i] = readreal<true>({base + starts[i], lengths[i]}, nullptr);
        }
}

realform readrealform(std::string_view line) {
    const char* start = line.data();
    const char* p = start;
    const char* end = p + line.size();
    realform form;
    while (p != end && isrealspace(*p))
        ++p;
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    auto at = [&](const char* q) { return static_cast<std::size_t>(q - start); };
    if (isword(p, end, "inf")) {
        form.number = form.word = true;
        form.end = at(p + (isword(p + 3, end, "inity") ? 8 : 3));
        return form;
    }
    if (isword(p, end, "nan")) {
        form.number = form.word = true;
        p += 3;
        const char* q = p;
        if (q != end && *q == '(') {
            for (++q; q != end && (isdigit(*q) || *q == '_' || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z'));)
                ++q;
            if (q != end && *q == ')')
                p = q + 1;
        }
        form.end = at(p);
        return form;
    }
    bool point = false, digit = false;
    for (; p != end; ++p) {
        if (*p == '.' && !point) {
            point = true;
        } else if (isdigit(*p)) {
            digit = true;
            if (form.significant > 0 || *p != '0')
                ++form.significant;
        } else {
            break;
        }
    }
    if (!digit)
        return form;
    exponentat(p, end);
    form.number = true;
    form.end = at(p);
    return form;
}
