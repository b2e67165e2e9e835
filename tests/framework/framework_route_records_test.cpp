// Routes through the framework over the Gothenburg map file, held to records made once: for
// pairs of points on roads drawn at random, with the car profile quickest and shortest, and for
// one route through ten via points with each, the result, length, time and number of segments of
// the route, and three hashes: of its paths (the route's, each segment's and both extensions), of
// its segments and turns, and of its instruction text. The records are in
// data/routes/gothenburg_routes.txt; HALVORINE_WRITE_ROUTE_RECORDS=<file> writes them afresh
// instead of comparing. The same for the routers other than A*, in
// data/routes/gothenburg_other_routers.txt: the turn-expanded router, which the route server builds
// from the roads of the map file without route tables, and a contraction hierarchy of the ways
// for the car's quickest routes.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/framework_route_support.h"
#include "routing/profile_internal.h"
#include "routing/route.h"
#include "support/ch_contractor.h"
#include "support/ch_writer.h"
#include "support/osm_network.h"
#include "support/test_files.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr size_t KPairs = 16;
constexpr size_t KViaPoints = 10;

/** 64-bit FNV-1a. */
uint64_t Hash(const std::string& aText)
    {
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c: aText)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
    }

/** Doubles to a thousandth, so that the last bits of a sum do not decide a record. */
std::string Fixed(double aValue)
    {
    char text[64];
    std::snprintf(text, sizeof(text), "%.3f", aValue);
    return text;
    }

void WritePoints(std::ostringstream& aOut, const ContourView& aPath)
    {
    aOut << aPath.Points() << ':';
    for (unsigned i = 0; i < aPath.Points(); i++)
        aOut << ' ' << aPath.Point(i).x << ',' << aPath.Point(i).y;
    aOut << '\n';
    }

std::string Utf8(const String& aText)
    {
    return aText.CreateUtf8String();
    }

/** The route's record: one line that names it and what it is. */
std::string Record(const std::string& aName, Result aResult, const Route* aRoute, const std::string& aInstructions)
    {
    std::ostringstream line;
    line << aName << ' ' << uint32_t(aResult);
    if (!aRoute)
        return line.str();
    std::ostringstream paths;
    WritePoints(paths, aRoute->Path().ContourByIndex(0));
    WritePoints(paths, aRoute->StartExtension().path.ContourByIndex(0));
    WritePoints(paths, aRoute->EndExtension().path.ContourByIndex(0));
    std::ostringstream turns;
    for (const RouteExtension* extension: { &aRoute->StartExtension(), &aRoute->EndExtension() })
        turns << Fixed(extension->length) << ' ' << extension->firstFeatureInfo.Word() << ' ' << extension->lastFeatureInfo.Word() << '\n';
    for (const auto& segment: aRoute->Segments())
        {
        WritePoints(paths, segment->path.ContourByIndex(0));
        const Turn& turn = segment->turn;
        turns << segment->featureInfo.Word() << '|' << Utf8(segment->name) << '|' << Utf8(segment->ref) << '|' << Utf8(segment->destination)
              << '|' << Fixed(segment->distance) << ' ' << Fixed(segment->time) << ' ' << Fixed(segment->turnTime) << ' ' << segment->section
              << " turn " << turn.turnType << ' ' << turn.isContinue << ' ' << turn.roundaboutState << ' ' << Fixed(turn.turnAngle) << ' '
              << Fixed(turn.inDirection) << ' ' << Fixed(turn.outDirection) << ' ' << turn.exitNumber << ' ' << turn.choices << ' '
              << turn.leftAlternatives << ' ' << turn.rightAlternatives << ' ' << turn.nearAlternative << ' ' << turn.turnOffMajorRoad
              << '|' << Utf8(turn.junctionName) << '|' << Utf8(turn.junctionRef) << '\n';
        }
    char hashes[80];
    std::snprintf(hashes, sizeof(hashes), "%016" PRIx64 " %016" PRIx64 " %016" PRIx64, Hash(paths.str()), Hash(turns.str()),
                  Hash(aInstructions));
    line << ' ' << Fixed(aRoute->Distance()) << ' ' << Fixed(aRoute->Time()) << ' ' << aRoute->Segments().size() << ' ' << hashes;
    return line.str();
    }

/** Points in degrees halfway along roads that cars may take, drawn at random from the network's ways. */
std::vector<Point2<double>> RoadPoints(size_t aCount)
    {
    std::vector<const OsmWay*> roads;
    for (const OsmWay& way: OsmNetworkWays())
        {
        const int type = OsmRouteType(way.highway);
        if (!way.area && ((type >= 0 && type <= 12) || type == 16) && way.rings.front().size() >= 2)
            roads.push_back(&way);
        }
    std::mt19937 random(71);
    std::uniform_int_distribution<size_t> pick(0, roads.size() - 1);
    std::vector<Point2<double>> points;
    while (points.size() < aCount)
        {
        const std::vector<Point2<double>>& ring = roads[pick(random)]->rings.front();
        const Point2<double>& a = ring[ring.size() / 2 - (ring.size() % 2 == 0 ? 1 : 0)];
        const Point2<double>& b = ring[ring.size() / 2];
        points.emplace_back((a.x + b.x) / 2, (a.y + b.y) / 2);
        }
    return points;
    }

