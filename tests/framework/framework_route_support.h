// Test support for routes through whole frameworks: a framework over the Gothenburg map file with
// its route table, which shows its routing members to tests.
#pragma once

#include <memory>

#include "framework/framework_map_support.h"
#include "routing/location_match_param.h"
#include "support/osm_route_map.h"

namespace HalvorineTest {

class RouteFramework: public OpenFramework
    {
    public:
    HalvorineCore::LocationMatchParam& MatchParam() { return m_location_match_param; }
    /** Whether the navigator's worker has stored a route that the framework's thread has not yet taken over. */
    bool NewRouteWaiting() const { return m_new_route.load(); }
    };

/** A framework over the Gothenburg roads, as New makes one from the file; fails the test when it cannot be made. */
inline std::unique_ptr<RouteFramework> NewGothenburgFramework()
    {
    HalvorineCore::Framework::Param param;
    param.mapFileName = HalvorineCore::String(OsmRouteMapFile().c_str());
    auto framework = std::make_unique<RouteFramework>();
    const HalvorineCore::Result result = framework->Construct(param, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(result, HalvorineCore::KErrorNone);
    return result ? nullptr : std::move(framework);
    }

} // namespace HalvorineTest
