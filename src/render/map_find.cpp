// Finding the objects behind the picture, and the heights of the ground.
#include "render/map.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/result.h"
#include "geometry/clip_region.h"
#include "mapdata/database/heights.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/map_object.h"
#include "routing/route.h"
#include "search/find.h"

namespace HalvorineCore {

namespace {

constexpr uint32_t KNoHeight = 6;
constexpr uint32_t KInvalidParameter = 15;

/** The sample spacing of a height profile asked for without one, in metres. */
constexpr double KDefaultProfileInterval = 100;

/** The caller's search parameters, or the defaults, with the clip and condition replaced. */
FindParam PathSearch(const Outline& aOutline, bool aClosed, const FindParam* aParam, const char* aCondition)
    {
    FindParam param = aParam ? *aParam : FindParam();
    param.clip = Geometry(aOutline, CoordType::KMap, aClosed);
    param.condition = String(aCondition);
    return param;
    }

} // namespace

std::vector<std::unique_ptr<MapObject>> CMap::Find(const FindParam& aParam, GraphicsContext* aContext)
    {
    const ClipRegion clip(GetClip(aParam.clip, aContext, false));
    const ClipRegion location(GetClip(aParam.location, aContext, false));
    const std::shared_ptr<CMapDataBaseArray> array = MapDataBaseArray();
    std::vector<CMapDataBase*> dataBases;
    dataBases.reserve(array->size());
    for (const std::shared_ptr<CMapDataBase>& db: *array)
        dataBases.push_back(db.get());
    return HalvorineCore::Find(dataBases, aParam, clip, location);
    }

std::vector<std::unique_ptr<MapObject>> CMap::FindPolygonsContainingPath(const Geometry& aPath, GraphicsContext* aContext,
                                                                         const FindParam* aParam)
    {
    if (aPath.contours.empty() || aPath.contours.front().empty())
        return {};
    const Outline outline = GetClip(aPath, aContext, true);
    const bool closed = outline.Contours() && outline.ContourByIndex(0).Closed();
    return Find(PathSearch(outline, closed, aParam, "@=2"), nullptr);
    }

std::vector<std::unique_ptr<MapObject>> CMap::FindPointsInPath(const Geometry& aPath, GraphicsContext* aContext, const FindParam* aParam)
    {
    if (aPath.contours.empty() || aPath.contours.front().empty())
        return {};
    return Find(PathSearch(GetClip(aPath, aContext, false), true, aParam, "@=0"), nullptr);
    }

std::vector<double> CMap::Heights(const CoordSet& aPoints)
    {
    uint32_t generation = 0;
    std::shared_ptr<CMapDataBaseArray> array = m_dataSet->MapDataBaseArray(&generation);
    if (!m_heightGetter || m_heightGetter->Generation() != generation)
        m_heightGetter = std::make_unique<THeightGetter>(std::move(array), generation, 16);
    std::vector<double> heights;
    heights.reserve(aPoints.count);
    for (unsigned i = 0; i < aPoints.count; i++)
        heights.push_back(m_heightGetter->Height(Point2<double>(aPoints.X(i), aPoints.Y(i))));
    return heights;
    }

std::vector<HeightProfilePoint> CMap::HeightProfile(const Route& aRoute, double aInterval)
    {
    if (aInterval <= 0)
        aInterval = KDefaultProfileInterval;
    const double length = aRoute.Distance();
    // Asked before anything is allocated: a tiny interval, or a length or interval that is not a
    // number, would otherwise ask for samples without end.
    if (!(length / aInterval <= KMaxHeightProfileSamples - 1))
        throw Result(KInvalidParameter);

    std::vector<HeightProfilePoint> samples;
    std::vector<Point2<double>> points;
    for (double d = 0;;)
        {
        // Sums of the interval can stall below the length where it is tiny beside it.
        if (samples.size() >= KMaxHeightProfileSamples)
            throw Result(KInvalidParameter);
        const NearestSegmentInfo info = aRoute.PointAtDistance(d);
        points.push_back(info.nearestPoint);
        const Point2<double> degrees = MapCoordinatesToDegrees(info.nearestPoint);
        HeightProfilePoint& sample = samples.emplace_back();
        sample.longitude = degrees.x;
        sample.latitude = degrees.y;
        sample.timeInSeconds = info.timeAlongRoute;
        sample.distanceInMeters = d;
        if (d >= length)
            break;
        d = std::min(d + aInterval, length);
        }

    CoordSet set;
    set.x = &points.front().x;
    set.y = &points.front().y;
    set.stride = int32_t(sizeof(Point2<double>));
    set.count = unsigned(points.size());
    const std::vector<double> heights = Heights(set);
    for (size_t i = 0; i < samples.size(); i++)
        {
        if (heights[i] == THeightGetter::KUnknownHeight)
            throw Result(KNoHeight);
        samples[i].heightInMeters = heights[i];
        }
    return samples;
    }

} // namespace HalvorineCore
