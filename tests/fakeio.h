// An in-memory stand-in for the operating system, for tests that need to
// cut reads into small pieces or make a call fail. Every call is counted,
// so that a fault can be put at any one of them.
#pragma once

#include "kernel.h"
#include "run.h"
#include "sysio.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

enum class fault {
    none,
    error,  // the call fails
    brief,  // a read or write takes fewer bytes than asked
    full,   // a data write takes fewer bytes, and every later one fails: a full disk
};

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
    // Fault injection: call number `faultat` (0-based, over all calls) gets `kind`.
    long calls = 0;
    long faultat = -1;
    fault kind = fault::none;
    const char* faulted = nullptr; // the call that got the fault
    bool diskfull = false;
    long long allocated = 0;      // the furthest end of the data file's blocks asked for
    int unallocatedwrites = 0;    // data writes reaching past it
    std::vector<long long> dataends; // the data file's length after each data write
};

inline fakesystem fake;

inline constexpr int faketext = 3;
inline constexpr int fakedata = 4;
inline constexpr int fakestdout = 1;

// The fault for this call, if it is the one picked.
inline fault faultfor(const char* call) {
    if (fake.calls++ != fake.faultat)
        return fault::none;
    fake.faulted = call;
    return fake.kind;
}

inline long fakeread(int, char* buf, std::size_t size) {
    fault f = faultfor("read");
    if (fake.reads++ == fake.failreadat || f == fault::error) {
        errno = EIO;
        return -1;
    }
    std::size_t n = std::min({size, fake.chunk, fake.text.size() - fake.textpos});
    if (f == fault::brief)
        n = std::min<std::size_t>(n, 1);
    fake.text.copy(buf, n, fake.textpos);
    fake.textpos += n;
    return static_cast<long>(n);
}

inline long fakewrite(int fd, const char* buf, std::size_t size) {
    fault f = faultfor(fd == fakedata ? "data write" : "console write");
    if (fd == fakedata) {
        std::size_t room = fake.datalimit < 0 ? size : static_cast<std::size_t>(fake.datalimit) - fake.data.size();
        if (f == fault::error || fake.diskfull || room == 0) {
            errno = ENOSPC;
            return -1;
        }
        if (static_cast<long long>(fake.data.size() + size) > fake.allocated)
            ++fake.unallocatedwrites;
        std::size_t n = std::min(size, room);
        if (f == fault::brief || f == fault::full)
            n = (n + 1) / 2;
        fake.diskfull = f == fault::full;
        fake.data.append(buf, n);
        fake.dataends.push_back(static_cast<long long>(fake.data.size()));
        return static_cast<long>(n);
    }
    ++fake.consolewrites;
    if (fake.consolefails || f == fault::error) {
        errno = EPIPE;
        return -1;
    }
    std::size_t n = f == fault::brief ? (size + 1) / 2 : size;
    fake.console.append(buf, n);
    return static_cast<long>(n);
}

inline const sysio fakeio = {
    [](const char*) { return faultfor("open text") == fault::error || !fake.textexists ? -1 : faketext; },
    [](const char*, int) {
        if (faultfor("open data") == fault::error)
            return -1;
        fake.data.clear();
        return fakedata;
    },
    fakeread,
    fakewrite,
    [](int, long long length) {
        if (faultfor("cut") == fault::error)
            return -1;
        fake.data.resize(static_cast<std::size_t>(length));
        return 0;
    },
    [](int, long long offset, long long length) {
        if (faultfor("allocate") == fault::error) {
            errno = ENOSPC;
            return -1;
        }
        fake.allocated = std::max(fake.allocated, offset + length);
        return 0;
    },
    [](int fd) { return faultfor(fd == fakedata ? "close data" : "close text") == fault::error ? -1 : 0; },
    [](int) { return fake.terminal; },
};

// Starts a fresh system holding the given text source.
inline void resetfake(std::string text, std::size_t chunk = 1 << 20) {
    fake = fakesystem{};
    fake.text = std::move(text);
    fake.chunk = chunk;
}

// What a whole run leaves behind.
struct runresult {
    int status;
    std::string data, console;
    bool operator==(const runresult&) const = default;
};

// A whole run on a fresh system: the text read `chunk` bytes at a time,
// whole groups through the kernel (none: line by line).
inline runresult convertfake(const std::string& text, std::size_t chunk, const kernel* k) {
    resetfake(text, chunk);
    int status = run(fakeio, k);
    return {status, fake.data, fake.console};
}
