#include "console.h"

#include <charconv>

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

void showcount(console& con, long long count) {
    char text[24] = {'\r'};
    char* end = std::to_chars(text + 1, text + sizeof text, count).ptr;
    say(con, {text, static_cast<std::size_t>(end - text)});
}
