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
    con.tenready = false;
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

void showten(console& con) {
    std::size_t size = con.countersize;
    if (!con.tenready) {
        for (std::size_t k = 0; k < 10; ++k) {
            std::memcpy(con.ten + k * size, con.counter, size);
            con.ten[k * size + size - 1] = static_cast<char>('0' + k);
        }
        con.tenready = true;
    }
    char* at = reserve(con.out, 10 * size);
    std::memcpy(at, con.ten, 10 * size);
    commit(con.out, at + 10 * size);
    con.counted = true;
    // Ten more: the digit before the last counts up, carrying as far as
    // needed, and each digit that changes is patched in all ten messages.
    for (std::size_t i = size - 2; i > 0; --i) {
        bool carry = con.counter[i] == '9';
        con.counter[i] = carry ? '0' : static_cast<char>(con.counter[i] + 1);
        for (std::size_t k = 0; k < 10; ++k)
            con.ten[k * size + i] = con.counter[i];
        if (!carry)
            return;
    }
    con.counter[1] = '1'; // all nines: one digit more
    con.counter[con.countersize++] = '0';
    con.tenready = false;
}
