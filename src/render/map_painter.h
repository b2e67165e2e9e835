// The map painter: one drawing of a map view into a graphics context, from loading the view's
// objects to the notices laid over the finished map.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "core/string.h"
#include "geometry/envelope.h"
#include "geometry/flat_path.h"
#include "geometry/pen.h"
#include "geometry/point.h"
#include "graphics/paint/color.h"
#include "mapdata/feature_info.h"
#include "render/detail/pending_icons.h"
#include "render/label_info.h"

namespace HalvorineCore {

class CEngine;
class CIcon;
class Contour;
class Font;
class CLabelGraphicsContext;
class CMap;
class CMapDrawParam;
class CMapLevelStore;
class CMapStore;
class CMapStyle;
class ContourView;
class GraphicsContext;
class MapObject;
class MPath;
class TBridgeStyle;
class TMapObjectGroup;
class TLineStyle;
class TObjectStyle;
class TTestLabelGraphicsContext;
class TTestZGraphicsContext;

/** One face of a 3-D building queued for drawing: faces of smaller keys are drawn first. */
class TShadedPolygon
    {
    public:
    int32_t key = 0;
    /** How far the fill is moved towards white, 0 (not at all) to 255. */
    int32_t shade = 0;
    /** In display coordinates, 64ths of a pixel. */
    std::unique_ptr<MPath> path;
    };

/**
Draws one picture of a map view into a graphics context, and is then destroyed. It loads the
view's objects into a map store, fills the background, walks the style's layers in runs (each
ending after a layer that closes a stratum) drawing for each run first the map objects, level by
level and layer group by layer group, then the run's labels, and last draws the notices that go
with the map.

Within a layer group all polygons (with the faces of 3-D buildings) and images come first, then
all lines in four passes: bridges, borders, fills with their symbols, highlights. So every
border of a group lies under every fill, and a group's lines join without seams.

Everything runs on the caller's thread. The engine's cancel flag, which another thread may set,
is cleared when a drawing starts and read before each polygon, image and line: a drawing it ends
throws KErrorInterrupted, leaving what was drawn in the context.
*/
class CMapPainter
    {
    public:
    /** Draws the view into the context (which may be null: nothing is drawn); failures are thrown. */
    static void Draw(CMap& aMap, GraphicsContext* aContext, std::shared_ptr<CMapDrawParam> aDrawParam);

    /** Compiles the view's style and takes its label contexts; aForDrawing false is for finding objects. */
    CMapPainter(CMap& aMap, GraphicsContext* aContext, std::shared_ptr<CMapDrawParam> aDrawParam, bool aForDrawing);
    CMapPainter(const CMapPainter&) = delete;
    CMapPainter& operator=(const CMapPainter&) = delete;
    ~CMapPainter();

    /** Draws the picture: nothing at all when the view or the context's area is empty. */
    void Draw();

    /**
    The objects of the view drawn over the pixels marked in its label bitmap, looked for in the
    area (map coordinates) and the view (render/map_find_display.cpp): lines by their stroke at
    their style's width, polygons by their area, points by their icon or their pixel. At most
    aMaxObjectCount, in the databases' order; aContext, which may be null, transforms them.
    */
    static std::vector<std::unique_ptr<MapObject>> FindInDisplay(CMap& aMap, GraphicsContext* aContext, std::shared_ptr<CMapDrawParam> aDrawParam,
                                                                 unsigned aMaxObjectCount, const Rect& aArea);
    std::vector<std::unique_ptr<MapObject>> FindInDisplayHelper(unsigned aMaxObjectCount, const Rect& aArea);
    /**
    Draws a text at a display point in pixels: through label placement, as a point label, when the
    label context has a label handler; otherwise straight into the context, in the colour over a
    white copy a pixel up and to the left (render/label_placement.cpp).
    */
    void DrawNotice(Font& aFont, const MString& aText, Color aColor, const Point& aPosition);

    /** The most places a label along a path is tried at, over all its forms. */
    static constexpr unsigned KMaxPathTries = 10;

    // Label placement (render/label_placement.cpp).

    /**
    Places and draws the labels of the style layers [aFirst, aEnd), after their objects are
    drawn: in runs that end at label layers, each run's groups in the order of the store's label
    index, each run's labels copied onto the map (or left to the label handler) when it is done.
    */
    void DrawLabels(unsigned aFirst, unsigned aEnd);
    /** Copies the label bitmap onto the map and clears it. */
    void DrawLabelLayer();

