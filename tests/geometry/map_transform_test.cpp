/*
 * Exercises MapTransform, which projects map coordinates to display coordinates through an affine
 * transform and back through a cached inverse, giving results in whole pixels or in 64ths of a
 * pixel according to a final flag. Tests set Transform() directly and then call Sync(), which
 * recomputes the inverse, PixelsPerMetre and ResolutionStep; until Sync runs those derived values
 * keep their old figures. A failed Sync throws KErrorNoInverse, keeps the derived values and
 * leaves a plain copy as the inverse. Other groups check rectangles projected as corner bounds,
 * contour projection that thins points at coarse steps, translation, reflection, rotation and zoom
 * about a fixed centre, and interpolation.
 */
#include "geometry/map_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "core/result.h"
#include "geometry/path.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using HalvorineTest::ResultOf;

namespace {

using P = Point2<double>;
constexpr double KPi = std::numbers::pi;

// Builds a transform from t and synchronises it at once, so the inverse and derived values match
// t; a singular t makes Sync throw out of this helper.
MapTransform WithTransform(const AffineTransform& t)
    {
    MapTransform m;
    m.Transform() = t;
    m.Sync();
    return m;
    }

// Appends every point, repeats included, to an open contour, so thinning tests see exactly the
// points listed.
Contour MakeContour(const std::vector<OutlinePoint>& points)
    {
    Contour c(false);
    for (const OutlinePoint& p: points)
        c.AppendPointEvenIfSame(p);
    return c;
    }

/** A writable contour whose points are neither OutlinePoints nor Points in memory. */
class OpaqueContour: public MWritableContour
    {
    public:
    ContourView ContourByIndex(unsigned) const override { return ContourView(); }
    bool MayHaveCurves() const override { return false; }
    unsigned Points() const override { return 3; }
    OutlinePoint Point(unsigned index) const override { return OutlinePoint(int32_t(index), 0); }
    bool Closed() const override { return false; }
    void SetPoint(unsigned, const OutlinePoint&) override { m_changed = true; }
    void ReduceSizeTo(unsigned) override { m_changed = true; }
    void SetSize(unsigned) override { m_changed = true; }
    void SetClosed(bool) override { m_changed = true; }
    void AppendPoint(const OutlinePoint&) override { m_changed = true; }
    // Both data accessors return null, so no point storage is offered for direct writing.
    OutlinePoint* OutlinePointData() override { return nullptr; }
    HalvorineCore::Point* PointData() override { return nullptr; }

    // Set by any mutator; the edge-case test expects it to stay false after ProjectContour.
    bool m_changed = false;
    };

} // namespace

// The default transform is the identity. In whole pixels 64 map units become one pixel; in 64ths,
// coordinates pass through unchanged.
TEST(MapTransform, DefaultAndUnits)
    {
    const MapTransform m;
    EXPECT_EQ(m.Transform(), AffineTransform());
    EXPECT_EQ(m.InverseTransform(), AffineTransform());
    EXPECT_EQ(m.PixelsPerMetre(), 0.5);
    EXPECT_EQ(m.ResolutionStep(), 2);

    Point d;
    m.Project(Point(64, 64), d, false);
    EXPECT_EQ(d, Point(1, 1));
    m.Project(Point(64, 64), d, true);
    EXPECT_EQ(d, Point(64, 64));
    // 160 / 64 = 2.5 pixels: halves away from zero.
    m.Project(Point(160, -160), d, false);
    EXPECT_EQ(d, Point(3, -3));
    Point map;
    m.Inverse(Point(1, 1), map, false);
    EXPECT_EQ(map, Point(64, 64));
    m.Inverse(Point(1, -1), map, true);
    EXPECT_EQ(map, Point(1, -1));

    P fp;
    // Floating-point points are not rounded: 32 and -16 map units become half and a quarter of a
    // pixel.
    m.Project(P(32, -16), fp, false);
    EXPECT_EQ(fp, P(0.5, -0.25));
    m.Inverse(P(0.5, -0.25), fp, false);
    EXPECT_EQ(fp, P(32, -16));

    // In place, in 64ths, aliasing the output with the input.
    MapTransform shifted = WithTransform(AffineTransform(1.5, 0, 0, 1.5, 0, 0));
    Point p(1, -1);
    // The one-argument form writes back into its argument: 1.5 × (1, -1) = (1.5, -1.5), rounded
    // away from zero to (2, -2).
    shifted.Project(p);
    EXPECT_EQ(p, Point(2, -2));
    p = Point(3, 3);
    // 3 × 1.5 = 4.5 rounds to 5 even with the output aliasing the input.
    shifted.Project(p, p, true);
    EXPECT_EQ(p, Point(5, 5));
    }

