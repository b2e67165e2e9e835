/*
 * Compiles style sheets that carry SVG bodies, icon references, symbol paths and patterns, then
 * checks what lands in the compiled CMapStyle. Each test goes through Compile, which defaults to
 * WithEngine's options, and reads the results from the style's icons list, its first conditional
 * style (FirstStyle) or its paint servers. Some tests also draw an icon onto a Canvas and inspect
 * the pixels. Colours read back with red in the low byte, so a red fill is 0xFF0000FF and
 * 0xFFFF0000 is blue.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/result.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/icons/icon.h"
#include "graphics/icons/icon_test_support.h"
#include "graphics/icons/icon_list.h"
#include "style/map_style.h"
#include "style/style_sheet_handler.h"
#include "style_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** A square of 20 units, filled with the colour given. */
std::string SquareSvg(const std::string& aFill, const std::string& aSize = "width='20' height='20'")
    {
    // The viewBox is always 0 0 20 20, so the rect fills the viewport whatever width and height
    // aSize gives the svg element.
    return "<svg xmlns='http://www.w3.org/2000/svg' " + aSize + " viewBox='0 0 20 20'><rect width='20' height='20' fill='" + aFill +
           "'/></svg>";
    }

// The default scale of 5000 lies below the 1:10,000 at which symbols without a maxScale stop being
// drawn, so such symbols are kept.
TStyleOptions WithEngine(double aScale = 5000)
    {
    TStyleOptions options;
    options.scale = aScale;
    options.engine = EngineWithFont();
    return options;
    }

std::shared_ptr<CMapStyle> Compile(const std::string& aSheet, const TStyleOptions& aOptions = WithEngine())
    {
    return CompileSheet(aSheet, aOptions);
    }

Rect Bounds(const CIcon& aIcon)
    {
    Rect bounds;
    aIcon.GetBounds(bounds);
    return bounds;
    }

} // namespace

// hotSpotX 0 and hotSpotY 100% put the hot spot at the bottom-left corner, so a 16 by 16 icon
// spans x 0..16 and y -16..0.
TEST(StyleIcons, SvgBodiesAndReferences)
    {
    const std::shared_ptr<CMapStyle> style = Compile(
        "<HalvorineStyleSheet><defs><icon id='square' width='16' height='16' hotSpotX='0' hotSpotY='100%'>" + SquareSvg("red") +
        "</icon></defs><layer name='a'><icon ref='square' color='blue'/></layer></HalvorineStyleSheet>");
    ASSERT_EQ(style->icons.size(), 1u);
    const std::shared_ptr<CIcon>& icon = style->icons[0];
    EXPECT_EQ(icon->Id(), String("square"));
    ASSERT_TRUE(icon->BitmapIcon());
    // The body is rendered at the icon's size, the hot spot where the texts put it.
    EXPECT_EQ(Bounds(*icon), Rect(0, -16, 16, 0));
    EXPECT_EQ(FirstStyle(*style).icon, icon);
    // The reference's color='blue' is what the style takes, as 0xFFFF0000 in this packing.
    EXPECT_EQ(FirstStyle(*style).color, Color(0xFFFF0000));
    // Its graphics count in the style's reach.
    EXPECT_NEAR(FirstStyle(*style).maxIntersectionDistance, icon->MaxDistanceFromOrigin(), 1e-9);
    EXPECT_GT(style->maxIntersectionDistance, 15);
    }

TEST(StyleIcons, TheFirstSizeOfTheSvgElement)
    {
    // Without a size of the icon's own, the svg element's first size decides and the other is
    // derived from the document.
    const std::shared_ptr<CMapStyle> style = Compile(
        "<HalvorineStyleSheet><icon id='i'>" + SquareSvg("red", "width='20' height='30'") + "</icon></HalvorineStyleSheet>");
    ASSERT_EQ(style->icons.size(), 1u);
    const std::shared_ptr<Bitmap> bitmap = style->icons[0]->Bitmap();
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->Width(), 20);
    EXPECT_EQ(bitmap->Height(), 30);
    }

