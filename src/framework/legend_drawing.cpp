/*
 * Draws a legend into a bitmap: each legend line gets a text box, an optional sample map object, a
 * turn diagram, a scale bar or a height profile. CreateBitmapInternal first prepares a separate
 * legend framework (blend style, cleared objects, scale), takes a navigation snapshot and
 * refreshes the route-dependent cache. It then measures every line, sizes the label column and the
 * framework's view, and inserts one sample object per visible line in display coordinates. Finally
 * it draws the box, the framework's map image as the samples, and each line's own content from top
 * to bottom. The legend's background and border colours are blended only for the box and are put
 * back by TSavedColors.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "core/outcome.h"
#include "framework/framework.h"
#include "geometry/geometry.h"
#include "geometry/path.h"
#include "geometry/pen.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/paint/bitmap.h"
#include "graphics/paint/blend_style.h"
#include "graphics/text/font.h"
#include "core/numbers.h"
#include "mapdata/database/heights.h"
#include "mapdata/map_object.h"
#include "mapdata/reserved_names.h"
#include "framework/legend.h"
#include "framework/legend_navigation_state.h"
#include "render/scale_bar.h"
#include "routing/route.h"
#include "routing/turn_instructions.h"
#include "style/draw_param.h"
#include "style/object_style.h"

namespace HalvorineCore {

namespace {

/** Puts the legend's colours back however a drawing ends. */
class TSavedColors
    {
    public:
    // Copies both colours at construction; the referenced colours must outlive this object.
    TSavedColors(Color& aBackground, Color& aBorder): m_background(aBackground), m_border(aBorder), m_savedBackground(aBackground),
        m_savedBorder(aBorder) { }
    ~TSavedColors() { Restore(); }
    // May be called before destruction; calling it again restores the same saved values.
    void Restore() { m_background = m_savedBackground; m_border = m_savedBorder; }

    private:
    // References to the legend's own members, which Restore writes back into.
    Color& m_background;
    Color& m_border;
    Color m_savedBackground;
    Color m_savedBorder;
    };

// Draws with no context and is used only for the metrics, so measured and drawn text share the
// same parameters.
double Advance(Font& aFont, const MString& aText, TextBaseline aBaseline = TextBaseline::KAlphabetic)
    {
    TextParam param;
    param.baseline = aBaseline;
    TextMetrics metrics;
    aFont.DrawText(nullptr, aText, Point2<double>(0, 0), param, metrics);
    return metrics.advance.x;
    }

// aX and aY give the text's origin on the line chosen by aBaseline.
void DrawText(GraphicsContext& aContext, Font& aFont, const MString& aText, double aX, double aY,
              TextBaseline aBaseline = TextBaseline::KAlphabetic)
    {
    TextParam param;
    param.baseline = aBaseline;
    TextMetrics metrics;
    aFont.DrawText(&aContext, aText, Point2<double>(aX, aY), param, metrics);
    }

// Callers pass both corners, not a size; the colour is whatever SetColor set last.
void FillRect(GraphicsContext& aContext, int aX0, int aY0, int aX1, int aY1)
    {
    aContext.DrawRect(Rect(aX0, aY0, aX1, aY1));
    }

/** A pen aWidth pixels wide with round caps and joins. */
CircularPen RoundPen(double aWidth)
    {
    CircularPen pen;
    pen.width = aWidth;
    pen.lineCap = 1;
    pen.lineJoin = 0;
    pen.miterLimit = 2;
    return pen;
    }

/**
What a turn line says when the application has set no text: the navigator's instruction for the
first turn, and the distance and time still to go in brackets. Nothing before the route is
followed.
*/
String GeneratedInstructions(const std::shared_ptr<CEngine>& aEngine, const std::string& aLocale, const LegendObjectParam& aLine,
                             const LegendNavigationState& aSnapshot)
    {
    // An empty result here lets the caller hide a turn line that has no diagram either.
    if (aSnapshot.state == NavigationState::KNoRoute || aSnapshot.state == NavigationState::KNoPosition)
        return String();
    String text = aSnapshot.firstTurn.instructions;
    // Both distance and time must be positive. With instructions present the result reads
    // "instructions", a line break, then "[distance, time]"; with empty instructions there is no
    // line break, only "[distance, time]".
    if (aSnapshot.distance > 0 && aSnapshot.time > 0)
        {
        Router::CTurnInstructionBuilder builder(aEngine, aLocale.c_str(), aLine.metricUnits, aLine.abbreviate);
        builder.AppendDistance(aSnapshot.distance);
        String toGo(text.Length() ? "\n[" : "[");
        toGo.Append(builder.Text());
        // The time uses fixed builder options, independent of the line's unit and abbreviation
        // settings. An empty time text drops the comma.
        Router::CTurnInstructionBuilder time(aEngine, aLocale.c_str(), true, false);
        time.AppendTime(aSnapshot.time);
        if (time.Text().Length())
            {
            toGo.Append(String(", "));
            toGo.Append(time.Text());
            }
        toGo.Append(String("]"));
        text.Append(toGo);
        }
    return text;
    }

} // namespace

