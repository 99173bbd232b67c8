#include "output.h"

#include <algorithm>
#include <cstring>

output openoutput(const sysio& io, int fd, std::size_t size, bool allocates) {
    output out;
    out.io = &io;
    out.fd = fd;
    out.allocates = allocates;
    out.buf = std::make_unique<char[]>(size);
    out.size = size;
    return out;
}

bool flush(output& out) {
    std::size_t done = 0;
    // Whether the blocks were had or not, the write decides: a full disk
    // fails there.
    if (out.allocates && !out.failed && out.used > 0)
        static_cast<void>(out.io->allocate(out.fd, out.written, static_cast<long long>(out.used)));
    while (!out.failed && done < out.used) {
        long n = out.io->write(out.fd, out.buf.get() + done, out.used - done);
        if (n <= 0)
            out.failed = true;
        else {
            done += static_cast<std::size_t>(n);
            out.written += n;
        }
    }
    out.used = 0;
    return !out.failed;
}

void putmore(output& out, std::string_view bytes) {
    while (!out.failed && !bytes.empty()) {
        if (out.used == out.size)
            flush(out);
        std::size_t n = std::min(bytes.size(), out.size - out.used);
        std::memcpy(out.buf.get() + out.used, bytes.data(), n);
        out.used += n;
        bytes.remove_prefix(n);
    }
}

char* reservemore(output& out, std::size_t n) {
    if (out.size - out.used < n)
        flush(out);
    return out.buf.get() + out.used;
}
