/*
 * Words the findings as English text. Each public function wraps the caller's buffer in a words,
 * appends its pieces with the say functions and ends with done, which closes the string and
 * returns its length. The say functions cut at messagesize, so an overlong message loses its tail
 * and callers check nothing. Text taken from the source goes through sayquoted, which escapes what
 * could not be seen, and mostly on to sayaside, which names the first such character in the
 * closing parenthesis. Nothing is kept between calls: the only shared data are constant tables.
 */
#include "message.h"

#include "numbers.h"
#include "report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

constexpr int maxshown = 24; // characters of a text quoted

// A message as it is written: the bytes so far, cut to fit.
struct words {
    // Not owned. The say functions bound by messagesize, not by the true size of this buffer, so
    // it must be that large or the text known to be short enough.
    char* out;
    // Stays at or below messagesize - 1, which leaves a byte for the NUL that done writes and
    // keeps the unsigned room computed in say from wrapping.
    std::size_t n = 0;
};

// Copies as much as there is room for. A text that does not fit fills the room completely, so
// everything said after it adds nothing and the message is a clean prefix. The cut counts bytes,
// not characters.
void say(words& w, std::string_view text) {
    std::size_t room = messagesize - 1 - w.n;
    std::size_t k = std::min(text.size(), room);
    std::memcpy(w.out + w.n, text.data(), k);
    w.n += k;
}

// A literal: copied in moves of its known size where it fits, as it
// nearly always does.
template <std::size_t n>
void say(words& w, const char (&literal)[n]) {
    // n counts the literal's own NUL, hence n - 1. A char buffer would match this overload too and
    // be copied whole, which is why callers pass buffers as a pointer and a length.
    if (messagesize - 1 - w.n >= n - 1) {
        std::memcpy(w.out + w.n, literal, n - 1);
        w.n += n - 1;
    } else {
        // Too long for the room: the general form copies the part that fits instead of dropping
        // the literal, so no later, shorter piece can follow a gap.
        say(w, std::string_view{literal, n - 1});
    }
}

void say(words& w, long long value) {
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot fail here
    // and its result needs no check.
    if (messagesize - 1 - w.n >= 20) { // room for any long long: written in place
        w.n = static_cast<std::size_t>(std::to_chars(w.out + w.n, w.out + messagesize - 1, value).ptr - w.out);
        return;
    }
    // Near the end of the buffer the number is formed aside and then cut like any text, because
    // to_chars leaves no usable prefix when it runs out of space.
    char digits[24];
    say(w, {digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits)});
}

// The shortest text that reads back as the value.
void sayreal(words& w, double value) {
    // Every NaN gets the same word, whatever its sign or payload.
    if (std::isnan(value))
        return say(w, "nan");
    if (value == 0)
        return say(w, std::signbit(value) ? "-0" : "0");
    // The shortest form of a double takes at most 24 characters, so to_chars has room and its
    // result goes unchecked.
    char text[32];
    say(w, {text, static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text)});
}

// "1 line", "2 lines": a count and its noun, the plural by an s.
void saycount(words& w, long long n, std::string_view noun) {
    say(w, n);
    say(w, " ");
    say(w, noun);
    // Zero takes the plural as well: "0 lines".
    if (n != 1)
        say(w, "s");
}

// Must come last: until then the buffer has no NUL. The length returned leaves the NUL out.
std::size_t done(words& w) {
    w.out[w.n] = '\0';
    return w.n;
}