// Replaces only the first "{scale}", using the end index that Find returns. The value becomes "1:"
// followed by the denominator rounded and formatted for the locale, so 25000.4 yields 1: and
// 25000. Text without the token is returned unchanged.
String LegendText(const MString& aText, const std::string& aLocale, double aScaleDenominator)
    {
    String shown(aText);
    unsigned end = 0;
    const unsigned start = shown.Find(String("{scale}"), StringMatchMethod::Exact, &end);
    if (start != KNotFound)
        {
        String scale("1:");
        scale.Append(NumberString(std::llround(aScaleDenominator), aLocale.c_str()));
        shown.Replace(start, end, scale.Data(), scale.Length());
        }
    return shown;
    }

std::unique_ptr<CTextBox> LegendObjectParam::CreateTextBox(std::shared_ptr<CEngine> aEngine, const std::string& aLocale, int aWidth,
                                                           double aScaleDenominator) const
    {
    // CreateBitmapInternal passes the map's scale in view here, not the scale set on the legend
    // framework.
    const String shown = LegendText(text, aLocale, aScaleDenominator);
    TTextBoxParam param;
    param.alignment = alignment;
    param.paragraphDirection = BidiParDir::KAutoLeftToRight;
    // The leading is a sixth of the rounded font size, so an 18-point font gives 3.
    param.leading = SaturatedRound(fontSpec.instance.size) / 6;
    param.centredReference = true;
    TextBoxStyle style;
    style.width = aWidth;
    return CTextBox::New(std::move(aEngine), fontSpec, param, style, shown, TLineBreakMode::KBefore);
    }

std::unique_ptr<Bitmap> Legend::CreateBitmap(Result& aResult, double aWidth, const char* aUnit, const Point& aPosition,
                                             unsigned aScaleDenominator)
    {
    // aResult is cleared only after CreateBitmapInternal returns, so an early exit by a thrown
    // result keeps what Outcome records.
    std::unique_ptr<Bitmap> bitmap = Outcome(aResult, [&]
        {
        std::unique_ptr<Bitmap> made = CreateBitmapInternal(aWidth, aUnit, aPosition, aScaleDenominator);
        aResult = KErrorNone;
        return made;
        });
    // Failing or drawing nothing, the caller still gets a bitmap.
    return bitmap ? std::move(bitmap) : std::make_unique<Bitmap>();
    }

