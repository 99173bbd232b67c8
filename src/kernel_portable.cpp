// The portable kernel: line by line, 64-bit words.
#include "kernel.h"
#include "numbers.h"
#include "record.h"
#include "textsource.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

std::uint32_t entry(const char* p, const char* line, const char* lf) {
    bool crlf = lf > line && lf[-1] == '\r';
    return static_cast<std::uint32_t>(lf - p) | static_cast<std::uint32_t>(crlf) << 31;
}

// The LF of the whole line from `line`, as findwhole gives it; the usual
// line, shorter than 64 bytes, is searched 8 bytes at a time with no test
// of how many bytes are left (the scan may read 64 bytes past them).
char* wholeline(char* line, char* end) {
    for (std::size_t i = 0; i < 64; i += 8)
        if (std::uint64_t bits = lfbits(line + i)) {
            char* lf = line + i + std::countr_zero(bits) / 8;
            return lf < end ? lf : nullptr;
        }
    return findwhole(line, end);
}

// The end of a line whose number did not stop at its line end, as
// lineend, kept out of line (with the constants its search needs) for the
// loop below.
[[gnu::noinline, gnu::cold]] char* otherend(char* line, const char* stop, char* end) {
    return lineend(line, stop, end);
}

// The low 32 bits of an address: line ends are kept so in the loop below
// and made offsets from p in one subtraction at the end (an offset with
// crlfbit added, as the difference of an address with it added).
std::uint32_t low32(const char* at) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(at));
}

// Whether an integer line whose scan stopped at its text's end (at `stop`:
// blanks, a sign and digits only) is clean, for a checker: it has a digit,
// and its value lies within -32768..32767, as that of up to 4 digits always
// does, and that of 5, the first from 0 to 3, whose 16-bit reading keeps
// its sign (32768 to 39999 would not, nor -32769 to -39999).
std::uint32_t cleanline(const char* line, const char* stop, std::int16_t value) {
    const char* digits = line;
    while (*digits == ' ' || *digits == '\t')
        ++digits;
    bool negative = *digits == '-';
    digits += negative || *digits == '+';
    auto k = stop - digits;
    bool inrange = k <= 4 || (k == 5 && *digits <= '3' && (negative ? value <= 0 : value >= 0));
    return k > 0 && inrange;
}

// Whether the text from a point to the line end at `lf` is the point and
// digits, one at least: a fraction after an integer.
bool fractionto(const char* point, const char* lf) {
    const char* q = point + 1;
    while (*q >= '0' && *q <= '9')
        ++q;
    return q > point + 1 && (q == lf || (q + 1 == lf && *q == '\r'));
}

// Integer lines 1 to 18 of a group, from `line`: each is scanned from its
// start, and its LF looked for where the scan stopped, usually right at it.
// Whether the lines are whole is seen once the group's end is known.
// Returns where the real line starts, or null where a line has no LF in the
// block. The values and line ends go to the stack first, so that the loop
// needs no register for where they go in the end. For a checker, the
// group's `clean` and `fractions` words get its lines of each kind; the
// conversion's own instance pays nothing for them.
template <bool checked>
[[gnu::noinline]] char* integerlines(char* p, char* line, char* end, std::uint32_t* ends, std::int16_t* values,
                                     std::uint32_t* clean, std::uint32_t* fractions) {
    std::int16_t numbers[valuecount];
    std::uint32_t lineends[valuecount];
    for (std::size_t k = 0; k < valuecount; ++k) {
        const char* scanned;
        numbers[k] = scanint(line, scanned);
        // The buffer is the caller's to write; the scan only reads it.
        char* stop = const_cast<char*>(scanned);
        // A stop at an LF follows no CR: the scan passed that byte.
        if (*stop == '\n') [[likely]] {
            if constexpr (checked)
                *clean |= cleanline(line, stop, numbers[k]) << k;
            lineends[k] = low32(stop);
            line = stop + 1;
            continue;
        }
        if (*stop == '\r' && stop[1] == '\n') {
            if constexpr (checked)
                *clean |= cleanline(line, stop, numbers[k]) << k;
            lineends[k] = low32(stop + 1) + crlfbit;
            line = stop + 2;
            continue;
        }
        char* lf = otherend(line, stop, end);
        if (!lf)
            return nullptr;
        if constexpr (checked)
            *fractions |= (*stop == '.' && fractionto(stop, lf) ? cleanline(line, stop, numbers[k]) : 0) << k;
        lineends[k] = entry(p, line, lf) + low32(p);
        line = lf + 1;
    }
    std::memcpy(values, numbers, sizeof numbers);
    for (std::size_t k = 0; k < valuecount; ++k)
        ends[k + 1] = lineends[k] - low32(p);
    return line;
}