// The characters that print nothing or cannot be told from a space, by
// the ranges of their code points, and what each is.
struct invisible {
    // Both ends belong to the range.
    char32_t first, last;
    const char* what;
};
constexpr invisible invisibles[] = {
    {0x00a0, 0x00a0, "a no-break space"},
    {0x00ad, 0x00ad, "a soft hyphen"},
    {0x034f, 0x034f, "a combining grapheme joiner"},
    {0x061c, 0x061c, "an Arabic letter mark"},
    {0x115f, 0x1160, "a Hangul filler"},
    {0x17b4, 0x17b5, "an invisible Khmer vowel"},
    {0x180b, 0x180d, "a Mongolian variation selector"},
    {0x180e, 0x180e, "a Mongolian vowel separator"},
    {0x180f, 0x180f, "a Mongolian variation selector"},
    {0x2000, 0x2001, "a quad space"},
    {0x2002, 0x2002, "an en space"},
    {0x2003, 0x2003, "an em space"},
    {0x2004, 0x2006, "a space of a fraction of an em"},
    {0x2007, 0x2007, "a figure space"},
    {0x2008, 0x2008, "a punctuation space"},
    {0x2009, 0x2009, "a thin space"},
    {0x200a, 0x200a, "a hair space"},
    {0x200b, 0x200b, "a zero-width space"},
    {0x200c, 0x200c, "a zero-width non-joiner"},
    {0x200d, 0x200d, "a zero-width joiner"},
    {0x200e, 0x200e, "a left-to-right mark"},
    {0x200f, 0x200f, "a right-to-left mark"},
    {0x2028, 0x2028, "a line separator"},
    {0x2029, 0x2029, "a paragraph separator"},
    {0x202a, 0x202e, "a direction embedding or override"},
    {0x202f, 0x202f, "a narrow no-break space"},
    {0x205f, 0x205f, "a medium mathematical space"},
    {0x2060, 0x2060, "a word joiner"},
    {0x2061, 0x2064, "an invisible mathematical operator"},
    {0x2066, 0x2069, "a direction isolate"},
    {0x206a, 0x206f, "a formatting character"},
    {0x3000, 0x3000, "an ideographic space"},
    {0x3164, 0x3164, "a Hangul filler"},
    {0xfe00, 0xfe0f, "a variation selector"},
    {0xfeff, 0xfeff, "a zero-width no-break space"},
    {0xffa0, 0xffa0, "a Hangul filler"},
    {0xfff9, 0xfffb, "an interlinear annotation mark"},
    {0x1bca0, 0x1bca3, "a shorthand format control"},
    {0x1d173, 0x1d17a, "a musical formatting character"},
    {0xe0000, 0xe007f, "a tag character"},
    {0xe0100, 0xe01ef, "a variation selector"},
};

// What the character is when it prints nothing, or null.
const char* invisibleone(char32_t c) {
    for (const invisible& i : invisibles)
        if (c >= i.first && c <= i.last)
            return i.what;
    return nullptr;
}

// The code point of the valid UTF-8 sequence of `len` bytes at p.
char32_t codepoint(const unsigned char* p, std::size_t len) {
    // Indexed by the length of the sequence: the bits of the lead byte that belong to the code
    // point. Bytes E2 80 8B give 2, then 2 << 6 | 0 = 0x80, then 0x80 << 6 | 0x0b = 0x200b.
    static constexpr unsigned char lead[] = {0, 0x7f, 0x1f, 0x0f, 0x07};
    char32_t c = p[0] & lead[len];
    for (std::size_t i = 1; i < len; ++i)
        c = c << 6 | (p[i] & 0x3f);
    return c;
}

const char hex[] = "0123456789abcdef";

// "\xNN", "\uNNNN" or "\UNNNNNNNN".
void sayescape(words& w, char32_t c, char letter, int digits) {
    // Two characters and at most 8 digits: the array is exactly full for the longest form, so
    // digits must not exceed 8.
    char text[10] = {'\\', letter};
    // The highest digit comes first: 0x200b in 4 digits is shifted by 12, 8, 4 and 0 bits, giving
    // 2, 0, 0 and b.
    for (int i = 0; i < digits; ++i)
        text[2 + i] = hex[(c >> (4 * (digits - 1 - i))) & 0xf];
    say(w, {text, static_cast<std::size_t>(2 + digits)});
}

// A quote and what its first character that prints nothing is, if any.
struct quoted {
    char32_t which = 0;
    const char* what = nullptr;
};

