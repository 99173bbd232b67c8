// The two number syntaxes of the text source. Both read from the start of a
// line, stop at the first byte that cannot continue the number, never fail
// and never depend on a locale: a line without a number reads as 0.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The white space of the real syntax (and of trailing text): space and
// tab to CR.
inline bool isrealspace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Blanks (space, tab), one sign, decimal digits. The value wraps modulo 2^32
// and the low 16 bits are returned, so it equals the decimal number reduced
// modulo 65536 into -32768..32767.
std::int16_t parseint(std::string_view line);

// The same reading, with what a checker needs to know of the line: whether
// it held digits, whether the decimal number lay outside -32768..32767 (so
// that its value wrapped), and where the number ends (0 without digits).
struct intform {
    std::int16_t value = 0;
    bool digits = false;
    bool wrapped = false;
    std::size_t end = 0;
};
intform readint(std::string_view line);

// The 8 bytes at p as a little-endian word: the first byte lowest.
inline std::uint64_t littleword(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        w = __builtin_bswap64(w);
    return w;
}

// The bits set in x, without the library's call where the processor's
// instruction is not assumed.
inline int countbits(std::uint32_t x) {
    x = x - ((x >> 1) & 0x55555555);
    x = (x & 0x33333333) + ((x >> 2) & 0x33333333);
    return static_cast<int>((((x + (x >> 4)) & 0x0f0f0f0f) * 0x01010101) >> 24);
}

// With d = word - 0x3030..., a byte is a digit exactly when its byte of d
// is at most 9, so (d | (d + 0x7676...)) has the top bit set in the lowest
// byte that is no digit; borrows and carries run only upwards, so the bytes
// below it are exact. That top bit is bit 8k + 7, k the number of digits
// before it. Returns the top bit of every byte found no digit: the lowest
// is exact, those above it may be off by a borrow.
inline std::uint64_t nondigits(std::uint64_t d) {
    return (d | (d + 0x7676767676767676)) & 0x8080808080808080;
}

// The leading digits among the 8 bytes at p: how many (0 to 8), and in
// `value` what they read as. The k digits, shifted to the top of d, are
// combined pairwise, 2 digits, 4, 8, with multiply-adds: the value of 8
// digits in three short steps, for the reading of reals, which waits on it.
inline int eightdigits(const char* p, std::uint64_t& value) {
    std::uint64_t d = littleword(p) - 0x3030303030303030;
    int k = std::countr_zero(nondigits(d)) / 8; // 8 when all are digits
    // The k digits at the top, zeros (leading zero digits) below; none
    // for k = 0 (a shift by 64 would keep them).
    std::uint64_t top = d << (8 * (8 - k) & 63);
    d = k == 0 ? 0 : top;
    d = d * 10 + (d >> 8);
    value = (((d & 0x000000FF000000FF) * 0x000F424000000064) +
             (((d >> 16) & 0x000000FF000000FF) * 0x0000271000000001)) >> 32;
    return k;
}

// The same, of the bytes of `word` (as littleword gives them), modulo
// 2^16 (all that an integer line keeps), in fewer instructions and
// registers for a loop over many lines (scanint's): the shift by 64 - 8k
// is one by 1 and one by 70 less the stopping bit, with no test of k = 0
// (every digit shifted out); the digits are combined with multiplies by
// constants that fit an instruction: by 0x0a01 (each byte gets ten times
// the byte below it added: bytes 1, 3, 5, 7 hold pairs of digits), the
// pairs spread to 16-bit lanes, by 0x640001 (lanes 1 and 3 hold the
// halves, of four digits each), and those two lanes alone by
// 1 + 10000 x 2^32: bits 48 to 63 of that product are the second half plus
// 10000 times the first, modulo 2^16, as nothing below them carries in
// (below bit 48 it holds only the first half, at bit 16).
inline int worddigits(std::uint64_t word, std::uint16_t& value) {
    std::uint64_t d = word - 0x3030303030303030;
    std::uint64_t nondigit = nondigits(d);
    int k = 8;
    if (nondigit) {
        auto bit = static_cast<unsigned>(std::countr_zero(nondigit));
        k = static_cast<int>(bit / 8);
        d = d << 1 << (70 - bit);
    }
    std::uint64_t pairs = (d * 0x0a01 >> 8) & 0x00ff00ff00ff00ff;
    std::uint64_t halves = (pairs * 0x640001) & 0xffff0000ffff0000;
    value = static_cast<std::uint16_t>(halves * (1 + (std::uint64_t{10000} << 32)) >> 48);
    return k;
}

