#include "graphics/text/text_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/string.h"
#include "geometry/flat_path.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/default_font.h"
#include "graphics/text/engine.h"
#include "graphics/text/font_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** An engine with the built-in font, or with DejaVu Sans (which has Hebrew and Arabic) before it. */
std::shared_ptr<CEngine> BoxEngine(bool dejaVu = false)
    {
    auto engine = NewFontEngine();
    if (dejaVu)
        engine->LoadTypefaceResource(String(KDejaVuSans));
    engine->LoadTypefaceResource(KDefaultFont, KDefaultFontSize, false);
    return engine;
    }

FontSpec SizedFont(double size)
    {
    FontSpec font;
    font.instance.SetToSize(size);
    return font;
    }

/** The advance of a text in pixels, as a chunk measures it. */
double Advance(const std::shared_ptr<CEngine>& engine, const FontSpec& request, const std::u16string& text)
    {
    Font font(engine, request);
    TextMetrics metrics;
    EXPECT_EQ(font.DrawText(nullptr, String(text.data(), unsigned(text.size())), Point2<double>(), TextParam(), metrics), KErrorNone);
    return metrics.totalLength;
    }

std::unique_ptr<CTextBox> NewBox(const std::shared_ptr<CEngine>& engine, const std::u16string& text, const TTextBoxParam& param = TTextBoxParam(),
                                 const TextBoxStyle& style = TextBoxStyle(), TLineBreakMode mode = TLineBreakMode::KBefore, double size = 12)
    {
    return CTextBox::New(engine, SizedFont(size), param, style, String(text.data(), unsigned(text.size())), mode);
    }

const CVerticalTextBox& Vertical(const std::unique_ptr<CTextBox>& box)
    {
    return dynamic_cast<const CVerticalTextBox&>(*box);
    }

/** The texts of a box's lines, its chunks' texts joined, a nested box as [...]. */
std::vector<std::u16string> LineTexts(const CVerticalTextBox& box)
    {
    std::vector<std::u16string> lines;
    for (const auto& line: box.Lines())
        {
        std::u16string text;
        for (const auto& chunk: line->Chunks())
            if (const auto* plain = dynamic_cast<const CPlainTextBox*>(chunk.get()))
                text += plain->Text().CreateUtf16String();
            else
                {
                text += u"[";
                for (const std::u16string& inner: LineTexts(dynamic_cast<const CVerticalTextBox&>(*chunk)))
                    text += inner;
                text += u"]";
                }
        lines.push_back(text);
        }
    return lines;
    }

Color PixelAt(const Bitmap& bitmap, int x, int y)
    {
    return Read32BitPixel(bitmap.Data() + int64_t(y) * bitmap.RowBytes() + 4 * x);
    }

} // namespace

TEST(TextBox, Chunks)
    {
    struct Case { std::u16string text; unsigned start; unsigned end; bool isBox, endsLine, carriesBaseline, needsShaping; };
    const Case cases[] =
        {
        { u"abc", 0, 3, false, false, false, false },
        { u"ab\ncd", 0, 2, false, true, false, false },
        { u"ab\ncd", 2, 2, false, true, false, false },
        { u"ab\uF800cd", 0, 2, false, false, false, false },
        // A chunk may start with the mark, which it then carries.
        { u"ab\uF800cd\nx", 2, 5, false, true, true, false },
        { u"ab\uF401x\uF7FFcd", 0, 2, false, false, false, false },
        // Nested openings are counted; the box ends after the closing code that balances them.
        { u"\uF401a\uF402b\uF7FFc\uF7FFd", 0, 7, true, false, false, false },
        { u"\uF401a\uF402b\uF7FF", 0, 5, true, false, false, false },
        // A closing code in plain text ends nothing; Arabic and its neighbours ask for shaping.
        { u"a\uF7FFb\u0645c", 0, 5, false, false, false, true },
        { u"a\u0900", 0, 2, false, false, false, true },
        { u"a\u0901", 0, 2, false, false, false, false },
        };
    for (const Case& c: cases)
        {
        const String text(c.text.data(), unsigned(c.text.size()));
        unsigned end = 99;
        bool isBox = true, endsLine = true, carriesBaseline = true, needsShaping = true;
        ASSERT_TRUE(CTextLine::NextChunk(text, c.start, end, isBox, endsLine, carriesBaseline, needsShaping));
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(isBox, c.isBox);
        EXPECT_EQ(endsLine, c.endsLine);
        EXPECT_EQ(carriesBaseline, c.carriesBaseline);
        EXPECT_EQ(needsShaping, c.needsShaping);
        }
    unsigned end = 0;
    bool isBox, endsLine, carriesBaseline, needsShaping;
    EXPECT_FALSE(CTextLine::NextChunk(String(u"ab"), 2, end, isBox, endsLine, carriesBaseline, needsShaping));
    }

