#include "report.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t longest = 2048; // a finding's line, message and file name cut to fit

// Adds to the text of a line of `longest` bytes at most, n of them used.
[[gnu::format(printf, 3, 4)]] void append(char* text, int& n, const char* format, ...) {
    if (static_cast<std::size_t>(n) >= longest)
        return;
    std::va_list args;
    va_start(args, format);
    n += std::vsnprintf(text + n, longest - static_cast<std::size_t>(n), format, args);
    va_end(args);
}

// Writes the line of n bytes (cut to fit, a file name being as long as a
// path may be) with its LF.
void putline(output& out, char* text, int n) {
    std::size_t size = std::min(static_cast<std::size_t>(n), longest - 2);
    text[size++] = '\n';
    put(out, {text, size});
}

// A field's name: "name", "value K" or "real" (a field of a record).
int fieldname(char* out, std::size_t size, int field) {
    return field == namefield   ? std::snprintf(out, size, "name")
           : field == realfield ? std::snprintf(out, size, "real")
                                : std::snprintf(out, size, "value %d", field);
}

// A JSON string: the quote, the backslash and control bytes escaped, valid
// UTF-8 as it stands, any other byte as the character of that code (so the
// output stays valid JSON).
char* jsonstring(char* out, const char* end, std::string_view text) {
    *out++ = '"';
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size() && end - out > 8;) {
        unsigned char c = p[i];
        std::size_t len = utf8length(p + i, text.size() - i);
        if (c == '"' || c == '\\') {
            *out++ = '\\';
            *out++ = static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f || len == 0) {
            out += std::snprintf(out, 7, "\\u%04x", c);
        } else {
            out = std::copy_n(text.data() + i, len, out);
        }
        i += len ? len : 1;
    }
    *out++ = '"';
    return out;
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

bool kindnamed(std::string_view name, kind& k) {
    for (std::size_t i = 0; i < kinds; ++i) {
        if (name == kindnames[i]) {
            k = static_cast<kind>(i);
            return true;
        }
    }
    return false;
}

void puttext(output& out, const char* file, const finding& f) {
    char text[longest];
    int n = 0;
    append(text, n, "%s:%lld: ", file, f.line);
    if (f.field == endoffile) {
        append(text, n, "end of file");
    } else {
        append(text, n, "record %lld", f.record);
        if (f.field >= 0) {
            char name[24];
            fieldname(name, sizeof name, f.field);
            append(text, n, ", %s", name);
        }
    }
    append(text, n, ": %.*s", static_cast<int>(f.message.size()), f.message.data());
    putline(out, text, n);
}

void putjson(output& out, const char* file, const finding& f) {
    char text[4 * longest];
    const char* end = text + sizeof text;
    char* p = text;
    p = std::copy_n("{\"file\":", 8, p);
    p = jsonstring(p, end - longest, file);
    p += std::snprintf(p, 32, ",\"line\":%lld,\"record\":", f.line);
    if (f.field == endoffile)
        p = std::copy_n("null", 4, p);
    else
        p += std::snprintf(p, 24, "%lld", f.record);
    p = std::copy_n(",\"field\":", 9, p);
    if (f.field < 0) {
        p = std::copy_n("null", 4, p);
    } else {
        char name[24];
        p += std::snprintf(p, 32, "\"%.*s\"", fieldname(name, sizeof name, f.field), name);
    }
    p += std::snprintf(p, 48, ",\"kind\":\"%s\",\"message\":", kindnames[static_cast<std::size_t>(f.what)]);
    p = jsonstring(p, end - 64, f.message);
    if (f.what == kind::outofstep)
        p += std::snprintf(p, 32, ",\"lastline\":%lld", f.lastline);
    p = std::copy_n("}\n", 2, p);
    put(out, {text, static_cast<std::size_t>(p - text)});
}

void putcascade(output& out, const char* file, long long line, long long first, long long last, int lines,
                long long hidden) {
    char text[longest];
    int n = 0;
    append(text, n, "%s:%lld: records %lld to %lld read ", file, line, first, last);
    if (lines == 1)
        append(text, n, "one line off");
    else
        append(text, n, "%d lines off", lines);
    if (hidden > 0)
        append(text, n, " (%lld finding%s not shown)", hidden, hidden == 1 ? "" : "s");
    putline(out, text, n);
}

void putsummary(output& out, const char* file, const tally& t, long long max) {
    char text[longest];
    int n = 0;
    append(text, n, "%s: %lld finding%s", file, t.found, t.found == 1 ? "" : "s");
    if (t.records > 0)
        append(text, n, " in %lld record%s", t.records, t.records == 1 ? "" : "s");
    append(text, n, " (");
    const char* comma = "";
    for (std::size_t k = 0; k < kinds; ++k) {
        if (t.counts[k] > 0) {
            append(text, n, "%s%s %lld", comma, kindnames[k], t.counts[k]);
            comma = ", ";
        }
    }
    append(text, n, ")");
    if (max > 0 && t.found - t.counts[static_cast<std::size_t>(kind::outofstep)] - t.hidden > t.shown)
        append(text, n, "; the first %lld shown", t.shown);
    putline(out, text, n);
}
