#include "search/address.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/result.h"
#include "geometry/clip_region.h"
#include "mapdata/map_object.h"
#include "search/merge.h"
#include "search/place_search.h"
#include "search/relevance.h"
#include "core/abbreviation.h"
#include "support/test_database.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

std::vector<uint16_t> Units(const MString& aText)
    {
    return std::vector<uint16_t>(aText.Data(), aText.Data() + aText.Length());
    }

} // namespace

TEST(IdToString, SixteenBitGroupsFromTheFirstThatIsNotZero)
    {
    struct Case { uint64_t id; std::vector<uint16_t> units; };
    const Case cases[] =
        {
        { 0, { 0 } },
        { 0xFFFF, { 0xFFFF } },
        { 0x12345, { 0x0001, 0x2345 } },
        { uint64_t(1) << 32, { 0x0001, 0x0000, 0x0000 } },
        { 0x0000FFFF00000001, { 0xFFFF, 0x0000, 0x0001 } },
        { 0x8000000000000000, { 0x8000, 0x0000, 0x0000, 0x0000 } },
        { UINT64_MAX, { 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF } },
        };
    for (const Case& c: cases)
        {
        const String text = IdToString(c.id);
        EXPECT_EQ(Units(text), c.units) << c.id;
        EXPECT_EQ(StringToId(text), c.id) << c.id;
        }

    // Only the last four units count; nothing gives 0.
    const uint16_t five[] = { 0x0009, 0x0001, 0x0002, 0x0003, 0x0004 };
    EXPECT_EQ(StringToId(String(five, 5)), 0x0001000200030004u);
    EXPECT_EQ(StringToId(String()), 0u);
    }

TEST(Address, ClearEmptiesEveryField)
    {
    Address address;
    address.building = String("12");
    address.postCode = String("N1 9GU");
    address.country = String("United Kingdom");
    address.Clear();
    for (const String* field: { &address.building, &address.feature, &address.street, &address.subLocality, &address.locality,
                                &address.island, &address.subAdminArea, &address.adminArea, &address.country, &address.postCode })
        EXPECT_EQ(field->Length(), 0u);
    }

TEST(AddressSearch, WhatIsNotBuiltYetFailsWith7)
    {
    TestDataBase db;
    std::vector<CMapDataBase*> dbs { &db };
    const ClipRegion anywhere(Rect{});
    const AbbreviationDictionary dictionary;
    EXPECT_EQ(FailureOf([&] { FindCities(dbs, StringMatchMethod::Loose, String(), anywhere, dictionary); }), 15u);
    EXPECT_EQ(FailureOf([&] { FindCities(dbs, StringMatchMethod::Loose, String("York"), anywhere, dictionary); }), 7u);
    EXPECT_EQ(FailureOf([&] { FindPostCodes(dbs, String(), anywhere); }), 15u);
    EXPECT_EQ(FailureOf([&] { FindPostCodes(dbs, String("N1"), anywhere); }), 7u);
    const auto place = NewObject(MapObjectType::KPoint, "place/town", 1, { { 0, 0 } }, "York");
    EXPECT_EQ(FailureOf([&] { FindStreetsNearPlace(dbs, nullptr, *place, StringMatchMethod::Loose, String("High St"), anywhere); }), 7u);

    AddressRelevanceSetter setter(dictionary, String("York"), String("High St"), String("12"), String());
    auto street = NewObject(MapObjectType::KLine, "road", 2, { { 0, 0 }, { 10, 0 } }, "High St");
    EXPECT_EQ(FailureOf([&] { setter.SetStreetRelevance(*street, place.get(), nullptr); }), 7u);
    EXPECT_EQ(FailureOf([&] { setter.SetBuildingInStreetRelevance(*street, *street, false, false); }), 7u);

    // Merging a list of fewer than two objects has nothing to do.
    std::vector<std::unique_ptr<MapObject>> objects;
    Merge(objects, 0, false);
    objects.push_back(NewObject(MapObjectType::KLine, "road", 3, { { 0, 0 }, { 10, 0 } }, "High St"));
    objects.push_back(NewObject(MapObjectType::KLine, "road", 4, { { 10, 0 }, { 20, 0 } }, "High St"));
    Merge(objects, 1, true);
    EXPECT_EQ(FailureOf([&] { Merge(objects, 0, true); }), 7u);
    EXPECT_EQ(objects.size(), 2u);
    }
