// A fault at every single call of a run, one run per call: each run must end
// with the normal result, byte for byte, or with the error message, status
// 255 and only whole records converted before the fault; when standard
// output itself fails, with status 255 and the data file complete.
#include "fakeio.h"
#include "record.h"
#include "run.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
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
    std::string many;
    for (int i = 0; i < 9000; ++i)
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
                if (kind == fault::brief || call == "close text") {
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

} // namespace
