// The real syntax against an independent oracle: the C library's strtod,
// which rounds correctly for any number of digits, on a copy of the text in
// which every significand digit after the 21st significant one is made a
// 0. Only plain decimal forms, which both read alike, are tried. Any text
// must also read the same through the padded reading of whole groups.
#include "numbers.h"

#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// [+-] digits [. digits] [(e|E) [+-] digits], with a digit in the
// significand, and nothing else.
bool isplaindecimal(const std::string& s) {
    std::size_t i = 0, n = s.size();
    auto digits = [&] {
        std::size_t from = i;
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i;
        return i - from;
    };
    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t count = digits();
    if (i < n && s[i] == '.') {
        ++i;
        count += digits();
    }
    if (count == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == n;
}

// Digits of the significand after the 21st significant one become 0.
std::string cut(std::string s) {
    int significant = 0;
    for (char& c : s) {
        if (c == 'e' || c == 'E')
            break;
        if (!std::isdigit(static_cast<unsigned char>(c)))
            continue;
        if (significant > 0 || c != '0')
            ++significant;
        if (significant > 21)
            c = '0';
    }
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(bytes), size);
    // Any text, as a whole-group kernel hands it over: its line end, then
    // more bytes behind it. It must read as the plain reading does.
    std::string padded = text + "\n" + std::string(8, '7');
    double plain = parsereal(text);
    if (std::bit_cast<std::uint64_t>(parserealpadded({padded.data(), size})) != std::bit_cast<std::uint64_t>(plain))
        std::abort();
    if (size > 1000 || !isplaindecimal(text))
        return 0;
    double want = std::strtod(cut(text).c_str(), nullptr);
    if (std::bit_cast<std::uint64_t>(parsereal(text + "\n")) != std::bit_cast<std::uint64_t>(want) ||
        std::bit_cast<std::uint64_t>(plain) != std::bit_cast<std::uint64_t>(want))
        std::abort();
    return 0;
}
