// The navigator, which follows a position along a route, with its parameters and its observers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "navigation/navigator_turn.h"
#include "routing/route_profile.h"

namespace HalvorineCore {

class CMap;
class Route;
enum class RouterType: int32_t;

/** How the navigator follows a position; it keeps a copy. Distances in metres, times in seconds. */
class NavigatorParam
    {
    public:
    int32_t minimumFixDistance = 0;
    int32_t routeDistanceTolerance = 0;
    int32_t routeTimeTolerance = 0;
    bool navigationEnabled = false;
    };

/**
What the navigator reports, on whatever thread drives it: a new route, an asynchronous route
made, the turns ahead with the distance and time to the end of the route, and changes of state.
Every operation does nothing unless overridden.
*/
class MNavigatorObserver
    {
    public:
    virtual ~MNavigatorObserver() = default;
    virtual void OnRoute(std::shared_ptr<Route> /*aRoute*/) { }
    virtual void OnRouteAsync() { }
    virtual void OnTurn(const NavigatorTurn& /*aFirst*/, const NavigatorTurn* /*aSecond*/, const NavigatorTurn* /*aContinuation*/,
                        double /*aDistance*/, double /*aTime*/) { }
    virtual void OnState(NavigationState /*aState*/) { }
    };

/**
The navigator of a framework: the route in use, and the language and units of its instructions.
It has no thread yet: following a position, re-routing and the route server with its worker come
with the rest of navigation.
*/
class CNavigator
    {
    public:
    CNavigator() = default;
    CNavigator(const CNavigator&) = delete;
    CNavigator& operator=(const CNavigator&) = delete;
    ~CNavigator();

    /**
    The route profiles stored with the routing data that a router of the type would be built on
    (Router::GetRoutableSet); empty when there is none or it stores none.
    */
    static std::vector<RouteProfile> CreateBuiltInProfileArray(const CMap& aMap, RouterType aRouterType);

    /** Replaces the observer, which is not owned; null for none. */
    void SetObserver(MNavigatorObserver* aObserver) { m_observer = aObserver; }
    /** The route in use; null when there is none or it has no segments. */
    std::shared_ptr<HalvorineCore::Route> Route() const;
    /** Makes the route the one in use and tells the observer, unless it is the one in use already. */
    void SetRoute(std::shared_ptr<HalvorineCore::Route> aRoute);
    /** The locale of instructions; null counts as empty. */
    void SetLocale(const char* aLocale) { m_locale = aLocale ? aLocale : ""; }
    const std::string& Locale() const { return m_locale; }
    void SetMetricUnits(bool aMetric) { m_metricUnits = aMetric; }
    bool MetricUnits() const { return m_metricUnits; }

    private:
    MNavigatorObserver* m_observer = nullptr;
    std::shared_ptr<HalvorineCore::Route> m_route;
    std::string m_locale;
    bool m_metricUnits = true;
    };

} // namespace HalvorineCore
