// Telling when the records are read out of step with the way they were
// written: a line missing or extra shifts every later line of the text
// against the record groups of 20. This stage decides from the shapes of
// the lines alone, where the shift lies, which way it goes, and which one
// line, if any, can be proven to be the extra one.
//
// The model. Read d lines off (d missing lines, or 20 - d extra), the line
// read as field f holds what its writer meant for field (f + d) mod 20: the
// name where a value belongs, a value where the real does, and so on. Each
// of the writer's kinds of field (name, value, real) has its own mix of
// shapes (shape in finding.h), learnt from the records read (while some
// evidence is pending, 5 records behind, so that those read off before a
// shift is said are passed over; the text's first never before its second
// is weighed), with a prior that names are text, values integers and reals
// other numbers, so that numeric names and integer-valued reals are learnt
// too. A line costs -ln P(its shape | the kind of field it holds); a
// reading's cost is the sum of its lines' costs, in 1/16 of a nat.
//
// Contract:
// - For each reading d other than the current one, the evidence for d is
//   the sum over the lines since it was last 0 of (cost at the current
//   reading - cost at d), each line giving at most 8 nats, never below 0.
//   A shift to d by one line is said when its evidence reaches `enough`
//   (14 nats) at the end of a record, or rose to 16 nats (two lines'
//   worth) at some line of it once 16 records are learnt from, by more
//   lines at twice that: it takes two lines that fit d better (a name read
//   as a value and a value read as the name, say), so that an odd line (a
//   typo, a wrap, a long number) never gets there, and two edits a record
//   apart that cancel are told. A record whose every line is usual at the
//   current reading (common there, or fitting no other kind of field more
//   than a nat better), while no evidence is pending, is not weighed.
// - At the end of the text, the count of lines tells the last reading: a
//   shift to it by one line is said on any evidence (a line missing or extra
//   in the last records, which have no records after them to tell); not in
//   a text shorter than one record, which is only cut short.
// - Where: among the last `kept` records, the lines at which the reading
//   may change from the old one to the new one at the least cost, as a
//   range: for a missing line the lines before which it may go, for an
//   extra one the lines that may be it. The costs are learnt from the
//   records before those, and from those only the ones that show the old
//   reading (learnt or not): the others may be read off, and would teach
//   the old reading to fit them. A range that reaches the first line kept
//   (but for the text's first) may reach further back: said so.
// - Which one: for one extra line, the lines each of which, taken out,
//   leaves every line kept fitting its field, when they are one run (in
//   the text's first record, only where its first line is text: no other
//   name shows the reading the text began at): the driver tells from their
//   text which is the extra one, if any, and proves it when every record
//   read at the new reading to the end of the stretch fits it too and some
//   line of them does not fit the old one (tellsold), or at the end of the
//   text when taking it out leaves whole records. For one missing line,
//   the kinds of field it may be.
// - Memory is constant: the last `kept` records' shapes.
#pragma once

#include "finding.h"
#include "kernel.h"

#include <cstdint>
#include <optional>

inline constexpr int shapes = 4;
inline constexpr int kept = 8; // records whose shapes are kept

// One record's lines as read: bit f of a mask for field f (0 the name, 1
// to 18 the values, 19 the real), each field in one mask at most (none:
// past the end of the text).
struct recordshape {
    std::uint32_t mask[shapes] = {};
    long long line[grouplines] = {}; // the line each field was read from
    bool consecutive = false;        // or only line[0], the fields' lines following it
    signed char learntat = -1;       // the reading it was learnt at, or -1 (not learnt from)
};

inline long long lineof(const recordshape& r, int field) {
    return r.consecutive ? r.line[0] + field : r.line[field];
}

inline void setshape(recordshape& r, int field, shape s) {
    r.mask[static_cast<int>(s)] |= std::uint32_t{1} << field;
}

// The writer's kinds of field.
enum fieldkind : std::uint8_t { namekind, valuekind, realkind };

// What the shapes cost at each kind of field, from counts of them.
struct pricing {
    int cost[3][shapes] = {};       // -ln P, 1/16 nats
    std::uint8_t plausible[3] = {}; // the shapes each kind of field has often enough to fit it at all
    std::uint8_t usual[3] = {};     // ... for a record to pass unweighed: common ones (and, in the costs
                                    // learnt, those that cost no less at another kind of field)
};