std::unique_ptr<Bitmap> Legend::CreateBitmapInternal(double aWidth, const char* aUnit, const Point& aPosition, unsigned aScaleDenominator)
    {
    // The negated comparison also rejects NaN widths, since NaN >= 0 is false.
    if (!(aWidth >= 0) || m_lines.empty() || !m_framework)
        return std::make_unique<Bitmap>();
    // Saved before any blending, so every return and every throw below puts the colours back.
    TSavedColors saved(m_backgroundColor, m_borderColor);
    const std::shared_ptr<CMap> map = m_map.lock();
    if (!map)
        return std::make_unique<Bitmap>();

    // Without a "[legend]" blend style, textBlend stays default-constructed and the line colours
    // are used as they are.
    const BlendStyle* legendBlend = map->BlendStyles() ? map->BlendStyles()->FindStyle(String("[legend]")) : nullptr;
    Color textBlend;
    if (legendBlend)
        {
        m_backgroundColor.Blend(legendBlend->mainColor);
        m_borderColor.Blend(legendBlend->borderColor);
        textBlend = legendBlend->textColor;
        }
    // The samples follow night mode and the other colour schemes of the map. Failures of the
    // legend framework's preparation only leave it as it was.
    Framework& framework = *m_framework;
    framework.SetBlendStyle(map->BlendStyles().get());
    uint64_t deleted = 0;
    // The id range from 0 to UINT64_MAX removes every sample left by the previous drawing.
    framework.DeleteMapObjects(0, 0, UINT64_MAX, deleted, String());
    const int width = Pixels(aWidth, aUnit);
    const double scaleInView = map->ScaleDenominatorInView();
    // The scale is never finer than 1:4000. With aScaleDenominator 0 and 2500 in view, 4000 is
    // used; 50000 is used as is.
    framework.SetScaleDenominator(std::max(4000.0, aScaleDenominator ? double(aScaleDenominator) : scaleInView));
    // The serial first: a route that changes meanwhile is then taken up at the next drawing.
    const uint32_t routeSerial = m_navigationState->RouteSerial();
    const LegendNavigationState snapshot = m_navigationState->Get();
    // Recomputes the height profile and route colour only when the route serial has changed.
    UpdateRouteDependents(*map, snapshot, routeSerial);

    // Measure the lines.
    const std::shared_ptr<CEngine> engine = framework.Engine();
    const std::string locale = framework.Locale();
    // These vectors are indexed like m_lines. Hidden lines keep a null box and a height of 0.
    std::vector<std::unique_ptr<CTextBox>> boxes(m_lines.size());
    std::vector<int> heights(m_lines.size(), 0);
    // A turn line's junction diagram while the route is followed, and the width it takes with the space after it.
    std::vector<Bitmap> diagrams(m_lines.size());
    std::vector<int> diagramWidths(m_lines.size(), 0);
    int totalHeight = 0;
    for (size_t i = 0; i < m_lines.size(); i++)
        {
        LegendObjectParam& line = m_lines[i];
        // The turn text is rewritten on every drawing while a route exists. Instruction text set
        // by the application wins over generated text.
        if (line.isTurn && snapshot.route)
            {
            line.text = snapshot.turnInstruction.Length() ? snapshot.turnInstruction
                                                          : GeneratedInstructions(engine, locale, line, snapshot);
            if (snapshot.state == NavigationState::KOnRoute)
                {
                // The diagram is at least 21 points or three font sizes. At 2 pixels per point and
                // a 12-pixel font, that is max(42, 36) = 42, plus max(margin, 7) of space after
                // it.
                const int size = std::max(SaturatedRound(21 * m_pixelsPerPoint), SaturatedRound(3 * line.fontSpec.instance.size));
                diagrams[i] = snapshot.firstTurn.Diagram(engine, snapshot.route->Profile(), size, m_routeColor);
                diagramWidths[i] = diagrams[i].Width() + std::max(m_marginWidth, size / 6);
                }
            }
        Result ignored = KErrorNone;
        // Lines without a sample are visible at this stage; the style check's result is ignored.
        line.visible = line.HasSample() ? framework.ObjectWouldBeDrawn(ignored, 0, MapObjectType(line.type), line.layer,
                                                                       line.featureInfo, line.stringAttributes)
                                        : true;
        // A turn line with neither text nor diagram is hidden.
        if (line.isTurn && !line.text.Length() && !diagrams[i].Width())
            line.visible = false;
        if (line.isHeightProfile && m_heightProfile.empty())
            line.visible = false;
        if (!line.visible)
            continue;
        // The text width leaves room for both margins and for the diagram beside it.
        boxes[i] = line.CreateTextBox(engine, locale, width - 2 * m_marginWidth - diagramWidths[i], scaleInView);
        // The row height is the largest of the configured line height, the text height and the
        // diagram height.
        heights[i] = std::max({ line.lineHeight, boxes[i] ? boxes[i]->Height() : 0, diagrams[i].Height() });
        totalHeight += heights[i];
        }
    // Nothing visible yields an empty bitmap.
    if (totalHeight == 0)
        return std::make_unique<Bitmap>();

    // The names of samples stand in a column on the left, the samples' image fills the rest.
    int labelColumn = 0;
    for (size_t i = 0; i < m_lines.size(); i++)
        {
        const LegendObjectParam& line = m_lines[i];
        if (!line.visible)
            continue;
        // Scale and profile lines need at least 2 cm. They widen the column only by what that
        // exceeds the legend width: 80 pixels needed in a 60-pixel legend gives 20.
        if (line.isScale || line.isHeightProfile)
            labelColumn = std::max(labelColumn, SaturatedRound(0.02 * m_pixelsPerMeter) - width);
        else if (!line.HasSample() && boxes[i])
            labelColumn = std::max(labelColumn, diagramWidths[i] + boxes[i]->Width() - width);
        else if (line.HasSample() && boxes[i])
            labelColumn = std::max(labelColumn, boxes[i]->Width() + m_marginWidth);
        }
    // This can be zero or negative when labels fill the legend.
    const int sampleWidth = width - labelColumn - 2 * m_marginWidth;
    // The framework's view covers exactly the sample area, and the samples are placed in its
    // display coordinates.
    framework.Resize(sampleWidth, totalHeight);
    InsertSamples(heights, width, sampleWidth);

    // Adds a margin above and below; the side margins are already inside width.
    const int bitmapHeight = totalHeight + 2 * m_marginWidth;
    C32BitColorBitmapGraphicsContext context(engine, width, bitmapHeight);
    // The box uses the blended colours, which are restored right after.
    DrawBox(context, width, bitmapHeight);
    Result result = KErrorNone;
    // A failing map image is thrown and reported through CreateBitmap.
    const BitmapView* samples = framework.MapBitmap(result);
    if (!samples)
        throw result;
    // From here on, DiagramColors reads the unblended background colour.
    saved.Restore();
    context.SetAlpha(255);
    // A label column as wide as the legend leaves the samples no room.
    if (sampleWidth > 0)
        if (const Result drawn = context.DrawBitmap(*samples, Point(labelColumn + m_marginWidth, m_marginWidth)))
            throw drawn;

    // Starts below the top margin and advances by each visible row's height.
    int y = m_marginWidth;
    for (size_t i = 0; i < m_lines.size(); i++)
        {
        const LegendObjectParam& line = m_lines[i];
        if (!line.visible)
            continue;
        const int h = heights[i];
        // A scale that cannot be drawn does not advance y, so the later lines move up into its
        // row.
        if (line.isScale)
            {
            if (DrawScale(context, line, m_marginWidth, y, width - 2 * m_marginWidth, textBlend, aPosition))
                y += h;
            continue;
            }
        if (line.isHeightProfile)
            {
            if (DrawHeightProfile(context, *map, line, m_marginWidth, y, width - 2 * m_marginWidth, textBlend))
                y += h;
            continue;
            }
        const CTextBox* box = boxes[i].get();
        if (box && box->Width())
            {
            const int d = diagramWidths[i];
            int offset = 0;
            // Sample lines align within the label column, others within the inner width. With 200
            // available, a 120-pixel box and a 50-pixel diagram, free is 30, giving an offset of
            // 15 when centred and 30 when right-aligned.
            if (line.alignment == Align::KCenter || line.alignment == Align::KRight)
                {
                const int available = line.HasSample() ? labelColumn - m_marginWidth : width - 2 * m_marginWidth;
                const int free = available - box->Width() - d;
                offset = line.alignment == Align::KCenter ? free / 2 : free;
                }
            if (diagrams[i].Width())
                if (const Result drawn = context.DrawBitmap(diagrams[i], Point(m_marginWidth + offset, y + (h - diagrams[i].Height()) / 2)))
                    throw drawn;
            // The line's colour is blended with the legend text colour only when a "[legend]"
            // style exists.
            Color color = line.textColor;
            if (legendBlend)
                color.Blend(textBlend);
            context.SetColor(color);
            // The text box uses a centred reference, so this point is the row's middle, lowered by
            // a twelfth of the font size.
            boxes[i]->Draw(context, TextParam(), Point(m_marginWidth + offset + d, y + h / 2 + SaturatedRound(line.fontSpec.instance.size) / 12),
                           Point(0, 0), false, nullptr);
            }
        y += h;
        }
    // Moves the context's pixels into the returned bitmap.
    return std::make_unique<Bitmap>(std::move(*context.Bitmap()));
    }

