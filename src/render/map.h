// The map view: one view of a data set with its style sheets, its compiled style, its colour
// modes and the transform that places the map on the display.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/string.h"
#include "geometry/geometry.h"
#include "geometry/map_transform.h"
#include "geometry/point.h"
#include "geometry/projection.h"
#include "graphics/paint/color.h"
#include "mapdata/dataset/map_database_array.h"
#include "mapdata/feature_info.h"
#include "style/variable_dictionary.h"

namespace HalvorineCore {

class Address;
class BlendStyleSet;
class CEngine;
class CIcon;
class CLabelGraphicsContext;
class CMapDataBase;
class CMapDrawParam;
class CMapStyle;
class CNotice;
class CNoticeManager;
class CThreadSafeIconList;
class FindParam;
class FindStreetsParam;
class FrameworkMapDataSet;
class GraphicsContext;
class Legend;
class MapLabelGraphics;
class MapObject;
class MapStyleParam;
class NoticePosition;
class PositionedBitmap;
class Route;
class StyleSheetData;
class THeightGetter;
class TObjectStyle;
class TTestLabelGraphicsContext;
class TTestZGraphicsContext;
struct FileLocation;
enum class MapObjectType: int32_t;
enum class TLegendType: int32_t;

/**
A non-owning strided view of coordinates that a conversion writes in place: point i is at
x + i * stride and y + i * stride bytes.
*/
class WritableCoordSet
    {
    public:
    double& X(unsigned i) const { return *reinterpret_cast<double*>(reinterpret_cast<char*>(x) + int64_t(i) * stride); }
    double& Y(unsigned i) const { return *reinterpret_cast<double*>(reinterpret_cast<char*>(y) + int64_t(i) * stride); }

    double* x = nullptr;
    double* y = nullptr;
    int32_t stride = 16;
    unsigned count = 0;
    };

/** One sample of a route's height profile. */
class HeightProfilePoint
    {
    public:
    double longitude = 0;
    double latitude = 0;
    double heightInMeters = 0;
    /** Estimated travel time from the start of the route. */
    double timeInSeconds = 0;
    /** Along the route from its start. */
    double distanceInMeters = 0;
    };

/**
One view of a data set. It holds the style sheets with their variables and the style compiled
from them for the current scale, the colour modes (blend style sets), the icons loaded at run
time and the transform from map coordinates (32nds of a projected metre) to display coordinates
(64ths of a pixel). The painter, the map store and label placement read it while drawing.

The compiled style is built lazily, on the caller's thread, by the first operation that needs
it, and dropped whenever what it was compiled for changes: the whole-number scale, the scale in
view, the exclusion scale, a variable, the style sheets or the blend set in use.

A view has no lock: one thread uses it at a time. What views share is immutable (compiled
styles, blend sets, style-sheet data) or has its own mutex (the icon list, the notice manager).
*/
class CMap
    {
    public:
    /**
    A view of aWidth by aHeight pixels (negatives count as 0) showing the whole map. It draws with
    the data set's engine (fonts, the rasteriser, the glyph cache); KErrorInvalidParameter for a null data set or one
    without an engine.
    */
    explicit CMap(std::shared_ptr<FrameworkMapDataSet> aDataSet, int aWidth = 0, int aHeight = 0);
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;
    ~CMap();

    // Sharing with other views.

    /** Shares the other view's run-time icons: icons loaded through either view are seen by both. */
    void CopyCustomIconList(const CMap& aOther);
    /** Shares the other view's notices. */
    void CopyNoticeManager(const CMap& aOther);

    // Data and style.

    /** The data set's main database; a data set always has one. */
    CMapDataBase* Db() const;
    std::shared_ptr<CMapDataBaseArray> MapDataBaseArray() const;
    uint32_t MapDataGeneration() const;
    const std::shared_ptr<FrameworkMapDataSet>& DataSet() const { return m_dataSet; }
    const std::shared_ptr<CEngine>& Engine() const { return m_engine; }

