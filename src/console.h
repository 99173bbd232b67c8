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
    // For a count that ends in 0, its message and the nine after it, one
    // after another: the counter's text ten times, the last digit 0 to 9.
    // Counting up by ten patches the digits that change in every one.
    char ten[10 * sizeof counter] = {};
    bool tenready = false; // `ten` holds the counter's messages
};

console openconsole(const sysio& io);

void say(console& con, std::string_view text);

// Adds 1 to the counter whose last digit is a 9, carrying as far as needed.
void carrycount(console& con);

// Shows the ten counter messages from a count that ends in 0 and adds 10.
void showten(console& con);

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

// Shows the counter messages of n records, adding n to the counter: ten at
// a time where the count allows, each written out at once on a terminal.
inline void showcounts(console& con, std::size_t n) {
    for (; n > 0; --n) {
        if (n >= 10 && !con.terminal && con.counter[con.countersize - 1] == '0') {
            showten(con);
            n -= 9;
        } else {
            showcount(con);
        }
    }
}

// Writes out what waits; false when any console write has failed.
bool flushconsole(console& con);
