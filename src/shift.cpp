#include "shift.h"


namespace {

constexpr int fields = static_cast<int>(grouplines);
constexpr std::uint32_t allfields = (std::uint32_t{1} << fields) - 1;
constexpr int needmargin = 3;

// The fields of the record that have one of the shapes.
std::uint32_t maskof(const recordshape& r, std::uint8_t shapes) {
    return (shapes & 1 ? r.integer : 0) | (shapes & 2 ? r.number : 0) | (shapes & 4 ? r.text : 0);
}

// The field of a record read at offset d that holds what its writer meant
// for field w.
constexpr int fieldfor(int w, int d) {
    return (w - d + fields) % fields;
}

struct places {
    std::uint32_t name[fields], real[fields];
};

// Where each reading puts the name and the real, as a bit each.
constexpr places where = [] {
    places p{};
    for (int d = 0; d < fields; ++d) {
        p.name[d] = std::uint32_t{1} << fieldfor(0, d);
        p.real[d] = std::uint32_t{1} << fieldfor(fields - 1, d);
    }
    return p;
}();

// The fields of the record that fit reading d.
std::uint32_t fitting(const shiftstate& s, const recordshape& r, int d) {
    std::uint32_t name = where.name[d];
    std::uint32_t real = where.real[d];
    std::uint32_t values = allfields & ~(name | real);
    return (values & r.integer) | (name & maskof(r, s.nameshapes)) | (real & maskof(r, s.realshapes));
}

// How many lines of the record misfit reading d, counted once for all
// readings: each fits the record's integer lines but the two it takes for
// the name and the real, and those two where their shape is one that names
// or reals have.
struct fitcounts {
    std::uint32_t integer, names, reals; // the fields of each kind
    int integers;
};

fitcounts countsof(const shiftstate& s, const recordshape& r) {
    return {r.integer, maskof(r, s.nameshapes), maskof(r, s.realshapes), countbits(r.integer)};
}

int misfits(const fitcounts& c, int d) {
    std::uint32_t name = where.name[d], real = where.real[d];
    auto has = [](std::uint32_t mask, std::uint32_t bit) { return static_cast<int>((mask & bit) != 0); };
    return fields - c.integers + has(c.integer, name) + has(c.integer, real) - has(c.names, name) -
           has(c.reals, real);
}

// The commonest shape (`usual` on a tie with it) and any other that at least
// two, and one in 32, have.
std::uint8_t plausible(const long long counts[3], shape usual) {
    long long total = counts[0] + counts[1] + counts[2];
    int best = static_cast<int>(usual);
    for (int k = 0; k < 3; ++k)
        if (counts[k] > counts[best])
            best = k;
    std::uint8_t shapes = static_cast<std::uint8_t>(1 << best);
    for (int k = 0; k < 3; ++k)
        if (counts[k] >= 2 && counts[k] * 32 >= total)
            shapes = static_cast<std::uint8_t>(shapes | 1 << k);
    return shapes;
}

// Names and reals of records that favour no other reading teach what
// names and reals look like in this source: where the current reading puts
// them.
void learn(shiftstate& s, const recordshape& r) {
    auto of = [&](std::uint32_t bit) { return r.integer & bit ? 0 : r.number & bit ? 1 : 2; };
    ++s.names[of(where.name[s.offset])];
    ++s.reals[of(where.real[s.offset])];
    // Taken again at every record at first, then every 64th: a shape of one
    // in 32 is still seen in time.
    long long total = s.names[0] + s.names[1] + s.names[2];
    if (total < 64 || total % 64 == 0) {
        s.nameshapes = plausible(s.names, shape::text);
        s.realshapes = plausible(s.reals, shape::number);
    }
}

// The range of a shift from reading `from` to `to` whose first favouring
// record is `first`. The lines of the window (the record before `first`
// on) that fit only one of the two readings are split where the most of
// those fitting only the old one lie before and of the new one after; the
// range runs from the last old one before the split to the first new one
// after it.
void findrange(const shiftstate& s, long long first, shiftfound& found) {
    struct mark {
        long long line, record;
        bool old;
    };
    mark marks[recent * grouplines];
    int n = 0;
    long long begin = first > 0 ? first - 1 : 0;
    for (long long rec = begin; rec < s.fed; ++rec) {
        const recordshape& r = s.kept[rec % recent];
        std::uint32_t was = fitting(s, r, found.from), now = fitting(s, r, found.to);
        for (int f = 0; f < fields; ++f) {
            std::uint32_t bit = std::uint32_t{1} << f;
            if ((was ^ now) & bit)
                marks[n++] = {lineof(r, f), rec, (was & bit) != 0};
        }
    }
    int news = 0;
    for (int i = 0; i < n; ++i)
        news += !marks[i].old;
    // Split before mark p: the old marks before it and the new ones from it.
    int split = 0, best = news, olds = 0;
    for (int p = 1; p <= n; ++p) {
        olds += marks[p - 1].old;
        news -= !marks[p - 1].old;
        if (olds + news > best) {
            best = olds + news;
            split = p;
        }
    }
    const recordshape& window = s.kept[begin % recent];
    found.line = split > 0 ? marks[split - 1].line : lineof(window, 0);
    found.lastline = split < n ? marks[split].line : lineof(s.kept[(s.fed - 1) % recent], fields - 1);
    found.record = split < n ? marks[split].record : s.fed - 1;
}

// The shift to reading `to` that the run of records favouring it confirms:
// its range, and the records from then on read at the new offset.
bool confirm(shiftstate& s, int to, shiftfound& found) {
    found.from = s.offset;
    found.to = to;
    findrange(s, s.fed - s.run, found);
    s.offset = to;
    s.run = 0;
    s.favoured = -1;
    return true;
}

// A record that favours no other reading: any run ends, and one read in
// step teaches the shapes of names and reals.
bool settled(shiftstate& s, const recordshape& r) {
    s.run = 0;
    s.favoured = -1;
    learn(s, r);
    return false;
}

} // namespace

