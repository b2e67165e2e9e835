// OpenLR location referencing: the binary line-location decoder. The location-reference point and
// the OpenLR description of a map road are the routers' (routing/openlr_road.h).
#pragma once

#include <vector>

#include "geometry/point.h"
#include "routing/openlr_road.h"

namespace HalvorineCore {

namespace OpenLR {

/**
Decodes an OpenLR version 3 binary line location: its points in travel order, and the positive and
negative offsets in metres (0 when absent). Both offsets are set to 0 first. Throws
std::invalid_argument for data shorter than 16 bytes or whose header is not a version 3 location
without the point flag.
*/
std::vector<LRPoint> DecodeLineLocation(const std::vector<unsigned char>& aData, double& aPositiveOffset, double& aNegativeOffset);

/**
The position (x longitude, y latitude, degrees) in bytes 1-6 of a binary location reference;
the header byte is not looked at. Throws std::invalid_argument for fewer than 7 bytes.
*/
Point2<double> AbsolutePointFromBinary(const std::vector<unsigned char>& aData);

} // namespace OpenLR

} // namespace HalvorineCore
