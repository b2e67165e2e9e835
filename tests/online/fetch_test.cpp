/*
 * Tests reading from a URL, through the framework and through Tresk::Fetch, against the echo,
 * status and size endpoints of the TreskSuite server. An empty body sends a GET that accepts
 * octet-stream, a non-empty body is POSTed as octet-stream, and the HTTP status comes back through
 * the out parameter.
 */
#include "online/fetch.h"

#include <string>

#include <gtest/gtest.h>

#include "framework/framework.h"
#include "online/tresk_test_support.h"

using namespace HalvorineTest;

using UrlReading = TreskSuite;

TEST_F(UrlReading, ReadFromUrlGetsOrPostsAndReportsTheStatus)
    {
    int status = 0;
    const std::string got = HalvorineCore::Framework::ReadFromUrl(Url("/echo"), "", status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(got.substr(0, 4), "GET\n");
    EXPECT_NE(got.find("\naccept: application/octet-stream\n"), std::string::npos) << got;
    EXPECT_EQ(got.find("content-type"), std::string::npos) << got;

    // Built with an explicit length of 8 so the leading NUL does not end the string; the echo must
    // return every byte.
    const std::string body("\0binary\xFF", 8);
    const std::string posted = HalvorineCore::Framework::ReadFromUrl(Url("/echo"), body, status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(posted.substr(0, 5), "POST\n");
    EXPECT_NE(posted.find("\ncontent-type: application/octet-stream\n"), std::string::npos) << posted;
    EXPECT_EQ(posted.substr(posted.size() - body.size()), body);

    // A failure status is no error here: the body comes as it is.
    EXPECT_EQ(HalvorineCore::Framework::ReadFromUrl(Url("/status/503"), "", status), "status 503");
    EXPECT_EQ(status, 503);
    // With no server expected on port 1, the result is empty and the status is KStatusNotSent.
    EXPECT_EQ(HalvorineCore::Framework::ReadFromUrl("http://127.0.0.1:1/", "", status), "");
    EXPECT_EQ(status, Tresk::KStatusNotSent);
    }

TEST_F(UrlReading, StopsAtTheLengthItAccepts)
    {
    int status = 0;
    EXPECT_EQ(Tresk::Fetch(Url("/big/30000"), "", status, 30000).size(), 30000u);
    EXPECT_EQ(status, 200);
    // A 4000000-byte reply against a 30000-byte limit comes back shorter than the limit, while
    // exactly 30000 bytes fits.
    EXPECT_LT(Tresk::Fetch(Url("/big/4000000"), "", status, 30000).size(), 30000u);
    EXPECT_EQ(status, Tresk::KStatusTooLong);
    }
