// The road nearest a point or a fix, and the view moved onto it as if the vehicle stood there,
// without a route and without the navigator.

#include "framework/framework.h"

#include "core/outcome.h"
#include "graphics/context/camera_view_context.h"
#include "render/map.h"
#include "routing/routable_set.h"

namespace HalvorineCore {

namespace {

/** The scale at which the view shows a position on its road. */
constexpr double KNearestRoadScale = 10000;

} // namespace

Result Framework::FindNearestRoad(NearestRoadInfo& aInfo, double aX, double aY, CoordType aType, double aHeading, bool aDisplayPosition)
    {
    aInfo = NearestRoadInfo();
    return Outcome([&]
        {
        Point2<double> point(aX, aY);
        if (aType != CoordType::KMap)
            point = m_map->ConvertPoint(point, aType, CoordType::KMap, PerspectiveGc());
        Router::GetNearestRoad(*m_map, m_locale, aInfo, m_route_profile, point, aHeading, m_location_match_param);
        if (!aDisplayPosition)
            return;

        const Point2<double> nearest(aInfo.nearestPoint.x, aInfo.nearestPoint.y);
        m_map->SetViewCenter(nearest, CoordType::KMap, m_vehicle_pos_offset, false, PerspectiveGc());
        const Point vector(Round(aInfo.headingVector.x * 1000), Round(aInfo.headingVector.y * 1000));
        SetRoutePositionAndVector(aInfo.nearestPoint, vector);
        m_map->SetScale(KNearestRoadScale);
        m_map->SetRotationDegrees(aInfo.headingInDegrees);
        ClearMapDrawn();
        EnforcePanAndZoomLimits();
        ViewChanged();
        });
    }

Result Framework::DisplayPositionOnNearestRoad(const NavigationData& aFix, NearestRoadInfo* aInfo)
    {
    if (!(aFix.validity & NavigationData::KPositionValid))
        return KErrorInvalidParameter;
    const double heading = (aFix.validity & NavigationData::KCourseValid) ? aFix.course : -1;
    NearestRoadInfo info;
    const Result result = FindNearestRoad(info, aFix.position.x, aFix.position.y, CoordType::KDegrees, heading, true);
    if (aInfo && !result)
        *aInfo = info;
    return result;
    }

} // namespace HalvorineCore