// Says the text in quotes, at most maxshown characters of it, where an escape or a multi-byte
// character counts as one. The bytes written can thus be several times that number. Returns the
// first character found in the invisibles table, for sayaside to name; control and invalid bytes
// are escaped but not returned.
quoted sayquoted(words& w, std::string_view text) {
    quoted q;
    say(w, "\"");
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    for (int shown = 0; i < text.size() && shown < maxshown; ++shown) {
        // Runs of plain characters are said at once.
        if (std::size_t run = std::min(plainlength(text.substr(i)), static_cast<std::size_t>(maxshown - shown))) {
            say(w, text.substr(i, run));
            i += run;
            // The loop's own ++shown counts the last character of the run: a run of 5 adds 4 here
            // and 1 there.
            shown += static_cast<int>(run) - 1;
            continue;
        }
        unsigned char c = p[i];
        std::size_t len = c < 0x80 ? 1 : utf8length(p + i, text.size() - i);
        // Escaped so that a quote mark in the text does not look like the end of the quote, nor a
        // backslash like the start of an escape.
        if (c == '"' || c == '\\') {
            char escaped[2] = {'\\', static_cast<char>(c)};
            say(w, {escaped, 2});
        } else if (len == 0 || (c < 0x80 && (c < 0x20 || c == 0x7f)) || (c == 0xc2 && p[i + 1] < 0xa0)) {
            // The test of len comes first, so p[i + 1] is looked at only when a whole sequence was
            // found there.
            sayescape(w, c, 'x', 2); // a byte that is no character, or a control (C0, DEL, C1)
            // Only one byte is used up, also for a two-byte C1 control: C2 85 shows \xc2 here and
            // leaves 85 to the next turn.
            len = 1;
        } else if (char32_t cp = c < 0x80 ? c : codepoint(p + i, len); const char* what = invisibleone(cp)) {
            // Code points above 0xffff do not fit four digits and take the \U form with eight.
            sayescape(w, cp, cp > 0xffff ? 'U' : 'u', cp > 0xffff ? 8 : 4);
            if (!q.what)
                q = {cp, what};
        } else {
            say(w, text.substr(i, len));
        }
        i += len;
    }
    if (i < text.size())
        say(w, "...");
    say(w, "\"");
    return q;
}

// What a quote held that prints nothing, in the parenthesis that ends the
// message: after `before` (a reason, what the text reads as), or alone.
void sayaside(words& w, const quoted& q, std::string_view before = {}) {
    // With neither a reason nor an invisible character there is no parenthesis at all, so callers
    // may call this unconditionally.
    if (before.empty() && !q.what)
        return;
    say(w, " (");
    say(w, before);
    if (q.what) {
        if (!before.empty())
            say(w, "; ");
        sayescape(w, q.which, q.which > 0xffff ? 'U' : 'u', q.which > 0xffff ? 8 : 4);
        say(w, " is ");
        say(w, q.what);
    }
    say(w, ")");
}

// Why a line with digits reads as 0.
enum reason { noreason, blankaftersign, twosigns, otherspace, notfirst };

// Indexed by reason, so the order must follow the enum. The text for notfirst is empty because
// saynothing puts that case into its opening words.
constexpr const char* reasons[] = {
    "",
    "a blank after the sign",
    "two signs",
    "only spaces and tabs may precede the number",
    "",
};

