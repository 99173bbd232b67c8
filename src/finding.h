// What the stages of the checker hand one another: the kinds of finding,
// the fields of a record group, the shape of a line, what a line check
// found (a flaw) and a finding ready to print.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The kinds of finding, by the names that --ignore and the JSON form use.
enum class kind {
    nodigits,   // an integer line without digits
    textafter,  // text after a number
    wraps,      // an integer outside -32768..32767
    nonumber,   // a real line without a number
    digitscut,  // digits past the 21st that change the value
    overflow,   // a real too large for binary64
    underflow,  // a non-zero real that reads as zero
    outofstep,  // the records are read shifted against the writer's
    longline,   // more than 1022 characters: read in pieces
    nul,        // a NUL byte in a line
    lonecr,     // a CR that is not part of a line end
    lastline,   // a last name line without line end: dropped
    cutshort,   // the text ends inside a record group
    eofmark,    // a final 0x1A: dropped
    longname,   // a name longer than the field's 42 bytes
    bom,        // a UTF-8 byte-order mark that starts the first name
    empty,      // no record at all
};
inline constexpr std::size_t kinds = static_cast<std::size_t>(kind::empty) + 1;

// (string views, so that their lengths are known where they are written)
inline constexpr std::string_view kindnames[kinds] = {
    "no-digits", "text-after", "wraps",    "no-number", "digits-cut", "overflow",
    "underflow", "out-of-step", "long-line", "nul",     "lone-cr",    "last-line",
    "cut-short", "eof-mark",   "long-name", "bom",       "empty",
};

// The kind of that name; false for none.
bool kindnamed(std::string_view name, kind& k);

// What a finding means for the exit status: a warning (something may not
// convert as meant) makes it 1; a note tells of something harmless.
enum class severity : std::uint8_t { warning, note };

inline severity severityof(kind k) {
    return k == kind::eofmark ? severity::note : severity::warning;
}

inline constexpr int namefield = 0;
inline constexpr int realfield = 19;
inline constexpr int nofield = -1;   // a finding of a record as a whole
inline constexpr int endoffile = -2; // a finding of the end of the text, outside any record

// What the shift detection (shift.h) knows of a line: a plain integer
// (blanks, a sign, digits) within -32768..32767, one beyond (a wide one),
// another number that reads whole (5.25, 1e3, inf), or text.
enum class shape : std::uint8_t { integer, wide, number, text };

// What a line check found: its kind and what its message needs. Its text
// is the part of the line the message quotes (the line itself, or the text
// after its number), valid as long as the line is. (No defaults, and the
// text as a pointer and a size: a check's verdict holds room for several,
// written only where used.)
struct flaw {
    kind what;
    long long a;        // what an integer reads as; a count of digits or bytes
    double x, y;        // what a real reads as; its full value
    const char* at;     // the text quoted
    std::size_t size;
};

inline std::string_view textof(const flaw& f) {
    return {f.at, f.size};
}

// A finding as the report prints it (report.h).
struct finding {
    long long line = 0;
    long long record = 0;
    int field = nofield;
    kind what = kind::nodigits;
    long long lastline = 0; // for out-of-step: the end of its range
    std::string_view message;
    // For out-of-step: lines missing (1) or extra (-1), whether the range
    // may reach back past `line` (the change is at or before `lastline`),
    // the line proven to be the extra one (0: none), the kinds of field a
    // missing line may be (a bit each: name, value, real).
    int change = 0;
    bool atorbefore = false;
    long long remove = 0;
    std::uint8_t needs = 0;
};
