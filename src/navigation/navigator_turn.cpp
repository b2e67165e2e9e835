#include "navigation/navigator_turn.h"

namespace HalvorineCore {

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
    }

} // namespace HalvorineCore
