// Test support for the route display and navigation through whole frameworks over the Gothenburg
// roads: the objects of the in-memory map by layer, their attributes, and routes in degrees.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/framework_route_support.h"
#include "geometry/clip_region.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "routing/route.h"
#include "search/find.h"

namespace HalvorineTest {

/** The objects of the framework's in-memory map in the layers (names or patterns), in the order the map gives them. */
inline std::vector<std::unique_ptr<HalvorineCore::MapObject>> MemoryMapObjects(HalvorineCore::Framework& aFramework, const char* aLayers)
    {
    using namespace HalvorineCore;
    std::vector<std::unique_ptr<MapObject>> objects;
    const std::shared_ptr<CMapDataBase> memory = OpenFramework::DataSetOf(aFramework)->MapDb(Framework::KMemoryMapHandle, false);
    std::vector<CMapDataBase*> databases { memory.get() };
    FindInLayers(databases, String(aLayers), ClipRegion(Rect()), [&objects](std::unique_ptr<MapObject> aObject)
        {
        objects.push_back(std::move(aObject));
        return true;
        }, nullptr);
    return objects;
    }

/** The value of the object's attribute, UTF-8. */
inline std::string AttributeOf(const HalvorineCore::MapObject& aObject, const char* aKey)
    {
    return HalvorineCore::String(aObject.StringAttributes().Attribute(HalvorineCore::String(aKey))).CreateUtf8String();
    }

inline HalvorineCore::RouteCoordSet InDegrees(const std::vector<HalvorineCore::Point2<double>>& aPoints)
    {
    return HalvorineCore::RouteCoordSet(aPoints, HalvorineCore::CoordType::KDegrees, HalvorineCore::LocationMatchParam());
    }

/** A car route through the points in degrees; fails the test when there is none. */
inline std::shared_ptr<HalvorineCore::Route> CarRoute(HalvorineCore::Framework& aFramework,
                                                      const std::vector<HalvorineCore::Point2<double>>& aPoints)
    {
    using namespace HalvorineCore;
    Result result = KErrorNone;
    std::shared_ptr<Route> route = aFramework.CreateRoute(result, RouteProfile(RouteProfileType::KCar), InDegrees(aPoints));
    EXPECT_EQ(result, KErrorNone);
    return route;
    }

/** The point of the route's path at the fraction of its length, in degrees. */
inline HalvorineCore::Point2<double> RoutePointInDegrees(HalvorineCore::Framework& aFramework, const HalvorineCore::Route& aRoute,
                                                         double aFraction)
    {
    using namespace HalvorineCore;
    const Point2<double> map = aRoute.Path().PointAtLength(aRoute.Path().Length() * aFraction);
    return OpenFramework::DataSetOf(aFramework)->MainDb()->Projection()->Inverse(map);
    }

/** A fixture: a framework over the Gothenburg roads, with an observer that counts what it hears. */
class GothenburgFrameworkTest: public ::testing::Test
    {
    protected:
    void SetUp() override
        {
        framework = NewGothenburgFramework();
        ASSERT_NE(framework, nullptr);
        observer = std::make_shared<CountingObserver>();
        framework->AddObserver(observer);
        }

    std::unique_ptr<RouteFramework> framework;
    std::shared_ptr<CountingObserver> observer;
    };

} // namespace HalvorineTest
