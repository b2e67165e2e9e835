#include "geometry/national_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "geometry/projection.h"

using namespace HalvorineCore;

namespace {

using P = Point2<double>;
constexpr double KDegree = std::numbers::pi / 180;

std::string Ref(const P& p, int digits)
    {
    return UKGridReferenceFromMapPoint(p, digits).CreateUtf8String();
    }

std::string RefOfDegrees(const P& p, int digits)
    {
    return UKGridReferenceFromDegrees(p, digits).CreateUtf8String();
    }

// Degrees, minutes and seconds.
double Dms(double degrees, double minutes, double seconds) { return degrees + minutes / 60 + seconds / 3600; }

/*
A position given in OSGB 1936 latitude and longitude (on the Airy 1830 ellipsoid, height 0) moved
to WGS 84 by the seven-parameter Helmert transform of the national grid's text, position-vector
convention: X' = T + (1 + s)·R·X with R = [1 -rz ry; rz 1 -rx; -ry rx 1].
*/
P OsgbToWgs84(double lon, double lat)
    {
    const double airyA = 6377563.396;
    const double airyB = 6356256.909;
    const double airyE2 = 1 - airyB * airyB / (airyA * airyA);
    const double phi = lat * KDegree;
    const double lambda = lon * KDegree;
    const double nu = airyA / std::sqrt(1 - airyE2 * std::sin(phi) * std::sin(phi));
    const double x = nu * std::cos(phi) * std::cos(lambda);
    const double y = nu * std::cos(phi) * std::sin(lambda);
    const double z = (1 - airyE2) * nu * std::sin(phi);

    const double arcsecond = KDegree / 3600;
    const double rx = 0.1502 * arcsecond;
    const double ry = 0.2470 * arcsecond;
    const double rz = 0.8421 * arcsecond;
    const double s = 1 - 20.4894e-6;
    const double wx = 446.448 + s * (x - rz * y + ry * z);
    const double wy = -125.157 + s * (rz * x + y - rx * z);
    const double wz = 542.060 + s * (-ry * x + rx * y + z);

    const double wgsA = 6378137;
    const double wgsF = 1 / 298.257223563;
    const double wgsE2 = wgsF * (2 - wgsF);
    const double p = std::sqrt(wx * wx + wy * wy);
    double latitude = std::atan2(wz, p * (1 - wgsE2));
    for (int i = 0; i < 10; i++)
        {
        const double n = wgsA / std::sqrt(1 - wgsE2 * std::sin(latitude) * std::sin(latitude));
        latitude = std::atan2(wz + wgsE2 * n * std::sin(latitude), p);
        }
    return P(std::atan2(wy, wx) / KDegree, latitude / KDegree);
    }

// The distance in metres between two nearby positions in degrees.
double GroundDistance(const P& a, const P& b)
    {
    const double north = (a.y - b.y) * 111250;
    const double east = (a.x - b.x) * 111320 * std::cos(a.y * KDegree);
    return std::hypot(north, east);
    }

// Run in a fresh process: whether the grid projection is built exactly when it should be.
bool BuildsOnFirstUseOnly()
    {
    const unsigned before = ProjProjectionCount();
    bool ok = true;
    const P outside[] = { P(5, 52), P(4.0000001, 52), P(-10.0000001, 52), P(0, 62.0000001), P(0, 48.9999999),
                          P(std::numeric_limits<double>::quiet_NaN(), 52) };
    for (const P& p: outside)
        ok = ok && UKGridReferenceFromDegrees(p, 3).Length() == 0 && ProjProjectionCount() == before;
    ok = ok && UKGridReferenceFromDegrees(P(4, 62), 3).Length() == 0 && ProjProjectionCount() == before + 1;
    ok = ok && UKGridReferenceFromDegrees(P(-1, 52), 3).Length() == 10;
    PointInDegreesFromUKGridReference(String("TQ"));
    return ok && ProjProjectionCount() == before + 1;
    }

} // namespace

