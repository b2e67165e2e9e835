// Test support: a router with no search of its own, whose arcs are contours it holds, so that
// the parts every router shares can be tried on it.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "geometry/path.h"
#include "routing/dynamic_routing_info.h"
#include "routing/route.h"
#include "routing/router.h"

namespace HalvorineTest {

class TestRouter: public HalvorineCore::Router::CRouter
    {
    public:
    explicit TestRouter(std::shared_ptr<HalvorineCore::CMap> aMap = nullptr, bool aDrivingSideKnown = true):
        CRouter(std::move(aMap)),
        m_drivingSideKnown(aDrivingSideKnown)
        {
        SetProfileInternal();
        }

    HalvorineCore::RouterType RouterType() const override { return HalvorineCore::RouterType::KAStar; }
    void CalculateRoute(const HalvorineCore::RoutePointInternal&, const HalvorineCore::RoutePointInternal&, bool, uint64_t*,
                        HalvorineCore::RouteCreationData*) override { }
    void AppendRoute(HalvorineCore::Route&) override { }
    void AppendRouteGeometry(HalvorineCore::Contour&, std::vector<HalvorineCore::Router::TArcAndDirection>*,
                             const HalvorineCore::LRPoint*) override { }
    std::vector<HalvorineCore::Router::TArcAndDirection> NearestArcs(const HalvorineCore::RoutePointInternal&) override
        {
        return nearestArcs;
        }
    void ClearRoute() override { }
    bool CanSetProfile() override { return true; }
    bool HandlesTrafficInfo() override { return handlesTrafficInfo; }
    bool DrivingSideKnown() override { return m_drivingSideKnown; }
    /** An arc is an index into arcs, given as a pointer to that contour. */
    bool ArcIntersects(const void* aArc, const HalvorineCore::Router::CPolygonSpeedLimit& aLimit) const override
        {
        for (const HalvorineCore::OnCurveContour& arc: arcs)
            if (aArc == &arc)
                return arc.Intersects(aLimit.polygon, nullptr);
        return false;
        }
    HalvorineCore::Rect Extent() override { return extent; }
    /** The range router records the range asked of it and returns a square around the centre. */
    HalvorineCore::Outline Range(HalvorineCore::Point aCentre, uint32_t aLimit) override
        {
        if (!rangeSearch)
            return CRouter::Range(aCentre, aLimit);
        ranges.emplace_back(aCentre, aLimit);
        return HalvorineCore::Outline(HalvorineCore::Rect(aCentre.x - 1, aCentre.y - 1, aCentre.x + 1, aCentre.y + 1));
        }

    std::vector<HalvorineCore::OnCurveContour> arcs;
    std::vector<HalvorineCore::Router::TArcAndDirection> nearestArcs;
    bool handlesTrafficInfo = true;
    HalvorineCore::Rect extent { 0, 0, 0, 0 };
    /** A router with a range search of its own, as the A* router has. */
    bool rangeSearch = false;
    std::vector<std::pair<HalvorineCore::Point, uint32_t>> ranges;
    /** The areas the default range asked range routers to be built for. */
    std::vector<HalvorineCore::Rect> rangeRouterAreas;

    protected:
    std::unique_ptr<CRouter> NewRangeRouter(const HalvorineCore::Rect& aArea) override
        {
        rangeRouterAreas.push_back(aArea);
        auto router = std::make_unique<TestRouter>(nullptr, m_drivingSideKnown);
        router->rangeSearch = true;
        router->extent = aArea;
        return router;
        }

    private:
    bool m_drivingSideKnown;
    };

} // namespace HalvorineTest
