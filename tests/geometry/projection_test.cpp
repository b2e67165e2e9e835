#include "geometry/projection.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/path.h"
#include "support/result_of.h"
#include "support/run_tool.h"
#include "support/written.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using P = Point2<double>;
using Bytes = std::vector<uint8_t>;
constexpr double KPi = std::numbers::pi;
constexpr double KScale = 2097152;   // scaled degrees per degree

/** Runs a tool with input on its standard input; it must succeed. */
std::string RunCheckedTool(const std::string& command, const std::string& input)
    {
    int status = 0;
    std::string output = RunTool(command, input, &status);
    EXPECT_EQ(status, 0) << command;
    return output;
    }

/** cs2cs from one proj4 text to another; each result is a pair, or NaNs where cs2cs failed ("*"). */
std::vector<P> Cs2cs(const std::string& from, const std::string& to, const std::vector<P>& points)
    {
    std::ostringstream input;
    input.precision(17);
    for (const P& p: points)
        input << p.x << ' ' << p.y << '\n';
    std::istringstream output(RunCheckedTool("cs2cs -f %.12f " + from + " +to " + to, input.str()));
    std::vector<P> result;
    std::string line;
    while (std::getline(output, line))
        {
        std::istringstream fields(line);
        std::string x, y;
        fields >> x >> y;
        if (x == "*")
            result.emplace_back(NAN, NAN);
        else
            result.emplace_back(std::stod(x), std::stod(y));
        }
    EXPECT_EQ(result.size(), points.size()) << to;
    return result;
    }

Bytes BigEndianWords(std::initializer_list<uint32_t> words)
    {
    Bytes bytes;
    for (uint32_t w: words)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(w >> shift));
    return bytes;
    }

const Bytes KParamWords = BigEndianWords({ 65536, 0, 0, 65536, 0, 0, 111319, 181 });

Bytes Concat(Bytes a, const Bytes& b)
    {
    a.insert(a.end(), b.begin(), b.end());
    return a;
    }

std::string WebMercatorThroughProj() { return std::string(KWebMercatorProj4Text) + " "; }

// The Ordnance Survey's worked example ("A guide to coordinate systems in Great Britain"): Caister
// Water Tower, OSGB36 52°39'27.2531"N 1°43'4.5177"E is E 651409.903 N 313177.270 on the national
// grid. It fixes the projection alone, on the Airy 1830 ellipsoid, without any datum shift.
TEST(Projection, OrdnanceSurveyWorkedExample)
    {
    const String source("+proj=latlong +ellps=airy +no_defs");
    Projection grid(String("+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy +units=m +no_defs"), &source);
    const P caister(1 + 43 / 60.0 + 4.5177 / 3600, 52 + 39 / 60.0 + 27.2531 / 3600);
    const P en = grid.ProjectHelper(caister);
    EXPECT_NEAR(en.x, 651409.903, 0.0005);
    EXPECT_NEAR(en.y, 313177.270, 0.0005);
    const P back = grid.Inverse(P(651409.903, 313177.270) * 32.0);
    EXPECT_NEAR(back.x, caister.x, 1e-8);
    EXPECT_NEAR(back.y, caister.y, 1e-8);
    EXPECT_TRUE(grid.SourceProjectionIsLatLong());
    EXPECT_FALSE(grid.DestProjectionIsLatLong());
    }

