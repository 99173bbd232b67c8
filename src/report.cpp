#include "report.h"

#include "numbers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <charconv>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t longest = 2048; // a text line, cut to fit (a file name may be as long as a path)

// A line as it is written, cut to `size` bytes.
struct line {
    char* text;
    std::size_t size;
    std::size_t n = 0;
};

void add(line& l, std::string_view bytes) {
    std::size_t k = std::min(bytes.size(), l.size - l.n);
    std::memcpy(l.text + l.n, bytes.data(), k);
    l.n += k;
}

// A literal: copied in moves of its known size where it fits, as it
// nearly always does.
template <std::size_t n>
void add(line& l, const char (&literal)[n]) {
    if (l.size - l.n >= n - 1) {
        std::memcpy(l.text + l.n, literal, n - 1);
        l.n += n - 1;
    } else {
        add(l, std::string_view{literal, n - 1});
    }
}

void add(line& l, long long value) {
    if (l.size - l.n >= 20) { // room for any long long: written in place
        l.n = static_cast<std::size_t>(std::to_chars(l.text + l.n, l.text + l.size, value).ptr - l.text);
        return;
    }
    char digits[24];
    add(l, {digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits)});
}

// The fields' names: "name", "value K" or "real" (a field of a record).
struct fieldname {
    char text[8];
    std::size_t size;
};
constexpr auto fieldnames = [] {
    std::array<fieldname, realfield + 1> names{};
    names[namefield] = {{'n', 'a', 'm', 'e'}, 4};
    names[realfield] = {{'r', 'e', 'a', 'l'}, 4};
    for (int field = 1; field < realfield; ++field) {
        fieldname& n = names[static_cast<std::size_t>(field)];
        n = {{'v', 'a', 'l', 'u', 'e', ' '}, 6};
        if (field >= 10)
            n.text[n.size++] = static_cast<char>('0' + field / 10);
        n.text[n.size++] = static_cast<char>('0' + field % 10);
    }
    return names;
}();

void addfield(line& l, int field) {
    const fieldname& n = fieldnames[static_cast<std::size_t>(field)];
    add(l, std::string_view{n.text, n.size});
}

// Writes the line with its LF, cut to `longest` bytes in all.
void putline(output& out, line& l) {
    l.n = std::min(l.n, longest - 2);
    l.text[l.n++] = '\n';
    put(out, {l.text, l.n});
}

// A JSON string: the quote, the backslash and control bytes escaped, valid
// UTF-8 as it stands, any other byte as the character of that code (so the
// output stays valid JSON). Cut where `room` bytes would not hold the next
// character.
void addjson(line& l, std::string_view text, std::size_t room) {
    static constexpr char hex[] = "0123456789abcdef";
    add(l, "\"");
    std::size_t stop = std::min(l.n + room, l.size) - 8; // the 8 bytes past it hold any escape
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size() && l.n < stop;) {
        // Runs of plain characters are copied at once: as they are found,
        // where the line has room for all the rest of the text and more.
        std::size_t run;
        if (text.size() >= 16 && stop - l.n >= text.size() - i + 16) {
            run = plaincopy(l.text + l.n, text, i);
        } else {
            run = std::min(plainlength(text.substr(i)), stop - l.n);
            std::memcpy(l.text + l.n, text.data() + i, run);
        }
        l.n += run;
        i += run;
        if (i == text.size() || l.n >= stop)
            break;
        // The byte that ends the run.
        unsigned char c = p[i];
        char* out = l.text + l.n;
        if (c == '"' || c == '\\') {
            out[0] = '\\';
            out[1] = static_cast<char>(c);
            l.n += 2;
            ++i;
            continue;
        }
        std::size_t len = utf8length(p + i, text.size() - i);
        if (c < 0x20 || c == 0x7f || len == 0) {
            std::memcpy(out, "\\u00", 4);
            out[4] = hex[c >> 4];
            out[5] = hex[c & 0xf];
            l.n += 6;
            ++i;
        } else {
            std::memcpy(out, text.data() + i, len);
            l.n += len;
            i += len;
        }
    }
    add(l, "\"");
}

void puttext(printer& p, const finding& f) {
    char text[longest];
    line l{text, longest};
    add(l, p.file);
    add(l, ":");
    add(l, f.line);
    add(l, ": ");
    if (f.field == endoffile) {
        add(l, "end of file");
    } else {
        add(l, "record ");
        add(l, f.record);
        if (f.field >= 0) {
            add(l, ", ");
            addfield(l, f.field);
        }
    }
    add(l, ": ");
    add(l, f.message);
    putline(*p.out, l);
}

