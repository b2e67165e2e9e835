/*
 * Tests the place-search layer: finding cities and postcodes by text, the PlaceBounds distances
 * and outlines that decide whether a point or street lies in a place, street search near a place
 * and across databases, and MapObjectFinder's spatial lookups. Each test fills a
 * SearchTestDataBase or a MapObjectFinder with hand-made objects on a grid where 32 map units are
 * one metre east near the equator. It then calls the search and checks the returned ids together
 * with what the database recorded: layers, attributes, match method, clip and deadline. A
 * PlaceBounds is built from a place object, optionally with databases or a finder in which to seek
 * a boundary outline. It is then read by Contains, StreetIsInPlace, FindStreetsNearPlace and
 * FindObjectsInPlace, and, through a PlaceBoundsTree keyed on outer search bounds, by
 * FindPlacesNearObject.
 */
#include "search/place_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/abbreviation.h"
#include "geometry/clip_region.h"
#include "mapdata/database/query_param.h"
#include "mapdata/database/relevance.h"
#include "mapdata/database/search_test_database.h"
#include "mapdata/map_object.h"
#include "support/result_of.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Objects = std::vector<std::unique_ptr<MapObject>>;
using Clock = std::chrono::steady_clock;

constexpr FeatureType KCity = LetterFeatureType("cit");
constexpr FeatureType KTown = LetterFeatureType("tow");
constexpr FeatureType KVillage = LetterFeatureType("vil");
constexpr FeatureType KPostcode = LetterFeatureType("pco");
constexpr FeatureType KBoundary = LetterFeatureType("bou");
// A plain numeric road type, the default for Street and, in the PlaceBounds cases, a type with no
// place rules of its own.
constexpr FeatureType KResidential = 10;

// Near the equator one metre east is 32 map units.
constexpr int KMetre = 32;

// Unlike the metre helpers, the points are taken as map units, so callers multiply by KMetre
// themselves; the default name lets the street tests match "Main Street" without naming it.
std::unique_ptr<CBasicMapObject> Street(uint64_t aId, Point aFrom, Point aTo, const char* aName = "Main Street",
                                        FeatureType aType = KResidential)
    {
    return NewFeature(MapObjectType::KLine, "road", aId, aType, { aFrom, aTo }, aName);
    }

/** A square area of the given half-side round a point. */
std::unique_ptr<CBasicMapObject> Area(const char* aLayer, uint64_t aId, FeatureInfo aFeatureInfo, Point aCentre, int aHalfSide,
                                      const char* aName)
    {
    // The full side is twice aHalfSide, so a half-side of 10 spans -10 to 10 map units about the
    // centre; the feature info, including a sub-type such as an admin level, is set after the
    // object is made.
    auto area = NewObject(MapObjectType::KPolygon, aLayer, aId,
                          { { aCentre.x - aHalfSide, aCentre.y - aHalfSide }, { aCentre.x + aHalfSide, aCentre.y - aHalfSide },
                            { aCentre.x + aHalfSide, aCentre.y + aHalfSide }, { aCentre.x - aHalfSide, aCentre.y + aHalfSide } }, aName);
    area->SetFeatureInfo(aFeatureInfo);
    return area;
    }

} // namespace

