// Descriptive names of the projections that map files give by proj4 text.
#pragma once

#include <string>
#include <string_view>

#include "core/string.h"

namespace HalvorineCore {

/** The descriptive name of a PROJ projection identifier ("robin" gives "Robinson"), or null for one not in the table. */
const char* ProjectionDescription(std::string_view aIdentifier) noexcept;

/**
The name of the projection of a proj4 text that is none of the engine's known texts: the
description of the identifier after its first "+proj=", up to white space; empty when the text
has no such identifier or the table does not hold it.
*/
std::string ProjectionNameOfProj4Text(const MString& aText);

} // namespace HalvorineCore