    /** The style compiled for the current view, compiled now if need be. */
    std::shared_ptr<CMapStyle> Style();
    /**
    Compiles the style sheets unless a compiled style is current. aErrorLocation, when given,
    receives the place of a fault; aCheckAll compiles every conditional section once, so that a
    fault anywhere is reported. A failure is thrown and leaves no compiled style.
    */
    void CompileStyleSheet(FileLocation* aErrorLocation, bool aCheckAll);
    /** How far drawing reaches beyond objects, in map units: the compiled style's reach. */
    int32_t MarginInMapUnits();
    /**
    Replaces whichever of the style sheets, the variables and the blend set are given (any may be
    null) and compiles at once with every conditional section checked. With all three null
    nothing changes. On a failure the new sheets stay in place and no style is compiled.
    */
    void SetStyleSheetData(const std::vector<std::shared_ptr<StyleSheetData>>* aSheets, const std::map<String, String>* aVariables,
                           const BlendStyleSet* aBlendStyles, FileLocation* aErrorLocation);
    /** Sets a variable, or removes it for an empty value; returns false when the value was already there. */
    bool SetStyleSheetVariable(const String& aName, const String& aValue);
    /** The same with the value written in decimal. */
    bool SetStyleSheetVariable(const String& aName, int aValue);
    const VariableDictionary& Variables() const { return m_variables; }
    const std::vector<std::shared_ptr<StyleSheetData>>& StyleSheets() const { return m_styleSheets; }
    /** What the view's style is compiled from: its sheets, variables, colour modes, scale and pixel size. */
    MapStyleParam NewStyleParam() const;
    /** Whether a compiled style is current. */
    bool StyleIsCompiled() const { return m_compiledStyle != nullptr; }
    /** Drops the compiled style, for a change the view cannot see (a font added to the engine): the next use compiles again. */
    void InvalidateStyle() { m_compiledStyle.reset(); }

    // Drawing.

    /** Draws the view into the context (CMapPainter::Draw); aDrawParam may be null, for the defaults. */
    void Draw(GraphicsContext& aContext, std::shared_ptr<CMapDrawParam> aDrawParam);
    /**
    Whether an object given by its parts would be drawn under the draw parameters; aObjectStyle,
    when given, receives its style or null. False, without compiling, when the parameters draw
    no map objects.
    */
    bool ObjectWouldBeDrawn(const CMapDrawParam& aDrawParam, uint64_t aId, MapObjectType aType, const MString& aLayer,
                            FeatureInfo aFeatureInfo, const MString& aAttributes, const TObjectStyle** aObjectStyle);
    const std::shared_ptr<CNoticeManager>& NoticeManager() const { return m_noticeManager; }

    // Notices: the notice manager's operations for this view.

    /** Calls the function for every enabled notice whose draw-automatically flag equals aDrawnWithMap. */
    void ApplyToNotices(std::function<void(CNotice&)> aFunction, bool aDrawnWithMap);
    /** Draws the enabled notices not drawn with the map, moved by -aOffset. */
    void DrawNotices(GraphicsContext& aContext, const Point& aOffset);
    /** One image of the enabled notices not drawn with the map, with its place in the view. */
    PositionedBitmap NoticeBitmap();
    void EnableNotices(bool aEnable);
    void DrawNoticesAutomatically(bool aAutomatic);
    bool HasNotices() const;
    /** The copyright notice of the main map's copyright text. */
    void SetCopyrightNotice();
    /** Removes the copyright notice for an empty text. */
    void SetCopyrightNotice(const String& aText);
    /** Removes the legend notice of the kind for a null legend. */
    void SetLegend(std::shared_ptr<Legend> aLegend, const NoticePosition& aPosition, TLegendType aType);
    void EnableLegend(bool aEnable);
    /** False when there is no legend. */
    bool LegendEnabled() const;
    void EnableScaleBar(bool aEnable);
    bool ScaleBarEnabled() const;
    void EnableTurnInstructions(bool aEnable);
    bool TurnInstructionsEnabled() const;

    // The label bitmap (render/label_graphics.h), made at the view's size on first use.

    CLabelGraphicsContext* LabelGc() const;
    TTestLabelGraphicsContext* TestLabelGc() const;
    TTestZGraphicsContext* TestZGc() const;

    // Resolution.

