/*
 * Tests FindAddress and FindPointsOfInterestNearLocality against SearchTestDataBase, which records
 * each text query it receives in textQueries. Ambridge builds a small world: a village, two pubs
 * of one name at 300 m and 5 km, and two roads whose names both contain Station Road. With it the
 * tests check ordering, limits, and how localities, countries and place types narrow or shape a
 * search. Each FindAddress call takes the list of databases, the address, a result limit, a flag
 * and an abbreviation dictionary.
 */
#include "search/address_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/abbreviation.h"
#include "geometry/projection.h"
#include "mapdata/map_object.h"
#include "search/address.h"
#include "search/geocode_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Feature type shared by both pubs and the inn.
constexpr FeatureType KPub = LetterFeatureType("pub");

/** A village with two pubs of one name, one in it and one 5 km away, and a road. */
std::shared_ptr<SearchTestDataBase> Ambridge()
    {
    // Returned as a shared pointer so tests can pass it in a braced list to FindAddress and still
    // add objects to it afterwards.
    auto db = std::make_shared<SearchTestDataBase>();
    db->Add(NewFeature(MapObjectType::KPoint, "place/minor", 1, LetterFeatureType("vil"), { { 0, 0 } }, "Ambridge"));
    db->Add(NewFeature(MapObjectType::KPoint, "amenity", 2, KPub, { { 300 * M, 0 } }, "The Bull"));
    db->Add(NewFeature(MapObjectType::KPoint, "amenity", 3, KPub, { { 5000 * M, 0 } }, "The Bull"));
    // Both road names contain Station Road, so a street search matches two roads.
    db->Add(RoadInMetres(4, { -100, 10 }, { 100, 10 }, "Station Road"));
    db->Add(RoadInMetres(5, { -100, 50 }, { 100, 50 }, "Old Station Road"));
    return db;
    }

} // namespace

TEST(FindAddress, AStreetAddressIgnoresTheAreas)
    {
    const auto db = Ambridge();
    const AbbreviationDictionary dictionary;
    Address address;
    address.street = String("Station Road");
    address.country = String("Narnia");
    // The unmatched country Narnia is ignored; the limit of 10 returns both roads, road 4 first,
    // and a limit of 1 keeps only road 4.
    EXPECT_EQ(Ids(FindAddress({ db }, address, 10, false, dictionary)), (std::vector<uint64_t> { 4, 5 }));
    EXPECT_EQ(Ids(FindAddress({ db }, address, 1, false, dictionary)), (std::vector<uint64_t> { 4 }));
    }

TEST(FindAddress, BuildingsInThePlaceAndThePlaceItself)
    {
    const auto db = Ambridge();
    const AbbreviationDictionary dictionary;
    Address address;
    address.locality = String("Ambridge");
    address.building = String("The Bull");
    // The pub 300 m from the village, and the village; not the pub 5 km away.
    EXPECT_EQ(Ids(FindAddress({ db }, address, 10, false, dictionary)), (std::vector<uint64_t> { 2, 1 }));

    // A country that no boundary matches narrows nothing; one that does keeps what lies in it.
    address.country = String("Narnia");
    EXPECT_EQ(Ids(FindAddress({ db }, address, 10, false, dictionary)), (std::vector<uint64_t> { 2, 1 }));
    // The box from -200 to 200 contains the village at the origin; the pub 300 m out lies outside
    // it, so only the village remains.
    db->Add(Box("boundary/major", 6, FeatureInfo(LetterFeatureType("bou"), 2), { -200, -200 }, { 200, 200 }, "Narnia"));
    EXPECT_EQ(Ids(FindAddress({ db }, address, 10, false, dictionary)), (std::vector<uint64_t> { 1 }));

    // No such place: a plain search for the building, wherever it is.
    address.country = String();
    address.locality = String("Borchester");
    // No place matches Borchester, so both pubs are found; the ids are sorted because the test
    // checks membership, not order.
    Objects found = FindAddress({ db }, address, 10, false, dictionary);
    std::vector<uint64_t> ids = Ids(found);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<uint64_t> { 2, 3 }));
    }

