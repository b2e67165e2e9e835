#include "mapdata/database/relevance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/abbreviation.h"
#include "core/stream.h"
#include "geometry/projection.h"
#include "mapdata/map_object.h"
#include "mapdata/database/search_test_database.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Objects = std::vector<std::unique_ptr<MapObject>>;

constexpr FeatureType KBuilding = LetterFeatureType("bui");
constexpr FeatureType KCity = LetterFeatureType("cit");
constexpr FeatureType KPark = LetterFeatureType("par");
constexpr FeatureType KPostcode = LetterFeatureType("pco");
constexpr FeatureType KResidential = 10;

std::unique_ptr<CBasicMapObject> Feature(FeatureType aType, const char* aLabel,
                                         std::initializer_list<std::pair<const char*, const char*>> aAttributes,
                                         MapObjectType aObjectType = MapObjectType::KPoint, std::initializer_list<Point> aPoints = { { 0, 0 } })
    {
    auto object = NewObject(aObjectType, "layer", 1, aPoints, aLabel);
    object->SetFeatureInfo(FeatureInfo(aType));
    for (const auto& [key, value]: aAttributes)
        object->SetStringAttribute(String(key), String(value));
    return object;
    }

/** Holds the texts of an address request, which the setter refers to. */
struct TRequest
    {
    TRequest(const char* aLocality, const char* aStreet, const char* aBuilding, const char* aPostcode):
        locality(aLocality), street(aStreet), building(aBuilding), postcode(aPostcode),
        setter(dictionary, locality, street, building, postcode)
        {
        }

    AbbreviationDictionary dictionary;
    String locality;
    String street;
    String building;
    String postcode;
    AddressRelevanceSetter setter;
    };

} // namespace

TEST(MapObjectMatchType, EachKindOfPlaceIsMatchedOnItsOwnNames)
    {
    struct Case { FeatureType type; const char* text; int grade; };
    const auto building = [](FeatureType aType)
        {
        return Feature(aType, "", { { "addr:housenumber", "12" }, { "ref", "B7" }, { "pco", "N1" }, { "name:fr", "Le Phare" } });
        };
    const Case cases[] =
        {
        { KBuilding, "12", 4 },             // a building by its number
        { KBuilding, "B7", 0 },
        { KBuilding, "Phare", 3 },          // names in every language
        { KResidential, "12", 0 },          // a road by its reference, not a number
        { KResidential, "B7", 4 },
        { KPostcode, "N1", 4 },             // a post code by "pco"
        { KPark, "12", 0 },                 // a park by its names alone
        { KPark, "B7", 0 },
        { KPark, "Le Phare", 4 },
        { KPark, "", 0 },
        };
    for (const Case& c: cases)
        EXPECT_EQ(building(c.type)->MatchType(String(c.text), nullptr), c.grade) << c.type << " " << c.text;
    EXPECT_EQ(Feature(KPark, "Hyde Park", { { "alt_name", "The Park" }, { "int_name", "Hyde" }, { "old_name", "Tyburn" } })
                  ->MatchType(String("Tyburn"), nullptr), 0);
    EXPECT_EQ(Feature(KPark, "Hyde Park", { { "alt_name", "Tyburn Park" } })->MatchType(String("Tyburn"), nullptr), 3);
    }

TEST(MapObjectMatchType, AbbreviatedNamesMatchAsTheirAbbreviations)
    {
    AbbreviationDictionary dictionary;
    dictionary.Add(String("Street"), String("St"), AbbreviationType::KEnd);
    dictionary.Add(String("The"), String(""), AbbreviationType::KStart);
    const auto street = Feature(KResidential, "High Street", { });
    EXPECT_EQ(street->MatchType(String("High St"), nullptr), 1);
    EXPECT_EQ(street->MatchType(String("High St"), &dictionary), 4);
    // Words that are only left out: matching once they are gone counts 1.
    const auto kingsway = Feature(KResidential, "Kingsway", { });
    EXPECT_EQ(kingsway->MatchType(String("The Kingsway"), nullptr), 0);
    EXPECT_EQ(kingsway->MatchType(String("The Kingsway"), &dictionary), 1);
    }

