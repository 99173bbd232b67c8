#include "shift.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr int fields = static_cast<int>(grouplines);
constexpr std::uint32_t allfields = (std::uint32_t{1} << fields) - 1;
constexpr int unit = 16;             // costs in 1/16 of a nat
constexpr int enough = 14 * unit;    // the evidence that says a shift
constexpr int costliest = 10 * unit; // what one line may cost at most
constexpr int ceiling = 64 * enough; // evidence is not kept beyond this
static_assert(ceiling + costliest <= INT16_MAX, "evidence is kept in 16 bits");
constexpr int oneline = 8 * unit;    // what one line can give: a shift takes two lines at least, a typo is one
constexpr int risen = 2 * oneline;   // evidence that says a shift where it rose to it within a record (feedshift)
constexpr long long risenafter = 16; // ... once the costs are learnt from this many records
constexpr int slight = unit;         // a line that fits another kind of field this little better tells nothing
constexpr int near = 5 * unit;       // places whose cost is this close to the least are as good
constexpr int against = 6 * unit;    // a line read off that fits the old reading this much better disproves

// What is believed of each kind of field before any record is read, as
// counts of each shape (integer, wide, number, text) out of 8.
constexpr double prior[3][shapes] = {
    {0.3, 0.15, 0.25, 7.3},  // names are text
    {7.6, 0.3, 0.05, 0.05},  // values integers
    {0.5, 0.15, 7.25, 0.1},  // reals other numbers
};
constexpr double priorweight = 8; // as many records as it weighs

// A shape fits a kind of field when at least one in 64 of the kind has it;
// it is common, so that a record of such lines passes unweighed while no
// other reading gathers evidence, when one in 8 has it.
constexpr double plausibleshare = 1.0 / 64;
constexpr double commonshare = 1.0 / 8;

// The name and the real of the writer, as the fields that hold them at
// reading d: the name at field (20 - d) mod 20, the real just before it.
int namefieldat(int d) {
    return d == 0 ? 0 : fields - d;
}
int realfieldat(int d) {
    return fields - 1 - d;
}

// The reading d as one that many (0 to 19) lines after the current one.
int after(const shiftstate& s, int d) {
    return d >= s.offset ? d - s.offset : d - s.offset + fields;
}

// Where a value stands, other numbers and text are taken for a typo, or
// for a name or a real read off at a shift whose evidence is not yet in,
// and teach nothing, unless the source has so many (one value line in 8:
// a shift puts one in 18 there) that they are its own: values that are
// all words, say.
constexpr double ownshare = 1.0 / 8;

// The counts of each shape that the costs of a kind of field are learnt from.
void taught(const long long (&counts)[3][shapes], int k, double* out) {
    double lines = 0;
    for (int sh = 0; sh < shapes; ++sh)
        lines += static_cast<double>(counts[k][sh]);
    for (int sh = 0; sh < shapes; ++sh) {
        out[sh] = static_cast<double>(counts[k][sh]);
        bool other = sh == static_cast<int>(shape::number) || sh == static_cast<int>(shape::text);
        if (k == valuekind && other && out[sh] < ownshare * lines)
            out[sh] = 0;
    }
}

// The costs of the shapes at each kind of field, from counts of them, and
// which shapes fit it and which are common there.
pricing price(const long long (&counts)[3][shapes]) {
    pricing out{};
    for (int k = 0; k < 3; ++k) {
        double taken[shapes], total = priorweight;
        taught(counts, k, taken);
        for (int sh = 0; sh < shapes; ++sh)
            total += taken[sh];
        for (int sh = 0; sh < shapes; ++sh) {
            double p = (taken[sh] + prior[k][sh] * priorweight / 8) / total;
            out.cost[k][sh] = std::min(costliest, static_cast<int>(std::lround(-unit * std::log(p))));
            out.plausible[k] = static_cast<std::uint8_t>(out.plausible[k] | (p >= plausibleshare ? 1 << sh : 0));
            out.usual[k] = static_cast<std::uint8_t>(out.usual[k] | (p >= commonshare ? 1 << sh : 0));
        }
    }
    return out;
}