TEST(FindCities, WholeWordMatchesOrTheFourBest)
    {
    SearchTestDataBase db;
    // The trailing numbers are the match grades the ranking gives for the text "York"; the road
    // with id 6 is outside the "place/" layers and is never returned.
    db.Add(NewFeature(MapObjectType::KPoint, "place/city", 1, KCity, { { 0, 0 } }, "Yorkshire Dales"));   // part of a word: 1
    db.Add(NewFeature(MapObjectType::KPoint, "place/city", 2, KCity, { { 0, 0 } }, "York"));              // 4
    db.Add(NewFeature(MapObjectType::KPoint, "place/town", 3, KTown, { { 0, 0 } }, "Yorkk"));             // one error: 2
    db.Add(NewFeature(MapObjectType::KPoint, "place/town", 4, KTown, { { 0, 0 } }, "New York"));          // whole words: 3
    db.Add(NewFeature(MapObjectType::KPoint, "place/town", 5, KTown, { { 0, 0 } }, "York"));
    db.Add(NewFeature(MapObjectType::KPoint, "road", 6, KResidential, { { 0, 0 } }, "York Road"));
    std::vector<CMapDataBase*> dbs { &db };
    const AbbreviationDictionary dictionary;
    const ClipRegion anywhere(Rect{});

    // An empty text is rejected before any query reaches the database.
    EXPECT_EQ(ResultOf([&] { FindCities(dbs, StringMatchMethod::Loose, String(), anywhere, dictionary); }), KErrorInvalidParameter);
    EXPECT_TRUE(db.textQueries.empty());

    const Clock::time_point before = Clock::now();
    // Whole-word matches (grades 4 and 3) are returned best grade first, so the two exact "York"s
    // precede "New York", and the part-word and one-error matches are dropped.
    Objects cities = FindCities(dbs, StringMatchMethod::Loose, String("York"), anywhere, dictionary);
    const Clock::time_point after = Clock::now();
    EXPECT_EQ(Ids(cities), (std::vector<uint64_t> { 2, 5, 4 }));
    // The grade is kept in each result's user data, here 3 for "New York".
    EXPECT_EQ(cities[2]->UserData().Value(), 3);
    ASSERT_EQ(db.textQueries.size(), 1u);
    EXPECT_EQ(db.textQueries[0].layers, std::vector<String> { String("place/") });
    EXPECT_TRUE(db.textQueries[0].attributes.empty());
    EXPECT_EQ(db.textQueries[0].matchMethod, StringMatchMethod::Loose);
    // Together these bound the recorded deadline to between before + 2 s and after + 2 s, so the
    // query is given about two seconds from the call.
    EXPECT_GE(db.deadlines[0] - before, std::chrono::seconds(2));
    EXPECT_LE(db.deadlines[0] - after, std::chrono::seconds(2));

    // Only a weaker match than whole words: the four best.
    db.Add(NewFeature(MapObjectType::KPoint, "place/city", 7, KCity, { { 0, 0 } }, "Yorktown"));
    db.Add(NewFeature(MapObjectType::KPoint, "place/city", 8, KCity, { { 0, 0 } }, "Yorkville"));
    // "York" and "York" are one error away (2); the others hold it as part of a word (1).
    cities = FindCities(dbs, StringMatchMethod::Loose, String("Yor"), anywhere, dictionary);
    // With no whole-word match the list is cut to four: the two grade-2 "York"s, then of the
    // grade-1 matches only ids 1 and 7.
    EXPECT_EQ(Ids(cities), (std::vector<uint64_t> { 2, 5, 1, 7 }));
    }

TEST(FindPostCodes, ByTheirCodesInTheOrderFound)
    {
    SearchTestDataBase db;
    // Id 1 has no label, so the match is made on its "pco" attribute, not its name.
    db.Add(NewFeature(MapObjectType::KPoint, "postcode", 1, KPostcode, { { 0, 0 } }, "", { { "pco", "SW1A 2AA" } }));
    db.Add(NewFeature(MapObjectType::KPoint, "postcode/sector", 2, KPostcode, { { 0, 0 } }, "SW1A", { { "pco", "SW1A" } }));
    db.Add(NewFeature(MapObjectType::KPoint, "postcode", 3, KPostcode, { { 0, 0 } }, "SW1A 1AA", { { "pco", "sw1a 1aa" } }));
    std::vector<CMapDataBase*> dbs { &db };
    EXPECT_EQ(ResultOf([&] { FindPostCodes(dbs, String(), ClipRegion(Rect{})); }), KErrorInvalidParameter);
    const Objects found = FindPostCodes(dbs, String("SW1A"), ClipRegion(Rect(-10, -10, 10, 10)));
    // The exact match is case-sensitive, so "sw1a 1aa" is missed, while "SW1A 2AA", which begins
    // with the text, is found; results keep the database's order.
    EXPECT_EQ(Ids(found), (std::vector<uint64_t> { 1, 2 }));
    ASSERT_EQ(db.textQueries.size(), 1u);
    EXPECT_EQ(db.textQueries[0].layers, std::vector<String> { String("postcode/") });
    EXPECT_EQ(db.textQueries[0].attributes, std::vector<String> { String("pco") });
    EXPECT_EQ(db.textQueries[0].matchMethod, StringMatchMethod::Exact);
    // The caller's clip reaches the database unchanged.
    EXPECT_EQ(db.textQueries[0].clip.Bounds(), Rect(-10, -10, 10, 10));
    }