/** The records of routes made by aRoute for each profile: KPairs pairs and one via route, named after the profile. */
std::vector<std::string> RouteRecords(const std::vector<const RouteProfile*>& aProfiles,
                                      const std::function<std::string(const std::string&, const RouteProfile&, std::vector<Point2<double>>)>& aRoute)
    {
    const std::vector<Point2<double>> points = RoadPoints(2 * KPairs + KViaPoints + 2);
    std::vector<std::string> records;
    for (const RouteProfile* profile: aProfiles)
        {
        const std::string name = profile->shortest ? "shortest" : "quickest";
        for (size_t i = 0; i < KPairs; i++)
            records.push_back(aRoute(name + "-" + std::to_string(i), *profile, { points[2 * i], points[2 * i + 1] }));
        records.push_back(aRoute(name + "-via", *profile, std::vector<Point2<double>>(points.begin() + 2 * KPairs, points.end())));
        }
    return records;
    }

/** aFramework's route through aPoints in degrees, as its record. */
std::string FrameworkRecord(Framework& aFramework, const std::string& aName, const RouteProfile& aProfile, std::vector<Point2<double>> aPoints)
    {
    Result result = KErrorNone;
    const std::unique_ptr<Route> made = aFramework.CreateRoute(result, aProfile, RouteCoordSet(aPoints, CoordType::KDegrees, LocationMatchParam()));
    return Record(aName, result, made.get(), made ? Utf8(aFramework.RouteInstructions(*made)) : std::string());
    }

/** Compares aRecords with the file's in data/routes, or writes them when HALVORINE_WRITE_ROUTE_RECORDS names a file. */
void ExpectRecords(const std::vector<std::string>& aRecords, const char* aFile)
    {
    if (const char* write = std::getenv("HALVORINE_WRITE_ROUTE_RECORDS"))
        {
        std::ofstream out(write);
        out << "# Written by FrameworkRouteRecords: route, result, then metres, seconds, segments and the hashes of paths, turns and text.\n";
        for (const std::string& record: aRecords)
            out << record << '\n';
        GTEST_SKIP() << "records written to " << write;
        }
    std::ifstream in(std::string(HALVORINE_TEST_DATA) + "/routes/" + aFile);
    ASSERT_TRUE(in.good());
    std::vector<std::string> expected;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            expected.push_back(line);
    ASSERT_EQ(aRecords.size(), expected.size());
    size_t made = 0;
    for (size_t i = 0; i < aRecords.size(); i++)
        {
        EXPECT_EQ(aRecords[i], expected[i]);
        made += aRecords[i].find(' ' + std::to_string(KErrorNone) + ' ') != std::string::npos;
        }
    // Most pairs are joined by roads: the records hold routes, not only failures.
    EXPECT_GE(made, aRecords.size() * 3 / 4);
    }

} // namespace

TEST(FrameworkRouteRecords, RoutesTurnsAndInstructionsAreAsRecorded)
    {
    const std::unique_ptr<RouteFramework> framework = NewGothenburgFramework();
    ASSERT_NE(framework, nullptr);
    RouteProfile quickest(RouteProfileType::KCar);
    RouteProfile shortest(RouteProfileType::KCar);
    shortest.shortest = true;
    ExpectRecords(RouteRecords({ &quickest, &shortest }, [&](const std::string& aName, const RouteProfile& aProfile, std::vector<Point2<double>> aPoints)
        { return FrameworkRecord(*framework, aName, aProfile, std::move(aPoints)); }), "gothenburg_routes.txt");
    }

TEST(FrameworkRouteRecords, OtherRoutersRoutesAreAsRecorded)
    {
    const std::string folder = TemporaryDirectory("halvorine_route_records");
    RouteProfile quickest(RouteProfileType::KCar);
    RouteProfile shortest(RouteProfileType::KCar);
    shortest.shortest = true;
    auto open = [&](const std::vector<uint8_t>& aBytes, const char* aName)
        {
        const std::string name = (std::filesystem::path(folder) / aName).string();
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(aBytes.data()), std::streamsize(aBytes.size()));
        Framework::Param param;
        param.mapFileName = String(name.c_str());
        auto framework = std::make_unique<RouteFramework>();
        EXPECT_EQ(framework->Construct(param, nullptr, nullptr, nullptr, nullptr, nullptr), KErrorNone);
        return framework;
        };

    const std::unique_ptr<RouteFramework> roads = open(WriteMapFile(Detail::OsmRouteMapDescription()).bytes, "roads.hvm");
    std::vector<std::string> records =
        RouteRecords({ &quickest, &shortest }, [&](const std::string& aName, const RouteProfile& aProfile, std::vector<Point2<double>> aPoints)
            { return FrameworkRecord(*roads, "turn-expanded-" + aName, aProfile, std::move(aPoints)); });

    MapFileDescription map;
    map.projection = MapFileProjection();
    map.projection->type = 10;
    map.projection->proj4 = KWebMercatorProj4Text;
    map.layers = { ChOsmRoadLayer() };
    ChSection section;
    section.profileXml = ChProfileXml(quickest);
    section.hierarchy = ChContract(ChOsmNetworkGraph(), Router::TProfileInternal(quickest, nullptr, nullptr));
    const std::unique_ptr<RouteFramework> hierarchy = open(WriteChMapFile(map, 14, { section }).file.bytes, "hierarchy.hvm");
    ASSERT_EQ(hierarchy->SetBuiltInRouteProfile(0), KErrorNone);
    for (std::string& record:
         RouteRecords({ &quickest }, [&](const std::string& aName, const RouteProfile& aProfile, std::vector<Point2<double>> aPoints)
             { return FrameworkRecord(*hierarchy, "hierarchy-" + aName, aProfile, std::move(aPoints)); }))
        records.push_back(std::move(record));
    ExpectRecords(records, "gothenburg_other_routers.txt");
    std::filesystem::remove_all(folder);
    }
