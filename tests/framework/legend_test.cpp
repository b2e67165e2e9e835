/*
 * Tests the legend and its parts: the choice of round distances for a scale bar, the bounds of a
 * height axis, the filling in of {scale}, the legend's sizes in pixels, its lines, its navigation
 * record and the bitmaps it draws. ExplainedFramework builds a framework by setting its members
 * directly over an empty test map with a small style sheet, and each Legend draws its samples in a
 * framework of its own, taking colours from this one's style. HasColour lets the drawing tests
 * look for a colour anywhere in a rectangle instead of at exact pixels. Images are kept through
 * KeepImage.
 */
#include "framework/legend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/file.h"
#include "core/stream.h"
#include "framework/framework.h"
#include "framework/framework_engine.h"
#include "framework/framework_graphics.h"
#include "framework/legend_navigation_state.h"
#include "framework/view_state.h"
#include "graphics/paint/bitmap.h"
#include "graphics/paint/blend_style.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_database.h"
#include "render/render_test_support.h"
#include "render/scale_bar.h"
#include "routing/route.h"
#include "support/pixels.h"
#include "support/test_database.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// The legend takes its sample styles and its route colour from these layers; railway has no layer,
// so its samples are not drawn.
const char KSheet[] =
    "<HalvorineStyleSheet>"
    "<layer name='road/major'><line width='4' fill='#e07010' border='black' borderWidth='1'/></layer>"
    "<layer name='land/minor'><shape fill='#80c080'/></layer>"
    "<layer name='route'><line width='6' fill='#3050ff'/></layer>"
    "</HalvorineStyleSheet>";

/** A framework with the built-in font over an empty Web Mercator map, showing the view centre at (0°, 51.5°). */
class ExplainedFramework final: public Framework
    {
    public:
    explicit ExplainedFramework(double aDpi = 144, bool aMetricUnits = true, const char* aLocale = "en", const std::string& aSheet = KSheet)
        {
        // A framework engine made from an empty string, with no fonts given, so the built-in font
        // is used.
        m_framework_engine = std::make_shared<FrameworkEngine>(String());
        auto db = std::make_unique<TestDataBase>();
        // A wide extent, so that the map has somewhere to stand while holding no objects.
        db->SetExtent(Rect(-2000000000, -2000000000, 2000000000, 2000000000));
        m_map_data_set = std::make_shared<FrameworkMapDataSet>(m_framework_engine, std::move(db));
        m_map = std::make_shared<CMap>(m_map_data_set, 800, 600);
        m_graphics = std::make_unique<FrameworkGraphics>(*this, 800, 600);
        HalvorineTest::SetStyleSheet(*m_map, aSheet);
        // The pixel size is in points: at 144 dpi a pixel is 72 / 144 = 0.5 point, and
        // ResolutionDpi below turns it back into 144.
        m_map->SetPixelSize(72 / aDpi);
        m_map->SetViewCenter(Point2<double>(0, 51.5), CoordType::KDegrees, Point2<double>(0, 0), false, nullptr);
        m_map->SetScale(25000);
        m_locale = aLocale;
        m_metric_units = aMetricUnits;
        }

    void HandleMapChange(const MapChange&) override { }
    // Gives an empty rectangle; the legend tests do not depend on the view's extent.
    Result GetView(RectFP& aRect, CoordType) const override
        {
        aRect = RectFP();
        return KErrorNone;
        }
    double ScaleDenominator() const override { return m_map->ScaleDenominator(); }
    double ResolutionDpi() const override { return 72 / m_map->PixelSize(); }
    CMap& Map() { return *m_map; }
    std::shared_ptr<CMap>& SharedMap() { return m_map; }
    };

