#include "graphics/text/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/bidi.h"
#include "core/string.h"
#include "geometry/flat_path.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/default_font.h"
#include "graphics/text/engine.h"
#include "graphics/text/font_support.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** An engine with the built-in font alone, or with the built-in font and another. */
std::shared_ptr<CEngine> EngineWith(const std::string& path = std::string())
    {
    auto engine = NewFontEngine();
    engine->LoadTypefaceResource(KDefaultFont, KDefaultFontSize, false);
    if (!path.empty())
        engine->LoadTypefaceResource(String(path));
    return engine;
    }

FontSpec SizedRequest(double size, const char* family = "")
    {
    FontSpec request;
    request.instance.SetToSize(size);
    request.family = String(family);
    return request;
    }

/** The advance of one code unit in pixels, from a measurement of it alone. */
double AdvanceOf(Font& font, char16_t code)
    {
    TextMetrics metrics;
    EXPECT_EQ(font.DrawText(nullptr, Text(&code, 1), Point2<double>(), TextParam(), metrics), KErrorNone);
    return metrics.totalLength;
    }

/** The bitmap a font's typeface renders for a code at an instance, at a whole-pixel origin. */
std::shared_ptr<Bitmap> RenderedAlone(Font& font, const std::shared_ptr<CTypeface>& typeface, char16_t code, const TypefaceInstance& instance)
    {
    TGlyphKey key;
    key.code = code;
    key.typeface = typeface;
    const auto glyph = font.Glyph(key);
    glyph->Draw(nullptr, instance, 0, 0, nullptr);
    return glyph->GlyphBitmap() ? std::make_shared<Bitmap>(*glyph->GlyphBitmap()) : nullptr;
    }

CFlatPath PolylinePath(std::initializer_list<Point2<double>> points)
    {
    CFlatPath path;
    const Point2<double>* previous = nullptr;
    for (const Point2<double>& p: points)
        {
        if (previous)
            path.AppendLine(LineFP(*previous, p));
        previous = &p;
        }
    return path;
    }

/** Visual-order, shaped text for display, as text boxes make it. */
String ForDisplay(const char16_t* logical)
    {
    String text(logical);
    BidiEngine bidi;
    unsigned length = 0;
    bidi.Order(text.WritableText(), text.Length(), length, BidiParDir::KAutoLeftToRight, true, nullptr);
    text.ResizeBuffer(length);
    return text;
    }

} // namespace

TEST(Font, CanDrawTextOfItsTypefacesAndPassesOverInvisibleCharacters)
    {
    auto engine = EngineWith();
    Font font(engine, FontSpec());
    struct Case { const char16_t* text; bool want; };
    const Case latin[] =
        {
        { u"", true },
        { u"Caf\u00E9 au lait", true },
        { u"a\tb\u200Bc\u200D", true },     // controls and zero-width characters are passed over
        { u"a\u00ADb", true },              // the soft hyphen: a format character the font has not
        { u"a\u0524b", true },              // unassigned in the engine's character tables
        { u"a\uF123b\uF800", true },        // codes of label text
        { u"a\u0410", false },              // Cyrillic A: assigned, and in no typeface
        { u"\u20AC", false },               // the euro sign is not Latin-1
        { u"\uFFFD", true },
        };
    for (const auto& c: latin)
        EXPECT_EQ(font.CanDrawText(Text(c.text)), c.want) << String(c.text).CreateUtf8String();

    // A second font serves the characters the first lacks, by their script.
    auto wider = EngineWith(KDejaVuSans);
    Font fallback(wider, FontSpec());
    EXPECT_EQ(fallback.MainTypeface()->Name(), "Halvorine Sans Regular");
    EXPECT_TRUE(fallback.CanDrawText(Text(u"a\u0410\u20AC")));
    EXPECT_FALSE(fallback.CanDrawText(Text(u"\u4E01")));

    // Without an engine or a font there is nothing to draw with.
    Font none;
    EXPECT_EQ(ResultOf([&] { none.CanDrawText(Text(u"a")); }), KErrorNullFont);
    EXPECT_EQ(ResultOf([&] { none.CanDrawText(Text(u"")); }), KErrorNullFont);
    Font empty(std::make_shared<CEngine>(), FontSpec());
    EXPECT_EQ(ResultOf([&] { empty.CanDrawText(Text(u"a")); }), KErrorNullFont);
    TextMetrics metrics;
    EXPECT_EQ(ResultOf([&] { none.DrawText(nullptr, Text(u""), Point2<double>(), TextParam(), metrics); }), KErrorNullFont);
    EXPECT_EQ(ResultOf([&] { empty.DrawText(nullptr, Text(u"a"), Point2<double>(), TextParam(), metrics); }), KErrorNullFont);
    EXPECT_EQ(empty.DrawText(nullptr, Text(u""), Point2<double>(), TextParam(), metrics), KErrorNone);
    EXPECT_EQ(none.Size(), 0);
    EXPECT_EQ(none.Metrics().capHeight, 0);
    EXPECT_EQ(empty.Size(), 0);
    }

