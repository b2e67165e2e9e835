// The GPS track of a framework, recorded from fixes along a route on OpenStreetMap's roads of
// Gothenburg: its segments, its object in the layer "track", its length against GeographicLib's
// GeodSolve, and its GPX, read back by gpsbabel and gpxpy and checked by xmllint.
#include "framework/framework.h"

#include <clocale>
#include <cstdio>
#include <cmath>
#include <ctime>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/stream.h"
#include "framework/framework_navigation_support.h"
#include "framework/track_gpx.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "navigation/fix_time.h"
#include "support/run_tool.h"
#include "support/time_zone.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** Reaches the track a framework keeps. */
class TrackAccess: public Framework
    {
    public:
    static TrackGeometry& TrackOf(Framework& aFramework) { return aFramework.*&TrackAccess::m_track; }
    static uint64_t TrackObjectIdOf(Framework& aFramework) { return aFramework.*&TrackAccess::m_track_object_id; }
    };

/** A track in degrees of the segments given. */
TrackGeometry DegreesTrack(const std::vector<std::vector<TrackPoint>>& aSegments)
    {
    TrackGeometry track;
    track.coordType = CoordType::KDegrees;
    track.contours = aSegments;
    return track;
    }

std::string GpxOf(const TrackGeometry& aTrack)
    {
    MemoryOutputStream stream;
    WriteTrackAsXmlHelper(aTrack, stream);
    return std::string(stream.Data().begin(), stream.Data().end());
    }

/** A track point as a GPX text gives it. */
struct GpxPoint
    {
    size_t segment = 0;
    double lat = 0;
    double lon = 0;
    /** Empty when there is none. */
    std::string time;
    };

/** The track points of a GPX text, numbered by their segment, whichever quotes the writer used. */
std::vector<GpxPoint> GpxPoints(const std::string& aGpx)
    {
    const std::regex item("<trkseg>|<trkpt lat=[\"']([^\"']*)[\"'] lon=[\"']([^\"']*)[\"'][^>]*>\\s*(<ele>[^<]*</ele>\\s*)?(<time>([^<]*)</time>)?");
    std::vector<GpxPoint> points;
    size_t segments = 0;
    for (auto i = std::sregex_iterator(aGpx.begin(), aGpx.end(), item); i != std::sregex_iterator(); ++i)
        {
        if ((*i)[0] == "<trkseg>")
            segments++;
        else
            points.push_back(GpxPoint { segments - 1, std::stod((*i)[1]), std::stod((*i)[2]), (*i)[5] });
        }
    return points;
    }

constexpr char KGpxHeader[] =
    "<gpx creator='Halvorine' version='1.1' xmlns='http://www.topografix.com/GPX/1/1' "
    "xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
    "xsi:schemaLocation='http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd'>\n";

/** 2023-11-14 22:13:20 UTC. */
constexpr double KTime = 1700000000;

} // namespace

class FrameworkTrack: public GothenburgFrameworkTest
    {
    protected:
    void SetUp() override
        {
        GothenburgFrameworkTest::SetUp();
        ASSERT_EQ(framework->StartNavigation(InDegrees({ Gothenburg::KAvenyn, Gothenburg::KJarntorget })), KErrorNone);
        route = framework->Route();
        ASSERT_NE(route, nullptr);
        }

    /** A fix aDistance metres along the route at 36 km/h. */
    NavigationData Fix(double aTime, double aDistance) const
        {
        NavigationData fix;
        fix.validity = NavigationData::KTimeValid | NavigationData::KPositionValid | NavigationData::KSpeedValid;
        fix.time = aTime;
        fix.position = framework->DataSet().MainDb()->MapCoordinatesToDegrees(route->PointAtDistance(aDistance).nearestPoint);
        fix.speed = 36;
        return fix;
        }

    /** Fixes every 60 m from aFrom to aTo metres along the route, 6 s apart from aTime on. */
    void Drive(double aTime, double aFrom, double aTo)
        {
        for (double along = aFrom; along <= aTo; along += 60, aTime += 6)
            ASSERT_EQ(framework->Navigate(Fix(aTime, along)), KErrorNone) << along;
        }

    std::vector<std::unique_ptr<MapObject>> TrackObjects() { return MemoryMapObjects(*framework, "track"); }

    std::shared_ptr<Route> route;
    };

