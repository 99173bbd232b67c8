#include "run.h"

#include "console.h"
#include "numbers.h"
#include "output.h"
#include "record.h"
#include "textsource.h"

// The one record buffer, cleared and refilled for every record group.
datarecord userr;

namespace {

constexpr const char* textname = "vzdata.txt";
constexpr const char* dataname = "vzdata.dat";
constexpr std::size_t databuffer = recordsize * 4096;

// Fills the numbers of userr from the 19 lines after the name line and
// queues the record. A text that ends inside the group leaves its last line
// in place, and that line's text fills every field still missing. A group
// cut short by a read error is not written.
void convertgroup(textsource& src, output& dat) {
    for (std::int16_t& value : userr.values) {
        readline(src);
        value = parseint(src.line);
    }
    readline(src);
    userr.realvalue = parsereal(src.line);
    if (src.failed)
        return;
    unsigned char bytes[recordsize];
    encode(userr, bytes);
    put(dat, {reinterpret_cast<const char*>(bytes), recordsize});
}

// After a failed write only whole records are left in the data file.
void cuttorecords(output& dat) {
    if (dat.written > 1) {
        long long records = (dat.written - 1) / static_cast<long long>(recordsize);
        dat.io->cut(dat.fd, 1 + records * static_cast<long long>(recordsize));
    }
}

// Once counter messages stand on the line, the error starts a line of its own.
int fail(console& con, bool counted) {
    say(con, counted ? "\nerror!\n" : "error!\n");
    flushconsole(con);
    return failstatus;
}

} // namespace

int run(const sysio& io) {
    console con = openconsole(io);
    int in = io.openread(textname);
    if (in < 0)
        return fail(con, false);
    int out = io.openwrite(dataname, in);
    if (out < 0) {
        io.close(in);
        return fail(con, false);
    }
    textsource src = opensource(io, in);
    output dat = openoutput(io, out, databuffer);
    put(dat, {reinterpret_cast<const char*>(&leadbyte), 1});

    long long count = 0;
    while (!src.eof && !src.failed && !dat.failed) {
        readline(src);
        if (src.eof || src.failed)
            break; // also a last name line without line end: no record
        userr = {};
        setname(userr, nametext(src.line));
        showcount(con, count++);
        convertgroup(src, dat);
    }
    io.close(in);

    bool written = flush(dat);
    if (!written)
        cuttorecords(dat);
    bool closed = io.close(out) == 0;
    if (src.failed || !written || !closed)
        return fail(con, count > 0);
    say(con, "\nAll done!\n");
    return flushconsole(con) ? 0 : failstatus;
}
