/*
 * Exercises the contour types from the path header on small hand-built cases. It covers how each
 * append form keeps, drops, merges or rounds a point, how size changes pad or cut, and which data
 * array a contour or view exposes. It also checks how a line iterator walks a contour's straight
 * segments. Contour keeps typed outline points, while OnCurveContour keeps plain points and reads
 * every one back as on-curve. SimpleContourData and WritableContourView write through to storage
 * they do not own. Each test builds its own objects, so no state passes between tests.
 */
#include "geometry/path.h"

#include "geometry/affine_transform.h"
#include "support/contours.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Segments = std::vector<std::pair<Point, Point>>;

// Collects every segment a LineIter yields, from an iterator built at index 0 up to one built at
// Points(), so a test can compare a whole walk with an expected list. The index the first iterator
// settles on depends on the view, as the LineIter test below shows.
Segments SegmentsOf(const ContourView& view)
    {
    Segments segments;
    ContourView::LineIter end(view, view.Points());
    for (ContourView::LineIter i(view, 0); i != end; ++i)
        segments.emplace_back(i.Start(), i.End());
    return segments;
    }

} // namespace

TEST(Contour, AppendPointDropsOnlyAnOnCurveRepeatOfAnOnCurvePoint)
    {
    // Each case appends two points to a fresh contour and gives the expected count. Only the first
    // row, an on-curve point repeated exactly as on-curve, collapses to one point. A control point
    // at the same place in either order, two control points, or a one-unit move all keep both.
    struct Case { OutlinePoint first, second; unsigned want; };
    const Case cases[] = {
        { { 5, 5, KOn }, { 5, 5, KOn }, 1 },
        { { 5, 5, KQuad }, { 5, 5, KOn }, 2 },      // after a control point at the same place
        { { 5, 5, KOn }, { 5, 5, KQuad }, 2 },      // a control point on the last on-curve point
        { { 5, 5, KCubic }, { 5, 5, KCubic }, 2 },
        { { 5, 5, KOn }, { 5, 6, KOn }, 2 },
        { { 5, 5, KOn }, { 6, 5, KOn }, 2 },
        };
    for (const auto& c: cases)
        {
        Contour contour;
        contour.AppendPoint(c.first);
        contour.AppendPoint(c.second);
        EXPECT_EQ(contour.Points(), c.want) << c.first.x << "," << c.first.y << " type " << int(c.first.type)
                                           << " then type " << int(c.second.type);
        // Whatever the case, the first point survives unchanged, type included.
        EXPECT_EQ(contour.Point(0), c.first);
        }
    // The first point of an empty contour is never dropped.
    Contour contour;
    contour.AppendPoint(OutlinePoint(0, 0));
    EXPECT_EQ(contour.Points(), 1u);
    }

TEST(OnCurveContour, AppendPointDropsTheTypeAndAnyRepeatOfTheLastPoint)
    {
    OnCurveContour contour;
    // The quadratic type is replaced by on-curve on the way in, so the stored point compares equal
    // to a plain on-curve point.
    contour.AppendPoint(OutlinePoint(5, 5, KQuad));
    EXPECT_EQ(contour.Point(0), OutlinePoint(5, 5, KOn));
    // After this on-curve repeat and a cubic at the same place there is still one point: here any
    // repeat of the last position is dropped, whatever its type.
    contour.AppendPoint(OutlinePoint(5, 5, KOn));
    contour.AppendPoint(OutlinePoint(5, 5, KCubic));
    EXPECT_EQ(contour.Points(), 1u);
    contour.AppendPoint(OutlinePoint(5, 6, KQuad));
    EXPECT_EQ(PointsOf(contour), (std::vector<OutlinePoint> { { 5, 5 }, { 5, 6 } }));
    }