TEST(PlaceBounds, DistancesByTheKindOfPlace)
    {
    // Inner and outer distances are in metres; beyond the threshold the distance is weighted by
    // factor, and a threshold of 1e9 means it never is. For a village, 1001 m is outside the inner
    // and inside the outer bounds with weight 1001, while 2001 m weighs 20010.
    struct Case { FeatureType type; MapObjectType objectType; double inner; double outer; double threshold; double factor; };
    const Case cases[] =
        {
        { KPostcode, MapObjectType::KPoint, 50, 16000, 1e9, 1 },
        { KPostcode, MapObjectType::KPolygon, 50, 50, 1e9, 1 },
        { LetterFeatureType("ham"), MapObjectType::KPoint, 1000, 8000, 1000, 20 },
        { KVillage, MapObjectType::KPoint, 1000, 8000, 2000, 10 },
        { LetterFeatureType("bor"), MapObjectType::KPoint, 1000, 8000, 5000, 2 },
        { LetterFeatureType("loc"), MapObjectType::KPoint, 1000, 8000, 500, 50 },
        { KTown, MapObjectType::KPoint, 5000, 16000, 5000, 2 },
        { KCity, MapObjectType::KPoint, 10000, 16000, 1e9, 1 },
        { KResidential, MapObjectType::KPoint, 1000, 8000, 1e9, 1 },
        };
    for (const Case& c: cases)
        {
        auto place = c.objectType == MapObjectType::KPoint ? NewFeature(MapObjectType::KPoint, "place", 1, c.type, { { 0, 0 } }, "Here")
                                                          : Area("place", 1, FeatureInfo(c.type), Point(0, 0), 10, "Here");
        const PlaceBounds bounds(*place, nullptr);
        EXPECT_EQ(bounds.InnerDistance(), c.inner) << c.type;
        EXPECT_EQ(bounds.OuterDistance(), c.outer) << c.type;
        // East of the centre, one map unit is 1/32 m on the equator.
        for (double metres: { c.inner, c.inner + 1, c.outer + 1, c.threshold + 1 })
            {
            // Skips the probe past a 1e9 threshold, which would not fit the int32 coordinate.
            if (metres > 1e8)
                continue;
            // With false the outline is not used for containment; none of these places has one in
            // any case, so inOutline stays false.
            const TPlaceContainment at = bounds.Contains(Point(int32_t(metres * KMetre), 0), false);
            EXPECT_NEAR(at.distance, metres, 1e-6) << c.type;
            EXPECT_NEAR(at.weightedDistance, metres > c.threshold ? metres * c.factor : metres, 1e-6) << c.type << " " << metres;
            EXPECT_EQ(at.inSearchBounds, metres <= c.inner) << c.type << " " << metres;
            EXPECT_EQ(at.inOuterSearchBounds, metres <= c.outer) << c.type << " " << metres;
            EXPECT_FALSE(at.inOutline);
            }
        // The search bounds reach the inner distance east and west.
        EXPECT_EQ(bounds.SearchBounds().max.x, int32_t(c.inner * KMetre)) << c.type;
        EXPECT_EQ(bounds.OuterSearchBounds().min.x, -int32_t(c.outer * KMetre)) << c.type;
        }
    }

