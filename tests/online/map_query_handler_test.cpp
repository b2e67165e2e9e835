/*
 * Tests the map query handler by calling HandleQuery on a framework over the Gothenburg roads, as
 * a server program would. Each reply is split into its payload or its error code and message. Bad
 * queries and bodies must each give a code and a fixed message. Roads, tiles, objects, text
 * searches and routes must match what the same database gives locally. One framework is shared by
 * every test in the suite: it is made in the first SetUp and freed in TearDownTestSuite.
 */
#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/stream.h"
#include "framework/framework.h"
#include "geometry/clip_region.h"
#include "geometry/projection.h"
#include "geometry/tile.h"
#include "mapdata/database/map_database.h"
#include "mapdata/database/map_metadata.h"
#include "mapdata/database/query_param.h"
#include "mapdata/map_object.h"
#include "online/map_server_support.h"
#include "routing/route.h"
#include "routing/route_param.h"
#include "routing/route_profile.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Serializes a query parameter with its own Write into the byte string that HandleQuery takes as a
// request body.
template<class T> std::string Body(const T& aParam)
    {
    MemoryOutputStream out;
    aParam.Write(out);
    return std::string(out.Data().begin(), out.Data().end());
    }

// Lets two id lists be compared regardless of order and duplicates.
std::set<uint64_t> AsSet(const std::vector<uint64_t>& aIds)
    {
    return std::set<uint64_t>(aIds.begin(), aIds.end());
    }

/** Map coordinates of a place in Gothenburg. */
Point MapPoint(const CMapDataBase& aDataBase, const Point2<double>& aDegrees)
    {
    // The database converts degrees to map coordinates, and CheckedRound turns each axis into an
    // integer.
    const Point2<double> p = aDataBase.DegreesToMapCoordinates(aDegrees);
    return Point(CheckedRound(p.x), CheckedRound(p.y));
    }

} // namespace

/** The handler of a framework over the Gothenburg roads, called as a server program calls it. */
class MapQueryHandler: public ::testing::Test
    {
    protected:
    // Runs once after the last test; SetUp can build the framework again if a later suite needs
    // it.
    static void TearDownTestSuite()
        {
        delete TheFramework;
        TheFramework = nullptr;
        }
    void SetUp() override
        {
        // Made in the first test: the map file goes into a folder named after it.
        if (!TheFramework)
            TheFramework = NewMapFramework(OsmRouteMapFile()).release();
        ASSERT_NE(TheFramework, nullptr);
        }

    // Valid only after SetUp has made TheFramework.
    static CMapDataBase& Db() { return *TheFramework->MainDb(); }

    static inline Framework* TheFramework = nullptr;
    };

TEST_F(MapQueryHandler, RefusesBadQueriesWithACodeAndKeepsServing)
    {
    // Any missing key of the set gives the same message. An empty value ("layer=") or a key with
    // no '=' ("y") counts as missing.
    const std::string tileMissing = "'x', 'y', 'zoom' or 'layer' parameter missing";
    const std::string roadsMissing = "'x', 'y', 'w' or 'h' parameter missing";
    // A body whose first value is 5, written as the protocol writes an unsigned integer; the
    // objects, find and route readers report it as KErrorUnknownVersion.
    std::string wrongVersion;
        {
        MemoryOutputStream out;
        out.WriteUint(uint64_t(5));
        wrongVersion.assign(out.Data().begin(), out.Data().end());
        }
    struct Case { std::string query; std::string body; uint32_t code; std::string message; };
    // Worked numbers: x=2147483000 plus w=1000 is 2147484000, which is past INT32_MAX
    // (2147483647), so the rectangle is refused. The oversized body is (16 << 20) + 1, that is
    // 16777217 bytes.
    const Case cases[] = {
        { "", "", KErrorInvalidParameter, "no 'type' parameter" },
        { "x=1&types=metadata", "", KErrorInvalidParameter, "no 'type' parameter" },
        { "type=tile&x=1&y=1&zoom=1", "", KErrorInvalidParameter, tileMissing },
        { "type=tile&x=1&y=1&zoom=1&layer=", "", KErrorInvalidParameter, tileMissing },
        { "type=tile&x=1&y&zoom=1&layer=road", "", KErrorInvalidParameter, tileMissing },
        { "type=roads&x=0&y=0&w=10", "", KErrorInvalidParameter, roadsMissing },
        // Numbers that are none, or too large, were an exception that ended the server.
        { "type=tile&x=a&y=0&zoom=1&layer=road", "", KErrorInvalidParameter, "parameter 'x' is not a 32-bit integer" },
        { "type=tile&x=0&y=-&zoom=1&layer=road", "", KErrorInvalidParameter, "parameter 'y' is not a 32-bit integer" },
        { "type=roads&x=0&y=0&w=99999999999&h=1", "", KErrorInvalidParameter, "parameter 'w' is not a 32-bit integer" },
        { "type=roads&x=2147483000&y=0&w=1000&h=1", "", KErrorInvalidParameter, "roads rectangle outside the 32-bit plane" },
        { "type=roads&x=0&y=0&w=-5&h=1", "", KErrorInvalidParameter, "roads rectangle outside the 32-bit plane" },
        { "type=metadata&pad=" + std::string(9000, 'p'), "", KErrorInvalidParameter, "query too long" },
        { "type=objects", std::string((size_t(16) << 20) + 1, '\0'), KErrorInvalidParameter, "request body too long" },
        // Bodies that do not read fail with their reader's code and no message.
        { "type=objects", "", KErrorEndOfData, "" },
        { "type=objects", wrongVersion, KErrorUnknownVersion, "" },
        { "type=find", wrongVersion, KErrorUnknownVersion, "" },
        { "type=streets", std::string("\x00\x05", 2), KErrorCorrupt, "" },
        { "type=route", wrongVersion, KErrorUnknownVersion, "" },
    };
    for (const Case& c: cases)
        {
        // A query's own text never comes back in the message, whatever it holds.
        const std::string query = c.query + "&token=secret%3Cscript%3E";
        // The token is appended so the last check covers every case. An empty query is replaced by
        // the token alone, so it still has no type.
        const MapServerError error = ErrorOfReply(TheFramework->HandleQuery(c.query.empty() ? "token=secret" : query, c.body));
        EXPECT_EQ(error.code, c.code) << c.query.substr(0, 60);
        EXPECT_EQ(error.message, c.message) << c.query.substr(0, 60);
        EXPECT_EQ(error.message.find("secret"), std::string::npos);
        }
    // Still serving.
    const std::string metaData = PayloadOfReply(TheFramework->HandleQuery("type=metadata", ""));
    // After every refusal, a normal query on the same framework must still give a non-empty
    // payload.
    EXPECT_FALSE(metaData.empty());
    }