void Legend::InsertSamples(const std::vector<int>& aHeights, int aWidth, int aSampleWidth)
    {
    Framework& framework = *m_framework;
    // Integer division happens before the conversion, so a sample width of 101 gives 50.0.
    const double cx = aSampleWidth / 2;
    // Each sample under an id of its own: 0 asks for a new one.
    auto insert = [&](const LegendObjectParam& aLine, std::initializer_list<Point2<double>> aPoints, bool aClosed)
        {
        Geometry geometry;
        geometry.coordType = CoordType::KDisplay;
        geometry.closed = aClosed;
        for (const Point2<double>& point: aPoints)
            geometry.AppendPoint(point.x, point.y);
        // Passing 0 asks for a new id, so each sample gets its own id.
        uint64_t id = 0;
        framework.InsertMapObject(0, aLine.layer, geometry, aLine.stringAttributes, aLine.featureInfo, id, false);
        };
    auto insertPoint = [&](const LegendObjectParam& aLine, double aX, double aY)
        {
        uint64_t id = 0;
        framework.InsertPointMapObject(0, aLine.layer, aX, aY, CoordType::KDisplay, aLine.stringAttributes, aLine.featureInfo, id, false);
        };
    // The overhang is 24 points beyond each side of the view.
    const double overhang = SaturatedRound(24 * m_pixelsPerPoint);
    int top = 0;
    for (size_t i = 0; i < m_lines.size(); i++)
        {
        const LegendObjectParam& line = m_lines[i];
        if (!line.visible)
            continue;
        // The sample is centred on the configured line height, while the row advances by its full
        // measured height.
        const double middle = top + line.lineHeight / 2;
        top += aHeights[i];
        switch (MapObjectType(line.type))
            {
            case MapObjectType::KLine:
                // The ends lie outside the view, so that no line caps show.
                insert(line, { { -overhang, middle }, { aSampleWidth + overhang, middle } }, false);
                break;

            case MapObjectType::KPolygon:
                {
                // Half the line height less one point keeps the outline inside the row.
                double halfHeight = line.lineHeight * 0.5 - SaturatedRound(m_pixelsPerPoint);
                // Unrotated, the polygon is two thirds of the whole legend width, not of the
                // sample width.
                double halfWidth = aWidth / 3.0;
                const double sine = std::sin(m_polygonRotation);
                const double cosine = std::cos(m_polygonRotation);
                // Rotated, the shape becomes a square whose rotated height still fits. At 45
                // degrees sine plus cosine is about 1.414, so a half height of 10 becomes about
                // 7.07.
                if (m_polygonRotation != 0)
                    {
                    halfHeight /= sine + cosine;
                    halfWidth = halfHeight;
                    }
                // Each corner turned about the middle.
                auto corner = [&](double aX, double aY)
                    { return Point2<double>(cx + aX * cosine - aY * sine, middle + aX * sine + aY * cosine); };
                insert(line, { corner(-halfWidth, halfHeight), corner(halfWidth, halfHeight), corner(halfWidth, -halfHeight),
                               corner(-halfWidth, -halfHeight) }, true);
                break;
                }

            case MapObjectType::KPoint:
                // A point with a label stands to the left, leaving room for the label.
                if (line.stringAttributes.Length())
                    insertPoint(line, m_marginWidth + aSampleWidth / 4, middle + SaturatedRound(4 * m_pixelsPerPoint));
                else
                    insertPoint(line, cx, middle);
                break;

            default:
                break;
            }
        }
    }

