#include "framework/framework.h"

#include "mapdata/dataset/map_data_set.h"
#include "render/map.h"

namespace HalvorineCore {

Framework::~Framework() = default;

Result Framework::LoadMaps(int aZoom, const TileParam& aParam, const std::vector<TileFileInfo>& aFiles)
    {
    try
        {
        if (!m_map_data_set)
            throw Result(15);
        m_map_data_set->LoadMaps(aZoom, aParam, aFiles);
        return 0;
        }
    catch (...)
        {
        return CurrentExceptionResult();
        }
    }

} // namespace HalvorineCore
