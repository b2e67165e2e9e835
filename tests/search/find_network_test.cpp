// The general search over OpenStreetMap's road network of Gothenburg, against a plain scan of the
// ways as the GeoJSON file gives them.
#include "search/find.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "geometry/clip_region.h"
#include "geometry/projection.h"
#include "mapdata/map_object.h"
#include "mapdata/database/merge.h"
#include "mapdata/writable/memory_map_database.h"
#include "support/osm_network.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** The network in memory, made once for the program. */
CMemoryMapDataBase& Network()
    {
    static const std::unique_ptr<CMemoryMapDataBase> map = OsmNetworkMemoryMap();
    return *map;
    }

std::set<uint64_t> IdsOf(const std::vector<std::unique_ptr<MapObject>>& aObjects)
    {
    std::set<uint64_t> ids;
    for (const auto& object: aObjects)
        ids.insert(object->Id());
    return ids;
    }

/** The ways whose name or reference holds the text: what the in-memory map's text search matches exactly. */
std::set<uint64_t> ScanForText(const std::string& aText)
    {
    std::set<uint64_t> ids;
    for (const OsmWay& way: OsmNetworkWays())
        if (way.name.find(aText) != std::string::npos || way.ref.find(aText) != std::string::npos)
            ids.insert(way.id);
    return ids;
    }

const ClipRegion KNoRegion(Rect{});

/**
How many groups the ways fall into when two lines join that share a point (after rounding to map
coordinates), lie on one layer and have one route type and the same name or the same reference;
areas join nothing.
*/
size_t TouchingGroups(const std::set<uint64_t>& aIds)
    {
    std::vector<const OsmWay*> ways;
    for (const OsmWay& way: OsmNetworkWays())
        if (aIds.count(way.id))
            ways.push_back(&way);
    std::vector<size_t> parent(ways.size());
    for (size_t i = 0; i < parent.size(); i++)
        parent[i] = i;
    auto root = [&parent](size_t i)
        {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
        };
    std::map<std::pair<int64_t, int64_t>, std::vector<size_t>> atPoint;
    for (size_t i = 0; i < ways.size(); i++)
        if (!ways[i]->area)
            for (const Point2<double>& degrees: ways[i]->rings[0])
                {
                const Point2<double> p = Network().Projection()->Project(degrees);
                atPoint[{ std::llround(p.x), std::llround(p.y) }].push_back(i);
                }
    for (const auto& [point, here]: atPoint)
        for (size_t a: here)
            for (size_t b: here)
                {
                const OsmWay& x = *ways[a];
                const OsmWay& y = *ways[b];
                const bool sameName = !x.name.empty() && x.name == y.name;
                const bool sameRef = !x.ref.empty() && x.ref == y.ref;
                if (OsmLayer(x) == OsmLayer(y) && OsmRouteType(x.highway) == OsmRouteType(y.highway) && (sameName || sameRef))
                    parent[root(a)] = root(b);
                }
    size_t groups = 0;
    for (size_t i = 0; i < ways.size(); i++)
        groups += root(i) == i;
    return groups;
    }

} // namespace

