/*
 * Tests the estimate of where a missing house number lies along a street, and the street building
 * search that returns such an estimate. TNearestBuildingInfo::Position works on one side's list of
 * (position, number) entries. FindInterpolatedBuildingNumber splits the houses beside Long Street
 * into sides, calls that step and builds a point object 160 units beside the street.
 * FindBuildingsNearStreet queries the building and addressable layers around the street, then
 * falls back to that estimate when no house has the number. TRequest holds the texts an
 * AddressRelevanceSetter needs, so each call gets a setter whose strings stay alive.
 */
#include "mapdata/database/buildings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/abbreviation.h"
#include "geometry/clip_region.h"
#include "mapdata/database/search_test_database.h"
#include "mapdata/map_object.h"
#include "mapdata/database/relevance.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Objects = std::vector<std::unique_ptr<MapObject>>;

constexpr FeatureType KBuilding = LetterFeatureType("bui");
// The feature type given to Long Street in these tests.
constexpr FeatureType KResidential = 10;

// Every entry gets the layer "building", so a successful interpolation can be seen by the layer it
// writes back.
std::vector<TNearestBuildingInfo> Side(std::initializer_list<std::pair<double, int>> aEntries)
    {
    std::vector<TNearestBuildingInfo> list;
    for (const auto& [position, number]: aEntries)
        list.push_back({ RefCountedString("building"), position, number });
    return list;
    }

/** Long Street runs east along y = 0 from x = 0 to x = 10000; north of it is its left. */
std::unique_ptr<CBasicMapObject> LongStreet()
    {
    return NewFeature(MapObjectType::KLine, "road", 1, KResidential, { { 0, 0 }, { 10000, 0 } }, "Long Street");
    }

/** A numbered house as a point beside Long Street: x along it, y to the left when positive. */
std::unique_ptr<CBasicMapObject> House(uint64_t aId, int aX, int aY, int aNumber, const char* aStreet = "")
    {
    const std::string number = std::to_string(aNumber);
    // The house number is the house's only tag unless a street name is given.
    auto house = NewFeature(MapObjectType::KPoint, "building", aId, KBuilding, { { aX, aY } }, "", { { "addr:housenumber", number.c_str() } });
    if (*aStreet)
        house->SetStringAttribute(String("addr:street"), String(aStreet));
    return house;
    }

/** Holds the texts of one address request, which the setter refers to. */
struct TRequest
    {
    // The setter takes the dictionary and the four strings, which are declared before it and so
    // are built before it.
    explicit TRequest(const char* aBuilding): building(aBuilding), setter(dictionary, locality, street, building, postcode) { }

    AbbreviationDictionary dictionary;
    String locality;
    String street { "Long Street" };
    String building;
    String postcode;
    AddressRelevanceSetter setter;
    };

Point PointOf(const MapObject& aObject)
    {
    // The first point of the first contour, which is where the estimate is placed.
    return aObject.ContourByIndex(0).Point(0).ToPoint();
    }

} // namespace

TEST(TNearestBuildingInfo, PositionBetweenOrBeyondTheNumbersOfOneSide)
    {
    // Position is -1 when no place can be given. interpolated says whether the layer is
    // overwritten with the list's layer.
    struct Case { std::vector<TNearestBuildingInfo> list; int number; double position; bool interpolated; };
    const Case cases[] =
        {
        { Side({ { 1000, 2 }, { 3000, 6 } }), 4, 2000, true },
        { Side({ { 1000, 2 }, { 3000, 6 } }), 8, 3000 + 2 * 160, false },
        { Side({ { 1000, 2 }, { 3000, 6 } }), 1, 1000 - 160, false },
        { Side({ { 100, 2 }, { 3000, 6 } }), 1, 0, false },           // never before the start
        { Side({ { 1000, 2 }, { 3000, 6 } }), 6, -1, false },         // a number already there
        { Side({ { 1000, 2 }, { 3000, 6 } }), 2, -1, false },
        { Side({ { 1000, 6 }, { 3000, 2 } }), 4, 2000, true },        // numbers falling along the street
        { Side({ { 1000, 6 }, { 3000, 2 } }), 9, 1000 - 3 * 160, false },
        { Side({ { 1000, 6 }, { 3000, 2 } }), 1, 3000 + 160, false },
        { Side({ { 0, 2 }, { 100, 6 }, { 200, 4 } }), 5, 75, true },  // the first pair that encloses it
        { Side({ { 0, 2 }, { 100, 6 }, { 200, 4 } }), 10, -1, false }, // not one way: no extrapolation
        { Side({ { 1000, 2 } }), 4, -1, false },
        { Side({ }), 4, -1, false },
        { Side({ { 1000, 2 }, { 3000, 2147483647 } }), -2147483647 - 1, 0, false },
        };
    for (const Case& c: cases)
        {
        // The layer starts as "before" so the test can see whether Position replaced it; only
        // interpolation does.
        RefCountedString layer("before");
        EXPECT_DOUBLE_EQ(TNearestBuildingInfo::Position(c.list, c.number, layer), c.position) << c.number;
        EXPECT_EQ(*layer, String(c.interpolated ? "building" : "before")) << c.number;
        }
    }

