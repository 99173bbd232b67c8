// The text of the last records read, line by line, byte for byte, for what
// quotes a line of a shift's window after its record has gone by: the
// extra line an out-of-step finding names, the lines of --diff's hunks.
//
// A record taken whole from the reader's block is kept as the place of its
// lines there (no copy on the usual path); the block moves only when the
// reader reads more, so before it does, secure() copies what still points
// into it. A record read line by line is copied line by line.
#pragma once

#include "kernel.h"
#include "shift.h"

#include <cstdint>
#include <string>
#include <string_view>

// How a line ended in the text.
enum class ending : std::uint8_t { none, lf, crlf };

struct recentrecord {
    long long record = -1;
    bool inblock = false;          // the lines are in the reader's block, at base
    const char* base = nullptr;
    std::uint32_t start = 0;       // of the name line, from base
    std::uint32_t ends[grouplines]; // as a kernel's scan gives them (kernel.h)
    int count = 0;                 // lines copied
    std::uint32_t at[grouplines], size[grouplines];
    ending end[grouplines];
    std::string bytes;             // the lines copied
};

struct recent {
    recentrecord records[kept];
};

// A record taken whole from the block: its name line from base + start, its
// line ends as the scan found them.
void keepwhole(recent& r, long long record, const char* base, std::uint32_t start, const std::uint32_t* ends);

// A record read line by line begins, then each of its lines, copied.
void keepstart(recent& r, long long record);
void keepline(recent& r, long long record, std::string_view text, ending end);

// Copies every line that still points into the reader's block.
void secure(recent& r);

// Line `read` (lines delivered, from 0, the pieces of a long line each
// one) if its record is still kept: true, its text without line end and how
// it ended.
bool recentline(const recent& r, long long read, std::string_view& text, ending& end);
