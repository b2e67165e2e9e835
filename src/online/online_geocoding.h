// Reading the replies of the geocoding web service that vector-tile databases search with: GeoJSON
// feature collections of places, as map objects or as an address.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "mapdata/database/map_database.h"
#include "search/address.h"

namespace HalvorineCore {

class Projection;

namespace Mvt {

/** Replies longer than this are no geocoding reply (KErrorCorrupt); it bounds the memory their parse may take. */
constexpr size_t KMaximumGeocodingReplyLength = 16 * 1024 * 1024;

/**
Hands each place of a GeoJSON feature collection to aFound, in order, as a point in the layer
"found" (id 0, user data -1) projected through aProjection: its "feature_type" gives the feature
type, its "name" the label, "name_preferred" the attribute "alt_name" and "full_address"
"addr:full". Fails with KErrorCorrupt for text that is not JSON or lacks a member of the kind
required, and with KErrorUnimplemented for a place that is not a point; the places handed over
before a failure stay handed over. The callback's answers are not looked at.
*/
void ReadGeocodingReply(const std::string& aJson, const std::shared_ptr<Projection>& aProjection, const MapObjectCallback& aFound);

/**
The address of the first place of a GeoJSON feature collection, from the members of its
"context": "address" (its "address_number"), "street", "locality", "place", "district",
"region", "country" and "postcode"; empty when it has no context. KErrorNotFound for a collection
without places, KErrorCorrupt as ReadGeocodingReply.
*/
Address ReadReverseGeocodingReply(const std::string& aJson);

} // namespace Mvt

} // namespace HalvorineCore
