#include "numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct intcase {
    std::string line;
    std::int16_t value;
};

const intcase intcases[] = {
    {"\n", 0},
    {"   \n", 0},
    {"\v5\n", 0},
    {"\f5\n", 0},
    {"\r5\n", 0},
    {"  \t-12xyz\n", -12},
    {"+5\n", 5},
    {"-\n", 0},
    {"--5\n", 0},
    {"+-5\n", 0},
    {"- 5\n", 0},
    {"007\n", 7},
    {"12.9\n", 12},
    {"1e3\n", 1},
    {"1,000\n", 1},
    {"0x1F\n", 0},
    {"-0\n", 0},
    {"12\r\n", 12},
    {"32767\n", 32767},
    {"32768\n", -32768},
    {"-32768\n", -32768},
    {"-32769\n", 32767},
    {"65535\n", -1},
    {"65536\n", 0},
    {"70000\n", 4464},
    {"4294967296\n", 0},
    {"18446744073709551621\n", 5}, // 2^64 + 5: wraps, never saturates
    // A sign with 7, 8 and 9 digits after it: the scan's first word ends
    // inside the number or just past it.
    {"-1234567\n", 10617},
    {"+12345678\n", 24910},
    {"-123456789\n", 13035},
    {"  +99999999\n", -7937},
    {"\t-0000000065535\n", 1},
    {"\xa0" "5\n", 0},
};

TEST(parseint, readsBlanksSignDigitsAndWraps) {
    for (const intcase& c : intcases)
        EXPECT_EQ(parseint(c.line), c.value) << '"' << c.line << '"';
}

TEST(parseint, stopsAtTheEndOfTheView) {
    EXPECT_EQ(parseint(std::string_view("123", 2)), 12);
}

// Found by fuzzing: views longer than the line buffer lost their tail.
TEST(parseint, readsEveryDigitOfALongView) {
    EXPECT_EQ(parseint(std::string(1100, '0') + "7"), 7);
}

