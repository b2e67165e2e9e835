// Map data through the framework: loading maps by name, in the background and automatically by
// tiles, enabling and unloading them, writable maps, saving and reading, and the engine's
// configuration.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/framework_map_support.h"
#include "framework/operations_test_support.h"
#include "mapdata/database/map_data_accessor.h"
#include "mapdata/database/map_metadata.h"
#include "mapdata/map_object.h"
#include "search/find.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Each test gets its own temporary folder holding a test map, an open framework on that map, and
// an observer that counts reported changes. The destructor destroys the framework before it
// removes the folder, so the files the framework opened are still there while it shuts down.
class FrameworkMapData: public ::testing::Test
    {
    protected:
    FrameworkMapData():
        folder(TemporaryDirectory("halvorine_framework_map_data")),
        mainMap(WriteTestMap(folder)),
        framework(NewOpenFramework(mainMap)),
        observer(std::make_shared<CountingObserver>())
        {
        framework->AddObserver(observer);
        }
    ~FrameworkMapData() override
        {
        framework.reset();
        std::filesystem::remove_all(folder);
        }

    /** Waits until the framework holds aCount maps; false when it does not within a minute. */
    bool WaitForMapCount(uint32_t aCount)
        {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // This compares for exact equality, so a count that passes aCount also keeps it polling
        // every 5 ms until the deadline.
        while (framework->MapCount() != aCount)
            {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        return true;
        }

    // The members are built in declaration order: mainMap is written into folder and the framework
    // opens mainMap, so this order must stay.
    const std::string folder;
    const std::string mainMap;
    std::unique_ptr<OpenFramework> framework;
    std::shared_ptr<CountingObserver> observer;
    };

} // namespace

TEST_F(FrameworkMapData, LoadingEnablingAndUnloading)
    {
    ASSERT_NE(framework, nullptr);
    // A new framework holds two maps, with handles that start at 0x10000 and go up by one. An
    // index past the end gives handle 0, null metadata and not writable. The second fixed map is
    // empty.
    EXPECT_EQ(framework->MapCount(), 2u);
    EXPECT_EQ(framework->MapHandle(0), 0x10000u);
    EXPECT_EQ(framework->MapHandle(1), 0x10001u);
    EXPECT_EQ(framework->MapHandle(2), 0u);
    EXPECT_EQ(framework->MapMetaData(2), nullptr);
    EXPECT_FALSE(framework->MapIsWritable(2));
    EXPECT_EQ(framework->DataSetName(), String("Test"));
    const uint32_t generation = framework->MapDataGeneration();

    const std::string second = WriteTestMap(folder, "second.hvsql");
    const uint64_t count = ChangeCountOf(*framework);
    // A map loaded by file name takes index 2 and the next handle, 0x10002. It is writable, gives
    // a new data generation, raises the change count and is reported once to the observer.
    ASSERT_EQ(framework->LoadMap(String(second.c_str()), nullptr, FilePolicy {}), KErrorNone);
    EXPECT_EQ(framework->MapCount(), 3u);
    EXPECT_EQ(framework->LastMapHandle(), 0x10002u);
    EXPECT_TRUE(framework->MapIsWritable(2));
    EXPECT_NE(framework->MapDataGeneration(), generation);
    EXPECT_GT(ChangeCountOf(*framework), count);
    EXPECT_EQ(observer->map, 1);

    // The same name again, a file that is not there, a file that is no map.
    EXPECT_EQ(framework->LoadMap(String(second.c_str()), nullptr, FilePolicy {}), KErrorMapAlreadyLoaded);
    EXPECT_EQ(framework->LoadMap(String((folder + "/none.hvsql").c_str()), nullptr, FilePolicy {}), KErrorNotFound);
    const std::string text = folder + "/text.txt";
    std::ofstream(text) << "no map here";
    EXPECT_EQ(framework->LoadMap(String(text.c_str()), nullptr, FilePolicy {}), KErrorUnknownDataFormat);
    // An empty name is an invalid parameter rather than not found. None of these failures adds a
    // map.
    EXPECT_EQ(framework->LoadMap(String(), nullptr, FilePolicy {}), KErrorInvalidParameter);
    EXPECT_EQ(framework->MapCount(), 3u);

    // Enabling: handles no map has fail; a handle never issued is empty and not enabled.
    EXPECT_EQ(framework->EnableMapByHandle(0x10002, false), KErrorNone);
    EXPECT_FALSE(framework->MapIsEnabled(0x10002));
    EXPECT_EQ(framework->EnableMapByHandle(0x10009, false), KErrorInvalidParameter);
    EXPECT_FALSE(framework->MapIsEnabled(0x10009));
    EXPECT_TRUE(framework->MapIsEmpty(0x10009));
    EXPECT_FALSE(framework->MapIsEmpty(0x10000));
    EXPECT_TRUE(framework->MapIsEmpty(0x10001));
    // The main map is disabled first, so that EnableAllMaps must bring back a disabled map and not
    // only ones already enabled.
    ASSERT_EQ(framework->EnableMapByHandle(0x10000, false), KErrorNone);
    ASSERT_EQ(framework->EnableAllMaps(), KErrorNone);
    for (const uint32_t handle: { 0x10000u, 0x10001u, 0x10002u })
        EXPECT_TRUE(framework->MapIsEnabled(handle)) << handle;

    // The first two maps stay.
    EXPECT_EQ(framework->UnloadMapByHandle(0x10000), KErrorInvalidParameter);
    EXPECT_EQ(framework->UnloadMapByHandle(0x10001), KErrorInvalidParameter);
    // A handle never issued gives KErrorNotFound here, while EnableMapByHandle gave
    // KErrorInvalidParameter for the same handle. The fixed first two maps give
    // KErrorInvalidParameter.
    EXPECT_EQ(framework->UnloadMapByHandle(0x10009), KErrorNotFound);
    ASSERT_EQ(framework->UnloadMapByHandle(0x10002), KErrorNone);
    EXPECT_EQ(framework->MapCount(), 2u);
    ASSERT_EQ(framework->EnableAllMaps(), KErrorNone);

    // In the background: the callback comes on the loader's thread with the result, the name and the key.
    std::promise<std::pair<Result, std::string>> loaded;
    // The caller's thread id is kept to compare with the id recorded inside the callback.
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id loader;
    ASSERT_EQ(framework->LoadMapAsync([&](Result aResult, const String& aName, const std::string& aKey)
        {
        loader = std::this_thread::get_id();
        // Name and key are joined with "|", so the empty key passed below leaves the expected text
        // ending in "|".
        loaded.set_value({ aResult, aName.CreateUtf8String() + "|" + aKey });
        }, String(second.c_str()), "", FilePolicy {}), 0u);
    // get() blocks until the callback has run, so the map count checked after it already includes
    // the reloaded second map.
    const auto outcome = loaded.get_future().get();
    EXPECT_EQ(outcome.first, KErrorNone);
    EXPECT_EQ(outcome.second, second + "|");
    EXPECT_NE(loader, caller);
    EXPECT_EQ(framework->MapCount(), 3u);
    }

