// The application's entry to the engine: what the map data set and its loaders call on it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "geometry/point.h"
#include "mapdata/dataset/tile_param.h"

namespace HalvorineCore {

class AutoMapLoader;
class CMap;
class CPerspectiveGraphicsContext;
class Font;
class FontSpec;
class FrameworkEngine;
class FrameworkGraphics;
class FrameworkMapDataSet;
class GraphicsContext;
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
    Framework();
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

    // View control.

    /** Rotates the view about its centre to the angle in degrees. */
    Result SetRotation(double aDegrees);
    /**
    Moves the map so that the point at (aX1, aY1) comes to (aX2, aY2); display coordinates are
    those of the perspective picture while perspective is on.
    */
    Result Pan(double aX1, double aY1, CoordType aType1, double aX2, double aY2, CoordType aType2);

    // Graphics.

    /** A new 32-bit colour bitmap context of the size on the framework's engine, for the caller. */
    std::unique_ptr<GraphicsContext> CreateGraphicsContext(int aWidth, int aHeight);
    /** A font on the framework's engine, with nothing cached yet. */
    HalvorineCore::Font Font(const FontSpec& aSpec);
    /** The context the map is drawn into, made if need be. */
    std::shared_ptr<GraphicsContext> MapGraphicsContext();
    /** The perspective context over it; null while perspective is off. */
    CPerspectiveGraphicsContext* PerspectiveGc() const;

    protected:
    friend class AutoMapLoader;
    friend class FrameworkGraphics;
    // A legend reads the view, engine, locale and units of the framework it explains.
    friend class CLegendFramework;
    friend class Legend;

    std::shared_ptr<FrameworkEngine> m_framework_engine;
    std::shared_ptr<FrameworkMapDataSet> m_map_data_set;
    std::shared_ptr<CMap> m_map;
    std::unique_ptr<FrameworkGraphics> m_graphics;
    /** As given, for example "en" or "de". */
    std::string m_locale;
    /** Metres and kilometres, or yards and miles. */
    bool m_metric_units = true;
    };

} // namespace HalvorineCore
