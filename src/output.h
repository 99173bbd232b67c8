// A buffered writer over one descriptor: gathers small pieces (records,
// counter messages) into one large block, so the system sees few writes.
#pragma once

#include "sysio.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

struct output {
    const sysio* io = nullptr;
    int fd = -1;
    std::unique_ptr<char[]> buf;
    std::size_t size = 0; // capacity of buf
    std::size_t used = 0; // bytes waiting in buf
    long long written = 0; // bytes the system has taken
    bool failed = false;   // once a write fails, nothing more is sent
    // For a file written from its start (0: any other output): every write
    // but the last ends at a multiple of this many bytes of the file, and
    // the file's blocks for it are allocated just before it is written.
    std::size_t piece = 0;
};

// A writer of blocks of up to `size` bytes.
output openoutput(const sysio& io, int fd, std::size_t size);

// A writer for a file written from its start, in pieces that end at
// multiples of `piece` bytes of the file (whole pages, no page of the file
// written twice), each piece's blocks allocated just before it is written
// (see sysio::allocate), never past what is written. Room for up to `most`
// bytes may be reserved at once.
output openpieces(const sysio& io, int fd, std::size_t piece, std::size_t most);

// Queues bytes, writing out the block whenever it fills. Dropped after a failure.
void putmore(output& out, std::string_view bytes);

inline void put(output& out, std::string_view bytes) {
    if (bytes.size() <= out.size - out.used) {
        std::memcpy(out.buf.get() + out.used, bytes.data(), bytes.size());
        out.used += bytes.size();
    } else {
        putmore(out, bytes);
    }
}

// Writes out the queue (for pieces, up to the last piece's end) to make
// room for `n` more bytes.
char* reservemore(output& out, std::size_t n);

// Room for `n` more bytes at the end of the queue, writing out the queue
// first when it lacks it (n must not exceed the buffer, or for pieces the
// `most` it was opened with); after a failure, room whose bytes are never
// sent. The caller fills it and hands back the end of what it wrote to
// commit.
inline char* reserve(output& out, std::size_t n) {
    if (out.size - out.used < n)
        return reservemore(out, n);
    return out.buf.get() + out.used;
}

inline void commit(output& out, const char* end) {
    out.used = static_cast<std::size_t>(end - out.buf.get());
}

// Writes out everything queued; a short write is retried with the rest.
// Returns false once any write has failed.
bool flush(output& out);