// Houses stand 300 units from the street, and the estimate is placed 160 units from it on the same
// side.
TEST(FindInterpolatedBuildingNumber, FiveMetresBesideTheStreetWhereTheNumberWouldStand)
    {
    const auto street = LongStreet();
    TestDataBase db;
    struct Case { std::vector<Point> left; std::vector<Point> right; int number; bool found; Point at; const char* layer; };
    // Houses are given as (position, number).
    const Case cases[] =
        {
        { { { 1000, 2 }, { 3000, 6 } }, { }, 4, true, { 2000, 160 }, "building" },
        { { { 1000, 2 }, { 3000, 6 } }, { }, 8, true, { 3320, 160 }, "" },      // extrapolated: no layer
        { { { 1000, 2 }, { 3000, 6 } }, { }, 1, true, { 840, 160 }, "" },
        { { { 1000, 2 }, { 3000, 6 } }, { }, 6, false, { }, "" },
        { { }, { { 1000, 2 }, { 3000, 6 } }, 4, true, { 2000, -160 }, "building" },
        // Both sides have two numbers: the side with two of the parity sought is used.
        { { { 1000, 1 }, { 2000, 3 }, { 3000, 5 } }, { { 1000, 2 }, { 2000, 4 }, { 3000, 6 } }, 7, true, { 3320, 160 }, "" },
        { { { 1000, 1 }, { 2000, 3 }, { 3000, 5 } }, { { 1000, 2 }, { 2000, 4 }, { 3000, 6 } }, 8, true, { 3320, -160 }, "" },
        // One house a side: no side can be used.
        { { { 1000, 1 } }, { { 1000, 2 } }, 4, false, { }, "" },
        };
    for (const Case& c: cases)
        {
        Objects houses;
        uint64_t id = 10;
        // A point's x is the house's position along the street and its y is its number; left
        // houses get y = 300 and right ones y = -300.
        for (const Point& p: c.left)
            houses.push_back(House(id++, p.x, 300, p.y));
        for (const Point& p: c.right)
            houses.push_back(House(id++, p.x, -300, p.y));
        TRequest request("");
        const std::unique_ptr<MapObject> estimate = db.FindInterpolatedBuildingNumber(*street, houses, c.number, request.setter);
        // The estimate must exist exactly when expected; the checks below only run when it does.
        ASSERT_EQ(estimate != nullptr, c.found) << c.number;
        if (!estimate)
            continue;
        // Seven on the left: 3000 + (7 - 5) × 160 = 3320, on the odd side and 160 to the left.
        EXPECT_EQ(PointOf(*estimate), c.at) << c.number;
        EXPECT_EQ(*estimate->LayerName(), String(c.layer)) << c.number;
        EXPECT_EQ(estimate->Type(), MapObjectType::KPoint);
        // The estimate is a new object with id 0 and no label. It only carries the number and this
        // street's name.
        EXPECT_EQ(estimate->Id(), 0u);
        EXPECT_EQ(estimate->FeatureInfo(), FeatureInfo(KBuilding));
        EXPECT_EQ(estimate->Label().Length(), 0u);
        EXPECT_EQ(estimate->StringAttributes().Attribute(String("addr:housenumber")), String(std::to_string(c.number).c_str()));
        EXPECT_EQ(estimate->StringAttributes().Attribute(String("addr:street")), String("Long Street"));
        EXPECT_EQ(estimate->Projection(), db.Projection());
        // Accepted as an interpolated building.
        const AddressRelevanceData relevance(estimate->UserData().Value());
        // The relevance written by the setter marks the result as an interpolated building.
        EXPECT_EQ(relevance.buildingMatch, 2u);
        EXPECT_EQ(relevance.buildingDistance, 25u);
        }
    }

TEST(FindInterpolatedBuildingNumber, HousesFarFromTheStreetMustNotNameAnother)
    {
    const auto street = LongStreet();
    TestDataBase db;
    struct Case { int distance; const char* street; bool used; };
    const Case cases[] =
        {
        { 960, "Other Road", false },       // 30 m, naming another street
        { 960, "long STREET", true },       // names this one, in other letters
        { 960, "", true },
        { 480, "Other Road", true },        // 15 m: near enough whatever it names
        };
    for (const Case& c: cases)
        {
        Objects houses;
        houses.push_back(House(10, 1000, 300, 2));
        houses.push_back(House(11, 3000, c.distance, 6, c.street));
        TRequest request("");
        EXPECT_EQ(db.FindInterpolatedBuildingNumber(*street, houses, 4, request.setter) != nullptr, c.used) << c.distance << c.street;
        }

    // Houses without a positive number, or without geometry, do not count.
    Objects houses;
    houses.push_back(House(10, 1000, 300, 2));
    // Number 0 is not positive, so this house is dropped.
    houses.push_back(House(11, 3000, 300, 0));
    // A polygon with no points has no geometry to place.
    houses.push_back(NewFeature(MapObjectType::KPolygon, "building", 12, KBuilding, { }, "", { { "addr:housenumber", "6" } }));
    TRequest request("");
    EXPECT_EQ(db.FindInterpolatedBuildingNumber(*street, houses, 4, request.setter), nullptr);
    }

