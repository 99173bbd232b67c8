#include "output.h"

#include <algorithm>
#include <cstring>

namespace {

// Writes the first n queued bytes, a short write retried with the rest,
// and moves what is left to the front of the buffer. For pieces the file's
// blocks for them are asked for first; whether they were had or not, the
// write decides (a full disk fails there).
void writeout(output& out, std::size_t n) {
    if (out.piece && !out.failed && n > 0)
        static_cast<void>(out.io->allocate(out.fd, out.written, static_cast<long long>(n)));
    std::size_t done = 0;
    while (!out.failed && done < n) {
        long w = out.io->write(out.fd, out.buf.get() + done, n - done);
        if (w <= 0) {
            out.failed = true;
        } else {
            done += static_cast<std::size_t>(w);
            out.written += w;
        }
    }
    if (out.failed) {
        out.used = 0;
        return;
    }
    std::memmove(out.buf.get(), out.buf.get() + n, out.used - n);
    out.used -= n;
}

// Makes room in a full buffer: writes all of it, or for pieces the bytes
// up to the next end of a piece, which the buffer always holds (it has
// room for a piece and the most reserved at once).
void drain(output& out) {
    if (!out.piece) {
        writeout(out, out.used);
        return;
    }
    auto inpiece = static_cast<std::size_t>(out.written % static_cast<long long>(out.piece));
    writeout(out, std::min(out.used, out.piece - inpiece));
}

} // namespace

output openoutput(const sysio& io, int fd, std::size_t size) {
    output out;
    out.io = &io;
    out.fd = fd;
    out.buf = std::make_unique_for_overwrite<char[]>(size); // every byte is written before it is sent
    out.size = size;
    return out;
}

output openpieces(const sysio& io, int fd, std::size_t piece, std::size_t most) {
    output out = openoutput(io, fd, piece + most);
    out.piece = piece;
    return out;
}

bool flush(output& out) {
    writeout(out, out.used);
    return !out.failed;
}

void putmore(output& out, std::string_view bytes) {
    while (!out.failed && !bytes.empty()) {
        if (out.used == out.size)
            drain(out);
        std::size_t n = std::min(bytes.size(), out.size - out.used);
        std::memcpy(out.buf.get() + out.used, bytes.data(), n);
        out.used += n;
        bytes.remove_prefix(n);
    }
}

char* reservemore(output& out, std::size_t n) {
    while (!out.failed && out.size - out.used < n)
        drain(out);
    // After a failure nothing is sent: what was queued since is dropped,
    // so that the room asked for is still there.
    if (out.failed)
        out.used = 0;
    return out.buf.get() + out.used;
}