TEST(NationalGrid, ReferenceFromMapPoint)
    {
    struct Case { double x, y; int digits; const char* ref; };
    const Case cases[] = {
        { 533500, 180500, 3, "TQ 335 805" },
        { 533500, 180500, 0, "TQ" },
        { 533500, 180500, 5, "TQ 33500 80500" },
        { 533500, 180500, 9, "TQ 33500 80500" },
        { 533500, 180500, -2, "TQ" },
        { 533599.9, 180599.9, 3, "TQ 335 805" },        // truncated, not rounded
        { 533599.9, 180599.9, 1, "TQ 3 8" },
        { 500007, 100042, 4, "TQ 0000 0004" },          // leading zeros kept
        { 50000, 50000, 0, "SV" },
        { 0, 0, 2, "SV 00 00" },
        { 0, 1299999.9, 2, "HL 00 99" },
        { 699999.99, 1299999.99, 5, "JM 99999 99999" },
        { 651409.903, 313177.270, 5, "TG 51409 13177" },
        // Off the grid.
        { 700000, 0, 0, "" }, { -1, 0, 3, "" }, { -0.001, 5, 3, "" }, { 5, 1300000, 3, "" }, { 5, -1e-9, 3, "" },
        // The squares that have no reference.
        { 650000, 50000, 0, "" }, { 50000, 450000, 2, "" }, { 150000, 450000, 2, "" }, { 50000, 350000, 2, "" },
        { 150000, 350000, 2, "" }, { 50000, 250000, 2, "" }, { 50000, 650000, 2, "" }, { 50000, 550000, 2, "" },
    };
    for (const Case& c: cases)
        EXPECT_EQ(Ref(P(c.x, c.y), c.digits), c.ref) << c.x << ", " << c.y << " digits " << c.digits;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Ref(P(nan, 5), 3), "");
    EXPECT_EQ(Ref(P(5, nan), 3), "");
    }

// The Ordnance Survey's lettering of the 100 km squares, northernmost row first, 0 to 700 km
// east; the squares in brackets have no reference.
TEST(NationalGrid, LettersOfEverySquare)
    {
    const char* rows[13][7] = {
        { "HL", "HM", "HN", "HO", "HP", "JL", "JM" },
        { "HQ", "HR", "HS", "HT", "HU", "JQ", "JR" },
        { "HV", "HW", "HX", "HY", "HZ", "JV", "JW" },
        { "NA", "NB", "NC", "ND", "NE", "OA", "OB" },
        { "NF", "NG", "NH", "NJ", "NK", "OF", "OG" },
        { "NL", "NM", "NN", "NO", "NP", "OL", "OM" },
        { "(NQ)", "NR", "NS", "NT", "NU", "OQ", "OR" },
        { "(NV)", "NW", "NX", "NY", "NZ", "OV", "OW" },
        { "(SA)", "(SB)", "SC", "SD", "SE", "TA", "TB" },
        { "(SF)", "(SG)", "SH", "SJ", "SK", "TF", "TG" },
        { "(SL)", "SM", "SN", "SO", "SP", "TL", "TM" },
        { "SQ", "SR", "SS", "ST", "SU", "TQ", "TR" },
        { "SV", "SW", "SX", "SY", "SZ", "TV", "(TW)" },
    };
    for (int row = 0; row < 13; row++)
        for (int col = 0; col < 7; col++)
            {
            const std::string name = rows[row][col];
            const bool refused = name[0] == '(';
            const std::string letters = refused ? name.substr(1, 2) : name;
            const double east = col * 100000.0;
            const double north = (12 - row) * 100000.0;
            EXPECT_EQ(Ref(P(east + 31234.5, north + 98765.4), 0), refused ? "" : letters);
            if (!refused)
                {
                EXPECT_EQ(Ref(P(east + 31234.5, north + 98765.4), 5), letters + " 31234 98765");
                }
            // The reader accepts every square, the refused ones too.
            EXPECT_EQ(MapRectFromUKGridReference(String(letters.c_str())), RectFP(east, north, east + 100000, north + 100000)) << letters;
            }
    }

