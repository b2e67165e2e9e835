// The records of a stored contraction hierarchy: node and arc records read lazily by id through
// two caches, the arcs' costs under the router's profile, their geometry and turn restrictions.
#include "routing/algorithms/ch_router.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/database/map_database.h"
#include "mapdata/mapfile/map_table_type.h"
#include "mapdata/reserved_names.h"
#include "routing/road_type.h"

namespace HalvorineCore::Router {

namespace {

constexpr unsigned KCacheCapacity = 25000;
// The map of records that may be alive is first cleared of those that are not at this size.
constexpr size_t KFirstLiveNodesPruning = 4096;
// A section header of this length or less holds no profile.
constexpr uint32_t KMaxEmptyHeaderLength = 8;
constexpr uint64_t KMaxSectionVersion = 3;
// A restriction entry: its number above bit 3, a flag in bit 2 and its kind in bits 0 and 1.
constexpr uint32_t KRestrictionFlag = 4;
constexpr uint32_t KRestrictionKindMask = 3;
constexpr uint32_t KRestrictionFromKind = 2;
constexpr uint32_t KRestrictionToKind = 0;

} // namespace

CContractionHierarchyRouterForProfile::CContractionHierarchyRouterForProfile(std::shared_ptr<CMap> aMap, std::vector<TInputInfo>& aInputs,
                                                                             unsigned aProfileIndex, int aRouteTableType, int aPositionBits):
    CRouter(std::move(aMap)),
    m_firstDataBase(aInputs.at(0).dataBase),
    m_inputs(&aInputs),
    m_arcCache(KCacheCapacity),
    m_nodeCache(KCacheCapacity),
    m_routeLayerName(RouteLayerName(aProfileIndex)),
    m_routeTableType(aRouteTableType),
    m_mapDataVersion(m_firstDataBase->FileVersion().majorVersion),
    m_profileIndex(aProfileIndex),
    m_positionBits(aPositionBits),
    m_degreeSquareShift(aPositionBits ? aPositionBits - 16 : 0),
    m_highMask(aPositionBits == 48 ? 0 : 255)
    {
    const TInputInfo& first = aInputs.front();
    if (aProfileIndex >= first.profiles.size())
        throw Result(KErrorNotFound);
    InputStream& stream = *first.stream;
    stream.Seek(first.profiles[aProfileIndex].position);
    if (stream.ReadUint32() <= KMaxEmptyHeaderLength)
        return;
    stream.ReadFilePosition();
    if (stream.ReadUint() > KMaxSectionVersion)
        throw Result(KErrorUnknownDataFormat);
    const std::string xml = stream.ReadUtf8StringToStdString();
    MemoryInputStream profileStream(reinterpret_cast<const uint8_t*>(xml.data()), int64_t(xml.size()));
    profile = RouteProfile(profileStream);
    // Compiled with this router's data: where that does not tell the driving side, crossing
    // traffic costs no more than any turn.
    SetProfileInternal();
    }

CContractionHierarchyRouterForProfile::~CContractionHierarchyRouterForProfile()
    {
    // Damaged data that lists an arc at both its ends makes nodes hold each other, and nothing
    // outside the router would free them. Every node that holds others is held here while the
    // links are cut, and then freed on its own.
    std::vector<TNodeRef> nodes;
    nodes.reserve(m_expandedNodes.size());
    for (const std::weak_ptr<TNode>& weak: m_expandedNodes)
        if (TNodeRef node = weak.lock())
            nodes.push_back(std::move(node));
    for (const TNodeRef& node: nodes)
        {
        for (TNodeArc& entry: node->ArcEntries())
            entry.neighbourNode = nullptr;
        for (TNodeArcRecord& record: node->arcRecords)
            record.neighbourRecord.reset();
        }
    }

namespace {

/** Frees a node's block of memory (TNode::New). */
struct TNodeBlockDeleter
    {
    void operator()(CContractionHierarchyRouterForProfile::TNode* aNode) const
        {
        aNode->~TNode();
        ::operator delete(static_cast<void*>(aNode), std::align_val_t(CContractionHierarchyRouterForProfile::TNode::KAlignment));
        }
    };

} // namespace

CContractionHierarchyRouterForProfile::TNodeRef CContractionHierarchyRouterForProfile::TNode::New(int64_t aId, int32_t aX, int32_t aY,
                                                                                                  size_t aArcCount)
    {
    // The entries follow the node and the ids the entries, each aligned as the last one ends.
    static_assert(sizeof(TNode) % alignof(TNodeArc) == 0 && sizeof(TNodeArc) % alignof(int64_t) == 0);
    static_assert(std::is_trivially_destructible_v<TNodeArc>);
    if (aArcCount > UINT32_MAX)
        throw Result(KErrorCorrupt);
    void* block = ::operator new(BlockSize(aArcCount), std::align_val_t(KAlignment));
    TNode* node = new (block) TNode(aId, aX, aY, uint32_t(aArcCount));
    std::uninitialized_value_construct_n(node->Entries(), aArcCount);
    std::uninitialized_value_construct_n(reinterpret_cast<int64_t*>(node->Entries() + aArcCount), aArcCount);
    // The deleter frees the block should the shared reference fail to allocate its count.
    return TNodeRef(node, TNodeBlockDeleter());
    }

bool CContractionHierarchyRouterForProfile::DrivingSideKnown()
    {
    return m_firstDataBase->DrivingSideKnown();
    }

std::pair<CContractionHierarchyRouterForProfile::TInputInfo*, int64_t> CContractionHierarchyRouterForProfile::InputAndFilePos(int64_t aId) const
    {
    TInputInfo* input = &m_inputs->front();
    uint64_t position = uint64_t(aId);
    if (m_positionBits)
        {
        const uint64_t square = uint64_t(aId) >> m_degreeSquareShift;
        input = nullptr;
        for (TInputInfo& candidate: *m_inputs)
            if (candidate.degreeSquare == square)
                {
                input = &candidate;
                break;
                }
        position = (uint64_t(aId) & m_lowMask) | ((uint64_t(aId) >> 32 & m_highMask) << 32);
        }
    // A tile made without this profile has no records for it.
    if (!input || m_profileIndex >= input->profiles.size())
        return { nullptr, 0 };
    return { input, int64_t(position) + input->profiles[m_profileIndex].position };
    }

CContractionHierarchyRouterForProfile::TInputInfo* CContractionHierarchyRouterForProfile::SeekRecord(int64_t aId)
    {
    const auto [input, position] = InputAndFilePos(aId);
    if (input)
        input->stream->Seek(position);
    return input;
    }

int64_t CContractionHierarchyRouterForProfile::ReadId(InputStream& aStream) const
    {
    return int64_t(m_positionBits ? aStream.ReadFilePosWithDegreeSquare() : aStream.ReadFilePosition());
    }

CContractionHierarchyRouterForProfile::TNodeRef CContractionHierarchyRouterForProfile::Node(int64_t aId, bool aMayFail)
    {
    if (aId <= KLastTemporaryNode)
        {
        // Ids are positions, which are never negative: a negative one comes from damaged data.
        if (aId < 0)
            throw Result(KErrorCorrupt);
        return m_temporaryNodes[size_t(aId)];
        }
    TNodeRef node;
    if (m_nodeCache.get(aId, node))
        {
        m_nodeCacheHits++;
        return node;
        }
    // A record the cache has dropped may still be held: it keeps its place in the searches.
    if (const auto live = m_liveNodes.find(aId); live != m_liveNodes.end())
        if ((node = live->second.lock()))
            {
            m_nodeCacheHits++;
            m_nodeCache.put(aId, node);
            return node;
            }
    m_nodeRecordsRead++;
    TInputInfo* input = SeekRecord(aId);
    if (!input)
        {
        if (aMayFail)
            return nullptr;
        throw Result(KErrorRouteStartAndEndNotConnected);
        }
    InputStream& stream = *input->stream;
    const int32_t x = stream.ReadIntMax32();
    const int32_t y = stream.ReadIntMax32();
    node = TNode::New(aId, x, y, stream.CheckItemCount(stream.ReadUintMax32(), m_positionBits ? 6 : 4));
    for (int64_t& arc: node->Arcs())
        arc = ReadId(stream);
    if (m_liveNodes.size() >= 2 * m_liveNodesPruned)
        {
        std::erase_if(m_liveNodes, [](const auto& aEntry) { return aEntry.second.expired(); });
        m_liveNodesPruned = std::max<size_t>(m_liveNodes.size(), KFirstLiveNodesPruning);
        }
    m_liveNodes[aId] = node;
    m_nodeCache.put(aId, node);
    return node;
    }

CContractionHierarchyRouterForProfile::TNodeRef CContractionHierarchyRouterForProfile::LoadedNode(int64_t aId)
    {
    if (aId <= KLastTemporaryNode)
        return aId < 0 ? nullptr : m_temporaryNodes[size_t(aId)];
    // Every record read is among these while alive; the cache is left as it is.
    const auto live = m_liveNodes.find(aId);
    return live == m_liveNodes.end() ? nullptr : live->second.lock();
    }

CContractionHierarchyRouterForProfile::TArcRef CContractionHierarchyRouterForProfile::Arc(int64_t aId, bool aMayFail)
    {
    if (aId <= KLastTemporaryArc)
        {
        if (aId < 0)
            throw Result(KErrorCorrupt);
        return m_temporaryArcs[size_t(aId)];
        }
    TArcRef arc;
    if (m_arcCache.get(aId, arc))
        {
        m_arcCacheHits++;
        return arc;
        }
    m_arcRecordsRead++;
    TInputInfo* input = SeekRecord(aId);
    if (!input)
        {
        if (aMayFail)
            return nullptr;
        throw Result(KErrorRouteStartAndEndNotConnected);
        }
    arc = ReadArc(aId, *input);
    m_arcCache.put(aId, arc);
    return arc;
    }

CContractionHierarchyRouterForProfile::TArcRef CContractionHierarchyRouterForProfile::ReadArc(int64_t aId, TInputInfo& aInput)
    {
    InputStream& stream = *aInput.stream;
    auto arc = std::make_shared<TArc>();
    arc->id = aId;
    arc->startNode = ReadId(stream);
    arc->endNode = ReadId(stream);
    arc->length = stream.ReadUintMax32();
    if (const uint32_t list = stream.ReadUintMax32())
        {
        const std::vector<std::vector<uint32_t>>& lists = aInput.profiles[m_profileIndex].restrictionLists;
        if (list > lists.size())
            throw Result(KErrorCorrupt);
        arc->restrictionList = &lists[list - 1];
        }
    const uint32_t word = stream.ReadUintMax32();
    arc->featureInfo = m_mapDataVersion <= 7 ? FeatureInfo::FromKArcFlags(word) : FeatureInfo::FromWord(word);
    const bool table11 = m_routeTableType == int(MapTableType::KRouteTableCH);
    arc->roadReference = table11 ? stream.ReadUint() : stream.ReadFilePosition();
    if (arc->roadReference == 0)
        {
        arc->firstSubArc = ReadId(stream);
        arc->secondSubArc = ReadId(stream);
        arc->cost = stream.ReadUintMax32();
        return arc;
        }
    // A tiled table's arc has its geometry in its own tile.
    if (m_positionBits)
        arc->roadReference |= uint64_t(aInput.degreeSquare) << m_degreeSquareShift;
    if (table11)
        {
        arc->firstPoint = stream.ReadUintMax32();
        arc->pointCount = stream.ReadUintMax32();
        }
    arc->extraByte = stream.ReadUint8();
    // Priced in the direction the arc may be travelled, so that a one-way arc stored against its
    // direction costs what its road does; the hierarchy was made without dynamic information.
    const FeatureInfo info = arc->featureInfo;
    const bool forward = !(info.OneWay() && info.Backward() && arc->startNode != arc->endNode);
    arc->cost = profileInternal.ArcCost(nullptr, TExtendedRoadType(info.ArcRouteInfo(forward)), arc->length, false, true);
    return arc;
    }

std::unique_ptr<MapObject> CContractionHierarchyRouterForProfile::LoadRoad(uint64_t aRoadReference) const
    {
    if (m_routeTableType == int(MapTableType::KRouteTableCH))
        return m_firstDataBase->LoadObjectById(aRoadReference);
    const auto [input, position] = InputAndFilePos(int64_t(aRoadReference));
    if (!input)
        throw Result(KErrorNotFound);
    return input->dataBase->LoadObjectById(uint64_t(position));
    }

int64_t CContractionHierarchyRouterForProfile::ObjectArcId(const MapObject& aObject) const
    {
    uint64_t id = aObject.FeatureInfo().Word();
    if (id == 0)
        {
        const std::string text = aObject.StringAttributes().Attribute(String("_p")).CreateUtf8String();
        int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size())
            return 0;
        id = uint64_t(value);
        }
    if (m_positionBits)
        id |= uint64_t(aObject.UserData().Value()) << m_degreeSquareShift;
    return int64_t(id);
    }