TEST(TextBox, EmptyTextAndFrameInsets)
    {
    const auto engine = BoxEngine();
    TextBoxStyle style;
    style.padding = 2;
    style.borderWidth = 1.5;
    style.margin = 1;
    const auto box = NewBox(engine, u"", TTextBoxParam(), style);
    EXPECT_EQ(box->LineCount(), 0);
    // The inset is ceil(2 + 1.5 + 1) = 5 on every side.
    EXPECT_EQ(box->Width(), 10);
    EXPECT_EQ(box->Height(), 10);
    EXPECT_EQ(box->ReferenceBaseline(), 5);
    }

TEST(TextBox, LinesMetricsAndLeading)
    {
    const auto engine = BoxEngine();
    Font font(engine, SizedFont(12));
    const FontMetrics metrics = font.Metrics();
    const int cap = -metrics.capHeight;

    // One line: as wide as its text, positioned by its baseline (the cap height below the top).
    const auto one = NewBox(engine, u"Hello");
    ASSERT_EQ(one->LineCount(), 1);
    EXPECT_EQ(one->Width(), int(std::ceil(Advance(engine, SizedFont(12), u"Hello"))));
    EXPECT_EQ(one->Height(), font.Size());
    EXPECT_EQ(one->ReferenceBaseline(), cap);

    // Two lines, automatic leading (2 below 36 pixels) below the first only; positioned by the middle.
    const auto two = NewBox(engine, u"Hello\nWorld");
    ASSERT_EQ(two->LineCount(), 2);
    EXPECT_EQ(LineTexts(Vertical(two)), (std::vector<std::u16string> { u"Hello", u"World" }));
    EXPECT_EQ(Vertical(two).Lines()[0]->Height(), font.Size() + 2);
    EXPECT_EQ(Vertical(two).Lines()[1]->Height(), font.Size());
    EXPECT_EQ(two->Height(), 2 * font.Size() + 2);
    EXPECT_EQ(two->ReferenceBaseline(), two->Height() / 2);

    // A mark positions the box by its line; one that starts a line marks nothing.
    const auto marked = NewBox(engine, u"Hello\nWor\uF800ld");
    EXPECT_EQ(marked->ReferenceBaseline(), font.Size() + 2 + cap);
    EXPECT_EQ(LineTexts(Vertical(marked))[1], u"World");
    const auto leading = NewBox(engine, u"\uF800Hello\nWorld");
    EXPECT_EQ(leading->ReferenceBaseline(), leading->Height() / 2);

    // With the centred-reference flag one line is positioned by its middle too.
    TTextBoxParam centred;
    centred.centredReference = true;
    EXPECT_EQ(NewBox(engine, u"Hello", centred)->ReferenceBaseline(), font.Size() / 2);

    // Leading given, and automatic for a large font: a twelfth of the size.
    TTextBoxParam param;
    param.leading = 5;
    EXPECT_EQ(NewBox(engine, u"a\nb", param)->Height(), 2 * font.Size() + 5);
    Font large(engine, SizedFont(60));
    EXPECT_EQ(NewBox(engine, u"a\nb", TTextBoxParam(), TextBoxStyle(), TLineBreakMode::KBefore, 60)->Height(),
              2 * large.Size() + large.Size() / 12);

    // The central-caps baseline makes chunks as high as capitals and moves their baseline to their middle.
    TTextBoxParam caps;
    caps.baseline = TextBaseline::KCentralCaps;
    const auto capsBox = NewBox(engine, u"H", caps);
    EXPECT_EQ(capsBox->Height(), cap);
    EXPECT_EQ(capsBox->ReferenceBaseline(), cap - Round(metrics.BaselineOffset(TextBaseline::KCentralCaps)));
    }

