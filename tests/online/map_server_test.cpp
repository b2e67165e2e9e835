/*
 * Tests of the map client and the online database against the fixture's canned HTTP server. Each
 * check sets the next reply with SetCanned or SetCannedPayload, makes a call, then reads the
 * request the client sent through Last() or counts requests with Requests(). The checks cover
 * query strings, methods, headers and bodies; result codes for bad statuses and malformed bodies;
 * byte ranges; the database built from the server's metadata; and a remote map drawn, searched and
 * routed like the local file. The helpers below build payloads in the same stream format the
 * server writes.
 */
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/stream.h"
#include "framework/framework.h"
#include "geometry/clip_region.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/database/map_metadata.h"
#include "mapdata/database/query_param.h"
#include "mapdata/map_data_condition.h"
#include "mapdata/map_object.h"
#include "online/map_client.h"
#include "online/map_server_fixture.h"
#include "online/online_accessors.h"
#include "online/online_map_database.h"
#include "routing/route.h"
#include "routing/route_param.h"
#include "routing/route_profile.h"
#include "routing/router_type.h"
#include "search/find.h"
#include "support/result_of.h"
#include "support/test_database.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Returns a callback that records each object's id and always answers true. It holds aIds by
// reference, so the vector must outlive every call the client makes to it.
MapObjectCallback Collect(std::vector<uint64_t>& aIds)
    {
    return [&aIds](std::unique_ptr<MapObject> aObject)
        {
        aIds.push_back(aObject->Id());
        return true;
        };
    }

/** A payload of the objects, written as the server writes them. */
std::string ObjectPayload(unsigned aCount)
    {
    // Object i gets id 100 + i and runs from (i, 0) to (i + 10, 10), so ObjectPayload(3) yields
    // ids 100, 101 and 102, which the tests below expect.
    MemoryOutputStream out;
    for (unsigned i = 0; i < aCount; i++)
        NewObject(MapObjectType::KLine, "road", 100 + i, { Point(int32_t(i), 0), Point(int32_t(i) + 10, 10) })->WriteInMapCoords(out);
    return std::string(out.Data().begin(), out.Data().end());
    }

// Serialises metadata with MapMetaData::Write, so a canned reply holds exactly what the database
// reads back.
std::string MetaDataPayload(const MapMetaData& aData)
    {
    MemoryOutputStream out;
    aData.Write(out);
    return std::string(out.Data().begin(), out.Data().end());
    }

} // namespace

using MapServer = MapServerSuite;

TEST_F(MapServer, ClientAsksAsTheProtocolSays)
    {
    TestDataBase db;
    // The client takes the fixture's address ending in ".hvm1". Later replies are whatever was
    // last set with SetCanned or SetCannedPayload.
    MapClient client(Url("/canned.hvm1"));
    SetCannedPayload(ObjectPayload(3));

    std::vector<uint64_t> ids;
    // The rect becomes x and y from its top left corner and w and h from its size: 110 - 10 gives
    // w=100 and 70 - 20 gives h=50.
    client.LoadRoads([&](std::unique_ptr<MapObject> aObject) { ids.push_back(aObject->Id()); return false; }, db, Rect(10, 20, 110, 70));
    HttpExchange last = Last();
    EXPECT_EQ(last.method, "GET");
    EXPECT_EQ(last.query, "type=roads&x=10&y=20&w=100&h=50");
    EXPECT_EQ(last.headers["accept"], "application/octet-stream");
    // Roads are all handed over, whatever the callback says.
    EXPECT_EQ(ids, (std::vector<uint64_t> { 100, 101, 102 }));

    // Layer queries go as POST bodies; a callback that says no stops the reading.
    MultiLayerDataParam param;
    param.emplace_back().layer = String("road");
    ids.clear();
    // This callback returns false after its first object, unlike the roads call above where the
    // answer is ignored.
    client.LoadObjects([&](std::unique_ptr<MapObject> aObject) { ids.push_back(aObject->Id()); return false; }, db, param);
    last = Last();
    EXPECT_EQ(last.method, "POST");
    EXPECT_EQ(last.query, "type=objects");
    EXPECT_EQ(last.headers["content-type"], "application/octet-stream");
    // The POST body must be byte for byte what MultiLayerDataParam::Write produces for the same
    // param.
    MemoryOutputStream written;
    param.Write(written);
    EXPECT_EQ(last.body, std::string(written.Data().begin(), written.Data().end()));
    EXPECT_EQ(ids, std::vector<uint64_t> { 100 });

    // Layer names are encoded, so that none can end its value or add parameters.
    EXPECT_EQ(client.TileObjects(db, 1, 2, 3, "a&b=c d/\xC3\xA9").size(), 3u);
    // Each reserved byte is percent-encoded: '&' becomes %26, '=' becomes %3D, space becomes %20
    // and '/' becomes %2F. The two UTF-8 bytes of the accented letter become %C3%A9.
    EXPECT_EQ(Last().query, "type=tile&x=1&y=2&zoom=3&layer=a%26b%3Dc%20d%2F%C3%A9");
    // A null layer still sends the layer parameter, with an empty value.
    client.TileObjects(db, 0, 0, 0, nullptr);
    EXPECT_EQ(Last().query, "type=tile&x=0&y=0&zoom=0&layer=");

    // An empty payload hands nothing over.
    SetCannedPayload("");
    ids.clear();
    client.FindText(Collect(ids), db, FindTextParam());
    EXPECT_EQ(Last().query, "type=find");
    client.FindStreets(Collect(ids), db, FindStreetsParam());
    EXPECT_EQ(Last().query, "type=streets");
    // Default find parameters add nothing to the query beyond the type.
    EXPECT_TRUE(ids.empty());
    }