TEST_F(FrameworkTrack, RecordsTheFixesTakenInSegments)
    {
    EXPECT_FALSE(framework->Tracking());
    ASSERT_EQ(framework->Navigate(Fix(KTime - 10, 50)), KErrorNone);
    framework->StartTracking();
    framework->StartTracking();
    EXPECT_TRUE(framework->Tracking());
    TrackGeometry track = framework->Track();
    EXPECT_EQ(track.contours, (std::vector<std::vector<TrackPoint>>(1)));
    EXPECT_EQ(track.coordType, CoordType::KDegrees);
    EXPECT_FALSE(track.closed);

    const NavigationData first = Fix(KTime, 100);
    ASSERT_EQ(framework->Navigate(first), KErrorNone);
    // Closer than the navigator's minimum distance: dropped, and not recorded.
    NavigationData close = first;
    close.time += 1;
    close.position.x += 1e-6;
    ASSERT_EQ(framework->Navigate(close), KErrorNone);
    // Without a position the navigator estimates one along the route, which is not recorded.
    NavigationData blind;
    blind.validity = NavigationData::KTimeValid;
    blind.time = KTime + 5;
    ASSERT_EQ(framework->Navigate(blind), KErrorNone);
    framework->EndTracking();
    ASSERT_EQ(framework->Navigate(Fix(KTime + 20, 300)), KErrorNone);
    const NavigationData second = Fix(KTime + 30, 400);
    framework->StartTracking();
    ASSERT_EQ(framework->Navigate(second), KErrorNone);

    track = framework->Track();
    const std::vector<std::vector<TrackPoint>> want = { { TrackPoint(first.position.x, first.position.y, KTime) },
                                                        { TrackPoint(second.position.x, second.position.y, KTime + 30) } };
    EXPECT_EQ(track.contours, want);

    // A fix without a time is recorded with the local time the navigator gives it.
    NavigationData untimed = Fix(0, 500);
    untimed.validity &= ~NavigationData::KTimeValid;
    const double before = LocalTimeNow();
    ASSERT_EQ(framework->Navigate(untimed), KErrorNone);
    track = framework->Track();
    ASSERT_EQ(track.contours.back().size(), 2u);
    EXPECT_GE(track.contours.back().back().time, before);
    EXPECT_LE(track.contours.back().back().time, LocalTimeNow());

    // Deleting empties the track and keeps recording on.
    framework->DeleteTrack();
    EXPECT_EQ(framework->Track().contours, (std::vector<std::vector<TrackPoint>>(1)));
    EXPECT_EQ(framework->TrackLengthInMeters(), 0);
    EXPECT_TRUE(framework->Tracking());
    ASSERT_EQ(framework->Navigate(Fix(KTime + 60, 700)), KErrorNone);
    EXPECT_EQ(framework->Track().contours.size(), 1u);
    EXPECT_EQ(framework->Track().contours[0].size(), 1u);
    }

// The length of each segment on the WGS 84 ellipsoid, summed without the gaps between them.
TEST_F(FrameworkTrack, LengthAgreesWithGeodSolve)
    {
    TrackGeometry& track = TrackAccess::TrackOf(*framework);
    track = DegreesTrack({ { TrackPoint(0, 0), TrackPoint(0, 1) } });
    EXPECT_NEAR(framework->TrackLengthInMeters(), 110574.388558, 1e-6);
    track = DegreesTrack({ { TrackPoint(0, 0), TrackPoint(0, 1) }, { TrackPoint(5, 0), TrackPoint(5, 1) } });
    EXPECT_NEAR(framework->TrackLengthInMeters(), 2 * 110574.388558, 2e-6);

    // A track recorded along the route, in two segments.
    track = DegreesTrack({ { } });
    framework->StartTracking();
    Drive(KTime, 60, 600);
    framework->EndTracking();
    framework->StartTracking();
    Drive(KTime + 100, 900, 1300);
    const TrackGeometry recorded = framework->Track();
    ASSERT_EQ(recorded.contours.size(), 2u);
    std::ostringstream input;
    input.precision(17);
    size_t pairs = 0;
    for (const std::vector<TrackPoint>& segment: recorded.contours)
        for (size_t i = 1; i < segment.size(); i++, pairs++)
            input << segment[i - 1].y << ' ' << segment[i - 1].x << ' ' << segment[i].y << ' ' << segment[i].x << '\n';
    int status = -1;
    const std::vector<std::vector<double>> lines = NumberLines(RunTool("GeodSolve -i -p 9", input.str(), &status));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(lines.size(), pairs);
    double want = 0;
    for (const std::vector<double>& line: lines)
        {
        ASSERT_EQ(line.size(), 3u);
        want += line[2];
        }
    EXPECT_GT(want, 800);
    EXPECT_NEAR(framework->TrackLengthInMeters(), want, 1e-6);

    // The same track held in map coordinates is converted to degrees to be measured.
    TrackGeometry inMap = recorded;
    ASSERT_EQ(framework->ConvertCoords(inMap, CoordType::KMap), KErrorNone);
    track = inMap;
    EXPECT_NEAR(framework->TrackLengthInMeters(), want, 1e-6);
    }

