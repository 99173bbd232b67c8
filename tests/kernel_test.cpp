// Every kernel against the line reader, which defines the rules: the same
// data file and console text for texts made of awkward lines, read in
// blocks of many sizes (a line cut by a block's end, a CR at one block's end
// and its LF in the next).
#include "fakeio.h"
#include "numbers.h"
#include "record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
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
            std::string(1022, '1'), std::string(1023, '2'), "18446744073709551621", "7..05", "2.5.5", "-32768.5",
            "32768.5", "-0032769.5", "5.", "-.5", " \t+0.25", "1.5e3",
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

// What a scan must give for a text: its whole groups one after another, up
// to the first that is not (a line without LF, or whose LF is not among its
// first 1023 bytes), each line end with its CR LF bit and each integer as
// the integer syntax reads its line's text.
struct scanned {
    std::size_t groups = 0;
    std::vector<std::uint32_t> ends;
    std::vector<std::int16_t> values;
};

scanned expectedscan(const std::string& text) {
    scanned want;
    std::size_t start = 0;
    for (;;) {
        std::vector<std::uint32_t> ends;
        std::vector<std::int16_t> values;
        for (std::size_t k = 0; k < grouplines; ++k) {
            std::size_t lf = text.find('\n', start);
            if (lf == std::string::npos || lf - start >= 1023)
                return want;
            bool crlf = lf > start && text[lf - 1] == '\r';
            ends.push_back(static_cast<std::uint32_t>(lf) | (crlf ? crlfbit : 0));
            if (k > 0 && k <= 18)
                values.push_back(parseint(std::string_view(text).substr(start, lf - crlf - start)));
            start = lf + 1;
        }
        ++want.groups;
        want.ends.insert(want.ends.end(), ends.begin(), ends.end());
        want.values.insert(want.values.end(), values.begin(), values.end());
    }
}

// Whether the text holds a NUL or a CR that is not part of a CR LF.
bool nulorlonecr(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\0' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            return true;
    return false;
}

// Every kernel's scan of the text, in one go, against what it must give;
// a line marked clean must be so: blanks, a sign and digits only, its value
// within -32768..32767; a line marked as a fraction the same with a point
// and digits after the integer (and never marked clean); groups said to
// hold no NUL and no CR but those of CR LF must not, and the vector
// kernels say so of every text that holds none. The bytes around the text
// are such as a careless read beyond it would trip over: digits before,
// LFs after the NUL that stands behind a block.
void expectscans(const std::string& text, const std::string& what) {
    scanned want = expectedscan(text);
    std::string block = std::string(8, '5') + text + '\0' + std::string(63, '\n');
    std::size_t most = want.groups + 1;
    for (const kernel* k : kernels()) {
        std::vector<std::uint32_t> ends(grouplines * most + 64);
        std::vector<std::int16_t> values(valuecount * most);
        std::vector<std::uint32_t> clean(2 * most + 1);
        std::size_t groups = k->scan(block.data() + 8, text.size(), ends.data(), values.data(), clean.data(), most);
        ASSERT_EQ(groups, want.groups) << k->name << " kernel, " << what;
        std::size_t taken = groups > 0 ? nextstart(want.ends[groups * grouplines - 1]) : 0;
        if (clean[2 * most] == 1) {
            EXPECT_FALSE(nulorlonecr(std::string_view(text).substr(0, taken)))
                << k->name << " kernel says there is no NUL and no lone CR, " << what;
        }
        if (std::string_view(k->name) != "portable" && !nulorlonecr(text)) {
            EXPECT_EQ(clean[2 * most], 1u) << k->name << " kernel does not tell a text without NUL and lone CR, " << what;
        }
        ends.resize(grouplines * groups);
        values.resize(valuecount * groups);
        EXPECT_EQ(ends, want.ends) << k->name << " kernel, " << what;
        EXPECT_EQ(values, want.values) << k->name << " kernel, " << what;
        for (std::size_t g = 0; g < groups; ++g) {
            for (std::size_t line = 1; line <= valuecount; ++line) {
                bool isclean = clean[g] >> (line - 1) & 1, isfraction = clean[most + g] >> (line - 1) & 1;
                if (!isclean && !isfraction)
                    continue;
                std::uint32_t start = nextstart(want.ends[g * grouplines + line - 1]);
                std::string_view t = std::string_view(text).substr(start, textend(want.ends[g * grouplines + line]) - start);
                intform form = readint(t);
                std::size_t end = form.end;
                if (isfraction && end < t.size() && t[end] == '.')
                    for (++end; end < t.size() && t[end] >= '0' && t[end] <= '9';)
                        ++end;
                bool fraction = end > form.end + 1 && end == t.size();
                EXPECT_TRUE(form.digits && !form.wrapped && (isclean ? !isfraction && form.end == t.size() : fraction))
                    << k->name << " kernel marks line " << line << " of group " << g << (isclean ? " clean" : " a fraction")
                    << ": '" << t << "', " << what;
            }
        }
    }
}