TEST_F(MapQueryHandler, AnswersUnknownTypesAndTilesOutsideThePyramidWithNothing)
    {
    // These are answered with an empty payload rather than an error. They are an empty or unknown
    // type, column 2 at zoom 1 (only columns 0 and 1 exist there), zoom 20, row -1, and a repeated
    // type parameter.
    for (const char* query: { "type=", "type=bogus", "type=tile&x=2&y=0&zoom=1&layer=road/primary", "type=tile&x=0&y=0&zoom=20&layer=road/primary",
                              "type=tile&x=0&y=-1&zoom=3&layer=road/primary", "type=metadata&type=unknown" })
        EXPECT_EQ(PayloadOfReply(TheFramework->HandleQuery(query, "")), "") << query;
    }

TEST_F(MapQueryHandler, MetaDataIsTheMainMapsOwn)
    {
    const std::string payload = PayloadOfReply(TheFramework->HandleQuery("type=metadata", ""));
    // The payload must decode as one MapMetaData with nothing left over.
    MemoryInputStream in(reinterpret_cast<const uint8_t*>(payload.data()), int64_t(payload.size()));
    const MapMetaData served(in);
    EXPECT_TRUE(in.AtEnd());
    const std::unique_ptr<MapMetaData> own = Db().MetaData();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(served.layers, own->layers);
    EXPECT_EQ(served.extentInMapCoords, own->extentInMapCoords);
    EXPECT_EQ(served.projectionParameters, KWebMercatorProj4Text);
    EXPECT_EQ(served.dataSetName, "Gothenburg");
    EXPECT_EQ(served.routeTableType, 10);
    }

