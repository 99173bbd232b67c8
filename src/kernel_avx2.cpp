// The AVX2 kernel, in two stages: every line end of a stretch, 64 bytes a
// step, then the integers of each group, four lines a step. Every function
// here carries the target attribute itself (the file is compiled for the
// baseline processor), so nothing of it can end up where the processor
// lacks AVX2; kernels() offers it only where it has.
#include "kernel.h"
#include "numbers.h"
#include "record.h"

#include <algorithm>
#include <bit>
#include <immintrin.h>

#define AVX2 [[gnu::target("avx2,bmi,bmi2,popcnt")]]

namespace {

// The bytes equal to c among the 64 in lo and hi, one bit each.
AVX2 std::uint64_t matches(__m256i lo, __m256i hi, char c) {
    __m256i want = _mm256_set1_epi8(c);
    auto l = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, want)));
    auto h = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, want)));
    return std::uint64_t{h} << 32 | l;
}

// The line ends among the n bytes at p, in order: all of them, or at least
// `most` and fewer than `most` + 64. For a checker, `odd` tells whether the
// bytes of the steps hold a NUL or a CR that no LF follows (kernel.h). Out
// of line: inlined in the scan, its loop takes more instructions a step.
template <bool checked>
[[gnu::noinline]] AVX2 std::size_t indexlines(const char* p, std::size_t n, std::uint32_t* ends, std::size_t most,
                                              bool* odd) {
    std::size_t count = 0;
    std::uint64_t carriedcr = 0; // a CR in the last byte of the previous step
    std::uint64_t odds = 0;
    std::size_t whole = n & ~std::size_t{63}; // the bytes of whole steps
    for (std::size_t i = 0; i < n && count < most; i += 64) {
        __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        std::uint64_t lfs = matches(lo, hi, '\n');
        std::uint64_t crs = matches(lo, hi, '\r');
        std::uint64_t nuls = checked ? matches(lo, hi, '\0') : 0;
        if (i == whole) [[unlikely]] { // the last bytes, fewer than 64: none past them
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
        auto at = static_cast<std::uint32_t>(i);
        if (crlfs == 0) {
            // The usual step, LF line ends only: sixteen offsets written
            // whether there are so many or not (the slots past the count
            // are free, and 64 bytes of text rarely hold more lines), so
            // that no branch depends on how many there are. The rest is
            // taken before the bit is counted, so that the count may
            // overwrite its own operand: a count into another register is
            // preceded by an instruction that breaks a false dependency on
            // it, one for each offset.
            auto found = static_cast<std::size_t>(_mm_popcnt_u64(lfs));
            std::uint32_t* out = ends + count;
            for (int j = 0; j < 16; ++j) {
                std::uint64_t rest = _blsr_u64(lfs);
                out[j] = at + static_cast<std::uint32_t>(_tzcnt_u64(lfs));
                lfs = rest;
            }
            for (out += 16; lfs; lfs = _blsr_u64(lfs))
                *out++ = at + static_cast<std::uint32_t>(_tzcnt_u64(lfs));
            count += found;
        } else {
            for (; lfs; lfs = _blsr_u64(lfs)) {
                auto bit = static_cast<std::uint32_t>(_tzcnt_u64(lfs));
                ends[count++] = (at + bit) | static_cast<std::uint32_t>(crlfs >> bit & 1) << 31;
            }
        }
    }
    if constexpr (checked)
        *odd = odds != 0;
    return count;
}

// The line ends of four integer lines, with the entries before each.
struct fourends {
    __m128i entry, before;
};

// Four lines that follow one another, from `ends` on.
AVX2 inline fourends adjacent(const std::uint32_t* ends) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(ends)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(ends - 1))};
}

// Two pairs: the lines of the entries at `first` and the next, and of
// those at `second` and the next (another group's, say).
AVX2 inline fourends twopairs(const std::uint32_t* first, const std::uint32_t* second) {
    auto pair = [](const std::uint32_t* at) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)); };
    return {_mm_unpacklo_epi64(pair(first), pair(second)), _mm_unpacklo_epi64(pair(first - 1), pair(second - 1))};
}