TEST_F(MapServer, OnlyUrlsOfRemoteMapFilesAreTaken)
    {
    // Only an address ending in lowercase ".hvm1", with nothing after it, is taken; ".hvm1" alone
    // counts. Upper case, a different extension, a bare "hvm1", an empty string or a trailing
    // query string give KErrorUnknownDataFormat.
    struct Case { const char* url; bool taken; };
    const Case cases[] = {
        { ".hvm1", true }, { "http://127.0.0.1:1/a.hvm1", true }, { "http://127.0.0.1:1/a.hvm", false },
        { "http://127.0.0.1:1/a.HVM1", false }, { "hvm1", false }, { "", false }, { "http://127.0.0.1:1/a.hvm1?x=1", false },
    };
    for (const Case& c: cases)
        EXPECT_EQ(ResultOf([&] { MapClient client(c.url); }), c.taken ? KErrorNone : KErrorUnknownDataFormat) << c.url;
    // The engine then offers other addresses to its next accessor.
    OnlineType1MapDataAccessor accessor;
    // A tile-template address fails with a format error, not an I/O error.
    EXPECT_EQ(ResultOf([&] { accessor.NewOnlineDataBase(String(Url("/tiles/{z}/{x}/{y}.pbf").c_str()), ""); }), KErrorUnknownDataFormat);
    // This address passes the name check, so its failure comes from the connection and is
    // KErrorInternetIo, not a format error.
    EXPECT_EQ(ResultOf([&] { accessor.NewOnlineDataBase(String("http://127.0.0.1:1/closed.hvm1"), ""); }), KErrorInternetIo);
    }