/** Whether any pixel of the rectangle is nearly the colour (each channel within 40, opaque). */
bool HasColour(const BitmapView& aBitmap, Rect aRect, Color aColor)
    {
    // The loops are clipped to the bitmap, so a rectangle reaching past its edges is allowed.
    for (int y = std::max(aRect.min.y, 0); y < std::min(aRect.max.y, aBitmap.Height()); y++)
        for (int x = std::max(aRect.min.x, 0); x < std::min(aRect.max.x, aBitmap.Width()); x++)
            {
            const Color c = PixelAt(aBitmap, x, y);
            // Only fully opaque pixels count, and each channel must differ by less than 40 from
            // the colour sought.
            if (c.Alpha() == 255 && std::abs(c.Red() - aColor.Red()) < 40 && std::abs(c.Green() - aColor.Green()) < 40 &&
                std::abs(c.Blue() - aColor.Blue()) < 40)
                return true;
            }
    return false;
    }

} // namespace

// Compute chooses a number of divisions of a round unit that fits the 100 pixels spanning the
// given metres, and sets length to that distance in pixels. For 1234 m, one division of 1000 m
// takes 1000 / 1234 × 100 ≈ 81 pixels; for 9500 m, eight divisions give 8000 / 9500 × 100 ≈ 84.
TEST(TScaleBar, RoundDistancesAcrossTheWidth)
    {
    struct Case
        {
        double metres;
        bool metric;
        int divisions;
        int64_t unit;
        int length;
        int64_t lastLabel;
        const char* unitText;
        };
    const Case cases[] =
        {
        { 1234, true, 1, 1000, 81, 1, "km" },
        { 9500, true, 8, 1000, 84, 8, "km" },
        { 73, true, 6, 10, 82, 60, "m" },
        // Less than a mile across: yards.
        { 600, false, 6, 100, 91, 600, " yd" },
        { 5000, false, 3, 1000, 97, 3, " mi" },
        { 1.2, true, 1, 1, 83, 1, "m" },
        };
    for (const Case& c: cases)
        {
        TScaleBar bar;
        ASSERT_TRUE(bar.Compute(c.metres, 100, c.metric)) << c.metres;
        EXPECT_EQ(bar.divisions, c.divisions) << c.metres;
        EXPECT_EQ(bar.unit, c.unit) << c.metres;
        EXPECT_EQ(bar.length, c.length) << c.metres;
        EXPECT_EQ(bar.Value(bar.divisions), c.lastLabel) << c.metres;
        EXPECT_STREQ(bar.UnitText(), c.unitText) << c.metres;
        }

    TScaleBar bar;
    // Less than a metre across the width has no unit to show, and zero, NaN and negative distances
    // fail too.
    EXPECT_FALSE(bar.Compute(0.4, 100, true));
    EXPECT_FALSE(bar.Compute(0, 100, true));
    EXPECT_FALSE(bar.Compute(std::nan(""), 100, true));
    EXPECT_FALSE(bar.Compute(-5, 100, false));
    }

// The axis rounds the lowest height down and the highest up to round values. Fraction counts down
// from the top: on the axis from 0 to 500, a height of 0 gives (500 − 0) / 500 = 1, and on the
// level axis from 400 to 600, 500 gives 0.5.
TEST(THeightAxis, RoundsOutwardsAndGivesALevelProfileAHeight)
    {
    struct Case
        {
        double lowest;
        double highest;
        bool metric;
        int64_t bottom;
        int64_t top;
        };
    const Case cases[] =
        {
        { 12, 487, true, 0, 500 },
        { -3, 2500, true, -1000, 3000 },
        { 0, 20000, true, 0, 20000 },
        { 100, 300, false, 250, 1000 },
        // Level on a multiple of the step: one step either way, so that the line runs across the middle.
        { 500, 500, true, 400, 600 },
        { 480, 480, true, 400, 500 },
        };
    for (const Case& c: cases)
        {
        const THeightAxis axis(c.lowest, c.highest, c.metric);
        EXPECT_EQ(axis.bottom, c.bottom) << c.lowest << " " << c.highest;
        EXPECT_EQ(axis.top, c.top) << c.lowest << " " << c.highest;
        }
    const THeightAxis level(500, 500, true);
    EXPECT_DOUBLE_EQ(level.Fraction(500), 0.5);
    EXPECT_DOUBLE_EQ(THeightAxis(12, 487, true).Fraction(0), 1);
    }

