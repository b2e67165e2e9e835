// The geocoding view of one map object.
#pragma once

#include "core/string.h"
#include "mapdata/feature_info.h"

namespace HalvorineCore {

/** What geocoding reads of a map object: its category, its name and its postcode. */
class GeoCodeItem
    {
    public:
    GeoCodeType type {};
    String name;
    String postcode;
    };

} // namespace HalvorineCore