// Why a text with digits in it reads as 0 by the integer syntax (blanks
// are spaces and tabs) or the real one (any white space).
reason whyzero(std::string_view text, bool real) {
    // Without a digit there is nothing to explain: a reading of 0 is what such a text suggests
    // anyway.
    if (std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return noreason;
    std::size_t i = 0;
    while (i < text.size() && (real ? isrealspace(text[i]) : text[i] == ' ' || text[i] == '\t'))
        ++i;
    // At the end of the text 'x' is used, which is neither a sign nor white space, and the index
    // stays in bounds.
    char c = i < text.size() ? text[i] : 'x';
    if (c == '-' || c == '+') {
        // What follows the sign decides: "--5" has two signs, "- 5" a blank after the sign, and
        // "-a5" falls through to notfirst.
        char d = i + 1 < text.size() ? text[i + 1] : 'x';
        if (d == '-' || d == '+')
            return twosigns;
        if (isrealspace(d))
            return blankaftersign;
        return notfirst;
    }
    // Reached as otherspace for integers only: for a real the loop above has already skipped
    // whatever isrealspace accepts.
    return isrealspace(c) ? otherspace : notfirst;
}

// Words both kinds that read as 0. The opening depends on whether whyzero found a reason worth
// giving; the reason itself follows the quote, in the parenthesis.
void saynothing(words& w, const flaw& f) {
    bool real = f.what == kind::nonumber;
    // The same cut text is judged and quoted, so a digit beyond quotedmost bytes counts neither as
    // a digit nor as a reason.
    std::string_view text = textof(f).substr(0, quotedmost);
    reason why = whyzero(text, real);
    if (why == noreason || (why == notfirst && real))
        say(w, real ? "no number, reads as 0: " : "no digits, reads as 0: ");
    else if (why == notfirst)
        say(w, "no digits where the number starts, reads as 0: ");
    else
        say(w, "reads as 0: ");
    quoted q = sayquoted(w, text);
    sayaside(w, q, why == notfirst ? "" : reasons[why]);
}

void saytextafter(words& w, const flaw& f, int field) {
    say(w, "text after the number is ignored: ");
    quoted q = sayquoted(w, textof(f).substr(0, quotedmost));
    // Large enough by its content, as say bounds by messagesize: "reads as " takes 9 characters, a
    // double at most 24, a long long at most 20.
    char value[40];
    words v{value};
    say(v, "reads as ");
    // The value read is in f.x for the real and in f.a for the integer fields.
    if (field == realfield)
        sayreal(v, f.x);
    else
        say(v, f.a);
    sayaside(w, q, {value, v.n});
}

// The count of lines that the last findings give: "(99 lines: ", then what
// `rest` says of them.
void saylines(words& w, const linecount& count) {
    saycount(w, count.lines, "line");
    // The second count is given only when it differs: "97 lines", or "97 lines, read as 99".
    if (count.read != count.lines) {
        say(w, ", read as ");
        say(w, count.read);
    }
}

} // namespace

// The kind selects the wording, and with it which of f.a, f.x and f.y are used. The field matters
// only for the value after which text is ignored and for the effect of a NUL byte. A kind with no
// case here gives an empty string and length 0.
std::size_t flawmessage(const flaw& f, int field, char* out) {
    words w{out};
    switch (f.what) {
    case kind::nodigits:
    case kind::nonumber:
        saynothing(w, f);
        break;
    case kind::textafter:
        saytextafter(w, f, field);
        break;
    case kind::wraps:
        sayquoted(w, textof(f).substr(0, quotedmost)); // digits only
        say(w, " is outside -32768..32767 and wraps to ");
        say(w, f.a);
        break;
    case kind::digitscut:
        say(w, f.a);
        say(w, " significant digits, cut after the 21st: reads as ");
        sayreal(w, f.x);
        say(w, ", the full number is ");
        sayreal(w, f.y);
        break;
    case kind::overflow:
        say(w, f.x < 0 ? "too large for a double: reads as -infinity" : "too large for a double: reads as infinity");
        break;
    case kind::underflow:
        say(w, "too small for a double: reads as ");
        sayreal(w, f.x);
        break;
    case kind::nul:
        say(w, field == namefield ? "a NUL byte: the name ends before it and loses its last character too"
                                  : "a NUL byte: the rest of the line is ignored");
        break;
    case kind::lonecr:
        say(w, "a CR that is not part of a line end: read as an ordinary character");
        break;
    case kind::longname:
        say(w, "the name has ");
        say(w, f.a);
        say(w, " bytes: the data file keeps its first 42 and loses ");
        // A name of 50 bytes is said to lose 8.
        say(w, f.a - 42);
        break;
    case kind::bom:
        say(w, "a UTF-8 byte-order mark: its 3 bytes become part of the first name");
        break;
    default: // the kinds that no line check finds
        break;
    }
    return done(w);
}

std::size_t longlinemessage(char* out) {
    words w{out};
    say(w, "longer than 1022 characters: read in pieces of 1023, each a line of its own, so every later line "
           "moves down");
    return done(w);
}

