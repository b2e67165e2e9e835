// A turn as the navigator reports it: the junction, the roads before and after it, the distance
// and time to it and its instruction text.
#pragma once

#include <cstdint>
#include <memory>

#include "core/string.h"
#include "geometry/point.h"
#include "mapdata/feature_info.h"
#include "routing/route.h"

namespace HalvorineCore {

class Bitmap;
class CEngine;
class Color;
class RouteProfile;

/** The navigator's state. */
enum class NavigationState: int32_t
    {
    KNoRoute = 0,
    KNoPosition = 1,        // a route, but no position yet
    KOnRoute = 2,
    KOffRoute = 3,
    KReRouting = 4,
    KReRouteDone = 5,
    KTurnRound = 6,
    KArrived = 7,
    KDeparture = 8
    };

/**
A turn ahead: the junction geometry of a route segment's turn, the roads before it (from) and
after it (to), the distance (metres) and time (seconds) to it, and its instruction text. A new
turn is empty: no turn type, the continue flag set, no names, references or instructions, the
unknown route type on both roads and index -1.
*/
class NavigatorTurn: public Turn
    {
    public:
    NavigatorTurn() = default;
    /**
    The turn at the start of aCurrent, with its junction texts, onto aCurrent's road from the road
    of aPrevious (none: no names and the unknown route type). Distance and time are aPrevious's,
    then aDistance and aTime where they are not negative. The instruction text is empty.
    */
    NavigatorTurn(int aIndex, const RouteSegment* aPrevious, const RouteSegment& aCurrent, double aDistance, double aTime);

    /** Makes the turn equal to a new one. */
    void Clear() { *this = NavigatorTurn(); }

    /**
    Whether aNext, the turn that follows this one, is close enough and alike enough to be told
    as part of it: a roundabout with its exit, a turn just past a junction where going ahead
    left no choice to that side, or anything after a junction where the road simply goes on.
    */
    bool CanMerge(const NavigatorTurn& aNext, const RouteProfile& aProfile) const;
    /** Folds aNext into this turn: one junction as the traveller meets it, with aNext's road beyond. */
    void Merge(const NavigatorTurn& aNext, const RouteProfile& aProfile);
    /** Merge when CanMerge allows; whether it merged. */
    bool MergeIfPossible(const NavigatorTurn& aNext, const RouteProfile& aProfile);

    /**
    The instruction for the turn in the navigation state, in the locale's language: a sentence
    about the turn, the road to follow to it when it is far, the departure, the arrival, turning
    round or re-routing, and nothing without a route or a position. aDistanceLevel, when given,
    receives how near the turn is: 0 far, 1 middle, 2 near. aContinuation, a turn just after this
    one, is added with "then"; a positive distance and time to the destination follow on a line
    of their own in brackets.
    */
    String CreateInstructions(std::shared_ptr<CEngine> aEngine, const RouteProfile& aProfile, const char* aLocale, bool aMetricUnits,
                              bool aAbbreviatedUnits, int* aDistanceLevel, NavigationState aState,
                              const NavigatorTurn* aContinuation, double aDistanceToDestination, double aTimeToDestination) const;
    /** Sets instructions to CreateInstructions without a continuation or the destination. */
    void SetInstructions(std::shared_ptr<CEngine> aEngine, const RouteProfile& aProfile, const char* aLocale, bool aMetricUnits,
                         bool aAbbreviatedUnits, int* aDistanceLevel, NavigationState aState);

    /**
    A picture of the junction in aColor on a transparent background, trimmed to what is drawn, at
    most aSize pixels square (a size below 13 is drawn at 12): a stem from the bottom edge up to
    the middle and an arm with an arrow head in the turn's direction, held within 135 degrees
    either way, its tip on the edge; or, entering a roundabout under a profile that obeys one-way
    rules, a ring with the way in from below and the way out. (junction_diagram.cpp) Throws
    KErrorInvalidParameter for a size of more than KMaxImagePixels pixels, and the failures of
    drawing.
    */
    Bitmap Diagram(std::shared_ptr<CEngine> aEngine, const RouteProfile& aProfile, int aSize, Color aColor) const;

    double distance = 0;
    double time = 0;
    String fromName;
    String fromRef;
    FeatureInfo fromRouteInfo = FeatureInfo(KUnknownRouteType);
    String toName;
    String toRef;
    /** The signposted destination of the road after the turn. */
    String destination;
    FeatureInfo toRouteInfo = FeatureInfo(KUnknownRouteType);
    /** The first point of the road after the turn, map coordinates; (0, 0) when unknown. */
    Point junctionPoint;
    String instructions;
    /** The route segment before the turn; -1 at the start of the route. */
    int32_t index = -1;
    };

} // namespace HalvorineCore
