// The A* network object: made from stored route tables or from the roads of its databases.
#include "routing/algorithms/astar_network.h"

#include "core/result.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "routing/road_type.h"

namespace HalvorineCore::AStar {

CRouteInfo::CRouteInfo(std::shared_ptr<CMap> aMap, const std::vector<CMapDataBase*>& aDataBases, bool aUseStoredTables, bool aForceBuild,
                       const Rect* aClip, const Router::TProfileInternal* aProfile):
    m_map(std::move(aMap)),
    m_dataBases(aDataBases),
    m_allocator(std::make_shared<StackAllocatorBase<1048576>>())
    {
    // The first database converts every position to degrees and owns the arcs of stored tables.
    if (m_dataBases.empty() || !m_dataBases[0])
        throw Result(KErrorInvalidParameter);
    CMapDataBase& first = *m_dataBases[0];
    if (aUseStoredTables && !aForceBuild && first.RouteInfoStream(10))
        {
        ReadSerialized(first);
        return;
        }
    Rect area;
    for (CMapDataBase* database: m_dataBases)
        if (database)
            area.Combine(database->Extent());
    if (aClip)
        area.Intersection(*aClip);
    LoadData(area, aProfile);
    FixRestrictions();
    }

CRouteInfo::~CRouteInfo() = default;

Point2<double> CRouteInfo::MapCoordinatesToDegrees(const Point2<double>& aPoint) const
    {
    return m_dataBases[0]->MapCoordinatesToDegrees(aPoint);
    }

} // namespace HalvorineCore::AStar
