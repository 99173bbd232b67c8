// The two number syntaxes of the text source. Both read from the start of a
// line, stop at the first byte that cannot continue the number, never fail
// and never depend on a locale: a line without a number reads as 0.
#pragma once

#include <cstdint>
#include <string_view>

// Blanks (space, tab), one sign, decimal digits. The value wraps modulo 2^32
// and the low 16 bits are returned, so it equals the decimal number reduced
// modulo 65536 into -32768..32767.
std::int16_t parseint(std::string_view line);

// White space, one sign, then "inf", "nan" or a decimal significand with an
// optional exponent. Only the first 21 significant digits count (the rest
// are read as zeros); the result is that decimal rounded once to the nearest
// binary64, ties to even.
double parsereal(std::string_view line);
