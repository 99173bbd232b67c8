#include "dump.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint64_t thenan = 0xfff8'0000'0000'0000; // the one NaN that vzconv writes
constexpr std::size_t reservedoffset = 78;
constexpr std::size_t realoffset = 80;

char* writenumber(char* out, auto value) {
    return std::to_chars(out, out + 32, value).ptr;
}

char* writeword(char* out, std::string_view word) {
    return std::copy(word.begin(), word.end(), out);
}

// Infinities and NaN in the words the real syntax reads; finite values in
// the shortest form that reads back to the same bits (at most 17
// significant digits, so no digit is cut on the way back).
char* writereal(char* out, double value) {
    if (std::isnan(value))
        return writeword(out, "nan");
    if (std::isinf(value))
        return writeword(out, value < 0 ? "-inf" : "inf");
    return writenumber(out, value);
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

char* writejson(const datarecord& record, long long index, char* out) {
    out = writeword(out, "{\"record\":");
    out = writenumber(out, index);
    out = writeword(out, ",\"name\":\"");
    for (char byte : nameof(record)) {
        auto c = static_cast<unsigned char>(byte);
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
    }
    out = writeword(out, "\",\"values\":[");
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
    return writeword(out, "}\n");
}

std::size_t findflaws(const datarecord& record, flaw (&flaws)[maxflaws]) {
    std::size_t count = 0;
    auto add = [&](std::size_t offset, const char* what) { flaws[count++] = {offset, what}; };
    std::string_view name = nameof(record);
    if (std::size_t lf = name.find('\n'); lf != std::string_view::npos)
        add(lf, "a line feed in the name");
    static constexpr char zeros[namesize] = {};
    const char* rest = record.name + name.size();
    std::size_t restsize = namesize - name.size();
    if (std::memcmp(rest, zeros, restsize) != 0) {
        auto nonzero = std::find_if(rest, rest + restsize, [](char c) { return c != '\0'; });
        add(static_cast<std::size_t>(nonzero - record.name), "a byte after the name's first NUL");
    }
    if (record.reserved[0] != 0 || record.reserved[1] != 0)
        add(reservedoffset, "reserved bytes that are not zero");
    if (std::isnan(record.realvalue) && std::bit_cast<std::uint64_t>(record.realvalue) != thenan)
        add(realoffset, "a NaN other than the one vzconv writes");
    return count;
}
