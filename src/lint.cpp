#include "lint.h"

#include "checks.h"
#include "message.h"
#include "order.h"
#include "record.h"
#include "shift.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr long long kept = 8; // records whose count of findings at their start is kept

// Where the reader stands.
struct position {
    long long line = 1;     // the line read last, as grep -n counts (the pieces of a long line share it)
    long long nextline = 1; // the next line to be read
    long long read = 0;     // lines delivered, each piece of a long line one
    long long record = 0;   // the record being read, as the counter shows it
    long long longline = 0; // the over-long line reported last (once, not for each piece)
    bool lf = true;         // the line read last ended with its LF
};

// A stretch of records read out of step, while one is under way.
struct stretch {
    bool on = false;
    long long first = 0; // its first record
    long long line = 0;  // where the line that sums it up stands: the end of the shift's range
    int off = 0;         // the lines it is read off, either way
    long long plain = 0; // the records' findings counted before its first record
    long long shown = 0; // of its records' findings, those printed before it began
};

// The counts beside the tally: the findings of the records (not of the end
// of the text, not out of step), also as each of the last records began,
// for the count that a stretch hides.
struct counts {
    long long plain = 0;
    long long plainat[kept] = {};
};

// The findings of the record being read, kept until it is known whether
// they may be printed. Read line by line, their texts are copied: the
// reader's block may move before the record ends.
struct notes {
    static constexpr int most = grouplines * 6 + 2; // a line has at most five, the long-line one among them
    struct note {
        long long line;
        int field;
        bool always; // printed even inside a stretch read off (a record cut short by the end)
        flaw f;
    };
    note items[most];
    int count = 0;
    bool counting = true; // counted (not on a second look at a record)
    bool keep = false;    // held if they may be printed, or only counted
    bool copy = false;    // their texts copied
    bool infield = false; // one of them in a field: the record counts among those with findings
    char texts[most][quotedmost];
};

struct checker {
    checker(const lintoptions& o, const kernel* kk, tally& tt, output& dest)
        : opts(o), k(kk), t(tt), out{&dest, o.file, o.how, o.max} {}

    const lintoptions& opts;
    const kernel* k;
    tally& t;
    printer out;
    position at;
    counts c;
    shiftstate shift;
    order held;
    stretch st;
    notes record;
    std::size_t window = 1; // groups the next kernel scan takes: small after a group read line by line
};

bool ignored(const checker& ch, kind k) {
    return ch.opts.ignored[static_cast<std::size_t>(k)];
}

// Whether no finding can be held now, only counted: in the quiet form, or
// in step past --max in the text form (the findings held come first and
// are shown, and a stretch that begins before the next one hides it too).
bool countonly(const checker& ch) {
    return ch.out.how == form::quiet ||
           (ch.out.how == form::text && !ch.st.on && ch.out.shown + static_cast<long long>(ch.held.count) >= ch.out.max);
}

// A held finding handed on: printed, but in the text form not where a
// stretch read off hides it. True when printed.
bool emit(checker& ch, heldfinding& h) {
    finding f = h.f;
    f.message = {h.text, h.size};
    bool hide = ch.out.how == form::text && ch.st.on && f.record >= ch.st.first && !h.always;
    return !hide && print(ch.out, f);
}

auto handon(checker& ch) {
    return [&ch](heldfinding& h) { emit(ch, h); };
}

// The lines of the text as the closing findings count them.
linecount countnow(const checker& ch) {
    return {ch.at.nextline - 1 + !ch.at.lf, ch.at.read, ch.at.record};
}

// A record begins: its findings are kept for holding unless none can be.
void startrecord(checker& ch, bool copy) {
    ch.record.count = 0;
    ch.record.counting = true;
    ch.record.keep = !countonly(ch);
    ch.record.copy = copy;
    ch.record.infield = false;
}

void keepnote(notes& r, long long line, int field, const flaw& f, bool always) {
    if (!r.keep || r.count == notes::most)
        return;
    notes::note& n = r.items[r.count];
    n = {line, field, always, f};
    if (r.copy && f.size > 0) {
        std::size_t size = std::min(f.size, quotedmost);
        std::memcpy(r.texts[r.count], f.at, size);
        n.f.at = r.texts[r.count];
        n.f.size = size;
    }
    ++r.count;
}

// Counts n findings of a kind in a field of the record being read.
void countmany(checker& ch, kind k, long long n, bool always = false) {
    ch.t.found += n;
    ch.t.counts[static_cast<std::size_t>(k)] += n;
    ch.c.plain += always ? 0 : n;
    ch.record.infield = true;
}

