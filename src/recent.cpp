/*
 * Keeps the last `kept` records in a ring indexed by record number, so a new record takes over the
 * slot of the one `kept` before it. A slot either points into the reader's block or owns copies of
 * its lines; secure() turns the first kind into the second and must run before the block moves.
 * recentline() reads both kinds.
 */
#include "recent.h"

#include <cstring>

namespace {

recentrecord& slot(recent& r, long long record) {
    return r.records[record % kept];
}

} // namespace

void keepwhole(recent& r, long long record, const char* base, std::uint32_t start, const std::uint32_t* ends) {
    recentrecord& k = slot(r, record);
    k.record = record;
    k.inblock = true;
    k.base = base;
    k.start = start;
    std::memcpy(k.ends, ends, sizeof k.ends);
}

void keepstart(recent& r, long long record) {
    recentrecord& k = slot(r, record);
    k.record = record;
    k.inblock = false;
    k.count = 0;
    k.bytes.clear();
}

void keepline(recent& r, long long record, std::string_view text, ending end) {
    recentrecord& k = slot(r, record);
    // Ignores a line whose slot now belongs to another record, and lines past `grouplines`.
    if (k.record != record || k.count == static_cast<int>(grouplines))
        return;
    // An offset, not a pointer, since a later append may reallocate `bytes`.
    k.at[k.count] = static_cast<std::uint32_t>(k.bytes.size());
    k.size[k.count] = static_cast<std::uint32_t>(text.size());
    k.end[k.count] = end;
    k.bytes.append(text);
    ++k.count;
}

void secure(recent& r) {
    for (recentrecord& k : r.records) {
        if (k.record < 0 || !k.inblock)
            continue;
        std::string_view lines[grouplines];
        ending ends[grouplines];
        std::uint32_t from = k.start;
        for (std::size_t i = 0; i < grouplines; ++i) {
            lines[i] = {k.base + from, textend(k.ends[i]) - from};
            ends[i] = k.ends[i] & crlfbit ? ending::crlf : ending::lf;
            from = nextstart(k.ends[i]);
        }
        // Clears `inblock`, so a second secure() passes this record over.
        keepstart(r, k.record);
        for (std::size_t i = 0; i < grouplines; ++i)
            keepline(r, k.record, lines[i], ends[i]);
    }
}

bool recentline(const recent& r, long long read, std::string_view& text, ending& end) {
    const recentrecord& k = r.records[(read / static_cast<long long>(grouplines)) % kept];
    auto i = static_cast<int>(read % static_cast<long long>(grouplines));
    if (k.record != read / static_cast<long long>(grouplines))
        return false;
    if (k.inblock) {
        std::uint32_t from = i == 0 ? k.start : nextstart(k.ends[i - 1]);
        text = {k.base + from, textend(k.ends[i]) - from};
        end = k.ends[i] & crlfbit ? ending::crlf : ending::lf;
        return true;
    }
    if (i >= k.count)
        return false;
    text = {k.bytes.data() + k.at[i], k.size[i]};
    end = k.end[i];
    return true;
}