TEST_F(FrameworkTrack, TheTrackObjectFollowsTheTrack)
    {
    // Shown while empty: nothing inserted until the first point.
    EXPECT_EQ(framework->DisplayTrack(true), KErrorNone);
    EXPECT_TRUE(framework->TrackIsDisplayed());
    EXPECT_TRUE(TrackObjects().empty());
    framework->StartTracking();
    ASSERT_EQ(framework->Navigate(Fix(KTime, 100)), KErrorNone);
    std::vector<std::unique_ptr<MapObject>> objects = TrackObjects();
    ASSERT_EQ(objects.size(), 1u);
    const uint64_t id = objects[0]->Id();
    EXPECT_EQ(objects[0]->Type(), MapObjectType::KPoint);

    Drive(KTime + 6, 160, 400);
    objects = TrackObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->Id(), id);
    EXPECT_EQ(objects[0]->Type(), MapObjectType::KLine);
    EXPECT_EQ(objects[0]->FeatureInfo().Word(), 0x818u);
    EXPECT_EQ(objects[0]->StringAttributes().Length(), 0u);
    EXPECT_EQ(objects[0]->Contours(), 1u);
    EXPECT_EQ(objects[0]->ContourByIndex(0).Points(), 6u);

    // A new segment of one point is shown as a line of its point twice, beside the first one.
    framework->EndTracking();
    framework->StartTracking();
    ASSERT_EQ(framework->Navigate(Fix(KTime + 100, 800)), KErrorNone);
    objects = TrackObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->Id(), id);
    EXPECT_EQ(objects[0]->Type(), MapObjectType::KLine);
    ASSERT_EQ(objects[0]->Contours(), 2u);
    EXPECT_EQ(objects[0]->ContourByIndex(1).Points(), 2u);
    EXPECT_EQ(framework->Track().contours[1].size(), 1u);

    // A segment begun and still empty is left out of the object.
    framework->StartTracking();
    framework->StartTracking();
    EXPECT_EQ(framework->Track().contours.size(), 3u);
    EXPECT_EQ(framework->DisplayTrack(false), KErrorNone);
    EXPECT_EQ(framework->DisplayTrack(true), KErrorNone);
    objects = TrackObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->Contours(), 2u);

    // Hidden twice: removed once, and the id forgotten.
    EXPECT_EQ(framework->DisplayTrack(false), KErrorNone);
    EXPECT_EQ(framework->DisplayTrack(false), KErrorNone);
    EXPECT_FALSE(framework->TrackIsDisplayed());
    EXPECT_TRUE(TrackObjects().empty());
    EXPECT_EQ(TrackAccess::TrackObjectIdOf(*framework), 0u);

    // Deleted while shown: the object goes, and comes back under its id with the next point.
    EXPECT_EQ(framework->DisplayTrack(true), KErrorNone);
    const uint64_t shown = TrackObjects().at(0)->Id();
    framework->DeleteTrack();
    EXPECT_TRUE(TrackObjects().empty());
    EXPECT_EQ(TrackAccess::TrackObjectIdOf(*framework), shown);
    ASSERT_EQ(framework->Navigate(Fix(KTime + 200, 1000)), KErrorNone);
    objects = TrackObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->Id(), shown);
    EXPECT_EQ(objects[0]->Type(), MapObjectType::KPoint);
    }

// A point that cannot be put on the map fails the showing, which stays set.
TEST_F(FrameworkTrack, ShowingPassesOnAFailedConversion)
    {
    TrackAccess::TrackOf(*framework) = DegreesTrack({ { TrackPoint(11.97, 57.7), TrackPoint(11.97, 90) } });
    EXPECT_NE(framework->DisplayTrack(true), KErrorNone);
    EXPECT_TRUE(framework->TrackIsDisplayed());
    EXPECT_TRUE(TrackObjects().empty());
    }