    /** The size of a pixel in points, held to 1/256 ... 256; the scale follows. */
    void SetPixelSize(double aPoints);
    double PixelSize() const { return m_pixelSize; }

    // Scale (render/map_view.cpp).

    /** Recomputes the whole-number scale and the scale in view from the transform. */
    void CalculateScale();
    /** Zooms about the view centre towards the scale denominator, within the limits. */
    void SetScale(double aScaleDenominator);
    /**
    The smallest scale denominator is held to 100 ... 1,000,000,000; a largest of 0 or less means
    1,000,000,000, and it is never below the smallest. The current scale is left as it is.
    */
    void SetScaleLimits(double aMinScale, double aMaxScale);
    double MinScale() const { return m_minScale; }
    double MaxScale() const { return m_maxScale; }
    /** The nominal scale denominator, a whole number. */
    double ScaleDenominator() const { return m_scaleDenominator; }
    /** The scale at the view centre, allowing for the projection's distortion there, to two significant figures above 100. */
    double ScaleDenominatorInView() const { return m_scaleDenominatorInView; }
    /** Zooms so that the scale in view becomes aScale. */
    void SetScaleDenominatorInView(double aScale);
    /** Above 0, the scale the style compiler uses in scale tests instead of the real one. */
    void SetExclusionScale(double aScale);
    double ExclusionScale() const { return m_exclusionScale; }
    /** The mean of the x and y distortion of the main map's projection at the view centre; 1 where it cannot be known. */
    double DistortionFactor() const;
    double ScaleDenominatorFromZoomLevel(double aZoom, int aImageSizeInPixels) const;
    double ZoomLevelFromScaleDenominator(double aScale, int aImageSizeInPixels) const;
    /** Zooms to the scale of the nearest whole zoom level, 0 to 21. */
    void SnapToNearestZoomLevel(int aImageSizeInPixels);

    // Rotation.

    /** Rotates by the angle (radians) and zooms by the factor about the display point (x, y) in pixels; the zoom within the limits. */
    void RotateAndZoom(double aAngle, double aZoomFactor, double aX, double aY);
    /** The rotation about the view centre, in degrees. */
    void SetRotationDegrees(double aDegrees);
    /** The rotation about the display point (x, y) in pixels, in degrees. */
    void SetRotationDegreesAt(double aDegrees, double aX, double aY);
    /** 0 ..< 360. */
    double RotationDegrees() const;

    // Position and size.

    /**
    Moves the map so that the point shows at aPosition, given as fractions of the view size from
    its centre: (0, 0) the centre, (-0.5, -0.5) the top left corner. With aClampToExtent the point
    is first brought inside the map's extent.
    */
    void SetViewCenter(const Point2<double>& aPoint, CoordType aType, const Point2<double>& aPosition, bool aClampToExtent,
                       GraphicsContext* aContext);
    /** Moves the map so that (x1, y1) comes to where (x2, y2) is now. */
    void Pan(double aX1, double aY1, CoordType aType1, double aX2, double aY2, CoordType aType2, GraphicsContext* aContext);
    /**
    Fits the view to the geometry (any coordinate type, at least one point in its first contour),
    keeping aMarginInPixels clear on each side (at most a quarter of the view) and showing no
    less ground than 1 : aMinScale.
    */
    void SetViewArea(const Geometry& aGeometry, double aMarginInPixels, double aMinScale, bool aClampToExtent, GraphicsContext* aContext);
    /** Shows the whole map; nothing while the view has no area. */
    void SetViewToWholeMap(GraphicsContext* aContext);
    /** Changes the view size (each value below 2 becoming 1) keeping the map point at the centre, within the map's extent. */
    void Resize(int aWidth, int aHeight, GraphicsContext* aOldContext, GraphicsContext* aNewContext);
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    /** The bounds in map coordinates of the view's four corners. */
    RectFP ViewAreaInMapCoordinates(GraphicsContext* aContext) const;
    Point2<double> ViewCenterInMapCoordinates(GraphicsContext* aContext) const;
    /** The extent of the data set's maps, in map coordinates. */
    RectFP MapExtent() const;
    const HalvorineCore::MapTransform& MapTransform() const { return m_mapTransform; }
    /** Replaces the transform (one taken from this view before), with the scale that follows from it. */
    void SetMapTransform(const HalvorineCore::MapTransform& aTransform);

