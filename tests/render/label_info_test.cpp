// Label information: the text of a label from its object and style, its forms and measures, and
// its layout in text boxes.
#include "render/label_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "graphics/context/color_bitmap_context.h"
#include "graphics/icons/icon.h"
#include "graphics/icons/icon_test_support.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "graphics/text/text_box.h"
#include "label_test_support.h"
#include "mapdata/map_object.h"
#include "paint_test_support.h"
#include "render/label_graphics.h"
#include "style/label_style.h"
#include "style/object_style.h"
#include "support/allocation_watch.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** Layer 0 labels roads, in upper case with a colour attribute; layer 1 labels nothing. */
const char KSheet[] =
    "<HalvorineStyleSheet>"
    "<layer name='road'><line width='2' fill='grey'/><label font-size='12' colorAttrib='colour'/></layer>"
    "<layer name='poi'><shape fill='red'/></layer>"
    "</HalvorineStyleSheet>";

std::unique_ptr<CBasicMapObject> Road(const char* aLabel)
    {
    return NewObject(MapObjectType::KLine, "road", 1, { { 0, 0 }, { 6400, 0 } }, aLabel);
    }

std::unique_ptr<CBasicMapObject> Road(const std::u16string& aLabel)
    {
    auto road = Road("");
    road->SetLabel(String(aLabel.data(), unsigned(aLabel.size())));
    return road;
    }

std::shared_ptr<CIcon> Square()
    {
    return std::make_shared<CPathIcon>(String("M0 0 L1 0 L1 1 L0 1 Z"), 8, Paint { Color(0xFF0000FF), nullptr }, Paint(), 0, false);
    }

struct TInfoFixture: TLabelFixture
    {
    TInfoFixture(): TLabelFixture(KSheet), road(ObjectStyle(0)), label(road.label) { }

    /** Sets the info from the road style and this label style. */
    void Set(const MapObject& aObject)
        {
        info.Set(*map, &road, &label, road.line, aObject);
        }

    /** The box CTextBox::New makes for the text with the info's parameters but the wrap length and mode given. */
    std::unique_ptr<CTextBox> Box(const MString& aText, int32_t aWrap, TLineBreakMode aMode, const TextBoxStyle& aStyle = TextBoxStyle())
        {
        TTextBoxParam param = info.textParam;
        param.maxLength = aWrap;
        return CTextBox::New(engine, label.font, param, aStyle, aText, aMode);
        }

    TObjectStyle road;
    TLabelStyle label;
    CLabelInfo info;
    };

} // namespace

TEST(CLabelInfo, ANewInfoIsEmptyWithPlainTextParameters)
    {
    const CLabelInfo info;
    EXPECT_TRUE(info.isEmpty);
    EXPECT_EQ(info.color, Color(0xFF000000));
    EXPECT_EQ(info.textParam.maxLength, INT32_MAX);
    EXPECT_EQ(info.textParam.path, nullptr);
    EXPECT_EQ(info.textParam.maxTurn, 0.5);
    EXPECT_EQ(info.textParam.maxStretch, 4);
    EXPECT_EQ(info.textParam.flags, 0);
    EXPECT_TRUE(info.allowOtherLabels);
    EXPECT_EQ(info.font.Description().instance.size, 12);
    }

TEST(CLabelInfo, SetMakesTheTextFromTheObject)
    {
    TInfoFixture f;
    f.label.textCase = int32_t(LetterCase::KUpper);
    f.Set(*Road("High Road"));
    EXPECT_FALSE(f.info.isEmpty);
    EXPECT_EQ(f.info.labelText, String("High Road"));
    EXPECT_EQ(f.info.casedText, String("HIGH ROAD"));
    EXPECT_EQ(f.info.displayText, String("HIGH ROAD"));
    EXPECT_EQ(f.info.format, 0u);
    EXPECT_EQ(f.info.textBox, nullptr);
    EXPECT_GT(f.info.width, 40);
    EXPECT_GT(f.info.aboveAnchor, 0);
    EXPECT_EQ(f.info.style, f.style);
    EXPECT_EQ(f.info.labelStyle, &f.label);
    EXPECT_EQ(f.info.lineStyle, &f.road.line);
    EXPECT_EQ(f.info.icon, nullptr);

    // An object without text leaves nothing to place.
    f.Set(*Road(""));
    EXPECT_TRUE(f.info.isEmpty);
    EXPECT_EQ(f.info.displayText.Length(), 0u);
    EXPECT_EQ(f.info.width, 0);
    }

