#include "routing/route_builder.h"

#include <cmath>
#include <limits>
#include <memory>

#include "core/result.h"
#include "mapdata/map_object.h"
#include "mapdata/reserved_names.h"
#include "routing/junction.h"
#include "routing/route.h"

namespace HalvorineCore {

void ReadRoadLabels(const MapObject& aRoad, const std::string& aLocale, String& aName, String& aRef, String& aDestination)
    {
    static const String refKey(KRefAttribute);
    static const String destinationKey(KDestinationAttribute);
    const Text attributes = aRoad.StringAttributes();
    aName = String(aRoad.StringAttributeForLocale(Text(), aLocale.c_str()));
    aRef = String(attributes.Attribute(refKey));
    aDestination = String(attributes.Attribute(destinationKey));
    }

namespace {

// Directions are taken to a point at least 10 metres away (squared, in 32nds of a metre), so that
// a kink right at a junction does not decide how the road leaves it.
constexpr double KMinArcDistanceSquared = 102400;
constexpr double KDegreesPerRadian = 57.29577951308232;

constexpr int32_t KAhead = 1;
constexpr int32_t KBearRight = 2;
constexpr int32_t KRight = 3;
constexpr int32_t KSharpRight = 4;
constexpr int32_t KSharpLeft = 6;
constexpr int32_t KLeft = 7;
constexpr int32_t KBearLeft = 8;

constexpr int32_t KRoundaboutEnter = 1;
constexpr int32_t KRoundaboutContinue = 2;
constexpr int32_t KRoundaboutExit = 3;

/** A compass direction, degrees clockwise from north in [0, 360), of an angle anticlockwise from east. */
double CompassDirection(double aRadians)
    {
    double degrees = std::fmod(90 - aRadians * KDegreesPerRadian, 360.0);
    if (degrees < 0)
        degrees += 360;
    return degrees < 360 ? degrees : 0;
    }

int32_t TurnTypeFromAngle(double aAngle)
    {
    if (aAngle > 120)
        return KSharpRight;
    if (aAngle > 45)
        return KRight;
    if (aAngle > 15)
        return KBearRight;
    if (aAngle > -15)
        return KAhead;
    if (aAngle > -45)
        return KBearLeft;
    if (aAngle > -120)
        return KLeft;
    return KSharpLeft;
    }

bool InRoundabout(const std::shared_ptr<RouteSegment>& aSegment)
    {
    return aSegment->turn.roundaboutState == KRoundaboutEnter || aSegment->turn.roundaboutState == KRoundaboutContinue;
    }

/**
Whether the stretch simply goes on along the road it arrives on, so that the turn needs no
instruction. aPrevious is the route's last segment; aTurn, aName and aRef are the new stretch's
turn so far and its road's names.
*/
bool IsContinuation(const Router::TJunctionInfo& aJunction, const RouteSegment& aPrevious, const Turn& aTurn, const String& aName,
                    const String& aRef)
    {
    const Turn& turn = aTurn;
    const FeatureType inType = aJunction.inRouteInfo.Type();
    // First view, from the number of ways on.
    bool continuation = false;
    if (turn.choices == 1)
        continuation = inType != KUnknownRouteType;
    else if (turn.choices == 2 || turn.choices == 3)
        continuation = turn.turnType == KAhead || turn.turnType == KBearRight || turn.turnType == KBearLeft;

    // Then from the classes of the roads: the route stays on a road when every other road is lesser.
    const FeatureInfo arrival = inType == KUnknownRouteType ? aPrevious.featureInfo : aJunction.inRouteInfo;
    const FeatureType a = arrival.Type();
    const FeatureType b = aJunction.outRouteInfo.Type();
    const FeatureType w = aJunction.minOtherRoadType;
    if (w == KUnknownRouteType || inType == KUnknownRouteType)
        {
        if (!continuation)
            return false;
        }
    else if (!continuation)
        {
        if (!(a == b && w > b && ((!FeatureTypeIsLink(b) && FeatureTypeIsLink(w)) || (w >= 6 && b < 6))))
            return false;
        }
    else if (w < a || w < b)
        return false;

    // Confirmed only when nothing that an instruction would name changes.
    if (MajorRouteType(a) != MajorRouteType(b) || arrival.Toll() != aJunction.outRouteInfo.Toll() || aPrevious.ref != aRef ||
        (!aPrevious.ref.Length() && aPrevious.name != aName))
        return false;
    if (turn.choices >= 2 && (FeatureTypeIsPath(a) || FeatureTypeIsPath(b)))
        return false;
    return true;
    }

} // namespace

void RouteBuilder::AppendSegment(const Router::TJunctionInfo& aJunction, const String& aJunctionName, const String& aJunctionRef,
                                 const Contour& aPath, const String& aName, const String& aRef, const String& aDestination,
                                 FeatureInfo aFeatureInfo, double aDistance, double aTime, int aSection)
    {
    const std::vector<OutlinePoint>& points = aPath.PointVector();
    if (points.size() < 2)
        return;
    const double turnTime = double(aJunction.time);
    // The segment is made only when the stretch does not simply lengthen the last one.
    auto newSegment = [&](Turn&& aTurn)
        {
        auto segment = std::make_shared<RouteSegment>(aFeatureInfo, aName, aRef, aDestination, aDistance, aTime, turnTime, aPath, aSection,
                                                      Turn(), String());
        segment->turn = std::move(aTurn);
        return segment;
        };
    const double time = aTime + turnTime;
    Turn turn;
    turn.isContinue = false;

    m_route.m_distance += aDistance;
    m_route.m_time += time;
    OnCurveContour& routePath = m_route.m_path;
    const bool joined = routePath.Points() && routePath.PointVector().back() == points.front().ToPoint() &&
                        points.front().type == PointType::KOnCurve;
    for (size_t i = joined ? 1 : 0; i < points.size(); i++)
        routePath.AppendPoint(points[i]);

    float startAngle;
    float endAngle;
    Router::GetArcAngles(points.data(), points.data() + points.size(), true, KMinArcDistanceSquared, startAngle, endAngle);
    if (m_route.m_segments.empty())
        {
        // The start of the route: no junction, only the direction in which the route sets off.
        float direction = std::fmod(90.0f - startAngle * float(KDegreesPerRadian), 360.0f);
        if (direction < 0)
            direction += 360.0f;
        turn.inDirection = turn.outDirection = direction < 360.0f ? direction : 0.0f;
        Push(newSegment(std::move(turn)), endAngle);
        return;
        }

    RouteSegment& previous = *m_route.m_segments.back();
    turn.inDirection = CompassDirection(LastEndAngle());
    turn.outDirection = CompassDirection(startAngle);
    turn.turnAngle = turn.outDirection - turn.inDirection;
    if (turn.turnAngle > 180)
        turn.turnAngle -= 360;
    else if (turn.turnAngle < -180)
        turn.turnAngle += 360;
    turn.turnType = TurnTypeFromAngle(turn.turnAngle);

    turn.choices = aJunction.choices;
    turn.leftAlternatives = aJunction.leftAlternatives;
    turn.rightAlternatives = aJunction.rightAlternatives;
    turn.nearAlternative = aJunction.nearAlternative;
    turn.turnOffMajorRoad = aJunction.turnOffMajorRoad;
    // Straight on at a fork, or off a greater road, still needs telling which way: keep to the
    // side away from the other road.
    if (turn.turnType == KAhead && ((turn.choices == 2 && turn.nearAlternative) || turn.turnOffMajorRoad))
        turn.turnType = turn.leftAlternatives ? KBearRight : KBearLeft;

    turn.isContinue = IsContinuation(aJunction, previous, turn, aName, aRef) && previous.section == aSection;

    const FeatureInfo arrival = aJunction.inRouteInfo.Type() == KUnknownRouteType ? previous.featureInfo : aJunction.inRouteInfo;
    const bool arrivesInRoundabout = arrival.Roundabout();
    if (aJunction.outRouteInfo.Roundabout())
        {
        turn.roundaboutState = arrivesInRoundabout ? KRoundaboutContinue : KRoundaboutEnter;
        turn.isContinue = false;
        }
    else if (arrivesInRoundabout)
        {
        // The exit: count the roundabout's junctions that had another way out, this one included.
        turn.isContinue = false;
        std::vector<std::shared_ptr<RouteSegment>>& segments = m_route.m_segments;
        int32_t exitNumber = 1;
        for (size_t i = segments.size(); i > 0 && InRoundabout(segments[i - 1]); i--)
            exitNumber += segments[i - 1]->turn.choices >= 2;
        for (size_t i = segments.size(); i > 0 && InRoundabout(segments[i - 1]); i--)
            {
            Turn& inside = segments[i - 1]->turn;
            inside.exitNumber = exitNumber;
            if (inside.choices >= 2)
                inside.isContinue = false;
            }
        turn.roundaboutState = KRoundaboutExit;
        }

    if (turn.choices == 1 && turn.isContinue && aFeatureInfo == previous.featureInfo && aName == previous.name && aRef == previous.ref &&
        aSection == previous.section)
        {
        // Nowhere else to go on the same road: one segment, already counted in the totals.
        previous.distance += aDistance;
        previous.time += time;
        for (size_t i = 1; i < points.size(); i++)
            previous.path.AppendPoint(points[i]);
        return;
        }
    turn.junctionName = aJunctionName;
    turn.junctionRef = aJunctionRef;
    Push(newSegment(std::move(turn)), endAngle);
    }

void RouteBuilder::Push(std::shared_ptr<RouteSegment> aSegment, float aEndAngle)
    {
    // The segment's path holds the same points as the stretch its angles were measured on.
    m_lastSegment = aSegment.get();
    m_lastSegmentPoints = aSegment->path.Points();
    m_lastEndAngle = aEndAngle;
    m_route.m_segments.push_back(std::move(aSegment));
    }

float RouteBuilder::LastEndAngle() const
    {
    const RouteSegment& last = *m_route.m_segments.back();
    if (&last == m_lastSegment && last.path.Points() == m_lastSegmentPoints)
        return m_lastEndAngle;
    const std::vector<Point>& points = last.path.PointVector();
    float start;
    float end;
    Router::GetArcAngles(points.data(), points.data() + points.size(), true, KMinArcDistanceSquared, start, end);
    return end;
    }

void RouteBuilder::AppendSegment(const RouteSegment& aSegment)
    {
    if (aSegment.path.Points() < 2)
        return;
    m_route.AppendSegment(std::make_shared<RouteSegment>(aSegment));
    }

void RouteBuilder::Append(const Route& aRoute)
    {
    const int32_t last = m_route.m_segments.empty() ? -1 : m_route.m_segments.back()->section;
    // A leg after the last number there is cannot be told apart from the one before it.
    if (last == std::numeric_limits<int32_t>::max())
        throw Result(KErrorOverflow);
    const int32_t section = last + 1;
    for (const std::shared_ptr<RouteSegment>& segment: aRoute.m_segments)
        {
        auto copy = std::make_shared<RouteSegment>(*segment);
        copy->section = section;
        m_route.m_segments.push_back(std::move(copy));
        }
    // The whole path, the junction point the two legs share included: each leg's path stays whole
    // within the route's.
    for (const Point& point: aRoute.m_path.PointVector())
        m_route.m_path.AppendPointEvenIfSame(point);
    m_route.m_distance += aRoute.m_distance;
    m_route.m_time += aRoute.m_time;
    m_route.m_endExtension = aRoute.m_endExtension;
    }

int RouteBuilder::NextLeg(Contour& aLastPath) const
    {
    aLastPath = Contour();
    if (m_route.Segments().empty())
        return 0;
    const RouteSegment& last = *m_route.Segments().back();
    aLastPath.SetClosed(last.path.Closed());
    aLastPath.Reserve(last.path.Points());
    for (unsigned i = 0; i < last.path.Points(); i++)
        aLastPath.AppendPointEvenIfSame(last.path.Point(i));
    return last.section + 1;
    }

void RouteBuilder::SetStartExtension(const RouteExtension& aExtension)
    {
    m_route.m_startExtension = aExtension;
    }

void RouteBuilder::SetEndExtension(const RouteExtension& aExtension)
    {
    m_route.m_endExtension = aExtension;
    }

void RouteBuilder::SetAllSectionsToZero()
    {
    for (const std::shared_ptr<RouteSegment>& segment: m_route.m_segments)
        segment->section = 0;
    }

} // namespace HalvorineCore
