// The navigator of a framework, made on first use, the choice of router and the route profiles.

#include "framework/framework.h"

#include "core/outcome.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_data_set.h"
#include "navigation/navigator.h"
#include "routing/router_type.h"

namespace HalvorineCore {

void Framework::CreateNavigator()
    {
    // The traffic calls may make the navigator on the traffic updater's worker.
    std::lock_guard navigatorLock(m_navigator_mutex);
    // Pending map changes are applied on every call, even when the navigator already exists.
    ApplyMapChanges();
    if (!m_navigator)
        MakeNavigator(*this);
    }

void Framework::MakeNavigator(const Framework& aMaps)
    {
    // The navigator routes on a copy's map, so that its route server's worker never reads this
    // framework's data set; the copy itself is not needed beyond that.
    Result result = KErrorNone;
    // If Copy fails without setting a result, KErrorGeneral is thrown instead, so a failure is
    // never reported as success.
    std::unique_ptr<Framework> copy = aMaps.Copy(result, false, false);
    if (!copy)
        throw Result(result ? result : KErrorGeneral);
    // The navigator is given this framework's map and the copy's map, and it is built with the
    // preferred router type.
    auto navigator = std::make_unique<CNavigator>(m_map, copy->m_map, m_preferred_router_type);
    navigator->SetObserver(&NavigatorObserver());
    navigator->SetParam(m_navigator_param);
    navigator->SetRouteProfile(m_route_profile);
    navigator->SetLocale(m_locale.c_str());
    navigator->SetMetricUnits(m_metric_units);
    // The navigator is stored only after all its settings are in place, so callers never see it
    // half set up.
    m_navigator = std::move(navigator);
    }

void Framework::SetPreferredRouterType(RouterType aType)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    m_preferred_router_type = aType;
    // ActualRouterType returns KDefault when there is no navigator, so asking for KDefault then
    // keeps things as they are.
    if (aType == ActualRouterType())
        return;
    // Dropping the navigator makes the next CreateNavigator build one with the new router type.
    // The built-in profiles are marked invalid because they are rebuilt for that router.
    m_navigator.reset();
    m_built_in_profiles_valid = false;
    }

RouterType Framework::ActualRouterType() const
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    const CNavigator* navigator = CurrentNavigator();
    return navigator ? navigator->RouterType() : RouterType::KDefault;
    }

Result Framework::SetRouteProfile(const HalvorineCore::RouteProfile& aProfile)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    return Outcome([&]() -> Result
        {
        // The built-in profile array is built first, so the check below sees the current router's
        // profiles.
        CreateBuiltInRouteProfileArray();
        // Routing data with profiles of its own routes with those alone.
        if (!m_built_in_profiles.empty())
            return KErrorUnimplemented;
        m_route_profile = aProfile;
        if (m_navigator)
            m_navigator->SetRouteProfile(aProfile);
        // The profile name is also set as a style sheet variable, so styles can depend on the
        // active profile.
        SetStyleSheetVariable(String("ROUTE_PROFILE"), String(aProfile.name.c_str()));
        return KErrorNone;
        });
    }

Result Framework::SetRouteProfileType(RouteProfileType aType)
    {
    return Outcome([&] { return SetRouteProfile(HalvorineCore::RouteProfile(aType)); });
    }

uint32_t Framework::BuiltInRouteProfileCount()
    {
    CreateBuiltInRouteProfileArray();
    return uint32_t(m_built_in_profiles.size());
    }

const RouteProfile* Framework::BuiltInRouteProfile(uint32_t aIndex)
    {
    CreateBuiltInRouteProfileArray();
    // An index out of range gives null rather than an error.
    return aIndex < m_built_in_profiles.size() ? &m_built_in_profiles[aIndex] : nullptr;
    }

Result Framework::SetBuiltInRouteProfile(uint32_t aIndex)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    return Outcome([&]() -> Result
        {
        CreateBuiltInRouteProfileArray();
        // The index is checked before the navigator is made, so a bad index never creates a
        // navigator.
        if (aIndex >= m_built_in_profiles.size())
            return KErrorInvalidParameter;
        CreateNavigator();
        m_navigator->SetBuiltInProfile(aIndex);
        // The framework keeps a copy of the chosen profile, so m_route_profile matches the profile
        // the navigator is using.
        m_route_profile = m_built_in_profiles[aIndex];
        return KErrorNone;
        });
    }

uint32_t Framework::BuiltInRouteProfileIndex() const
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    // Without a navigator the index is 0, and reading it never creates a navigator.
    return m_navigator ? m_navigator->BuiltInProfileIndex() : 0;
    }

Result Framework::LoadNavigationData()
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    return Outcome([&]
        {
        CreateNavigator();
        m_navigator->LoadNavigationData();
        });
    }

bool Framework::NavigationDataHasGradients() const
    {
    const CMapDataBase* main = m_map_data_set->MainDb();
    // The answer is false when there is no main database; no navigator is needed.
    return main && main->RouteDataHasGradients();
    }

int32_t Framework::RouteCalculationCost() const
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    return m_navigator ? m_navigator->RouteCalculationCost() : 0;
    }

} // namespace HalvorineCore
