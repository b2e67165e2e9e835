// The vector-tile database over a loopback server that serves the real tiles of
// @mapbox/mvt-fixtures (OpenStreetMap data, ODbL) as a tile server would: the URLs it asks for,
// the tiles it chooses and caches, the objects the built-in rules make of them (placed as
// @mapbox/vector-tile places the same features), and what it refuses.
#include "online/vector_tile_database.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <zlib.h>

#include "core/stream.h"
#include "framework/framework.h"
#include "geometry/projection.h"
#include "geometry/tile.h"
#include "mapdata/map_data_condition.h"
#include "online/access_key.h"
#include "online/mvt_writer.h"
#include "online/online_accessors.h"
#include "online/tresk_test_support.h"
#include "online/vector_tile_client.h"
#include "routing/router_type.h"
#include "support/result_of.h"
#include "support/run_tool.h"
#include "support/test_files.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

const std::string KRealWorld = HALVORINE_TEST_DATA "/npm/node_modules/@mapbox/mvt-fixtures/real-world";

/** The tiles at zoom 13 of the Chicago fixtures: columns 2098 to 2102, rows 3042 to 3047. */
constexpr int KChicagoZoom = 13;
/** A scale denominator that asks for zoom 13. */
constexpr int KChicagoScale = 32768;

/** The rectangle of tiles x0..x1, y0..y1 in map coordinates, shrunk by a metre so that no neighbour is touched. */
Rect TilesRect(int aZoom, int aX0, int aY0, int aX1, int aY1)
    {
    const RectFP first = TileUtils::MercatorTileToMapCoords(aZoom, aX0, aY1);
    const RectFP last = TileUtils::MercatorTileToMapCoords(aZoom, aX1, aY0);
    return Rect(int(first.min.x) + 32, int(first.min.y) + 32, int(last.max.x) - 32, int(last.max.y) - 32);
    }

std::string ClipText(const Rect& aRect)
    {
    return std::to_string(aRect.min.x) + "," + std::to_string(aRect.min.y) + "," + std::to_string(aRect.max.x) + "," +
           std::to_string(aRect.max.y);
    }

/** Every object of a layer that a query of the database gives. */
std::vector<std::unique_ptr<MapObject>> Query(CMapDataBase& aDataBase, const char* aLayer, const Rect& aClip, int aScale,
                                              const char* aCondition = nullptr, MapObjectPurpose aPurpose = KDrawingPurpose)
    {
    LayerDataParam param;
    param.layer = String(aLayer);
    param.clip = ClipRegion(aClip);
    param.scale = aScale;
    param.purpose = aPurpose;
    if (aCondition)
        param.condition = std::make_shared<MapDataCondition>(String(aCondition));
    std::vector<std::unique_ptr<MapObject>> objects;
    const std::unique_ptr<CMapDataContext> context = aDataBase.NewContext();
    if (context->Search(param))
        while (std::unique_ptr<MapObject> object = context->Next())
            objects.push_back(std::move(object));
    return objects;
    }

/** The serving folder: the real-world tile sets, and empty tiles named as /file/ paths end. */
class VectorTileDataBase: public ::testing::Test
    {
    public:
    static void SetUpTestSuite()
        {
        folder = new std::string(SuiteDirectory("vector_tile_database"));
        for (const char* set: { "chicago", "compressed", "sanfrancisco" })
            std::filesystem::create_directory_symlink(KRealWorld + "/" + set, *folder + "/" + set);
        for (const char* name: { "169.mvt", "2.mvt" })
            std::ofstream(*folder + "/" + name);
        server = new LoopbackServer(*folder);
        }
    static void TearDownTestSuite()
        {
        delete server;
        delete folder;
        }

    protected:
    void SetUp() override
        {
        ASSERT_NE(TreskVm(), nullptr) << "no Java VM";
        ASSERT_NE(server->Port(), 0) << "the loopback server did not start";
        }

    static std::unique_ptr<Mvt::DataBase> Open(const std::string& aPath, const std::string& aKey = "k")
        {
        return std::make_unique<Mvt::DataBase>(server->Url(aPath), aKey);
        }
    static std::string LastRequest()
        {
        int status = 0;
        return Framework::ReadFromUrl(server->Url("/last"), "", status);
        }

    static inline std::string* folder = nullptr;
    static inline LoopbackServer* server = nullptr;
    };

} // namespace