// The icon has both a text and an SVG body: the body is compiled as icons[0], the text icon is
// added as icons[1] and becomes the style's icon.
TEST(StyleIcons, TextIcons)
    {
    // A text replaces an icon set by a body or a reference, which stays among the style's icons.
    const std::shared_ptr<CMapStyle> style = Compile(LayerSheet("<icon id='t' text='P' font-size='14'>" + SquareSvg("red") + "</icon>"));
    ASSERT_EQ(style->icons.size(), 2u);
    EXPECT_TRUE(style->icons[0]->BitmapIcon());
    EXPECT_FALSE(style->icons[1]->BitmapIcon());
    EXPECT_EQ(FirstStyle(*style).icon, style->icons[1]);
    EXPECT_EQ(FirstStyle(*style).text, String("P"));
    // Drawn in the style's icon colour when its font has none.
    Canvas canvas(40, 40);
    FirstStyle(*style).icon->Draw(canvas.gc, Point(20, 30), Color());
    bool blue = false;
    bool ink = false;
    // A pixel counts as blue when its third byte exceeds 0x40 and its two low bytes are zero; any
    // nonzero pixel counts as ink.
    for (uint32_t pixel: canvas.All())
        {
        ink = ink || pixel != 0;
        blue = blue || ((pixel >> 16 & 0xFF) > 0x40 && (pixel & 0xFFFF) == 0);
        }
    EXPECT_TRUE(ink);
    EXPECT_FALSE(blue);
    const std::shared_ptr<CMapStyle> coloured = Compile(LayerSheet("<icon text='P' color='blue'/>"));
    Canvas canvas2(40, 40);
    FirstStyle(*coloured).icon->Draw(canvas2.gc, Point(20, 30), Color());
    for (uint32_t pixel: canvas2.All())
        blue = blue || ((pixel >> 16 & 0xFF) > 0x40 && (pixel & 0xFFFF) == 0);
    EXPECT_TRUE(blue);
    // A style that takes its text from an attribute gets a text icon without text.
    EXPECT_TRUE(FirstStyle(*Compile(LayerSheet("<icon textAttrib='ref'/>"))).icon);
    EXPECT_FALSE(FirstStyle(*Compile(LayerSheet("<icon/>"))).icon);
    }

TEST(StyleIcons, RunTimeIconsComeFirst)
    {
    auto list = std::make_shared<CThreadSafeIconList>();
    auto loaded = std::make_unique<CBitmapIcon>(SolidBitmap(4, 4, Color(0xFF00FF00)), Point(2, 2), Point(0, 0));
    loaded->SetId(String("shared"));
    list->Load(std::move(loaded));
    TStyleOptions options = WithEngine();
    options.customIcons = list;
    // The sheet defines its own 'shared' too, still compiled at icons[0], so 'own' sits at
    // icons[1]; the list's 'shared' takes the reference.
    const std::string sheet = "<HalvorineStyleSheet><icon id='shared'>" + SquareSvg("red") + "</icon><icon id='own'>" +
                              SquareSvg("red") + "</icon><layer name='a'><icon ref='shared'/></layer>"
                              "<layer name='b'><icon ref='own'/></layer></HalvorineStyleSheet>";
    const std::shared_ptr<CMapStyle> style = Compile(sheet, options);
    EXPECT_EQ(FirstStyle(*style).icon, list->Find(String("shared")));
    EXPECT_EQ(style->layers[1]->conditionalStyles[0]->style.icon, style->icons[1]);
    }

