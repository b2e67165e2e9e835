// Legends: the images that explain the map, shown as the legend, scale-bar and turn-instruction
// notices: a title, the scale as text, sample map objects drawn in the map's style with their
// names, a scale bar, a height profile of the route and turn instructions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/string.h"
#include "framework/framework_observer.h"
#include "geometry/point.h"
#include "graphics/paint/color.h"
#include "graphics/text/text_box.h"
#include "graphics/text/typeface.h"
#include "mapdata/feature_info.h"
#include "navigation/navigator.h"
#include "render/map.h"
#include "render/notice.h"

namespace HalvorineCore {

class Bitmap;
class CEngine;
class Framework;
class GraphicsContext;
class LegendNavigationState;
class Route;
class ThreadSafeNavigationState;

/** The text with its first "{scale}" replaced by "1:" and the scale denominator, grouped as in the locale. */
String LegendText(const MString& aText, const std::string& aLocale, double aScaleDenominator);

/** One line of a legend. Lengths in pixels. */
class LegendObjectParam
    {
    public:
    LegendObjectParam(int aLineHeight, const FontSpec& aFontSpec, Color aTextColor, Align aAlignment, bool aMetricUnits);

    /**
    A box of the line's text wrapped to aWidth pixels, "{scale}" replaced by "1:" and the scale
    denominator grouped as in aLocale; its anchor is at its vertical middle.
    */
    std::unique_ptr<CTextBox> CreateTextBox(std::shared_ptr<CEngine> aEngine, const std::string& aLocale, int aWidth,
                                            double aScaleDenominator) const;
    bool HasSample() const { return type >= 0; }

    /** A MapObjectType (0 point, 1 line, 2 polygon) for a sample line; -1 for a line without one. */
    int32_t type = -1;
    String layer;
    FeatureInfo featureInfo;
    /** The label, then NUL-separated key=value items. */
    String stringAttributes;
    /** The line's text; for a sample, its name. */
    String text;
    bool isScale = false;
    bool isTurn = false;
    bool isHeightProfile = false;
    int32_t lineHeight;
    FontSpec fontSpec;
    Color textColor;
    Align alignment;
    /** For scale bars, height profiles and instructions: metric, or yards and miles (feet for heights). */
    bool metricUnits;
    /** Turn instructions use abbreviated road names and short unit names. */
    bool abbreviate = false;
    /** Whether the last drawing drew the line. */
    bool visible = true;
    };

/**
A legend: a column of lines inside an optional rounded, bordered box, as wide as asked and as tall
as its lines need. Text lines and the names of samples are laid out in text boxes; the samples
themselves are map objects drawn by the legend's own framework with the map's first style sheet,
so that they look as on the map.

The settings and lines are not guarded: one thread changes and draws a legend. Only its
navigation record is written from other threads.
*/
class Legend: public MFrameworkObserver, public MNoticeLegend
    {
    public:
    /** Bits of Populate. */
    static constexpr unsigned KTitle = 0x01;
    static constexpr unsigned KScaleText = 0x02;
    static constexpr unsigned KSamples = 0x04;
    static constexpr unsigned KScaleBar = 0x08;
    static constexpr unsigned KHeightProfile = 0x10;
    static constexpr unsigned KTurnPanel = 0x20;
    static constexpr unsigned KTransparentScaleBar = 0x40;

    /**
    A legend explaining aFramework's map, with the content of Populate(aStyle, the data set's
    name) unless aStyle is 0. Throws the failure to make the legend's framework.
    */
    Legend(Framework& aFramework, unsigned aStyle);
    /** An empty legend with a navigation record of its own, made like aOther. */
    Legend(const Legend& aOther);
    Legend& operator=(const Legend&) = delete;
    ~Legend() override;

    static std::unique_ptr<Legend> New(Result& aResult, Framework& aFramework, unsigned aStyle);
    static std::unique_ptr<Legend> Copy(Result& aResult, const Legend& aOther);
    /**
    Makes this legend like aOther: a new framework made from aOther's, aOther's view, lines,
    settings and navigation content (this legend keeps its own record and serials). On a failure
    to make the framework nothing changes.
    */
    void Copy(const Legend& aOther);

    // Settings. Lengths take a unit as Pixels does.

