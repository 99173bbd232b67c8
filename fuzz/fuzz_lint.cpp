// The text checker on an arbitrary text source, in memory. It must not
// crash or trip a sanitizer, and must report the same findings whatever
// the size of the blocks the text arrives in: small blocks send nearly
// every group down the line-by-line path, large ones through the
// whole-group path, so the two are compared with each other.
#include "fakeio.h"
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
};

outcome check(const std::string& text, std::size_t chunk) {
    resetfake(text, chunk);
    textsource src = opensource(fakeio, faketext);
    output out = openoutput(fakeio, fakestdout, 1 << 16);
    lint l;
    l.name = "t";
    l.shown = 1000;
    l.out = &out;
    if (!lintsource(l, src))
        std::abort(); // the fake never fails a read here
    summarize(l);
    flush(out);
    return {fake.console, l.found, l.records};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0)
        return 0;
    std::size_t chunk = 1 + bytes[0] % 13;
    std::string text(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    outcome whole = check(text, 1 << 20);
    outcome pieces = check(text, chunk);
    if (whole.console != pieces.console || whole.found != pieces.found || whole.records != pieces.records)
        std::abort();
    return 0;
}
