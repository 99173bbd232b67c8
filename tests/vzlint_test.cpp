// vzlint, run as a user runs it, on small text sources with one fault each.
#include "kernel.h"
#include "scratch.h"

namespace {

using vzlint = scratch;

// Clean record groups, one line per element (without line ends): names
// "Record R" or as given, values R * 100 + k, reals as given.
std::vector<std::string> cleanlines(int records = 3, const std::vector<std::string>& names = {},
                                    const std::string& real = "0.5") {
    std::vector<std::string> lines;
    for (int r = 0; r < records; ++r) {
        lines.push_back(names.empty() ? "Record " + std::to_string(r) : names[static_cast<std::size_t>(r)]);
        for (int k = 1; k <= 18; ++k)
            lines.push_back(std::to_string(r * 100 + k));
        lines.push_back(real);
    }
    return lines;
}

std::string join(const std::vector<std::string>& lines, const std::string& end = "\n") {
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}

// The out-of-step findings of a run, as their text lines.
std::vector<std::string> shifts(const std::string& console) {
    std::vector<std::string> found;
    std::istringstream lines(console);
    for (std::string line; std::getline(lines, line);)
        if (line.find(": out of step: ") != std::string::npos)
            found.push_back(line);
    return found;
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
        {22, "- 5", "22: record 1, value 1: reads as 0: \"- 5\" (a blank after the sign)"},
        {22, "--5", "22: record 1, value 1: reads as 0: \"--5\" (two signs)"},
        {22, "\v5", "22: record 1, value 1: reads as 0: \"\\x0b5\" (only spaces and tabs may precede the number)"},
        {22, "n5", "22: record 1, value 1: no digits where the number starts, reads as 0: \"n5\""},
        {23, "12.5", "23: record 1, value 2: text after the number is ignored: \".5\" (reads as 12)"},
        {23, "7 Größe", "23: record 1, value 2: text after the number is ignored: \" Größe\" (reads as 7)"},
        {24, "  40000", "24: record 1, value 3: \"40000\" is outside -32768..32767 and wraps to -25536"},
        {25, "-32769", "25: record 1, value 4: \"-32769\" is outside -32768..32767 and wraps to 32767"},
        {40, "abc", "40: record 1, real: no number, reads as 0: \"abc\""},
        {40, "- 5", "40: record 1, real: reads as 0: \"- 5\" (a blank after the sign)"},
        {40, "2.5 kg", "40: record 1, real: text after the number is ignored: \" kg\" (reads as 2.5)"},
        // 1 + 2^-53, the midpoint above 1, then a 1: the cut makes it 1.
        {40, "1.00000000000000011102230246251565404236316680908203125" "1",
         "40: record 1, real: 55 significant digits, cut after the 21st: reads as 1, the full number is "
         "1.0000000000000002"},
        {40, "-1e999", "40: record 1, real: too large for a double: reads as -infinity"},
        {40, "1e-999", "40: record 1, real: too small for a double: reads as 0"},
        {40, "-1e-400", "40: record 1, real: too small for a double: reads as -0"},
        {21, std::string("Ab\0cd", 5),
         "21: record 1, name: a NUL byte: the name ends before it and loses its last character too"},
        {29, std::string("7\0", 2) + "8", "29: record 1, value 8: a NUL byte: the rest of the line is ignored"},
        {21, "Ab\rcd", "21: record 1, name: a CR that is not part of a line end: read as an ordinary character"},
        {21, std::string(50, 'N'), "21: record 1, name: the name has 50 bytes: the data file keeps its first 42 "
                                   "and loses 8"},
        {1, "\xef\xbb\xbfRecord 0", "1: record 0, name: a UTF-8 byte-order mark: its 3 bytes become part of "
                                    "the first name"},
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
    std::string longlast = clean.substr(0, clean.size() - 4) + "0.5" + std::string(1020, 'x'); // 1023 characters
    struct {
        std::string text;
        std::string findings;
    } cases[] = {
        {clean + "Dangling",
         "vzdata.txt:61: end of file: the last line has no line end: it is read as a name line and dropped, "
         "with no record: \"Dangling\" (61 lines: 1 more than 3 records take)\n"},
        {clean + "\r",
         "vzdata.txt:61: end of file: the last line has no line end: it is read as a name line and dropped, "
         "with no record: \"\\x0d\" (61 lines: 1 more than 3 records take)\n"},
        {clean.substr(0, clean.find("\n215\n") + 5),
         "vzdata.txt:56: record 2, value 16: the text ends inside the record: its last 4 lines are missing "
         "and read as line 56 again (56 lines: 16 more than 2 records take, 4 fewer than 3)\n"},
        {clean + "\x1a", "vzdata.txt:61: end of file: a final byte 0x1A is an end-of-file mark and is dropped\n"},
        {"", "vzdata.txt:1: end of file: no records: the data file will hold only its lead byte\n"},
        // Read whole, as the last line: no long line, only its text after the number.
        {longlast, "vzdata.txt:60: record 2, real: text after the number is ignored: \"xxxxxxxxxxxxxxxxxxxxxxxx...\" "
                   "(reads as 0.5)\n"},
    };
    for (const auto& c : cases) {
        writefile(dir / "vzdata.txt", c.text);
        outcome r = runin(VZLINT_EXE, {"--max", "1"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.console.starts_with(c.findings)) << r.console;
    }
}

// A deleted line shifts every later record: the shift is said first, with
// the lines that hold the edit, and the findings it causes are summed up;
// the count of lines at the end says how many are missing.
TEST_F(vzlint, saysTheShiftFirstThenSumsUpWhatItCauses) {
    std::vector<std::string> lines = cleanlines(5);
    lines.erase(lines.begin() + 25); // line 26: record 1, value 5
    writefile(dir / "vzdata.txt", join(lines));
    outcome r = runin(VZLINT_EXE, {"--max", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console,
              "vzdata.txt:21: record 1: out of step: a line is missing or extra between line 21 and line 39\n"
              "vzdata.txt:39: records 1 to 4 read one line off (7 findings not shown)\n"
              "vzdata.txt:99: record 4, real: the text ends inside the record: its last line is missing and "
              "read as line 99 again (99 lines: 19 more than 4 records take, 1 fewer than 5)\n"
              "vzdata.txt: 9 findings in 4 records (text-after 4, no-number 3, out-of-step 1, cut-short 1)\n");
}

// Each source with one line deleted or inserted: the out-of-step finding,
// its range holding the edit.
TEST_F(vzlint, findsTheShiftWhereverItsSignsAre) {
    std::vector<std::string> numbered = {"100", "101", "102", "103", "104"};
    struct {
        const char* what;
        std::vector<std::string> lines;
        int line;          // the 1-based line deleted, or inserted before
        bool deleted;
        std::string shift; // the finding
    } cases[] = {
        {"a deleted value", cleanlines(5), 26, true,
         "vzdata.txt:21: record 1: out of step: a line is missing or extra between line 21 and line 39"},
        {"an inserted value", cleanlines(5), 31, false,
         "vzdata.txt:22: record 1: out of step: a line is missing or extra between line 22 and line 40"},
        {"a deleted name", cleanlines(5), 41, true,
         "vzdata.txt:40: record 2: out of step: a line is missing or extra between line 40 and line 41"},
        {"a deleted real", cleanlines(5), 40, true,
         "vzdata.txt:39: record 1: out of step: a line is missing or extra between line 39 and line 40"},
        {"integer-valued reals, a deleted value", cleanlines(5, {}, "25"), 26, true,
         "vzdata.txt:21: record 1: out of step: a line is missing or extra between line 21 and line 40"},
        {"numeric names, an inserted value", cleanlines(5, numbered), 31, false,
         "vzdata.txt:21: record 1: out of step: a line is missing or extra between line 21 and line 40"},
        // A numeric name fits either reading: the range starts at the real before it.
        {"numeric names, a deleted value", cleanlines(5, numbered), 26, true,
         "vzdata.txt:20: record 1: out of step: a line is missing or extra between line 20 and line 39"},
    };
    for (auto& c : cases) {
        auto at = c.lines.begin() + (c.line - 1);
        if (c.deleted)
            c.lines.erase(at);
        else
            c.lines.insert(at, "77");
        writefile(dir / "vzdata.txt", join(c.lines));
        outcome r = runin(VZLINT_EXE, {});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(shifts(r.console), std::vector<std::string>{c.shift}) << c.what << "\n" << r.console;
    }
}

// Regression: the out-of-step finding of a shift that starts in record 0
// said "FILE:0: record -1".
TEST_F(vzlint, regressionShiftFromRecordZeroSaidLineZeroRecordMinusOne) {
    std::vector<std::string> lines = cleanlines();
    lines.erase(lines.begin() + 1);
    writefile(dir / "vzdata.txt", join(lines));
    outcome r = runin(VZLINT_EXE, {});
    EXPECT_TRUE(r.console.starts_with(
        "vzdata.txt:1: record 0: out of step: a line is missing or extra between line 1 and line 19\n"))
        << r.console;
}

// Regression: integers with leading zeros were said to wrap, and reals of
// over 21 digits were reported though the cut changed nothing.
TEST_F(vzlint, regressionLeadingZerosAndHarmlessCutsWereFindings) {
    std::vector<std::string> lines = cleanlines(4);
    lines[1] = "000000000000000000005";
    lines[2] = "-00000000000000000000000000000032768";
    lines[19] = "1000000000000000000000";
    lines[39] = "1234567890123456789012";
    lines[59] = "0.1000000000000000055511151";
    lines[79] = "1.000000000000000000000000000000";
    writefile(dir / "vzdata.txt", join(lines));
    outcome r = runin(VZLINT_EXE, {});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console, "");
}

// Regression: the shift was guessed from any findings: numeric names and a
// typo gave a false alarm, and a wrap records before the edit pulled the
// finding back to it.
TEST_F(vzlint, regressionShiftWasGuessedFromTheWrongSigns) {
    std::vector<std::string> lines = cleanlines(3, {"100", "101", "102"});
    lines[27] = "12x";
    writefile(dir / "vzdata.txt", join(lines));
    outcome r = runin(VZLINT_EXE, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(shifts(r.console), std::vector<std::string>{}) << r.console;

    lines = cleanlines(8);
    lines[45] = "99999"; // record 2 wraps
    lines.erase(lines.begin() + 105); // record 5 loses a value
    writefile(dir / "vzdata.txt", join(lines));
    r = runin(VZLINT_EXE, {});
    EXPECT_EQ(shifts(r.console), std::vector<std::string>{"vzdata.txt:101: record 5: out of step: a line is "
                                                          "missing or extra between line 101 and line 119"})
        << r.console;
}

// Regression: the out-of-step finding came after the findings it explains,
// and so was cut by --max.
TEST_F(vzlint, regressionShiftWasHiddenBehindItsCascade) {
    std::vector<std::string> lines = cleanlines(6);
    lines[3] = "x"; // a finding before the edit
    lines.erase(lines.begin() + 45);
    writefile(dir / "vzdata.txt", join(lines));
    outcome r = runin(VZLINT_EXE, {"--max", "0"});
    EXPECT_TRUE(r.console.starts_with(
        "vzdata.txt:41: record 2: out of step: a line is missing or extra between line 41 and line 59\n"
        "vzdata.txt:59: records 2 to 5 read one line off"))
        << r.console;
}

TEST_F(vzlint, printsEveryFindingAsJson) {
    std::vector<std::string> lines = cleanlines(5);
    lines[2] = "9\"9\\999";
    lines.erase(lines.begin() + 25);
    writefile(dir / "vzdata.txt", join(lines) + "x\ny");
    outcome r = runin(VZLINT_EXE, {"--json", "--max", "1"});
    EXPECT_EQ(r.status, 1);
    std::istringstream rows(r.console);
    std::vector<std::string> got;
    for (std::string row; std::getline(rows, row);)
        got.push_back(row);
    ASSERT_EQ(got.size(), 11u) << r.console; // every finding, no summary
    EXPECT_EQ(got[0], "{\"file\":\"vzdata.txt\",\"line\":3,\"record\":0,\"field\":\"value 2\",\"kind\":\"text-after\","
                      "\"message\":\"text after the number is ignored: \\\"\\\\\\\"9\\\\\\\\999\\\" (reads as 9)\"}");
    EXPECT_EQ(got[1], "{\"file\":\"vzdata.txt\",\"line\":21,\"record\":1,\"field\":null,\"kind\":\"out-of-step\","
                      "\"message\":\"out of step: a line is missing or extra between line 21 and line 39\","
                      "\"lastline\":39}");
    EXPECT_EQ(got[2], "{\"file\":\"vzdata.txt\",\"line\":39,\"record\":1,\"field\":\"value 18\",\"kind\":\"text-after\","
                      "\"message\":\"text after the number is ignored: \\\".5\\\" (reads as 0)\"}");
    EXPECT_TRUE(got[10].starts_with("{\"file\":\"vzdata.txt\",\"line\":101,\"record\":null,\"field\":null,"
                                    "\"kind\":\"last-line\","))
        << got[10];
}

TEST_F(vzlint, leavesOutTheKindsItIsToldToIgnore) {
    std::vector<std::string> lines = cleanlines();
    lines[2] = "99999";
    lines[3] = "12.5";
    writefile(dir / "vzdata.txt", join(lines));
    EXPECT_EQ(runin(VZLINT_EXE, {"--ignore", "wraps,text-after"}).console, "");
    EXPECT_EQ(runin(VZLINT_EXE, {"--ignore=wraps,text-after"}).status, 0);
    outcome r = runin(VZLINT_EXE, {"--ignore", "wraps"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, "vzdata.txt:4: record 0, value 3: text after the number is ignored: \".5\" (reads as 12)\n"
                         "vzdata.txt: 1 finding in 1 record (text-after 1)\n");

    // Without out-of-step, a shift's findings are shown one by one.
    lines = cleanlines(5);
    lines.erase(lines.begin() + 25);
    writefile(dir / "vzdata.txt", join(lines));
    r = runin(VZLINT_EXE, {"--ignore", "out-of-step"});
    EXPECT_TRUE(r.console.starts_with(
        "vzdata.txt:39: record 1, value 18: text after the number is ignored: \".5\" (reads as 0)\n"))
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
              "vzdata.txt: 6 findings in 2 records (no-digits 1, wraps 5); the first 2 shown\n");
    for (const char* quiet : {"--quiet", "-q"}) {
        outcome q = runin(VZLINT_EXE, {quiet});
        EXPECT_EQ(q.status, 1);
        EXPECT_EQ(q.console, "");
    }
    outcome piped = runin("/bin/sh", {"-c", std::string(VZLINT_EXE) + " --max 0 - <vzdata.txt"});
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.console, "standard input: 6 findings in 2 records (no-digits 1, wraps 5)\n");
    outcome all = runin(VZLINT_EXE, {"--max", "99999999999999999999999"});
    EXPECT_EQ(all.status, 1);
    EXPECT_EQ(std::count(all.console.begin(), all.console.end(), '\n'), 7) << all.console;
}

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
    // The count of lines at the end is the user's, with the pieces told apart.
    ASSERT_EQ(runin("/bin/sh", {"-c", "grep -c '' vzdata.txt"}).console, "60\n");
    EXPECT_NE(r.console.find("(60 lines, read as 61: 1 more than 3 records take, 19 fewer than 4)\n"),
              std::string::npos)
        << r.console;
}

// Regression: a sign after a number's e at the very end of a 1023-character
// piece (1021 spaces, 1e, then - in the next piece) was looked at past the
// piece's end, which the sanitized build aborted on.
TEST_F(vzlint, regressionASignAfterAPiecesLastLetterWasReadPastIt) {
    std::vector<std::string> lines = cleanlines();
    lines[0] = std::string(1021, ' ') + "1e-";
    writefile(dir / "vzdata.txt", join(lines));
    outcome r = runin(VZLINT_EXE, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.console.find("long-line 1"), std::string::npos) << r.console;
    EXPECT_EQ(r.errors, "");
}

// Regression: a finding of a stretch's first record that was shown, before
// the out-of-step finding, was counted among those not shown.
TEST_F(vzlint, regressionAShownFindingWasCountedAsHidden) {
    std::vector<std::string> lines = cleanlines(5, {"Record 0", std::string(50, 'N'), "Record 2", "Record 3", "Record 4"});
    lines.insert(lines.begin() + 30, "77");
    writefile(dir / "vzdata.txt", join(lines));
    outcome r = runin(VZLINT_EXE, {});
    EXPECT_TRUE(r.console.starts_with(
        "vzdata.txt:21: record 1, name: the name has 50 bytes: the data file keeps its first 42 and loses 8\n"
        "vzdata.txt:22: record 1: out of step: a line is missing or extra between line 22 and line 40\n"
        "vzdata.txt:40: records 1 to 5 read one line off (3 findings not shown)\n"))
        << r.console;
}

// A file name as long as a path may be overran the line a text finding is
// built in: each line is cut to fit, and still ends with its LF.
TEST_F(vzlint, regressionALongFileNameOverranTheFindingsLine) {
    std::vector<std::string> lines = cleanlines();
    lines[21] = "x";
    writefile(dir / "vzdata.txt", join(lines));
    std::string name;
    for (int i = 0; i < 1100; ++i)
        name += "./";
    name += "vzdata.txt";
    outcome r = runin(VZLINT_EXE, {name});
    EXPECT_EQ(r.status, 1);
    std::istringstream out(r.console);
    int count = 0;
    for (std::string line; std::getline(out, line); ++count) {
        EXPECT_TRUE(line.starts_with("././")) << line.substr(0, 40);
        EXPECT_EQ(line.size(), 2046u);
    }
    EXPECT_EQ(count, 2); // the finding and the summary
    EXPECT_TRUE(r.console.ends_with("\n"));
}

// What an unknown kind is refused with.
const std::string kindlist = "no-digits,text-after,wraps,no-number,digits-cut,overflow,underflow,out-of-step,"
                             "long-line,nul,lone-cr,last-line,cut-short,eof-mark,long-name,bom,empty";

// The kinds that a refusal lists are the kinds there are: every one is
// taken, as the list stands.
TEST_F(vzlint, takesEveryKindThatARefusalLists) {
    writefile(dir / "vzdata.txt", join(cleanlines()));
    outcome r = runin(VZLINT_EXE, {"--ignore", kindlist});
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
}

// Each file is checked in turn, whatever the ones before it were: its
// findings and summary line under its own name, one that cannot be opened
// or read said on standard error after the output of those before it, the
// status the worst of them.
TEST_F(vzlint, checksEachFileInTurn) {
    std::vector<std::string> lines = cleanlines();
    writefile(dir / "good.txt", join(lines));
    lines[2] = "x";
    writefile(dir / "bad.txt", join(lines));
    lines = cleanlines();
    lines[3] = "99999";
    writefile(dir / "wrap.txt", join(lines));
    auto bad = [](const std::string& file) {
        return file + ":3: record 0, value 2: no digits, reads as 0: \"x\"\n" + file +
               ": 1 finding in 1 record (no-digits 1)\n";
    };
    auto wrap = [](const std::string& file) {
        return file + ":4: record 0, value 3: \"99999\" is outside -32768..32767 and wraps to -31073\n" + file +
               ": 1 finding in 1 record (wraps 1)\n";
    };
    struct {
        std::vector<std::string> args; // standard input: wrap.txt
        int status;
        std::string console;
        std::string errors;
    } cases[] = {
        {{"good.txt", "good.txt"}, 0, "", ""},
        {{"bad.txt", "good.txt"}, 1, bad("bad.txt"), ""},
        {{"good.txt", "-", "bad.txt"}, 1, wrap("standard input") + bad("bad.txt"), ""},
        {{"missing.txt", "bad.txt", "good.txt"}, 2, bad("bad.txt"),
         "vzlint: missing.txt: cannot open: No such file or directory\n"},
        {{"bad.txt", ".", "wrap.txt"}, 2, bad("bad.txt") + wrap("wrap.txt"),
         "vzlint: .: cannot open: Is a directory\n"},
        {{"/proc/self/mem", "bad.txt"}, 2, bad("bad.txt"), "vzlint: /proc/self/mem: cannot read: Input/output error\n"},
        {{"--max=1", "bad.txt", "wrap.txt"}, 1, bad("bad.txt") + wrap("wrap.txt"), ""}, // each file's own count
        {{"-q", "bad.txt", "missing.txt"}, 2, "", "vzlint: missing.txt: cannot open: No such file or directory\n"},
        {{"--json", "bad.txt", "-"}, 1,
         "{\"file\":\"bad.txt\",\"line\":3,\"record\":0,\"field\":\"value 2\",\"kind\":\"no-digits\","
         "\"message\":\"no digits, reads as 0: \\\"x\\\"\"}\n"
         "{\"file\":\"standard input\",\"line\":4,\"record\":0,\"field\":\"value 3\",\"kind\":\"wraps\","
         "\"message\":\"\\\"99999\\\" is outside -32768..32767 and wraps to -31073\"}\n",
         ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" <wrap.txt", VZLINT_EXE};
        args.insert(args.end(), c.args.begin(), c.args.end());
        outcome r = runin("/bin/sh", args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.console, c.console) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.errors, c.errors) << c.args[0] << " " << c.args[1];
    }

