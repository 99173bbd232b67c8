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
        // Shorter than a record: cut short, and no shift for its count of lines.
        {"Alone\n", "vzdata.txt:1: record 0, value 1: the text ends inside the record: its last 19 lines are "
                     "missing and read as line 1 again (1 line: 19 fewer than a record takes)\n"},
        {clean.substr(0, clean.find("\n18\n") + 4),
         "vzdata.txt:19: record 0, real: the text ends inside the record: its last line is missing and read as "
         "line 19 again (19 lines: 1 fewer than a record takes)\n"},
        {clean + "\x1a", "vzdata.txt:61: end of file: a final byte 0x1A is an end-of-file mark and is dropped\n"},
        {"", "vzdata.txt:1: end of file: no records: the data file will hold only its lead byte\n"},
        // Read whole, as the last line: no long line, only its text after the number.
        {longlast, "vzdata.txt:60: record 2, real: text after the number is ignored: \"xxxxxxxxxxxxxxxxxxxxxxxx...\" "
                   "(reads as 0.5)\n"},
    };
    for (const auto& c : cases) {
        writefile(dir / "vzdata.txt", c.text);
        outcome r = runin(VZLINT_EXE, {"--max", "1"});
        // A final end-of-file mark loses nothing: a note, not a warning.
        EXPECT_EQ(r.status, c.text.ends_with("\x1a") ? 0 : 1) << c.findings;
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
              "vzdata.txt:22: record 1: out of step: a line is missing between line 22 and line 39 (record 1's "
              "values 1 to 18): an integer line\n"
              "vzdata.txt:39: records 1 to 4 read one line off (7 findings not shown)\n"
              "vzdata.txt:99: record 4, real: the text ends inside the record: its last line is missing and "
              "read as line 99 again (99 lines: 19 more than 4 records take, 1 fewer than 5)\n"
              "vzdata.txt: 9 findings in 4 records (text-after 4, no-number 3, out-of-step 1, cut-short 1)\n");
}

// The out-of-step findings of a run in the JSON form: line, lastline,
// record and which way.
struct shiftseen {
    long long line, lastline, record;
    std::string change;
};

std::vector<shiftseen> jsonshifts(const std::string& console) {
    std::vector<shiftseen> found;
    std::istringstream lines(console);
    auto number = [](const std::string& row, const std::string& key) {
        std::size_t at = row.find("\"" + key + "\":");
        return at == std::string::npos ? -1LL : std::stoll(row.substr(at + key.size() + 3));
    };
    for (std::string row; std::getline(lines, row);) {
        if (row.find("\"kind\":\"out-of-step\"") == std::string::npos)
            continue;
        std::size_t change = row.find("\"change\":\"");
        found.push_back({number(row, "line"), number(row, "lastline"), number(row, "record"),
                         change == std::string::npos ? "" : row.substr(change + 10, row.find('"', change + 10) - change - 10)});
    }
    return found;
}

// Each source with one line deleted or inserted, at its start, in its
// middle or in its last record: one out-of-step finding, which way it
// goes, its range holding the edit, its record the one that holds the
// range's first line.
TEST_F(vzlint, findsTheShiftWhereverItsSignsAre) {
    std::vector<std::string> numbered = {"100", "101", "102", "103", "104", "105", "106", "107"};
    struct {
        const char* what;
        std::vector<std::string> lines;
        int line; // the 1-based line deleted, or inserted before
        bool deleted;
    } cases[] = {
        {"a deleted value", cleanlines(8), 26, true},
        {"an inserted value", cleanlines(8), 31, false},
        {"a deleted name", cleanlines(8), 41, true},
        {"a deleted real", cleanlines(8), 40, true},
        {"a deleted value of the first record", cleanlines(8), 2, true},
        {"a deleted value of the last record", cleanlines(8), 150, true},
        {"a value inserted in the last record", cleanlines(8), 155, false},
        {"integer-valued reals, a deleted value", cleanlines(8, {}, "25"), 66, true},
        {"numeric names, an inserted value", cleanlines(8, numbered), 71, false},
        {"numeric names, a deleted value", cleanlines(8, numbered), 66, true},
    };
    for (auto& c : cases) {
        auto at = c.lines.begin() + (c.line - 1);
        if (c.deleted)
            c.lines.erase(at);
        else
            c.lines.insert(at, "77");
        writefile(dir / "vzdata.txt", join(c.lines));
        outcome r = runin(VZLINT_EXE, {"--json"});
        EXPECT_EQ(r.status, 1) << c.what;
        std::vector<shiftseen> found = jsonshifts(r.console);
        ASSERT_EQ(found.size(), 1u) << c.what << "\n" << r.console;
        EXPECT_EQ(found[0].change, c.deleted ? "missing" : "extra") << c.what;
        EXPECT_LE(found[0].line, c.line) << c.what;
        EXPECT_GE(found[0].lastline, c.line) << c.what;
        EXPECT_EQ(found[0].record, (found[0].line - 1) / 20) << c.what;
    }
}

