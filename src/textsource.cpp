#include "textsource.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t room = blocksize + 2 * linesize;
constexpr char eofmark = 0x1a;

// Moves the last line and the undelivered bytes to the front of the block
// (the line must stay valid) and reads more behind them. Bytes are kept
// raw: CR LF is folded as lines are cut, so a CR at the end of one block
// is decided together with the first byte of the next.
void refill(textsource& src) {
    char* b = src.buf;
    std::size_t start = static_cast<std::size_t>(src.line.data() - b);
    std::size_t keep = src.end - start;
    std::memmove(b, b + start, keep);
    src.line = {b, src.line.size()};
    src.pos -= start;
    src.end = keep;
    long n = src.io->read(src.fd, b + src.end, room - src.end);
    if (n < 0) {
        src.failed = true;
        src.error = errno;
    } else if (n == 0) {
        src.drained = true;
        // Nothing after it: a 0x1A still waiting is the file's last byte.
        if (src.end > src.pos && b[src.end - 1] == eofmark) {
            --src.end;
            src.markdropped = true;
        }
    } else {
        src.end += static_cast<std::size_t>(n);
    }
    b[src.end] = '\0';
}

bool deliver(textsource& src, std::size_t length, std::size_t consumed) {
    src.line = {src.buf + src.pos, length};
    src.pos += consumed;
    return true;
}

} // namespace

textsource opensource(const sysio& io, int fd) {
    textsource src;
    src.io = &io;
    src.fd = fd;
    // Zeroed: scans that read past the bytes read see defined bytes.
    src.store = std::make_unique<char[]>(underread + room + overread);
    src.buf = src.store.get() + underread;
    src.line = {src.buf, 0};
    return src;
}

bool readmore(textsource& src) {
    while (!src.failed) {
        char* p = src.buf + src.pos;
        std::size_t avail = src.end - src.pos;
        // A line of at most 1023 characters spans at most 1024 bytes (CR LF).
        std::size_t span = avail < linesize ? avail : linesize;
        if (std::size_t at = findlf(p, span); at < span) {
            // A line of at most 1023 characters, the LF included (1022 and
            // CR LF is one): read whole. A longer one gives a piece.
            if (at < linelimit || p[at - 1] == '\r') {
                takelines(src, p, p + at);
                return true;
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