    void SetTextColor(Color aColor) { m_textColor = aColor; }
    void SetBackgroundColor(Color aColor) { m_backgroundColor = aColor; }
    void SetDiagramColor(Color aColor) { m_diagramColor = aColor; }
    Color DiagramColor() const { return m_diagramColor; }
    void SetAlignment(Align aAlignment) { m_alignment = aAlignment; }
    void SetFontFamily(const String& aFamily) { m_fontSpec.family = aFamily; }
    void SetFontStyle(unsigned aStyle) { m_fontSpec.style = aStyle; }
    /** At least max(10, 4 pt) and at most 72 pt, in whole pixels; the lower bound wins when they cross. */
    void SetFontSize(double aSize, const char* aUnit);
    /** Negative widths and radii count as 0. */
    void SetBorder(Color aColor, double aWidth, double aRadius, const char* aUnit);
    /** Below 1 pixel counts as 0. */
    void SetMarginWidth(double aWidth, const char* aUnit);
    void SetMinLineHeight(double aHeight, const char* aUnit);
    /** Stored only: each line is wrapped to the width the legend is drawn at. */
    void SetLabelWrapWidth(double aWidth, const char* aUnit);
    void SetPolygonRotation(double aDegrees);
    /** Replaces the legend framework's first style sheet; a sheet that does not compile is ignored. */
    void SetMainStyleSheet(const char* aText, size_t aLength);
    /** Replaces the legend framework's second style sheet; a sheet that does not compile is ignored. */
    void SetExtraStyleSheet(const char* aText, size_t aLength);
    /**
    The length in whole pixels, halves rounded away from zero: "pt" points, "pc" picas (12
    points), "mm", "cm" and "in" at the resolution; any other unit, null, or one not exactly two
    characters long, is pixels.
    */
    int32_t Pixels(double aValue, const char* aUnit) const override;

    // Lines.

    /** A line of text; "{scale}" in it is replaced by the scale when drawn. */
    void AddTextLine(const String& aText);
    /** A sample object drawn in the map's style, with its name beside it. */
    void AddMapObjectLine(MapObjectType aType, const String& aLayer, FeatureInfo aFeatureInfo, const String& aStringAttributes,
                          const String& aText);
    void AddScaleLine();
    void AddHeightProfileLine();
    void AddTurnLine(bool aAbbreviate);
    /** Removes every line; a turn or height-profile line once added still counts for UsesRoute. */
    void Clear();
    /** Appends the standard content chosen by the bits (KTitle ... KTransparentScaleBar). */
    void Populate(unsigned aFlags, const MString& aTitle);
    /** Whether a line shows the scale: the image then depends on where it is drawn. */
    bool HasScale() const override { return m_hasScale; }
    /** Whether the legend shows the route, and so wants to hear of navigation. */
    bool UsesRoute() const { return m_hasTurnLine || m_hasHeightProfileLine; }
    const std::vector<LegendObjectParam>& Lines() const { return m_lines; }

    // Navigation.

    /** Grows whenever what the legend shows of navigation changes. */
    uint32_t Serial() const override;
    std::shared_ptr<ThreadSafeNavigationState> NavigationState() const override { return m_navigationState; }
    /** Shows this record from now on, shared with whoever else holds it; the previous one is let go. */
    void SetNavigationState(std::shared_ptr<ThreadSafeNavigationState> aState) override;
    /** Replaces the generated instructions while not empty. */
    void SetTurnInstruction(const MString& aText);
    String TurnInstruction() const;
    void OnRoute(std::shared_ptr<HalvorineCore::Route> aRoute) override;
    void OnTurn(const NavigatorTurn& aFirst, const NavigatorTurn* aSecond, const NavigatorTurn* aContinuation, double aDistance,
                double aTime) override;
    void OnState(HalvorineCore::NavigationState aState) override;

    // Drawing (framework/legend_drawing.cpp).