// In these cases PixelsPerMetre is half the x scale, and the step is its reciprocal truncated,
// never below 1: scale 0.6 gives 0.3 and 1 / 0.3 ≈ 3.33, so step 3, while scale 4 gives 2 and step
// 1. The translation (12345, -999) has no effect.
TEST(MapTransform, ResolutionStep)
    {
    struct Case { double scale; double pixelsPerMetre; int32_t step; };
    const Case cases[] = {
        { 1, 0.5, 2 },          // a metre is half a pixel
        { 0.5, 0.25, 4 },
        { 4, 2, 1 },
        { 2, 1, 1 },
        { 0.6, 0.3, 3 },        // 3.33 truncated
        { 1.0 / 64, 1.0 / 128, 128 },
    };
    for (const auto& c: cases)
        {
        MapTransform m = WithTransform(AffineTransform(c.scale, 0, 0, c.scale, 12345, -999));
        EXPECT_NEAR(m.PixelsPerMetre(), c.pixelsPerMetre, 1e-12) << c.scale;
        EXPECT_EQ(m.ResolutionStep(), c.step) << c.scale;
        }
    // Measured along the map's x axis, whatever the rotation.
    AffineTransform rotated(2, 0, 0, 2, 0, 0);
    // A one-radian turn keeps the projected x unit at length 2, so PixelsPerMetre stays 2 × 0.5 =
    // 1.
    rotated.Rotate(1);
    EXPECT_NEAR(WithTransform(rotated).PixelsPerMetre(), 1, 1e-12);
    // A tiny scale saturates rather than overflowing the step.
    EXPECT_EQ(WithTransform(AffineTransform(1e-12, 0, 0, 1e-12, 0, 0)).ResolutionStep(), INT32_MAX);
    }

TEST(MapTransform, SyncOfASingularTransformThrows12)
    {
    MapTransform m = WithTransform(AffineTransform(4, 0, 0, 4, 0, 0));
    // The linear part (1, 2, 2, 4) has determinant 1·4 − 2·2 = 0; the values 2 and 1 checked below
    // are left from the earlier scale of 4.
    m.Transform() = AffineTransform(1, 2, 2, 4, 5, 6);
    EXPECT_EQ(ResultOf([&] { m.Sync(); }), KErrorNoInverse);
    EXPECT_EQ(m.InverseTransform(), m.Transform());     // a plain copy
    EXPECT_EQ(m.PixelsPerMetre(), 2);                   // the old derived values
    EXPECT_EQ(m.ResolutionStep(), 1);

    // Operations that end by synchronising keep their change when it throws.
    MapTransform t = WithTransform(AffineTransform(2, 0, 0, 2, 0, 0));
    // Setting d to 0 makes the transform singular without a Sync; Translate still adds 64 × (1, 1)
    // to the translation before its own Sync throws, and PixelsPerMetre keeps the 1 from scale 2.
    t.Transform().d = 0;
    EXPECT_EQ(ResultOf([&] { t.Translate(1, 1, false); }), KErrorNoInverse);
    EXPECT_EQ(t.Transform(), AffineTransform(2, 0, 0, 0, 64, 64));
    EXPECT_EQ(t.InverseTransform(), t.Transform());
    EXPECT_EQ(t.PixelsPerMetre(), 1);
    }

