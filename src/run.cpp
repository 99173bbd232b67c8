#include "run.h"

#include "console.h"
#include "groups.h"
#include "numbers.h"
#include "output.h"
#include "record.h"
#include "stopped.h"
#include "textsource.h"


// The one record buffer, cleared and refilled for every record group.
datarecord userr;

namespace {

constexpr const char* textname = "vzdata.txt";
constexpr const char* dataname = "vzdata.dat";

// Encodes a record straight into the data file's queue.
void putrecord(output& dat, const datarecord& record) {
    char* slot = reserve(dat, recordsize);
    encode(record, std::span<unsigned char, recordsize>(reinterpret_cast<unsigned char*>(slot), recordsize));
    commit(dat, slot + recordsize);
}

// A record group whose name line has been read, line by line. A text that
// ends inside the group leaves its last line in place, and that line's
// text fills every field still missing. A group cut short by a read error
// is not written.
void convertgroup(textsource& src, output& dat) {
    for (std::int16_t& value : userr.values) {
        readline(src);
        value = parseint(src.line);
    }
    readline(src);
    userr.realvalue = parsereal(src.line);
    if (!src.failed)
        putrecord(dat, userr);
}

void startrecord(console& con, std::string_view nameline) {
    userr = {};
    setname(userr, nametext(nameline));
    showcount(con);
}

// After a failed write only whole records are left in the data file.
void cuttorecords(output& dat) {
    if (dat.written > 1)
        dat.io->cut(dat.fd, wholelength(dat.written));
}

// Once counter messages stand on the line, the error starts a line of its own.
int fail(console& con, bool counted) {
    say(con, counted ? "\nerror!\n" : "error!\n");
    flushconsole(con);
    return failstatus;
}

} // namespace

output opendata(const sysio& io, int fd) {
    return openpieces(io, fd, datapiece, windowgroups * recordsize);
}

int run(const sysio& io, const kernel* k) {
    console con = openconsole(io);
    int in = io.openread(textname);
    if (in < 0)
        return fail(con, false);
    int out = io.openwrite(dataname, in);
    if (out < 0) {
        io.close(in);
        return fail(con, false);
    }
    guarddata(out);
    textsource src = opensource(io, in);
    output dat = opendata(io, out);
    put(dat, {reinterpret_cast<const char*>(&leadbyte), 1});

    while (!src.eof && !src.failed && !dat.failed) {
        // Whole groups in the block go through the kernel; the one it stops
        // at (cut by the block's end, say) goes line by line.
        if (k) {
            convertgroups(*k, src, dat, con);
            if (dat.failed)
                break;
        }
        readline(src);
        if (src.eof || src.failed)
            break; // also a last name line without line end: no record
        startrecord(con, src.line);
        convertgroup(src, dat);
    }
    io.close(in);

    bool written = flush(dat);
    if (!written)
        cuttorecords(dat);
    guarddata(-1);
    bool closed = io.close(out) == 0;
    if (src.failed || !written || !closed)
        return fail(con, con.counted);
    say(con, "\nAll done!\n");
    return flushconsole(con) ? 0 : failstatus;
}