    /**
    The legend's image, aWidth in aUnit wide, for drawing at aPosition in the main view;
    aScaleDenominator 0 means the view's scale in view. Never null: on a failure aResult gets its
    code and the image is empty (0 × 0).
    */
    std::unique_ptr<Bitmap> CreateBitmap(Result& aResult, double aWidth, const char* aUnit, const Point& aPosition,
                                         unsigned aScaleDenominator) override;
    /** A scale bar in the rectangle (aX, aY, aX + aWidth, aY + the line's height); false when it could not be drawn. */
    bool DrawScale(GraphicsContext& aContext, const LegendObjectParam& aLine, int aX, int aY, int aWidth, Color aBlend,
                   const Point& aPosition);
    /** The route's height profile in that rectangle; false when it could not be drawn. */
    bool DrawHeightProfile(GraphicsContext& aContext, CMap& aMap, const LegendObjectParam& aLine, int aX, int aY, int aWidth,
                           Color aBlend);

    /** The legend's own framework (Framework::CreateLegendFramework), which draws the samples. */
    Framework& LegendFramework() const { return *m_framework; }
    const std::vector<HeightProfilePoint>& HeightProfile() const { return m_heightProfile; }
    Color RouteColor() const { return m_routeColor; }
    const FontSpec& FontDescription() const { return m_fontSpec; }
    int32_t BorderWidth() const { return m_borderWidth; }
    int32_t BorderRadius() const { return m_borderRadius; }
    int32_t MarginWidth() const { return m_marginWidth; }
    int32_t MinLineHeight() const { return m_minLineHeight; }
    Color BackgroundColor() const { return m_backgroundColor; }

    protected:
    /** A legend without a framework of its own, for the resolution; it draws nothing until CreateBitmapInternal is given. */
    explicit Legend(double aResolutionDpi);
    /** The work of CreateBitmap, throwing its failure. */
    virtual std::unique_ptr<Bitmap> CreateBitmapInternal(double aWidth, const char* aUnit, const Point& aPosition,
                                                         unsigned aScaleDenominator);

    std::shared_ptr<ThreadSafeNavigationState> m_navigationState;
    bool m_hasScale = false;

    private:
    /** Sets the conversions from the resolution and the lengths that follow them. */
    void SetResolution(double aResolutionDpi);
    /** A length in pixels, or 0 below 1. */
    int32_t PositivePixels(double aValue, const char* aUnit) const;
    LegendObjectParam& AddLine(int aLineHeight, bool aMetricUnits);
    /** ceil of the font's size in pixels. */
    int FontCeiling() const;
    bool FrameworkMetricUnits() const;
    /** The height profile and the route's colour, made again when the route serial has moved from the one they were made for. */
    void UpdateRouteDependents(CMap& aMap, const LegendNavigationState& aSnapshot, uint32_t aRouteSerial);
    /** Puts the samples of the visible lines into the legend framework's map, in pixels of its view. */
    void InsertSamples(const std::vector<int>& aHeights, int aWidth, int aSampleWidth);
    /** The background, with its rounded border when it has one. */
    void DrawBox(GraphicsContext& aContext, int aWidth, int aHeight) const;
    /** The colours of a scale bar's or height profile's text and lines, with the legend's blend colour mixed in. */
    void DiagramColors(Color aBlend, Color aLineColor, Color& aTextColor, Color& aDiagramColor) const;
    /** The colour the main style gives a route of the profile; 0 when it draws none. */
    static Color StyleRouteColor(CMap& aMap, const Route& aRoute);

    std::unique_ptr<Framework> m_framework;
    std::weak_ptr<CMap> m_map;
    std::vector<LegendObjectParam> m_lines;
    std::vector<HeightProfilePoint> m_heightProfile;
    uint32_t m_heightProfileRouteSerial = 0;
    Color m_backgroundColor = 0xFFFFFFFF;
    Color m_borderColor = 0xFFAAAAAA;
    int32_t m_borderWidth = 0;
    int32_t m_borderRadius = 0;
    int32_t m_marginWidth = 0;
    int32_t m_minLineHeight = 0;
    int32_t m_labelWrapWidth = 0;
    FontSpec m_fontSpec;
    Color m_textColor = 0xFFAAAAAA;
    Color m_diagramColor = 0xFF555555;
    Color m_routeColor = 0xFF555555;
    Align m_alignment = Align::KLeft;
    /** Radians. */
    double m_polygonRotation = 0;
    double m_pixelsPerMeter = 0;
    double m_pixelsPerPoint = 0;
    double m_pixelsPerInch = 0;
    bool m_hasTurnLine = false;
    bool m_hasHeightProfileLine = false;
    };

} // namespace HalvorineCore
