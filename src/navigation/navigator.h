// The navigator, which follows a position along a route, with its parameters and its observers.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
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

Reports may come from any thread: every one goes to the observer under the report lock, and Stop
cuts the observer off for good, so that an owner that stops its navigator before it goes is never
called again, even by a navigator that outlives it.
*/
class CNavigator
    {
    public:
    CNavigator() = default;
    CNavigator(const CNavigator&) = delete;
    CNavigator& operator=(const CNavigator&) = delete;
    /** Stops the navigator first. */
    ~CNavigator();

    /**
    The route profiles stored with the routing data that a router of the type would be built on
    (Router::GetRoutableSet); empty when there is none or it stores none.
    */
    static std::vector<RouteProfile> CreateBuiltInProfileArray(const CMap& aMap, RouterType aRouterType);

    /**
    Replaces the observer, which is not owned; null for none. It waits for a report under way to
    the old one. Once the navigator is stopped the observer stays null.
    */
    void SetObserver(MNavigatorObserver* aObserver);
    /**
    Cuts the navigator off from its owner for good: waits for a report under way to end, drops
    the observer, and stops and joins every thread of the navigator's own (the route server's
    worker, when navigation has one), so that when it returns nothing the navigator does can
    reach the observer any more. A report that stops its own navigator (for instance by
    destroying the observer's owner) drops the observer without waiting for itself. Doing it
    again does nothing.
    */
    void Stop();
    bool Stopped() const;
    /** How the navigator follows a position; it keeps a copy. */
    void SetParam(const NavigatorParam& aParam) { m_param = aParam; }
    const NavigatorParam& Param() const { return m_param; }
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
    /** Calls the function on the observer under the report lock; nothing when there is none. */
    template<class F> void Report(F&& aReport);

    /** Recursive, so that a report may set the observer or stop the navigator. */
    mutable std::recursive_mutex m_reportMutex;
    MNavigatorObserver* m_observer = nullptr;
    bool m_stopped = false;
    NavigatorParam m_param;
    std::shared_ptr<HalvorineCore::Route> m_route;
    std::string m_locale;
    bool m_metricUnits = true;
    };

} // namespace HalvorineCore