void Legend::DrawBox(GraphicsContext& aContext, int aWidth, int aHeight) const
    {
    // With neither border nor rounding, the background is a plain filled rectangle.
    if (m_borderWidth == 0 && m_borderRadius == 0)
        {
        aContext.SetColor(m_backgroundColor);
        aContext.DrawRect(Rect(0, 0, aWidth, aHeight));
        return;
        }
    // The bitmap's rectangle inset by half the border on every side, in 64ths of a pixel.
    const double b = m_borderWidth;
    Contour box;
    box.MakeRoundedRectangle(b / 2 * 64, aHeight / 2.0 * 64, (aWidth - b / 2) * 64, aHeight / 2.0 * 64, (aHeight - b) * 64,
                             m_borderRadius * 64.0);
    // The stroke is centred on the outline inset by b/2, so the border's outer edge reaches the
    // bitmap edge.
    aContext.SetPen(RoundPen(b));
    aContext.SetColor(m_backgroundColor);
    // Fills with the background colour and strokes with the border colour.
    aContext.DrawShapeAndStroke(box, Paint { m_borderColor, nullptr }, nullptr);
    }

void Legend::DiagramColors(Color aBlend, Color aLineColor, Color& aTextColor, Color& aDiagramColor) const
    {
    // With a fully transparent blend, text keeps the line colour and the diagram keeps
    // m_diagramColor.
    aTextColor = aLineColor;
    aDiagramColor = m_diagramColor;
    if (!aBlend.Alpha())
        return;
    aTextColor.Blend(aBlend);
    const Color background = m_backgroundColor;
    // The weights sum to 256, so the range is 0 to 65280 and 32768 is about mid-grey. White gives
    // 65280 and counts as light; grey at 100 gives 25600 and counts as dark.
    const int luminance = 77 * background.Red() + 150 * background.Green() + 29 * background.Blue();
    if (background.Alpha() >= 128 && luminance >= 32768)
        aDiagramColor.Blend(aBlend);
    else
        {
        // On a dark or see-through box the diagram is blended with a paler, fainter colour.
        Color pale = aBlend;
        // Mixes the blend colour halfway with white, then halves its alpha, so an alpha of 200
        // becomes 100.
        pale.Blend(Color(0xFFFFFFFF), 128);
        pale = Color((pale.Value() & 0xFFFFFF) | uint32_t(pale.Alpha() / 2) << 24);
        aDiagramColor.Blend(pale);
        }
    }

