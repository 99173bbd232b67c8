// The line checks on every line of an arbitrary text: the quick way gives
// what the slow one gives, flaw for flaw (the text each quotes, what it
// reads as, bit for bit: the sign of a zero or an infinity too) and the
// same shape; what a check finds does not depend on the bytes around the
// line, which it may read (8 before it, 64 after it); given the integer's
// value as the scan reads it, or told that a line holds no NUL and no CR,
// it finds the same; and a word the driver takes the quick way holds only
// that word's flaw.
#include "checks.h"
#include "numbers.h"
#include "placedline.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool same(const flaw& a, const flaw& b) {
    return a.what == b.what && a.a == b.a && std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
           std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y) && textof(a) == textof(b);
}

bool same(const verdict& a, const verdict& b) {
    if (a.form != b.form || a.count != b.count)
        return false;
    for (int i = 0; i < a.count; ++i)
        if (!same(a.found[i], b.found[i]))
            return false;
    return true;
}

void checkline(std::string_view line) {
    placedline a(line), b(line, '9', '7');
    bool stray = line.find_first_of(std::string_view("\0\r", 2)) != std::string_view::npos;
    verdict i = checkint(a.text), r = checkreal(a.text);
    if (!same(i, checkintslowly(a.text)) || !same(i, checkint(b.text)) ||
        !same(i, checkint(a.text, nulcr::unknown, parseint(a.text))))
        std::abort();
    if (!same(r, checkrealslowly(a.text)) || !same(r, checkreal(b.text)))
        std::abort();
    if (stray)
        return;
    if (!same(i, checkint(a.text, nulcr::none)) || !same(r, checkreal(a.text, nulcr::none)))
        std::abort();
    if (isword(a.text) && (!same(i, verdict{shape::text, 1, {wordflaw(kind::nodigits, a.text)}}) ||
                           !same(r, verdict{shape::text, 1, {wordflaw(kind::nonumber, a.text)}})))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(bytes), size);
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        checkline(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return 0;
}
