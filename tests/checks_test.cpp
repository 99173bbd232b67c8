// The line checks, one line at a time: what each finds and the shape it
// gives, and the quick way (from the classes of the bytes) against the
// slow one on many short lines.
#include "checks.h"
#include "classify.h"
#include "message.h"
#include "placedline.h"
#include "report.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Flattens a verdict into one string: the shape, then each flaw in the order it was found, with
// its text in brackets and its value after "=". Comparing two such strings therefore compares
// count, order, kinds and texts at once. The line "40000" gives "wide wraps[40000]=-25536".
std::string shown(const verdict& v) {
    // Indexed by the number of v.form, so the words must stand in the order of the enumerators of
    // shape.
    static const char* shapes[] = {"integer", "wide", "number", "text"};
    std::string out = shapes[static_cast<int>(v.form)];
    for (int i = 0; i < v.count; ++i) {
        const flaw& f = v.found[i];
        out += " " + std::string(kindnames[static_cast<std::size_t>(f.what)]);
        if (f.size > 0)
            out += "[" + std::string(textof(f)) + "]";
        // Only these kinds print f.a. A text-after flaw with a zero value prints no "=", so
        // "-0.12345678901234567" shows just the text. The real check's value is in f.x, which is
        // not printed here and has to be compared on its own.
        if (f.what == kind::wraps || f.what == kind::longname || (f.what == kind::textafter && f.a != 0))
            out += "=" + std::to_string(f.a);
    }
    return out;
}

// A flaw holds its text as a pointer and a size, so the verdict is turned into a string while the
// placed line is still alive. Returning the verdict itself would let it outlive the line.
std::string checkedint(const std::string& t) {
    placedline l(t);
    return shown(checkint(l.text));
}

std::string checkedreal(const std::string& t) {
    placedline l(t);
    return shown(checkreal(l.text));
}