TEST(TextBox, WrapsAtBreakOpportunities)
    {
    const auto engine = BoxEngine();
    const FontSpec font = SizedFont(12);
    // The limit lets "aaa bbb c" fit and no more.
    const double fits = Advance(engine, font, u"aaa bbb c");
    ASSERT_LT(std::ceil(fits + 0.25), Advance(engine, font, u"aaa bbb cc"));
    TextBoxStyle style;
    style.width = fits + 0.25;
    struct Case { TLineBreakMode mode; const char16_t* text; std::vector<std::u16string> lines; };
    const Case cases[] =
        {
        // Before the word that does not fit, or after it; the nearest leaves fewer letters astray.
        { TLineBreakMode::KBefore, u"aaa bbb ccc", { u"aaa bbb", u"ccc" } },
        { TLineBreakMode::KAfter, u"aaa bbb ccc", { u"aaa bbb ccc" } },
        { TLineBreakMode::KNearest, u"aaa bbb ccc", { u"aaa bbb", u"ccc" } },
        { TLineBreakMode::KNearest, u"aaa bbb cd", { u"aaa bbb cd" } },
        { TLineBreakMode::KAfter, u"aaa bbb ccc ddd eee", { u"aaa bbb ccc", u"ddd eee" } },
        // A word wider than the box is not split: it overflows on a line of its own.
        { TLineBreakMode::KBefore, u"aaaaaaaaaaaaaaaaaaaaaaaa b", { u"aaaaaaaaaaaaaaaaaaaaaaaa", u"b" } },
        { TLineBreakMode::KBefore, u"b aaaaaaaaaaaaaaaaaaaaaaaa", { u"b", u"aaaaaaaaaaaaaaaaaaaaaaaa" } },
        // Spaces at the start of a wrapped line are dropped; after a line feed they stay.
        { TLineBreakMode::KBefore, u"aaa bbb c    ddd", { u"aaa bbb c", u"ddd" } },
        { TLineBreakMode::KBefore, u"aaa\n  bbb", { u"aaa", u"  bbb" } },
        // A hyphen is a break opportunity.
        { TLineBreakMode::KBefore, u"aaa bbb-ccc", { u"aaa bbb-", u"ccc" } },
        // Zero-width characters, passed over by drawing, do not make a text that fits wrap.
        { TLineBreakMode::KBefore, u"a\u200Ba\u200Ba b\u200Bbb c", { u"a\u200Ba\u200Ba b\u200Bbb c" } },
        };
    for (const Case& c: cases)
        EXPECT_EQ(LineTexts(Vertical(NewBox(engine, c.text, TTextBoxParam(), style, c.mode))), c.lines)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) << " mode " << int(c.mode);

    // Without a width, the parameters' maximum length limits lines; without either, nothing wraps.
    TTextBoxParam param;
    param.maxLength = int32_t(fits) + 1;
    EXPECT_EQ(NewBox(engine, u"aaa bbb ccc", param)->LineCount(), 2);
    EXPECT_EQ(NewBox(engine, u"aaa bbb ccc ddd eee fff ggg hhh iii jjj kkk lll")->LineCount(), 1);
    }

TEST(TextBox, ChunksThatCannotBeMeasuredEndTheirLine)
    {
    const auto engine = BoxEngine();
    TextBoxStyle style;
    style.width = 1000;
    // No font has U+4E00: its chunk ends the first line unadded and the next line starts after it.
    const auto box = NewBox(engine, u"ab\uF800c\u4E00d\uF800ef", TTextBoxParam(), style);
    EXPECT_EQ(LineTexts(Vertical(box)), (std::vector<std::u16string> { u"ab", u"ef" }));
    EXPECT_TRUE(Vertical(box).Lines()[0]->CarriesBaseline());
    }

