/*
 * Holds the list of map databases that a framework draws: the main map at index 0, the in-memory
 * writable map at index 1, then maps loaded or created later. The list is copy-on-write. Each
 * change builds a new array under m_mutex and swaps it in, so a shared pointer taken from
 * MapDataBaseArray or GetState stays a fixed snapshot. Changes to the list or to enabling raise
 * the generation and recompute the combined extent from extents recorded per handle. Loading by
 * name, unloading and enabling also report to the observer while the mutex is held. Background
 * loads go through a loader created on first use, which calls LoadMapData back on its own thread.
 * Copy and Sync make and refresh copies of the set.
 */
#include "mapdata/dataset/map_data_set.h"

#include <algorithm>
#include <utility>

#include "core/file.h"
#include "core/outcome.h"
#include "framework/framework_engine.h"
#include "mapdata/database/writable_database_param.h"
#include "geometry/projection.h"
#include "graphics/text/engine.h"
#include "mapdata/database/map_data_accessor.h"
#include "mapdata/dataset/async_map_loader.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_database.h"

namespace HalvorineCore {

namespace {

/** UTF-16 code units as unsigned numbers; a text comes before a longer one that it begins. */
bool CodeUnitLess(const String& aA, const String& aB)
    {
    // For example, "ab" comes before "abc", and "abc" before "b".
    return std::lexicographical_compare(aA.Data(), aA.Data() + aA.Length(), aB.Data(), aB.Data() + aB.Length());
    }

} // namespace

FrameworkMapDataSet::FrameworkMapDataSet(std::shared_ptr<FrameworkEngine> aEngine, FilePolicy aPolicy, const String& aMapFileName,
                                         const std::string& aKey):
    m_engine(std::move(aEngine)),
    m_array(std::make_shared<CMapDataBaseArray>())
    {
    // Tested before the engine is dereferenced to make the main database.
    if (!m_engine)
        throw Result(KErrorUnimplemented);
    std::unique_ptr<CMapDataBase> mainDb = m_engine->m_engine->NewDataBase(aPolicy, aMapFileName, aKey);
    // The UTF-8 file name becomes the main map's name, so a later load of the same name is refused
    // as already loaded. A null database is left for Construct to reject.
    if (mainDb)
        mainDb->SetName(aMapFileName.CreateUtf8String());
    Construct(std::move(mainDb));
    }

FrameworkMapDataSet::FrameworkMapDataSet(std::shared_ptr<FrameworkEngine> aEngine, std::unique_ptr<CMapDataBase> aMainDb):
    m_engine(std::move(aEngine)),
    m_array(std::make_shared<CMapDataBaseArray>())
    {
    Construct(std::move(aMainDb));
    }

// Leaves no main or memory map and an empty array; Copy fills them in itself.
FrameworkMapDataSet::FrameworkMapDataSet(std::shared_ptr<FrameworkEngine> aEngine):
    m_engine(std::move(aEngine)),
    m_array(std::make_shared<CMapDataBaseArray>())
    {
    }

FrameworkMapDataSet::~FrameworkMapDataSet()
    {
    // The loader's thread uses the data set until it has been joined.
    m_loader.reset();
    }

void FrameworkMapDataSet::Construct(std::unique_ptr<CMapDataBase> aMainDb)
    {
    if (!m_engine)
        throw Result(KErrorUnimplemented);
    if (!aMainDb)
        throw Result(KErrorInvalidParameter);
    // The memory map is made with the main map's projection.
    CWritableDataBaseParam param;
    param.projection = aMainDb->Projection();
    // The first two databases get fixed handles, which FindMapDb and MapDb test before searching
    // the array.
    aMainDb->SetHandle(KMainMapHandle);
    aMainDb->SetProviderParam(m_engine->m_provider_param);
    std::shared_ptr<CMapDataBase> memoryDb = std::make_shared<CMemoryMapDataBase>(param);
    memoryDb->SetHandle(KMemoryMapHandle);
    std::shared_ptr<CMapDataBase> mainDb = std::move(aMainDb);
    // A fresh array in the fixed order: main, then memory.
    m_array = std::make_shared<CMapDataBaseArray>(CMapDataBaseArray { mainDb, memoryDb });
    m_mainDb = std::move(mainDb);
    m_memoryDb = std::move(memoryDb);
    // The combined extent is built only from recorded extents, so both must be recorded before
    // UpdateMapExtent.
    RecordExtent(*m_mainDb);
    RecordExtent(*m_memoryDb);
    IncrementGeneration();
    UpdateMapExtent();
    }

void FrameworkMapDataSet::SetFramework(MMapChangeObserver* aFramework)
    {
    std::lock_guard lock(m_mutex);
    // Set under the mutex because reports read it while holding that same mutex.
    m_framework = aFramework;
    }

std::shared_ptr<CEngine> FrameworkMapDataSet::GraphicsEngine() const
    {
    return m_engine ? m_engine->m_engine : nullptr;
    }

void FrameworkMapDataSet::OnFrameworkDestroyed()
    {
    // Under the mutex: a change being reported on another thread finishes first.
    std::lock_guard lock(m_mutex);
    m_framework = nullptr;
    }

void FrameworkMapDataSet::HandleMapChange(const MapChange& aChange)
    {
    // Callers hold m_mutex, which also guards m_framework.
    if (m_framework)
        m_framework->HandleMapChange(aChange);
    }

// Queries.

std::shared_ptr<CMapDataBase> FrameworkMapDataSet::FindMapDb(uint32_t aHandle) const
    {
    // Handle 0 also means the memory map. FindMapDb takes no lock itself; callers hold m_mutex.
    if (aHandle == 0 || aHandle == KMemoryMapHandle)
        return m_memoryDb;
    if (aHandle == KMainMapHandle)
        return m_mainDb;
    // Other handles are found by a linear search of the current array.
    for (const std::shared_ptr<CMapDataBase>& dataBase: *m_array)
        if (dataBase->Handle() == aHandle)
            return dataBase;
    return nullptr;
    }

std::shared_ptr<CMapDataBase> FrameworkMapDataSet::RequiredMapDb(uint32_t aHandle) const
    {
    // Like FindMapDb, this needs m_mutex to be held by the caller.
    std::shared_ptr<CMapDataBase> dataBase = FindMapDb(aHandle);
    if (!dataBase)
        throw Result(KErrorInvalidParameter);
    return dataBase;
    }

std::shared_ptr<CMapDataBase> FrameworkMapDataSet::MapDb(uint32_t aHandle, bool aNullIfMissing) const
    {
    std::shared_ptr<CMapDataBase> dataBase;
    // The first two are cached and never change, so they need no lock.
    if (aHandle == 0 || aHandle == KMemoryMapHandle)
        dataBase = m_memoryDb;
    else if (aHandle == KMainMapHandle)
        dataBase = m_mainDb;
    else
        {
        std::lock_guard lock(m_mutex);
        dataBase = FindMapDb(aHandle);
        }
    // An unknown handle gives null only when the caller asks for that; otherwise it throws.
    if (!dataBase && !aNullIfMissing)
        throw Result(KErrorInvalidParameter);
    return dataBase;
    }

std::shared_ptr<CMapDataBaseArray> FrameworkMapDataSet::MapDataBaseArray(uint32_t* aGeneration) const
    {
    std::lock_guard lock(m_mutex);
    // The generation and the array are read under one lock, so they describe the same list.
    if (aGeneration)
        *aGeneration = Generation();
    return m_array;
    }

FrameworkMapDataSet::State FrameworkMapDataSet::GetState() const
    {
    std::lock_guard lock(m_mutex);
    State state;
    state.array = m_array;
    state.extent = MapExtent();
    state.generation = Generation();
    state.tileUseStamp = m_tileUseStamp;
    state.lastHandle = m_lastHandle;
    return state;
    }

RectFP FrameworkMapDataSet::MapExtent() const
    {
    // m_extentMutex is taken while m_mutex is held, as in GetState, so the extent never needs
    // m_mutex.
    std::lock_guard lock(m_extentMutex);
    return m_extent;
    }

void FrameworkMapDataSet::SetExtent(const RectFP& aExtent)
    {
    std::lock_guard lock(m_extentMutex);
    m_extent = aExtent;
    }

uint32_t FrameworkMapDataSet::MapCount() const
    {
    std::lock_guard lock(m_mutex);
    return uint32_t(m_array->size());
    }

uint32_t FrameworkMapDataSet::MapHandle(uint32_t aIndex) const
    {
    std::lock_guard lock(m_mutex);
    // An index out of range gives 0.
    return aIndex < m_array->size() ? (*m_array)[aIndex]->Handle() : 0;
    }

uint32_t FrameworkMapDataSet::LastMapHandle() const
    {
    std::lock_guard lock(m_mutex);
    // 0 when the array is empty, as it is only for a set made without a main map.
    return m_array->empty() ? 0 : m_array->back()->Handle();
    }

bool FrameworkMapDataSet::MapIsWritable(uint32_t aIndex) const
    {
    std::lock_guard lock(m_mutex);
    // True when the database gives a writable interface; false when the index is out of range.
    return aIndex < m_array->size() && (*m_array)[aIndex]->GetWritableDataBaseInterface();
    }

std::unique_ptr<MapMetaData> FrameworkMapDataSet::MapMetaData(uint32_t aIndex) const
    {
    std::lock_guard lock(m_mutex);
    if (aIndex >= m_array->size())
        return nullptr;
    return (*m_array)[aIndex]->MetaData();
    }

bool FrameworkMapDataSet::MapIsEmpty(uint32_t aHandle) const
    {
    std::lock_guard lock(m_mutex);
    const std::shared_ptr<CMapDataBase> dataBase = FindMapDb(aHandle);
    // An unknown handle counts as empty rather than throwing.
    return !dataBase || dataBase->IsEmpty();
    }

bool FrameworkMapDataSet::MapIsEnabled(uint32_t aHandle) const
    {
    std::lock_guard lock(m_mutex);
    // Throws KErrorInvalidParameter for an unknown handle.
    return RequiredMapDb(aHandle)->Enabled();
    }

bool FrameworkMapDataSet::MapIsLoaded(const std::string& aUtf8Name) const
    {
    // An empty name is never reported as loaded.
    if (aUtf8Name.empty())
        return false;
    std::lock_guard lock(m_mutex);
    return std::any_of(m_array->begin(), m_array->end(), [&aUtf8Name](const std::shared_ptr<CMapDataBase>& aDataBase)
        {
        return aDataBase->Name() == aUtf8Name;
        });
    }

std::vector<String> FrameworkMapDataSet::LayerNames() const
    {
    std::lock_guard lock(m_mutex);
    std::vector<String> names;
    for (const std::shared_ptr<CMapDataBase>& dataBase: *m_array)
        {
        const unsigned count = dataBase->Layers();
        for (unsigned i = 0; i < count; i++)
            {
            String name(*dataBase->Layer(i));
            // Sorted insertion that drops duplicates. For example, "road" and "area" from one map
            // and "road" from another give "area", "road".
            const auto place = std::lower_bound(names.begin(), names.end(), name, CodeUnitLess);
            if (place == names.end() || CodeUnitLess(name, *place))
                names.insert(place, std::move(name));
            }
        }
    return names;
    }

std::string FrameworkMapDataSet::Proj4Param() const
    {
    // An empty string when there is no main map or no projection.
    const std::shared_ptr<Projection> projection = m_mainDb ? m_mainDb->Projection() : nullptr;
    return projection ? projection->DestText().CreateUtf8String() : std::string();
    }

std::unique_ptr<MapObject> FrameworkMapDataSet::LoadMapObject(uint32_t aHandle, uint64_t aId) const
    {
    std::lock_guard lock(m_mutex);
    // The object is read under the mutex, so the database cannot be unloaded during the read.
    return RequiredMapDb(aHandle)->LoadObjectById(aId);
    }

// Loading, creating and unloading maps.

Result FrameworkMapDataSet::LoadMapData(FilePolicy aPolicy, const String& aName, const std::string& aKey, const TileXYZ* aTile)
    {
    std::string utf8Name;
    if (const Result result = Outcome([&]
        {
        utf8Name = aName.CreateUtf8String();
        // A first test, which takes the mutex only for itself; the test is repeated under the lock
        // below.
        return MapIsLoaded(utf8Name) ? KErrorMapAlreadyLoaded : KErrorNone;
        }))
        return result;

    // An empty designation throws KErrorInvalidParameter, which the caller gets.
    const FileParam designation(utf8Name.c_str());
    return Outcome([&]() -> Result
        {
        // Only a designation whose descriptor is negative is looked for on disk.
        if (designation.descriptor < 0 && !FileExists(designation.name.c_str()))
            return KErrorNotFound;
        std::lock_guard lock(m_mutex);
        // Another thread may have loaded the same name since the test above.
        const bool loaded = std::any_of(m_array->begin(), m_array->end(), [&utf8Name](const std::shared_ptr<CMapDataBase>& aDataBase)
            {
            return aDataBase->Name() == utf8Name;
            });
        if (loaded)
            return KErrorMapAlreadyLoaded;
        if (!m_engine)
            throw Result(KErrorUnimplemented);
        // The database is opened while the mutex is held. A null result is rejected by LoadMapData
        // with KErrorInvalidParameter.
        std::unique_ptr<CMapDataBase> dataBase = m_engine->m_engine->NewDataBase(aPolicy, aName, aKey);
        if (dataBase && aTile)
            dataBase->SetTile(*aTile);
        // The extent is taken before the load, so the report can say whether the load changed it.
        const RectFP before = MapExtent();
        LoadMapData(std::move(dataBase));
        MapChange change;
        change.databasesChanged = true;
        change.extentChanged = MapExtent() != before;
        // Reported while m_mutex is held, which is the lock order that MMapChangeObserver states.
        HandleMapChange(change);
        return KErrorNone;
        });
    }

// The caller holds m_mutex, and no change is reported from here.
void FrameworkMapDataSet::LoadMapData(std::unique_ptr<CMapDataBase> aDataBase)
    {
    if (!aDataBase)
        throw Result(KErrorInvalidParameter);
    // Only a set made without a main map skips the compatibility test.
    if (m_mainDb && !aDataBase->IsCompatible(*m_mainDb))
        throw Result(KErrorIncompatibleMaps);
    std::shared_ptr<CMapDataBase> dataBase = std::move(aDataBase);
    // The published array is copied, not changed, so readers holding the old one are unaffected.
    auto array = std::make_shared<CMapDataBaseArray>();
    array->reserve(m_array->size() + 1);
    *array = *m_array;
    array->push_back(dataBase);
    // Nothing is changed until everything that can fail has been done.
    const uint32_t handle = NextHandle();
    dataBase->SetHandle(handle);
    RecordExtent(*dataBase);
    dataBase->SetTileUseStamp(m_tileUseStamp);
    // A handle past the maximum wraps to 0, which is replaced by 0x10002. For example, 0xFFFFFFFF
    // gives 0x10002.
    m_lastHandle = handle;
    // Publish also drops recorded extents of handles that are no longer listed; nothing is dropped
    // when a map is only added.
    Publish(std::move(array));
    IncrementGeneration();
    UpdateMapExtent();
    }

void FrameworkMapDataSet::LoadMapDataAsync(FilePolicy aPolicy, std::function<void(Result, const String&, const std::string&)> aCallback,
                                           const String& aName, const std::string& aKey, const TileXYZ* aTile)
    {
    AsyncMapLoader* loader;
        {
        std::lock_guard lock(m_mutex);
        // The loader is created under the mutex. LoadMap is called after the mutex is released, so
        // the loader's thread never waits on it. The pointer stays valid because m_loader is reset
        // only in the destructor.
        loader = &Loader();
        }
    loader->LoadMap(aPolicy, std::move(aCallback), aName, aKey, aTile);
    }

AsyncMapLoader& FrameworkMapDataSet::Loader()
    {
    // The loader's thread is started only by the first background load. The caller holds m_mutex.
    if (!m_loader)
        m_loader = std::make_unique<AsyncMapLoader>(*this);
    return *m_loader;
    }

void FrameworkMapDataSet::CreateWritableMap(WritableMapType aType, const String& aFileName)
    {
    std::lock_guard lock(m_mutex);
    CWritableDataBaseParam param;
    // A new writable map takes the main map's projection, or none when there is no main map.
    param.projection = m_mainDb ? m_mainDb->Projection() : nullptr;
    param.fileName = aFileName;
    std::unique_ptr<CMapDataBase> dataBase;
    // A memory map is made here; every other type needs the engine.
    if (aType == WritableMapType::KMemory)
        dataBase = std::make_unique<CMemoryMapDataBase>(param);
    else if (m_engine)
        dataBase = m_engine->m_engine->NewWritableMapDataBase(aType, param);
    else
        throw Result(KErrorUnimplemented);
    LoadMapData(std::move(dataBase));
    }

void FrameworkMapDataSet::UnloadMapByHandle(uint32_t aHandle)
    {
    std::lock_guard lock(m_mutex);
    // Works on a copy, which is then published as a whole.
    auto array = std::make_shared<CMapDataBaseArray>(*m_array);
    const auto place = std::find_if(array->begin(), array->end(), [aHandle](const std::shared_ptr<CMapDataBase>& aDataBase)
        {
        return aDataBase->Handle() == aHandle;
        });
    if (place == array->end())
        throw Result(KErrorNotFound);
    // The main and memory maps, at indices 0 and 1, cannot be unloaded; their handles give
    // KErrorInvalidParameter.
    if (place - array->begin() < 2)
        throw Result(KErrorInvalidParameter);
    array->erase(place);
    Publish(std::move(array));
    MapChange change;
    change.databasesChanged = true;
    // Publish has already dropped the unloaded map's recorded extent, so the recomputed extent
    // leaves it out.
    change.extentChanged = UpdateMapExtentAndGeneration();
    HandleMapChange(change);
    }

void FrameworkMapDataSet::UnloadAllMapsExceptFirstTwo()
    {
    std::lock_guard lock(m_mutex);
    // With only the main and memory maps there is nothing to unload, and no change is reported.
    if (m_array->size() < 3)
        return;
    Publish(std::make_shared<CMapDataBaseArray>(CMapDataBaseArray { m_mainDb, m_memoryDb }));
    MapChange change;
    change.databasesChanged = true;
    change.extentChanged = UpdateMapExtentAndGeneration();
    HandleMapChange(change);
    }

bool FrameworkMapDataSet::EnableMap(uint32_t aHandle, bool aEnable)
    {
    std::lock_guard lock(m_mutex);
    const std::shared_ptr<CMapDataBase> dataBase = RequiredMapDb(aHandle);
    // An unchanged state returns false, without a new generation or a report.
    if (dataBase->Enabled() == aEnable)
        return false;
    dataBase->SetEnabled(aEnable);
    IncrementGeneration();
    // Both flags are false, because neither the list nor the recorded extents change.
    HandleMapChange(MapChange());
    return true;
    }

// Bookkeeping.

void FrameworkMapDataSet::Publish(std::shared_ptr<CMapDataBaseArray> aArray)
    {
    m_array = std::move(aArray);
    // Recorded extents are kept only for handles still in the new array, so UpdateMapExtent never
    // combines a removed map.
    std::erase_if(m_recordedExtents, [this](const auto& aEntry)
        {
        return std::none_of(m_array->begin(), m_array->end(), [&aEntry](const std::shared_ptr<CMapDataBase>& aDataBase)
            {
            return aDataBase->Handle() == aEntry.first;
            });
        });
    }

uint32_t FrameworkMapDataSet::NextHandle()
    {
    const uint32_t handle = m_lastHandle + 1;
    return handle ? handle : 0x10002;
    }

void FrameworkMapDataSet::RecordExtent(CMapDataBase& aDataBase)
    {
    // Refreshing the layers too leaves nothing for a later reader of the database to write.
    aDataBase.Layers();
    // Keyed by handle, so the handle must be set first, as Construct and LoadMapData do.
    m_recordedExtents[aDataBase.Handle()] = aDataBase.Extent();
    }

bool FrameworkMapDataSet::UpdateMapExtent()
    {
    Rect combined;
    for (const std::shared_ptr<CMapDataBase>& dataBase: *m_array)
        {
        const auto recorded = m_recordedExtents.find(dataBase->Handle());
        // A database whose extent was never recorded adds nothing to the combined extent.
        if (recorded != m_recordedExtents.end())
            combined.Combine(recorded->second);
        }
    const RectFP extent(combined);
    // Compared with the previous extent, so callers can report whether it moved.
    const bool changed = extent != MapExtent();
    SetExtent(extent);
    return changed;
    }

bool FrameworkMapDataSet::UpdateMapExtentAndGeneration()
    {
    // The generation is raised even when the extent stays the same.
    IncrementGeneration();
    return UpdateMapExtent();
    }

// Copies.

std::unique_ptr<FrameworkMapDataSet> FrameworkMapDataSet::Copy(Result& aResult, bool aThreadSafe, bool aCopyEngine, bool aCopyFonts) const
    {
    aResult = KErrorNone;
    std::lock_guard lock(m_mutex);
    std::shared_ptr<FrameworkEngine> engine;
    // Without a copied engine the copy shares no engine and has a null one; the bare constructor
    // allows that.
    if (aCopyEngine && m_engine)
        {
        engine = m_engine->Copy(aResult, aCopyFonts);
        // A nonzero result from the engine copy means failure, so no data set is made.
        if (aResult)
            return nullptr;
        }
    return Outcome(aResult, [&]() -> std::unique_ptr<FrameworkMapDataSet>
        {
        auto copy = std::make_unique<FrameworkMapDataSet>(std::move(engine));
        auto array = std::make_shared<CMapDataBaseArray>();
        array->reserve(m_array->size());
        for (const std::shared_ptr<CMapDataBase>& dataBase: *m_array)
            {
            // Each database is copied with the requested thread safety. A database that gives no
            // copy makes the whole copy fail with KErrorUnimplemented.
            std::shared_ptr<CMapDataBase> dataBaseCopy = dataBase->ThreadSafeCopy(aThreadSafe);
            if (!dataBaseCopy)
                throw Result(KErrorUnimplemented);
            array->push_back(std::move(dataBaseCopy));
            }
        // The cached main and memory maps are set only when both exist.
        if (array->size() >= 2)
            {
            copy->m_mainDb = (*array)[0];
            copy->m_memoryDb = (*array)[1];
            }
        copy->m_array = std::move(array);
        // Handles are kept, so the recorded extents still apply to the copies.
        copy->m_recordedExtents = m_recordedExtents;
        // The same generation lets a later Sync from this source return early until the source
        // changes.
        copy->m_generation.store(Generation(), std::memory_order_release);
        copy->SetExtent(MapExtent());
        copy->m_lastHandle = m_lastHandle;
        return copy;
        });
    }

void FrameworkMapDataSet::Sync(const FrameworkMapDataSet& aSource)
    {
    // Syncing from itself is a no-op.
    if (&aSource == this)
        return;
    // The two mutexes are never held together, so two data sets may sync from each other at once.
    std::shared_ptr<CMapDataBaseArray> own;
        {
        std::lock_guard lock(m_mutex);
        // A snapshot of the own list, used to reuse the databases this set already holds.
        own = m_array;
        }

    // The source's databases are copied under the source's mutex, so that no change made
    // through the source is under way while they are read.
    State state;
    auto array = std::make_shared<CMapDataBaseArray>();
    std::map<uint32_t, Rect> recordedExtents;
        {
        std::lock_guard lock(aSource.m_mutex);
        // Equal generations mean nothing has changed since the last sync.
        if (aSource.Generation() == Generation())
            return;
        state.array = aSource.m_array;
        state.extent = aSource.MapExtent();
        state.generation = aSource.Generation();
        state.tileUseStamp = aSource.m_tileUseStamp;
        state.lastHandle = aSource.m_lastHandle;
        recordedExtents = aSource.m_recordedExtents;

        array->reserve(state.array->size());
        // This set keeps its own main and memory maps, not the source's.
        array->push_back(m_mainDb);
        array->push_back(m_memoryDb);
        for (size_t i = 2; i < state.array->size(); i++)
            {
            const std::shared_ptr<CMapDataBase>& source = (*state.array)[i];
            // Looks among the own maps past the first two for one with the same handle. std::min
            // keeps the start within an array of fewer than two.
            const auto held = std::find_if(own->begin() + std::min<size_t>(2, own->size()), own->end(),
                                           [&source](const std::shared_ptr<CMapDataBase>& aDataBase)
                {
                return aDataBase->Handle() == source->Handle();
                });
            if (held != own->end())
                {
                (*held)->SetEnabled(source->Enabled());
                array->push_back(*held);
                continue;
                }
            // Only maps that this set does not hold yet are copied, without thread safety.
            std::shared_ptr<CMapDataBase> copy = source->ThreadSafeCopy(false);
            if (!copy)
                throw Result(KErrorUnimplemented);
            array->push_back(std::move(copy));
            }
        }

    // Published directly rather than through Publish, because the recorded extents come whole from
    // the source.
    std::lock_guard lock(m_mutex);
    m_array = std::move(array);
    m_recordedExtents = std::move(recordedExtents);
    // The source's generation is taken, so the next Sync returns early until the source changes
    // again.
    m_generation.store(state.generation, std::memory_order_release);
    m_tileUseStamp = state.tileUseStamp;
    SetExtent(state.extent);
    m_lastHandle = state.lastHandle;
    }

} // namespace HalvorineCore