TEST(Font, SizeAndMetricsAtTheRequestedInstance)
    {
    auto engine = EngineWith();
    Font font(engine, SizedRequest(20));
    EXPECT_EQ(font.Size(), 20);
    const FontMetrics metrics = font.Metrics();
    // DejaVu's H is 1,493 units of 2,048 high, its x 1,120, its p 426 below the baseline.
    EXPECT_EQ(metrics.capHeight, -15);
    EXPECT_EQ(metrics.xHeight, -11);
    EXPECT_EQ(metrics.descent, 4);
    Font small(engine, SizedRequest(0.5));
    EXPECT_EQ(small.Size(), 1);
    }

TEST(Font, SpacingBetweenLettersAndWords)
    {
    auto engine = EngineWith(KDejaVuSans);
    Font font(engine, SizedRequest(16));
    const double a = AdvanceOf(font, u'a');
    const double space = AdvanceOf(font, u' ');
    const double b = AdvanceOf(font, u'b');
    EXPECT_NEAR(a, 16 * 1255 / 2048.0, 1e-5);

    TextParam param;
    param.letterSpacing = 2;
    param.wordSpacing = 3;
    TextMetrics metrics;
    EXPECT_EQ(font.DrawText(nullptr, Text(u"a b"), Point2<double>(5, 5), param, metrics), KErrorNone);
    EXPECT_NEAR(metrics.totalLength, (a + 2) + (space + 5) + b, 1e-9);
    EXPECT_NEAR(metrics.advance.x, metrics.totalLength, 1e-9);
    EXPECT_EQ(metrics.advance.y, 0);
    EXPECT_EQ(metrics.count, 3);

    // A last space gets nothing extra; letters that join get no letter spacing.
    EXPECT_EQ(font.DrawText(nullptr, Text(u"a "), Point2<double>(), param, metrics), KErrorNone);
    EXPECT_NEAR(metrics.totalLength, a + 2 + space, 1e-9);
    const double beh = AdvanceOf(font, u'\u0628');
    EXPECT_EQ(font.DrawText(nullptr, Text(u"\u0628\u0628a"), Point2<double>(), param, metrics), KErrorNone);
    EXPECT_NEAR(metrics.totalLength, 2 * beh + a, 1e-9);

    // One space: its advance and no ink.
    EXPECT_EQ(font.DrawText(nullptr, Text(u" "), Point2<double>(3, 3), param, metrics), KErrorNone);
    EXPECT_EQ(metrics.count, 1);
    EXPECT_NEAR(metrics.totalLength, space, 1e-9);
    EXPECT_TRUE(metrics.bounds.IsEmpty());
    }

TEST(Font, StopsWhereTheTextCannotGoOn)
    {
    auto engine = EngineWith();
    Font font(engine, SizedRequest(16));
    C32BitColorBitmapGraphicsContext context(engine, 100, 30);
    const double w = AdvanceOf(font, u'W');

    struct Case { const char16_t* text; int32_t maxLength; uint32_t want; int count; };
    const Case cases[] =
        {
        { u"WWW", int32_t(w) - 1, KErrorNone, 0 },          // not even the first fits: nothing drawn
        { u"WWW", int32_t(std::ceil(2 * w)), KErrorNone, 2 },
        { u"W\u200DW", INT32_MAX, KErrorNone, 2 },         // the zero-width joiner is passed over
        { u"W\xD800W", INT32_MAX, Font::KNoGlyph, 1 },     // a lone surrogate has no glyph
        { u"W\u0416W", INT32_MAX, Font::KNoGlyph, 1 },     // nor Zhe in the built-in font
        { u"W\u0378W", INT32_MAX, KErrorNone, 2 },         // an unassigned code is passed over
        };
    for (const Case& c: cases)
        {
        context.Clear();
        TextParam param;
        param.maxLength = c.maxLength;
        TextMetrics metrics;
        EXPECT_EQ(font.DrawText(&context, Text(c.text), Point2<double>(2, 20), param, metrics), c.want) << c.count;
        EXPECT_EQ(metrics.count, c.count);
        EXPECT_NEAR(metrics.totalLength, c.count * w, 1e-9);
        // What was counted is what was drawn.
        int inked = 0;
        const Bitmap& bitmap = *context.Bitmap();
        for (int x = 0; x < bitmap.Width(); x++)
            for (int y = 0; y < bitmap.Height(); y++)
                inked += bitmap.Data()[y * bitmap.RowBytes() + 4 * x] != 0 && x >= metrics.bounds.max.x;
        EXPECT_EQ(inked, 0);
        EXPECT_EQ(metrics.bounds.IsEmpty(), c.count == 0);
        }
    }