// Four integer lines, as `lines` gives their ends, from the 8 bytes that
// end with each line's text (its digits right-aligned): the bytes before
// the line, leading blanks and a sign are made '0', and `isdigit` tells
// which bytes are then digits. In each 64-bit lane, with n the line's
// non-blank bytes (0xff each), low = n & -n is the lowest bit of its first
// non-blank byte: low - 1 covers the blanks before it, (low << 8) - low
// that byte itself, where a sign may stand.
struct fourtexts {
    __m256i d, digits, isdigit, minus, fits;
};

[[gnu::always_inline]] AVX2 inline fourtexts readtexts(const char* base, fourends lines) {
    const __m128i cr = _mm_set1_epi32(static_cast<int>(crlfbit));
    __m128i entry = lines.entry, before = lines.before;
    __m128i end = _mm_sub_epi32(_mm_andnot_si128(cr, entry), _mm_srli_epi32(entry, 31));
    __m128i start = _mm_add_epi32(_mm_andnot_si128(cr, before), _mm_set1_epi32(1));
    __m256i length = _mm256_cvtepu32_epi64(_mm_sub_epi32(end, start));
    __m256i x = _mm256_i32gather_epi64(reinterpret_cast<const long long*>(base - 8), end, 1);

    const __m256i all = _mm256_set1_epi64x(-1);
    const __m256i zeros = _mm256_set1_epi8('0');
    // The line's bytes: the top `length` of the 8 (none for an empty line).
    __m256i inside = _mm256_sllv_epi64(all, _mm256_slli_epi64(_mm256_sub_epi64(_mm256_set1_epi64x(8), length), 3));
    __m256i blank = _mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(' ')),
                                    _mm256_cmpeq_epi8(x, _mm256_set1_epi8('\t')));
    __m256i nonblank = _mm256_andnot_si256(blank, inside);
    __m256i low = _mm256_and_si256(nonblank, _mm256_sub_epi64(_mm256_setzero_si256(), nonblank));
    __m256i leading = _mm256_and_si256(_mm256_add_epi64(low, all), inside);
    __m256i first = _mm256_sub_epi64(_mm256_slli_epi64(low, 8), low);
    __m256i minus = _mm256_and_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('-')), first);
    __m256i sign = _mm256_or_si256(minus, _mm256_and_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('+')), first));
    __m256i digits = _mm256_andnot_si256(_mm256_or_si256(leading, sign), inside);
    x = _mm256_blendv_epi8(zeros, x, digits);
    __m256i d = _mm256_sub_epi8(x, zeros);
    __m256i nines = _mm256_set1_epi8(9);
    __m256i isdigit = _mm256_cmpeq_epi8(_mm256_max_epu8(d, nines), nines);
    __m256i fits = _mm256_cmpgt_epi64(_mm256_set1_epi64x(9), length); // at most 8 bytes
    return {d, digits, isdigit, minus, fits};
}

// The 8 digits of each lane combined by multiply-adds (10 x pairs, 100 x
// pairs of pairs, 10000 x halves).
[[gnu::always_inline]] AVX2 inline __m256i combine(__m256i d) {
    __m256i v = _mm256_maddubs_epi16(d, _mm256_set1_epi16(0x010a));
    v = _mm256_madd_epi16(v, _mm256_set1_epi32(0x00010064));
    return _mm256_add_epi64(_mm256_mul_epu32(v, _mm256_set1_epi64x(10000)), _mm256_srli_epi64(v, 32));
}

// The lanes whose line has a "-", all ones.
[[gnu::always_inline]] AVX2 inline __m256i negatives(__m256i minus) {
    return _mm256_xor_si256(_mm256_cmpeq_epi64(minus, _mm256_setzero_si256()), _mm256_set1_epi64x(-1));
}