// The same texts through PROJ's own command-line tool, forward and back, including the national
// grid with its +towgs84 datum shift, the factories' texts and a failure in both.
TEST(Projection, AgreesWithCs2cs)
    {
    TUtmEllipsoidalParam utmNorth;
    utmNorth.zone = 32;
    utmNorth.northernHemisphere = true;
    TUtmEllipsoidalParam utmSouth72;
    utmSouth72.zone = 33;
    utmSouth72.ellipsoid = 1;
    TMercatorParam mercator;
    mercator.centralLongitude = -2.5;
    TMillerCylindricalParam miller;
    miller.centralLongitude = 20;
    TCylindricalEquidistantParam eqc;
    eqc.centralLongitude = 10;
    eqc.standardLatitude = 30;
    struct Case
        {
        std::string text;
        std::vector<P> points;
        };
    const Case cases[] = {
        { KBritishNationalGridProj4Text, { P(1.7, 52.6), P(-3, 55), P(-6.3, 57.5), P(0, 50) } },
        { Projection::NewUtmEllipsoidal(utmNorth)->DestText().CreateUtf8String(), { P(9, 48), P(7.5, 0.5), P(11.9, 70) } },
        { Projection::NewUtmEllipsoidal(utmSouth72)->DestText().CreateUtf8String(), { P(15, -33), P(14, -1) } },
        { Projection::NewMercator(mercator)->DestText().CreateUtf8String(), { P(10, 45), P(-170, -60) } },
        { Projection::NewMillerCylindrical(miller)->DestText().CreateUtf8String(), { P(100, 70), P(-45, -30) } },
        { Projection::NewCylindricalEquidistant(eqc)->DestText().CreateUtf8String(), { P(20, 10), P(-150, -80) } },
        { KPlateCarreeProj4Text, { P(20, 10) } },
        { WebMercatorThroughProj(), { P(13.4, 52.5), P(-179, -84) } },
        { "+proj=robin +lon_0=0 +datum=WGS84 +units=m +no_defs", { P(120, -40), P(100, 95) } },
        { "+init=epsg:27700", { P(-1, 52), P(-4.5, 57) } },
        { "+proj=lcc +lat_1=33 +lat_2=45 +lat_0=39 +lon_0=-96 +x_0=0 +y_0=0 +datum=NAD83 +units=m +no_defs", { P(-100, 40) } },
    };
    for (const Case& c: cases)
        {
        SCOPED_TRACE(c.text);
        Projection projection{ String(c.text) };
        const std::vector<P> forward = Cs2cs(KDefaultSourceProj4Text, c.text, c.points);
        std::vector<P> projected;
        for (size_t i = 0; i < c.points.size() && i < forward.size(); i++)
            {
            if (std::isnan(forward[i].x))
                {
                EXPECT_EQ(ResultOf([&] { projection.Project(c.points[i]); }), KErrorProjectionOverflow);
                continue;
                }
            const P m = projection.Project(c.points[i]);
            EXPECT_NEAR(m.x / 32, forward[i].x, 1e-6);
            EXPECT_NEAR(m.y / 32, forward[i].y, 1e-6);
            projected.push_back(forward[i]);
            }
        const std::vector<P> back = Cs2cs(c.text, KDefaultSourceProj4Text, projected);
        for (size_t i = 0; i < projected.size() && i < back.size(); i++)
            {
            const P d = projection.InverseHelper(projected[i]);
            EXPECT_NEAR(d.x, back[i].x, 1e-10);
            EXPECT_NEAR(d.y, back[i].y, 1e-10);
            }
        }
    }

TEST(Projection, BuiltInWebMercator)
    {
    const unsigned before = ProjProjectionCount();
    Projection web{ String(KWebMercatorProj4Text) };
    EXPECT_EQ(ProjProjectionCount(), before);
    EXPECT_TRUE(web.SourceProjectionIsLatLong());
    EXPECT_FALSE(web.DestProjectionIsLatLong());
    // ln(tan(π/4)) is not quite 0 in doubles: the equator lies 2 × 10^-8 map units off the axis.
    EXPECT_EQ(web.Project(P(0, 0)).x, 0);
    EXPECT_NEAR(web.Project(P(0, 0)).y, 0, 1e-7);
    EXPECT_EQ(web.Project(P(180, 0)).x, KPi * 6378137 * 32);
    EXPECT_NEAR(web.Project(P(180, 0)).y, 0, 1e-7);
    EXPECT_EQ(Rounded(web.Project(P(0, 0))), Point(0, 0));
    EXPECT_EQ(ResultOf([&] { web.Project(P(0, 89.999)); }), KErrorProjectionOverflow);
    EXPECT_EQ(ResultOf([&] { web.Project(P(0, -89.999)); }), KErrorProjectionOverflow);
    EXPECT_EQ(ResultOf([&] { web.Project(P(0, 89.9989)); }), KErrorNone);

    // One space more and the text goes to PROJ, which must agree with the built-in class.
    Projection proj{ String(WebMercatorThroughProj()) };
    EXPECT_EQ(ProjProjectionCount(), before + 1);
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> lon(-180, 180), lat(-85, 85);
    for (int i = 0; i < 2000; i++)
        {
        const P p(lon(rng), lat(rng));
        const P a = web.Project(p);
        const P b = proj.Project(p);
        ASSERT_NEAR(a.x, b.x, 1e-5);
        ASSERT_NEAR(a.y, b.y, 1e-5);
        const P back = web.Inverse(a);
        ASSERT_NEAR(back.x, p.x, 1e-11);
        ASSERT_NEAR(back.y, p.y, 1e-11);
        const P backProj = proj.Inverse(a);
        ASSERT_NEAR(backProj.x, back.x, 1e-11);
        ASSERT_NEAR(backProj.y, back.y, 1e-11);
        }
    }

TEST(Projection, ConstructionFailures)
    {
    const unsigned before = ProjProjectionCount();
    const char* bad[] = { "", "+proj=nonesuch", "+proj=utm +zone=200 +ellps=WGS84 +no_defs", "EPSG:4326", "not proj4 at all" };
    for (const char* text: bad)
        EXPECT_EQ(ResultOf([&] { Projection p{ String(text) }; }), KErrorUnimplemented) << text;
    // A NUL inside the text would have PROJ read a shorter text than the one kept.
    const char16_t withNul[] = u"+proj=merc\0 +lon_0=10";
    EXPECT_EQ(ResultOf([&] { Projection p{ String(withNul, unsigned(std::size(withNul) - 1)) }; }), KErrorUnimplemented);
    const String badSource("+proj=nonesuch");
    EXPECT_EQ(ResultOf([&] { Projection p(String(KWebMercatorProj4Text), &badSource); }), KErrorUnimplemented);
    const AffineTransform singular(1, 2, 2, 4, 0, 0);
    EXPECT_EQ(ResultOf([&] { Projection p(String(KWebMercatorProj4Text), nullptr, &singular); }), KErrorNoInverse);
    EXPECT_EQ(ResultOf([&] { Projection p(String(KPlateCarreeProj4Text), nullptr, &singular); }), KErrorNoInverse);
    EXPECT_EQ(ProjProjectionCount(), before);
    }

