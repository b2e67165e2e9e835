// Traffic applied on another thread, as the traffic updater's worker applies it, while the
// application's thread deletes and remakes the navigator and reads the traffic.
#include "framework/framework.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "framework/framework_route_support.h"
#include "framework/traffic_test_support.h"
#include "routing/router_type.h"

using namespace HalvorineCore;
using namespace HalvorineTest;
using namespace HalvorineTest::GothenburgTraffic;

TEST(FrameworkTrafficThreads, NavigatorDeletedWhileAnotherThreadAppliesTraffic)
    {
    const std::unique_ptr<RouteFramework> framework = NewGothenburgFramework();
    ASSERT_NE(framework, nullptr);
    const std::string document = Datex2Document({ { "closed", KDatex2RoadClosed, { KMolinsgatanStretchStart, KMolinsgatanStretchEnd } },
                                                   { "slow", Datex2SpeedLimit(20), { KLandalagatanStart, KLandalagatanEnd } } });
    std::atomic<bool> done = false;
    std::atomic<int> updates = 0;
    std::atomic<int> failures = 0;
    std::thread worker([&]
        {
        while (!done.load())
            {
            const TrafficUpdateResult result = framework->UpdateTrafficFromDatex2(document);
            if (result.result || result.addedCount != 2)
                failures++;
            updates++;
            }
        });
    // Each change of the preferred router deletes the navigator that the worker makes and uses,
    // for a second at least and until the worker has applied the document five times, however
    // long that takes on a loaded machine (two minutes at the most, which only a hang would take).
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; updates.load() < 5 || std::chrono::steady_clock::now() - start < std::chrono::seconds(1); i++)
        {
        framework->SetPreferredRouterType(i % 2 ? RouterType::KAStar : RouterType::KDefault);
        framework->TrafficInfoSpeed(KLandalagatanStart.x, KLandalagatanStart.y, CoordType::KDegrees, 0);
        framework->TrafficInfoEnabled();
        if (std::chrono::steady_clock::now() - start > std::chrono::minutes(2))
            break;
        }
    done = true;
    worker.join();
    EXPECT_GE(updates.load(), 5);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(TrafficObjects(*framework).size(), 2u);
    }
