// The AVX-512 kernel, in the two stages of the AVX2 one with wider steps:
// every line end of a stretch from one 64-byte compare a step, its offsets
// compressed straight into the index, then the integers of each group,
// eight lines a step, their bytes picked by a permute from two loads that
// cover the group's integer lines. Every function here carries the target
// attribute itself (the file is compiled for the baseline processor), so
// nothing of it can end up where the processor lacks these features;
// kernels() offers it only where it has all of them.
#include "kernel.h"
#include "numbers.h"
#include "record.h"

#include <algorithm>
#include <cstring>
// GCC's AVX-512 headers start many intrinsics from a self-initialised
// "undefined" register, which GCC itself then takes for a use of an
// uninitialised value when inlining them (under the sanitizers, say).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#define AVX512 [[gnu::target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")]]

namespace {

// Sixteen index entries from the byte offsets in the low 16 bytes of b (bit
// 7 set for a CR LF line end), at `at` in the text.
AVX512 inline void widen(__m128i b, __m512i at, std::uint32_t* out) {
    __m512i w = _mm512_cvtepu8_epi32(b);
    __m512i offset = _mm512_add_epi32(_mm512_and_si512(w, _mm512_set1_epi32(0x7f)), at);
    __m512i cr = _mm512_and_si512(_mm512_slli_epi32(w, 24), _mm512_set1_epi32(static_cast<int>(crlfbit)));
    _mm512_storeu_si512(out, _mm512_or_si512(offset, cr));
}

// The line ends among the n bytes at p, in order: all of them, or at least
// `most` and fewer than `most` + 64. A step compares 64 bytes with LF and
// CR, tags the offset of each LF that follows a CR with bit 7 (so CR LF
// costs no branch) and compresses the offsets of the LFs to the front of a
// register, then widens sixteen of them into the index whether there are so
// many or not: 64 bytes of text rarely hold more lines, and the slots past
// the count are free. For a checker, `odd` tells whether the bytes of the
// steps hold a NUL or a CR that no LF follows (kernel.h).
template <bool checked>
AVX512 std::size_t indexlines(const char* p, std::size_t n, std::uint32_t* ends, std::size_t most, bool* odd) {
    const __m512i offsets = _mm512_set_epi8(63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46,
                                            45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28,
                                            27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9,
                                            8, 7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i tagged = _mm512_or_si512(offsets, _mm512_set1_epi8(static_cast<char>(0x80)));
    const __m512i lf = _mm512_set1_epi8('\n'), cr = _mm512_set1_epi8('\r');
    std::size_t count = 0;
    std::uint64_t carriedcr = 0; // a CR in the last byte of the previous step
    std::uint64_t odds = 0;
    __m512i at = _mm512_setzero_si512();
    for (std::size_t i = 0; i < n && count < most; i += 64, at = _mm512_add_epi32(at, _mm512_set1_epi32(64))) {
        __m512i x = _mm512_loadu_si512(p + i);
        std::uint64_t lfs = _mm512_cmpeq_epi8_mask(x, lf);
        std::uint64_t crs = _mm512_cmpeq_epi8_mask(x, cr);
        std::uint64_t nuls = checked ? _mm512_testn_epi8_mask(x, x) : 0;
        if (n - i < 64) { // none past the bytes read
            lfs = _bzhi_u64(lfs, static_cast<unsigned>(n - i));
            if constexpr (checked) {
                crs = _bzhi_u64(crs, static_cast<unsigned>(n - i));
                nuls = _bzhi_u64(nuls, static_cast<unsigned>(n - i));
            }
        }
        std::uint64_t crlfs = lfs & ((crs << 1) | carriedcr);
        if constexpr (checked) // a CR in the last step follows every line end taken
            odds |= strays(lfs, crs, nuls, carriedcr);
        carriedcr = crs >> 63;
        __m512i found = _mm512_maskz_compress_epi8(lfs, _mm512_mask_blend_epi8(crlfs, offsets, tagged));
        std::uint32_t* out = ends + count;
        widen(_mm512_castsi512_si128(found), at, out);
        auto many = static_cast<std::size_t>(_mm_popcnt_u64(lfs));
        if (many > 16) {
            widen(_mm512_extracti32x4_epi32(found, 1), at, out + 16);
            if (many > 32) {
                widen(_mm512_extracti32x4_epi32(found, 2), at, out + 32);
                if (many > 48)
                    widen(_mm512_extracti32x4_epi32(found, 3), at, out + 48);
            }
        }
        count += many;
    }
    if constexpr (checked)
        *odd = odds != 0;
    return count;
}

// Where the text of eight lines ends, and how long it is, from their
// entries and the entries before them.
struct eightends {
    __m256i end, length;
};

AVX512 inline eightends textends(__m256i entry, __m256i before) {
    const __m256i cr = _mm256_set1_epi32(static_cast<int>(crlfbit));
    __m256i end = _mm256_sub_epi32(_mm256_andnot_si256(cr, entry), _mm256_srli_epi32(entry, 31));
    __m256i start = _mm256_add_epi32(_mm256_andnot_si256(cr, before), _mm256_set1_epi32(1));
    return {end, _mm256_sub_epi32(end, start)};
}

AVX512 inline eightends textends(const std::uint32_t* entries) {
    return textends(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries)),
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries - 1)));
}

