#include "console.h"

namespace {

constexpr int stdoutfd = 1;
constexpr std::size_t buffersize = 1 << 16;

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

void carrycount(console& con) {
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
