#include "online/tresk.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include "online/tresk_test_support.h"
#include "support/run_tool.h"
#include "support/test_files.h"

using namespace HalvorineTest;

namespace {

using Tresk::Request;
using Tresk::Response;

/** The request headers the echo path reports, name to value. */
std::map<std::string, std::string> EchoedHeaders(const std::string& aBody)
    {
    std::map<std::string, std::string> headers;
    std::istringstream lines(aBody.substr(0, aBody.find("\n\n")));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line))
        if (const size_t colon = line.find(": "); colon != std::string::npos)
            headers[line.substr(0, colon)] = line.substr(colon + 2);
    return headers;
    }

std::string EchoedBody(const std::string& aBody)
    {
    const size_t end = aBody.find("\n\n");
    return end == std::string::npos ? std::string() : aBody.substr(end + 2);
    }

std::string Pattern(size_t aLength)
    {
    std::string bytes(aLength, '\0');
    for (size_t i = 0; i < aLength; i++)
        bytes[i] = char((i * 7 + i / 256) % 256);
    return bytes;
    }

} // namespace

using HttpLayer = TreskSuite;

TEST_F(HttpLayer, SendsHeadersLowerCasedOnceEachAndReadsReplyHeadersInAnyCase)
    {
    Request request(Url("/echo").c_str());
    request.AddHeader("X-Custom", "one");
    request.AddHeader("x-CUSTOM", "two");
    const Response response = Fetch(request);
    ASSERT_EQ(response.Status(), 200) << response.Body();
    EXPECT_EQ(response.Body().substr(0, 4), "GET\n");
    const auto sent = EchoedHeaders(response.Body());
    EXPECT_EQ(sent.at("x-custom"), "two");
    EXPECT_EQ(sent.at("user-agent"), "Tresk");

    EXPECT_EQ(response.Header("Content-Type"), "text/plain");
    EXPECT_EQ(&response.Header("CONTENT-TYPE"), &response.Header("content-type"));
    EXPECT_EQ(response.Header("X-Absent"), "");
    const std::string& twice = response.Header("x-twice");
    EXPECT_TRUE(twice == "first" || twice == "second") << twice;

    std::vector<std::string> names;
    response.ListHeaders([&names](const char* aName, const char*) { names.push_back(aName); return false; });
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_GE(names.size(), 4u);
    int calls = 0;
    response.ListHeaders([&calls](const char*, const char*) { calls++; return true; });
    EXPECT_EQ(calls, 1);
    response.ListHeaders(nullptr);
    }

// A body goes with PUT, POST and DELETE, whatever its length and however it is supplied; a GET
// sends none even when it has one.
TEST_F(HttpLayer, SendsBodiesWithTheMethodsThatCarryThem)
    {
    const std::string large = Pattern(25000);
    struct Case { const char* method; std::string body; unsigned piece; std::string sent; };
    const Case cases[] =
        {
        { "POST", "hello world", 0, "hello world" },
        { "PUT", large, 999, large },
        { "DELETE", "gone", 0, "gone" },
        { "POST", "", 1, "" },
        { "GET", "not sent", 0, "" },
        };
    for (const Case& c: cases)
        {
        Request request(Url("/echo").c_str());
        request.SetMethod(c.method);
        if (c.piece == 0)
            request.SetBody(c.body.data(), int(c.body.size()));
        else
            {
            // A reader that hands the body out in pieces smaller than the layer asks for.
            auto position = std::make_shared<size_t>(0);
            const std::string body = c.body;
            const unsigned piece = c.piece;
            request.SetBody([body, piece, position](void* aDestination, unsigned aMaximum) -> unsigned
                {
                const size_t n = std::min<size_t>({ piece, aMaximum, body.size() - *position });
                std::memcpy(aDestination, body.data() + *position, n);
                *position += n;
                return unsigned(n);
                });
            }
        const Response response = Fetch(request);
        ASSERT_EQ(response.Status(), 200) << c.method;
        EXPECT_EQ(response.Body().substr(0, response.Body().find('\n')), c.method);
        EXPECT_EQ(EchoedBody(response.Body()), c.sent) << c.method;
        }
    }

TEST_F(HttpLayer, ErrorStatusesCarryTheErrorBody)
    {
    for (int status: { 404, 500, 201 })
        {
        const Response response = Fetch(Request(Url("/status/" + std::to_string(status)).c_str()));
        EXPECT_EQ(response.Status(), status);
        EXPECT_EQ(response.Body(), "status " + std::to_string(status));
        EXPECT_EQ(response.Header("content-type"), "text/plain; charset=utf-8");
        }
    const Response missing = Fetch(Request(Url("/nothing/here").c_str()));
    EXPECT_EQ(missing.Status(), 404);
    EXPECT_EQ(missing.Body(), "not found");
    // A redirection is followed.
    const Response moved = Fetch(Request(Url("/redirect").c_str()));
    EXPECT_EQ(moved.Status(), 200);
    EXPECT_EQ(moved.Body().substr(0, 4), "GET\n");
    }

