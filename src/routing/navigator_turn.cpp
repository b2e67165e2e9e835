/*
 * Builds navigator turns from route segments and folds a following turn into the one before it, so
 * that junctions close together are told as one. The constructor takes the turn geometry and the
 * road after the turn from the current segment, and the road before, the distance and the time
 * from the previous segment. CanMerge decides by roundabout state, continue flag, distance and the
 * alternatives on the side the next turn goes. Merge then combines directions, alternatives,
 * distance and time, and takes on the next turn's road, junction point and index. MergeIfPossible
 * runs the two in that order.
 */
#include "routing/navigator_turn.h"

#include <cmath>

#include "routing/route_profile.h"
#include "routing/router.h"

namespace HalvorineCore {

namespace {

constexpr int32_t KTurnAhead = 1;
// Roundabout states as roundaboutState holds them; the code treats 0 as none of these.
constexpr int32_t KRoundaboutEnter = 1;
constexpr int32_t KRoundaboutContinue = 2;
constexpr int32_t KRoundaboutExit = 3;

/** A turn closer than this to the one before it is told together with it, whatever it is. */
constexpr double KAlwaysMergeDistance = 10;
/** A turn this far or farther from the one before it keeps its own road names. */
constexpr double KOwnNamesDistance = 16;

// Brings any angle into 0 up to 360, e.g. -90 gives 270 and 725 gives 5; fmod keeps the sign of
// its first argument, so negatives need the added 360.
double TurnDirection(double aDegrees)
    {
    const double direction = std::fmod(aDegrees, 360.0);
    return direction < 0 ? direction + 360 : direction;
    }

} // namespace

NavigatorTurn::NavigatorTurn(int aIndex, const RouteSegment* aPrevious, const RouteSegment& aCurrent, double aDistance,
                             double aTime):
    Turn(aCurrent.turn),
    toName(aCurrent.name),
    toRef(aCurrent.ref),
    destination(aCurrent.destination),
    toRouteInfo(aCurrent.featureInfo),
    index(aIndex)
    {
    // Without a previous segment the from names stay empty and distance and time stay 0 unless
    // they are given.
    if (aPrevious)
        {
        distance = aPrevious->distance;
        time = aPrevious->time;
        fromName = aPrevious->name;
        fromRef = aPrevious->ref;
        fromRouteInfo = aPrevious->featureInfo;
        }
    if (aDistance >= 0)
        distance = aDistance;
    if (aTime >= 0)
        time = aTime;
    // A path without points leaves junctionPoint at its default.
    if (aCurrent.path.Points())
        junctionPoint = aCurrent.path.PointVector().front();
    }

bool NavigatorTurn::CanMerge(const NavigatorTurn& aNext, const RouteProfile& aProfile) const
    {
    const uint32_t flags = aProfile.vehicleType.accessFlags;
    // Only profiles that obey one-way rules treat roundabouts as a unit: an entry or continue
    // merges only with a following continue or exit, and no other turn merges with a roundabout
    // turn after it.
    if (flags & VehicleType::KObeysOneWay)
        {
        if (roundaboutState == KRoundaboutEnter || roundaboutState == KRoundaboutContinue)
            return aNext.roundaboutState == KRoundaboutContinue || aNext.roundaboutState == KRoundaboutExit;
        if (aNext.roundaboutState != 0)
            return false;
        }
    // After a junction where the road simply goes on, any next turn is told with it.
    if (isContinue)
        return true;
    // A real turn less than 10 m on is merged whatever this turn is.
    if (!aNext.isContinue && aNext.turnType != KTurnAhead && aNext.distance < KAlwaysMergeDistance)
        return true;

    // The merge distance in metres by vehicle: 5 for walkers, 15 for bicycles, 50 otherwise.
    const double mergeDistance = (flags & VehicleType::KPedestrian) ? 5 : (flags & VehicleType::KBicycle) ? 15 : 50;
    if (turnType != KTurnAhead || aNext.turnType == KTurnAhead || aNext.distance >= mergeDistance || choices < 1)
        return false;
    // A negative angle pairs with the left alternatives, e.g. going ahead, then a left turn 30 m
    // on by car, merges only if no road left to the left at the first junction.
    return (aNext.turnAngle < 0 && leftAlternatives == 0) || (aNext.turnAngle > 0 && rightAlternatives == 0);
    }

void NavigatorTurn::Merge(const NavigatorTurn& aNext, const RouteProfile& /*aProfile*/)
    {
    // Kept because turnType is recomputed below and the ahead case needs the old value.
    const int32_t typeBefore = turnType;
    if (aNext.distance < KAlwaysMergeDistance || roundaboutState == KRoundaboutEnter || aNext.roundaboutState == KRoundaboutEnter)
        {
        // One junction as the traveller meets it: in as here, out as there.
        outDirection = aNext.outDirection;
        choices += aNext.choices;
        leftAlternatives += aNext.leftAlternatives;
        rightAlternatives += aNext.rightAlternatives;
        nearAlternative = nearAlternative || aNext.nearAlternative;
        turnOffMajorRoad = turnOffMajorRoad || aNext.turnOffMajorRoad;
        }
    else
        {
        // Far apart, this turn led only to the next junction, so the next turn's junction replaces
        // it whole.
        inDirection = aNext.inDirection;
        outDirection = aNext.outDirection;
        choices = aNext.choices;
        leftAlternatives = aNext.leftAlternatives;
        rightAlternatives = aNext.rightAlternatives;
        nearAlternative = aNext.nearAlternative;
        turnOffMajorRoad = aNext.turnOffMajorRoad;
        }

    // Both directions are normalized first so their difference lies within 360 either way; e.g. in
    // 350, out 10 gives -340, then 20.
    inDirection = TurnDirection(inDirection);
    outDirection = TurnDirection(outDirection);
    turnAngle = outDirection - inDirection;
    if (turnAngle > 180)
        turnAngle -= 360;
    else if (turnAngle < -180)
        turnAngle += 360;

    turnType = Router::TurnTypeOfAngle(turnAngle);
    if (turnType == KTurnAhead)
        {
        // Going ahead where another road leaves almost the same way needs telling which side to keep.
        if (turnOffMajorRoad || (choices == 2 && nearAlternative))
            turnType = leftAlternatives > 0 ? 2 : 8;
        else if (typeBefore == 0)
            turnType = 0;
        }

    // The merged turn is a continue only if both were.
    isContinue = isContinue && aNext.isContinue;
    if (!isContinue)
        {
        junctionName = aNext.junctionName;
        junctionRef = aNext.junctionRef;
        }

    distance += aNext.distance;
    time += aNext.time;
    // Over a stretch of 16 m or more, the road before is named only where both turns agree on it.
    if (aNext.distance >= KOwnNamesDistance)
        {
        if (fromRef.Compare(aNext.fromRef) != 0)
            fromRef = String();
        if (fromName.Compare(aNext.fromName) != 0)
            fromName = String();
        }

    toName = aNext.toName;
    toRef = aNext.toRef;
    toRouteInfo = aNext.toRouteInfo;
    // The first turn's roundabout state and exit number win; the next turn's are taken only when
    // this one had none.
    if (roundaboutState == 0)
        {
        roundaboutState = aNext.roundaboutState;
        exitNumber = aNext.exitNumber;
        }
    // The merged turn is placed at the later junction and indexed by its segment.
    junctionPoint = aNext.junctionPoint;
    index = aNext.index;
    }

bool NavigatorTurn::MergeIfPossible(const NavigatorTurn& aNext, const RouteProfile& aProfile)
    {
    if (!CanMerge(aNext, aProfile))
        return false;
    Merge(aNext, aProfile);
    return true;
    }

} // namespace HalvorineCore
