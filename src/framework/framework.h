// The application's entry to the engine: what the map data set and its loaders call on it.
#pragma once

#include <memory>
#include <vector>

#include "core/result.h"
#include "geometry/point.h"
#include "mapdata/dataset/tile_param.h"

namespace HalvorineCore {

class AutoMapLoader;
class CMap;
class FrameworkMapDataSet;
class MapChange;
enum class CoordType: int32_t;

/**
The framework: it owns a data set and a map view over it. The data set reports each change it
commits through HandleMapChange, on the thread that made the change and with the data set's
lock held, so a handler takes the framework's own lock after the data set's and never calls a
locking operation of the data set.
*/
class Framework
    {
    public:
    Framework() = default;
    Framework(const Framework&) = delete;
    Framework& operator=(const Framework&) = delete;
    virtual ~Framework();

    /** Reacts to a committed change of the data set: databases added or removed, extent changed. */
    virtual void HandleMapChange(const MapChange& aChange) = 0;
    /** The rectangle the view covers (min x, min y, max x, max y) in the coordinate type. */
    virtual void GetView(RectFP& aRect, CoordType aType) const = 0;
    /** The view's scale denominator. */
    virtual double ScaleDenominator() const = 0;
    /** The view's resolution in dots per inch. */
    virtual double ResolutionDpi() const = 0;

    /** FrameworkMapDataSet::LoadMaps; its failure as a code, 0 on success. */
    Result LoadMaps(int aZoom, const TileParam& aParam, const std::vector<TileFileInfo>& aFiles);

    protected:
    friend class AutoMapLoader;

    std::shared_ptr<FrameworkMapDataSet> m_map_data_set;
    std::shared_ptr<CMap> m_map;
    };

} // namespace HalvorineCore
