// Checking a text source: reads it with the converter's own reader, group by
// group as the conversion does, and finds the lines that will not convert as
// their writer probably meant (a number with text after it, a value that
// wraps, a line too long, the records out of step, ...). Nothing here decides
// what a line reads as: the reader and the number syntaxes do.
//
// Findings are held back while a shift may still be confirmed (shift.h), so
// that the out-of-step finding comes first at its place in line order; the
// findings of a stretch read out of step are then summed up in one line
// instead of being printed (the JSON form prints them all).
#pragma once

#include "kernel.h"
#include "output.h"
#include "report.h"
#include "shift.h"
#include "textsource.h"

#include <cstddef>
#include <memory>

inline constexpr std::size_t snippetsize = 112; // bytes of a line kept for a message

// A finding held back: where it is, and what its message needs.
struct heldfinding {
    finding f;
    bool always = false;  // printed even inside a stretch read out of step (the end of the text)
    int detail = 0;       // a reason, a count
    long long a = 0, b = 0;
    double x = 0, y = 0;
    std::size_t snip = 0; // bytes of text kept, and whether there were more
    bool cut = false;
    char text[snippetsize];
};

inline constexpr std::size_t heldmost = 1024; // more than the findings of five records can be

enum class checkpass : unsigned char { usual, countonly, holdonly };
inline constexpr long long plainkept = 8; // records whose count of findings at their start is kept

struct lint {
    const char* name = "";   // the file, as findings name it
    long long max = 20;      // findings printed in full; the rest only counted
    bool quiet = false;      // print nothing at all
    bool json = false;       // every finding as a JSON object, no summary
    bool ignored[kinds] = {}; // kinds left out of output, counts and status
    output* out = nullptr;   // where findings go
    const kernel* k = nullptr; // takes whole groups the fast way; none: every line one by one

    long long line = 1;      // physical line (1-based) of the line read last
    long long nextline = 1;  // physical line of the next line to be read
    long long lines = 0;     // lines delivered, the pieces of long lines counted
    long long record = 0;    // the record being read, as the counter shows it
    tally t;
    long long lastrecord = -1; // the record of the last finding in a field
    long long longline = 0;  // the over-long line reported last (each once, not per piece)
    std::size_t window = 1;  // groups the next kernel scan takes: small after a group read line by line

    shiftstate shift;
    bool shifted = false;    // a stretch read out of step is under way
    long long stretchfirst = 0, stretchline = 0; // its first record and line
    int stretchoff = 0;      // lines it is read off, either way
    long long stretchplain = 0; // the records' findings (`plain`) before it
    // How the findings of the record being read are taken: counted and held
    // as usual; in a stretch read off, only counted at first (a record that
    // fits the reading keeps its findings hidden), then, for a record that
    // does not, held on a second check that counts nothing.
    checkpass pass = checkpass::usual;
    bool deferred = false;   // findings were counted and not held
    long long plain = 0;     // findings of the records (not of the end, not out of step)
    long long plainat[plainkept] = {}; // as each of the last records began

    std::unique_ptr<heldfinding[]> held; // a ring of the findings not yet printed
    std::size_t first = 0, count = 0;
};

// Reads the whole text source and reports its findings; false after a read error.
bool lintsource(lint& l, textsource& src);

// The closing line of the text form: the counts by kind and the records
// they touch. Printed only when something was found.
void summarize(lint& l);
