/*
 * Deletions are gathered by adddeletion, which keeps them in rising line order, and putdiff later
 * turns them into hunks in one pass. That pass relies on the order: it merges neighbours, drops
 * repeated context lines and shifts the new file's line numbers by what earlier hunks deleted.
 */
#include "diff.h"

#include <charconv>

namespace {

void putnumber(output& out, long long n) {
    char digits[24];
    put(out, {digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits)});
}

void putline(output& out, char mark, const hunkline& l) {
    put(out, {&mark, 1});
    put(out, l.text);
    put(out, l.end == ending::crlf ? "\r\n" : "\n");
    // The LF above is still needed, so that the marker starts a line of its own.
    if (l.end == ending::none)
        put(out, "\\ No newline at end of file\n");
}

// The lines of deletions [from, to), which overlap or touch: each line once.
std::vector<const hunkline*> hunk(const difflist& d, std::size_t from, std::size_t to) {
    // Pointers into d, valid only while its deletions stay unchanged.
    std::vector<const hunkline*> lines;
    for (std::size_t i = from; i < to; ++i)
        for (const hunkline& l : d.deletions[i].lines)
            if (lines.empty() || l.line > lines.back()->line)
                lines.push_back(&l);
    return lines;
}

} // namespace

bool adddeletion(difflist& d, deletion&& del) {
    // A gap in the line numbers means that context is missing.
    for (std::size_t i = 1; i < del.lines.size(); ++i)
        if (del.lines[i].line != del.lines[i - 1].line + 1)
            return false;
    if (!d.deletions.empty() && del.line <= d.deletions.back().line)
        return false;
    d.deletions.push_back(std::move(del));
    return true;
}

void putdiff(output& out, const char* name, const difflist& d) {
    if (d.deletions.empty())
        return;
    put(out, "--- ");
    put(out, name);
    put(out, "\n+++ ");
    put(out, name);
    put(out, "\n");
    long long deleted = 0; // before the hunk
    for (std::size_t from = 0; from < d.deletions.size();) {
        std::size_t to = from + 1;
        // Deleting 10 (context 7 to 13) and 17 (14 to 20) gives one hunk, as 14 <= 13 + 1: "-7,14
        // +7,12".
        while (to < d.deletions.size() && d.deletions[to].lines.front().line <= d.deletions[to - 1].lines.back().line + 1)
            ++to;
        std::vector<const hunkline*> lines = hunk(d, from, to);
        auto count = static_cast<long long>(lines.size());
        auto here = static_cast<long long>(to - from);
        put(out, "@@ -");
        putnumber(out, lines.front()->line);
        put(out, ",");
        putnumber(out, count);
        put(out, " +");
        putnumber(out, lines.front()->line - deleted);
        put(out, ",");
        putnumber(out, count - here);
        put(out, " @@\n");
        std::size_t next = from;
        for (const hunkline* l : lines) {
            // A line that is context for one deletion may be the one another deletes, so the mark
            // comes from the deletions.
            bool gone = next < to && l->line == d.deletions[next].line;
            next += gone;
            putline(out, gone ? '-' : ' ', *l);
        }
        deleted += here;
        from = to;
    }
}