TEST(TextBox, FontCodesCarryOverToLaterChunksAndLines)
    {
    const auto engine = BoxEngine();
    std::vector<Font> fonts { Font(engine, SizedFont(20)), Font(engine, SizedFont(30)) };
    TTextBoxParam param;
    param.fontCount = 2;
    param.fonts = fonts.data();
    const auto box = NewBox(engine, u"a\uF001b\uF800c\nd\uF3FFe\uF800f\uF005g", param);
    const CVerticalTextBox& vertical = Vertical(box);
    ASSERT_EQ(vertical.LineCount(), 2);
    const auto& first = vertical.Lines()[0]->Chunks();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]->Description().instance.size, 12);
    EXPECT_EQ(first[1]->Description().instance.size, 30);
    // The second line starts in font 1 and goes back to its own font, not the box's; U+F005 is beyond the list.
    const auto& second = vertical.Lines()[1]->Chunks();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(vertical.Lines()[1]->Description().instance.size, 30);
    EXPECT_EQ(second[0]->Description().instance.size, 30);
    EXPECT_EQ(second[1]->Description().instance.size, 30);
    // The line is as high as its highest chunk: the 30-pixel font, and the leading of the font in force.
    Font thirty(engine, SizedFont(30));
    EXPECT_EQ(vertical.Lines()[0]->ReferenceBaseline(), -thirty.Metrics().capHeight);
    }

TEST(TextBox, NestedBoxes)
    {
    const auto engine = BoxEngine();
    TextBoxStyle styles[1];
    styles[0].padding = 3;
    TTextBoxParam param;
    param.styleCount = 1;
    param.styles = styles;
    const auto box = NewBox(engine, u"x\uF400ab\uF7FFy\uF401c\uF7FF\uF400\uF7FFz", param);
    const CVerticalTextBox& vertical = Vertical(box);
    EXPECT_EQ(LineTexts(vertical), (std::vector<std::u16string> { u"x[ab]y[c]z" }));
    const auto& chunks = vertical.Lines()[0]->Chunks();
    ASSERT_EQ(chunks.size(), 5u);
    const auto& known = dynamic_cast<const CVerticalTextBox&>(*chunks[1]);
    const auto& unknown = dynamic_cast<const CVerticalTextBox&>(*chunks[3]);
    EXPECT_EQ(known.Style().padding, 3);
    EXPECT_EQ(known.Width(), int(std::ceil(Advance(engine, SizedFont(12), u"ab"))) + 6);
    EXPECT_EQ(unknown.Style().padding, 0);
    // The nested box's baseline lines up with the line's: it reaches 3 pixels higher and lower.
    Font font(engine, SizedFont(12));
    EXPECT_EQ(vertical.Lines()[0]->ReferenceBaseline(), -font.Metrics().capHeight + 3);
    EXPECT_EQ(box->Height(), font.Size() + 6);

    // Boxes open inside one another beyond the bound lay out nothing, and nothing overflows.
    const std::u16string deep = std::u16string(5000, u'\uF400') + u"deep" + std::u16string(5000, u'\uF7FF');
    const auto deepBox = NewBox(engine, u"a" + deep + u"b");
    const std::u16string kept = u"a" + std::u16string(CTextBox::KMaxNesting, u'[') + std::u16string(CTextBox::KMaxNesting, u']') + u"b";
    EXPECT_EQ(LineTexts(Vertical(deepBox)), std::vector<std::u16string> { kept });
    }

