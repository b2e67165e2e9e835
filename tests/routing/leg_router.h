// Test support: a router whose every leg runs straight east or west from its start and then
// north or south to its end, with a cost the test chooses; it records the legs it was asked
// for, can fail chosen legs and can hold a calculation until the test lets it go.
#pragma once

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/result.h"
#include "geometry/path.h"
#include "routing/route.h"
#include "routing/route_param.h"
#include "routing/router.h"

namespace HalvorineTest {

/** Holds every thread that passes it until it is opened. */
class Gate
    {
    public:
    void Pass()
        {
        std::unique_lock lock(m_mutex);
        m_waiting++;
        m_condition.notify_all();
        m_condition.wait(lock, [this] { return m_open; });
        }
    /** Returns once aCount threads have come to the gate. */
    void AwaitWaiting(int aCount)
        {
        std::unique_lock lock(m_mutex);
        m_condition.wait(lock, [&] { return m_waiting >= aCount; });
        }
    void Open()
        {
            {
            const std::lock_guard lock(m_mutex);
            m_open = true;
            }
        m_condition.notify_all();
        }

    private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    int m_waiting = 0;
    bool m_open = false;
    };

class LegRouter: public HalvorineCore::Router::CRouter
    {
    public:
    struct Leg
        {
        HalvorineCore::RoutePointInternal start;
        HalvorineCore::RoutePointInternal end;
        bool nearestNode = false;
        };

    explicit LegRouter(std::shared_ptr<HalvorineCore::CMap> aMap): CRouter(std::move(aMap)) { SetProfileInternal(); }

    HalvorineCore::RouterType RouterType() const override { return type; }
    void CalculateRoute(const HalvorineCore::RoutePointInternal& aStart, const HalvorineCore::RoutePointInternal& aEnd, bool aNearestNode,
                        uint64_t* aCost, HalvorineCore::RouteCreationData* aData) override
        {
        if (aData)
            {
            *aData = HalvorineCore::RouteCreationData();
            aData->counters[0] = 1;
            aData->counters[3] = 7;
            }
        if (gate)
            gate->Pass();
        std::unique_lock lock(m_legMutex);
        m_legs.push_back(Leg { aStart, aEnd, aNearestNode });
        lock.unlock();
        if (failure)
            if (const uint32_t code = failure(aStart, aEnd))
                throw HalvorineCore::Result(code);
        m_leg = std::make_unique<Leg>(Leg { aStart, aEnd, aNearestNode });
        if (aCost)
            *aCost = cost ? cost(aStart, aEnd) : uint64_t(std::hypot(double(aEnd.point.x) - aStart.point.x, double(aEnd.point.y) - aStart.point.y));
        }
    void AppendRoute(HalvorineCore::Route& aRoute) override
        {
        HalvorineCore::OnCurveContour path;
        path.AppendPoint(m_leg->start.point);
        path.AppendPoint(HalvorineCore::Point(m_leg->end.point.x, m_leg->start.point.y));
        path.AppendPoint(m_leg->end.point);
        const double metres = (std::abs(double(m_leg->end.point.x) - m_leg->start.point.x) +
                               std::abs(double(m_leg->end.point.y) - m_leg->start.point.y)) / 32;
        const int32_t section = aRoute.Segments().empty() ? 0 : aRoute.Segments().back()->section + 1;
        aRoute.AppendSegment(std::make_shared<HalvorineCore::RouteSegment>(HalvorineCore::FeatureInfo(), HalvorineCore::String(),
                                                                            HalvorineCore::String(), HalvorineCore::String(), metres, metres,
                                                                            0, path, section, HalvorineCore::Turn(),
                                                                            HalvorineCore::String()));
        }
    void AppendRouteGeometry(HalvorineCore::Contour& aContour, std::vector<HalvorineCore::Router::TArcAndDirection>*,
                             const HalvorineCore::LRPoint* aLocationReference) override
        {
        aContour.AppendPoint(HalvorineCore::OutlinePoint(m_leg->start.point));
        aContour.AppendPoint(HalvorineCore::OutlinePoint(m_leg->end.point));
        locationReferences.push_back(aLocationReference);
        }
    void ClearRoute() override
        {
        m_leg.reset();
        clears++;
        }
    bool CanSetProfile() override { return canSetProfile; }
    void SetBuiltInProfile(unsigned aIndex) override { builtInProfiles.push_back(aIndex); }
    bool HandlesTrafficInfo() override { return true; }
    bool DrivingSideKnown() override { return drivingSideKnown; }
    HalvorineCore::Outline Range(HalvorineCore::Point aCentre, uint32_t aLimit) override
        {
        ranges.push_back(aLimit);
        return HalvorineCore::Outline(HalvorineCore::Rect(aCentre.x - 1, aCentre.y - 1, aCentre.x + 1, aCentre.y + 1));
        }

    /** The legs calculated so far; safe on any thread. */
    std::vector<Leg> Legs() const
        {
        const std::lock_guard lock(m_legMutex);
        return m_legs;
        }

    HalvorineCore::RouterType type = HalvorineCore::RouterType::KAStar;
    bool canSetProfile = true;
    bool drivingSideKnown = true;
    /** The cost of a leg; the straight-line distance in map units when empty. */
    std::function<uint64_t(const HalvorineCore::RoutePointInternal&, const HalvorineCore::RoutePointInternal&)> cost;
    /** A code to throw for a leg, or 0. */
    std::function<uint32_t(const HalvorineCore::RoutePointInternal&, const HalvorineCore::RoutePointInternal&)> failure;
    /** When set, every calculation waits at it. */
    Gate* gate = nullptr;
    std::vector<unsigned> builtInProfiles;
    std::vector<uint32_t> ranges;
    std::vector<const HalvorineCore::LRPoint*> locationReferences;
    int clears = 0;

    private:
    mutable std::mutex m_legMutex;
    std::vector<Leg> m_legs;
    std::unique_ptr<Leg> m_leg;
    };

} // namespace HalvorineTest