// Leading zeros were counted as digits of the value, so a 5 written with
// twenty of them was said to wrap.
TEST(readint, regressionLeadingZerosSaidToWrap) {
    struct {
        const char* line;
        bool wrapped;
    } cases[] = {
        {"000000000000000000005", false}, {"-00000000000000000000000000000032768", false},
        {"0032767", false},               {"0032768", true},
        {"-0032769", true},               {"000100000", true},
        {"18446744073709551621", true},   {"0000000000000000000000000000000", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readint(c.line).wrapped, c.wrapped) << c.line;
}

// The scan behind whole groups, on the same table (padded as it needs).
TEST(scanint, readsLikeParseint) {
    for (const intcase& c : intcases) {
        std::string padded = c.line + std::string(9, '\n');
        const char* stop;
        EXPECT_EQ(scanint(padded.c_str(), stop), c.value) << '"' << c.line << '"';
    }
}

// Every count of leading digits, 0 to 8, before each byte next to the
// digits and others that stop them, with the largest digits (the lanes of
// the combination at their fullest) and mixed ones; both readings (the
// word's modulo 2^16).
TEST(eightdigits, readsEveryCountOfLeadingDigits) {
    const std::string runs[] = {"99999999", "00000000", "12345678", "90817263"};
    const char stops[] = {'\n', '\r', '/', ':', '.', ' ', '\0', '\x80', '\xff'};
    for (const std::string& run : runs)
        for (std::size_t k = 0; k <= 8; ++k)
            for (char stop : stops) {
                std::string bytes = run.substr(0, k) + stop + "9999999";
                std::uint64_t want = k == 0 ? 0 : std::stoull(run.substr(0, k));
                std::uint16_t wordvalue = 99;
                std::uint64_t value = 99;
                EXPECT_EQ(eightdigits(bytes.data(), value), static_cast<int>(k)) << bytes;
                EXPECT_EQ(value, want) << bytes;
                EXPECT_EQ(worddigits(littleword(bytes.data()), wordvalue), static_cast<int>(k)) << bytes;
                EXPECT_EQ(wordvalue, want % 65536) << bytes;
            }
}

struct realcase {
    std::string line;
    std::uint64_t bits;
};

constexpr std::uint64_t pluszero = 0, minuszero = 0x8000000000000000;
constexpr std::uint64_t plusinf = 0x7FF0000000000000, minusinf = 0xFFF0000000000000;
constexpr std::uint64_t thenan = 0xFFF8000000000000;
constexpr std::uint64_t one = 0x3FF0000000000000;
const std::string elevennines = "99999999999";

const realcase realcases[] = {
    // No number: positive zero, whatever the sign.
    {"\n", pluszero}, {" \t\v\f\r\n", pluszero}, {".\n", pluszero}, {"-\n", pluszero},
    {"- 5\n", pluszero}, {"e5\n", pluszero}, {".e5\n", pluszero}, {"x\n", pluszero},
    {"-x\n", pluszero}, {"\xa0" "5\n", pluszero}, {"\x80\n", pluszero},
    // Signed zero.
    {"-0\n", minuszero}, {"-0.0\n", minuszero}, {"-.0\n", minuszero}, {"-00\n", minuszero},
    {"-0e7\n", minuszero}, {"0\n", pluszero}, {"+0\n", pluszero},
    {"0e" + elevennines + "\n", pluszero}, {"-0e-" + elevennines + "\n", minuszero},
    // Forms of the significand and the exponent.
    {"5.\n", 0x4014000000000000}, {".5\n", 0x3FE0000000000000},
    {"-.5e-1\n", 0xBFA999999999999A}, {"  +12.5e-1\n", 0x3FF4000000000000},
    {"1.5E+3\n", 0x4097700000000000}, {"1E5\n", 0x40F86A0000000000},
    {"1e+05\n", 0x40F86A0000000000}, {"0.1\n", 0x3FB999999999999A},
    {"\v 2.5\n", 0x4004000000000000}, {"12\r\r\n", 0x4028000000000000},
    // Incomplete or foreign parts end the number.
    {"1e\n", one}, {"1e+\n", one}, {"1e-x\n", one}, {"1d5\n", one},
    {"5e5e5\n", 0x411E848000000000}, {"1.2.3\n", 0x3FF3333333333333}, {"1,5\n", one},
    {"0x10\n", pluszero},
    // Ties to even.
    {"9007199254740993\n", 0x4340000000000000}, {"9007199254740995\n", 0x4340000000000002},
    {"9007199254740997\n", 0x4340000000000002}, {"4503599627370496.5\n", 0x4330000000000000},
    {"4503599627370497.5\n", 0x4330000000000002},
    // Only 21 significant digits count: the midpoint 1 + 2^-53 cut short.
    {"1.000000000000000111022302462515654042363166809082031251\n", one},
    {"123456789012345678901999\n", 0x44BA249B1F10A06D}, // = 1.23456789012345678901e23
    // Leading zeros are not significant.
    {std::string(27, '0') + "1\n", one},
    {"0." + std::string(29, '0') + "1234\n", 0x39B9074B58C7CACA},
    // The top of the range.
    {"1.7976931348623157e308\n", 0x7FEFFFFFFFFFFFFF}, {"1.7976931348623158e308\n", 0x7FEFFFFFFFFFFFFF},
    {"1.7976931348623159e308\n", plusinf}, {"1e309\n", plusinf},
    {"1e" + elevennines + "\n", plusinf}, {"-1e400\n", minusinf}, {"123e2147483647\n", plusinf},
    // The bottom of the range, with gradual underflow.
    {"2.2250738585072014e-308\n", 0x0010000000000000},
    {"4.9406564584124654e-324\n", 1}, {"3e-324\n", 1}, {"2.4703282292062328e-324\n", 1},
    {"-3e-324\n", 0x8000000000000001}, {"2.4703282292062327e-324\n", pluszero},
    {"1e-324\n", pluszero}, {"1e-400\n", pluszero}, {"1e-" + elevennines + "\n", pluszero},
    {"-1e-400\n", minuszero}, {"0.5e-2147483647\n", pluszero},
    // Up to 19 significant digits read in integers, leading zeros not
    // counted, over the whole range: ties, the carry into the next power of
    // two, both ends of the range and subnormals.
    {"0.000848350696766815\n", 0x3F4BCC7B3FC3743B}, {"0.00084835069676681502\n", 0x3F4BCC7B3FC3743B},
    {"-0.000000000000000000001234567890123456789\n", 0xBB97520105BBFFFB},
    {"000000000000000000000000.1e1\n", one}, {"123456789012345678e-10\n", 0x41678C29DCD6E9E0},
    {"1234567890123456789e-300\n", 0x0566F2A2783EA003}, {"9999999999999999999e288\n", 0x7FAC7B1F3CAC7433},
    {"7.2057594037927933e16\n", 0x4370000000000000}, {"1.8014398509481985e16\n", 0x4350000000000000},
    {"1.797693134862315708e308\n", 0x7FEFFFFFFFFFFFFF}, {"1.797693134862315808e308\n", plusinf},
    {"2.225073858507201136e-308\n", 0x000FFFFFFFFFFFFF}, {"9.5e-323\n", 0x0000000000000013},
    {"4.940656458412465442e-324\n", 1}, {"0.30000000000000004\n", 0x3FD3333333333334},
    {"-6.02214076e23\n", 0xC4DFE185CA57C517}, {"4.900090E-154\n", 0x201A47A011E8F9EB},
    // The words.
    {"inf\n", plusinf}, {"INF\n", plusinf}, {"Infinity\n", plusinf}, {"+infinity\n", plusinf},
    {"infinit\n", plusinf}, {"-inf\n", minusinf}, {"-INFINITY\n", minusinf}, {"in\n", pluszero},
    {"nan\n", thenan}, {"NaN\n", thenan}, {"+nan\n", thenan}, {"-nan\n", thenan},
    {"nan(abc_1)\n", thenan},
};

TEST(parsereal, followsTheRealSyntax) {
    for (const realcase& c : realcases)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(parsereal(c.line)), c.bits) << '"' << c.line << '"';
}