TEST_F(MapServer, HostileRepliesFailWithClearCodes)
    {
    MapClient client(Url("/canned.hvm1"));
    // A well-framed reply of 300 bytes, all 1. The cases below cut it short or change it.
    const std::string good = MapServerReply(std::vector<uint8_t>(300, 1));
    std::string bigLength = good;
    // Replaces the start of the good reply with a longer length prefix, so only the announced
    // length differs from the good reply.
    bigLength.replace(0, 2, "\x80\x80\x80\x80\x02");
    struct Case { const char* what; HttpAnswer answer; uint32_t want; };
    // Any status other than 200 gives KErrorInternetIo. A server error reply gives KErrorGeneral.
    // A malformed length gives KErrorCorrupt and a huge one KErrorOverflow. A truncated zlib
    // stream gives KErrorGeneral, a body shorter than announced gives KErrorInternetIo, and
    // metadata of another version gives KErrorUnknownVersion.
    const Case cases[] = {
        { "a status of 404", { 404, { }, good }, KErrorInternetIo },
        { "a status of 500", { 500, { }, good }, KErrorInternetIo },
        { "an error reply", { 200, { }, MapServerErrorReply(Result(KErrorNotFound), "gone") }, KErrorGeneral },
        { "an empty body", { 200, { }, "" }, KErrorCorrupt },
        { "a length of six bytes", { 200, { }, std::string("\x80\x80\x80\x80\x80\x01") }, KErrorCorrupt },
        { "a length of 512 MiB", { 200, { }, bigLength }, KErrorOverflow },
        { "a zlib stream cut short", { 200, { }, good.substr(0, good.size() - 3) }, KErrorGeneral },
        { "a body cut short by the server", { 200, { }, good, good.size() + 1000 }, KErrorInternetIo },
        { "a metadata payload of another version", { 200, { }, MapServerReply({ 1, 2, 3 }) }, KErrorUnknownVersion },
    };
    for (const Case& c: cases)
        {
        // Each case replaces the canned answer before the call, so no case sees an earlier case's
        // reply.
        SetCanned(c.answer);
        EXPECT_EQ(ResultOf([&] { client.MetaData(); }), c.want) << c.what;
        }
    // A slow server that sends its reply a few bytes at a time is waited for.
    MapMetaData data;
    data.dataSetName = "slow";
    // The immediately invoked lambda turns the metadata string into the byte vector that
    // MapServerReply takes.
    HttpAnswer slow { 200, { }, MapServerReply([&] { const std::string p = MetaDataPayload(data); return std::vector<uint8_t>(p.begin(), p.end()); }()) };
    // The reply arrives 8 bytes at a time with 40 ms between pieces. The client must keep reading
    // until the frame is complete.
    slow.pieceSize = 8;
    slow.pause = std::chrono::milliseconds(40);
    SetCanned(slow);
    EXPECT_EQ(client.MetaData().dataSetName, "slow");
    }

// A reply of a few hundred kilobytes may inflate to millions of tiny objects: a client holds no
// more than a handler may send (KMaxMapServerObjects by default; a small limit here, to keep the
// test quick).
TEST(MapClient, RepliesCarryABoundedNumberOfObjects)
    {
    TestDataBase db;
    std::vector<uint64_t> ids;
    const std::string payload = ObjectPayload(4);
    // A limit of 3 against 4 objects: three reach the callback before KErrorOverflow is raised.
    // The objects read before the limit are still handed over.
    EXPECT_EQ(ResultOf([&] { MapClient::ReadObjects(payload, db, Collect(ids), true, 3); }), KErrorOverflow);
    EXPECT_EQ(ids.size(), 3u);
    ids.clear();
    // A limit equal to the object count reads all four without error.
    MapClient::ReadObjects(payload, db, Collect(ids), true, 4);
    EXPECT_EQ(ids.size(), 4u);
    }

TEST_F(MapServer, RouteRepliesThatAreNotXmlAreResultCodes)
    {
    TestDataBase db;
    MapClient client(Url("/canned.hvm1"));
    struct Case { const char* payload; uint32_t want; };
    // Only "28" maps to KErrorNoRoute. Empty, zero, other numbers, negative numbers and
    // non-numeric text all become KErrorInternetIo.
    const Case cases[] = { { "", KErrorInternetIo }, { "33", KErrorInternetIo }, { "0", KErrorInternetIo }, { "none", KErrorInternetIo },
                           { "28", KErrorNoRoute }, { "-5", KErrorInternetIo } };
    for (const Case& c: cases)
        {
        SetCannedPayload(c.payload);
        EXPECT_EQ(ResultOf([&] { client.Route(db, RouteParam()); }), c.want) << c.payload;
        EXPECT_EQ(Last().query, "type=route");
        }
    // A route document with no content still parses, giving a route of zero distance.
    SetCannedPayload("<HalvorineRoute/>");
    const std::unique_ptr<Route> route = client.Route(db, RouteParam());
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->Distance(), 0);
    }