// The exact text, whatever the locale's decimal separator.
TEST(TrackGpx, TheDocumentAsWritten)
    {
    const TimeZone utc("UTC");
    if (FixTimeEpoch() != 0)
        GTEST_SKIP() << "an earlier test of this process fixed the local epoch in another zone";
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // scripts/install-test-deps.sh makes this locale, whose decimal separator is a comma.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    struct Case { std::vector<std::vector<TrackPoint>> segments; const char* body; };
    const Case cases[] = {
        { { { } }, "<trkseg>\n</trkseg>\n" },
        { { { TrackPoint(4.123456789012, 52.0) } }, "<trkseg>\n<trkpt lat='52' lon='4.123456789'>\n</trkpt>\n</trkseg>\n" },
        { { { TrackPoint(-0.5, -33.25, KTime) } },
          "<trkseg>\n<trkpt lat='-33.25' lon='-0.5'>\n<time>2023-11-14T22:13:20Z</time>\n</trkpt>\n</trkseg>\n" },
        { { { TrackPoint(1, 2, 0.9) } }, "<trkseg>\n<trkpt lat='2' lon='1'>\n<time>1970-01-01T00:00:00Z</time>\n</trkpt>\n</trkseg>\n" },
        { { { TrackPoint(1, 2, -1.5) } }, "<trkseg>\n<trkpt lat='2' lon='1'>\n<time>1969-12-31T23:59:59Z</time>\n</trkpt>\n</trkseg>\n" },
        { { { TrackPoint(179.99999999999, 1e-7) }, { TrackPoint(12345.678901234, 0.1234567890123) } },
          "<trkseg>\n<trkpt lat='1e-07' lon='180'>\n</trkpt>\n</trkseg>\n"
          "<trkseg>\n<trkpt lat='0.123456789' lon='12345.6789'>\n</trkpt>\n</trkseg>\n" },
    };
    for (const Case& c: cases)
        EXPECT_EQ(GpxOf(DegreesTrack(c.segments)), std::string(KGpxHeader) + "<trk>\n" + c.body + "</trk>\n</gpx>\n") << c.body;
    std::setlocale(LC_ALL, previous.c_str());
    }

// A fix the navigator timed itself counts from 1970 in the local zone; written, it is UTC again,
// in zones with summer time in January 1970 too.
TEST(TrackGpx, TimesOfUntimedFixesComeBackAsUtc)
    {
    constexpr std::time_t KNow = 1765800000;  // 2025-12-15 12:00 UTC
    for (const char* name: { "UTC", "Europe/Berlin", "America/New_York", "America/Santiago", "Australia/Hobart", "Asia/Kolkata" })
        {
        const TimeZone zone(name);
        EXPECT_EQ(TrackPointTimeElement(SecondsSinceLocalEpoch(KNow), LocalEpochTime()), "<time>2025-12-15T12:00:00Z</time>\n") << name;
        }
    // No time, and times no calendar holds, give no element.
    const double nan = std::nan("");
    for (double t: { 0.0, nan, 1e300, -1e300, std::numeric_limits<double>::infinity() })
        EXPECT_EQ(TrackPointTimeElement(t, 0), "") << t;
    }