TEST(Font, FontCodesSwitchTypefaceAndColour)
    {
    const FixtureFonts& fixtures = FixtureFonts::Get();
    ASSERT_TRUE(fixtures.Ok());
    auto engine = EngineWith(fixtures.Path("styled.ttf"));
    Font main(engine, SizedRequest(16));
    FontSpec boxRequest = SizedRequest(30, "Fixture bOlD iTaLiC");
    boxRequest.color = Color(0xFF0000FF);
    const Font list[] = { Font(engine, boxRequest) };
    ASSERT_EQ(Font(list[0]).MainTypeface()->Name(), "Fixture bOlD iTaLiC");
    C32BitColorBitmapGraphicsContext context(engine, 200, 40);
    context.SetColor(Color(0xFF00FF00));

    TextParam param;
    param.fontCount = 1;
    param.fonts = list;
    TextMetrics metrics;
    const int start = engine->GlyphLogIndex();
    EXPECT_EQ(main.DrawText(&context, Text(u"A\uF000A\uF001A\uF3FFA"), Point2<double>(2.5, 30), param, metrics), KErrorNone);
    EXPECT_EQ(metrics.count, 7);
    const auto logged = LoggedSince(*engine, start);
    ASSERT_EQ(logged.size(), 4u);
    // The second A is the fixture's box, at this font's size (a font code changes the typeface and
    // the colour, not the instance): 6.4 × 9.6 pixels. It is logged in the fixture font's colour,
    // which the paint takes; after the code beyond the list the main typeface draws, logged with
    // colour 0.
    auto fullPixels = [](const std::shared_ptr<Bitmap>& bitmap)
        {
        return bitmap ? std::count(bitmap->Data(), bitmap->Data() + bitmap->ByteCount(), 255) : 0;
        };
    EXPECT_GE(fullPixels(logged[1].bitmap), 5 * 8);
    EXPECT_LE(logged[1].bitmap->Height(), 11);
    for (const size_t i: { 0, 2, 3 })
        EXPECT_LT(fullPixels(logged[i].bitmap), 20) << i;
    EXPECT_EQ(logged[0].color, Color());
    EXPECT_EQ(logged[1].color, Color(0xFF0000FF));
    EXPECT_EQ(logged[2].color, Color());
    EXPECT_EQ(logged[3].color, Color());
    EXPECT_EQ(context.Paint().color, Color(0xFF0000FF));

    // Without a font list the codes are passed over.
    EXPECT_EQ(main.DrawText(nullptr, Text(u"A\uF000B"), Point2<double>(), TextParam(), metrics), KErrorNone);
    EXPECT_EQ(metrics.count, 2);
    }

TEST(Font, LoggedGlyphsAreWhereTheyWereDrawn)
    {
    auto engine = EngineWith();
    FontSpec request = SizedRequest(13);
    request.color = Color(0xFF123456);
    Font font(engine, request);
    C32BitColorBitmapGraphicsContext context(engine, 120, 30);
    TextMetrics metrics;
    const int start = engine->GlyphLogIndex();
    ASSERT_EQ(font.DrawText(&context, Text(u"Log me"), Point2<double>(4.6, 20.3), TextParam(), metrics), KErrorNone);
    const auto logged = LoggedSince(*engine, start);
    ASSERT_EQ(logged.size(), 6u);
    Rect covered;
    for (const TLoggedGlyph& glyph: logged)
        {
        EXPECT_EQ(glyph.color, Color(0xFF123456));
        if (glyph.bitmap)
            covered.Combine(Rect(glyph.position, Point(glyph.position.x + glyph.bitmap->Width(), glyph.position.y + glyph.bitmap->Height())));
        }
    EXPECT_EQ(covered, metrics.bounds);
    // Measuring logs nothing.
    font.DrawText(nullptr, Text(u"Log me"), Point2<double>(), TextParam(), metrics);
    EXPECT_EQ(engine->GlyphLogIndex(), (start + 6) % CEngine::KGlyphLogSize);
    }

