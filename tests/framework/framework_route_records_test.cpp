// Routes through the framework over the Gothenburg map file, held to records made once: for
// pairs of points on roads drawn at random, with the car profile quickest and shortest, and for
// one route through ten via points with each, the result, length, time and number of segments of
// the route, and three hashes: of its paths (the route's, each segment's and both extensions), of
// its segments and turns, and of its instruction text. The records are in
// data/routes/gothenburg_routes.txt; HALVORINE_WRITE_ROUTE_RECORDS=<file> writes them afresh
// instead of comparing.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/framework_route_support.h"
#include "routing/route.h"
#include "support/osm_network.h"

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

} // namespace

TEST(FrameworkRouteRecords, RoutesTurnsAndInstructionsAreAsRecorded)
    {
    const std::unique_ptr<RouteFramework> framework = NewGothenburgFramework();
    ASSERT_NE(framework, nullptr);
    const std::vector<Point2<double>> points = RoadPoints(2 * KPairs + KViaPoints + 2);
    RouteProfile quickest(RouteProfileType::KCar);
    RouteProfile shortest(RouteProfileType::KCar);
    shortest.shortest = true;

    std::vector<std::string> records;
    for (const RouteProfile* profile: { &quickest, &shortest })
        {
        const std::string name = profile->shortest ? "shortest" : "quickest";
        auto route = [&](const std::string& aName, std::vector<Point2<double>> aPoints)
            {
            Result result = KErrorNone;
            const std::unique_ptr<Route> made =
                framework->CreateRoute(result, *profile, RouteCoordSet(aPoints, CoordType::KDegrees, LocationMatchParam()));
            records.push_back(Record(aName, result, made.get(), made ? Utf8(framework->RouteInstructions(*made)) : std::string()));
            };
        for (size_t i = 0; i < KPairs; i++)
            route(name + "-" + std::to_string(i), { points[2 * i], points[2 * i + 1] });
        route(name + "-via", std::vector<Point2<double>>(points.begin() + 2 * KPairs, points.end()));
        }

    if (const char* write = std::getenv("HALVORINE_WRITE_ROUTE_RECORDS"))
        {
        std::ofstream out(write);
        out << "# Written by FrameworkRouteRecords: route, result, then metres, seconds, segments and the hashes of paths, turns and text.\n";
        for (const std::string& record: records)
            out << record << '\n';
        GTEST_SKIP() << "records written to " << write;
        }
    std::ifstream in(std::string(HALVORINE_TEST_DATA) + "/routes/gothenburg_routes.txt");
    ASSERT_TRUE(in.good());
    std::vector<std::string> expected;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            expected.push_back(line);
    ASSERT_EQ(records.size(), expected.size());
    size_t made = 0;
    for (size_t i = 0; i < records.size(); i++)
        {
        EXPECT_EQ(records[i], expected[i]);
        made += records[i].find(' ' + std::to_string(KErrorNone) + ' ') != std::string::npos;
        }
    // Most pairs are joined by roads: the records hold routes, not only failures.
    EXPECT_GE(made, records.size() * 3 / 4);
    }
