// The traffic updater's worker against a loopback server started by each test: a gzip-compressed
// DATEX II feed applied at the interval to a framework over the Gothenburg roads, rounds that fail
// and keep the traffic, bodies and documents beyond the limits, and stops that do not wait for a
// transfer.
#include "framework/traffic/traffic_updater.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/framework_navigation_support.h"
#include "framework/framework_route_support.h"
#include "framework/traffic/datex2.h"
#include "framework/traffic_test_support.h"
#include "online/tresk_test_support.h"
#include "routing/route.h"
#include "routing/router_type.h"
#include "support/test_files.h"
#include "support/world_map_file.h"

using namespace HalvorineCore;
using namespace HalvorineTest;
using namespace HalvorineTest::GothenburgTraffic;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point aStart)
    {
    return std::chrono::duration<double>(Clock::now() - aStart).count();
    }

/**
Seconds that a step which waits for nothing long (a stop, a start, a round with a small document)
takes at the most on a loaded machine: far less than the transfer without end, the hour's interval
or the gibibytes of inflation that it must not wait for.
*/
constexpr double KPromptly = 30;

/** Polls the condition every 20 ms for at most a minute; whether it came true. */
bool Eventually(const std::function<bool()>& aCondition)
    {
    const Clock::time_point start = Clock::now();
    while (!aCondition())
        {
        if (SecondsSince(start) > 60)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    return true;
    }

/** An updater whose limits a test sets. */
class LimitedUpdater: public TrafficUpdater
    {
    public:
    LimitedUpdater(Framework& aFramework, const std::string& aUrl, size_t aMaxBody, size_t aMaxDocument): TrafficUpdater(aFramework, aUrl)
        {
        m_max_body_size = aMaxBody;
        m_max_document_size = aMaxDocument;
        }
    };

/** A feed of two events: Molinsgatan closed, Landalagatan at 20 km/h. */
std::string TwoEventFeed()
    {
    return Datex2Document({ { "closed", KDatex2RoadClosed, { KMolinsgatanStretchStart, KMolinsgatanStretchEnd } },
                            { "slow", Datex2SpeedLimit(20), { KLandalagatanStart, KLandalagatanEnd } } });
    }

} // namespace

class TrafficUpdaterThreads: public ::testing::Test
    {
    protected:
    void SetUp() override
        {
        ASSERT_NE(TreskVm(), nullptr) << "no Java VM";
        folder = TemporaryDirectory("traffic_feed");
        server = std::make_unique<LoopbackServer>(folder, 120);
        ASSERT_NE(server->Port(), 0) << "the loopback server did not start";
        framework = NewGothenburgFramework();
        ASSERT_NE(framework, nullptr);
        }

    /** Serves the bytes under /file/aName; replaced whole, so that the server never reads half a file. */
    void Serve(const std::string& aName, const std::string& aBytes)
        {
        const std::string path = folder + "/" + aName;
        std::ofstream(path + ".part", std::ios::binary) << aBytes;
        std::filesystem::rename(path + ".part", path);
        }

    size_t TrafficCount() { return TrafficObjects(*framework).size(); }
    /** The speed on the closed stretch of the feed, which the route server answers under its own lock at any time. */
    double MolinsgatanSpeed()
        {
        return framework->TrafficInfoSpeed(KMolinsgatanStretchMiddle.x, KMolinsgatanStretchMiddle.y, CoordType::KDegrees, 0x20000000);
        }

    std::string folder;
    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<RouteFramework> framework;
    };

TEST_F(TrafficUpdaterThreads, AppliesAGzipFeedAtTheInterval)
    {
    Serve("feed.xml", Gzip(TwoEventFeed()));
    TrafficUpdater updater(*framework, server->Url("/file/feed.xml"));
    updater.Start(1);
    EXPECT_TRUE(updater.IsRunning());
    ASSERT_TRUE(Eventually([&] { return MolinsgatanSpeed() == 0; }));

    // The next round, a second later, takes the new document; a plain body is taken as it is.
    Serve("feed.xml", Datex2Document({ { "slow", Datex2SpeedLimit(20), { KLandalagatanStart, KLandalagatanEnd } } }));
    ASSERT_TRUE(Eventually([&] { return MolinsgatanSpeed() == 255; }));
    updater.Stop();
    EXPECT_FALSE(updater.IsRunning());
    // What was applied stays after the stop.
    EXPECT_EQ(TrafficCount(), 1u);
    }