// And the whole conversion, as the fuzz target has it: every kernel against
// the line reader, in one block and in blocks of an odd size.
void expectconversions(const std::string& text, const std::string& what) {
    runresult want = convertfake(text, 1 << 20, nullptr);
    for (const kernel* k : kernels())
        for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{4093}})
            EXPECT_EQ(convertfake(text, chunk, k), want) << k->name << " kernel, blocks of " << chunk << ", " << what;
}

std::string group(const std::vector<std::string>& lines, const char* end) {
    std::string s;
    for (const std::string& line : lines)
        s += line + end;
    return s;
}

std::vector<std::string> plaingroup(std::size_t intlength) {
    std::vector<std::string> lines{"Name"};
    for (std::size_t k = 1; k <= valuecount; ++k)
        lines.push_back(std::string(intlength - 1, '0') + static_cast<char>('0' + k % 10));
    lines.push_back("0.5");
    return lines;
}

// Every byte at every position of an integer line of 1 to 8 characters,
// and so at every position of the 8 bytes that vector kernels read for it:
// on each line of a group (each lane of every step), with the other lines
// short (the group's integer lines in two 64-byte loads) or long (not), LF
// and CR LF. A text holds a group for each byte and line, the LF last, as
// the only byte that moves the groups after it.
TEST(kernels, readEveryByteAtEveryPositionOfAnIntegerLine) {
    for (const char* end : {"\n", "\r\n"})
        for (std::size_t others : {1, 7})
            for (std::string base : {"7", "-3", "+0042", " \t-123", "12345678", "-3276.8"})
                for (std::size_t at = 0; at < base.size(); ++at) {
                    std::string text;
                    for (int byte = 0; byte < 256; ++byte) {
                        char c = static_cast<char>(byte == 255 ? '\n' : byte == '\n' ? 255 : byte);
                        for (std::size_t line = 1; line <= valuecount; ++line) {
                            std::vector<std::string> lines = plaingroup(others);
                            lines[line] = base;
                            lines[line][at] = c;
                            text += group(lines, end);
                        }
                    }
                    std::string what = "'" + base + "' with each byte at " + std::to_string(at) + ", others of " +
                                       std::to_string(others) + (end[0] == '\r' ? ", CR LF" : ", LF");
                    expectscans(text, what);
                    expectconversions(text, what);
                }
}

