#include "numbers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <limits>
#include <optional>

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

// An exponent part read: its value, and where it ends.
struct exponentpart {
    long long value;
    const char* end;
};

// The rest of an exponent part, from its letter at p on (see exponentat).
// The end comes back with the value, so that a caller's position need not
// live in memory across the call.
exponentpart exponentrest(const char* p, const char* end) {
    const char* q = p + 1;
    bool negative = q != end && *q == '-';
    if (q != end && (*q == '-' || *q == '+'))
        ++q;
    if (q == end || !isdigit(*q))
        return {0, p};
    long long e = 0;
    for (; q != end && isdigit(*q); ++q)
        if (e < 100'000'000)
            e = e * 10 + (*q - '0');
    return {negative ? -e : e, q};
}

// The exponent part at p, which counts only when complete: e or E, an
// optional sign, at least one digit; else 0, and p stays. All its digits
// are read, however many, and p moves past them; saturating far beyond any
// exponent that can matter keeps the value exact in range. Most numbers
// have none: the test of the first byte is all they cost.
inline long long exponentat(const char*& p, const char* end) {
    if (p == end || (*p | 0x20) != 'e')
        return 0;
    exponentpart part = exponentrest(p, end);
    p = part.end;
    return part.value;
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

// The powers of five 5^q, lowscale <= q <= highscale, each as its 128
// highest bits: 5^q = (T + d) x 2^(log2five(q) - 127) with T = 2^64 high +
// low in [2^127, 2^128) and 0 <= d < 1 (d = 0 for 0 <= q <= 55, where 5^q
// fits 128 bits). Below, m x 10^q for m < 10^19 is zero (q < lowscale) or
// infinite (q > highscale) at once. The table is made at compile time from
// exact multi-word integers: 5^q itself for q >= 0, and for q < 0 the
// quotient of a power of two by 5^-q.
constexpr int lowscale = -342, highscale = 308;

struct power128 {
    std::uint64_t high, low;
};

// floor(q log2 5), exactly over the table's range (checked where it is made).
constexpr int log2five(int q) {
    return (q * 1217359) >> 19; // 1217359 / 2^19 = log2 5 - 7e-8
}

struct bignum {
    static constexpr std::size_t size = 15; // 960 bits: 5^342 has 795, 2^922 takes 923
    std::uint64_t word[size] = {};          // lowest first
};

constexpr int bitlength(const bignum& n) {
    for (std::size_t i = bignum::size; i-- > 0;)
        if (n.word[i])
            return static_cast<int>(64 * i) + 64 - std::countl_zero(n.word[i]);
    return 0;
}

constexpr void times(bignum& n, std::uint64_t factor) {
    u128 carry = 0;
    for (std::uint64_t& w : n.word) {
        carry += static_cast<u128>(w) * factor;
        w = static_cast<std::uint64_t>(carry);
        carry >>= 64;
    }
}

// Bit `at` of n and the 127 above it, or zeros below bit 0.
constexpr u128 bits128(const bignum& n, int at) {
    u128 v = 0;
    for (int b = at + 127; b >= at; --b)
        v = v << 1 | (b >= 0 && (n.word[b / 64] >> (b % 64) & 1));
    return v;
}

// Whether t x n <= 2^k < (t + 1) x n, that is t = floor(2^k / n).
constexpr bool quotientof(u128 t, const bignum& n, int k) {
    bignum product{}, next{};
    u128 carry = 0, nextcarry = 0;
    for (std::size_t i = 0; i < bignum::size; ++i) {
        // Word i of t x n: the words of t are t0 and t1.
        u128 low = static_cast<u128>(static_cast<std::uint64_t>(t)) * n.word[i];
        u128 high = i > 0 ? static_cast<u128>(static_cast<std::uint64_t>(t >> 64)) * n.word[i - 1] : 0;
        carry += static_cast<std::uint64_t>(low);
        carry += static_cast<std::uint64_t>(high);
        product.word[i] = static_cast<std::uint64_t>(carry);
        carry = (carry >> 64) + (low >> 64) + (high >> 64);
        nextcarry += static_cast<u128>(product.word[i]) + n.word[i];
        next.word[i] = static_cast<std::uint64_t>(nextcarry);
        nextcarry >>= 64;
    }
    bignum power{};
    power.word[k / 64] = std::uint64_t{1} << (k % 64);
    auto atmost = [](const bignum& a, const bignum& b) {
        for (std::size_t i = bignum::size; i-- > 0;)
            if (a.word[i] != b.word[i])
                return a.word[i] < b.word[i];
        return true;
    };
    return atmost(product, power) && !atmost(next, power);
}

constexpr auto powertable = [] {
    std::array<power128, highscale - lowscale + 1> table{};
    auto put = [&](int q, u128 t) {
        table[static_cast<std::size_t>(q - lowscale)] = {static_cast<std::uint64_t>(t >> 64),
                                                         static_cast<std::uint64_t>(t)};
    };
    bignum five{};
    five.word[0] = 1;
    for (int q = 0; q <= highscale; ++q, times(five, 5)) {
        int bits = bitlength(five);
        if (log2five(q) != bits - 1)
            throw "log2five is off";
        put(q, bits128(five, bits - 128));
    }
    // 5^-p = 2^-(z + 127) x floor(2^(z + 127) / 5^p), z the bit length of
    // 5^p. The quotient is found from the one before it divided by 5 in
    // 192 bits (each division, truncated, loses less than a unit of the
    // lowest word, far below the 128 bits kept) and checked exactly.
    five = {};
    five.word[0] = 1;
    std::uint64_t r[3] = {std::uint64_t{1} << 63, 0, 0}; // 2^191 / 5^p, scaled into [2^191, 2^192)
    for (int p = 1; p <= -lowscale; ++p) {
        times(five, 5);
        int z = bitlength(five);
        if (log2five(-p) != -z)
            throw "log2five is off";
        u128 rest = 0;
        for (std::uint64_t& w : r) {
            rest = rest << 64 | w;
            w = static_cast<std::uint64_t>(rest / 5);
            rest %= 5;
        }
        while (!(r[0] >> 63)) {
            r[0] = r[0] << 1 | r[1] >> 63;
            r[1] = r[1] << 1 | r[2] >> 63;
            r[2] <<= 1;
        }
        u128 quotient = static_cast<u128>(r[0]) << 64 | r[1];
        while (!quotientof(quotient, five, z + 127))
            ++quotient; // the truncations only lower it
        put(-p, quotient);
    }
    return table;
}();

// m x 10^e rounded once to binary64, ties to even, for 0 < m < 2^64 and e
// from lowscale to highscale, in integer arithmetic, when the result is a
// normal number. The 192-bit product of m (shifted up to 64 significant
// bits) and the 128 bits of 5^e holds the value's binary significand, the
// power of two being exact. For 0 <= e <= 55 the product is exact and so
// is the rounding, ties to even included. Otherwise the product falls
// short of the true one by less than 2^64 in its lowest word, which can
// only matter when the bits below the kept ones lie just under half of
// their unit: then, and for a result that is subnormal or beyond the
// largest finite number, none, and the full reading decides. An exact tie
// with a truncated power (e < 0 and m a multiple of 5^-e) is such a case.
// No branch but the one on the answer. Out of line: the usual scaling
// (scaled), inlined where reals are read, keeps its registers.
[[gnu::noinline]] std::optional<double> productscaled(std::uint64_t m, int e) {
    const power128& five = powertable[static_cast<std::size_t>(e - lowscale)];
    int shift = __builtin_clzll(m); // m > 0: no test for zero
    std::uint64_t w = m << shift;
    u128 lower = static_cast<u128>(w) * five.low;
    u128 top = static_cast<u128>(w) * five.high + (lower >> 64); // product bits 64 to 191
    auto high = static_cast<std::uint64_t>(top >> 64), middle = static_cast<std::uint64_t>(top);
    auto bottom = static_cast<std::uint64_t>(lower);
    // The product's leading bit is bit 190 or 191; the value, product x
    // 2^(log2five(e) - 127 + e - shift), lies in [2^exponent, 2^(exponent + 1)).
    auto lead = static_cast<int>(high >> 63);
    int exponent = 63 + lead + log2five(e) + e - shift;
    // The 53 bits kept are the top of `high`, below them 10 or 11 bits of
    // it, then `middle` and `bottom`.
    int cut = 10 + lead;
    std::uint64_t significand = high >> cut;
    std::uint64_t rest = high & ((std::uint64_t{1} << cut) - 1), half = std::uint64_t{1} << (cut - 1);
    bool exact = static_cast<unsigned>(e) <= 55;
    bool undecided = !exact & (rest == half - 1) & (middle == ~std::uint64_t{0}) & (bottom != 0);
    bool ok = (static_cast<unsigned>(exponent + 1022) <= 2045) & !undecided;
    bool up = (rest > half) | ((rest == half) & (!exact | ((middle | bottom) != 0) | (significand & 1)));
    // With its leading bit the significand adds 1 to the exponent field: a
    // carry to 2^53 moves it up once more (to infinity past the largest).
    std::uint64_t bits = significand + up + (static_cast<std::uint64_t>(exponent + 1022) << 52);
    if (!ok)
        return std::nullopt;
    return std::bit_cast<double>(bits);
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

// The significant digits among the `digits` at p (a point among them
// skipped): those from the first that is not 0 on.
int significant(const char* p, int digits) {
    for (; digits > 0 && (*p == '0' || *p == '.'); ++p)
        digits -= *p == '0';
    return digits;
}

constexpr std::uint64_t exact = std::uint64_t{1} << 53;
constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// m x 10^e for a significand of at most 19 significant digits, its value m
// (so that no cut applies). When m <= 2^53 and the power of ten 10^e has
// |e| <= 22, both are binary64 values, so one IEEE multiplication or
// division gives m x 10^e rounded once, to nearest with ties to even. So
// does e > 22 when m x 10^(e - 22) is still at most 2^53: that product is
// exact, and one multiplication by 10^22 rounds it. Anything else goes to
// productscaled. None for values that overflow or underflow and where
// productscaled cannot decide.
inline std::optional<double> scaled(std::uint64_t m, long long e) {
    if (m <= exact && e >= -22 && e <= 22)
        return e < 0 ? static_cast<double>(m) / powers[-e] : static_cast<double>(m) * powers[e];
    if (m <= exact && e > 22 && e <= 22 + 15 && m <= exact / tens[e - 22])
        return static_cast<double>(m * tens[e - 22]) * powers[22];
    if (m == 0)
        return 0.0;
    if (e < lowscale || e > highscale)
        return std::nullopt;
    std::optional<double> value = productscaled(m, static_cast<int>(e));
    if (value == std::numeric_limits<double>::infinity())
        return std::nullopt;
    return value;
}

// The common case, with no cut: a significand of at most 19 significant
// digits. Leading zeros add nothing to the value, so they are read like
// any digit and only counted out when there seem to be too many digits.
// Sets `stop` past the number. None, with nothing read, for longer
// significands, for values that overflow or underflow and where
// productscaled cannot decide. (Branches on the shape serve better here
// than reading every part whether it is there or not: the next real's
// reading need not wait for this one's, and lines of one length, read one
// after another (parsereals), mostly take the same ones.)
template <bool padded>
std::optional<double> readshort(const char* p, const char* end, const char*& stop) {
    const char* start = p;
    std::uint64_t m = 0;
    int digits = digitrun<padded>(p, end, m);
    long long e = 0;
    if ((padded || p != end) && *p == '.') {
        const char* fraction = ++p;
        digits += digitrun<padded>(p, end, m);
        e -= p - fraction;
    }
    if (digits > 19 && significant(start, digits) > 19)
        return std::nullopt;
    e += exponentat(p, end);
    stop = p;
    return scaled(m, e);
}

template <bool padded>
double readreal(std::string_view line, const char** stop) {
    const char* p = line.data();
    const char* end = p + line.size();
    // Padded bytes hold a line end at `end`: its byte may be read.
    if ((padded || p != end) && static_cast<unsigned char>(*p) <= ' ') // the usual number starts with no blank
        while (p != end && isrealspace(*p))
            ++p;
    int sign = padded || p != end ? signs[static_cast<unsigned char>(*p)] : 0;
    bool negative = sign < 0;
    p += sign & 1; // no branch on the sign, there or not as it comes
    bool digitfirst = (padded || p != end) && isdigit(*p);
    // The words need no end test: whatever follows them is ignored.
    if (!digitfirst && isword(p, end, "inf"))
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    if (!digitfirst && isword(p, end, "nan"))
        return std::bit_cast<double>(nanbits);
    bool pointfirst = (padded || p != end) && *p == '.' && (padded || p + 1 != end) && isdigit(p[1]);
    if (!digitfirst && !pointfirst)
        return 0.0; // a significand without a digit: no number, also after "-"

    const char* numberend;
    std::optional<double> usual = readshort<padded>(p, end, numberend);
    if (usual && stop)
        *stop = numberend;
    double magnitude = usual ? *usual : readdecimal(p, end);
    // The sign bit set without a branch (as -magnitude, zero included).
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) | std::uint64_t{negative} << 63);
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
