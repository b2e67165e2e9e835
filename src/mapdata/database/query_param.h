// The queries put to map databases, in memory and in the stream forms that carry them to a map
// server: layer queries, text searches and street searches.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/string.h"
#include "geometry/clip_region.h"

namespace HalvorineCore {

class InputStream;
class MapDataCondition;
class OutputStream;

/** How a cursor treats objects at the edge of a query's clip: 0 whole, 1 clipped to the region. */
using TMapDataClipOperation = int32_t;

/**
Why objects are loaded. 0 drawing; 1 geometry, for map stores and vector tiles: LoadObjects then
skips layers whose content flags have none of the bits 0xE, and the map-file reader skips point
records; 2 labels only; 3 searching.
*/
using MapObjectPurpose = int32_t;
constexpr MapObjectPurpose KDrawingPurpose = 0;
constexpr MapObjectPurpose KGeometryPurpose = 1;
constexpr MapObjectPurpose KLabelPurpose = 2;
constexpr MapObjectPurpose KSearchPurpose = 3;

/**
The query for one layer of a map database or of the map server.

Stream form: the layer name (varint byte length, UTF-8); the clip outline as a binary path; the
clip operation and the scale as varints, the scale sign-extended to 64 bits; the purpose as a
varint; then the condition's varint count of tests and each test, the count 0 when there is no
condition. A reader makes the clip from the outline as ClipRegion(const MPath&) does, so a
rectangular clip comes back as a rectangle.
*/
class LayerDataParam
    {
    public:
    /** Everything empty: a rectangular clip with no outline and empty bounds, zeros, no condition. */
    LayerDataParam(): clip(HalvorineCore::Outline()) { }
    /** Reads the stream form; a condition with no tests becomes none. */
    explicit LayerDataParam(InputStream& aStream);
    /**
    Fails with KErrorInvalidParameter, writing nothing, when two neighbouring points of the clip outline lie further
    apart on either axis than a signed 32-bit difference can say: the path reader takes no wider
    step. Only clips that span more than half of the 32-bit plane can do so; an empty clip
    stands for the whole plane.
    */
    void Write(OutputStream& aStream) const;

    String layer;
    ClipRegion clip;
    TMapDataClipOperation clipOperation = 0;
    /** The scale denominator of the drawing; map files pick a level of detail by it. */
    int32_t scale = 0;
    MapObjectPurpose purpose = KDrawingPurpose;
    /** Shared, not copied, by copies of the query; null when the query has none. */
    std::shared_ptr<MapDataCondition> condition;
    };

/**
Layer queries run in order, each loading the objects of the layers it matches.

Stream form: the varint 4 (the format version), a varint count, then each query.
*/
class MultiLayerDataParam: public std::vector<LayerDataParam>
    {
    public:
    using std::vector<LayerDataParam>::vector;
    MultiLayerDataParam() = default;
    MultiLayerDataParam(std::vector<LayerDataParam> aParams): std::vector<LayerDataParam>(std::move(aParams)) { }

    /**
    Replaces the list by the stream form: KErrorUnknownVersion for another version, KErrorCorrupt for a count the data cannot
    hold. On failure the list holds what was read before it.
    */
    void Read(InputStream& aStream);
    /** Fails as LayerDataParam::Write does, before anything is written. */
    void Write(OutputStream& aStream) const;

    static constexpr uint64_t KFormatVersion = 4;
    };

/**
A text search: objects whose label or attributes match a text.

Stream form: the varint 0 (the format version); the text; a varint count of layer patterns and
each; a varint count of attribute keys and each; the clip outline as a binary path; the match
method as a varint. Texts are a varint byte length and UTF-8.
*/
class FindTextParam
    {
    public:
    FindTextParam(): clip(HalvorineCore::Outline()) { }

    /** KErrorUnknownVersion for another version; a match method keeps its six defined flags. */
    void Read(InputStream& aStream);
    /** Fails as LayerDataParam::Write does, before anything is written. */
    void Write(OutputStream& aStream) const;

    String text;
    /** Layer patterns; empty means every layer. */
    std::vector<String> layers;
    /** Attribute keys, the empty key for the label; empty means the label and every attribute. */
    std::vector<String> attributes;
    /** An empty rectangle means anywhere. */
    ClipRegion clip;
    StringMatchMethod matchMethod;
    };

/**
A street or address search.

Stream form: the varint 0 (the format version); the building, street, locality and postcode
texts; the clip outline as a binary path; the match method as a varint.
*/
class FindStreetsParam
    {
    public:
    FindStreetsParam(): clip(HalvorineCore::Outline()) { }

    /** KErrorUnknownVersion for another version; a match method keeps its six defined flags. */
    void Read(InputStream& aStream);
    /** Fails as LayerDataParam::Write does, before anything is written. */
    void Write(OutputStream& aStream) const;

    String building;
    String street;
    String locality;
    String postcode;
    ClipRegion clip;
    StringMatchMethod matchMethod;
    };

} // namespace HalvorineCore
