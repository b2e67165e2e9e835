// Test support for following a position: fixes made at places along a route in use, beside it or
// against it, fed to a navigator whose reports are recorded.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "geometry/spherical.h"
#include "navigation/navigator_test_support.h"

namespace HalvorineTest {

/** Records the turns reported besides what RecordingObserver records. */
class TurnRecordingObserver: public RecordingObserver
    {
    public:
    void OnTurn(const HalvorineCore::NavigatorTurn& aFirst, const HalvorineCore::NavigatorTurn* aSecond,
                const HalvorineCore::NavigatorTurn* aContinuation, double aDistance, double aTime) override
        {
        firstTurns.push_back(aFirst);
        secondTurns.push_back(aSecond != nullptr);
        continuations.push_back(aContinuation != nullptr);
        distanceLeft = aDistance;
        timeLeft = aTime;
        }

    std::vector<HalvorineCore::NavigatorTurn> firstTurns;
    std::vector<bool> secondTurns;
    std::vector<bool> continuations;
    double distanceLeft = 0;
    double timeLeft = 0;
    };

/** A navigator on Gothenburg's roads with its observer, and fixes placed by the route in use. */
class Drive
    {
    public:
    Drive():
        map(GothenburgView()),
        navigator(GothenburgNavigator())
        {
        navigator->SetObserver(&observer);
        }

    /** Makes the route between places in degrees the one in use. */
    void Start(const std::vector<HalvorineCore::Point2<double>>& aPlaces)
        {
        std::vector<HalvorineCore::RoutePointInternal> points;
        for (const auto& place: aPlaces)
            points.push_back(RoutePointAt(*map, place));
        navigator->Start(points);
        route = navigator->Route();
        }

    /** The point aDistance metres along the route, in degrees. */
    HalvorineCore::Point2<double> Along(double aDistance) const
        {
        const HalvorineCore::NearestSegmentInfo at = route->PointAtDistance(aDistance);
        return map->Db()->MapCoordinatesToDegrees(at.nearestPoint);
        }
    /** The compass direction of the route at aDistance metres along it. */
    double Direction(double aDistance) const
        {
        const HalvorineCore::Point2<double> a = Along(aDistance - 3);
        const HalvorineCore::Point2<double> b = Along(aDistance + 3);
        return HalvorineCore::AzimuthInDegrees(a.x, a.y, b.x, b.y);
        }

    /**
    A fix with time, position and course: aDistance metres along the route, aRight metres to its
    right, heading along it turned by aTurn degrees.
    */
    HalvorineCore::NavigationData Fix(double aTime, double aDistance, double aRight = 0, double aTurn = 0) const
        {
        using HalvorineCore::NavigationData;
        NavigationData fix;
        fix.validity = NavigationData::KTimeValid | NavigationData::KPositionValid | NavigationData::KCourseValid;
        fix.time = aTime;
        const double direction = Direction(aDistance);
        fix.position = aRight != 0 ? HalvorineCore::PointAtAzimuth(Along(aDistance), direction + 90, aRight) : Along(aDistance);
        fix.course = direction + aTurn;
        return fix;
        }

    /** Feeds the fix; whether it was stored. */
    bool Feed(const HalvorineCore::NavigationData& aFix)
        {
        bool stored = false;
        bool estimated = false;
        bool nearby = false;
        navigator->Navigate(aFix, true, stored, estimated, nearby);
        return stored;
        }

    std::shared_ptr<HalvorineCore::CMap> map;
    TurnRecordingObserver observer;
    std::unique_ptr<HalvorineCore::CNavigator> navigator;
    std::shared_ptr<HalvorineCore::Route> route;
    };

} // namespace HalvorineTest
