// Warnings of objects near the vehicle through the framework, over OpenStreetMap's roads of
// Gothenburg and objects of the application's own: what is found at a fix, copied and shown in
// the layer "nearby".
#include "framework/framework.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/framework_navigation_support.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_data_set.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

NavigationData FixAt(const Point2<double>& aPlace, double aTime)
    {
    NavigationData fix;
    fix.validity = NavigationData::KTimeValid | NavigationData::KPositionValid;
    fix.time = aTime;
    fix.position = aPlace;
    return fix;
    }

} // namespace

class FrameworkNavigationWarnings: public GothenburgFrameworkTest
    {
    protected:
    size_t Shown() { return MemoryMapObjects(*framework, "nearby").size(); }
    };

TEST_F(FrameworkNavigationWarnings, NothingWithoutANavigator)
    {
    EXPECT_FALSE(framework->DeleteNearbyObjectWarning(1));
    EXPECT_FALSE(framework->ClearNearbyObjectWarnings());
    EXPECT_TRUE(framework->CopyNearbyObjects().empty());
    EXPECT_FALSE(OpenFramework::HasNavigator(*framework));
    // Empty layers set nothing.
    Result result = 99;
    EXPECT_EQ(framework->SetNearbyObjectWarning(result, 0, String(), String(), 100, 0), 0u);
    EXPECT_EQ(result, KErrorNone);
    }

TEST_F(FrameworkNavigationWarnings, ObjectsNearTheVehicleAreShown)
    {
    // The application's own places by Avenyn: a point 20 m east and a square 30 m north.
    const Projection& projection = *framework->DataSet().MainDb()->Projection();
    const Point2<double> avenyn = projection.Project(Gothenburg::KAvenyn);
    uint64_t pointId = 0;
    ASSERT_EQ(framework->InsertPointMapObject(0, String("poi"), avenyn.x + 20 * 32 * 1.87, avenyn.y, CoordType::KMap, String("Kiosk"),
                                              FeatureInfo(), pointId, false), KErrorNone);
    Geometry square;
    square.coordType = CoordType::KMap;
    square.closed = true;
    for (const Point2<double>& corner: { Point2<double>(0, 0), Point2<double>(300, 0), Point2<double>(300, 300), Point2<double>(0, 300) })
        square.AppendPoint(avenyn.x + corner.x, avenyn.y + 30 * 32 * 1.87 + corner.y);
    uint64_t squareId = 0;
    ASSERT_EQ(framework->InsertMapObject(0, String("poi"), square, String("Square"), FeatureInfo(), squareId, false), KErrorNone);

    // Set before the first fix: nothing searched yet, nothing shown.
    Result result = 99;
    const uint32_t poi = framework->SetNearbyObjectWarning(result, 0, String("poi"), String(), 100, 0);
    EXPECT_EQ(result, KErrorNone);
    EXPECT_EQ(poi, 1u);
    const uint32_t roads = framework->SetNearbyObjectWarning(result, 0, String("road/"), String(), 100, 3);
    EXPECT_EQ(roads, 2u);
    EXPECT_EQ(Shown(), 0u);

    ASSERT_EQ(framework->Navigate(FixAt(Gothenburg::KAvenyn, 100)), KErrorNone);
    const std::vector<std::unique_ptr<MapObject>> found = framework->CopyNearbyObjects();
    // Both places, and the three roads nearest.
    ASSERT_EQ(found.size(), 5u);
    const std::vector<std::unique_ptr<MapObject>> shown = MemoryMapObjects(*framework, "nearby");
    ASSERT_EQ(shown.size(), found.size());
    for (const std::unique_ptr<MapObject>& object: shown)
        {
        EXPECT_EQ(AttributeOf(*object, "_warning"), "0");
        EXPECT_EQ(object->FeatureInfo().Level(), 6);
        }
    const auto shownAs = [&shown](const char* aLabel) -> const MapObject*
        {
        for (const std::unique_ptr<MapObject>& object: shown)
            if (AttributeOf(*object, "") == aLabel)
                return object.get();
        return nullptr;
        };
    // The point as a disc 8 m about it, the square as itself.
    const MapObject* kiosk = shownAs("Kiosk");
    ASSERT_NE(kiosk, nullptr);
    EXPECT_EQ(kiosk->Type(), MapObjectType::KPolygon);
    const double radius = 8 * 32;
    const Rect box = kiosk->CBox();
    EXPECT_NEAR(box.max.x - box.min.x, 2 * radius, 2 * radius * 0.05);
    EXPECT_NEAR(box.max.y - box.min.y, 2 * radius, 2 * radius * 0.05);
    EXPECT_GT(std::fabs(kiosk->Area()), 3 * radius * radius);
    const MapObject* place = shownAs("Square");
    ASSERT_NE(place, nullptr);
    EXPECT_NEAR(std::fabs(place->Area()), 300 * 300, 1);
    // Roads as bands 4 m either side.
    size_t bands = 0;
    for (const std::unique_ptr<MapObject>& object: shown)
        bands += object.get() != kiosk && object.get() != place && object->Type() == MapObjectType::KPolygon;
    EXPECT_EQ(bands, 3u);

    EXPECT_EQ(framework->DeleteNearbyObjectWarning(roads), true);
    EXPECT_EQ(framework->DeleteNearbyObjectWarning(roads), false);
    EXPECT_EQ(Shown(), 2u);
    EXPECT_TRUE(framework->ClearNearbyObjectWarnings());
    EXPECT_EQ(Shown(), 0u);
    EXPECT_TRUE(framework->CopyNearbyObjects().empty());
    EXPECT_FALSE(framework->ClearNearbyObjectWarnings());
    }