TEST(TextRelevance, WeightsAndScores)
    {
    const auto city = Feature(KCity, "Lyon", { });
    // The whole text matched, a city or larger, at the reference: weight 1, score 0.
    const Point2<double> there = WebMercator()->Inverse(Point2<double>(1, 1));
    const TextRelevanceData best(*Feature(KCity, "Lyon", { }, MapObjectType::KPoint, { { 1, 1 } }), String("Lyon"), there, nullptr);
    EXPECT_EQ(best.matchType, 4);
    EXPECT_EQ(best.geoCodeType, 37);
    EXPECT_EQ(best.distance, 0);
    EXPECT_DOUBLE_EQ(best.Weight(), 1);
    EXPECT_EQ(RelevanceScore(best.Weight()), 0);

    // No match, no kind of place, 9 km away: 0.2 / 10.
    TextRelevanceData far(*Feature(KPark, "", { }), String("Lyon"), Point2<double>(0, 1), nullptr);
    EXPECT_EQ(far.matchType, 0);
    EXPECT_EQ(far.geoCodeType, 23);
    far.geoCodeType = 0;
    far.distance = 9;
    EXPECT_NEAR(far.Weight(), 0.02, 1e-12);
    EXPECT_EQ(RelevanceScore(far.Weight()), 9800);

    // A reference on the equator or the prime meridian stands for none.
    EXPECT_EQ(TextRelevanceData(*city, String("Lyon"), Point2<double>(4.8, 0), nullptr).distance, 0);
    EXPECT_EQ(TextRelevanceData(*city, String("Lyon"), Point2<double>(0, 45.7), nullptr).distance, 0);
    EXPECT_NEAR(TextRelevanceData(*city, String("Lyon"), Point2<double>(1, 1), nullptr).distance, 157.4, 0.1);

    struct Case { int grade; double weight; };
    for (const Case& c: { Case { 0, 0 }, Case { 1, 0.25 }, Case { 2, 0.5 }, Case { 3, 0.75 }, Case { 4, 1 }, Case { 5, 0 }, Case { -1, 0 } })
        EXPECT_EQ(MatchTypeWeight(c.grade), c.weight) << c.grade;
    }

TEST(SortAndDeduplicate, BestFirstAndEachIdOnce)
    {
    // Text relevance: 3 matches wholly, 5 twice (the better kept), 8 and 9 not at all; 7 comes
    // before the start and is left alone.
    Objects objects;
    objects.push_back(NewObject(MapObjectType::KPoint, "poi", 7, { { 0, 0 } }, "Mill"));
    objects[0]->SetUserData(UserData(77));
    for (const auto& [id, label]: { std::pair { 8, "Forge" }, { 5, "Old Mill" }, { 3, "Mill" }, { 5, "Mill" }, { 9, "Barn" } })
        objects.push_back(NewObject(MapObjectType::KPoint, "poi", uint64_t(id), { { 0, 0 } }, label));
    SortAndDeduplicateOnTextRelevance(objects, String("Mill"), 1, nullptr, nullptr);
    EXPECT_EQ(Ids(objects), (std::vector<uint64_t> { 7, 3, 5, 8, 9 }));
    EXPECT_EQ(objects[0]->UserData().Value(), 77);
    EXPECT_EQ(objects[1]->UserData().Value(), 5000);        // 0.3 + 0.2
    EXPECT_EQ(objects[2]->UserData().Value(), 5000);
    EXPECT_EQ(objects[3]->UserData().Value(), 8000);

    // Fewer than two objects from the start on: left exactly as they are.
    objects.resize(2);
    objects[1]->SetUserData(UserData(-5));
    SortAndDeduplicateOnTextRelevance(objects, String("Mill"), 1, nullptr, nullptr);
    EXPECT_EQ(objects[1]->UserData().Value(), -5);

    // Address relevance: a single object is scored all the same.
    Objects one;
    one.push_back(NewObject(MapObjectType::KPoint, "poi", 1, { { 0, 0 } }));
    AddressRelevanceData relevance;
    relevance.streetMatch = 4;
    one[0]->SetUserData(UserData(relevance.ToInt64()));
    SortAndDeduplicateOnAddressRelevance(one);
    EXPECT_EQ(one[0]->UserData().Value(), 8000);

    // Ten objects of equal scores all stay.
    Objects ten;
    for (uint64_t id = 10; id > 0; id--)
        ten.push_back(NewObject(MapObjectType::KPoint, "poi", id, { { 0, 0 } }));
    SortAndDeduplicateOnAddressRelevance(ten);
    EXPECT_EQ(ten.size(), 10u);
    }

