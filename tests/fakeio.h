// An in-memory stand-in for the operating system, for tests that need to
// cut reads into small pieces or make a read or write fail.
#pragma once

#include "sysio.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>

struct fakesystem {
    std::string text;          // the text source's bytes
    bool textexists = true;
    std::size_t chunk = 1 << 20; // the most bytes one read returns
    long failreadat = -1;      // the read call (0-based) that fails
    std::string data;          // the data file's bytes
    long long datalimit = -1;  // the data file takes no more bytes than this
    std::string console;       // what reached standard output
    bool terminal = false;
    bool consolefails = false;
    int consolewrites = 0;
    std::size_t textpos = 0;
    long reads = 0;
};

inline fakesystem fake;

inline constexpr int faketext = 3;
inline constexpr int fakedata = 4;

inline const sysio fakeio = {
    [](const char*) { return fake.textexists ? faketext : -1; },
    [](const char*, int) {
        fake.data.clear();
        return fakedata;
    },
    [](int, char* buf, std::size_t size) -> long {
        if (fake.reads++ == fake.failreadat) {
            errno = EIO;
            return -1;
        }
        std::size_t n = std::min({size, fake.chunk, fake.text.size() - fake.textpos});
        fake.text.copy(buf, n, fake.textpos);
        fake.textpos += n;
        return static_cast<long>(n);
    },
    [](int fd, const char* buf, std::size_t size) -> long {
        if (fd == fakedata) {
            std::size_t room = fake.datalimit < 0 ? size : static_cast<std::size_t>(fake.datalimit) - fake.data.size();
            if (room == 0) {
                errno = ENOSPC;
                return -1;
            }
            std::size_t n = std::min(size, room);
            fake.data.append(buf, n);
            return static_cast<long>(n);
        }
        ++fake.consolewrites;
        if (fake.consolefails) {
            errno = EPIPE;
            return -1;
        }
        fake.console.append(buf, size);
        return static_cast<long>(size);
    },
    [](int, long long length) {
        fake.data.resize(static_cast<std::size_t>(length));
        return 0;
    },
    [](int) { return 0; },
    [](int) { return fake.terminal; },
};

// Starts a fresh system holding the given text source.
inline void resetfake(std::string text, std::size_t chunk = 1 << 20) {
    fake = fakesystem{};
    fake.text = std::move(text);
    fake.chunk = chunk;
}