// A flaw of a field of the record being read: counted, and kept.
void note(checker& ch, long long line, int field, const flaw& f, bool always = false) {
    if (ignored(ch, f.what))
        return;
    if (ch.record.counting)
        countmany(ch, f.what, 1, always);
    keepnote(ch.record, line, field, f, always);
}

void noteall(checker& ch, long long line, int field, const verdict& v) {
    for (int i = 0; i < v.count; ++i)
        note(ch, line, field, v.found[i]);
}

// The long-line finding, once for the pieces of a line, when the line
// read is a piece.
void notepiece(checker& ch, bool piece, int field) {
    if (piece && ch.at.longline != ch.at.line) [[unlikely]] {
        ch.at.longline = ch.at.line;
        note(ch, ch.at.line, field, {kind::longline, 0, 0, 0, nullptr, 0});
    }
}

std::size_t render(const checker& ch, const notes::note& n, char* text) {
    switch (n.f.what) {
    case kind::longline: return longlinemessage(text);
    case kind::cutshort: return cutshortmessage(static_cast<int>(n.f.a), n.line, countnow(ch), text);
    default: return flawmessage(n.f, n.field, text);
    }
}

// Holds the findings kept for the record: all of them, or (in step, in the
// text form) while they may still be among the first `max`.
void holdnotes(checker& ch, bool all) {
    for (int i = 0; i < ch.record.count; ++i) {
        if (!all && ch.out.shown + static_cast<long long>(ch.held.count) >= ch.out.max)
            return;
        const notes::note& n = ch.record.items[i];
        heldfinding& h = hold(ch.held, {n.line, ch.at.record, n.field, n.f.what, 0, {}}, n.always, handon(ch));
        h.size = render(ch, n, h.text);
    }
}

// A finding of the end of the text, outside any record: counted, and held
// unless none can be.
void noteend(checker& ch, kind k, long long line, std::string_view text = {}) {
    if (ignored(ch, k))
        return;
    ++ch.t.found;
    ++ch.t.counts[static_cast<std::size_t>(k)];
    if (countonly(ch))
        return;
    heldfinding& h = hold(ch.held, {line, ch.at.record, endoffile, k, 0, {}}, true, handon(ch));
    h.size = k == kind::lastline ? lastlinemessage(text, countnow(ch), h.text)
             : k == kind::eofmark ? eofmarkmessage(h.text)
                                  : emptymessage(h.text);
}

// Ends the stretch read out of step at the record before `record`: the
// line that sums it up, with the count of its findings not shown.
void endstretch(checker& ch, long long record) {
    if (!ch.st.on)
        return;
    long long hidden = ch.c.plainat[record % kept] - ch.st.plain - ch.st.shown;
    ch.t.hidden += hidden;
    printstretch(ch.out, ch.st.line, ch.st.first, record - 1, ch.st.off, hidden);
    ch.st.on = false;
}

// A shift confirmed: the out-of-step finding comes before the findings of
// its lines, and the stretch read off begins. One under way ends first.
void sayshift(checker& ch, const shiftfound& s) {
    long long shown = 0; // findings of the records from s.record on, printed before its stretch
    if (ch.st.on) {
        releaserecords(ch.held, s.record, handon(ch));
        endstretch(ch, s.record);
    } else {
        releaselines(ch.held, s.line, [&](heldfinding& h) {
            shown += emit(ch, h) && h.f.record >= s.record && !h.always;
        });
    }
    ++ch.t.found;
    ++ch.t.counts[static_cast<std::size_t>(kind::outofstep)];
    int delta = linesoff((s.to - s.from + static_cast<int>(grouplines)) % static_cast<int>(grouplines));
    char text[messagesize];
    std::size_t size = shiftmessage(std::abs(delta), s.line, s.lastline, text);
    print(ch.out, {s.line, s.record, nofield, kind::outofstep, s.lastline, {text, size}}, true);
    releaserecords(ch.held, s.record, handon(ch));
    if (s.to != 0)
        ch.st = {true, s.record, s.lastline, std::abs(linesoff(s.to)), ch.c.plainat[s.record % kept], shown};
}

