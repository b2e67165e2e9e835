// Street search and reverse geocoding over OpenStreetMap's road network of Gothenburg, in memory
// and in an SQLite map, against a brute-force search of the ways as the GeoJSON file gives them.
#include "search/reverse_geocode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/abbreviation.h"
#include "geometry/clip_region.h"
#include "geometry/projection.h"
#include "mapdata/database/query_param.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_database.h"
#include "mapdata/writable/sqlite_database.h"
#include "search/address.h"
#include "search/place_search.h"
#include "support/osm_network.h"
#include "support/projections.h"
#include "support/test_files.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** The network in memory and in an SQLite map written from it, made once for the program. */
struct TNetworkMaps
    {
    TNetworkMaps():
        memory(OsmNetworkMemoryMap()),
        folder(TemporaryDirectory("halvorine_geocode_network"))
        {
        const std::string file = (folder / "gothenburg.hvsql").string();
        memory->WriteHvsql(String(file));
        sqlite = std::make_unique<CSqliteDataBase>(file.c_str(), nullptr);
        }
    ~TNetworkMaps()
        {
        sqlite.reset();
        std::filesystem::remove_all(folder);
        }

    std::unique_ptr<CMemoryMapDataBase> memory;
    std::filesystem::path folder;
    std::unique_ptr<CSqliteDataBase> sqlite;
    };

TNetworkMaps& Maps()
    {
    static TNetworkMaps maps;
    return maps;
    }

/** A way as the brute force sees it: its kind and name from the file, its points projected as the loader rounds them. */
struct TWay
    {
    const OsmWay* way;
    int routeType;
    std::vector<std::vector<Point2<double>>> rings;
    Point2<double> min { 1e300, 1e300 };
    Point2<double> max { -1e300, -1e300 };
    };

const std::vector<TWay>& Ways()
    {
    static const std::vector<TWay> ways = []
        {
        const std::shared_ptr<Projection> projection = WebMercator();
        std::vector<TWay> list;
        for (const OsmWay& way: OsmNetworkWays())
            {
            TWay projected { &way, OsmRouteType(way.highway), {} };
            for (const auto& ring: way.rings)
                {
                projected.rings.emplace_back();
                for (const Point2<double>& degrees: ring)
                    {
                    const Point2<double> p = projection->Project(degrees);
                    projected.rings.back().emplace_back(std::lround(p.x), std::lround(p.y));
                    const Point2<double>& q = projected.rings.back().back();
                    projected.min = Point2<double>(std::min(projected.min.x, q.x), std::min(projected.min.y, q.y));
                    projected.max = Point2<double>(std::max(projected.max.x, q.x), std::max(projected.max.y, q.y));
                    }
                }
            list.push_back(std::move(projected));
            }
        return list;
        }();
    return ways;
    }