TEST_F(TrafficUpdaterThreads, AFailedRoundKeepsTheTraffic)
    {
    uint64_t id = 0;
    ASSERT_EQ(framework->AddLineSpeedLimit(id, MolinsgatanStretch(), 20, 0), KErrorNone);
    TrafficUpdater updater(*framework, server->Url("/file/missing.xml?round"));
    updater.Start(1);
    // The server notes each request; two rounds have gone when it has seen the second.
    int status = 0;
    ASSERT_TRUE(Eventually([&] { return Framework::ReadFromUrl(server->Url("/last"), std::string(), status) == "/file/missing.xml?round"; }));
    EXPECT_EQ(updater.FetchAndApplyTraffic(), KErrorInternetIo);
    EXPECT_EQ(TrafficCount(), 1u);
    EXPECT_EQ(framework->TrafficInfoSpeed(KMolinsgatanStretchMiddle.x, KMolinsgatanStretchMiddle.y, CoordType::KDegrees, 0x20000000), 20);
    }

TEST_F(TrafficUpdaterThreads, WhatEachRoundComesTo)
    {
    const std::string feed = Gzip(TwoEventFeed());
    Serve("feed.gz", feed);
    Serve("one-byte", std::string("\x1f", 1));
    Serve("magic-only", std::string("\x1f\x8b", 2));
    Serve("truncated.gz", feed.substr(0, feed.size() - 12));
    Serve("garbage.gz", std::string("\x1f\x8b\x08\x00garbage garbage garbage", 27));
    // Four gibibytes of zeros in four mebibytes.
    Serve("bomb.gz", GzipOfZeros(4096));

    const size_t KDefault = OpenLR::KMaxDatex2DocumentSize;
    struct Case { const char* what; std::string url; size_t maxBody; Result want; size_t maxDocument = KDefault; };
    const Case cases[] = {
        { "gzip feed", server->Url("/file/feed.gz"), KDefault, KErrorNone },
        { "one byte, passed on as it is", server->Url("/file/one-byte"), KDefault, KErrorNone },
        { "gzip magic alone", server->Url("/file/magic-only"), KDefault, KErrorCorrupt },
        { "truncated gzip", server->Url("/file/truncated.gz"), KDefault, KErrorCorrupt },
        { "damaged gzip", server->Url("/file/garbage.gz"), KDefault, KErrorCorrupt },
        // Inflated no further than the limit, kept low for speed here.
        { "gzip bomb", server->Url("/file/bomb.gz"), KDefault, KErrorOverflow, 4 << 20 },
        { "body beyond the limit", server->Url("/big/3000000"), 1 << 20, KErrorOverflow },
        { "not found", server->Url("/status/404"), KDefault, KErrorInternetIo },
        { "server error", server->Url("/status/500"), KDefault, KErrorInternetIo },
        { "no server", "http://127.0.0.1:1/feed", KDefault, KErrorInternetIo },
    };
    for (const Case& c: cases)
        {
        LimitedUpdater updater(*framework, c.url, c.maxBody, c.maxDocument);
        // A fetch applies only while the updater runs; an hour's interval leaves the worker waiting after its first round.
        updater.Start(3600);
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(updater.FetchAndApplyTraffic(), c.want) << c.what;
        EXPECT_LT(SecondsSince(start), KPromptly) << c.what;
        updater.Stop();
        }
    EXPECT_EQ(TrafficCount(), 2u);
    }

TEST_F(TrafficUpdaterThreads, StopsWithoutWaitingForATransfer)
    {
    // A transfer without end, under way when the stop comes: the server has had the request.
    LimitedUpdater endless(*framework, server->Url("/trickle?stop"), std::numeric_limits<size_t>::max(), OpenLR::KMaxDatex2DocumentSize);
    endless.Start(1);
    int status = 0;
    ASSERT_TRUE(Eventually([&] { return Framework::ReadFromUrl(server->Url("/last"), std::string(), status) == "/trickle?stop"; }));
    Clock::time_point start = Clock::now();
    endless.Stop();
    EXPECT_LT(SecondsSince(start), KPromptly);
    EXPECT_FALSE(endless.IsRunning());

    // A stop during the wait.
    Serve("feed.xml", Gzip(TwoEventFeed()));
    TrafficUpdater waiting(*framework, server->Url("/file/feed.xml"));
    waiting.Start(3600);
    ASSERT_TRUE(Eventually([&] { return MolinsgatanSpeed() == 0; }));
    start = Clock::now();
    waiting.Stop();
    EXPECT_LT(SecondsSince(start), KPromptly);

    // The updater starts again after a stop, and a second Start changes only the interval.
    framework->ClearTrafficInfo();
    waiting.Start(3600);
    ASSERT_TRUE(Eventually([&] { return MolinsgatanSpeed() == 0; }));
    start = Clock::now();
    waiting.Start(1);
    EXPECT_LT(SecondsSince(start), KPromptly);
    EXPECT_TRUE(waiting.IsRunning());
    }