TEST_F(VectorTileDataBase, OpensASourceAndAsksForTilesByAddressAndKey)
    {
    const std::unique_ptr<Mvt::DataBase> db = Open("/file/");
    // The tile that opening fetches, then one asked for: one trailing "/" of the address goes.
    EXPECT_EQ(db->Client()->BaseUrl(), server->Url("/file"));
    db->LoadTile(3, 4, 2);
    EXPECT_EQ(LastRequest(), "/file/3/4/2.mvt?access_token=k");
    Open("/file//")->LoadTile(3, 4, 2);
    EXPECT_EQ(LastRequest(), "/file//3/4/2.mvt?access_token=k");
    // A key is percent-encoded: it cannot add parameters of its own.
    Open("/file", "pk.a b&c=d")->LoadTile(3, 4, 2);
    EXPECT_EQ(LastRequest(), "/file/3/4/2.mvt?access_token=pk.a%20b%26c%3Dd");

    EXPECT_EQ(db->Name(), server->Url("/file/"));
    EXPECT_EQ(db->FileKind(), 11);
    EXPECT_EQ(Open("/file/streets.terrain")->DataSetName(), String("terrain"));
    EXPECT_EQ(db->ApiKey(), "k");
    EXPECT_EQ(db->OnlineRouterType(), RouterType::KWebService);
    ASSERT_EQ(db->Layers(), 20u);
    EXPECT_EQ(*db->Layer(0), String("outline"));
    EXPECT_EQ(*db->Layer(11), String("road/major"));
    EXPECT_EQ(*db->Layer(19), String("waterway/minor"));
    ASSERT_EQ(db->RouteProfiles().size(), 4u);
    EXPECT_EQ(db->RouteProfiles()[0].name, "mapbox/driving-traffic");
    EXPECT_EQ(db->RouteProfiles()[2].name, "mapbox/walking");
    EXPECT_EQ(db->RouteProfiles()[3].name, "mapbox/cycling");
    EXPECT_EQ(db->Extent(), Rect(-641200267, -641200267, 641200267, 641200267));
    EXPECT_NEAR(db->ExtentInDegrees().max.x, 180, 1e-6);
    EXPECT_NEAR(db->ExtentInDegrees().max.y, 85.0511, 1e-4);
    }

TEST_F(VectorTileDataBase, AFailedFetchFailsAndCachesNothing)
    {
    // A source whose probe tile the server refuses is not opened.
    EXPECT_EQ(ResultOf([] { Open("/nothing"); }), KErrorInternetIo);                 // 404
    const std::unique_ptr<Mvt::DataBase> db = Open("/file");
    EXPECT_EQ(ResultOf([&] { db->LoadTile(3, 4, 9); }), KErrorInternetIo);    // no file 9.mvt: 404
    EXPECT_EQ(db->Cache()->Find(Mvt::TileKey { 3, 4, 9 }), nullptr);
    const std::shared_ptr<Mvt::Tile> loaded = db->LoadTile(3, 4, 2);
    EXPECT_EQ(db->Cache()->Find(Mvt::TileKey { 3, 4, 2 }), loaded);
    EXPECT_EQ(db->LoadTile(3, 4, 2), loaded);
    }

