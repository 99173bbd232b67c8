// Checking a text source: reads it with the converter's own reader, group by
// group as the conversion does, and finds the lines that will not convert as
// their writer probably meant (a number with text after it, a value that
// wraps, a line too long, the groups out of step, ...). Nothing here decides
// what a line reads as: the reader and the number syntaxes do.
#pragma once

#include "kernel.h"
#include "output.h"
#include "textsource.h"

#include <cstddef>

enum class kind {
    nodigits,   // an integer line without digits
    intafter,   // text after an integer
    wraps,      // an integer outside -32768..32767
    nonumber,   // a real line without a number
    realafter,  // text after a real
    longdigits, // more than 21 significant digits
    overflow,   // a real too large for binary64
    underflow,  // a non-zero real that reads as zero
    outofstep,  // the groups look shifted against the writer's
    longline,   // more than 1022 characters: read in pieces
    nul,        // a NUL byte in a line
    cr,         // a CR that is not part of a line end
    lastname,   // a last name line without line end: dropped
    cutshort,   // the text ends inside a record group
    eofmark,    // a final 0x1A: dropped
};
inline constexpr std::size_t kinds = static_cast<std::size_t>(kind::eofmark) + 1;

struct lint {
    const char* name = "";   // the file, as findings name it
    long long shown = 20;    // findings printed in full; the rest only counted
    bool quiet = false;      // print nothing at all
    output* out = nullptr;   // where findings go
    const kernel* k = nullptr; // takes whole groups the fast way; none: every line one by one

    long long line = 1;      // physical line (1-based) of the line read last
    long long nextline = 1;  // physical line of the next line to be read
    long long record = 0;    // the record being read, as the counter shows it
    long long found = 0;     // findings in all
    long long counts[kinds] = {};
    long long records = 0;   // records with at least one finding
    long long lastrecord = -1; // the record of the last finding
    long long burstline = 0; // the first line with a finding in the run of records with findings up to now
    long long burstrecord = -1; // the record that run began with
    long long longline = 0;  // the over-long line reported last (each once, not per piece)
    bool steptold = false;   // out-of-step said already (only once)
    long long sayline = 0;   // the line and field of the finding reported last
    int sayfield = 0;
};

// Reads the whole text source and reports its findings; false after a read error.
bool lintsource(lint& l, textsource& src);

// The closing line: the counts by kind and the records they touch. Printed
// only when something was found.
void summarize(lint& l);
