// Gradient definitions: their attributes, stops and ranges, and the paint servers they make for a
// shape's box in box units and in user space.
#include <gtest/gtest.h>

#include <memory>

#include "graphics/icons/svg_gradient.h"
#include "graphics/icons/svg_test_support.h"
#include "graphics/icons/svg_values.h"
#include "graphics/paint/paint_server.h"

using namespace HalvorineCore;
using HalvorineTest::TestAttributes;

namespace {

/** The ramp position a linear gradient gives a pixel. */
double RampPosition(const PaintServer& server, double x, double y)
    {
    const auto& linear = dynamic_cast<const CLinearGradient&>(server);
    Point2<double> p(x, y);
    linear.transform.Transform(p);
    return p.x;
    }

/** A server for a box of centre (cx, cy) and half sizes (hw, hh) in a user space of 50 × 50. */
std::shared_ptr<PaintServer> ServerFor(const CGradientParam& gradient, double cx, double cy, double hw, double hh,
                                       const AffineTransform* transform = nullptr)
    {
    return gradient.NewGradient(Svg::TDimensionParam(), cx, cy, hw, hh, 50, 50, transform, nullptr);
    }

} // namespace

TEST(SvgGradient, LinearFollowsTheBoxOrUserSpace)
    {
    // No coordinates: across the box from its left edge to its right.
    const CGradientParam box(TestAttributes { { "id", "g" } }, CGradientParam::KLinearGradient);
    auto server = ServerFor(box, 50, 10, 50, 10);
    EXPECT_NEAR(RampPosition(*server, 0, 0), 0, 1e-9);
    EXPECT_NEAR(RampPosition(*server, 100, 7), 255, 1e-9);
    EXPECT_EQ(server->id, String("g"));
    // A box elsewhere moves the gradient with it.
    server = ServerFor(box, 30, 40, 10, 5);
    EXPECT_NEAR(RampPosition(*server, 20, 0), 0, 1e-9);
    EXPECT_NEAR(RampPosition(*server, 40, 0), 255, 1e-9);

    // In user space the same defaults span user space, whatever the box.
    const CGradientParam user(TestAttributes { { "gradientUnits", "userSpaceOnUse" } }, CGradientParam::KLinearGradient);
    server = ServerFor(user, 30, 40, 10, 5);
    EXPECT_NEAR(RampPosition(*server, 0, 0), 0, 1e-9);
    EXPECT_NEAR(RampPosition(*server, 50, 0), 255, 1e-9);

    // In box units coordinates are lengths from the box's corner, percentages of the box.
    const CGradientParam lengths(TestAttributes { { "x1", "0" }, { "x2", "1" } }, CGradientParam::KLinearGradient);
    server = ServerFor(lengths, 30, 40, 10, 5);
    EXPECT_NEAR(RampPosition(*server, 20, 0), 0, 1e-9);
    EXPECT_NEAR(RampPosition(*server, 21, 0), 255, 1e-9);
    const CGradientParam percent(TestAttributes { { "x1", "50%" }, { "x2", "100%" }, { "y2", "0" } }, CGradientParam::KLinearGradient);
    server = ServerFor(percent, 30, 40, 10, 5);
    EXPECT_NEAR(RampPosition(*server, 30, 0), 0, 1e-9);
    EXPECT_NEAR(RampPosition(*server, 40, 0), 255, 1e-9);
    }

TEST(SvgGradient, TransformsActInOrder)
    {
    // The gradient's own transform acts first, then the shape's, as in SVG.
    const CGradientParam gradient(TestAttributes { { "gradientUnits", "userSpaceOnUse" }, { "x1", "0" }, { "x2", "10" },
                                                   { "gradientTransform", "scale(2)" } }, CGradientParam::KLinearGradient);
    const AffineTransform shape(1, 0, 0, 1, 10, 0);
    const AffineTransform view(1, 0, 0, 1, 0, 5);
    auto server = gradient.NewGradient(Svg::TDimensionParam(), 0, 0, 0, 0, 50, 50, &shape, &view);
    EXPECT_NEAR(RampPosition(*server, 10, 0), 0, 1e-9);
    EXPECT_NEAR(RampPosition(*server, 30, 0), 255, 1e-9);
    }

