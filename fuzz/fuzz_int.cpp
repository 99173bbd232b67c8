// The integer syntax, both the line reading and the scan used on whole
// groups, against a plain reference: blanks, a sign, digits, the decimal
// number reduced modulo 65536.
#include "numbers.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::int16_t reference(const std::string& line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    bool negative = i < line.size() && line[i] == '-';
    if (i < line.size() && (line[i] == '-' || line[i] == '+'))
        ++i;
    long value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        value = (value * 10 + (line[i] - '0')) % 65536;
    if (negative)
        value = (65536 - value) % 65536;
    return static_cast<std::int16_t>(value >= 32768 ? value - 65536 : value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::string line(reinterpret_cast<const char*>(bytes), size);
    std::int16_t want = reference(line);
    if (parseint(line) != want)
        std::abort();
    // The scan needs a stop byte and 8 readable bytes behind it.
    std::string padded = line + std::string(9, '\n');
    const char* stop;
    if (scanint(padded.c_str(), stop) != want)
        std::abort();
    return 0;
}