TEST(Legend, ScaleTextFollowsTheLocale)
    {
    const String text("Demo {scale} and {scale}");
    // Only the first {scale} is filled in, with the locale's grouping of thousands.
    EXPECT_EQ(LegendText(text, "en", 25000).CreateUtf8String(), "Demo 1:25,000 and {scale}");
    EXPECT_EQ(LegendText(text, "de-DE", 25000).CreateUtf8String(), "Demo 1:25.000 and {scale}");
    for (const char* locale: { "en", "de-DE", "fr", "" })
        EXPECT_EQ(LegendText(String("{scale}"), locale, 5000).CreateUtf8String(), "1:5000") << locale;
    // The placeholder must be lower case to be filled in.
    EXPECT_EQ(LegendText(String("{Scale}"), "en", 5000).CreateUtf8String(), "{Scale}");
    }

TEST(Legend, SettingsAtItsResolution)
    {
    ExplainedFramework framework(144);
    Legend legend(framework, 0);
    // The defaults are in pixels at the framework's 144 dpi.
    EXPECT_EQ(legend.FontDescription().instance.size, 14);
    EXPECT_EQ(legend.BorderRadius(), 8);
    EXPECT_EQ(legend.MarginWidth(), 16);
    EXPECT_EQ(legend.MinLineHeight(), 28);
    EXPECT_EQ(legend.BorderWidth(), 0);
    EXPECT_TRUE(legend.Lines().empty());
    // Background drawing was switched off already.
    EXPECT_FALSE(legend.LegendFramework().DrawBackground(false));
    EXPECT_EQ(legend.LegendFramework().ResolutionDpi(), 144);

    legend.SetFontSize(1, "pt");
    // The test expects the font size held between 10 and 144 pixels: 1 pt would be 2 pixels and
    // 100 pt would be 200.
    EXPECT_EQ(legend.FontDescription().instance.size, 10);
    legend.SetFontSize(100, "pt");
    EXPECT_EQ(legend.FontDescription().instance.size, 144);
    legend.SetMarginWidth(0.4, "px");
    // Pixel values are rounded to the nearest whole pixel: 0.4 gives 0 and 0.5 gives 1, a null
    // unit counting as pixels.
    EXPECT_EQ(legend.MarginWidth(), 0);
    legend.SetMarginWidth(0.5, nullptr);
    EXPECT_EQ(legend.MarginWidth(), 1);
    legend.SetBorder(0xFF000000, -2, 3, "px");
    // A negative border width becomes zero while the radius is still set.
    EXPECT_EQ(legend.BorderWidth(), 0);
    EXPECT_EQ(legend.BorderRadius(), 3);
    EXPECT_EQ(legend.Pixels(2.5, "px"), 3);
    // An unknown unit is taken as pixels, and halves round away from zero.
    EXPECT_EQ(legend.Pixels(2.5, "xy"), 3);
    EXPECT_EQ(legend.Pixels(-2.5, nullptr), -3);
    // At 144 dpi, 1 cm is 144 / 2.54 ≈ 56.7 pixels, rounded to 57; a pica of 12 points is a sixth
    // of an inch, 24 pixels.
    EXPECT_EQ(legend.Pixels(1, "cm"), 57);
    EXPECT_EQ(legend.Pixels(1, "pc"), 24);
    }

