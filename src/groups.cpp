#include "groups.h"

#include "numbers.h"

std::size_t convertgroups(const kernel& k, textsource& src, output& dat, console& con) {
    std::uint32_t ends[windowgroups * grouplines + 64];
    std::int16_t values[windowgroups * valuecount];
    std::uint32_t realstarts[windowgroups], reallengths[windowgroups];
    double reals[windowgroups];
    std::size_t done = 0;
    for (;;) {
        std::span<char> bytes = ahead(src);
        char* base = bytes.data();
        std::size_t groups = k.scan(base, bytes.size(), ends, values, nullptr, windowgroups);
        // The window's records are built in place in the data file's queue,
        // room for all of them made at once (the queue holds many windows);
        // a write that fails in making it stops the conversion here.
        char* slot = reserve(dat, groups * recordsize);
        if (dat.failed)
            return done;
        for (std::size_t g = 0; g < groups; ++g) {
            const std::uint32_t* group = ends + g * grouplines;
            realstarts[g] = nextstart(group[grouplines - 2]);
            reallengths[g] = textend(group[grouplines - 1]) - realstarts[g];
        }
        parsereals(base, realstarts, reallengths, groups, reals);
        std::uint32_t start = 0; // of the group's name line
        for (std::size_t g = 0; g < groups; ++g, slot += recordsize) {
            const std::uint32_t* group = ends + g * grouplines;
            k.namefield(base + start, textend(group[0]) - start, slot);
            encodenumbers(values + g * valuecount, reals[g], reinterpret_cast<unsigned char*>(slot + namesize));
            start = nextstart(group[grouplines - 1]);
        }
        commit(dat, slot);
        showcounts(con, groups);
        if (groups > 0) {
            // Deliver the lines taken; the last real line becomes the reader's line.
            const std::uint32_t* last = ends + groups * grouplines;
            takelines(src, base + nextstart(last[-2]), base + (last[-1] & ~crlfbit));
        }
        done += groups;
        if (groups < windowgroups)
            return done;
    }
}