TEST(Projection, ConversionErrors)
    {
    Projection robinson{ String("+proj=robin +datum=WGS84") };
    EXPECT_EQ(ResultOf([&] { robinson.Project(P(0, 95)); }), KErrorProjectionOverflow);
    Projection ortho{ String("+proj=ortho +lat_0=0 +lon_0=0 +datum=WGS84") };
    EXPECT_EQ(ResultOf([&] { ortho.Project(P(100, 0)); }), KErrorProjectionOverflow);
    EXPECT_EQ(ResultOf([&] { ortho.Project(P(10, 10)); }), KErrorNone);
    // A datum-shift grid that is not installed fails in the conversion, not in the construction.
    Projection missingGrid{ String("+proj=longlat +ellps=clrk66 +nadgrids=no-such-grid.gsb") };
    EXPECT_EQ(ResultOf([&] { missingGrid.Project(P(0, 0)); }), KErrorProj4);
    // The error is not left behind for the next conversion.
    EXPECT_EQ(ResultOf([&] { robinson.Project(P(10, 10)); }), KErrorNone);
    }

TEST(Projection, LatLongFlags)
    {
    Projection geographic{ String("+proj=latlong +datum=WGS84") };
    EXPECT_TRUE(geographic.SourceProjectionIsLatLong());
    EXPECT_TRUE(geographic.DestProjectionIsLatLong());
    // Degrees in and out, no radians.
    const P p = geographic.ProjectHelper(P(12.5, -41.25));
    EXPECT_NEAR(p.x, 12.5, 1e-12);
    EXPECT_NEAR(p.y, -41.25, 1e-12);
    Projection shifted{ String("+proj=latlong +ellps=intl +towgs84=-87,-98,-121") };
    EXPECT_TRUE(shifted.DestProjectionIsLatLong());
    Projection withHeights{ String("+proj=latlong +datum=WGS84 +geoidgrids=@no-such-grid.gtx") };
    EXPECT_TRUE(withHeights.DestProjectionIsLatLong());
    Projection geocentric{ String("+proj=geocent +datum=WGS84") };
    EXPECT_FALSE(geocentric.DestProjectionIsLatLong());
    Projection grid{ String(KBritishNationalGridProj4Text) };
    EXPECT_TRUE(grid.SourceProjectionIsLatLong());
    EXPECT_FALSE(grid.DestProjectionIsLatLong());
    const String projectedSource(KBritishNationalGridProj4Text);
    Projection fromGrid(String("+proj=latlong +datum=WGS84"), &projectedSource);
    EXPECT_FALSE(fromGrid.SourceProjectionIsLatLong());
    // A source text of its own: national grid metres to WGS 84 degrees.
    const P en = grid.ProjectHelper(P(-1.5, 53));
    const P back = fromGrid.ProjectHelper(en);
    EXPECT_NEAR(back.x, -1.5, 1e-6);
    EXPECT_NEAR(back.y, 53, 1e-6);
    }

TEST(Projection, TransformOnDegrees)
    {
    // Degrees shifted one east and scaled by two in latitude before projecting.
    const AffineTransform t(1, 0, 0, 2, 1, 0);
    Projection plain{ String(KWebMercatorProj4Text) };
    Projection shifted(String(KWebMercatorProj4Text), nullptr, &t);
    Projection shiftedProj(String(WebMercatorThroughProj()), nullptr, &t);
    const P p(10, 20);
    EXPECT_EQ(shifted.Project(p), plain.Project(P(11, 40)));
    const P viaProj = shiftedProj.Project(p);
    EXPECT_NEAR(viaProj.x, plain.Project(P(11, 40)).x, 1e-5);
    EXPECT_NEAR(viaProj.y, plain.Project(P(11, 40)).y, 1e-5);
    const P back = shifted.Inverse(shifted.Project(p));
    EXPECT_NEAR(back.x, 10, 1e-12);
    EXPECT_NEAR(back.y, 20, 1e-12);
    // The identity given explicitly changes nothing and can be stored.
    const AffineTransform identity;
    Projection same(String(KWebMercatorProj4Text), nullptr, &identity);
    EXPECT_EQ(same.Project(p), plain.Project(p));
    EXPECT_EQ(Written(same), Written(plain));
    }