void putjson(printer& p, const finding& f) {
    constexpr std::size_t most = 4 * longest;
    char text[most];
    line l{text, most};
    if (p.head.empty()) {
        add(l, "{\"file\":");
        addjson(l, p.file, most - longest);
        add(l, ",\"line\":");
        p.head.assign(l.text, l.n);
    } else {
        add(l, p.head);
    }
    add(l, f.line);
    add(l, ",\"record\":");
    if (f.field == endoffile) {
        add(l, "null");
    } else {
        // A record's findings come one after another: its number is
        // written out once for them.
        if (f.record != p.record) {
            char* end = std::to_chars(p.recordtext, p.recordtext + sizeof p.recordtext, f.record).ptr;
            p.record = f.record;
            p.recordsize = static_cast<std::size_t>(end - p.recordtext);
        }
        add(l, std::string_view{p.recordtext, p.recordsize});
    }
    add(l, ",\"field\":");
    if (f.field < 0) {
        add(l, "null");
    } else {
        add(l, "\"");
        addfield(l, f.field);
        add(l, "\"");
    }
    add(l, ",\"kind\":\"");
    add(l, kindnames[static_cast<std::size_t>(f.what)]);
    add(l, "\",\"message\":");
    addjson(l, f.message, most);
    add(l, severityof(f.what) == severity::note ? ",\"severity\":\"note\"" : ",\"severity\":\"warning\"");
    if (f.what == kind::outofstep) {
        add(l, ",\"lastline\":");
        add(l, f.lastline);
        if (f.change != 0)
            add(l, f.change > 0 ? ",\"change\":\"missing\"" : ",\"change\":\"extra\"");
        if (f.atorbefore)
            add(l, ",\"atorbefore\":true");
        if (f.remove > 0) {
            add(l, ",\"delete\":");
            add(l, f.remove);
        }
        if (f.needs != 0) {
            const char* kinds[] = {"\"name\"", "\"integer\"", "\"real\""};
            add(l, ",\"needs\":[");
            const char* comma = "";
            for (int k = 0; k < 3; ++k) {
                if (f.needs >> k & 1) {
                    add(l, comma);
                    add(l, kinds[k]);
                    comma = ",";
                }
            }
            add(l, "]");
        }
    }
    add(l, "}\n");
    put(*p.out, {l.text, l.n});
}

} // namespace

std::size_t utf8length(const unsigned char* p, std::size_t n) {
    unsigned char c = p[0];
    std::size_t len = c < 0x80 ? 1 : c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    if (len == 0 || len > n)
        return 0;
    for (std::size_t i = 1; i < len; ++i)
        if ((p[i] & 0xc0) != 0x80)
            return 0;
    if ((c == 0xe0 && p[1] < 0xa0) || (c == 0xed && p[1] > 0x9f) || (c == 0xf0 && p[1] < 0x90) ||
        (c == 0xf4 && p[1] > 0x8f))
        return 0;
    return len;
}

// Eight bytes at a time: with o = 0x0101..., (x - k·o) & ~x & 0x8080...
// sets the top bit of the lowest byte below k (k <= 0x80), (x + o) | x
// that of the lowest at or above 0x7f, and the first test on x ^ (b·o) the
// lowest equal to b; a borrow or carry moves only upwards, so the lowest
// byte flagged by any of them is exact. The last 8 bytes of a text of 8 or
// more overlap those before them (no byte past the text is read): the
// bytes among them already looked at are plain, so pass no borrow or carry
// up, and are shifted out.
std::size_t plainwords(std::string_view text) {
    constexpr std::uint64_t o = 0x0101010101010101, top = 0x8080808080808080;
    auto odd = [](const char* at) {
        auto below = [](std::uint64_t x, std::uint64_t k) { return (x - k * o) & ~x & top; };
        std::uint64_t x = littleword(at);
        return below(x, 0x20) | (((x + o) | x) & top) | below(x ^ ('"' * o), 1) | below(x ^ ('\\' * o), 1);
    };
    std::size_t n = text.size(), i = 0;
    for (; i + 8 <= n; i += 8)
        if (std::uint64_t m = odd(text.data() + i))
            return i + static_cast<std::size_t>(std::countr_zero(m)) / 8;
    if (i == n)
        return n;
    if (n >= 8) {
        std::uint64_t m = odd(text.data() + n - 8) >> (8 * (8 - (n - i)));
        return m ? i + static_cast<std::size_t>(std::countr_zero(m)) / 8 : n;
    }
    while (i < n && text[i] >= 0x20 && text[i] < 0x7f && text[i] != '"' && text[i] != '\\')
        ++i;
    return i;
}