// Lines k to k + 3 as integers: every byte of the text above must be a
// digit. Returns the four values in its low 8 bytes and in `bits` a bit
// for each line read so (bit 0 for line k); a line of another shape (text
// after the digits, more than 8 bytes) is left to the caller. For a
// checker, bits 4 to 7 tell the lines read so that hold a digit and whose
// value lies within -32768..32767.
template <bool checked>
[[gnu::always_inline]] AVX2 inline __m128i fourlines(const char* base, fourends lines, unsigned& bits) {
    const __m256i all = _mm256_set1_epi64x(-1);
    auto [d, digits, isdigit, minus, fits] = readtexts(base, lines);
    __m256i good = _mm256_cmpeq_epi64(_mm256_and_si256(isdigit, fits), all);

    __m256i v = combine(d);
    __m256i negative = negatives(minus);
    unsigned inrange = 0;
    if constexpr (checked) { // a digit at least, and at most 32767, or 32768 after "-"
        __m256i nodigit = _mm256_cmpeq_epi64(digits, _mm256_setzero_si256());
        __m256i wide = _mm256_cmpgt_epi64(v, _mm256_sub_epi64(_mm256_set1_epi64x(32767), negative));
        __m256i clean = _mm256_andnot_si256(_mm256_or_si256(nodigit, wide), good);
        inrange = static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(clean)));
    }
    v = _mm256_sub_epi64(_mm256_xor_si256(v, negative), negative);
    // The low 16 bits of each lane, side by side in the low 8 bytes.
    v = _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, 1, 8, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                0, 1, 8, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    v = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1));
    bits = static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(good))) | inrange << 4;
    return _mm256_castsi256_si128(v);
}

// Lines k to k + 3 of a group, their values stored at values[k - 1].
template <bool checked>
[[gnu::always_inline]] AVX2 inline unsigned fourlines(const char* base, const std::uint32_t* ends, std::size_t k,
                                                    std::int16_t* values) {
    unsigned bits;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(values + k - 1), fourlines<checked>(base, adjacent(ends + k), bits));
    return bits;
}

// The lines among k to k + 3 that hold a fraction (kernel.h), a bit each
// (bit 0 for line k): the one byte that is no digit is a point, with a
// digit on each side. Its integer part, the digits below the point moved to
// the top of the lane (as many bytes up as the point and the digits after
// it fill, which psadbw counts), is read by the same multiply-adds.
AVX2 inline unsigned fractionlanes(const char* base, fourends lines) {
    const __m256i all = _mm256_set1_epi64x(-1);
    const __m256i zero = _mm256_setzero_si256();
    auto [d, digits, isdigit, minus, fits] = readtexts(base, lines);
    __m256i limit = _mm256_sub_epi64(_mm256_set1_epi64x(32767), negatives(minus));
    __m256i point = _mm256_and_si256(_mm256_cmpeq_epi8(d, _mm256_set1_epi8('.' - '0')), digits);
    if (_mm256_testz_si256(point, point)) // no point at all: words where the values belong, say
        return 0;
    __m256i pointlow = _mm256_and_si256(point, _mm256_sub_epi64(zero, point));
    __m256i below = _mm256_add_epi64(pointlow, all);
    __m256i onebyte = _mm256_sub_epi64(_mm256_slli_epi64(pointlow, 8), pointlow); // the lowest point's
    __m256i shaped = _mm256_and_si256(_mm256_cmpeq_epi64(_mm256_xor_si256(isdigit, all), point),
                                      _mm256_and_si256(_mm256_cmpeq_epi64(point, onebyte), fits));
    __m256i nopoint = _mm256_cmpeq_epi64(point, zero);
    __m256i last = _mm256_xor_si256(_mm256_cmpeq_epi64(_mm256_srli_epi64(pointlow, 56), zero), all);
    __m256i nonebefore = _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_srli_epi64(pointlow, 8), digits), zero);
    __m256i up = _mm256_sad_epu8(_mm256_andnot_si256(below, _mm256_set1_epi8(1)), zero);
    __m256i whole = combine(_mm256_sllv_epi64(_mm256_and_si256(d, below), _mm256_slli_epi64(up, 3)));
    __m256i fails = _mm256_or_si256(_mm256_or_si256(nopoint, last),
                                    _mm256_or_si256(nonebefore, _mm256_cmpgt_epi64(whole, limit)));
    return static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_andnot_si256(fails, shaped))));
}