TEST(AddressRelevanceData, PackedFormAndWeight)
    {
    AddressRelevanceData all;
    all.buildingMatch = all.streetMatch = all.cityMatch = all.postcodeMatch = 4;
    all.cityGeoCodeType = 40;
    all.buildingDistance = 10;
    all.cityDistance = 0;
    EXPECT_DOUBLE_EQ(all.Weight(), 1);
    EXPECT_EQ(RelevanceScore(all.Weight()), 0);

    struct Case { AddressRelevanceData data; int64_t packed; double weight; };
    auto make = [](uint32_t b, uint32_t s, uint32_t c, uint32_t p, uint32_t g, uint32_t bd, uint32_t cd)
        {
        AddressRelevanceData d;
        d.buildingMatch = b, d.streetMatch = s, d.cityMatch = c, d.postcodeMatch = p;
        d.cityGeoCodeType = g, d.buildingDistance = bd, d.cityDistance = cd;
        return d;
        };
    const Case cases[] =
        {
        { make(4, 4, 4, 4, 40, 10, 0), 0x0044442800000000 | (10 << 16), 1 },
        { make(0, 2, 0, 0, 0, 0, 0), 0x0002000000000000, 0.1 },
        // The street and building terms: F is 1 / (distance - 20) beyond 20 m.
        { make(3, 1, 0, 0, 0, 30, 0), 0x0031000000000000 | (30 << 16), 0.225 + 0.05 + 0.01 },
        // The city terms: importance up to 37, nearness to its centre.
        { make(0, 0, 2, 0, 36, 0, 1000), 0x0000202400000000 | 1000, 0.05 + 0.1 * 36 / 37 + 0.05 },
        // Distances beyond 65535 m are capped.
        { make(0, 0, 0, 1, 255, 70000, 100000), 0x000001FFFFFFFFFF, 0.025 + 0.1 },
        };
    for (const Case& c: cases)
        {
        EXPECT_EQ(c.data.ToInt64(), c.packed) << c.weight;
        EXPECT_NEAR(c.data.Weight(), c.weight, 1e-12);
        const AddressRelevanceData back(c.packed);
        EXPECT_EQ(back.ToInt64(), c.packed);
        EXPECT_EQ(back.streetMatch, c.data.streetMatch);
        EXPECT_EQ(back.cityGeoCodeType, c.data.cityGeoCodeType);
        }
    }

TEST(AddressRelevanceSetter, StreetsAgainstTheRequestedStreetCityAndPostcode)
    {
    TRequest request("Lyon", "Rue Neuve", "", "69001");
    // Without a city: the street's own match only.
    auto street = Feature(KResidential, "Rue Neuve", { }, MapObjectType::KLine, { { 3200, 0 }, { 6400, 0 } });
    EXPECT_TRUE(request.setter.SetStreetRelevance(*street, nullptr, nullptr));
    AddressRelevanceData relevance(street->UserData().Value());
    EXPECT_EQ(relevance.streetMatch, 4u);
    EXPECT_EQ(relevance.cityMatch, 0u);
    EXPECT_EQ(relevance.cityDistance, 0u);

    // With a city 100 m from the street (on the equator, where map units are 1/32 m) and a post code.
    const auto city = Feature(KCity, "Lyon", { });
    city->SetId(42);
    const auto postcode = Feature(KPostcode, "", { { "pco", "69001" } });
    EXPECT_TRUE(request.setter.SetStreetRelevance(*street, city.get(), postcode.get()));
    relevance = AddressRelevanceData(street->UserData().Value());
    EXPECT_EQ(relevance.streetMatch, 4u);
    EXPECT_EQ(relevance.cityMatch, 4u);
    EXPECT_EQ(relevance.cityGeoCodeType, 37u);
    EXPECT_EQ(relevance.cityDistance, 100u);
    EXPECT_EQ(relevance.postcodeMatch, 4u);
    EXPECT_EQ(relevance.buildingMatch, 0u);

    auto other = Feature(KResidential, "Quai Saint-Antoine", { }, MapObjectType::KLine, { { 0, 0 }, { 10, 0 } });
    other->SetUserData(UserData(99));
    EXPECT_FALSE(request.setter.SetStreetRelevance(*other, city.get(), nullptr));
    EXPECT_EQ(other->UserData().Value(), 0);
    }

