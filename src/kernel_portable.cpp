// The portable kernel: line by line, 64-bit words.
#include "kernel.h"
#include "numbers.h"
#include "record.h"
#include "textsource.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint32_t entry(const char* p, const char* line, const char* lf) {
    bool crlf = lf > line && lf[-1] == '\r';
    return static_cast<std::uint32_t>(lf - p) | static_cast<std::uint32_t>(crlf) << 31;
}

// Each integer line is scanned from its start, and its LF looked for where
// the scan stopped, usually right at it; the name and real lines are
// searched 8 bytes at a time. The NUL that stands behind the block stops a
// scan at its end. No line is marked clean: that would cost the
// conversion a test on every line.
std::size_t scan(char* p, std::size_t n, std::uint32_t* ends, std::int16_t* values, std::uint32_t* clean,
                 std::size_t most) {
    char* end = p + n;
    char* line = p;
    for (std::size_t g = 0; g < most; ++g, ends += grouplines, values += valuecount) {
        if (clean)
            clean[g] = 0; // the checker looks at every line itself
        auto groupstart = static_cast<std::uint32_t>(line - p);
        char* lf = findwhole(line, end);
        if (!lf)
            return g;
        ends[0] = entry(p, line, lf);
        line = lf + 1;
        for (std::size_t k = 1; k <= valuecount; ++k) {
            const char* stop;
            values[k - 1] = scanint(line, stop);
            // The usual line ends right where the number stopped (a stop
            // at an LF follows no CR: the scan passed that byte). Whether
            // it is whole is seen once the group's end is known.
            if (*stop == '\n') {
                ends[k] = static_cast<std::uint32_t>(stop - p);
                line += stop - line + 1;
                continue;
            }
            if (*stop == '\r' && stop[1] == '\n') {
                ends[k] = static_cast<std::uint32_t>(stop + 1 - p) | crlfbit;
                line += stop - line + 2;
                continue;
            }
            lf = lineend(line, stop, end);
            if (!lf)
                return g;
            ends[k] = entry(p, line, lf);
            line = lf + 1;
        }
        lf = findwhole(line, end);
        if (!lf)
            return g;
        ends[grouplines - 1] = entry(p, line, lf);
        if (!wholelines(groupstart, ends))
            return g;
        line = lf + 1;
    }
    return most;
}

void namefield(const char* p, std::size_t n, char* field) {
    std::string_view name = nametext({p, n + 1}); // the text and its line end, as the line reader gives it
    std::size_t kept = std::min(name.size(), namesize);
    std::memcpy(field, name.data(), kept);
    std::memset(field + kept, 0, namesize - kept);
}

} // namespace

const kernel portablekernel = {"portable", scan, namefield};