TEST_F(FrameworkMapData, LoadingTilesAutomatically)
    {
    // Four maps: tiles of an earlier setting go at once, before any tile is loaded.
    ASSERT_EQ(framework->LoadMap(String(WriteTestMap(folder, "a.hvsql").c_str()), nullptr, FilePolicy {}), KErrorNone);
    ASSERT_EQ(framework->LoadMap(String(WriteTestMap(folder, "b.hvsql").c_str()), nullptr, FilePolicy {}), KErrorNone);
    EXPECT_EQ(framework->MapCount(), 4u);
    std::filesystem::create_directories(folder + "/0/0");
    const std::string tile = WriteTestMap(folder + "/0/0", "0.hvsql");
    TileSet set;
    set.fileNameTemplate = folder + "/{}/{}/{}.hvsql";
    // The template's three places take zoom, x and y. With no tileZoom set and a rect of
    // (0,0,0,0), only folder/0/0/0.hvsql is wanted.
    set.tileRect = Rect(0, 0, 0, 0);
    ASSERT_EQ(framework->LoadMapsAutomatically(TileParam { set }), KErrorNone);
    // Switching to automatic loading drops a.hvsql and b.hvsql at once and leaves only the two
    // fixed maps.
    EXPECT_EQ(framework->MapCount(), 2u);

    // The loader runs when asked and opens the tile in the background.
    framework->RunAutoMapLoader();
    // The tile opens in the background, so the count is polled rather than read straight after the
    // call.
    ASSERT_TRUE(WaitForMapCount(3));
    EXPECT_EQ(framework->MapHandle(2), framework->LastMapHandle());

    // Cancelled, the loader goes and the tile stays.
    framework->CancelAutomaticMapLoading();
    framework->RunAutoMapLoader();
    EXPECT_EQ(framework->MapCount(), 3u);
    }