TEST(MapTransform, ProjectRectCombinesTheCorners)
    {
    const MapTransform identity;
    Rect d;
    // Each corner is projected and rounded on its own: 64 and 128 become 1 and 2, and below -96,
    // 32 and 160 become -1.5, 0.5 and 2.5, rounding to -2, 1 and 3.
    identity.ProjectRect(Rect(0, 0, 64, 128), d, false);
    EXPECT_EQ(d, Rect(0, 0, 1, 2));
    identity.ProjectRect(Rect(-96, 0, 32, 160), d, false);     // -1.5, 0.5 and 2.5 pixels
    EXPECT_EQ(d, Rect(-2, 0, 1, 3));

    MapTransform reflected;
    reflected.ReflectY();
    reflected.ProjectRect(Rect(0, 0, 64, 128), d, true);
    // Reflection swaps which corner holds the least y, so the result is reordered into (0, -128,
    // 64, 0).
    EXPECT_EQ(d, Rect(0, -128, 64, 0));
    RectFP df;
    reflected.ProjectRect(RectFP(0, 0, 64, 128), df, false);
    EXPECT_EQ(df, RectFP(0, -2, 1, 0));

    // A quarter turn: the bounds of the turned corners.
    AffineTransform turn;
    turn.Rotate(KPi / 2);
    MapTransform turned = WithTransform(turn);
    turned.ProjectRect(Rect(0, 0, 10, 20), d, true);
    // The corners (0, 0), (10, 0), (0, 20) and (10, 20) turn to x between -20 and 0 and y between
    // 0 and 10; the bounds of those make the result.
    EXPECT_EQ(d, Rect(-20, 0, 0, 10));
    Rect back;
    turned.InverseRect(d, back, true);
    EXPECT_EQ(back, Rect(0, 0, 10, 20));
    }

TEST(MapTransform, InverseRect)
    {
    const MapTransform identity;
    Rect m;
    identity.InverseRect(Rect(1, 2, 3, 4), m, false);
    // Each pixel becomes 64 map units under the identity.
    EXPECT_EQ(m, Rect(64, 128, 192, 256));
    identity.InverseRect(Rect(1, 2, 3, 4), m, true);
    EXPECT_EQ(m, Rect(1, 2, 3, 4));
    RectFP mf;
    identity.InverseRect(RectFP(0.5, -1, 2, 3), mf, false);
    EXPECT_EQ(mf, RectFP(32, -64, 128, 192));

    MapTransform zoomed = WithTransform(AffineTransform(0.5, 0, 0, -0.5, 100, 100));
    zoomed.InverseRect(Rect(0, 0, 10, 10), m, false);
    // x: (64·x − 100) / 0.5; y: (100 − 64·y) / 0.5.
    EXPECT_EQ(m, Rect(-200, -1080, 1080, 200));

    // Pixels far beyond 2^25 do not wrap as a 32-bit shift would; the map rectangle saturates.
    identity.InverseRect(Rect(-40000000, 0, 40000000, 1), m, false);
    // -40000000 × 64 is about -2.56e9, outside the int32 range, so x clamps to INT32_MIN and
    // INT32_MAX while y, 1 pixel, becomes 64.
    EXPECT_EQ(m, Rect(INT32_MIN, 0, INT32_MAX, 64));
    }

TEST(MapTransform, ProjectThenInverseReturnsThePoint)
    {
    // A fixed seed keeps the random transforms and points reproducible across runs.
    std::mt19937_64 rng(1234);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int32_t> coord(-20000000, 20000000);
    for (int i = 0; i < 500; i++)
        {
        MapTransform m;
        // Scales start at 0.01, so no transform here is singular and Sync cannot throw.
        m.Transform() = AffineTransform(0.01 + unit(rng) * 3, 0, 0, 0.01 + unit(rng) * 3, 0, 0);
        m.Sync();
        m.RotateAndZoom((unit(rng) - 0.5) * 6, 1, unit(rng) * 500, unit(rng) * 500);
        if (i % 2)
            m.ReflectY();
        m.Translate(unit(rng) * 1000, unit(rng) * 1000, false);
        for (int k = 0; k < 20; k++)
            {
            Point p(coord(rng), coord(rng));
            P display;
            P back;
            // The floating-point round trip, alternating between 64ths and whole pixels, suffers
            // only floating-point error, hence the 1e-5 bound.
            m.Project(P(p), display, k % 2 == 0);
            m.Inverse(display, back, k % 2 == 0);
            ASSERT_NEAR(back.x, p.x, 1e-5) << i;
            ASSERT_NEAR(back.y, p.y, 1e-5) << i;

            // Rounding to 64ths costs at most half a unit each way, magnified by the inverse.
            Point di;
            Point bi;
            m.Project(p, di, true);
            m.Inverse(di, bi, true);
            const AffineTransform& inv = m.InverseTransform();
            // Half a 64th of error in each display coordinate is spread by the inverse's linear
            // part over both map axes, bounded by half the sum of its absolute coefficients; the
            // extra 1 allows for rounding the map result.
            double slack = 0.5 * (std::fabs(inv.a) + std::fabs(inv.c) + std::fabs(inv.b) + std::fabs(inv.d)) + 1;
            ASSERT_LE(std::fabs(double(bi.x) - p.x), slack) << i;
            ASSERT_LE(std::fabs(double(bi.y) - p.y), slack) << i;
            }
        }
    }