TEST(parsereal, stopsAtTheEndOfTheView) {
    EXPECT_EQ(parsereal(std::string_view("1.5e3", 4)), 1.5);
    EXPECT_EQ(parsereal(std::string_view("1.5e3", 3)), 1.5);
    EXPECT_EQ(parsereal(std::string_view("inf", 2)), 0.0);
}

// Read many at once, in order of their shape, each real still lands in its
// own place: the cases above, their lines one after another as in a text
// source, in batches that mix every shape and length.
TEST(parsereals, giveEachLineItsOwnReading) {
    std::string text;
    std::vector<std::uint32_t> starts, lengths;
    std::vector<std::uint64_t> want;
    for (int round = 0; round < 3; ++round) // more lines than one batch holds
        for (const realcase& c : realcases) {
            starts.push_back(static_cast<std::uint32_t>(text.size()));
            lengths.push_back(static_cast<std::uint32_t>(c.line.size() - 1)); // the text, without its line end
            want.push_back(c.bits);
            text += c.line;
        }
    text += std::string(64, '7');
    std::vector<double> got(want.size());
    for (std::size_t i = 0; i < want.size(); i += realbatch)
        parsereals(text.data(), starts.data() + i, lengths.data() + i, std::min(realbatch, want.size() - i),
                   got.data() + i);
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got[i]), want[i]) << text.substr(starts[i], lengths[i]);
}

// Random doubles written with 1 to 19 significant digits, and the points
// halfway between two neighbouring doubles written with 17 to 21 digits
// and one digit either side of them, against the C library's strtod (which
// rounds correctly; the strings have at most 21 significant digits, so no
// cut applies), in the line reading and the padded one.
TEST(parsereal, matchesStrtodOnRandomAndNearHalfwayStrings) {
    std::uint64_t state = 0x0123456789abcdef;
    auto next = [&state] {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        return z ^ (z >> 31);
    };
    int wrong = 0;
    auto expect = [&wrong](const std::string& text) {
        std::uint64_t want = std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr));
        std::string padded = text + "\n" + std::string(8, '7');
        std::uint64_t line = std::bit_cast<std::uint64_t>(parsereal(text));
        std::uint64_t fast = std::bit_cast<std::uint64_t>(parserealpadded({padded.data(), text.size()}));
        if ((line != want || fast != want) && ++wrong <= 20)
            ADD_FAILURE() << text << " gives " << std::hex << line << " and " << fast << ", not " << want;
    };
    char text[80];
    for (int i = 0; i < 100000; ++i) {
        double x = std::bit_cast<double>(next() & 0x7fef'ffff'ffff'ffff); // finite, positive
        std::snprintf(text, sizeof text, "%.*e", static_cast<int>(next() % 19), x);
        expect(text);
        // long double holds the 54 bits of the midpoint of two normal doubles exactly.
        long double half = (static_cast<long double>(x) + std::nextafter(x, 2 * x)) / 2;
        std::snprintf(text, sizeof text, "%.*Le", 16 + static_cast<int>(next() % 5), half);
        expect(text);
        std::string s = text;
        char& last = s[s.find('e') - 1];
        if (last < '9') {
            ++last;
            expect(s);
            --last;
        }
        if (last > '0') {
            --last;
            expect(s);
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The public corpus of hard decimal strings in tests/data, with the bits
// this converter's rules give for them.
TEST(parsereal, matchesTheCorpus) {
    std::ifstream corpus(VZCONV_CORPUS);
    ASSERT_TRUE(corpus) << "no corpus at " << VZCONV_CORPUS;
    std::string line;
    int checked = 0, wrong = 0;
    while (std::getline(corpus, line)) {
        std::uint64_t bits = std::stoull(line.substr(0, 16), nullptr, 16);
        std::string text = line.substr(17) + "\n";
        std::uint64_t got = std::bit_cast<std::uint64_t>(parsereal(text));
        ++checked;
        if (got != bits && ++wrong <= 20)
            ADD_FAILURE() << text << " gives " << std::hex << got << ", not " << bits;
    }
    EXPECT_EQ(wrong, 0) << "of " << checked;
    EXPECT_GT(checked, 0);
}

} // namespace