TEST(StyleIcons, SymbolPaths)
    {
    // Path units are 1024 per line width, so with width 8 the path's 0..1024 becomes 0..8 pixels,
    // bounds -1..8, and gap 2048 becomes 16 pixels.
    const std::string symbol = "<line width='8'/><repeatedSymbol id='arrow' path='M 0 0 L 1024 0 L 1024 1024 z' fill='red' gap='2048'/>";
    // Symbols are drawn below 1:10,000 unless they say otherwise.
    const TObjectStyle drawn = FirstStyle(*Compile(LayerSheet(symbol), WithEngine(9999)));
    ASSERT_TRUE(drawn.line.symbol);
    EXPECT_EQ(Bounds(*drawn.line.symbol), Rect(-1, -1, 8, 8));
    EXPECT_EQ(drawn.line.symbol->Id(), String("arrow"));
    EXPECT_EQ(drawn.line.symbolGap, 16);
    EXPECT_FALSE(drawn.DrawsIcon());
    EXPECT_GE(drawn.line.maxIntersectionDistance, drawn.line.symbol->MaxDistanceFromOrigin());
    // At exactly 10000 the symbol is dropped, so the default limit excludes its own scale.
    EXPECT_FALSE(FirstStyle(*Compile(LayerSheet(symbol), WithEngine(10000))).line.symbol);
    // Nor is a body taken then.
    const std::string bodied = "<line width='8'/><startSymbol maxScale='20000'>" + SquareSvg("red") + "</startSymbol>";
    // maxScale 20000 keeps the body at 19999 and drops it at 20000, the same exclusive bound.
    EXPECT_TRUE(FirstStyle(*Compile(LayerSheet(bodied), WithEngine(19999))).line.startSymbol);
    EXPECT_FALSE(FirstStyle(*Compile(LayerSheet(bodied), WithEngine(20000))).line.startSymbol);
    // A bitmap symbol counts as a label.
    const std::shared_ptr<CMapStyle> style = Compile("<HalvorineStyleSheet><icon id='b'>" + SquareSvg("red") +
                                                     "</icon><layer name='a'><line width='4'/><oneWayArrow ref='b'/></layer></HalvorineStyleSheet>");
    // A symbol referring to a bitmap icon is flagged as a label and makes DrawsIcon true, unlike
    // the path symbol above.
    EXPECT_TRUE(FirstStyle(*style).line.symbolFlags & TLineStyle::KSymbolIsLabel);
    EXPECT_TRUE(FirstStyle(*style).DrawsIcon());
    // Path text may come from the string table.
    const std::shared_ptr<CMapStyle> referred = Compile("<HalvorineStyleSheet><def id='p' string='M 0 0 L 512 0 L 0 512 z'/>"
                                                        "<layer name='a'><line width='4'/><endSymbol path='#p' maxScale='100000'/></layer>"
                                                        "</HalvorineStyleSheet>");
    ASSERT_TRUE(FirstStyle(*referred).line.endSymbol);
    // '#p' looks up def p; with width 4, 512 units are 2 pixels, so the bounds are -1..2.
    EXPECT_EQ(Bounds(*FirstStyle(*referred).line.endSymbol), Rect(-1, -1, 2, 2));
    // An unparsable path fails the compile with a style sheet error in the result's top byte.
    EXPECT_EQ(CompileFailure(LayerSheet("<line width='4'/><repeatedSymbol path='M 0 0 L x' maxScale='100000'/>"), WithEngine()) & 0xFF000000,
              KStyleSheetError);
    }

TEST(StyleIcons, BridgeEndsAndTunnelMouths)
    {
    const TObjectStyle bridged = FirstStyle(*Compile(LayerSheet(
        "<line width='8'/><bridge border='black' borderWidth='2' width='12' endPath='M -512 0 L 512 0'/>")));
    ASSERT_TRUE(bridged.bridge.endPath);
    // 1024 path units are a line width; the border width is in pixels.
    EXPECT_EQ(Bounds(*bridged.bridge.endPath), Rect(-6, -2, 5, 1));
    EXPECT_GE(bridged.bridge.maxIntersectionDistance, 6 + 1 + bridged.bridge.endPath->MaxDistanceFromOrigin());

    const TObjectStyle tunnel = FirstStyle(*Compile(LayerSheet("<line width='8'/><tunnel mouthPath='M -512 0 L 512 0'/>")));
    ASSERT_TRUE(tunnel.tunnel.line.startSymbol);
    // A mouth path makes one symbol that both ends share, as the identical pointers show.
    EXPECT_EQ(tunnel.tunnel.line.startSymbol, tunnel.tunnel.line.endSymbol);
    // A body given as the mouth serves both ends.
    const TObjectStyle bodied = FirstStyle(*Compile(LayerSheet("<line width='8'/><tunnel>" + SquareSvg("red") + "</tunnel>")));
    ASSERT_TRUE(bodied.tunnel.line.startSymbol);
    EXPECT_TRUE(bodied.tunnel.line.startSymbol->BitmapIcon());
    EXPECT_EQ(bodied.tunnel.line.endSymbol, bodied.tunnel.line.startSymbol);
    }