// A record read and checked: its findings held where they may be printed,
// its shapes to the shift detection, and the findings that no shift can
// still precede handed on.
void endrecord(checker& ch, bool partial = false) {
    ch.t.records += ch.record.infield;
    if (ch.record.keep) {
        // In a stretch read off, the findings of a record whose every line
        // fits the reading stay hidden: it is never the first of a shift
        // said later.
        if (ch.out.how == form::json)
            holdnotes(ch, true);
        else if (ch.st.on)
            (fitsreading(ch.shift) ? void() : holdnotes(ch, true));
        else
            holdnotes(ch, false);
    }
    if (ignored(ch, kind::outofstep)) {
        releaserecords(ch.held, ch.at.record + 1, handon(ch));
    } else {
        shiftfound found;
        if (feedshift(ch.shift, found, partial))
            sayshift(ch, found);
        releaserecords(ch.held, firstundecided(ch.shift), handon(ch));
    }
    ++ch.at.record;
    ch.c.plainat[ch.at.record % kept] = ch.c.plain;
}

// The next line, with its line number: the line after the last LF
// delivered. The pieces of an over-long line share its number.
bool next(checker& ch, textsource& src) {
    if (!readline(src))
        return false;
    ch.at.line = ch.at.nextline;
    ch.at.lf = src.line.ends_with('\n');
    ch.at.nextline += ch.at.lf;
    ++ch.at.read;
    return true;
}

// The text of the line the reader delivered last, and whether it is a
// piece of a longer line (1023 characters without LF, with more to come:
// a last line of exactly 1023 characters is read whole).
struct delivered {
    std::string_view text;
    bool piece;
};

delivered lastread(const textsource& src) {
    bool lineend = src.line.ends_with('\n');
    bool piece = !lineend && src.line.size() == linelimit && !(src.drained && src.pos == src.end);
    return {src.line.substr(0, src.line.size() - lineend), piece};
}

// One record group whose name line has been read, line by line as the
// conversion reads it: eighteen integer lines and a real line, whatever
// the end of the text. True when the end of the text cut it short.
bool checkgroup(checker& ch, textsource& src) {
    recordshape& shapes = nextshape(ch.shift);
    startrecord(ch, true);
    delivered name = lastread(src);
    shapes.line[0] = ch.at.line;
    notepiece(ch, name.piece, namefield);
    verdict v = checkname(name.text, src.line.ends_with('\n'), ch.at.record == 0);
    noteall(ch, ch.at.line, namefield, v);
    setshape(shapes, namefield, v.form);
    int missing = 0;
    for (int field = 1; field <= realfield; ++field) {
        if (!next(ch, src)) {
            if (src.failed)
                return false;
            // Fields past the end take the last line again: they have no
            // shape of their own.
            ++missing;
            shapes.line[field] = ch.at.line;
            continue;
        }
        delivered line = lastread(src);
        shapes.line[field] = ch.at.line;
        notepiece(ch, line.piece, field);
        verdict f = field == realfield ? checkreal(line.text) : checkint(line.text);
        noteall(ch, ch.at.line, field, f);
        setshape(shapes, field, f.form);
    }
    if (missing > 0)
        note(ch, ch.at.line, realfield - missing + 1, {kind::cutshort, missing, 0, 0, nullptr, 0}, true);
    return missing > 0;
}

// One record group's lines, from the line ends the scan found (`group`,
// its name line from `start`), into `shapes`. The integer lines the kernel
// marked clean need nothing more; those it marked as fractions, nothing
// more while their findings can only be counted (`fractions`); and no line
// a look for NUL and CR where the scan found none (`bytes`).
void checklines(checker& ch, const char* base, std::uint32_t start, const std::uint32_t* group, std::uint32_t clean,
                std::uint32_t fractions, nulcr bytes, long long nameline, recordshape& shapes) {
    std::string_view name{base + start, textend(group[0]) - start};
    verdict n = checkname(name, true, ch.at.record == 0, bytes);
    noteall(ch, nameline, namefield, n);
    setshape(shapes, namefield, n.form);
    std::uint32_t integers = clean & 0x3ffff;
    for (std::uint32_t other = ~(clean | fractions) & 0x3ffff; other; other &= other - 1) {
        int field = std::countr_zero(other) + 1;
        const char* from = base + nextstart(group[field - 1]);
        verdict v = checkint({from, static_cast<std::size_t>(base + textend(group[field]) - from)}, bytes);
        noteall(ch, nameline + field, field, v);
        setshape(shapes, field, v.form);
    }
    if (fractions != 0 && ch.record.counting && !ignored(ch, kind::textafter))
        countmany(ch, kind::textafter, countbits(fractions));
    shapes.number |= fractions << 1;
    shapes.integer |= integers << 1;
    std::uint32_t realstart = nextstart(group[grouplines - 2]);
    verdict r = checkreal({base + realstart, textend(group[grouplines - 1]) - realstart}, bytes);
    noteall(ch, nameline + realfield, realfield, r);
    setshape(shapes, realfield, r.form);
}

constexpr std::size_t window = 64; // groups scanned at a time