TEST_F(FrameworkMapData, WritableMapsSavingAndReading)
    {
    // An unnamed memory map takes index 2 and handle 0x10002 and is writable.
    ASSERT_EQ(framework->CreateWritableMap(WritableMapType::KMemory, String()), KErrorNone);
    const uint32_t handle = framework->LastMapHandle();
    EXPECT_EQ(handle, 0x10002u);
    EXPECT_TRUE(framework->MapIsWritable(2));

    // The main map's road, selected by a clip in degrees, saved into bytes and read into the new map.
    FindParam param;
    param.layers = String("road");
    param.clip = Geometry(RectFP(-1, -1, 1, 1), CoordType::KDegrees);
    std::vector<uint8_t> bytes { 1, 2, 3 };
    // A failed save empties the byte vector rather than leaving the {1, 2, 3} it held.
    EXPECT_EQ(framework->SaveMap(0x10009, bytes, param), KErrorInvalidParameter);
    EXPECT_TRUE(bytes.empty());
    ASSERT_EQ(framework->SaveMap(0x10000, bytes, param), KErrorNone);
    ASSERT_GE(bytes.size(), 4u);
    // Saved bytes begin with the four characters "HVmS", which this check relies on.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "HVmS");
    ASSERT_EQ(framework->ReadMap(handle, bytes), KErrorNone);
    EXPECT_FALSE(framework->MapIsEmpty(handle));
    Result result = KErrorNone;
    // The road read back into the memory map keeps its label, which shows the save kept the object
    // and not just its shape.
    const std::unique_ptr<MapObject> road = framework->LoadMapObject(result, handle, 2);
    ASSERT_NE(road, nullptr) << result;
    EXPECT_EQ(road->Label(), String("Main Road"));

    // A clip beside the road selects nothing of it.
    param.clip = Geometry(RectFP(20, 20, 21, 21), CoordType::KDegrees);
    ASSERT_EQ(framework->SaveMap(0x10000, bytes, param), KErrorNone);
    ASSERT_EQ(framework->CreateWritableMap(WritableMapType::KMemory, String()), KErrorNone);
    ASSERT_EQ(framework->ReadMap(framework->LastMapHandle(), bytes), KErrorNone);
    EXPECT_TRUE(framework->MapIsEmpty(framework->LastMapHandle()));

    // Saved to a file and read from it; maps that cannot take it.
    const std::string file = folder + "/saved.hvms";
    ASSERT_EQ(framework->SaveMap(handle, String(file.c_str()), FileType::KHvmsFile), KErrorNone);
    EXPECT_EQ(framework->SaveMap(0x10009, String(file.c_str()), FileType::KHvmsFile), KErrorInvalidParameter);
    // Reading a saved file into handle 0 succeeds, while the OpsFramework's main map below refuses
    // bytes with KErrorMapDataReadOnly.
    ASSERT_EQ(framework->ReadMap(0, String(file.c_str()), FileType::KHvmsFile), KErrorNone);
    EXPECT_FALSE(framework->MapIsEmpty(0));
    EXPECT_EQ(framework->ReadMap(0x10009, String(file.c_str()), FileType::KHvmsFile), KErrorInvalidParameter);
    EXPECT_NE(framework->ReadMap(0, String((folder + "/none.hvms").c_str()), FileType::KHvmsFile), KErrorNone);
    OpsFramework readOnly;
    EXPECT_EQ(readOnly.ReadMap(Framework::KMainMapHandle, bytes), KErrorMapDataReadOnly);

    // A copy catches up with the maps of the framework it was copied from.
    std::unique_ptr<Framework> copy = framework->Copy(result, false, false);
    ASSERT_NE(copy, nullptr) << result;
    ASSERT_EQ(framework->LoadMap(String(WriteTestMap(folder, "late.hvsql").c_str()), nullptr, FilePolicy {}), KErrorNone);
    EXPECT_NE(copy->MapDataGeneration(), framework->MapDataGeneration());
    copy->SyncMapData(*framework);
    EXPECT_EQ(copy->MapCount(), framework->MapCount());
    EXPECT_EQ(copy->MapDataGeneration(), framework->MapDataGeneration());
    EXPECT_EQ(copy->MapDataBaseArray()->size(), framework->MapCount());
    }

TEST_F(FrameworkMapData, ConfigurationAndProviderParameters)
    {
    const uint64_t count = ChangeCountOf(*framework);
    // A configuration file that is missing fails without raising the change count or reporting a
    // map change.
    EXPECT_NE(framework->Configure(String((folder + "/none.xml").c_str())), KErrorNone);
    EXPECT_EQ(ChangeCountOf(*framework), count);
    EXPECT_EQ(observer->map, 0);

    const std::string config = folder + "/config.xml";
    std::ofstream(config) << "<HalvorineConfig><abbreviations><abbrev long='quaymarsh' short='qm.' type='end'/></abbreviations>"
                             "</HalvorineConfig>";
    // The abbreviation of type 'end' is written in lower case, yet it shortens "Quaymarsh" at the
    // end of "Old Quaymarsh" to "Qm.". A successful configuration counts as one map change.
    ASSERT_EQ(framework->Configure(String(config.c_str())), KErrorNone);
    EXPECT_GT(ChangeCountOf(*framework), count);
    EXPECT_EQ(observer->map, 1);
    String name("Old Quaymarsh");
    framework->AbbreviatePlacename(name);
    EXPECT_EQ(name, String("Old Qm."));

    ASSERT_EQ(framework->SetProviderParam("mapbox/key", "secret"), KErrorNone);
    EXPECT_EQ(OpenFramework::EngineOf(*framework)->m_provider_param->at("mapbox/key"), "secret");
    // Setting a provider parameter to an empty value removes its key from the engine's map rather
    // than storing an empty value.
    ASSERT_EQ(framework->SetProviderParam("mapbox/key", ""), KErrorNone);
    EXPECT_EQ(OpenFramework::EngineOf(*framework)->m_provider_param->count("mapbox/key"), 0u);
    }