TEST(StreetIsInPlace, TheMiddleOfTheStreetWithinTheInnerDistance)
    {
    const auto village = NewFeature(MapObjectType::KPoint, "place", 1, KVillage, { { 0, 0 } }, "Ambridge");
    const PlaceBounds bounds(*village, nullptr);
    // StreetIsInPlace judges a street by its middle, not by its bounding box.
    struct Case { Point from; Point to; bool in; };
    const Case cases[] =
        {
        { { -100 * KMetre, -100 * KMetre }, { 100 * KMetre, 100 * KMetre }, true },
        // Its box holds the village point, but its middle lies 1500 m away.
        { { -100 * KMetre, -100 * KMetre }, { 3100 * KMetre, 100 * KMetre }, false },
        // Straight streets beside the point: their boxes cannot hold it, yet they lie in the village.
        { { -300 * KMetre, 500 * KMetre }, { 300 * KMetre, 500 * KMetre }, true },
        { { 700 * KMetre, -300 * KMetre }, { 700 * KMetre, 300 * KMetre }, true },
        { { -300 * KMetre, 1500 * KMetre }, { 300 * KMetre, 1500 * KMetre }, false },
        };
    for (const Case& c: cases)
        EXPECT_EQ(StreetIsInPlace(bounds, *Street(2, c.from, c.to)), c.in) << c.from.x << "," << c.from.y;

    // A town: a street whose box holds the town's point but whose middle is 6 km away is not in it.
    const auto town = NewFeature(MapObjectType::KPoint, "place", 1, KTown, { { 0, 0 } }, "Borchester");
    const PlaceBounds townBounds(*town, nullptr);
    // The town's inner distance is 5000 m: the middle at (6000, 0) m is out and the one at (4000,
    // 0) m is in.
    EXPECT_FALSE(StreetIsInPlace(townBounds, *Street(2, { -1000 * KMetre, -10 * KMetre }, { 13000 * KMetre, 10 * KMetre })));
    EXPECT_TRUE(StreetIsInPlace(townBounds, *Street(2, { -1000 * KMetre, -10 * KMetre }, { 9000 * KMetre, 10 * KMetre })));
    }

TEST(PlaceBounds, ACityPointTakesTheOutlineOfItsBoundary)
    {
    SearchTestDataBase db;
    const auto city = NewFeature(MapObjectType::KPoint, "place", 1, KCity, { { 0, 0 } }, "Lyon");
    // Boundaries named Lyon round the point, of admin levels 8, 6 and 5, and one of level 6 elsewhere.
    db.Add(Area("boundary/minor", 10, FeatureInfo(KBoundary, 8), Point(0, 0), 20000 * KMetre, "Lyon"));
    db.Add(Area("boundary/minor", 11, FeatureInfo(KBoundary, 6), Point(5000 * KMetre, 0), 30000 * KMetre, "Lyon"));
    db.Add(Area("boundary/minor", 12, FeatureInfo(KBoundary, 5), Point(0, 0), 40000 * KMetre, "Lyon"));
    db.Add(Area("boundary/minor", 13, FeatureInfo(KBoundary, 6), Point(90000 * KMetre, 0), 1000 * KMetre, "Lyon"));
    std::vector<CMapDataBase*> dbs { &db };
    // Passing the databases makes the city seek a boundary of its own name round its point.
    const PlaceBounds bounds(*city, &dbs);
    ASSERT_TRUE(bounds.HasOutline());
    // These are the bounds of id 11, the level-6 area centred 5 km east with a 30 km half-side,
    // taken over the level-8 and level-5 areas round the point.
    EXPECT_EQ(bounds.Bounds(), Rect(-25000 * KMetre, -30000 * KMetre, 35000 * KMetre, 30000 * KMetre));
    // The centre moves to the middle of the outline's box, not the city point.
    EXPECT_EQ(bounds.Centre(), Point(5000 * KMetre, 0));
    // The outline's box widens the search bounds.
    EXPECT_EQ(bounds.SearchBounds().min.x, -25000 * KMetre);
    EXPECT_EQ(bounds.SearchBounds().max.x, 35000 * KMetre);
    // Inside the outline, 29 km from the centre, is in the city; 31 km is not.
    const TPlaceContainment inside = bounds.Contains(Point(34000 * KMetre, 0), true);
    EXPECT_TRUE(inside.inOutline && inside.inSearchBounds && inside.inOuterSearchBounds);
    EXPECT_FALSE(bounds.Contains(Point(34000 * KMetre, 0), false).inSearchBounds);
    // At 36 km east the point is past the outline's edge at 35 km and 31 km from the centre.
    EXPECT_FALSE(bounds.Contains(Point(36000 * KMetre, 0), true).inOuterSearchBounds);
    // Middles at 33.5 km (inside the outline) and 36.5 km (outside).
    EXPECT_TRUE(StreetIsInPlace(bounds, *Street(2, { 33000 * KMetre, 0 }, { 34000 * KMetre, 0 })));
    EXPECT_FALSE(StreetIsInPlace(bounds, *Street(2, { 36000 * KMetre, 0 }, { 37000 * KMetre, 0 })));

    // Without databases, or for a place that is not a city, no boundary is sought.
    EXPECT_FALSE(PlaceBounds(*city, nullptr).HasOutline());
    const auto postcode = NewFeature(MapObjectType::KPoint, "postcode", 1, KPostcode, { { 0, 0 } }, "Lyon");
    db.textQueries.clear();
    EXPECT_FALSE(PlaceBounds(*postcode, &dbs).HasOutline());
    // A postcode makes no text query at all.
    EXPECT_TRUE(db.textQueries.empty());
    }

