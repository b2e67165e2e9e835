/*
 * Checks how a map view converts between display pixels, map units, map metres and degrees against
 * the command-line tools cs2cs and GeodSolve, run through RunTool, and against its own inverse
 * conversions. Each test builds a CMap over a dataset in a given projection, sets scale, rotation
 * and centre in that order, and only then converts. The PROJ cases in KProjections are shared by
 * the first two tests. The rest cover point counts, rectangles, scaled degrees, clipping, failures
 * that must leave a geometry unchanged, and conversions through a perspective camera.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/result.h"
#include "geometry/geometry.h"
#include "graphics/context/camera_view_context.h"
#include "graphics/context/color_bitmap_context.h"
#include "render/map.h"
#include "render_test_support.h"
#include "support/run_tool.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using P = Point2<double>;

constexpr double KPi = 3.14159265358979323846;
/** Metres on the display in one pixel of half a point. */
constexpr double KMetresPerPixel = 0.5 * 0.35277777777777775 / 1000;

// One projection under test, with its SCOPED_TRACE label and the proj4 text given both to
// Projection and to cs2cs.
struct TProjectionCase
    {
    const char* name;
    const char* proj4;
    /** Where the view is centred, in degrees. */
    P centre;
    /** How far, in metres, PROJ's own round trip may miss: its datum shifts do not invert exactly. */
    double slack = 1e-6;
    };

// Five projections; only the British National Grid widens the slack, to 5 mm, while the rest keep
// the default of a micrometre.
const TProjectionCase KProjections[] = {
    { "Web Mercator", KWebMercatorProj4Text, P(9.19, 45.46) },
    { "plate carree", KPlateCarreeProj4Text, P(-58.38, -34.6) },
    { "Miller", KMillerCylindricalProj4Text, P(139.69, 35.69) },
    { "UTM 32N", "+proj=utm +zone=32 +datum=WGS84 +units=m +no_defs", P(8.68, 50.11) },
    { "British National Grid", KBritishNationalGridProj4Text, P(-1.26, 51.75), 5e-3 },
};

// The main database covers Rect::Largest(), so no sample point of any view falls outside it; 640
// by 480 pixels unless told otherwise.
std::unique_ptr<CMap> NewProjectedView(const char* aProj4, int aWidth = 640, int aHeight = 480)
    {
    auto projection = std::make_shared<Projection>(String(aProj4));
    return std::make_unique<CMap>(NewDataSet(NewMainDb(projection, Rect::Largest())), aWidth, aHeight);
    }

/** cs2cs between two proj4 texts; NaNs where it fails. */
std::vector<P> Cs2cs(const std::string& aFrom, const std::string& aTo, const std::vector<P>& aPoints)
    {
    std::ostringstream input;
    // Seventeen significant digits let each double reach cs2cs without rounding.
    input.precision(17);
    for (const P& p: aPoints)
        input << p.x << ' ' << p.y << '\n';
    int status = -1;
    // The -f format makes cs2cs print its results with twelve decimals, enough for the 1e-7 degree
    // tolerance used later.
    const std::string output = RunTool("cs2cs -f %.12f " + aFrom + " +to " + aTo, input.str(), &status);
    // A failing status is reported but parsing still runs, so the tests see whatever cs2cs managed
    // to print.
    EXPECT_EQ(status, 0);
    std::vector<P> result;
    // A line with fewer than two numbers becomes a NaN point, which no later EXPECT_NEAR can
    // match.
    for (const std::vector<double>& line: NumberLines(output))
        result.push_back(line.size() >= 2 ? P(line[0], line[1]) : P(NAN, NAN));
    return result;
    }

const std::string KLatLong = "+proj=latlong +datum=WGS84 +no_defs";

// Four corners, the centre and two off-centre points; on 640 by 480 the sixth, index 5, is (64,
// 336), the one whose map metres are checked later.
std::vector<P> DisplaySamples(const CMap& aMap)
    {
    const double w = aMap.Width();
    const double h = aMap.Height();
    return { P(0, 0), P(w, 0), P(w, h), P(0, h), P(w / 2, h / 2), P(w * 0.1, h * 0.7), P(w * 0.83, h * 0.21) };
    }

} // namespace