// The fields where each shape is not usual at the current reading, and
// those where it costs more than at some other kind of field.
void unusualat(shiftstate& s) {
    std::uint32_t name = std::uint32_t{1} << namefieldat(s.offset), real = std::uint32_t{1} << realfieldat(s.offset);
    std::uint32_t fieldsof[3] = {name, allfields & ~(name | real), real}; // by kind of field
    for (int sh = 0; sh < shapes; ++sh) {
        int least = std::min({s.priced.cost[namekind][sh], s.priced.cost[valuekind][sh], s.priced.cost[realkind][sh]});
        s.unusual[sh] = s.gives[sh] = 0;
        for (int k = 0; k < 3; ++k) {
            s.unusual[sh] |= s.priced.usual[k] >> sh & 1 ? 0 : fieldsof[k];
            s.gives[sh] |= s.priced.cost[k][sh] > least ? fieldsof[k] : 0;
        }
    }
}

void recost(shiftstate& s) {
    s.priced = price(s.counts);
    // A line whose shape costs at most a nat less at every other kind of
    // field gives no other reading evidence to speak of: a record of such
    // lines and common ones passes unweighed as well.
    for (int k = 0; k < 3; ++k) {
        for (int sh = 0; sh < shapes; ++sh) {
            bool least = true;
            for (int other = 0; other < 3; ++other)
                least = least && s.priced.cost[other][sh] + slight >= s.priced.cost[k][sh];
            s.priced.usual[k] = static_cast<std::uint8_t>(s.priced.usual[k] | (least ? 1 << sh : 0));
        }
    }
    unusualat(s);
}

// The fields the record has a line for.
std::uint32_t present(const recordshape& r) {
    return r.mask[0] | r.mask[1] | r.mask[2] | r.mask[3];
}

// The shape of each field of a record, -1 for none.
struct shaped {
    signed char of[grouplines];
};

// A field is in one mask at most, so its shape's two bits are whether it
// is in the masks of shapes 2 and 3 and in those of shapes 1 and 3.
static_assert(shapes == 4, "a shape in two bits");
shaped shapesof(const recordshape& r) {
    std::uint32_t any = present(r);
    std::uint32_t high = r.mask[2] | r.mask[3], low = r.mask[1] | r.mask[3];
    shaped out;
    for (int f = 0; f < fields; ++f)
        out.of[f] = static_cast<signed char>(any >> f & 1 ? static_cast<int>((high >> f & 1) * 2 + (low >> f & 1)) : -1);
    return out;
}

// The fields whose shape is not among `allowed` (by kind of field).
std::uint32_t outside(const std::uint8_t* allowed, const recordshape& r, fieldkind k) {
    std::uint32_t out = 0;
    for (int sh = 0; sh < shapes; ++sh)
        out |= allowed[k] >> sh & 1 ? 0 : r.mask[sh];
    return out;
}

// The lines of the record whose shape the kind of field they hold at
// reading d does not allow (a line missing, past the end, has none).
std::uint32_t misfits(const std::uint8_t* allowed, const recordshape& r, int d) {
    std::uint32_t name = std::uint32_t{1} << namefieldat(d), real = std::uint32_t{1} << realfieldat(d);
    return (outside(allowed, r, valuekind) & ~(name | real)) | (outside(allowed, r, namekind) & name) |
           (outside(allowed, r, realkind) & real);
}

// The lines of the record whose shape's fields (a mask for each shape)
// hold them: those not usual at the current reading (s.unusual), those
// that give evidence for another (s.gives).
static_assert(shapes == 4, "a mask for each shape");
std::uint32_t linesin(const recordshape& r, const std::uint32_t* fieldsbyshape) {
    return (r.mask[0] & fieldsbyshape[0]) | (r.mask[1] & fieldsbyshape[1]) | (r.mask[2] & fieldsbyshape[2]) |
           (r.mask[3] & fieldsbyshape[3]);
}

// Whether every line the record has fits reading d.
bool fits(const shiftstate& s, const recordshape& r, int d) {
    return misfits(s.priced.plausible, r, d) == 0;
}

// Adds a record's shapes, read at reading d, to the counts by kind of field
// (`sign` 1), or takes them out again (-1). Inlined: learning calls it for
// every record.
[[gnu::always_inline]] inline void count(long long (&counts)[3][shapes], const recordshape& r, int d, int sign) {
    std::uint32_t name = std::uint32_t{1} << namefieldat(d), real = std::uint32_t{1} << realfieldat(d);
    std::uint32_t values = present(r) & ~(name | real);
    for (int sh = 0; sh < shapes; ++sh) {
        counts[namekind][sh] += sign * ((r.mask[sh] & name) != 0);
        counts[realkind][sh] += sign * ((r.mask[sh] & real) != 0);
        counts[valuekind][sh] += sign * countbits(r.mask[sh] & values);
    }
}