TEST(VectorTileAccessKey, GoesOnlyOverHttpsOrToTheLoopbackHost)
    {
    struct Case { const char* url; bool allowed; };
    const Case cases[] =
        {
        { "https://tiles.example.com/v4", true }, { "HTTPS://tiles.example.com", true },
        { "http://127.0.0.1:8080/tiles", true }, { "http://127.4.5.6/", true }, { "http://localhost/x", true },
        { "http://LocalHost:80?x", true }, { "http://[::1]:9000/t", true }, { "http://user@127.0.0.1/t", true },
        { "http://tiles.example.com/v4", false }, { "http://127.0.0.1.example.com/", false }, { "http://127.0.0.1@example.com/", false },
        { "http://128.0.0.1/", false }, { "http://127.0.0.256/", false }, { "http://127.0.0/", false },
        { "http://localhost:80x/", false }, { "http://localhost.example.com/", false }, { "ftp://127.0.0.1/", false },
        { "127.0.0.1/tiles", false }, { "", false },
        };
    for (const Case& c: cases)
        EXPECT_EQ(Tresk::KeyMayBeSentTo(c.url), c.allowed) << c.url;

    // Refused before anything is sent: a key over plain HTTP to another host, an empty address.
    Mvt::Accessor accessor;
    EXPECT_EQ(ResultOf([&] { accessor.NewOnlineDataBase(String("http://tiles.example.com/v4"), "secret"); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { Mvt::DataBase("", "k"); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { accessor.NewDataBase(std::make_unique<MemoryInputStream>(nullptr, 0)); }), KErrorUnimplemented);
    }

TEST(VectorTileZoom, FollowsTheScale)
    {
    const std::pair<double, int> cases[] =
        {
        { 0, 21 }, { 50, 21 }, { 100, 21 }, { 1000, 18 }, { 100000, 11 }, { 1000000, 8 }, { 100000000, 1 }, { 1e9, 0 },
        { KChicagoScale, KChicagoZoom }, { NAN, 21 },
        };
    for (const auto& [scale, zoom]: cases)
        EXPECT_EQ(Mvt::DataBase::ZoomForScale(scale), zoom) << scale;
    }

// Two tiles of Chicago: what a query loads and hands out, and where it puts the objects.
TEST_F(VectorTileDataBase, RealTilesBecomeObjectsOfTheirTiles)
    {
    const std::unique_ptr<Mvt::DataBase> db = Open("/tiles/chicago");
    const Rect area = TilesRect(KChicagoZoom, 2099, 3043, 2100, 3043);
    const auto outlines = Query(*db, "outline", area, KChicagoScale);
    EXPECT_EQ(db->LoadedZoom(), KChicagoZoom);
    ASSERT_EQ(db->LoadedData().size(), 2u);
    ASSERT_EQ(outlines.size(), 2u);
    for (int i = 0; i < 2; i++)
        {
        const Rect tile = TileUtils::MercatorTileToMapCoords(KChicagoZoom, 2099 + i, 3043).Rounded();
        const Mvt::Tile& loaded = *db->LoadedData()[size_t(i)];
        EXPECT_EQ(loaded.layers[0].name, String("outline"));
        ASSERT_EQ(outlines[size_t(i)]->Contours(), 1u);
        const ContourView ring = outlines[size_t(i)]->ContourByIndex(0);
        EXPECT_TRUE(ring.Closed());
        EXPECT_EQ(ring.Points(), 4u);
        EXPECT_EQ(ring.CBox(), tile);
        EXPECT_EQ(outlines[size_t(i)]->Type(), MapObjectType::KPolygon);
        EXPECT_EQ(outlines[size_t(i)]->UserData(), UserData(int64_t(0xFFFFFFFF00000000)));

        // Polygons stay whole and carry the tile's rectangle; lines are cut at its edge.
        unsigned polygons = 0;
        unsigned lines = 0;
        for (const Mvt::Layer& layer: loaded.layers)
            for (const std::unique_ptr<MapObject>& object: layer.objects)
                {
                if (object->Type() == MapObjectType::KPolygon && layer.name != String("outline"))
                    {
                    EXPECT_EQ(object->StringAttributes().Find(String("_clip=" + ClipText(tile))) != KNotFound, true);
                    polygons++;
                    }
                if (object->Type() == MapObjectType::KLine)
                    {
                    EXPECT_TRUE(object->IsContainedIn(tile)) << layer.name.CreateUtf8String();
                    lines++;
                    }
                }
        EXPECT_GT(polygons, 100u);
        EXPECT_GT(lines, 50u);
        }
    const auto roads = Query(*db, "road/minor", area, KChicagoScale);
    EXPECT_GT(roads.size(), 50u);
    }

// The buildings of a real tile stand where @mapbox/vector-tile, an independent decoder, puts the
// same features in degrees (its toGeoJSON): each feature's bounds, in order.
TEST_F(VectorTileDataBase, BuildingsStandWhereAnotherDecoderPutsThem)
    {
    const int x = 5238;
    const int y = 12666;
    const std::string file = KRealWorld + "/sanfrancisco/15-5238-12666.mvt";
    const TemporaryFile script(R"JS((async () => {
const modules = process.argv[2];
const { VectorTile } = await import(modules + "/@mapbox/vector-tile/index.js");
const { PbfReader } = await import(modules + "/pbf/index.js");
const [file, numbers] = require("fs").readFileSync(0, "utf8").split("\n");
const [x, y, z] = numbers.trim().split(" ");
const tile = new VectorTile(new PbfReader(require("fs").readFileSync(file)));
const layer = tile.layers["building"];
const boxes = [];
for (let i = 0; i < layer.length; i++) {
  const g = layer.feature(i).toGeoJSON(+x, +y, +z).geometry;
  const box = [Infinity, Infinity, -Infinity, -Infinity];
  const walk = (c) => { if (typeof c[0] === "number") { box[0] = Math.min(box[0], c[0]); box[1] = Math.min(box[1], c[1]);
                        box[2] = Math.max(box[2], c[0]); box[3] = Math.max(box[3], c[1]); } else c.forEach(walk); };
  walk(g.coordinates);
  boxes.push(box);
}
console.log(JSON.stringify(boxes));
})();
)JS");
    int status = -1;
    const std::string output = RunTool("node '" + script.Path() + "' '" HALVORINE_TEST_DATA "/npm/node_modules'",
                                       file + "\n" + std::to_string(x) + " " + std::to_string(y) + " 15\n", &status);
    ASSERT_EQ(status, 0) << output.substr(0, 2000);
    rapidjson::Document boxes;
    boxes.Parse(output.c_str());
    ASSERT_TRUE(boxes.IsArray()) << output.substr(0, 2000);

    const std::unique_ptr<Mvt::DataBase> db = Open("/tiles/sanfrancisco");
    const std::shared_ptr<Mvt::Tile> tile = db->LoadTile(15, x, y);
    const Mvt::Layer* buildings = nullptr;
    for (const Mvt::Layer& layer: tile->layers)
        if (layer.name == String("building"))
            buildings = &layer;
    ASSERT_NE(buildings, nullptr);
    ASSERT_EQ(buildings->objects.size(), boxes.Size());
    ASSERT_GT(boxes.Size(), 20u);
    for (rapidjson::SizeType i = 0; i < boxes.Size(); i++)
        {
        const Rect all = buildings->objects[i]->CBox();
        const Point2<double> sw = db->MapCoordinatesToDegrees(Point2<double>(all.min.x, all.min.y));
        const Point2<double> ne = db->MapCoordinatesToDegrees(Point2<double>(all.max.x, all.max.y));
        const rapidjson::Value& box = boxes[i];
        // Map coordinates are 32nds of a metre: about 3e-7 degrees.
        EXPECT_NEAR(sw.x, box[0].GetDouble(), 1e-6) << i;
        EXPECT_NEAR(sw.y, box[1].GetDouble(), 1e-6) << i;
        EXPECT_NEAR(ne.x, box[2].GetDouble(), 1e-6) << i;
        EXPECT_NEAR(ne.y, box[3].GetDouble(), 1e-6) << i;
        }
    }