TEST_F(TrafficUpdaterThreads, ANewHeaderFetchesAtOnce)
    {
    Serve("feed.xml", Gzip(TwoEventFeed()));
    TrafficUpdater updater(*framework, server->Url("/file/feed.xml"));
    updater.Start(3600);
    ASSERT_TRUE(Eventually([&] { return MolinsgatanSpeed() == 0; }));
    ASSERT_EQ(framework->ClearTrafficInfo(), KErrorNone);
    ASSERT_EQ(MolinsgatanSpeed(), 255);
    // Only a new round, long before the hour is up, brings the traffic back.
    updater.SetHeader("Authorization", "Bearer test");
    EXPECT_TRUE(updater.IsRunning());
    EXPECT_TRUE(Eventually([&] { return MolinsgatanSpeed() == 0; }));
    updater.Stop();
    EXPECT_EQ(TrafficCount(), 2u);
    }

TEST_F(TrafficUpdaterThreads, NavigatorReplacedWhileTheWorkerApplies)
    {
    Serve("feed.xml", TwoEventFeed());
    {
    TrafficUpdater updater(*framework, server->Url("/file/feed.xml"));
    updater.Start(1);
    // The application's thread deletes and uses the navigator over and over while the worker makes and uses it.
    const Clock::time_point start = Clock::now();
    for (int i = 0; SecondsSince(start) < 2.5; i++)
        {
        framework->SetPreferredRouterType(i % 2 ? RouterType::KAStar : RouterType::KDefault);
        framework->TrafficInfoSpeed(KLandalagatanStart.x, KLandalagatanStart.y, CoordType::KDegrees, 0);
        // Calls that only read the navigator, or change a setting it holds, meet the worker's too.
        framework->SetMetricUnits(i % 2 == 0);
        EXPECT_FALSE(framework->Navigating());
        EXPECT_EQ(framework->Route(), nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    // Destroying a running updater waits for its worker.
    }
    const size_t count = TrafficCount();
    EXPECT_LE(count, 2u);
    }

// The application's thread navigates, routes with new navigators, loads and unloads a map and
// searches the in-memory map while the worker matches and applies the feed, and while another
// thread applies a document too: neither may read what the application's thread changes (its
// maps' extents and layer lists, its file streams, its view) nor change what that thread reads.
TEST_F(TrafficUpdaterThreads, TheOwnerNavigatesRoutesAndLoadsMapsWhileTheWorkerApplies)
    {
    // Each event's points are matched with a search of the maps, and each event routed.
    std::vector<Datex2Record> records;
    for (int i = 0; i < 2; i++)
        {
        records.push_back({ "closed" + std::to_string(i), KDatex2RoadClosed, { KMolinsgatanStretchStart, KMolinsgatanStretchEnd } });
        records.push_back({ "slow" + std::to_string(i), Datex2SpeedLimit(20), { KLandalagatanStart, KLandalagatanEnd } });
        }
    const std::string feed = Datex2Document(records);
    Serve("feed.xml", feed);
    // A second map, without routing data, that the owner loads and unloads.
    const String world(WorldMapFile().c_str());
    TrafficUpdater updater(*framework, server->Url("/file/feed.xml"));
    updater.Start(1);
    std::atomic<bool> done = false;
    std::atomic<int> applied = 0;
    std::thread caller([&]
        {
        while (!done.load())
            if (framework->UpdateTrafficFromDatex2(feed).addedCount == 4)
                applied++;
        });

    const Clock::time_point start = Clock::now();
    uint32_t loaded = 0;
    std::shared_ptr<Route> route;
    for (int i = 0; (SecondsSince(start) < 2 || applied.load() < 1) && SecondsSince(start) < 60; i++)
        {
        if (i % 4 == 0)
            {
            // A change of router deletes the navigator; the route makes a new one over a copy of the maps.
            framework->SetPreferredRouterType(i % 8 ? RouterType::KAStar : RouterType::KDefault);
            ASSERT_EQ(framework->StartNavigation(InDegrees({ KLandalagatanStart, KLandalagatanEnd })), KErrorNone);
            route = framework->Route();
            ASSERT_NE(route, nullptr);
            }
        // Fixes along the route move the route display, which changes the in-memory map.
        for (int j = 0; j < 5; j++)
            {
            NavigationData fix;
            fix.validity = NavigationData::KTimeValid | NavigationData::KPositionValid;
            fix.time = 1000 + i * 5 + j;
            fix.position = RoutePointInDegrees(*framework, *route, 0.1 + 0.15 * j);
            EXPECT_EQ(framework->Navigate(fix), KErrorNone);
            }
        if (loaded)
            {
            EXPECT_EQ(framework->UnloadMapByHandle(loaded), KErrorNone);
            loaded = 0;
            }
        else
            {
            ASSERT_EQ(framework->LoadMap(world, nullptr, FilePolicy::KCached), KErrorNone);
            loaded = framework->LastMapHandle();
            }
        // Never more than one document's events: two updates do not mix.
        EXPECT_LE(TrafficObjects(*framework).size(), 4u);
        }
    done = true;
    caller.join();
    updater.Stop();
    EXPECT_GE(applied.load(), 1);
    EXPECT_EQ(TrafficCount(), 4u);
    }
