// The deletions vzlint proves, as a unified diff that patch applies to the
// text source: each deleted line with up to three lines of context on each
// side, every byte as it stands (CR LF kept, a last line without line end
// marked as diff marks it). Hunks come in line order, as the deletions are
// proven, and are written out at the end.
#pragma once

#include "output.h"
#include "recent.h"

#include <string>
#include <string_view>
#include <vector>

inline constexpr int context = 3;

// One line of a hunk, as the text holds it.
struct hunkline {
    long long line;   // its number, as grep -n counts
    std::string text; // without its line end
    ending end;
};

struct deletion {
    long long line;              // the line to delete
    std::vector<hunkline> lines; // it and its context, in order
};

struct difflist {
    std::vector<deletion> deletions;
};

// Takes a proven deletion; false (and nothing taken) when its context is
// not whole. Deletions come in line order.
bool adddeletion(difflist& d, deletion&& del);

// Writes the diff of file `name`: nothing when no deletion was proven.
void putdiff(output& out, const char* name, const difflist& d);
