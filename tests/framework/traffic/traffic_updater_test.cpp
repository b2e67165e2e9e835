// The traffic updater without a worker: what Start refuses.
#include "framework/traffic/traffic_updater.h"

#include <gtest/gtest.h>

#include "framework/framework_route_support.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

TEST(TrafficUpdater, StartRefusesAnIntervalBelowOneSecond)
    {
    const std::unique_ptr<RouteFramework> framework = NewGothenburgFramework();
    ASSERT_NE(framework, nullptr);
    // The URL on port 1 is never fetched here: Start is refused, and the header calls run while
    // the updater is stopped.
    TrafficUpdater updater(*framework, "http://127.0.0.1:1/feed");
    for (const int interval: { 0, -1 })
        {
        // Zero and negative intervals both come back as KErrorInvalidParameter, and the updater
        // does not start.
        EXPECT_EQ(ResultOf([&] { updater.Start(interval); }), KErrorInvalidParameter) << interval;
        EXPECT_FALSE(updater.IsRunning()) << interval;
        }
    // Headers change nothing else while stopped.
    updater.SetHeader(nullptr, "x");
    updater.SetHeader("Authorization", "Bearer x");
    updater.SetHeader("Authorization", "");
    EXPECT_FALSE(updater.IsRunning());
    }