    // On one terminal or pipe the messages come between the files' findings,
    // not before them all; once standard output fails, no file is read on.
    std::string lint = std::string("exec ") + VZLINT_EXE;
    outcome merged = runin("/bin/sh", {"-c", lint + " bad.txt missing.txt wrap.txt 2>&1"});
    EXPECT_EQ(merged.status, 2);
    EXPECT_EQ(merged.console, bad("bad.txt") + "vzlint: missing.txt: cannot open: No such file or directory\n" +
                                  wrap("wrap.txt"));
    outcome full = runin("/bin/sh", {"-c", lint + " bad.txt missing.txt >/dev/full"});
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.errors, "vzlint: standard output: cannot write: No space left on device\n");

    // Each file's descriptor is closed before the next is opened: more files
    // than a process may hold open at once.
    std::string many;
    for (int i = 0; i < 60; ++i)
        many += " good.txt";
    outcome limited = runin("/bin/sh", {"-c", "ulimit -n 32 && " + lint + many});
    EXPECT_EQ(limited.status, 0);
    EXPECT_EQ(limited.errors, "");
}

TEST_F(vzlint, refusesBadUsageAndUnreadableFiles) {
    struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--bogus"}, "vzlint: unknown option '--bogus'\nTry 'vzlint --help'.\n"},
        {{"--max"}, "vzlint: --max needs a number\nTry 'vzlint --help'.\n"},
        {{"--max", "-1"}, "vzlint: --max takes a whole number from 0 up, not '-1'\nTry 'vzlint --help'.\n"},
        {{"--max", "-99999999999999999999"},
         "vzlint: --max takes a whole number from 0 up, not '-99999999999999999999'\nTry 'vzlint --help'.\n"},
        {{"--ignore", "wraps,bogus"}, "vzlint: --ignore: no kind 'bogus'; the kinds are " + kindlist + "\nTry 'vzlint --help'.\n"},
        {{"-", "vzdata.txt", "-"}, "vzlint: - (standard input) can be named only once\nTry 'vzlint --help'.\n"},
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

    // Findings that cannot be written.
    std::vector<std::string> lines = cleanlines();
    lines[2] = "x";
    writefile(dir / "vzdata.txt", join(lines));
    outcome full = runin("/bin/sh", {"-c", std::string("exec ") + VZLINT_EXE + " >/dev/full"});
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.errors, "vzlint: standard output: cannot write: No space left on device\n");
}

} // namespace
