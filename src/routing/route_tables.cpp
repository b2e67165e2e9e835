/*
 * Maps a route-table type from a map's metadata to the router that reads it. Hands out a
 * database's stream for a table only when IsRouteTable accepts the table's type.
 */
#include "routing/route_tables.h"

#include "mapdata/database/map_database.h"

namespace HalvorineCore::Router {

RouteTableRouter RouterForRouteTableType(int32_t aTableType) noexcept
    {
    // Several table types share one router: the three contraction-hierarchy forms give one value,
    // and the two turn-expanded contraction-hierarchy forms give another. Any type not listed,
    // including a value outside MapTableType's enumerators, gives KNone.
    switch (MapTableType(aTableType))
        {
        case MapTableType::KRouteTableAStar:
            return RouteTableRouter::KAStar;
        case MapTableType::KRouteTableCH:
        case MapTableType::KRouteTableCHStandAlone:
        case MapTableType::KRouteTableCHTiled:
            return RouteTableRouter::KContractionHierarchy;
        case MapTableType::KRouteTableTurnExpanded:
            return RouteTableRouter::KTurnExpanded;
        case MapTableType::KRouteTableTECH:
        case MapTableType::KRouteTableTECHTiled:
            return RouteTableRouter::KTurnExpandedContractionHierarchy;
        case MapTableType::KRouteTableTurnExpandedCompact:
            return RouteTableRouter::KTurnExpandedCompact;
        default:
            return RouteTableRouter::KNone;
        }
    }

InputStream* RouteTableStream(CMapDataBase& aDataBase, MapTableType aTable)
    {
    return IsRouteTable(int32_t(aTable)) ? aDataBase.RouteInfoStream(int(aTable)) : nullptr;
    }

} // namespace HalvorineCore::Router