TEST(Legend, LinesAndStandardContent)
    {
    ExplainedFramework framework(144, false);
    Legend legend(framework, 0);
    // The scale line is always {scale}; the text passed with it is not used.
    legend.Populate(Legend::KScaleText, String("Ignored"));
    ASSERT_EQ(legend.Lines().size(), 1u);
    EXPECT_EQ(legend.Lines()[0].text, String("{scale}"));
    EXPECT_TRUE(legend.HasScale());

    legend.Clear();
    EXPECT_FALSE(legend.HasScale());
    legend.Populate(Legend::KTitle, String());
    // The test expects neither call to add a line.
    legend.Populate(0, String("Title"));
    EXPECT_TRUE(legend.Lines().empty());
    // The default background is white with alpha 0xE0, so slightly transparent.
    EXPECT_EQ(legend.BackgroundColor(), Color(0xE0FFFFFF));

    legend.AddTextLine(String("Streets at {scale}"));
    EXPECT_TRUE(legend.HasScale());
    legend.Clear();
    legend.AddTextLine(String("Streets at {Scale}"));
    EXPECT_FALSE(legend.HasScale());

    legend.AddTurnLine(true);
    legend.Clear();
    // Clearing the lines does not reset the legend's use of the route.
    EXPECT_TRUE(legend.UsesRoute());

    // The default legend: a title with the scale, fifteen samples and a scale bar.
    Legend standard(framework, 15);
    const std::vector<LegendObjectParam>& lines = standard.Lines();
    ASSERT_EQ(lines.size(), 17u);
    // The test map has no name, so the title is the scale alone.
    EXPECT_EQ(lines[0].text, String("{scale}"));
    // The title's font is larger than the default of 14 pixels.
    EXPECT_EQ(lines[0].fontSpec.instance.size, 20);
    EXPECT_EQ(lines[0].alignment, Align::KCenter);
    EXPECT_EQ(lines[1].layer, String("road/major"));
    // The road samples carry ref attributes so that their labels can be drawn.
    EXPECT_EQ(lines[1].stringAttributes.Attribute(String("ref")), Text(String("M1")));
    EXPECT_EQ(lines[4].stringAttributes.Attribute(String("ref")), Text(String("B1234")));
    EXPECT_EQ(lines[5].stringAttributes.Length(), 0u);
    EXPECT_EQ(lines[9].type, int32_t(MapObjectType::KPolygon));
    EXPECT_EQ(lines[9].featureInfo, FeatureInfo(LetterFeatureType("for")));
    EXPECT_EQ(lines[15].type, int32_t(MapObjectType::KPoint));
    EXPECT_EQ(lines[15].alignment, Align::KRight);
    EXPECT_EQ(lines[15].fontSpec.instance.size, 12);
    EXPECT_TRUE(lines[16].isScale);
    // The scale bar follows the framework's units, which are imperial here.
    EXPECT_FALSE(lines[16].metricUnits);
    EXPECT_EQ(lines[16].lineHeight, 36);
    EXPECT_EQ(standard.BorderWidth(), 2);
    EXPECT_EQ(standard.BorderRadius(), 8);
    EXPECT_FALSE(standard.UsesRoute());
    }

TEST(Legend, NavigationEventsAndSharedRecords)
    {
    ExplainedFramework framework;
    // The turn panel legend shares its navigation record with others through NavigationState and
    // SetNavigationState.
    Legend first(framework, Legend::KTurnPanel);
    Legend second(framework, 0);
    first.OnState(NavigationState::KOnRoute);
    EXPECT_EQ(first.Serial(), 1u);
    first.OnRoute(std::make_shared<Route>(RouteProfile(RouteProfileType::KCar), nullptr));
    EXPECT_EQ(first.Serial(), 2u);
    EXPECT_EQ(first.NavigationState()->RouteSerial(), 1u);

    // From here both legends write to one record, so a turn given to the second is seen through
    // the first and both serials agree.
    second.SetNavigationState(first.NavigationState());
    NavigatorTurn turn;
    turn.instructions = String("turn left");
    second.OnTurn(turn, nullptr, nullptr, 100, 10);
    EXPECT_EQ(first.NavigationState()->Get().firstTurn.instructions, String("turn left"));
    EXPECT_EQ(first.Serial(), second.Serial());

    // A copy has its own record with the same content and fresh counters.
    Legend copy(first);
    EXPECT_EQ(copy.Serial(), 0u);
    EXPECT_EQ(copy.NavigationState()->Get().firstTurn.instructions, String("turn left"));
    EXPECT_NE(copy.NavigationState(), first.NavigationState());
    EXPECT_EQ(copy.Lines().size(), first.Lines().size());
    }

