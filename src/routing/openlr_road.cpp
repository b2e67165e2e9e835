#include "routing/openlr_road.h"

#include <iterator>

namespace HalvorineCore {

namespace OpenLR {

namespace {

struct RoadClassAndForm
    {
    LRFunctionalRoadClass roadClass;
    LRFormOfWay form;
    };

// By route type: motorway, motorway link, trunk road, trunk road link, primary road, primary road
// link, secondary road, secondary road link, tertiary, unclassified and residential road.
constexpr RoadClassAndForm KRouteTypeClassAndForm[] =
    {
    { KFrc0, KFowMotorway }, { KFrc0, KFowSlipRoad }, { KFrc1, KFowMultipleCarriageway }, { KFrc1, KFowSlipRoad },
    { KFrc2, KFowSingleCarriageway }, { KFrc2, KFowSlipRoad }, { KFrc3, KFowSingleCarriageway }, { KFrc3, KFowSlipRoad },
    { KFrc4, KFowSingleCarriageway }, { KFrc5, KFowSingleCarriageway }, { KFrc6, KFowSingleCarriageway },
    };

} // namespace

std::pair<LRFunctionalRoadClass, LRFormOfWay> RoadClassAndFormOfWayFromFeatureInfo(FeatureInfo aFeatureInfo) noexcept
    {
    const FeatureType type = aFeatureInfo.Type();
    RoadClassAndForm result { KFrc7, KFowSingleCarriageway };
    if (type < std::size(KRouteTypeClassAndForm))
        result = KRouteTypeClassAndForm[type];
    if (aFeatureInfo.Roundabout())
        result.form = KFowRoundabout;
    return { result.roadClass, result.form };
    }

} // namespace OpenLR

} // namespace HalvorineCore