recordshape& nextshape(shiftstate& s) {
    recordshape& r = s.kept[s.fed % recent];
    r.integer = r.number = r.text = 0; // every line gets its number
    r.consecutive = false;
    return r;
}

bool feedshift(shiftstate& s, shiftfound& found, bool partial) {
    const recordshape& r = s.kept[s.fed % recent];
    ++s.fed;
    std::uint32_t fits = fitting(s, r, s.offset);
    if (fits == allfields && !partial) // the usual record: in step, nothing to weigh
        return settled(s, r);
    int now = fields - countbits(fits);
    fitcounts counts = countsof(s, r);
    // No other reading fits more lines than the record has integers, and
    // one for a line shaped as a name and one for a line shaped as a real
    // where the current reading has neither: a record of many other lines
    // (a fraction in every value, say) is settled at once.
    int most = counts.integers + ((counts.names & ~where.name[s.offset]) != 0) +
               ((counts.reals & ~where.real[s.offset]) != 0);
    if (!partial && fields - most >= now)
        return settled(s, r);
    if (partial) {
        // A record cut short by the end of the text: what it has may add
        // to a run, and nothing else is learnt from it.
        int cost = s.favoured >= 0 ? misfits(counts, s.favoured) : now;
        if (cost < now) {
            s.margin += now - cost;
            ++s.run;
        }
        return false;
    }
    int best = -1, bestcost = now, ties = 0;
    for (int d = 0; d < fields; ++d) {
        if (d == s.offset)
            continue;
        int cost = misfits(counts, d);
        if (cost < bestcost) {
            best = d;
            bestcost = cost;
            ties = 0;
        } else if (cost == bestcost && best >= 0) {
            ++ties;
        }
    }
    if (best < 0 || ties > 0)
        return settled(s, r);
    if (best != s.favoured) {
        s.favoured = best;
        s.run = 0;
        s.margin = 0;
    }
    ++s.run;
    s.margin += now - bestcost;
    if (s.run < 2 || s.margin < needmargin)
        return false;
    return confirm(s, best, found);
}

bool fitsreading(const shiftstate& s) {
    return fitting(s, s.kept[s.fed % recent], s.offset) == allfields;
}

bool endshift(shiftstate& s, long long lines, shiftfound& found) {
    int left = static_cast<int>(lines % fields);
    if (s.run == 0 || s.margin < 2 || left == 0 || s.favoured != (fields - left) % fields)
        return false;
    return confirm(s, s.favoured, found);
}

long long firstundecided(const shiftstate& s) {
    // The record fed last may start a shift; one under way reaches back to
    // the record before its first.
    return s.fed - 1 - s.run;
}