TEST(Legend, EmptyImages)
    {
    ExplainedFramework framework;
    Result result = 99;
    Legend legend(framework, 0);
    // With no lines the bitmap is empty, yet the result is still KErrorNone.
    EXPECT_EQ(legend.CreateBitmap(result, 40, "mm", Point(), 0)->Width(), 0);
    EXPECT_EQ(result, KErrorNone);
    legend.AddTextLine(String("Text"));
    // A width below zero also gives an empty bitmap.
    EXPECT_EQ(legend.CreateBitmap(result, -1, "mm", Point(), 0)->Width(), 0);

    // A sample that the style does not draw.
    Legend samples(framework, 0);
    samples.AddMapObjectLine(MapObjectType::KLine, String("railway"), FeatureInfo(), String(), String("railway"));
    EXPECT_EQ(samples.CreateBitmap(result, 40, "mm", Point(), 0)->Width(), 0);
    EXPECT_EQ(result, KErrorNone);
    // Drawing marks a sample the style does not draw as not visible, and a legend of such lines
    // alone draws nothing.
    EXPECT_FALSE(samples.Lines()[0].visible);

    // A turn line before any route, and a legend whose view is gone.
    Legend turns(framework, 0);
    turns.AddTurnLine(false);
    EXPECT_EQ(turns.CreateBitmap(result, 40, "mm", Point(), 0)->Width(), 0);
    // Dropping the framework's map leaves the legend with no view, and it must still return an
    // empty bitmap without an error.
    framework.SharedMap().reset();
    EXPECT_EQ(legend.CreateBitmap(result, 40, "mm", Point(), 0)->Width(), 0);
    EXPECT_EQ(result, KErrorNone);
    }

TEST(Legend, DrawsTextInItsBox)
    {
    ExplainedFramework framework;
    Legend legend(framework, Legend::KTitle | Legend::KScaleText);
    legend.SetBackgroundColor(0xFFFFFFFF);
    Result result = 99;
    const std::unique_ptr<Bitmap> bitmap = legend.CreateBitmap(result, 40, "mm", Point(), 0);
    ASSERT_EQ(result, KErrorNone);
    KeepImage(*bitmap, "legend_title");
    // The width is the requested 40 mm in pixels; the height is one line plus a margin above and
    // below.
    EXPECT_EQ(bitmap->Width(), legend.Pixels(40, "mm"));
    EXPECT_EQ(bitmap->Height(), legend.Lines()[0].lineHeight + 2 * legend.MarginWidth());
    // Opaque white inside the border, a transparent corner outside its rounding, grey border, dark text.
    EXPECT_EQ(PixelAt(*bitmap, 20, 20), Color(0xFFFFFFFF));
    // The pixel at the corner lies outside the rounded border, so it stays transparent.
    EXPECT_EQ(PixelAt(*bitmap, 0, 0).Alpha(), 0);
    EXPECT_TRUE(HasColour(*bitmap, Rect(0, 20, 3, 30), 0xFFAAAAAA));
    EXPECT_TRUE(HasColour(*bitmap, Rect(16, 16, bitmap->Width() - 16, bitmap->Height() - 16), 0xFF5A5A5A));

    // The legend's pseudo-layer in a colour scheme darkens the box in night mode.
    framework.Map().SetNightMode(true);
    const std::unique_ptr<Bitmap> night = legend.CreateBitmap(result, 40, "mm", Point(), 0);
    KeepImage(*night, "legend_title_night");
    EXPECT_NE(PixelAt(*night, 20, 20), Color(0xFFFFFFFF));
    EXPECT_EQ(legend.BackgroundColor(), Color(0xFFFFFFFF));
    }

