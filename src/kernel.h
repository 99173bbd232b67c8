// The inner loops of whole-group conversion, one implementation per
// instruction set, compiled side by side and chosen once per run by what
// the processor can do. Each must give exactly what the portable one gives.
//
// A kernel's scan finds the line ends of the record groups ahead of the
// reader and reads their 18 integers; then groups.h makes the records.
// The vector kernels (AVX-512, AVX2) scan in two stages, as vector code
// likes it: first every line end of a stretch, 64 bytes a step, then the
// integers eight or four lines a step. The portable one goes line by line:
// there the scan of a number finds its line's end on the way.
#pragma once

#include "numbers.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::size_t grouplines = 20; // a name, 18 integers, a real

// A line end as a scan gives it: the offset of an LF, with `crlfbit` set
// when a CR stands right before it (the line end is CR LF, so the line's
// text ends one byte earlier).
inline constexpr std::uint32_t crlfbit = 0x8000'0000;

// Where the text of a line ends, and where the next line starts.
inline std::uint32_t textend(std::uint32_t entry) {
    return (entry & ~crlfbit) - (entry >> 31);
}
inline std::uint32_t nextstart(std::uint32_t entry) {
    return (entry & ~crlfbit) + 1;
}

// Whether every line of the group from `start` to ends[19] is whole, its LF
// among its first 1023 bytes. A group shorter than that is so at once.
inline bool wholelines(std::uint32_t start, const std::uint32_t* ends) {
    constexpr std::uint32_t limit = 1023;
    if ((ends[grouplines - 1] & ~crlfbit) - start < limit)
        return true;
    for (std::size_t k = 0; k < grouplines; ++k) {
        if ((ends[k] & ~crlfbit) - start >= limit)
            return false;
        start = nextstart(ends[k]);
    }
    return true;
}

// How many of the first `groups` groups indexed in `ends` are whole
// (wholelines), counting from the first.
inline std::size_t wholegroups(const std::uint32_t* ends, std::size_t groups) {
    std::size_t whole = 0;
    for (std::uint32_t start = 0; whole < groups && wholelines(start, ends + whole * grouplines); ++whole)
        start = nextstart(ends[whole * grouplines + grouplines - 1]);
    return whole;
}

// For a checker, the bytes of a 64-byte step of the line index (a bit each)
// that are a NUL or a CR that no LF follows, from its LFs, CRs and NULs and
// a CR in the last byte of the step before: the CR of this step's last byte
// is told by the next step.
inline std::uint64_t strays(std::uint64_t lfs, std::uint64_t crs, std::uint64_t nuls, std::uint64_t carriedcr) {
    return nuls | (crs & ~(lfs >> 1) & ~std::uint64_t{0} >> 1) | (carriedcr & ~lfs);
}

// The integer lines that a vector step did not read, a bit each (bit 0 for
// line 1), read by the scalar scan one by one.
[[gnu::always_inline]] inline void scalarlines(const char* base, const std::uint32_t* ends, std::int16_t* values,
                                               std::uint32_t lines) {
    for (; lines; lines &= lines - 1) {
        auto k = static_cast<std::size_t>(std::countr_zero(lines)) + 1;
        const char* stop;
        values[k - 1] = scanint(base + nextstart(ends[k - 1]), stop);
    }
}

struct kernel {
    const char* name;

    // Takes the record groups that follow one another from p, up to `most`
    // of them, each of 20 lines lying whole among the n bytes at p (its LF
    // among its first 1023 bytes), and stops at the first group that does
    // not. For group g it writes the line ends ends[20 g] to ends[20 g + 19]
    // as offsets from p (below 2^31), and values[18 g] to values[18 g + 17],
    // what the integer syntax gives for lines 2 to 19. Returns how many
    // groups it took. `ends` has room for 20 x most + 64 entries, which the
    // scan may use beyond the groups it takes. It may read 64 bytes past
    // p + n and 8 before p.
    //
    // For a checker, `clean` (unless null) gets a word per group with bit
    // k - 1 set when integer line k is known to be clean: blanks, a sign and
    // digits only, their value within -32768..32767. `clean` has room for
    // 2 x most + 1 words: word most + g may get, in the same bits, the lines
    // of group g known to hold a fraction: blanks, a sign, digits, a point
    // and digits only, the integer before the point within -32768..32767. A
    // kernel may leave lines of either kind unmarked (the checker zeroes the
    // fraction words before the scan) and then looks at them itself. Word
    // 2 x most may get 1 when the groups taken hold no NUL and no CR but
    // those of CR LF line ends, so that the checker need not look for them
    // line by line; 0 tells nothing.
    std::size_t (*scan)(char* p, std::size_t n, std::uint32_t* ends, std::int16_t* values, std::uint32_t* clean,
                        std::size_t most);

    // Writes a record's 42-byte name field from a name line whose text is
    // the n bytes at p (64 readable bytes at p): the name text, up to the
    // line's first NUL less the byte before it, cut to the 42 bytes of the
    // field, then zeros.
    void (*namefield)(const char* p, std::size_t n, char* field);
};

// The portable kernel: 64-bit words, any processor.
extern const kernel portablekernel;

// The vector kernels, where the build has them (VZCONV_KERNELS); only
// kernels() knows whether this processor can run them.
#if VZCONV_AVX512
extern const kernel avx512kernel;
#endif
#if VZCONV_AVX2
extern const kernel avx2kernel;
#endif

// The kernels built in that this processor can run, the fastest first.
std::span<const kernel* const> kernels();