TEST(OsmNetwork, TheWaysAndObjectsAreThoseOfTheFile)
    {
    // Counts from a reading of the file with Python's json module: roads and paths without
    // platforms and roads under construction.
    const std::vector<OsmWay>& ways = OsmNetworkWays();
    ASSERT_EQ(ways.size(), 19462u);
    EXPECT_EQ(std::count_if(ways.begin(), ways.end(), [](const OsmWay& w) { return !w.name.empty(); }), 6274);
    EXPECT_EQ(std::count_if(ways.begin(), ways.end(), [](const OsmWay& w) { return w.area; }), 105);
    EXPECT_EQ(std::count_if(ways.begin(), ways.end(), [](const OsmWay& w) { return w.tunnel; }), 249);
    const OsmWay& first = ways.front();
    EXPECT_EQ(first.id, 5016127u);
    EXPECT_EQ(first.name, "Sveaplan");
    EXPECT_EQ(OsmLayer(first), "road/pedestrian");
    ASSERT_EQ(first.rings.size(), 1u);
    EXPECT_EQ(first.rings[0][0], Point2<double>(11.9545316, 57.6925383));

    CMemoryMapDataBase& map = Network();
    EXPECT_EQ(map.MapObjectCount(), 19462u);
    const std::unique_ptr<MapObject> square = map.LoadObjectById(5016127);
    EXPECT_EQ(square->Type(), MapObjectType::KPolygon);
    EXPECT_TRUE(square->Label() == String("Sveaplan"));
    EXPECT_EQ(square->FeatureInfo().Type(), 13);
    EXPECT_EQ(*square->LayerName(), String("road/pedestrian"));
    const Point2<double> corner = square->Projection()->Inverse(Point2<double>(square->ContourByIndex(0).Point(0).x, square->ContourByIndex(0).Point(0).y));
    EXPECT_NEAR(corner.x, 11.9545316, 1e-6);
    EXPECT_NEAR(corner.y, 57.6925383, 1e-6);
    }

TEST(FindOverTheNetwork, TextAndLayersFindWhatAScanFinds)
    {
    std::vector<CMapDataBase*> dbs { &Network() };
    FindParam param;
    param.timeOut = 0;
    for (const char* text: { "Hjalmar Brantingsgatan", "Lundbyleden", "gatan", "E 6", "Nowhere Street" })
        {
        param.text = String(text);
        const std::set<uint64_t> expected = ScanForText(text);
        EXPECT_EQ(IdsOf(Find(dbs, param, KNoRegion, KNoRegion)), expected) << text;
        }

    param.text = String();
    param.layers = String("path/footway, path/steps");
    std::set<uint64_t> paths;
    for (const OsmWay& way: OsmNetworkWays())
        if (way.highway == "footway" || way.highway == "steps")
            paths.insert(way.id);
    EXPECT_EQ(IdsOf(Find(dbs, param, KNoRegion, KNoRegion)), paths);
    }

TEST(FindOverTheNetwork, TheTextSearchGoesLayerByLayerInIdOrderAsAScanDoes)
    {
    // The database's own text search, without ranking: each layer once in the order of the layer
    // list, its objects in id order; within a clip, the objects whose index box meets it.
    CMemoryMapDataBase& map = Network();
    struct Way
        {
        const OsmWay* way;
        Rect box;
        };
    std::map<std::string, std::vector<Way>> layers;
    std::map<uint64_t, const OsmWay*> ways;
    for (const OsmWay& way: OsmNetworkWays())
        ways[way.id] = &way;
    for (const std::unique_ptr<MapObject>& object: OsmNetworkObjects(map.Projection()))
        {
        // Lines along an axis are indexed one unit wider and higher.
        Rect box = object->CBox();
        if (box.max.x <= box.min.x || box.max.y <= box.min.y)
            {
            box.max.x++;
            box.max.y++;
            }
        layers[object->LayerName()->CreateUtf8String()].push_back(Way { ways.at(object->Id()), box });
        }
    for (auto& [name, list]: layers)
        std::sort(list.begin(), list.end(), [](const Way& aA, const Way& aB) { return aA.way->id < aB.way->id; });

    const Rect extent = map.Extent();
    const Point centre((extent.min.x + extent.max.x) / 2, (extent.min.y + extent.max.y) / 2);
    const Rect small(centre.x - 20000, centre.y - 20000, centre.x + 20000, centre.y + 20000);
    const Rect half(extent.min.x, extent.min.y, centre.x, extent.max.y);
    struct Case { const char* text; const char* layer; Rect clip; };
    const Case cases[] = {
        { "gatan", "", Rect() }, { "gatan", "", small }, { "gatan", "", half }, { "E 6", "", Rect() },
        { "gatan", "road/", small }, { "Nowhere Street", "", Rect() }, { "väg", "path/", half },
        };
    for (const Case& c: cases)
        {
        std::vector<uint64_t> want;
        for (unsigned layer = 0; layer < map.Layers(); layer++)
            {
            if (*c.layer && !map.Layer(layer)->LayerMatch(String(c.layer)))
                continue;
            for (const Way& way: layers[map.Layer(layer)->CreateUtf8String()])
                {
                const Rect& clip = c.clip;
                if ((way.way->name.find(c.text) != std::string::npos || way.way->ref.find(c.text) != std::string::npos) &&
                    (clip.IsEmpty() || (way.box.min.x <= clip.max.x && clip.min.x <= way.box.max.x && way.box.min.y <= clip.max.y &&
                                        clip.min.y <= way.box.max.y)))
                    want.push_back(way.way->id);
                }
            }
        FindTextParam param;
        param.text = String(c.text);
        if (*c.layer)
            param.layers = { String(c.layer) };
        param.clip = ClipRegion(c.clip);
        std::vector<uint64_t> found;
        map.FindText([&found](std::unique_ptr<MapObject> aObject)
            {
            found.push_back(aObject->Id());
            return true;
            }, param, std::chrono::steady_clock::time_point::max());
        EXPECT_EQ(found, want) << c.text << " " << c.clip.min.x;
        EXPECT_FALSE(want.empty() && std::string(c.text) != "Nowhere Street") << c.text;
        }
    }