bool Legend::DrawScale(GraphicsContext& aContext, const LegendObjectParam& aLine, int aX, int aY, int aWidth, Color aBlend,
                       const Point& aPosition)
    {
    // Uses the legend framework's engine when there is one, otherwise the context's.
    Font font(m_framework ? m_framework->Engine() : aContext.Engine(), aLine.fontSpec);
    const int s = font.Size();
    // z is half the width of "0", rounded up, so a number centred on the first tick stays inside.
    const int z = int(std::ceil(Advance(font, String("0")) / 2));
    Color textColor;
    Color barColor;
    DiagramColors(aBlend, aLine.textColor, textColor, barColor);
    // Centres the two font sizes of labels and ticks within the line height.
    const int pad = std::max(0, (aLine.lineHeight - 2 * s) / 2);
    // top is the ticks' top edge; the numbers stand on a baseline half a font size above it.
    const int top = aY + s + s / 2 + pad;
    const std::shared_ptr<CMap> map = m_map.lock();
    if (!map)
        return false;

    int left = z;
    int extra = 0;
    TScaleBar bar;
    // The first pass measures with no reserve, then sets extra to the unit text plus half the last
    // number. The second pass refits the bar into the smaller width and aligns it.
    for (int run = 0; run < 2; run++)
        {
        const int available = aWidth - z - extra;
        const double x0 = aPosition.x + aX + left;
        const double y0 = aPosition.y + top;
        // Measures the ground distance across the bar's span at the legend's place on the map,
        // offset by aPosition.
        const double metres = map->DistanceInMeters(x0, y0, x0 + available, y0, CoordType::KDisplay, nullptr);
        // A bar that cannot be fitted makes the line undrawn.
        if (!bar.Compute(metres, available, aLine.metricUnits))
            return false;
        if (run == 0)
            extra = int(std::ceil(Advance(font, String(bar.UnitText())))) +
                    int(std::ceil(Advance(font, NumberString(bar.Value(bar.divisions))) / 2));
        if (aLine.alignment == Align::KCenter)
            left = std::min((aWidth - bar.length) / 2, aWidth - bar.length - extra);
        else if (aLine.alignment == Align::KRight)
            left = aWidth - bar.length - extra;
        }

    // The line thickness is one point, and never less than one pixel.
    const int t = std::max(1, SaturatedRound(m_pixelsPerPoint));
    const int x = aX + left;
    aContext.SetColor(barColor);
    // A horizontal bar along the ticks' bottom edge.
    FillRect(aContext, x, top + s - t, x + bar.length, top + s);
    for (int i = 0; i <= bar.divisions; i++)
        {
        const int xi = SaturatedRound(double(i) * bar.length / bar.divisions);
        // Five or more divisions label only even ticks: 4 divisions label all 5 ticks, 6 label 0,
        // 2, 4 and 6.
        if (bar.divisions < 5 || i % 2 == 0)
            {
            const String number = NumberString(bar.Value(i));
            String label = number;
            // Only the last label carries the unit. Centring uses the bare number, so the unit
            // extends right into the space extra reserved.
            if (i == bar.divisions)
                label.Append(String(bar.UnitText()));
            aContext.SetColor(textColor);
            DrawText(aContext, font, label, x + t / 2 + xi - SaturatedRound(Advance(font, number) / 2), top - s / 2);
            }
        aContext.SetColor(barColor);
        // Each tick is t wide and a font size tall.
        FillRect(aContext, x + xi, top, x + xi + t, top + s);
        }
    return true;
    }

