#include "routing/route_profile.h"

#include <gtest/gtest.h>

#include "core/stream.h"
#include "support/random_bytes.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

TEST(RouteProfile, KeepsTheBytesItWasReadFrom)
    {
    for (size_t size: { size_t(0), size_t(1), size_t(4096), size_t(10000) })
        {
        const std::vector<uint8_t> bytes = RandomBytes(size, unsigned(size));
        MemoryInputStream memory(bytes.data(), int64_t(bytes.size()));
        EXPECT_EQ(RouteProfile(memory).SerializedForm(), bytes) << size;
        UnknownLengthStream chunked(bytes, 7);
        EXPECT_EQ(RouteProfile(chunked).SerializedForm(), bytes) << size;
        }
    // What is left of a stream after its position.
    const std::vector<uint8_t> bytes { 1, 2, 3, 4, 5 };
    MemoryInputStream stream(bytes.data(), int64_t(bytes.size()));
    stream.Skip(2);
    const RouteProfile profile(stream);
    EXPECT_EQ(profile.SerializedForm(), (std::vector<uint8_t> { 3, 4, 5 }));
    EXPECT_EQ(profile, RouteProfile(profile));
    }
