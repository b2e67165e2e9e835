// The check of projection texts that come from outside data.
#pragma once

#include "core/string.h"

namespace HalvorineCore {

/**
Whether a projection text from outside data (a map file, a map server) is a list of "+key=value"
terms, the only form such data may give: any other text would make PROJ look a name up in its
database. Such texts reach PROJ only through Projection, whose context never uses the network.
*/
bool IsProj4Text(const MString& text);

} // namespace HalvorineCore