TEST(CLabelInfo, ADisabledLabelKeepsTheIcon)
    {
    TInfoFixture f;
    f.label.enable = false;
    f.Set(*Road("Sign"));
    EXPECT_TRUE(f.info.isEmpty);

    f.road.icon = Square();
    f.Set(*Road("Sign"));
    EXPECT_FALSE(f.info.isEmpty);
    EXPECT_EQ(f.info.labelText.Length(), 0u);
    EXPECT_EQ(f.info.icon, f.road.icon);

    // A symbol that counts as a label keeps an info without text too.
    f.road.icon = nullptr;
    f.road.line.symbol = Square();
    f.road.line.symbolFlags = TLineStyle::KSymbolIsLabel;
    f.Set(*Road("Sign"));
    EXPECT_FALSE(f.info.isEmpty);
    // Without a label style there is nothing at all.
    f.info.Set(*f.map, &f.road, nullptr, f.road.line, *Road("Sign"));
    EXPECT_TRUE(f.info.isEmpty);
    }

TEST(CLabelInfo, TheColourAttributeIsANumberOrAColour)
    {
    TInfoFixture f;
    struct Case { const char* value; Color color; };
    const Case cases[] =
        {
        { "255", Color(0x000000FF) },
        { "4278190335", Color(0xFF0000FF) },
        { "red", Color(String("red")) },
        { "#00ff00", Color(0xFF00FF00) },
        { "", f.label.color },
        };
    for (const Case& c: cases)
        {
        auto road = Road("Coloured");
        road->WritableStringAttributes()->SetAttribute(String("colour"), String(c.value));
        f.Set(*road);
        EXPECT_EQ(f.info.color, c.color) << c.value;
        }
    }

TEST(CLabelInfo, LineBreaksPutTheTextInABoxAtOnce)
    {
    TInfoFixture f;
    f.Set(*Road(u"Upper\nLower"));
    EXPECT_TRUE(f.info.hasLineBreaks);
    EXPECT_EQ(f.info.format, CLabelInfo::KInTextBox);
    ASSERT_TRUE(f.info.textBox);
    EXPECT_EQ(f.info.textBox->LineCount(), 2);
    EXPECT_EQ(f.info.width, f.info.textBox->Width());
    EXPECT_EQ(f.info.aboveAnchor + f.info.belowAnchor, f.info.textBox->Height());
    // With line breaks the wrap length is the style's wrap width, none here, broken at the nearest opportunity.
    const std::unique_ptr<CTextBox> expected = f.Box(String(u"Upper\nLower"), INT32_MAX, TLineBreakMode::KNearest);
    EXPECT_EQ(f.info.textBox->Width(), expected->Width());
    }

TEST(CLabelInfo, WrapLengthAndModeFollowTheStyle)
    {
    const String text("Alpha Bravo Charlie Delta Echo Foxtrot Golf");
    struct Case { double wrapWidth; int32_t wrapLines; bool half; TLineBreakMode mode; };
    const Case cases[] =
        {
        { 0, 2, true, TLineBreakMode::KAfter },        // about half the length, to make two lines
        { 60, 2, true, TLineBreakMode::KAfter },       // half the length when that is more
        { 120, 3, false, TLineBreakMode::KNearest },   // the wrap width
        { 0, 3, true, TLineBreakMode::KAfter },
        };
    for (const Case& c: cases)
        {
        TInfoFixture f;
        f.label.wrapWidth = c.wrapWidth;
        f.label.wrapLines = c.wrapLines;
        f.Set(*Road("Alpha Bravo Charlie Delta Echo Foxtrot Golf"));
        const double width = f.info.width;
        ASSERT_GT(width, 200);
        f.info.Reformat(f.engine, CLabelInfo::KInTextBox);
        ASSERT_TRUE(f.info.textBox);
        const int32_t wrap = c.half ? int32_t(std::ceil(std::max(c.wrapWidth, width / 2))) : int32_t(std::ceil(c.wrapWidth));
        const std::unique_ptr<CTextBox> expected = f.Box(text, wrap, c.mode);
        EXPECT_EQ(f.info.textBox->LineCount(), expected->LineCount()) << c.wrapWidth << " " << c.wrapLines;
        EXPECT_EQ(f.info.textBox->Width(), expected->Width()) << c.wrapWidth << " " << c.wrapLines;
        EXPECT_GE(f.info.textBox->LineCount(), 2);
        // The maximum length is back to none after the box is made.
        EXPECT_EQ(f.info.textParam.maxLength, INT32_MAX);
        }
    }