// Learns the shapes of a record read at the current reading. Names and
// reals may have any shape.
void learn(shiftstate& s, recordshape& r) {
    std::uint32_t all = present(r);
    s.seen += all == allfields ? fields : countbits(all);
    count(s.counts, r, s.offset, 1);
    r.learntat = static_cast<signed char>(s.offset);
    // Weighed again at every record at first, then every 64th.
    ++s.learnt;
    if (s.learnt < 64 || s.learnt % 64 == 0)
        recost(s);
}

// The lines of the records kept from `from` on, with their cost and fit
// at the two readings; prefix sums of both.
struct window {
    long long first = 0; // the record of its first line
    int n = 0;           // lines
    int oldcost[kept * grouplines + 1], newcost[kept * grouplines + 1];  // sums of the lines before i
    int oldbad[kept * grouplines + 1], newbad[kept * grouplines + 1];    // lines that misfit only there, before i
    bool odd[kept * grouplines];                                          // shaped as another number, misfitting both
};

void fillwindow(const shiftstate& s, const pricing& p, long long from, int olddata, int newdata, window& w) {
    w.first = from;
    w.n = 0;
    w.oldcost[0] = w.newcost[0] = w.oldbad[0] = w.newbad[0] = 0;
    for (long long rec = from; rec < s.fed; ++rec) {
        shaped r = shapesof(s.records[rec % kept]);
        for (int f = 0; f < fields; ++f, ++w.n) {
            int sh = r.of[f];
            fieldkind was = kindat(f, olddata), now = kindat(f, newdata);
            int i = w.n;
            w.oldcost[i + 1] = w.oldcost[i] + (sh < 0 ? 0 : p.cost[was][sh]);
            w.newcost[i + 1] = w.newcost[i] + (sh < 0 ? 0 : p.cost[now][sh]);
            // A line that fits neither reading (a typo, say) tells neither.
            bool oldbad = sh >= 0 && !(p.plausible[was] >> sh & 1), newbad = sh >= 0 && !(p.plausible[now] >> sh & 1);
            w.oldbad[i + 1] = w.oldbad[i] + (oldbad && !newbad);
            w.newbad[i + 1] = w.newbad[i] + (newbad && !oldbad);
            w.odd[i] = oldbad && newbad && sh == static_cast<int>(shape::number);
        }
    }
}

// The record's cost at every reading: as if every line held a value, less
// that for the two that hold the name and the real, plus theirs.
[[gnu::always_inline]] inline void costs(const int (&cost)[3][shapes], const shaped& r, int* out) {
    int values = 0;
    int asvalue[grouplines], asname[grouplines], asreal[grouplines];
    for (int f = 0; f < fields; ++f) {
        int sh = r.of[f];
        asvalue[f] = sh < 0 ? 0 : cost[valuekind][sh];
        asname[f] = sh < 0 ? 0 : cost[namekind][sh];
        asreal[f] = sh < 0 ? 0 : cost[realkind][sh];
        values += asvalue[f];
    }
    for (int d = 0; d < fields; ++d) {
        int n = namefieldat(d), e = realfieldat(d);
        out[d] = values - asvalue[n] - asvalue[e] + asname[n] + asreal[e];
    }
}

// What the places of a shift are weighed by: the shapes learnt from the
// records before `from`, and from those kept from there on only the ones
// that show the old reading (they cost at least `near` less there than at
// the new, as the records before price them), whether they were learnt
// from or not. The others may be read off, and those of them learnt from
// were learnt at the reading before the shift: at the text's start, where
// they are most of what was learnt, they would have taught the old reading
// to fit them, and the range would begin where the evidence did, after the
// edit.
pricing placepricing(const shiftstate& s, long long from, int olddata, int newdata) {
    long long counts[3][shapes];
    std::copy(&s.counts[0][0], &s.counts[0][0] + 3 * shapes, &counts[0][0]);
    for (long long rec = from; rec < s.fed; ++rec)
        if (const recordshape& r = s.records[rec % kept]; r.learntat >= 0)
            count(counts, r, r.learntat, -1);
    pricing before = price(counts);
    for (long long rec = from; rec < s.fed; ++rec) {
        const recordshape& r = s.records[rec % kept];
        int c[grouplines];
        costs(before.cost, shapesof(r), c);
        if (c[newdata] - c[olddata] >= near)
            count(counts, r, olddata, 1);
    }
    return price(counts);
}

long long lineat(const shiftstate& s, long long read) {
    return lineof(s.records[(read / fields) % kept], static_cast<int>(read % fields));
}

