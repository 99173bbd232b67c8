/*
 * Pins the byte layout of an encoded record and the rules that bring a name into it. The layout
 * tests go through `encoded`, which runs both encoders and expects equal bytes, so checking its
 * one result covers the pair.
 */
#include "record.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using bytes = std::array<unsigned char, recordsize>;

// Both encoders, which must agree whatever this machine's layout.
bytes encoded(const datarecord& r) {
    bytes out, fields;
    encode(r, out);
    encodefields(r, fields);
    EXPECT_EQ(out, fields);
    return out;
}

TEST(encode, laysOutTheRecordLittleEndian) {
    datarecord r{};
    setname(r, "Abc");
    r.values[0] = 1;
    r.values[1] = -1;
    r.values[2] = -32768;
    r.values[17] = 0x0A0D; // low byte CR, high byte LF: no line-end translation
    r.realvalue = 0.5;
    bytes want{};
    want[0] = 'A', want[1] = 'b', want[2] = 'c';
    want[42] = 0x01, want[43] = 0x00;
    want[44] = 0xFF, want[45] = 0xFF;
    want[46] = 0x00, want[47] = 0x80;
    want[76] = 0x0D, want[77] = 0x0A;
    // 0.5 is 0x3FE0000000000000, so only its top two bytes, at 86 and 87, are not zero. The 18
    // integers from offset 42 end at 78 and the real starts at 80; the two bytes between must stay
    // zero.
    want[86] = 0xE0, want[87] = 0x3F;
    EXPECT_EQ(encoded(r), want);
}

TEST(encode, writesTheRealBitForBit) {
    datarecord r{};
    r.realvalue = 0.1;
    bytes out = encoded(r);
    const unsigned char want[8] = {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F};
    EXPECT_TRUE(std::equal(want, want + 8, out.begin() + 80));
}

TEST(setname, cutsLongNamesToTheField) {
    // The lengths 41, 42 and 43 lie around the field's width; a name of 42 fills it with no NUL
    // after it.
    for (std::size_t length : {0u, 41u, 42u, 43u, 79u, 1022u}) {
        datarecord r{};
        std::string name(length, 'n');
        setname(r, name);
        bytes out = encoded(r);
        for (std::size_t i = 0; i < recordsize; ++i)
            EXPECT_EQ(out[i], i < std::min(length, namesize) ? 'n' : 0) << length << " at " << i;
    }
}

TEST(nametext, dropsTheLastCharacterBeforeTheFirstNul) {
    struct {
        std::string line, name;
    } cases[] = {
        {"Abc\n", "Abc"},
        {"\n", ""},
        {"Abc", "Ab"}, // a piece without LF loses its last character
        {"ends in cr\r\n", "ends in cr\r"},
        {std::string("AB\0CD\n", 6), "A"},
        {std::string("\0CD\n", 4), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nametext(c.line), c.name);
}

} // namespace