TEST_F(MapServer, ByteRangesAskForTheirBytes)
    {
    MapClient client(Url("/canned.hvm1"));
    // The body has 20 bytes while the request asks for 10, and the Content-Range header reports a
    // total of 5000.
    SetCanned(HttpAnswer { 206, { { "Content-Range", "bytes 100-109/5000" } }, "0123456789abcdefghij" });
    uint8_t bytes[10] = { };
    EXPECT_EQ(client.ReadBytes(100, bytes, 10), 10u);
    // The range header is inclusive: offset 100 with 10 bytes asks for bytes=100-109.
    EXPECT_EQ(Last().headers["range"], "bytes=100-109");
    // A body longer than asked for is cut to the length asked for.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 10), "0123456789");
    // Length sends a one-byte request, bytes=0-0, and takes the total after the slash of
    // Content-Range.
    EXPECT_EQ(client.Length(), 5000u);
    EXPECT_EQ(Last().headers["range"], "bytes=0-0");
    SetCanned(HttpAnswer { 200, { }, "abc" });
    // A plain 200 without Content-Range gives a length of 0. ReadBytes then returns the 3 bytes
    // the body holds, not the 10 asked for.
    EXPECT_EQ(client.Length(), 0u);
    EXPECT_EQ(client.ReadBytes(0, bytes, 10), 3u);
    SetCanned(HttpAnswer { 416, { }, "" });
    // A 416 status raises KErrorInternetIo rather than returning zero bytes.
    EXPECT_EQ(ResultOf([&] { client.ReadBytes(0, bytes, 10); }), KErrorInternetIo);

    // Reading the whole file asks for the URL itself and takes the reply in the protocol's framing.
    SetCannedPayload("the whole file");
    EXPECT_EQ(ReadUrl(Url("/canned.hvm1").c_str()), "the whole file");
    EXPECT_EQ(Last().query, "");
    EXPECT_EQ(Last().method, "GET");
    EXPECT_EQ(ResultOf([&] { ReadUrl(Url("/canned.hvm").c_str()); }), KErrorUnknownDataFormat);
    }

