// Geocoding of vector-tile databases: the reply readers on canned GeoJSON replies of the
// service's form, and the requests a database and a framework make, answered by a loopback server.
#include "online/online_geocoding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/abbreviation.h"
#include "framework/framework.h"
#include "geometry/projection.h"
#include "online/geocoding_replies.h"
#include "online/tresk_test_support.h"
#include "online/vector_tile_database.h"
#include "support/result_of.h"
#include "support/test_files.h"

using namespace HalvorineCore;
using namespace HalvorineTest;
using HalvorineTest::GeocodingReplies::KAddress;
using HalvorineTest::GeocodingReplies::KPlaces;

namespace {

// Builds the text of one GeoJSON Feature by pasting in geometry and properties that are already
// JSON; nothing is escaped, so each argument must be valid JSON for the reply to parse.
std::string Feature(const std::string& aGeometry, const std::string& aProperties)
    {
    return R"({"type":"Feature","geometry":)" + aGeometry + R"(,"properties":)" + aProperties + "}";
    }

// Wraps already comma-joined feature texts in a FeatureCollection; an empty argument gives an
// empty "features" array, which the geocoding reader accepts with no error and no objects.
std::string Collection(const std::string& aFeatures)
    {
    return R"({"type":"FeatureCollection","features":[)" + aFeatures + "]}";
    }

// The smallest valid geometry and properties, so each refused case below changes just one part of
// an otherwise good feature.
const std::string KPoint = R"({"type":"Point","coordinates":[1,2]})";
const std::string KPlace = R"({"feature_type":"place","name":"A"})";

// Runs the geocoding reply reader and keeps every object it hands to the callback; the call's
// result from ResultOf goes to aResult, so a case can check both the error and how many objects
// came out before it.
std::vector<std::unique_ptr<MapObject>> Read(const std::string& aJson, Result& aResult)
    {
    // Static, so the Web Mercator projection is built once and shared by every call.
    static const auto projection = std::make_shared<Projection>(String(KWebMercatorProj4Text));
    std::vector<std::unique_ptr<MapObject>> objects;
    aResult = ResultOf([&] { Mvt::ReadGeocodingReply(aJson, projection, [&](std::unique_ptr<MapObject> aObject)
        {
        objects.push_back(std::move(aObject));
        return false;
        }); });
    return objects;
    }

std::string Utf8(const MString& aText)
    {
    return aText.CreateUtf8String();
    }

} // namespace

