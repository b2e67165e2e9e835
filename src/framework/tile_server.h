// Raster tiles: squares of a tile pyramid, addressed by zoom level and column and row or by a
// quadkey, and rectangles of the map, drawn by a view of their own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/string.h"
#include "framework/framework_observer.h"
#include "geometry/point.h"
#include "geometry/tile.h"
#include "graphics/paint/bitmap.h"
#include "style/draw_param.h"

namespace HalvorineCore {

class C32BitColorBitmapGraphicsContext;
class CMap;
class MLabelHandler;

/** The options of one tile. Without them objects, labels and the background are drawn, and no handler is used. */
class TileBitmapParam
    {
    public:
    bool operator==(const TileBitmapParam&) const = default;

    bool drawMapObjects = true;
    bool drawLabels = true;
    bool drawBackground = true;
    /**
    When labels are drawn and this is not null, label images go to it, with the pixel of the drawn
    picture at which their top-left corner would be, instead of into the tile. A tile drawn over-size
    is cut out of a larger picture: the handler then receives the labels of that whole picture, in
    its pixels, when it is drawn, and none for the neighbouring tiles that are cut out of it later.
    Not owned.
    */
    MLabelHandler* labelHandler = nullptr;
    };

/**
The tile of a quadkey: each digit doubles the column and row and adds 0 (0, 0), 1 (1, 0), 2 (0, 1)
or 3 (1, 1); the zoom level is the number of digits. In the plate carrée pyramid (aScheme 4326),
whose zoom levels have twice as many columns as rows, the first digit may also be 4 to 7, adding
(2, 0), (3, 0), (2, 1) or (3, 1), and there is no empty quadkey. Throws KErrorInvalidParameter for another character,
more than 21 digits, or an empty quadkey in the plate carrée pyramid; elsewhere the empty quadkey
is the one tile of zoom level 0.
*/
VectorTileXYZ QuadkeyToTile(const MString& aQuadkey, int aScheme);

/**
Throws KErrorInvalidParameter unless the tile is in the pyramid of aScheme (3857 Web Mercator, 4326 plate carrée, any
other the vector-tile square; see geometry/tile.h): a zoom level of 0 to 21, and a row and column
within its 2^zoom rows and 2^zoom columns (twice as many in the plate carrée pyramid).
*/
void CheckTile(int aScheme, int aZoom, int aX, int aY);

/**
Draws raster tiles for a framework's view with the same painter, but through a view of its own
over the same data set, style sheets, colour modes, language and run-time icons, so that drawing
a tile never moves, resizes or relabels the view it serves.

The pyramid follows the main map's projection: the Web Mercator text of geometry/projection.h
gives the Web Mercator pyramid, the plate carrée text the plate carrée one, and anything else,
equivalent texts written otherwise among them, the vector-tile square.

Tiles may be drawn over-size, so that labels match across tile edges: with over-size levels e a
tile of zoom level z >= e is cut out of the tile of zoom level z - e that holds it, drawn 2^e
times as large and kept. The 2^e × 2^e tiles it holds, asked for in turn, then cost one drawing,
and their labels are placed once for all of them. The large tile is kept for the options it was
drawn with, the framework's drawing options included, until the map data, the layers or the style
change; a request with other options draws it again.

Used on one thread, the one that asks for tiles; the observer calls may come from any thread (a
map loaded in the background is reported on the loader's thread) and only mark what is to be
taken up at the next tile.
*/
class CTileServer: public MFrameworkObserver
    {
    public:
    /**
    A server for the view, whose drawing options each drawing copies. Throws KErrorInvalidParameter for a tile size of
    0 or less, or one whose over-size picture would be 2^31 pixels wide or more, and for over-size
    levels other than 0, 1 and 2; a style that does not compile throws its code.
    */
    CTileServer(std::shared_ptr<CMap> aMap, std::shared_ptr<CMapDrawParam> aDrawParam, int aTileSize, int aOverSizeLevels);
    CTileServer(const CTileServer&) = delete;
    CTileServer& operator=(const CTileServer&) = delete;
    ~CTileServer() override;

    /** A tile of the pyramid; KErrorInvalidParameter for a tile outside it (CheckTile). */
    Bitmap DrawTile(int aZoom, int aX, int aY, const TileBitmapParam* aParam);
    /** The tile of a quadkey (QuadkeyToTile). */
    Bitmap DrawTile(const String& aQuadkey, const TileBitmapParam* aParam);
    /**
    The rectangle, in map coordinates, drawn into a bitmap of the size, as large as it fits and
    centred; only the options' map-object and label switches and their handler are used. KErrorInvalidParameter for a
    size below 1 or beyond the context's, or a rectangle without area or not finite.
    */
    Bitmap DrawTile(int aWidth, int aHeight, const RectFP& aRect, const TileBitmapParam* aParam);
    /**
    Draws a tile of the pyramid, aSize pixels square, into aTarget (made at that size if it is
    null or of another size), or into the context's own bitmap when aTarget is null; KErrorInvalidParameter for a tile
    outside the pyramid or a size beyond the context's.
    */
    void DrawTileHelper(std::unique_ptr<Bitmap>* aTarget, int aZoom, int aX, int aY, int aSize, const TileBitmapParam* aParam);

    int TileScheme() const { return m_tileScheme; }
    int TileSize() const { return m_tileSize; }
    int OverSizeLevels() const { return m_overSizeLevels; }

    void OnMapChange() override;
    void OnLayerChange() override;
    void OnStyleChange() override;

    private:
    /** What a large tile kept in the context's bitmap was drawn as. */
    class TLargeTile
        {
        public:
        bool operator==(const TLargeTile&) const = default;

        int32_t zoom = 0;
        int32_t x = 0;
        int32_t y = 0;
        CMapDrawParam drawParam;
        MLabelHandler* labelHandler = nullptr;
        };

    /** Gives the view the source view's style sheets, variables, colour modes and language. */
    void TakeUpStyle();
    /** Takes up what the observer calls and the data set's generation say before a drawing. */
    void TakeUpChanges();
    /** The framework's drawing options with a tile's. */
    CMapDrawParam TileDrawParam(const TileBitmapParam* aParam) const;
    /** Shows the rectangle in the view, resized to aWidth × aHeight, and draws it into the context with the options and handler. */
    void Draw(int aWidth, int aHeight, const RectFP& aRect, const CMapDrawParam& aDrawParam, MLabelHandler* aLabelHandler);
    /** Draws a pyramid tile aSize pixels square into the bitmap given, or the context's own for null. */
    void DrawPyramidTile(std::unique_ptr<Bitmap>* aTarget, int aZoom, int aX, int aY, int aSize, const CMapDrawParam& aDrawParam,
                         MLabelHandler* aLabelHandler);

    std::unique_ptr<CMap> m_map;
    std::shared_ptr<CMap> m_sourceMap;
    std::shared_ptr<CMapDrawParam> m_drawParam;
    int32_t m_tileScheme = 0;
    int32_t m_tileSize = 0;
    int32_t m_overSizeLevels = 0;
    /** The large tile now in the context's own bitmap; none while that holds no complete drawing. */
    std::optional<TLargeTile> m_largeTile;
    std::unique_ptr<C32BitColorBitmapGraphicsContext> m_gc;
    /** The data set's generation for which the large tile was drawn. */
    uint32_t m_generation = 0;
    std::atomic<bool> m_largeTileStale = false;
    std::atomic<bool> m_styleStale = false;
    };

} // namespace HalvorineCore
