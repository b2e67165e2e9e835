// The street-map example as a user runs it, on the roads of central Gothenburg (OpenStreetMap,
// ODbL) that street_map_data makes into an SQLite map: what it finds, the address it gives, the
// route it makes over one-way streets, the GPX it writes (read back by gpsbabel) and the
// navigation it prints; and the world map's answers to a search and reverse geocoding.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "geometry/point.h"
#include "support/run_tool.h"
#include "support/test_files.h"
#include "support/world_map.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

const std::string KTools = HALVORINE_EXAMPLES_DIR;

/** The output of a tool run with its command line, both streams; its exit status in aStatus. */
std::string RunExample(const std::string& aCommand, int& aStatus)
    {
    int status = -1;
    const std::string output = RunCommand(ShellQuoted(KTools) + "/" + aCommand + " 2>&1", &status);
    aStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
    }

/** The street map of central Gothenburg, made once for the suite, and a folder for what the tools write. */
class StreetMapTest: public ::testing::Test
    {
    protected:
    static void SetUpTestSuite()
        {
        s_folder = new std::string(SuiteDirectory("halvorine_street_map"));
        int status = -1;
        // The city by name and place from the command line, as scripts/run-example.sh gives them; the
        // copyright line from the data, which overpass-turbo wrote.
        s_made = new std::string(RunExample("street_map_data --area 11.935,57.690,11.985,57.705 --name Gothenburg "
                                            "--place Göteborg,11.9668,57.7070 " + ShellQuoted(HALVORINE_STREET_NETWORK) + " " + Map(),
                                            status));
        s_madeStatus = status;
        // Features that are not ways of roads, or whose parts have the wrong types, are passed over.
        std::ofstream(Path("odd.json")) << R"({"features": [1, {"properties": 1, "geometry": {}}, {"properties": {"highway": "path"}},
            {"properties": {"highway": "residential"}, "geometry": {"type": "LineString", "coordinates": [[11.9, "57.7"], [12, 57.7]]}},
            {"properties": {"highway": "residential"}, "geometry": {"type": "LineString", "coordinates": 5}},
            {"properties": {"place": "city", "name": "Nowhere"}, "geometry": {"type": "Point", "coordinates": [11.9, 57.7]}}]})";
        // A street and a village, a place without a name, and the data's copyright line.
        std::ofstream(Path("village.json")) << R"({"type": "FeatureCollection", "copyright": "© Village data", "features": [
            {"type": "Feature", "properties": {"highway": "residential", "name": "Storgatan"},
             "geometry": {"type": "LineString", "coordinates": [[11.0, 57.0], [11.001, 57.0]]}},
            {"type": "Feature", "properties": {"place": "village", "name": "Byn"}, "geometry": {"type": "Point", "coordinates": [11.0005, 57.0005]}},
            {"type": "Feature", "properties": {"place": "village"}, "geometry": {"type": "Point", "coordinates": [11.0, 57.0]}}]})";
        std::ofstream(Path("not_json.json")) << R"({"features": [)";
        std::ofstream(Path("array.json")) << "[]";
        }

    static void TearDownTestSuite()
        {
        std::filesystem::remove_all(*s_folder);
        delete s_folder;
        delete s_made;
        }

    static std::string Map() { return *s_folder + "/central.sqlite"; }
    /** The street map's style sheet, for the shell. */
    static std::string Style() { return ShellQuoted(SourceTree() + "/examples/streets.xml"); }
    static std::string Path(const char* aName) { return *s_folder + "/" + aName; }

    static std::string* s_folder;
    static std::string* s_made;
    static int s_madeStatus;
    };

std::string* StreetMapTest::s_folder = nullptr;
std::string* StreetMapTest::s_made = nullptr;
int StreetMapTest::s_madeStatus = -1;

} // namespace

TEST_F(StreetMapTest, MakesTheMapOfTheRoadsInTheArea)
    {
    ASSERT_EQ(s_madeStatus, 0) << *s_made << " (scripts/install-deps.sh fetches the roads)";
    // Only the ways wholly within the area, and the city as a place.
    EXPECT_NE(s_made->find(" in the layer \"road/minor\""), std::string::npos) << *s_made;
    EXPECT_NE(s_made->find("1 in the layer \"place/major\"; longitudes 11.9350 to 11.9850"), std::string::npos) << *s_made;
    EXPECT_NE(s_made->find("the map is named \"Gothenburg\"; its copyright line: The data included in this document is from "
                           "www.openstreetmap.org. The data is made available under ODbL.\n"), std::string::npos) << *s_made;
    }