TEST(OnlineGeocodingReply, PlacesBecomePointsInTheLayerFound)
    {
    Result result;
    const auto objects = Read(KPlaces, result);
    ASSERT_EQ(result, KErrorNone);
    ASSERT_EQ(objects.size(), 3u);
    // The doubled parentheses stop this line from being read as a function declaration.
    const Projection projection((String(KWebMercatorProj4Text)));
    // The expected point is London's longitude and latitude put through the same projection, then
    // rounded to the integer map units a contour point holds.
    const Point2<double> london = projection.Project(Point2<double>(-0.127758, 51.507351));
    const MapObject& first = *objects[0];
    EXPECT_EQ(*first.LayerName(), String("found"));
    EXPECT_EQ(first.Type(), MapObjectType::KPoint);
    EXPECT_EQ(first.Id(), 0u);
    EXPECT_EQ(first.UserData(), UserData(-1));
    ASSERT_EQ(first.Contours(), 1u);
    ASSERT_EQ(first.ContourByIndex(0).Points(), 1u);
    EXPECT_EQ(first.ContourByIndex(0).Point(0).ToPoint(), Point(int(std::lround(london.x)), int(std::lround(london.y))));
    EXPECT_EQ(first.FeatureInfo().Type(), LetterFeatureType("loc"));
    EXPECT_EQ(Utf8(first.Label()), "London");
    const std::map<String, String> attributes = first.StringAttributeMap();
    EXPECT_EQ(Utf8(attributes.at(String("alt_name"))), "London Town");
    EXPECT_EQ(Utf8(attributes.at(String("addr:full"))), "London, Greater London, United Kingdom");
    // A street is a route of unknown type; a kind the table does not name keeps the default.
    EXPECT_EQ(objects[1]->FeatureInfo().Type(), KUnknownRouteType);
    EXPECT_EQ(objects[2]->FeatureInfo().Type(), KUnknownNonRouteType);
    EXPECT_EQ(Utf8(objects[2]->Label()), "Caf\u00e9 Einstein");

    // Each feature_type string and the type it must give; "Place", not in the table, keeps the
    // default non-route type.
    struct Case { const char* type; FeatureType expected; };
    const Case types[] =
        {
        { "locality", LetterFeatureType("loc") }, { "region", LetterFeatureType("reg") }, { "country", LetterFeatureType("cry") },
        { "postcode", LetterFeatureType("pco") }, { "district", LetterFeatureType("dst") }, { "neighborhood", LetterFeatureType("nei") },
        { "address", LetterFeatureType("add") }, { "Place", KUnknownNonRouteType },
        };
    for (const Case& c: types)
        {
        // A one-feature reply whose properties hold only feature_type, so the type comes from that
        // member alone.
        const auto read = Read(Collection(Feature(KPoint, std::string(R"({"feature_type":")") + c.type + "\"}")), result);
        ASSERT_EQ(read.size(), 1u) << c.type;
        EXPECT_EQ(read[0]->FeatureInfo().Type(), c.expected) << c.type;
        }
    // A NUL in a name cannot start an attribute of its own.
    const auto named = Read(Collection(Feature(KPoint, R"({"feature_type":"poi","name":"A\u0000_clip=1,2,3,4"})")), result);
    ASSERT_EQ(named.size(), 1u);
    // The label keeps the text around the NUL without the NUL itself, and the "_clip=" text that
    // follows it adds no attribute.
    EXPECT_EQ(Utf8(named[0]->Label()), "A_clip=1,2,3,4");
    EXPECT_EQ(named[0]->StringAttributeMap().count(String("_clip")), 0u);
    }

TEST(OnlineGeocodingReply, RefusesWhatIsNoFeatureCollectionOfPoints)
    {
    // Each case gives the reply text, the expected result and how many objects reach the callback
    // before that result.
    struct Case { std::string json; uint32_t result; size_t handedOut; };
    const Case cases[] =
        {
        { Collection(""), KErrorNone, 0 },
        { "not json", KErrorCorrupt, 0 },
        { R"({"type":"Feature","features":[]})", KErrorCorrupt, 0 },
        { R"({"type":"FeatureCollection"})", KErrorCorrupt, 0 },
        { R"({"type":"FeatureCollection","features":{}})", KErrorCorrupt, 0 },
        { R"([1,2])", KErrorCorrupt, 0 },
        { Collection(R"({"type":"Feature"})"), KErrorCorrupt, 0 },
        { Collection(Feature(R"({"coordinates":[1,2]})", KPlace)), KErrorCorrupt, 0 },
        { Collection(Feature(R"({"type":"LineString","coordinates":[[1,2],[3,4]]})", KPlace)), KErrorUnimplemented, 0 },
        { Collection(Feature(KPoint, KPlace) + "," + Feature(R"({"type":"Polygon","coordinates":[]})", KPlace)), KErrorUnimplemented, 1 },
        { Collection(R"({"type":"Feature","geometry":{"type":"Point","coordinates":[1,2]}})"), KErrorCorrupt, 0 },
        { Collection(Feature(KPoint, R"({"name":"A"})")), KErrorCorrupt, 0 },
        { Collection(Feature(KPoint, R"({"feature_type":3})")), KErrorCorrupt, 0 },
        { Collection(Feature(KPoint, R"("place")")), KErrorCorrupt, 0 },
        { Collection(Feature(R"({"type":"Point","coordinates":[1]})", KPlace)), KErrorCorrupt, 0 },
        { Collection(Feature(R"({"type":"Point","coordinates":["1","2"]})", KPlace)), KErrorCorrupt, 0 },
        { Collection(Feature(R"({"type":"Point","coordinates":{"x":1}})", KPlace)), KErrorCorrupt, 0 },
        { Collection(Feature(R"({"type":"Point","coordinates":[0,89.9999]})", KPlace)), KErrorProjectionOverflow, 0 },
        { Collection(Feature(KPoint, R"({"feature_type":"place","name":7})")), KErrorCorrupt, 0 },
        { Collection(Feature(KPoint, R"({"feature_type":"place","full_address":null})")), KErrorCorrupt, 0 },
        // Deep enough to overflow a recursive parser's stack.
        { std::string(100000, '[') + std::string(100000, ']'), KErrorCorrupt, 0 },
        };
    // Failure messages are cut to 200 characters because the deeply nested case is 200000
    // characters long.
    for (const Case& c: cases)
        {
        Result result;
        const auto objects = Read(c.json, result);
        EXPECT_EQ(result, c.result) << c.json.substr(0, 200);
        EXPECT_EQ(objects.size(), c.handedOut) << c.json.substr(0, 200);
        }
    }