    // Conversions (render/map_coordinates.cpp). Every conversion passes through map coordinates.
    // Through a context that draws in perspective, a display point that the context cannot show
    // fails with KErrorProjectionOverflow.

    void ConvertCoords(const WritableCoordSet& aSet, CoordType aFrom, CoordType aTo, GraphicsContext* aContext) const;
    /** aCount doubles as x, y pairs; an odd last value is left alone. */
    void ConvertCoords(double* aValues, unsigned aCount, CoordType aFrom, CoordType aTo, GraphicsContext* aContext) const;
    /** Converts every contour to aTo; on a failure the geometry is left as it was. */
    template<class T> void ConvertCoords(GeneralGeometry<T>& aGeometry, CoordType aTo, GraphicsContext* aContext) const;
    Point2<double> ConvertPoint(const Point2<double>& aPoint, CoordType aFrom, CoordType aTo, GraphicsContext* aContext) const;
    Point2<double> MapCoordinatesToDisplayPixels(const Point2<double>& aPoint, GraphicsContext* aContext) const;
    Point2<double> DisplayPixelsToMapCoordinates(const Point2<double>& aPoint, GraphicsContext* aContext) const;
    Point2<double> DegreesToMapCoordinates(const Point2<double>& aPoint) const;
    Point2<double> MapCoordinatesToDegrees(const Point2<double>& aPoint) const;
    /** The bounds of the four converted corners. */
    RectFP DegreesToMapCoordinates(const RectFP& aRect) const;
    RectFP MapCoordinatesToDegrees(const RectFP& aRect) const;
    /** Times 32; KErrorUnimplemented for a main map whose points are not 32nds of a metre. */
    Point2<double> MapMetersToMapCoordinates(const Point2<double>& aPoint) const;
    Point2<double> MapCoordinatesToMapMeters(const Point2<double>& aPoint) const;
    /** Degrees times 2^21. */
    Point2<double> ScaledDegreesToMapCoordinates(const Point& aPoint) const;
    Point MapCoordinatesToScaledDegrees(const Point2<double>& aPoint) const;
    /** The geodesic distance on the WGS 84 ellipsoid. */
    double DistanceInMeters(double aX1, double aY1, double aX2, double aY2, CoordType aType, GraphicsContext* aContext) const;
    /**
    The geometry as an integer outline in map coordinates, for a clip region; empty when its first
    contour is. With aWidenDegenerate an outline without area becomes a one-unit square at its
    lower corner.
    */
    Outline GetClip(const Geometry& aGeometry, GraphicsContext* aContext, bool aWidenDegenerate) const;

    // Finding objects (render/map_find.cpp).

    /** The objects of the loaded maps that the search finds; its geometries may be of any coordinate type. */
    std::vector<std::unique_ptr<MapObject>> Find(const FindParam& aParam, GraphicsContext* aContext);
    /** The polygons met by the path (any coordinate type), whatever condition aParam (which may be null) gives. */
    std::vector<std::unique_ptr<MapObject>> FindPolygonsContainingPath(const Geometry& aPath, GraphicsContext* aContext, const FindParam* aParam);
    /** The point objects inside the path, taken as closed, whatever condition aParam (which may be null) gives. */
    std::vector<std::unique_ptr<MapObject>> FindPointsInPath(const Geometry& aPath, GraphicsContext* aContext, const FindParam* aParam);
    /**
    The objects drawn within aRadius pixels (1 to 32767) of the display point, tested by the shapes
    they are drawn with, in the databases' order, at most aMaxObjectCount, with pieces of one line
    joined (render/map_find_display.cpp). It marks the place in the label bitmap, so it must not
    run while the view draws. Nothing for a view without area.
    */
    std::vector<std::unique_ptr<MapObject>> FindInDisplay(const Point& aPoint, int aRadius, unsigned aMaxObjectCount,
                                                          std::shared_ptr<CMapDrawParam> aDrawParam, GraphicsContext* aContext);

    // Addresses (render/map_address.cpp): reverse geocoding and address search over the view's
    // databases, with its engine's abbreviations and title-case words.

