// Warnings of objects near the followed position, over Gothenburg's map with objects of our own
// in its in-memory map.
#include "navigation/nearby_object_manager.h"

#include <gtest/gtest.h>

#include "mapdata/dataset/map_data_set.h"
#include "mapdata/map_object.h"
#include "navigation/navigator_drive_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** Puts aCount points on the layer "camera" in a row east of aPlace, k × 40 map units away; returns their ids, nearest first. */
std::vector<uint64_t> AddCameras(CMap& aMap, const Point& aPlace, int aCount)
    {
    std::vector<uint64_t> ids;
    for (int k = 1; k <= aCount; k++)
        {
        uint64_t id = 0;
        aMap.DataSet()->InsertPointMapObject(FrameworkMapDataSet::KMemoryMapHandle, String("camera"), Point(aPlace.x + k * 40, aPlace.y),
                                             String(), FeatureInfo(), id, false);
        ids.push_back(id);
        }
    return ids;
    }

std::vector<uint64_t> Ids(const NearbyObjectList& aList)
    {
    std::vector<uint64_t> ids;
    for (const auto& object: aList)
        ids.push_back(object->Id());
    return ids;
    }

} // namespace

TEST(NearbyObjectManager, WarningIdsAndTheVehicleTypeWarning)
    {
    CNearbyObjectManager manager(GothenburgView());
    CNearbyObjectWarning warning;
    warning.layers = String("camera");
    EXPECT_EQ(manager.SetWarning(2, warning), 2u);
    EXPECT_EQ(manager.SetWarning(0, warning), 1u);
    EXPECT_EQ(manager.SetWarning(0, warning), 3u);
    EXPECT_EQ(manager.SetWarning(0, warning), 4u);
    EXPECT_TRUE(manager.DeleteWarning(1));
    EXPECT_FALSE(manager.DeleteWarning(1));
    // The search for a free id goes on from the last one chosen.
    EXPECT_EQ(manager.SetWarning(0, warning), 5u);

    const uint32_t vehicle = manager.SetVehicleTypeWarning(0, 5);
    EXPECT_EQ(vehicle, 6u);
    EXPECT_EQ(manager.Warnings().at(vehicle).maxDistance, 1000);
    EXPECT_EQ(manager.Warnings().at(vehicle).maxCount, 5u);
    EXPECT_TRUE(manager.Warnings().at(vehicle).vehicleTypeWarning);
    EXPECT_EQ(manager.Warnings().at(vehicle).layers, String("road/"));
    EXPECT_EQ(manager.SetVehicleTypeWarning(300, 8), vehicle);
    EXPECT_EQ(manager.Warnings().at(vehicle).maxDistance, 300);
    EXPECT_EQ(manager.Warnings().at(vehicle).maxCount, 8u);
    EXPECT_EQ(manager.Warnings().size(), 5u);
    EXPECT_FALSE(manager.Clear());
    EXPECT_TRUE(manager.Warnings().empty());
    }

TEST(NearbyObjectManager, TheNavigatorWarnsOfTheNearestObjectsAtEachFix)
    {
    Drive drive;
    drive.Start({ Gothenburg::KAvenyn, Gothenburg::KJarntorget });
    CNavigator& navigator = *drive.navigator;
    const NavigationData fix = drive.Fix(100, 200);
    const Point place = Rounded(drive.map->Db()->DegreesToMapCoordinates(fix.position));
    const std::vector<uint64_t> cameras = AddCameras(*drive.map, place, 40);

    bool changed = true;
    EXPECT_EQ(navigator.SetNearbyObjectWarning(0, String(), String(), 100, 0, changed), 0u);
    EXPECT_FALSE(changed);
    // No position yet: stored, nothing searched.
    EXPECT_EQ(navigator.SetNearbyObjectWarning(0, String("camera"), String(), 100, 0, changed), 1u);
    EXPECT_FALSE(changed);
    bool stored = false;
    bool estimated = false;
    navigator.Navigate(fix, true, stored, estimated, changed);
    EXPECT_TRUE(stored);
    EXPECT_TRUE(changed);
    // A count of 0 keeps the 32 nearest of the 40; each carries the index of its database.
    const std::shared_ptr<const NearbyObjectList> first = navigator.NearbyObjects();
    EXPECT_EQ(Ids(*first), std::vector<uint64_t>(cameras.begin(), cameras.begin() + 32));
    const size_t memoryMap = drive.map->MapDataBaseArray()->size() - 1;
    for (const auto& object: *first)
        EXPECT_EQ(object->UserData().Value(), int64_t(memoryMap));

    // A second warning of the same objects finds nothing new; more room keeps all 40.
    EXPECT_EQ(navigator.SetNearbyObjectWarning(0, String("camera"), String(), 100, 50, changed), 2u);
    EXPECT_TRUE(changed);
    EXPECT_EQ(Ids(*navigator.NearbyObjects()), cameras);
    EXPECT_EQ(first->size(), 32u);
    // The same objects at the next fix: no change, though the list is new.
    navigator.Navigate(drive.Fix(102, 205), true, stored, estimated, changed);
    EXPECT_TRUE(stored);
    EXPECT_FALSE(changed);
    EXPECT_EQ(navigator.NearbyObjects()->size(), 40u);

    bool deleted = false;
    EXPECT_FALSE(navigator.DeleteNearbyObjectWarning(7, deleted));
    EXPECT_TRUE(navigator.DeleteNearbyObjectWarning(2, deleted));
    EXPECT_TRUE(deleted);
    EXPECT_EQ(navigator.NearbyObjects()->size(), 32u);
    EXPECT_TRUE(navigator.ClearNearbyObjectWarnings());
    EXPECT_TRUE(navigator.NearbyObjects()->empty());
    EXPECT_EQ(navigator.SetNearbyObjectWarning(0, String("camera"), String(), 100, 0, changed), 3u);
    EXPECT_TRUE(changed);
    // A route reset drops the objects and keeps the warnings.
    navigator.ResetRoutingState();
    EXPECT_TRUE(navigator.NearbyObjects()->empty());
    navigator.Navigate(fix, true, stored, estimated, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(navigator.NearbyObjects()->size(), 32u);
    }