TEST(OnlineGeocodingReply, AnAddressComesFromTheFirstPlacesContext)
    {
    // The canned reverse reply fills each address part from the first feature's context.
    const Address address = Mvt::ReadReverseGeocodingReply(KAddress);
    EXPECT_EQ(Utf8(address.building), "12");
    EXPECT_EQ(Utf8(address.street), "High Street");
    EXPECT_EQ(Utf8(address.subLocality), "Westminster");
    EXPECT_EQ(Utf8(address.locality), "London");
    EXPECT_EQ(Utf8(address.subAdminArea), "Greater London");
    EXPECT_EQ(Utf8(address.adminArea), "England");
    EXPECT_EQ(Utf8(address.country), "United Kingdom");
    EXPECT_EQ(Utf8(address.postCode), "SW1A 2AA");
    // A zero sum shows that both the feature and the island parts are empty.
    EXPECT_EQ(address.feature.Length() + address.island.Length(), 0u);

    // Makes an address feature with the given context JSON, so the cases below differ only in the
    // context.
    auto withContext = [](const std::string& aContext)
        {
        return Collection(Feature(KPoint, R"({"feature_type":"address","context":)" + aContext + "}"));
        };
    // No context: an empty address. An address without a number is passed over; a later member of a kind wins.
    EXPECT_EQ(Utf8(Mvt::ReadReverseGeocodingReply(Collection(Feature(KPoint, KPlace))).ToStringWithLabels()), "");
    // The context object repeats the "street" key; the second value is kept, and an address member
    // with only a name gives no building number.
    const Address later = Mvt::ReadReverseGeocodingReply(withContext(R"({"address":{"name":"x"},"street":{"name":"A"},"street":{"name":"B"}})"));
    EXPECT_EQ(later.building.Length(), 0u);
    EXPECT_EQ(Utf8(later.street), "B");

    // Unlike the text-search reader, the reverse reader reports an empty collection as
    // KErrorNotFound rather than returning nothing.
    struct Case { std::string json; uint32_t result; };
    const Case cases[] =
        {
        { Collection(""), KErrorNotFound },
        { "{", KErrorCorrupt },
        { R"({"type":"FeatureCollection","features":"none"})", KErrorCorrupt },
        { Collection("7"), KErrorCorrupt },
        { Collection(R"({"type":"Feature"})"), KErrorCorrupt },
        { Collection(Feature(KPoint, "[]")), KErrorCorrupt },
        { withContext("[]"), KErrorCorrupt },
        { withContext(R"({"street":"High Street"})"), KErrorCorrupt },
        { withContext(R"({"street":{"text":"High Street"}})"), KErrorCorrupt },
        { withContext(R"({"place":{"name":1}})"), KErrorCorrupt },
        { withContext(R"({"address":{"address_number":12}})"), KErrorCorrupt },
        { withContext(R"({"address":"12"})"), KErrorCorrupt },
        };
    for (const Case& c: cases)
        EXPECT_EQ(ResultOf([&] { Mvt::ReadReverseGeocodingReply(c.json); }), c.result) << c.json;
    }

