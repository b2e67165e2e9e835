// The SVG graphics state: presentation attributes, what copies keep, view boxes, opacity groups
// and the bound on dashes.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "geometry/path.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/icons/svg_graphics_state.h"
#include "graphics/icons/svg_test_support.h"
#include "graphics/text/engine.h"

using namespace HalvorineCore;
using HalvorineTest::PixelAt;
using HalvorineTest::TestAttributes;

namespace {

// Each test gets its own engine, a 32 × 32 colour bitmap context and a state that draws into it.
// Members start in the order they are declared, so gc must come after engine and state after gc.
struct StateFixture
    {
    std::shared_ptr<CEngine> engine = std::make_shared<CEngine>();
    C32BitColorBitmapGraphicsContext gc { engine, 32, 32 };
    CGState state { gc, Svg::TDimensionParam() };
    };

// Builds a closed square from pixel coordinates scaled by 64, the scale the pixel checks below
// rely on. For example, Square(4, 4, 16) covers pixels 4 through 19 on each axis.
Outline Square(int left, int top, int size)
    {
    Outline outline;
    Contour& c = outline.AppendContour();
    c.SetClosed(true);
    c.AppendPoint(OutlinePoint(64 * left, 64 * top));
    c.AppendPoint(OutlinePoint(64 * (left + size), 64 * top));
    c.AppendPoint(OutlinePoint(64 * (left + size), 64 * (top + size)));
    c.AppendPoint(OutlinePoint(64 * left, 64 * (top + size)));
    return outline;
    }

} // namespace

TEST(SvgGraphicsState, PresentationAttributes)
    {
    StateFixture f;
    CGState& state = f.state;
    // By default fill is opaque black and the stroke is zero, which draws nothing.
    EXPECT_EQ(state.Fill().color.Value(), 0xFF000000u);
    EXPECT_EQ(state.Stroke().color.Value(), 0u);
    EXPECT_EQ(state.Pen().width, 1);
    EXPECT_EQ(state.Pen().lineCap, 0);
    EXPECT_EQ(state.Pen().lineJoin, 2);
    EXPECT_EQ(state.Pen().miterLimit, 4);

    // The four trailing numbers are the box's centre and half sizes. They are all zero here
    // because no transform needs a box.
    state.Set(TestAttributes { { "fill", "#FF0000" }, { "fill-opacity", "0.5" }, { "stroke", "blue" }, { "stroke-width", "2.5" },
                               { "stroke-linecap", "round" }, { "stroke-linejoin", "bevel" }, { "stroke-miterlimit", "0.5" },
                               { "stroke-dasharray", "4,2" } }, 0, 0, 0, 0);
    // Value keeps alpha in the top byte and red in the low byte, so red at 0.5 reads 0x800000FF
    // and blue reads 0xFFFF0000.
    EXPECT_EQ(state.Fill().color.Value(), 0x800000FFu);
    EXPECT_EQ(state.Stroke().color.Value(), 0xFFFF0000u);
    EXPECT_EQ(state.Pen().width, 2.5);
    EXPECT_EQ(state.Pen().lineCap, 1);
    EXPECT_EQ(state.Pen().lineJoin, 1);
    // A miter limit below 1 reads back as 1.
    EXPECT_EQ(state.Pen().miterLimit, 1);
    ASSERT_TRUE(state.Pen().dashArray);
    EXPECT_EQ(*state.Pen().dashArray, DashArray({ 4, 2 }));

    // Unknown values change nothing; none keeps an inherited dash array, an empty one removes it.
    state.Set(TestAttributes { { "stroke-linecap", "pointy" }, { "stroke-linejoin", "arcs" }, { "stroke-dasharray", "none" } }, 0, 0, 0, 0);
    EXPECT_EQ(state.Pen().lineCap, 1);
    EXPECT_EQ(state.Pen().lineJoin, 1);
    EXPECT_TRUE(state.Pen().dashArray);
    state.Set(TestAttributes { { "stroke-dasharray", "" } }, 0, 0, 0, 0);
    EXPECT_FALSE(state.Pen().dashArray);

    // A later declaration wins, in the style attribute or as an attribute.
    state.Set(TestAttributes { { "fill", "red" }, { "style", "fill:blue" } }, 0, 0, 0, 0);
    EXPECT_EQ(state.Fill().color.Value(), 0xFFFF0000u);
    state.Set(TestAttributes { { "style", "fill:blue" }, { "fill", "red" } }, 0, 0, 0, 0);
    EXPECT_EQ(state.Fill().color.Value(), 0xFF0000FFu);

    // An opacity does not make none visible.
    state.Set(TestAttributes { { "style", "fill:none;fill-opacity:1;stroke:none;stroke-opacity:1" } }, 0, 0, 0, 0);
    EXPECT_EQ(state.Fill().color.Value(), 0u);
    EXPECT_EQ(state.Stroke().color.Value(), 0u);

    // Only "stroke-miterlimit" has 'm' at index 7, so only it gets "1e999", which overflows a
    // double. Every other attribute gets "x". "opacity" is seven characters long, so its index 7
    // is the terminator and the read stays in bounds.
    for (const char* bad: { "stroke-width", "stroke-dasharray", "transform", "opacity", "fill-opacity", "stroke-miterlimit" })
        EXPECT_THROW(f.state.Set(TestAttributes { { bad, bad[7] == 'm' ? "1e999" : "x" } }, 0, 0, 0, 0), Result) << bad;
    }