TEST_F(FrameworkTrack, FilesAndTheirFailures)
    {
    std::string text = "old";
    EXPECT_EQ(framework->WriteTrackAsXmlString(text), KErrorNone);
    EXPECT_EQ(text, std::string(KGpxHeader) + "<trk>\n<trkseg>\n</trkseg>\n</trk>\n</gpx>\n");
    EXPECT_EQ(framework->WriteTrackAsXml(String()), KErrorInvalidParameter);
    EXPECT_EQ(framework->WriteTrackAsXml(String("/nonexistent-folder/track.gpx")), KErrorNotFound);

    const TemporaryFile file("");
    ASSERT_TRUE(file.Ok());
    framework->StartTracking();
    Drive(KTime, 60, 200);
    ASSERT_EQ(framework->WriteTrackAsXml(String(file.Path().c_str())), KErrorNone);
    ASSERT_EQ(framework->WriteTrackAsXmlString(text), KErrorNone);
    FILE* in = std::fopen(file.Path().c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::string written;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        written.append(buffer, n);
    std::fclose(in);
    EXPECT_EQ(written, text);
    EXPECT_EQ(GpxPoints(written).size(), 3u);
    }

// gpsbabel and gpxpy read the same segments, points and times; xmllint finds the document well formed.
TEST_F(FrameworkTrack, GpxIsReadByGpsBabelAndGpxpy)
    {
    const TimeZone utc("UTC");
    if (FixTimeEpoch() != 0)
        GTEST_SKIP() << "an earlier test of this process fixed the local epoch in another zone";
    framework->StartTracking();
    Drive(KTime, 60, 400);
    framework->EndTracking();
    framework->StartTracking();
    Drive(KTime + 300, 700, 900);
    std::string gpx;
    ASSERT_EQ(framework->WriteTrackAsXmlString(gpx), KErrorNone);
    const TemporaryFile file(gpx);
    ASSERT_TRUE(file.Ok());

    // What was written: the recorded points to ten digits, each with its time in UTC.
    const std::vector<GpxPoint> ours = GpxPoints(gpx);
    const TrackGeometry track = framework->Track();
    ASSERT_EQ(track.contours.size(), 2u);
    ASSERT_EQ(ours.size(), track.contours[0].size() + track.contours[1].size());
    size_t k = 0;
    for (size_t s = 0; s < track.contours.size(); s++)
        for (const TrackPoint& point: track.contours[s])
            {
            const GpxPoint& p = ours[k++];
            EXPECT_EQ(p.segment, s);
            EXPECT_NEAR(p.lat, point.y, 1e-8);
            EXPECT_NEAR(p.lon, point.x, 1e-8);
            const std::time_t seconds = std::time_t(point.time);
            char time[32];
            std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&seconds));
            EXPECT_EQ(p.time, time);
            }
    EXPECT_EQ(ours.front().time, "2023-11-14T22:13:20Z");

    int status = -1;
    const std::string lint = RunCommand("xmllint --noout '" + file.Path() + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << lint;

    // gpsbabel writes the tracks it read as GPX again, with nine decimals.
    const std::string babel = RunCommand("gpsbabel -t -i gpx -f '" + file.Path() + "' -o gpx -F - 2>&1", &status);
    ASSERT_EQ(status, 0) << babel;
    const std::vector<GpxPoint> theirs = GpxPoints(babel);
    ASSERT_EQ(theirs.size(), ours.size()) << babel;
    for (size_t i = 0; i < ours.size(); i++)
        {
        EXPECT_EQ(theirs[i].segment, ours[i].segment) << i;
        EXPECT_NEAR(theirs[i].lat, ours[i].lat, 1e-9) << i;
        EXPECT_NEAR(theirs[i].lon, ours[i].lon, 1e-9) << i;
        EXPECT_EQ(theirs[i].time, ours[i].time) << i;
        }

    // gpxpy, the Debian package: every point with its segment's number, then the counts.
    const std::string python = RunPythonScript(
        "import sys, gpxpy\n"
        "gpx = gpxpy.parse(open(sys.argv[1]))\n"
        "for track in gpx.tracks:\n"
        "    for number, segment in enumerate(track.segments):\n"
        "        for p in segment.points:\n"
        "            print(number, repr(p.latitude), repr(p.longitude), p.time.strftime('%Y-%m-%dT%H:%M:%SZ'), p.time.utcoffset())\n"
        "print(len(gpx.tracks), len(gpx.routes), len(gpx.waypoints), gpx.creator, gpx.version)\n", file.Path(), &status);
    ASSERT_EQ(status, 0) << python;
    std::istringstream lines(python);
    for (const GpxPoint& p: ours)
        {
        size_t segment = 0;
        double lat = 0;
        double lon = 0;
        std::string time;
        std::string offset;
        ASSERT_TRUE(lines >> segment >> lat >> lon >> time >> offset) << python;
        EXPECT_EQ(segment, p.segment);
        // gpxpy reads the numbers as written, to the last bit.
        EXPECT_EQ(lat, p.lat);
        EXPECT_EQ(lon, p.lon);
        EXPECT_EQ(time, p.time);
        EXPECT_EQ(offset, "0:00:00");
        }
    std::string counts;
    std::getline(lines >> std::ws, counts);
    EXPECT_EQ(counts, "1 0 0 Halvorine 1.1");
    }