namespace {

/** A vector-tile database over a loopback server whose files answer its tiles and its geocoding requests. */
class OnlineGeocoding: public TreskSuite
    {
    public:
    // Writes the server's files once for the suite: an empty tile file, the two canned replies, a
    // cut-off JSON reply and an empty collection; the server is started only after the files
    // exist.
    static void SetUpTestSuite()
        {
        folder = new std::string(SuiteDirectory("online_geocoding"));
        std::ofstream(*folder + "/169.mvt");
        std::ofstream(*folder + "/places.json") << KPlaces;
        std::ofstream(*folder + "/address.json") << KAddress;
        std::ofstream(*folder + "/broken.json") << "{\"type\":";
        std::ofstream(*folder + "/none.json") << Collection("");
        server = std::make_unique<LoopbackServer>(*folder);
        }
    static void TearDownTestSuite()
        {
        // Stops the server before the folder name it was made from is freed.
        server.reset();
        delete folder;
        }

    protected:
    void SetUp() override
        {
        TreskSuite::SetUp();
        // Each test gets a new database on the server's /file path with the key "pk.k"; the
        // parameter map is shared, so values the tests put in it later reach the database's
        // requests.
        db = std::make_unique<Mvt::DataBase>(Url("/file"), "pk.k");
        db->SetProviderParam(parameters);
        }

    /** Sets the service to answer with a file; every request then reads it whatever its path. */
    void Answer(const char* aFile)
        {
        // The service base ends in "?at=", so the path and query the database appends fall into
        // the query string, and the server serves the named file whatever was asked.
        db->SetGeocodingService(Url(std::string("/file/") + aFile + "?at="));
        }
    /** The path and query of the request just made, after the file's. */
    static std::string Asked()
        {
        int status = 0;
        // The server's /last path gives the text of the previous request.
        const std::string last = Framework::ReadFromUrl(Url("/last"), "", status);
        const size_t at = last.find("?at=");
        // Skips the four characters of "?at="; without that marker the whole request text is
        // returned.
        return at == std::string::npos ? last : last.substr(at + 4);
        }
    // Collects every object the database finds; the default empty Rect gives no clip, and no bbox
    // appears in the request.
    std::vector<std::unique_ptr<MapObject>> FindText(const char* aText, StringMatchMethod aMethod, const Rect& aClip = Rect())
        {
        FindTextParam param;
        param.text = String(aText);
        param.matchMethod = aMethod;
        param.clip = ClipRegion(aClip);
        std::vector<std::unique_ptr<MapObject>> found;
        db->FindText([&](std::unique_ptr<MapObject> aObject) { found.push_back(std::move(aObject)); return true; }, param,
                     std::chrono::steady_clock::now());
        return found;
        }

    static inline std::string* folder = nullptr;
    std::shared_ptr<ProviderParamMap> parameters = std::make_shared<ProviderParamMap>();
    std::unique_ptr<Mvt::DataBase> db;
    };

} // namespace