TEST(AddressRelevanceSetter, BuildingsOnTheirStreet)
    {
    TRequest request("", "High Street", "12", "");
    auto street = Feature(KResidential, "High Street", { }, MapObjectType::KLine, { { 0, 0 }, { 10000, 0 } });
    ASSERT_TRUE(request.setter.SetStreetRelevance(*street, nullptr, nullptr));
    struct Case { int distance; const char* street; bool accepted; uint32_t metres; };
    const Case cases[] =
        {
        { 50 * 32, "", true, 50 },
        { 51 * 32, "", false, 0 },                      // too far without its street's name
        { 51 * 32, "High St", true, 51 },               // the street named: as far as it likes
        // 2 km: in metres on the ground, with the mean of Web Mercator's two scales at the equator, 1.0034.
        { 2000 * 32, "high street", true, 1993 },
        { 10 * 32, "Low Road", false, 0 },              // another street named: never
        };
    for (const Case& c: cases)
        {
        auto building = Feature(KBuilding, "", { { "addr:housenumber", "12" } }, MapObjectType::KPoint, { { 5000, c.distance } });
        if (*c.street)
            building->SetStringAttribute(String("addr:street"), String(c.street));
        EXPECT_EQ(request.setter.SetBuildingInStreetRelevance(*building, *street, false, false), c.accepted) << c.distance << c.street;
        const AddressRelevanceData relevance(building->UserData().Value());
        EXPECT_EQ(relevance.buildingDistance, c.metres);
        EXPECT_EQ(relevance.buildingMatch, c.accepted ? 4u : 0u);
        EXPECT_EQ(relevance.streetMatch, c.accepted ? 4u : 0u);
        }

    // A weaker match counts only when weaker matches are accepted; an interpolated building
    // counts as grade 2 at 25 m without looking at it.
    auto close = Feature(KBuilding, "", { { "addr:housenumber", "13" } }, MapObjectType::KPoint, { { 5000, 100 } });
    EXPECT_FALSE(request.setter.SetBuildingInStreetRelevance(*close, *street, true, false));
    auto named = Feature(KBuilding, "The Old Mill", { }, MapObjectType::KPoint, { { 5000, 100 } });
    TRequest mill("", "High Street", "The Old Mil", "");
    EXPECT_FALSE(mill.setter.SetBuildingInStreetRelevance(*named, *street, false, false));
    EXPECT_TRUE(mill.setter.SetBuildingInStreetRelevance(*named, *street, true, false));
    EXPECT_FALSE(request.setter.SetBuildingInStreetRelevance(*close, *street, false, true));
    EXPECT_TRUE(request.setter.SetBuildingInStreetRelevance(*close, *street, true, true));
    const AddressRelevanceData interpolated(close->UserData().Value());
    EXPECT_EQ(interpolated.buildingMatch, 2u);
    EXPECT_EQ(interpolated.buildingDistance, 25u);

    // In a city without a street.
    const auto city = Feature(KCity, "Lyon", { }, MapObjectType::KPoint, { { 0, 0 } });
    TRequest inCity("Lyon", "", "12", "");
    auto building = Feature(KBuilding, "", { { "addr:housenumber", "12" } }, MapObjectType::KPoint, { { 3200, 0 } });
    EXPECT_TRUE(inCity.setter.SetBuildingInCityRelevance(*building, *city));
    const AddressRelevanceData relevance(building->UserData().Value());
    EXPECT_EQ(relevance.buildingMatch, 4u);
    EXPECT_EQ(relevance.cityMatch, 4u);
    EXPECT_EQ(relevance.cityDistance, 100u);
    }
