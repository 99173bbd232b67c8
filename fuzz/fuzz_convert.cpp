// The whole conversion of an arbitrary text source, in memory. It must not
// crash or trip a sanitizer, must write exactly 1 + 88 x N bytes for the N
// records it counts, and must give the same bytes whatever the size of the
// blocks the text arrives in.
#include "fakeio.h"
#include "run.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct outcome {
    int status;
    std::string data, console;
};

outcome convert(const std::string& text, std::size_t chunk) {
    resetfake(text, chunk);
    int status = run(fakeio);
    return {status, fake.data, fake.console};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks a small block size; the rest is the text.
    std::size_t chunk = 1 + bytes[0] % 13;
    std::string text(reinterpret_cast<const char*>(bytes) + 1, size - 1);

    outcome whole = convert(text, 1 << 20);
    outcome pieces = convert(text, chunk);
    std::size_t records = 0;
    for (char c : whole.console)
        records += c == '\r';
    if (whole.status != 0 || whole.data.size() != 1 + 88 * records || whole.data[0] != 'a')
        std::abort();
    if (pieces.status != whole.status || pieces.data != whole.data || pieces.console != whole.console)
        std::abort();
    return 0;
}