TEST(StyleIcons, Patterns)
    {
    // Pattern 'none' refers to an icon that does not exist and is not compiled, leaving a single
    // paint server; sampling the tile at (3,3) reads its red fill.
    const std::shared_ptr<CMapStyle> style = Compile(
        "<HalvorineStyleSheet><defs><icon id='tile' width='8' height='8'>" + SquareSvg("red") + "</icon><pattern id='p' icon='tile'/>"
        "<pattern id='none' icon='missing'/></defs><layer name='a'><shape fill='url(#p)'/></layer></HalvorineStyleSheet>");
    ASSERT_EQ(style->paintServers.size(), 1u);
    EXPECT_EQ(style->paintServers[0]->id, String("p"));
    EXPECT_EQ(FirstStyle(*style).fill.server, style->paintServers[0]);
    EXPECT_EQ(style->paintServers[0]->Color(3, 3), Color(0xFF0000FF));
    }

TEST(StyleIcons, TheLocationIcon)
    {
    const std::shared_ptr<CMapStyle> style = Compile(
        "<HalvorineStyleSheet><layer name='route/'><line width='16'/><startSymbol maxScale='100000' fill='red'"
        " path='M -512 -512 L 512 -512 L 512 512 L -512 512 z'/></layer></HalvorineStyleSheet>");
    // A start symbol in a layer named 'route/' becomes the location icon: ±512 units at width 16
    // are ±8 pixels, bounds -9..8, and a 17 by 17 bitmap.
    EXPECT_EQ(style->locationIconBounds, Rect(-9, -9, 8, 8));
    EXPECT_EQ(style->locationIcon.Width(), 17);
    EXPECT_EQ(style->locationIcon.Height(), 17);
    // The hot spot lands on the icon's centre.
    EXPECT_EQ(Read32BitPixel(style->locationIcon.Data() + 9 * style->locationIcon.RowBytes() + 4 * 9), Color(0xFF0000FF));
    }

TEST(StyleIcons, BodiesInsideMacros)
    {
    // The macro's name and colour attributes replace ~name~ and ~colour~ in the icon's id and in
    // its SVG body, and the stored source keeps the substituted text.
    const std::shared_ptr<CMapStyle> style = Compile(
        "<HalvorineStyleSheet><defs><macro id='m'><icon id='~name~' width='10' height='10'>" + SquareSvg("~colour~") +
        "</icon></macro></defs><layer name='a'><macro ref='m' name='green' colour='#00ff00'/></layer></HalvorineStyleSheet>");
    ASSERT_EQ(style->icons.size(), 1u);
    const CBitmapIcon* icon = style->icons[0]->BitmapIcon();
    ASSERT_TRUE(icon);
    const std::string source(icon->Source().begin(), icon->Source().end());
    EXPECT_NE(source.find("#00ff00"), std::string::npos);
    EXPECT_EQ(style->icons[0]->Id(), String("green"));
    const std::shared_ptr<Bitmap> bitmap = style->icons[0]->Bitmap();
    ASSERT_TRUE(bitmap);
    // The pixel at (5,5) is the centre of the 10 by 10 bitmap.
    EXPECT_EQ(Read32BitPixel(bitmap->Data() + 5 * bitmap->RowBytes() + 4 * 5), Color(0xFF00FF00));
    }

TEST(StyleIconsThreads, ACompiledIconDrawnOnSeveralThreads)
    {
    // A compiled style is shared between threads: its icons render once, under their own lock.
    const std::shared_ptr<CMapStyle> style = Compile(LayerSheet("<icon width='24' height='24'>" + SquareSvg("red") + "</icon>"));
    const std::shared_ptr<CIcon> icon = FirstStyle(*style).icon;
    ASSERT_TRUE(icon);
    constexpr int KThreads = 4;
    std::vector<std::vector<uint32_t>> pixels(KThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < KThreads; t++)
        threads.emplace_back([&, t]
            {
            Canvas canvas(32, 32);
            icon->Draw(canvas.gc, Point(16, 16), Color());
            pixels[size_t(t)] = canvas.All();
            });
    // All threads are joined before any result is read.
    for (std::thread& thread: threads)
        thread.join();
    // Every thread must see identical pixels, and the centre at (16,16), where the icon is drawn,
    // must be red.
    for (int t = 1; t < KThreads; t++)
        EXPECT_EQ(pixels[size_t(t)], pixels[0]);
    EXPECT_EQ(pixels[0][16 * 32 + 16], 0xFF0000FFu);
    }