TEST_F(OnlineGeocoding, TextSearchAsksTheServiceAndReadsItsPlaces)
    {
    Answer("places.json");
    EXPECT_EQ(FindText("caf\u00e9", StringMatchMethod::Prefix).size(), 3u);
    // The UTF-8 bytes of "é" are percent-encoded, a prefix search adds autocomplete=true, and the
    // key always comes last as access_token.
    EXPECT_EQ(Asked(), "/search/geocode/v6/forward?q=caf%C3%A9&autocomplete=true&access_token=pk.k");
    // Permanent results only for exactly "true", and before the prefix flag; a clip becomes a box in degrees.
    (*parameters)["mapbox/geocoding/permanent"] = "true";
    // The clip is in map units; the bbox it produces is compared with the same rectangle
    // inverse-projected to degrees.
    const Rect clip(-3200000, 164000000, 3200000, 166000000);
    FindText("a b&c", StringMatchMethod::Prefix, clip);
    const RectFP box = db->Projection()->InverseRect(RectFP(clip));
    const std::string asked = Asked();
    // A space becomes %20 and "&" becomes %26; permanent=true comes before autocomplete in text
    // search.
    const std::string start = "/search/geocode/v6/forward?q=a%20b%26c&permanent=true&autocomplete=true&bbox=";
    ASSERT_EQ(asked.rfind(start, 0), 0u) << asked;
    EXPECT_TRUE(asked.ends_with("&access_token=pk.k")) << asked;
    double west = 0, south = 0, east = 0, north = 0;
    // Reads the four comma-separated numbers of the bbox up to the next "&".
    ASSERT_EQ(std::sscanf(asked.c_str() + start.size(), "%lf,%lf,%lf,%lf&", &west, &south, &east, &north), 4) << asked;
    EXPECT_DOUBLE_EQ(west, box.min.x);
    EXPECT_DOUBLE_EQ(south, box.min.y);
    EXPECT_DOUBLE_EQ(east, box.max.x);
    EXPECT_DOUBLE_EQ(north, box.max.y);
    // None of these values is exactly "true", so no permanent flag is sent; an exact search adds
    // no autocomplete either.
    for (const char* value: { "True", "1", "" })
        {
        (*parameters)["mapbox/geocoding/permanent"] = value;
        FindText("x", StringMatchMethod::Exact);
        EXPECT_EQ(Asked(), "/search/geocode/v6/forward?q=x&access_token=pk.k") << value;
        }
    }

TEST_F(OnlineGeocoding, StreetSearchAsksForTheAddressParts)
    {
    Answer("places.json");
    (*parameters)["mapbox/geocoding/permanent"] = "true";
    // A street search sends street, address_number and postcode in that order, then the bbox, then
    // autocomplete and permanent.
    FindStreetsParam param;
    param.street = String("High Street");
    param.building = String("12a");
    param.postcode = String("SW1A 2AA");
    param.matchMethod = StringMatchMethod::Prefix;
    // The clip starts at the map origin, which inverse-projects to longitude 0 and latitude 0, so
    // the bbox begins "0,0,".
    param.clip = ClipRegion(Rect(0, 0, 3200, 3200));
    std::vector<std::unique_ptr<MapObject>> found;
    db->FindStreets([&](std::unique_ptr<MapObject> aObject) { found.push_back(std::move(aObject)); return true; }, param,
                    AbbreviationDictionary());
    EXPECT_EQ(found.size(), 3u);
    const std::string asked = Asked();
    EXPECT_EQ(asked.rfind("/search/geocode/v6/forward?street=High%20Street&address_number=12a&postcode=SW1A%202AA&bbox=0,0,", 0), 0u) << asked;
    EXPECT_NE(asked.find("&autocomplete=true&permanent=true&access_token=pk.k"), std::string::npos) << asked;
    // No place was set in the parameters, and no place= member is sent.
    EXPECT_EQ(asked.find("&place="), std::string::npos) << asked;
    // A street search without a street is refused with KErrorInvalidParameter.
    param.street = String();
    EXPECT_EQ(ResultOf([&] { db->FindStreets([](std::unique_ptr<MapObject>) { return true; }, param, AbbreviationDictionary()); }),
              KErrorInvalidParameter);
    }

TEST_F(OnlineGeocoding, ReverseGeocodingGivesTheAddress)
    {
    Answer("address.json");
    // The arguments are longitude, latitude and a language tag, which is sent as given after the
    // position.
    const Address address = db->ReverseGeocode(-0.1277, 51.5073, "en-GB");
    EXPECT_EQ(Utf8(address.street), "High Street");
    EXPECT_EQ(Asked(), "/search/geocode/v6/reverse?longitude=-0.1277&latitude=51.5073&language=en-GB&access_token=pk.k");
    // A language is encoded like every other value; none, or an empty one, asks for none.
    db->ReverseGeocode(1.5, -2, "de&x=1");
    EXPECT_EQ(Asked(), "/search/geocode/v6/reverse?longitude=1.5&latitude=-2&language=de%26x%3D1&access_token=pk.k");
    // A null language and an empty one both leave out the language member.
    for (const char* language: { static_cast<const char*>(nullptr), "" })
        {
        db->ReverseGeocode(1.5, -2, language);
        EXPECT_EQ(Asked(), "/search/geocode/v6/reverse?longitude=1.5&latitude=-2&access_token=pk.k");
        }
    EXPECT_TRUE(db->CanReverseGeocode());
    Answer("none.json");
    // An empty collection is KErrorNotFound for reverse geocoding, while a text search on the same
    // reply just finds nothing.
    EXPECT_EQ(ResultOf([&] { db->ReverseGeocode(1, 2, nullptr); }), KErrorNotFound);
    EXPECT_TRUE(FindText("x", StringMatchMethod::Exact).empty());
    }