// The 8 bytes that end with each of the eight lines' text, from the 128
// bytes in lo and hi, which stand at offset `from` in the text (each line's
// text ending between from + 8 and from + 128).
AVX512 inline __m512i picked(__m512i lo, __m512i hi, __m256i end, std::uint32_t from) {
    __m512i at = _mm512_cvtepu32_epi64(_mm256_sub_epi32(end, _mm256_set1_epi32(static_cast<int>(from) + 8)));
    // Each lane's offset in all its 8 bytes, plus 0 to 7.
    const __m512i spread = _mm512_set_epi64(0x0808080808080808, 0x0000000000000000, 0x0808080808080808, 0,
                                            0x0808080808080808, 0, 0x0808080808080808, 0);
    const __m512i steps = _mm512_set1_epi64(0x0706050403020100);
    __m512i index = _mm512_add_epi8(_mm512_shuffle_epi8(at, spread), steps);
    return _mm512_permutex2var_epi8(lo, index, hi);
}

// The same bytes gathered, for lines anywhere at p.
AVX512 inline __m512i gathered(const char* p, __m256i end) {
    return _mm512_i32gather_epi64(end, reinterpret_cast<const long long*>(p - 8), 1);
}

// The value of the 8 digits (0 to 9 each) of every lane, the first the
// highest: 10 x pairs, 100 x pairs of pairs, 10000 x halves.
[[gnu::always_inline]] AVX512 inline __m512i combine(__m512i d) {
    __m512i v = _mm512_maddubs_epi16(d, _mm512_set1_epi16(0x010a));
    v = _mm512_madd_epi16(v, _mm512_set1_epi32(0x00010064));
    return _mm512_add_epi64(_mm512_mul_epu32(v, _mm512_set1_epi64(10000)), _mm512_srli_epi64(v, 32));
}

// What the 8 bytes that end with each of eight lines' text (its digits
// right-aligned) hold, as the AVX2 kernel reads four: the bytes before the
// line, leading blanks and a sign are made '0' in `d`. In each 64-bit lane,
// with n the line's non-blank bytes (0xff each), low = n & -n is the lowest
// bit of its first non-blank byte: low - 1 covers the blanks before it,
// (low << 8) - low that byte itself, where a sign may stand.
struct eighttexts {
    __m512i d;      // each byte less '0'
    __m512i digits; // 0xff for the bytes after the blanks and the sign
    __m512i bad;    // 0xff for those that are no digit
    __m512i minus;  // 0xff for a "-" where the sign stands
    __mmask64 isdigit; // the bytes of `digits`
    __mmask8 fits;  // lanes whose line has at most 8 bytes
};