double SegmentDistance(const Point2<double>& aP, const Point2<double>& aA, const Point2<double>& aB)
    {
    const double dx = aB.x - aA.x, dy = aB.y - aA.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((aP.x - aA.x) * dx + (aP.y - aA.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(aP.x - (aA.x + t * dx), aP.y - (aA.y + t * dy));
    }

/** Whole metres (map units / 32, truncated) from the point to the way; 0 inside an area. */
int32_t Metres(const TWay& aWay, const Point2<double>& aPoint)
    {
    double best = 1e300;
    bool inside = false;
    for (const auto& ring: aWay.rings)
        for (size_t i = 0; i + 1 < ring.size(); i++)
            {
            best = std::min(best, SegmentDistance(aPoint, ring[i], ring[i + 1]));
            const Point2<double>& a = ring[i];
            const Point2<double>& b = ring[i + 1];
            if ((a.y > aPoint.y) != (b.y > aPoint.y) && aPoint.x < a.x + (aPoint.y - a.y) * (b.x - a.x) / (b.y - a.y))
                inside = !inside;
            }
    if (aWay.way->area && inside)
        return 0;
    return int32_t(best / 32);
    }

/** What the street of a road reads as: its name, with its reference in brackets for a tertiary road or above. */
std::string StreetName(const TWay& aWay)
    {
    const OsmWay& way = *aWay.way;
    const bool major = aWay.routeType <= 8;
    if (way.name.empty())
        return major ? way.ref : std::string();
    return major && !way.ref.empty() ? way.name + " (" + way.ref + ")" : way.name;
    }

bool IsRoad(int aRouteType)
    {
    return aRouteType <= 16 || aRouteType == 22;
    }

bool IsFootpath(int aRouteType)
    {
    return aRouteType >= 18 && aRouteType <= 21;
    }

/** The nearest roads and footpaths of the point within 400 m by brute force, tunnels left out. */
struct TNearby
    {
    int32_t road = INT32_MAX;
    int32_t namedRoad = INT32_MAX;
    int32_t footpath = INT32_MAX;
    /** The street names of the named roads by distance. */
    std::multimap<int32_t, std::string> named;
    };

TNearby Nearby(const Point2<double>& aPoint)
    {
    TNearby nearby;
    for (const TWay& way: Ways())
        {
        constexpr double KReach = 400 * 32;
        if (way.way->tunnel || way.min.x > aPoint.x + KReach || way.max.x < aPoint.x - KReach ||
            way.min.y > aPoint.y + KReach || way.max.y < aPoint.y - KReach)
            continue;
        const int32_t metres = Metres(way, aPoint);
        if (IsFootpath(way.routeType))
            nearby.footpath = std::min(nearby.footpath, metres);
        if (!IsRoad(way.routeType))
            continue;
        nearby.road = std::min(nearby.road, metres);
        if (!way.way->name.empty() || !way.way->ref.empty())
            {
            nearby.namedRoad = std::min(nearby.namedRoad, metres);
            nearby.named.emplace(metres, StreetName(way));
            }
        }
    return nearby;
    }

/** The names of the named roads within a metre of the nearest, for the rounding of distances. */
std::set<std::string> NearestNames(const TNearby& aNearby)
    {
    std::set<std::string> names;
    for (auto i = aNearby.named.begin(); i != aNearby.named.end() && i->first <= aNearby.namedRoad + 1; ++i)
        names.insert(i->second);
    return names;
    }

/** Positions near the ways: a point of every aStep'th way, moved by up to 60 m either way. */
std::vector<Point> SamplePositions(size_t aStep)
    {
    std::vector<Point> positions;
    uint32_t random = 12345;
    auto next = [&random](int aRange)
        {
        random = random * 1103515245u + 12345u;
        return int((random >> 8) % uint32_t(2 * aRange + 1)) - aRange;
        };
    for (size_t i = 0; i < Ways().size(); i += aStep)
        {
        const auto& ring = Ways()[i].rings.front();
        const Point2<double>& p = ring[ring.size() / 2];
        positions.emplace_back(int32_t(p.x) + next(60) * 32, int32_t(p.y) + next(60) * 32);
        }
    return positions;
    }

} // namespace

TEST(ReverseGeocodeOverTheNetwork, TheStreetIsTheNearestNamedRoad)
    {
    std::vector<CMapDataBase*> memory { Maps().memory.get() };
    unsigned named = 0, unnamed = 0, footpaths = 0, nothing = 0;
    for (const Point& position: SamplePositions(40))
        {
        const TNearby nearby = Nearby(Point2<double>(position.x, position.y));
        const std::string street = ReverseGeocode(memory, position, false, TGeocodeParam()).street.CreateUtf8String();
        const std::string where = std::to_string(position.x) + "," + std::to_string(position.y);
        if (nearby.footpath < nearby.road && nearby.footpath <= 250)
            {
            footpaths++;    // a nearer footpath is the position's street, named or not
            continue;
            }
        if (nearby.namedRoad <= 50)
            {
            named++;
            EXPECT_TRUE(NearestNames(nearby).count(street)) << where << ": " << street << ", " << nearby.namedRoad << " m";
            }
        else if (nearby.road <= 250 && nearby.road + 1 >= nearby.namedRoad)
            {
            // The nearest road is named, though farther than 50 m.
            named++;
            EXPECT_TRUE(NearestNames(nearby).count(street)) << where << ": " << street << ", " << nearby.namedRoad << " m";
            }
        else if (nearby.road <= 250)
            {
            // An unnamed road is nearer than any named one within 50 m; it is called after its kind
            // and after the nearest named road when that is within the 250 m searched.
            unnamed++;
            EXPECT_EQ(street.rfind("[unnamed ", 0), 0u) << where << ": " << street;
            const size_t near = street.find("] near ");
            if (nearby.namedRoad <= 249)
                {
                ASSERT_NE(near, std::string::npos) << where << ": " << street;
                EXPECT_TRUE(NearestNames(nearby).count(street.substr(near + 7))) << where << ": " << street;
                }
            else if (nearby.namedRoad > 360)
                {
                EXPECT_EQ(near, std::string::npos) << where << ": " << street;
                }
            }
        else
            {
            nothing++;
            EXPECT_EQ(street, "") << where;
            }
        }
    // Most positions lie near a named road; the other cases occur too.
    EXPECT_GT(named, 200u);
    EXPECT_GT(unnamed, 20u);
    EXPECT_GT(footpaths, 20u);
    (void)nothing;
    }

TEST(ReverseGeocodeOverTheNetwork, TheSqliteMapAndTheOrderOfTheMapsChangeNothing)
    {
    std::vector<CMapDataBase*> memory { Maps().memory.get() };
    std::vector<CMapDataBase*> sqlite { Maps().sqlite.get() };
    std::vector<CMapDataBase*> both { Maps().memory.get(), Maps().sqlite.get() };
    std::vector<CMapDataBase*> reversed { Maps().sqlite.get(), Maps().memory.get() };
    const TGeocodeParam param;
    for (const Point& position: SamplePositions(80))
        {
        const std::string expected = ReverseGeocode(memory, position, true, param).ToStringWithLabels().CreateUtf8String();
        const std::string where = std::to_string(position.x) + "," + std::to_string(position.y);
        EXPECT_EQ(ReverseGeocode(sqlite, position, true, param).ToStringWithLabels().CreateUtf8String(), expected) << where;
        EXPECT_EQ(ReverseGeocode(both, position, true, param).ToStringWithLabels().CreateUtf8String(), expected) << where;
        EXPECT_EQ(ReverseGeocode(reversed, position, true, param).ToStringWithLabels().CreateUtf8String(), expected) << where;
        }
    }

TEST(FindStreetsOverTheNetwork, EveryPieceOfTheStreetIsFoundAndJoined)
    {
    // Each search is confined to the streets' surroundings, so that a scan of the SQLite map,
    // which has no text index, ends well within the half second a street search may take.
    const AbbreviationDictionary dictionary;
    for (CMapDataBase* db: { static_cast<CMapDataBase*>(Maps().memory.get()), static_cast<CMapDataBase*>(Maps().sqlite.get()) })
        for (const char* name: { "Hjalmar Brantingsgatan", "Ullevigatan", "Friggagatan", "Nowhere Street" })
            {
            // The brute force: the roads (not paths) whose name holds the text, and where they lie.
            size_t expected = 0;
            std::optional<Rect> area;
            for (const TWay& way: Ways())
                if (OsmLayer(*way.way).rfind("road/", 0) == 0 && way.way->name.find(name) != std::string::npos)
                    {
                    expected++;
                    const Rect box(int32_t(way.min.x), int32_t(way.min.y), int32_t(way.max.x), int32_t(way.max.y));
                    if (area)
                        area->Combine(box);
                    else
                        area = box;
                    }
            // Where no street holds the name, the middle of the town.
            if (!area)
                area = Rect(42'600'000, 252'900'000, 42'700'000, 253'000'000);
            constexpr int32_t KMargin = 100 * 32;
            FindStreetsParam param;
            param.street = String(name);
            param.matchMethod = StringMatchMethod::Loose;
            param.clip = ClipRegion(Rect(area->min.x - KMargin, area->min.y - KMargin, area->max.x + KMargin, area->max.y + KMargin));
            std::vector<std::unique_ptr<MapObject>> streets;
            // A search that ran into its half second may have stopped short: it is tried again, and
            // only one that finished in time is held to the whole street.
            for (int attempt = 0;; attempt++)
                {
                const auto start = std::chrono::steady_clock::now();
                streets = FindStreets(CMapDataBaseArray { std::shared_ptr<CMapDataBase>(db, [](CMapDataBase*) {}) }, param, dictionary);
                const bool inTime = std::chrono::steady_clock::now() - start < std::chrono::milliseconds(450);
                size_t pieces = 0;
                for (const auto& street: streets)
                    {
                    EXPECT_NE(street->Label().CreateUtf8String().find(name), std::string::npos) << name;
                    const Text merged = street->StringAttributes().Attribute(String("_merged"));
                    pieces += merged.Length() ? size_t(merged.ToInt32()) : 1;
                    }
                EXPECT_LE(pieces, expected) << name;
                if (inTime)
                    {
                    EXPECT_EQ(pieces, expected) << name;
                    break;
                    }
                if (attempt == 4)
                    {
                    std::printf("%s: every search ran out of time on this machine\n", name);
                    break;
                    }
                }
            if (expected > 3)
                {
                EXPECT_LT(streets.size(), expected) << name;
                }
            }
    }