TEST(CLabelInfo, ReformatAbbreviatesAndSkipsTheFormInPlace)
    {
    TInfoFixture f;
    f.engine->AddAbbreviation(String("Street"), String("St"), AbbreviationType::KAnywhere);
    f.Set(*Road("Station Street"));
    const double full = f.info.width;
    f.info.Reformat(f.engine, CLabelInfo::KAbbreviated);
    EXPECT_EQ(f.info.displayText, String("Station St"));
    EXPECT_EQ(f.info.format, CLabelInfo::KAbbreviated);
    EXPECT_LT(f.info.width, full);

    f.info.Reformat(f.engine, CLabelInfo::KAbbreviated | CLabelInfo::KInTextBox);
    ASSERT_TRUE(f.info.textBox);
    EXPECT_EQ(f.info.format, CLabelInfo::KAbbreviated | CLabelInfo::KInTextBox);
    // Asking again for the form in place rebuilds nothing: a changed cased text is not taken up.
    f.info.casedText = String("Other Text");
    f.info.Reformat(f.engine, CLabelInfo::KAbbreviated | CLabelInfo::KInTextBox);
    EXPECT_EQ(f.info.displayText, String("Station St"));
    f.info.Reformat(f.engine, 0);
    EXPECT_EQ(f.info.displayText, String("Other Text"));
    EXPECT_EQ(f.info.textBox, nullptr);
    }

TEST(CLabelInfo, ABoxStyleThatEnclosesTheWholeTextStylesTheBox)
    {
    TInfoFixture f;
    TextBoxStyle framed;
    framed.padding = 5;
    framed.backgroundColor = Color(0xFFFFFFFF);
    f.style->textBoxStyles.push_back(framed);

    // A single line with inline codes goes into a box wrapped at half its width, the codes passed over in the measure.
    f.Set(*Road("Ring"));
    const int32_t wrap = int32_t(std::ceil(f.info.width / 2));
    f.Set(*Road(u"\uF400Ring\uF7FF"));
    ASSERT_TRUE(f.info.textBox);
    EXPECT_EQ(f.info.textBox->Width(), f.Box(String("Ring"), wrap, TLineBreakMode::KAfter, framed)->Width());
    EXPECT_GT(f.info.textBox->Width(), f.Box(String("Ring"), wrap, TLineBreakMode::KAfter)->Width());

    // Two boxes side by side: the first opening code is closed before the end, so the outer box is plain.
    const std::u16string two = u"\uF400Ri\uF7FF\uF400ng\uF7FF";
    const String twoText(two.data(), unsigned(two.size()));
    f.Set(*Road(two));
    ASSERT_TRUE(f.info.textBox);
    EXPECT_EQ(f.info.textBox->Width(), f.Box(twoText, wrap, TLineBreakMode::KAfter)->Width());
    }

