#include "online/tresk.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "online/tresk_test_support.h"

using namespace HalvorineTest;

using HttpLayerThreads = TreskSuite;

// Requests sent from several threads at once, each polled from the thread that sent it, and the
// responses of some of them dropped before they complete.
TEST_F(HttpLayerThreads, ManyRequestsFromSeveralThreads)
    {
    constexpr int KThreads = 4;
    constexpr int KRequests = 6;
    std::vector<int> good(KThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < KThreads; t++)
        threads.emplace_back([t, &good]
            {
            for (int i = 0; i < KRequests; i++)
                {
                const std::string body = "thread " + std::to_string(t) + " request " + std::to_string(i);
                Tresk::Request request(Url("/echo").c_str());
                request.SetMethod("POST");
                // A loaded machine may take longer than the default half second to connect.
                request.SetTimeout(5000);
                request.SetBody(body.data(), int(body.size()));
                const Tresk::Response response = request.Send();
                Tresk::Request big(Url("/big/200000").c_str());
                // Dropped at once: it stops wherever it is.
                big.Send();
                if (WaitFor(response) && response.Status() == 200 && response.Body().size() > body.size() &&
                    response.Body().substr(response.Body().size() - body.size()) == body)
                    good[size_t(t)]++;
                }
            });
    for (std::thread& thread: threads)
        thread.join();
    for (int t = 0; t < KThreads; t++)
        EXPECT_EQ(good[size_t(t)], KRequests) << "thread " << t;
    }