TEST(MapTransform, ProjectContourAtStepOneRoundsEveryPoint)
    {
    MapTransform m = WithTransform(AffineTransform(2.5, 0, 0, 2.5, 0, 0));
    ASSERT_EQ(m.ResolutionStep(), 1);
    // Scale 2.5 gives PixelsPerMetre 1.25 and step 1, so every point is kept, repeats included,
    // and each is rounded: 1 × 2.5 = 2.5 becomes 3, 2 × 2.5 = 5.
    Contour c = MakeContour({ OutlinePoint(1, -1), OutlinePoint(1, -1, PointType::KQuadraticControl), OutlinePoint(2, 0), OutlinePoint(2, 1) });
    m.ProjectContour(c);
    const std::vector<OutlinePoint> want = {
        OutlinePoint(3, -3), OutlinePoint(3, -3, PointType::KQuadraticControl), OutlinePoint(5, 0), OutlinePoint(5, 3) };
    EXPECT_EQ(c.PointVector(), want);

    HalvorineCore::Point points[] = { HalvorineCore::Point(1, 1), HalvorineCore::Point(1, 1), HalvorineCore::Point(-3, 0) };
    // The data wraps the array, so projected values are read back from points; -3 × 2.5 = -7.5
    // rounds to -8.
    SimpleContourData data(points, 3, false);
    m.ProjectContour(data);
    EXPECT_EQ(data.Points(), 3u);
    EXPECT_EQ(points[1], HalvorineCore::Point(3, 3));
    EXPECT_EQ(points[2], HalvorineCore::Point(-8, 0));
    }

TEST(MapTransform, ProjectContourThinsAndTruncatesAtCoarseSteps)
    {
    // Step 2, and a shift of three quarters of a unit so that truncation shows.
    MapTransform m = WithTransform(AffineTransform(1, 0, 0, 1, 0.75, -0.75));
    // Scale 1 gives PixelsPerMetre 0.5 and step 2.
    ASSERT_EQ(m.ResolutionStep(), 2);
    using T = PointType;
    Contour c = MakeContour({
        OutlinePoint(0, 0),                          // first: kept
        OutlinePoint(1, 1),                          // within 2 of (0, 0): dropped
        OutlinePoint(1, 0, T::KQuadraticControl),    // a control point: kept
        OutlinePoint(1, 1),                          // after a control point: kept
        OutlinePoint(2, 1),                          // |dx| = 1, |dy| = 0: dropped
        OutlinePoint(3, 1),                          // |dx| = 2: kept
        OutlinePoint(-5, -5),                        // kept; -4.25, -5.75 truncate toward zero
        OutlinePoint(-6, -6),                        // dropped
        OutlinePoint(-6, -5),                        // last: always kept, though close
        });
    // The cases show the rule: an on-curve point is dropped when both |dx| and |dy| from the last
    // kept point are below the step; control points, the point after one and the last point are
    // kept; kept points are shifted and truncated toward zero.
    m.ProjectContour(c);
    const std::vector<OutlinePoint> want = {
        OutlinePoint(0, 0), OutlinePoint(1, 0, T::KQuadraticControl), OutlinePoint(1, 0), OutlinePoint(3, 0),
        OutlinePoint(-4, -5), OutlinePoint(-5, -5) };
    EXPECT_EQ(c.PointVector(), want);

    // Plain points: all on-curve. Through a forwarding view, as map objects hand them over.
    HalvorineCore::Point points[] = { HalvorineCore::Point(0, 0), HalvorineCore::Point(1, 1), HalvorineCore::Point(1, 2),
                                      HalvorineCore::Point(1, 3), HalvorineCore::Point(1, 3) };
    SimpleContourData data(points, 5, true);
    WritableContourView view(&data);
    m.ProjectContour(view);
    // (1, 1) lies within 2 of (0, 0) and the first (1, 3) within 2 of (1, 2); (1, 2) is kept
    // because its dy reaches 2, and the contour shrinks to the three points kept.
    ASSERT_EQ(data.Points(), 3u);
    EXPECT_EQ(points[0], HalvorineCore::Point(0, 0));
    EXPECT_EQ(points[1], HalvorineCore::Point(1, 1));     // (1, 2) -> (1.75, 1.25)
    EXPECT_EQ(points[2], HalvorineCore::Point(1, 2));     // the last, (1, 3) -> (1.75, 2.25)
    }

