// Reading records back: the text source that gives a record again, the
// flaws that no text source can give, and a JSON form for other tools.
#pragma once

#include "record.h"

#include <cstddef>
#include <string>
#include <string_view>

// The name text: the field's bytes up to its first NUL.
std::string_view nameof(const datarecord& record);

// The most bytes that writetext writes for one record, and writejson
// besides the file's name.
inline constexpr std::size_t maxtext = 256;
inline constexpr std::size_t maxjson = 1024;

// Writes the record's 20 lines at `out` and returns their end. vzconv reads
// them back to the same record: a name that ends in CR gets an extra CR
// before its line end (CR CR LF reads as CR LF), reals take their shortest
// exact form.
char* writetext(const datarecord& record, char* out);

// A file's name as a JSON string, quotes included: valid UTF-8 as it
// stands, the quote, the backslash and other bytes escaped (a byte that is
// no UTF-8 as the character of the same number).
std::string jsonfile(std::string_view name);

// Writes the record as one JSON object and a line end: "file" (a string of
// jsonfile, written as it is), "record" (the record's 0-based number in its
// file), "name", "values", "real". Name bytes become the characters of the
// same numbers (Latin-1), escaped where JSON needs it. Where the record holds
// bytes that the name, values and real cannot show, the object carries them
// too: "namefield" (all 42 bytes of the field) when bytes follow the name's
// NUL, "reserved" when those bytes are not zero, and "realbits" (16 hex
// digits) for a NaN other than the one vzconv writes.
char* writejson(const datarecord& record, std::string_view file, long long index, char* out);

// Something in a record that no text source can give, at an offset in it.
struct recordflaw {
    std::size_t offset;
    const char* what;
};

// A record has at most this many: one of each kind.
inline constexpr std::size_t maxflaws = 4;

// Finds the flaws of a record; returns how many.
std::size_t findflaws(const datarecord& record, recordflaw (&flaws)[maxflaws]);
