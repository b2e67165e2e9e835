#include "navigation/navigator.h"

#include <utility>

#include "mapdata/database/map_database.h"
#include "routing/routable_set.h"
#include "routing/route.h"

namespace HalvorineCore {

CNavigator::~CNavigator()
    {
    Stop();
    }

template<class F> void CNavigator::Report(F&& aReport)
    {
    std::lock_guard lock(m_reportMutex);
    if (m_observer)
        aReport(*m_observer);
    }

void CNavigator::SetObserver(MNavigatorObserver* aObserver)
    {
    std::lock_guard lock(m_reportMutex);
    if (!m_stopped)
        m_observer = aObserver;
    }

void CNavigator::Stop()
    {
    std::lock_guard lock(m_reportMutex);
    m_observer = nullptr;
    m_stopped = true;
    // The route server and its worker, when navigation has them, are stopped and joined here,
    // after the observer is gone: a worker blocked on a report then finishes it at once.
    }

bool CNavigator::Stopped() const
    {
    std::lock_guard lock(m_reportMutex);
    return m_stopped;
    }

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
    Report([this](MNavigatorObserver& aObserver) { aObserver.OnRoute(m_route); });
    }

} // namespace HalvorineCore