TEST(SvgGraphicsState, TransformsTurnAboutTheBox)
    {
    // rotate(90) on a rect at (0, 0) 10 wide and 20 high turns it about (5, 10).
    StateFixture f;
    // The box is a centre of (5, 10) with half sizes (5, 10). Relative to the centre, (0, 0) is
    // (-5, -10); rotate(90) turns that into (10, -5), and adding the centre back gives (15, 5).
    f.state.Set(TestAttributes { { "transform", "rotate(90)" } }, 5, 10, 5, 10);
    Point2<double> p(0, 0);
    f.state.Transform().Transform(p);
    EXPECT_NEAR(p.x, 15, 1e-9);
    EXPECT_NEAR(p.y, 5, 1e-9);
    // On a shape without a box of its own rotate turns about the origin.
    StateFixture g;
    g.state.SetForShape(TestAttributes { { "transform", "rotate(90)" } }, 5, 10, 5, 10);
    p = Point2<double>(1, 0);
    g.state.Transform().Transform(p);
    EXPECT_NEAR(p.x, 0, 1e-9);
    EXPECT_NEAR(p.y, 1, 1e-9);
    }

TEST(SvgGraphicsState, CopiesKeepStyleButNotFontOrOpacity)
    {
    StateFixture f;
    f.state.Set(TestAttributes { { "font-size", "20" }, { "fill", "lime" }, { "stroke-width", "3" }, { "transform", "scale(2)" } }, 0, 0, 0, 0);
    EXPECT_EQ(f.state.Font().instance.size, 20);
    EXPECT_EQ(f.state.Param().em, 20);
    // A copy keeps fill, pen and transform, but its font size returns to 12. Its em stays at the
    // 20 it inherits.
    CGState copy(f.state);
    EXPECT_EQ(copy.Font().instance.size, 12);
    EXPECT_EQ(copy.Param().em, 20);
    EXPECT_EQ(copy.Fill().color.Value(), 0xFF00FF00u);
    EXPECT_EQ(copy.Pen().width, 3);
    EXPECT_EQ(copy.Transform(), AffineTransform(2, 0, 0, 2, 0, 0));
    // The em of the copy is the inherited size until its own font says otherwise.
    copy.Set(TestAttributes { { "font-size", "2em" } }, 0, 0, 0, 0);
    EXPECT_EQ(copy.Font().instance.size, 40);
    CGState other(f.state);
    // Once Set runs, the copy's em follows its own font size of 12, and ex reads 3.
    other.Set(TestAttributes {}, 0, 0, 0, 0);
    EXPECT_EQ(other.Param().em, 12);
    EXPECT_EQ(other.Param().ex, 3);
    }