TEST(Projection, WriteAndRead)
    {
    // The Web Mercator projection: type 6, the eight words, central longitude 0; 40 bytes.
    const Bytes web = Written(Projection(String(KWebMercatorProj4Text)));
    ASSERT_EQ(web.size(), 40u);
    EXPECT_EQ(web, Concat(Concat(BigEndianWords({ 6 }), KParamWords), BigEndianWords({ 0 })));
    EXPECT_EQ(Bytes(web.begin() + 28, web.begin() + 36), Bytes({ 0x00, 0x01, 0xB2, 0xD7, 0x00, 0x00, 0x00, 0xB5 }));
    const Bytes plate = Written(Projection(String(KPlateCarreeProj4Text)));
    EXPECT_EQ(plate, Concat(BigEndianWords({ 9 }), KParamWords));

    TUtmEllipsoidalParam utm;
    utm.zone = 32;
    utm.northernHemisphere = true;
    const std::unique_ptr<Projection> projection = Projection::NewUtmEllipsoidal(utm);
    const Bytes written = Written(*projection);
    const std::string text = "+proj=utm +zone=32 +ellps=WGS84 +no_defs";
    Bytes expected = Concat(BigEndianWords({ 10 }), KParamWords);
    expected.insert(expected.end(), text.begin(), text.end());
    expected.push_back(0);
    EXPECT_EQ(written, expected);

    // Read takes the block after its type word.
    MemoryInputStream in(written.data() + 4, int64_t(written.size() - 4));
    Projection read(in);
    EXPECT_EQ(read.DestText(), projection->DestText());
    EXPECT_EQ(read.SourceText().Length(), 0u);
    EXPECT_EQ(in.Position(), int64_t(written.size() - 4));
    const P a = read.Project(P(9, 48));
    const P b = projection->Project(P(9, 48));
    EXPECT_EQ(a, b);

    // Read replaces an existing projection; a short block leaves it as it was.
    Projection replaced{ String(KWebMercatorProj4Text) };
    MemoryInputStream again(written.data() + 4, int64_t(written.size() - 4));
    replaced.Read(again);
    EXPECT_EQ(replaced.DestText(), projection->DestText());
    EXPECT_EQ(replaced.Project(P(9, 48)), b);
    MemoryInputStream shortBlock(written.data() + 4, int64_t(written.size() - 5));
    EXPECT_EQ(ResultOf([&] { replaced.Read(shortBlock); }), KErrorEndOfData);
    EXPECT_EQ(replaced.DestText(), projection->DestText());

    // Neither a source text of its own nor a transform can be stored.
    const String source(KDefaultSourceProj4Text);
    EXPECT_EQ(ResultOf([&] { Written(Projection(String(KWebMercatorProj4Text), &source)); }), KErrorUnimplemented);
    const AffineTransform t(2, 0, 0, 2, 0, 0);
    EXPECT_EQ(ResultOf([&] { Written(Projection(String(KWebMercatorProj4Text), nullptr, &t)); }), KErrorUnimplemented);
    }

TEST(Projection, FactoriesAndParameterBlocks)
    {
    auto text = [](const std::unique_ptr<Projection>& p)
        {
        EXPECT_EQ(p->SourceText().Length(), 0u);
        return p->DestText().CreateUtf8String();
        };
    TCylindricalEquidistantParam eqc;
    EXPECT_EQ(text(Projection::NewCylindricalEquidistant(eqc)), KPlateCarreeProj4Text);
    eqc.standardLatitude = 0.1;
    eqc.centralLongitude = 1e-7;
    EXPECT_EQ(text(Projection::NewCylindricalEquidistant(eqc)),
              "+proj=eqc +lat_ts=0.1 +lon_0=1e-07 +x_0=0 +y_0=0 +R_A +a=6378137 +b=6378137 +no_defs");
    TMercatorParam mercator;
    mercator.centralLongitude = -2.5;
    EXPECT_EQ(text(Projection::NewMercator(mercator)), "+proj=merc +lon_0=-2.5 +k=1 +x_0=0 +y_0=0 +a=6378137 +b=6378137 +no_defs");
    TMillerCylindricalParam miller;
    EXPECT_EQ(text(Projection::NewMillerCylindrical(miller)), KMillerCylindricalProj4Text);
    TUtmEllipsoidalParam utm;
    utm.zone = 32;
    utm.ellipsoid = 1;
    EXPECT_EQ(text(Projection::NewUtmEllipsoidal(utm)), "+proj=utm +zone=32 +south +ellps=WGS72 +no_defs");
    utm.ellipsoid = 7;
    EXPECT_EQ(text(Projection::NewUtmEllipsoidal(utm)), "+proj=utm +zone=32 +south +ellps=WGS66 +no_defs");
    utm.ellipsoid = 0;
    utm.northernHemisphere = true;
    utm.zone = 5;
    EXPECT_EQ(text(Projection::NewUtmEllipsoidal(utm)), "+proj=utm +zone=5 +ellps=WGS84 +no_defs");

    // The Mercator factory at 0 builds the Web Mercator text, and so the built-in projection.
    const unsigned before = ProjProjectionCount();
    mercator.centralLongitude = 0;
    const std::unique_ptr<Projection> web = Projection::NewMercator(mercator);
    EXPECT_EQ(ProjProjectionCount(), before);

    // Parameter readers: the eight words, then the type's own fields.
    const Bytes mercatorBlock = Concat(KParamWords, BigEndianWords({ uint32_t(-20000000) }));
    MemoryInputStream mercatorIn(mercatorBlock.data(), int64_t(mercatorBlock.size()));
    TMercatorParam readMercator;
    readMercator.Read(mercatorIn);
    EXPECT_EQ(readMercator.centralLongitude, -2);
    EXPECT_EQ(mercatorIn.Position(), 36);

    Bytes utmBlock = KParamWords;
    utmBlock.insert(utmBlock.end(), { 200, 3, 255 });
    MemoryInputStream utmIn(utmBlock.data(), int64_t(utmBlock.size()));
    TUtmEllipsoidalParam readUtm;
    readUtm.Read(utmIn);
    EXPECT_EQ(readUtm.zone, 200);
    EXPECT_TRUE(readUtm.northernHemisphere);
    EXPECT_EQ(readUtm.ellipsoid, 255);
    EXPECT_EQ(ResultOf([&] { Projection::NewUtmEllipsoidal(readUtm); }), KErrorUnimplemented);
    utmBlock[33] = 0;
    MemoryInputStream southIn(utmBlock.data(), int64_t(utmBlock.size()));
    readUtm.Read(southIn);
    EXPECT_FALSE(readUtm.northernHemisphere);

    MemoryInputStream eqcIn(KParamWords.data(), int64_t(KParamWords.size()));
    TCylindricalEquidistantParam readEqc;
    readEqc.Read(eqcIn);
    EXPECT_EQ(readEqc.centralLongitude, 0);
    EXPECT_EQ(readEqc.standardLatitude, 0);
    EXPECT_EQ(eqcIn.Position(), 32);
    MemoryInputStream shortIn(KParamWords.data(), 31);
    EXPECT_EQ(ResultOf([&] { SkipProjectionParam(shortIn); }), KErrorEndOfData);
    }