TEST(SvgGradient, Radial)
    {
    // r 50% of a circle of radius 10: radius 10 around the box's centre.
    const CGradientParam gradient(TestAttributes { { "r", "50%" } }, CGradientParam::KRadialGradient);
    auto server = ServerFor(gradient, 20, 30, 10, 10);
    const auto& radial = dynamic_cast<const CRadialGradient&>(*server);
    EXPECT_EQ(radial.centre, Point(20, 30));
    EXPECT_DOUBLE_EQ(radial.factor, 25.5);
    // The radius is measured along x through the transforms: scaled by 3, it is 30.
    const AffineTransform scale(3, 0, 0, 3, 0, 0);
    server = ServerFor(gradient, 20, 30, 10, 10, &scale);
    EXPECT_EQ(dynamic_cast<const CRadialGradient&>(*server).centre, Point(60, 90));
    EXPECT_DOUBLE_EQ(dynamic_cast<const CRadialGradient&>(*server).factor, 8.5);
    }

TEST(SvgGradient, AttributesStopsAndRanges)
    {
    CGradientParam gradient(TestAttributes { { "id", "ramp" }, { "spreadMethod", "reflect" }, { "gradientUnits", "other" },
                                             { "gradientTransform", "rotate(90)" }, { "href", "#other" } },
                            CGradientParam::KRampGradient);
    EXPECT_EQ(gradient.Spread(), SpreadMethod::KReflect);
    EXPECT_FALSE(gradient.UserSpace());
    Point2<double> p(1, 0);
    gradient.GradientTransform().Transform(p);
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12);

    Svg::TDimensionParam param;
    gradient.StartStopElement(TestAttributes { { "offset", "50%" }, { "stop-color", "red" }, { "stop-opacity", "0.5" } }, param);
    gradient.StartStopElement(TestAttributes { { "offset", "1.5" }, { "color", "#00f" }, { "opacity", "0" } }, param);
    gradient.StartStopElement(TestAttributes { { "style", "offset: 0.25; stop-color: lime; color: red" } }, param);
    gradient.StartStopElement(TestAttributes {}, param);
    ASSERT_EQ(gradient.Stops().size(), 4u);
    EXPECT_EQ(gradient.Stops()[0].offset, 0.5);
    EXPECT_EQ(gradient.Stops()[0].color.Value(), 0x800000FFu);
    EXPECT_EQ(gradient.Stops()[1].offset, 1.5);
    EXPECT_EQ(gradient.Stops()[1].color.Value(), 0x00FF0000u);
    EXPECT_EQ(gradient.Stops()[2].offset, 0.25);
    EXPECT_EQ(gradient.Stops()[2].color.Value(), 0xFF00FF00u);
    EXPECT_EQ(gradient.Stops()[3].offset, 0);
    EXPECT_EQ(gradient.Stops()[3].color.Value(), 0xFF000000u);
    EXPECT_THROW(gradient.StartStopElement(TestAttributes { { "offset", "half" } }, param), Result);

    gradient.StartRangeElement(TestAttributes { { "start", "1000ft-height" }, { "end", "2000ft-height" }, { "range-color", "red" },
                                                { "range-opacity", "50%" } });
    gradient.StartRangeElement(TestAttributes { { "start", "3.5" }, { "end", "7" }, { "color", "blue" } });
    ASSERT_EQ(gradient.Ranges().size(), 2u);
    EXPECT_EQ(gradient.Ranges()[0].start, 25);
    EXPECT_EQ(gradient.Ranges()[0].end, 35);
    EXPECT_EQ(gradient.Ranges()[0].color.Value(), 0x800000FFu);
    EXPECT_EQ(gradient.Ranges()[1].start, 4);
    EXPECT_EQ(gradient.Ranges()[1].end, 7);
    EXPECT_THROW(gradient.StartRangeElement(TestAttributes { { "start", "5%" } }), Result);

    // A ramp gradient paints its ranges; the stops are laid under them.
    auto server = ServerFor(gradient, 0, 0, 0, 0);
    ASSERT_TRUE(dynamic_cast<CRampGradient*>(server.get()));
    EXPECT_EQ(server->Ramp()[30].Value(), Color(0x800000FF).PremultiplyAlpha().Value());
    EXPECT_EQ(server->Ramp()[5].Value(), 0xFFFF0000u);
    }

TEST(SvgGradient, MalformedAttributes)
    {
    EXPECT_THROW(CGradientParam(TestAttributes { { "gradientTransform", "spin(3)" } }, CGradientParam::KLinearGradient), Result);
    // Coordinates are read when a shape asks; a coordinate keeps its first 16 code units.
    const CGradientParam bad(TestAttributes { { "x2", "wide" } }, CGradientParam::KLinearGradient);
    EXPECT_THROW(ServerFor(bad, 0, 0, 5, 5), Result);
    const CGradientParam cut(TestAttributes { { "gradientUnits", "userSpaceOnUse" }, { "x2", "10              bogus" } },
                             CGradientParam::KLinearGradient);
    EXPECT_NEAR(RampPosition(*ServerFor(cut, 0, 0, 0, 0), 10, 0), 255, 1e-9);
    }
