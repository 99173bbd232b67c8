// vzlint, run as a user runs it, on small text sources with one fault each.
#include "kernel.h"
#include "scratch.h"

namespace {

using vzlint = scratch;

// Three clean record groups, one line per element (without line ends).
std::vector<std::string> cleanlines() {
    std::vector<std::string> lines;
    for (int r = 0; r < 3; ++r) {
        lines.push_back("Record " + std::to_string(r));
        for (int k = 1; k <= 18; ++k)
            lines.push_back(std::to_string(r * 100 + k));
        lines.push_back("0.5");
    }
    return lines;
}

std::string join(const std::vector<std::string>& lines, const std::string& end = "\n") {
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}

TEST_F(vzlint, saysNothingOfACleanSource) {
    fs::copy_file(VZCONV_EXAMPLE, dir / "vzdata.txt");
    outcome r = runin(VZLINT_EXE, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console, "");
    EXPECT_EQ(r.errors, "");

    std::string text = join(cleanlines(), "\r\n");
    text.pop_back(); // no line end after the last real line, and none is needed
    text.pop_back();
    writefile(dir / "vzdata.txt", text);
    EXPECT_EQ(runin(VZLINT_EXE, {}).status, 0);
}

// One changed line each: what is found there, with its line number (line 21
// is record 1's name, 22 to 39 its values, 40 its real).
TEST_F(vzlint, findsEachKindAtItsLine) {
    struct {
        int line; // 1-based line to replace
        std::string text;
        std::string finding;
    } cases[] = {
        {22, "x", "22: record 1, value 1: no digits, reads as 0: \"x\""},
        {22, "", "22: record 1, value 1: no digits, reads as 0: \"\""},
        {23, "12.5", "23: record 1, value 2: text after the number is ignored: \".5\" (reads as 12)"},
        {24, "  40000", "24: record 1, value 3: \"40000\" is outside -32768..32767 and wraps to -25536"},
        {25, "-32769", "25: record 1, value 4: \"-32769\" is outside -32768..32767 and wraps to 32767"},
        {40, "abc", "40: record 1, real: no number, reads as 0: \"abc\""},
        {40, "2.5 kg", "40: record 1, real: text after the number is ignored: \" kg\""},
        {40, "1.0000000000000000000001",
         "40: record 1, real: 23 significant digits: those after the 21st are read as zeros"},
        {40, "-1e999", "40: record 1, real: too large for a double: reads as -infinity"},
        {40, "1e-999", "40: record 1, real: too small for a double: reads as 0"},
        {21, std::string("Ab\0cd", 5),
         "21: record 1, name: a NUL byte: the name ends before it and loses its last character too"},
        {29, std::string("7\0", 2) + "8", "29: record 1, value 8: a NUL byte: the rest of the line is ignored"},
        {21, "Ab\rcd", "21: record 1, name: a CR that is not part of a line end: read as an ordinary character"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = cleanlines();
        lines[static_cast<std::size_t>(c.line - 1)] = c.text;
        writefile(dir / "vzdata.txt", join(lines));
        outcome r = runin(VZLINT_EXE, {});
        EXPECT_EQ(r.status, 1) << c.finding;
        EXPECT_TRUE(r.console.starts_with("vzdata.txt:" + c.finding + "\n")) << r.console;
        EXPECT_EQ(std::count(r.console.begin(), r.console.end(), '\n'), 2) << r.console; // and the summary
    }
}

TEST_F(vzlint, findsWhatTheEndOfTheTextDoes) {
    std::string clean = join(cleanlines());
    struct {
        std::string text;
        std::string findings;
    } cases[] = {
        {clean + "Dangling",
         "vzdata.txt:61: end of file: the last line has no line end: it is read as a name line and dropped, "
         "with no record\n"},
        {clean.substr(0, clean.find("\n215\n") + 5),
         "vzdata.txt:56: record 2, value 16: the text ends inside the record: its last 4 lines are missing "
         "and read as line 56 again\n"},
        {clean + "\x1a", "vzdata.txt:61: end of file: a final byte 0x1A is an end-of-file mark and is dropped\n"},
    };
    for (const auto& c : cases) {
        writefile(dir / "vzdata.txt", c.text);
        outcome r = runin(VZLINT_EXE, {"--max", "1"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.console.starts_with(c.findings)) << r.console;
    }
}

// A deleted line shifts every later group: the first finding is in the
// record that lost it, and the shift is named once, at the burst's start.
TEST_F(vzlint, tracesADeletedLineToItsRecord) {
    std::vector<std::string> lines = cleanlines();
    lines.insert(lines.end(), lines.begin(), lines.begin() + 40); // five records in all
    lines.erase(lines.begin() + 25); // line 26: record 1, value 5
    writefile(dir / "vzdata.txt", join(lines));
    outcome r = runin(VZLINT_EXE, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.console.starts_with(
        "vzdata.txt:39: record 1, value 18: text after the number is ignored: \".5\" (reads as 0)\n"
        "vzdata.txt:40: record 1, real: no number, reads as 0: \"Record 2\"\n"))
        << r.console;
    EXPECT_NE(r.console.find("vzdata.txt:39: record 1: the records look out of step from here: record 2 "
                             "has a number for its name (line 41)"),
              std::string::npos)
        << r.console;
    EXPECT_EQ(r.console.find("out of step from here", r.console.find("out of step from here") + 1),
              std::string::npos);
}

// An over-long line is found once, at the line grep -n gives, and so is
// every later finding, CR LF line ends and all.
TEST_F(vzlint, numbersLinesAsGrepDoes) {
    std::vector<std::string> lines = cleanlines();
    lines[4] = std::string(1500, '7');
    lines[50] = "marker";
    writefile(dir / "vzdata.txt", join(lines, "\r\n"));
    outcome grep = runin("/bin/sh", {"-c", "grep -n -e marker -e 7777 vzdata.txt | cut -d: -f1"});
    ASSERT_EQ(grep.console, "5\n51\n");
    outcome r = runin(VZLINT_EXE, {"--max", "100"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.console.starts_with(
        "vzdata.txt:5: record 0, value 4: longer than 1022 characters: read in pieces of 1023, each a line "
        "of its own, so every later line moves down\n"))
        << r.console;
    EXPECT_NE(r.console.find("vzdata.txt:51: record 2, value 11: no digits, reads as 0: \"marker\"\n"),
              std::string::npos)
        << r.console;
}

TEST_F(vzlint, showsTheFirstFindingsThenSumsUp) {
    std::vector<std::string> lines = cleanlines();
    for (int k = 2; k <= 6; ++k)
        lines[static_cast<std::size_t>(k)] = "99999";
    lines[50] = "x";
    writefile(dir / "vzdata.txt", join(lines));
    outcome r = runin(VZLINT_EXE, {"--max=2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console,
              "vzdata.txt:3: record 0, value 2: \"99999\" is outside -32768..32767 and wraps to -31073\n"
              "vzdata.txt:4: record 0, value 3: \"99999\" is outside -32768..32767 and wraps to -31073\n"
              "vzdata.txt: 6 findings in 2 records (no digits 1, out of range 5); the first 2 shown\n");
    outcome quiet = runin(VZLINT_EXE, {"--quiet"});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.console, "");
    outcome piped = runin("/bin/sh", {"-c", std::string(VZLINT_EXE) + " --max 0 - <vzdata.txt"});
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.console, "standard input: 6 findings in 2 records (no digits 1, out of range 5); "
                             "the first 0 shown\n");
}

TEST_F(vzlint, refusesBadUsageAndUnreadableFiles) {
    struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--bogus"}, "vzlint: unknown option '--bogus'\nTry 'vzlint --help'.\n"},
        {{"--max"}, "vzlint: --max needs a number\nTry 'vzlint --help'.\n"},
        {{"--max", "-1"}, "vzlint: --max takes a whole number from 0 up, not '-1'\nTry 'vzlint --help'.\n"},
        {{"a.txt", "b.txt"}, "vzlint: extra operand 'b.txt'\nTry 'vzlint --help'.\n"},
        {{"missing.txt"}, "vzlint: missing.txt: cannot open: No such file or directory\n"},
        {{"."}, "vzlint: .: cannot open: Is a directory\n"},
    };
    for (const auto& c : cases) {
        outcome r = runin(VZLINT_EXE, c.args);
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_EQ(r.errors, c.error);
        EXPECT_EQ(r.console, "");
    }
    outcome help = runin(VZLINT_EXE, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.console.starts_with("usage: vzlint "));
    EXPECT_EQ(runin(VZLINT_EXE, {"--version"}).console,
              "vzlint " VZCONV_VERSION "\nkernel: " + std::string(kernels().front()->name) + "\n");
}

} // namespace
