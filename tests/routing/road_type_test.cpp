/*
 * Tests the road type record and the helpers around it. TExtendedRoadType is built from a road's
 * route word and string attributes; the tests check its weight index, its vehicle limits, and its
 * stored form, both round trip and older versions. TRoadTypeSet is shown pairing each added route
 * info with its reverse. ForbiddenByOtherAccessFlag is checked against truck dimensions, both on a
 * road object and by id through a database. The degree-square helpers are checked for their names,
 * corners and numbers, and for rejecting bad input.
 */
#include "routing/road_type.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/stream.h"
#include "mapdata/database/map_metadata.h"
#include "routing/route_profile.h"
#include "support/result_of.h"
#include "support/test_database.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineCore::Router;
using HalvorineTest::NewObject;
using HalvorineTest::ResultOf;

namespace {

// ORs extra bits into the route word of the given feature type.
FeatureInfo RouteWord(unsigned aType, uint32_t aExtraBits = 0)
    {
    return FeatureInfo::FromWord(FeatureInfo(FeatureType(aType)).Word() | aExtraBits);
    }

// A road of the route type with attributes given as key, value pairs.
std::unique_ptr<CBasicMapObject> RoadWith(FeatureInfo aInfo, std::vector<std::pair<const char*, const char*>> aAttributes)
    {
    // The geometry and name are fixed; only the feature info and attributes vary between tests.
    auto road = NewObject(MapObjectType::KLine, "road", 1, { Point(0, 0), Point(100, 0) }, "Main Street");
    road->SetFeatureInfo(aInfo);
    for (const auto& [key, value]: aAttributes)
        road->SetStringAttribute(String(key), String(value));
    return road;
    }

// Every truck carries the same access flags; height, weight and hazMat default to none, so only
// the limits given can be broken.
VehicleType Truck(double aHeight, double aWeight = 0, bool aHazMat = false)
    {
    VehicleType truck;
    truck.accessFlags = 0xA4000000;
    truck.height = aHeight;
    truck.weight = aWeight;
    truck.hazMat = aHazMat;
    return truck;
    }

/** A database of one road that it finds by id. */
class ByIdDataBase: public HalvorineTest::TestDataBase
    {
    public:
    // Returns a copy only when the id matches; with no road or another id it returns nullptr, and
    // the error from Copy is not checked.
    std::unique_ptr<MapObject> LoadObjectById(uint64_t aId) override
        {
        Result error = KErrorNone;
        return road && road->Id() == aId ? road->Copy(error) : nullptr;
        }

    // Public so a test can set the one road directly.
    std::unique_ptr<CBasicMapObject> road;
    };

} // namespace

