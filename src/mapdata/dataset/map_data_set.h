// The set of map databases that one framework draws, searches and routes on.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/string.h"
#include "geometry/point.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_change.h"
#include "mapdata/dataset/map_database_array.h"
#include "mapdata/dataset/tile_param.h"

namespace HalvorineCore {

class AsyncMapLoader;
class CEngine;
class FrameworkEngine;
class InputStream;
enum class FilePolicy;
enum class LineCap: int32_t;
enum class MapObjectType: int32_t;
enum class WritableMapType;

/**
The map databases of one framework: element 0 the main map (handle 65536), element 1 an in-memory
writable map (handle 65537), then the maps loaded or created later, each with a handle of its own.

The array of databases is copy-on-write: a change builds a new array and publishes it under the
data set's mutex, so a reader that took the array uses it without a lock for as long as it holds
it. Every change made through the data set takes the mutex; the owner is told of it through
MMapChangeObserver::HandleMapChange while the mutex is still held, so the lock order is the data set's
mutex, then the framework's, then the background loader's. The generation and the combined
extent may be read without the mutex.

A database object serves one thread at a time. A change calls into the database it changes on
the calling thread and into no other; the combined extent is made from the extents recorded
when each database was added or last changed. Worker threads never share a data set: they work
on a Copy, brought up to date by Sync.
*/
class FrameworkMapDataSet
    {
    public:
    /** A snapshot of the data set. */
    class State
        {
        public:
        std::shared_ptr<CMapDataBaseArray> array;
        RectFP extent;
        uint32_t generation = 0;
        uint32_t tileUseStamp = 0;
        uint32_t lastHandle = 0;
        };

    static constexpr uint32_t KMainMapHandle = 0x10000;
    static constexpr uint32_t KMemoryMapHandle = 0x10001;
    /** The tile maps beyond those in view that LoadMaps keeps loaded. */
    static constexpr size_t KMaxIdleTileMaps = 32;

    /**
    Opens the main map through the engine's accessors and names it after aMapFileName (UTF-8);
    7 without an engine, and the failures of opening.
    */
    FrameworkMapDataSet(std::shared_ptr<FrameworkEngine> aEngine, FilePolicy aPolicy, const String& aMapFileName, const std::string& aKey);
    /** Over a database already open; 7 without an engine, 15 without a database. */
    FrameworkMapDataSet(std::shared_ptr<FrameworkEngine> aEngine, std::unique_ptr<CMapDataBase> aMainDb);
    /** An empty data set, which Copy fills. */
    explicit FrameworkMapDataSet(std::shared_ptr<FrameworkEngine> aEngine);
    FrameworkMapDataSet(const FrameworkMapDataSet&) = delete;
    FrameworkMapDataSet& operator=(const FrameworkMapDataSet&) = delete;
    /** Stops the background loader first: a load in progress finishes, queued ones are dropped. */
    ~FrameworkMapDataSet();

    /** The owner to tell of changes (the framework); null for none. */
    void SetFramework(MMapChangeObserver* aFramework);
    /** After this returns no change is reported to the framework any more. */
    void OnFrameworkDestroyed();

    // Queries.

    /** The engine the databases are opened through; null only for an empty data set made without one. */
    const std::shared_ptr<FrameworkEngine>& Engine() const { return m_engine; }
    /** The drawing engine that Engine holds, for views of the data set; null when Engine is. */
    std::shared_ptr<CEngine> GraphicsEngine() const;
    /** The main database; no lock. */
    CMapDataBase* MainDb() const { return m_mainDb.get(); }
    /**
    The database with the handle; 0 names the in-memory map too. An unknown handle gives null
    when aNullIfMissing, else 15.
    */
    std::shared_ptr<CMapDataBase> MapDb(uint32_t aHandle, bool aNullIfMissing) const;
    /** The current array; aGeneration, when not null, receives the generation that belongs to it. */
    std::shared_ptr<CMapDataBaseArray> MapDataBaseArray(uint32_t* aGeneration) const;
    State GetState() const;
    /** Read without the mutex. */
    uint32_t Generation() const { return m_generation.load(std::memory_order_acquire); }
    /** The union of the extents of the databases, in map coordinates; read without the mutex. */
    RectFP MapExtent() const;
    uint32_t MapCount() const;
    /** The handle of the database at an array index; 0 out of range. */
    uint32_t MapHandle(uint32_t aIndex) const;
    /** The handle of the last database of the array. */
    uint32_t LastMapHandle() const;
    /** Whether the database at an array index is writable; false out of range. */
    bool MapIsWritable(uint32_t aIndex) const;
    /** The metadata of the database at an array index; null out of range. */
    std::unique_ptr<HalvorineCore::MapMetaData> MapMetaData(uint32_t aIndex) const;
    /** True for an unknown handle. */
    bool MapIsEmpty(uint32_t aHandle) const;
    /** KErrorInvalidParameter for an unknown handle. */
    bool MapIsEnabled(uint32_t aHandle) const;
    /** Whether a database has this name, byte for byte; false for an empty name. */
    bool MapIsLoaded(const std::string& aUtf8Name) const;
    /** The layer names of every database, sorted by UTF-16 code unit, without duplicates. */
    std::vector<String> LayerNames() const;
    /** The proj4 text of the main map's projection (UTF-8); empty when it has none. */
    std::string Proj4Param() const;
    /** KErrorInvalidParameter for an unknown handle. */
    std::unique_ptr<MapObject> LoadMapObject(uint32_t aHandle, uint64_t aId) const;

