// The text checker on an arbitrary text source, in memory. It must not
// crash or trip a sanitizer, and must report the same findings whatever
// the size of the blocks the text arrives in and whichever kernel takes
// the whole groups: the line-by-line check, alone, is the reference. Its
// JSON form must print them in line order, later shifts among them.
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

outcome check(const std::string& text, std::size_t chunk, const kernel* k, form how = form::text) {
    resetfake(text, chunk);
    textsource src = opensource(fakeio, faketext);
    output out = openoutput(fakeio, fakestdout, 1 << 16);
    lintoptions opts;
    opts.file = "t";
    opts.max = 1000;
    opts.how = how;
    tally t;
    if (!lintsource(opts, k, src, out, t))
        std::abort(); // the fake never fails a read here
    flush(out);
    return {fake.console, t.found, t.records};
}

// Whether the "line" of each JSON object is at least that of the one
// before (a quote in a message is escaped, so the key is found only as a key).
bool inorder(const std::string& json) {
    long long last = 0;
    for (std::size_t at = json.find("\"line\":"); at != std::string::npos; at = json.find("\"line\":", at + 1)) {
        long long line = std::strtoll(json.c_str() + at + 7, nullptr, 10);
        if (line < last)
            return false;
        last = line;
    }
    return true;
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
    if (!inorder(check(text, chunk, kernels().front(), form::json).console))
        std::abort();
    return 0;
}