TEST(Legend, DrawsAScaleBar)
    {
    for (const bool metric: { true, false })
        {
        ExplainedFramework framework(144, metric);
        // With KTransparentScaleBar no box is drawn around the bar.
        Legend legend(framework, Legend::KTransparentScaleBar | Legend::KScaleBar);
        Result result = 99;
        const std::unique_ptr<Bitmap> bitmap = legend.CreateBitmap(result, 40, "mm", Point(100, 500), 0);
        ASSERT_EQ(result, KErrorNone);
        KeepImage(*bitmap, metric ? "scale_bar_metric" : "scale_bar_imperial");
        ASSERT_GT(bitmap->Width(), 0);
        // No box: the corners are clear; the bar is drawn in the diagram colour.
        EXPECT_EQ(PixelAt(*bitmap, 0, 0).Alpha(), 0);
        EXPECT_TRUE(HasColour(*bitmap, Rect(0, 0, bitmap->Width(), bitmap->Height()), 0xFF555555));
        }
    }

TEST(Legend, SamplesAreInsertedIntoItsFramework)
    {
    ExplainedFramework framework;
    Legend legend(framework, 0);
    legend.AddMapObjectLine(MapObjectType::KLine, String("road/major"), FeatureInfo(FeatureType(0)), String(), String("motorway"));
    legend.AddMapObjectLine(MapObjectType::KPolygon, String("land/minor"), FeatureInfo(), String(), String("park"));
    legend.AddMapObjectLine(MapObjectType::KLine, String("railway"), FeatureInfo(), String(), String("railway"));
    Result result = 99;
    const std::unique_ptr<Bitmap> bitmap = legend.CreateBitmap(result, 50, "mm", Point(), 0);
    ASSERT_EQ(result, KErrorNone);
    KeepImage(*bitmap, "legend_samples");
    // Drawing sets visible on each sample line: the motorway is drawn and the railway, with no
    // layer in the sheet, is not.
    EXPECT_TRUE(legend.Lines()[0].visible);
    EXPECT_FALSE(legend.Lines()[2].visible);
    // Only the two visible samples take rows, so the height is two rows and two margins.
    EXPECT_EQ(bitmap->Height(), 2 * legend.MinLineHeight() + 2 * legend.MarginWidth());
    const ViewState samples = legend.LegendFramework().ViewState();
    // The legend framework's view covers just the sample column, one row tall for each visible
    // sample.
    EXPECT_EQ(samples.height, 2 * legend.MinLineHeight());
    EXPECT_LT(samples.width, bitmap->Width() - 2 * legend.MarginWidth());
    // The drawing before is replaced, not added to.
    legend.CreateBitmap(result, 50, "mm", Point(), 0);
    // The legend framework has two maps, and the samples are in the second, an in-memory one.
    const std::shared_ptr<CMapDataBaseArray> maps = legend.LegendFramework().MapDataBaseArray();
    ASSERT_EQ(maps->size(), 2u);
    // The second drawing left two objects, not four, so the first drawing's objects were taken out
    // first.
    EXPECT_EQ(dynamic_cast<CMemoryMapDataBase&>(*maps->at(1)).MapObjectCount(), 2u);
    }