TEST(TExtendedRoadType, TakesCustomRoadTypesAndTheLimitsOfRoadsWithOtherAccessRules)
    {
    const uint32_t other = FeatureInfo::KOtherAccessRestrictedFlag;
    // A custom route type of 5 with the toll flag gives the weight index expected here; it differs
    // from the plain route type.
    const TExtendedRoadType custom(*RoadWith(RouteWord(10, FeatureInfo::KTollFlag), { { "_custom_route_type", "5" } }));
    EXPECT_EQ(custom.WeightIndex(), 37u + 512);
    // Custom types of 32 and -1 are not taken, and the index falls back to route type 10.
    EXPECT_EQ(TExtendedRoadType(*RoadWith(RouteWord(10), { { "_custom_route_type", "32" } })).WeightIndex(), 10u);
    EXPECT_EQ(TExtendedRoadType(*RoadWith(RouteWord(10), { { "_custom_route_type", "-1" } })).WeightIndex(), 10u);
    // The extra route-word bit adds 128 to route type 4's index.
    EXPECT_EQ(TExtendedRoadType(*RoadWith(RouteWord(4, 0x1000000), { })).WeightIndex(), 4u + 128);
    // A feature type of 500 gives index 0.
    EXPECT_EQ(TExtendedRoadType(*RoadWith(FeatureInfo(FeatureType(500)), { })).WeightIndex(), 0u);

    // Without the other-access flag the limits are not read, so maxWeight stays 0.
    EXPECT_EQ(TExtendedRoadType(*RoadWith(RouteWord(10), { { "_maxweight", "7.5" } })).maxWeight, 0);
    struct Case { std::vector<std::pair<const char*, const char*>> attributes; float height; float width; float weight; bool hazMat; };
    // The physical height wins over the plain one, and applies alone too. Width, weight and "no"
    // for hazardous materials are all read, while "_w" is not. A negative weight, "yes", and a key
    // without the underscore leave every limit at none.
    const Case cases[] =
        {
        { { { "_maxheight", "4" }, { "_maxheight:physical", "3.8" } }, 3.8f, 0, 0, false },
        { { { "_maxheight:physical", "3.8" } }, 3.8f, 0, 0, false },
        { { { "_maxwidth", "2.5" }, { "_w", "3" }, { "_maxweight", "7.5" }, { "_hazmat", "no" } }, 0, 2.5f, 7.5f, true },
        { { { "_maxweight", "-3" }, { "_hazmat", "yes" }, { "maxheight", "2" } }, 0, 0, 0, false }
        };
    for (const Case& c: cases)
        {
        const TExtendedRoadType type(*RoadWith(RouteWord(10, other), c.attributes));
        EXPECT_FLOAT_EQ(type.maxHeight, c.height);
        EXPECT_FLOAT_EQ(type.maxWidth, c.width);
        EXPECT_FLOAT_EQ(type.maxWeight, c.weight);
        EXPECT_EQ(type.HazMatForbidden(), c.hazMat);
        }
    }

TEST(TExtendedRoadType, StoredFormRoundTripsAndReadsOlderVersions)
    {
    TExtendedRoadType type(RouteWord(10, FeatureInfo::KOneWayFlag));
    type.reverseIndex = 7;
    type.maxHeight = 3.5f;
    // The flags hold two flag bits and 40 shifted left by 2, which the read record is expected to
    // give back as weight index 40.
    type.flags = TExtendedRoadType::KHazMatForbiddenFlag | TExtendedRoadType::KCustomRoadTypeFlag | (40 << 2);
    for (bool withReverse: { false, true })
        {
        MemoryOutputStream out;
        // The reverse index is stored only when withReverse is set; otherwise it reads back as 0
        // and the records still compare equal.
        type.WriteSerialized(out, withReverse);
        MemoryInputStream in(out.Data().data(), int64_t(out.Data().size()));
        const TExtendedRoadType read(in, withReverse, DataVersion(8, 4));
        EXPECT_EQ(read, type);
        EXPECT_EQ(read.reverseIndex, withReverse ? 7u : 0u);
        EXPECT_EQ(read.WeightIndex(), 40u);
        }
    // A record cut short fails rather than reading its missing flags as none.
    MemoryOutputStream whole;
    type.WriteSerialized(whole, false);
    // Drops the last byte of a record written without its reverse index.
    const std::vector<uint8_t> cut(whole.Data().begin(), whole.Data().end() - 1);
    // The stream hands over 1, 3 or 64 bytes at a time without telling its length, so the reader
    // must notice the short record however it is split.
    for (const unsigned chunk: { 1u, 3u, 64u })
        {
        HalvorineTest::UnknownLengthStream cutIn(cut.data(), cut.size(), chunk);
        EXPECT_EQ(ResultOf([&] { TExtendedRoadType(cutIn, false, DataVersion(8, 4)); }), KErrorEndOfData) << chunk;
        }
    // Before 8.4 the last byte says only whether hazardous materials are forbidden.
    for (const auto& [byte, forbidden]: { std::pair<uint8_t, bool>(2, false), { 1, true }, { 0xFF, false } })
        {
        MemoryOutputStream out;
        TExtendedRoadType(RouteWord(10)).WriteSerialized(out, false);
        std::vector<uint8_t> bytes = out.Data();
        // Overwrites the last byte with the pre-8.4 value under test: 1 forbids, 2 and 0xFF do
        // not.
        bytes.back() = byte;
        MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
        const TExtendedRoadType read(in, false, DataVersion(8, 3));
        EXPECT_EQ(read.HazMatForbidden(), forbidden) << int(byte);
        EXPECT_FALSE(read.HasCustomRoadType());
        }
    }