TEST_F(OnlineGeocoding, FailuresAreReported)
    {
    // A reply that is cut off mid-JSON is reported as KErrorCorrupt.
    Answer("broken.json");
    EXPECT_EQ(ResultOf([&] { FindText("x", StringMatchMethod::Exact); }), KErrorCorrupt);
    // The server has no such file, and the failed fetch is reported as KErrorInternetIo for both
    // kinds of request.
    Answer("missing.json");
    EXPECT_EQ(ResultOf([&] { FindText("x", StringMatchMethod::Exact); }), KErrorInternetIo);
    EXPECT_EQ(ResultOf([&] { db->ReverseGeocode(1, 2, nullptr); }), KErrorInternetIo);
    // An empty search text and a NaN longitude are refused with KErrorInvalidParameter.
    EXPECT_EQ(ResultOf([&] { FindText("", StringMatchMethod::Exact); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([&] { db->ReverseGeocode(NAN, 2, nullptr); }), KErrorInvalidParameter);
    // The key is not sent over plain HTTP to another host.
    db->SetGeocodingService("http://geocoding.example.com");
    EXPECT_EQ(ResultOf([&] { FindText("x", StringMatchMethod::Exact); }), KErrorInvalidParameter);
    }

// Through the framework: its address of a position and its text search reach the service.
TEST_F(OnlineGeocoding, AFrameworkOnTheTilesGeocodesThroughTheService)
    {
    // A framework opened on the server's /file address with the key; its main database is expected
    // to be the vector-tile database.
    Framework::Param param;
    param.mapFileName = String(Url("/file"));
    param.key = "pk.k";
    Result result = KErrorGeneral;
    const std::unique_ptr<Framework> framework = Framework::New(result, param);
    ASSERT_NE(framework, nullptr) << ResultString(result);
    // The cast reaches the vector-tile database so that its geocoding service can be pointed at a
    // canned reply.
    auto* tiles = dynamic_cast<Mvt::DataBase*>(framework->MainDb());
    ASSERT_NE(tiles, nullptr);
    tiles->SetGeocodingService(Url("/file/address.json?at="));
    Address address;
    ASSERT_EQ(framework->GetAddress(address, -0.1277, 51.5073, CoordType::KDegrees, true), KErrorNone);
    EXPECT_EQ(Utf8(address.postCode), "SW1A 2AA");
    EXPECT_NE(Asked().find("/search/geocode/v6/reverse?longitude=-0.1277&latitude=51.5073"), std::string::npos);

    // A provider parameter set through the framework reaches the database, as permanent=true in
    // the request shows.
    EXPECT_EQ(framework->SetProviderParam("mapbox/geocoding/permanent", "true"), KErrorNone);
    tiles->SetGeocodingService(Url("/file/places.json?at="));
    std::vector<std::unique_ptr<MapObject>> found;
    ASSERT_EQ(framework->FindText(found, 10, String("London"), StringMatchMethod::Exact, String(), String()), KErrorNone);
    // Only the presence of a "London" result is checked, not its position in the list.
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), [](const std::unique_ptr<MapObject>& aObject) { return Utf8(aObject->Label()) == "London"; }));
    // An exact search sends neither autocomplete nor a bbox.
    EXPECT_EQ(Asked(), "/search/geocode/v6/forward?q=London&permanent=true&access_token=pk.k");
    }
