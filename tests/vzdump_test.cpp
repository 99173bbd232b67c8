// vzdump, run as a user runs it: usage, the three modes, damaged files.
#include "kernel.h"
#include "record.h"
#include "scratch.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdint>

namespace {

using vzdump = scratch;

std::string group(const std::string& name) {
    std::string text = name + "\n";
    for (int k = 1; k <= 18; ++k)
        text += std::to_string(k) + "\n";
    return text + "0.5\n";
}

// Both companions share their command-line reading: short and long forms,
// wherever they stand among the other arguments.
TEST_F(vzdump, companionsAnswerHelpAndVersionShortAndLong) {
    for (std::string program : {"vzdump", "vzlint"}) {
        const char* exe = program == "vzdump" ? VZDUMP_EXE : VZLINT_EXE;
        for (const char* option : {"-h", "--help"}) {
            outcome help = runin(exe, {"missing.file", option});
            EXPECT_EQ(help.status, 0) << program << " " << option;
            EXPECT_TRUE(help.console.starts_with("usage: " + program + " ")) << program << " " << option;
        }
        for (const char* option : {"-V", "--version"}) {
            outcome version = runin(exe, {option});
            EXPECT_EQ(version.status, 0) << program << " " << option;
            // The second line names the kernel this processor gets.
            EXPECT_EQ(version.console,
                      program + " " VZCONV_VERSION "\nkernel: " + std::string(kernels().front()->name) + "\n");
        }
    }
}

// One line that says what was wrong, one that says where to look.
TEST_F(vzdump, namesTheUsageError) {
    struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x", "a.dat"}, "unknown option '-x'"},
        {{"--json", "--check"}, "--json and --check cannot be used together"},
        {{"--check", "--json", "--check"}, "--json and --check cannot be used together"},
        {{"-hx"}, "unknown option '-hx'"},
        {{"--check", "-", "-"}, "- (standard input) can be named only once"},
    };
    for (const auto& c : cases) {
        outcome r = runin(VZDUMP_EXE, c.args);
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_EQ(r.console, "");
        EXPECT_EQ(r.errors, "vzdump: " + std::string(c.error) + "\nTry 'vzdump --help'.\n");
    }
}

TEST_F(vzdump, reportsHelpThatCannotBeWritten) {
    for (const char* option : {"--help", "--version"}) {
        outcome r = runin("/bin/sh", {"-c", std::string("exec ") + VZDUMP_EXE + " " + option + " >/dev/full"});
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_EQ(r.errors, "vzdump: standard output: cannot write: No space left on device\n");
    }
}

// "-" is standard input, also from a pipe; after "--" a name that looks
// like an option is a file.
TEST_F(vzdump, readsStandardInputAndNamesAfterTheOptionsEnd) {
    writefile(dir / "vzdata.txt", group("Abc"));
    ASSERT_EQ(convert().status, 0);
    fs::copy_file(dir / "vzdata.dat", dir / "--json");
    std::string exe = VZDUMP_EXE;
    struct {
        std::string command;
        std::string output;
    } cases[] = {
        {"cat vzdata.dat | " + exe + " -", group("Abc")},
        {exe + " --check - <vzdata.dat", "standard input: 1 record, 0 problems\n"},
        {exe + " -- --json", group("Abc")},
    };
    for (const auto& c : cases) {
        outcome r = runin("/bin/sh", {"-c", c.command});
        EXPECT_EQ(r.status, 0) << c.command << ": " << r.errors;
        EXPECT_EQ(r.console, c.output) << c.command;
    }
}

TEST_F(vzdump, refusesMissingEmptyAndForeignFiles) {
    struct {
        const char* what;
        const char* bytes; // null: no file
        const char* message;
    } cases[] = {
        {"missing", nullptr, "cannot open"},
        {"empty", "", "empty"},
        {"foreign", "hello", "not a data file"},
    };
    for (const auto& c : cases) {
        fs::remove(dir / "vzdata.dat");
        if (c.bytes)
            writefile(dir / "vzdata.dat", c.bytes);
        outcome r = runin(VZDUMP_EXE, {});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.what << ": " << r.errors;
    }
}

