// Reading the text source: text-mode folding and line reading with the
// contract of fgets into a 1024-byte line buffer.
//
// Text mode: a CR directly followed by LF is dropped (wherever the two fall
// in the blocks read), every other CR stays, and a 0x1A that is the very last
// byte of the file is an end-of-file mark and is dropped.
//
// A line is delivered as a view into the reader's block instead of a copy,
// but it behaves as the line buffer would: at most 1023 characters, the LF
// kept, longer lines handed out in pieces of 1023, the view cut at its first
// NUL by the caller, and a read that finds nothing left keeping the last line.
#pragma once

#include "sysio.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

inline constexpr std::size_t linesize = 1024;  // the line buffer: 1023 characters and a NUL
inline constexpr std::size_t linelimit = linesize - 1;
inline constexpr std::size_t blocksize = 1 << 18; // bytes asked of each read
inline constexpr std::size_t overread = 64; // scans may look this far past the bytes read
inline constexpr std::size_t underread = 8; // and this far before the block

struct textsource {
    const sysio* io = nullptr;
    int fd = -1;
    std::unique_ptr<char[]> store; // the block and the bytes around it that scans may read
    char* buf = nullptr;           // the block, with room to keep a line and a partial one
    std::size_t pos = 0;         // first byte not yet delivered
    std::size_t end = 0;         // end of the bytes read; a NUL stands behind them
    std::string_view line;       // the last line delivered
    bool eof = false;     // a read has needed a character and found none
    bool drained = false; // the file has no more bytes
    bool failed = false;  // a read failed; the text source gives nothing more
    int error = 0;        // then the read's error number, kept before any other call can change errno
    bool markdropped = false; // the file ended in an end-of-file mark, which was dropped
};

textsource opensource(const sysio& io, int fd);

// The LF bytes among the 8 at p, as the top bit of each such byte of the
// result (byte i of the result is byte i of the text). With x = word ^
// 0x0a0a..., an LF is a zero byte of x; (x & 0x7f7f...) + 0x7f7f... sets the
// top bit of every byte whose low seven bits are not all zero, without a
// carry between bytes, and or-ing in x itself covers the top bit.
inline std::uint64_t lfbits(const char* p) {
    constexpr std::uint64_t lows = 0x7f7f7f7f7f7f7f7f, lfs = 0x0a0a0a0a0a0a0a0a;
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        x = __builtin_bswap64(x);
    x ^= lfs;
    return ~(((x & lows) + lows) | x | lows);
}

// Offset of the first LF among the n bytes at p, or n when there is none.
// Most lines are short, so their first 64 bytes are searched 8 at a time
// without a call; a longer rest goes to memchr. May read 8 bytes past p + n.
inline std::size_t findlf(const char* p, std::size_t n) {
    constexpr std::size_t inline_bytes = 64;
    for (std::size_t i = 0; i < n && i < inline_bytes; i += 8) {
        if (std::uint64_t bits = lfbits(p + i)) {
            std::size_t at = i + static_cast<std::size_t>(std::countr_zero(bits)) / 8;
            return at < n ? at : n;
        }
    }
    if (n <= inline_bytes)
        return n;
    const void* lf = std::memchr(p + inline_bytes, '\n', n - inline_bytes);
    return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : n;
}

// A whole line: the bytes from `start` to its LF, CR LF folded in place to
// LF (the view then ends at the CR, made an LF). Folds only once.
inline std::string_view foldline(char* start, char* lf) {
    bool crlf = lf > start && lf[-1] == '\r';
    lf[-static_cast<int>(crlf)] = '\n';
    return {start, static_cast<std::size_t>(lf - start) + 1 - crlf};
}

// The LF of the line from `start`, or null when the line is not whole among
// the bytes up to `end`: when its LF is not among its first 1023 bytes, so
// that it might hold more than 1023 characters.
inline char* findwhole(char* start, char* end) {
    auto avail = static_cast<std::size_t>(end - start);
    std::size_t limit = avail < linelimit ? avail : linelimit;
    std::size_t at = findlf(start, limit);
    return at < limit ? start + at : nullptr;
}

// Delivers at once every line ahead up to the one from `start` to `lf`, all
// of them whole (each with its LF among its first 1023 bytes): the same as
// reading them one by one, the last becoming `line`.
inline void takelines(textsource& src, char* start, char* lf) {
    src.line = foldline(start, lf);
    src.pos = static_cast<std::size_t>(lf + 1 - src.buf);
}

// The LF of the whole line from `start` whose scan stopped at `stop`, or
// null (as findwhole). The scan passed no LF, and the LF is usually right
// at the stop.
inline char* lineend(char* start, const char* stop, char* end) {
    auto scanned = static_cast<std::size_t>(stop - start);
    if (scanned + 1 < linelimit) {
        if (start[scanned] == '\n')
            return start + scanned;
        if (start[scanned] == '\r' && start[scanned + 1] == '\n')
            return start + scanned + 1;
    }
    return findwhole(start, end);
}

// Every case but the common one: a line cut at the end of the block, a
// piece of an over-long line, the end of the text, a read error.
bool readmore(textsource& src);

// Delivers the next line into `line` and returns true, or returns false and
// leaves `line` as it was: at the end of the text (then `eof` is set) or
// after a read error (then `failed` is set).
inline bool readline(textsource& src) {
    char* p = src.buf + src.pos;
    char* lf = findwhole(p, src.buf + src.end);
    if (!lf)
        return readmore(src);
    takelines(src, p, lf);
    return true;
}

// For readers that look ahead: the bytes read but not yet delivered, raw
// (CR LF not folded), with a NUL and 63 more readable bytes behind them and
// 8 readable bytes before the block.
inline std::span<char> ahead(const textsource& src) {
    return {src.buf + src.pos, src.end - src.pos};
}
