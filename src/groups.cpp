#include "groups.h"

#include "numbers.h"

#include <cstring>

namespace {

constexpr std::size_t windowgroups = 64; // groups scanned at a time

} // namespace

std::size_t convertgroups(const kernel& k, textsource& src, output& dat, console& con) {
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
            // The record is built in place in the data file's queue.
            char* slot = reserve(dat, recordsize);
            k.namefield(base + start, textend(group[0]) - start, slot);
            showcount(con);
            std::uint32_t realstart = nextstart(group[grouplines - 2]);
            double real = parserealpadded({base + realstart, textend(group[grouplines - 1]) - realstart});
            encodenumbers(values + g * valuecount, real, reinterpret_cast<unsigned char*>(slot + namesize));
            commit(dat, slot + recordsize);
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