    private:
    void Construct();
    /** Makes the map store (once) and fills or clears the background. */
    void StartDrawing();
    void DrawBackground();
    /** The objects of the style layers [aFirst, aEnd), level by level, group by group. */
    void DrawLayers(unsigned aFirst, unsigned aEnd);
    /** The layer stores [aFirst, aEnd) of one level: polygons and images of each, then all lines. */
    void DrawLayerGroup(const CMapLevelStore& aLevel, unsigned aFirst, unsigned aEnd);
    /** The array objects of one conditional style, as textures in its fill. */
    void DrawImages(const TObjectStyle& aStyle, const std::vector<std::unique_ptr<MapObject>>& aObjects);
    /** The notices drawn with the map, or handed to the label handler when there is one. */
    void DrawNotices();
    /**
    Keeps labels and icons off the notices drawn with the map (a legend, the copyright line, a
    scale bar): their boxes are reserved in the label bitmap, which is cleared after each run of
    labels.
    */
    void ReserveNotices();
    /** Throws KErrorInterrupted when the engine's cancel flag is set. */
    void CheckCancel() const;
    /** The draw parameters, or the defaults when there are none. */
    const CMapDrawParam& DrawParam() const;

    // Polygons and 3-D buildings (render/polygon_drawing.cpp).

    /** The polygon objects of one conditional style: flat, or queued as buildings and drawn at the end. */
    void DrawPolygonObjects(const TObjectStyle& aStyle, const std::vector<std::unique_ptr<MapObject>>& aObjects);
    void DrawFlatPolygon(const TObjectStyle& aStyle, const MapObject& aObject, bool aFill, bool aBorder);
    void AddPolygon(int aKey, int aShade, std::unique_ptr<MPath> aPath);
    /** Queues the walls that face the viewer and the roof; false when the object is to be drawn flat. */
    bool DrawExtrudedPolygon(const MapObject& aObject, double aTop, double aBottom);
    bool DrawExtrudedPolygonInPerspective(const MapObject& aObject, double aTop, double aBottom);
    /** Sorts the queued faces back to front and draws them shaded. */
    void DrawPolygons(const TObjectStyle& aStyle);

    // Lines, highlights and bridges (render/line_drawing.cpp).

    /** The line objects of the layer stores [aFirst, aEnd) of one level, in four passes. */
    void DrawLineObjects(const CMapLevelStore& aLevel, unsigned aFirst, unsigned aEnd);
    void DrawBridges(const CMapLevelStore& aLevel, unsigned aFirst, unsigned aEnd);
    void DrawLineBorders(const CMapLevelStore& aLevel, unsigned aFirst, unsigned aEnd);
    /** Returns whether a line style with highlights was met. */
    bool DrawLineFills(const CMapLevelStore& aLevel, unsigned aFirst, unsigned aEnd);
    void DrawLineHighlights(const CMapLevelStore& aLevel, unsigned aFirst, unsigned aEnd, bool aBorders, bool aFills, bool aSymbols);
    void DrawLineHighlightsForOneObject(const TObjectStyle& aStyle, const MapObject& aObject, bool aBorders, bool aFills, bool aSymbols);
    /** The shadow and the side lines of a bridge whose deck is reserved at aLevel + 1. */
    void DrawBridgeGraphics(const MPath& aPath, const TBridgeStyle& aBridge, int aLevel);
    /** The symbols drawn along and at the ends of a line in its fill pass. */
    void DrawLineSymbols(const TLineStyle& aLine, const MapObject& aObject, const MPath& aPath);

    // Hit testing (render/map_find_display.cpp).

    /** 1 when the object, in map coordinates, is drawn over a marked pixel; contours missing the area are not tested. */
    Result HitTest(const TObjectStyle& aStyle, const MapObject& aObject, const Rect& aArea);
    /** The points of a contour in display coordinates, by the icon or by their pixels. */
    Result HitTestPoints(const Contour& aPoints, const CIcon* aIcon, bool aCanOverlap);

    // Label placement (render/label_placement.cpp). Points and paths of objects are in 64ths of a
    // pixel; label anchors in whole pixels.

    /** The labels, icons and label symbols of one group of objects. */
    void DrawLabels(const TMapObjectGroup& aGroup);
    void DrawPointLabel(CLabelInfo& aInfo, const Point& aPoint, const Point& aDirectionPoint, bool aAllowLabelsAtEdge);
    void DrawLineLabel(CLabelInfo& aInfo, const MPath& aPath, FeatureInfo aFeatureInfo);
    void DrawPolygonLabel(CLabelInfo& aInfo, const MPath& aPath, const Point* aLabelPoint);
    void DrawLabelInPolygon(CLabelInfo& aInfo, const MPath& aPath, const Rect& aBounds, const Point* aLabelPoint);
    /** Copies the label bitmap onto the map, whatever label handler there is, and clears it. */
    void CopyLabelBitmap();