[[gnu::always_inline]] AVX512 inline eighttexts readtexts(__m512i x, __m256i length) {
    const __m512i all = _mm512_set1_epi64(-1);
    const __m512i zero = _mm512_setzero_si512();
    __m512i wide = _mm512_cvtepu32_epi64(length);
    // The line's bytes: the top `length` of the 8 (none for an empty line).
    __m512i inside = _mm512_sllv_epi64(all, _mm512_slli_epi64(_mm512_sub_epi64(_mm512_set1_epi64(8), wide), 3));
    __mmask64 blank = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(' ')) | _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('\t'));
    __m512i nonblank = _mm512_mask_mov_epi8(inside, blank, zero);
    __m512i low = _mm512_and_si512(nonblank, _mm512_sub_epi64(zero, nonblank));
    __m512i leading = _mm512_and_si512(_mm512_add_epi64(low, all), inside);
    __m512i first = _mm512_sub_epi64(_mm512_slli_epi64(low, 8), low);
    __m512i minus = _mm512_maskz_mov_epi8(_mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('-')), first);
    __m512i sign = _mm512_mask_mov_epi8(minus, _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('+')), first);
    __m512i digits = _mm512_ternarylogic_epi64(leading, sign, inside, 0x02); // inside, neither leading nor sign
    __mmask64 isdigit = _mm512_movepi8_mask(digits);
    __m512i d = _mm512_maskz_sub_epi8(isdigit, x, _mm512_set1_epi8('0'));
    __m512i bad = _mm512_movm_epi8(_mm512_mask_cmpgt_epu8_mask(isdigit, d, _mm512_set1_epi8(9)));
    __mmask8 fits = _mm256_cmplt_epu32_mask(length, _mm256_set1_epi32(9));
    return {d, digits, bad, minus, isdigit, fits};
}

// The largest value each lane's integer may have: 32767, or 32768 after "-".
[[gnu::always_inline]] AVX512 inline __m512i limits(__mmask8 negative) {
    return _mm512_mask_mov_epi64(_mm512_set1_epi64(32767), negative, _mm512_set1_epi64(32768));
}

// Eight integer lines: every byte of the text above must be a digit, and
// the 8 digits are combined by multiply-adds. Stores the values of the
// lanes in `store` at values (lane 0 first) and returns a bit for each lane
// read so; a line of another shape (text after the digits, more than 8
// bytes) is left to the caller. For a checker, bits 8 to 15 tell the lanes
// read so that hold a digit and whose value lies within -32768..32767.
template <bool checked>
[[gnu::always_inline]] AVX512 inline unsigned eightlines(__m512i x, __m256i length, std::int16_t* values,
                                                       __mmask8 store) {
    auto [d, digits, bad, minus, isdigit, fits] = readtexts(x, length);
    __mmask8 good = _mm512_testn_epi64_mask(bad, bad) & fits;
    __m512i v = combine(d);
    __mmask8 negative = _mm512_test_epi64_mask(minus, minus);
    unsigned inrange = 0;
    if constexpr (checked) // a digit at least, and within the limit
        inrange = _mm512_test_epi64_mask(digits, digits) & _mm512_cmple_epu64_mask(v, limits(negative)) & good;
    v = _mm512_mask_sub_epi64(v, negative, _mm512_setzero_si512(), v);
    _mm512_mask_cvtepi64_storeu_epi16(values, store, v);
    return good | inrange << 8;
}

