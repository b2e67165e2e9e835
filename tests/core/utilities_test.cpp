/*
 * Tests the CRC generator against known values and against zlib, including chaining one call's
 * result into the next. It tests the lenient base64 decoder on hand-made cases and on what the
 * coreutils base64 tool encodes, and it checks that the heap counters report the exported globals.
 */
#include "core/utilities.h"
#include "support/run_tool.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Encodes with coreutils' base64, an implementation independent of ours.
std::string CoreutilsBase64(const std::string& data)
    {
    return RunTool("base64", data);
    }

} // namespace

TEST(CRCGenerator, KnownValuesAndChaining)
    {
    CRCGenerator crc;
    // The first argument carries a previous CRC forward: "ab" and then "c" give the same value as
    // "abc", and a zero-length input returns the seed unchanged. 0xCBF43926 is the standard CRC-32
    // check value for "123456789".
    EXPECT_EQ(crc.Generate(0, Bytes("abc"), 3), 0x352441C2u);
    EXPECT_EQ(crc.Generate(0, Bytes("123456789"), 9), 0xCBF43926u);
    EXPECT_EQ(crc.Generate(crc.Generate(0, Bytes("ab"), 2), Bytes("c"), 1), 0x352441C2u);
    EXPECT_EQ(crc.Generate(0x12345678, nullptr, 0), 0x12345678u);
    }

TEST(CRCGenerator, AgreesWithZlib)
    {
    CRCGenerator crc;
    // A fixed seed makes every run use the same random bytes.
    std::mt19937 random(7);
    for (unsigned length: { 1u, 2u, 15u, 256u, 4099u })
        {
        std::string data(length, '\0');
        for (auto& c: data)
            c = char(random());
        EXPECT_EQ(crc.Generate(0, Bytes(data), length), crc32(0, Bytes(data), length)) << length;
        }
    }

TEST(DecodeBase64, Cases)
    {
    struct Case { const char* in; std::string want; };
    const Case cases[] =
        {
        { "YWJj", "abc" },
        { "YW\nJj", "abc" },
        { "YQ==", "a" },
        { "YQ=anything", "a" },
        { "YWI", "ab" },
        { "Y", "" },               // incomplete trailing bits are dropped
        { "", "" },
        { "\xff*YWJj", "abc" },    // bytes outside the alphabet are skipped
        };
    for (const auto& c: cases)
        {
        auto bytes = DecodeBase64(c.in);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.want) << c.in;
        }
    }

TEST(DecodeBase64, DecodesWhatCoreutilsEncodes)
    {
    std::mt19937 random(11);
    std::string data(10000, '\0');          // long input: the accumulator must not overflow
    for (auto& c: data)
        c = char(random());
    // Lengths 0 to 3 cover each padding form of the encoder: 1 byte ends in "==", 2 bytes in "=",
    // 3 bytes in none.
    for (size_t length: { size_t(0), size_t(1), size_t(2), size_t(3), size_t(100), data.size() })
        {
        std::string part = data.substr(0, length);
        auto decoded = DecodeBase64(CoreutilsBase64(part));   // line-wrapped at 76 columns
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), part) << length;
        }
    }

TEST(HeapCounters, ReadTheExportedCounters)
    {
    // Both counters must read zero before the test writes them.
    EXPECT_EQ(HeapSize(), 0);
    EXPECT_EQ(HeapMaxSize(), 0);
    g_allocated_bytes = 100;
    g_max_allocated_bytes = 300;
    EXPECT_EQ(HeapSize(), 100);
    EXPECT_EQ(HeapMaxSize(), 300);
    // Restored to zero so that later tests see the counters as this test found them.
    g_allocated_bytes = g_max_allocated_bytes = 0;
    }
