// The shell of the routers whose profiles come with the map data (the contraction-hierarchy and
// TECH routers): they offer the stored profiles as their only ones, keep the router of the profile
// selected, and forward every query to it.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/result.h"
#include "routing/router.h"

namespace HalvorineCore::Router {

/**
The calls that a router of stored profiles forwards to the router of the profile selected, and the
selection itself. TRouter derives from it, makes it a friend and holds, in this order: m_inputs,
a vector whose first input's `profiles` (each with its `profile`) are the stored profiles;
m_activeRouter, a std::unique_ptr<TForProfile>; and m_profileIndex. Its MakeProfileRouter(unsigned)
makes the router of a profile. The members stay in the derived class so that they go in reverse
order: the active router before the inputs it reads.
*/
template <class TRouter, class TForProfile>
class TStoredProfileRouter: public CRouter
    {
    public:
    void CalculateRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode, uint64_t* aCost,
                        RouteCreationData* aData) override
        {
        TForProfile& active = ActiveRouter();
        // The route server reads the search's cost from the router it holds, also after a failure.
        try
            {
            active.CalculateRoute(aStart, aEnd, aNearestNode, aCost, aData);
            }
        catch (...)
            {
            routeCalculationCost = active.routeCalculationCost;
            throw;
            }
        routeCalculationCost = active.routeCalculationCost;
        }

    void AppendRoute(Route& aRoute) override
        {
        // The route server sets the locale of names on the router it holds.
        ActiveRouter().locale = locale;
        ActiveRouter().AppendRoute(aRoute);
        }

    void AppendRouteGeometry(Contour& aContour, std::vector<TArcAndDirection>* aArcs, const LRPoint* aLocationReference) override
        {
        ActiveRouter().AppendRouteGeometry(aContour, aArcs, aLocationReference);
        }

    void ClearRoute() override { ActiveRouter().ClearRoute(); }
    bool CanSetProfile() override { return false; }

    unsigned BuiltInProfileCount() override
        {
        const auto& inputs = Self().m_inputs;
        return inputs.empty() ? 0 : unsigned(inputs.front().profiles.size());
        }

    /** Null for an index out of range. */
    const RouteProfile* BuiltInProfile(unsigned aIndex) override
        {
        return aIndex < BuiltInProfileCount() ? &Self().m_inputs.front().profiles[aIndex].profile : nullptr;
        }

    /**
    Makes the router of profile aIndex the active one and copies its profile into this router;
    KErrorNotFound for an index out of range. A failure leaves the router as it was.
    */
    void SetBuiltInProfile(unsigned aIndex) override
        {
        TRouter& self = Self();
        if (self.m_activeRouter && aIndex == self.m_profileIndex)
            return;
        if (aIndex >= BuiltInProfileCount())
            throw Result(KErrorNotFound);
        std::unique_ptr<TForProfile> router = self.MakeProfileRouter(aIndex);
        self.m_activeRouter = std::move(router);
        self.m_profileIndex = aIndex;
        profile = self.m_activeRouter->profile;
        profileInternal = self.m_activeRouter->profileInternal;
        }

    unsigned BuiltInProfileIndex() const override { return static_cast<const TRouter&>(*this).m_profileIndex; }
    bool HandlesTrafficInfo() override { return false; }
    bool DrivingSideKnown() override { return ActiveRouter().DrivingSideKnown(); }

    /** The router of the selected profile. */
    TForProfile& ActiveRouter() { return *Self().m_activeRouter; }

    protected:
    explicit TStoredProfileRouter(std::shared_ptr<CMap> aMap): CRouter(std::move(aMap)) { }

    private:
    TRouter& Self() { return static_cast<TRouter&>(*this); }
    };

} // namespace HalvorineCore::Router
