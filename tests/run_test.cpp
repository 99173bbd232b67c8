/*
 * Converts whole texts in memory through `run` and compares the data file, console text and status
 * with the expected ones; one test drives the console counter directly. The helpers build a text
 * source and, separately, the records it should give, which `datafile` turns into bytes. The tests
 * share one fake, so each run starts with resetfake, and failures or limits are set after that
 * call and before `run`.
 */
#include "console.h"
#include "fakeio.h"
#include "record.h"
#include "roundtrip.h"
#include "run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A record group's 20 lines: the name, integers 1..18 plus `base`, a real.
std::string group(const std::string& name, int base, const std::string& real,
                  const std::string& end = "\n") {
    std::string text = name + end;
    for (int k = 1; k <= 18; ++k)
        text += std::to_string(base + k) + end;
    return text + real + end;
}

struct want {
    std::string name;
    std::vector<int> values; // 18, or one value for all
    double real;
};

want groupvalues(const std::string& name, int base, double real) {
    want w{name, {}, real};
    for (int k = 1; k <= 18; ++k)
        w.values.push_back(base + k);
    return w;
}

// Uses the program's own setname and encode, so a comparison with its result checks which records
// are written and in what order, not their layout. An empty list gives the lead byte alone.
std::string datafile(const std::vector<want>& records) {
    std::string file(1, static_cast<char>(leadbyte));
    for (const want& w : records) {
        datarecord r{};
        setname(r, w.name);
        // A list that does not hold exactly one value needs at least valuecount of them, as the
        // index runs over all.
        for (std::size_t k = 0; k < valuecount; ++k)
            r.values[k] = static_cast<std::int16_t>(w.values.size() == 1 ? w.values[0] : w.values[k]);
        r.realvalue = w.real;
        unsigned char bytes[recordsize];
        encode(r, bytes);
        file.append(reinterpret_cast<const char*>(bytes), recordsize);
    }
    return file;
}

struct endcase {
    const char* what;
    std::string text;
    std::vector<want> records;
};

const std::string alice = group("Alice", 0, "0.5");
const std::string bob = group("Bob", 100, "-2.5");
const want alicerecord = groupvalues("Alice", 0, 0.5);
const want bobrecord = groupvalues("Bob", 100, -2.5);

std::vector<want> cutafterfifthline() {
    want w = groupvalues("Carol", 0, 250);
    // The text ends after "250", and the reader keeps its last line from then on, so the fourth
    // integer and everything after it, the real included, read as 250.
    for (std::size_t k = 3; k < 18; ++k)
        w.values[k] = 250;
    return {w};
}

std::string overlongname() {
    std::string text = std::string(1500, 'N') + "\n";
    for (int k = 2; k <= 18; ++k)
        text += std::to_string(k) + "\n";
    return text + "0.5\n";
}

std::vector<want> longname() {
    // The name text is the first 1022 characters; the 1023rd is lost and
    // the rest of the line is the first integer line.
    want w = groupvalues(std::string(1022, 'N'), 1, 0.5);
    // groupvalues gave 2 to 19. The 477 N left of the name line read as the integer 0, which goes
    // in front, and dropping 19 leaves 0 and 2 to 18.
    w.values.insert(w.values.begin(), 0);
    w.values.pop_back();
    return {w};
}

// An integer line of 1500 characters is read as two pieces, and every later
// line of the group moves down by one; the next group is read as usual.
std::string overlongint() {
    // The first piece is 1022 zeros and the 7, which makes 1023 characters; the second is 476
    // zeros and the 9. They read as 7 and 9, so 16 more lines complete the 18 integers.
    std::string text = "Eve\n" + std::string(1022, '0') + "7" + std::string(476, '0') + "9\n";
    for (int k = 1; k <= 16; ++k)
        text += std::to_string(k) + "\n";
    return text + "0.5\n";
}

want overlongintrecord() {
    want w{"Eve", {7, 9}, 0.5};
    for (int k = 1; k <= 16; ++k)
        w.values.push_back(k);
    return w;
}

// A last name line with its line end starts a record, whose other fields are then all read from
// that same line: "5ab" gives 5 throughout, "Dave" gives 0. Only the last of two eof marks is
// taken off, so the other is a name line without line end and is dropped as "Dave" is.
const endcase endcases[] = {
    {"empty text", "", {}},
    {"one group", alice, {alicerecord}},
    {"two groups", alice + bob, {alicerecord, bobrecord}},
    {"crlf line ends", group("Alice", 0, "0.5", "\r\n") + group("Bob", 100, "-2.5", "\r\n") + bob,
     {alicerecord, bobrecord, bobrecord}},
    {"no line end after the last line", alice.substr(0, alice.size() - 1), {alicerecord}},
    {"a last name line without line end is dropped", alice + "Dave", {alicerecord}},
    {"a last name line with line end fills the record", alice + "Dave\n", {alicerecord, {"Dave", {0}, 0}}},
    {"a 21st line fills every field of its record", alice + "5ab\n", {alicerecord, {"5ab", {5}, 5}}},
    {"an empty line after the last group", alice + "\n", {alicerecord, {"", {0}, 0}}},
    {"a group cut after its fifth line", "Carol\n1\n2\n3\n250\n", cutafterfifthline()},
    {"an over-long name line moves the group down",
     overlongname(), longname()},
    {"an over-long integer line moves the group down", alice + overlongint() + alice,
     {alicerecord, overlongintrecord(), alicerecord}},
    {"two eof marks after the last group", alice + "\x1a\x1a", {alicerecord}},
};