// Where the reading changes, among the lines kept: the places of least
// cost, their range, and for one line the candidate or the kinds it needs.
// Places the shift among the records from `held` on: those whose findings
// the driver still holds (the oldest kept, but at the end of the text,
// when the last record's end has handed that one on too).
void locate(const shiftstate& s, long long held, shiftfound& found) {
    long long from = std::max({s.windowfrom / fields, held, 0LL});
    window w;
    fillwindow(s, placepricing(s, from, found.from, found.to), from, found.from, found.to, w);
    long long base = w.first * fields;
    bool extra = found.lines == -1;
    // Not before the range of the shift said last: lines from `start` on.
    int start = static_cast<int>(std::max(0LL, s.windowfrom - base));
    // The reading changes before line p: the lines before it at the old
    // reading, the rest at the new one (p = n: after the last line kept).
    // The places of least cost, and those nearly as good, are where it may
    // change: a line that fits one field a little better than another (a
    // wide value where the reals are often wide) does not tell.
    static_assert(kept * grouplines + 1 <= 1024);
    int cost[kept * grouplines + 1];
    int first = start + extra; // an extra line is line p - 1
    int best = 0;
    for (int p = first; p <= w.n; ++p) {
        cost[p] = w.oldcost[p] + w.newcost[w.n] - w.newcost[p];
        if (extra) // the extra line p - 1 costs what it costs at the reading it fits better
            cost[p] -= std::max(0, (w.oldcost[p] - w.oldcost[p - 1]) - (w.newcost[p] - w.newcost[p - 1]));
        best = p == first || cost[p] < best ? cost[p] : best;
    }
    int lo = first, hi = first;
    while (cost[lo] > best + near)
        ++lo;
    for (int p = lo; p <= w.n; ++p)
        hi = cost[p] <= best + near ? p : hi;
    // A missing line goes before one of lines lo to hi; an extra one is one
    // of the lines before those, lo - 1 to hi - 1.
    if (extra) {
        lo = std::max(lo - 1, 0);
        hi = std::max(hi - 1, 0);
    }
    found.atorbefore = lo == 0 && w.first > 0 && w.first == held && start == 0;
    found.atend = !extra && hi == w.n;
    long long last = base + w.n - 1; // the last line kept
    found.readfirst = std::min(base + lo, last);
    found.readlast = std::min(base + hi, last);
    found.record = found.readfirst / fields;
    found.line = lineat(s, found.readfirst);
    found.lastline = lineat(s, found.readlast);
    found.takefirst = found.takelast = -1;
    found.needs = 0;
    found.needsfields[0] = found.needsfields[1] = 0;
    found.odd = -1;
    if (extra) {
        // The lines that can be taken out with every line kept fitting
        // (but those that fit neither reading), and among them the only one
        // shaped as another number that fits neither.
        int run = -1, end = -1, many = 0, odd = -1, odds = 0;
        for (int p = start; p < w.n; ++p) {
            if (w.oldbad[p] - w.oldbad[start] == 0 && w.newbad[w.n] - w.newbad[p + 1] == 0) {
                if (run < 0)
                    run = p;
                many += end >= 0 && end != p; // a second run: no one candidate
                end = p + 1;
                odds += w.odd[p];
                odd = w.odd[p] ? p : odd;
            }
        }
        // In the text's first record only a name that is text shows the
        // reading the record began at: where the first line is another
        // shape, the fields may all be unlike the usual, read a line off
        // from the start with no line extra.
        bool shown = base + run >= fields || (w.first == 0 && (s.records[0].mask[static_cast<int>(shape::text)] & 1));
        if (run >= 0 && many == 0 && !found.atorbefore && shown) {
            found.takefirst = base + run;
            found.takelast = base + end - 1;
            // An odd line of a source that has others (beyond this one,
            // learnt from before the shift was seen) may be a typo.
            long long others = s.counts[valuekind][static_cast<int>(shape::number)] + s.counts[valuekind][static_cast<int>(shape::text)];
            found.odd = odds == 1 && (others - 1) * 1000 <= s.seen ? base + odd : -1;
        }
    } else if (found.lines == 1) {
        // The missing line, put back before line p, would be the writer's
        // line p + the lines missing before it.
        for (int p = lo; p <= hi; ++p) {
            long long writer = std::max(0LL, base + p + linesoff(found.from));
            auto f = static_cast<int>(writer % fields);
            found.needs = static_cast<std::uint8_t>(found.needs | 1 << (f == 0 ? namekind : f == fields - 1 ? realkind : valuekind));
            if (p == lo)
                found.needsrecord = writer / fields;
            long long k = writer / fields - found.needsrecord;
            if (k < 2)
                found.needsfields[k] |= std::uint32_t{1} << f;
        }
    }
}