TEST_F(MapServer, TheOnlineDatabaseTakesTheServersDescription)
    {
    MapMetaData data;
    data.fileVersionMajor = 8;
    data.fileVersionMinor = 3;
    data.dataSetName = "Canned";
    data.copyright = "nobody";
    data.projectionParameters = KWebMercatorProj4Text;
    data.layers = { "land", "road" };
    data.pointFormat = 8;
    data.extentInMapCoords = Rect(-1000, -2000, 3000, 4000);
    data.extentInDegrees = RectFP(-1, -2, 3, 4);
    data.routeTableType = 15;
    data.drivingSideKnown = true;
    data.routeDataHasGradients = true;
    SetCannedPayload(MetaDataPayload(data));
    // Building the database fetches the canned metadata, so every accessor below reflects the
    // fields set above.
    OnlineType1DataBase db(String(Url("/canned.hvm1").c_str()));
    EXPECT_EQ(db.Name(), Url("/canned.hvm1"));
    EXPECT_EQ(db.Layers(), 2u);
    // Layer indices follow the order the metadata lists them, so "road" is 1.
    EXPECT_EQ(db.LayerIndex(String("road")), 1);
    EXPECT_EQ(db.Extent(), Rect(-1000, -2000, 3000, 4000));
    EXPECT_EQ(db.FileVersion(), DataVersion(8, 3));
    EXPECT_EQ(db.FileKind(), CMapDataBase::KMapFileKind);
    EXPECT_EQ(db.DataSetName(), "Canned");
    EXPECT_EQ(db.Copyright(), "nobody");
    ASSERT_NE(db.Projection(), nullptr);
    EXPECT_EQ(db.Projection()->DestText(), KWebMercatorProj4Text);
    // routeTableType 15 maps to hub labels, as the table below shows.
    EXPECT_EQ(db.OnlineRouterType(), RouterType::KContractionHierarchyHubLabels);
    EXPECT_TRUE(db.DrivingSideKnown());
    EXPECT_TRUE(db.RouteDataHasGradients());
    EXPECT_EQ(db.MetaData()->dataSetName, "Canned");

    // Tables 10 to 18 map to router types; 9 and KNoRouteTable fall back to KDefault.
    const std::pair<uint16_t, RouterType> types[] = {
        { 10, RouterType::KAStar }, { 11, RouterType::KContractionHierarchy }, { 12, RouterType::KDefault }, { 13, RouterType::KTurnExpanded },
        { 14, RouterType::KContractionHierarchy }, { 15, RouterType::KContractionHierarchyHubLabels }, { 16, RouterType::KContractionHierarchy },
        { 17, RouterType::KContractionHierarchyHubLabels }, { 18, RouterType::KTurnExpanded }, { 9, RouterType::KDefault },
        { KNoRouteTable, RouterType::KDefault } };
    for (const auto& [table, type]: types)
        EXPECT_EQ(OnlineType1DataBase::RouterTypeOfRouteTable(table), type) << table;

    // Searches: none outside the extent, the whole extent for an empty clip, the condition applied here.
    const unsigned before = Requests();
    LayerDataParam query;
    query.layer = String("road");
    query.clip = ClipRegion(Rect(5000, 5000, 6000, 6000));
    const std::unique_ptr<CMapDataContext> context = db.NewContext();
    // The clip spans 5000 to 6000 on both axes, wholly outside the extent (x -1000 to 3000, y
    // -2000 to 4000), so Search returns false at once.
    EXPECT_FALSE(context->Search(query));
    // "water" is not among the server's layers, so the result is empty and no request is made.
    EXPECT_TRUE(db.TileObjects(0, 0, 0, String("water")).empty());
    // Outside the extent but inside the border extent, the extent grown by its larger side.
    query.clip = ClipRegion(Rect(-6000, -7000, -5000, -6000));
    EXPECT_FALSE(context->Search(query));
    EXPECT_EQ(Requests(), before);
    // The map-border layer is searched over the border extent, so the same clip now costs one
    // request.
    query.layer = String("map-border");
    SetCannedPayload("");
    EXPECT_FALSE(context->Search(query));
    EXPECT_EQ(Requests(), before + 1);

    SetCannedPayload(ObjectPayload(4));
    query.layer = String("road");
    // An empty outline clip is replaced by the whole extent, as the decoded POST body shows below.
    query.clip = ClipRegion(Outline());
    ASSERT_TRUE(context->Search(query));
    MultiLayerDataParam sent;
    const std::string body = Last().body;
    // Reads the POST body back as a MultiLayerDataParam to see the clip the client sent.
    MemoryInputStream in(reinterpret_cast<const uint8_t*>(body.data()), int64_t(body.size()));
    sent.Read(in);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].clip.Bounds(), Rect(-1000, -2000, 3000, 4000));
    unsigned count = 0;
    while (const std::unique_ptr<MapObject> object = context->Next())
        {
        // Objects from a search with no condition carry all ones in the low word of their user
        // data.
        EXPECT_EQ(object->UserData().Low(), 0xFFFFFFFF);
        count++;
        }
    EXPECT_EQ(count, 4u);
    // The condition is applied on the client: of ids 100 to 103 only 102 and 103 pass. Those
    // objects carry 0 in the low word.
    query.condition = std::make_shared<MapDataCondition>(String("@id >= 102"));
    ASSERT_TRUE(context->Search(query));
    std::vector<uint64_t> ids;
    while (const std::unique_ptr<MapObject> object = context->Next())
        {
        ids.push_back(object->Id());
        EXPECT_EQ(object->UserData().Low(), 0u);
        }
    EXPECT_EQ(ids, (std::vector<uint64_t> { 102, 103 }));
    // A clip operation of 1 with a rectangle clip is refused with KErrorUnimplemented instead of
    // being sent.
    query.clipOperation = 1;
    query.clip = ClipRegion(Rect(0, 0, 100, 100));
    EXPECT_EQ(ResultOf([&] { context->Search(query); }), KErrorUnimplemented);

    // A projection text from the server reaches PROJ only as a list of "+key=value" terms.
    for (const char* text: { "EPSG:3857", "", "merc" })
        {
        // Every other metadata field stays valid, so the projection text alone decides the
        // KErrorCorrupt result.
        data.projectionParameters = text;
        SetCannedPayload(MetaDataPayload(data));
        EXPECT_EQ(ResultOf([&] { OnlineType1DataBase(String(Url("/canned.hvm1").c_str())); }), KErrorCorrupt) << text;
        }
    }