TEST(FindStreetsNearPlace, NamedRoadsOfThePlaceThatMatch)
    {
    SearchTestDataBase db;
    const auto village = NewFeature(MapObjectType::KPoint, "place", 1, KVillage, { { 0, 0 } }, "Ambridge");
    db.Add(Street(10, { 0, 0 }, { 100 * KMetre, 0 }));
    // Types 0 and 1 are passed over, as are the unnamed road, the road 5 km away and the line on
    // the "water" layer.
    db.Add(Street(11, { 0, 0 }, { 100 * KMetre, 0 }, "Main Street", 0));         // a motorway
    db.Add(Street(12, { 0, 0 }, { 100 * KMetre, 0 }, "Main Street", 1));         // a motorway link
    db.Add(Street(13, { 0, 0 }, { 100 * KMetre, 0 }, ""));
    db.Add(Street(14, { 0, 0 }, { 100 * KMetre, 0 }, "Mian Street"));            // one error: grade 2
    db.Add(Street(15, { 0, 0 }, { 100 * KMetre, 0 }, "Church Lane"));
    db.Add(Street(16, { 5000 * KMetre, 0 }, { 5100 * KMetre, 0 }));             // in another place
    db.Add(NewFeature(MapObjectType::KLine, "water", 17, KResidential, { { 0, 0 }, { 100, 0 } }, "Main Street"));
    db.routable = { true, false };
    std::vector<CMapDataBase*> dbs { &db };
    // The callback returns false once aLimit streets are held, which ends the search early.
    auto find = [&](StringMatchMethod aMethod, const char* aText, const ClipRegion& aClip, size_t aLimit = SIZE_MAX)
        {
        Objects found;
        FindStreetsNearPlace(dbs, [&found, aLimit](std::unique_ptr<MapObject> aStreet)
            {
            found.push_back(std::move(aStreet));
            return found.size() < aLimit;
            }, *village, aMethod, String(aText), aClip);
        return Ids(found);
        };
    const ClipRegion anywhere(Rect{});
    EXPECT_EQ(find(StringMatchMethod::Loose, "Main Street", anywhere), (std::vector<uint64_t> { 10 }));
    // Loose takes only the exact name; Fuzzy also takes the one-error "Mian Street".
    EXPECT_EQ(find(StringMatchMethod::Fuzzy, "Main Street", anywhere), (std::vector<uint64_t> { 10, 14 }));
    // An empty text takes every named road of the place, still skipping the unnamed one.
    EXPECT_EQ(find(StringMatchMethod::Loose, "", anywhere), (std::vector<uint64_t> { 10, 14, 15 }));
    EXPECT_EQ(find(StringMatchMethod::Loose, "", anywhere, 2), (std::vector<uint64_t> { 10, 14 }));
    // Only the roads within the village's search bounds and the clip are read.
    db.queries.clear();
    // The clip lies within the village's 1000 m search bounds, so their intersection is the clip
    // itself; the roads spanning 0 to 100 m still cross it.
    const ClipRegion clip(Rect(50 * KMetre, -10, 60 * KMetre, 10));
    EXPECT_EQ(find(StringMatchMethod::Loose, "", clip), (std::vector<uint64_t> { 10, 14, 15 }));
    ASSERT_EQ(db.queries.size(), 1u);
    EXPECT_EQ(db.queries[0].clip.Bounds(), Rect(50 * KMetre, -10, 60 * KMetre, 10));
    EXPECT_EQ(db.queries[0].purpose, KSearchPurpose);
    db.queries.clear();
    // A clip from 4 to 6 km misses the village's bounds, so no query is made and road 16 is not
    // read.
    EXPECT_TRUE(find(StringMatchMethod::Loose, "", ClipRegion(Rect(4000 * KMetre, -10, 6000 * KMetre, 10))).empty());
    EXPECT_TRUE(db.queries.empty());
    }