TEST(Projection, ProjectionNames)
    {
    const std::pair<uint32_t, const char*> types[] = {
        { 4, "Cylindrical Equidistant" }, { 5, "Universal Transverse Mercator" }, { 6, "Web Mercator" },
        { 7, "Miller Cylindrical" }, { 8, "Ordnance Survey of Great Britain" }, { 9, "Plate Carree" },
    };
    for (const auto& [type, name]: types)
        EXPECT_STREQ(ProjectionTypeName(type), name);
    for (uint32_t type: { 0u, 1u, 2u, 3u, 10u, 11u })
        EXPECT_EQ(ProjectionTypeName(type), nullptr);
    EXPECT_STREQ(KnownProj4TextName(String(KWebMercatorProj4Text)), "Web Mercator");
    EXPECT_STREQ(KnownProj4TextName(String(KMillerCylindricalProj4Text)), "Miller Cylindrical");
    EXPECT_STREQ(KnownProj4TextName(String(KBritishNationalGridProj4Text)), "Ordnance Survey of Great Britain");
    EXPECT_STREQ(KnownProj4TextName(String(KPlateCarreeProj4Text)), "Plate Carree");
    EXPECT_EQ(KnownProj4TextName(String(WebMercatorThroughProj())), nullptr);
    EXPECT_EQ(KnownProj4TextName(String("+proj=robin")), nullptr);
    }

TEST(Projection, ScaledDegreesAndRectangles)
    {
    Projection web{ String(KWebMercatorProj4Text) };
    EXPECT_EQ(web.InverseToScaledDegrees(web.Project(P(180, 0))), Point(int32_t(180 * KScale), 0));
    EXPECT_EQ(web.InverseToScaledDegrees(web.Project(P(-180, -45))), Point(int32_t(-180 * KScale), int32_t(-45 * KScale)));
    // 1024 degrees would be 2^31 scaled units: one more than fits.
    EXPECT_EQ(ResultOf([&] { web.InverseToScaledDegrees(web.Project(P(1024, 0))); }), KErrorProjectionOverflow);
    EXPECT_EQ(ResultOf([&] { web.InverseToScaledDegrees(web.Project(P(-1024, 0))); }), KErrorNone);
    const Point scaled(int32_t(12.5 * KScale), int32_t(-33.25 * KScale));
    EXPECT_EQ(web.ProjectFromScaledDegrees(scaled), web.Project(P(12.5, -33.25)));

    // Map coordinates beyond 32 bits: a false easting of 10^8 m is 3.2 × 10^9 map units.
    Projection shifted{ String("+proj=eqc +x_0=100000000 +datum=WGS84") };
    EXPECT_EQ(ResultOf([&] { shifted.ProjectFromScaledDegrees(Point(0, 0)); }), KErrorProjectionOverflow);
    EXPECT_EQ(ResultOf([&] { shifted.ProjectRectFromScaledDegrees(Rect(0, 0, 1, 1)); }), KErrorProjectionOverflow);

    // Only the four corners are converted: the corners' bounds, whatever lies between them.
    const Rect r(int32_t(-10 * KScale), int32_t(40 * KScale), int32_t(30 * KScale), int32_t(60 * KScale));
    const RectFP m = web.ProjectRectFromScaledDegrees(r);
    EXPECT_EQ(m.min, web.Project(P(-10, 40)));
    EXPECT_EQ(m.max, web.Project(P(30, 60)));
    EXPECT_EQ(web.InverseRectToScaledDegrees(m), r);
    const RectFP d = web.InverseRect(m);
    EXPECT_NEAR(d.min.x, -10, 1e-12);
    EXPECT_NEAR(d.min.y, 40, 1e-12);
    EXPECT_NEAR(d.max.x, 30, 1e-12);
    EXPECT_NEAR(d.max.y, 60, 1e-12);
    // A rotated grid: the bounds take each extreme from whichever corner has it.
    Projection grid{ String(KBritishNationalGridProj4Text) };
    const RectFP g(P(0, 0), P(700000 * 32.0, 1200000 * 32.0));
    const RectFP gd = grid.InverseRect(g);
    const P corners[4] = { grid.Inverse(g.min), grid.Inverse(g.max), grid.Inverse(P(g.min.x, g.max.y)), grid.Inverse(P(g.max.x, g.min.y)) };
    EXPECT_EQ(gd.min.x, std::min({ corners[0].x, corners[1].x, corners[2].x, corners[3].x }));
    EXPECT_EQ(gd.max.y, std::max({ corners[0].y, corners[1].y, corners[2].y, corners[3].y }));
    EXPECT_EQ(gd.min.x, corners[2].x);
    const Rect gs = grid.InverseRectToScaledDegrees(g);
    EXPECT_EQ(gs.min.x, grid.InverseToScaledDegrees(P(g.min.x, g.max.y)).x);
    EXPECT_EQ(gs.max.x, grid.InverseToScaledDegrees(g.max).x);
    }

