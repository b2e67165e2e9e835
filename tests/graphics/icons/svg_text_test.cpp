// SVG text: where the graphics state puts pieces of text and how it turns and scales them, and how
// the reader hands it the character data of text elements.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/string.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/icons/svg_graphics_state.h"
#include "graphics/icons/svg_test_support.h"
#include "graphics/text/engine.h"
#include "graphics/text/font.h"
#include "graphics/text/font_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

std::shared_ptr<CEngine> DejaVuEngine()
    {
    auto engine = NewFontEngine();
    engine->LoadTypefaceResource(String(KDejaVuSans));
    return engine;
    }

/** Where the bitmap of each glyph of a text drawn at a position in a font of the size goes. */
std::vector<Point> Placed(const std::shared_ptr<CEngine>& engine, double size, const char16_t* text, Point2<double> position)
    {
    FontSpec request;
    request.instance.SetToSize(size);
    Font font(engine, request);
    std::vector<Point> places;
    for (const char16_t* c = text; *c; c++)
        {
        TextMetrics metrics;
        EXPECT_EQ(font.DrawText(nullptr, Text(c, 1), position, TextParam(), metrics), KErrorNone);
        places.push_back(metrics.bounds.min);
        position.x += metrics.advance.x;
        }
    return places;
    }

std::vector<Point> Positions(const std::vector<TLoggedGlyph>& glyphs)
    {
    std::vector<Point> positions;
    for (const TLoggedGlyph& glyph: glyphs)
        positions.push_back(glyph.position);
    return positions;
    }

double AdvanceOf(const std::shared_ptr<CEngine>& engine, double size, char16_t code)
    {
    FontSpec request;
    request.instance.SetToSize(size);
    Font font(engine, request);
    TextMetrics metrics;
    font.DrawText(nullptr, Text(&code, 1), Point2<double>(), TextParam(), metrics);
    return metrics.totalLength;
    }

struct TextFixture
    {
    std::shared_ptr<CEngine> engine = DejaVuEngine();
    C32BitColorBitmapGraphicsContext gc { engine, 64, 64 };
    CGState state { gc, Svg::TDimensionParam() };

    /** Draws aText with the text attributes given, and returns the glyphs it logged. */
    std::vector<TLoggedGlyph> Draw(const char16_t* aText, std::initializer_list<std::pair<const char*, const char*>> aAttributes)
        {
        state.SetTextParam(TestAttributes(aAttributes));
        const int from = engine->GlyphLogIndex();
        state.DrawText(String(aText));
        return LoggedSince(*engine, from);
        }
    };

} // namespace

TEST(SvgText, PiecesAndPositions)
    {
    TextFixture f;
    const auto engine = f.engine;
    // Three x values place the first three characters; the fourth follows the third.
    const double after = 30 + AdvanceOf(engine, 12, u'C');
    std::vector<Point> want = Placed(engine, 12, u"A", Point2<double>(10, 20));
    for (const Point& p: Placed(engine, 12, u"B", Point2<double>(20, 20)))
        want.push_back(p);
    for (const Point& p: Placed(engine, 12, u"C", Point2<double>(30, 20)))
        want.push_back(p);
    for (const Point& p: Placed(engine, 12, u"D", Point2<double>(std::round(after), 20)))
        want.push_back(p);
    EXPECT_EQ(Positions(f.Draw(u"ABCD", { { "x", "10 20 30" }, { "y", "20" } })), want);

    // One x value starts the text, drawn as one piece; every run starts there again.
    EXPECT_EQ(Positions(f.Draw(u"ABCD", { { "x", "10" }, { "y", "20" } })), Placed(engine, 12, u"ABCD", Point2<double>(10, 20)));
    const int from = engine->GlyphLogIndex();
    f.state.DrawText(String(u"A"));
    f.state.DrawText(String(u"A"));
    const auto twice = LoggedSince(*engine, from);
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[0].position, twice[1].position);

    // dx and dy move characters on from where they would be.
    const auto moved = f.Draw(u"AB", { { "x", "10" }, { "y", "20" }, { "dx", "0 5" }, { "dy", "0 -3" } });
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[1].position, Placed(engine, 12, u"B", Point2<double>(std::round(10 + AdvanceOf(engine, 12, u'A') + 5), 17))[0]);

    // rotate turns a character: a tall l lies down.
    const auto turned = f.Draw(u"ll", { { "x", "30" }, { "y", "30" }, { "rotate", "90" } });
    ASSERT_EQ(turned.size(), 2u);
    EXPECT_GT(turned[0].bitmap->Width(), turned[0].bitmap->Height());
    EXPECT_LT(turned[1].bitmap->Width(), turned[1].bitmap->Height());

    // Without text parameters nothing is drawn.
    CGState bare(f.gc, Svg::TDimensionParam());
    const int before = engine->GlyphLogIndex();
    bare.DrawText(String(u"A"));
    EXPECT_EQ(engine->GlyphLogIndex(), before);
    }