TEST(FindOverTheNetwork, PiecesOfAStreetAreJoined)
    {
    std::vector<CMapDataBase*> dbs { &Network() };
    FindParam param;
    param.timeOut = 0;
    param.merge = true;
    for (const char* street: { "Hjalmar Brantingsgatan", "Lundbyleden", "Ullevigatan", "O 519" })
        {
        param.text = String(street);
        const std::vector<std::unique_ptr<MapObject>> found = Find(dbs, param, KNoRegion, KNoRegion);
        // Every piece is in exactly one joined object, and the joined objects are the groups of
        // pieces that share a point, counted here over the file's ways.
        size_t pieces = 0;
        for (const auto& object: found)
            {
            const Text merged = object->StringAttributes().Attribute(String("_merged"));
            pieces += merged.Length() ? size_t(merged.ToInt32()) : 1;
            }
        const std::set<uint64_t> ids = ScanForText(street);
        EXPECT_EQ(pieces, ids.size()) << street;
        EXPECT_EQ(found.size(), TouchingGroups(ids)) << street;
        EXPECT_LT(found.size() * 3, pieces) << street;
        }
    }

TEST(FindOverTheNetwork, EndToStartChainsOfAStreet)
    {
    // Joined end to start only, the pieces of a street become chains: each one contour through
    // all its pieces, each junction point once.
    std::vector<CMapDataBase*> dbs { &Network() };
    FindParam param;
    param.timeOut = 0;
    for (const char* street: { "Hjalmar Brantingsgatan", "Lundbyleden", "Ullevigatan" })
        {
        param.text = String(street);
        std::vector<std::unique_ptr<MapObject>> objects = Find(dbs, param, KNoRegion, KNoRegion);
        const size_t pieces = objects.size();
        size_t points = 0;
        for (const auto& object: objects)
            points += object->ContourByIndex(0).Points();
        Merge(objects, 0, true);
        size_t joined = 0;
        size_t chained = 0;
        size_t pointsAfter = 0;
        for (const auto& object: objects)
            {
            const Text merged = object->StringAttributes().Attribute(String("_merged"));
            const size_t count = merged.Length() ? size_t(merged.ToInt32()) : 1;
            chained += count;
            if (count > 1)
                {
                joined++;
                EXPECT_EQ(object->Contours(), 1u) << street;
                }
            pointsAfter += object->ContourByIndex(0).Points() + count - 1;
            }
        EXPECT_EQ(chained, pieces) << street;
        EXPECT_EQ(pointsAfter, points) << street;
        EXPECT_GT(joined, 0u) << street;
        EXPECT_LT(objects.size(), pieces) << street;
        }
    }
