// What creation, drawing and the observers will provide, in the least form that the framework's
// operations need until they come.

#include "framework/framework.h"

#include "mapdata/dataset/map_data_set.h"
#include "render/map.h"

namespace HalvorineCore {

void Framework::HandleMapChange(const MapChange& aChange)
    {
    std::lock_guard lock(m_map_change_mutex);
    if (aChange.extentChanged && m_view_limits_follow_map_extent)
        m_view_limits = GeneralGeometry<OutlinePointFP>(m_map_data_set->MapExtent(), CoordType::KMap);
    ClearMapDrawn();
    MapChanged();
    }

double Framework::ResolutionDpi() const
    {
    return 72 / m_map->PixelSize();
    }

void Framework::ApplyMapChanges()
    {
    }

void Framework::ViewChanged()
    {
    }

void Framework::MapChanged()
    {
    }

void Framework::StyleChanged()
    {
    }

void Framework::LayerChanged()
    {
    }

} // namespace HalvorineCore