// Display pixels to degrees, checked against a view built by hand: the map point in the middle
// comes from cs2cs, every other point lies scale x pixel size metres a pixel away from it, turned
// by the rotation, and goes back to degrees through cs2cs. cs2cs starts slowly, so it converts
// the points of every view of a projection at once.
TEST(MapCoordinates, DisplayToDegreesAgreesWithCs2cs)
    {
    // Each view keeps its map and its hand-built metres alive until the single cs2cs call for the
    // projection has answered.
    struct TView
        {
        double scale = 0;
        double rotation = 0;
        std::unique_ptr<CMap> map;
        std::vector<P> samples;
        std::vector<P> metres;
        };
    for (const TProjectionCase& projection: KProjections)
        {
        // The centre in projected metres, the anchor every hand-built sample is offset from.
        const P centreMetres = Cs2cs(KLatLong, projection.proj4, { projection.centre }).at(0);
        std::vector<TView> views;
        std::vector<P> allMetres;
        // Three scales by three rotations give nine views per projection, all sharing one cs2cs
        // run.
        for (double scale: { 1500.0, 80000.0, 6000000.0 })
            for (double rotation: { 0.0, 37.0, -120.0 })
                {
                TView& view = views.emplace_back();
                view.scale = scale;
                view.rotation = rotation;
                view.map = NewProjectedView(projection.proj4);
                CMap& map = *view.map;
                map.SetScale(scale);
                map.SetRotationDegrees(rotation);
                map.SetViewCenter(projection.centre, CoordType::KDegrees, P(), false, nullptr);

                const double theta = rotation * KPi / 180;
                // At 1:1500 this is 1500 × 0.000176389 ≈ 0.2646 metres per pixel.
                const double metresPerPixel = scale * KMetresPerPixel;
                view.samples = DisplaySamples(map);
                for (const P& d: view.samples)
                    {
                    // Undo the turn of the display, then the reflection of y.
                    const double dx = d.x - map.Width() / 2.0;
                    const double dy = d.y - map.Height() / 2.0;
                    // Rotating by theta undoes the display's turn; with rotation 0 and sample (0,
                    // 0) on 640 by 480, ux = -320 and uy = -240.
                    const double ux = std::cos(theta) * dx + std::sin(theta) * dy;
                    const double uy = -std::sin(theta) * dx + std::cos(theta) * dy;
                    // Display y grows downwards and map y upwards, hence the minus: (0, 0) lands
                    // 320 pixels west and 240 pixels north of the centre.
                    view.metres.emplace_back(centreMetres.x + ux * metresPerPixel, centreMetres.y - uy * metresPerPixel);
                    }
                // Views append in order, and the loop below walks them in that same order with
                // first as its offset into allWanted.
                allMetres.insert(allMetres.end(), view.metres.begin(), view.metres.end());
                }
        const std::vector<P> allWanted = Cs2cs(projection.proj4, KLatLong, allMetres);
        ASSERT_EQ(allWanted.size(), allMetres.size()) << projection.name;

        size_t first = 0;
        for (TView& view: views)
            {
            SCOPED_TRACE(std::string(projection.name) + " 1:" + std::to_string(view.scale) + " rotated " + std::to_string(view.rotation));
            CMap& map = *view.map;
            // The scale set must come back exactly, or the hand-built metres above used the wrong
            // size of pixel.
            ASSERT_EQ(map.ScaleDenominator(), view.scale);
            const std::vector<P> want(allWanted.begin() + first, allWanted.begin() + first + view.samples.size());
            first += view.samples.size();
            std::vector<double> values;
            for (const P& d: view.samples)
                values.insert(values.end(), { d.x, d.y });
            // The count is of doubles, not points: seven samples pass fourteen values, converted
            // in place as x, y pairs.
            map.ConvertCoords(values.data(), unsigned(values.size()), CoordType::KDisplay, CoordType::KDegrees, nullptr);
            for (size_t i = 0; i < view.samples.size(); i++)
                {
                EXPECT_NEAR(values[2 * i], want[i].x, 1e-7) << i;
                EXPECT_NEAR(values[2 * i + 1], want[i].y, 1e-7) << i;
                }

            // Map metres are the projected metres, to a millionth of a pixel.
            const double metresPerPixel = view.scale * KMetresPerPixel;
            // Sample 5 lies off both axes, so a wrong rotation or reflection would show here.
            const P m = map.ConvertPoint(view.samples[5], CoordType::KDisplay, CoordType::KMapMeters, nullptr);
            EXPECT_NEAR(m.x, view.metres[5].x, metresPerPixel * 1e-6);
            EXPECT_NEAR(m.y, view.metres[5].y, metresPerPixel * 1e-6);
            }
        }
    }

