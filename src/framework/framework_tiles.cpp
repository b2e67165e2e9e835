// Raster tiles through the framework: the tile server made on demand, and tiles and rectangles of
// the map drawn by it.
#include "framework/framework.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "core/outcome.h"
#include "framework/tile_server.h"
#include "mapdata/dataset/auto_map_loader.h"
#include "render/map.h"

namespace HalvorineCore {

namespace {

/** The bitmap the work returns, or the empty bitmap with the code of what it threw. */
template<class F> Bitmap BitmapOutcome(Result& aResult, F&& aWork)
    {
    Bitmap bitmap;
    aResult = Outcome([&] { bitmap = std::forward<F>(aWork)(); });
    return bitmap;
    }

/** Runs the automatic map loader, if there is one, under its mutex; its failure is thrown. */
void RunLoader(std::mutex& aMutex, const std::unique_ptr<AutoMapLoader>& aLoader)
    {
    std::lock_guard lock(aMutex);
    if (aLoader)
        if (const Result result = aLoader->Run())
            throw Result(result);
    }

} // namespace

void Framework::CreateTileServer(int aWidth, int aHeight)
    {
    if (aWidth <= 0 || aHeight <= 0)
        throw Result(KErrorInvalidParameter);
    const int size = std::max(aWidth, aHeight);
    if (m_tile_server && m_tile_server->TileSize() == size && m_tile_server->OverSizeLevels() == m_tile_over_size_zoom_levels)
        return;
    // The old server goes when nobody else holds it; its expired entry leaves the observers at the next notification.
    m_tile_server = std::make_shared<CTileServer>(m_map, m_draw_param, size, m_tile_over_size_zoom_levels);
    AddObserver(m_tile_server);
    }

Bitmap Framework::TileBitmap(Result& aResult, int aTileSize, int aZoom, int aX, int aY, const TileBitmapParam* aParam)
    {
    return BitmapOutcome(aResult, [&]
        {
        RunLoader(m_auto_map_loader_mutex, m_auto_map_loader);
        CreateTileServer(aTileSize, aTileSize);
        return m_tile_server->DrawTile(aZoom, aX, aY, aParam);
        });
    }

Bitmap Framework::TileBitmap(Result& aResult, int aTileSize, const String& aQuadkey, const TileBitmapParam* aParam)
    {
    return BitmapOutcome(aResult, [&]
        {
        RunLoader(m_auto_map_loader_mutex, m_auto_map_loader);
        CreateTileServer(aTileSize, aTileSize);
        return m_tile_server->DrawTile(aQuadkey, aParam);
        });
    }

Bitmap Framework::TileBitmap(Result& aResult, int aWidth, int aHeight, const RectFP& aRect, CoordType aType, const TileBitmapParam* aParam)
    {
    return BitmapOutcome(aResult, [&]
        {
        RunLoader(m_auto_map_loader_mutex, m_auto_map_loader);
        CreateTileServer(aWidth, aHeight);
        // Display pixels are those of the picture MapBitmap would draw now: with any change of the
        // view that map changes still owe it.
        ApplyMapChanges();
        const Point2<double> a = ConvertPointInternal(aRect.min, aType, CoordType::KMap);
        const Point2<double> b = ConvertPointInternal(aRect.max, aType, CoordType::KMap);
        // Display y runs down, map y up: the corners may swap.
        const RectFP area(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
        return m_tile_server->DrawTile(aWidth, aHeight, RectFP(area.Rounded()), aParam);
        });
    }

} // namespace HalvorineCore
