// Test support for the HTTP layer: the process's Java VM handed to the layer, a loopback server
// for a whole suite, and a bounded wait for a response.
#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "online/loopback_server.h"
#include "online/tresk.h"
#include "support/java_vm.h"

namespace HalvorineTest {

/** The test VM, handed to the layer; null when it cannot be made. */
inline JavaVM* TreskVm()
    {
    JavaVM* vm = TestJavaVm();
    Tresk::Init(vm);
    return vm;
    }

/** Polls until the response is complete, for at most aSeconds; returns whether it completed. */
inline bool WaitFor(const Tresk::Response& aResponse, double aSeconds = 20)
    {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(aSeconds);
    while (!aResponse.IsComplete())
        {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    return true;
    }

/** A suite with a Java VM and one loopback server for all its tests. */
class TreskSuite: public ::testing::Test
    {
    public:
    static void SetUpTestSuite()
        {
        server = std::make_unique<LoopbackServer>();
        }
    static void TearDownTestSuite()
        {
        server.reset();
        }

    protected:
    void SetUp() override
        {
        ASSERT_NE(TreskVm(), nullptr) << "no Java VM";
        ASSERT_NE(server->Port(), 0) << "the loopback server did not start";
        }

    static std::string Url(const std::string& aPath) { return server->Url(aPath); }

    /** Sends the request and waits for its response. */
    static Tresk::Response Fetch(Tresk::Request aRequest)
        {
        Tresk::Response response = aRequest.Send();
        EXPECT_TRUE(WaitFor(response));
        return response;
        }

    static inline std::unique_ptr<LoopbackServer> server;
    };

} // namespace HalvorineTest
