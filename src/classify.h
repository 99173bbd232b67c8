// The first 32 bytes of a line classed at once, a bit each (bit i for byte
// i): digits, blanks (space, tab), the real syntax's white space (tab to
// CR, space), and the bytes that are NUL or CR; and whether a text of any
// length holds a NUL or a CR. The line checks (checks.cpp) read a short
// line's numbers from these with no branch on its shape: signs, points,
// exponents, lengths and faults vary at random from line to line, and a
// branch on each would be mispredicted again and again.
//
// Two ways that give the same bits: SSE2 (on every x86-64 processor) and
// 64-bit words for any other. Both are compiled everywhere, so that the
// tests hold them to each other.
#pragma once

#include "numbers.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct linebits {
    std::uint32_t digit, blank, space, stray;
};

namespace classes {

inline constexpr std::uint64_t ones = 0x0101010101010101;
inline constexpr std::uint64_t highs = 0x8080808080808080;
inline constexpr std::uint64_t lows = 0x7f7f7f7f7f7f7f7f;

// The bytes of x equal to c, as the top bit of each such byte: exact, as
// with t = x ^ c..c a byte is c exactly when its byte of t is zero, and
// (t & 0x7f..) + 0x7f.. sets the top bit of every byte whose low seven bits
// are not all zero, with no carry from one byte into the next.
inline std::uint64_t bytesof(std::uint64_t x, unsigned char c) {
    std::uint64_t t = x ^ (ones * c);
    return ~(((t & lows) + lows) | t | lows);
}

// The bytes of x from `low` to `low` + `count` - 1, as the top bit of
// each: with the top bits cleared, adding 0x80 - low sets a byte's top bit
// when it is at least `low`, adding 0x80 - low - count when it is beyond
// the range, and neither carries into the next byte; bytes from 0x80 up
// are in no range.
inline std::uint64_t rangeof(std::uint64_t x, unsigned char low, unsigned char count) {
    std::uint64_t b = x & lows;
    return (b + ones * (0x80u - low)) & ~(b + ones * (0x80u - low - count)) & ~x & highs;
}

// The top bits of the bytes of a word, gathered into bit i for byte i: a
// multiply moves the top bit of byte i to bit 56 + i, and no other product
// of it lands there or carries into the top byte.
inline std::uint32_t gather(std::uint64_t tops) {
    return static_cast<std::uint32_t>(((tops >> 7) * 0x0102040810204080) >> 56);
}

} // namespace classes

// The bits of the first 16 bytes (`words` 2) or of all 32 (4).
inline linebits classifywords(const char* p, int words = 4) {
    using namespace classes;
    linebits c{};
    for (int w = 0; w < words; ++w) {
        std::uint64_t x = littleword(p + 8 * w);
        std::uint64_t blank = bytesof(x, ' ') | bytesof(x, '\t');
        int at = 8 * w;
        c.digit |= gather(rangeof(x, '0', 10)) << at;
        c.blank |= gather(blank) << at;
        c.space |= gather(blank | rangeof(x, '\n', 4)) << at;
        c.stray |= gather(bytesof(x, 0) | bytesof(x, '\r')) << at;
    }
    return c;
}

#if defined(__SSE2__)
// A byte is in a range of k from `low` when it less `low` is below k
// (unsigned): then min(t, k - 1) is t.
inline linebits classifysse2(const char* p, int halves = 2) {
    const __m128i zero = _mm_set1_epi8('0'), nine = _mm_set1_epi8(9), lf = _mm_set1_epi8('\n'),
                  three = _mm_set1_epi8(3), space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'),
                  cr = _mm_set1_epi8('\r'), nul = _mm_setzero_si128();
    auto half = [&](const char* at, int shift, linebits& c) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i t = _mm_sub_epi8(x, zero);
        __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(t, nine), t);
        __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(x, space), _mm_cmpeq_epi8(x, tab));
        __m128i u = _mm_sub_epi8(x, lf);
        __m128i white = _mm_or_si128(blank, _mm_cmpeq_epi8(_mm_min_epu8(u, three), u));
        __m128i stray = _mm_or_si128(_mm_cmpeq_epi8(x, nul), _mm_cmpeq_epi8(x, cr));
        c.digit |= static_cast<std::uint32_t>(_mm_movemask_epi8(digit)) << shift;
        c.blank |= static_cast<std::uint32_t>(_mm_movemask_epi8(blank)) << shift;
        c.space |= static_cast<std::uint32_t>(_mm_movemask_epi8(white)) << shift;
        c.stray |= static_cast<std::uint32_t>(_mm_movemask_epi8(stray)) << shift;
    };
    linebits c{};
    half(p, 0, c);
    if (halves == 2)
        half(p + 16, 16, c);
    return c;
}
#endif

namespace classes {

// Which of NUL and CR a text of n bytes holds, from `masks`, which gives
// for 64 bytes at a place a bit a byte of each: a bit 0 and 1 of the
// result. A text of up to 64 bytes (a name that fills its field, and more)
// takes the same steps whatever its length: a loop that ended with the
// text would mispredict its end line after line. The 64 bytes past the
// text are readable, and their bits are masked off.
template <typename Masks>
inline unsigned findnulcr(const char* p, std::size_t n, Masks masks) {
    unsigned found = 0;
    auto block = [&](const char* at, std::uint64_t inside) {
        auto [nuls, crs] = masks(at);
        found |= ((nuls & inside) != 0 ? 1u : 0u) | ((crs & inside) != 0 ? 2u : 0u);
    };
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64)
        block(p + i, ~std::uint64_t{0});
    if (i < n)
        block(p + i, ~std::uint64_t{0} >> (64 - (n - i)));
    return found;
}

struct twomasks {
    std::uint64_t nuls, crs;
};

} // namespace classes

// Which of NUL and CR a text of n bytes holds (any length): bit 0 and bit
// 1 (64 readable bytes after it), 8 bytes a step.
inline unsigned nulcrwords(const char* p, std::size_t n) {
    using namespace classes;
    return findnulcr(p, n, [](const char* at) {
        twomasks m{0, 0};
        for (int w = 0; w < 8; ++w) {
            std::uint64_t x = littleword(at + 8 * w);
            m.nuls |= std::uint64_t{gather(bytesof(x, 0))} << (8 * w);
            m.crs |= std::uint64_t{gather(bytesof(x, '\r'))} << (8 * w);
        }
        return m;
    });
}

#if defined(__SSE2__)
// The same, 16 bytes a step.
inline unsigned nulcrsse2(const char* p, std::size_t n) {
    return classes::findnulcr(p, n, [](const char* at) {
        const __m128i cr = _mm_set1_epi8('\r'), nul = _mm_setzero_si128();
        classes::twomasks m{0, 0};
        for (int k = 0; k < 64; k += 16) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k));
            m.nuls |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, nul)))} << k;
            m.crs |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, cr)))} << k;
        }
        return m;
    });
}
#endif

inline unsigned nulorcr(const char* p, std::size_t n) {
#if defined(__SSE2__)
    return nulcrsse2(p, n);
#else
    return nulcrwords(p, n);
#endif
}

// The bits of a text of n bytes: only the first 16 bytes' where n is at
// most 16, as most lines are.
inline linebits classify(const char* p, std::size_t n) {
#if defined(__SSE2__)
    return classifysse2(p, n <= 16 ? 1 : 2);
#else
    return classifywords(p, n <= 16 ? 2 : 4);
#endif
}