TEST_F(HttpLayer, LargeBodiesArriveWholeOrThroughTheWriterInChunks)
    {
    const size_t length = 5'000'000;
    const Response whole = Fetch(Request(Url("/big/" + std::to_string(length)).c_str()));
    ASSERT_EQ(whole.Status(), 200);
    EXPECT_TRUE(whole.Body() == Pattern(length));
    EXPECT_EQ(whole.Header("Content-Length"), std::to_string(length));

    Request request(Url("/big/" + std::to_string(length)).c_str());
    std::string written;
    unsigned largest = 0;
    request.SetResponseBodyWriter([&written, &largest](const void* aData, unsigned aLength)
        {
        written.append(static_cast<const char*>(aData), aLength);
        largest = std::max(largest, aLength);
        return aLength;
        });
    const Response chunked = Fetch(request);
    EXPECT_EQ(chunked.Status(), 200);
    EXPECT_TRUE(chunked.Body().empty());
    EXPECT_TRUE(written == Pattern(length));
    EXPECT_LE(largest, Tresk::KChunkSize);
    }

// The layer hands on the bytes as they came: a compressed reply is for its reader to inflate.
TEST_F(HttpLayer, CompressedRepliesComeAsSent)
    {
    const Response response = Fetch(Request(Url("/gzip").c_str()));
    ASSERT_EQ(response.Status(), 200);
    EXPECT_EQ(response.Header("content-encoding"), "gzip");
    z_stream stream { };
    ASSERT_EQ(inflateInit2(&stream, 16 + MAX_WBITS), Z_OK);
    std::string body = response.Body();
    char out[64];
    stream.next_in = reinterpret_cast<Bytef*>(body.data());
    stream.avail_in = uInt(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(out);
    stream.avail_out = sizeof out;
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(std::string(out, sizeof out - stream.avail_out), "hello gzip");
    inflateEnd(&stream);
    }

TEST_F(HttpLayer, FailuresCompleteWithNegativeStatuses)
    {
    // Bad addresses fail before any worker starts; so does everything without a VM.
    for (const char* url: { "not a url", "nope://host/", "" })
        {
        const Response response = Request(url).Send();
        EXPECT_TRUE(response.IsComplete()) << url;
        EXPECT_EQ(response.Status(), Tresk::KStatusNotSent) << url;
        }
    JavaVM* vm = Tresk::getVM();
    Tresk::PlatformInit(nullptr);
    const Response without = Request(Url("/echo").c_str()).Send();
    Tresk::PlatformInit(vm);
    EXPECT_TRUE(without.IsComplete());
    EXPECT_EQ(without.Status(), Tresk::KStatusNotSent);

    // Nothing listens on port 1; a server that closes early leaves what it sent.
    EXPECT_EQ(Fetch(Request("http://127.0.0.1:1/")).Status(), Tresk::KStatusNotSent);
    const Response early = Fetch(Request(Url("/close-early").c_str()));
    EXPECT_EQ(early.Status(), Tresk::KStatusReadFailed);
    EXPECT_EQ(early.Body(), "0123456789");
    }

// A server that stops answering holds a transfer, and the destruction of its response, no longer
// than the read time-out.
TEST_F(HttpLayer, AStalledServerTimesOut)
    {
    struct Case { const char* path; int status; const char* body; };
    const Case cases[] = { { "/stall", Tresk::KStatusSendFailed, "" }, { "/stall-body", Tresk::KStatusReadFailed, "0123456789" } };
    for (const Case& c: cases)
        {
        Request request(Url(c.path).c_str());
        request.SetReadTimeout(300);
        const auto start = std::chrono::steady_clock::now();
        const Response response = request.Send();
        // The server stalls until it stops: any end at all comes from the time-out, however busy the machine.
        ASSERT_TRUE(WaitFor(response, 60)) << c.path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << c.path;
        EXPECT_EQ(response.Status(), c.status) << c.path;
        EXPECT_EQ(response.Body(), c.body) << c.path;
        }

    // Dropped while waiting for a stalled body.
    Request request(Url("/stall-body").c_str());
    request.SetReadTimeout(300);
    auto response = std::make_unique<Response>(request.Send());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    response.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    }

TEST_F(HttpLayer, DroppingTheResponseStopsALargeTransfer)
    {
    const size_t length = 40'000'000;
    Request request(Url("/big/" + std::to_string(length)).c_str());
    std::atomic<size_t> written = 0;
    std::atomic<int> chunksAfterDrop = 0;
    std::atomic<bool> dropped = false;
    bool waited = false;
    request.SetResponseBodyWriter([&](const void*, unsigned aLength)
        {
        written += aLength;
        // The first chunk after the drop gives the dropping thread time to reach the response's destruction.
        if (waited)
            chunksAfterDrop++;
        else if (dropped)
            {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            waited = true;
            }
        return aLength;
        });
    auto response = std::make_unique<Response>(request.Send());
    while (written == 0 && !response->IsComplete())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    dropped = true;
    response.reset();
    EXPECT_EQ(chunksAfterDrop.load(), 0);
    EXPECT_LT(written.load(), length);

    // A writer that takes less than it is given ends the transfer too.
    Request refusing(Url("/big/" + std::to_string(length)).c_str());
    int calls = 0;
    refusing.SetResponseBodyWriter([&calls](const void*, unsigned) { calls++; return 0u; });
    const Response refused = Fetch(refusing);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(refused.Status(), 200);
    }

// A thread that the layer attached for a request is detached again; a thread attached before
// stays attached.
TEST_F(HttpLayer, LeavesCallersAsItFoundThem)
    {
    JavaVM* vm = Tresk::getVM();
    const auto attached = [vm]
        {
        void* env = nullptr;
        return vm->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK;
        };
    // The VM was made on this thread, which is attached as a Java thread is.
    ASSERT_TRUE(attached());
    const Response here = Fetch(Request(Url("/echo").c_str()));
    EXPECT_EQ(here.Status(), 200);
    EXPECT_TRUE(attached());

    bool afterSend = true;
    bool afterDestruction = true;
    int status = 0;
    std::thread native([&]
        {
            {
            Request request(Url("/echo").c_str());
            const Response response = request.Send();
            afterSend = attached();
            WaitFor(response);
            status = response.Status();
            }
        afterDestruction = attached();
        });
    native.join();
    EXPECT_EQ(status, 200);
    EXPECT_FALSE(afterSend);
    EXPECT_FALSE(afterDestruction);

    // getEnv attaches for good: detaching is its caller's.
    bool gotEnv = false;
    bool attachedAfter = false;
    std::thread([&]
        {
        gotEnv = Tresk::getEnv() != nullptr;
        attachedAfter = attached();
        vm->DetachCurrentThread();
        }).join();
    EXPECT_TRUE(gotEnv);
    EXPECT_TRUE(attachedAfter);
    }

// A URL in a Java exception's message is logged with its token and keys redacted.
TEST_F(HttpLayer, LogsNoTokens)
    {
    const std::string log = TemporaryDirectory("tresk_log") + "/stderr.txt";
    std::fflush(stderr);
    const int saved = dup(2);
    FILE* file = std::fopen(log.c_str(), "w");
    ASSERT_NE(file, nullptr);
    dup2(fileno(file), 2);
    const Response response = Request("api.example.com/v5/route?steps=true&access_token=pk.SECRET&key=KEYSECRET").Send();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(file);
    EXPECT_EQ(response.Status(), Tresk::KStatusNotSent);
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("steps=true&access_token=REDACTED&key=REDACTED"), std::string::npos) << text;
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
    }

