// Country names in English and their two-letter codes.
#pragma once

#include "core/string.h"

namespace HalvorineCore {

/**
Whether the two texts name the same country: they are equal ignoring case, or each, taken as a
code when it is two bytes long in UTF-8 and as an English name otherwise, gives the same code.
A name that is not in the table matches nothing but itself.
*/
bool CountryMatches(const MString& aCountry1, const MString& aCountry2);

/** The lower-case ISO 3166-1 alpha-2 code of an English country name, any case; empty for an unknown name. */
String CountryToCode(const MString& aCountry);

/**
The English name, in lower case, of a two-letter code, any case: of two names for one code the
first in byte order ("great britain" for GB). Anything else comes back lower-cased.
*/
String CodeToCountry(const MString& aCode);

} // namespace HalvorineCore