bool Legend::DrawHeightProfile(GraphicsContext& aContext, CMap& aMap, const LegendObjectParam& aLine, int aX, int aY, int aWidth,
                               Color aBlend)
    {
    // At least two points are needed; the spacing below divides by k - 1.
    if (m_heightProfile.size() < 2)
        return false;
    const LegendNavigationState snapshot = m_navigationState->Get();
    // Also rejects a zero or NaN route length, which the marker position divides by.
    if (!snapshot.route || !(snapshot.route->Distance() > 0))
        return false;
    Color textColor;
    Color graphColor;
    DiagramColors(aBlend, aLine.textColor, textColor, graphColor);

    double lowest = m_heightProfile.front().heightInMeters;
    double highest = lowest;
    for (const HeightProfilePoint& point: m_heightProfile)
        {
        lowest = std::min(lowest, point.heightInMeters);
        highest = std::max(highest, point.heightInMeters);
        }
    const THeightAxis axis(lowest, highest, aLine.metricUnits);
    // This unit suffix matches the metricUnits choice passed to the axis.
    const char* const unit = aLine.metricUnits ? "m" : "ft";

    const double pt = m_pixelsPerPoint;
    FontSpec smaller = aLine.fontSpec;
    Font font(m_framework ? m_framework->Engine() : aContext.Engine(), smaller);
    // The labels use 80 percent of the line's font size, so 15 becomes 12.
    smaller.instance.SetToSize(0.8 * font.Size());
    font = Font(font.Engine(), smaller);
    const String bottomLabel(std::to_string(axis.bottom) + unit);
    const String topLabel(std::to_string(axis.top) + unit);
    const double bottomAdvance = Advance(font, bottomLabel);
    const double topAdvance = Advance(font, topLabel);
    const double labelWidth = 2 * pt + std::max(bottomAdvance, topAdvance);
    // At least 5 mm of graph must remain beside the labels.
    if (SaturatedRound(0.005 * m_pixelsPerMeter) > aWidth - labelWidth)
        return false;

    // Both labels are right-aligned at this x.
    const double labelRight = aX + 6 * pt + labelWidth - 2 * pt;
    aContext.SetColor(textColor);
    DrawText(aContext, font, topLabel, labelRight - topAdvance, aY + 6 * pt - font.Metrics().ascender);
    DrawText(aContext, font, bottomLabel, labelRight - bottomAdvance, aY + aLine.lineHeight - 6 * pt);

    // The graph frame sits 6 points inside the row and to the right of the labels.
    const double gx0 = aX + 6 * pt + std::ceil(labelWidth);
    const double gy0 = aY + 6 * pt;
    const double gx1 = aX + aWidth - 6 * pt;
    const double gy1 = aY + aLine.lineHeight - 6 * pt;
    auto graphY = [&](double aHeight) { return gy0 + axis.Fraction(aHeight) * (gy1 - gy0); };
    aContext.SetColor(graphColor);
    aContext.SetPen(RoundPen(pt));
    OnCurveContour frame;
    for (const Point2<double>& corner: { Point2<double>(gx0, gy0), Point2<double>(gx0, gy1), Point2<double>(gx1, gy1), Point2<double>(gx1, gy0) })
        frame.AppendPoint64ths(corner);
    aContext.DrawStroke(frame);
    OnCurveContour profile;
    const size_t k = m_heightProfile.size();
    // Profile points are spread evenly across the width, whatever their spacing along the route.
    for (size_t i = 0; i < k; i++)
        profile.AppendPoint64ths(Point2<double>(gx0 + double(i) * (gx1 - gx0) / double(k - 1), graphY(m_heightProfile[i].heightInMeters)));
    aContext.DrawStroke(profile);

    // Compares the enum's underlying values, so it holds for KOnRoute and every state declared
    // after it.
    if (int32_t(snapshot.state) >= int32_t(NavigationState::KOnRoute))
        {
        const double length = snapshot.route->Distance();
        // The distance travelled is the route length less what remains, clamped. With length 10000
        // and 12000 remaining, it is 0.
        const double travelled = std::clamp(length - snapshot.distance, 0.0, length);
        const Point2<double> p = snapshot.route->PointAtDistance(travelled).nearestPoint;
        CoordSet points;
        points.x = &p.x;
        points.y = &p.y;
        points.count = 1;
        const std::vector<double> heights = aMap.Heights(points);
        // An unknown height draws no marker but still counts as drawn.
        if (heights.empty() || heights.front() == THeightGetter::KUnknownHeight)
            return true;
        const double h = heights.front();
        const Point2<double> mark(gx0 + travelled / length * (gx1 - gx0), graphY(h));
        // The height is shown in the axis unit, rounded to a whole number.
        const String label(std::to_string(std::llround(h / axis.unitInMetres)) + unit);
        const double labelAdvance = Advance(font, label, TextBaseline::KTextBeforeEdge);
        double labelLeft = mark.x - labelAdvance / 2;
        // Keeps the label 2 points inside the frame on both sides.
        if (labelLeft < gx0 + 2 * pt)
            labelLeft = gx0 + 2 * pt;
        else if (labelLeft + labelAdvance > gx1 - 2 * pt)
            labelLeft = gx1 - 2 * pt - labelAdvance;
        // The label stands a font size plus 2 points above the mark, but never above the row's
        // top.
        const double labelTop = std::max(mark.y - font.Size() - 2 * pt, double(aY));
        aContext.SetColor(graphColor);
        DrawText(aContext, font, label, labelLeft, labelTop, TextBaseline::KTextBeforeEdge);
        Contour dot;
        // A dot 1.5 points in radius, in 64ths of a pixel.
        dot.MakeCircle(mark.x * 64, mark.y * 64, 1.5 * pt * 64);
        aContext.SetColor(m_routeColor);
        aContext.DrawShape(dot);
        }
    return true;
    }