    /**
    The address of a position of any coordinate type (aContext converts display points): the
    main database's own when it reverse-geocodes, else made from the objects around it. Without
    aFullAddress only the building, its address attributes and the road are looked at. aLocale
    selects localised names and may be null.
    */
    Address GetAddress(double aX, double aY, CoordType aCoordType, GraphicsContext* aContext, const char* aLocale, bool aFullAddress);
    /** The address of a map object, from the objects around its centre. */
    Address GetAddress(const MapObject& aMapObject, const char* aLocale);
    /** The address of a map object from its own attributes; aSuccess tells whether it looks complete. */
    Address GetAddressFast(bool& aSuccess, const MapObject& aMapObject, const char* aLocale);
    /** The objects around a point in map coordinates that reverse geocoding weighs. */
    std::vector<std::unique_ptr<MapObject>> LoadObjectsNeededToGetAddress(const Point& aPoint);
    /** The objects that the address names, best first, at most aMaxObjectCount; aFuzzy tolerates spelling errors. */
    std::vector<std::unique_ptr<MapObject>> FindAddress(const Address& aAddress, unsigned aMaxObjectCount, bool aFuzzy);
    /** The streets, or buildings on them, of every database that match the parameters. */
    std::vector<std::unique_ptr<MapObject>> FindStreetAddress(const FindStreetsParam& aParam);
    /** The named objects around a place that match the text. */
    std::vector<std::unique_ptr<MapObject>> FindPointsOfInterestNearLocality(const MapObject& aLocality, StringMatchMethod aMethod,
                                                                             const MString& aText);

    // Labels.

    /** Normalised; (0, 0) means (0, 1), a vector without a usable length (1, 0). */
    void SetLabelUpVector(const Point2<double>& aVector);
    const Point2<double>& LabelUpVector() const { return m_labelUpVector; }

    // Colour modes (render/map_colour_modes.cpp).

    /** Returns the previous state; night mode is on while its set is the one in use. */
    bool SetNightMode(bool aOn);
    bool NightMode() const;
    /** Builds the night set from the colour; when night mode is on the style goes out of date. */
    void SetNightModeColor(Color aColor);
    /** The colour given to SetNightModeColor, a colour of alpha 0xBF coming back opaque. */
    Color NightModeColor() const;
    /** Returns the previous state. */
    bool SetMonochrome(bool aOn);
    bool Monochrome() const;
    /** Uses a copy of the set, or no blending for null; returns whether the set in use changed. */
    bool SetBlendStyleSet(const BlendStyleSet* aSet);
    const std::shared_ptr<BlendStyleSet>& BlendStyles() const { return m_blendStyles; }
    /** The fill of the style layer named "outline". */
    Color OutlineColor();
    /** The fill of the style layer named "map-border". */
    Color MapBorderColor();

    // Run-time icons.

    /** A null icon is ignored; an icon with the id of one already loaded replaces it. */
    void LoadIcon(std::unique_ptr<CIcon> aIcon);
    void UnloadIcon(const String& aId);
    const std::shared_ptr<CThreadSafeIconList>& CustomIcons() const { return m_customIcons; }
    /**
    The icon of an object under its style, with its colour in aColor and the object's text in
    it; null, with aColor unchanged, when the object has none.
    */
    std::shared_ptr<CIcon> GetIconInfo(Color& aColor, const TObjectStyle& aStyle, const MapObject& aObject);

    // Constants of drawing.

    /** Labels come from the attribute "name:" and the language, or from the plain label when it is empty. */
    void SetLanguage(const String& aLanguage);
    const String& Language() const { return m_language; }
    /** "name:" and the language, or empty. */
    const String& NameAttribute() const { return m_nameAttribute; }
    /** The direction in which light falls on the walls of 3-D buildings. */
    const std::array<double, 3>& LightVector() const { return m_lightVector; }
    /** The direction in which building heights are drawn in a flat view; its x and y give a roof's shift per unit of height. */
    const std::array<double, 3>& ExtrusionVector() const { return m_extrusionVector; }
    // Heights (render/map_heights.cpp).