TEST(MapObjectFinder, ObjectsInAPlaceAndPlacesNearAnObject)
    {
    MapObjectFinder finder;
    finder.AddObject(NewFeature(MapObjectType::KPoint, "amenity", 1, LetterFeatureType("pub"), { { 500 * KMetre, 0 } }, "Bull"));
    finder.AddObject(NewFeature(MapObjectType::KPoint, "amenity", 2, LetterFeatureType("pub"), { { 1500 * KMetre, 0 } }, "Crown"));
    finder.AddObject(Street(3, { -300 * KMetre, 20 * KMetre }, { 300 * KMetre, 20 * KMetre }));
    ASSERT_EQ(finder.ObjectArray().size(), 3u);
    // A point's finder centre is the point itself.
    EXPECT_EQ(FinderCentre(*finder.ObjectArray()[0]), Point(500 * KMetre, 0));
    // A line has no area: its centre of gravity is its first point.
    EXPECT_EQ(FinderCentre(*finder.ObjectArray()[2]), Point(-300 * KMetre, 20 * KMetre));

    // A point is indexed under a box of one unit, found by that point's own unit box.
    std::vector<uint64_t> found;
    auto collect = [&found](const MapObject* aObject) { found.push_back(aObject->Id()); return true; };
    // A box of one unit at the pub's own position finds just that pub.
    finder.FindObjects(Rect(500 * KMetre, 0, 500 * KMetre + 1, 1), collect);
    EXPECT_EQ(found, std::vector<uint64_t> { 1 });
    found.clear();
    finder.FindObjects(Rect(0, 0, 600 * KMetre, 30 * KMetre), [&](const MapObject* aObject)
        {
        found.push_back(aObject->Id());
        // Returning false stops the walk after the first object, whichever it is.
        return false;
        });
    EXPECT_EQ(found.size(), 1u);

    const auto village = NewFeature(MapObjectType::KPoint, "place", 10, KVillage, { { 0, 0 } }, "Ambridge");
    // With the finder passed as the third argument, the place can draw on the finder's objects.
    const PlaceBounds bounds(*village, nullptr, &finder);
    std::vector<std::pair<uint64_t, uint64_t>> pairs;
    finder.FindObjectsInPlace(*village, bounds, [&pairs](const MapObject* aObject, const MapObject* aPlace)
        {
        pairs.emplace_back(aObject->Id(), aPlace->Id());
        return true;
        });
    // The order of FindObjectsInPlace's reports is not fixed, so the pairs are sorted before
    // comparing.
    std::sort(pairs.begin(), pairs.end());
    // The Bull at 500 m and the street whose middle is 20 m north lie within the village's 1000 m;
    // the Crown at 1500 m does not.
    EXPECT_EQ(pairs, (std::vector<std::pair<uint64_t, uint64_t>> { { 1, 10 }, { 3, 10 } }));

    // Places near the Crown: beyond their inner distance and within their outer one, nearest by
    // weighted distance first (a hamlet's distances beyond 1 km count 20 times, a village's
    // beyond 2 km 10 times).
    std::vector<std::unique_ptr<MapObject>> places;
    auto place = [&places](uint64_t aId, FeatureType aType, int aMetresEast)
        {
        // Each place lies the given number of metres east of the Crown, so that figure is also its
        // distance from the Crown.
        places.push_back(NewFeature(MapObjectType::KPoint, "place", aId, aType, { { (1500 + aMetresEast) * KMetre, 0 } }, "Somewhere"));
        };
    place(20, KVillage, 500);       // within the inner distance
    // The trailing numbers are weighted distances: 2500 m beyond a village's 2 km threshold counts
    // ten times, and the hamlet's 1200 m, past its 1 km threshold, counts twenty times.
    place(21, KVillage, 2500);      // 25000
    place(22, KVillage, -1500);     // 1500
    place(23, LetterFeatureType("ham"), 1200);   // 24000
    place(24, KVillage, 2000);      // 2000
    place(25, KVillage, 3000);      // 30000
    place(26, KVillage, 9000);      // beyond the outer distance
    std::vector<std::unique_ptr<PlaceBounds>> allBounds;
    PlaceBoundsTree tree;
    for (const auto& p: places)
        {
        allBounds.push_back(std::make_unique<PlaceBounds>(*p, nullptr));
        const Rect& outer = allBounds.back()->OuterSearchBounds();
        const int min[2] = { outer.min.x, outer.min.y };
        const int max[2] = { outer.max.x, outer.max.y };
        // Keyed on each place's outer bounds, the tree finds every place whose outer reach could
        // hold the object.
        tree.Insert(min, max, allBounds.back().get());
        }
    const MapObject& crown = *finder.ObjectArray()[1];
    auto near = [&](int aMost)
        {
        std::vector<uint64_t> ids;
        FindPlacesNearObject(crown, tree, [&ids, &crown](const MapObject* aObject, const MapObject* aPlace)
            {
            EXPECT_EQ(aObject, &crown);
            ids.push_back(aPlace->Id());
            // The list is not cut short by this false; only aMost limits it.
            return false;
            }, aMost);
        return ids;
        };
    // In order of weighted distance: 1500, 2000, 24000, 25000 and 30000; -1 places no limit and 0
    // yields nothing.
    EXPECT_EQ(near(3), (std::vector<uint64_t> { 22, 24, 23 }));
    EXPECT_EQ(near(-1), (std::vector<uint64_t> { 22, 24, 23, 21, 25 }));
    EXPECT_TRUE(near(0).empty());
    }