TEST(MapCoordinates, RoundTrips)
    {
    for (const TProjectionCase& projection: KProjections)
        for (double scale: { 1500.0, 6000000.0 })
            for (double rotation: { 0.0, -120.0 })
                {
                SCOPED_TRACE(projection.name);
                const std::unique_ptr<CMap> map = NewProjectedView(projection.proj4);
                map->SetScale(scale);
                map->SetRotationDegrees(rotation);
                map->SetViewCenter(projection.centre, CoordType::KDegrees, P(), false, nullptr);
                const CoordType types[] = { CoordType::KDisplay, CoordType::KMap, CoordType::KMapMeters, CoordType::KDegrees };
                for (const P& d: DisplaySamples(*map))
                    for (CoordType from: types)
                        for (CoordType to: types)
                            {
                            // Each sample is first expressed in the from type, so every pair of
                            // types, including the same type twice, is tried both ways.
                            const P start = map->ConvertPoint(d, CoordType::KDisplay, from, nullptr);
                            const P there = map->ConvertPoint(start, from, to, nullptr);
                            const P back = map->ConvertPoint(there, to, from, nullptr);
                            // PROJ's slack plus a millionth of a pixel, in metres; at 1:1500 with
                            // 1e-6 slack that is about 1.26e-6 m.
                            const double metres = projection.slack + 1e-6 * scale * KMetresPerPixel;
                            // The metre tolerance is rescaled to each type's unit: degrees by
                            // 1e-5, pixels by dividing by metres per pixel (about 4.8e-6 px in the
                            // example above), map units by 32, matching the 32 map units per metre
                            // checked further down.
                            const double tolerance = from == CoordType::KDegrees ? metres * 1e-5 : from == CoordType::KDisplay ? metres / (scale * KMetresPerPixel)
                                                   : from == CoordType::KMap ? metres * 32 : metres;
                            EXPECT_NEAR(back.x, start.x, tolerance) << int(from) << " " << int(to);
                            EXPECT_NEAR(back.y, start.y, tolerance) << int(from) << " " << int(to);
                            }
                }
    }

// Distances between display points against GeographicLib's GeodSolve on the points' degrees.
TEST(MapCoordinates, DistancesAgreeWithGeodSolve)
    {
    // UTM 32N, turned 25 degrees, at a scale where the seven samples lie far enough apart for the
    // distances to be large.
    const std::unique_ptr<CMap> map = NewProjectedView(KProjections[3].proj4);
    map->SetScale(3000000);
    map->SetRotationDegrees(25);
    map->SetViewCenter(KProjections[3].centre, CoordType::KDegrees, P(), false, nullptr);
    const std::vector<P> samples = DisplaySamples(*map);
    std::ostringstream input;
    input.precision(17);
    std::vector<double> distances;
    for (size_t i = 0; i + 1 < samples.size(); i++)
        {
        const P a = map->ConvertPoint(samples[i], CoordType::KDisplay, CoordType::KDegrees, nullptr);
        const P b = map->ConvertPoint(samples[i + 1], CoordType::KDisplay, CoordType::KDegrees, nullptr);
        // GeodSolve reads latitude before longitude, so y is written first.
        input << a.y << ' ' << a.x << ' ' << b.y << ' ' << b.x << '\n';
        distances.push_back(map->DistanceInMeters(samples[i].x, samples[i].y, samples[i + 1].x, samples[i + 1].y, CoordType::KDisplay, nullptr));
        // A distance must not depend on whether its ends are given as pixels or as degrees.
        EXPECT_DOUBLE_EQ(map->DistanceInMeters(a.x, a.y, b.x, b.y, CoordType::KDegrees, nullptr), distances.back());
        }
    int status = -1;
    // With -i and -p 9 each output line holds azimuth, back azimuth and distance, the distance
    // being index 2.
    const std::vector<std::vector<double>> want = NumberLines(RunTool("GeodSolve -i -p 9", input.str(), &status));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(want.size(), distances.size());
    for (size_t i = 0; i < distances.size(); i++)
        {
        ASSERT_EQ(want[i].size(), 3u);
        EXPECT_NEAR(distances[i], want[i][2], 1e-6) << i;
        }
    }

