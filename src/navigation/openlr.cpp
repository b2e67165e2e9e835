/*
 * Converts a map feature's road type and roundabout and link flags into OpenLR's functional road
 * class and form of way.
 */
#include "navigation/openlr.h"

namespace HalvorineCore {

namespace OpenLR {

namespace {

constexpr int32_t KOtherClass = 7;
constexpr int32_t KMotorway = 1;
constexpr int32_t KDualCarriageway = 2;
constexpr int32_t KSingleCarriageway = 3;
constexpr int32_t KRoundabout = 4;
constexpr int32_t KSlipRoad = 6;

} // namespace

std::pair<int32_t, int32_t> RoadClassAndFormOfWayFromFeatureInfo(FeatureInfo aFeatureInfo) noexcept
    {
    if (!aFeatureInfo.Route())
        return { KOtherClass, KSingleCarriageway };
    const FeatureType type = aFeatureInfo.Type();
    // Motorways and their links 0, trunk roads 1, primary 2, secondary 3, then tertiary,
    // unclassified and residential roads.
    const int32_t roadClass = type <= 7 ? int32_t(type / 2) : type <= 10 ? int32_t(type) - 4 : KOtherClass;
    int32_t form = KSingleCarriageway;
    // A roundabout wins over a link, and a link wins over the motorway and dual carriageway types.
    if (aFeatureInfo.Roundabout())
        form = KRoundabout;
    else if (FeatureTypeIsLink(type))
        form = KSlipRoad;
    else if (type == 0)
        form = KMotorway;
    else if (type == 2)
        form = KDualCarriageway;
    return { roadClass, form };
    }

} // namespace OpenLR

} // namespace HalvorineCore