TEST_F(VectorTileDataBase, RepeatedQueriesAndCopiesUseTheSharedCache)
    {
    // A server of its own, stopped halfway: what is asked for after that comes from the cache or fails.
    auto own = std::make_unique<LoopbackServer>(*folder);
    ASSERT_NE(own->Port(), 0);
    const auto db = std::make_unique<Mvt::DataBase>(own->Url("/tiles/chicago"), "k");
    const Rect two = TilesRect(KChicagoZoom, 2100, 3044, 2101, 3044);
    const Rect one = TilesRect(KChicagoZoom, 2101, 3044, 2101, 3044);
    const size_t roads = Query(*db, "road/minor", two, KChicagoScale).size();
    EXPECT_GT(roads, 100u);
    const std::shared_ptr<Mvt::Tile> first = db->LoadedData()[0];
    own.reset();

    EXPECT_EQ(Query(*db, "road/minor", two, KChicagoScale).size(), roads);
    EXPECT_EQ(db->LoadedData()[0], first);
    // One tile further: the loaded range is replaced, from the cache.
    EXPECT_LT(Query(*db, "road/minor", one, KChicagoScale).size(), roads);
    EXPECT_EQ(db->LoadedData().size(), 1u);
    // A copy starts with nothing loaded and shares the cache.
    const std::unique_ptr<CMapDataBase> copy = db->ThreadSafeCopy(true);
    EXPECT_EQ(static_cast<Mvt::DataBase&>(*copy).LoadedZoom(), -1);
    EXPECT_EQ(Query(*copy, "road/minor", two, KChicagoScale).size(), roads);
    EXPECT_EQ(static_cast<Mvt::DataBase&>(*copy).LoadedData()[0], first);
    // A tile that is not cached fails, and the range is asked for again next time.
    const Rect elsewhere = TilesRect(KChicagoZoom, 2098, 3042, 2098, 3042);
    EXPECT_EQ(ResultOf([&] { Query(*db, "road/minor", elsewhere, KChicagoScale); }), KErrorInternetIo);
    EXPECT_EQ(db->LoadedZoom(), -1);
    EXPECT_EQ(ResultOf([&] { Query(*db, "road/minor", elsewhere, KChicagoScale); }), KErrorInternetIo);
    }