TEST(SvgText, TransformsTurnAndScaleGlyphsAndPlaceThem)
    {
    // Scaled user space scales the glyphs; the view box's translation moves only where they go.
    TextFixture f;
    f.state.ApplyViewBox(0, 0, 64, 64, 10, 10, 32, 32);
    f.state.Set(TestAttributes { { "font-size", "6" } }, 0, 0, 0, 0);
    const auto glyphs = f.Draw(u"H", { { "x", "15" }, { "y", "25" } });
    ASSERT_EQ(glyphs.size(), 1u);
    EXPECT_EQ(glyphs[0].position, Placed(f.engine, 12, u"H", Point2<double>(10, 30))[0]);

    // A transform of its own turns the text about its position.
    TextFixture g;
    g.state.Set(TestAttributes { { "transform", "rotate(90 20 20)" } }, 0, 0, 0, 0);
    const auto lying = g.Draw(u"l", { { "x", "20" }, { "y", "20" } });
    ASSERT_EQ(lying.size(), 1u);
    EXPECT_GT(lying[0].bitmap->Width(), lying[0].bitmap->Height());

    // Glyphs beyond the largest em are refused; so is text in an engine without fonts.
    TextFixture big;
    big.state.ApplyViewBox(0, 0, 64, 64, 0, 0, 8, 8);
    big.state.Set(TestAttributes { { "font-size", "200" } }, 0, 0, 0, 0);
    big.state.SetTextParam(TestAttributes {});
    EXPECT_THROW(big.state.DrawText(String(u"A")), Result);
    auto empty = std::make_shared<CEngine>();
    C32BitColorBitmapGraphicsContext gc(empty, 8, 8);
    CGState fontless(gc, Svg::TDimensionParam());
    fontless.SetTextParam(TestAttributes {});
    try
        {
        fontless.DrawText(String(u"A"));
        ADD_FAILURE() << "text drawn without a font";
        }
    catch (const Result& result)
        {
        EXPECT_EQ(result, KErrorNullFont);
        }

    // A space collapsed by scale(0) draws nothing and refuses nothing.
    TextFixture flat;
    flat.state.Set(TestAttributes { { "transform", "scale(0)" } }, 0, 0, 0, 0);
    EXPECT_TRUE(flat.Draw(u"A", {}).empty());
    }

TEST(SvgText, ReaderDrawsCharacterDataOfTextElements)
    {
    const auto engine = DejaVuEngine();
    auto read = [&](const std::string& body)
        {
        const int from = engine->GlyphLogIndex();
        const SvgOutcome outcome = ReadSvg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">" + body + "</svg>", 0, 0,
                                           AffineTransform(), engine);
        EXPECT_TRUE(outcome.bitmap) << body;
        return Positions(LoggedSince(*engine, from));
        };

    // Character data the XML reader delivers in pieces, at references and line breaks, is one run.
    EXPECT_EQ(read("<text x=\"2\" y=\"20\">A&amp;B</text>"), Placed(engine, 12, u"A&B", Point2<double>(2, 20)));
    EXPECT_EQ(read("<text x=\"2\" y=\"20\">A&#x42;\nC</text>"), Placed(engine, 12, u"ABC", Point2<double>(2, 20)));
    // A tspan is no element of its own here: its text starts again at the text's first place.
    const std::vector<Point> spans = read("<text x=\"2\" y=\"20\">AB<tspan font-size=\"30\">A</tspan></text>");
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[2], spans[0]);
    // Character data outside text, and text inside containers that are not drawn, draw nothing.
    EXPECT_TRUE(read("<g>AB</g><defs><text x=\"2\" y=\"20\">AB</text></defs>").empty());
    // The font is the text element's own: a group's font size is not inherited.
    const std::vector<Point> inGroup = read("<g font-size=\"20\"><text x=\"2\" y=\"30\">H</text></g>");
    EXPECT_EQ(inGroup, Placed(engine, 12, u"H", Point2<double>(2, 30)));
    EXPECT_EQ(read("<g font-size=\"20\"><text x=\"2\" y=\"30\" font-size=\"2em\">H</text></g>"),
              Placed(engine, 40, u"H", Point2<double>(2, 30)));

    // A document with text read in an engine without fonts fails.
    EXPECT_FALSE(ReadSvg("<svg xmlns=\"http://www.w3.org/2000/svg\"><text>A</text></svg>").bitmap);
    }