TEST(Legend, SamplesAreDrawnBesideTheirNamesInTheColoursOfTheStyle)
    {
    ExplainedFramework framework;
    Legend legend(framework, 0);
    legend.AddMapObjectLine(MapObjectType::KLine, String("road/major"), FeatureInfo(FeatureType(0)), String(), String("motorway"));
    legend.AddMapObjectLine(MapObjectType::KPolygon, String("land/minor"), FeatureInfo(), String(), String("park"));
    Result result = 99;
    const std::unique_ptr<Bitmap> bitmap = legend.CreateBitmap(result, 50, "mm", Point(), 0);
    ASSERT_EQ(result, KErrorNone);
    KeepImage(*bitmap, "legend_samples_drawn");

    // Rows of 28 pixels below a margin of 16: their middles are 30 and 58. The samples fill the
    // width right of the names' column.
    const int margin = legend.MarginWidth();
    const int sampleWidth = legend.LegendFramework().ViewState().width;
    // The sample column stands at the right, inside the right margin.
    const int samplesLeft = bitmap->Width() - margin - sampleWidth;
    ASSERT_GT(sampleWidth, 40);
    // The Color integers list the channels in the reverse order of the sheet's hex, so this is the
    // sheet's #e07010; the park's #80c080 reads the same either way.
    const Color road(0xFF1070E0);
    const Color park(0xFF80C080);
    // Points near both ends and in the middle show that the samples fill the column's width.
    for (const int x: { samplesLeft + 2, samplesLeft + sampleWidth / 2, samplesLeft + sampleWidth - 3 })
        {
        EXPECT_EQ(PixelAt(*bitmap, x, 30), road) << x;
        EXPECT_EQ(PixelAt(*bitmap, x, 58), park) << x;
        }
    // The road's black border, and nothing of the road in the rows above and below it or under the names.
    EXPECT_TRUE(HasColour(*bitmap, Rect(samplesLeft, 24, samplesLeft + 10, 36), 0xFF000000));
    EXPECT_FALSE(HasColour(*bitmap, Rect(samplesLeft, margin, bitmap->Width() - margin, 24), road));
    EXPECT_FALSE(HasColour(*bitmap, Rect(margin, margin, samplesLeft - 1, bitmap->Height() - margin), road));
    EXPECT_FALSE(HasColour(*bitmap, Rect(margin, margin, samplesLeft - 1, bitmap->Height() - margin), park));

    // A copy draws the same samples with a framework of its own.
    Legend copy(legend);
    const std::unique_ptr<Bitmap> copied = copy.CreateBitmap(result, 50, "mm", Point(), 0);
    ASSERT_EQ(result, KErrorNone);
    EXPECT_EQ(PixelAt(*copied, samplesLeft + sampleWidth / 2, 30), road);
    EXPECT_EQ(PixelAt(*copied, samplesLeft + sampleWidth / 2, 58), park);

    // The samples take on night mode's colours as the map does.
    framework.Map().SetNightMode(true);
    const std::unique_ptr<Bitmap> night = legend.CreateBitmap(result, 50, "mm", Point(), 0);
    KeepImage(*night, "legend_samples_night");
    const Color nightRoad = PixelAt(*night, samplesLeft + sampleWidth / 2, 30);
    const Color nightPark = PixelAt(*night, samplesLeft + sampleWidth / 2, 58);
    EXPECT_EQ(nightRoad.Alpha(), 255);
    EXPECT_NE(nightRoad, road);
    EXPECT_EQ(nightPark.Alpha(), 255);
    // The night park must be darker, its channels summing to less than the day colour's.
    EXPECT_LT(nightPark.Red() + nightPark.Green() + nightPark.Blue(), park.Red() + park.Green() + park.Blue());
    }

TEST(Legend, PolygonSamplesTurnedIntoSquares)
    {
    // At 2 pixels a point in a row of 28 pixels: half side (14 - 2) / (sin 45° + cos 45°) ≈ 8.49, a
    // square standing on a corner that reaches 12 pixels from its middle along the axes.
    ExplainedFramework framework;
    Legend legend(framework, 0);
    legend.SetPolygonRotation(45);
    legend.AddMapObjectLine(MapObjectType::KPolygon, String("land/minor"), FeatureInfo(), String(), String("park"));
    Result result = 99;
    const std::unique_ptr<Bitmap> bitmap = legend.CreateBitmap(result, 50, "mm", Point(), 0);
    ASSERT_EQ(result, KErrorNone);
    KeepImage(*bitmap, "legend_square_sample");
    const int sampleWidth = legend.LegendFramework().ViewState().width;
    // The middle of the sample column, and below the middle of the first row, 14 pixels under the
    // top margin.
    const int cx = bitmap->Width() - legend.MarginWidth() - sampleWidth + sampleWidth / 2;
    const int cy = legend.MarginWidth() + 14;
    const Color park(0xFF80C080);
    for (const Point& inside: { Point(cx, cy), Point(cx + 10, cy), Point(cx - 10, cy), Point(cx, cy + 10), Point(cx, cy - 10),
                                Point(cx + 5, cy + 5) })
        EXPECT_EQ(PixelAt(*bitmap, inside.x, inside.y), park) << inside.x - cx << " " << inside.y - cy;
    // The corners of a square that was not turned, and beyond the corners of the turned one.
    for (const Point& outside: { Point(cx + 8, cy + 8), Point(cx - 8, cy - 8), Point(cx + 14, cy), Point(cx, cy - 14) })
        EXPECT_NE(PixelAt(*bitmap, outside.x, outside.y), park) << outside.x - cx << " " << outside.y - cy;
    }