TEST_F(VectorTileDataBase, QueriesThatLoadNothingOrHandOutNothing)
    {
    const std::unique_ptr<Mvt::DataBase> db = Open("/tiles/chicago");
    const Rect area = TilesRect(KChicagoZoom, 2099, 3045, 2099, 3045);
    // A search is answered by the geocoding service, not by tiles: nothing is loaded.
    EXPECT_TRUE(Query(*db, "road/minor", area, KChicagoScale, nullptr, KSearchPurpose).empty());
    EXPECT_EQ(db->LoadedZoom(), -1);
    // A condition that no object meets still loads the tiles; one that some meet keeps its style index.
    EXPECT_TRUE(Query(*db, "road/minor", area, KChicagoScale, "@type = 3").empty());
    EXPECT_EQ(db->LoadedZoom(), KChicagoZoom);
    const auto lines = Query(*db, "road/minor", area, KChicagoScale, "@type = 1");
    const auto all = Query(*db, "road/minor", area, KChicagoScale);
    EXPECT_EQ(lines.size(), size_t(std::count_if(all.begin(), all.end(), [](const auto& aObject) { return aObject->Type() == MapObjectType::KLine; })));
    EXPECT_LT(lines.size(), all.size());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0]->UserData().Low(), 0u);
    EXPECT_EQ(lines[0]->UserData().High(), 0xFFFFFFFFu);
    }