TEST(FindInterpolatedBuildingNumber, OnlyAlongANamedStreetOfOneContour)
    {
    TestDataBase db;
    Objects houses;
    houses.push_back(House(10, 1000, 300, 2));
    houses.push_back(House(11, 3000, 300, 6));
    TRequest request("");
    auto street = LongStreet();
    // With two usable houses on one side the estimate succeeds; the next calls change only the
    // street.
    EXPECT_NE(db.FindInterpolatedBuildingNumber(*street, houses, 4, request.setter), nullptr);
    // A second contour on the street is enough to give no estimate.
    Contour& second = street->AppendContour();
    second.AppendPoint(OutlinePoint(0, 100));
    second.AppendPoint(OutlinePoint(100, 100));
    EXPECT_EQ(db.FindInterpolatedBuildingNumber(*street, houses, 4, request.setter), nullptr);
    // A street without a name gives none.
    auto unnamed = NewFeature(MapObjectType::KLine, "road", 1, KResidential, { { 0, 0 }, { 10000, 0 } }, "");
    EXPECT_EQ(db.FindInterpolatedBuildingNumber(*unnamed, houses, 4, request.setter), nullptr);
    auto empty = NewFeature(MapObjectType::KLine, "road", 1, KResidential, { }, "Long Street");
    // A street with one empty contour gives none.
    empty->AppendContour();
    EXPECT_EQ(db.FindInterpolatedBuildingNumber(*empty, houses, 4, request.setter), nullptr);
    }

TEST(FindBuildingsNearStreet, MatchingBuildingsOrAnEstimateForANumber)
    {
    // SearchTestDataBase records each layer query in db.queries, which the loop inspects.
    SearchTestDataBase db;
    const auto street = LongStreet();
    db.Add(House(10, 1000, 300, 10));
    db.Add(House(11, 3000, 300, 14));
    db.Add(NewFeature(MapObjectType::KPoint, "amenity", 12, LetterFeatureType("caf"), { { 5000, 300 } }, "Blue Café"));
    // A building with the café's name, but far up the y axis.
    db.Add(NewFeature(MapObjectType::KPoint, "building", 13, KBuilding, { { 5000, 300000 } }, "Blue Café"));
    db.Add(NewObject(MapObjectType::KLine, "road", 1, { { 0, 0 }, { 10000, 0 } }, "Long Street"));

    struct Case { const char* building; bool buildingsOnly; std::vector<uint64_t> ids; };
    const Case cases[] =
        {
        { "14", false, { 11 } },
        { "12a", false, { 0 } },            // no 12: its place is estimated
        { "a12", false, { } },              // not a number
        { "Blue Café", false, { 12 } },     // the house of that name lies more than 100 m away
        { "Blue Café", true, { } },
        };
    for (const Case& c: cases)
        {
        // Queries are cleared so each case sees only its own.
        db.queries.clear();
        FindBuildingsNearStreetParam param;
        param.building = String(c.building);
        param.buildingsOnly = c.buildingsOnly;
        TRequest request(c.building);
        Objects found;
        // The callback's answers are not looked at.
        db.FindBuildingsNearStreet(Collect(found, 1), *street, param, request.dictionary, request.setter);
        EXPECT_EQ(Ids(found), c.ids) << c.building;
        if (c.ids == std::vector<uint64_t> { 0 })
            {
            // Halfway between 10 at 1000 and 14 at 3000, and 160 to the left.
            EXPECT_EQ(PointOf(*found[0]), Point(2000, 160));
            }

        // The layers of buildings and other addressable things, 100 m round the street.
        std::vector<std::string> layers;
        for (const LayerDataParam& query: db.queries)
            {
            layers.push_back(query.layer.CreateUtf8String());
            // The street's bounds from (0, 0) to (10000, 0), grown by 3200 on every side.
            EXPECT_EQ(query.clip.Bounds(), Rect(-3200, -3200, 13200, 3200));
            EXPECT_EQ(query.purpose, KSearchPurpose);
            }
        // With buildingsOnly set only the building layer is asked for. Otherwise the amenity layer
        // follows it.
        const std::vector<std::string> expected = c.buildingsOnly ? std::vector<std::string> { "building" }
                                                                  : std::vector<std::string> { "building", "amenity" };
        EXPECT_EQ(layers, expected);
        }
    }
