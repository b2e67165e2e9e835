// The numbers of the tables in a map file's directory.
#pragma once

#include <cstdint>

namespace HalvorineCore {

/** The tables of a map file; the routers read tables 10 to 18 themselves. */
enum class MapTableType: int32_t
    {
    KNoTable = -1,
    KGlobalTable = 0,
    KLayerTable = 1,
    KTable2Obsolete = 2,
    KTable3Obsolete = 3,
    KProjectionTable = 4,
    KStringTable = 5,
    KLowResolutionLayerTable = 6,
    KPaletteTable = 7,
    KTextIndexTable = 8,
    KTable9Obsolete = 9,
    KRouteTableAStar = 10,
    KRouteTableCH = 11,
    KRouteTableExtra = 12,
    KRouteTableTurnExpanded = 13,
    KRouteTableCHStandAlone = 14,
    KRouteTableTECH = 15,
    KRouteTableCHTiled = 16,
    KRouteTableTECHTiled = 17,
    KRouteTableTurnExpandedCompact = 18
    };

/** True for the route tables, 10 to 18. */
constexpr bool IsRouteTable(int32_t aTable) noexcept
    {
    return aTable >= int32_t(MapTableType::KRouteTableAStar) && aTable <= int32_t(MapTableType::KRouteTableTurnExpandedCompact);
    }

} // namespace HalvorineCore
