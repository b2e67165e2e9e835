/*
 * Checks the text ResultString gives for each range of result codes, how a build description
 * splits into version and build, and the WGS84 parameters of the shared geodesic object. XML codes
 * pack a parser code, a column and a line into one 32-bit value, while SQLite and system codes
 * carry their own numbers. Anything outside the known ranges reads as "unknown error code"
 * followed by the decimal value.
 */
#include "core/result.h"
#include "core/version.h"

#include <gtest/gtest.h>

#include <geodesic.h>

#include <cstring>

using namespace HalvorineCore;

TEST(ResultString, EngineCodes)
    {
    // Code 58 has a message even though it is reserved. KEngineResultCount, 77, is the first code
    // that reads as unknown.
    struct Case { uint32_t code; const char* want; };
    const Case cases[] =
        {
        { KErrorNone, "no error" },
        { KErrorGeneral, "general error" },
        { KErrorInvalidParameter, "invalid function parameter" },
        { KErrorInternetIo, "internet i/o error" },
        { KErrorProj4, "error in the PROJ.4 library other than overflow" },
        { 58, "reserved error code 58, never raised" },
        { KErrorNoRoadsNearStartOfRoute, "routing failed: no roads found near start of route" },
        { KErrorXmlFeatureUnsupported, "unsupported XML parser feature requested" },
        { KErrorExpressionVariableNotAllowed, "expression variable not allowed in current context" },
        { KErrorTrafficTooManyEvents, "traffic document holds more events than the limit allows" },
        { KEngineResultCount, "unknown error code 77" },
        };
    for (const auto& c: cases)
        EXPECT_EQ(ResultString(c.code), c.want) << c.code;
    EXPECT_EQ(Result(KErrorErrorMessage).ToString(), "error message");
    }

// A caller who meets any code of the engine's range reads what it is, not "unknown".
TEST(ResultString, EveryEngineCodeHasAMessage)
    {
    for (uint32_t code = 0; code < KEngineResultCount; code++)
        EXPECT_EQ(ResultString(code).find("unknown error code"), std::string::npos) << code;
    }

TEST(ResultString, XmlCodes)
    {
    struct Case { uint32_t code; const char* want; };
    const Case cases[] =
        {
        { 0x10000000 + (4 << 24) + (5 << 16) + 12, "XML error: invalid token at line 12, column 5" },
        { XmlResult(4, 12, 5), "XML error: invalid token at line 12, column 5" },
        { XmlResult(7, 70000, 300), "XML error: tag mismatch at line 4464, column 44" },
        { XmlResult(0, 1, 2), "XML error: semantic error (missing or unexpected element) or invalid expression at line 1, column 2" },
        { 0x2AFFFFFF, "XML error: can't change feature once parsing at line 65535, column 255" },
        { 0x2B000000, "unknown error code 721420288" },
        { 0x0FFFFFFF, "unknown error code 268435455" },
        };
    for (const auto& c: cases)
        EXPECT_EQ(ResultString(c.code), c.want) << std::hex << c.code;
    }

TEST(ResultString, SqliteAndSystemCodes)
    {
    EXPECT_EQ(ResultString(SqliteResult(5)), "SQLite error 5: database is locked");
    EXPECT_EQ(ResultString(SqliteResult(11)), "SQLite error 11: database disk image is malformed");
    // With bit 16 set, 0x30010005 and 0x40010002 are not taken as SQLite or system errors.
    EXPECT_EQ(ResultString(0x30010005), "unknown error code 805371909");
    EXPECT_EQ(ResultString(SystemResult(2)), std::string("System error 2: ") + std::strerror(2));
    EXPECT_EQ(ResultString(0x40010002), "unknown error code 1073807362");
    EXPECT_EQ(ResultString(0xFFFFFFFF), "unknown error code 4294967295");
    }

// The description is cut at the first '-' into version and build. Anything after a second '-' is
// dropped, and a missing or empty build gives an empty string.
TEST(Version, CutsTheBuildDescription)
    {
    struct Case { const char* description; const char* version; const char* build; };
    const Case cases[] =
        {
        { "2.3-17-g1a2b3c4", "2.3", "17" },
        { "2.3-17", "2.3", "17" },
        { "2.3", "2.3", "" },
        { "2.3-", "2.3", "" },
        { "", "", "" },
        };
    for (const auto& c: cases)
        {
        VersionAndBuild v(c.description);
        EXPECT_EQ(v.Version(), c.version) << c.description;
        EXPECT_EQ(v.Build(), c.build) << c.description;
        }
    std::string description = Description();
    // rfind from position 0 can only match at the start, so this checks that Description() begins
    // with the version, '-', the build and '-'.
    EXPECT_EQ(description.rfind(std::string(Version()) + "-" + Build() + "-", 0), 0u) << description;
    }

TEST(Wgs84Geodesic, IsTheWgs84Ellipsoid)
    {
    const geod_geodesic& g = Wgs84Geodesic();
    EXPECT_EQ(g.a, 6378137.0);
    // EXPECT_DOUBLE_EQ allows a few units in the last place, because 1/298.257223563 has no exact
    // binary form.
    EXPECT_DOUBLE_EQ(g.f, 1 / 298.257223563);
    // A published figure: one degree of longitude along the equator is 111,319.49 m.
    double distance, azi1, azi2;
    geod_inverse(&g, 0, 0, 0, 1, &distance, &azi1, &azi2);
    EXPECT_NEAR(distance, 111319.49, 0.01);
    }
