#include "framework/tile_server.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/result.h"
#include "geometry/map_transform.h"
#include "geometry/projection.h"
#include "graphics/context/color_bitmap_context.h"
#include "mapdata/dataset/map_data_set.h"
#include "render/map.h"
#include "render/map_painter.h"

namespace HalvorineCore {

namespace {

constexpr int KMaxTileZoom = 21;
constexpr int KMaxOverSizeLevels = 2;
/** 64ths of a pixel. */
constexpr double KSubpixels = 64;

/**
Puts a bitmap into the context, with the clip set to the whole of it, for as long as it lives;
meanwhile the pointer given holds the context's own bitmap. Whatever happens in between, the
context gets its bitmap and clip back: drawing into a smaller bitmap under the context's full
bounds would write beyond it.
*/
class TBitmapInContext
    {
    public:
    TBitmapInContext(CLabelGraphicsContext& aContext, std::unique_ptr<Bitmap>& aBitmap):
        m_context(aContext),
        m_bitmap(aBitmap),
        m_clip(0, 0, aBitmap->Width(), aBitmap->Height())
        {
        m_context.ExchangeBitmap(m_bitmap, m_clip);
        }
    ~TBitmapInContext() { m_context.ExchangeBitmap(m_bitmap, m_clip); }
    TBitmapInContext(const TBitmapInContext&) = delete;
    TBitmapInContext& operator=(const TBitmapInContext&) = delete;

    private:
    CLabelGraphicsContext& m_context;
    std::unique_ptr<Bitmap>& m_bitmap;
    Rect m_clip;
    };

/** Sets the label context's handler for as long as it lives, then puts back the one it had. */
class TLabelHandlerInContext
    {
    public:
    TLabelHandlerInContext(CLabelGraphicsContext* aContext, MLabelHandler* aHandler):
        m_context(aContext),
        m_previous(aContext ? aContext->LabelHandler() : nullptr)
        {
        if (m_context)
            m_context->SetLabelHandler(aHandler);
        }
    ~TLabelHandlerInContext()
        {
        if (m_context)
            m_context->SetLabelHandler(m_previous);
        }
    TLabelHandlerInContext(const TLabelHandlerInContext&) = delete;
    TLabelHandlerInContext& operator=(const TLabelHandlerInContext&) = delete;