// A group's fraction word, from the lines that fourlines left to the
// scalar scan (`rest`, bit 0 for line 1): it leaves every line with a
// point, so only the steps of four lines (1 to 16, and 15 to 18) that hold
// those need a look, and only where a step holds two or more of them does
// the look cost less than the checker's own. Out of line, so that its
// registers do not push the constants of fourlines out of theirs: a clean
// source pays nothing for it, nor one read a line ahead, whose real lands
// alone on line 18.
[[gnu::noinline]] AVX2 std::uint32_t fractionword(const char* base, const std::uint32_t* ends, std::uint32_t rest) {
    std::uint32_t word = 0;
    for (std::size_t k = 1; k < 17; k += 4)
        if (std::popcount(rest >> (k - 1) & 0xf) >= 2)
            word |= fractionlanes(base, adjacent(ends + k)) << (k - 1);
    if (rest >> 16 == 3)
        word |= fractionlanes(base, adjacent(ends + 15)) << 14;
    return word;
}

// What fourlines tells of lines 1 to 16 of a group, four lines a step.
struct sixteen {
    unsigned bits[4];
};

// Lines 1 to 16 of a group, the calls written out so that the constants
// stay in registers.
template <bool checked>
[[gnu::always_inline]] AVX2 inline sixteen sixteenlines(const char* base, const std::uint32_t* ends,
                                                        std::int16_t* values) {
    return {{fourlines<checked>(base, ends, 1, values), fourlines<checked>(base, ends, 5, values),
             fourlines<checked>(base, ends, 9, values), fourlines<checked>(base, ends, 13, values)}};
}

// The lanes read in every step (a test of all of them at once); which
// lines were read, and which are clean (bit 0 for line 1).
inline unsigned everystep(sixteen lines) {
    return lines.bits[0] & lines.bits[1] & lines.bits[2] & lines.bits[3];
}
inline std::uint32_t readbits(sixteen lines, unsigned shift = 0) {
    std::uint32_t bits = 0;
    for (std::size_t b = 0; b < 4; ++b)
        bits |= (lines.bits[b] >> shift & 0xf) << 4 * b;
    return bits;
}
inline std::uint32_t cleanbits(sixteen lines) {
    return readbits(lines, 4);
}

// The 18 integers of a group: lines 1-16, and 15-18 (15 and 16 twice,
// alike); for a checker, the group's `clean` and fraction words.
template <bool checked>
AVX2 void integers(const char* base, const std::uint32_t* ends, std::int16_t* values, std::uint32_t* clean,
                   std::uint32_t* fractions) {
    sixteen lines = sixteenlines<checked>(base, ends, values);
    unsigned last = fourlines<checked>(base, ends, 15, values);
    std::uint32_t rest = ~(readbits(lines) | (last & 0xf) << 14) & 0x3ffff;
    scalarlines(base, ends, values, rest);
    if (checked) {
        *clean = cleanbits(lines) | (last >> 4) << 14;
        if (rest)
            *fractions = fractionword(base, ends, rest);
    }
}