TEST(PlaceBounds, ACityPointTakesTheOutlineOfABoundaryInTheFinder)
    {
    MapObjectFinder finder;
    // The city's own point, of sub-type 0, must not hide its boundaries.
    finder.AddObject(NewFeature(MapObjectType::KPoint, "place", 1, KCity, { { 0, 0 } }, "Lyon"));
    auto byName = Area("boundary/minor", 2, FeatureInfo(KBoundary, 8), Point(0, 0), 20000 * KMetre, "Lugdunum");
    // The area is named otherwise, but its "name:fr" and, on id 3, its "alt_name" match the city.
    byName->SetStringAttribute(String("name:fr"), String("Lyon"));
    finder.AddObject(std::move(byName));
    auto byAltName = Area("boundary/minor", 3, FeatureInfo(KBoundary, 6), Point(5000 * KMetre, 0), 30000 * KMetre, "Lugdunum");
    byAltName->SetStringAttribute(String("alt_name"), String("Lyon"));
    finder.AddObject(std::move(byAltName));
    // Of equal sub-types the last wins; an area of sub-type 5 is never taken, nor one named otherwise.
    finder.AddObject(Area("boundary/minor", 4, FeatureInfo(KBoundary, 6), Point(-5000 * KMetre, 0), 25000 * KMetre, "Lyon"));
    finder.AddObject(Area("boundary/minor", 5, FeatureInfo(KBoundary, 5), Point(0, 0), 40000 * KMetre, "Lyon"));
    auto official = Area("boundary/minor", 6, FeatureInfo(KBoundary, 6), Point(0, 0), 1000 * KMetre, "Lugdunum");
    // This area holds "Lyon" only as "official_name", and the chosen bounds show it is passed
    // over.
    official->SetStringAttribute(String("official_name"), String("Lyon"));
    finder.AddObject(std::move(official));

    const PlaceBounds bounds(*finder.ObjectArray()[0], nullptr, &finder);
    ASSERT_TRUE(bounds.HasOutline());
    // These are id 4's bounds (centred 5 km west, 25 km half-side): of the matching sub-type-6
    // areas, 3 and 4, the one added later is taken.
    EXPECT_EQ(bounds.Bounds(), Rect(-30000 * KMetre, -25000 * KMetre, 20000 * KMetre, 25000 * KMetre));
    }

