// Every kernel against the line reader, which defines the rules: the same
// data file and console text for texts made of awkward lines, read in
// blocks of many sizes (a line cut by a block's end, a CR at one block's end
// and its LF in the next).
#include "fakeio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A small generator of text sources, the same for every run.
struct textmaker {
    std::uint64_t state = 0x243f6a8885a308d3;

    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        return z ^ (z >> 31);
    }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    const std::string& pick(const std::vector<std::string>& from) { return from[below(from.size())]; }

    std::string digits(std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s += static_cast<char>('0' + below(10));
        return s;
    }

    std::string name() {
        static const std::vector<std::string> odd = {
            "", "A", std::string(42, 'x'), std::string(43, 'y'), std::string("Ab\0cd", 5), std::string("\0x", 2),
            "x\r", "\x1a", "\xe9t\xe9", std::string(1022, 'n'), std::string(1023, 'n'), std::string(1500, 'n'),
            "123", "  7", "nan",
        };
        if (below(4) == 0)
            return pick(odd);
        std::string s;
        for (std::size_t i = below(45); i > 0; --i)
            s += static_cast<char>(below(7) == 0 ? ' ' : 'a' + below(26));
        return s;
    }

    std::string integer() {
        static const std::vector<std::string> odd = {
            "", "0", "-", "+", "- 5", "--5", "+-5", "  12", "\t-7", " \t +3", "007", "00000000012", "12.5", "1e3",
            "65536", "-32768", "-32769", "32767", "99999999", "123456789", "-1234567", "+1234567", "-12345678",
            "12\r", "1\r2", std::string("\0" "5", 2), std::string("5\0" "5", 3), "x", "12 34", "\v5",
            std::string(1022, '1'), std::string(1023, '2'), "18446744073709551621",
        };
        if (below(3) == 0)
            return pick(odd);
        std::string s = below(4) == 0 ? "-" : below(8) == 0 ? "+" : "";
        return s + digits(1 + below(below(4) == 0 ? 10 : 6));
    }

    std::string real() {
        static const std::vector<std::string> odd = {
            "", "0.5", "-0", ".5", "5.", "1e5", "1e", "-.5e-1", "1.7976931348623159e308", "4.9e-324", "nan",
            "-inf", "Infinity", "1.2345678901234567e-300", "1234567890123456789012345", "  -12.5e-1", "x",
            "0x10", "1,5", "12\r",
        };
        if (below(3) == 0)
            return pick(odd);
        std::string s = digits(1 + below(9));
        if (below(2))
            s.append(".").append(digits(below(18)));
        if (below(3) == 0)
            s.append(below(2) ? "e-" : "e").append(digits(1 + below(3)));
        return s;
    }

    std::string lineend() {
        std::size_t r = below(10);
        return r < 6 ? "\n" : r < 9 ? "\r\n" : "\r\r\n";
    }

    // Mostly whole groups, now and then a line missing or extra, and an
    // ending of any kind.
    std::string text() {
        std::string s;
        bool crlf = below(2) == 0; // texts mostly keep to one line end
        auto end = [&] { return below(8) == 0 ? lineend() : crlf ? "\r\n" : "\n"; };
        // Now and then more groups than a kernel takes at a time.
        for (std::size_t g = below(5) == 0 ? 60 + below(80) : below(40); g > 0; --g) {
            s += name() + end();
            for (int k = 0; k < 18; ++k)
                if (below(200) != 0)
                    s += integer() + end();
            s += real() + end();
            if (below(100) == 0)
                s += "extra" + end();
        }
        static const std::vector<std::string> endings = {"", "", "Dangling", "Dangling\n", "\x1a", "\r", "\n\n"};
        return s + pick(endings);
    }
};

TEST(kernels, giveWhatTheLineReaderGives) {
    textmaker make;
    for (int t = 0; t < 150; ++t) {
        std::string text = make.text();
        runresult want = convertfake(text, 1 << 20, nullptr);
        ASSERT_EQ(want.status, 0);
        for (const kernel* k : kernels()) {
            for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{4093}, std::size_t{1} << 20}) {
                EXPECT_EQ(convertfake(text, chunk, k), want)
                    << k->name << " kernel, text " << t << ", blocks of " << chunk;
            }
        }
    }
}

} // namespace