TEST_F(vzdump, printsWholeRecordsOfATruncatedFileThenFails) {
    writefile(dir / "vzdata.txt", group("Abc") + group("Def"));
    ASSERT_EQ(convert().status, 0);
    writefile(dir / "cut.dat", data().substr(0, 1 + 88 + 40));
    outcome r = runin(VZDUMP_EXE, {"cut.dat"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, group("Abc"));
    EXPECT_NE(r.errors.find("truncated: 40 bytes"), std::string::npos) << r.errors;

    writefile(dir / "cut.dat", data().substr(0, 1 + 88 + 1));
    r = runin(VZDUMP_EXE, {"--check", "cut.dat"});
    EXPECT_EQ(r.console, "cut.dat: record 1, offset 89: truncated: 1 byte after the last whole record\n"
                         "cut.dat: 1 record, 1 problem\n");
}

TEST_F(vzdump, checksASoundFile) {
    writefile(dir / "vzdata.txt", group("Abc") + group("Def"));
    ASSERT_EQ(convert().status, 0);
    outcome r = runin(VZDUMP_EXE, {"--check"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console, "vzdata.dat: 2 records, 0 problems\n");
}

// Every file is checked, whatever the ones before it were: a line for each
// problem and a summary for each file, a file that cannot be opened said on
// standard error, the status the worst of them. An empty file is a problem
// of its own, with its summary like any other.
TEST_F(vzdump, checksEachFileAndSumsUpEach) {
    writefile(dir / "vzdata.txt", group("Abc") + group("Def"));
    ASSERT_EQ(convert().status, 0);
    writefile(dir / "empty.dat", "");
    writefile(dir / "cut.dat", data().substr(0, 1 + 88 + 1));
    writefile(dir / "good.dat", data());
    outcome r = runin(VZDUMP_EXE, {"--check", "vzdata.dat", "missing.dat", "empty.dat", "cut.dat", "good.dat"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, "vzdata.dat: 2 records, 0 problems\n"
                         "empty.dat: record 0, offset 0: empty: a data file holds at least its lead byte\n"
                         "empty.dat: 0 records, 1 problem\n"
                         "cut.dat: record 1, offset 89: truncated: 1 byte after the last whole record\n"
                         "cut.dat: 1 record, 1 problem\n"
                         "good.dat: 2 records, 0 problems\n");
    EXPECT_EQ(r.errors, "vzdump: missing.dat: cannot open: No such file or directory\n");

    r = runin("/bin/sh", {"-c", std::string(VZDUMP_EXE) + " --check good.dat - vzdata.dat <cut.dat"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, "good.dat: 2 records, 0 problems\n"
                         "standard input: record 1, offset 89: truncated: 1 byte after the last whole record\n"
                         "standard input: 1 record, 1 problem\n"
                         "vzdata.dat: 2 records, 0 problems\n");
    r = runin(VZDUMP_EXE, {"--check", "good.dat", "vzdata.dat"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, "");
}

// The text of several files is one text source of all their records, as cat
// would join their texts; the JSON objects say which file each record is of,
// numbered from 0 in each. A file that fails is said, the others still read.
TEST_F(vzdump, readsSeveralFilesOneAfterAnother) {
    writefile(dir / "vzdata.txt", group("Abc") + group("Def"));
    ASSERT_EQ(convert().status, 0);
    fs::rename(dir / "vzdata.dat", dir / "a.dat");
    writefile(dir / "vzdata.txt", group("Ghi"));
    ASSERT_EQ(convert().status, 0);
    writefile(dir / "foreign.dat", "hello");

    outcome r = runin(VZDUMP_EXE, {"a.dat", "missing.dat", "foreign.dat", "vzdata.dat"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, group("Abc") + group("Def") + group("Ghi"));
    EXPECT_EQ(r.errors, "vzdump: missing.dat: cannot open: No such file or directory\n"
                        "vzdump: foreign.dat: not a data file: its first byte is not 0x61\n");

    r = runin(VZDUMP_EXE, {"--json", "a.dat", "vzdata.dat"});
    EXPECT_EQ(r.status, 0);
    std::string values = ",\"values\":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18],\"real\":0.5}\n";
    EXPECT_EQ(r.console, "{\"file\":\"a.dat\",\"record\":0,\"name\":\"Abc\"" + values +
                             "{\"file\":\"a.dat\",\"record\":1,\"name\":\"Def\"" + values +
                             "{\"file\":\"vzdata.dat\",\"record\":0,\"name\":\"Ghi\"" + values);
}

// Under "| head -1" both companions end as grep and cat do, by SIGPIPE; where
// that signal is ignored, the failed write is said and the status tells.
TEST_F(vzdump, companionsEndByTheSignalOfAClosedPipeOrSayIt) {
    std::string record = "R\n";
    for (int k = 0; k < 18; ++k)
        record += "1.5\n"; // a finding on every integer line
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += record + "0.5\n";
    writefile(dir / "vzdata.txt", text);
    ASSERT_EQ(convert().status, 0);
    struct {
        std::string command;
        int ignored; // the status where SIGPIPE is ignored
        const char* error;
    } cases[] = {
        {std::string(VZDUMP_EXE) + " vzdata.dat vzdata.dat", 1, "vzdump: standard output: cannot write: Broken pipe\n"},
        {std::string(VZDUMP_EXE) + " --json", 1, "vzdump: standard output: cannot write: Broken pipe\n"},
        {std::string(VZLINT_EXE) + " --json", 2, "vzlint: standard output: cannot write: Broken pipe\n"},
    };
    for (const auto& c : cases) {
        for (bool ignore : {false, true}) {
            std::string command = (ignore ? "trap '' PIPE; " : "") + c.command + " 2>errors.out; echo $? >status.out";
            outcome r = runin("/bin/sh", {"-c", command}, true);
            ASSERT_EQ(r.status, 0) << command;
            EXPECT_EQ(readfile(dir / "status.out"), std::to_string(ignore ? c.ignored : 128 + SIGPIPE) + "\n")
                << command;
            EXPECT_EQ(readfile(dir / "errors.out"), ignore ? c.error : "") << command;
        }
    }
}

TEST_F(vzdump, takesARepeatedOptionAsOne) {
    writefile(dir / "vzdata.txt", group("Abc"));
    ASSERT_EQ(convert().status, 0);
    for (const char* option : {"--json", "--check"}) {
        outcome once = runin(VZDUMP_EXE, {option});
        outcome twice = runin(VZDUMP_EXE, {option, "--", "vzdata.dat"});
        outcome apart = runin(VZDUMP_EXE, {option, "vzdata.dat", option});
        for (const outcome& r : {twice, apart}) {
            EXPECT_EQ(r.status, 0) << option << ": " << r.errors;
            EXPECT_EQ(r.console, once.console) << option;
        }
    }
}

TEST_F(vzdump, reportsEveryProblemWithItsOffset) {
    writefile(dir / "vzdata.txt", group("Abc") + group("Def"));
    ASSERT_EQ(convert().status, 0);
    std::string damaged = data();
    damaged[0] = 'b';                // lead byte
    damaged[1 + 88 + 1] = '\n';      // a line feed in the second name
    damaged[1 + 78] = 1;             // reserved bytes of the first record
    damaged += "xyz";                // trailing bytes
    writefile(dir / "bad.dat", damaged);
    outcome r = runin(VZDUMP_EXE, {"--check", "bad.dat"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console,
              "bad.dat: record 0, offset 0: a first byte other than the lead byte 0x61\n"
              "bad.dat: record 0, offset 79: reserved bytes that are not zero\n"
              "bad.dat: record 1, offset 90: a line feed in the name\n"
              "bad.dat: record 2, offset 177: truncated: 3 bytes after the last whole record\n"
              "bad.dat: 2 records, 4 problems\n");
}

// The text form is still written as far as it carries, but a script that
// recovers a text source must learn from the status that it is not whole.
TEST_F(vzdump, printsARecordThatCannotComeBackWarnsAndFails) {
    writefile(dir / "vzdata.txt", group("Abc") + group("Def"));
    ASSERT_EQ(convert().status, 0);
    std::string file = data();
    file[1 + 1] = '\n';
    writefile(dir / "vzdata.dat", file);
    outcome r = runin(VZDUMP_EXE, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, "A\nc\n" + group("Abc").substr(4) + group("Def"));
    EXPECT_EQ(r.errors, "vzdump: vzdata.dat: record 0 cannot come back the same (a line feed in the name)\n");
}

// A data file of the kind vzconv writes (plain names, any values, any real
// but a foreign NaN): reals of every decade with up to 17 digits, both
// signs, and random bit patterns.
std::string everydecade() {
    std::vector<double> reals;
    for (int exponent = -324; exponent <= 308; ++exponent) {
        for (const char* digits : {"1", "1.9565195539276552", "9.999999999999999", "4.9406564584124654"}) {
            std::string text = digits + std::string("e") + std::to_string(exponent);
            double value = 0;
            if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc()) {
                reals.push_back(value);
                reals.push_back(-value);
            }
        }
    }
    std::uint64_t state = 0x9e3779b97f4a7c15;
    for (int i = 0; i < 5000; ++i) {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15); // splitmix64
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        double value = std::bit_cast<double>(z ^ (z >> 31));
        reals.push_back(std::isnan(value) ? std::bit_cast<double>(std::uint64_t{0xfff8000000000000}) : value);
    }
    std::string file(1, static_cast<char>(leadbyte));
    for (std::size_t i = 0; i < reals.size(); ++i) {
        datarecord r{};
        setname(r, "Record " + std::string(1, static_cast<char>('A' + i % 26)));
        for (std::size_t k = 0; k < valuecount; ++k)
            r.values[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(i * 7919 + k * 104729));
        r.realvalue = reals[i];
        unsigned char bytes[recordsize];
        encode(r, bytes);
        file.append(reinterpret_cast<const char*>(bytes), recordsize);
    }
    return file;
}

// Output that fails early in a data file of many blocks of records: the
// blocks after it are not written past the buffer, and the failure is told.
TEST_F(vzdump, reportsOutputThatFailsInALongDump) {
    writefile(dir / "vzdata.dat", everydecade());
    for (const char* option : {"", "--json"}) {
        outcome r = runin("/bin/sh", {"-c", std::string("exec ") + VZDUMP_EXE + " " + option + " vzdata.dat >/dev/full"});
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_EQ(r.errors, "vzdump: standard output: cannot write: No space left on device\n") << option;
    }
}

// The text of any data file vzconv writes converts back to the same bytes
// and lints clean: reals from 1e17 up to 1e22 once printed every digit of
// the integer, up to 22, which vzlint reports as more than 21.
TEST_F(vzdump, printsTextThatConvertsBackAndLintsClean) {
    std::string file = everydecade();
    writefile(dir / "vzdata.dat", file);
    EXPECT_EQ(roundtrip(), file);
    outcome lint = runin(VZLINT_EXE, {}, false, dir / "back");
    EXPECT_EQ(lint.status, 0) << lint.console.substr(0, 2000);
    EXPECT_EQ(lint.console, "");
}

// The text of a data file lints clean but where vzconv's data cannot be
// written as a clean source: no records at all, a first name that starts
// as a UTF-8 byte-order mark does, a CR in a name.
TEST_F(vzdump, printsTextThatLintsCleanButForThreeThings) {
    struct {
        std::string text;
        const char* kind;
    } cases[] = {
        {"", "empty"},
        {group("\xef\xbb\xbfName"), "bom"},
        {group("Abc") + group("Name\r\r"), "lone-cr"},
        {group("Abc") + group("Na\rme"), "lone-cr"},
    };
    for (const auto& c : cases) {
        writefile(dir / "vzdata.txt", c.text);
        ASSERT_EQ(convert().status, 0);
        std::string file = data();
        EXPECT_EQ(roundtrip(), file) << c.kind;
        outcome lint = runin(VZLINT_EXE, {"--json"}, false, dir / "back");
        EXPECT_EQ(lint.status, 1) << c.kind;
        EXPECT_NE(lint.console.find("\"kind\":\"" + std::string(c.kind) + "\""), std::string::npos) << lint.console;
        EXPECT_EQ(std::count(lint.console.begin(), lint.console.end(), '\n'), 1) << lint.console;
    }
}

TEST_F(vzdump, printsJsonLines) {
    writefile(dir / "vzdata.txt", group("Abc") + group("D\"f"));
    ASSERT_EQ(convert().status, 0);
    outcome r = runin(VZDUMP_EXE, {"--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.console,
              "{\"file\":\"vzdata.dat\",\"record\":0,\"name\":\"Abc\",\"values\":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18],\"real\":0.5}\n"
              "{\"file\":\"vzdata.dat\",\"record\":1,\"name\":\"D\\\"f\",\"values\":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18],\"real\":0.5}\n");
}

// Bytes that no text source gives still reach the JSON form, each of them.
TEST_F(vzdump, carriesEveryByteOfAFlawedRecordInJson) {
    writefile(dir / "vzdata.txt", group("Abc"));
    ASSERT_EQ(convert().status, 0);
    std::string file = data();
    file[1 + 1] = '\0';   // name "A", then "c" after its NUL
    file[1 + 79] = 7;     // the second reserved byte
    file.replace(1 + 80, 8, std::string("\x01\x00\x00\x00\x00\x00\xf8\x7f", 8)); // a NaN with a payload
    writefile(dir / "vzdata.dat", file);
    outcome r = runin(VZDUMP_EXE, {"--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, ""); // nothing is lost, so nothing to warn of
    std::string namefield = "A\\u0000c";
    for (int i = 3; i < 42; ++i)
        namefield += "\\u0000";
    EXPECT_EQ(r.console,
              "{\"file\":\"vzdata.dat\",\"record\":0,\"name\":\"A\",\"values\":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18],"
              "\"real\":\"nan\",\"namefield\":\"" + namefield + "\",\"reserved\":[0,7],"
              "\"realbits\":\"7ff8000000000001\"}\n");
}

} // namespace