TEST(Contour, OtherAppendFormsNeverDropAndRoundHalvesAwayFromZero)
    {
    Contour contour;
    // Rounding worked through: 2.5 and -2.5 become 3 and -3, and 1.49 becomes 1. Every repeat
    // below is kept because none of these forms compares with the last point.
    contour.AppendPointEvenIfSame(OutlinePoint(1, 1));
    contour.AppendPointEvenIfSame(OutlinePoint(1, 1));
    contour.AppendPoint(2.5, -2.5, KOn);
    contour.AppendPoint(2.5, -2.5, KOn);
    contour.AppendPoint(1.49, -1.49, KQuad);
    // 64ths: 1/128 pixel is half a 64th.
    contour.AppendPoint64ths(Point2<double>(1.0 / 128, -1.0 / 128), KOn);
    contour.AppendPoint64ths(Point2<double>(1.0 / 128, -1.0 / 128), KOn);
    // Times 64, (-2, 0.25) is exactly (-128, 16), so the cubic point needs no rounding.
    contour.AppendPoint64ths(Point2<double>(-2, 0.25), KCubic);
    const AffineTransform doubling(2, 0, 0, 2, 0, 0);
    // The transform is applied before the scaling to 64ths. 1/256 doubled is 1/128, half a 64th,
    // which rounds away from zero to 1 and -1.
    contour.AppendTransformedPoint64ths(doubling, Point2<double>(1.0 / 256, -1.0 / 256), KOn);
    contour.AppendTransformedPoint64ths(doubling, Point2<double>(1.0 / 256, -1.0 / 256), KOn);
    const AffineTransform scaleShift(1, 0, 0, 3, 0.5, -0.25);
    // Scaling y by 3 and shifting by (0.5, -0.25) maps (1, 1) to (1.5, 2.75). In 64ths that is
    // exactly 96 and 176.
    contour.AppendTransformedPoint64ths(scaleShift, Point2<double>(1, 1), KQuad);
    const std::vector<OutlinePoint> want = {
        { 1, 1 }, { 1, 1 }, { 3, -3 }, { 3, -3 }, { 1, -1, KQuad },
        { 1, -1 }, { 1, -1 }, { -128, 16, KCubic },
        { 1, -1 }, { 1, -1 }, { 96, 176, KQuad },
        };
    EXPECT_EQ(PointsOf(contour), want);
    }

TEST(OnCurveContour, OtherAppendFormsNeverDropAndRoundHalvesAwayFromZero)
    {
    OnCurveContour contour;
    contour.AppendPointEvenIfSame(Point(1, 1));
    contour.AppendPointEvenIfSame(Point(1, 1));
    // -0.5 rounds away from zero to -1. In 64ths (-1/128, 3/128) is (-0.5, 1.5), which rounds to
    // (-1, 2), and each repeated call keeps its copy.
    contour.AppendPoint(-0.5, 0.5);
    contour.AppendPoint(-0.5, 0.5);
    contour.AppendPoint64ths(Point2<double>(-1.0 / 128, 3.0 / 128));
    contour.AppendPoint64ths(Point2<double>(-1.0 / 128, 3.0 / 128));
    const AffineTransform scaleShift(1, 0, 0, 3, 0.5, -0.25);
    contour.AppendTransformedPoint64ths(scaleShift, Point2<double>(1, 1));
    contour.AppendTransformedPoint64ths(scaleShift, Point2<double>(1, 1));
    const std::vector<OutlinePoint> want = {
        { 1, 1 }, { 1, 1 }, { -1, 1 }, { -1, 1 }, { -1, 2 }, { -1, 2 }, { 96, 176 }, { 96, 176 },
        };
    EXPECT_EQ(PointsOf(contour), want);
    }

TEST(OnCurveContour, AppendPointMergingKeepsAxisParallelRunsToTheirEnds)
    {
    struct Case { std::vector<Point> in; std::vector<OutlinePoint> want; };
    // In each case a new point on the same horizontal or vertical line as the last two replaces
    // the last one. A straight run therefore keeps only its first point and its newest end, and a
    // turn onto the other axis starts a new run.
    const Case cases[] = {
        { { { 0, 0 }, { 0, 10 }, { 0, 20 } }, { { 0, 0 }, { 0, 20 } } },
        { { { 0, 0 }, { 10, 0 }, { 20, 0 }, { 20, 5 } }, { { 0, 0 }, { 20, 0 }, { 20, 5 } } },
        // A run may turn back on itself; it still keeps only the newest end.
        { { { 0, 0 }, { 0, 10 }, { 0, -5 } }, { { 0, 0 }, { 0, -5 } } },
        // Repeats change nothing, even within a run.
        { { { 0, 0 }, { 0, 0 }, { 0, 10 }, { 0, 10 }, { 0, 20 } }, { { 0, 0 }, { 0, 20 } } },
        // A vertical run followed by a horizontal one.
        { { { 0, 0 }, { 0, 10 }, { 0, 20 }, { 5, 20 }, { 9, 20 } }, { { 0, 0 }, { 0, 20 }, { 9, 20 } } },
        // Diagonal steps are not merged.
        { { { 0, 0 }, { 1, 1 }, { 2, 2 } }, { { 0, 0 }, { 1, 1 }, { 2, 2 } } },
        // The new point lines up with the last one only: no run yet.
        { { { 0, 0 }, { 3, 5 }, { 3, 9 } }, { { 0, 0 }, { 3, 5 }, { 3, 9 } } },
        };
    for (const auto& c: cases)
        {
        // A fresh contour per case, so a run never carries over from one case to the next.
        OnCurveContour contour;
        // Every input point is given a quadratic type, yet the expected points are all on-curve,
        // so merging also drops the type.
        for (const Point& p: c.in)
            contour.AppendPointMerging(OutlinePoint(p, KQuad));
        EXPECT_EQ(PointsOf(contour), c.want) << "case of " << c.in.size() << " points ending " << c.in.back().x << "," << c.in.back().y;
        }
    }

