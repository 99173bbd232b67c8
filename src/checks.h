// The line checks: what one line of a record group holds that its writer
// probably did not mean, and the shape of the line for the shift detection
// (shift.h). Each check is a function of the line's text alone: it keeps no
// state, counts nothing and prints nothing; the checker's driver (lint.cpp)
// decides what becomes of the flaws it returns. Nothing here decides what a
// line reads as: the number syntaxes (numbers.h) do, and the checks agree
// with them byte for byte.
//
// A line's text is the line without its line end, as the reader delivers
// it. Every check may read the 8 bytes before it and the 64 after it, which
// the reader's block always holds.
#pragma once

#include "finding.h"
#include "numbers.h"

#include <climits>
#include <cstddef>
#include <string_view>

// What a check gives: the line's shape and up to `most` flaws, in the order
// their messages come.
struct verdict {
    static constexpr int most = 5;
    shape form = shape::text;
    int count = 0;
    flaw found[most];
};

// Whether `bytes` (the scan looked) tells that the line holds no NUL and no
// CR, so that the checks need not look for them.
enum class nulcr : bool { unknown, none };

// An integer line: no-digits (and why it reads as 0 though it has digits),
// wraps, text-after, a NUL or a lone CR. `value`, where the caller has it,
// is what the integer syntax reads from the line (the kernel's scan gives
// it for every line of a group), which the check then need not read again.
inline constexpr int notread = INT_MIN;
verdict checkint(std::string_view text, nulcr bytes = nulcr::unknown, int value = notread);

// A real line: no-number, digits-cut, overflow, underflow, text-after, a NUL
// or a lone CR. The value is read only where a flaw needs it.
verdict checkreal(std::string_view text, nulcr bytes = nulcr::unknown);

// A name line: a name longer than the data file's field (`lf`: whether the
// line ended in LF; the name is the line less its last character, so that
// a line without one, the first piece of a longer line, loses the last of
// its own), a byte-order mark that starts the first name (`first`), a NUL
// or a lone CR.
verdict checkname(std::string_view text, bool lf, bool first, nulcr bytes = nulcr::unknown);

// A word where a number belongs, the most common odd line by far: a line
// that starts with a letter, but not with the first two of inf or nan (n/a
// and NULL are words). Neither number syntax reads anything from it, so
// that checkint and checkreal find only `wordflaw` of it (no-digits,
// no-number: the line quoted without its trailing white space) and shape
// it text, as long as it holds no NUL and no CR. The driver takes such
// lines the quick way, with no verdict to build. (It reads the byte after
// a one-byte line: its line end.)
inline bool isword(std::string_view text) {
    if (text.empty())
        return false;
    unsigned c = static_cast<unsigned char>(text[0]) | 0x20;
    unsigned next = static_cast<unsigned char>(text.data()[1]) | 0x20;
    return c - 'a' < 26 && !(c == 'i' && next == 'n') && !(c == 'n' && next == 'a');
}

// The text without its trailing white space (tab to CR, space), as every
// check quotes a line.
inline std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isrealspace(text.back()))
        text.remove_suffix(1);
    return text;
}

inline flaw wordflaw(kind k, std::string_view text) {
    std::string_view quoted = trimmed(text);
    return {k, 0, 0, 0, quoted.data(), quoted.size()};
}

// The integer and the real check byte by byte, for a line of any length:
// the checks above take short lines the quick way, from the classes of
// their bytes, and must agree with these (the tests hold them to it).
verdict checkintslowly(std::string_view text, nulcr bytes = nulcr::unknown);
verdict checkrealslowly(std::string_view text, nulcr bytes = nulcr::unknown);

// The shape of a text as the integer and the real syntax read it: integer
// when the integer syntax reads it whole, number when the real syntax does,
// text otherwise (white space after the number aside, in both).
shape shapeof(std::string_view text);
