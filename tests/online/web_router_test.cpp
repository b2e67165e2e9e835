// The web router over the HTTP layer, against canned answers of a loopback server.
#include "routing/mapbox_router.h"

#include <chrono>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "framework/framework.h"
#include "online/tresk_test_support.h"
#include "render/map.h"
#include "routing/mapbox_answer.h"
#include "routing/route_param.h"
#include "routing/routing_view.h"
#include "support/result_of.h"
#include "support/test_files.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

void WriteFile(const std::string& aPath, const std::string& aText)
    {
    std::ofstream(aPath, std::ios::binary) << aText;
    }

} // namespace

TEST(WebRouterOnline, FetchesEachLegAndRefusesBadAnswers)
    {
    ASSERT_NE(TreskVm(), nullptr);
    const std::string folder = TemporaryDirectory("web_router");
    WriteFile(folder + "/ok.json", MapboxAnswer::KThreeTurns);
    WriteFile(folder + "/broken.json", std::string(MapboxAnswer::KThreeTurns).substr(0, 900));
    // Longer than any answer is let be: it is not read to the end, nor kept.
    WriteFile(folder + "/huge.json", "{\"code\":\"Ok\",\"pad\":\"" + std::string(MapboxRouter::KMaximumAnswerLength, 'x') + "\"}");
    LoopbackServer server(folder);
    ASSERT_NE(server.Port(), 0);

    RoutingView view(std::make_unique<TestDataBase>());
    MapboxRouter router(view.map, "pk.SECRET&more");
    RoutePointInternal start;
    RoutePointInternal end;
    end.point = Point(32000, 32000);

    router.SetServiceAddress(server.Url("/file/ok.json?at="));
    uint64_t cost = 0;
    router.CalculateRoute(start, end, false, &cost, nullptr);
    EXPECT_EQ(cost, 1235u);
    EXPECT_EQ(router.route.Segments().size(), 4u);
    int status = 0;
    const std::string asked = Framework::ReadFromUrl(server.Url("/last"), "", status);
    EXPECT_NE(asked.find("/directions/v5/mapbox/driving-traffic/0,0;"), std::string::npos) << asked;
    EXPECT_NE(asked.find("&access_token=pk.SECRET%26more"), std::string::npos) << asked;

    struct Case { const char* address; uint32_t result; };
    const Case cases[] =
        {
        { "/file/broken.json?at=", KErrorCorrupt },
        { "/file/huge.json?at=", KErrorCorrupt },
        { "/file/missing.json?at=", KErrorInternetIo },
        { "/status/500?at=", KErrorInternetIo },
        { "/close-early?at=", KErrorInternetIo },
        };
    for (const Case& c: cases)
        {
        router.SetServiceAddress(server.Url(c.address));
        EXPECT_EQ(ResultOf([&] { router.CalculateRoute(start, end, false, &cost, nullptr); }), c.result) << c.address;
        }

    // A service that stops answering fails the leg once the answer has stalled for the read time-out;
    // the service stalls until it stops, so any end within the bound is the time-out's, however busy the machine.
    router.readTimeout = 300;
    for (const char* address: { "/stall?at=", "/stall-body?at=" })
        {
        router.SetServiceAddress(server.Url(address));
        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(ResultOf([&] { router.CalculateRoute(start, end, false, &cost, nullptr); }), KErrorInternetIo) << address;
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(60)) << address;
        }
    }
