// The two forms vzlint writes its findings in: text lines as compilers
// write them, "FILE:LINE: WHERE: what", for people and editors; or one JSON
// object a line, every finding, for machines.
#pragma once

#include "output.h"

#include <cstddef>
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

inline constexpr const char* kindnames[kinds] = {
    "no-digits", "text-after", "wraps",    "no-number", "digits-cut", "overflow",
    "underflow", "out-of-step", "long-line", "nul",     "lone-cr",    "last-line",
    "cut-short", "eof-mark",   "long-name", "bom",       "empty",
};

// The length of the UTF-8 sequence at p (of the n bytes there), or 0 when
// it is none: no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t utf8length(const unsigned char* p, std::size_t n);

// The kind of that name; false for none.
bool kindnamed(std::string_view name, kind& k);

inline constexpr int namefield = 0;
inline constexpr int realfield = 19;
inline constexpr int nofield = -1;   // a finding of a record as a whole
inline constexpr int endoffile = -2; // a finding of the end of the text, outside any record

struct finding {
    long long line = 0;
    long long record = 0;
    int field = nofield;
    kind what = kind::nodigits;
    long long lastline = 0; // for out-of-step: the end of its range
    std::string_view message;
};

// "FILE:LINE: record R, FIELD: message", one line.
void puttext(output& out, const char* file, const finding& f);

// {"file":..,"line":..,"record":..,"field":..,"kind":..,"message":..} and,
// for out-of-step, "lastline"; one line.
void putjson(output& out, const char* file, const finding& f);

// "FILE:LINE: records R to N read K lines off (M findings not shown)".
void putcascade(output& out, const char* file, long long line, long long first, long long last, int lines,
                long long hidden);

struct tally {
    long long found = 0;    // findings in all
    long long records = 0;  // records with at least one
    long long counts[kinds] = {};
    long long shown = 0;    // of them printed in full
    long long hidden = 0;   // not printed, in stretches read out of step
};

// The closing line: "FILE: N findings in R records (kind n, ...)", and how
// many were shown when that was not all of them (with a `max` to print in
// full above 0).
void putsummary(output& out, const char* file, const tally& t, long long max);