shiftfound confirm(shiftstate& s, int to, long long held) {
    shiftfound found;
    found.from = s.offset;
    found.to = to;
    found.lines = linesoff(after(s, to));
    locate(s, held, found);
    s.offset = to;
    unusualat(s);
    std::fill(std::begin(s.evidence), std::end(s.evidence), 0);
    s.pending = false;
    s.windowfrom = found.readlast + 1;
    s.unlearnt = s.fed; // the records not yet learnt from were read at the old reading: some off
    return found;
}

// Whether no other reading costs the record less than the current one.
bool bestread(const shiftstate& s, const shaped& r) {
    int c[grouplines];
    costs(s.priced.cost, r, c);
    for (int d = 0; d < fields; ++d)
        if (c[d] < c[s.offset])
            return false;
    return true;
}

// Learns from the records fed: at once while no evidence is pending (all
// of them, once it is 0 again: it came to nothing) or while the record is
// the best read and none waits; else `settle` records behind, by when a
// shift among them has been said and they are passed over.
constexpr long long settle = 5;
static_assert(settle < kept, "the records not yet learnt from are kept");

// Past the first `wholly` records, one in 4 teaches as well as all: the
// shares of the shapes are what count.
constexpr long long wholly = 4096;

void settled(shiftstate& s, bool best) {
    auto teach = [&](long long record) {
        if (record < wholly || record % 4 == 0)
            learn(s, s.records[record % kept]);
    };
    // The text's first record is not learnt from before the second is
    // weighed (then with it, or `settle` behind while evidence is pending):
    // learnt at once, a first record read off (an edit in it) would be most
    // of what the costs know, and make the next record fit the old reading
    // too.
    if (s.fed == 1)
        return;
    long long upto = s.pending ? s.fed - settle : s.fed;
    for (; s.unlearnt < upto; ++s.unlearnt)
        teach(s.unlearnt);
    if (best && s.unlearnt == s.fed - 1)
        teach(s.unlearnt++);
}

} // namespace

shiftstate openshift() {
    shiftstate s;
    recost(s);
    return s;
}

recordshape& nextshape(shiftstate& s) {
    recordshape& r = s.records[s.fed % kept];
    std::fill(std::begin(r.mask), std::end(r.mask), 0);
    r.consecutive = false;
    r.learntat = -1;
    return r;
}