TEST(ContourBase, SetSizeAndReduceSizeToResizeWithOnCurveOrigins)
    {
    Contour contour;
    contour.AppendPoint(OutlinePoint(1, 2, KQuad));
    contour.AppendPoint(OutlinePoint(3, 4, KCubic));
    // SetSize keeps the existing typed points and pads the rest with on-curve points at the
    // origin.
    contour.SetSize(4);
    EXPECT_EQ(PointsOf(contour), (std::vector<OutlinePoint> { { 1, 2, KQuad }, { 3, 4, KCubic }, { 0, 0 }, { 0, 0 } }));
    contour.ReduceSizeTo(1);
    EXPECT_EQ(PointsOf(contour), (std::vector<OutlinePoint> { { 1, 2, KQuad } }));
    // ReduceSizeTo can also grow: going from one point to three adds on-curve origins, the same
    // padding as SetSize.
    contour.ReduceSizeTo(3);
    EXPECT_EQ(PointsOf(contour), (std::vector<OutlinePoint> { { 1, 2, KQuad }, { 0, 0 }, { 0, 0 } }));
    contour.SetSize(0);
    EXPECT_EQ(contour.Points(), 0u);

    OnCurveContour onCurve;
    onCurve.AppendPoint(7.0, 8.0);
    onCurve.SetSize(2);
    // SetPoint on an OnCurveContour drops the quadratic type, as the expected on-curve (5, 6)
    // shows.
    onCurve.SetPoint(1, OutlinePoint(5, 6, KQuad));
    EXPECT_EQ(PointsOf(onCurve), (std::vector<OutlinePoint> { { 7, 8 }, { 5, 6 } }));
    onCurve.ReduceSizeTo(1);
    EXPECT_EQ(PointsOf(onCurve), (std::vector<OutlinePoint> { { 7, 8 } }));
    }

TEST(ContourBase, ViewsAndDataArrays)
    {
    // Passing true builds a closed contour, as the views below confirm.
    Contour contour(true);
    contour.AppendPoint(OutlinePoint(1, 2, KQuad));
    contour.SetPoint(0, OutlinePoint(3, 4, KCubic));
    EXPECT_TRUE(contour.MayHaveCurves());
    EXPECT_EQ(contour.Contours(), 1u);
    EXPECT_EQ(contour.PointData(), nullptr);
    ASSERT_NE(contour.OutlinePointData(), nullptr);
    EXPECT_EQ(contour.OutlinePointData()[0], OutlinePoint(3, 4, KCubic));
    // The index given to ContourByIndex is not checked against Contours(), which is 1: index 7
    // still views the single contour.
    ContourView view = contour.ContourByIndex(7);
    EXPECT_TRUE(view.HasOutlinePoints());
    EXPECT_TRUE(view.MayHaveCurves());
    EXPECT_TRUE(view.Closed());
    EXPECT_EQ(view.OutlinePointData(), contour.OutlinePointData());
    EXPECT_EQ(view.Point(0), OutlinePoint(3, 4, KCubic));
    // The view is fetched again after SetClosed so that it reflects the new flag.
    contour.SetClosed(false);
    EXPECT_FALSE(contour.ContourByIndex(0).Closed());

    OnCurveContour onCurve(true);
    onCurve.AppendPoint(OutlinePoint(9, 8, KQuad));
    EXPECT_FALSE(onCurve.MayHaveCurves());
    // An OnCurveContour stores plain points, so only PointData is non-null, and a view reads its
    // point back as on-curve.
    EXPECT_EQ(onCurve.OutlinePointData(), nullptr);
    ASSERT_NE(onCurve.PointData(), nullptr);
    EXPECT_EQ(onCurve.PointData()[0], Point(9, 8));
    ContourView pointView = onCurve.ContourByIndex(3);
    EXPECT_FALSE(pointView.HasOutlinePoints());
    EXPECT_FALSE(pointView.MayHaveCurves());
    EXPECT_TRUE(pointView.Closed());
    EXPECT_EQ(pointView.PointData(), onCurve.PointData());
    EXPECT_EQ(pointView.OutlinePointData(), nullptr);
    EXPECT_EQ(pointView.Point(0), OutlinePoint(9, 8, KOn));
    // A view of a view is the same view.
    EXPECT_EQ(pointView.ContourByIndex(5).PointData(), onCurve.PointData());
    }