TEST(HttpLayerText, LowerCasesAndRedacts)
    {
    EXPECT_EQ(Tresk::LowerCase("Content-TYPE \xC3\x84Z@["), "content-type \xC3\x84z@[");
    EXPECT_EQ(Tresk::LowerCase(nullptr), "");
    struct Case { const char* in; const char* out; };
    const Case cases[] =
        {
        { "https://h/p?access_token=abc", "https://h/p?access_token=REDACTED" },
        { "https://h/p?a=1&API_KEY=x%20y&b=2#f", "https://h/p?a=1&API_KEY=REDACTED&b=2#f" },
        { "no protocol: h/p?token=t1 and more", "no protocol: h/p?token=REDACTED and more" },
        { "https://h/p?keyless&monkey=1&x=token", "https://h/p?keyless&monkey=REDACTED&x=token" },
        { "https://h/p?access_token=", "https://h/p?access_token=REDACTED" },
        { "plain text?&=", "plain text?&=" },
        };
    for (const Case& c: cases)
        EXPECT_EQ(Tresk::RedactUrl(c.in), c.out) << c.in;
    }

// The first VM handed over stays; a null one does not count, so that a user that runs before
// the binding has its VM cannot shut the layer out of Java. Run in a fresh process, as the state
// is the process's.
TEST(HttpLayerInit, DISABLED_KeepsTheFirstVm)
    {
    int a = 0;
    int b = 0;
    JavaVM* first = reinterpret_cast<JavaVM*>(&a);
    ASSERT_EQ(Tresk::getVM(), nullptr);
    Tresk::Init(nullptr);
    Tresk::Init(first);
    Tresk::Init(reinterpret_cast<JavaVM*>(&b));
    EXPECT_EQ(Tresk::getVM(), first);
    Tresk::PlatformInit(nullptr);
    EXPECT_EQ(Tresk::getVM(), nullptr);
    }

TEST(HttpLayerInit, KeepsTheFirstVm)
    {
    int status = -1;
    // The child runs the one test whichever share of the program's tests this process runs.
    const std::string output = RunCommand("env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX -u GTEST_SHARD_STATUS_FILE /proc/" +
                                          std::to_string(getpid()) + "/exe --gtest_also_run_disabled_tests "
                                          "--gtest_filter=HttpLayerInit.DISABLED_KeepsTheFirstVm 2>&1", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    }
