// Finding objects through the framework: the requests each search makes, display positions, what
// becomes of the caller's vector, and OpenStreetMap's roads of Gothenburg drawn and searched as an
// application sees them.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/result.h"
#include "framework/find_in_display.h"
#include "framework/framework_find_support.h"
#include "framework/framework_route_support.h"
#include "framework/framework_test_support.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/map_object.h"
#include "search/address.h"
#include "search/find.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

// FindInDisplayPoint is expected to round halves away from zero and clamp to the 32-bit range, and
// FindInDisplayRadius to round up and clamp, with NaN giving 0 in both.
TEST(FrameworkFind, DisplayPositionsRoundToTheNearestPixelAndRadiiUp)
    {
    // A coordinate or radius that is not a number must still give a defined pixel value, here 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double x; double y; Point point; };
    // Halves go away from zero: -2.5 gives -3 and -0.5 gives -1, while 2.4999 stays at 2. 1e12
    // clamps to INT32_MAX and -1e12 to INT32_MIN. A NaN x becomes 0, yet its y of 7.5 still rounds
    // to 8.
    const Case points[] =
        {
        { -2.5, 2.5, Point(-3, 3) },
        { 2.4999, -2.4999, Point(2, -2) },
        { -0.5, 0.5, Point(-1, 1) },
        { 0, -0.49, Point(0, 0) },
        { 1e12, -1e12, Point(INT32_MAX, INT32_MIN) },
        { nan, 7.5, Point(0, 8) },
        };
    for (const Case& c: points)
        EXPECT_EQ(FindInDisplayPoint(c.x, c.y), c.point) << c.x << ", " << c.y;

    struct Radius { double radius; int pixels; };
    // Radii round up, so 0.2 gives 1 and 3.01 gives 4, while an exact 3 stays 3. Zero, negative
    // and NaN radii give 0, and 1e12 saturates at INT_MAX.
    const Radius radii[] = { { 0.2, 1 }, { 0, 0 }, { 3, 3 }, { 3.01, 4 }, { -4, 0 }, { nan, 0 }, { 1e12, INT_MAX } };
    for (const Radius& r: radii)
        EXPECT_EQ(FindInDisplayRadius(r.radius), r.pixels) << r.radius;
    }

// Converting a FindNearbyParam to a FindParam is expected to keep the text and location. It caps
// the count at 64 and sets no clip, layers or attributes. It also chooses exact matching, no
// merging and a half-second time-out.
TEST(FrameworkFind, ANearbyRequestBecomesASearchOfAtMost64AboutItsLocation)
    {
    FindNearbyParam nearby;
    nearby.text = String("Blue");
    nearby.location = Geometry(RectFP(1, 2, 3, 4), CoordType::KDegrees);
    struct Case { FeatureType type; const char* condition; };
    // With no feature type there is no condition. The letter type "rst" becomes a condition on
    // @feature_type='restaurant'.
    const Case cases[] = { { KNoFeatureType, "" }, { LetterFeatureType("rst"), "@feature_type='restaurant'" } };
    for (const Case& c: cases)
        {
        // Only the type changes between cases, so every other check compares against the same text
        // and location.
        nearby.type = c.type;
        const FindParam param(nearby);
        EXPECT_EQ(param.maxObjectCount, 64u);
        EXPECT_EQ(param.condition, String(c.condition));
        EXPECT_EQ(param.text, String("Blue"));
        EXPECT_EQ(param.location.coordType, CoordType::KDegrees);
        EXPECT_EQ(param.location.contours, nearby.location.contours);
        // A clip counts as empty whether it has no contours or only an empty first contour.
        EXPECT_TRUE(param.clip.contours.empty() || param.clip.contours.front().empty());
        EXPECT_EQ(param.stringMatchMethod, StringMatchMethod::Exact);
        EXPECT_TRUE(param.layers.Length() == 0 && param.attributes.Length() == 0);
        EXPECT_FALSE(param.merge);
        EXPECT_EQ(param.timeOut, 0.5);
        }
    }

// Each search receives a vector that already holds a stale "old" object. Since no expected list
// contains "old", every search must replace the vector's contents, not append to them.
TEST_F(FrameworkFindOnTestMap, EachSearchFindsWhatItsRequestSelects)
    {
    using TSearch = std::function<Result(std::vector<std::unique_ptr<MapObject>>&)>;
    // A rectangle of one degree each way about the origin, which the test map's road and land both
    // cross.
    const Geometry nearOrigin(RectFP(-1, -1, 1, 1), CoordType::KDegrees);
    FindParam roads;
    roads.layers = String("road");
    // A default Geometry has no points, so the search is expected to find nothing even though a
    // road-layer parameter is given.
    const Geometry emptyPath;
    struct Case { const char* name; TSearch search; std::vector<std::string> labels; };
    const Case cases[] =
        {
        { "text", [&](auto& o) { return framework->FindText(o, 10, String("Main Road"), StringMatchMethod::Exact, String(), String()); },
          { "Main Road" } },
        { "text not there", [&](auto& o) { return framework->FindText(o, 10, String("Side Road"), StringMatchMethod::Exact, String(), String()); },
          {} },
        { "layer about the origin", [&](auto& o) { return framework->FindInLayer(o, 10, String("road"), -1, -1, 1, 1, CoordType::KDegrees); },
          { "Main Road" } },
        { "layer far north", [&](auto& o) { return framework->FindInLayer(o, 10, String("road"), -1, 8, 1, 9, CoordType::KDegrees); },
          {} },
        { "layers in display pixels", [&](auto& o) { return framework->FindInLayer(o, 10, String("land,road"), 0, 0, 256, 256, CoordType::KDisplay); },
          { "Main Road", "Square" } },
        { "polygons on a path", [&](auto& o) { return framework->FindPolygonsContainingPath(o, nearOrigin, nullptr); }, { "Square" } },
        { "points in a path", [&](auto& o) { return framework->FindPointsInPath(o, nearOrigin, nullptr); }, {} },
        { "polygons on an empty path", [&](auto& o) { return framework->FindPolygonsContainingPath(o, emptyPath, &roads); }, {} },
        };
    for (const Case& c: cases)
        {
        // Whatever the caller's vector held goes first.
        std::vector<std::unique_ptr<MapObject>> found;
        // A point with id 99 and label "old" that must not survive the search.
        found.push_back(NewObject(MapObjectType::KPoint, "old", 99, { Point(0, 0) }, "old"));
        EXPECT_EQ(c.search(found), KErrorNone) << c.name;
        EXPECT_EQ(SortedLabels(found), c.labels) << c.name;
        }
    }

