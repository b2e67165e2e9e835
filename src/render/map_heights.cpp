#include <algorithm>

#include "mapdata/database/heights.h"
#include "mapdata/dataset/map_data_set.h"
#include "render/map.h"
#include "routing/route.h"

namespace HalvorineCore {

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
    if (!(aInterval > 0))
        aInterval = 100;
    const double length = std::max(aRoute.Distance(), 0.0);
    // Asked before anything is made: a tiny interval, or a length that is not a number or is
    // infinite, would ask for samples without end. There is one at the start and one at the end.
    if (!(length / aInterval <= KMaxHeightProfileSamples - 1))
        throw Result(KErrorInvalidParameter);
    std::vector<HeightProfilePoint> profile;
    std::vector<Point2<double>> points;
    for (double d = 0;;)
        {
        const NearestSegmentInfo info = aRoute.PointAtDistance(d);
        points.push_back(info.nearestPoint);
        HeightProfilePoint& sample = profile.emplace_back();
        const Point2<double> degrees = MapCoordinatesToDegrees(info.nearestPoint);
        sample.longitude = degrees.x;
        sample.latitude = degrees.y;
        sample.timeInSeconds = info.timeAlongRoute;
        sample.distanceInMeters = d;
        if (d >= length)
            break;
        // An interval lost in the rounding of a long distance would never reach the end.
        const double next = std::min(d + aInterval, length);
        d = next > d ? next : length;
        }

    CoordSet set;
    set.x = &points[0].x;
    set.y = &points[0].y;
    set.stride = int32_t(sizeof(Point2<double>));
    set.count = unsigned(points.size());
    const std::vector<double> heights = Heights(set);
    for (size_t i = 0; i < profile.size(); i++)
        {
        if (heights[i] == THeightGetter::KUnknownHeight)
            throw Result(KErrorNotFound);
        profile[i].heightInMeters = heights[i];
        }
    return profile;
    }

} // namespace HalvorineCore