// Regression: the out-of-step finding of a shift that starts in record 0
// said "FILE:0: record -1".
TEST_F(vzlint, regressionShiftFromRecordZeroSaidLineZeroRecordMinusOne) {
    std::vector<std::string> lines = cleanlines();
    lines.erase(lines.begin() + 1);
    writefile(dir / "vzdata.txt", join(lines));
    outcome r = runin(VZLINT_EXE, {});
    EXPECT_TRUE(r.console.starts_with("vzdata.txt:1: record 0: out of step: a line is missing between line 1 and "))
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
    EXPECT_EQ(shifts(r.console),
              std::vector<std::string>{"vzdata.txt:102: record 5: out of step: a line is missing between line 102 and "
                                       "line 119 (record 5's values 1 to 18): an integer line"})
        << r.console;
}

// Regression: a line extra in the first record of a source whose first
// records are all numbers (numeric names, integer-valued reals) was placed
// records after it: those records, read off, had taught the old reading to
// fit them, and the range began where the first text name showed the shift.
TEST_F(vzlint, regressionAnEditInTheFirstRecordWasPlacedAfterIt) {
    std::vector<std::string> names;
    for (int r = 0; r < 10; ++r)
        names.push_back(r < 5 ? std::to_string(100 + r) : "Record " + std::to_string(r));
    std::vector<std::string> lines = cleanlines(10, names);
    for (int r = 0; r < 5; ++r)
        lines[static_cast<std::size_t>(20 * r + 19)] = std::to_string(40000 + r);
    lines.insert(lines.begin() + 10, "77"); // line 11
    writefile(dir / "vzdata.txt", join(lines));
    outcome r = runin(VZLINT_EXE, {});
    EXPECT_EQ(shifts(r.console),
              std::vector<std::string>{"vzdata.txt:1: record 0: out of step: a line is extra between line 1 and line 102"})
        << r.console;

    // A line missing from the first record, where names and reals are
    // both wide numbers and little else tells the reading: learnt at once,
    // the first record, read off, made the next ones fit the old reading as
    // well, and the range began four records on.
    names.assign(11, "");
    for (int n = 0; n < 11; ++n)
        names[static_cast<std::size_t>(n)] = n == 0 || n == 3 ? "Record " + std::to_string(n) : "00" + std::to_string(378468 + n);
    lines = cleanlines(11, names);
    for (int n = 0; n < 11; ++n)
        lines[static_cast<std::size_t>(20 * n + 19)] = std::to_string(40000 + n);
    lines[35] = "-1832837";
    lines[54] = "-1550517";
    lines[55] = "1799090";
    lines[59] = "14916";
    lines[99] = "15238";
    lines.erase(lines.begin() + 18); // line 19
    writefile(dir / "vzdata.txt", join(lines));
    r = runin(VZLINT_EXE, {});
    EXPECT_TRUE(r.console.starts_with("vzdata.txt:2: record 0: out of step: a line is missing between line 2 and "
                                      "line 60 "))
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
        "vzdata.txt:42: record 2: out of step: a line is missing between line 42 and line 59 (record 2's values 1 "
        "to 18): an integer line\n"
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
    ASSERT_EQ(got.size(), 12u) << r.console; // every finding, no summary
    EXPECT_EQ(got[0], "{\"file\":\"vzdata.txt\",\"line\":3,\"record\":0,\"field\":\"value 2\",\"kind\":\"text-after\","
                      "\"message\":\"text after the number is ignored: \\\"\\\\\\\"9\\\\\\\\999\\\" (reads as 9)\","
                      "\"severity\":\"warning\"}");
    EXPECT_EQ(got[1], "{\"file\":\"vzdata.txt\",\"line\":22,\"record\":1,\"field\":null,\"kind\":\"out-of-step\","
                      "\"message\":\"out of step: a line is missing between line 22 and line 39 (record 1's values 1 to "
                      "18): an integer line\",\"severity\":\"warning\",\"lastline\":39,\"change\":\"missing\","
                      "\"needs\":[\"integer\"]}");
    EXPECT_EQ(got[2], "{\"file\":\"vzdata.txt\",\"line\":39,\"record\":1,\"field\":\"value 18\",\"kind\":\"text-after\","
                      "\"message\":\"text after the number is ignored: \\\".5\\\" (reads as 0)\",\"severity\":\"warning\"}");
    EXPECT_TRUE(got[11].starts_with("{\"file\":\"vzdata.txt\",\"line\":101,\"record\":null,\"field\":null,"
                                    "\"kind\":\"last-line\","))
        << got[11];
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
    outcome json = runin(VZLINT_EXE, {"--json"});
    EXPECT_NE(json.console.find("{\"file\":\"vzdata.txt\",\"line\":5,\"record\":0,\"field\":\"value 4\",\"kind\":\"long-line\""),
              std::string::npos)
        << json.console;
    EXPECT_NE(json.console.find("{\"file\":\"vzdata.txt\",\"line\":51,\"record\":2,\"field\":\"value 11\",\"kind\":"
                                "\"no-digits\",\"message\":\"no digits, reads as 0: \\\"marker\\\"\""),
              std::string::npos)
        << json.console;
    // The count of lines at the end is the user's, with the pieces told apart.
    outcome r = runin(VZLINT_EXE, {});
    EXPECT_EQ(r.status, 1);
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
    // Records enough before it for names to be known as text.
    std::vector<std::string> names;
    for (int r = 0; r < 50; ++r)
        names.push_back(r == 40 ? std::string(50, 'N') : "Record " + std::to_string(r));
    std::vector<std::string> lines = cleanlines(50, names);
    lines.insert(lines.begin() + 810, "77");
    writefile(dir / "vzdata.txt", join(lines));
    outcome r = runin(VZLINT_EXE, {});
    EXPECT_TRUE(r.console.starts_with(
        "vzdata.txt:801: record 40, name: the name has 50 bytes: the data file keeps its first 42 and loses 8\n"
        "vzdata.txt:802: record 40: out of step: a line is extra between line 802 and line 821\n"
        "vzdata.txt:821: records 40 to 50 read one line off (9 findings not shown)\n"))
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
         "\"message\":\"no digits, reads as 0: \\\"x\\\"\",\"severity\":\"warning\"}\n"
         "{\"file\":\"standard input\",\"line\":4,\"record\":0,\"field\":\"value 3\",\"kind\":\"wraps\","
         "\"message\":\"\\\"99999\\\" is outside -32768..32767 and wraps to -31073\",\"severity\":\"warning\"}\n",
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

namespace {

using vzlint = scratch;

// The lines of the JSON form, each as the value of a key.
std::vector<long long> jsonlines(const std::string& console) {
    std::vector<long long> lines;
    std::istringstream rows(console);
    for (std::string row; std::getline(rows, row);)
        lines.push_back(std::stoll(row.substr(row.find("\"line\":") + 7)));
    return lines;
}

// An extra line that only taking it out puts back in step is said so, with
// the records it puts back, for a line shaped as another number and for a
// line doubled; a missing line, with what it must be. Never a value.
TEST_F(vzlint, provesTheOneExtraLineAndSaysWhatAMissingOneMustBe) {
    struct {
        const char* what;
        int line; // 1-based: deleted, inserted before, or doubled
        std::string edit, said, json;
    } cases[] = {
        {"a real among the values", 213, "-8351.2",
         "vzdata.txt:213: record 10, value 12: out of step: line 213 is extra (\"-8351.2\" where value 12 belongs): "
         "deleting it puts records 10 to 29 back in step",
         "\"change\":\"extra\",\"delete\":213}"},
        {"a doubled name", 201, "doubled",
         "vzdata.txt:202: record 10, value 1: out of step: line 202 is extra (it repeats line 201): deleting it puts "
         "records 10 to 29 back in step",
         "\"change\":\"extra\",\"delete\":202}"},
        {"a deleted value", 205, "deleted",
         "vzdata.txt:202: record 10: out of step: a line is missing between line 202 and line 219 (record 10's values 1 "
         "to 18): an integer line",
         "\"change\":\"missing\",\"needs\":[\"integer\"]}"},
        {"an inserted value", 205, "77", "vzdata.txt:201: record 10: out of step: a line is extra between line 201 and line 221",
         "\"change\":\"extra\"}"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines = cleanlines(30);
        auto at = lines.begin() + (c.line - 1);
        if (c.edit == "deleted")
            lines.erase(at);
        else
            lines.insert(at, c.edit == "doubled" ? *at : c.edit);
        writefile(dir / "vzdata.txt", join(lines));
        outcome r = runin(VZLINT_EXE, {});
        EXPECT_TRUE(r.console.starts_with(c.said + "\n")) << c.what << "\n" << r.console;
        outcome json = runin(VZLINT_EXE, {"--json"});
        EXPECT_NE(json.console.find(c.json), std::string::npos) << c.what << "\n" << json.console.substr(0, 600);
    }
}

// Regression: two equal integers among the lines that may be taken out
// were taken for a line doubled and proposed for deletion, though the line
// extra was another (and taking out any of them puts the records back in
// step): a patch would have put a value in the wrong field.
TEST_F(vzlint, regressionTwoEqualValuesWereTakenForALineDoubled) {
    std::vector<std::string> lines = cleanlines(8);
    lines[44] = lines[45] = "3346";
    lines.insert(lines.begin() + 42, "8");
    writefile(dir / "vzdata.txt", join(lines));
    outcome r = runin(VZLINT_EXE, {"--json"});
    EXPECT_NE(r.console.find("\"change\":\"extra\""), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("\"delete\""), std::string::npos) << r.console;
    EXPECT_EQ(runin(VZLINT_EXE, {"--diff"}).console, "");
}

// Regression: a source of whole records whose fields are all unlike the
// usual (numeric names, value 18 and the real blank) is read a line off
// from its first line, and the count of lines at its end says the shift
// back; the last line, equal to the one before, was proposed for deletion
// as proven, though nothing after it proved it and taking it out leaves
// no whole records: a patch would have cut a good line.
TEST_F(vzlint, regressionALineWasProvenExtraByNothingAfterIt) {
    std::string text;
    for (int r = 1; r <= 10; ++r) {
        text += std::to_string(r) + "\n";
        for (int k = 0; k < 17; ++k)
            text += "0\n";
        text += "\n\n";
    }
    writefile(dir / "vzdata.txt", text);
    outcome r = runin(VZLINT_EXE, {"--json"});
    EXPECT_EQ(r.console.find("\"delete\""), std::string::npos) << r.console;
    EXPECT_EQ(runin(VZLINT_EXE, {"--diff"}).console, "");
}

// Regression: in an unedited source whose every field takes many shapes
// (numeric names, values that are words, blanks or reals), read a line off
// from its first record, a line of that record was proposed for deletion:
// the first record shows the reading it began at only by a name that is
// text, and no line after it told the old reading from the new.
TEST_F(vzlint, regressionALineOfAnOddFirstRecordWasProposedForDeletion) {
    writefile(dir / "vzdata.txt",
              "166 \r\n26187 \r\n32.04 \r\n4 \r\n-17586 \r\nn/a \r\n3 \r\n13027 \r\n20850 \r\n   \r\n"
              "n/a \r\n0 \r\n \r\nn/a \r\n-23407 \r\n23979 \r\n25407 \r\n28681 \r\nNULL \r\n0 \r\n"
              "753 \r\nn/a \r\n18067 \r\n6 \r\n-3479 \r\nn/a \r\n9 \r\n- \r\n13890 \r\n23547 \r\n"
              "n/a \r\n11301 \r\n25602 \r\n-656 \r\n-15948 \r\n \r\n10164 \r\n6803 \r\nNULL \r\n0 \r\n"
              "119 \r\nn/a \r\n13.57 \r\n28496 \r\n-23445 \r\nn/a \r\n6 \r\n28256 \r\n9305 \r\n   \r\n"
              "3025 \r\n0 \r\n \r\nn/a \r\n-1666 \r\n \r\n7564 \r\n20959 \r\nNULL \r\n0 \r\n"
              "937 \r\nn/a \r\n4040 \r\n8 \r\n12532 \r\nn/a \r\n9 \r\n- \r\n22984 \r\n   \r\n"
              "n/a \r\n0 \r\n \r\nn/a \r\n-15279 \r\n \r\n9344 \r\n22346 \r\nNULL \r\n0 \r\n"
              "147 \r\n25917 \r\n87.24 \r\n19663 \r\n-9854 \r\n29750 \r\n22156 \r\n- \r\n19810 \r\n   \r\n"
              "25851 \r\n0 \r\n \r\nn/a \r\n-11641 \r\n \r\n23038 \r\n3513 \r\nNULL \r\n0 \r\n");
    outcome r = runin(VZLINT_EXE, {"--json"});
    EXPECT_EQ(r.console.find("\"delete\""), std::string::npos) << r.console;
    EXPECT_EQ(runin(VZLINT_EXE, {"--diff"}).console, "");
}

// --diff prints the proven deletions so that patch puts the text back as
// it was, CR LF and all, and nothing where none is proven; the status is
// the same as without it.
TEST_F(vzlint, printsTheProvenDeletionsAsADiffThatPatchApplies) {
    std::vector<std::string> lines = cleanlines(30);
    std::string whole = join(lines, "\r\n");
    lines.insert(lines.begin() + 212, "-8351.2");
    lines.insert(lines.begin() + 401, lines[400]); // a name doubled
    writefile(dir / "vzdata.txt", join(lines, "\r\n"));
    outcome d = runin("/bin/sh", {"-c", std::string(VZLINT_EXE) + " --diff vzdata.txt >fix.diff"});
    EXPECT_EQ(d.status, 1);
    writefile(dir / "whole.txt", whole);
    outcome patched = runin("/bin/sh", {"-c", "patch -s vzdata.txt <fix.diff && cmp vzdata.txt whole.txt"});
    EXPECT_EQ(patched.status, 0) << patched.console << patched.errors;
    EXPECT_EQ(runin(VZLINT_EXE, {"-q"}).status, 0);

    // A missing line: nothing to delete, nothing printed.
    lines = cleanlines(30);
    lines.erase(lines.begin() + 204);
    writefile(dir / "vzdata.txt", join(lines));
    outcome none = runin(VZLINT_EXE, {"--diff"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.console, "");
}

// Regression: a second shift was printed in the JSON form after the
// findings of later lines.
TEST_F(vzlint, regressionASecondShiftCameAfterLaterLines) {
    std::vector<std::string> lines = cleanlines(12);
    for (std::size_t i = 41; i < lines.size(); i += 7)
        if (i % 20 != 0 && i % 20 != 19)
            lines[i] = "99999"; // findings everywhere
    lines.erase(lines.begin() + 21);
    lines.insert(lines.begin() + 79, lines[79]);
    writefile(dir / "vzdata.txt", join(lines));
    outcome r = runin(VZLINT_EXE, {"--json"});
    std::vector<long long> order = jsonlines(r.console);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << r.console;
    EXPECT_GE(shifts(runin(VZLINT_EXE, {}).console).size(), 2u);
}

// Regression: a line extra in the last record, which only the count of
// lines tells, was placed in a range that reached back to the oldest
// record kept, whose findings the last record's end had already printed:
// the out-of-step finding came after findings of later lines. (Numeric
// names and integer reals tell little, so the range reaches back.)
TEST_F(vzlint, regressionAShiftAtTheEndCameAfterLaterLines) {
    std::vector<std::string> names;
    for (int r = 0; r < 12; ++r)
        names.push_back(std::to_string(1000 + r));
    std::vector<std::string> lines = cleanlines(12, names, "25");
    for (std::size_t i = 81; i < lines.size(); i += 3)
        if (i % 20 != 0 && i % 20 != 19)
            lines[i] = "99999"; // findings everywhere
    lines.insert(lines.end() - 3, "7");
    writefile(dir / "vzdata.txt", join(lines));
    outcome r = runin(VZLINT_EXE, {"--json"});
    std::vector<long long> order = jsonlines(r.console);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << r.console;
    EXPECT_NE(r.console.find("\"change\":\"extra\""), std::string::npos) << r.console;
}

// Regression: a line over 1023 characters that shifts the records had its
// long-line finding folded into the summed up stretch, and the out-of-step
// finding pointed just after it; and where its last piece began a group
// the kernel scan took (a long real), the shift was not put down to it,
// and a CR LF line end counted its CR as a character.
TEST_F(vzlint, regressionALongLineThatShiftsWasFoldedAway) {
    struct {
        std::size_t at;
        std::string said;
    } cases[] = {
        {65, "vzdata.txt:66: record 3, value 5: out of step: line 66 is 2,000 characters long: it is read as 2 lines, so "
             "records 3 to 10 read one line off; shorten it\n"
             "vzdata.txt:66: record 3, value 5: longer than 1022 characters: read in pieces of 1023, each a line of its "
             "own, so every later line moves down\n"},
        {39, "vzdata.txt:40: record 1, real: out of step: line 40 is 2,000 characters long: it is read as 2 lines, so "
             "records 1 to 10 read one line off; shorten it\n"
             "vzdata.txt:40: record 1, real: longer than 1022 characters: read in pieces of 1023, each a line of its own, "
             "so every later line moves down\n"},
    };
    for (const auto& c : cases) {
        // Its length the same with a CR LF line end: the CR is no character of it.
        for (const char* end : {"", "\r"}) {
            std::vector<std::string> lines = cleanlines(10);
            lines[c.at] = std::string(2000, '7') + end;
            writefile(dir / "vzdata.txt", join(lines));
            outcome r = runin(VZLINT_EXE, {});
            EXPECT_TRUE(r.console.starts_with(c.said)) << r.console;
            outcome d = runin(VZLINT_EXE, {"--diff"});
            EXPECT_EQ(d.console, ""); // a long line is never deleted
        }
    }
}

// Regression: two edits a record or two apart that cancel were not said,
// though the lines between them are read off (once the source has shown
// what its fields hold: here 40 records; and where more than the two lines
// of one record boundary read off, which may as well be two typos).
TEST_F(vzlint, regressionTwoEditsThatCancelWereNotSaid) {
    // A line deleted and one inserted `apart` lines on; or a line doubled
    // and one deleted a record on, where the record of the deletion is back
    // in step by its end, which took back the evidence its first lines gave.
    // Each range must hold its edit: line `first`, line `second`.
    struct twoedits {
        bool deletedfirst;
        int apart;
    };
    for (twoedits c : {twoedits{true, 35}, twoedits{true, 45}, twoedits{false, 20}, twoedits{false, 30}}) {
        std::vector<std::string> lines = cleanlines(60);
        long long first = 805, second = 805 + c.apart;
        if (c.deletedfirst) {
            lines.erase(lines.begin() + 804);
            lines.insert(lines.begin() + 804 + c.apart, "77");
        } else {
            lines.insert(lines.begin() + 805, lines[804]); // line 806 repeats line 805
            lines.erase(lines.begin() + 805 + c.apart);
            ++first;
            ++second;
        }
        writefile(dir / "vzdata.txt", join(lines));
        outcome r = runin(VZLINT_EXE, {"--json"});
        std::vector<shiftseen> found = jsonshifts(r.console);
        ASSERT_EQ(found.size(), 2u) << c.apart << "\n" << r.console;
        EXPECT_EQ(found[0].change, c.deletedfirst ? "missing" : "extra");
        EXPECT_EQ(found[1].change, c.deletedfirst ? "extra" : "missing");
        EXPECT_LE(found[0].line, first);
        EXPECT_GE(found[0].lastline, first);
        EXPECT_LE(found[1].line, second);
        EXPECT_GE(found[1].lastline, second);
    }
}

// Regression: a final 0x1A made the exit status 1 although nothing is lost,
// so that `vzlint -q && vzconv` refused a text that converts whole.
TEST_F(vzlint, regressionAFinalEndOfFileMarkFailedTheStatus) {
    writefile(dir / "vzdata.txt", join(cleanlines(3)) + "\x1a");
    EXPECT_EQ(runin(VZLINT_EXE, {"-q"}).status, 0);
    outcome json = runin(VZLINT_EXE, {"--json"});
    EXPECT_EQ(json.status, 0);
    EXPECT_NE(json.console.find("\"kind\":\"eof-mark\""), std::string::npos);
    EXPECT_NE(json.console.find("\"severity\":\"note\""), std::string::npos);
}

// Regression: a clean source whose first record has a text name and an
// integer-valued real, and whose later names are numbers, was said to be
// out of step.
TEST_F(vzlint, regressionNumericNamesAfterATextOneMadeAFalseShift) {
    std::vector<std::string> lines;
    for (int r = 0; r < 12; ++r) {
        lines.push_back(r == 0 ? "Ab" : std::to_string(1000 + r));
        for (int k = 1; k <= 18; ++k)
            lines.push_back("1");
        lines.push_back(r == 0 ? "1" : "0.5");
    }
    writefile(dir / "vzdata.txt", join(lines));
    outcome r = runin(VZLINT_EXE, {});
    EXPECT_EQ(r.status, 0) << r.console;
}

// Regression: a realistic source whose values are all words, or all carry
// a fraction, was said to be out of step here and there: values of a shape
// a value seldom has were never learnt, and an integer-valued real was
// taken for a value read off.
TEST_F(vzlint, regressionValuesAllOfAnotherShapeMadeFalseShifts) {
    std::vector<std::string> lines;
    std::istringstream text(runin(VZGEN_EXE, {"--mix", "--seed", "1", "2000"}).console);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 40000u);
    for (std::string edit : {"x", ".5"}) {
        std::vector<std::string> changed = lines;
        for (std::size_t i = 0; i < changed.size(); ++i)
            if (i % 20 != 0 && i % 20 != 19)
                changed[i] = edit == "x" ? edit : changed[i] + edit;
        writefile(dir / "vzdata.txt", join(changed));
        outcome r = runin(VZLINT_EXE, {"--json", "--ignore", "no-digits,text-after,wraps"});
        EXPECT_EQ(r.status, 0) << edit << "\n" << r.console.substr(0, 2000);
    }
}

// A shift that its records tell only long after the edit: the first 12
// records are all numbers, so the extra line in record 0 shows only once
// names and reals of other shapes come, past the 8 records kept. The range
// reaches back past them; both forms say so, the JSON form with a key, as
// its "line" is not where the range begins.
TEST_F(vzlint, saysAtOrBeforeWhereTheRangeReachesPastTheRecordsKept) {
    std::vector<std::string> lines;
    for (int r = 0; r < 30; ++r) {
        lines.push_back(r < 12 ? std::to_string(1000 + r) : "Record " + std::to_string(r));
        for (int k = 1; k <= 18; ++k)
            lines.push_back(std::to_string(r * 100 + k));
        lines.push_back(r < 12 ? std::to_string(7 + r) : "0.5");
    }
    lines.insert(lines.begin() + 4, "77");
    writefile(dir / "vzdata.txt", join(lines));
    EXPECT_EQ(shifts(runin(VZLINT_EXE, {}).console),
              std::vector<std::string>{"vzdata.txt:121: record 6: out of step: a line is extra at or before line 242"});
    outcome r = runin(VZLINT_EXE, {"--json"});
    EXPECT_NE(r.console.find("\"message\":\"out of step: a line is extra at or before line 242\",\"severity\":"
                             "\"warning\",\"lastline\":242,\"change\":\"extra\",\"atorbefore\":true}\n"),
              std::string::npos)
        << r.console;
    EXPECT_EQ(r.console.find("atorbefore", r.console.find("atorbefore") + 1), std::string::npos) << r.console;
}

// Regression: a stretch of one record read off was "records 1 to 1".
TEST_F(vzlint, regressionAStretchOfOneRecordWasARangeOfIt) {
    std::vector<std::string> lines = cleanlines(2);
    lines.erase(lines.begin() + 23);
    writefile(dir / "vzdata.txt", join(lines));
    outcome r = runin(VZLINT_EXE, {});
    EXPECT_NE(r.console.find("\nvzdata.txt:39: record 1 read one line off (1 finding not shown)\n"), std::string::npos)
        << r.console;
}

} // namespace
