// Decimal conversion and number formatting.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace HalvorineCore {

/** The value of a digit of any base up to 16; a unit that is no digit is above every base. */
unsigned DigitValue(uint32_t c);

/**
Reads a decimal floating-point number after optional white space and sign; end receives the
position after the last character used (the start of the text when there is no number).
An exponent beyond ±511 sets errno to ERANGE and is clamped.
*/
double Strtod(const uint16_t* text, unsigned length, const uint16_t** end);
double Strtod(const char* text, unsigned length, const char** end);

/**
An integer as text, digits grouped by the locale's custom ("en-GB" 1,234,567; "de-DE" 1.234.567;
"hi-IN" 12,34,567; others a thin space); values below 10000 in magnitude are not grouped. With a
unit, a space and the unit follow, with "s" unless the value is 1.
*/
String NumberString(int64_t value, const char* locale = nullptr, const char* unit = nullptr);

} // namespace HalvorineCore