// The common case, as the converter takes it: whole groups through the
// kernel's scan, each line checked from the line ends the scan found.
// Returns how many groups of the window it checked; the group that stops
// the scan (cut by the block's end, a line of 1023 bytes or more, the end
// of the text) is left to the line-by-line check.
std::size_t checkwhole(checker& ch, textsource& src) {
    std::uint32_t ends[window * grouplines + 64];
    std::int16_t values[window * valuecount];
    std::uint32_t clean[2 * window + 1];
    // The fractions and whether the groups hold no NUL and CR: a kernel
    // may leave them untold.
    std::uint32_t* marked = clean + ch.window;
    std::fill(marked, marked + ch.window + 1, 0);
    std::span<char> bytes = ahead(src);
    char* base = bytes.data();
    std::size_t groups = ch.k->scan(base, bytes.size(), ends, values, clean, ch.window);
    nulcr seen = marked[ch.window] == 1 ? nulcr::none : nulcr::unknown;
    std::uint32_t start = 0; // of the group's name line
    for (std::size_t g = 0; g < groups; ++g) {
        const std::uint32_t* group = ends + g * grouplines;
        long long nameline = ch.at.nextline;
        recordshape& shapes = nextshape(ch.shift);
        shapes.line[0] = nameline;
        shapes.consecutive = true;
        startrecord(ch, false);
        // In a stretch read off, most records fit the reading, and their
        // findings stay hidden: they are only counted at first, and a
        // record that does not fit is looked at again, its findings kept.
        // Fractions are the usual finding by far: while none can be
        // printed, they are only counted, and their lines not looked at.
        bool secondlook = ch.record.keep && ch.st.on && ch.out.how == form::text;
        ch.record.keep = ch.record.keep && !secondlook;
        std::uint32_t fractions = ch.record.keep ? 0 : marked[g] & 0x3ffff & ~clean[g];
        checklines(ch, base, start, group, clean[g], fractions, seen, nameline, shapes);
        if (secondlook && !fitsreading(ch.shift)) {
            ch.record.counting = false;
            ch.record.keep = true;
            shapes.integer = shapes.number = shapes.text = 0;
            checklines(ch, base, start, group, clean[g], 0, seen, nameline, shapes);
        }
        ch.at.line = nameline + realfield;
        ch.at.nextline = ch.at.line + 1;
        ch.at.read += static_cast<long long>(grouplines);
        ch.at.lf = true;
        endrecord(ch);
        start = nextstart(group[grouplines - 1]);
    }
    if (groups > 0) {
        // Deliver the lines taken; the last real line becomes the reader's line.
        const std::uint32_t* last = ends + groups * grouplines;
        takelines(src, base + nextstart(last[-2]), base + (last[-1] & ~crlfbit));
    }
    return groups;
}

// The end of the text: the findings still held, the stretch read off (the
// findings of the end come after the line that sums it up).
void finish(checker& ch) {
    releaseuntilalways(ch.held, handon(ch));
    endstretch(ch, ch.at.record);
    releaserecords(ch.held, ch.at.record + 1, handon(ch));
}

bool readall(checker& ch, textsource& src) {
    for (;;) {
        // Whole groups go the fast way, a window at a time; the group that
        // stops it goes line by line, and the window starts small again
        // after it, so that a source whose groups often stop the scan is
        // not scanned ahead in vain.
        while (ch.k) {
            std::size_t taken = checkwhole(ch, src);
            if (taken < ch.window) {
                ch.window = 1;
                break;
            }
            ch.window = std::min(2 * ch.window, window);
        }
        bool read = next(ch, src);
        if (src.failed)
            return false;
        if (src.eof) {
            if (read)
                noteend(ch, kind::lastline, ch.at.line, src.line);
            return true;
        }
        bool partial = checkgroup(ch, src);
        if (src.failed)
            return false;
        endrecord(ch, partial);
        if (src.eof)
            return true;
    }
}

} // namespace

bool lintsource(const lintoptions& opts, const kernel* k, textsource& src, output& out, tally& t) {
    auto ch = std::make_unique<checker>(opts, k, t, out);
    if (!readall(*ch, src)) {
        finish(*ch);
        return false;
    }
    shiftfound found;
    if (!ignored(*ch, kind::outofstep) && endshift(ch->shift, ch->at.read, found))
        sayshift(*ch, found);
    if (src.markdropped)
        noteend(*ch, kind::eofmark, ch->at.nextline);
    if (ch->at.record == 0)
        noteend(*ch, kind::empty, ch->at.nextline);
    finish(*ch);
    printsummary(ch->out, t);
    return true;
}