struct shiftstate {
    int offset = 0;                 // the current reading
    long long counts[3][shapes] = {}; // shapes of the records learnt from, by kind of field
    pricing priced;                 // what the counts make each shape cost at each kind of field
    std::int16_t evidence[grouplines] = {}; // for each reading, against the current one
    bool pending = false;           // some of it is not 0
    std::uint32_t unusual[shapes] = {}; // for each shape, the fields where it is not usual at the current reading
    std::uint32_t gives[shapes] = {};   // ... where it fits another kind of field better: evidence for another reading
    long long fed = 0;              // records taken
    long long learnt = 0;           // records learnt from
    long long unlearnt = 0;         // the first record fed not yet learnt from or passed over
    long long seen = 0;             // their lines
    long long windowfrom = 0;       // the first line delivered (from 0) a range may reach back to: after the last shift's
    recordshape records[kept];      // by record number modulo `kept`
};

// A shift said: where and what.
struct shiftfound {
    int from = 0, to = 0;     // the old and the new reading
    int lines = 0;            // lines missing (above 0) or extra (below 0)
    long long record = 0;     // the record that holds `line`
    long long line = 0;       // the range (lines of the text)
    long long lastline = 0;
    long long readfirst = 0, readlast = 0; // the same as lines delivered (the pieces of a long line each one), from 0
    bool atorbefore = false;  // the range may reach further back than the records kept
    bool atend = false;       // a missing line may go after the last line of the text
    // One extra line: the lines delivered (from 0) each of which, taken out,
    // leaves every line kept fitting its field, when they are one run
    // (-1: none, or more than one run).
    long long takefirst = -1, takelast = -1;
    long long odd = -1;       // among them the only line shaped as another number that fits neither reading, or
                              // -1 (also where the source has other lines that fit no field: it may be a typo)
    std::uint8_t needs = 0;   // one missing line: the kinds of field it may be, a bit each (fieldkind)
    long long needsrecord = 0; // the writer's record of the first place it may go
    std::uint32_t needsfields[2] = {}; // the fields, of that record and the next
};

shiftstate openshift();

// Where the next record's shapes go; fill it (the masks, the lines), then
// call feedshift.
recordshape& nextshape(shiftstate& s);

// Takes the record filled in; the shift it confirms, if any. A record cut
// short by the end of the text (`partial`: its missing fields in no mask)
// only adds to the evidence.
std::optional<shiftfound> feedshift(shiftstate& s, bool partial = false);

// The shape of line `read` (lines delivered, from 0) while its record is
// kept.
shape shapeofread(const shiftstate& s, long long read);

// The lines of a stretch read at the current reading, counted by the kind
// of field they hold at it and at the reading before the shift and by
// their shape, for a proof at its end: whether none of them fits the old
// reading much better (6 nats) than the new one, by the shapes learnt by
// then (a line that fits neither, a typo, tells neither; one that is only
// rare where it is, a wide real, does not either).
struct shapetally {
    int before = 0; // the reading before the shift
    long long counts[3][3][shapes] = {};
};

// Adds the lines of the record filled in.
void tallyreading(const shiftstate& s, shapetally& t);

bool fitsall(const shiftstate& s, const shapetally& t);

// Whether some of them tell the old reading from the new: a line that
// does not fit the kind of field it holds at the old reading, though it
// fits the new. Where every field takes every shape (values that are
// words, names that are numbers), no line can prove the one extra.
bool tellsold(const shiftstate& s, const shapetally& t);

// Whether every line of the record filled in fits the current reading.
bool fitsreading(const shiftstate& s);

// Whether every line of record `record` (still kept) fits reading `reading`.
bool fitsat(const shiftstate& s, long long record, int reading);

// At the end of the text, of `read` lines delivered: the shift, when the
// count of lines says the records ended one line off the current reading.
std::optional<shiftfound> endshift(shiftstate& s, long long read);

// The line of the text that line `read` (lines delivered, from 0) was read
// from, while its record is kept; -1 when not.
long long lineofread(const shiftstate& s, long long read);

// The oldest record whose findings a shift said later may still come
// after: all findings of earlier records can be printed.
long long firstundecided(const shiftstate& s);

// How many lines a reading d is off, and which way: positive when lines
// are missing (the reading runs ahead), negative when extra.
inline int linesoff(int d) {
    return d <= static_cast<int>(grouplines) / 2 ? d : d - static_cast<int>(grouplines);
}

// The kind of the writer's field that read field f holds at reading d.
inline fieldkind kindat(int f, int d) {
    int w = f + d < static_cast<int>(grouplines) ? f + d : f + d - static_cast<int>(grouplines);
    return w == 0 ? namekind : w == static_cast<int>(grouplines) - 1 ? realkind : valuekind;
}
