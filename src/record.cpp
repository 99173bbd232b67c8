/*
 * Packs a record into its 88 file bytes and unpacks it again, moving numbers by shifts so that
 * host byte order and struct padding play no part. Both directions walk one pointer through the
 * fields in the same order, so a change to one needs its match in the other.
 */
#include "record.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>

namespace {

unsigned char* putle(unsigned char* out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i, value >>= 8)
        *out++ = static_cast<unsigned char>(value);
    return out;
}

std::uint64_t getle(const unsigned char* in, int bytes) {
    std::uint64_t value = 0;
    // Starts at the highest byte, so the first ends up lowest: 34 12 gives 0x12, then 0x1234.
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | in[i];
    return value;
}

} // namespace

void encodefields(const datarecord& record, std::span<unsigned char, recordsize> out) {
    unsigned char* p = std::copy_n(reinterpret_cast<const unsigned char*>(record.name), namesize,
                                   out.data());
    for (std::int16_t v : record.values)
        p = putle(p, static_cast<std::uint16_t>(v), 2);
    p = std::copy_n(record.reserved, 2, p);
    putle(p, std::bit_cast<std::uint64_t>(record.realvalue), 8);
}

datarecord decode(std::span<const unsigned char, recordsize> bytes) {
    datarecord record;
    const unsigned char* p = bytes.data();
    std::copy_n(p, namesize, reinterpret_cast<unsigned char*>(record.name));
    p += namesize;
    for (std::int16_t& v : record.values) {
        // getle gives 0 to 65535; the cast restores the sign, so FE FF becomes -2.
        v = static_cast<std::int16_t>(getle(p, 2));
        p += 2;
    }
    std::copy_n(p, 2, record.reserved);
    // The copy above leaves p at offset 78, hence the 2 to reach the real at 80.
    record.realvalue = std::bit_cast<double>(getle(p + 2, 8));
    return record;
}