Contour CContractionHierarchyRouterForProfile::TArc::GetContour(const CContractionHierarchyRouterForProfile& aRouter) const
    {
    if (Temporary())
        return aRouter.m_temporaryContours[size_t(id)];
    if (roadReference == 0)
        throw Result(KErrorInvalidParameter);
    const std::unique_ptr<MapObject> road = aRouter.LoadRoad(roadReference);
    if (!road || road->Contours() == 0)
        throw Result(KErrorCorrupt);
    const ContourView points = road->ContourByIndex(0);
    Contour contour(points.Closed());
    uint32_t first = 0;
    uint32_t count = points.Points();
    if (aRouter.m_routeTableType == int(MapTableType::KRouteTableCH))
        {
        if (firstPoint > count || pointCount > count - firstPoint)
            throw Result(KErrorCorrupt);
        first = firstPoint;
        count = pointCount;
        }
    contour.Reserve(count);
    for (uint32_t i = first; i < first + count; i++)
        contour.AppendPointEvenIfSame(points.Point(i));
    return contour;
    }

namespace {

/** The real or temporary arc a shortcut starts (aSecond false) or ends with. */
CContractionHierarchyRouterForProfile::TArcRef OuterArc(CContractionHierarchyRouterForProfile& aRouter,
                                                        const CContractionHierarchyRouterForProfile::TArc& aArc, bool aSecond)
    {
    CContractionHierarchyRouterForProfile::TArcRef arc = aRouter.Arc(aSecond ? aArc.secondSubArc : aArc.firstSubArc, false);
    for (unsigned depth = 0; arc && arc->Shortcut(); depth++)
        {
        if (depth == CContractionHierarchyRouterForProfile::KMaxShortcutDepth)
            throw Result(KErrorCorrupt);
        arc = aRouter.Arc(aSecond ? arc->secondSubArc : arc->firstSubArc, false);
        }
    if (!arc)
        throw Result(KErrorCorrupt);
    return arc;
    }

} // namespace

Contour CContractionHierarchyRouterForProfile::TArc::GetStartContour(CContractionHierarchyRouterForProfile& aRouter) const
    {
    return Shortcut() ? OuterArc(aRouter, *this, false)->GetContour(aRouter) : GetContour(aRouter);
    }

Contour CContractionHierarchyRouterForProfile::TArc::GetEndContour(CContractionHierarchyRouterForProfile& aRouter) const
    {
    return Shortcut() ? OuterArc(aRouter, *this, true)->GetContour(aRouter) : GetContour(aRouter);
    }

bool CContractionHierarchyRouterForProfile::TArc::Restricted(const TArc& aPrevious) const
    {
    if (!restrictionList || !aPrevious.restrictionList)
        return false;
    for (uint32_t from: *aPrevious.restrictionList)
        {
        if ((from & KRestrictionKindMask) == KRestrictionFromKind || (from & KRestrictionFlag))
            continue;
        for (uint32_t to: *restrictionList)
            if ((to & KRestrictionKindMask) != KRestrictionToKind && (from ^ to) < 8)
                return true;
        }
    return false;
    }

} // namespace HalvorineCore::Router