TEST_F(VectorTileDataBase, AWideQueryIsServedCoarser)
    {
    const std::unique_ptr<Mvt::DataBase> db = Open("/file");
    // The tiles of zoom 3 are cached already, so that nothing is fetched.
    for (int x = 0; x < 8; x++)
        for (int y = 0; y < 8; y++)
            db->Cache()->Add(Mvt::TileKey { 3, x, y }, std::make_shared<Mvt::Tile>());
    db->Cache()->Add(Mvt::TileKey { 0, 0, 0 }, std::make_shared<Mvt::Tile>());
    // The whole world at the finest scale would be 2^42 tiles.
    db->LoadData(db->Extent(), 100);
    EXPECT_EQ(db->LoadedZoom(), 3);
    EXPECT_EQ(db->LoadedData().size(), Mvt::DataBase::KMaximumTilesPerQuery);
    // Bounds beyond longitude 180 are clamped: the last column is 2^zoom - 1.
    db->LoadData(Rect(-641200267 * 2, -100, 641200267 * 2, 100), 1e9);
    EXPECT_EQ(db->LoadedZoom(), 0);
    EXPECT_EQ(db->LoadedData().size(), 1u);
    }

TEST_F(VectorTileDataBase, CompressedRepliesAreInflated)
    {
    const Rect area = TilesRect(KChicagoZoom, 2101, 3046, 2101, 3046);
    const size_t plain = Query(*Open("/tiles/chicago"), "road/minor", area, KChicagoScale).size();
    EXPECT_GT(plain, 50u);
    // gzip, and zlib announced as gzip.
    EXPECT_EQ(Query(*Open("/gzip-tiles/chicago"), "road/minor", area, KChicagoScale).size(), plain);
    EXPECT_EQ(Query(*Open("/zlib-tiles/chicago"), "road/minor", area, KChicagoScale).size(), plain);
    // The fixtures' compressed tiles, served as they are with "Content-Encoding: gzip".
    const std::shared_ptr<Mvt::Tile> tile = Open("/tiles/compressed")->LoadTile(14, 9384, 9577);
    size_t objects = 0;
    for (const Mvt::Layer& layer: tile->layers)
        objects += layer.objects.size();
    EXPECT_GT(objects, 100u);
    }

TEST(VectorTileInflating, IsBoundedAndRefusesBrokenStreams)
    {
    auto packed = [](const std::string& aText, int aWindowBits)
        {
        z_stream stream {};
        deflateInit2(&stream, 9, Z_DEFLATED, aWindowBits, 8, Z_DEFAULT_STRATEGY);
        std::string out(deflateBound(&stream, uLong(aText.size())) + 32, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aText.data()));
        stream.avail_in = uInt(aText.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, Z_FINISH);
        out.resize(stream.total_out);
        deflateEnd(&stream);
        return out;
        };
    const std::string text(100000, 'v');
    const std::string gzip = packed(text, 31);
    EXPECT_EQ(Mvt::InflateTileBody(gzip), text);
    EXPECT_EQ(Mvt::InflateTileBody(packed(text, 15)), text);
    EXPECT_EQ(Mvt::InflateTileBody(packed("", 31)), "");
    struct Case { std::string body; size_t maximum; uint32_t result; };
    const Case cases[] =
        {
        { "", Mvt::Client::KMaximumTileLength, KErrorGeneral },                             // announced, but empty
        { gzip.substr(0, gzip.size() / 2), Mvt::Client::KMaximumTileLength, KErrorGeneral },  // ends early
        { gzip.substr(0, gzip.size() - 4), Mvt::Client::KMaximumTileLength, KErrorGeneral },  // its length missing
        { "not compressed at all", Mvt::Client::KMaximumTileLength, KErrorGeneral },
        { gzip, 99999, KErrorOverflow },                                                     // inflates beyond the bound
        };
    for (const Case& c: cases)
        EXPECT_EQ(ResultOf([&] { Mvt::InflateTileBody(c.body, c.maximum); }), c.result) << c.body.size();
    }