TEST(MapTransform, ProjectContourEdgeCases)
    {
    MapTransform m = WithTransform(AffineTransform(0.25, 0, 0, 0.25, 0, 0));
    // Scale 0.25 gives PixelsPerMetre 0.125 and step 8.
    ASSERT_EQ(m.ResolutionStep(), 8);

    // One point: it is the last, so it is written.
    Contour single = MakeContour({ OutlinePoint(-9, 9) });
    m.ProjectContour(single);
    // -9 × 0.25 = -2.25 and 9 × 0.25 = 2.25 truncate to -2 and 2.
    EXPECT_EQ(single.PointVector(), std::vector<OutlinePoint>{ OutlinePoint(-2, 2) });

    Contour empty;
    m.ProjectContour(empty);
    EXPECT_EQ(empty.Points(), 0u);

    // Coordinates at the ends of the range: the thinning arithmetic must not overflow.
    MapTransform coarse = WithTransform(AffineTransform(1.0 / 64, 0, 0, 1.0 / 64, 0, 0));
    Contour extreme = MakeContour({ OutlinePoint(INT32_MIN, INT32_MAX), OutlinePoint(INT32_MIN + 1, INT32_MAX),
                                    OutlinePoint(INT32_MAX, INT32_MIN), OutlinePoint(INT32_MAX, INT32_MIN) });
    coarse.ProjectContour(extreme);
    // INT32_MIN / 64 is exactly -33554432 and INT32_MAX / 64 ≈ 33554431.98 truncates to 33554431;
    // the second point, one unit from the first, is dropped, and the repeated last point is kept.
    const std::vector<OutlinePoint> want = { OutlinePoint(-33554432, 33554431), OutlinePoint(33554431, -33554432),
                                             OutlinePoint(33554431, -33554432) };
    EXPECT_EQ(extreme.PointVector(), want);

    OpaqueContour opaque;
    m.ProjectContour(opaque);
    // With neither point array offered, the test expects no mutator to run.
    EXPECT_FALSE(opaque.m_changed);
    }

TEST(MapTransform, TranslationsAndReflection)
    {
    MapTransform m;
    m.ReflectY();
    EXPECT_EQ(m.Transform(), AffineTransform(1, 0, 0, -1, 0, 0));
    EXPECT_EQ(m.InverseTransform(), AffineTransform(1, 0, 0, -1, 0, 0));
    Point d;
    m.Project(Point(0, 64), d, true);
    EXPECT_EQ(d, Point(0, -64));

    // With false the offsets are pixels, stored as 64 times them: (2, 3) becomes (128, 192); with
    // true they are added as given: (-0.5, 1) gives (127.5, 193).
    m.Translate(2, 3, false);
    EXPECT_EQ(m.Transform().tx, 128);
    EXPECT_EQ(m.Transform().ty, 192);
    m.Translate(-0.5, 1, true);
    EXPECT_EQ(m.Transform().tx, 127.5);
    EXPECT_EQ(m.Transform().ty, 193);

    // Moving the map by (dx, dy) map units before the transform.
    MapTransform moved = m;
    moved.TranslateMapCoords(100, -40);
    for (const Point& p: { Point(0, 0), Point(77, -12), Point(-1000, 5000) })
        {
        Point a;
        Point b;
        moved.Project(p, a, true);
        m.Project(Point(p.x + 100, p.y - 40), b, true);
        EXPECT_EQ(a, b);
        }
    Point inv;
    moved.Inverse(Point(128, 192), inv, true);
    // Display (128, 192) under translation (127.5, 193) and reflected y is map (0.5, 1); undoing
    // the move gives (-99.5, 41), and -99.5 rounds to -100.
    EXPECT_EQ(inv, Point(-100, 41));       // -99.5 rounds away from zero
    }