namespace {

// "1,234": a count as people read it.
void saygrouped(words& w, long long n) {
    char digits[24];
    auto size = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
    for (std::size_t i = 0; i < size; ++i) {
        say(w, {digits + i, 1});
        // A comma goes where a multiple of three digits remains: in 1234 three remain after the 1.
        // The first test keeps a comma from following the last digit, where the remainder is 0.
        // Negative numbers are left ungrouped.
        if (size - i > 1 && (size - i - 1) % 3 == 0 && digits[0] != '-')
            say(w, ",");
    }
}

void sayfield(words& w, int field) {
    if (field == namefield) {
        say(w, "the name");
    } else if (field == realfield) {
        say(w, "the real");
    } else {
        say(w, "value ");
        say(w, static_cast<long long>(field));
    }
}

// The fields of a record where a missing line may go: "record 19's values 1
// to 18 or its real".
void sayfields(words& w, long long record, std::uint32_t fields, bool& any) {
    // Local to one record, while `any` runs on across calls: the second record starts with " or "
    // but is named by its own number again.
    bool first = true;
    for (int f = 0; f < realfield + 1;) {
        // Bit f stands for field f, so realfield must stay below 32.
        if (!(fields >> f & 1)) {
            ++f;
            continue;
        }
        int to = f;
        // Neighbouring integer fields are joined into one range; the name and the real stand
        // alone. With bits 3, 4, 5 and 7 set, record 8 gives "record 8's values 3 to 5 or its
        // value 7".
        if (f != namefield && f != realfield)
            while (to + 1 < realfield && (fields >> (to + 1) & 1))
                ++to;
        say(w, any ? " or " : "");
        if (first) {
            say(w, "record ");
            say(w, record);
            say(w, "'s ");
        } else {
            say(w, "its ");
        }
        if (f == namefield) {
            say(w, "name");
        } else if (f == realfield) {
            say(w, "real");
        } else if (to == f) {
            say(w, "value ");
            say(w, static_cast<long long>(f));
        } else {
            say(w, "values ");
            say(w, static_cast<long long>(f));
            say(w, " to ");
            say(w, static_cast<long long>(to));
        }
        first = false;
        any = true;
        f = to + 1;
    }
}

// Says where the missing line may go and what it may be, such as " (record 4's value 2): an
// integer line". The two masks of fields belong to needsrecord and the record after it.
void sayneeds(words& w, const shiftwords& s) {
    say(w, " (");
    bool any = false;
    sayfields(w, s.needsrecord, s.needsfields[0], any);
    sayfields(w, s.needsrecord + 1, s.needsfields[1], any);
    say(w, "): ");
    const char* kinds[] = {"a name", "an integer line", "the real"};
    bool said = false;
    for (int k = 0; k < 3; ++k) {
        // The bits of needs follow the order of the array above: bit 0 a name, bit 1 an integer
        // line, bit 2 the real.
        if (s.needs >> k & 1) {
            say(w, said ? " or " : "");
            say(w, kinds[k]);
            said = true;
        }
    }
}

void sayrecords(words& w, long long first, long long last) {
    // A last record before the first means that the range has no known end.
    if (last < first) {
        say(w, "the records from ");
        say(w, first);
        say(w, " on");
    } else if (last == first) {
        say(w, "record ");
        say(w, first);
    } else {
        say(w, "records ");
        say(w, first);
        say(w, " to ");
        say(w, last);
    }
}

} // namespace

