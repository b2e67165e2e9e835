// Test support for the map server over HTTP: one loopback server for a suite, which serves the
// Gothenburg roads and the world map through the query handlers of frameworks over their map
// files, and canned replies that a test sets.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "framework/framework.h"
#include "online/map_server_support.h"
#include "online/tresk_test_support.h"
#include "support/http_server.h"

namespace HalvorineTest {

class MapServerSuite: public ::testing::Test
    {
    public:
    static void SetUpTestSuite()
        {
        TheServer = new LoopbackHttpServer(Answer);
        }
    static void TearDownTestSuite()
        {
        delete TheServer;
        TheServer = nullptr;
        delete TheWorld;
        TheWorld = nullptr;
        delete TheGothenburg;
        TheGothenburg = nullptr;
        }

    protected:
    void SetUp() override
        {
        ASSERT_NE(TreskVm(), nullptr) << "no Java VM";
        ASSERT_NE(TheServer->Port(), 0) << "the loopback server did not start";
        // Made in the first test, before any request: the map files go into folders named after it.
        if (!TheGothenburg)
            {
            std::lock_guard lock(TheMutex);
            TheGothenburg = NewMapFramework(OsmRouteMapFile()).release();
            TheWorld = NewMapFramework(WorldMapFile()).release();
            }
        ASSERT_NE(TheGothenburg, nullptr);
        ASSERT_NE(TheWorld, nullptr);
        }

    static std::string Url(const std::string& aPath) { return TheServer->Url(aPath); }
    /** The answer to requests for "/canned.hvm1" from now on. */
    static void SetCanned(const HttpAnswer& aAnswer)
        {
        std::lock_guard lock(TheMutex);
        TheCanned = aAnswer;
        }
    static void SetCannedPayload(const std::string& aPayload)
        {
        SetCanned(HttpAnswer { 200, { }, HalvorineCore::MapServerReply(std::vector<uint8_t>(aPayload.begin(), aPayload.end())) });
        }
    /** The last request the server read. */
    static HttpExchange Last()
        {
        std::lock_guard lock(TheMutex);
        return TheLast;
        }
    static unsigned Requests() { return TheServer->Requests(); }

    private:
    static HttpAnswer Answer(const HttpExchange& aExchange)
        {
        std::lock_guard lock(TheMutex);
        TheLast = aExchange;
        if (aExchange.path == "/gothenburg.hvm1")
            return HttpAnswer { 200, { }, TheGothenburg->HandleQuery(aExchange.query, aExchange.body) };
        if (aExchange.path == "/world.hvm1")
            return HttpAnswer { 200, { }, TheWorld->HandleQuery(aExchange.query, aExchange.body) };
        if (aExchange.path == "/canned.hvm1")
            return TheCanned;
        return HttpAnswer { 404, { }, "not found" };
        }

    static inline HalvorineCore::Framework* TheGothenburg = nullptr;
    static inline HalvorineCore::Framework* TheWorld = nullptr;
    static inline LoopbackHttpServer* TheServer = nullptr;
    static inline std::mutex TheMutex;
    static inline HttpAnswer TheCanned;
    static inline HttpExchange TheLast;
    };

} // namespace HalvorineTest
