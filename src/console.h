// The console messages, all on standard output. To a file or a pipe they are
// gathered in a buffer; on a terminal each one is written out at once, so
// the record counter visibly counts up in place.
#pragma once

#include "output.h"

#include <string_view>

struct console {
    output out;
    bool terminal = false;
    // The next counter message, a carriage return and the count in decimal,
    // kept as text and counted up digit by digit: no conversion per record
    // and no limit on the count.
    char counter[24] = {'\r', '0'};
    std::size_t countersize = 2;
    bool counted = false; // a counter message has been shown
};

console openconsole(const sysio& io);

void say(console& con, std::string_view text);

// Shows the counter message, then adds 1 to the counter.
void showcount(console& con);

// Writes out what waits; false when any console write has failed.
bool flushconsole(console& con);