    // Loading, creating and unloading maps.

    /**
    Opens a map by file designation and adds it, recording the tile when one is given. Returns KErrorMapAlreadyLoaded
    when a map of that name is loaded, KErrorNotFound when a named file does not exist, else what opening or
    adding it gives; throws nothing but KErrorInvalidParameter for an empty name.
    */
    Result LoadMapData(FilePolicy aPolicy, const String& aName, const std::string& aKey, const TileXYZ* aTile);
    /**
    Adds an open database with the next handle: KErrorInvalidParameter for none, KErrorIncompatibleMaps for one whose projection or point
    format differs from the main map's. The caller holds the mutex; nobody is told.
    */
    void LoadMapData(std::unique_ptr<CMapDataBase> aDataBase);
    /** Queues a load on the background loader, made on first use; the callback runs on its thread. */
    void LoadMapDataAsync(FilePolicy aPolicy, std::function<void(Result, const String&, const std::string&)> aCallback,
                          const String& aName, const std::string& aKey, const TileXYZ* aTile);
    /**
    Keeps loaded exactly the tile files of the view: enables those loaded, queues the others on the
    background loader, disables maps that no tile set shows at aZoom and unloads all but the 32
    most recently used of the unused ones. Returns whether it enabled or disabled any map.
    */
    bool LoadMaps(int aZoom, const TileParam& aParam, const std::vector<TileFileInfo>& aFiles);
    /** Adds a new writable map (0 in memory, otherwise from the engine's accessors); LastMapHandle names it. */
    void CreateWritableMap(WritableMapType aType, const String& aFileName);
    /** KErrorInvalidParameter for the first two maps, KErrorNotFound for a handle not in the array. */
    void UnloadMapByHandle(uint32_t aHandle);
    void UnloadAllMapsExceptFirstTwo();
    /** Returns whether the flag changed; KErrorInvalidParameter for an unknown handle. */
    bool EnableMap(uint32_t aHandle, bool aEnable);

    // Reading and writing maps.

    void SaveMap(uint32_t aHandle, const String& aFileName, FileType aType);
    /** Reads into a writable map (KErrorMapDataReadOnly for another); the generation stays as it was. */
    void ReadMap(uint32_t aHandle, InputStream& aStream, FileType aType);
    void ReadMap(uint32_t aHandle, const String& aFileName, FileType aType);
    /** Reads the serialised in-memory form from the bytes. */
    void ReadMap(uint32_t aHandle, const std::vector<uint8_t>& aBytes);
    /** Reads a GPX file into a writable map; the generation and the extent stay and nobody is told. */
    void ReadGpx(uint32_t aHandle, const String& aFileName);

    // Changing objects: each finds the map (KErrorInvalidParameter), takes its writable side (KErrorMapDataReadOnly) and changes it
    // through ChangeDynamicData.