// The same for the real line, and for the name, whose bytes the kernels
// copy into the field.
TEST(kernels, readEveryByteAtEveryPositionOfARealAndANameLine) {
    for (const char* end : {"\n", "\r\n"})
        for (std::size_t line : {std::size_t{0}, grouplines - 1}) {
            std::string base = line == 0 ? std::string(44, 'n') : "-12345.6789012345e-12";
            for (std::size_t at = 0; at < base.size(); ++at) {
                std::string text;
                for (int byte = 0; byte < 256; ++byte) {
                    std::vector<std::string> lines = plaingroup(2);
                    lines[line] = base;
                    lines[line][at] = static_cast<char>(byte == 255 ? '\n' : byte == '\n' ? 255 : byte);
                    text += group(lines, end);
                }
                std::string what = "line " + std::to_string(line) + " with each byte at " + std::to_string(at) +
                                   (end[0] == '\r' ? ", CR LF" : ", LF");
                expectscans(text, what);
                expectconversions(text, what);
            }
        }
}

// A line of 1019 to 1026 characters, around the 1023 that the line reader
// hands out in pieces, at each of the 20 positions of a group, between
// plain groups: the kernels must stop at that group exactly when one of its
// lines is not whole.
TEST(kernels, stopAtALongLineAtEachPosition) {
    for (const char* end : {"\n", "\r\n"})
        for (std::size_t length = 1019; length <= 1026; ++length)
            for (std::size_t line = 0; line < grouplines; ++line) {
                std::vector<std::string> lines = plaingroup(3);
                lines[line] = line == 0 ? std::string(length, 'n') : std::string(length - 1, line == 19 ? '1' : '0') + '7';
                std::string text = group(plaingroup(3), end) + group(lines, end) + group(plaingroup(3), end);
                std::string what = "a line of " + std::to_string(length) + " at " + std::to_string(line) +
                                   (end[0] == '\r' ? ", CR LF" : ", LF");
                expectscans(text, what);
                expectconversions(text, what);
            }
}

// Groups whose integer lines take 100 to 140 bytes, around the 120 bytes
// that two 64-byte loads hold for them, in every mix of line lengths the
// widths allow; and the last group of a text, where the loads would reach
// past the bytes a scan may read, or the text ends in a group cut short.
TEST(kernels, readGroupsAroundTheWidthOfTwoLoads) {
    textmaker make;
    for (const char* end : {"\n", "\r\n"})
        for (std::size_t width = 100; width <= 140; ++width) {
            std::string text;
            for (int g = 0; g < 40; ++g) {
                std::vector<std::string> lines = plaingroup(1);
                // Lengths of 1 to 8 summing to what the width leaves of the line ends.
                std::vector<std::size_t> lengths(valuecount, 1);
                for (std::size_t extra = width - (valuecount - 1) * std::string_view(end).size() - valuecount; extra > 0;) {
                    std::size_t& length = lengths[make.below(valuecount)];
                    if (length < 8) {
                        ++length;
                        --extra;
                    }
                }
                for (std::size_t k = 1; k <= valuecount; ++k) {
                    lines[k] = make.digits(lengths[k - 1]);
                    if (make.below(3) == 0)
                        lines[k][0] = '-';
                }
                text += group(lines, end);
                std::string what = "integer lines of " + std::to_string(width) + " bytes, group " + std::to_string(g);
                expectscans(text, what);
                // Without its last LF the group is cut short, and LFs behind the text must not end it.
                expectscans(text.substr(0, text.size() - 1), what + " without its last LF");
            }
            expectconversions(text, "integer lines of " + std::to_string(width) + " bytes");
        }
}

// The generated awkward texts straight through each scan, for what the
// conversion does not show: the line ends and the lines marked clean. A
// scan stops at the first group it cannot take, so it starts again every
// few lines, in step with the groups or not.
TEST(kernels, scanGeneratedTextsAsTheLineSyntaxReadsThem) {
    textmaker make;
    for (int t = 0; t < 100; ++t) {
        std::string text = make.text();
        std::size_t line = 0;
        for (std::size_t start = 0; start < text.size(); start = text.find('\n', start) + 1, ++line) {
            if (line % 7 == 0)
                expectscans(text.substr(start, 4000), "text " + std::to_string(t) + " from byte " + std::to_string(start));
            if (text.find('\n', start) == std::string::npos)
                break;
        }
    }
}

} // namespace
