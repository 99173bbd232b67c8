// The words of vzlint's findings: what each kind of finding says, with the
// text it quotes made readable. Every function writes one message of at
// most `messagesize` - 1 bytes into `out` and returns its length.
#pragma once

#include "finding.h"

#include <cstddef>
#include <cstdint>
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

// What an out-of-step finding says.
struct shiftwords {
    int lines = 0;              // missing (above 0) or extra (below 0)
    long long line = 0, lastline = 0; // where
    bool atorbefore = false;    // the range may reach further back
    bool atend = false;         // a missing line may go after the last line
    // One missing line: the kinds of field it may be (a bit each: name,
    // value, real), and the fields, of record `needsrecord` and the next.
    std::uint8_t needs = 0;
    long long needsrecord = 0;
    std::uint32_t needsfields[2] = {};
    // One extra line proven: its line, its text (or that it repeats the
    // line before), the field it stands in, and the records its deletion
    // puts back in step (none when `last` < `first`).
    long long remove = 0;
    std::string_view text;
    bool repeats = false;
    int field = 0;
    long long first = 0, last = -1;
    // A long line that causes the shift: its line, its characters, the
    // lines it is read as; the records read off (from `first` on when
    // `last` < `first`).
    long long longline = 0, chars = 0;
    int pieces = 0;
};
std::size_t shiftmessage(const shiftwords& w, char* out);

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