    /**
    Runs a change of one database and accounts for it: the combined extent, the generation, the
    database's change count, and a report with the databases flag clear. The caller holds the mutex.
    */
    void ChangeDynamicData(CMapDataBase& aDataBase, std::function<void()> aChange);
    /**
    Accounts for a change of a database's contents made through a thread-safe copy of this data
    set, which shares them: aExtent (the copy's view of the database's extent) becomes its recorded
    extent, and the generation, the change count and the report follow as in ChangeDynamicData.
    The database itself is not read, so that its own thread may be using it meanwhile. Unknown
    handles are ignored.
    */
    void AccountForChangeThroughCopy(uint32_t aHandle, const Rect& aExtent);
    /** The type follows from the path: one single-point contour a point, open contours a line, closed ones a polygon. */
    void InsertMapObject(uint32_t aHandle, const MString& aLayer, const MPath& aGeometry, const MString& aAttributes,
                         FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace);
    void InsertMapObject(uint32_t aHandle, MapObjectType aType, const MString& aLayer, const MPath& aGeometry, const MString& aAttributes,
                         FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace);
    void InsertPointMapObject(uint32_t aHandle, const MString& aLayer, const Point& aPoint, const MString& aAttributes,
                              FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace);
    void InsertEllipseMapObject(uint32_t aHandle, const MString& aLayer, const Point2<double>& aCentre, double aRadiusX, double aRadiusY,
                                double aRotationDegrees, const MString& aAttributes, FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace);
    void InsertEnvelopeMapObject(uint32_t aHandle, const MString& aLayer, const MPath& aPath, int aWidth, const MString& aAttributes,
                                 FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace, LineCap aCap, bool aCloseOpenContours);
    void DeleteMapObjectRange(uint32_t aHandle, uint64_t aFirst, uint64_t aLast, uint64_t& aCount, const MString& aCondition);
    void DeleteMapObjectArray(uint32_t aHandle, const uint64_t* aIds, unsigned aIdCount, uint64_t& aCount, const MString& aCondition);
    void DeleteAllMapObjects(uint32_t aHandle, uint64_t& aCount);

    // Copies for other threads.

    /**
    A copy holding a thread-safe copy of every database (aThreadSafe passed on), with the same
    handles, generation and extent, and a copy of the engine when aCopyEngine; null with the
    failure in aResult.
    */
    std::unique_ptr<FrameworkMapDataSet> Copy(Result& aResult, bool aThreadSafe, bool aCopyEngine, bool aCopyFonts) const;
    /** Brings a copy up to date with the data set it was copied from, when their generations differ. */
    void Sync(const FrameworkMapDataSet& aSource);

    // For callers that hold the mutex.

    /** Recomputes the combined extent; returns whether it changed. */
    bool UpdateMapExtent();
    /** Increments the generation, then recomputes the combined extent. */
    bool UpdateMapExtentAndGeneration();
    std::mutex& Mutex() const { return m_mutex; }

    /** Tells the framework, if there is one; the caller holds the mutex. */
    void HandleMapChange(const MapChange& aChange);

    private:
    void Construct(std::unique_ptr<CMapDataBase> aMainDb);
    /** The database with the handle in the current array, or null; the caller holds the mutex. */
    std::shared_ptr<CMapDataBase> FindMapDb(uint32_t aHandle) const;
    /** As FindMapDb, but KErrorInvalidParameter for an unknown handle. */
    std::shared_ptr<CMapDataBase> RequiredMapDb(uint32_t aHandle) const;
    /** The database's writable side; KErrorMapDataReadOnly for a read-only one. */
    static MWritableMapDataBase& WritableInterface(CMapDataBase& aDataBase);
    /** Finds a writable map and runs a change of it under the mutex. */
    void ChangeMap(uint32_t aHandle, const std::function<void(MWritableMapDataBase&)>& aChange);
    /** Finds a writable map and reads data into it under the mutex; the generation stays. */
    void ReadInto(uint32_t aHandle, const std::function<void(MWritableMapDataBase&)>& aRead);
    /** Replaces the array; the caller holds the mutex. */
    void Publish(std::shared_ptr<CMapDataBaseArray> aArray);
    uint32_t NextHandle();
    /** Refreshes the database's extent and layers on this thread and records the extent. */
    void RecordExtent(CMapDataBase& aDataBase);
    void SetExtent(const RectFP& aExtent);
    /** Creates the loader if there is none; the caller holds the mutex. */
    AsyncMapLoader& Loader();
    void IncrementGeneration() { m_generation.fetch_add(1, std::memory_order_acq_rel); }

    MMapChangeObserver* m_framework = nullptr;
    std::shared_ptr<FrameworkEngine> m_engine;
    std::shared_ptr<CMapDataBaseArray> m_array;
    mutable std::mutex m_mutex;
    std::shared_ptr<CMapDataBase> m_mainDb;
    std::shared_ptr<CMapDataBase> m_memoryDb;
    /** Guards m_extent alone, so that it may be read without the data set's mutex; nothing is called under it. */
    mutable std::mutex m_extentMutex;
    RectFP m_extent;
    /** The extent of each database by handle, as it was when the database was added or last changed. */
    std::map<uint32_t, Rect> m_recordedExtents;
    uint32_t m_lastHandle = KMemoryMapHandle;
    std::atomic<uint32_t> m_generation = 0;
    uint32_t m_tileUseStamp = 0;
    std::unique_ptr<AsyncMapLoader> m_loader;
    };

} // namespace HalvorineCore