TEST(SvgGraphicsState, ViewBoxes)
    {
    StateFixture f;
    // The first four numbers are the viewport and the last four the view box. Here a 10-unit view
    // box fills 40 units, a scale of 4.
    f.state.ApplyViewBox(0, 0, 40, 40, 0, 0, 10, 10);
    // This nests inside the first: the view box (100, 100, 20, 20) maps onto (5, 5, 10, 10) at
    // half scale.
    f.state.ApplyViewBox(5, 5, 10, 10, 100, 100, 20, 20);
    EXPECT_EQ(f.state.ViewBoxWidth(), 20);
    // (100, 100) goes to (5, 5) of the outer box, then to (20, 20).
    Point2<double> p(100, 100);
    f.state.ViewBoxTransform().Transform(p);
    EXPECT_EQ(p, Point2<double>(20, 20));
    // The translation acts after the view box mapping. It moves the result from (20, 20) to (21,
    // 22) and is not scaled by 4.
    f.state.TransformViewBox(AffineTransform(1, 0, 0, 1, 1, 2));
    p = Point2<double>(100, 100);
    f.state.ViewBoxTransform().Transform(p);
    EXPECT_EQ(p, Point2<double>(21, 22));
    // A view box with zero width, or zero height on the next line, throws.
    EXPECT_THROW(f.state.ApplyViewBox(0, 0, 10, 10, 0, 0, 0, 10), Result);
    EXPECT_THROW(f.state.ApplyViewBox(0, 0, 10, 10, 0, 0, 10, 0), Result);
    }

TEST(SvgGraphicsState, OpacityGroupsComposite)
    {
    StateFixture f;
    // The group sits in an optional so that reset can close it at a chosen point. Closing the
    // group is what draws it onto the bitmap.
    std::optional<CGState> group(std::in_place, f.state);
    group->Set(TestAttributes { { "opacity", "0.5" } }, 0, 0, 0, 0);
    EXPECT_TRUE(group->HasOpacityGroup());
    {
    // Two overlapping squares drawn inside the group are composited once, not one over the other.
    CGState child(*group);
    // A state copied from a group member does not open a group of its own.
    EXPECT_FALSE(child.HasOpacityGroup());
    child.Set(TestAttributes { { "fill", "red" } }, 0, 0, 0, 0);
    child.DrawPath(Square(4, 4, 16));
    child.DrawPath(Square(8, 8, 16));
    }
    EXPECT_EQ(PixelAt(*f.gc.Bitmap(), 10, 10).Value(), 0u);
    group.reset();
    // Half-opaque red composited once reads 0x80000080, both where the squares overlap and at (6,
    // 6), where only one square lies. At (2, 2), outside both squares, the bitmap stays empty.
    EXPECT_EQ(PixelAt(*f.gc.Bitmap(), 10, 10).Value(), 0x80000080u);
    EXPECT_EQ(PixelAt(*f.gc.Bitmap(), 6, 6).Value(), 0x80000080u);
    EXPECT_EQ(PixelAt(*f.gc.Bitmap(), 2, 2).Value(), 0u);
    }

