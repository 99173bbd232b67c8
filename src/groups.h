// Whole-group conversion: the records of the record groups straight from
// the reader's block, after a kernel's scan (kernel.h).
//
// The contract: convertgroups takes, from the bytes ahead of the reader,
// only record groups whose 20 lines all lie whole in the block, and gives
// for them the same records, counter messages and reader state as reading
// them line by line would. At the first group it cannot take whole (the
// end of the block, a line of 1023 bytes or more) it stops, and that group
// is left to the line reader, which stays the definition of the rules.
#pragma once

#include "console.h"
#include "kernel.h"
#include "output.h"
#include "record.h"
#include "textsource.h"

// Groups scanned at a time, their reals read together: the most records
// convertgroups reserves room for at once.
inline constexpr std::size_t windowgroups = realbatch;

// Converts whole groups, one after another, each record built in the data
// file's queue; stops early once a write has failed. Returns how many it
// converted.
std::size_t convertgroups(const kernel& k, textsource& src, output& dat, console& con);
