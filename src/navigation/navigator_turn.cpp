/*
 * Builds the navigator's turns from route segments, joins turns that come close together into one,
 * and writes the instruction text for a turn. The constructor takes the junction at the start of a
 * segment and the road before it. CanMerge decides whether a following turn may be told with this
 * one. Merge then folds it in: it recomputes the angle and turn type from the combined in and out
 * directions and adds up distance and time. CreateInstructions picks distance bands for the
 * vehicle and road, writes a departure, road or turn sentence, and may add a "then" turn and a
 * remaining distance and time.
 */
#include "navigation/navigator_turn.h"

#include <cmath>

#include "routing/route_profile.h"
#include "routing/turn_instructions.h"

namespace HalvorineCore {

namespace {

constexpr int32_t KAhead = 1;
constexpr int32_t KRoundaboutEnter = 1;
constexpr int32_t KRoundaboutContinue = 2;
constexpr int32_t KRoundaboutExit = 3;

// Slots into the phrase table that Router::TurnInstructions returns for the locale.
constexpr int KArrivedPhrase = 16;
constexpr int KTurnRoundPhrase = 4;
constexpr int KReRoutingPhrase = 38;
constexpr int KThenPhrase = 39;

/** A turn closer than this to the one before it is told together with it, whatever it is. */
constexpr double KAlwaysMergeDistance = 10;
/** A turn this far or farther from the one before it keeps its own road names. */
constexpr double KOwnNamesDistance = 16;
/** A following turn this near is told with "then". */
constexpr double KThenDistance = 25;

// std::fmod keeps the sign of its first argument, so a negative remainder is moved up by 360: -90
// gives 270, and 450 gives 90.
double CompassDirection(double aDegrees)
    {
    const double direction = std::fmod(aDegrees, 360.0);
    return direction < 0 ? direction + 360 : direction;
    }

// Bands are tested from the largest angle down, and each lower bound is exclusive. So 15 falls in
// the ahead band (-15, 15], and 45 gives 2. Angles of the same size but opposite sign give
// different types.
int32_t TurnTypeOfAngle(double aAngle)
    {
    if (aAngle > 120) return 4;
    if (aAngle > 45) return 3;
    if (aAngle > 15) return 2;
    if (aAngle > -15) return KAhead;
    if (aAngle > -45) return 8;
    if (aAngle > -120) return 7;
    return 6;
    }

/** Distances (metres) within which a turn counts as near or middle, and the step to which spoken distances are rounded. */
class TDistanceBands
    {
    public:
    double near;
    double far;
    int32_t roundingStep;
    };

// Access flags are tested in the order motor vehicle, bicycle, pedestrian. A motor vehicle on a
// road type outside 0 to 4 falls through to the last bands, as does a vehicle with none of these
// flags. Non-metric bands are yard or mile counts given in metres; for example, 300 yards is
// 274.32 m.
TDistanceBands DistanceBands(const VehicleType& aVehicle, FeatureInfo aFromRoad, bool aMetric)
    {
    // Yards and miles in metres.
    constexpr double KYard = 0.9144;
    constexpr double KMile = 1609.344;
    const uint32_t flags = aVehicle.accessFlags;
    if (flags & VehicleType::KMotorVehicle)
        {
        switch (aFromRoad.Type())
            {
            case 0: case 2: // motorway, trunk road
                return aMetric ? TDistanceBands { 300, 3000, 100 } : TDistanceBands { 300 * KYard, 2 * KMile, 100 };
            case 1: case 3: case 4: // their links, primary road
                return aMetric ? TDistanceBands { 100, 1000, 100 } : TDistanceBands { 100 * KYard, 0.5 * KMile, 100 };
            default:
                break;
            }
        }
    else if (flags & VehicleType::KBicycle)
        return aMetric ? TDistanceBands { 50, 200, 25 } : TDistanceBands { 50 * KYard, 200 * KYard, 25 };
    else if (flags & VehicleType::KPedestrian)
        return aMetric ? TDistanceBands { 8, 50, 5 } : TDistanceBands { 8, 50 * KYard, 5 };
    return aMetric ? TDistanceBands { 50, 500, 100 } : TDistanceBands { 50 * KYard, 500 * KYard, 100 };
    }

} // namespace

// With no previous segment and negative aDistance and aTime, distance and time stay 0.
NavigatorTurn::NavigatorTurn(int aIndex, const RouteSegment* aPrevious, const RouteSegment& aCurrent, double aDistance,
                             double aTime):
    Turn(aCurrent.turn),
    toName(aCurrent.name),
    toRef(aCurrent.ref),
    destination(aCurrent.destination),
    toRouteInfo(aCurrent.featureInfo),
    index(aIndex)
    {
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
    // A segment path with no points leaves the junction point at its default.
    if (aCurrent.path.Points())
        junctionPoint = aCurrent.path.PointVector().front();
    }

// The tests run in order. For a vehicle that obeys one-way rules, a turn that enters or is inside
// a roundabout merges only with one that continues in it or leaves it, and no other turn merges
// with a roundabout turn. Next, a continue turn absorbs anything. Then a real turn under 10 m away
// always merges. Otherwise, only an ahead turn with at least one choice merges with a nearer
// non-ahead turn.
bool NavigatorTurn::CanMerge(const NavigatorTurn& aNext, const RouteProfile& aProfile) const
    {
    const uint32_t flags = aProfile.vehicleType.accessFlags;
    if (flags & VehicleType::KObeysOneWay)
        {
        if (roundaboutState == KRoundaboutEnter || roundaboutState == KRoundaboutContinue)
            return aNext.roundaboutState == KRoundaboutContinue || aNext.roundaboutState == KRoundaboutExit;
        if (aNext.roundaboutState != 0)
            return false;
        }
    if (isContinue)
        return true;
    if (!aNext.isContinue && aNext.turnType != KAhead && aNext.distance < KAlwaysMergeDistance)
        return true;

    // The merge distance depends on the vehicle: 5 m on foot, 15 m by bicycle and 50 m otherwise.
    const double mergeDistance = (flags & VehicleType::KPedestrian) ? 5 : (flags & VehicleType::KBicycle) ? 15 : 50;
    if (turnType != KAhead || aNext.turnType == KAhead || aNext.distance >= mergeDistance || choices < 1)
        return false;
    // A negative next angle needs no left alternatives, and a positive one needs no right
    // alternatives; an angle of exactly 0 never merges here. Example: a car ahead turn with one
    // choice, next turn at -30 degrees, 20 m away, no left alternatives: merges.
    return (aNext.turnAngle < 0 && leftAlternatives == 0) || (aNext.turnAngle > 0 && rightAlternatives == 0);
    }

void NavigatorTurn::Merge(const NavigatorTurn& aNext, const RouteProfile& /*aProfile*/)
    {
    // turnType is recomputed below; the old value decides whether an ahead result returns to 0.
    const int32_t typeBefore = turnType;
    // Very close turns and roundabout entries keep this turn's incoming direction and add both
    // junctions' choices. Otherwise the later junction's directions and choices replace this
    // one's.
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
        inDirection = aNext.inDirection;
        outDirection = aNext.outDirection;
        choices = aNext.choices;
        leftAlternatives = aNext.leftAlternatives;
        rightAlternatives = aNext.rightAlternatives;
        nearAlternative = aNext.nearAlternative;
        turnOffMajorRoad = aNext.turnOffMajorRoad;
        }