/** A writable contour that exposes neither Points nor OutlinePoints. */
class OpaqueContour: public MWritableContour
    {
    public:
    ContourView ContourByIndex(unsigned) const override { return ContourView(m_points.data(), unsigned(m_points.size()), false); }
    bool MayHaveCurves() const override { return false; }
    unsigned Points() const override { return unsigned(m_points.size()); }
    OutlinePoint Point(unsigned index) const override { return m_points[index]; }
    bool Closed() const override { return false; }
    void SetPoint(unsigned index, const OutlinePoint& point) override { m_points[index] = point; }
    void ReduceSizeTo(unsigned size) override { m_points.resize(size); }
    void SetSize(unsigned size) override { m_points.resize(size); }
    void SetClosed(bool) override { }
    void AppendPoint(const OutlinePoint& point) override { m_points.push_back(point); }
    OutlinePoint* OutlinePointData() override { return nullptr; }
    HalvorineCore::Point* PointData() override { return nullptr; }

    std::vector<OutlinePoint> m_points;
    };

TEST(Projection, ProjectAndUnProjectContours)
    {
    Projection web{ String(KWebMercatorProj4Text) };
    const int32_t one = int32_t(KScale);
    const Point a(0, 0), c(one, one), e(-2 * one, one / 2);
    auto mapPoint = [&](const Point& p) { return Rounded(web.ProjectFromScaledDegrees(p)); };

    Contour curved(true);
    for (const OutlinePoint& p: { OutlinePoint(a), OutlinePoint(a, PointType::KQuadraticControl), OutlinePoint(c, PointType::KCubicControl),
                                  OutlinePoint(c, PointType::KCubicControl), OutlinePoint(e), OutlinePoint(a) })
        curved.AppendPointEvenIfSame(p);
    web.ProjectContour(curved);
    EXPECT_TRUE(curved.Closed());
    // Repeats of the last point written are dropped, whatever their type; a return to an earlier one is kept.
    const std::vector<OutlinePoint> want = { OutlinePoint(mapPoint(a)), OutlinePoint(mapPoint(c)), OutlinePoint(mapPoint(e)), OutlinePoint(mapPoint(a)) };
    EXPECT_EQ(curved.PointVector(), want);
    web.UnProjectContour(curved);
    ASSERT_EQ(curved.Points(), 4u);
    for (unsigned i = 0; i < 4; i++)
        {
        EXPECT_EQ(curved.PointVector()[i].type, PointType::KOnCurve);
        const Point original = i == 1 ? c : i == 2 ? e : a;
        EXPECT_LE(std::abs(curved.PointVector()[i].x - original.x), 1);
        EXPECT_LE(std::abs(curved.PointVector()[i].y - original.y), 1);
        }

    Point plain[] = { a, a, c, e };
    SimpleContourData view(plain, 4, false);
    web.ProjectContour(view);
    ASSERT_EQ(view.Points(), 3u);
    EXPECT_EQ(plain[0], mapPoint(a));
    EXPECT_EQ(plain[1], mapPoint(c));
    EXPECT_EQ(plain[2], mapPoint(e));

    OpaqueContour opaque;
    opaque.m_points = { OutlinePoint(a), OutlinePoint(a), OutlinePoint(c, PointType::KQuadraticControl) };
    const std::vector<OutlinePoint> untouched = opaque.m_points;
    web.ProjectContour(opaque);
    web.UnProjectContour(opaque);
    EXPECT_EQ(opaque.m_points, untouched);

    // A point beyond the Web Mercator's latitude limit fails the whole conversion.
    OnCurveContour polar;
    polar.AppendPoint(OutlinePoint(0, 0));
    polar.AppendPoint(OutlinePoint(0, 90 * one));
    EXPECT_EQ(ResultOf([&] { web.ProjectContour(polar); }), KErrorProjectionOverflow);
    }