TEST(TRoadTypeSet, AddsEachTypeWithItsReverse)
    {
    TRoadTypeSet set;
    // A new set already holds one entry, whose route type is checked below.
    ASSERT_EQ(set.Size(), 1u);
    const auto twoWay = RoadWith(RouteWord(10), { });
    EXPECT_EQ(set.AddRouteInfo(*twoWay, twoWay->FeatureInfo()), 1u);
    // Adding the same route info again returns its index without a new entry.
    EXPECT_EQ(set.AddRouteInfo(*twoWay, twoWay->FeatureInfo()), 1u);
    // The reverse of a two-way road differs only in the downhill bit.
    EXPECT_EQ(set.AddRouteInfo(*twoWay, twoWay->FeatureInfo().ArcRouteInfo(false)), 2u);
    const auto array = set.Array();
    ASSERT_EQ(array->size(), 3u);
    EXPECT_EQ((*array)[0].routeInfo.Type(), 9u);
    // A pair of reverses point at each other: entry 1 at 2 and entry 2 at 1.
    EXPECT_EQ((*array)[1].reverseIndex, 2u);
    EXPECT_EQ((*array)[2].reverseIndex, 1u);
    EXPECT_EQ((*array)[2].routeInfo, twoWay->FeatureInfo().ArcRouteInfo(false));
    const auto oneWay = RoadWith(RouteWord(4, FeatureInfo::KOneWayFlag), { });
    // The one-way road takes index 3, and its reverse, entry 4, carries the backward flag.
    EXPECT_EQ(set.AddRouteInfo(*oneWay, oneWay->FeatureInfo()), 3u);
    EXPECT_TRUE(set.Array()->at(4).routeInfo.Backward());
    }

TEST(ForbiddenByOtherAccessFlag, ShutsOutVehiclesBeyondTheRoadsLimits)
    {
    const uint32_t other = FeatureInfo::KOtherAccessRestrictedFlag;
    // The road's limits are a height of 3.8, a weight of 7.5 and no hazardous materials.
    const auto bridge = RoadWith(RouteWord(10, other), { { "_maxheight:physical", "3.8" }, { "_maxweight", "7.5" }, { "_hazmat", "no" } });
    VehicleType violated;
    // Height 4 exceeds 3.8, so violated reports that height and the flags expected, with weight 0
    // since weight was not exceeded.
    EXPECT_TRUE(ForbiddenByOtherAccessFlag(*bridge, Truck(4), &violated));
    EXPECT_DOUBLE_EQ(violated.height, 3.8);
    EXPECT_EQ(violated.accessFlags, 0x24000000u);
    EXPECT_EQ(violated.weight, 0);
    // A heavier truck with hazardous materials also exceeds the weight limit and the hazMat rule.
    EXPECT_TRUE(ForbiddenByOtherAccessFlag(*bridge, Truck(4, 12, true), &violated));
    EXPECT_DOUBLE_EQ(violated.weight, 7.5);
    EXPECT_TRUE(violated.hazMat);
    // A null violated pointer is accepted when only a result is wanted.
    EXPECT_TRUE(ForbiddenByOtherAccessFlag(*bridge, Truck(0, 0, true), nullptr));
    // Within every limit the result is false, and violated.hazMat is reset.
    EXPECT_FALSE(ForbiddenByOtherAccessFlag(*bridge, Truck(3.5, 7), &violated));
    EXPECT_FALSE(violated.hazMat);
    EXPECT_FALSE(ForbiddenByOtherAccessFlag(*bridge, Truck(0), nullptr));
    // Without the other-access bit the limits are not looked at.
    EXPECT_FALSE(ForbiddenByOtherAccessFlag(*RoadWith(RouteWord(10), { { "_maxweight", "1" } }), Truck(4, 40), nullptr));

    // The id overload loads the road through the database before checking it.
    ByIdDataBase database;
    database.road = RoadWith(RouteWord(10, other), { { "_maxheight", "3" } });
    database.road->SetId(42);
    EXPECT_TRUE(ForbiddenByOtherAccessFlag(&database, 42, Truck(4)));
    // Another id, id 0 and a null database all give false.
    EXPECT_FALSE(ForbiddenByOtherAccessFlag(&database, 43, Truck(4)));
    EXPECT_FALSE(ForbiddenByOtherAccessFlag(&database, 0, Truck(4)));
    EXPECT_FALSE(ForbiddenByOtherAccessFlag(nullptr, 42, Truck(4)));
    }

