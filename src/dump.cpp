#include "dump.h"

#include "numbers.h"
#include "report.h" // utf8length

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

char* writenumber(char* out, auto value) {
    return std::to_chars(out, out + 32, value).ptr;
}

char* writeword(char* out, std::string_view word) {
    return std::copy(word.begin(), word.end(), out);
}

// Significant digits of a number in fixed or exponent form.
std::size_t digitsof(const char* begin, const char* end) {
    const char* stop = std::find_if(begin, end, [](char c) { return c == 'e'; });
    const char* first = std::find_if(begin, stop, [](char c) { return c >= '1' && c <= '9'; });
    return static_cast<std::size_t>(std::count_if(first, stop, [](char c) { return c >= '0' && c <= '9'; }));
}

// Infinities and NaN in the words the real syntax reads; finite values in
// the shortest form that reads back to the same bits. Where that form is
// fixed notation with more than 17 significant digits (integers from 1e17 to
// 1e22 print every digit, up to 22, more than the 21 a reader keeps and
// vzlint accepts), the exponent form, which never needs more than 17.
char* writereal(char* out, double value) {
    if (std::isnan(value))
        return writeword(out, "nan");
    if (std::isinf(value))
        return writeword(out, value < 0 ? "-inf" : "inf");
    char* end = writenumber(out, value);
    if (end - out > 17 && digitsof(out, end) > 17) // counted only where it may exceed
        end = std::to_chars(out, out + 32, value, std::chars_format::scientific).ptr;
    return end;
}

} // namespace

std::string_view nameof(const datarecord& record) {
    const void* nul = std::memchr(record.name, '\0', namesize);
    std::size_t n = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - record.name) : namesize;
    return {record.name, n};
}

char* writetext(const datarecord& record, char* out) {
    std::string_view name = nameof(record);
    out = writeword(out, name);
    out = writeword(out, name.ends_with('\r') ? "\r\n" : "\n");
    for (std::int16_t v : record.values) {
        out = writenumber(out, v);
        *out++ = '\n';
    }
    out = writereal(out, record.realvalue);
    *out++ = '\n';
    return out;
}

namespace {

// A byte in a JSON string as the character of the same number: as it
// stands where JSON allows it, else escaped.
char* writebyte(char* out, unsigned char c) {
    if (c == '"' || c == '\\') {
        *out++ = '\\';
        *out++ = static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
        *out++ = static_cast<char>(c);
    } else {
        static constexpr char hex[] = "0123456789abcdef";
        out = writeword(out, "\\u00");
        *out++ = hex[c >> 4];
        *out++ = hex[c & 15];
    }
    return out;
}

// Bytes as a JSON string: each byte the character of the same number
// (Latin-1), escaped where JSON needs it.
char* writestring(char* out, std::string_view bytes) {
    *out++ = '"';
    for (char byte : bytes)
        out = writebyte(out, static_cast<unsigned char>(byte));
    *out++ = '"';
    return out;
}

bool bytesafternul(const datarecord& record) {
    std::string_view name = nameof(record);
    return std::any_of(record.name + name.size(), record.name + namesize, [](char c) { return c != '\0'; });
}

bool foreignnan(double value) {
    return std::isnan(value) && std::bit_cast<std::uint64_t>(value) != nanbits;
}

} // namespace

std::string jsonfile(std::string_view name) {
    std::string json(1, '"');
    auto p = reinterpret_cast<const unsigned char*>(name.data());
    for (std::size_t i = 0; i < name.size();) {
        std::size_t len = p[i] >= 0x80 ? utf8length(p + i, name.size() - i) : 0;
        if (len > 0) {
            json.append(name.substr(i, len));
            i += len;
        } else {
            char escaped[6];
            json.append(escaped, static_cast<std::size_t>(writebyte(escaped, p[i]) - escaped));
            ++i;
        }
    }
    json += '"';
    return json;
}

char* writejson(const datarecord& record, std::string_view file, long long index, char* out) {
    out = writeword(out, "{\"file\":");
    out = writeword(out, file);
    out = writeword(out, ",\"record\":");
    out = writenumber(out, index);
    out = writeword(out, ",\"name\":");
    out = writestring(out, nameof(record));
    out = writeword(out, ",\"values\":[");
    for (std::size_t k = 0; k < valuecount; ++k) {
        if (k)
            *out++ = ',';
        out = writenumber(out, record.values[k]);
    }
    out = writeword(out, "],\"real\":");
    // JSON has no infinities or NaN: they go as strings.
    bool finite = std::isfinite(record.realvalue);
    if (!finite)
        *out++ = '"';
    out = writereal(out, record.realvalue);
    if (!finite)
        *out++ = '"';
    // What the fields above cannot show, only where the record holds it, so
    // that every byte of the record is in the object.
    if (bytesafternul(record)) {
        out = writeword(out, ",\"namefield\":");
        out = writestring(out, {record.name, namesize});
    }
    if (record.reserved[0] != 0 || record.reserved[1] != 0) {
        out = writeword(out, ",\"reserved\":[");
        out = writenumber(out, record.reserved[0]);
        *out++ = ',';
        out = writenumber(out, record.reserved[1]);
        *out++ = ']';
    }
    if (foreignnan(record.realvalue)) {
        char bits[17];
        std::snprintf(bits, sizeof bits, "%016llx",
                      static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(record.realvalue)));
        out = writeword(out, ",\"realbits\":\"");
        out = writeword(out, bits);
        *out++ = '"';
    }
    return writeword(out, "}\n");
}

std::size_t findflaws(const datarecord& record, recordflaw (&flaws)[maxflaws]) {
    std::size_t count = 0;
    auto add = [&](std::size_t offset, const char* what) { flaws[count++] = {offset, what}; };
    std::string_view name = nameof(record);
    if (std::size_t lf = name.find('\n'); lf != std::string_view::npos)
        add(lf, "a line feed in the name");
    if (bytesafternul(record)) {
        auto nonzero = std::find_if(record.name + name.size(), record.name + namesize,
                                    [](char c) { return c != '\0'; });
        add(static_cast<std::size_t>(nonzero - record.name), "a byte after the name's first NUL");
    }
    if (record.reserved[0] != 0 || record.reserved[1] != 0)
        add(reservedoffset, "reserved bytes that are not zero");
    if (foreignnan(record.realvalue))
        add(realoffset, "a NaN other than the one vzconv writes");
    return count;
}