    /**
    The terrain height in metres at each point, given in map coordinates; -32768 where no height
    is known. The height source is made again whenever the data set's generation has changed.
    */
    std::vector<double> Heights(const CoordSet& aPoints);
    /**
    Samples of the route every aInterval metres (100 for 0 or less) from its start, and always at
    its end, with their heights; KErrorNotFound when any sample has no height, and KErrorInvalidParameter, asking nothing of the
    maps, when it would take more than KMaxHeightProfileSamples samples.
    */
    std::vector<HeightProfilePoint> HeightProfile(const Route& aRoute, double aInterval);
    static constexpr unsigned KMaxHeightProfileSamples = 1000000;

    /** The height source, made on first use; null until then. */
    THeightGetter* HeightGetter() const { return m_heightGetter.get(); }

    private:
    /**
    Turns a wanted zoom factor into one within the scale limits and applies it with the angle
    about (x, y) in pixels.
    */
    void ZoomWithLimits(double aAngle, double aFactor, double aX, double aY);
    /** The scale denominator of the transform before rounding. */
    double ExactScale() const;
    /** Zooms towards the scale about the view centre within the limits; nothing when it is the current one. */
    void ZoomTowards(double aScale);
    void ConvertCoordsHelper(const WritableCoordSet& aSet, CoordType aFrom, CoordType aTo, GraphicsContext* aContext) const;
    MapLabelGraphics& LabelGraphics() const;

    std::shared_ptr<FrameworkMapDataSet> m_dataSet;
    std::shared_ptr<CEngine> m_engine;
    std::shared_ptr<CThreadSafeIconList> m_customIcons;
    std::shared_ptr<CNoticeManager> m_noticeManager;
    std::unique_ptr<THeightGetter> m_heightGetter;
    /** Null while out of date. */
    std::shared_ptr<CMapStyle> m_compiledStyle;
    std::vector<std::shared_ptr<StyleSheetData>> m_styleSheets;
    double m_scaleDenominator = 0;
    int32_t m_scaleDenominatorInView = 0;
    double m_exclusionScale = 0;
    VariableDictionary m_variables;
    std::shared_ptr<BlendStyleSet> m_blendStyles;
    std::shared_ptr<BlendStyleSet> m_plainBlendStyles;
    std::shared_ptr<BlendStyleSet> m_nightBlendStyles;
    std::shared_ptr<BlendStyleSet> m_monochromeBlendStyles;
    HalvorineCore::MapTransform m_mapTransform;
    int32_t m_width = 0;
    int32_t m_height = 0;
    /** Null until labels are first drawn and after every resize. */
    mutable std::unique_ptr<MapLabelGraphics> m_labelGraphics;
    double m_pixelSize = 0.5;
    double m_minScale = 100;
    double m_maxScale = 1000000000;
    Color m_outlineColor = 0xFFFFFFFF;
    Color m_mapBorderColor = 0xFFD3D3D3;
    String m_language;
    String m_nameAttribute;
    Point2<double> m_labelUpVector { 0, 1 };
    /** (-1, 1, 1) / sqrt(3). */
    std::array<double, 3> m_lightVector { -0.5773502691896258, 0.5773502691896258, 0.5773502691896258 };
    /** (0, 1, 4) / sqrt(17). */
    std::array<double, 3> m_extrusionVector { 0, 0.24253562503633297, 0.9701425001453319 };
    };

/** Converts a whole geometry; on a failure nothing is changed. */
template<class T> void CMap::ConvertCoords(GeneralGeometry<T>& aGeometry, CoordType aTo, GraphicsContext* aContext) const
    {
    if (aGeometry.coordType == aTo)
        return;
    std::vector<std::vector<T>> contours = aGeometry.contours;
    for (std::vector<T>& contour: contours)
        {
        if (contour.empty())
            continue;
        WritableCoordSet set;
        set.x = &contour[0].x;
        set.y = &contour[0].y;
        set.stride = int32_t(sizeof(T));
        set.count = unsigned(contour.size());
        ConvertCoords(set, aGeometry.coordType, aTo, aContext);
        }
    aGeometry.contours = std::move(contours);
    aGeometry.coordType = aTo;
    }

} // namespace HalvorineCore
