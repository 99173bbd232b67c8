// The forms vzlint writes its findings in: text lines as compilers write
// them, "FILE:LINE: WHERE: what", for people and editors, the first `max`
// of them in full and then a summary line; or one JSON object a line, every
// finding, for machines; or nothing at all (quiet). What a finding says is
// message.h's; which findings come, and when, the checker's.
#pragma once

#include "finding.h"
#include "output.h"

#include <cstddef>
#include <string>
#include <string_view>

// The length of the UTF-8 sequence at p (of the n bytes there), or 0 when
// it is none: no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t utf8length(const unsigned char* p, std::size_t n);

// How many of the text's first bytes are plain: printable ASCII (0x20 to
// 0x7e) other than the quote and the backslash, which both quoting forms
// copy as they are.
std::size_t plainlength(std::string_view text);

// The same, 8 bytes a step in 64-bit words (any processor) and 16 a step
// with SSE2 (x86-64): plainlength takes the one the build has; both are
// compiled where they can be, so that the tests hold them to each other.
std::size_t plainwords(std::string_view text);
#if defined(__SSE2__)
std::size_t plainsse2(std::string_view text);
#endif

// The plain run of a text of 16 bytes or more from byte `from`, copied to
// `out`: its length. It may write out[0, text.size() - from + 16).
std::size_t plaincopy(char* out, std::string_view text, std::size_t from);
std::size_t plaincopywords(char* out, std::string_view text, std::size_t from);
#if defined(__SSE2__)
std::size_t plaincopysse2(char* out, std::string_view text, std::size_t from);
#endif

enum class form { text, json, quiet };

struct printer {
    output* out = nullptr;
    const char* file = ""; // the file, as findings name it
    form how = form::text;
    long long max = 20;    // findings printed in full in the text form
    long long shown = 0;   // of them printed so far
    std::string head;      // the JSON form's opening, the file's name in it escaped once: made at the first finding
    long long record = -1; // the record the JSON form wrote last, and its digits
    char recordtext[24] = {};
    std::size_t recordsize = 0;
};

// Prints a finding: in the text form while fewer than `max` have been
// (`always`: whatever that count, as for out-of-step). Returns whether it
// was printed.
bool print(printer& p, const finding& f, bool always = false);

// In the text form, the line that sums up a stretch read out of step:
// "FILE:LINE: records R to N read K lines off (M findings not shown)".
void printstretch(printer& p, long long line, long long first, long long last, int lines, long long hidden);

struct tally {
    long long found = 0;    // findings in all
    long long records = 0;  // records with at least one in a field
    long long counts[kinds] = {};
    long long notes = 0;    // of them of severity note
    long long hidden = 0;   // not printed, in stretches read out of step
};

// In the text form, when something was found, the closing line: "FILE: N
// findings in R records (kind n, ...)", and how many were shown when that
// was not all of them.
void printsummary(printer& p, const tally& t);