TEST(Legend, TurnPanelShowsTheInstructionsAndKeepsThemWhenTheRouteGoes)
    {
    ExplainedFramework framework;
    Legend legend(framework, Legend::KTurnPanel);
    legend.AddTurnLine(false);
    Result result = 99;
    // Before any route the turn line has nothing to show, so the bitmap is empty.
    EXPECT_EQ(legend.CreateBitmap(result, 50, "mm", Point(), 0)->Width(), 0);

    legend.OnRoute(std::make_shared<Route>(RouteProfile(RouteProfileType::KCar), nullptr));
    legend.OnState(NavigationState::KOnRoute);
    NavigatorTurn turn;
    turn.instructions = String("Turn left into High Street");
    legend.OnTurn(turn, nullptr, nullptr, 1500, 200);
    const std::unique_ptr<Bitmap> panel = legend.CreateBitmap(result, 50, "mm", Point(), 0);
    ASSERT_EQ(result, KErrorNone);
    KeepImage(*panel, "turn_panel");
    // The distance and time come from OnTurn: 1500 m is 1.5 kilometres and 200 seconds is 3
    // minutes 20 seconds.
    EXPECT_EQ(legend.Lines()[0].text.CreateUtf8String(), "Turn left into High Street\n[1.5 kilometres, 3 minutes 20 seconds]");
    EXPECT_EQ(panel->Width(), legend.Pixels(50, "mm"));
    // The route's colour comes from the main style's "route" layer.
    EXPECT_EQ(legend.RouteColor(), Color(0xFFFF5030));
    EXPECT_TRUE(HasColour(*panel, Rect(0, 0, panel->Width(), panel->Height()), 0xFF555555));
    // The junction diagram of the first turn stands before the text, in the route's colour, while
    // the route is followed: at 144 dpi a picture of 21 points, 42 pixels.
    const Rect diagram(legend.MarginWidth(), 0, legend.MarginWidth() + 42, panel->Height());
    EXPECT_TRUE(HasColour(*panel, diagram, legend.RouteColor()));
    EXPECT_FALSE(HasColour(*panel, Rect(diagram.max.x, 0, panel->Width(), panel->Height()), legend.RouteColor()));
    legend.OnState(NavigationState::KOffRoute);
    const std::unique_ptr<Bitmap> offRoute = legend.CreateBitmap(result, 50, "mm", Point(), 0);
    // Off the route no diagram is drawn, so the route's colour is gone from the panel.
    EXPECT_FALSE(HasColour(*offRoute, Rect(0, 0, offRoute->Width(), offRoute->Height()), legend.RouteColor()));
    legend.OnState(NavigationState::KOnRoute);

    // The application's own text wins while it is set.
    legend.SetTurnInstruction(String("Follow the diversion"));
    legend.CreateBitmap(result, 50, "mm", Point(), 0);
    // The line's text is set from the application's instruction at drawing time.
    EXPECT_EQ(legend.Lines()[0].text, String("Follow the diversion"));
    legend.SetTurnInstruction(String());

    legend.OnRoute(nullptr);
    const std::unique_ptr<Bitmap> kept = legend.CreateBitmap(result, 50, "mm", Point(), 0);
    EXPECT_GT(kept->Height(), 0);
    // After the route is dropped the panel still draws, and the text of the last drawing is kept
    // though the instruction was cleared.
    EXPECT_EQ(legend.Lines()[0].text, String("Follow the diversion"));
    }