TEST_F(MapQueryHandler, RoadsTilesAndObjectsAreThoseOfTheMap)
    {
    const Point avenyn = MapPoint(Db(), Gothenburg::KAvenyn);
    // The square reaches 16000 map units each way from the point, so it is 32000 units on a side.
    const int32_t side = 500 * 32;
    const Rect rect(avenyn.x - side, avenyn.y - side, avenyn.x + side, avenyn.y + side);

    std::vector<uint64_t> roads;
    // The ids are compared as vectors, so the handler must return roads in the same order as
    // LoadRoads.
    Db().LoadRoads([&](std::unique_ptr<MapObject> aObject) { roads.push_back(aObject->Id()); return true; }, rect, nullptr);
    ASSERT_FALSE(roads.empty());
    const std::string query = "type=roads&x=" + std::to_string(rect.min.x) + "&y=" + std::to_string(rect.min.y) + "&w=" +
                              std::to_string(2 * side) + "&h=" + std::to_string(2 * side);
    EXPECT_EQ(IdsOfPayload(PayloadOfReply(TheFramework->HandleQuery(query, "")), Db()), roads);

    // The tile at zoom 14 that holds the point, searched in one layer; the layer may come percent-encoded.
    const VectorTileXYZ tile(Point2<double>(avenyn.x, avenyn.y), 14);
    const RectFP bounds = tile.Bounds();
    LayerDataParam layer;
    layer.layer = String("road/residential");
    layer.clip = ClipRegion(Rect(CheckedRound(bounds.min.x), CheckedRound(bounds.min.y), CheckedRound(bounds.max.x), CheckedRound(bounds.max.y)));
    // The clamp keeps the framework's scale within 100 to 1e9 before the cast, and 1e9 fits in
    // int32_t.
    layer.scale = int32_t(std::clamp(TheFramework->ScaleDenominator(), 100.0, 1e9));
    std::vector<uint64_t> inTile;
    const std::unique_ptr<CMapDataContext> context = Db().NewContext();
    // If the search finds nothing, inTile stays empty and the next assert fails.
    if (context->Search(layer))
        while (const std::unique_ptr<MapObject> object = context->Next())
            inTile.push_back(object->Id());
    ASSERT_FALSE(inTile.empty());
    const std::string tileQuery = "type=tile&x=" + std::to_string(tile.x) + "&y=" + std::to_string(tile.y) + "&zoom=14&layer=";
    EXPECT_EQ(IdsOfPayload(PayloadOfReply(TheFramework->HandleQuery(tileQuery + "road/residential", "")), Db()), inTile);
    EXPECT_EQ(IdsOfPayload(PayloadOfReply(TheFramework->HandleQuery(tileQuery + "road%2Fresidential", "")), Db()), inTile);
    // A layer the map does not have gives an empty payload.
    EXPECT_EQ(PayloadOfReply(TheFramework->HandleQuery(tileQuery + "road/none", "")), "");

    // Layer queries are answered clipped to their region, as a local load with clipping gives them.
    MultiLayerDataParam objects;
    LayerDataParam& query0 = objects.emplace_back();
    query0.layer = String("road/residential");
    query0.clip = ClipRegion(rect);
    query0.scale = 10000;
    MultiLayerDataParam clipped = objects;
    // The request is sent without clipOperation, yet it must equal a local load with clipOperation
    // 1: the handler applies that clipping itself.
    clipped[0].clipOperation = 1;
    std::vector<uint64_t> local;
    Db().LoadObjects([&](std::unique_ptr<MapObject> aObject) { local.push_back(aObject->Id()); return true; }, clipped, nullptr, nullptr);
    ASSERT_FALSE(local.empty());
    EXPECT_EQ(IdsOfPayload(PayloadOfReply(TheFramework->HandleQuery("type=objects", Body(objects))), Db()), local);
    }

TEST_F(MapQueryHandler, FindsTextAndRoutesAsTheFrameworkDoes)
    {
    FindTextParam find;
    find.text = String("Kungsportsavenyen");
    std::vector<uint64_t> local;
    // The local search gets a ten-second deadline so it cannot run without bound.
    Db().FindText([&](std::unique_ptr<MapObject> aObject) { local.push_back(aObject->Id()); return true; }, find,
                  std::chrono::steady_clock::now() + std::chrono::seconds(10));
    ASSERT_FALSE(local.empty());
    // The results are compared as sets, since the handler may return the same objects in another
    // order.
    EXPECT_EQ(AsSet(IdsOfPayload(PayloadOfReply(TheFramework->HandleQuery("type=find", Body(find))), Db())), AsSet(local));

    const RouteCoordSet points(std::vector<Point2<double>> { Gothenburg::KAvenyn, Gothenburg::KJarntorget }, CoordType::KDegrees,
                               LocationMatchParam());
    Result result = KErrorNone;
    const std::unique_ptr<Route> own = TheFramework->CreateRoute(result, RouteProfile(RouteProfileType::KCar), points);
    ASSERT_NE(own, nullptr) << result;
    RouteParam param;
    param.routePoints = TheFramework->CreateRoutePointArray(points);
    const std::string xml = PayloadOfReply(TheFramework->HandleQuery("type=route", Body(param)));
    // A route reply is text starting with '<'. It is read back into a Route in the database's
    // projection.
    ASSERT_EQ(xml.substr(0, 1), "<");
    MemoryInputStream in(reinterpret_cast<const uint8_t*>(xml.data()), int64_t(xml.size()));
    const Route served(in, Db().Projection());
    // The served route and the framework's own route may differ by at most 0.01 in distance.
    EXPECT_NEAR(served.Distance(), own->Distance(), 0.01);

    // A route through more points than a server takes is refused before it is calculated.
    param.routePoints.resize(101, param.routePoints.front());
    EXPECT_EQ(ErrorOfReply(TheFramework->HandleQuery("type=route", Body(param))).code, KErrorInvalidParameter);
    // A best order prices the legs between its points: it takes fewer.
    param.routePoints.resize(17);
    param.bestRoute = true;
    EXPECT_EQ(ErrorOfReply(TheFramework->HandleQuery("type=route", Body(param))).code, KErrorInvalidParameter);
    }