// Each layer is placed by its own extent; an extent of 0 places nothing and is refused.
TEST_F(VectorTileDataBase, EachLayerHasItsOwnExtent)
    {
    // A polygon over the whole tile (0, 0) to (e, e) in layers "building" of extents 4096 and 512.
    auto layer = [](uint64_t aExtent)
        {
        const uint32_t e = uint32_t(aExtent);
        auto zigzag = [](int32_t v) { return uint32_t((v << 1) ^ (v >> 31)); };
        std::string geometry = Varint(9) + Varint(0) + Varint(0) + Varint(26) + Varint(zigzag(int32_t(e))) + Varint(0) +
                               Varint(0) + Varint(zigzag(int32_t(e))) + Varint(zigzag(-int32_t(e))) + Varint(0) + Varint(15);
        const std::string feature = VarintField(3, 3) + Bytes(4, geometry);
        return Bytes(3, Bytes(1, "building") + VarintField(15, 2) + VarintField(5, aExtent) + Bytes(2, feature));
        };
    const std::unique_ptr<Mvt::DataBase> db = Open("/file");
    auto decode = [](const std::string& aBytes)
        {
        MemoryInputStream stream(reinterpret_cast<const uint8_t*>(aBytes.data()), int64_t(aBytes.size()));
        return Mvt::TileData(stream);
        };
    const std::shared_ptr<Mvt::Tile> tile = db->CreateTile(decode(layer(4096) + layer(512)), 10, 300, 400);
    const Rect bounds = TileUtils::MercatorTileToMapCoords(10, 300, 400).Rounded();
    ASSERT_EQ(tile->layers.size(), 2u);
    ASSERT_EQ(tile->layers[1].objects.size(), 2u);
    for (const std::unique_ptr<MapObject>& object: tile->layers[1].objects)
        {
        const Rect placed = object->CBox();
        EXPECT_LE(std::abs(placed.min.x - bounds.min.x) + std::abs(placed.max.y - bounds.max.y), 2);
        EXPECT_LE(std::abs(placed.max.x - bounds.max.x) + std::abs(placed.min.y - bounds.min.y), 2);
        }
    EXPECT_EQ(ResultOf([&] { db->CreateTile(decode(layer(4096) + layer(0)), 10, 300, 400); }), KErrorCorrupt);
    }

TEST(VectorTileObjectInput, AnswersTheLayerAndTagsOfItsFeature)
    {
    Mvt::TileData::Layer layer(*std::make_unique<MemoryInputStream>(nullptr, 0), 0);
    layer.name = String("road");
    layer.keys = { String("class"), String("layer"), String("oneway") };
    layer.values = { String("street"), String("-1"), String("true") };
    Mvt::TileData::Feature feature(*std::make_unique<MemoryInputStream>(nullptr, 0), 0);
    // A pair whose key index is out of range, one whose value index is, a good pair, then an odd word.
    feature.tags = { 7, 0, 0, 9, 1, 1, 0, 0, 2 };
    const Mvt::ObjectInput input(layer, feature);
    struct Case { const char* name; bool found; const char* text; double number; };
    const Case cases[] =
        {
        { "@layer", true, "road", 0 }, { "layer", true, "-1", -1 }, { "class", true, "street", 0 }, { "oneway", false, "", NAN },
        { "missing", false, "", NAN }, { "@size", false, "", NAN },
        };
    for (const Case& c: cases)
        {
        ExpressionValue value;
        EXPECT_EQ(input.Find(String(c.name), value, nullptr, 0), c.found) << c.name;
        EXPECT_EQ(value.Text().CreateUtf8String(), c.text) << c.name;
        if (std::isnan(c.number))
            EXPECT_TRUE(value.IsNone()) << c.name;
        else
            EXPECT_EQ(value.Number(), c.number) << c.name;
        }
    ExpressionValue value;
    EXPECT_FALSE(input.Find(String(), value, nullptr, 0));
    EXPECT_EQ(input.Size(), 0);
    EXPECT_EQ(ResultOf([&] { const_cast<Mvt::ObjectInput&>(input).Clear(); }), KErrorUnimplemented);
    }