TEST(NationalGrid, SquareFromReference)
    {
    struct Case { const char* ref; RectFP square; };
    const Case cases[] = {
        { "tq 335 805", RectFP(533500, 180500, 533600, 180600) },
        { "TQ", RectFP(500000, 100000, 600000, 200000) },
        { "TQ3358", RectFP(533000, 158000, 534000, 159000) },
        { " t Q33 58 ", RectFP(533000, 158000, 534000, 159000) },
        { "SV 00 00", RectFP(0, 0, 1000, 1000) },
        { "TW", RectFP(600000, 0, 700000, 100000) },
        { "ns 1234567 7654321", RectFP(212345.67, 676543.21, 212345.68, 676543.22) },
        { "HP 99999 99999", RectFP(499999, 1299999, 500000, 1300000) },
        { "JZ", RectFP(900000, 1000000, 1000000, 1100000) },    // beyond the grid, but well formed
    };
    for (const Case& c: cases)
        {
        const RectFP r = MapRectFromUKGridReference(String(c.ref));
        EXPECT_NEAR(r.min.x, c.square.min.x, 1e-6) << c.ref;
        EXPECT_NEAR(r.min.y, c.square.min.y, 1e-6) << c.ref;
        EXPECT_NEAR(r.max.x, c.square.max.x, 1e-6) << c.ref;
        EXPECT_NEAR(r.max.y, c.square.max.y, 1e-6) << c.ref;
        }
    EXPECT_EQ(MapPointFromUKGridReference(String("tq 335 805")), P(533550, 180550));
    EXPECT_EQ(MapPointFromUKGridReference(String("TQ")), P(550000, 150000));

    const char* invalid[] = {
        "TQ335", "TI", "XQ", "T", "", "  ", "T Q 3", "AQ", "TQ 33x 805", "TQ 3-5 805", "1Q", "T1", "TQ 3.5 8,0",
        "T\xC3\x9C",        // a letter outside A to Z
    };
    for (const char* ref: invalid)
        {
        EXPECT_EQ(MapRectFromUKGridReference(String(ref)), RectFP(-1, -1, -1, -1)) << ref;
        EXPECT_EQ(MapPointFromUKGridReference(String(ref)), P(-1, -1)) << ref;
        EXPECT_EQ(PointInDegreesFromUKGridReference(String(ref)), P(0, 0)) << ref;
        }
    }

// Every reference written names a square that holds the point, of the size its digits give.
TEST(NationalGrid, WrittenReferencesReadBack)
    {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> east(0, 700000);
    std::uniform_real_distribution<double> north(0, 1300000);
    std::uniform_int_distribution<int> digitsOf(0, 5);
    int written = 0;
    for (int i = 0; i < 3000; i++)
        {
        const P p(east(rng), north(rng));
        const int digits = digitsOf(rng);
        const String ref = UKGridReferenceFromMapPoint(p, digits);
        if (ref.Length() == 0)
            continue;
        written++;
        EXPECT_EQ(ref.Length(), digits ? 4u + 2 * digits : 2u);
        const RectFP r = MapRectFromUKGridReference(ref);
        const double size = std::pow(10.0, 5 - digits);
        EXPECT_NEAR(r.max.x - r.min.x, size, 1e-9);
        EXPECT_NEAR(r.max.y - r.min.y, size, 1e-9);
        EXPECT_TRUE(p.x >= r.min.x && p.x < r.max.x && p.y >= r.min.y && p.y < r.max.y)
            << ref.CreateUtf8String() << " for " << p.x << ", " << p.y;
        }
    EXPECT_GT(written, 2500);
    }

