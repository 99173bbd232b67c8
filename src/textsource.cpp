#include "textsource.h"

#include <cstring>

namespace {

constexpr std::size_t room = blocksize + 2 * linesize;
constexpr char eofmark = 0x1a;

// Moves the last line and the undelivered bytes to the front of the block
// (the line must stay valid) and reads more behind them. Bytes are kept
// raw: CR LF is folded as lines are cut, so a CR at the end of one block
// is decided together with the first byte of the next.
void refill(textsource& src) {
    char* b = src.buf.get();
    std::size_t keep = src.end - src.start;
    std::memmove(b, b + src.start, keep);
    src.line = {b, src.line.size()};
    src.pos -= src.start;
    src.end = keep;
    src.start = 0;
    long n = src.io->read(src.fd, b + src.end, room - src.end);
    if (n < 0) {
        src.failed = true;
    } else if (n == 0) {
        src.drained = true;
        // Nothing after it: a 0x1A still waiting is the file's last byte.
        if (src.end > src.pos && b[src.end - 1] == eofmark)
            --src.end;
    } else {
        src.end += static_cast<std::size_t>(n);
    }
}

bool deliver(textsource& src, std::size_t length, std::size_t consumed) {
    src.start = src.pos;
    src.line = {src.buf.get() + src.pos, length};
    src.pos += consumed;
    return true;
}

} // namespace

textsource opensource(const sysio& io, int fd) {
    textsource src;
    src.io = &io;
    src.fd = fd;
    src.buf = std::make_unique<char[]>(room);
    src.line = {src.buf.get(), 0};
    return src;
}

bool readline(textsource& src) {
    while (!src.failed) {
        char* p = src.buf.get() + src.pos;
        std::size_t avail = src.end - src.pos;
        // A line of at most 1023 characters spans at most 1024 bytes (CR LF).
        std::size_t span = avail < linesize ? avail : linesize;
        if (auto* lf = static_cast<char*>(std::memchr(p, '\n', span))) {
            std::size_t raw = static_cast<std::size_t>(lf - p) + 1;
            bool crlf = raw > 1 && lf[-1] == '\r';
            std::size_t length = raw - crlf;
            if (length <= linelimit) {
                if (crlf)
                    lf[-1] = '\n'; // the view ends at the CR, now the LF
                return deliver(src, length, raw);
            }
            return deliver(src, linelimit, linelimit);
        }
        // 1024 bytes without LF: the first 1023 are characters, as no
        // CR among them can be followed by an LF.
        if (avail >= linesize)
            return deliver(src, linelimit, linelimit);
        if (!src.drained) {
            refill(src);
            continue;
        }
        // The last line of the text, without LF. One of exactly 1023
        // characters stops at the limit, before meeting the end.
        src.eof = avail < linelimit;
        if (avail == 0)
            return false;
        return deliver(src, avail, avail);
    }
    return false;
}