#if defined(__SSE2__)
// Sixteen bytes at a time, the last 16 of a text of 16 or more overlapping
// those before them (no byte past the text is read). A signed compare
// takes the bytes from 0x80 up as below 0x20.
namespace {

// The bytes of 16 that are not plain, a bit each.
unsigned oddsse2(__m128i x) {
    __m128i flagged = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(x, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(x, _mm_set1_epi8(0x7f))),
                                   _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('"')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\\'))));
    return static_cast<unsigned>(_mm_movemask_epi8(flagged));
}

__m128i load16(const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

} // namespace

std::size_t plainsse2(std::string_view text) {
    std::size_t n = text.size(), i = 0;
    if (n < 16)
        return plainwords(text);
    for (; i + 16 <= n; i += 16)
        if (unsigned m = oddsse2(load16(text.data() + i)))
            return i + static_cast<std::size_t>(std::countr_zero(m));
    if (unsigned m = oddsse2(load16(text.data() + n - 16)) >> (16 - (n - i)))
        return i + static_cast<std::size_t>(std::countr_zero(m));
    return n;
}

// The same steps from `from`, each 16 bytes stored as it is looked at; the
// last bytes (fewer than 16) looked at in the text's last 16 and copied in
// two words that may overlap, or one shifted down.
std::size_t plaincopysse2(char* out, std::string_view text, std::size_t from) {
    const char* p = text.data();
    std::size_t n = text.size(), i = from;
    for (; i + 16 <= n; i += 16) {
        __m128i x = load16(p + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (i - from)), x);
        if (unsigned m = oddsse2(x))
            return i - from + static_cast<std::size_t>(std::countr_zero(m));
    }
    std::size_t rest = n - i;
    if (rest == 0)
        return i - from;
    char* to = out + (i - from);
    if (rest >= 8) {
        std::memcpy(to, p + i, 8);
        std::memcpy(to + rest - 8, p + n - 8, 8);
    } else {
        std::uint64_t last = littleword(p + n - 8) >> (8 * (8 - rest));
        if constexpr (std::endian::native == std::endian::big)
            last = __builtin_bswap64(last);
        std::memcpy(to, &last, 8);
    }
    unsigned m = oddsse2(load16(p + n - 16)) >> (16 - rest);
    return i - from + (m ? static_cast<std::size_t>(std::countr_zero(m)) : rest);
}
#endif

std::size_t plaincopywords(char* out, std::string_view text, std::size_t from) {
    std::size_t run = plainwords(text.substr(from));
    std::memcpy(out, text.data() + from, run);
    return run;
}

std::size_t plaincopy(char* out, std::string_view text, std::size_t from) {
#if defined(__SSE2__)
    return plaincopysse2(out, text, from);
#else
    return plaincopywords(out, text, from);
#endif
}

std::size_t plainlength(std::string_view text) {
#if defined(__SSE2__)
    return plainsse2(text);
#else
    return plainwords(text);
#endif
}

bool kindnamed(std::string_view name, kind& k) {
    for (std::size_t i = 0; i < kinds; ++i) {
        if (name == kindnames[i]) {
            k = static_cast<kind>(i);
            return true;
        }
    }
    return false;
}

bool print(printer& p, const finding& f, bool always) {
    if (p.how == form::quiet)
        return false;
    if (p.how == form::json) {
        putjson(p, f);
        return true;
    }
    if (!always && p.shown >= p.max)
        return false;
    p.shown += !always;
    puttext(p, f);
    return true;
}

void printstretch(printer& p, long long line, long long first, long long last, int lines, long long hidden) {
    if (p.how != form::text)
        return;
    char text[longest];
    struct line l{text, longest};
    add(l, p.file);
    add(l, ":");
    add(l, line);
    if (first == last) {
        add(l, ": record ");
        add(l, first);
    } else {
        add(l, ": records ");
        add(l, first);
        add(l, " to ");
        add(l, last);
    }
    if (lines == 1) {
        add(l, " read one line off");
    } else {
        add(l, " read ");
        add(l, lines);
        add(l, " lines off");
    }
    if (hidden > 0) {
        add(l, " (");
        add(l, hidden);
        add(l, hidden == 1 ? " finding not shown)" : " findings not shown)");
    }
    putline(*p.out, l);
}

void printsummary(printer& p, const tally& t) {
    if (p.how != form::text || t.found == 0)
        return;
    char text[longest];
    line l{text, longest};
    add(l, p.file);
    add(l, ": ");
    add(l, t.found);
    add(l, t.found == 1 ? " finding" : " findings");
    if (t.records > 0) {
        add(l, " in ");
        add(l, t.records);
        add(l, t.records == 1 ? " record" : " records");
    }
    add(l, " (");
    const char* comma = "";
    for (std::size_t k = 0; k < kinds; ++k) {
        if (t.counts[k] > 0) {
            add(l, comma);
            add(l, kindnames[k]);
            add(l, " ");
            add(l, t.counts[k]);
            comma = ", ";
        }
    }
    add(l, ")");
    if (p.max > 0 && t.found - t.counts[static_cast<std::size_t>(kind::outofstep)] - t.hidden > p.shown) {
        add(l, "; the first ");
        add(l, p.shown);
        add(l, " shown");
    }
    putline(*p.out, l);
}
