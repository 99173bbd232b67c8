// Telling when the records are read out of step with the way they were
// written: a line missing or extra shifts every later line of the text
// against the record groups of 20.
//
// The evidence is the shape of each line, and only that: a plain integer
// (blanks, a sign, digits), another number that reads whole (5.25, 1e3,
// inf), or text. Integer lines are plain integers; names and reals have
// the shapes that the records read in step show (text and a number, unless
// the source is written otherwise: numeric names, integer-valued reals).
// Read d lines off, a record's field f holds what its writer meant for
// field f + d (modulo 20): the name where a value belongs, a value where
// the real does, and so on. What findings a line gets (a wrap, a CR, a cut
// long number, ...) plays no part.
//
// Contract:
// - A line fits a reading when its shape is one that the field it stands
//   for may have: a plain integer for a value; for a name or a real, the
//   commonest shape of the names or reals so far (where the current
//   reading puts them, in records that favour no other), or any
//   other shape that at least two, and one in 32, of them have.
// - Each record is judged by how many of its lines misfit each reading
//   d = 0..19; a reading is favoured when it misfits strictly fewer lines
//   than the current one and than every other reading.
// - A shift is said only when the same reading is favoured in at least two
//   records in a row, by at least 3 lines more in all; then it becomes the
//   current reading. So one odd record, or two records with one odd line
//   each, say nothing. At the end of the text the count of lines may stand
//   in for the second record (endshift).
// - Its range runs from the last line whose shape fits only the old
//   reading to the first that fits only the new one, chosen among the
//   records from the one before the shift's first record on, so that most
//   lines of the old kind lie before it and most of the new kind after;
//   with no line of the old kind there, it starts at the first line of
//   that window.
// - Memory is constant: the last four records' shapes are kept.
#pragma once

#include "finding.h"
#include "kernel.h"

#include <cstdint>

// One record's lines as read: bit f of a mask for field f (0 the name, 1 to
// 18 the values, 19 the real), each field in exactly one mask.
struct recordshape {
    std::uint32_t integer = 0, number = 0, text = 0;
    long long line[grouplines] = {}; // the line each field was read from
    bool consecutive = false; // or only line[0], the fields' lines following it
};

inline long long lineof(const recordshape& r, int field) {
    return r.consecutive ? r.line[0] + field : r.line[field];
}

inline void setshape(recordshape& r, int field, shape s) {
    std::uint32_t bit = std::uint32_t{1} << field;
    r.integer |= s == shape::integer ? bit : 0;
    r.number |= s == shape::number ? bit : 0;
    r.text |= s == shape::text ? bit : 0;
}

inline constexpr int recent = 4; // records kept for the range

struct shiftstate {
    int offset = 0;         // lines the reading is off: 0 in step, d as above
    long long names[3] = {}; // shapes of the names read in step
    long long reals[3] = {}; // and of the reals
    // The shapes a name and a real may have: the commonest of each, and any
    // other in at least one in 32 of them. Before any, text and a number.
    std::uint8_t nameshapes = 1 << static_cast<int>(shape::text);
    std::uint8_t realshapes = 1 << static_cast<int>(shape::number);
    recordshape kept[recent]; // by record number modulo `recent`
    long long fed = 0;      // records taken
    int favoured = -1;      // the reading the last records favour, or -1
    int run = 0;            // how many records in a row have favoured it
    int margin = 0;         // by how many lines in all
};

// A shift just confirmed.
struct shiftfound {
    long long record = 0;   // the first record read off
    long long line = 0;     // the range that holds the missing or extra line
    long long lastline = 0;
    int from = 0, to = 0;   // the old and the new reading
};

// Where the next record's shapes go; fill it (all masks, the lines), then
// call feedshift.
recordshape& nextshape(shiftstate& s);

// Takes the record filled in; true when it confirms a shift, described in
// `found`. Records from found.record on are read at the new offset. A
// record cut short by the end of the text (`partial`: its missing fields
// in no mask) can only add to a run.
bool feedshift(shiftstate& s, shiftfound& found, bool partial = false);

// Whether every line of the record filled in fits the current reading.
// Such a record is never the first of a shift confirmed later: the findings
// of a record read off that fits it stay in the stretch read off.
bool fitsreading(const shiftstate& s);

// At the end of the text, of `lines` lines in all: a run of at least one
// record favouring a reading, by at least 2 lines, is confirmed when the
// count of lines is off a multiple of 20 by just the lines that reading is
// off. True when it does.
bool endshift(shiftstate& s, long long lines, shiftfound& found);

// The oldest record whose findings may still fall inside the range of a
// shift not yet confirmed: all findings of earlier records can be printed.
long long firstundecided(const shiftstate& s);

// How many lines a reading d is off, and which way: positive when lines
// are missing (the reading runs ahead), negative when extra.
inline int linesoff(int d) {
    return d <= static_cast<int>(grouplines) / 2 ? d : d - static_cast<int>(grouplines);
}