TEST(SvgGraphicsState, OpacityGroupsAreBounded)
    {
    StateFixture f;
    // States are held by pointer so that each one stays where it was made while the vector grows.
    std::vector<std::unique_ptr<CGState>> stack;
    stack.push_back(std::make_unique<CGState>(f.state));
    // KMaxGroupDepth nested groups are accepted. The next opacity group, below, throws.
    for (unsigned i = 0; i < CGState::KMaxGroupDepth; i++)
        {
        stack.push_back(std::make_unique<CGState>(*stack.back()));
        stack.back()->Set(TestAttributes { { "opacity", "0.5" } }, 0, 0, 0, 0);
        }
    CGState one(*stack.back());
    EXPECT_THROW(one.Set(TestAttributes { { "opacity", "0.5" } }, 0, 0, 0, 0), Result);
    // Groups close from the innermost out.
    while (!stack.empty())
        stack.pop_back();

    // So do the pixels groups may take.
    uint64_t budget = 2 * 32 * 32;
    // Each group on this 32 × 32 context takes 32 × 32 pixels, so the budget pays for two. Closing
    // a group returns nothing to the budget, so the third group throws even though the first two
    // are already closed.
    f.state.SetGroupPixelBudget(&budget);
    for (int i = 0; i < 2; i++)
        {
        CGState shape(f.state);
        shape.Set(TestAttributes { { "opacity", "0.5" } }, 0, 0, 0, 0);
        }
    CGState third(f.state);
    EXPECT_THROW(third.Set(TestAttributes { { "opacity", "0.5" } }, 0, 0, 0, 0), Result);
    }

TEST(SvgGraphicsState, DashesAreBounded)
    {
    StateFixture f;
    Outline line;
    Contour& c = line.AppendContour();
    c.AppendPoint(OutlinePoint(0, 0));
    c.AppendPoint(OutlinePoint(64 * 100000, 0));
    f.state.Set(TestAttributes { { "stroke", "black" }, { "fill", "none" }, { "stroke-dasharray", "2 2" } }, 0, 0, 0, 0);
    // A "2 2" dash pattern along this line stays within the bound.
    EXPECT_NO_THROW(f.state.DrawPath(line));
    // Elements too short to move on by count a pixel as gaps.
    f.state.Set(TestAttributes { { "stroke-dasharray", "1 1" } }, 0, 0, 0, 0);
    // With "1 1" or "0 0" the walk over the same length exceeds the bound and throws.
    EXPECT_THROW(f.state.DrawPath(line), Result);
    f.state.Set(TestAttributes { { "stroke-dasharray", "0 0" } }, 0, 0, 0, 0);
    EXPECT_THROW(f.state.DrawPath(line), Result);
    // Without a visible stroke nothing is walked.
    f.state.Set(TestAttributes { { "stroke", "none" }, { "fill", "red" } }, 0, 0, 0, 0);
    // The same line with no visible stroke does not throw, because no dashes are walked.
    EXPECT_NO_THROW(f.state.DrawPath(line));
    }

TEST(SvgGraphicsState, TextParameters)
    {
    StateFixture f;
    // The view box is 200 wide, so a textLength of 50% below becomes 100.
    f.state.ApplyViewBox(0, 0, 32, 32, 0, 0, 200, 100);
    // Lists may be separated by spaces or commas. An attribute that is not given, such as dy,
    // stays empty.
    f.state.SetTextParam(TestAttributes { { "x", "10 20 30" }, { "y", "5" }, { "dx", "1,2" }, { "rotate", "90" },
                                          { "textLength", "50%" }, { "lengthAdjust", "spacingAndGlyphs" } });
    const CTextParam& param = *f.state.TextParam();
    EXPECT_EQ(param.x, (std::vector<double> { 10, 20, 30 }));
    EXPECT_EQ(param.y, (std::vector<double> { 5 }));
    EXPECT_EQ(param.dx, (std::vector<double> { 1, 2 }));
    EXPECT_TRUE(param.dy.empty());
    EXPECT_EQ(param.rotate, (std::vector<double> { 90 }));
    EXPECT_EQ(param.textLength, 100);
    EXPECT_TRUE(param.spacingAndGlyphs);
    // The position starts at the origin.
    EXPECT_EQ(param.position, Point2<double>());
    // A list with a non-number in it throws.
    EXPECT_THROW(f.state.SetTextParam(TestAttributes { { "x", "1 a" } }), Result);
    }
