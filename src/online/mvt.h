// Vector tiles in the Mapbox Vector Tile encoding, version 2: the protocol-buffer message read by
// hand into layers and features, and a feature's drawing commands turned into contours.
#pragma once

#include <cstdint>
#include <vector>

#include "core/string.h"
#include "geometry/path.h"

namespace HalvorineCore {

class AffineTransform;
class InputStream;

namespace Mvt {

/**
A decoded tile. Every failure is thrown as a Result: KErrorCorrupt for data that breaks the
encoding (wrong wire types, a value field outside 1 to 7, a layer version other than 2, a varint
too long for what it holds), KErrorOverflow for a string length beyond 32 bits, KErrorEndOfData when
the stream ends inside a number. No partial tile is returned.
*/
class TileData
    {
    public:
    class Feature
        {
        public:
        /** Decodes a feature message whose aLength bytes start at the stream's position. */
        Feature(InputStream& aStream, long long aLength);

        uint64_t id = 0;
        /** MapObjectType: 0 point, 1 line, 2 polygon; -1 when the tile gives none or an unknown kind. */
        int32_t type = -1;
        /** Command and parameter words, as stored. */
        std::vector<uint32_t> geometry;
        /** Alternating key and value indexes into the layer's keys and values. */
        std::vector<uint32_t> tags;
        };

    class Layer
        {
        public:
        /** Decodes a layer message whose aLength bytes start at the stream's position. */
        Layer(InputStream& aStream, long long aLength);

        String name;
        /** Tile coordinates run from 0 to the extent on both axes. */
        uint32_t extent = 4096;
        /** Tag keys, with every "-" replaced by "_" (name-en becomes name_en). */
        std::vector<String> keys;
        /** Tag values as text: numbers in decimal (floats in their shortest round-trip form), booleans as 1 or 0. */
        std::vector<String> values;
        std::vector<Feature> features;
        };

    /** Decodes a whole tile, from the stream's position to its end. */
    explicit TileData(InputStream& aStream);

    std::vector<Layer> layers;
    };

/**
The contours that a feature's geometry words draw, through aTileToMap from tile coordinates to
map coordinates, rounded half away from zero. A ring ends closed with its starting point stored
once and its points in reverse order; a ring of no length is dropped; each point of a MoveTo
starts a contour; repeated points collapse. Parameters that run past the words, and commands other
than MoveTo, LineTo and ClosePath with a non-zero count, fail with KErrorCorrupt.
*/
std::vector<Contour> DecodeGeometry(const std::vector<uint32_t>& aWords, const AffineTransform& aTileToMap);

} // namespace Mvt

} // namespace HalvorineCore