void Legend::UpdateRouteDependents(CMap& aMap, const LegendNavigationState& aSnapshot, uint32_t aRouteSerial)
    {
    // With an unchanged serial the cached profile and colour are kept, even if the snapshot
    // differs.
    if (!UsesRoute() || aRouteSerial == m_heightProfileRouteSerial)
        return;
    // The profile is computed only when the legend has a height-profile line.
    if (m_hasHeightProfileLine)
        {
        m_heightProfile.clear();
        if (aSnapshot.route)
            try
                {
                m_heightProfile = aMap.HeightProfile(*aSnapshot.route, 0);
                }
            catch (...)
                {
                // A route without heights simply shows no profile.
                m_heightProfile.clear();
                }
        }
    m_routeColor = aSnapshot.route ? StyleRouteColor(aMap, *aSnapshot.route) : Color();
    // The serial is stored even after a failed profile, so that route is not retried until the
    // serial changes.
    m_heightProfileRouteSerial = aRouteSerial;
    }

Color Legend::StyleRouteColor(CMap& aMap, const Route& aRoute)
    {
    String attributes;
    // The profile name lets style rules choose a colour for each route profile.
    attributes.SetAttribute(String(KRouteProfileNameAttribute), String(aRoute.Profile().name));
    const CMapDrawParam param;
    const String layer(KRouteDisplayLayer);
    const TObjectStyle* style = nullptr;
    Color color;
    // The line style's fill comes first, falling back to its highlight fill when the fill is
    // transparent.
    if (aMap.ObjectWouldBeDrawn(param, 0, MapObjectType::KLine, layer, FeatureInfo(), attributes, &style) && style)
        {
        color = style->line.fill.color;
        if (!color.Alpha() && style->line.highlights)
            color = style->line.highlights->fill.color;
        }
    // Then the polygon style: its fill if visible, else its border. With no match the colour stays
    // transparent.
    if (!color.Alpha() && aMap.ObjectWouldBeDrawn(param, 0, MapObjectType::KPolygon, layer, FeatureInfo(), attributes, &style) && style)
        color = style->fill.color.Alpha() ? style->fill.color : style->border.color;
    return color;
    }

} // namespace HalvorineCore