TEST(TextBox, Alignment)
    {
    const auto engine = BoxEngine(true);
    const FontSpec font = SizedFont(12);
    const int wide = int(std::ceil(Advance(engine, font, u"Wide line")));
    const int narrow = int(std::ceil(Advance(engine, font, u"ab")));
    const int hebrew = int(std::ceil(Advance(engine, font, u"\u05E9\u05DC")));
    struct Case { Align alignment; int narrowOffset; int hebrewOffset; };
    const Case cases[] =
        {
        { Align::KCenter, (wide - narrow) / 2, (wide - hebrew) / 2 },
        { Align::KStandard, 0, wide - hebrew },
        { Align::KReverse, wide - narrow, 0 },
        { Align::KLeft, 0, 0 },
        { Align::KRight, wide - narrow, wide - hebrew },
        };
    for (const Case& c: cases)
        {
        TTextBoxParam param;
        param.alignment = c.alignment;
        const auto box = NewBox(engine, u"Wide line\nab\n\u05E9\u05DC\nab", param);
        const CVerticalTextBox& vertical = Vertical(box);
        ASSERT_EQ(vertical.LineCount(), 4);
        EXPECT_EQ(box->Width(), wide);
        EXPECT_EQ(vertical.Lines()[0]->AlignmentOffset(), 0);
        EXPECT_EQ(vertical.Lines()[1]->AlignmentOffset(), c.narrowOffset) << int(c.alignment);
        EXPECT_EQ(vertical.Lines()[2]->AlignmentOffset(), c.hebrewOffset) << int(c.alignment);
        // Each paragraph takes its own direction: the Latin one after the Hebrew one is left to right.
        EXPECT_FALSE(vertical.Lines()[1]->RightToLeft());
        EXPECT_TRUE(vertical.Lines()[2]->RightToLeft());
        EXPECT_FALSE(vertical.Lines()[3]->RightToLeft());
        EXPECT_EQ(vertical.Lines()[3]->AlignmentOffset(), c.narrowOffset) << int(c.alignment);
        }

    // A paragraph direction given applies to lines without strong characters of their own.
    TTextBoxParam rightToLeft;
    rightToLeft.paragraphDirection = BidiParDir::KAutoRightToLeft;
    const auto digits = NewBox(engine, u"123\nabc", rightToLeft);
    EXPECT_TRUE(Vertical(digits).Lines()[0]->RightToLeft());
    EXPECT_FALSE(Vertical(digits).Lines()[1]->RightToLeft());
    }

TEST(TextBox, RightToLeftAndArabicChunksAreShaped)
    {
    const auto engine = BoxEngine(true);
    // Hebrew is reversed into display order; Arabic takes its joined forms and lam-alef its ligature.
    const auto hebrew = NewBox(engine, u"\u05E9\u05DC\u05D5\u05DD");
    EXPECT_EQ(LineTexts(Vertical(hebrew))[0], u"\u05DD\u05D5\u05DC\u05E9");
    const auto arabic = NewBox(engine, u"\u0644\u0627 \u0628\u0628");
    const std::u16string shaped = LineTexts(Vertical(arabic))[0];
    // In display order the logically last letter comes first: final beh, initial beh, a space, the ligature.
    EXPECT_EQ(shaped, u"\uFE90\uFE91 \uFEFB");

    // Wrapping measures the shaped text: a limit that takes the ligature and one word keeps them together.
    TextBoxStyle style;
    style.width = Advance(engine, SizedFont(12), u"\uFEFB \uFE91\uFE90") + 0.5;
    EXPECT_EQ(NewBox(engine, u"\u0644\u0627 \u0628\u0628 \u0628\u0628", TTextBoxParam(), style)->LineCount(), 2);
    style.width = Advance(engine, SizedFont(12), u"\uFEFB \uFE91\uFE92\uFE90") + 0.5;
    EXPECT_EQ(NewBox(engine, u"\u0644\u0627 \u0628\u0628\u0628", TTextBoxParam(), style)->LineCount(), 1);
    }