TEST(SimpleContourData, WritesTheCallersArrayAndCannotGrow)
    {
    Point array[4] = { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 } };
    // The wrapper uses the caller's four-point array with a count of 2 and the open flag. It has
    // no storage of its own.
    SimpleContourData data(array, 2, false);
    // AppendPoint has no effect here: the count stays 2 and the third slot keeps (3, 3).
    data.AppendPoint(OutlinePoint(9, 9));
    EXPECT_EQ(data.Points(), 2u);
    EXPECT_EQ(array[2], Point(3, 3));
    // SetPoint writes straight into the array. Only the position is kept, so the cubic type reads
    // back as on-curve.
    data.SetPoint(1, OutlinePoint(7, 8, KCubic));
    EXPECT_EQ(array[1], Point(7, 8));
    EXPECT_EQ(data.Point(1), OutlinePoint(7, 8, KOn));
    // SetSize can raise the count up to the array's length and writes no padding.
    data.SetSize(4);
    EXPECT_EQ(data.Points(), 4u);
    EXPECT_EQ(data.Point(3), OutlinePoint(4, 4));      // the array's own contents, not zeros
    data.ReduceSizeTo(3);
    EXPECT_EQ(data.Points(), 3u);
    data.SetClosed(true);
    EXPECT_FALSE(data.MayHaveCurves());
    EXPECT_EQ(data.PointData(), array);
    EXPECT_EQ(data.OutlinePointData(), nullptr);
    ContourView view = data.ContourByIndex(0);
    EXPECT_EQ(view.PointData(), array);
    EXPECT_EQ(view.Points(), 3u);
    EXPECT_TRUE(view.Closed());
    }

TEST(WritableContourView, ForwardsEverythingToItsTarget)
    {
    Contour contour;
    // The view holds a pointer to contour and forwards every call, so the contour's own rules
    // still apply, such as dropping an on-curve repeat.
    WritableContourView view(&contour);
    view.AppendPoint(OutlinePoint(1, 1, KQuad));
    view.AppendPoint(OutlinePoint(2, 2));
    view.AppendPoint(OutlinePoint(2, 2));           // the target's drop rule applies
    view.SetClosed(true);
    view.SetPoint(0, OutlinePoint(0, 5, KCubic));
    EXPECT_EQ(PointsOf(contour), (std::vector<OutlinePoint> { { 0, 5, KCubic }, { 2, 2 } }));
    EXPECT_TRUE(contour.Closed());
    EXPECT_TRUE(view.Closed());
    EXPECT_TRUE(view.MayHaveCurves());
    EXPECT_EQ(view.OutlinePointData(), contour.OutlinePointData());
    EXPECT_EQ(view.PointData(), nullptr);
    EXPECT_EQ(view.ContourByIndex(0).OutlinePointData(), contour.OutlinePointData());
    // Size changes reach the target too: SetSize(3) pads it and ReduceSizeTo(1) cuts it back.
    view.SetSize(3);
    EXPECT_EQ(contour.Points(), 3u);
    view.ReduceSizeTo(1);
    EXPECT_EQ(view.Points(), 1u);

    // A copy still writes to the target.
    WritableContourView copy = view;
    copy.AppendPoint(OutlinePoint(4, 4));
    // The point lands in the contour itself, raising its count from 1 to 2.
    EXPECT_EQ(contour.Points(), 2u);

    // Without a target: an empty, open, fixed contour.
    WritableContourView empty;
    // Appending to a view with no target has no effect.
    empty.AppendPoint(OutlinePoint(1, 1));
    EXPECT_EQ(empty.Points(), 0u);
    EXPECT_FALSE(empty.Closed());
    EXPECT_FALSE(empty.MayHaveCurves());
    WritableContourView emptyCopy = empty;
    emptyCopy.SetClosed(true);
    EXPECT_TRUE(emptyCopy.Closed());
    EXPECT_FALSE(empty.Closed());                   // the copy has its own empty data
    }

