// The one way routers add what they found to a route: road stretches with the junctions between
// them, finished segments, or whole legs.
#pragma once

#include <memory>
#include <string>

#include "core/string.h"
#include "geometry/path.h"
#include "mapdata/feature_info.h"

namespace HalvorineCore {

class MapObject;
class Route;
class RouteExtension;
class RouteSegment;

namespace Router {
class TJunctionInfo;
}

/** What a route segment on aRoad is called: the road's name for aLocale, its reference number and its signed destination. */
void ReadRoadLabels(const MapObject& aRoad, const std::string& aLocale, String& aName, String& aRef, String& aDestination);

/**
Appends to a route. It keeps nothing of its own but the angle of the last segment it added: each
decision reads the route's last segments, so a builder may be made afresh for each leg. Legs are
told apart by their section numbers; the first stretch of a leg never continues the last segment
of the one before.
*/
class RouteBuilder
    {
    public:
    explicit RouteBuilder(Route& aRoute): m_route(aRoute) { }

    /**
    Adds one road stretch of a calculated path, in travel order. aJunction is the analysis of the
    junction at its start, aJunctionName and aJunctionRef the junction's name and reference; aPath
    is the stretch in map coordinates; aName, aRef and aDestination those of the road;
    aFeatureInfo the road's for the direction of travel; aDistance (metres) and aTime (seconds,
    without the turn) the stretch's; aSection the leg's number. From these the stretch's turn is
    made: its type from the geometry, whether it is a mere continuation that needs no instruction,
    its roundabout state and exit number. A continuation with no other way to go on the same road
    lengthens the last segment instead of starting one. A stretch of fewer than two points is
    ignored.
    */
    void AppendSegment(const Router::TJunctionInfo& aJunction, const String& aJunctionName, const String& aJunctionRef,
                       const Contour& aPath, const String& aName, const String& aRef, const String& aDestination,
                       FeatureInfo aFeatureInfo, double aDistance, double aTime, int aSection);
    /** Adds a copy of a finished segment, its section and turn as they are; one of fewer than two points is ignored. */
    void AppendSegment(const RouteSegment& aSegment);
    /**
    Adds the segments of another route as one new leg, numbered one above the last, with its path,
    totals and end extension. Throws KErrorOverflow when the last leg's number is the largest there is.
    */
    void Append(const Route& aRoute);
    /**
    The number of the leg a router appends next: one above the last segment's, 0 for an empty
    route. aLastPath receives the last segment's path, from which the leg's first turn is made;
    it is emptied for an empty route.
    */
    int NextLeg(Contour& aLastPath) const;
    /** The road beyond the route's start, running towards it; a router sets it with the first leg. */
    void SetStartExtension(const RouteExtension& aExtension);
    /** The road beyond the route's end, running away from it; each leg replaces the last one's. */
    void SetEndExtension(const RouteExtension& aExtension);
    /** Makes the whole route one leg, as for a route made from a recorded track. */
    void SetAllSectionsToZero();

    private:
    /** Appends the segment, whose path runs into the end at aEndAngle. */
    void Push(std::shared_ptr<RouteSegment> aSegment, float aEndAngle);
    /** The end angle of the route's last segment, measured again only when its path has grown since it was added. */
    float LastEndAngle() const;

    Route& m_route;
    /** The last segment this builder added, its number of points then, and the angle its path ends at. */
    const RouteSegment* m_lastSegment = nullptr;
    unsigned m_lastSegmentPoints = 0;
    float m_lastEndAngle = 0;
    };

} // namespace HalvorineCore