// The 36 integers of two groups one after the other: lines 17 and 18 of
// both share one step of four lanes, so that no lane reads a line twice.
template <bool checked>
AVX2 void twogroups(const char* base, const std::uint32_t* ends, std::int16_t* values, std::uint32_t* clean,
                    std::uint32_t* fractions) {
    unsigned bits;
    __m128i tails = fourlines<checked>(base, twopairs(ends + 17, ends + grouplines + 17), bits);
    _mm_storeu_si32(values + 16, tails);
    _mm_storeu_si32(values + valuecount + 16, _mm_srli_si128(tails, 4));
    sixteen first = sixteenlines<checked>(base, ends, values);
    const std::uint32_t* nextends = ends + grouplines;
    std::int16_t* nextvalues = values + valuecount;
    sixteen second = sixteenlines<checked>(base, nextends, nextvalues);
    // The rare lines left to the scalar scan, for both groups in one test.
    if ((everystep(first) & everystep(second) & bits & 0xf) != 0xf) {
        std::uint32_t rest = ~(readbits(first) | (bits & 3) << 16) & 0x3ffff;
        std::uint32_t nextrest = ~(readbits(second) | (bits >> 2 & 3) << 16) & 0x3ffff;
        scalarlines(base, ends, values, rest);
        scalarlines(base, nextends, nextvalues, nextrest);
        if (checked) {
            fractions[0] = fractionword(base, ends, rest);
            fractions[1] = fractionword(base, nextends, nextrest);
        }
    }
    if (checked) {
        clean[0] = cleanbits(first) | (bits >> 4 & 3) << 16;
        clean[1] = cleanbits(second) | (bits >> 6 & 3) << 16;
    }
}

// The name: a NUL among the first 43 bytes (only those can shorten what
// the field keeps) found with the same loads that copy the bytes, then the
// bytes below the name's length kept and the rest zeroed, in two stores
// that overlap: bytes 0 to 31 and 26 to 41.
AVX2 void namefield(const char* p, std::size_t n, char* field) {
    __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    __m256i zero = _mm256_setzero_si256();
    std::uint64_t nuls = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, zero))) |
                         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, zero)))}
                             << 32;
    nuls = _bzhi_u64(nuls, static_cast<unsigned>(n < 43 ? n : 43));
    std::size_t length = n;
    if (nuls) {
        std::size_t at = _tzcnt_u64(nuls);
        length = at == 0 ? 0 : at - 1;
    }
    auto kept = static_cast<char>(length < 42 ? length : 42);
    const __m256i index = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                           20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    __m256i keep = _mm256_cmpgt_epi8(_mm256_set1_epi8(kept), index);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(field), _mm256_and_si256(lo, keep));
    __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 26));
    __m128i tailkeep = _mm_cmpgt_epi8(_mm_set1_epi8(kept), _mm_add_epi8(_mm256_castsi256_si128(index), _mm_set1_epi8(26)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(field + 26), _mm_and_si128(tail, tailkeep));
}

// The integers of the groups, two groups at a time; for a checker, group
// g's words go to clean[g] and fractions[g].
template <bool checked>
AVX2 void allintegers(const char* p, std::size_t groups, const std::uint32_t* ends, std::int16_t* values,
                      std::uint32_t* clean, std::uint32_t* fractions) {
    auto word = [](std::uint32_t* at, std::size_t g) { return checked ? at + g : nullptr; };
    std::size_t g = 0;
    for (; g + 1 < groups; g += 2)
        twogroups<checked>(p, ends + g * grouplines, values + g * valuecount, word(clean, g), word(fractions, g));
    if (g < groups)
        integers<checked>(p, ends + g * grouplines, values + g * valuecount, word(clean, g), word(fractions, g));
}

// The whole groups, then their integers; for a checker, the words of
// kernel.h.
template <bool checked>
AVX2 std::size_t scangroups(char* p, std::size_t n, std::uint32_t* ends, std::int16_t* values,
                            std::uint32_t* clean, std::size_t most) {
    bool odd = true;
    std::size_t groups = std::min(indexlines<checked>(p, n, ends, most * grouplines, &odd) / grouplines, most);
    groups = wholegroups(ends, groups);
    if constexpr (checked)
        clean[2 * most] = !odd;
    allintegers<checked>(p, groups, ends, values, clean, checked ? clean + most : nullptr);
    return groups;
}

AVX2 std::size_t scan(char* p, std::size_t n, std::uint32_t* ends, std::int16_t* values, std::uint32_t* clean,
                      std::size_t most) {
    return clean ? scangroups<true>(p, n, ends, values, clean, most) : scangroups<false>(p, n, ends, values, clean, most);
}

} // namespace

const kernel avx2kernel = {"avx2", scan, namefield};