    // Label trials (render/label_trial.cpp). Each returns KErrorNone when the label was drawn.

    /** Tries the label at one anchor; aIconPoint, in pixels, is where an icon labelled at its position goes. */
    int DrawLabel(CLabelInfo& aInfo, const Point& aAnchor, const Point* aIconPoint);
    /** Tries the places round an icon (an empty rectangle for none), in each form the style allows. */
    int DrawLabelBesideIcon(CLabelInfo& aInfo, const Rect& aIconRect, const Point& aObjectPoint);
    /** Tries places along a path in pixels, at most KMaxPathTries in all. */
    int DrawLabelOnPath(CLabelInfo& aInfo, const CFlatPath& aPath, bool aAllowCopyFit, bool* aPlaced);
    /** The same along the first contour of a path in 64ths. */
    int DrawLabelOnPath(CLabelInfo& aInfo, const MPath& aPath, bool aAllowCopyFit, bool* aPlaced);
    /** One place along a path: aAt pixels from its start. */
    int TryOnPath(CLabelInfo& aInfo, const CFlatPath& aPath, double aAt, bool aLevel, const Point2<double>& aUp);
    /** Tests the object's icon at the point, turned towards the direction point unless the two are equal; 0 when it is free. */
    int TestIcon(const CLabelInfo& aInfo, const Point& aPoint, const Point& aDirectionPoint);
    void DrawIcon(const CLabelInfo& aInfo, const Point& aPoint, const Point& aDirectionPoint);
    int TestAndDrawIcon(const CLabelInfo& aInfo, const Point& aPoint, const Point& aDirectionPoint);
    /** Tests or draws the icon turned towards the direction point. */
    Result DrawIconAlong(const CLabelInfo& aInfo, const Point& aPoint, const Point& aDirectionPoint, bool aTest, bool aDraw, Color aColor);

    CMap& m_map;
    std::shared_ptr<CMapStyle> m_style;
    std::shared_ptr<CEngine> m_engine;
    std::shared_ptr<CMapStore> m_mapStore;
    GraphicsContext* m_gc;
    CLabelGraphicsContext* m_labelGc = nullptr;
    TTestLabelGraphicsContext* m_testLabelGc = nullptr;
    TTestZGraphicsContext* m_testZGc = nullptr;
    /** (0, 0, width + 1, height + 1) of the view, in pixels. */
    Rect m_viewRect;
    /** The view rectangle in 64ths; for a context in perspective, the part of the flat plane it shows. */
    Rect m_labelClipRect;
    /** The view rectangle in 64ths, whatever the context. */
    Rect m_visibleRect;
    /** The context's clip when the painter was made, widened by its untransformed bounds; empty without a context. */
    Rect m_gcBounds;
    bool m_drawMapObjects = true;
    bool m_drawLabels = true;
    /** May be null: the defaults then. */
    std::shared_ptr<CMapDrawParam> m_drawParam;
    bool m_forDrawing;
    /** The faces of the 3-D buildings of one object style. */
    std::vector<std::unique_ptr<TShadedPolygon>> m_polygonList;
    /** The pen of the line passes of one layer group: round joins and miter limit 2 throughout. */
    CircularPen m_linePen;
    /** The sides of bridges and highlights; the engine's own envelope is busy with the strokes. */
    CEnvelope m_sides;
    /** The label and the extra label of the object being labelled. */
    CLabelInfo m_mainLabelInfo;
    CLabelInfo m_extraLabelInfo;
    /** The texts and grid cells of the labels drawn so far with a duplicate distance. */
    std::set<String> m_drawnLabels;
    /** The path the label being placed follows, in pixels. */
    CFlatPath m_flatPath;
    /** The icons of the points of the group being labelled, which the labels of earlier points leave free where they can. */
    Detail::TPendingIcons m_pendingIcons;
    };

/**
Draws aStartSymbol at the start of the contour and aEndSymbol, mirrored, at its end, each turned
so that its x axis points from the end into the line, into the context itself (not the label
bitmap); aEdge accepts icons that run over the context's bounds. Returns KErrorNone, or the first non-zero
outcome of an icon, after which nothing more is drawn.
*/
int DrawEndSymbols(GraphicsContext& aContext, CLabelGraphicsContext& aLabelContext, const ContourView& aContour, CIcon* aStartSymbol,
                   CIcon* aEndSymbol, bool aEdge, Color aColor);

} // namespace HalvorineCore