// 10^0 to 10^19, all that 64 bits hold.
inline constexpr std::uint64_t tens[] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000,
    10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000,
    1000000000000000, 10000000000000000, 100000000000000000, 1000000000000000000,
    10000000000000000000u};

// The digits that follow the first eight of a number, read eight at a
// time into `value` (modulo 2^32), p moved past them. Out of line: the
// loop that calls scanint keeps its registers for the usual number.
[[gnu::noinline, gnu::cold]] std::uint32_t moredigits(const char*& p, std::uint32_t value);

// What the first byte of a number says of its sign: 1 for "+", -1 for
// "-" (bit 0 set for either, all bits for "-"), 0 for any other byte.
inline constexpr auto signs = [] {
    std::array<std::int8_t, 256> table{};
    table['+'] = 1;
    table['-'] = -1;
    return table;
}();

// The same syntax, faster, on bytes that hold a stop byte (any byte but a blank, a
// sign or a digit) at or after p, with 8 readable bytes behind it. Sets
// `stop` to the byte that ended the scan. Digits are taken eight at a time.
inline std::int16_t scanint(const char* p, const char*& stop) {
    // Blanks are rare: one comparison of the first byte lets a sign or a
    // digit pass.
    std::uint64_t here = littleword(p);
    if (static_cast<unsigned char>(here) <= ' ') [[unlikely]] {
        while (*p == ' ' || *p == '\t')
            ++p;
        here = littleword(p);
    }
    // The word one byte on is read too, and taken after a sign: the digits'
    // load does not wait for the sign's test.
    std::uint64_t after = littleword(p + 1);
    // No branch on the sign, there or not as it comes. The choice of word
    // is on the way to the digits: for it the sign is told in the byte
    // itself ("+" and "-" are two apart), sooner than a table's load would
    // tell it. The step past the sign and its effect on the value come
    // from the table: they are needed only once the digits are counted.
    auto first = static_cast<unsigned char>(*p);
    bool hassign = ((first - '+') & ~2u) == 0;
    int sign = signs[first];
    p += sign & 1;
    std::uint16_t digits;
    int k = worddigits(hassign ? after : here, digits);
    std::uint32_t value = digits; // wraps modulo 2^32
    p += k;
    if (k == 8) [[unlikely]] // the usual number is over after one word
        value = moredigits(p, value);
    auto minus = static_cast<std::uint32_t>(sign >> 1); // all ones after "-": -v = ~v + 1
    value = (value ^ minus) - minus;
    stop = p;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

// The one NaN that the real syntax gives, for "nan" with any sign: sign bit
// set, all exponent bits, only the highest significand bit.
inline constexpr std::uint64_t nanbits = 0xfff8'0000'0000'0000;

// White space, one sign, then "inf", "nan" or a decimal significand with an
// optional exponent. Only the first 21 significant digits count (the rest
// are read as zeros); the result is that decimal rounded once to the nearest
// binary64, ties to even.
double parsereal(std::string_view line);

// The same, for a line whose view is followed by a byte that ends any
// number (its line end) and 8 readable bytes: digits are read 8 at a time.
// When the significand has at most 19 significant digits (leading zeros
// do not count) and the value is a normal number or zero (the usual
// number: no digit cut, no overflow, no underflow), sets `stop`, if
// given, to where the number ends; otherwise leaves it alone.
double parserealpadded(std::string_view line, const char** stop = nullptr);

// The reals of many lines at once, reals[i] = parserealpadded of the
// lengths[i] bytes at base + starts[i] (padded as above), for n up to
// `realbatch` lines. Shapes of reals come at random in a text source, so
// that reading them in turn costs a mispredicted branch or more a real;
// they are read in order of their line's length instead, and lines of one
// length mostly have one shape.
inline constexpr std::size_t realbatch = 64;
void parsereals(const char* base, const std::uint32_t* starts, const std::uint32_t* lengths, std::size_t n,
                double* reals);

// The shape of the number that parsereal reads from the line, for checking
// it: whether there is one (a word counts), its significant digits in full
// (before any cut to 21), and where it ends (0 without a number). The value
// itself is parsereal's.
struct realform {
    bool number = false;
    bool word = false; // inf, infinity or nan
    int significant = 0;
    std::size_t end = 0;
};
realform readrealform(std::string_view line);
