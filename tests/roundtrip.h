// A data file read back to text and converted again, in memory.
#pragma once

#include "dump.h"
#include "fakeio.h"
#include "record.h"
#include "run.h"

#include <string>

// The text source that vzdump writes for the records of a data file.
inline std::string dumptext(const std::string& data) {
    std::string text;
    char line[maxtext];
    for (std::size_t at = 1; at + recordsize <= data.size(); at += recordsize) {
        auto bytes = reinterpret_cast<const unsigned char*>(data.data() + at);
        text.append(line, writetext(decode(std::span<const unsigned char, recordsize>(bytes, recordsize)), line));
    }
    return text;
}

// The data file that converting the dump of `data` gives.
inline std::string convertedback(const std::string& data) {
    resetfake(dumptext(data));
    run(fakeio);
    return fake.data;
}
