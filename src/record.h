// The data file: one lead byte, then one 88-byte record per record group,
// every number little-endian:
//
//   offset  size  field
//        0    42  name       the name text, zero-filled, no terminator when full
//       42    36  values     18 signed 16-bit integers, two's complement
//       78     2  reserved   always zero
//       80     8  realvalue  IEEE 754 binary64
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>

inline constexpr unsigned char leadbyte = 0x61; // 'a'
inline constexpr std::size_t recordsize = 88;

// The length of the lead byte and the whole records among the first
// `bytes` of a data file (bytes >= 1): what a cut file keeps.
constexpr long long wholelength(long long bytes) {
    return 1 + (bytes - 1) / static_cast<long long>(recordsize) * static_cast<long long>(recordsize);
}
inline constexpr std::size_t namesize = 42;
inline constexpr std::size_t valuecount = 18;
// Where the fields after the name start in the 88 bytes of a record.
inline constexpr std::size_t valuesoffset = namesize;
inline constexpr std::size_t reservedoffset = valuesoffset + 2 * valuecount; // 78
inline constexpr std::size_t realoffset = reservedoffset + 2;                  // 80

struct datarecord {
    char name[namesize];
    std::int16_t values[valuecount];
    std::uint8_t reserved[2];
    double realvalue;
};

// The name text of a name line: the line less its last character (normally
// the LF), the line being cut at its first NUL. A line that starts with NUL
// has no character to drop and gives an empty name.
inline std::string_view nametext(std::string_view line) {
    std::size_t n = std::min(line.find('\0'), line.size());
    return line.substr(0, n == 0 ? 0 : n - 1);
}

// Stores a name text, cut to the 42 bytes of the field; the rest of the
// field keeps its zeros.
inline void setname(datarecord& record, std::string_view name) {
    std::memcpy(record.name, name.data(), std::min(name.size(), namesize));
}

// The 88 bytes of the record, field by field, as the data file holds them.
void encodefields(const datarecord& record, std::span<unsigned char, recordsize> out);

// On a little-endian machine with IEEE doubles the record's memory is
// already the file's bytes.
inline constexpr bool samelayout = std::endian::native == std::endian::little &&
                                   std::numeric_limits<double>::is_iec559 &&
                                   offsetof(datarecord, values) == valuesoffset &&
                                   offsetof(datarecord, reserved) == reservedoffset &&
                                   offsetof(datarecord, realvalue) == realoffset && sizeof(datarecord) == recordsize;

// The 88 bytes of the record as the data file holds them, whatever the
// in-memory layout and byte order of this machine.
inline void encode(const datarecord& record, std::span<unsigned char, recordsize> out) {
    if constexpr (samelayout)
        std::memcpy(out.data(), &record, recordsize);
    else
        encodefields(record, out);
}

// The 46 bytes that follow the name field in the data file (offsets 42 to
// 87): the 18 values, two zero bytes, the real number. Lets a record be
// built in place in the data file's queue.
inline void encodenumbers(const std::int16_t* values, double realvalue, unsigned char* out) {
    if constexpr (samelayout) {
        std::memcpy(out, values, sizeof datarecord::values);
        std::memset(out + sizeof datarecord::values, 0, sizeof datarecord::reserved);
        std::memcpy(out + offsetof(datarecord, realvalue) - namesize, &realvalue, sizeof realvalue);
    } else {
        datarecord record{};
        std::memcpy(record.values, values, sizeof record.values);
        record.realvalue = realvalue;
        unsigned char bytes[recordsize];
        encodefields(record, bytes);
        std::memcpy(out, bytes + namesize, recordsize - namesize);
    }
}

// The record that the 88 bytes hold: the inverse of encode.
datarecord decode(std::span<const unsigned char, recordsize> bytes);