class endrules : public testing::TestWithParam<std::size_t> {};

TEST_P(endrules, writeTheRecordsOfEveryGroupStarted) {
    for (const endcase& c : endcases) {
        resetfake(c.text, GetParam());
        EXPECT_EQ(run(fakeio), 0) << c.what;
        EXPECT_EQ(fake.data, datafile(c.records)) << c.what;
        EXPECT_EQ(fake.console.substr(fake.console.size() - 11), "\nAll done!\n") << c.what;
        // A copy, because convertedback runs the converter on the same fake and replaces
        // fake.data.
        std::string data = fake.data;
        EXPECT_EQ(convertedback(data), data) << c.what << ": read back by vzdump";
    }
}

INSTANTIATE_TEST_SUITE_P(blocks, endrules, testing::Values(1, 5, 1 << 20));

TEST(console, countsEveryRecordThenSaysAllDone) {
    resetfake(alice + bob + alice);
    EXPECT_EQ(run(fakeio), 0);
    EXPECT_EQ(fake.console, "\r0\r1\r2\nAll done!\n");
    EXPECT_EQ(fake.consolewrites, 1); // gathered when not a terminal
}

TEST(console, writesEachMessageAtOnceOnATerminal) {
    resetfake(alice + bob + alice);
    fake.terminal = true;
    EXPECT_EQ(run(fakeio), 0);
    EXPECT_EQ(fake.console, "\r0\r1\r2\nAll done!\n");
    EXPECT_EQ(fake.consolewrites, 4);
}

// Counted many at a time (ten messages from one template where the count
// allows), the counter writes the same messages as one at a time, through
// every carry and new digit from 0 to 123,456.
TEST(console, countsManyAtATimeAsOneAtATime) {
    std::string want;
    for (int i = 0; i < 123456; ++i)
        want += "\r" + std::to_string(i);
    // The steps add up to 336, not a multiple of ten, so a step starts at another last digit in
    // the next cycle and the batches meet the carries at varied places.
    const std::size_t steps[] = {1, 64, 7, 10, 3, 64, 19, 20, 64, 9, 64, 11};
    resetfake("");
    console con = openconsole(fakeio);
    for (std::size_t done = 0, s = 0; done < 123456; ++s) {
        std::size_t n = std::min<std::size_t>(steps[s % std::size(steps)], 123456 - done);
        showcounts(con, n);
        done += n;
    }
    ASSERT_TRUE(flushconsole(con));
    EXPECT_EQ(fake.console, want);
}

TEST(failures, aMissingTextSourceLeavesTheDataFileAlone) {
    resetfake("");
    fake.textexists = false;
    fake.data = "old";
    EXPECT_EQ(run(fakeio), failstatus);
    EXPECT_EQ(fake.console, "error!\n");
    EXPECT_EQ(fake.data, "old");
}

TEST(failures, aReadErrorKeepsTheRecordsBeforeIt) {
    resetfake(alice + bob, 64);
    // Reads count from 0. Alice's group is 55 bytes, so read 0 brings all of it and 9 bytes of
    // Bob's, and read 1 fails. Bob's count is on the console all the same, though his record is
    // not in the data file.
    fake.failreadat = static_cast<long>(alice.size() / 64) + 1; // inside Bob's group
    EXPECT_EQ(run(fakeio), failstatus);
    EXPECT_EQ(fake.data, datafile({alicerecord}));
    EXPECT_EQ(fake.console, "\r0\r1\nerror!\n");
}

TEST(failures, aReadErrorBeforeAnyRecordLeavesTheLeadByte) {
    resetfake(alice);
    fake.failreadat = 0;
    EXPECT_EQ(run(fakeio), failstatus);
    EXPECT_EQ(fake.data, "a");
    EXPECT_EQ(fake.console, "error!\n");
}

TEST(failures, aFullDiskLeavesOnlyWholeRecords) {
    resetfake(alice + bob + alice);
    // Room for the lead byte, two records and 40 bytes of the third, which must not be left in the
    // file.
    fake.datalimit = 1 + 2 * recordsize + 40;
    EXPECT_EQ(run(fakeio), failstatus);
    EXPECT_EQ(fake.data, datafile({alicerecord, bobrecord}));
    EXPECT_EQ(fake.console, "\r0\r1\r2\nerror!\n");
}

// Also where the counter messages after the failure would fill the
// console's buffer many times over: they are dropped, not queued past it.
TEST(failures, aFailingConsoleStillCompletesTheDataFile) {
    // 50000 pairs are 100000 records, whose counter messages come to 588,890 bytes. The status
    // reports the failure even though every record is written.
    for (int pairs : {1, 50000}) {
        std::string text;
        std::vector<want> records;
        for (int i = 0; i < pairs; ++i) {
            text += alice + bob;
            records.insert(records.end(), {alicerecord, bobrecord});
        }
        resetfake(text);
        fake.consolefails = true;
        EXPECT_EQ(run(fakeio), failstatus) << pairs;
        EXPECT_EQ(fake.data, datafile(records)) << pairs;
    }
}

} // namespace
