// Map data through the framework: loading, enabling, unloading, creating, saving and reading maps,
// forwarded to the data set; the automatic loader of tiled map files; saving selected objects into
// bytes.

#include "framework/framework.h"

#include <utility>

#include "core/stream.h"
#include "core/outcome.h"
#include "framework/framework_engine.h"
#include "framework/framework_graphics.h"
#include "graphics/context/camera_view_context.h"
#include "mapdata/database/map_metadata.h"
#include "mapdata/dataset/auto_map_loader.h"
#include "mapdata/dataset/map_data_set.h"
#include "render/map.h"
#include "search/find.h"

namespace HalvorineCore {

namespace {


} // namespace

// Whether LoadMapData returns a code or throws, the caller gets a Result; a null key is passed on
// as an empty string.
Result Framework::LoadMap(const String& aFileName, const std::string* aKey, FilePolicy aPolicy)
    {
    return Outcome([&]() -> Result
        {
        return m_map_data_set->LoadMapData(aPolicy, aFileName, aKey ? *aKey : std::string(), nullptr);
        });
    }

Result Framework::LoadMaps(int aZoom, const TileParam& aParam, const std::vector<TileFileInfo>& aFiles)
    {
    return Outcome([&] { m_map_data_set->LoadMaps(aZoom, aParam, aFiles); });
    }

// The callback is moved on to the data set; the Result returned here is that of starting the load.
Result Framework::LoadMapAsync(std::function<void(Result, const String&, const std::string&)> aCallback, const String& aFileName,
                               const std::string& aKey, FilePolicy aPolicy)
    {
    return Outcome([&] { m_map_data_set->LoadMapDataAsync(aPolicy, std::move(aCallback), aFileName, aKey, nullptr); });
    }

Result Framework::LoadMapsAutomatically(const TileParam& aParam)
    {
    return Outcome([&]
        {
        std::lock_guard lock(m_auto_map_loader_mutex);
        // Tiles loaded for an earlier setting go before any of the new setting's are loaded.
        if (m_map_data_set->MapCount() > 2)
            m_map_data_set->UnloadAllMapsExceptFirstTwo();
        // Replaces any earlier loader under the same lock that RunAutoMapLoader and
        // CancelAutomaticMapLoading take, so a loader is never replaced while it runs.
        m_auto_map_loader = std::make_unique<AutoMapLoader>(*this, aParam);
        });
    }

// Does nothing when no loader is set, either before LoadMapsAutomatically or after cancelling.
void Framework::RunAutoMapLoader()
    {
    std::lock_guard lock(m_auto_map_loader_mutex);
    if (m_auto_map_loader)
        m_auto_map_loader->Run();
    }

// Dropping the loader ends automatic loading; maps it has already loaded stay loaded.
void Framework::CancelAutomaticMapLoading()
    {
    std::lock_guard lock(m_auto_map_loader_mutex);
    m_auto_map_loader.reset();
    }

uint32_t Framework::MapCount() const
    {
    return m_map_data_set->MapCount();
    }

uint32_t Framework::MapHandle(uint32_t aIndex) const
    {
    return m_map_data_set->MapHandle(aIndex);
    }

bool Framework::MapIsWritable(uint32_t aIndex) const
    {
    return m_map_data_set->MapIsWritable(aIndex);
    }

std::unique_ptr<HalvorineCore::MapMetaData> Framework::MapMetaData(uint32_t aIndex) const
    {
    return m_map_data_set->MapMetaData(aIndex);
    }

uint32_t Framework::LastMapHandle() const
    {
    return m_map_data_set->LastMapHandle();
    }

Result Framework::UnloadMapByHandle(uint32_t aHandle)
    {
    return Outcome([&] { m_map_data_set->UnloadMapByHandle(aHandle); });
    }

Result Framework::EnableMapByHandle(uint32_t aHandle, bool aEnable)
    {
    return Outcome([&] { m_map_data_set->EnableMap(aHandle, aEnable); });
    }

// Handles are read by index 0 ... MapCount − 1. The first map that cannot be enabled stops the
// loop with its code, and maps enabled before it stay enabled.
Result Framework::EnableAllMaps()
    {
    const uint32_t count = MapCount();
    for (uint32_t i = 0; i < count; i++)
        if (const Result result = EnableMapByHandle(MapHandle(i), true))
            return result;
    return KErrorNone;
    }

bool Framework::MapIsEnabled(uint32_t aHandle) const
    {
    try
        {
        return m_map_data_set->MapIsEnabled(aHandle);
        }
    catch (...)
        {
        // The query never fails: a handle never issued, among others, is not enabled.
        return false;
        }
    }

// Unlike MapIsEnabled, a failure here is not caught and reaches the caller.
bool Framework::MapIsEmpty(uint32_t aHandle) const
    {
    return m_map_data_set->MapIsEmpty(aHandle);
    }

Result Framework::CreateWritableMap(WritableMapType aType, const String& aFileName)
    {
    return Outcome([&] { m_map_data_set->CreateWritableMap(aType, aFileName); });
    }

Result Framework::SaveMap(uint32_t aHandle, const String& aFileName, FileType aType)
    {
    return Outcome([&] { m_map_data_set->SaveMap(aHandle, aFileName, aType); });
    }

Result Framework::ReadMap(uint32_t aHandle, const String& aFileName, FileType aType)
    {
    return Outcome([&] { m_map_data_set->ReadMap(aHandle, aFileName, aType); });
    }

Result Framework::ReadMap(uint32_t aHandle, const std::vector<uint8_t>& aBytes)
    {
    return Outcome([&] { m_map_data_set->ReadMap(aHandle, aBytes); });
    }

Result Framework::SaveMap(uint32_t aHandle, std::vector<uint8_t>& aBytes, const FindParam& aParam)
    {
    return Outcome([&]
        {
        // Works on a copy, so the caller's clip and location keep their own coordinates. Both are
        // converted to map coordinates, through the perspective context when perspective is on.
        FindParam param = aParam;
        CMap& map = *m_map;
        map.ConvertCoords(param.clip, CoordType::KMap, PerspectiveGc());
        map.ConvertCoords(param.location, CoordType::KMap, PerspectiveGc());
        // A conversion failure leaves aBytes as it was; a failure from here on leaves it empty.
        aBytes.clear();
        const std::shared_ptr<CMapDataBase> dataBase = m_map_data_set->MapDb(aHandle, true);
        // A handle with no database fails with KErrorInvalidParameter, and Outcome turns that into
        // the returned code.
        if (!dataBase)
            throw Result(KErrorInvalidParameter);
        MemoryOutputStream stream;
        dataBase->WriteHvms(stream, param);
        // Only a finished write reaches this point, so aBytes never holds part of a map.
        aBytes = std::move(stream.Data());
        });
    }

std::shared_ptr<CMapDataBaseArray> Framework::MapDataBaseArray() const
    {
    return m_map_data_set->MapDataBaseArray(nullptr);
    }

void Framework::SyncMapData(const Framework& aOther)
    {
    m_map_data_set->Sync(*aOther.m_map_data_set);
    }

uint32_t Framework::MapDataGeneration() const
    {
    return m_map_data_set->Generation();
    }

Result Framework::SetProviderParam(const std::string& aKey, const std::string& aValue)
    {
    return m_framework_engine->SetProviderParam(aKey, aValue);
    }

// A configuration failure is returned at once, without clearing the drawn map or raising
// MapChanged.
Result Framework::Configure(const String& aFileName)
    {
    if (const Result result = m_framework_engine->Configure(aFileName))
        return result;
    return Outcome([&]
        {
        ClearMapDrawn();
        MapChanged();
        });
    }

} // namespace HalvorineCore