TEST_F(MapServer, ARemoteMapIsDrawnSearchedAndRoutedLikeTheLocalOne)
    {
    // The world map, drawn by a framework over the server and by one over the file, must come out the same.
    const std::string sheet = SourceTree() + "/examples/world.xml";
    for (const double scale: { 20000000.0 })
        {
        // Both frameworks use the same style sheet and a 640 by 400 view, so their bitmaps are
        // comparable row by row.
        const std::unique_ptr<Framework> remote = NewMapFramework(Url("/world.hvm1"), 640, 400, sheet);
        const std::unique_ptr<Framework> local = NewMapFramework(WorldMapFile(), 640, 400, sheet);
        ASSERT_TRUE(remote && local);
        for (Framework* framework: { remote.get(), local.get() })
            {
            // Both views are centred on 10 degrees east, 50 degrees north.
            ASSERT_EQ(framework->SetViewCenter(10, 50, CoordType::KDegrees), KErrorNone);
            ASSERT_EQ(framework->SetScaleDenominator(scale), KErrorNone);
            }
        Result result = KErrorNone;
        const BitmapView* remoteBitmap = remote->MapBitmap(result);
        ASSERT_NE(remoteBitmap, nullptr) << result;
        const BitmapView* localBitmap = local->MapBitmap(result);
        ASSERT_NE(localBitmap, nullptr) << result;
        // Equal row strides let the same offset address the same row in both bitmaps.
        ASSERT_EQ(remoteBitmap->RowBytes(), localBitmap->RowBytes());
        // Only Width times 4 bytes of each row are compared, so any padding past the pixels is
        // ignored.
        unsigned differing = 0;
        for (int32_t y = 0; y < localBitmap->Height(); y++)
            differing += std::memcmp(remoteBitmap->Data() + y * remoteBitmap->RowBytes(), localBitmap->Data() + y * localBitmap->RowBytes(),
                                     size_t(localBitmap->Width()) * 4) != 0;
        EXPECT_EQ(differing, 0u) << "rows differ at 1:" << scale;
        }

    // The Gothenburg roads: text search and a route, through the server, as the local file gives them.
    const std::unique_ptr<Framework> remote = NewMapFramework(Url("/gothenburg.hvm1"));
    const std::unique_ptr<Framework> local = NewMapFramework(OsmRouteMapFile());
    ASSERT_TRUE(remote && local);
    std::vector<std::set<uint64_t>> found;
    for (Framework* framework: { remote.get(), local.get() })
        {
        // Without the search's time limit, which a round trip under the sanitizers may pass.
        FindParam param;
        param.text = String("Kungsportsavenyen");
        param.maxObjectCount = 100;
        // A time-out of 0 is set here.
        param.timeOut = 0;
        std::vector<std::unique_ptr<MapObject>> objects;
        ASSERT_EQ(framework->Find(objects, param), KErrorNone);
        // found[0] holds the remote ids and found[1] the local ids, in the order of the loop.
        std::set<uint64_t>& ids = found.emplace_back();
        for (const std::unique_ptr<MapObject>& object: objects)
            ids.insert(object->Id());
        }
    // A non-empty local result keeps the equality below from passing trivially.
    EXPECT_FALSE(found[1].empty());
    EXPECT_EQ(found[0], found[1]);


    // Three points in degrees, so the route passes through the middle one.
    const RouteCoordSet points(std::vector<Point2<double>> { Gothenburg::KAvenyn, Gothenburg::KJarntorget, Gothenburg::KGyllenkrooksgatan },
                               CoordType::KDegrees, LocationMatchParam());
    Result result = KErrorNone;
    const std::unique_ptr<Route> remoteRoute = remote->CreateRoute(result, RouteProfile(RouteProfileType::KCar), points);
    ASSERT_NE(remoteRoute, nullptr) << result;
    const std::unique_ptr<Route> localRoute = local->CreateRoute(result, RouteProfile(RouteProfileType::KCar), points);
    ASSERT_NE(localRoute, nullptr) << result;
    EXPECT_GT(localRoute->Distance(), 3000);
    // Remote and local distances must agree to within 0.01.
    EXPECT_NEAR(remoteRoute->Distance(), localRoute->Distance(), 0.01);
    // The remote framework reports the router it actually used, which here is A*.
    EXPECT_EQ(remote->ActualRouterType(), RouterType::KAStar);
    }
