// Which router computes routes from which of a map's route tables.
#pragma once

#include <cstdint>

#include "mapdata/mapfile/map_table_type.h"

namespace HalvorineCore {

class CMapDataBase;
class InputStream;

namespace Router {

/** The routers that read a map's own route tables. */
enum class RouteTableRouter: int32_t
    {
    KNone = 0,
    KAStar,                             // tables 10 and 12
    KContractionHierarchy,              // table 11, 14 or 16
    KTurnExpanded,                      // table 13
    KTurnExpandedContractionHierarchy,  // table 15 or 17
    KTurnExpandedCompact                // table 18
    };

/**
The router for a map whose route-table type (MapMetaData::routeTableType, the first route table
present) is aTableType; KNone for no route table or the extra table 12, which is read only beside 10.
*/
RouteTableRouter RouterForRouteTableType(int32_t aTableType) noexcept;

/**
The database's own stream positioned at the start of a route table, for the router that reads it
at once; null when the database has no such table. The stream is the one the database reads
objects through, so a router's reading must not interleave with object loading on that database.
*/
InputStream* RouteTableStream(CMapDataBase& aDataBase, MapTableType aTable);

} // namespace Router

} // namespace HalvorineCore
