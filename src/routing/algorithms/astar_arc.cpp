// The arcs of the A* network: measuring them over a stretch of road, joining them to their nodes,
// and giving back their geometry.
#include "routing/algorithms/astar_network.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/result.h"
#include "geometry/spherical.h"
#include "mapdata/database/map_database.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"
#include "routing/algorithms/detail/arc_box.h"
#include "routing/dynamic_routing_info.h"
#include "routing/junction.h"

namespace HalvorineCore {

namespace Router {

namespace {

// Each point is converted to degrees by the lambda and handed to GetSphericalAreaAndLength one at
// a time; the lambda returns null after the last point, which ends the path. Only the length is
// asked for, so the area pointer is null.
template<class T> double GeodesicArcLength(const CMapDataBase& aDataBase, const T* aFirst, const T* aEnd)
    {
    // With fewer than two points there is no segment, so the result is 0 and nothing is converted.
    // For example, a single point gives 0.
    if (aEnd - aFirst < 2)
        return 0;
    const T* next = aFirst;
    Point2<double> degrees;
    // The lambda reuses one degrees variable and returns its address, so each pointer stays valid
    // only until the next call. std::ref passes the lambda itself rather than a copy, so its
    // position in next is the one that advances.
    auto source = [&]() -> const Point2<double>*
        {
        if (next == aEnd)
            return nullptr;
        degrees = aDataBase.MapCoordinatesToDegrees(Point2<double>(next->x, next->y));
        next++;
        return &degrees;
        };
    double length = 0;
    GetSphericalAreaAndLength(PointSource(std::ref(source)), true, nullptr, &length);
    return length;
    }

} // namespace

double ArcDistance(const CMapDataBase& aDataBase, const OutlinePoint* aFirst, const OutlinePoint* aEnd)
    {
    return GeodesicArcLength(aDataBase, aFirst, aEnd);
    }

double ArcDistance(const CMapDataBase& aDataBase, const Point* aFirst, const Point* aEnd)
    {
    return GeodesicArcLength(aDataBase, aFirst, aEnd);
    }

} // namespace Router

namespace AStar {

using Router::Detail::ArcBoxesMeet;
using Router::Detail::WidenArcBox;

namespace {

/**
Throws KErrorCorrupt unless the range lies within a contour of aCount points: the range may come
from a stored table, which can name anything.
*/
void CheckArcPointRange(uint64_t aFirst, uint64_t aCount, uint64_t aContourPoints)
    {
    // The sum is done in 64 bits, so 32-bit inputs cannot wrap. For example, first 8 and count 3
    // need 11 points, so a 10-point contour throws.
    if (aFirst + aCount > aContourPoints)
        throw Result(KErrorCorrupt);
    }

/** Contour 0 of a road, checked to hold the range. */
ContourView ArcRoadContour(const MapObject& aRoad, uint64_t aFirst, uint64_t aCount)
    {
    // A road without contours has no contour 0 to index.
    if (aRoad.Contours() == 0)
        throw Result(KErrorCorrupt);
    ContourView contour = aRoad.ContourByIndex(0);
    CheckArcPointRange(aFirst, aCount, contour.Points());
    return contour;
    }

/** Sets the length and the end angles over the points [aBegin, aEnd). */
template<class T> void MeasureArc(TArc& aArc, const CMapDataBase& aDataBase, const T* aBegin, const T* aEnd, double aAngleDistance)
    {
    // An empty range leaves the length and both angles as they were.
    if (aBegin == aEnd)
        return;
    // The length is rounded to whole metres, with halves away from zero: 12.5 m becomes 13.
    aArc.length = uint32_t(std::lround(Router::ArcDistance(aDataBase, aBegin, aEnd)));
    const T& last = aEnd[-1];
    // The arc runs forward only when its last point sits exactly on the end node. Otherwise its
    // points run from the end node back to the start, and GetArcAngles is told so.
    const bool forward = aArc.endNode && last.x == aArc.endNode->position.x && last.y == aArc.endNode->position.y;
    Router::GetArcAngles(aBegin, aEnd, forward, aAngleDistance, aArc.startAngle, aArc.endAngle);
    }

/** Measures the arc over its range of a contour view of either kind of point. */
void MeasureArc(TArc& aArc, const CMapDataBase& aDataBase, const ContourView& aContour, double aAngleDistance)
    {
    // An arc of zero points keeps length 0 and is not measured.
    if (aArc.pointCount == 0)
        return;
    // A contour view holds either outline points or plain points. When it holds neither, the arc
    // cannot be measured.
    if (const OutlinePoint* points = aContour.OutlinePointData())
        MeasureArc(aArc, aDataBase, points + aArc.firstPoint, points + aArc.firstPoint + aArc.pointCount, aAngleDistance);
    else if (const Point* points = aContour.PointData())
        MeasureArc(aArc, aDataBase, points + aArc.firstPoint, points + aArc.firstPoint + aArc.pointCount, aAngleDistance);
    else
        throw Result(KErrorInvalidOutline);
    }

} // namespace

TArc::TArc(CMapDataBase& aDataBase, CNode& aStart, CNode& aEnd, const MapObject& aRoad, unsigned aRoadValue, unsigned aFirstPoint,
           unsigned aPointCount, double aAngleDistance, unsigned aRestriction):
    startNode(&aStart),
    endNode(&aEnd),
    roadValue(aRoadValue),
    dataBase(&aDataBase),
    id(aRoad.Id()),
    firstPoint(aFirstPoint),
    pointCount(aPointCount),
    restrictionIndex(aRestriction)
    {
    // ArcRoadContour checks the range against the road before any point is read, throwing
    // KErrorCorrupt if it does not fit.
    MeasureArc(*this, aDataBase, ArcRoadContour(aRoad, aFirstPoint, aPointCount), aAngleDistance);
    }

TArc::TArc(CMapDataBase& aDataBase, CNode& aStart, CNode& aEnd, const MapObject& aRoad, unsigned aRoadValue, const Point* aFirst,
           const Point* aLast, double aAngleDistance, unsigned aRestriction):
    startNode(&aStart),
    endNode(&aEnd),
    roadValue(aRoadValue),
    dataBase(&aDataBase),
    id(aRoad.Id()),
    restrictionIndex(aRestriction)
    {
    if (aRoad.Contours() == 0)
        throw Result(KErrorCorrupt);
    const ContourView contour = aRoad.ContourByIndex(0);
    // Pointers into points of another kind could not be told from pointers outside the road.
    const Point* points = contour.PointData();
    if (!points)
        throw Result(KErrorInvalidOutline);
    // aLast is inclusive and must lie inside the contour. For example, in a 10-point road, points
    // + 3 to points + 5 gives firstPoint 3 and pointCount 3.
    if (aFirst < points || aLast < aFirst || aLast >= points + contour.Points())
        throw Result(KErrorCorrupt);
    firstPoint = uint32_t(aFirst - points);
    pointCount = uint32_t(aLast - aFirst + 1);
    // aLast + 1 turns the inclusive end into the half-open end that MeasureArc takes.
    MeasureArc(*this, aDataBase, aFirst, aLast + 1, aAngleDistance);
    }

TArc::TArc(CMapDataBase& aDataBase, CNode& aStart, CNode& aEnd, uint64_t aId, unsigned aRoadValue, const Contour& aContour,
           unsigned aFirstPoint, unsigned aPointCount, double aAngleDistance, unsigned aRestriction):
    startNode(&aStart),
    endNode(&aEnd),
    roadValue(aRoadValue),
    dataBase(&aDataBase),
    id(aId),
    firstPoint(aFirstPoint),
    pointCount(aPointCount),
    restrictionIndex(aRestriction),
    temporaryContour(&aContour)
    {
    // The range is checked against the temporary contour itself, and the measurement then reads
    // that contour's contour 0.
    CheckArcPointRange(aFirstPoint, aPointCount, aContour.Points());
    MeasureArc(*this, aDataBase, aContour.ContourByIndex(0), aAngleDistance);
    }

TArc::TArc(CMapDataBase* aDataBase, CNode& aStart, CNode& aEnd, unsigned aLength, unsigned aRoadValue, uint64_t aId,
           unsigned aFirstPoint, unsigned aPointCount, float aStartAngle, float aEndAngle, unsigned aRestriction):
    startNode(&aStart),
    endNode(&aEnd),
    length(aLength),
    roadValue(aRoadValue),
    dataBase(aDataBase),
    id(aId),
    firstPoint(aFirstPoint),
    pointCount(aPointCount),
    startAngle(aStartAngle),
    endAngle(aEndAngle),
    restrictionIndex(aRestriction)
    {
    }

void TArc::SetGradient(short aStartHeight, short aEndHeight)
    {
    // Road values that are not route FeatureInfo words are left unchanged.
    if (!FeatureInfo::FromWord(roadValue).Route())
        return;
    // The length is clamped to INT32_MAX so that converting it from uint32_t to int cannot wrap.
    const int code = GradientCode(aStartHeight, aEndHeight, int(std::min<uint32_t>(length, INT32_MAX)));
    // The old gradient bits are cleared first, so a second call replaces the code instead of
    // combining with it.
    roadValue = (roadValue & ~FeatureInfo::KGradientMask) | (uint32_t(code) << 23);
    }

void TArc::AttachToNodes()
    {
    startNode->arcs.push_back(this);
    if (endNode != startNode)
        endNode->arcs.push_back(this);
    }

void TArc::DetachFromNodes()
    {
    // Only the first matching entry is removed from each node. For a loop both pointers name the
    // same node, which holds the arc once, so the second pass is skipped.
    for (CNode* node: { startNode, endNode })
        {
        CSmallArray<TArc*, 4>& arcs = node->arcs;
        for (size_t i = 0; i < arcs.size(); i++)
            if (arcs[i] == this)
                {
                arcs.Delete(i);
                break;
                }
        if (endNode == startNode)
            break;
        }
    }

Contour TArc::GetContour() const
    {
    // The road is loaded only when the points must come from it.
    if (!ContourNeedsRoad())
        return GetContour(nullptr);
    const std::unique_ptr<MapObject> road = LoadMapObject();
    return GetContour(road.get());
    }

Contour TArc::GetContour(const MapObject* aRoad) const
    {
    Contour contour;
    // For a temporary arc, the points are copied from the temporary contour after its range is
    // checked again.
    if (temporaryContour)
        {
        CheckArcPointRange(firstPoint, pointCount, temporaryContour->Points());
        const std::vector<OutlinePoint>& points = temporaryContour->PointVector();
        contour.Reserve(pointCount);
        for (uint32_t i = 0; i < pointCount; i++)
            contour.AppendPointEvenIfSame(points[firstPoint + i]);
        return contour;
        }
    // A two-point arc is rebuilt from the node positions, start first, so no road is needed.
    if (pointCount == 2)
        {
        contour.AppendPointEvenIfSame(OutlinePoint(startNode->position));
        contour.AppendPointEvenIfSame(OutlinePoint(endNode->position));
        return contour;
        }
    // Without a road, only an arc of zero points can be answered, with an empty contour; any other
    // count throws KErrorCorrupt.
    if (!aRoad)
        {
        if (pointCount == 0)
            return contour;
        throw Result(KErrorCorrupt);
        }
    // The range is checked against the road actually passed in, since it may not be the one the
    // arc was built from.
    const ContourView points = ArcRoadContour(*aRoad, firstPoint, pointCount);
    contour.Reserve(pointCount);
    for (uint32_t i = 0; i < pointCount; i++)
        contour.AppendPointEvenIfSame(points.Point(firstPoint + i));
    return contour;
    }

std::unique_ptr<MapObject> TArc::LoadMapObject() const
    {
    // Access arcs have id 0 and no road to load.
    if (id == 0 || !dataBase)
        return nullptr;
    return dataBase->LoadObjectById(id);
    }

bool TArc::Intersects(const Router::CPolygonSpeedLimit& aLimit) const
    {
    // A temporary arc whose contour box misses the limit's bounds is rejected without building its
    // contour.
    if (temporaryContour && !ArcBoxesMeet(temporaryContour->CBox(), aLimit.bounds))
        return false;
    // The box starts as the rectangle spanned by the two nodes. Points between the nodes can lie
    // outside it.
    Rect box(std::min(startNode->position.x, endNode->position.x), std::min(startNode->position.y, endNode->position.y),
             std::max(startNode->position.x, endNode->position.x), std::max(startNode->position.y, endNode->position.y));
    if (dataBase && dataBase->Projection())
        {
        // With a projection, the box is widened by length × 32 map units on each side. For
        // example, a 100 m arc gets a reach of 3200.
        const int64_t reach = int64_t(length) * 32;
        WidenArcBox(box.min.x, box.max.x, reach);
        WidenArcBox(box.min.y, box.max.y, reach);
        }
    // The box test rejects most arcs before the exact, costlier distance check.
    if (!ArcBoxesMeet(box, aLimit.bounds))
        return false;
    // A distance of 0 or less means the arc lies on or inside the polygon, which counts as
    // touching.
    return aLimit.polygon.DistanceFrom(GetContour(), nullptr, nullptr, nullptr) <= 0;
    }

TArc* CNode::HasRestriction(uint32_t aCode, const TArc& aArc, const std::vector<std::vector<uint32_t>>& aRestrictions) const
    {
    for (size_t i = 0; i < arcs.size(); i++)
        {
        TArc* other = arcs[i];
        // The check skips aArc itself, arcs with no restriction list, and indices beyond the list
        // count.
        if (other == &aArc || other->restrictionIndex == 0 || other->restrictionIndex > aRestrictions.size())
            continue;
        // restrictionIndex is 1-based, so 1 names the list at index 0.
        const std::vector<uint32_t>& list = aRestrictions[other->restrictionIndex - 1];
        if (std::find(list.begin(), list.end(), aCode) != list.end())
            return other;
        }
    return nullptr;
    }

} // namespace AStar

} // namespace HalvorineCore