TEST_F(StreetMapTest, SearchesGeocodesRoutesDrawsAndNavigates)
    {
    ASSERT_EQ(s_madeStatus, 0) << *s_made << " (scripts/install-deps.sh fetches the roads)";
    int status = -1;
    const std::string output = RunExample("street_map --style " + Style() + " " + Map() + " " + Path("route.png") +
                                   " " + Path("route.gpx"), status);
    ASSERT_EQ(status, 0) << output;
    const std::string says[] =
        {
        "Gothenburg: The data included in this document is from www.openstreetmap.org. The data is made available under ODbL.",
        "\"Bellmansgatan\": 1 road, 145 m in all, found as \"Bellmansgatan\" (residential road); route point at 57.6985 N, 11.9641 E",
        "\"Engelbrektsgatan\": ",
        "The address at 57.6999 N, 11.9522 E: Järntorget, Göteborg",
        "The route by car from Bellmansgatan to Engelbrektsgatan: ",
        // Bellmansgatan is one-way to the west: the route leaves it westwards, away from where it goes.
        "Drive west on Bellmansgatan.",
        "Turn left on to Engelbrektsgatan.",
        // The scale at the centre, as draw_map reports it.
        "The route drawn into " + Path("route.png") + ", 1200 x 900 pixels at 1 : 2500 at the centre\n",
        "The route written as GPX to " + Path("route.gpx"),
        ": departure; ",
        ": arrived; You have arrived.",
        "fixes followed, arrived",
        };
    for (const std::string& piece: says)
        EXPECT_NE(output.find(piece), std::string::npos) << "wanted: " << piece << "\n" << output;
    EXPECT_EQ(FileContents(Path("route.png")).substr(1, 3), "PNG");

    // gpsbabel reads the route back: it starts at Bellmansgatan's route point, goes west first and
    // ends on Engelbrektsgatan, at the route point the tool names.
    const std::string csv = RunCommand("gpsbabel -r -i gpx -f " + Path("route.gpx") + " -o csv -F - 2>&1", &status);
    ASSERT_EQ(status, 0) << csv;
    std::vector<Point2<double>> points;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);)
        {
        Point2<double> point;
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf, %lf", &point.y, &point.x), 2) << line;
        points.push_back(point);
        }
    ASSERT_GE(points.size(), 3u) << csv;
    EXPECT_NEAR(points.front().y, 57.6985, 0.00006);
    EXPECT_NEAR(points.front().x, 11.9641, 0.00006);
    EXPECT_LT(points[1].x, points[0].x);
    const size_t end = output.find("route point at ", output.find("\"Engelbrektsgatan\": "));
    ASSERT_NE(end, std::string::npos) << output;
    Point2<double> last;
    ASSERT_EQ(std::sscanf(output.c_str() + end, "route point at %lf N, %lf E", &last.y, &last.x), 2) << output;
    EXPECT_NEAR(points.back().y, last.y, 0.00006);
    EXPECT_NEAR(points.back().x, last.x, 0.00006);
    }

TEST_F(StreetMapTest, SaysWhatIsWrong)
    {
    const std::string style = Style();
    struct Case
        {
        std::string command;
        int status;
        std::string says;
        };
    const Case cases[] =
        {
        { "street_map --help", 0, "--from STREET" },
        { "street_map " + Map() + " a.png a.gpx", 2, "give a style sheet with --style FILE" },
        { "street_map --style " + style + " --size 0x5 " + Map() + " a.png a.gpx", 2, "--size wants two whole numbers" },
        { "street_map --style " + style + " --address 200,0 " + Map() + " a.png a.gpx", 2, "--address wants a longitude and a latitude" },
        { "street_map_data --help", 0, "--area W,S,E,N" },
        { "street_map_data --area 12,57,11,58 a.json a.sqlite", 2, "--area wants WEST,SOUTH,EAST,NORTH" },
        { "street_map_data --place Göteborg,11.9,91 a.json a.sqlite", 2, "--place wants NAME,LON,LAT" },
        // What is wrong with the input: missing, not JSON, not a feature collection, or without a road to map.
        { "street_map_data " + Path("none.json") + " " + Path("n.sqlite"), 1, "cannot read " + Path("none.json") + ": there is no such file\n" },
        { "street_map_data " + Path("not_json.json") + " " + Path("n.sqlite"), 1,
          "cannot read " + Path("not_json.json") + ": it is not JSON: Invalid value. (at byte 14)" },
        { "street_map_data " + Path("array.json") + " " + Path("n.sqlite"), 1, "it is not a GeoJSON feature collection" },
        { "street_map_data " + Path("odd.json") + " " + Path("n.sqlite"), 1,
          "odd.json holds no road or path (a LineString feature whose \"highway\" is a kind of road or path): nothing is written to " },
        { "street_map_data --area 12,57,13,58 " + Path("village.json") + " " + Path("n.sqlite"), 1,
          "village.json holds no road or path wholly within the area (" },
        { "street_map_data " + Path("village.json") + " " + Path("none/v.sqlite"), 1,
          "cannot write " + Path("none/v.sqlite") + ": there is no folder " + Path("none") + " (error 0x" },
        // The places and copyright line of the data, or of the command line.
        { "street_map_data " + Path("village.json") + " " + Path("v.sqlite"), 0,
          "holds 1 in the layer \"road/minor\", 1 in the layer \"place/minor\"; " },
        { "street_map_data " + Path("village.json") + " " + Path("v.sqlite"), 0,
          "the map is named \"village\"; its copyright line: © Village data\n" },
        { "street_map_data --name Town --copyright '© Me' --place 'By, the sea,11,57' " + Path("village.json") + " " + Path("v.sqlite"), 0,
          "1 in the layer \"place/minor\", 1 in the layer \"place/major\"; " },
        { "street_map_data --name Town --copyright '© Me' " + Path("village.json") + " " + Path("v.sqlite"), 0,
          "the map is named \"Town\"; its copyright line: © Me\n" },
        { "street_map_data --area 10,56,12,57.0001 " + Path("village.json") + " " + Path("v.sqlite"), 0,
          "the map has no place, so addresses on it name no town (--place NAME,LON,LAT gives one)" },
        { "street_map --style " + style + " --from Nowhere " + Map() + " " + Path("a.png") + " " + Path("a.gpx"), 1,
          "the map has no street named \"Nowhere\"" },
        };
    for (const Case& c: cases)
        {
        int status = -1;
        const std::string output = RunExample(c.command, status);
        EXPECT_EQ(status, c.status) << c.command << "\n" << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << c.command << "\nwanted: " << c.says << "\n" << output;
        }
    EXPECT_FALSE(std::filesystem::exists(Path("n.sqlite")));
    }

