// The search cursor of a map file: a walk through one layer's spatial tree.
#pragma once

#include <cstdint>
#include <memory>
#include <queue>
#include <vector>

#include "geometry/clip_region.h"
#include "geometry/point.h"
#include "mapdata/database/map_database.h"

namespace HalvorineCore {

class CType1Layer;
class CType1MapDataBase;
class Type1Reader;

/** One node waiting to be read: its rectangle in file units, its split axis and its offset. */
class TLayerContext
    {
    public:
    Rect rect;
    /** True: the node's children are strips along y; false: along x. */
    bool splitFlag = true;
    int64_t offset = 0;
    };

/**
Answers one layer query of a map file: chooses the layer's data set for the query's scale and
walks the nodes of its spatial tree that meet the clip, in ascending file order, handing out the
objects the database's reader accepts.

Tree node, at the data set's table position + its offset: a 16-bit split count c; when c > 0,
c + 1 children, each its upper boundary on the split axis (signed 32-bit) and its offset from the
table position (a file position, 0 for none); a 32-bit object count; the object records. The root
is the database's extent; the children are strips of the node along its split axis: y when the
node is at least as high as it is wide (from version 5.1), or alternately y and x from the root
down (before). Coordinates are file units: whole metres in a whole-metre file.

A child must lie after its parent in the file, so the walk moves forward and ends; a node or a
count that does not fit its table fails with KErrorCorrupt.

The cursor shares the database's reader and stream: a query on the same database object made
while it walks (LoadObjectById from a callback, say) is allowed, and the walk takes up where it was.
*/
class CType1MapDataContext: public CMapDataContext
    {
    public:
    explicit CType1MapDataContext(CType1MapDataBase& aDataBase);
    ~CType1MapDataContext() override;

    bool OnSearch() override;
    std::unique_ptr<MapObject> Next() override;

    void AddContextToQueue(const Rect& aRect, bool aSplitFlag, int64_t aOffset);
    /** The node with the smallest offset; false when none is left. */
    bool GetContextFromQueue(Rect& aRect, bool& aSplitFlag, int64_t& aOffset);

    private:
    struct TLaterOffset
        {
        bool operator()(const TLayerContext& a, const TLayerContext& b) const { return a.offset > b.offset; }
        };

    /** Opens the reader for this walk again when another user opened it since, and goes back to the next record. */
    void ResumeReader();
    void ReadNode(const TLayerContext& aNode);

    CType1MapDataBase& m_dataBase;
    Type1Reader& m_reader;
    bool m_readerOpened = false;
    uint64_t m_readerGeneration = 0;
    std::shared_ptr<CType1Layer> m_layer;
    /** The reader's clip region and operation for this walk. */
    ClipRegion m_region;
    TMapDataClipOperation m_clipOperation = 0;
    std::priority_queue<TLayerContext, std::vector<TLayerContext>, TLaterOffset> m_queue;
    uint32_t m_objectsLeft = 0;
    /** Where the next record of the current node starts. */
    int64_t m_nextRecord = 0;
    int64_t m_tablePosition = 0;
    int64_t m_tableEnd = 0;
    /** The last node read: a node reached twice is read once. */
    int64_t m_lastOffset = -1;
    /** The query's clip in file units. */
    Rect m_clip;
    bool m_splitByShape;
    };

} // namespace HalvorineCore
