#include "lint.h"

#include "checks.h"
#include "diff.h"
#include "message.h"
#include "order.h"
#include "recent.h"
#include "record.h"
#include "shift.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr long long counted = 2 * kept; // records whose count of findings at their start is kept

// Where the reader stands.
struct position {
    long long line = 1;     // the line read last, as grep -n counts (the pieces of a long line share it)
    long long nextline = 1; // the next line to be read
    long long read = 0;     // lines delivered, each piece of a long line one
    long long record = 0;   // the record being read, as the counter shows it
    long long longline = 0; // the over-long line reported last (once, not for each piece)
    bool lf = true;         // the line read last ended with its LF
    long long chars = 0;    // of the line being read, its pieces so far
    int pieces = 0;
    bool dropped = false;   // the last line, a name line without line end, made no record
};

// The long lines read last: each read in pieces of 1023 characters.
struct longline {
    long long line = 0, chars = 0;
    int pieces = 0;
};
constexpr int longkept = 8;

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
    long long plainat[counted] = {};
};

// An out-of-step finding said but not told yet: it waits for the end of its
// stretch, where it is known whether the one extra line it names is proven
// (every record read at the new reading fits it to the end), and how far
// a long line that causes it reads the records off.
struct waiting {
    bool on = false;
    shiftfound s;
    bool proving = false;  // a line to prove extra
    long long remove = 0;  // its line, record and field
    long long record = 0;
    int field = 0;
    long long after = 0;   // the record of the line after it
    bool repeats = false;  // it is one of a run of equal lines
    char text[quotedmost];
    std::size_t size = 0;
    deletion hunk;         // for --diff
    shapetally stretch;    // the lines read at the new reading since
    longline cause;        // a long line that causes the shift (line 0: none)
    long long causeread = 0; // the line delivered (from 0) of its first piece
    long long plainfirst = 0, plainremove = 0; // the records' findings before s.record and before `record`
    long long shown = 0;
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
        : opts(o), k(kk), t(tt), out{&dest, o.file, o.how, o.max, 0, {}} {}