TEST(TextBox, BackgroundBorderAndText)
    {
    const auto engine = BoxEngine();
    TextBoxStyle style;
    style.padding = 4;
    style.margin = 2;
    style.borderWidth = 2;
    style.backgroundColor = Color(0xFF00FFFF);    // yellow
    style.borderColor = Color(0xFFFF0000);        // blue
    const auto box = NewBox(engine, u"I", TTextBoxParam(), style, TLineBreakMode::KBefore, 40);
    ASSERT_EQ(Vertical(box).Inset(), 8);

    C32BitColorBitmapGraphicsContext gc(engine, 80, 100);
    gc.SetColor(Color(0xFF000000));
    Rect bounds;
    // The box's left edge at x = 10 and its reference line at y = 60.
    ASSERT_EQ(box->Draw(gc, TextParam(), Point(0, 0), Point(10, 60), false, &bounds), KErrorNone);
    const Bitmap& bitmap = *gc.Bitmap();
    const int top = 60 - box->ReferenceBaseline();
    const int bottom = top + box->Height();
    const int right = 10 + box->Width();
    // Outside the margin nothing; on the border blue; between border and text yellow; the text black.
    EXPECT_EQ(PixelAt(bitmap, 10, top + box->Height() / 2).Value(), 0u);
    EXPECT_EQ(PixelAt(bitmap, right - 1, top + box->Height() / 2).Value(), 0u);
    EXPECT_EQ(PixelAt(bitmap, 13, top + box->Height() / 2).Value(), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(bitmap, right - 4, top + box->Height() / 2).Value(), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(bitmap, 16, top + box->Height() / 2).Value(), 0xFF00FFFFu);
    const Color stem = PixelAt(bitmap, 10 + box->Width() / 2, 60 - 1);
    EXPECT_EQ(stem.Alpha(), 255);
    EXPECT_LT(stem.Value() & 0xFF, 64u);
    // The bounds hold the frame and the glyph, and no more than the box.
    EXPECT_GE(bounds.min.x, 10);
    EXPECT_LE(bounds.min.x, 12);
    EXPECT_LE(bounds.max.x, right);
    EXPECT_GE(bounds.max.x, right - 2);
    EXPECT_GE(bounds.min.y, top);
    EXPECT_LE(bounds.max.y, bottom);
    // The context's paint is as it was.
    EXPECT_EQ(gc.Paint().color.Value(), 0xFF000000u);

    // Backgrounds alone: the frame, no glyph, nothing logged.
    C32BitColorBitmapGraphicsContext only(engine, 80, 100);
    const int logged = engine->GlyphLogIndex();
    ASSERT_EQ(box->Draw(only, TextParam(), Point(0, 0), Point(10, 60), true, nullptr), KErrorNone);
    EXPECT_EQ(engine->GlyphLogIndex(), logged);
    EXPECT_EQ(PixelAt(*only.Bitmap(), 10 + box->Width() / 2, 60 - 1).Value(), 0xFF00FFFFu);
    EXPECT_EQ(PixelAt(*only.Bitmap(), 13, top + box->Height() / 2).Value(), 0xFFFF0000u);
    }

TEST(TextBox, FramesOfNestedBoxesAndTextAlongAPath)
    {
    const auto engine = BoxEngine();
    TextBoxStyle styles[1];
    styles[0].padding = 2;
    styles[0].backgroundColor = Color(0xFF0000FF);    // red
    TTextBoxParam param;
    param.styleCount = 1;
    param.styles = styles;
    const auto box = NewBox(engine, u"ab \uF400cd\uF7FF", param);
    C32BitColorBitmapGraphicsContext gc(engine, 80, 40);
    ASSERT_EQ(box->Draw(gc, param, Point(0, 0), Point(5, 25), false, nullptr), KErrorNone);
    // The nested frame follows the plain chunk and the space; only its own area is red.
    const int nestedLeft = 5 + int(std::ceil(Advance(engine, SizedFont(12), u"ab ")));
    EXPECT_EQ(PixelAt(*gc.Bitmap(), nestedLeft + 1, 25 - 2).Value(), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(*gc.Bitmap(), nestedLeft - 2, 25 - 2).Value() & 0xFFFFFF, 0u);

    // Along a vertical path going down the page, the frame turns with the text: it lies across x = 20.
    TextBoxStyle frame;
    frame.backgroundColor = Color(0xFF00FF00);
    frame.padding = 3;
    const auto onPath = NewBox(engine, u"Path", TTextBoxParam(), frame);
    CFlatPath path;
    path.AppendLine(LineFP(Point2<double>(20, 0), Point2<double>(20, 100)));
    TextParam along;
    along.path = &path;
    along.pathStart = 10;
    C32BitColorBitmapGraphicsContext turned(engine, 40, 100);
    // Centred on the path across it: the reference line lies on the path.
    ASSERT_EQ(onPath->Draw(turned, along, Point(0, 0), Point(0, 0), true, nullptr), KErrorNone);
    // The tops of the letters face +x: the box reaches its reference baseline's height to the right.
    const int middle = 20 + onPath->ReferenceBaseline() - onPath->Height() / 2;
    EXPECT_EQ(PixelAt(*turned.Bitmap(), middle, 10 + onPath->Width() / 2).Value(), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(*turned.Bitmap(), middle, 10 + onPath->Width() + 2).Value(), 0u);
    EXPECT_EQ(PixelAt(*turned.Bitmap(), middle, 10 - 2).Value(), 0u);
    EXPECT_EQ(PixelAt(*turned.Bitmap(), 20 + onPath->ReferenceBaseline() + 2, 10 + onPath->Width() / 2).Value(), 0u);
    EXPECT_EQ(PixelAt(*turned.Bitmap(), 20 + onPath->ReferenceBaseline() - onPath->Height() - 2, 10 + onPath->Width() / 2).Value(), 0u);
    // A box whose left edge lies before the anchor's distance still gets its whole frame.
    C32BitColorBitmapGraphicsContext centred(engine, 40, 100);
    along.pathStart = 50;
    ASSERT_EQ(onPath->Draw(centred, along, Point(0, 0), Point(-onPath->Width() / 2, 0), true, nullptr), KErrorNone);
    EXPECT_EQ(PixelAt(*centred.Bitmap(), middle, 50 - onPath->Width() / 2 + 2).Value(), 0xFF00FF00u);
    EXPECT_EQ(PixelAt(*centred.Bitmap(), middle, 50 + onPath->Width() / 2 - 2).Value(), 0xFF00FF00u);
    }