// The name and real lines are searched 8 bytes at a time. The NUL that
// stands behind the block stops a scan at its end.
std::size_t scan(char* p, std::size_t n, std::uint32_t* ends, std::int16_t* values, std::uint32_t* clean,
                 std::size_t most) {
    char* end = p + n;
    char* line = p;
    for (std::size_t g = 0; g < most; ++g, ends += grouplines, values += valuecount) {
        auto groupstart = static_cast<std::uint32_t>(line - p);
        char* lf = wholeline(line, end);
        if (!lf)
            return g;
        ends[0] = entry(p, line, lf);
        if (clean)
            clean[g] = 0;
        line = clean ? integerlines<true>(p, lf + 1, end, ends, values, clean + g, clean + most + g)
                     : integerlines<false>(p, lf + 1, end, ends, values, nullptr, nullptr);
        if (!line)
            return g;
        lf = wholeline(line, end);
        if (!lf)
            return g;
        ends[grouplines - 1] = entry(p, line, lf);
        if (!wholelines(groupstart, ends))
            return g;
        line = lf + 1;
    }
    return most;
}

void store(char* p, std::uint64_t w) {
    if constexpr (std::endian::native == std::endian::big)
        w = __builtin_bswap64(w);
    std::memcpy(p, &w, 8);
}

// keep[k + 40]: the bytes of a word that lie below k bytes from its start
// (none for k <= 0, all for k >= 8), for k up to the 43 bytes that matter.
constexpr std::size_t keepbias = 40;
constexpr auto keep = [] {
    std::array<std::uint64_t, keepbias + namesize + 2> masks{};
    for (std::size_t i = 0; i < masks.size(); ++i) {
        std::size_t k = i < keepbias ? 0 : std::min<std::size_t>(i - keepbias, 8);
        masks[i] = k == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * k)) - 1;
    }
    return masks;
}();

// The NUL bytes of a word, as the top bit of each (exact per byte, as in
// lfbits).
std::uint64_t nulbits(std::uint64_t x) {
    constexpr std::uint64_t lows = 0x7f7f7f7f7f7f7f7f;
    return ~(((x & lows) + lows) | x | lows);
}

// The name field: a NUL among the first 43 bytes (only those can shorten
// what the field keeps) looked for a word at a time, the name then ending
// the byte before it (nametext); then the field in six words, bytes 0 to
// 39 and 34 to 41, each keeping the bytes below the name's length and zero
// above it: no call, no loop over the bytes.
void namefield(const char* p, std::size_t n, char* field) {
    std::size_t limit = std::min(n, namesize) + 1; // with the line end, or byte 42
    std::size_t length = limit - 1;
    for (std::size_t i = 0; i < limit; i += 8) {
        if (std::uint64_t nuls = nulbits(littleword(p + i)) & keep[limit - i + keepbias]) {
            std::size_t at = i + static_cast<std::size_t>(std::countr_zero(nuls)) / 8;
            length = at == 0 ? 0 : at - 1;
            break;
        }
    }
    constexpr std::size_t words[] = {0, 8, 16, 24, 32, namesize - 8}; // length is at most 42 here
    for (std::size_t at : words)
        store(field + at, littleword(p + at) & keep[length + keepbias - at]);
}

} // namespace

const kernel portablekernel = {"portable", scan, namefield};