TEST(FindStreets, EachDatabasesStreetsInDatabaseOrder)
    {
    auto first = std::make_shared<SearchTestDataBase>();
    auto second = std::make_shared<SearchTestDataBase>();
    first->Add(Street(1, { 0, 0 }, { 100 * KMetre, 0 }, "Station Road"));
    second->Add(Street(2, { 0, 0 }, { 100 * KMetre, 0 }, "Station Road"));
    second->Add(Street(3, { 0, 50 * KMetre }, { 100 * KMetre, 50 * KMetre }, "Station Approach"));
    first->Add(Street(4, { 0, 50 * KMetre }, { 100 * KMetre, 50 * KMetre }, "Mill Lane"));
    FindStreetsParam param;
    param.street = String("Station Road");
    param.matchMethod = StringMatchMethod::Loose;
    const AbbreviationDictionary dictionary;
    // Results come database by database: first's road 1, then second's road 2; "Station Approach"
    // and "Mill Lane" do not match loosely.
    const Objects streets = FindStreets(CMapDataBaseArray { first, second }, param, dictionary);
    EXPECT_EQ(Ids(streets), (std::vector<uint64_t> { 1, 2 }));
    for (const auto& street: streets)
        EXPECT_EQ(AddressRelevanceData(street->UserData().Value()).streetMatch, 4u);
    // Default parameters, with no street text, find nothing.
    EXPECT_TRUE(FindStreets(CMapDataBaseArray { first, second }, FindStreetsParam(), dictionary).empty());
    }

TEST(PlaceBounds, AnOutlineOfManyPointsIsReducedToItsConcaveHull)
    {
    // A town 16 km square with an inlet 200 m wide and 300 m deep on its east side, 7.7 km from
    // its centre; the hull cuts off dents within the town's side in metres, as map units (500 m).
    auto town = [](unsigned aPointsPerSide)
        {
        // The polygon is built point by point, so its point count is exactly what the sides
        // append.
        auto area = std::make_unique<CBasicMapObject>(RefCountedString("place"), MapObjectType::KPolygon, WebMercator(), 1, 0);
        area->SetFeatureInfo(FeatureInfo(KTown));
        area->SetLabel(String("Borchester"));
        Contour& contour = area->AppendContour();
        contour.SetClosed(true);
        const int h = 8000 * KMetre;
        auto side = [&](Point aFrom, Point aTo)
            {
            // Each side appends aPointsPerSide points from its start, leaving out its end, which
            // the next side begins with; the products are worked in 64 bits before dividing.
            for (unsigned i = 0; i < aPointsPerSide; i++)
                contour.AppendPoint(OutlinePoint(aFrom.x + int32_t(int64_t(aTo.x - aFrom.x) * i / aPointsPerSide),
                                                 aFrom.y + int32_t(int64_t(aTo.y - aFrom.y) * i / aPointsPerSide)));
            };
        side({ -h, -h }, { h, -h });
        // The east side stops 100 m south of the axis and resumes 100 m north, with the two inlet
        // corners between at 7.7 km.
        side({ h, -h }, { h, -100 * KMetre });
        contour.AppendPoint(OutlinePoint(7700 * KMetre, -100 * KMetre));
        contour.AppendPoint(OutlinePoint(7700 * KMetre, 100 * KMetre));
        side({ h, 100 * KMetre }, { h, h });
        side({ h, h }, { -h, h });
        side({ -h, h }, { -h, -h });
        return area;
        };
    const auto inlet = Street(2, { 7800 * KMetre, 0 }, { 7900 * KMetre, 0 });
    const Point inInlet(7850 * KMetre, 0);

    // Five sides of 200 points plus the two inlet corners: 1002 points, above the 512 the outline
    // keeps as it stands.
    const auto detailed = town(200);
    const PlaceBounds hulled(*detailed, nullptr);
    ASSERT_TRUE(hulled.HasOutline());
    EXPECT_LT(hulled.Outline().PointCount(), 100u);
    // The hull closes the inlet, so the inlet's point lies inside the outline, though it is 7850 m
    // from the centre, past a town's 5000 m inner distance.
    EXPECT_TRUE(hulled.Contains(inInlet, true).inOutline);
    EXPECT_TRUE(StreetIsInPlace(hulled, *inlet));

    // 512 points or fewer: the outline is the area's own, inlet and all.
    const auto plain = town(100);
    const PlaceBounds kept(*plain, nullptr);
    EXPECT_EQ(kept.Outline().PointCount(), plain->PointCount());
    EXPECT_FALSE(kept.Contains(inInlet, true).inOutline);
    // Without the hull the inlet lies outside the outline, and the street's middle is too far from
    // the centre to count.
    EXPECT_FALSE(StreetIsInPlace(kept, *inlet));
    }
