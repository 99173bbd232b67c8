// The words of vzlint's findings: what each kind of finding says, with the
// text it quotes made readable. Every function writes one message of at
// most `messagesize` - 1 bytes into `out` and returns its length.
#pragma once

#include "finding.h"

#include <cstddef>
#include <string_view>

inline constexpr std::size_t messagesize = 640;

// The message of a line check's flaw, found in `field`. A quoted text is
// said from its first `quotedmost` bytes, the reason a line with digits
// reads as 0 included, so that a message is the same whether the text is
// whole or only that much of it was kept. Quoted text stands as it is when
// it is UTF-8, but for what cannot be seen: control bytes and invalid
// UTF-8 (\xNN), characters that print nothing, such as a no-break or a
// zero-width space (\uNNNN, \UNNNNNNNN, and the message says what the first
// of them is), the quote and the backslash. At most 24 characters are
// shown, then "...".
inline constexpr std::size_t quotedmost = 112;
std::size_t flawmessage(const flaw& f, int field, char* out);

// A line longer than 1022 characters.
std::size_t longlinemessage(char* out);

// Out of step: `lines` lines missing or extra between `line` and `lastline`.
std::size_t shiftmessage(long long lines, long long line, long long lastline, char* out);

// How many lines the text has, as the last findings tell it: `lines` as a
// user counts them (grep -c ''), `read` as the reader delivers them (the
// pieces of a long line each one), and the `records` they make.
struct linecount {
    long long lines = 0, read = 0, records = 0;
};

// The text ends inside record `count.records`: its last `missing` lines are
// read as line `line` again.
std::size_t cutshortmessage(int missing, long long line, const linecount& count, char* out);

// A last name line without line end, `text`, dropped.
std::size_t lastlinemessage(std::string_view text, const linecount& count, char* out);

// A final end-of-file mark; no records at all.
std::size_t eofmarkmessage(char* out);
std::size_t emptymessage(char* out);