    const lintoptions& opts;
    const kernel* k;
    tally& t;
    printer out;
    position at;
    counts c;
    shiftstate shift = openshift();
    order held;
    stretch st;
    waiting wait;
    recent texts;
    difflist diffs;
    longline longs[longkept];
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
// stretch read off hides it (an out-of-step finding is always printed).
// True when printed.
bool emit(checker& ch, heldfinding& h) {
    finding f = told(ch.held, h);
    bool shift = f.what == kind::outofstep;
    bool hide = ch.out.how == form::text && ch.st.on && f.record >= ch.st.first && !h.always && !h.shown && !shift;
    return !hide && print(ch.out, f, shift);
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
// text form) while they may still be among the first `max`, or (in a
// stretch read off) only those of the end of the text.
enum class holding { all, first, end };

void holdnotes(checker& ch, holding which) {
    for (int i = 0; i < ch.record.count; ++i) {
        const notes::note& n = ch.record.items[i];
        if (which == holding::end && !n.always)
            continue;
        if (which == holding::first && ch.out.shown + static_cast<long long>(ch.held.count) >= ch.out.max)
            return;
        char text[messagesize];
        std::size_t size = render(ch, n, text);
        hold(ch.held, {n.line, ch.at.record, n.field, n.f.what, 0, {}}, n.always, {text, size}, handon(ch));
    }
}

// A finding of the end of the text, outside any record: counted, and held
// unless none can be.
void noteend(checker& ch, kind k, long long line, std::string_view text = {}) {
    if (ignored(ch, k))
        return;
    ++ch.t.found;
    ++ch.t.counts[static_cast<std::size_t>(k)];
    ch.t.notes += severityof(k) == severity::note;
    if (countonly(ch))
        return;
    char words[messagesize];
    std::size_t size = k == kind::lastline ? lastlinemessage(text, countnow(ch), words)
                       : k == kind::eofmark ? eofmarkmessage(words)
                                            : emptymessage(words);
    hold(ch.held, {line, ch.at.record, endoffile, k, 0, {}}, true, {words, size}, handon(ch));
}

// Ends the stretch read out of step at the record before `record`: the
// line that sums it up, with the count of its findings not shown.
void endstretch(checker& ch, long long record) {
    if (!ch.st.on)
        return;
    long long hidden = ch.c.plainat[record % counted] - ch.st.plain - ch.st.shown;
    ch.t.hidden += hidden;
    printstretch(ch.out, ch.st.line, ch.st.first, record - 1, ch.st.off, hidden);
    ch.st.on = false;
}

// How far held findings may go on: not past the range of a shift that
// waits to be told.
long long waitline(const checker& ch) {
    if (!ch.wait.on)
        return LLONG_MAX;
    // The line to prove extra may lie before the range of least cost.
    return ch.wait.proving ? std::min(ch.wait.s.line, ch.wait.remove) : ch.wait.s.line;
}

// Tells the waiting shift: its out-of-step finding, in its place among the
// findings held; `last` is the last record of its stretch (-1 not known),
// which runs to the end of the text where `end`.
void tell(checker& ch, long long last, bool end = false) {
    waiting& w = ch.wait;
    const shiftfound& s = w.s;
    shiftwords words;
    words.lines = s.lines;
    words.line = s.line;
    words.lastline = s.lastline;
    words.atorbefore = s.atorbefore;
    words.atend = s.atend;
    words.needs = s.needs;
    words.needsrecord = s.needsrecord;
    words.needsfields[0] = s.needsfields[0];
    words.needsfields[1] = s.needsfields[1];
    finding f{s.line, s.record, nofield, kind::outofstep, s.lastline, {}};
    f.change = s.lines > 0 ? 1 : -1;
    f.atorbefore = s.atorbefore;
    f.needs = s.lines == 1 && !s.atorbefore ? s.needs : 0;
    bool proven = w.cause.line == 0 && w.proving && last >= 0 && fitsall(ch.shift, w.stretch);
    // A stretch to the end of the text ends, once the line is taken out, at
    // the record of the line before the last.
    if (proven && end && ch.at.read > 0)
        last = std::min(last, (ch.at.read - 2) / static_cast<long long>(grouplines));
    // The records after the line prove it where some of their lines do
    // not fit the old reading; else only the count of lines can, at the
    // end of the text, when taking the line out leaves whole records. (A
    // source whose every field takes every shape, or one whose fields are
    // all unlike the usual and that is read a line off from its first line
    // on, has no line that tells, and may have none extra.)
    bool whole = end && (ch.at.read - ch.at.dropped - 1) % static_cast<long long>(grouplines) == 0;
    if (proven)
        proven = (last >= w.after && tellsold(ch.shift, w.stretch)) || whole;
    if (w.cause.line > 0) {
        // The long-line finding that explains it is shown.
        eachheld(ch.held, [&](heldfinding& h) { h.shown = h.shown || (h.f.what == kind::longline && h.f.line == w.cause.line); });
        words.longline = w.cause.line;
        words.chars = w.cause.chars;
        words.pieces = w.cause.pieces;
        words.first = s.record;
        words.last = last;
        auto at = static_cast<long long>(grouplines);
        f = {w.cause.line, w.causeread / at, static_cast<int>(w.causeread % at), kind::outofstep, w.cause.line, {}};
        f.change = -1;
    } else if (proven) {
        words.remove = w.remove;
        words.text = {w.text, w.size};
        words.repeats = w.repeats;
        words.field = w.field;
        words.first = w.after;
        words.last = last;
        f = {w.remove, w.record, w.field, kind::outofstep, w.remove, {}};
        f.change = -1;
        f.remove = w.remove;
        if (!w.hunk.lines.empty())
            adddeletion(ch.diffs, std::move(w.hunk));
        // The stretch read off begins at the extra line, not before.
        if (ch.st.on && ch.st.first == s.record) {
            ch.st.first = w.record;
            ch.st.plain = w.plainremove;
            ch.st.shown = 0;
        }
    }
    w.on = false;
    if (ch.out.how == form::quiet)
        return;
    char text[messagesize];
    holdshift(ch.held, f, {text, shiftmessage(words, text)}, handon(ch));
}

// The long line read last that was read in pieces and ended at `line`, or
// none (line 0).
longline longat(const checker& ch, long long line) {
    for (const longline& l : ch.longs)
        if (l.line == line && l.pieces > 1)
            return l;
    return {};
}

// What a shift said waits for, from the lines kept: a long line that
// causes it, or the one extra line to prove, its text and its hunk.
void prepare(checker& ch, const shiftfound& s) {
    waiting& w = ch.wait;
    w = {};
    w.on = true;
    w.s = s;
    w.plainfirst = ch.c.plainat[s.record % counted];
    // A long line read as pieces causes the lines extra when one of its
    // later pieces is in the range.
    if (s.lines < 0) {
        for (long long r = std::max(1LL, s.readfirst); r <= s.readlast + 1; ++r) {
            long long line = lineofread(ch.shift, r);
            if (line > 0 && line == lineofread(ch.shift, r - 1)) {
                w.cause = longat(ch, line);
                for (w.causeread = r - 1; lineofread(ch.shift, w.causeread - 1) == line; --w.causeread) {
                }
                if (w.cause.line > 0)
                    return;
            }
        }
    }
    if (s.takefirst < 0)
        return;
    // Which of the lines that may be taken out is the extra one: the second
    // of two equal lines in a row (a line doubled), when they are the only
    // such run among them and are no integers, or are the only lines that
    // may be taken out (integers are often equal by chance, 5 and 5 as 3346
    // and 3346, and another integer taken out puts the records back in step
    // as well); else the only one shaped as another number (text there may
    // as well be a typo before the line that is extra).
    std::string_view text, other;
    ending end, otherend;
    long long candidate = -1, runs = 0;
    bool plain = true;
    for (long long r = s.takefirst + 1; r <= s.takelast; ++r) {
        if (!recentline(ch.texts, r, text, end) || !recentline(ch.texts, r - 1, other, otherend))
            return;
        if (text != other)
            continue;
        runs += candidate != r - 1;
        candidate = r;
        shape form = shapeofread(ch.shift, r);
        plain = plain && (form == shape::integer || form == shape::wide);
    }
    bool repeats = candidate >= 0 && runs == 1 && (!plain || s.takelast - s.takefirst == 1);
    if (!repeats)
        candidate = runs > 0 ? -1 : s.odd; // a line doubled may as well be the extra one
    if (candidate < 0 || !recentline(ch.texts, candidate, text, end))
        return;
    long long line = lineofread(ch.shift, candidate);
    if (line == lineofread(ch.shift, candidate - 1) || line == lineofread(ch.shift, candidate + 1))
        return; // a piece of a long line
    w.proving = true;
    w.remove = line;
    w.record = candidate / static_cast<long long>(grouplines);
    w.field = static_cast<int>(candidate % static_cast<long long>(grouplines));
    w.after = (candidate + 1) / static_cast<long long>(grouplines);
    w.repeats = repeats;
    w.size = std::min(text.size(), quotedmost);
    std::memcpy(w.text, text.data(), w.size);
    w.plainremove = ch.c.plainat[w.record % counted];
    w.stretch.before = s.from;
    if (!ch.opts.diff)
        return;
    // The hunk: the line and up to three whole lines each side.
    for (long long r = candidate - context; r <= candidate + context; ++r) {
        long long at = lineofread(ch.shift, r);
        if (r < 0 || at <= 0 || !recentline(ch.texts, r, other, otherend))
            continue;
        if (at == lineofread(ch.shift, r - 1) || at == lineofread(ch.shift, r + 1))
            continue; // a piece of a long line is no line of the diff
        w.hunk.lines.push_back({at, std::string(other), otherend});
    }
    w.hunk.line = line;
    if (!std::any_of(w.hunk.lines.begin(), w.hunk.lines.end(), [&](const hunkline& l) { return l.line == line; }))
        w.hunk.lines.clear();
}

// A shift confirmed: a shift waiting ends with its stretch; the findings
// held before the new range go on; the out-of-step finding is told at once
// or waits; the stretch read off begins. Findings of a record from
// s.record on that are printed now count as shown for its stretch.
void sayshift(checker& ch, const shiftfound& s) {
    if (ch.wait.on)
        tell(ch, s.record - 1);
    prepare(ch, s);
    long long shown = 0;
    release(ch.held, LLONG_MAX, waitline(ch), [&](heldfinding& h) {
        shown += emit(ch, h) && h.f.record >= s.record && !h.always;
    });
    endstretch(ch, s.record);
    ++ch.t.found;
    ++ch.t.counts[static_cast<std::size_t>(kind::outofstep)];
    if (s.to != 0)
        ch.st = {true, s.record, s.lastline, std::abs(linesoff(s.to)), ch.wait.plainfirst, shown};
    if (ch.wait.cause.line == 0 && !ch.wait.proving)
        tell(ch, -1);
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
            holdnotes(ch, holding::all);
        else if (ch.st.on)
            holdnotes(ch, fitsreading(ch.shift) ? holding::end : holding::all);
        else
            holdnotes(ch, holding::first);
    }
    // The lines read at the new reading prove the extra line at the end of
    // the stretch, when every one fits by the shapes learnt by then; so
    // many findings held that the rest might not fit tell the shift as it
    // stands (the JSON form holds every one).
    if (ch.wait.on && ch.wait.proving)
        tallyreading(ch.shift, ch.wait.stretch);
    if (ch.wait.on && ch.held.count > ordermost / 2) {
        ch.wait.proving = false;
        tell(ch, -1);
    } else if (ch.wait.on && ch.wait.cause.line == 0 && !ch.wait.proving) {
        tell(ch, -1);
    }
    if (ignored(ch, kind::outofstep)) {
        release(ch.held, ch.at.record + 1, LLONG_MAX, handon(ch));
    } else {
        if (std::optional<shiftfound> found = feedshift(ch.shift, partial))
            sayshift(ch, *found);
        release(ch.held, firstundecided(ch.shift), waitline(ch), handon(ch));
    }
    ++ch.at.record;
    ch.c.plainat[ch.at.record % counted] = ch.c.plain;
}

// A line read in pieces: its length and its pieces, once it ends.
void addpiece(checker& ch, long long chars, bool ends) {
    ch.at.chars += chars;
    ++ch.at.pieces;
    if (ends) {
        if (ch.at.pieces > 1)
            ch.longs[ch.at.line % longkept] = {ch.at.line, ch.at.chars, ch.at.pieces};
        ch.at.chars = 0;
        ch.at.pieces = 0;
    }
}

// The next line, with its line number: the line after the last LF
// delivered. The pieces of an over-long line share its number.
bool next(checker& ch, textsource& src) {
    secure(ch.texts); // the reader's block may move
    if (!readline(src))
        return false;
    ch.at.line = ch.at.nextline;
    ch.at.lf = src.line.ends_with('\n');
    ch.at.nextline += ch.at.lf;
    ++ch.at.read;
    addpiece(ch, static_cast<long long>(src.line.size()) - ch.at.lf,
             ch.at.lf || src.eof || (src.drained && src.pos == src.end));
    return true;
}

// How the line the reader delivered last ended.
ending endof(const textsource& src) {
    if (!src.line.ends_with('\n'))
        return ending::none;
    return src.buf + src.pos == src.line.data() + src.line.size() + 1 ? ending::crlf : ending::lf;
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
    keepstart(ch.texts, ch.at.record);
    keepline(ch.texts, ch.at.record, name.text, endof(src));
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
        keepline(ch.texts, ch.at.record, line.text, endof(src));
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

// A value line of a group (its name line at `nameline`, its value as the
// scan read it) checked, into `shapes`: a word the quick way, with no
// verdict built; any other line by its check.
void checkfield(checker& ch, long long nameline, int field, std::string_view text, std::int16_t value, nulcr bytes,
                recordshape& shapes) {
    if (bytes == nulcr::none && isword(text)) {
        note(ch, nameline + field, field, wordflaw(kind::nodigits, text));
        setshape(shapes, field, shape::text);
        return;
    }
    verdict v = checkint(text, bytes, value);
    noteall(ch, nameline + field, field, v);
    setshape(shapes, field, v.form);
}

// One record group's lines, from the line ends and the values the scan
// found (`group`, its name line from `start`; `values`), into `shapes`.
// The integer lines the kernel marked clean need nothing more; those it
// marked as fractions, nothing more while their findings can only be
// counted (`fractions`); and no line a look for NUL and CR where the scan
// found none (`bytes`). The checks are built into it (flatten): where
// every line is odd, their calls, one a line, cost as much as a good part
// of a check (7.5% of the instructions on a source of dirty lines, 2% of
// the time).
[[gnu::flatten]] void checklines(checker& ch, const char* base, std::uint32_t start, const std::uint32_t* group,
                                 const std::int16_t* values, std::uint32_t clean, std::uint32_t fractions, nulcr bytes,
                                 long long nameline, recordshape& shapes) {
    std::string_view name{base + start, textend(group[0]) - start};
    verdict n = checkname(name, true, ch.at.record == 0, bytes);
    noteall(ch, nameline, namefield, n);
    setshape(shapes, namefield, n.form);
    std::uint32_t integers = clean & 0x3ffff;
    for (std::uint32_t other = ~(clean | fractions) & 0x3ffff; other; other &= other - 1) {
        int field = std::countr_zero(other) + 1;
        const char* from = base + nextstart(group[field - 1]);
        checkfield(ch, nameline, field, {from, static_cast<std::size_t>(base + textend(group[field]) - from)},
                   values[field - 1], bytes, shapes);
    }
    if (fractions != 0 && ch.record.counting && !ignored(ch, kind::textafter))
        countmany(ch, kind::textafter, countbits(fractions));
    shapes.mask[static_cast<int>(shape::number)] |= fractions << 1;
    shapes.mask[static_cast<int>(shape::integer)] |= integers << 1;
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
        if (ch.at.pieces > 0) // the name line is the last piece of a long line
            addpiece(ch, static_cast<long long>(textend(group[0])) - start, true);
        recordshape& shapes = nextshape(ch.shift);
        shapes.line[0] = nameline;
        shapes.consecutive = true;
        keepwhole(ch.texts, ch.at.record, base, start, group);
        startrecord(ch, false);
        // In a stretch read off, most records fit the reading, and their
        // findings stay hidden: they are only counted at first, and a
        // record that does not fit is looked at again, its findings kept.
        // Fractions are the usual finding by far: while none can be
        // printed, they are only counted, and their lines not looked at.
        bool secondlook = ch.record.keep && ch.st.on && ch.out.how == form::text;
        ch.record.keep = ch.record.keep && !secondlook;
        std::uint32_t fractions = ch.record.keep ? 0 : marked[g] & 0x3ffff & ~clean[g];
        checklines(ch, base, start, group, values + g * valuecount, clean[g], fractions, seen, nameline, shapes);
        if (secondlook && !fitsreading(ch.shift)) {
            ch.record.counting = false;
            ch.record.keep = true;
            std::fill(std::begin(shapes.mask), std::end(shapes.mask), 0);
            checklines(ch, base, start, group, values + g * valuecount, clean[g], 0, seen, nameline, shapes);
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
    if (ch.wait.on)
        tell(ch, ch.at.record - 1, true);
    releaseuntilalways(ch.held, handon(ch));
    endstretch(ch, ch.at.record);
    release(ch.held, LLONG_MAX, LLONG_MAX, handon(ch));
}

bool readall(checker& ch, textsource& src) {
    for (;;) {
        if (ch.out.out->failed)
            return true; // nothing more can be said: the caller tells why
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
            if (read) {
                noteend(ch, kind::lastline, ch.at.line, src.line);
                ch.at.dropped = true;
            }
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
    if (!ignored(*ch, kind::outofstep))
        if (std::optional<shiftfound> found = endshift(ch->shift, ch->at.read - ch->at.dropped))
            sayshift(*ch, *found);
    if (src.markdropped)
        noteend(*ch, kind::eofmark, ch->at.nextline);
    if (ch->at.record == 0)
        noteend(*ch, kind::empty, ch->at.nextline);
    finish(*ch);
    printsummary(ch->out, t);
    if (opts.diff)
        putdiff(out, opts.file, ch->diffs);
    return true;
}
