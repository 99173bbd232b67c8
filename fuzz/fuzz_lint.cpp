// The text checker on an arbitrary text source, in memory. It must not
// crash or trip a sanitizer, and must report the same findings whatever
// the size of the blocks the text arrives in and whichever kernel takes
// the whole groups: the line-by-line check, alone, is the reference.
#include "fakeio.h"
#include "kernel.h"
#include "lint.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct outcome {
    std::string console;
    long long found;
    long long records;
    bool operator==(const outcome&) const = default;
};

outcome check(const std::string& text, std::size_t chunk, const kernel* k) {
    resetfake(text, chunk);
    textsource src = opensource(fakeio, faketext);
    output out = openoutput(fakeio, fakestdout, 1 << 16);
    lintoptions opts;
    opts.file = "t";
    opts.max = 1000;
    tally t;
    if (!lintsource(opts, k, src, out, t))
        std::abort(); // the fake never fails a read here
    flush(out);
    return {fake.console, t.found, t.records};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0)
        return 0;
    std::size_t chunk = bytes[0] < 128 ? 1 + bytes[0] % 13 : 64 + (bytes[0] - 128u) * 37;
    std::string text(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    outcome want = check(text, 1 << 20, nullptr); // every line one by one
    if (check(text, chunk, nullptr) != want)
        std::abort();
    for (const kernel* k : kernels())
        if (check(text, 1 << 20, k) != want || check(text, chunk, k) != want)
            std::abort();
    return 0;
}