    private:
    CLabelGraphicsContext* m_context;
    MLabelHandler* m_previous;
    };

int TileSchemeOf(const CMap& aMap)
    {
    const std::string proj4 = aMap.DataSet()->Proj4Param();
    if (proj4 == KWebMercatorProj4Text)
        return KTileSchemeWebMercator;
    if (proj4 == KPlateCarreeProj4Text)
        return KTileSchemePlateCarree;
    return 0;
    }

/** The label handler of a drawing: only where labels are drawn. */
MLabelHandler* LabelHandlerOf(const TileBitmapParam* aParam)
    {
    return aParam && aParam->drawLabels ? aParam->labelHandler : nullptr;
    }

std::unique_ptr<Bitmap> NewColorBitmap(int aWidth, int aHeight)
    {
    return std::make_unique<Bitmap>(K32BitColorBitmap, aWidth, aHeight, 0, nullptr);
    }

} // namespace

VectorTileXYZ QuadkeyToTile(const MString& aQuadkey, int aScheme)
    {
    const bool plateCarree = aScheme == KTileSchemePlateCarree;
    const int32_t length = aQuadkey.Length();
    if (length > KMaxTileZoom || (plateCarree && length == 0))
        throw Result(KErrorInvalidParameter);
    VectorTileXYZ tile(0, 0, length);
    for (int32_t i = 0; i < length; i++)
        {
        const uint16_t c = aQuadkey[i];
        const char last = plateCarree && i == 0 ? '7' : '3';
        if (c < '0' || c > last)
            throw Result(KErrorInvalidParameter);
        const int digit = c - '0';
        // Digits 4 to 7 stand for the two columns east of those of 0 to 3.
        tile.x = tile.x * 2 + (digit & 1) + (digit >> 2) * 2;
        tile.y = tile.y * 2 + ((digit >> 1) & 1);
        }
    return tile;
    }

void CheckTile(int aScheme, int aZoom, int aX, int aY)
    {
    if (aZoom < 0 || aZoom > KMaxTileZoom)
        throw Result(KErrorInvalidParameter);
    const int32_t rows = 1 << aZoom;
    const int32_t columns = aScheme == KTileSchemePlateCarree ? rows * 2 : rows;
    if (aX < 0 || aX >= columns || aY < 0 || aY >= rows)
        throw Result(KErrorInvalidParameter);
    }

CTileServer::CTileServer(std::shared_ptr<CMap> aMap, std::shared_ptr<CMapDrawParam> aDrawParam, int aTileSize, int aOverSizeLevels):
    m_sourceMap(std::move(aMap)),
    m_drawParam(aDrawParam ? std::move(aDrawParam) : std::make_shared<CMapDrawParam>()),
    m_tileSize(aTileSize),
    m_overSizeLevels(aOverSizeLevels)
    {
    if (!m_sourceMap || aTileSize <= 0 || aOverSizeLevels < 0 || aOverSizeLevels > KMaxOverSizeLevels ||
        (int64_t(aTileSize) << aOverSizeLevels) > INT32_MAX)
        throw Result(KErrorInvalidParameter);
    m_tileScheme = TileSchemeOf(*m_sourceMap);
    const int size = aTileSize << aOverSizeLevels;
    m_gc = std::make_unique<C32BitColorBitmapGraphicsContext>(m_sourceMap->Engine(), size, size);
    m_map = std::make_unique<CMap>(m_sourceMap->DataSet(), size, size);
    // The scale first, so that the style is compiled once, for it.
    m_map->SetPixelSize(m_sourceMap->PixelSize());
    m_map->CalculateScale();
    TakeUpStyle();
    m_map->CopyCustomIconList(*m_sourceMap);
    m_generation = m_map->MapDataGeneration();
    }

CTileServer::~CTileServer()
    {
    // The context first: the view and the maps it shows go after it.
    m_gc.reset();
    m_drawParam.reset();
    m_sourceMap.reset();
    m_map.reset();
    }

void CTileServer::OnMapChange()
    {
    m_largeTileStale = true;
    }

void CTileServer::OnLayerChange()
    {
    m_largeTileStale = true;
    }

void CTileServer::OnStyleChange()
    {
    m_styleStale = true;
    m_largeTileStale = true;
    }

void CTileServer::TakeUpStyle()
    {
    m_map->SetLanguage(m_sourceMap->Language());
    m_map->SetStyleSheetData(&m_sourceMap->StyleSheets(), &m_sourceMap->Variables().Variables(), m_sourceMap->BlendStyles().get(), nullptr);
    }

void CTileServer::TakeUpChanges()
    {
    if (m_styleStale.exchange(false))
        {
        try
            {
            TakeUpStyle();
            }
        catch (...)
            {
            // Tried again with the next tile.
            m_styleStale = true;
            throw;
            }
        }
    if (m_largeTileStale.exchange(false))
        m_largeTile.reset();
    const uint32_t generation = m_map->MapDataGeneration();
    if (generation != m_generation)
        {
        m_largeTile.reset();
        m_generation = generation;
        }
    }

CMapDrawParam CTileServer::TileDrawParam(const TileBitmapParam* aParam) const
    {
    CMapDrawParam param = *m_drawParam;
    param.drawMapObjects = aParam ? aParam->drawMapObjects : true;
    param.drawLabels = aParam ? aParam->drawLabels : true;
    param.drawBackground = aParam ? aParam->drawBackground : true;
    // Icons near an edge are moved inside it, where the neighbouring tile does not cut them.
    param.allowLabelsAtEdge = false;
    return param;
    }

void CTileServer::Draw(int aWidth, int aHeight, const RectFP& aRect, const CMapDrawParam& aDrawParam, MLabelHandler* aLabelHandler)
    {
    m_map->Resize(aWidth, aHeight, nullptr, nullptr);
    // The transform is set outright rather than zoomed to: exact, and free of the view's scale
    // limits, which a tile of zoom level 0 on a screen of high resolution goes beyond.
    const double scale = std::min(aWidth / (aRect.max.x - aRect.min.x), aHeight / (aRect.max.y - aRect.min.y)) * KSubpixels;
    const double centreX = (aRect.min.x + aRect.max.x) / 2;
    const double centreY = (aRect.min.y + aRect.max.y) / 2;
    MapTransform transform;
    transform.Transform() = AffineTransform(scale, 0, 0, -scale, aWidth * KSubpixels / 2 - scale * centreX,
                                            aHeight * KSubpixels / 2 + scale * centreY);
    transform.Sync();
    m_map->SetMapTransform(transform);

    const TLabelHandlerInContext handler(m_map->LabelGc(), aLabelHandler);
    CMapPainter::Draw(*m_map, m_gc.get(), std::make_shared<CMapDrawParam>(aDrawParam));
    m_gc->SetAlpha(255);
    }

void CTileServer::DrawPyramidTile(std::unique_ptr<Bitmap>* aTarget, int aZoom, int aX, int aY, int aSize, const CMapDrawParam& aDrawParam,
                                  MLabelHandler* aLabelHandler)
    {
    const RectFP bounds = TileBounds(m_tileScheme, aX, aY, aZoom);
    if (aTarget)
        {
        const TBitmapInContext target(*m_gc, *aTarget);
        Draw(aSize, aSize, bounds, aDrawParam, aLabelHandler);
        return;
        }
    // The large tile is overwritten: until this drawing is complete there is none.
    m_largeTile.reset();
    const Rect clip = m_gc->Clip();
    m_gc->SetClip(Rect(0, 0, aSize, aSize));
    try
        {
        Draw(aSize, aSize, bounds, aDrawParam, aLabelHandler);
        }
    catch (...)
        {
        m_gc->SetClip(clip);
        throw;
        }
    m_gc->SetClip(clip);
    }

void CTileServer::DrawTileHelper(std::unique_ptr<Bitmap>* aTarget, int aZoom, int aX, int aY, int aSize, const TileBitmapParam* aParam)
    {
    CheckTile(m_tileScheme, aZoom, aX, aY);
    if (aSize <= 0 || aSize > m_gc->Bounds().max.x)
        throw Result(KErrorInvalidParameter);
    if (aTarget && (!*aTarget || (*aTarget)->Type() != K32BitColorBitmap || (*aTarget)->Width() != aSize || (*aTarget)->Height() != aSize))
        *aTarget = NewColorBitmap(aSize, aSize);
    TakeUpChanges();
    DrawPyramidTile(aTarget, aZoom, aX, aY, aSize, TileDrawParam(aParam), LabelHandlerOf(aParam));
    }

Bitmap CTileServer::DrawTile(int aZoom, int aX, int aY, const TileBitmapParam* aParam)
    {
    CheckTile(m_tileScheme, aZoom, aX, aY);
    TakeUpChanges();
    std::unique_ptr<Bitmap> tile = NewColorBitmap(m_tileSize, m_tileSize);
    const int e = m_overSizeLevels;
    if (e == 0 || aZoom < e)
        {
        DrawPyramidTile(&tile, aZoom, aX, aY, m_tileSize, TileDrawParam(aParam), LabelHandlerOf(aParam));
        return std::move(*tile);
        }

    TLargeTile large { aZoom - e, aX >> e, aY >> e, TileDrawParam(aParam), LabelHandlerOf(aParam) };
    if (m_largeTile != large)
        {
        DrawPyramidTile(nullptr, large.zoom, large.x, large.y, m_tileSize << e, large.drawParam, large.labelHandler);
        m_largeTile = std::move(large);
        }

    // The tile's column and row within the large tile, counted from its top left. Rows of the
    // vector-tile square count northward, the others southward.
    const int mask = (1 << e) - 1;
    const int column = aX & mask;
    const int row = m_tileScheme == KTileSchemeWebMercator || m_tileScheme == KTileSchemePlateCarree ? aY & mask : mask - (aY & mask);
        {
        const TBitmapInContext target(*m_gc, tile);
        // Meanwhile tile holds the large tile.
        m_gc->SetAlpha(255);
        m_gc->DrawBitmap(*tile, Point(-column * m_tileSize, -row * m_tileSize));
        }
    return std::move(*tile);
    }

Bitmap CTileServer::DrawTile(const String& aQuadkey, const TileBitmapParam* aParam)
    {
    const VectorTileXYZ tile = QuadkeyToTile(aQuadkey, m_tileScheme);
    return DrawTile(tile.zoom, tile.x, tile.y, aParam);
    }

Bitmap CTileServer::DrawTile(int aWidth, int aHeight, const RectFP& aRect, const TileBitmapParam* aParam)
    {
    const bool finite = std::isfinite(aRect.min.x) && std::isfinite(aRect.min.y) && std::isfinite(aRect.max.x) && std::isfinite(aRect.max.y);
    const Rect& bounds = m_gc->Bounds();
    if (aWidth < 1 || aHeight < 1 || aWidth > bounds.max.x || aHeight > bounds.max.y || !finite || aRect.IsEmpty())
        throw Result(KErrorInvalidParameter);
    TakeUpChanges();
    CMapDrawParam param = *m_drawParam;
    param.drawMapObjects = aParam ? aParam->drawMapObjects : true;
    param.drawLabels = aParam ? aParam->drawLabels : true;
    std::unique_ptr<Bitmap> bitmap = NewColorBitmap(aWidth, aHeight);
        {
        const TBitmapInContext target(*m_gc, bitmap);
        Draw(aWidth, aHeight, aRect, param, LabelHandlerOf(aParam));
        }
    return std::move(*bitmap);
    }

} // namespace HalvorineCore