// Values wrap to 16 bits: 40000 - 65536 = -25536, and 99999 - 131072 = -31073. The shape is judged
// on the line as a real number too, so "12.5" is a number though the integer stops at 12. Only
// space and tab may lead an integer: "\v5" has no digits here, yet is a number. A NUL ends the
// text, so "xy" after it is no flaw, while a CR does not.
TEST(checks, integerLines) {
    struct {
        std::string text, found;
    } cases[] = {
        {"123", "integer"},
        {"-0", "integer"},
        {"  \t+7", "integer"},
        {"12 ", "integer"},
        {"000000000000000000005", "integer"}, // leading zeros count for nothing
        {"40000", "wide wraps[40000]=-25536"},
        {"  -40000", "wide wraps[-40000]=25536"},
        {"12345678901234567890123456789012345", "wide wraps[12345678901234567890123456789012345]=-8327"},
        {"12.5", "number text-after[.5]=12"},
        {"99999.5", "number wraps[99999]=-31073 text-after[.5]=-31073"},
        {"7E-1", "number text-after[E-1]=7"},
        {"-0.12345678901234567", "number text-after[.12345678901234567]"},
        {"12 kg", "text text-after[ kg]=12"},
        {"1e", "text text-after[e]=1"},
        {"x", "text no-digits[x]"},
        {"", "text no-digits"},
        {"  ", "text no-digits"},
        {"- 5", "text no-digits[- 5]"},
        {"--5", "text no-digits[--5]"},
        {"\v5", "number no-digits[\v5]"},
        {".5", "number no-digits[.5]"},
        {"inf", "number no-digits[inf]"},
        {"n/a", "text no-digits[n/a]"},
        {"5\r", "integer lone-cr"},
        {"5\ry", "text lone-cr text-after[\ry]=5"},
        {std::string("12\0xy", 5), "integer nul"},
        {std::string("\0", 1), "text nul no-digits"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkedint(c.text), c.found) << c.text;
}

// The limits are met from just outside: 1.7976931348623159e308 rounds past the largest double, and
// 2.4703282292062327e-324 lies just under half the smallest one, so it rounds to zero. "0e-999" is
// a true zero and no underflow. An exponent without digits is left as text after the number, and
// so is the "x10" of "0x10".
TEST(checks, realLines) {
    // The first literal is exactly 1 + 2^-53, halfway between 1 and the next double, a tie that
    // rounds to the even 1.0. The extra "1" at the end lifts it above the tie, so all digits
    // together round up to 1.0000000000000002.
    const std::string midpoint = "1.00000000000000011102230246251565404236316680908203125" "1";
    struct {
        std::string text, found;
    } cases[] = {
        {"0.5", "number"},
        {"-0", "integer"},
        {" 12", "integer"},
        {"\v12", "number"},
        {"1e5", "number"},
        {"-1.2345678901234567e-123", "number"},
        {"4.900090E-154", "number"},
        {"0.000848350696766815", "number"},
        {"inf", "number"},
        {"-Infinity", "number"},
        {"nan(abc_1)", "number"},
        {"1e999", "number overflow"},
        {"1.7976931348623159e308", "number overflow"},
        {"-1e-400", "number underflow"},
        {"2.4703282292062327e-324", "number underflow"},
        {"0e-999", "number"},
        {midpoint, "number digits-cut"},
        {"1000000000000000000000", "wide"},
        {"2.5 kg", "text text-after[ kg]"},
        {"1.2.3", "text text-after[.3]"},
        {"1e+", "text text-after[e+]"},
        {"abc", "text no-number[abc]"},
        {"- 5", "text no-number[- 5]"},
        {".", "text no-number[.]"},
        {"", "text no-number"},
        {"1,5", "text text-after[,5]"},
        {"0x10", "text text-after[x10]"},
        {"12\r", "integer lone-cr"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkedreal(c.text), c.found) << c.text;
    // The values a flaw's message needs: what the number reads as.
    placedline cut(midpoint);
    verdict v = checkreal(cut.text);
    // Must stop the test on failure, since found[0] means nothing without a flaw.
    ASSERT_EQ(v.count, 1);
    // x is the value with the digits cut, y the value all the digits give.
    EXPECT_EQ(v.found[0].x, 1.0);
    EXPECT_EQ(v.found[0].y, 1.0000000000000002);
    placedline after("2.5 kg");
    // The number before the text is kept in x, which the table above cannot show.
    EXPECT_EQ(checkreal(after.text).found[0].x, 2.5);
}

// A name may have any shape, so "12" or "1.5" is reported by its shape alone and not as a flaw. 42
// bytes pass and 50 are too long. The byte order mark counts only on the first line; elsewhere the
// same bytes are plain text.
TEST(checks, nameLines) {
    struct {
        std::string text;
        bool lf, first;
        std::string found;
    } cases[] = {
        {"Record 0", true, true, "text"},
        {"12", true, false, "integer"},
        {"1.5", true, false, "number"},
        {"inf", true, false, "number"},
        {"12 Main St", true, false, "text"},
        {std::string(42, 'N'), true, false, "text"},
        {std::string(50, 'N'), true, false, "text long-name=50"},
        {std::string(1023, 'N'), false, false, "text long-name=1022"}, // a piece: its last character is lost
        {std::string("Ab\0cd", 5), true, false, "text nul"},
        {"\xef\xbb\xbfRecord 0", true, true, "text bom"},
        {"\xef\xbb\xbfRecord 0", true, false, "text"},
        {"Ab\rcd", true, false, "text lone-cr"},
    };
    for (const auto& c : cases) {
        placedline l(c.text);
        EXPECT_EQ(shown(checkname(l.text, c.lf, c.first)), c.found) << c.text;
    }
}

// Short lines of the bytes that numbers are made of, and of those that
// break them: the quick checks give what the slow ones give, whether they
// read the integer's value themselves or are given it as the scan reads it.
TEST(checks, quickAgreesWithSlow) {
    // 0 and 9 stand four times each, so they are drawn more often than the other digits.
    const std::string alphabet = "0123456789000999-+.eE \t\v\r\0xin,";
    // A fixed seed gives the same lines on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int i = 0; i < 200000; ++i) {
        std::string t;
        // The length is drawn once, from 0 to 32, so empty lines are tried too.
        for (std::size_t n = random() % 33; n > 0; --n)
            t += alphabet[random() % alphabet.size()];
        placedline l(t);
        ASSERT_EQ(shown(checkint(l.text)), shown(checkintslowly(l.text))) << "int: " << t;
        ASSERT_EQ(shown(checkint(l.text, nulcr::unknown, parseint(l.text))), shown(checkintslowly(l.text)))
            << "int, its value given: " << t;
        ASSERT_EQ(shown(checkreal(l.text)), shown(checkrealslowly(l.text))) << "real: " << t;
    }
}

// Numbers near and beyond the range of a double: the quick check, which
// tells those beyond it for certain by their digits, gives the slow one's
// flaws and the very values they read as (the sign of zero and infinity
// too).
TEST(checks, quickAgreesWithSlowBeyondTheRange) {
    const char* significands[] = {"1", "9", "17", "0.001", "000123", ".5", "5.", "0", "0.0", "12.34", "00.0009"};
    // The exponent alone does not settle the range: "0.001e310" is 1e307 and fits, "17e308" does
    // not, "000123e306" fits but "000123e307" does not, and a zero significand stays zero with any
    // exponent.
    const char* exponents[] = {"e305", "e306", "e307", "e308", "e309", "e310", "e400",  "e9999", "E+308",
                               "e-320", "e-321", "e-322", "e-323", "e-324", "e-325", "e-326", "e-400", "e-9999"};
    for (const char* sign : {"", "-", "+", " -", "\t"})
        for (const char* m : significands)
            for (const char* x : exponents)
                for (const char* tail : {"", " ", " x", "kg"}) {
                    std::string t = std::string(sign) + m + x + tail;
                    placedline l(t);
                    verdict quick = checkreal(l.text), slow = checkrealslowly(l.text);
                    ASSERT_EQ(shown(quick), shown(slow)) << t;
                    // The strings were equal, so both verdicts have the same count and
                    // slow.found[i] is there for each i. Bits are compared because == takes 0.0
                    // and -0.0 as equal.
                    for (int i = 0; i < quick.count; ++i)
                        ASSERT_EQ(std::bit_cast<std::uint64_t>(quick.found[i].x),
                                  std::bit_cast<std::uint64_t>(slow.found[i].x))
                            << t;
                }
}

// The driver's quick way with words: every line that isword takes is one
// that both checks find only wordflaw in, and shape text.
TEST(checks, wordsTheQuickWay) {
    // With the right first byte these tails spell both words and numbers: "i" and "nf" give "inf",
    // "n" and "an" give "nan", "n" and "/a" give "n/a".
    const char* tails[] = {"", "x", "/a", "ULL", "one", "a", "n", "f", "an", "nf", "12", " 3 ", "e5\t", "  "};
    for (int c = 1; c < 256; ++c) {
        for (const char* tail : tails) {
            std::string t = std::string(1, static_cast<char>(c)) + tail;
            // A CR would add a flaw of its own, and the verdict expected below has just one. The
            // length 2 is given so that the NUL belongs to the set.
            if (t.find_first_of(std::string("\r\0", 2)) != std::string::npos)
                continue;
            placedline l(t);
            // Only the lines isword takes are held to the promise; it may refuse a word, which
            // then proves nothing here.
            if (!isword(l.text))
                continue;
            verdict expect{shape::text, 1, {wordflaw(kind::nodigits, l.text)}};
            ASSERT_EQ(shown(checkint(l.text)), shown(expect)) << t;
            // The same line and shape, but the real check names the flaw differently.
            expect.found[0] = wordflaw(kind::nonumber, l.text);
            ASSERT_EQ(shown(checkreal(l.text)), shown(expect)) << t;
        }
    }
    // Without these the loop above would also pass if isword refused everything.
    for (const char* t : {"x", "n/a", "NULL", "None", "ice", "id", "Nbsp", "N"})
        EXPECT_TRUE(isword(placedline(t).text)) << t;
    // "in" and "na" are refused although they are no numbers: a refusal is allowed for a word,
    // while taking "inf" or "nan" would be wrong.
    for (const char* t : {"inf", "INFINITY", "in", "nan", "NaN", "na", "1x", " x", "-x", ".x", ""})
        EXPECT_FALSE(isword(placedline(t).text)) << t;
}

TEST(checks, classesAreTheSameEitherWay) {
    std::mt19937 random(3);
    for (int i = 0; i < 20000; ++i) {
        char bytes[32];
        // About one byte in four comes from the nine that matter to the classes, the NUL at index
        // 8 included; the rest are random.
        for (char& b : bytes)
            b = static_cast<char>(random() % 4 == 0 ? "0\t\n\r \v9.\0"[random() % 9] : random());
        linebits a = classifywords(bytes);
#if defined(__SSE2__)
        linebits b = classifysse2(bytes);
        ASSERT_EQ(a.digit, b.digit);
        ASSERT_EQ(a.blank, b.blank);
        ASSERT_EQ(a.space, b.space);
        ASSERT_EQ(a.stray, b.stray);
#endif
        // Bit k of each mask stands for bytes[k], lowest bit first. The classes overlap: a tab is
        // both blank and space, a CR both space and stray.
        for (int k = 0; k < 32; ++k) {
            auto c = static_cast<unsigned char>(bytes[k]);
            ASSERT_EQ(a.digit >> k & 1, c >= '0' && c <= '9');
            ASSERT_EQ(a.blank >> k & 1, c == ' ' || c == '\t');
            ASSERT_EQ(a.space >> k & 1, c == ' ' || (c >= '\t' && c <= '\r'));
            ASSERT_EQ(a.stray >> k & 1, c == 0 || c == '\r');
        }
    }
}

// NUL and CR found in texts of every length up to three steps, one at
// every position or none, and never in the bytes just past the text.
TEST(checks, nulAndCrAtEveryPlace) {
    for (std::size_t n = 0; n <= 200; ++n) {
        for (std::size_t at = 0; at <= n; ++at) {
            for (char c : {'\0', '\r'}) {
                // The text starts 8 bytes into the string and has 64 bytes after it, so a step
                // that reads past the end of the text stays inside the string.
                std::string bytes(8 + n + 64, 'x');
                bytes[8 + n] = '\r'; // past the text: never counted
                bytes[8 + n + 1] = '\0';
                if (at < n)
                    bytes[8 + at] = c;
                const char* p = bytes.data() + 8;
                // NUL is bit 1 and CR is bit 2; at == n stands for a text with neither.
                unsigned expect = at == n ? 0 : c == '\0' ? 1 : 2;
                ASSERT_EQ(nulcrwords(p, n), expect) << n << " " << at;
#if defined(__SSE2__)
                ASSERT_EQ(nulcrsse2(p, n), expect) << n << " " << at;
#endif
            }
        }
    }
    // The NUL is at 70 and the CR at 141, the last byte of the 142 given, so a search that stopped
    // at its first find would give 1 and not 3.
    std::string both = std::string(70, 'x') + '\0' + std::string(70, 'x') + '\r' + std::string(64, 'x');
    EXPECT_EQ(nulorcr(both.data(), 142), 3u); // a NUL in one step and a CR in a later one
}

// Plain runs of every length, ended by each kind of byte that ends them,
// at every place: both ways find the same end, and both copies copy it.
TEST(messages, plainRunsEitherWay) {
    for (std::size_t n = 0; n <= 70; ++n) {
        for (std::size_t at = 0; at <= n; ++at) {
            for (char c : {'"', '\\', '\0', '\x1f', '\x7f', '\x80', '\xff'}) {
                std::string text(n, 'a');
                for (std::size_t i = 0; i < n; ++i)
                    text[i] = static_cast<char>('a' + i % 26); // each byte told from its neighbours
                if (at < n)
                    text[at] = c;
                // When at == n no byte ends the run, and the answer is the whole length.
                ASSERT_EQ(plainwords(text), at) << n << " " << at;
#if defined(__SSE2__)
                ASSERT_EQ(plainsse2(text), at) << n << " " << at;
#endif
                // The copies are tried only on texts of 16 bytes or more.
                if (n < 16)
                    continue;
                // Copied from each place before the byte: the run, and its
                // bytes, within the room the copy may write.
                for (std::size_t from = 0; from <= at; ++from) {
                    // An ASSERT in here leaves only the lambda, so the loops go on after a
                    // failure.
                    auto copies = [&](auto copy, const char* how) {
                        // The room is what is left of the text plus 16 bytes, as a copy may write
                        // beyond the run it reports. Only the first run bytes are compared; what
                        // follows them is not looked at.
                        std::string out(n - from + 16, '#');
                        std::size_t run = copy(out.data(), text, from);
                        ASSERT_EQ(run, at - from) << how << " " << n << " " << at << " " << from;
                        ASSERT_EQ(out.substr(0, run), text.substr(from, run)) << how;
                    };
                    copies(plaincopywords, "words");
#if defined(__SSE2__)
                    copies(plaincopysse2, "sse2");
#endif
                }
            }
        }
    }
}

// flawmessage fills the buffer and returns the length, which is taken as it is; no closing NUL is
// needed.
std::string message(const flaw& f, int field) {
    char text[messagesize];
    return {text, flawmessage(f, field, text)};
}

// Invisible characters are written as escapes and named, visible ones such as "ö" stay, and bytes
// that are no valid UTF-8 appear as \x. Literals are split after an escape, as in "\xc2\xa0" "12",
// because \x would take the digits that follow as its own.
TEST(messages, sayWhatCannotBeSeen) {
    struct {
        std::string text, said;
    } cases[] = {
        {"\xc2\xa0" "12", "no digits where the number starts, reads as 0: \"\\u00a012\" (\\u00a0 is a no-break "
                           "space)"},
        {"x\xe2\x80\x8b", "no digits, reads as 0: \"x\\u200b\" (\\u200b is a zero-width space)"},
        {"\xe2\x80\x8f" "x", "no digits, reads as 0: \"\\u200fx\" (\\u200f is a right-to-left mark)"},
        {"\xf3\xa0\x80\x81" "x", "no digits, reads as 0: \"\\U000e0001x\" (\\U000e0001 is a tag character)"},
        {"- 5\xc2\xa0", "reads as 0: \"- 5\\u00a0\" (a blank after the sign; \\u00a0 is a no-break space)"},
        {"Größe", "no digits, reads as 0: \"Größe\""},
        {"\x01\xff\"\\", "no digits, reads as 0: \"\\x01\\xff\\\"\\\\\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(message({kind::nodigits, 0, 0, 0, c.text.data(), c.text.size()}, 1), c.said) << c.text;
    // Named, since the flaw only points at these bytes and they must last until the message is
    // made.
    std::string rest = "\xc2\xa0";
    EXPECT_EQ(message({kind::textafter, 12, 0, 0, rest.data(), rest.size()}, 3),
              "text after the number is ignored: \"\\u00a0\" (reads as 12; \\u00a0 is a no-break space)");
}

TEST(messages, countLinesAndRecordsAsPeopleDo) {
    // The count is given as lines, lines as read, and whole records. A record takes 20 lines, and
    // the sums go by the lines as read.
    auto cut = [](int missing, long long line, linecount count) {
        char text[messagesize];
        return std::string(text, cutshortmessage(missing, line, count, text));
    };
    EXPECT_EQ(cut(1, 19, {19, 19, 0}),
              "the text ends inside the record: its last line is missing and read as line 19 again "
              "(19 lines: 1 fewer than a record takes)");
    EXPECT_EQ(cut(19, 1, {1, 1, 0}),
              "the text ends inside the record: its last 19 lines are missing and read as line 1 again "
              "(1 line: 19 fewer than a record takes)");
    // 22 - 20 = 2 lines beyond one record, and 40 - 22 = 18 short of two.
    EXPECT_EQ(cut(18, 22, {22, 22, 1}),
              "the text ends inside the record: its last 18 lines are missing and read as line 22 again "
              "(22 lines: 2 more than 1 record takes, 18 fewer than 2)");
    // Lines and lines as read differ here, so both are said: 101 - 100 = 1 more than five records,
    // 120 - 101 = 19 fewer than six.
    EXPECT_EQ(cut(19, 100, {100, 101, 5}),
              "the text ends inside the record: its last 19 lines are missing and read as line 100 again "
              "(100 lines, read as 101: 1 more than 5 records take, 19 fewer than 6)");
    auto last = [](const std::string& t, linecount count) {
        char text[messagesize];
        return std::string(text, lastlinemessage(t, count, text));
    };
    EXPECT_EQ(last("x", {1, 1, 0}), "the last line has no line end: it is read as a name line and dropped, with no "
                                     "record: \"x\" (the only line of the text)");
    // 21 - 20 = 1 line over; unlike the cut-short message, this one does not say how many are
    // lacking for the next record.
    EXPECT_EQ(last("x", {21, 21, 1}), "the last line has no line end: it is read as a name line and dropped, with "
                                       "no record: \"x\" (21 lines: 1 more than 1 record takes)");
}

} // namespace
