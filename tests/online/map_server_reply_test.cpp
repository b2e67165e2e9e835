/*
 * Tests the map server's reply format and its writer. A success reply is the payload length as a
 * varint followed by a zlib stream. It is checked against zlib's own compress and uncompress and
 * read back with MapServerPayload. Error replies begin with a fixed marker, and damaged replies
 * must fail with a specific code. MapServerReplyWriter must stop at its byte, object, arena and
 * deadline limits.
 */
#include "online/map_server_reply.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "core/stream.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "support/result_of.h"
#include "support/test_database.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** A varint as the protocol writes it. */
std::string Varint(uint64_t aValue)
    {
    // Encoded by the stream's own WriteUint, so the test cases build lengths exactly as a reader
    // expects them.
    MemoryOutputStream out;
    out.WriteUint(aValue);
    return std::string(out.Data().begin(), out.Data().end());
    }

/** zlib's own compression of the bytes, made apart from the writer under test. */
std::string Deflated(const std::string& aBytes)
    {
    // compressBound gives the largest size compress may need; the string is then cut to the size
    // it actually wrote.
    uLongf length = compressBound(uLong(aBytes.size()));
    std::string out(length, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(aBytes.data()), uLong(aBytes.size())), Z_OK);
    out.resize(length);
    return out;
    }

} // namespace

TEST(MapServerReply, SuccessRepliesCarryTheirLengthAndInflateToIt)
    {
    // The payloads cover empty, one byte, a long run, and bytes including NUL and high values.
    for (const std::string& payload: { std::string(), std::string("x"), std::string(100000, 'a'), std::string("\0\xFF\x80", 3) })
        {
        const std::string reply = MapServerReply(std::vector<uint8_t>(payload.begin(), payload.end()));
        MemoryInputStream in(reinterpret_cast<const uint8_t*>(reply.data()), int64_t(reply.size()));
        EXPECT_EQ(in.ReadUint(), payload.size());
        // The rest is a zlib stream that zlib itself inflates to the payload.
        std::string inflated(payload.size() + 1, '\0');
        // The buffer is one byte larger than the payload, so a stream that inflated to more would
        // show a longer length.
        uLongf length = uLongf(inflated.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length, reinterpret_cast<const Bytef*>(reply.data()) + in.Position(),
                             uLong(reply.size() - size_t(in.Position()))), Z_OK);
        EXPECT_EQ(inflated.substr(0, length), payload);
        const std::vector<uint8_t> back = MapServerPayload(reply);
        EXPECT_EQ(std::string(back.begin(), back.end()), payload);
        }
    }

TEST(MapServerReply, ErrorRepliesStartWithTheMarker)
    {
    const std::string reply = MapServerErrorReply(Result(KErrorInvalidParameter), "no 'type' parameter");
    EXPECT_EQ(reply.substr(0, 5), std::string("\xFF\xFF\xFF\xFF\x0F"));
    EXPECT_EQ(reply.substr(5), std::string("\x0F\x13no 'type' parameter"));
    // Reading an error reply as a payload fails with KErrorGeneral.
    EXPECT_EQ(ResultOf([&] { MapServerPayload(reply); }), KErrorGeneral);
    }

