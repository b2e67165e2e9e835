// Map databases as map objects see them: the layer query, the search cursor and the database's
// projection and layer names.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"
#include "geometry/clip_region.h"

namespace HalvorineCore {

class InputStream;
class MapDataCondition;
class MapObject;
class OutputStream;
class Projection;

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
    void Write(OutputStream& aStream) const;

    String layer;
    ClipRegion clip;
    uint32_t clipOperation = 0;
    int32_t scale = 0;
    uint32_t purpose = 0;
    /** Shared, not copied, by copies of the query; null when the query has none. */
    std::shared_ptr<MapDataCondition> condition;
    };

/** The search cursor of one map database; each database derives its own. */
class CMapDataContext
    {
    public:
    CMapDataContext(const CMapDataContext&) = delete;
    CMapDataContext& operator=(const CMapDataContext&) = delete;
    virtual ~CMapDataContext();

    /** Starts the search for the stored query; false when nothing can match. */
    virtual bool OnSearch() = 0;
    /** The next matching object, or null at the end. */
    virtual std::unique_ptr<MapObject> Next() = 0;

    /** Stores a copy of the query (its condition shared) and returns OnSearch(). */
    bool Search(const LayerDataParam& aParam);
    const LayerDataParam& Param() const { return m_param; }

    protected:
    CMapDataContext() = default;

    LayerDataParam m_param;
    };

/** A map database: its projection and the names of its layers. */
class CMapDataBase
    {
    public:
    CMapDataBase(const CMapDataBase&) = delete;
    CMapDataBase& operator=(const CMapDataBase&) = delete;
    virtual ~CMapDataBase();

    /** Brings the layer list up to date; it does not fail. */
    virtual void UpdateLayers() { }

    /** The projection between map coordinates and degrees; may be empty. */
    std::shared_ptr<HalvorineCore::Projection> Projection() const { return m_projection; }
    /** The layer names in the database's order, as the last UpdateLayers() left them. */
    const std::vector<RefCountedString>& Layers() const { return m_layers; }
    /** Refreshes the layer list and returns the index of the layer named aLayer, unit for unit, or -1. */
    int LayerIndex(const String& aLayer);

    protected:
    CMapDataBase() = default;

    std::shared_ptr<HalvorineCore::Projection> m_projection;
    std::vector<RefCountedString> m_layers;
    };

} // namespace HalvorineCore
