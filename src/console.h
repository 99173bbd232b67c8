// The console messages, all on standard output. To a file or a pipe they are
// gathered in a buffer; on a terminal each one is written out at once, so
// the record counter visibly counts up in place.
#pragma once

#include "output.h"

#include <cstring>
#include <string_view>

struct console {
    output out;
    bool terminal = false;
    // The next counter message, a carriage return and the count in decimal,
    // kept as text and counted up digit by digit: no conversion per record,
    // and room for 23 digits, more records than any disk holds (no 32-bit
    // wrap to negative numbers).
    char counter[24] = {'\r', '0'};
    std::size_t countersize = 2;
    bool counted = false; // a counter message has been shown
};

console openconsole(const sysio& io);

void say(console& con, std::string_view text);

// Adds 1 to the counter whose last digit is a 9, carrying as far as needed.
void carrycount(console& con);

// Shows the counter message, then adds 1 to the counter. All of the
// counter's array is copied, a fixed size being cheaper than the text's own
// length, and only the text is kept. Nine counts in ten change only the
// last digit.
inline void showcount(console& con) {
    char* at = reserve(con.out, sizeof con.counter);
    std::memcpy(at, con.counter, sizeof con.counter);
    commit(con.out, at + con.countersize);
    if (con.terminal)
        flush(con.out);
    con.counted = true;
    if (char& last = con.counter[con.countersize - 1]; last != '9')
        ++last;
    else
        carrycount(con);
}

// Writes out what waits; false when any console write has failed.
bool flushconsole(console& con);