    // With both directions in 0 to 360, their difference lies within ±360, so one shift of 360
    // brings it to ±180. For example, in 350 and out 10 gives -340, which becomes 20.
    inDirection = CompassDirection(inDirection);
    outDirection = CompassDirection(outDirection);
    turnAngle = outDirection - inDirection;
    if (turnAngle > 180)
        turnAngle -= 360;
    else if (turnAngle < -180)
        turnAngle += 360;

    turnType = TurnTypeOfAngle(turnAngle);
    // The side chosen is 2 when there is any left alternative and 8 otherwise. A turn that was
    // type 0 and still goes ahead stays 0.
    if (turnType == KAhead)
        {
        // Going ahead where another road leaves almost the same way needs telling which side to keep.
        if (turnOffMajorRoad || (choices == 2 && nearAlternative))
            turnType = leftAlternatives > 0 ? 2 : 8;
        else if (typeBefore == 0)
            turnType = 0;
        }

    // The merged turn is a continue only if both were; if it is not, the later junction's name and
    // reference are used.
    isContinue = isContinue && aNext.isContinue;
    if (!isContinue)
        {
        junctionName = aNext.junctionName;
        junctionRef = aNext.junctionRef;
        }

    // Distance and time become those to the later junction, summed over both legs.
    distance += aNext.distance;
    time += aNext.time;
    // Within 16 m, differing names of the road before are kept; from 16 m on, any that differ are
    // cleared.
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
    // A roundabout state already set, with its exit number, is kept. A turn with no state takes
    // the next turn's state and exit number.
    if (roundaboutState == 0)
        {
        roundaboutState = aNext.roundaboutState;
        exitNumber = aNext.exitNumber;
        }
    junctionPoint = aNext.junctionPoint;
    // The merged turn now refers to the later segment.
    index = aNext.index;
    }