TEST(Font, DrawnTextMatchesFreeTypesGlyphs)
    {
    // A line drawn into a 32-bit context, against FreeType's own rendering of the same glyphs at
    // the same sub-pixel origins, blended as the context blends.
    auto engine = EngineWith(KVera);
    Font font(engine, SizedRequest(17, "Bitstream Vera Sans Roman"));
    ASSERT_EQ(font.MainTypeface()->Name(), "Bitstream Vera Sans Roman");
    C32BitColorBitmapGraphicsContext context(engine, 260, 40);
    const String text("Halvorine draws jolly text: 42%!");
    const Point2<double> origin(7.3, 27.6);
    TextMetrics metrics;
    ASSERT_EQ(font.DrawText(&context, text, origin, TextParam(), metrics), KErrorNone);

    FreeTypeOracle oracle(KVera);
    ASSERT_TRUE(oracle.Ok());
    FT_Face face = oracle.Face();
    FT_Set_Char_Size(face, 17 * 64, 17 * 64, 0, 0);
    std::vector<int> expected(260 * 40, 0);
    double x = origin.x;
    for (unsigned i = 0; i < text.Length(); i++)
        {
        const int64_t x64 = int64_t(std::floor(x * 64));
        const int64_t y64 = int64_t(std::floor(origin.y * 64));
        FT_Vector delta { FT_Pos(x64 & 63), -FT_Pos(y64 & 63) };
        FT_Set_Transform(face, nullptr, &delta);
        ASSERT_EQ(FT_Load_Char(face, text.Data()[i], FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
        const FT_Bitmap& b = face->glyph->bitmap;
        const int left = int(x64 >> 6) + face->glyph->bitmap_left;
        const int top = int(y64 >> 6) - face->glyph->bitmap_top;
        for (unsigned row = 0; row < b.rows; row++)
            for (unsigned column = 0; column < b.width; column++)
                {
                const int px = left + int(column);
                const int py = top + int(row);
                if (px < 0 || py < 0 || px >= 260 || py >= 40)
                    continue;
                int& d = expected[size_t(py * 260 + px)];
                const int s = b.buffer[int(row) * b.pitch + int(column)];
                d = s + ((d * (255 - s) + 255) >> 8);
                }
        x += double(face->glyph->linearHoriAdvance) / 65536;
        }
    const Bitmap& drawn = *context.Bitmap();
    int worst = 0;
    int64_t inkDrawn = 0;
    int64_t inkExpected = 0;
    for (int py = 0; py < 40; py++)
        for (int px = 0; px < 260; px++)
            {
            const int alpha = Read32BitPixel(drawn.Data() + py * drawn.RowBytes() + 4 * px).Alpha();
            const int want = expected[size_t(py * 260 + px)];
            worst = std::max(worst, std::abs(alpha - want));
            inkDrawn += alpha;
            inkExpected += want;
            }
    EXPECT_LE(worst, 72);
    EXPECT_NEAR(double(inkDrawn), double(inkExpected), 0.03 * double(inkExpected));
    EXPECT_NEAR(metrics.advance.x, x - origin.x, 1.0 / 64);
    }

TEST(Font, BaselinesShiftTheTextAndTurnWithIt)
    {
    auto engine = EngineWith();
    FontSpec request = SizedRequest(20);
    Font font(engine, request);
    const FontMetrics m = font.Metrics();
    TextMetrics alphabetic;
    ASSERT_EQ(font.DrawText(nullptr, Text(u"H"), Point2<double>(50, 50), TextParam(), alphabetic), KErrorNone);

    TextParam hanging;
    hanging.baseline = TextBaseline::KHanging;
    hanging.baselineOffset = 1;
    TextMetrics shifted;
    ASSERT_EQ(font.DrawText(nullptr, Text(u"H"), Point2<double>(50, 50), hanging, shifted), KErrorNone);
    const int d = 1 - m.capHeight;
    EXPECT_EQ(shifted.bounds, Rect(alphabetic.bounds.min.x, alphabetic.bounds.min.y + d, alphabetic.bounds.max.x, alphabetic.bounds.max.y + d));

    // Turned a quarter (y down: x maps to y), the shift runs along -x, by the same pixels.
    FontSpec turnedRequest = request;
    turnedRequest.instance.transform = AffineTransform(0, 1, -1, 0, 0, 0);
    Font turned(engine, turnedRequest);
    TextMetrics turnedAlphabetic;
    TextMetrics turnedShifted;
    ASSERT_EQ(turned.DrawText(nullptr, Text(u"H"), Point2<double>(50, 50), TextParam(), turnedAlphabetic), KErrorNone);
    ASSERT_EQ(turned.DrawText(nullptr, Text(u"H"), Point2<double>(50, 50), hanging, turnedShifted), KErrorNone);
    EXPECT_EQ(turnedShifted.bounds, Rect(turnedAlphabetic.bounds.min.x - d, turnedAlphabetic.bounds.min.y,
                                         turnedAlphabetic.bounds.max.x - d, turnedAlphabetic.bounds.max.y));
    // The advance turns too.
    EXPECT_NEAR(turnedAlphabetic.advance.x, 0, 1e-9);
    EXPECT_NEAR(turnedAlphabetic.advance.y, alphabetic.advance.x, 1e-9);
    }

TEST(Font, TextAlongPaths)
    {
    auto engine = EngineWith();
    Font font(engine, SizedRequest(12));
    const double x = AdvanceOf(font, u'x');
    C32BitColorBitmapGraphicsContext context(engine, 300, 300);

    // Too long for its path: what fits is drawn, then 4.
    // Room for the middles of three glyphs, not of a fourth.
    const CFlatPath shortPath = PolylinePath({ { 10, 50 }, { 10 + 3.4 * x, 50 } });
    TextParam param;
    param.path = &shortPath;
    TextMetrics metrics;
    EXPECT_EQ(font.DrawText(&context, Text(u"xxxxxx"), Point2<double>(), param, metrics), Font::KPathTooShort);
    EXPECT_EQ(metrics.count, 3);
    EXPECT_EQ(metrics.bounds.min.x, 10);
    EXPECT_NEAR(metrics.advance.x, 10 + 3 * x, 1e-9);
    EXPECT_NEAR(metrics.advance.y, 50, 1e-9);
    // Backwards the text starts at the path's end and runs upside down, right to left.
    param.flags = TextParam::KReverse;
    EXPECT_EQ(font.DrawText(nullptr, Text(u"xx"), Point2<double>(), param, metrics), KErrorNone);
    EXPECT_LE(metrics.bounds.max.x, int(std::ceil(10 + 3.4 * x)));
    EXPECT_GE(metrics.bounds.min.x, int(std::floor(10 + 1.4 * x)));
    EXPECT_GE(metrics.bounds.min.y, 50);
    EXPECT_NEAR(metrics.advance.x, 10 + 1.4 * x, 1e-9);

    // Corners: up to the maximum turn the text follows; beyond it, or beyond a right angle, KSharpTurn.
    struct Case { double degrees; double maxTurn; uint32_t want; };
    const Case corners[] = { { 20, 0.5, KErrorNone }, { 45, 0.5, Font::KSharpTurn }, { 45, 0.8, KErrorNone }, { -45, 0.8, KErrorNone },
                             { 100, 1.0, Font::KSharpTurn } };
    for (const Case& c: corners)
        {
        const double a = c.degrees * M_PI / 180;
        const CFlatPath corner = PolylinePath({ { 20, 150 }, { 20 + 2.5 * x, 150 }, { 20 + 2.5 * x + 200 * std::cos(a), 150 - 200 * std::sin(a) } });
        TextParam cornerParam;
        cornerParam.path = &corner;
        cornerParam.maxTurn = c.maxTurn;
        EXPECT_EQ(font.DrawText(nullptr, Text(u"xxxxxx"), Point2<double>(), cornerParam, metrics), c.want) << c.degrees;
        EXPECT_EQ(metrics.count, c.want ? 3 : 6) << c.degrees;
        }

    // Round an arc: every glyph sits on the circle, turned to it, and the text ends on it.
    CFlatPath arc;
    const Point2<double> centre(150, 150);
    const double radius = 100;
    for (int i = 0; i < 90; i++)
        {
        const double a0 = M_PI + i * M_PI / 90;
        const double a1 = M_PI + (i + 1) * M_PI / 90;
        arc.AppendLine(LineFP(centre + Point2<double>(radius * std::cos(a0), radius * std::sin(a0)),
                              centre + Point2<double>(radius * std::cos(a1), radius * std::sin(a1))));
        }
    TextParam arcParam;
    arcParam.path = &arc;
    arcParam.pathStart = 20;
    context.Clear();
    const int start = engine->GlyphLogIndex();
    const String text("Round the bend we go");
    ASSERT_EQ(font.DrawText(&context, text, Point2<double>(), arcParam, metrics), KErrorNone);
    EXPECT_EQ(metrics.count, int(text.Length()));
    const auto logged = LoggedSince(*engine, start);
    ASSERT_EQ(logged.size(), text.Length());
    double previousAngle = -10;
    for (const TLoggedGlyph& glyph: logged)
        {
        if (!glyph.bitmap)
            continue;
        const Point2<double> middle(glyph.position.x + glyph.bitmap->Width() / 2.0, glyph.position.y + glyph.bitmap->Height() / 2.0);
        const Point2<double> d = middle - centre;
        // Upright letters stand outside the circle, within their height of it.
        EXPECT_GT(std::hypot(d.x, d.y), radius - 2);
        EXPECT_LT(std::hypot(d.x, d.y), radius + 12);
        const double angle = std::atan2(d.y, d.x) + (d.y > 0 ? -2 * M_PI : 0);
        EXPECT_GT(angle, previousAngle);
        previousAngle = angle;
        }
    EXPECT_NEAR(std::hypot(metrics.advance.x - centre.x, metrics.advance.y - centre.y), radius, 0.5);

    // Justified, the text spreads over the path, centred, up to four times its own length.
    TextMetrics natural;
    arcParam.flags = 0;
    ASSERT_EQ(font.DrawText(nullptr, Text(u"abc"), Point2<double>(), arcParam, natural), KErrorNone);
    arcParam.flags = TextParam::KJustify;
    TextMetrics spread;
    ASSERT_EQ(font.DrawText(nullptr, Text(u"abc"), Point2<double>(), arcParam, spread), KErrorNone);
    EXPECT_GT(spread.totalLength, 2 * natural.totalLength);
    // Turns push letters apart by a fraction of a pixel more.
    EXPECT_LE(spread.totalLength, 4 * natural.totalLength + 1);
    }

TEST(Font, RightToLeftAndArabicTextInDisplayOrder)
    {
    auto engine = EngineWith(KDejaVuSans);
    Font font(engine, SizedRequest(24));
    C32BitColorBitmapGraphicsContext context(engine, 300, 40);
    TypefaceInstance instance;
    instance.SetToSize(24);
    const auto dejaVu = engine->Typeface(SizedRequest(24, "DejaVu Sans Book"), 0);
    ASSERT_EQ(dejaVu->Name(), "DejaVu Sans Book");

    struct Case { const char16_t* logical; std::u16string drawn; };
    const Case cases[] =
        {
        // Hebrew shalom, reversed.
        { u"\u05E9\u05DC\u05D5\u05DD", u"\u05DD\u05D5\u05DC\u05E9" },
        // Arabic beit: beh, yeh, teh joined (final teh, medial yeh, initial beh from left to right).
        { u"\u0628\u064A\u062A", u"\uFE96\uFEF4\uFE91" },
        // Lam-alef becomes one ligature; the Latin run keeps its order.
        { u"abc \u0644\u0627", u"abc \uFEFB" },
        };
    for (const Case& c: cases)
        {
        const String text = ForDisplay(c.logical);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text.Data()), text.Length()), c.drawn);
        EXPECT_TRUE(font.CanDrawText(text));
        const int start = engine->GlyphLogIndex();
        TextMetrics metrics;
        ASSERT_EQ(font.DrawText(&context, text, Point2<double>(10, 30), TextParam(), metrics), KErrorNone);
        const auto logged = LoggedSince(*engine, start);
        ASSERT_EQ(logged.size(), c.drawn.size());
        int previousX = -1;
        for (size_t i = 0; i < logged.size(); i++)
            {
            if (c.drawn[i] == u' ')
                continue;
            const auto alone = RenderedAlone(font, dejaVu, c.drawn[i], instance);
            // The same glyph, perhaps at another sub-pixel offset: same size within a pixel.
            ASSERT_TRUE(logged[i].bitmap && alone) << i;
            EXPECT_NEAR(logged[i].bitmap->Width(), alone->Width(), 1) << i;
            EXPECT_NEAR(logged[i].bitmap->Height(), alone->Height(), 1) << i;
            EXPECT_GT(logged[i].position.x, previousX) << i;
            previousX = logged[i].position.x;
            }
        }
    }
