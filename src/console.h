// The console messages, all on standard output. To a file or a pipe they are
// gathered in a buffer; on a terminal each one is written out at once, so
// the record counter visibly counts up in place.
#pragma once

#include "output.h"

#include <string_view>

struct console {
    output out;
    bool terminal = false;
};

console openconsole(const sysio& io);

void say(console& con, std::string_view text);

// The counter message: a carriage return and the count in decimal.
void showcount(console& con, long long count);

// Writes out what waits; false when any console write has failed.
bool flushconsole(console& con);