// The lanes of eight lines (as eightlines takes them) that hold a fraction
// (kernel.h): the one byte that is no digit is a point, with a digit on
// each side. Its integer part, the digits below the point moved to the top
// of the lane (as many bytes up as the point and the digits after it fill,
// which psadbw counts), is read by the same multiply-adds. Out of line, and
// only for a step that leaves two lines or more to the scalar scan (and so
// to the checker): inline in every step, it cost the checker's scan of a
// clean source about 4.5 ns a record, more than the checker's own look at
// a line.
[[gnu::noinline]] AVX512 unsigned fractionlanes(__m512i x, __m256i length) {
    const __m512i all = _mm512_set1_epi64(-1);
    const __m512i zero = _mm512_setzero_si512();
    auto [d, digits, bad, minus, isdigit, fits] = readtexts(x, length);
    __mmask64 points = _mm512_mask_cmpeq_epi8_mask(isdigit, x, _mm512_set1_epi8('.'));
    __m512i point = _mm512_movm_epi8(points);
    __m512i pointlow = _mm512_and_si512(point, _mm512_sub_epi64(zero, point));
    __m512i below = _mm512_add_epi64(pointlow, all);
    __m512i onebyte = _mm512_sub_epi64(_mm512_slli_epi64(pointlow, 8), pointlow); // the lowest point's
    __mmask8 shaped = _mm512_cmpeq_epi64_mask(bad, point) & _mm512_cmpeq_epi64_mask(point, onebyte) &
                      _mm512_test_epi64_mask(point, point) &
                      _mm512_cmplt_epu64_mask(pointlow, _mm512_set1_epi64(std::int64_t{1} << 56)) &
                      _mm512_test_epi64_mask(_mm512_srli_epi64(pointlow, 8), digits) & fits;
    __m512i up = _mm512_sad_epu8(_mm512_andnot_si512(below, _mm512_set1_epi8(1)), zero);
    __m512i whole = combine(_mm512_sllv_epi64(_mm512_and_si512(d, below), _mm512_slli_epi64(up, 3)));
    return shaped & _mm512_cmple_epu64_mask(whole, limits(_mm512_test_epi64_mask(minus, minus)));
}

// For a checker, the fraction lanes of a step whose lanes read are
// `read`: none looked for where fewer than two of the lanes left hold a
// point (in their 8 bytes, which may be the line's or the one's before:
// a point too many only costs the look). A source of words where the
// values belong leaves every lane, and none of them is worth the look.
[[gnu::always_inline]] AVX512 inline unsigned fractionsleft(__m512i x, __m256i length, unsigned read) {
    __m512i points = _mm512_movm_epi8(_mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('.')));
    unsigned left = ~read & _mm512_test_epi64_mask(points, points);
    return (left & (left - 1)) != 0 ? fractionlanes(x, length) : 0;
}

// Integer lines 1 to 16 of a group whose line ends are at `ends`; for a
// checker, returns a bit for each line that is clean (bit 0 for line 1)
// and, 16 bits up, for each that holds a fraction (where its step of eight
// leaves two lines or more to the scalar scan).
// Where their text lies within 120 bytes of line 1's start, and 120 bytes
// from there are readable, two loads hold all their bytes; otherwise each
// line's bytes are gathered.
template <bool checked>
AVX512 std::uint32_t sixteenlines(const char* p, std::size_t n, const std::uint32_t* ends, std::int16_t* values) {
    std::uint32_t from = nextstart(ends[0]);
    eightends a = textends(ends + 1), b = textends(ends + 9);
    __m512i x, y;
    if (textend(ends[16]) - from <= 120 && from + 120 <= n + 64) {
        __m512i lo = _mm512_loadu_si512(p + from - 8), hi = _mm512_loadu_si512(p + from + 56);
        x = picked(lo, hi, a.end, from - 8);
        y = picked(lo, hi, b.end, from - 8);
    } else {
        x = gathered(p, a.end);
        y = gathered(p, b.end);
    }
    unsigned first = eightlines<checked>(x, a.length, values, 0xff);
    unsigned second = eightlines<checked>(y, b.length, values + 8, 0xff);
    scalarlines(p, ends, values, ~((first & 0xff) | (second & 0xff) << 8) & 0xffff);
    if constexpr (checked)
        return (first >> 8 & 0xff) | (second >> 8 & 0xff) << 8 | fractionsleft(x, a.length, first) << 16 |
               fractionsleft(y, b.length, second) << 24;
    return 0;
}