TEST(CLabelInfo, TheUpVectorGivesALongStraightBaseline)
    {
    TInfoFixture f;
    f.info.SetLabelUpVector(Point2<double>(0, 1));
    EXPECT_TRUE(f.info.upVectorPath.Lines().empty());
    f.Set(*Road("Turned"));
    EXPECT_EQ(f.info.textParam.path, nullptr);

    f.info.SetLabelUpVector(Point2<double>(1, 0));
    ASSERT_EQ(f.info.upVectorPath.Lines().size(), 1u);
    EXPECT_EQ(f.info.upVectorPath.Lines()[0].start, Point2<double>(0, 0));
    EXPECT_EQ(f.info.upVectorPath.Lines()[0].end, Point2<double>(0, 1e6));
    f.Set(*Road("Turned"));
    EXPECT_EQ(f.info.textParam.path, &f.info.upVectorPath);
    // The measure is that of straight text.
    const double turned = f.info.width;
    f.info.SetLabelUpVector(Point2<double>(0, 1));
    f.Set(*Road("Turned"));
    EXPECT_EQ(f.info.width, turned);
    }

TEST(CLabelInfo, LayingATextOutPutsItNowhereOnTheHeap)
    {
    TInfoFixture f;
    std::string text;
    while (text.size() < 1000)
        text += "Long Name ";
    const auto road = Road(text.c_str());
    f.label.textCase = int32_t(LetterCase::KUpper);
    f.Set(*road);
    ASSERT_EQ(f.info.labelText.Length(), 1000u);
    // A text of 1000 units would take 2000 bytes on the heap: casing, shaping and measuring it
    // again, in the buffers of the info, takes none of that size.
    EXPECT_LT(LargestAllocationOf([&] {
        f.info.casedText = f.info.labelText;
        f.info.casedText.SetCase(LetterCase::KUpper, &f.engine->LetterCaseWords());
        f.info.width = 0;
        f.info.Reformat(f.engine, 0);
        }), 2000u);
    EXPECT_GT(f.info.width, 1000);
    // Texts beyond the buffers are cut there.
    text += text;
    f.Set(*Road(text.c_str()));
    EXPECT_EQ(f.info.labelText.Length(), 1024u);
    EXPECT_EQ(f.info.displayText.Length(), 1024u);
    }

namespace {

/** The label bitmap and trial context over it, as a view's label graphics are. */
struct TLabelSurface
    {
    explicit TLabelSurface(const std::shared_ptr<CEngine>& aEngine): graphics(aEngine, 400, 300) { }

    /** Trial-draws the info at the anchor, as placement does, and returns the log start. */
    int Trial(CLabelInfo& aInfo, const Point& aAnchor, Rect& aBounds)
        {
        const int start = graphics.LabelGc().Engine()->GlyphLogIndex();
        EXPECT_EQ(aInfo.DrawText(graphics.TestLabelGc(), aAnchor, aBounds), KErrorNone);
        return start;
        }

    C32BitColorBitmapGraphicsContext& Label() { return graphics.LabelGc(); }
    /** Pixels with ink outside the rectangle. */
    unsigned InkOutside(const Rect& aRect)
        {
        unsigned count = 0;
        const Bitmap& bitmap = *Label().Bitmap();
        for (int y = 0; y < bitmap.Height(); y++)
            for (int x = 0; x < bitmap.Width(); x++)
                count += (Rgba(bitmap, x, y) & 0xFF) && !aRect.Contains(Point(x, y));
        return count;
        }

    MapLabelGraphics graphics;
    };

} // namespace

TEST(CLabelInfo, AnAcceptedLabelIsDrawnFromTheGlyphsItsTrialLogged)
    {
    TInfoFixture f;
    // The trial's eight glyphs go into the log's last five entries and its first three.
    C32BitColorBitmapGraphicsContext scratch(f.engine, 50, 50);
    while (f.engine->GlyphLogIndex() != 1020)
        {
        TextMetrics metrics;
        f.info.font = Font(f.engine, f.label.font);
        f.info.font.DrawText(&scratch, String("x"), Point2<double>(10, 10), TextParam(), metrics);
        }
    f.Set(*Road("ABCDEFGH"));
    TLabelSurface surface(f.engine);
    Rect bounds;
    const int start = surface.Trial(f.info, Point(100, 100), bounds);
    EXPECT_EQ(start, 1020);
    EXPECT_EQ(f.engine->GlyphLogIndex(), 3);
    EXPECT_EQ(f.info.FinishDrawingLabel(surface.Label(), Point(100, 100), bounds, start), KErrorNone);

    // The same as the text drawn straight away.
    C32BitColorBitmapGraphicsContext direct(f.engine, 400, 300);
    direct.SetColor(f.info.color);
    TextMetrics metrics;
    f.info.font.DrawText(&direct, f.info.displayText, Point2<double>(100, 100), f.info.textParam, metrics);
    EXPECT_EQ(Pixels(*surface.Label().Bitmap()), Pixels(*direct.Bitmap()));
    EXPECT_EQ(surface.InkOutside(bounds), 0u);
    }