// Takes the most definite explanation on hand: an overlong line, then a single line whose deletion
// helps, and only then a count of missing or extra lines with the place they may be.
std::size_t shiftmessage(const shiftwords& s, char* out) {
    words w{out};
    say(w, "out of step: ");
    if (s.longline > 0) {
        say(w, "line ");
        say(w, s.longline);
        say(w, " is ");
        saygrouped(w, s.chars);
        say(w, " characters long: it is read as ");
        say(w, static_cast<long long>(s.pieces));
        say(w, " lines, so ");
        sayrecords(w, s.first, s.last);
        // An open range has last below first and so takes the plural, like a range of several.
        say(w, s.last == s.first ? " reads " : " read ");
        say(w, s.pieces == 2 ? "one line off" : "");
        // The first piece stands where the line belongs, so only the others shift what follows: 3
        // pieces put the records 2 lines off.
        if (s.pieces != 2) {
            say(w, static_cast<long long>(s.pieces - 1));
            say(w, " lines off");
        }
        say(w, "; shorten it");
        return done(w);
    }
    if (s.remove > 0) {
        say(w, "line ");
        say(w, s.remove);
        say(w, " is extra (");
        // A repeated line is named by its neighbour, the line directly before it, and is not
        // quoted.
        if (s.repeats) {
            say(w, "it repeats line ");
            say(w, s.remove - 1);
        } else {
            sayquoted(w, s.text.substr(0, quotedmost));
            say(w, " where ");
            sayfield(w, s.field);
            say(w, " belongs");
        }
        say(w, "): deleting it ");
        // Here last below first does not mean an open range, as it does in sayrecords, but that no
        // records need naming.
        if (s.last < s.first) {
            say(w, "leaves only whole records");
        } else {
            say(w, "puts ");
            sayrecords(w, s.first, s.last);
            say(w, " back in step");
        }
        return done(w);
    }
    // The sign of lines tells the direction, positive for missing and negative for extra; the
    // message gives the size: -2 becomes "2 lines are extra".
    long long n = s.lines < 0 ? -s.lines : s.lines;
    if (n == 1) {
        say(w, "a line is ");
    } else {
        say(w, n);
        say(w, " lines are ");
    }
    say(w, s.lines > 0 ? "missing " : "extra ");
    // Tested before the other places, since it uses lastline alone and gives no lower bound.
    if (s.atorbefore) {
        say(w, "at or before line ");
        say(w, s.lastline);
    } else if (s.line == s.lastline) {
        say(w, s.lines < 0 ? "at line " : s.atend ? "after line " : "before line ");
        say(w, s.line);
    } else if (s.atend) {
        say(w, "between line ");
        say(w, s.line);
        say(w, " and the end of the text");
    } else {
        say(w, "between line ");
        say(w, s.line);
        say(w, " and line ");
        say(w, s.lastline);
    }
    // What is needed is left out when the place is known only as "at or before".
    if (s.needs != 0 && !s.atorbefore)
        sayneeds(w, s);
    return done(w);
}

// `missing` counts the lines the last record lacks out of 20. With 4 whole records and 3 missing,
// the parenthesis reads "97 lines: 17 more than 4 records take, 3 fewer than 5".
std::size_t cutshortmessage(int missing, long long line, const linecount& count, char* out) {
    words w{out};
    say(w, "the text ends inside the record: its last ");
    if (missing == 1) {
        say(w, "line is");
    } else {
        say(w, missing);
        say(w, " lines are");
    }
    say(w, " missing and read as line ");
    say(w, line);
    say(w, " again (");
    saylines(w, count);
    if (count.records == 0) {
        say(w, ": ");
        say(w, missing);
        say(w, " fewer than a record takes)");
    } else {
        say(w, ": ");
        // The lines the unfinished record does have: 20 less the missing ones.
        say(w, 20 - missing);
        say(w, " more than ");
        saycount(w, count.records, "record");
        say(w, count.records == 1 ? " takes, " : " take, ");
        say(w, missing);
        say(w, " fewer than ");
        say(w, count.records + 1);
        say(w, ")");
    }
    return done(w);
}

std::size_t lastlinemessage(std::string_view text, const linecount& count, char* out) {
    words w{out};
    say(w, "the last line has no line end: it is read as a name line and dropped, with no record: ");
    quoted q = sayquoted(w, text.substr(0, quotedmost));
    // Built aside because sayaside takes its text in one piece and may add the name of an
    // invisible character after it.
    char rest[80];
    words r{rest};
    if (count.records == 0) {
        say(r, "the only line of the text");
    } else {
        saylines(r, count);
        // The dropped line is the one beyond the whole records: 81 lines are 1 more than 4 records
        // take.
        say(r, ": 1 more than ");
        saycount(r, count.records, "record");
        say(r, count.records == 1 ? " takes" : " take");
    }
    sayaside(w, q, {rest, r.n});
    return done(w);
}

std::size_t eofmarkmessage(char* out) {
    words w{out};
    say(w, "a final byte 0x1A is an end-of-file mark and is dropped");
    return done(w);
}

std::size_t emptymessage(char* out) {
    words w{out};
    say(w, "no records: the data file will hold only its lead byte");
    return done(w);
}