std::optional<shiftfound> feedshift(shiftstate& s, bool partial) {
    const recordshape& r = s.records[s.fed % kept];
    ++s.fed;
    bool quiet = !s.pending;
    if (!partial && quiet && present(r) == allfields && linesin(r, s.unusual) == 0) {
        settled(s, true); // the usual record: in step, nothing to weigh
        return std::nullopt;
    }

    shaped lines = shapesof(r);
    // The evidence is weighed line by line, so that a reading that begins
    // within the record gets all that its lines give: each line adds what
    // it costs at the current reading less what it costs at the other, up
    // to `oneline`. While all of it is 0, the lines before the first that
    // fits another kind of field better leave it so.
    // Evidence that rose to two whole lines' worth at some line of the
    // record says the shift too, though the record's later lines took it
    // back: two edits a record apart that cancel leave a few lines read
    // off, and the record of the second is back in step by its end. Not
    // before the costs are learnt from `risenafter` records: the prior's
    // let the odd but usual lines of some sources (blank columns, names
    // that look like reals) rise so far in the first records.
    std::uint32_t gives = linesin(r, s.gives);
    std::int16_t peak[grouplines];
    std::copy(std::begin(s.evidence), std::end(s.evidence), peak);
    for (int f = quiet ? (gives ? std::countr_zero(gives) : fields) : 0; f < fields; ++f) {
        int sh = lines.of[f];
        if (sh < 0)
            continue;
        const auto& cost = s.priced.cost;
        int now = cost[kindat(f, s.offset)][sh], asvalue = std::min(oneline, now - cost[valuekind][sh]);
        int asname = std::min(oneline, now - cost[namekind][sh]), asreal = std::min(oneline, now - cost[realkind][sh]);
        std::int16_t add[grouplines];
        std::fill(std::begin(add), std::end(add), static_cast<std::int16_t>(asvalue));
        add[namefieldat(f)] = static_cast<std::int16_t>(asname); // the reading at which the line is the name
        add[realfieldat(f)] = static_cast<std::int16_t>(asreal); // ... the real
        for (int d = 0; d < fields; ++d) { // in 16 bits, so that the compiler does 8 at a time
            s.evidence[d] = std::min<std::int16_t>(std::max<std::int16_t>(static_cast<std::int16_t>(s.evidence[d] + add[d]), 0), ceiling);
            peak[d] = std::max(peak[d], s.evidence[d]);
        }
    }
    s.evidence[s.offset] = 0;
    peak[s.offset] = 0;
    // A shift of more lines than one, rarer, takes twice the evidence: two
    // odd lines side by side (typos) may give one the evidence of two. The
    // readings one line off are those next to the current one.
    int any = 0, highest = 0;
    for (int d = 0; d < fields; ++d) {
        any |= s.evidence[d];
        highest = std::max<int>(highest, peak[d]);
    }
    s.pending = any != 0;
    // Where no reading rose to two lines' worth, as in most records, only
    // the evidence at the record's end counts.
    int best = -1, most = 0;
    int ahead = s.offset == fields - 1 ? 0 : s.offset + 1, behind = s.offset == 0 ? fields - 1 : s.offset - 1;
    for (int d = 0; d < fields; ++d) {
        bool oneoff = d == ahead || d == behind;
        int e = oneoff ? s.evidence[d] : s.evidence[d] / 2;
        if (highest >= risen && s.learnt >= risenafter && (oneoff ? peak[d] : peak[d] / 2) >= risen)
            e = std::max(e, enough);
        if (e > most) {
            most = e;
            best = d;
        }
    }
    if (best >= 0 && most >= enough)
        return confirm(s, best, s.fed - kept);
    if (!partial)
        settled(s, bestread(s, lines));
    return std::nullopt;
}

void tallyreading(const shiftstate& s, shapetally& t) {
    const recordshape& r = s.records[s.fed % kept];
    for (int f = 0; f < fields; ++f)
        for (int sh = 0; sh < shapes; ++sh)
            t.counts[kindat(f, s.offset)][kindat(f, t.before)][sh] += r.mask[sh] >> f & 1;
}

namespace {

// Whether some line tallied, by the kind of field it holds now and held at
// the old reading and by its shape, passes `test`.
template <typename Test>
bool anytallied(const shapetally& t, Test test) {
    for (int now = 0; now < 3; ++now)
        for (int was = 0; was < 3; ++was)
            for (int sh = 0; sh < shapes; ++sh)
                if (t.counts[now][was][sh] > 0 && test(now, was, sh))
                    return true;
    return false;
}

} // namespace

bool fitsall(const shiftstate& s, const shapetally& t) {
    const auto& cost = s.priced.cost;
    return !anytallied(t, [&](int now, int was, int sh) { return cost[now][sh] - cost[was][sh] >= against; });
}

bool tellsold(const shiftstate& s, const shapetally& t) {
    const std::uint8_t* fit = s.priced.plausible;
    return anytallied(t, [&](int now, int was, int sh) { return (fit[now] >> sh & 1) && !(fit[was] >> sh & 1); });
}

bool fitsreading(const shiftstate& s) {
    return fits(s, s.records[s.fed % kept], s.offset);
}

bool fitsat(const shiftstate& s, long long record, int reading) {
    return fits(s, s.records[record % kept], reading);
}

std::optional<shiftfound> endshift(shiftstate& s, long long read) {
    // The reading at which the records end whole, and how far it is from
    // the current one.
    int last = static_cast<int>((fields - read % fields) % fields);
    int off = linesoff(after(s, last));
    // A text shorter than one record is cut short, which its own finding
    // says: its count of lines tells no shift.
    if (read < fields || (off != 1 && off != -1))
        return std::nullopt;
    return confirm(s, last, s.fed - kept + 1);
}

shape shapeofread(const shiftstate& s, long long read) {
    int sh = shapesof(s.records[(read / fields) % kept]).of[read % fields];
    return static_cast<shape>(sh < 0 ? static_cast<int>(shape::text) : sh);
}

long long lineofread(const shiftstate& s, long long read) {
    return read >= 0 && read / fields >= s.fed - kept && read / fields < s.fed ? lineat(s, read) : -1;
}

long long firstundecided(const shiftstate& s) {
    return std::max(s.windowfrom / fields, s.fed - kept + 1);
}