TEST(CLabelInfo, ABoxedLabelGoesToTheLabelHandlerInOneImageWithItsText)
    {
    TInfoFixture f;
    f.label.glow = Color(0xFFFFFFFF);
    f.label.glowWidth = 2;
    TextBoxStyle framed;
    framed.padding = 3;
    framed.backgroundColor = Color(0xFF00FFFF);
    f.style->textBoxStyles.push_back(framed);
    f.Set(*Road(u"\uF400Boxed\nLabel\uF7FF"));
    ASSERT_TRUE(f.info.textBox);

    TLabelSurface surface(f.engine);
    RecordingLabelHandler handler;
    surface.Label().SetLabelHandler(&handler);
    Rect bounds;
    const int start = surface.Trial(f.info, Point(200, 150), bounds);
    EXPECT_EQ(f.info.FinishDrawingLabel(surface.Label(), Point(200, 150), bounds, start), KErrorNone);
    EXPECT_EQ(surface.Label().LabelHandler(), &handler);

    // One image, the box with its text and room for the glow, and nothing but the label's own
    // ink in the label bitmap: the glyphs laid out again for the image are not replayed.
    ASSERT_EQ(handler.bitmaps.size(), 1u);
    const Rect image(handler.places[0], Point(handler.places[0].x + handler.bitmaps[0].Width(), handler.places[0].y + handler.bitmaps[0].Height()));
    EXPECT_EQ(image, Rect(bounds.min.x - 2, bounds.min.y - 2, bounds.max.x + 2, bounds.max.y + 2));
    EXPECT_EQ(surface.InkOutside(bounds), 0u);
    unsigned dark = 0;
    for (uint32_t pixel: Pixels(handler.bitmaps[0]))
        dark += (pixel & 0xFF) == 0xFF && (pixel >> 8) < 0x404040;
    EXPECT_GT(dark, 20u);
    }

TEST(CLabelInfo, ATriangleIsDrawnWithItsLabel)
    {
    TInfoFixture f;
    f.label.triangleColor = Color(0xFF0000FF);
    f.Set(*Road("Pointed"));
    f.info.triangle.m_points[0] = OutlinePoint(64 * 60, 64 * 100);
    f.info.triangle.m_points[1] = OutlinePoint(64 * 90, 64 * 90);
    f.info.triangle.m_points[2] = OutlinePoint(64 * 90, 64 * 110);
    f.info.hasTriangle = true;

    for (const bool handled: { false, true })
        {
        TLabelSurface surface(f.engine);
        RecordingLabelHandler handler;
        if (handled)
            surface.Label().SetLabelHandler(&handler);
        Rect bounds;
        const int start = surface.Trial(f.info, Point(100, 100), bounds);
        EXPECT_EQ(f.info.FinishDrawingLabel(surface.Label(), Point(100, 100), bounds, start), KErrorNone);
        // In the label bitmap in its colour, either way.
        EXPECT_EQ(Rgba(*surface.Label().Bitmap(), 85, 100), 0xFF0000FFu) << handled;
        if (handled)
            {
            // The text and the triangle each in an image of its own: the text is not lost.
            ASSERT_EQ(handler.bitmaps.size(), 2u);
            EXPECT_GE(handler.places[0].x, 100 - 2);
            EXPECT_EQ(handler.places[1], Point(60, 90));
            EXPECT_EQ(Rgba(handler.bitmaps[1], 25, 10), 0xFF0000FFu);
            }
        }
    }