TEST(MapTransform, RotateAndZoomKeepsTheCentreFixed)
    {
    // Nothing at all happens for no rotation and no zoom: not even a synchronisation.
    MapTransform m;
    m.Transform() = AffineTransform(3, 0, 0, 3, 0, 0);
    m.RotateAndZoom(0, 1, 10, 20);
    EXPECT_EQ(m.PixelsPerMetre(), 0.5);
    m.Sync();
    EXPECT_EQ(m.PixelsPerMetre(), 1.5);

    P before;
    m.Inverse(P(100, 50), before, false);
    // A zoom of 2 about display (100, 50) doubles a to 6 and PixelsPerMetre to 3, while the
    // translation is adjusted so the map point under that pixel stays put.
    m.RotateAndZoom(0, 2, 100, 50);
    EXPECT_EQ(m.PixelsPerMetre(), 3);
    EXPECT_EQ(m.Transform().a, 6);
    P after;
    m.Inverse(P(100, 50), after, false);
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);

    const AffineTransform kept = m.Transform();
    m.RotateAndZoom(0, 0, 5, 5);        // a zoom of 0 is ignored, but the transform is synchronised
    EXPECT_EQ(m.Transform(), kept);
    }

TEST(MapTransform, SetRotationOverRandomAngles)
    {
    std::mt19937_64 rng(99);
    // Angles keep clear of ±π, where the reported rotation could come back at the other end of the
    // range.
    std::uniform_real_distribution<double> angle(-KPi + 1e-6, KPi - 1e-6);
    std::uniform_real_distribution<double> pixel(-500, 1500);
    MapTransform m = WithTransform(AffineTransform(0.3, 0, 0, -0.3, 1000, 2000));
    for (int i = 0; i < 500; i++)
        {
        double a = angle(rng);
        P centre(pixel(rng), pixel(rng));
        P before;
        m.Inverse(centre, before, false);
        double scale = m.PixelsPerMetre();
        m.SetRotation(a, centre.x, centre.y);
        EXPECT_NEAR(m.Rotation(), a, 1e-9) << i;
        P after;
        m.Inverse(centre, after, false);
        EXPECT_NEAR(after.x, before.x, 1e-6) << i;
        EXPECT_NEAR(after.y, before.y, 1e-6) << i;
        // Measured as a difference of two transformed points, so the translation adds noise.
        EXPECT_NEAR(m.PixelsPerMetre(), scale, 1e-9) << i;
        }
    EXPECT_EQ(MapTransform().Rotation(), 0);
    EXPECT_NEAR(WithTransform(AffineTransform(-1, 0, 0, -1, 0, 0)).Rotation(), KPi, 1e-15);
    // The coefficients (0, -2, 2, 0) report -π/2, which fixes the sign convention Rotation uses
    // for this layout.
    EXPECT_NEAR(WithTransform(AffineTransform(0, -2, 2, 0, 0, 0)).Rotation(), -KPi / 2, 1e-15);
    }

TEST(MapTransform, Interpolate)
    {
    const MapTransform from = WithTransform(AffineTransform(1, 0, 0, -1, 0, 0));
    MapTransform to = from;
    to.RotateAndZoom(0, 4, 0, 0);
    MapTransform half = from.Interpolate(to, 0.5);
    // Halfway between scales 1 and 4 gives 1.6, the harmonic mean of the two here; the result is
    // synchronised, so PixelsPerMetre 0.8 and the inverse's 1 / 1.6 agree with it.
    EXPECT_NEAR(half.Transform().a, 1.6, 1e-12);
    EXPECT_NEAR(half.Transform().d, -1.6, 1e-12);
    EXPECT_NEAR(half.PixelsPerMetre(), 0.8, 1e-12);
    EXPECT_EQ(half.ResolutionStep(), 1);
    EXPECT_NEAR(half.InverseTransform().a, 1 / 1.6, 1e-12);
    EXPECT_EQ(from.Interpolate(to, 1).Transform(), to.Transform());

    MapTransform singular;
    singular.Transform() = AffineTransform(0, 0, 0, 0, 0, 0);
    // Interpolating from an all-zero linear part throws KErrorNoInverse.
    EXPECT_EQ(ResultOf([&] { singular.Interpolate(from, 0.5); }), KErrorNoInverse);
    }
