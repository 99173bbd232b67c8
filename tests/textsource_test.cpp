/*
 * Checks how the reader cuts a text into lines: where a line ends, when CR LF folds, which eof
 * mark is taken off, and how the end of the text and a read error are told apart. `readall`
 * collects what readline delivers, with the eof flag after each line, and the table is run through
 * it at many block sizes. The last two tests call readline by hand to see what stays in the source
 * once it returns false.
 */
#include "fakeio.h"
#include "textsource.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

struct delivered {
    std::string line;
    bool eof; // the read met the end of the text
    bool operator==(const delivered&) const = default;
};

// Every line the reader delivers until it delivers no text.
std::vector<delivered> readall(const std::string& text, std::size_t chunk) {
    resetfake(text, chunk);
    textsource src = opensource(fakeio, faketext);
    std::vector<delivered> lines;
    while (readline(src))
        lines.push_back({std::string(src.line), src.eof});
    // readline returns false both at the end of the text and on an error; the two flags tell which
    // it was.
    EXPECT_TRUE(src.eof);
    EXPECT_FALSE(src.failed);
    return lines;
}

std::string xs(std::size_t n) {
    return std::string(n, 'x');
}

struct readcase {
    const char* what;
    std::string text;
    std::vector<delivered> lines;
};

// A piece holds at most 1023 characters, its LF included, and CR LF counts as the one LF it folds
// to, so 1022 characters fit with either line end. The flag is set only when the reader had to
// look past the last character: "b" without LF meets the end, but a line that stops at its LF or
// at the limit does not, even if nothing follows.
const readcase readcases[] = {
    {"lf lines", "a\nb\n", {{"a\n", false}, {"b\n", false}}},
    {"last line without lf meets the end", "a\nb", {{"a\n", false}, {"b", true}}},
    {"crlf folds to lf", "a\r\nb\r\n", {{"a\n", false}, {"b\n", false}}},
    {"mixed line ends", "a\nb\r\nc\n", {{"a\n", false}, {"b\n", false}, {"c\n", false}}},
    {"cr cr lf keeps one cr", "12\r\r\n", {{"12\r\n", false}}},
    {"lone cr is a character", "a\rb\n", {{"a\rb\n", false}}},
    {"cr-only line ends make one line", "a\rb\rc\r", {{"a\rb\rc\r", true}}},
    {"final cr stays", "ab\r", {{"ab\r", true}}},
    {"final cr before eof mark stays", "ab\r\x1a", {{"ab\r", true}}},
    {"eof mark after last line end", "ab\n\x1a", {{"ab\n", false}}},
    {"only the last of two eof marks goes", "ab\n\x1a\x1a", {{"ab\n", false}, {"\x1a", true}}},
    {"inner 0x1a is a character", "a\x1a" "b\n", {{"a\x1a" "b\n", false}}},
    {"nul reaches the line", std::string("AB\0CD\n", 6), {{std::string("AB\0CD\n", 6), false}}},
    {"empty text", "", {}},
    {"only an eof mark", "\x1a", {}},
    {"empty lines count", "\n\n", {{"\n", false}, {"\n", false}}},
    {"1022 characters and lf read whole", xs(1022) + "\n", {{xs(1022) + "\n", false}}},
    {"1022 characters and crlf read whole", xs(1022) + "\r\n", {{xs(1022) + "\n", false}}},
    {"1023 characters and lf: a piece, then an empty line", xs(1023) + "\n",
     {{xs(1023), false}, {"\n", false}}},
    {"1023 characters and crlf: a piece, then an empty line", xs(1023) + "\r\n",
     {{xs(1023), false}, {"\n", false}}},
    {"3000 characters: pieces of 1023", xs(3000) + "\n",
     {{xs(1023), false}, {xs(1023), false}, {xs(954) + "\n", false}}},
    {"last 1022 characters meet the end", xs(1022), {{xs(1022), true}}},
    {"last 1023 characters stop at the limit", xs(1023), {{xs(1023), false}}},
    {"last 1023 characters before an eof mark", xs(1023) + "\x1a", {{xs(1023), false}}},
    {"1024 characters without lf", xs(1024), {{xs(1023), false}, {"x", true}}},
    {"cr as the 1023rd character of a piece", xs(1022) + "\rx\n",
     {{xs(1022) + "\r", false}, {"x\n", false}}},
};

class readlines : public testing::TestWithParam<std::size_t> {};

// Every case gives the same lines whatever size the blocks are read in, so
// CR LF pairs and eof marks split across blocks are covered.
TEST_P(readlines, deliversLikeFgets) {
    for (const readcase& c : readcases)
        EXPECT_EQ(readall(c.text, GetParam()), c.lines) << c.what;
}

// The small sizes split pairs and marks between reads, 1023 to 1025 put a block's end around the
// piece limit, and the largest takes each text in one read.
INSTANTIATE_TEST_SUITE_P(blocks, readlines, testing::Values(1, 2, 3, 7, 1023, 1024, 1025, 1 << 20));

TEST(readline, keepsTheLastLineOnceTheTextIsExhausted) {
    resetfake("250\n", 1);
    textsource src = opensource(fakeio, faketext);
    ASSERT_TRUE(readline(src));
    // A group cut short depends on this: its missing fields are filled by reading the kept line
    // again, however many calls that takes.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(readline(src));
        EXPECT_TRUE(src.eof);
        EXPECT_EQ(src.line, "250\n");
    }
}

TEST(readline, stopsAtAReadError) {
    resetfake("a\nb\n", 2);
    // Read 0 brings "a\n" and read 1 fails, so the second call has no text to deliver and must
    // leave the first line in place.
    fake.failreadat = 1;
    textsource src = opensource(fakeio, faketext);
    ASSERT_TRUE(readline(src));
    EXPECT_FALSE(readline(src));
    EXPECT_TRUE(src.failed);
    errno = 0; // the error is kept whatever later calls do to errno
    EXPECT_EQ(src.error, EIO);
    EXPECT_FALSE(src.eof);
    EXPECT_EQ(src.line, "a\n");
    EXPECT_FALSE(readline(src)); // and never reads again
    // One good read and the failed one; the third call added none.
    EXPECT_EQ(fake.reads, 2);
}

} // namespace