// Integer lines 17 and 18 of four groups from group g on (of the groups
// before `groups`; the last stands in for any missing), in one step; for a
// checker, bits 16 and 17 of their `clean` and `fractions` words.
template <bool checked>
AVX512 void lasttwolines(const char* p, const std::uint32_t* ends, std::int16_t* values, std::uint32_t* clean,
                         std::uint32_t* fractions, std::size_t g, std::size_t groups) {
    std::size_t at[4];
    for (std::size_t j = 0; j < 4; ++j)
        at[j] = std::min(g + j, groups - 1) * grouplines + 15;
    // Line ends 15 to 18 of each group, then those of 17 and 18 and the ones before them picked.
    __m512i four = _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ends + at[0])));
    four = _mm512_inserti32x4(four, _mm_loadu_si128(reinterpret_cast<const __m128i*>(ends + at[1])), 1);
    four = _mm512_inserti32x4(four, _mm_loadu_si128(reinterpret_cast<const __m128i*>(ends + at[2])), 2);
    four = _mm512_inserti32x4(four, _mm_loadu_si128(reinterpret_cast<const __m128i*>(ends + at[3])), 3);
    __m512i entry = _mm512_permutexvar_epi32(_mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 15, 14, 11, 10, 7, 6, 3, 2), four);
    __m512i before = _mm512_permutexvar_epi32(_mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 14, 13, 10, 9, 6, 5, 2, 1), four);
    eightends e = textends(_mm512_castsi512_si256(entry), _mm512_castsi512_si256(before));
    alignas(16) std::int16_t read[8];
    __m512i x = gathered(p, e.end);
    unsigned bits = eightlines<checked>(x, e.length, read, 0xff);
    if constexpr (checked)
        bits |= fractionsleft(x, e.length, bits) << 16;
    for (std::size_t j = 0; j < 4 && g + j < groups; ++j) {
        std::int16_t* to = values + (g + j) * valuecount;
        std::memcpy(to + 16, read + 2 * j, 2 * sizeof(std::int16_t));
        scalarlines(p, ends + (g + j) * grouplines, to, (~bits >> (2 * j) & 3) << 16);
        if constexpr (checked) {
            clean[g + j] |= (bits >> (8 + 2 * j) & 3) << 16;
            fractions[g + j] |= (bits >> (16 + 2 * j) & 3) << 16;
        }
    }
}

// The name: a NUL among the first 43 bytes (only those can shorten what
// the field keeps) found in the load that copies the bytes, then one masked
// store of the 42-byte field, the bytes below the name's length kept and
// the rest zeros.
AVX512 void namefield(const char* p, std::size_t n, char* field) {
    __m512i x = _mm512_loadu_si512(p);
    std::uint64_t nuls = _bzhi_u64(_mm512_testn_epi8_mask(x, x), static_cast<unsigned>(n < 43 ? n : 43));
    std::size_t length = n;
    if (nuls) {
        std::size_t at = _tzcnt_u64(nuls);
        length = at == 0 ? 0 : at - 1;
    }
    auto kept = static_cast<unsigned>(length < 42 ? length : 42);
    _mm512_mask_storeu_epi8(field, _bzhi_u64(~std::uint64_t{0}, 42), _mm512_maskz_mov_epi8(_bzhi_u64(~std::uint64_t{0}, kept), x));
}

// The whole groups first, then their integers four groups at a time: lines
// 1 to 16 of each, then lines 17 and 18 of the four together.
template <bool checked>
AVX512 std::size_t scangroups(char* p, std::size_t n, std::uint32_t* ends, std::int16_t* values,
                              std::uint32_t* clean, std::size_t most) {
    bool odd = true;
    std::size_t groups = std::min(indexlines<checked>(p, n, ends, most * grouplines, &odd) / grouplines, most);
    if constexpr (checked)
        clean[2 * most] = !odd;
    std::size_t whole = wholegroups(ends, groups);
    for (std::size_t g = 0; g < whole; g += 4) {
        for (std::size_t h = g; h < g + 4 && h < whole; ++h) {
            std::uint32_t bits = sixteenlines<checked>(p, n, ends + h * grouplines, values + h * valuecount);
            if constexpr (checked) {
                clean[h] = bits & 0xffff;
                clean[most + h] = bits >> 16;
            }
        }
        lasttwolines<checked>(p, ends, values, clean, checked ? clean + most : nullptr, g, whole);
    }
    return whole;
}

AVX512 std::size_t scan(char* p, std::size_t n, std::uint32_t* ends, std::int16_t* values, std::uint32_t* clean,
                        std::size_t most) {
    return clean ? scangroups<true>(p, n, ends, values, clean, most) : scangroups<false>(p, n, ends, values, clean, most);
}

} // namespace

const kernel avx512kernel = {"avx512", scan, namefield};
