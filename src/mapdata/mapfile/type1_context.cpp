/*
 * Answers a layer query on a map file by walking one data set's spatial tree. OnSearch resets the
 * cursor, settles the clip and picks the data set for the scale, opens the shared reader and
 * queues the root. Next hands out the current node's objects; when they run out, it pops the
 * queued node with the smallest offset, and ReadNode queues that node's children that meet the
 * clip and loads its object count. Because the reader and the stream are shared, every read goes
 * through ResumeReader first.
 */
#include "mapdata/mapfile/type1_context.h"

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/map_object.h"
#include "mapdata/mapfile/detail/type1_bounds.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "mapdata/mapfile/type1_reader.h"
#include "mapdata/reserved_names.h"

namespace HalvorineCore {

using Type1Detail::CheckRoom;

namespace {

// Scale levels are scale denominators divided by this.
constexpr int32_t KScaleLevelDivisor = 6000;
// The smallest object record: size, flags and a point's position.
constexpr uint64_t KMinRecordBytes = 13;

/**
A clip in map coordinates as whole metres for the walk: rounded outwards, so that a node at the
edge is still read (-33 lies in metre -2, and 65 reaches into metre 2).
*/
Rect ToWholeMetres(const Rect& aRect)
    {
    // Shifting by 5 divides by 32 rounding towards minus infinity, which floors the minimum;
    // adding 31 before the shift makes the maximum round up. Widening to 64 bits keeps the +31
    // from overflowing near the 32-bit limit.
    return Rect(int32_t(int64_t(aRect.min.x) >> 5), int32_t(int64_t(aRect.min.y) >> 5),
                int32_t((int64_t(aRect.max.x) + 31) >> 5), int32_t((int64_t(aRect.max.y) + 31) >> 5));
    }

} // namespace

CType1MapDataContext::CType1MapDataContext(CType1MapDataBase& aDataBase):
    m_dataBase(aDataBase),
    m_reader(aDataBase.Reader()),
    m_region(Rect()),
    m_splitByShape(aDataBase.SplitsByShape())
    {
    }

CType1MapDataContext::~CType1MapDataContext()
    {
    // Closes the reader only if this cursor opened it and no one has reopened it since, so a
    // reader that a later query opened stays open.
    if (m_readerOpened && m_reader.IsOpen() && m_reader.Generation() == m_readerGeneration)
        m_reader.Close();
    }

bool CType1MapDataContext::OnSearch()
    {
    // Clears any earlier walk so the context can be searched again; an offset of -1 matches no
    // node.
    m_objectsLeft = 0;
    m_queue = decltype(m_queue)();
    m_lastOffset = -1;
    if (m_param.layer.Length() == 0)
        return false;
    // The map-border layer is checked against the border's extent, every other layer against the
    // map's extent.
    const Rect reference = m_param.layer == KMapBorderLayer ? m_dataBase.MapBorderExtent() : m_dataBase.Extent();
    m_region = m_param.clip;
    m_clipOperation = m_param.clipOperation;
    if (!m_region.Bounds().IsEmpty())
        {
        if (!m_region.Bounds().Intersects(reference))
            return false;
        }
    else
        {
        // An empty clip stands for the whole reference extent, with clip operation 0.
        m_region = ClipRegion(reference);
        m_clipOperation = 0;
        }
    const int index = m_dataBase.LayerIndex(m_param.layer);
    if (index < 0)
        return false;
    // The scale denominator becomes a level by integer division: a scale of 60000 gives level 10.
    const TDataSet* dataSet = m_dataBase.GetLayerData(unsigned(index), m_param.scale / KScaleLevelDivisor);
    if (!dataSet || dataSet->offset == 0 || dataSet->length <= 0)
        return false;
    m_layer = m_dataBase.Type1Layers()[unsigned(index)];
    m_dataBase.OpenReader(m_param, m_layer, m_region, m_clipOperation);
    m_readerOpened = true;
    // Remembering the generation lets ResumeReader and the destructor notice when another user has
    // reopened the shared reader.
    m_readerGeneration = m_reader.Generation();
    m_tablePosition = dataSet->tablePosition;
    m_tableEnd = dataSet->tableEnd;
    // The clip is compared with node rectangles, so it must be in the file's own units.
    m_clip = m_dataBase.FileDataIsFullMeters() ? ToWholeMetres(m_region.Bounds()) : m_region.Bounds();
    // The root covers the file's extent and starts with the split flag set, so in files whose axes
    // alternate it splits along y.
    AddContextToQueue(m_dataBase.FileExtent(), true, dataSet->offset);
    return true;
    }

std::unique_ptr<MapObject> CType1MapDataContext::Next()
    {
    InputStream& stream = *m_dataBase.Stream();
    for (;;)
        {
        while (m_objectsLeft)
            {
            // Done before each record, because a callback between two calls may have moved the
            // stream or reopened the reader.
            ResumeReader();
            m_objectsLeft--;
            // A null object is one the reader did not accept; the loop goes on to the next record.
            std::unique_ptr<MapObject> object = m_reader.ReadMapObject();
            m_nextRecord = stream.Position();
            if (object)
                return object;
            }
        TLayerContext node;
        if (!GetContextFromQueue(node.rect, node.splitFlag, node.offset))
            return nullptr;
        // The heap hands out offsets in ascending order, so a node queued twice comes out twice in
        // a row. Comparing with the last offset is therefore enough to skip the repeat.
        if (node.offset == m_lastOffset)
            continue;
        m_lastOffset = node.offset;
        ReadNode(node);
        }
    }

void CType1MapDataContext::ReadNode(const TLayerContext& aNode)
    {
    InputStream& stream = *m_dataBase.Stream();
    const unsigned width = stream.FilePositionWidth();
    stream.Seek(Type1Detail::PositionInside(m_tablePosition, uint64_t(aNode.offset), m_tableEnd));
    CheckRoom(stream, m_tableEnd, 1, 2);
    const uint16_t splits = stream.ReadUint16();
    const Rect& rect = aNode.rect;
    // The extents are taken in 64 bits so that a span wider than 2^31 units does not overflow; a
    // square node splits along y.
    const bool onY = m_splitByShape ? int64_t(rect.max.y) - rect.min.y >= int64_t(rect.max.x) - rect.min.x : aNode.splitFlag;
    if (splits > 0)
        {
        // Each child entry is a 32-bit boundary followed by a file position of width bytes.
        CheckRoom(stream, m_tableEnd, uint64_t(splits) + 1, 4 + width);
        const int32_t low = onY ? rect.min.y : rect.min.x;
        int32_t previous = low;
        int32_t first = low;
        for (unsigned k = 0; k <= splits; k++)
            {
            const int32_t boundary = int32_t(stream.ReadUint32());
            const uint64_t offset = stream.ReadFilePosition();
            // In files whose axes alternate, the third of three children starts halfway into the first.
            int32_t from = previous;
            // For example, with low 0 and a first boundary of 100, the third child runs from 50 to
            // its own boundary instead of from the second boundary.
            if (k == 0)
                first = boundary;
            else if (!m_splitByShape && splits == 2 && k == 2)
                from = int32_t((int64_t(low) + first) / 2);
            previous = boundary;
            // The child keeps the node's extent on the other axis and takes the range from from to
            // boundary on the split axis.
            Rect child = rect;
            (onY ? child.min.y : child.min.x) = from;
            (onY ? child.max.y : child.max.x) = boundary;
            if (offset == 0 || !child.Intersects(m_clip))
                continue;
            // Children come after their parent, so the walk moves forward through the file.
            if (offset <= uint64_t(aNode.offset))
                throw Result(KErrorCorrupt);
            // The child's flag is flipped, so in files whose axes alternate each level splits on
            // the other axis.
            AddContextToQueue(child, !onY, int64_t(offset));
            }
        }
    CheckRoom(stream, m_tableEnd, 1, 4);
    m_objectsLeft = stream.ReadUint32();
    // Every record takes at least 13 bytes, so the count cannot claim more records than the table
    // can hold.
    CheckRoom(stream, m_tableEnd, m_objectsLeft, KMinRecordBytes);
    m_nextRecord = stream.Position();
    }

void CType1MapDataContext::ResumeReader()
    {
    // Reopens the reader with this walk's parameters when it was closed, or when another query
    // reopened it.
    if (!m_reader.IsOpen() || m_reader.Generation() != m_readerGeneration)
        {
        m_dataBase.OpenReader(m_param, m_layer, m_region, m_clipOperation);
        m_readerGeneration = m_reader.Generation();
        }
    InputStream& stream = *m_dataBase.Stream();
    // Seeks only when the stream has moved since the last record was read.
    if (stream.Position() != m_nextRecord)
        stream.Seek(m_nextRecord);
    }

void CType1MapDataContext::AddContextToQueue(const Rect& aRect, bool aSplitFlag, int64_t aOffset)
    {
    m_queue.push(TLayerContext { aRect, aSplitFlag, aOffset });
    }

bool CType1MapDataContext::GetContextFromQueue(Rect& aRect, bool& aSplitFlag, int64_t& aOffset)
    {
    if (m_queue.empty())
        return false;
    // The fields are copied out before pop, which destroys the element that top refers to.
    const TLayerContext& top = m_queue.top();
    aRect = top.rect;
    aSplitFlag = top.splitFlag;
    aOffset = top.offset;
    m_queue.pop();
    return true;
    }

} // namespace HalvorineCore
