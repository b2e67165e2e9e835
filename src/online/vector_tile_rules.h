// The import rules compiled into the library for vector tiles.
#pragma once

#include <string>

namespace HalvorineCore {

/**
The import-rules document (UTF-8) that turns vector-tile features into map objects: one
"file_type" rule for "*.mvt". It reads each feature's tags and its tile layer as "@layer", which
the vector-tile input answers. Set when the library is loaded and never changed.
*/
extern const std::string TheVectorTileImportRules;

} // namespace HalvorineCore