TEST(DegreeSquare, NamesAndNumbersSquares)
    {
    // The name is the hemisphere letters with a 2-digit latitude and 3-digit longitude of the
    // south-west corner, plus "_NxN" when the size exceeds 1.
    EXPECT_EQ(DegreeSquareSuffix(-1, 51, 1).CreateUtf8String(), "N51W001");
    EXPECT_EQ(DegreeSquareSuffix(10, -5, 2).CreateUtf8String(), "S05E010_2x2");
    EXPECT_EQ(DegreeSquareSuffix(-180, -90, 10).CreateUtf8String(), "S90W180_10x10");
    // The corner falls to a multiple of the size: -0.5 goes to -1, and 51.7 with size 2 goes to
    // 50.
    EXPECT_EQ(DegreeSquareSWCorner(-0.5, 51.7, 1), std::make_pair(-1, 51));
    EXPECT_EQ(DegreeSquareSWCorner(3.2, 51.7, 2), std::make_pair(2, 50));
    EXPECT_EQ(DegreeSquareSWCorner(-179.5, -89.5, 5), std::make_pair(-180, -90));

    EXPECT_EQ(EncodeDegreeSquare(-180, -90, 1), 181);
    // 10.5 + 180 = 190.5 and -5.5 + 90 = 84.5, which floor to column 190 and row 84 before the
    // offset of 181.
    EXPECT_EQ(EncodeDegreeSquare(10.5, -5.5, 1), 190 + 360 * 84 + 181);
    // With size 2 the column and row are halved to 95 and 42, the sum doubled, then offset by 181.
    EXPECT_EQ(EncodeDegreeSquare(10.5, -5.5, 2), 2 * (95 + 360 * 42) + 181);
    EXPECT_EQ(DecodeDegreeSquare(1), std::make_pair(-180, -90));
    // Decoding takes an offset of 1: row 84 is latitude 84 - 90 = -6.
    EXPECT_EQ(DecodeDegreeSquare(190 + 360 * 84 + 1), std::make_pair(10, -6));
    // The two schemes are 180 apart: a number made by the encoder names another square.
    EXPECT_EQ(DecodeDegreeSquare(EncodeDegreeSquare(10.5, -5.5, 1)), std::make_pair(-170, -5));

    // A size of 0, a NaN or huge coordinate, and a code of 0 or below are all rejected.
    EXPECT_EQ(ResultOf([] { DegreeSquareSWCorner(0, 0, 0); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([] { EncodeDegreeSquare(std::nan(""), 0, 1); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([] { EncodeDegreeSquare(1e300, 0, 1); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([] { DecodeDegreeSquare(0); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([] { DecodeDegreeSquare(-400); }), KErrorInvalidParameter);
    }