TEST(Projection, DistortionAtPoint)
    {
    Projection web{ String(KWebMercatorProj4Text) };
    const P equator = web.DistortionAtPoint(P(0, 0));
    EXPECT_NEAR(equator.x, 1, 0.01);
    EXPECT_NEAR(equator.y, 1, 0.01);
    const P sixty = web.DistortionAtPoint(P(25, 60));
    EXPECT_NEAR(sixty.x, 2, 0.01);
    EXPECT_NEAR(sixty.y, 2, 0.01);
    // Clamped to latitude 89.99: no failure at the pole.
    const P pole = web.DistortionAtPoint(P(200, 90));
    EXPECT_EQ(pole, web.DistortionAtPoint(P(179.995, 89.99)));
    // The national grid's scale factor on its central meridian is 0.9996012717.
    Projection grid{ String(KBritishNationalGridProj4Text) };
    const P central = grid.DistortionAtPoint(P(-2, 52));
    EXPECT_NEAR(central.x, 0.9996, 0.0005);
    EXPECT_NEAR(central.y, 0.9996, 0.0005);
    }

TEST(Projection, HeadingVector)
    {
    Projection web{ String(KWebMercatorProj4Text) };
    double angle = -1;
    EXPECT_EQ(web.HeadingVector(10, 50, CoordType::KDegrees, 0, &angle), Point(0, 1024));
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(web.HeadingVector(10, 50, CoordType::KDegrees, 90, nullptr), Point(1024, 0));
    EXPECT_EQ(web.HeadingVector(10, 50, CoordType::KDegrees, 180, nullptr), Point(0, -1024));
    EXPECT_EQ(web.HeadingVector(10, 50, CoordType::KDegrees, -90, nullptr), Point(-1024, 0));
    EXPECT_EQ(web.HeadingVector(10, 50, CoordType::KDegrees, 45, nullptr), Point(724, 724));
    const P m = web.Project(P(10, 50));
    EXPECT_EQ(web.HeadingVector(m.x, m.y, CoordType::KMap, 90, nullptr), Point(1024, 0));
    // Near the pole the northward step is taken below 85°.
    EXPECT_EQ(web.HeadingVector(10, 89.995, CoordType::KDegrees, 0, nullptr), Point(0, 1024));
    angle = -1;
    EXPECT_EQ(web.HeadingVector(10, 50, CoordType::KDegrees, 400, &angle), Point(0, 0));
    EXPECT_EQ(web.HeadingVector(10, 50, CoordType::KDegrees, -361, &angle), Point(0, 0));
    EXPECT_EQ(web.HeadingVector(10, 50, CoordType::KDisplay, 0, &angle), Point(0, 0));
    EXPECT_EQ(web.HeadingVector(10, 50, CoordType::KMapMeters, 0, &angle), Point(0, 0));
    EXPECT_EQ(web.HeadingVector(10, 50, CoordType::KDegrees, NAN, &angle), Point(0, 0));
    EXPECT_EQ(web.HeadingVector(NAN, 50, CoordType::KDegrees, 0, &angle), Point(0, 0));
    EXPECT_EQ(web.HeadingVector(10, NAN, CoordType::KMap, 0, &angle), Point(0, 0));
    EXPECT_EQ(angle, -1);

    // East of its central meridian, true north on the national grid leans west of grid north by
    // the convergence, about atan(tan Δλ · sin φ).
    Projection grid{ String(KBritishNationalGridProj4Text) };
    const double convergence = std::atan(std::tan(3.7 * KPi / 180) * std::sin(52.6 * KPi / 180));
    const Point v = grid.HeadingVector(1.7, 52.6, CoordType::KDegrees, 0, &angle);
    EXPECT_NEAR(angle, convergence, 0.05 * KPi / 180);
    EXPECT_NEAR(v.x, -1024 * std::sin(convergence), 1.5);
    EXPECT_NEAR(v.y, 1024 * std::cos(convergence), 1.5);
    const P g = grid.Project(P(1.7, 52.6));
    EXPECT_EQ(grid.HeadingVector(g.x, g.y, CoordType::KMap, 0, nullptr), v);
    }

// One PROJ projection shared by threads, and projections made and destroyed on several threads
// while others convert: the results are those of a single thread.
TEST(Projection, Threads)
    {
    const Projection shared{ String(KBritishNationalGridProj4Text) };
    std::vector<P> points, expected;
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> lon(-7, 2), lat(50, 58);
    for (int i = 0; i < 500; i++)
        {
        points.emplace_back(lon(rng), lat(rng));
        expected.push_back(shared.Project(points.back()));
        }
    const P utmExpected = Projection(String("+proj=utm +zone=31 +ellps=WGS84 +no_defs")).Project(P(3, 45));
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&, t]
            {
            for (int round = 0; round < 4; round++)
                {
                for (size_t i = 0; i < points.size(); i++)
                    if (!(shared.Project(points[i]) == expected[i]))
                        failures[t]++;
                Projection own{ String("+proj=utm +zone=31 +ellps=WGS84 +no_defs") };
                if (!(own.Project(P(3, 45)) == utmExpected))
                    failures[t]++;
                }
            });
    for (std::thread& thread: threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
    }