TEST(TextBox, FailuresOfLayoutAndDrawing)
    {
    // Without a typeface layout throws KErrorNullFont, and every block it took goes back to the pool.
    auto empty = std::make_shared<CEngine>();
    NewBox(BoxEngine(), u"warm\nthe pool");
    const size_t before = TheTextBoxPool.FreeBlocks();
    ASSERT_GE(before, 2u);
    try
        {
        NewBox(empty, u"abc");
        ADD_FAILURE() << "no typeface, no failure";
        }
    catch (const Result& result)
        {
        EXPECT_EQ(result, KErrorNullFont);
        }
    EXPECT_EQ(TheTextBoxPool.FreeBlocks(), before);

    // A character no font has makes drawing fail when no width made layout measure it.
    const auto engine = BoxEngine();
    const auto box = NewBox(engine, u"a\u4E00b");
    C32BitColorBitmapGraphicsContext gc(engine, 40, 40);
    EXPECT_EQ(box->Draw(gc, TextParam(), Point(0, 0), Point(0, 20), false, nullptr), Font::KNoGlyph);
    }

TEST(TextBox, BlocksComeFromThePool)
    {
    const auto engine = BoxEngine();
    NewBox(engine, u"a b c\nd e f");
    const size_t pooled = TheTextBoxPool.FreeBlocks();
    ASSERT_GE(pooled, 5u);
    {
    const auto box = NewBox(engine, u"a b c\nd e f");
    // One vertical box, two lines and two chunks: all taken from the list.
    EXPECT_EQ(TheTextBoxPool.FreeBlocks(), pooled - 5);
    }
    EXPECT_EQ(TheTextBoxPool.FreeBlocks(), pooled);
    EXPECT_GE(TextBoxPool::KBlockSize, sizeof(CVerticalTextBox));
    EXPECT_GE(TextBoxPool::KBlockSize, sizeof(CPlainTextBox));
    EXPECT_EQ(TextBoxPool::KBlockSize % 16, 0u);
    }

TEST(TextBoxThreads, BoxesGoBackToThePoolOfTheThreadThatDropsThem)
    {
    const auto engine = BoxEngine();
    std::unique_ptr<CTextBox> box = NewBox(engine, u"one\ntwo");
    const size_t here = TheTextBoxPool.FreeBlocks();
    size_t thereBefore = 0;
    size_t thereAfter = 0;
    std::thread worker([&]
        {
        thereBefore = TheTextBoxPool.FreeBlocks();
        box.reset();
        thereAfter = TheTextBoxPool.FreeBlocks();
        // Boxes made on this thread come from its own list, which it frees when it ends.
        const auto local = NewBox(BoxEngine(), u"x");
        });
    worker.join();
    EXPECT_EQ(thereBefore, 0u);
    EXPECT_EQ(thereAfter, 5u);
    EXPECT_EQ(TheTextBoxPool.FreeBlocks(), here);
    }