TEST(FindAddress, NothingToFindOrNoRoomForIt)
    {
    const auto db = Ambridge();
    const AbbreviationDictionary dictionary;
    // An empty address returns nothing and sends no text query to the database.
    EXPECT_TRUE(FindAddress({ db }, Address(), 10, false, dictionary).empty());
    EXPECT_TRUE(db->textQueries.empty());
    Address address;
    address.locality = String("Ambridge");
    // A locality alone finds just the village.
    EXPECT_EQ(Ids(FindAddress({ db }, address, 10, false, dictionary)), (std::vector<uint64_t> { 1 }));
    Address street;
    street.street = String("Station Road");
    Address building;
    building.building = String("The Bull");
    // A limit of 0 yields nothing for a street, a locality or a building search.
    for (const Address* a: { &street, &address, &building })
        EXPECT_TRUE(FindAddress({ db }, *a, 0, false, dictionary).empty());
    }

TEST(FindPointsOfInterestNearLocality, ABoxByTheKindOfPlaceAndNoFuzzinessForShortTexts)
    {
    SearchTestDataBase db;
    db.Add(NewFeature(MapObjectType::KPoint, "amenity", 2, KPub, { { 300 * M, 0 } }, "Inn"));
    std::vector<CMapDataBase*> dbs { &db };
    // The box widens by the radius on the ground: north and south the ellipsoid's meridian is
    // curved more tightly than its equator.
    const Point2<double> k = WebMercator()->DistortionAtPoint(Point2<double>(0, 0));
    EXPECT_EQ(k.x, 1);
    EXPECT_GT(k.y, 1.006);
    struct Case { FeatureType place; const char* text; int32_t radius; StringMatchMethod method; };
    // Radii halve down the table from 192000, except loc at 8000 and ham at 16000; the four-letter
    // Innn keeps the requested Fuzzy match, while three-letter Inn is searched Loose.
    const Case cases[] =
        {
        { LetterFeatureType("cit"), "Inn", 192000, StringMatchMethod::Loose },
        { LetterFeatureType("tow"), "Innn", 96000, StringMatchMethod::Fuzzy },
        { LetterFeatureType("sub"), "Inn", 48000, StringMatchMethod::Loose },
        { LetterFeatureType("vil"), "Inn", 32000, StringMatchMethod::Loose },
        { LetterFeatureType("loc"), "Inn", 8000, StringMatchMethod::Loose },
        { LetterFeatureType("ham"), "Inn", 16000, StringMatchMethod::Loose },
        };
    for (const Case& c: cases)
        {
        const auto place = NewFeature(MapObjectType::KPoint, "place", 1, c.place, { { 0, 0 } }, "Somewhere");
        // Cleared for each case so that textQueries[0] is this call's first query.
        db.textQueries.clear();
        const Objects found = FindPointsOfInterestNearLocality(dbs, *place, StringMatchMethod::Fuzzy, String(c.text));
        ASSERT_FALSE(db.textQueries.empty()) << c.place;
        // For the city, 192000 × k.y with k.y above 1.006 exceeds 193152, so the box is taller
        // than it is wide.
        const int32_t dy = SaturatedRound(c.radius * k.y);
        EXPECT_EQ(db.textQueries[0].clip.Bounds(), Rect(-c.radius, -dy, c.radius, dy)) << c.place;
        EXPECT_EQ(db.textQueries[0].matchMethod, c.method) << c.place;
        }

    // An area is searched within its own box.
    const auto area = NewFeature(MapObjectType::KPolygon, "place", 1, LetterFeatureType("cit"),
                                 { { -100, -100 }, { 100, -100 }, { 100, 100 }, { -100, 100 } }, "Somewhere");
    db.textQueries.clear();
    FindPointsOfInterestNearLocality(dbs, *area, StringMatchMethod::Fuzzy, String("Inn"));
    ASSERT_FALSE(db.textQueries.empty());
    // A polygon is clipped to its own bounds, -100 to 100, with no radius added.
    EXPECT_EQ(db.textQueries[0].clip.Bounds(), Rect(-100, -100, 100, 100));
    }