TEST(MapServerReply, DamagedRepliesFailBeforeTheyAllocate)
    {
    const std::string hello = Deflated("hello");
    const std::string big = Deflated(std::string(5000, 'z'));
    struct Case { const char* what; std::string reply; uint32_t want; };
    // Each case gives the code MapServerPayload must raise; the length varint is checked before
    // any inflation.
    const Case cases[] = {
        { "empty", "", KErrorCorrupt },
        { "length cut short", "\x80\x80", KErrorCorrupt },
        { "length of six bytes", std::string("\x85\x80\x80\x80\x80\x00", 6) + hello, KErrorCorrupt },
        { "first non-length", Varint(0xFFFFFFF8) + hello, KErrorGeneral },
        { "beyond the largest payload", Varint(KMaxMapServerPayload + 1) + std::string(400000, '\0'), KErrorOverflow },
        // 0xFFFFFFF7 bytes from a few compressed bytes: more than deflate can give, refused before any allocation.
        { "more than the bytes can inflate to", Varint(200000000) + hello, KErrorGeneral },
        { "inflates to fewer", Varint(6) + hello, KErrorGeneral },
        { "inflates to more", Varint(4) + hello, KErrorGeneral },
        { "damaged stream", Varint(5) + hello.substr(0, 2) + "\xFF\xFF\xFF" + hello.substr(5), KErrorGeneral },
        { "stream cut short", Varint(5000) + big.substr(0, big.size() / 2), KErrorGeneral },
        { "no stream", Varint(5), KErrorGeneral },
        { "not zlib", Varint(5) + "hello", KErrorGeneral },
    };
    for (const Case& c: cases)
        EXPECT_EQ(ResultOf([&] { MapServerPayload(c.reply); }), c.want) << c.what;
    // A length that matches the stream reads back exactly.
    const std::vector<uint8_t> exact = MapServerPayload(Varint(5) + hello);
    EXPECT_EQ(std::string(exact.begin(), exact.end()), "hello");
    }

// A handler stops before its reply passes what a client takes: in bytes, in objects, in the arena
// that holds the objects read for it, and in time.
TEST(MapServerReplyWriter, StopsAtEachLimit)
    {
    const auto object = NewObject(MapObjectType::KLine, "road", 7, { Point(0, 0), Point(10, 10) });
    MemoryOutputStream one;
    object->WriteInMapCoords(one);
    const size_t size = one.Data().size();

    // maxBytes and maxObjects are the writer's limits. arenaBlocks is the number of 1 MiB blocks
    // preallocated in the arena. late puts the deadline in the past. written is how many whole
    // objects must be in the data.
    struct Case { const char* what; size_t maxBytes; size_t maxObjects; unsigned arenaBlocks; bool late; size_t written; uint32_t code; const char* message; };
    const Case cases[] = {
        { "within every limit", 3 * size, 3, 0, false, 3, KErrorNone, "" },
        { "one byte short", 3 * size - 1, 3, 0, false, 2, KErrorOverflow, "reply too large" },
        { "one object too many", 100 * size, 2, 0, false, 2, KErrorOverflow, "reply too large" },
        { "an arena of a full MiB", (size_t(1) << 20) + 3 * size, 10, 1, false, 3, KErrorNone, "" },
        { "an arena past the limit", (size_t(1) << 20) + 2 * size, 10, 2, false, 0, KErrorOverflow, "reply too large" },
        { "past the deadline", 100 * size, 10, 0, true, 0, KErrorInterrupted, "query took too long" },
    };
    for (const Case& c: cases)
        {
        std::string message;
        MapServerReplyWriter writer(message, c.maxBytes, c.maxObjects);
        const auto arena = std::make_shared<MapObjectArena>();
        for (unsigned i = 0; i < c.arenaBlocks; i++)
            arena->Allocate(size_t(1) << 20);
        writer.SetArena(arena);
        if (c.late)
            writer.SetDeadline(std::chrono::steady_clock::now() - std::chrono::seconds(1));
        const uint32_t result = ResultOf([&] { for (int i = 0; i < 3; i++) writer.WriteObject(*object); });
        EXPECT_EQ(result, c.code) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
        // An object cut by the byte limit leaves part of itself: the reply is refused whole.
        EXPECT_LE(writer.Data().size(), c.maxBytes) << c.what;
        // Together, these bounds allow exactly `written` whole objects plus less than one more
        // object's bytes.
        EXPECT_GE(writer.Data().size(), c.written * size) << c.what;
        EXPECT_LT(writer.Data().size(), (c.written + 1) * size) << c.what;
        }
    }
