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

#include <cstddef>
#include <memory>
#include <string_view>

inline constexpr std::size_t linesize = 1024;  // the line buffer: 1023 characters and a NUL
inline constexpr std::size_t linelimit = linesize - 1;
inline constexpr std::size_t blocksize = 1 << 18; // bytes asked of each read

struct textsource {
    const sysio* io = nullptr;
    int fd = -1;
    std::unique_ptr<char[]> buf; // the block, with room to keep a line and a partial one
    std::size_t start = 0;       // offset of `line` in buf
    std::size_t pos = 0;         // first byte not yet delivered
    std::size_t end = 0;         // end of the bytes read
    std::string_view line;       // the last line delivered
    bool eof = false;     // a read has needed a character and found none
    bool drained = false; // the file has no more bytes
    bool failed = false;  // a read failed; the text source gives nothing more
};

textsource opensource(const sysio& io, int fd);

// Delivers the next line into `line` and returns true, or returns false and
// leaves `line` as it was: at the end of the text (then `eof` is set) or
// after a read error (then `failed` is set).
bool readline(textsource& src);