TEST(MapCoordinates, ValuesPointsRectanglesAndScaledDegrees)
    {
    const std::unique_ptr<CMap> map = NewProjectedView(KWebMercatorProj4Text, 400, 300);
    map->SetScale(25000);
    map->SetViewCenter(P(2.35, 48.85), CoordType::KDegrees, P(), false, nullptr);

    // Five values are two points and one left alone.
    double values[5] = { 10, 20, 30, 40, 99 };
    // Five values make two whole points; the odd fifth value is left as it was.
    map->ConvertCoords(values, 5, CoordType::KDisplay, CoordType::KDegrees, nullptr);
    EXPECT_EQ(values[4], 99);
    const P second = map->ConvertPoint(P(30, 40), CoordType::KDisplay, CoordType::KDegrees, nullptr);
    EXPECT_EQ(values[2], second.x);
    EXPECT_EQ(values[3], second.y);
    double none[2] = { 10, 20 };
    // Converting to the same type, or converting zero values, must change nothing.
    map->ConvertCoords(none, 2, CoordType::KDisplay, CoordType::KDisplay, nullptr);
    map->ConvertCoords(none, 0, CoordType::KDisplay, CoordType::KDegrees, nullptr);
    EXPECT_EQ(none[0], 10);
    EXPECT_EQ(none[1], 20);

    // Rectangles bound their four converted corners.
    const RectFP degrees(2.0, 48.0, 3.0, 49.0);
    // In Web Mercator the rectangle's min and max corners map straight onto the converted corners,
    // which the two checks below rely on.
    const RectFP mapRect = map->DegreesToMapCoordinates(degrees);
    EXPECT_EQ(mapRect.min, map->DegreesToMapCoordinates(degrees.min));
    EXPECT_EQ(mapRect.max, map->DegreesToMapCoordinates(degrees.max));
    const RectFP back = map->MapCoordinatesToDegrees(mapRect);
    EXPECT_NEAR(back.min.x, 2, 1e-12);
    EXPECT_NEAR(back.max.y, 49, 1e-12);

    // Scaled degrees are degrees times 2^21.
    const Point scaled = map->MapCoordinatesToScaledDegrees(map->DegreesToMapCoordinates(P(2.5, 48.5)));
    // The int32_t casts truncate; 2.5 and 48.5 times 2^21 are whole numbers, so nothing is lost
    // here.
    EXPECT_EQ(scaled, Point(int32_t(2.5 * 2097152), int32_t(48.5 * 2097152)));
    const P fromScaled = map->ScaledDegreesToMapCoordinates(scaled);
    const P direct = map->DegreesToMapCoordinates(P(2.5, 48.5));
    EXPECT_NEAR(fromScaled.x, direct.x, 1e-6);
    EXPECT_NEAR(fromScaled.y, direct.y, 1e-6);
    // Thirty-two map units per metre, signs kept: (1, -2) gives (32, -64).
    EXPECT_EQ(map->MapMetersToMapCoordinates(P(1, -2)), P(32, -64));

    // A geometry converts whole, its type with it.
    Geometry geometry;
    geometry.coordType = CoordType::KDisplay;
    geometry.AppendPoint(10, 20);
    geometry.BeginContour();
    geometry.AppendPoint(30, 40);
    // Every contour converts, and the geometry's coordType moves with it; contours[1][0] is the
    // point added after BeginContour.
    map->ConvertCoords(geometry, CoordType::KDegrees, nullptr);
    EXPECT_EQ(geometry.coordType, CoordType::KDegrees);
    EXPECT_EQ(geometry.contours[1][0].x, second.x);
    EXPECT_EQ(geometry.contours[1][0].y, second.y);
    }

TEST(MapCoordinates, FailuresLeaveGeometriesAlone)
    {
    // A main map whose points are whole metres has no map metres.
    auto db = NewMainDb(WebMercator(), Rect(-1000, -1000, 1000, 1000));
    db->SetPointFormat(7);
    CMap map(NewDataSet(std::move(db)), 100, 100);
    // A map with no map metres throws a Result instead of returning a value.
    EXPECT_THROW(map.MapCoordinatesToMapMeters(P(1, 1)), Result);
    Geometry geometry;
    geometry.AppendPoint(64, 64);
    geometry.AppendPoint(128, 64);
    const Geometry before = geometry;
    // The conversion must fail before writing anything, so the geometry's type and points still
    // match the copy taken before the call.
    try
        {
        map.ConvertCoords(geometry, CoordType::KMapMeters, nullptr);
        ADD_FAILURE();
        }
    catch (const Result& result)
        {
        EXPECT_EQ(result, KErrorUnimplemented);
        }
    EXPECT_EQ(geometry.coordType, before.coordType);
    EXPECT_EQ(geometry.contours, before.contours);
    }

