// Checking a text source: vzlint's driver. It reads the text with the
// converter's own reader, group by group as the conversion does, and
// reports the lines that will not convert as their writer probably meant.
//
// Each line flows one way through the stages, each in a file of its own:
//   reading      textsource.h, and the kernel's scan of whole groups (kernel.h)
//   line checks  checks.h: a line's text to its shape and its flaws
//   shift        shift.h: the records' shapes to the shifts of the reading
//   order        order.h: findings held until no shift can come before them
//   report       report.h and message.h: the text and JSON forms
// The driver alone decides what goes where: which lines the checks need
// not see (those the kernel's scan marked clean, and the fractions it
// marked while none of their findings can be printed), which findings are
// only counted and which are held, and when the held ones go on.
#pragma once

#include "finding.h"
#include "kernel.h"
#include "output.h"
#include "report.h"
#include "textsource.h"

struct lintoptions {
    const char* file = "";    // the file, as findings name it
    long long max = 20;       // findings printed in full in the text form
    form how = form::text;
    bool ignored[kinds] = {}; // kinds left out of output, counts and status
    bool diff = false;        // the proven deletions as a unified diff after the findings (the form quiet, then)
};

// Reads the whole text source and prints its findings to `out`, then (in
// the text form) the summary line; `t` gets the counts. Whole groups go
// through the kernel `k`, null for every line one by one. False after a
// read error, with what was found before it printed and no summary.
bool lintsource(const lintoptions& opts, const kernel* k, textsource& src, output& out, tally& t);