/*
The Ordnance Survey's worked example of the projection: Caister Water Tower, OSGB 1936
52°39'27.2531"N 1°43'4.5177"E, is E 651409.903 N 313177.270. Here it goes in as WGS 84 degrees,
moved from OSGB 1936 by the same Helmert transform as the grid's text. The text's ellipsoid is
not quite Airy 1830: a = 6377563 and b = 6356256.161 against 6377563.396 and 6356256.909, which
puts this position about 0.31 m north and 0.02 m west of the published easting and northing. So
the example holds to the metre, not to the millimetre: the reference with whole metres must be
right, and the centre of the millimetre square of the published coordinates must come back
within half a metre.
*/
TEST(NationalGrid, OrdnanceSurveyWorkedExample)
    {
    const P caister = OsgbToWgs84(Dms(1, 43, 4.5177), Dms(52, 39, 27.2531));
    EXPECT_EQ(RefOfDegrees(caister, 5), "TG 51409 13177");
    EXPECT_EQ(RefOfDegrees(caister, 3), "TG 514 131");
    const P back = PointInDegreesFromUKGridReference(String("TG 51409903 13177270"));
    EXPECT_LT(GroundDistance(back, caister), 0.5) << back.x << ", " << back.y;
    EXPECT_GT(GroundDistance(back, caister), 0.2);       // the ellipsoid's offset is really there
    }

// Places with published grid references, from their WGS 84 positions, to 10 km.
TEST(NationalGrid, ReferencesOfKnownPlaces)
    {
    struct Case { const char* place; double lon, lat; const char* ref; };
    const Case cases[] = {
        { "Ben Nevis", -5.00360, 56.79685, "NN 1 7" },
        { "Snowdon", -4.07619, 53.06851, "SH 6 5" },
        { "Scafell Pike", -3.21170, 54.45418, "NY 2 0" },
        { "Land's End", -5.71470, 50.06590, "SW 3 2" },
        { "Trafalgar Square", -0.12800, 51.50773, "TQ 3 8" },
        { "Edinburgh Castle", -3.19986, 55.94861, "NT 2 7" },
        { "Lerwick", -1.1494, 60.1546, "HU 4 4" },
        { "Kirkwall", -2.95861, 58.98167, "HY 4 1" },
        { "Norwich", 1.2974, 52.6309, "TG 2 0" },
        { "Cardiff", -3.1813, 51.4822, "ST 1 7" },
        { "Lindisfarne", -1.800, 55.669, "NU 1 4" },
        { "Flamborough Head", -0.082, 54.116, "TA 2 7" },
    };
    for (const Case& c: cases)
        {
        EXPECT_EQ(RefOfDegrees(P(c.lon, c.lat), 1), c.ref) << c.place;
        // The 10 km square's centre lies within its half-diagonal of the place.
        const P centre = PointInDegreesFromUKGridReference(String(c.ref));
        EXPECT_LT(GroundDistance(centre, P(c.lon, c.lat)), 7072) << c.place;
        }
    // The centre of TQ, near longitude 0.15 and latitude 51.23.
    const P tq = PointInDegreesFromUKGridReference(String("TQ"));
    EXPECT_NEAR(tq.x, 0.147, 0.001);
    EXPECT_NEAR(tq.y, 51.2295, 0.001);

    EXPECT_EQ(RefOfDegrees(P(-2.5, 50.5), 0), "SY");
    // Inside the box of degrees but off the grid.
    EXPECT_EQ(RefOfDegrees(P(-10, 62), 0), "");
    EXPECT_EQ(RefOfDegrees(P(-2, 49), 0), "");
    }

TEST(NationalGrid, ProjectionBuiltOnceOnFirstUse)
    {
    /*
    In a fresh process. Positions outside longitude -10 to 4 and latitude 49 to 62 give the empty
    reference without building the projection; the box's own edges are inside it, so the corner
    (4, 62) builds it, though it lies off the grid. Later uses build nothing more.
    */
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(BuildsOnFirstUseOnly() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
    }

TEST(NationalGrid, ThreadsGetTheOneProjection)
    {
    std::vector<Projection*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); i++)
        threads.emplace_back([&seen, i] { seen[i] = CThreadSafeOrdnanceSurveyProjection::Get(); });
    for (std::thread& t: threads)
        t.join();
    for (Projection* p: seen)
        EXPECT_EQ(p, seen[0]);
    ASSERT_NE(seen[0], nullptr);
    EXPECT_TRUE(seen[0]->DestText() == KBritishNationalGridProj4Text);
    EXPECT_EQ(seen[0]->SourceText().Length(), 0u);
    }
