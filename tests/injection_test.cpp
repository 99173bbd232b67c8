// A fault at every single call of a run, one run per call: each run must end
// with the normal result, byte for byte, or with the error message, status
// 255 and only whole records converted before the fault; when standard
// output itself fails, with status 255 and the data file complete.
#include "fakeio.h"
#include "output.h"
#include "record.h"
#include "run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string group(const std::string& name, int base) {
    std::string text = name + "\n";
    for (int k = 1; k <= 18; ++k)
        text += std::to_string(base * k) + "\n";
    return text + "0.5\n";
}

struct outcome {
    int status;
    std::string data, console;
    long calls;
    const char* faulted;
};

outcome runwith(const std::string& text, std::size_t chunk, bool terminal, long faultat, fault kind) {
    resetfake(text, chunk);
    fake.terminal = terminal;
    fake.faultat = faultat;
    fake.kind = kind;
    int status = run(fakeio);
    return {status, fake.data, fake.console, fake.calls, fake.faulted};
}

bool wholerecords(const std::string& data, const std::string& complete) {
    return data.empty() || ((data.size() - 1) % recordsize == 0 && complete.starts_with(data));
}

struct setting {
    std::string text;
    std::size_t chunk;
    bool terminal;
};

// A few groups read in small pieces (many reads), on a terminal and not;
// and enough groups for the data file and the console to be written out
// several times on the way.
std::vector<setting> settings() {
    std::string few = group("Alice", 1) + group("Bob", -7) + group("Carol", 300) + group("Dave", 2);
    std::string many; // 1.3 MB of records: more than one piece of the data file
    for (int i = 0; i < 15000; ++i)
        many += group(std::to_string(i), i);
    return {{few, 64, false}, {few, 64, true}, {many, 1 << 20, false}};
}

TEST(injection, everyCallFailsCleanly) {
    long walked = 0;
    for (const auto& [text, chunk, terminal] : settings()) {
        outcome clean = runwith(text, chunk, terminal, -1, fault::none);
        ASSERT_EQ(clean.status, 0);
        for (fault kind : {fault::error, fault::brief, fault::full}) {
            for (long k = 0; k < clean.calls; ++k, ++walked) {
                outcome r = runwith(text, chunk, terminal, k, kind);
                std::string call = r.faulted ? r.faulted : "none";
                SCOPED_TRACE("fault " + std::to_string(static_cast<int>(kind)) + " at call " +
                             std::to_string(k) + " (" + call + "), terminal " + std::to_string(terminal));
                bool normal = r.status == 0 && r.data == clean.data && r.console == clean.console;
                bool reported = r.status == failstatus && r.console.ends_with("error!\n") &&
                                r.console.find("All done!") == std::string::npos &&
                                wholerecords(r.data, clean.data);
                bool consolelost = call == "console write" && r.status == failstatus && r.data == clean.data;
                EXPECT_TRUE(normal || reported || consolelost) << r.console;
                if (r.console.find("All done!") != std::string::npos) {
                    EXPECT_EQ(r.data, clean.data);
                }
                if (kind == fault::brief || call == "close text" || call == "allocate") {
                    EXPECT_TRUE(normal); // retried, or of no consequence
                }
                bool stops = kind == fault::error ? call == "read" || call == "data write" || call == "close data"
                                                  : kind == fault::full && call == "data write";
                if (stops) {
                    EXPECT_TRUE(reported);
                }
            }
        }
    }
    std::cout << "walked " << walked << " injection points\n";
}

// Every write of the data file finds its blocks asked for, and no block is
// asked for past the bytes written: none is left beyond the file's end.
TEST(allocation, eachDataWriteIsAllocatedFirstAndNoFurther) {
    for (const auto& [text, chunk, terminal] : settings()) {
        outcome clean = runwith(text, chunk, terminal, -1, fault::none);
        ASSERT_EQ(clean.status, 0);
        EXPECT_EQ(fake.unallocatedwrites, 0);
        EXPECT_EQ(fake.allocated, static_cast<long long>(clean.data.size()));
    }
}

// The data file is written in pieces that end at multiples of 1 MiB of the
// file, but for the last.
TEST(allocation, dataWritesEndAtPiecesOfTheFile) {
    for (const auto& [text, chunk, terminal] : settings()) {
        outcome clean = runwith(text, chunk, terminal, -1, fault::none);
        ASSERT_EQ(clean.status, 0);
        ASSERT_FALSE(fake.dataends.empty());
        EXPECT_EQ(fake.dataends.back(), static_cast<long long>(clean.data.size()));
        for (std::size_t i = 0; i + 1 < fake.dataends.size(); ++i)
            EXPECT_EQ(fake.dataends[i] % static_cast<long long>(datapiece), 0) << "write " << i;
        if (clean.data.size() > datapiece) {
            EXPECT_GT(fake.dataends.size(), 1u);
        }
    }
}

// On a real file system: the extents of a file written in blocks that are
// each allocated ahead end with the block that holds its last byte. A
// file system without extent maps (or without allocation) says nothing.
TEST(allocation, noBlockIsLeftPastTheEndOfTheFile) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vzconv-allocate-XXXXXX").string();
    int fd = mkstemp(pattern.data());
    ASSERT_GE(fd, 0);
    constexpr std::size_t records = 30000; // some pieces of the data file
    output out = opendata(posixio, fd);
    for (std::size_t i = 0; i < 1 + records * recordsize; ++i)
        put(out, {"a", 1});
    ASSERT_TRUE(flush(out));
    ASSERT_EQ(fsync(fd), 0); // extents are settled once the data is on the disk

    constexpr std::size_t most = 64;
    std::vector<std::uint64_t> store((sizeof(fiemap) + most * sizeof(fiemap_extent)) / 8); // zeroed, aligned
    auto* map = reinterpret_cast<fiemap*>(store.data());
    map->fm_length = ~0ull;
    map->fm_extent_count = most;
    bool mapped = ioctl(fd, FS_IOC_FIEMAP, map) == 0 && map->fm_mapped_extents > 0;
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    close(fd);
    std::filesystem::remove(pattern);
    if (!mapped)
        GTEST_SKIP() << "no extent map on this file system";
    const fiemap_extent& last = map->fm_extents[map->fm_mapped_extents - 1];
    auto blocksize = static_cast<unsigned long long>(st.st_blksize);
    auto size = static_cast<unsigned long long>(st.st_size);
    EXPECT_EQ(size, 1 + records * recordsize);
    EXPECT_LE(last.fe_logical + last.fe_length, (size + blocksize - 1) / blocksize * blocksize);
}

} // namespace