TEST(MapCoordinates, Clips)
    {
    const std::unique_ptr<CMap> map = NewProjectedView(KWebMercatorProj4Text, 400, 300);
    Geometry point;
    point.AppendPoint(100.4, -200.6);
    // With true, a single point is widened into a one-unit box; with false it stays one point.
    Outline outline = map->GetClip(point, nullptr, true);
    ASSERT_EQ(outline.Contours(), 1u);
    EXPECT_EQ(outline.CBox(), Rect(100, -201, 101, -200));
    outline = map->GetClip(point, nullptr, false);
    ASSERT_EQ(outline.Contours(), 1u);
    EXPECT_EQ(outline.ContourByIndex(0).Points(), 1u);
    EXPECT_EQ(outline.ContourByIndex(0).Point(0).ToPoint(), Point(100, -201));

    // A horizontal line has no area either; a box keeps its shape; display points pass through the view.
    Geometry line;
    line.AppendPoint(0, 5);
    line.AppendPoint(50, 5);
    // A horizontal line likewise gains one unit of height.
    EXPECT_EQ(map->GetClip(line, nullptr, true).CBox(), Rect(0, 5, 1, 6));
    const Geometry box(RectFP(0, 0, 10, 20), CoordType::KDisplay);
    outline = map->GetClip(box, nullptr, true);
    ASSERT_EQ(outline.ContourByIndex(0).Points(), 4u);
    const P corner = map->DisplayPixelsToMapCoordinates(P(10, 20), nullptr);
    // Point 2 is the box's (10, 20) corner, taken through the view into map units and rounded.
    EXPECT_EQ(outline.ContourByIndex(0).Point(2).ToPoint(), Point(Round(corner.x), Round(corner.y)));
    EXPECT_EQ(map->GetClip(Geometry(), nullptr, true).Contours(), 0u);
    Geometry edge;
    // At INT32_MAX the unit box reaches back from the point rather than past it, so it stays
    // within int32_t.
    edge.AppendPoint(INT32_MAX, INT32_MAX);
    EXPECT_EQ(map->GetClip(edge, nullptr, true).CBox(), Rect(INT32_MAX - 1, INT32_MAX - 1, INT32_MAX, INT32_MAX));
    }

// In perspective, display points go through the camera as well; points the camera cannot show fail with KErrorProjectionOverflow.
TEST(MapCoordinates, PerspectiveContexts)
    {
    const std::unique_ptr<CMap> map = NewProjectedView(KWebMercatorProj4Text, 200, 150);
    map->SetScale(10000);
    CameraParam camera;
    camera.position = Point3<double>(100, 300, 150);
    camera.declination = 40;
    camera.fieldOfView = 60;
    camera.viewRect = RectFP(0, 0, 200, 150);
    C32BitColorBitmapGraphicsContext target(std::make_shared<CEngine>(), 200, 150);
    // The perspective context wraps the bitmap target, so conversions passed this gc go through
    // the camera as well as the view.
    CPerspectiveGraphicsContext gc(target, TPerspectiveTransform(camera));

    for (const P& d: { P(10, 140), P(100, 75), P(190, 100) })
        {
        const P m = map->DisplayPixelsToMapCoordinates(d, &gc);
        const P flat = map->MapCoordinatesToDisplayPixels(m, nullptr);
        // The flat conversion must differ from the camera's, or the camera would not be taking
        // part.
        EXPECT_FALSE(std::abs(flat.x - d.x) < 1e-3 && std::abs(flat.y - d.y) < 1e-3);
        const P back = map->MapCoordinatesToDisplayPixels(m, &gc);
        EXPECT_NEAR(back.x, d.x, 1e-6);
        EXPECT_NEAR(back.y, d.y, 1e-6);
        }
    // Behind the camera.
    const P behind = map->DisplayPixelsToMapCoordinates(P(100, 2000), nullptr);
    try
        {
        map->MapCoordinatesToDisplayPixels(behind, &gc);
        ADD_FAILURE();
        }
    catch (const Result& result)
        {
        EXPECT_EQ(result, KErrorProjectionOverflow);
        }
    }
