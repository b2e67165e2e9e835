/*
 * Checks that a context subclass overriding no hook reports no point transform, will not switch
 * one on or off, and leaves a point unchanged through both transform directions.
 */
#include "graphics/graphics_context.h"

#include <gtest/gtest.h>

using namespace HalvorineCore;

namespace {

/** A context that keeps every hook's base behaviour. */
class PlainContext: public GraphicsContext
    {
    };

} // namespace

TEST(GraphicsContext, BaseHooksLeavePointsAlone)
    {
    PlainContext gc;
    EXPECT_FALSE(gc.TransformsPoints());
    EXPECT_FALSE(gc.EnableTransform(true));
    EXPECT_FALSE(gc.EnableTransform(false));
    Point2<double> p(12.5, -3);
    gc.InverseTransform2D(p, 6);
    EXPECT_EQ(p, Point2<double>(12.5, -3));
    EXPECT_EQ(gc.Transform2D(p, 6), 0);
    EXPECT_EQ(p, Point2<double>(12.5, -3));
    }
