// The whole conversion of an arbitrary text source, in memory. It must not
// crash or trip a sanitizer, must write exactly 1 + 88 x N bytes for the N
// records it counts, and every kernel, and the line reader alone, must give
// the same bytes whatever the size of the blocks the text arrives in.
#include "fakeio.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks a block size, small (1 to 13 bytes) or of a few
    // groups (64 to 4,763); the rest is the text.
    std::size_t chunk = bytes[0] < 128 ? 1 + bytes[0] % 13 : 64 + (bytes[0] - 128u) * 37;
    std::string text(reinterpret_cast<const char*>(bytes) + 1, size - 1);

    runresult want = convertfake(text, 1 << 20, nullptr); // the line reader, which defines the rules
    std::size_t records = 0;
    for (char c : want.console)
        records += c == '\r';
    if (want.status != 0 || want.data.size() != 1 + 88 * records || want.data[0] != 'a')
        std::abort();
    if (convertfake(text, chunk, nullptr) != want)
        std::abort();
    for (const kernel* k : kernels())
        if (convertfake(text, 1 << 20, k) != want || convertfake(text, chunk, k) != want)
            std::abort();
    return 0;
}
