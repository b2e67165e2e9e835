#include "routing/routable_set.h"

#include <array>
#include <map>

#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_database_array.h"
#include "mapdata/mapfile/map_table_type.h"
#include "render/map.h"
#include "routing/router_type.h"

namespace HalvorineCore::Router {

namespace {

using Table = MapTableType;

/** The order in which a database is asked for its route tables; the first it has counts. */
constexpr std::array KAskOrder { Table::KRouteTableAStar, Table::KRouteTableCH, Table::KRouteTableTurnExpanded,
                                 Table::KRouteTableTurnExpandedCompact, Table::KRouteTableCHStandAlone, Table::KRouteTableCHTiled,
                                 Table::KRouteTableTECH, Table::KRouteTableTECHTiled };

/** The order in which the lists are taken when the preferred one does not decide. */
constexpr std::array KTakeOrder { Table::KRouteTableTECHTiled, Table::KRouteTableTECH, Table::KRouteTableTurnExpandedCompact,
                                  Table::KRouteTableTurnExpanded, Table::KRouteTableCHTiled, Table::KRouteTableCHStandAlone,
                                  Table::KRouteTableCH, Table::KRouteTableAStar };

constexpr bool IsTiled(Table aTable)
    {
    return aTable == Table::KRouteTableCHTiled || aTable == Table::KRouteTableTECHTiled;
    }

} // namespace

RoutableSet GetRoutableSet(const CMap& aMap, RouterType aPreferred)
    {
    std::map<Table, std::vector<CMapDataBase*>> lists;
    std::vector<CMapDataBase*> online;
    const std::shared_ptr<CMapDataBaseArray> array = aMap.MapDataBaseArray();
    if (array)
        for (const std::shared_ptr<CMapDataBase>& database: *array)
            {
            if (!database)
                continue;
            bool routable = false;
            for (Table table: KAskOrder)
                if (database->RouteInfoStream(int(table)))
                    {
                    lists[table].push_back(database.get());
                    routable = true;
                    break;
                    }
            if (!routable && database->OnlineRouterType() != RouterType::KDefault)
                online.push_back(database.get());
            }

    RoutableSet set;
    auto take = [&set](Table aTable, const std::vector<CMapDataBase*>& aDataBases)
        {
        set.databases = aDataBases;
        set.tableType = int32_t(aTable);
        };
    Table preferred = Table::KRouteTableTECH;
    switch (aPreferred)
        {
        case RouterType::KContractionHierarchy:
            preferred = Table::KRouteTableCH;
            break;
        case RouterType::KTurnExpanded:
            preferred = lists.count(Table::KRouteTableTurnExpandedCompact) ? Table::KRouteTableTurnExpandedCompact
                                                                           : Table::KRouteTableTurnExpanded;
            break;
        case RouterType::KAStar:
            preferred = Table::KRouteTableAStar;
            break;
        default:
            break;
        }
    if (const auto found = lists.find(preferred); found != lists.end() && found->second.size() == 1)
        {
        take(preferred, found->second);
        return set;
        }
    for (Table table: KTakeOrder)
        if (const auto found = lists.find(table); found != lists.end() && (found->second.size() == 1 || IsTiled(table)))
            {
            take(table, found->second);
            return set;
            }
    if (online.size() == 1)
        set.databases = online;
    return set;
    }

} // namespace HalvorineCore::Router