TEST(ContourView, LineIterVisitsStraightSegments)
    {
    // a, b and c form a right-angled corner. Each case lists the segments LineIter should yield
    // for that point list, closed or open.
    const Point a(0, 0), b(10, 0), c(10, 10);
    struct Case { const char* name; std::vector<Point> points; bool closed; Segments want; };
    // The expected lists show the walk. An iterator at index i yields the segment from point i-1
    // to point i. In a closed contour, index 0 yields the closing segment from the last point,
    // unless the last point equals the first; then the walk starts at index 1, like an open one.
    const Case cases[] = {
        { "closed a b c", { a, b, c }, true, { { c, a }, { a, b }, { b, c } } },
        { "closed a b c a", { a, b, c, a }, true, { { a, b }, { b, c }, { c, a } } },
        { "open a b c", { a, b, c }, false, { { a, b }, { b, c } } },
        { "open a b c a", { a, b, c, a }, false, { { a, b }, { b, c }, { c, a } } },
        { "closed a b", { a, b }, true, { { b, a }, { a, b } } },
        { "closed a a", { a, a }, true, { { a, a } } },
        { "open a b", { a, b }, false, { { a, b } } },
        { "closed a", { a }, true, { } },
        { "open a", { a }, false, { } },
        { "closed empty", { }, true, { } },
        };
    for (const auto& k: cases)
        {
        // The same segments whether the points are Points or OutlinePoints (whose types are ignored).
        EXPECT_EQ(SegmentsOf(ContourView(k.points.data(), unsigned(k.points.size()), k.closed)), k.want) << k.name;
        std::vector<OutlinePoint> outline;
        for (const Point& p: k.points)
            outline.emplace_back(p, KQuad);
        EXPECT_EQ(SegmentsOf(ContourView(outline.data(), unsigned(outline.size()), k.closed)), k.want) << k.name;
        }
    // A closed single point still starts at index 1, which is already the end, so it yields no
    // segments. An empty view starts at 0.
    ContourView single(&a, 1, true);
    EXPECT_EQ(ContourView::LineIter(single, 0).Index(), 1u);
    EXPECT_EQ(ContourView::LineIter(ContourView(), 0).Index(), 0u);
    }

TEST(FixedSizeContour, ViewsItsInlinePoints)
    {
    // The template takes the point count and the closed flag. The points live inline in the public
    // m_points array.
    FixedSizeContour<3, true> triangle;
    triangle.m_points[0] = OutlinePoint(0, 0);
    triangle.m_points[1] = OutlinePoint(4, 0, KQuad);
    triangle.m_points[2] = OutlinePoint(0, 3);
    EXPECT_EQ(triangle.Points(), 3u);
    EXPECT_TRUE(triangle.Closed());
    EXPECT_TRUE(triangle.MayHaveCurves());
    EXPECT_EQ(triangle.Point(1), OutlinePoint(4, 0, KQuad));
    ContourView view = triangle.ContourByIndex(0);
    EXPECT_EQ(view.OutlinePointData(), triangle.m_points);
    EXPECT_EQ(view.Points(), 3u);
    EXPECT_TRUE(view.Closed());
    FixedSizeContour<4, false> open;
    EXPECT_FALSE(open.ContourByIndex(0).Closed());
    // Points never written read back as on-curve origins.
    EXPECT_EQ(open.Point(3), OutlinePoint(0, 0));
    }

TEST(Outline, ContourByIndexViewsEachContour)
    {
    // An outline with no contours still reports MayHaveCurves as true.
    Outline empty;
    EXPECT_EQ(empty.Contours(), 0u);
    EXPECT_TRUE(empty.MayHaveCurves());

    Outline outline;
    Contour& first = outline.AppendContour();
    first.AppendPoint(OutlinePoint(1, 1));
    first.SetClosed(true);
    // The middle contour is left empty, so that a view of it has zero points.
    outline.AppendContour();
    Contour& third = outline.AppendContour();
    third.AppendPoint(OutlinePoint(2, 2, KCubic));
    third.AppendPoint(OutlinePoint(3, 3));
    ASSERT_EQ(outline.Contours(), 3u);
    EXPECT_EQ(outline.ContourByIndex(0).OutlinePointData(), outline.ContourAt(0).OutlinePointData());
    EXPECT_TRUE(outline.ContourByIndex(0).Closed());
    EXPECT_EQ(outline.ContourByIndex(1).Points(), 0u);
    ContourView view = outline.ContourByIndex(2);
    EXPECT_FALSE(view.Closed());
    EXPECT_TRUE(view.HasOutlinePoints());
    EXPECT_EQ(PointsOf(view), (std::vector<OutlinePoint> { { 2, 2, KCubic }, { 3, 3 } }));
    // Clear removes every contour, leaving the count at zero.
    outline.Clear();
    EXPECT_EQ(outline.Contours(), 0u);
    }