// What PROJ builds for a pair of texts is shared by the projections of those texts and kept for
// the next one after the last has gone; texts are told apart as written. The cache is bounded: a
// transformation pushed out goes with the last projection that uses it. Run in a fresh process,
// where the cache holds nothing yet.
void SharesAndCachesTransformations()
    {
    const String text("+proj=utm +zone=33 +ellps=GRS80 +no_defs");
    const String spaced("+proj=utm +zone=33 +ellps=GRS80 +no_defs ");
    const unsigned before = ProjTransformationCount();
    P first;
        {
        Projection a{ text };
        EXPECT_EQ(ProjTransformationCount(), before + 1);
        Projection b{ text };
        EXPECT_EQ(ProjTransformationCount(), before + 1);
        Projection c{ spaced };
        EXPECT_EQ(ProjTransformationCount(), before + 2);
        const String source("+proj=latlong +ellps=GRS80");
        Projection d(text, &source);
        EXPECT_EQ(ProjTransformationCount(), before + 3);
        first = a.Project(P(15, 52));
        EXPECT_EQ(b.Project(P(15, 52)), first);
        EXPECT_EQ(c.Project(P(15, 52)), first);
        EXPECT_EQ(b.Inverse(first), a.Inverse(first));
        }
    EXPECT_EQ(ProjProjectionCount(), 0u);
    EXPECT_EQ(ProjTransformationCount(), before + 3);
    Projection again{ text };
    EXPECT_EQ(ProjTransformationCount(), before + 3);
    EXPECT_EQ(again.Project(P(15, 52)), first);

    // Many more texts push the first ones out; one still in use keeps working.
    Projection zone1{ String("+proj=utm +zone=1 +ellps=intl") };
    const P expected = zone1.Project(P(-177, 10));
    for (int zone = 2; zone <= 40; zone++)
        Projection other{ String("+proj=utm +zone=" + std::to_string(zone) + " +ellps=intl") };
    // The sixteen cached texts, and the first text and zone 1, pushed out but still in use.
    EXPECT_EQ(ProjTransformationCount(), before + 18);
    EXPECT_EQ(zone1.Project(P(-177, 10)), expected);
    }

TEST(Projection, TransformationsAreSharedAndCached)
    {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
        SharesAndCachesTransformations();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        }, ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
    }

// Threads make projections from texts PROJ accepts and from texts it refuses, all at once, as
// loaders opening map files would; the refused ones fail with KErrorUnimplemented, the others convert as on one
// thread. PROJ writes the message of a refusal into one string for the whole process: without the
// lock around making PROJ objects, ThreadSanitizer reports the race (and the heap may suffer).
TEST(Projection, ThreadsMakeProjectionsFromValidAndRefusedTexts)
    {
    const std::string valid[] =
        {
        "+proj=utm +zone=20 +ellps=WGS84 +no_defs", "+proj=tmerc +lat_0=0 +lon_0=9 +k=1 +x_0=500000 +ellps=bessel",
        "+proj=robin +lon_0=11", "+proj=stere +lat_0=90 +lat_ts=70 +lon_0=-45 +ellps=WGS84",
        };
    const std::string refused[] =
        {
        "+proj=nosuchprojection +ellps=WGS84", "+proj=utm +zone=200 +ellps=WGS84", "+proj=tmerc +ellps=nosuchellipsoid",
        "+proj=merc +lat_ts=95",
        };
    const P position(10, 60);
    constexpr int KThreads = 8;
    std::vector<std::vector<P>> results(KThreads, std::vector<P>(std::size(valid)));
    std::vector<int> failures(KThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < KThreads; t++)
        threads.emplace_back([&, t]
            {
            for (int round = 0; round < 3; round++)
                for (size_t i = 0; i < std::size(valid); i++)
                    {
                    // Each thread in its own order, so that every kind of text meets every other.
                    const size_t k = (i + size_t(t)) % std::size(valid);
                    const String bad(refused[k]);
                    if (ResultOf([&] { Projection p{ bad }; }) != 7)
                        failures[t]++;
                    if (ResultOf([&] { Projection p{ String(valid[k]), &bad }; }) != 7)
                        failures[t]++;
                    Projection good{ String(valid[k]) };
                    results[t][k] = good.Project(position);
                    }
            });
    for (std::thread& thread: threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(KThreads, 0));
    for (size_t k = 0; k < std::size(valid); k++)
        {
        const P expected = Projection(String(valid[k])).Project(position);
        for (int t = 0; t < KThreads; t++)
            EXPECT_EQ(results[t][k], expected) << valid[k];
        }
    }

} // namespace
