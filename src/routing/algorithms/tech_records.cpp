// The records of a stored TECH hierarchy: node and arc records read lazily by id through two
// caches, the road objects the nodes traverse, and the hub labels the nodes point at.
#include "routing/algorithms/tech_router.h"

#include <string>
#include <utility>

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/database/map_database.h"
#include "mapdata/reserved_names.h"

namespace HalvorineCore {

// m_shift and m_mask split a table 17 id into a 16-bit degree square on top and an offset below
// it. With 48 id bits the shift is 32 and the mask is 2^32-1, so id 0x0102_0000_0100 is offset
// 0x100 in square 0x0102. For table 15 the shift is 0 and the mask keeps all 64 bits.
CTECHRouterForProfile::CTECHRouterForProfile(std::shared_ptr<CMap> aMap, std::vector<TInputInfo>& aInputs, unsigned aTableVersion,
                                             const RouteProfile& aProfile, unsigned aProfileIndex, int aIdBits):
    CRouter(std::move(aMap)),
    m_firstDataBase(aInputs.at(0).dataBase),
    m_inputs(&aInputs),
    m_tableVersion(aTableVersion),
    m_profileIndex(aProfileIndex),
    m_idBits(aIdBits),
    m_shift(aIdBits ? aIdBits - 16 : 0),
    m_mask(aIdBits ? (uint64_t(1) << (aIdBits - 16)) - 1 : ~uint64_t(0)),
    m_nodeCache(KNodeCacheSize),
    m_arcCache(KArcCacheSize),
    m_routeLayerName(RouteLayerName(aProfileIndex))
    {
    // profileInternal is built from profile, so profile must be assigned first.
    profile = aProfile;
    profileInternal = Router::TProfileInternal(profile, dynamicRoutingInfo, nullptr);
    }

CTECHRouterForProfile::~CTECHRouterForProfile() = default;

bool CTECHRouterForProfile::DrivingSideKnown()
    {
    return m_firstDataBase->DrivingSideKnown();
    }

// Table 15 has one input and the id is the whole offset. In table 17 the id's top bits pick the
// input whose degree square matches, and the masked low bits give the offset.
std::pair<CTECHRouterForProfile::TInputInfo*, int64_t> CTECHRouterForProfile::InputAndFilePos(int64_t aId) const
    {
    TInputInfo* input = &m_inputs->front();
    uint64_t offset = uint64_t(aId);
    if (m_idBits)
        {
        const uint64_t square = uint64_t(aId) >> m_shift;
        // When no input has the id's square, the id falls through to the null result below.
        input = nullptr;
        for (TInputInfo& candidate: *m_inputs)
            if (candidate.degreeSquare == square)
                {
                input = &candidate;
                break;
                }
        offset &= m_mask;
        }
    // A tile made without this profile has no records for it.
    if (!input || m_profileIndex >= input->profiles.size())
        return { nullptr, 0 };
    // Ids are offsets from the profile record, so the absolute position is that record's position
    // plus the offset.
    return { input, input->profiles[m_profileIndex].position + int64_t(offset) };
    }

// aBase returns the profile record's position, so ReadHubLabel can turn the relative label offset
// into an absolute position.
CTECHRouterForProfile::TInputInfo* CTECHRouterForProfile::SeekRecord(int64_t aId, int64_t& aBase)
    {
    const auto [input, position] = InputAndFilePos(aId);
    if (!input)
        return nullptr;
    // Identifiers are offsets from the profile record, which lies inside the table; one that
    // points outside it comes from damaged data, never from the stream's other tables.
    if (aId < 0 || position < input->tableStart || position >= input->tableEnd)
        throw Result(KErrorCorrupt);
    // The stream is left at the record, so the caller's reads start there.
    input->stream->Seek(position);
    aBase = input->profiles[m_profileIndex].position;
    return input;
    }

// The table end is checked only after aRead. A record that ends exactly at tableEnd passes; one
// that reads past it throws KErrorCorrupt.
template <class F> void CTECHRouterForProfile::ReadInside(const TInputInfo& aInput, F&& aRead)
    {
    // A record that runs off the end of the data is as damaged as one that runs out of its table.
    try
        {
        aRead();
        }
    catch (const Result& result)
        {
        // Only end-of-data is turned into KErrorCorrupt; every other Result is rethrown unchanged.
        if (result == KErrorEndOfData)
            throw Result(KErrorCorrupt);
        throw;
        }
    if (aInput.stream->Position() > aInput.tableEnd)
        throw Result(KErrorCorrupt);
    }

int64_t CTECHRouterForProfile::ReadId(InputStream& aStream) const
    {
    // In table 17 each id carries its degree square, two bytes wider than a plain file position.
    // This matches the idBytes width that Node uses.
    return int64_t(m_idBits ? aStream.ReadFilePosWithDegreeSquare() : aStream.ReadFilePosition());
    }

int64_t CTECHRouterForProfile::WithSquare(int64_t aOffset, uint32_t aSquare) const
    {
    // Offset 0 stays 0, so "no road" is not turned into a nonzero id. LoadRoad rejects road 0.
    if (!m_idBits || aOffset == 0)
        return aOffset;
    return int64_t((uint64_t(aOffset) & m_mask) | (uint64_t(aSquare) << m_shift));
    }

template <class TRef, class F>
TRef CTECHRouterForProfile::CachedRecord(ARCCache<int64_t, TRef>& aCache, uint32_t& aLookUps, uint32_t& aReads, int64_t aId,
                                         bool aMayFail, F&& aRead)
    {
    // aLookUps counts every call. aReads counts only cache misses that find an input.
    aLookUps++;
    TRef record;
    if (aCache.get(aId, record))
        return record;
    int64_t base = 0;
    TInputInfo* input = SeekRecord(aId, base);
    if (!input)
        {
        if (aMayFail)
            return nullptr;
        throw Result(KErrorRouteStartAndEndNotConnected);
        }
    aReads++;
    record = std::make_shared<typename TRef::element_type>();
    // The id is set before aRead, because ReadArcRecord compares a shortcut's children with it.
    record->id = aId;
    ReadInside(*input, [&] { aRead(*input, *input->stream, *record); });
    // The record is cached only after ReadInside returns, so a record whose read threw is never
    // cached.
    aCache.put(aId, record);
    return record;
    }

CTECHRouterForProfile::TNodeRef CTECHRouterForProfile::Node(int64_t aId, bool aMayFail)
    {
    return CachedRecord(m_nodeCache, m_nodeLookUps, m_nodeReads, aId, aMayFail, [&](const TInputInfo& aInput, InputStream& aStream, TNode& aNode)
        {
        // The road offset gets the square of the node's own input, so InputAndFilePos can find the
        // road again.
        aNode.road = WithSquare(int64_t(aStream.ReadFilePosition()), aInput.degreeSquare);
        aNode.cost = aStream.ReadUintMax32();
        // Flag bits other than these two are dropped.
        aNode.flags = aStream.ReadUint8() & (TNode::KRestricted | TNode::KAgainstGeometry);
        // idBytes is the width of one stored id. CheckItemCount takes it alongside each list's
        // count.
        const unsigned idBytes = aStream.FilePositionWidth() + (m_idBits ? 2 : 0);
        // Outgoing arcs come before incoming ones in the record.
        for (std::vector<int64_t>* arcs: { &aNode.outgoingArcs, &aNode.incomingArcs })
            {
            arcs->resize(aStream.CheckItemCount(aStream.ReadUint(), idBytes));
            for (int64_t& arc: *arcs)
                arc = ReadId(aStream);
            }
        // Nodes this router has authorised have their restriction lifted as they are read.
        if (m_authorised.contains(aId))
            aNode.flags &= uint8_t(~TNode::KRestricted);
        });
    }

void CTECHRouterForProfile::ReadArcRecord(InputStream& aStream, TArc& aArc) const
    {
    aArc.from = ReadId(aStream);
    aArc.to = ReadId(aStream);
    aArc.cost = aStream.ReadUintMax32();
    aArc.firstChild = aArc.secondChild = 0;
    // A nonzero byte marks a shortcut, which is followed by its two child arc ids.
    if (aStream.ReadUint8() != 0)
        {
        aArc.firstChild = ReadId(aStream);
        aArc.secondChild = ReadId(aStream);
        // A shortcut that names no child, or itself, cannot be expanded.
        for (const int64_t child: { aArc.firstChild, aArc.secondChild })
            if (child == 0 || child == aArc.id)
                throw Result(KErrorCorrupt);
        }
    }

CTECHRouterForProfile::TArcRef CTECHRouterForProfile::Arc(int64_t aId, bool aMayFail)
    {
    return CachedRecord(m_arcCache, m_arcLookUps, m_arcReads, aId, aMayFail,
                        [&](const TInputInfo&, InputStream& aStream, TArc& aArc) { ReadArcRecord(aStream, aArc); });
    }

// Counts one lookup and one read, like a cache miss, but caches nothing.
bool CTECHRouterForProfile::ReadArc(int64_t aId, TArc& aArc)
    {
    int64_t base = 0;
    TInputInfo* input = SeekRecord(aId, base);
    if (!input)
        return false;
    m_arcLookUps++;
    m_arcReads++;
    aArc.id = aId;
    ReadInside(*input, [&] { ReadArcRecord(*input->stream, aArc); });
    return true;
    }

// Tables up to version 2 rebuild the feature info from the layer name and string attributes.
// Version 3 decodes it as arc flags. Later versions leave it unchanged.
void CTECHRouterForProfile::ConvertFeatureInfo(MapObject& aObject) const
    {
    const uint32_t word = aObject.FeatureInfo().Word();
    if (m_tableVersion <= 2)
        aObject.SetFeatureInfo(FeatureInfo(*aObject.LayerName(), aObject.StringAttributes(), word));
    else if (m_tableVersion == 3)
        aObject.SetFeatureInfo(FeatureInfo::FromKArcFlags(word));
    }

// Road ids resolve like record ids, as offsets from the profile record. The resulting position is
// the object id passed to the database.
std::unique_ptr<MapObject> CTECHRouterForProfile::LoadRoad(uint64_t aRoad) const
    {
    const auto [input, position] = InputAndFilePos(int64_t(aRoad));
    if (!input || aRoad == 0)
        throw Result(KErrorNotFound);
    std::unique_ptr<MapObject> road = input->dataBase->LoadObjectById(uint64_t(position));
    if (!road)
        throw Result(KErrorNotFound);
    ConvertFeatureInfo(*road);
    return road;
    }

// Walks over a node record's fields to reach the label offset stored at its end.
Router::CHubLabel CTECHRouterForProfile::ReadHubLabel(int64_t aId)
    {
    Router::CHubLabel label;
    if (aId == 0)
        return label;
    const auto [input, position] = InputAndFilePos(aId);
    if (!input || !input->hubLabels)
        return label;
    int64_t base = 0;
    // The returned input is already known from InputAndFilePos; this call does the range check and
    // the seek.
    SeekRecord(aId, base);
    InputStream& stream = *input->stream;
    int64_t labelPosition = 0;
    bool passable = true;
    ReadInside(*input, [&]
        {
        // The road field is read only to move past it.
        stream.ReadFilePosition();
        // An impassable node returns an empty label before the label offset is read.
        if (stream.ReadUintMax32() == Router::KImpassable)
            {
            passable = false;
            return;
            }
        stream.ReadUint8();
        const unsigned idBytes = stream.FilePositionWidth() + (m_idBits ? 2 : 0);
        for (int list = 0; list < 2; list++)
            {
            const size_t count = stream.CheckItemCount(stream.ReadUint(), idBytes);
            // Both arc lists are skipped whole, count times idBytes each.
            stream.Skip(int64_t(count) * idBytes);
            }
        // The label offset is relative to the profile record, like record ids.
        labelPosition = base + int64_t(stream.ReadFilePosition());
        });
    if (!passable)
        return label;
    // The label must start inside the table, like every other record.
    if (labelPosition < input->tableStart || labelPosition >= input->tableEnd)
        throw Result(KErrorCorrupt);
    stream.Seek(labelPosition);
    ReadInside(*input, [&] { label.Read(stream); });
    return label;
    }

} // namespace HalvorineCore