// A route from a street to itself has length 0: the tool says so, draws the map at the point,
// writes the route and has nothing to follow. A point with no address is said to have none.
TEST_F(StreetMapTest, ARouteOfLengthZeroAndAPointWithoutAnAddress)
    {
    ASSERT_EQ(s_madeStatus, 0) << *s_made << " (scripts/install-deps.sh fetches the roads)";
    int status = -1;
    const std::string output = RunExample("street_map --style " + Style() + " --size 300x200 --from Bellmansgatan "
                                          "--to Bellmansgatan --address 0,0 " + Map() + " " + Path("zero.png") + " " + Path("zero.gpx"),
                                          status);
    EXPECT_EQ(status, 0) << output;
    const std::string says[] =
        {
        "No address was found at 0.0000 N, 0.0000 E\n",
        "The route by car from Bellmansgatan to Bellmansgatan has length 0 and takes no time: it ends where it starts, at 57.6985 N, 11.9641 E\n",
        "The route drawn into " + Path("zero.png") + ", 300 x 200 pixels at 1 : 2000 at the centre\n",
        "The route written as GPX to " + Path("zero.gpx"),
        "Nothing to follow: the route ends where it starts\n",
        };
    for (const std::string& piece: says)
        EXPECT_NE(output.find(piece), std::string::npos) << "wanted: " << piece << "\n" << output;
    EXPECT_EQ(FileContents(Path("zero.png")).substr(1, 3), "PNG");
    // gpsbabel reads the route, which has no point.
    const std::string csv = RunCommand("gpsbabel -r -i gpx -f " + Path("zero.gpx") + " -o csv -F - 2>&1", &status);
    EXPECT_EQ(status, 0) << csv;
    EXPECT_EQ(csv, "");
    }

// Both files or neither: an output that cannot be written is named with what keeps it from being
// written, and the other is not left behind.
TEST_F(StreetMapTest, WritesThePictureAndTheRouteWholeOrNeither)
    {
    ASSERT_EQ(s_madeStatus, 0) << *s_made << " (scripts/install-deps.sh fetches the roads)";
    const std::string folder = Path("whole");
    std::filesystem::create_directory(folder);
    struct Case
        {
        std::string png;
        std::string gpx;
        std::string says;
        };
    const Case cases[] =
        {
        { folder + "/r.png", folder + "/none/r.gpx",
          "cannot write the route as GPX to " + folder + "/none/r.gpx: there is no folder " + folder + "/none (error 0x" },
        { folder + "/none/r.png", folder + "/r.gpx",
          "cannot write the route's picture to " + folder + "/none/r.png: there is no folder " + folder + "/none (error 0x" },
        };
    for (const Case& c: cases)
        {
        int status = -1;
        const std::string output = RunExample("street_map --style " + Style() + " --size 300x200 " + Map() + " " +
                                              c.png + " " + c.gpx, status);
        EXPECT_EQ(status, 1) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << "wanted: " << c.says << "\n" << output;
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << output;
        }
    }

// The world map's countries and places carry their feature types and lie in the layers that
// search and geocoding read, so that world_map_data's answers are those a user expects.
TEST(WorldMapAnswers, FindsLimaAndTellsTheCountryOfAPoint)
    {
    const std::string& kml = WorldMapKml();
    ASSERT_FALSE(kml.empty());
    const std::string folder = TemporaryDirectory("halvorine_world_answers");
    {
    std::ofstream(folder + "/world.kml") << kml;
    }
    int status = -1;
    const std::string output = RunExample("world_map_data " + folder + "/world.kml " + folder + "/world.sqlite", status);
    std::filesystem::remove_all(folder);
    ASSERT_EQ(status, 0) << output;
    for (const char* piece: { "world_map_data: \"Lima\" finds the city Lima: Lima, Peru\n",
                              "world_map_data: the address of 8 S, 60 W is \"Brazil\"\n",
                              "world_map_data: cities near 50 N, 2.5 E: Paris, Brussels, London\n" })
        EXPECT_NE(output.find(piece), std::string::npos) << "wanted: " << piece << "\n" << output;
    }