// The condition has an unbalanced parenthesis and cannot parse. Both Find overloads must then
// return an error and leave their output empty.
TEST_F(FrameworkFindOnTestMap, AFailedSearchLeavesNothing)
    {
    FindParam broken;
    broken.condition = String("@feature_type=(");
    std::vector<std::unique_ptr<MapObject>> found;
    found.push_back(NewObject(MapObjectType::KPoint, "old", 99, { Point(0, 0) }, "old"));
    EXPECT_NE(framework->Find(found, broken), KErrorNone);
    EXPECT_TRUE(found.empty());
    // The vector starts with one group, so its emptiness afterwards proves that the failure
    // cleared it.
    std::vector<MapObjectGroup> groups(1);
    EXPECT_NE(framework->Find(groups, broken), KErrorNone);
    EXPECT_TRUE(groups.empty());
    }

TEST_F(FrameworkFindOnTestMap, FindInDisplayFindsWhatIsDrawnThere)
    {
    Result result = KErrorNone;
    // FindInDisplay finds what is drawn, so the map is drawn before any search.
    ASSERT_NE(framework->MapBitmap(result), nullptr);
    // The road runs across the middle of the view, 9 pixels wide; the land lies all round it.
    std::vector<std::unique_ptr<MapObject>> found;
    // The centre pixel, with a half-pixel radius, lies on the road and on the land beneath it.
    // (128, 60) with radius 2 lies 68 pixels above the 9-pixel-wide road, so only the land is
    // found.
    EXPECT_EQ(framework->FindInDisplay(found, 10, 127.6, 128.4, 0.5), KErrorNone);
    EXPECT_EQ(SortedLabels(found), (std::vector<std::string> { "Main Road", "Square" }));
    EXPECT_EQ(framework->FindInDisplay(found, 10, 128, 60, 2), KErrorNone);
    EXPECT_EQ(SortedLabels(found), (std::vector<std::string> { "Square" }));

    // A view 0 pixels wide draws nothing. The search must still succeed, return nothing and clear
    // the stale object.
    ViewFramework flat(0, 64);
    found.push_back(NewObject(MapObjectType::KPoint, "old", 99, { Point(0, 0) }, "old"));
    EXPECT_EQ(flat.FindInDisplay(found, 10, 0, 0, 100), KErrorNone);
    EXPECT_TRUE(found.empty());
    }

TEST_F(FrameworkFindOnGothenburg, TextFindsEveryPieceOfAStreetAndFindInDisplayWhatIsDrawn)
    {
    // Ullevigatan is 46 ways of the file, counted by a plain reading of the GeoJSON.
    std::vector<std::unique_ptr<MapObject>> found;
    // A limit of 1000 is above the 46 pieces of the street, so all of them come back. Each must
    // carry exactly the street's label.
    ASSERT_EQ(framework->Find(found, UnhurriedTextSearch("Ullevigatan", 1000)), KErrorNone);
    ASSERT_EQ(found.size(), 46u);
    for (const std::unique_ptr<MapObject>& object: found)
        EXPECT_EQ(std::string(String(object->Label()).CreateUtf8String()), "Ullevigatan");
    // The same search capped at 5 returns exactly 5 objects, replacing the 46 in the vector.
    ASSERT_EQ(framework->Find(found, UnhurriedTextSearch("Ullevigatan", 5)), KErrorNone);
    EXPECT_EQ(found.size(), 5u);

    // Drawn about one of them, a search at one of its points finds it.
    const MapObject& street = *found.front();
    // street refers into found, so its points are read here, before the later FindInDisplay
    // replaces found's contents.
    ASSERT_EQ(framework->SetView(street, 20, 0), KErrorNone);
    Result result = KErrorNone;
    ASSERT_NE(framework->MapBitmap(result), nullptr);
    const ContourView contour = street.ContourByIndex(0);
    // The midpoint of the first segment of the first contour, in map coordinates. It lies on the
    // drawn line, not only at a vertex, and is then converted to display pixels.
    double x = (contour.Point(0).x + contour.Point(1).x) / 2.0;
    double y = (contour.Point(0).y + contour.Point(1).y) / 2.0;
    ASSERT_EQ(framework->ConvertPoint(x, y, CoordType::KMap, CoordType::KDisplay), KErrorNone);
    // Other roads near the point may also be hit, so the test only requires the street to be among
    // the labels.
    ASSERT_EQ(framework->FindInDisplay(found, 100, x, y, 2), KErrorNone);
    EXPECT_TRUE(SortedLabels(found).size() >= 1);
    std::set<std::string> labels;
    for (const std::string& label: SortedLabels(found))
        labels.insert(label);
    EXPECT_TRUE(labels.count("Ullevigatan"));
    }
