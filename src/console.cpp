#include "console.h"

#include <cstring>

namespace {

constexpr int stdoutfd = 1;
constexpr std::size_t buffersize = 1 << 16;

// Adds 1 to the decimal number behind the carriage return.
void countup(console& con) {
    for (std::size_t i = con.countersize - 1; i > 0; --i) {
        if (con.counter[i] != '9') {
            ++con.counter[i];
            return;
        }
        con.counter[i] = '0';
    }
    con.counter[1] = '1'; // all nines: one digit more
    con.counter[con.countersize++] = '0';
}

} // namespace

console openconsole(const sysio& io) {
    console con;
    con.out = openoutput(io, stdoutfd, buffersize);
    con.terminal = io.isterminal(stdoutfd);
    return con;
}

bool flushconsole(console& con) {
    return flush(con.out);
}

void say(console& con, std::string_view text) {
    put(con.out, text);
    if (con.terminal)
        flush(con.out);
}

void showcount(console& con) {
    // All of the counter's array is copied, a fixed size being cheaper
    // than the text's own length, and only the text is kept.
    char* at = reserve(con.out, sizeof con.counter);
    std::memcpy(at, con.counter, sizeof con.counter);
    commit(con.out, at + con.countersize);
    if (con.terminal)
        flush(con.out);
    con.counted = true;
    countup(con);
}
