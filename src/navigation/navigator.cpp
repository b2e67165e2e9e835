#include "navigation/navigator.h"

#include <utility>

#include "mapdata/database/map_database.h"
#include "routing/routable_set.h"
#include "routing/route.h"

namespace HalvorineCore {

CNavigator::~CNavigator() = default;

std::vector<RouteProfile> CNavigator::CreateBuiltInProfileArray(const CMap& aMap, RouterType aRouterType)
    {
    const Router::RoutableSet set = Router::GetRoutableSet(aMap, aRouterType);
    // The routers take the stored profiles from the first database of the set.
    if (set.databases.empty())
        return { };
    return set.databases.front()->RouteProfiles();
    }

std::shared_ptr<Route> CNavigator::Route() const
    {
    return m_route && !m_route->Segments().empty() ? m_route : nullptr;
    }

void CNavigator::SetRoute(std::shared_ptr<HalvorineCore::Route> aRoute)
    {
    if (aRoute == m_route)
        return;
    m_route = std::move(aRoute);
    if (m_observer)
        m_observer->OnRoute(m_route);
    }

} // namespace HalvorineCore
