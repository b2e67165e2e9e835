// Building the A* network from the road objects of its databases: nodes where roads meet, end, or
// (with terrain heights) turn from climbing to descending, and one arc along a road between two
// consecutive nodes.
#include "routing/algorithms/astar_network.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

#include "core/result.h"
#include "mapdata/database/heights.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "routing/road_type.h"
#include "routing/router.h"

namespace HalvorineCore::AStar {

namespace {

constexpr int16_t KUnknownCandidateHeight = -32768;

/** Whole metres toward zero, kept within 16 bits; unknown stays unknown. */
int16_t CandidateHeight(double aHeight)
    {
    if (!(aHeight > KUnknownCandidateHeight))
        return KUnknownCandidateHeight;
    return int16_t(std::min(std::trunc(aHeight), 32767.0));
    }

bool IsRoadEnd(const TCandidateNode& aCandidate)
    {
    const ContourView contour = aCandidate.object->ContourByIndex(0);
    const Point* points = contour.PointData();
    return aCandidate.point == points || aCandidate.point == points + contour.Points() - 1;
    }

/** An interior point where the road turns from climbing to descending or back. */
bool IsHeightExtreme(const TCandidateNode* aCandidate)
    {
    const int16_t h = aCandidate->height;
    const int16_t before = aCandidate[-1].height;
    const int16_t after = aCandidate[1].height;
    if (h == KUnknownCandidateHeight || before == KUnknownCandidateHeight || after == KUnknownCandidateHeight)
        return false;
    return (h > before && h > after) || (h < before && h < after);
    }

/**
The road with its points as plain points, which the network cuts at shared points. SQLite maps
and GPX hand out on-curve points in the form that may hold curves; every point is kept, repeats
included, since stretches name their points by index in the stored road. A road with curves
throws KErrorInvalidOutline.
*/
std::unique_ptr<MapObject> PlainPointRoad(const MapObject& aRoad)
    {
    const ContourView contour = aRoad.ContourByIndex(0);
    auto road = std::make_unique<COnCurveMapObject>(aRoad.LayerName(), aRoad.Type(), aRoad.Projection(), aRoad.Id(), aRoad.UserData().Value());
    OnCurveContour& points = road->AppendContour();
    points.SetClosed(contour.Closed());
    points.Reserve(contour.Points());
    for (unsigned i = 0; i < contour.Points(); i++)
        {
        const OutlinePoint point = contour.Point(i);
        if (point.type != PointType::KOnCurve)
            throw Result(KErrorInvalidOutline);
        points.AppendPointEvenIfSame(point.ToPoint());
        }
    road->SetFeatureInfo(aRoad.FeatureInfo());
    road->SetStringAttributes(aRoad.StringAttributes());
    return road;
    }

} // namespace

void CRouteInfo::LoadData(const Rect& aArea, const Router::TProfileInternal* aProfile)
    {
    m_restrictions.clear();
    m_nodes.clear();
    m_arcs.clear();
    m_temporaryData.clear();
    m_splitPoints.clear();
    m_loadedObjects.clear();
    m_allocator->Clear();

    // A query with an empty rectangle would stand for the whole plane.
    if (aArea.IsEmpty())
        return;
    try
        {
        Router::LoadData(m_dataBases, m_loadedObjects, aArea, aProfile, true, true, m_allocator);
        }
    catch (const Result& aResult)
        {
        if (aResult != KErrorNone)
            throw;
        }
    if (m_loadedObjects.empty())
        return;

    std::vector<TCandidateNode> candidates;
    for (std::unique_ptr<MapObject>& object: m_loadedObjects)
        {
        if (object->ContourByIndex(0).HasOutlinePoints())
            object = PlainPointRoad(*object);
        const ContourView contour = object->ContourByIndex(0);
        const Point* points = contour.PointData();
        if (!points)
            throw Result(KErrorInvalidOutline);
        const uint32_t info = object->FeatureInfo().Word();
        for (unsigned i = 0; i < contour.Points(); i++)
            candidates.push_back(TCandidateNode { object.get(), points + i, -1, info, KUnknownCandidateHeight });
        }
    std::vector<TCandidateNode*> sorted(candidates.size());
    for (size_t i = 0; i < candidates.size(); i++)
        sorted[i] = &candidates[i];
    std::stable_sort(sorted.begin(), sorted.end(), [](const TCandidateNode* aA, const TCandidateNode* aB)
        {
        if (aA->point->x != aB->point->x)
            return aA->point->x < aB->point->x;
        if (aA->point->y != aB->point->y)
            return aA->point->y < aB->point->y;
        return aA->featureInfo < aB->featureInfo;
        });

    CreateNodes(candidates, sorted);
    AddTrafficLights();

    m_loadedArea = aArea;
    m_loadedObjects.clear();
    m_allocator->Clear();
    }

void CRouteInfo::CreateNodes(std::vector<TCandidateNode>& aCandidates, std::vector<TCandidateNode*>& aSorted)
    {
    for (CMapDataBase* database: m_dataBases)
        if (database && database->LayerIndex(String("terrain-height-metres")) != -1)
            m_hasGradients = true;
    if (m_hasGradients)
        {
        THeightGetter heights(m_dataBases);
        for (TCandidateNode& candidate: aCandidates)
            candidate.height = CandidateHeight(heights.Height(Point2<double>(candidate.point->x, candidate.point->y)));
        }

    // Nodes, one for each group of candidates at one position that needs one.
    for (size_t i = 0; i < aSorted.size();)
        {
        size_t end = i + 1;
        while (end < aSorted.size() && *aSorted[end]->point == *aSorted[i]->point)
            end++;
        const bool node = end - i > 1 || IsRoadEnd(*aSorted[i]) || (m_hasGradients && IsHeightExtreme(aSorted[i]));
        if (node)
            {
            const int32_t index = int32_t(m_nodes.size());
            CNode& n = m_nodes.emplace_back();
            n.position = *aSorted[i]->point;
            const Point2<double> degrees = MapCoordinatesToDegrees(Point2<double>(n.position.x, n.position.y));
            n.longitude = float(degrees.x);
            n.latitude = float(degrees.y);
            for (size_t j = i; j < end; j++)
                aSorted[j]->nodeIndex = index;
            }
        i = end;
        }

    // Arcs between consecutive nodes along each road. The road of each arc is kept beside it until
    // its road type is known.
    std::vector<TArc> arcs;
    std::vector<const MapObject*> roads;
    const TCandidateNode* previous = nullptr;
    const MapObject* restrictionRoad = nullptr;
    uint32_t restriction = 0;
    for (const TCandidateNode& candidate: aCandidates)
        {
        if (candidate.nodeIndex < 0)
            continue;
        if (previous && previous->object == candidate.object &&
            !(previous->nodeIndex == candidate.nodeIndex && candidate.point - previous->point == 1))
            {
            const MapObject& road = *candidate.object;
            if (restrictionRoad != &road)
                {
                restrictionRoad = &road;
                restriction = RestrictionIndex(road);
                }
            CMapDataBase& database = *Router::RoadDataBase(road);
            TArc& arc = arcs.emplace_back(database, m_nodes[size_t(previous->nodeIndex)], m_nodes[size_t(candidate.nodeIndex)], road,
                                          candidate.featureInfo, previous->point, candidate.point, m_angleDistance, restriction);
            if (m_hasGradients)
                arc.SetGradient(previous->height, candidate.height);
            roads.push_back(&road);
            }
        previous = &candidate;
        }

    std::vector<size_t> order(arcs.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&arcs](size_t aA, size_t aB) { return arcs[aA].id < arcs[aB].id; });
    m_arcs.clear();
    m_arcs.reserve(arcs.size());
    std::vector<const MapObject*> sortedRoads;
    sortedRoads.reserve(arcs.size());
    for (const size_t i: order)
        {
        m_arcs.push_back(arcs[i]);
        sortedRoads.push_back(roads[i]);
        }

    for (TArc& arc: m_arcs)
        arc.AttachToNodes();
    for (size_t i = 0; i < m_nodes.size(); i++)
        m_nodes[i].cost = Router::TRouteCost(i);

    Router::TRoadTypeSet roadTypes;
    for (size_t i = 0; i < m_arcs.size(); i++)
        m_arcs[i].roadValue = roadTypes.AddRouteInfo(*sortedRoads[i], FeatureInfo::FromWord(m_arcs[i].roadValue));
    m_roadTypes = roadTypes.Array();
    }

} // namespace HalvorineCore::AStar