bool NavigatorTurn::MergeIfPossible(const NavigatorTurn& aNext, const RouteProfile& aProfile)
    {
    if (!CanMerge(aNext, aProfile))
        return false;
    Merge(aNext, aProfile);
    return true;
    }

String NavigatorTurn::CreateInstructions(std::shared_ptr<CEngine> aEngine, const RouteProfile& aProfile, const char* aLocale,
                                         bool aMetricUnits, bool aAbbreviatedUnits, int* aDistanceLevel, NavigationState aState,
                                         const NavigatorTurn* aContinuation, double aDistanceToDestination,
                                         double aTimeToDestination) const
    {
    // Set first, so callers read 0 on every early return.
    if (aDistanceLevel)
        *aDistanceLevel = 0;
    if (aState == NavigationState::KNoRoute || aState == NavigationState::KNoPosition)
        return String();

    const char* const* phrases = Router::TurnInstructions(aLocale);
    // Looks up a phrase slot and sentence-cases it, with an optional full stop; the re-routing
    // phrase is used without one.
    auto phrase = [phrases](int aSlot, bool aFullStop)
        {
        String text(phrases[aSlot]);
        if (aFullStop)
            text.Append(String("."));
        text.SetSentenceCase();
        return text;
        };
    if (aState == NavigationState::KArrived)
        return phrase(KArrivedPhrase, true);
    if (aState == NavigationState::KTurnRound)
        return phrase(KTurnRoundPhrase, true);
    if (aState == NavigationState::KReRouting)
        return phrase(KReRoutingPhrase, false);

    TDistanceBands bands = DistanceBands(aProfile.vehicleType, fromRouteInfo, aMetricUnits);
    // For example, a metric car on road type 0 with 1500 m to go: 1500 is not over 3000 but is
    // over 300, so the level is 1.
    const int level = distance > bands.far ? 0 : distance > bands.near ? 1 : 2;
    if (aDistanceLevel)
        *aDistanceLevel = level;

    Router::CTurnInstructionBuilder text(std::move(aEngine), aLocale, aMetricUnits, aAbbreviatedUnits, aProfile.vehicleType);
    text.SetRoundingStep(bands.roundingStep);
    // Beyond the far band, or for a type 0 turn, the sentence describes the current road and the
    // distance along it rather than the turn.
    if (aState == NavigationState::KDeparture)
        text.AppendDepartInstruction(*this, true);
    else if (distance > bands.far || turnType == 0)
        text.AppendRoadInstruction(fromRouteInfo, fromName, fromRef, distance, -1);
    else
        {
        // A lead distance is given only in the middle band and only above half the rounding step,
        // for example over 50 m with a 100 m step.
        if (level == 1 && distance > bands.roundingStep / 2.0)
            {
            text.AppendAfterDistanceAndTime(distance, -1);
            text.Append(" ");
            }
        text.AppendTurnInstruction(*this);
        // A following turn is added after the "then" phrase only outside roundabouts, and only
        // when it is a real turn within 25 m.
        if (aContinuation && roundaboutState == 0 && aContinuation->turnType != 0 && aContinuation->distance <= KThenDistance)
            {
            text.Append(std::string(" ") + phrases[KThenPhrase] + " ");
            text.AppendTurnInstruction(*aContinuation);
            }
        }
    text.EndSentence();

    if (aDistanceToDestination > 0 && aTimeToDestination > 0)
        {
        // A remaining distance under the step is given with a step of 1, so 60 m with a 100 m step
        // is not rounded to the step.
        if (aDistanceToDestination < text.RoundingStep())
            text.SetRoundingStep(1);
        text.Append("\n[");
        text.AppendDistance(aDistanceToDestination);
        text.Append("; ");
        text.AppendTime(aTimeToDestination);
        text.Append("]");
        }
    return text.Text();
    }

void NavigatorTurn::SetInstructions(std::shared_ptr<CEngine> aEngine, const RouteProfile& aProfile, const char* aLocale,
                                    bool aMetricUnits, bool aAbbreviatedUnits, int* aDistanceLevel, NavigationState aState)
    {
    // With no continuation and zero distance and time to destination, the text has neither a
    // "then" turn nor the bracketed summary.
    instructions = CreateInstructions(std::move(aEngine), aProfile, aLocale, aMetricUnits, aAbbreviatedUnits, aDistanceLevel, aState,
                                      nullptr, 0, 0);
    }

} // namespace HalvorineCore
