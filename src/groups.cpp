#include "groups.h"

#include "numbers.h"

#include <cstring>

namespace {

constexpr std::size_t windowgroups = 64; // groups scanned at a time

} // namespace

std::size_t convertgroups(const kernel& k, textsource& src, output& dat, console& con, datarecord& record) {
    std::uint32_t ends[windowgroups * grouplines + 64];
    std::int16_t values[windowgroups * valuecount];
    std::size_t done = 0;
    for (;;) {
        std::span<char> bytes = ahead(src);
        char* base = bytes.data();
        std::size_t groups = k.scan(base, bytes.size(), ends, values, nullptr, windowgroups);
        std::uint32_t start = 0; // of the group's name line
        std::size_t g = 0;
        for (; g < groups && !dat.failed; ++g) {
            const std::uint32_t* group = ends + g * grouplines;
            record = {};
            k.namefield(base + start, textend(group[0]) - start, record.name);
            showcount(con);
            std::memcpy(record.values, values + g * valuecount, sizeof record.values);
            std::uint32_t realstart = nextstart(group[grouplines - 2]);
            record.realvalue = parserealpadded({base + realstart, textend(group[grouplines - 1]) - realstart});
            putrecord(dat, record);
            start = nextstart(group[grouplines - 1]);
        }
        if (g > 0) {
            // Deliver the lines taken; the last real line becomes the reader's line.
            const std::uint32_t* last = ends + g * grouplines;
            takelines(src, base + nextstart(last[-2]), base + (last[-1] & ~crlfbit));
        }
        done += g;
        if (g < windowgroups)
            return done;
    }
}
