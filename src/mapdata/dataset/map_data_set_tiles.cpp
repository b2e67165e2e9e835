// Keeping loaded the tile files that cover the view.
#include "mapdata/dataset/map_data_set.h"

#include <algorithm>

#include "core/block_cache.h"
#include "mapdata/dataset/async_map_loader.h"

namespace HalvorineCore {

bool FrameworkMapDataSet::LoadMaps(int aZoom, const TileParam& aParam, const std::vector<TileFileInfo>& aFiles)
    {
    std::lock_guard lock(m_mutex);
    bool switched = false;
    const uint32_t stamp = ++m_tileUseStamp;

    // The files of the view: those loaded are marked as used and shown, the others noted.
    std::vector<const TileFileInfo*> missing;
    for (const TileFileInfo& file: aFiles)
        {
        const auto place = std::find_if(m_array->begin(), m_array->end(), [&file](const std::shared_ptr<CMapDataBase>& aDataBase)
            {
            return aDataBase->Name() == file.fileName;
            });
        if (place == m_array->end())
            {
            missing.push_back(&file);
            continue;
            }
        CMapDataBase& dataBase = **place;
        dataBase.SetTileUseStamp(stamp);
        if (!dataBase.Enabled())
            {
            dataBase.SetEnabled(true);
            IncrementGeneration();
            HandleMapChange(MapChange());
            switched = true;
            }
        }

    // Only the most recently used of the maps not in view stay open.
    const size_t unused = size_t(std::count_if(m_array->begin() + std::min<size_t>(2, m_array->size()), m_array->end(),
                                               [stamp](const std::shared_ptr<CMapDataBase>& aDataBase)
        {
        return aDataBase->TileUseStamp() < stamp;
        }));
    if (unused > KMaxIdleTileMaps)
        {
        auto array = std::make_shared<CMapDataBaseArray>(*m_array);
        std::stable_sort(array->begin() + 2, array->end(), [](const std::shared_ptr<CMapDataBase>& aA, const std::shared_ptr<CMapDataBase>& aB)
            {
            return aA->TileUseStamp() > aB->TileUseStamp();
            });
        array->resize(array->size() - (unused - KMaxIdleTileMaps));
        Publish(std::move(array));
        MapChange change;
        change.databasesChanged = true;
        change.extentChanged = UpdateMapExtentAndGeneration();
        HandleMapChange(change);
        }

    // Maps that no tile set shows at this zoom are hidden, maps loaded by name among them.
    for (size_t i = 2; i < m_array->size(); i++)
        {
        CMapDataBase& dataBase = *(*m_array)[i];
        if (!dataBase.Enabled())
            continue;
        const bool shown = std::any_of(aParam.begin(), aParam.end(), [&dataBase, aZoom](const TileSet& aSet)
            {
            return aSet.tileZoom == dataBase.Tile().zoom && aZoom >= aSet.minDisplayZoom && aZoom <= aSet.maxDisplayZoom;
            });
        if (!shown)
            {
            dataBase.SetEnabled(false);
            IncrementGeneration();
            HandleMapChange(MapChange());
            switched = true;
            }
        }

    // The loader opens the missing files later, on its own thread.
    for (const TileFileInfo* file: missing)
        Loader().LoadMap(FilePolicy::KSharedCache, nullptr, String(file->fileName), std::string(), &file->tile);
    return switched;
    }

} // namespace HalvorineCore
