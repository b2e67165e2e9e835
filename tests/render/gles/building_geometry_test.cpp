// Buildings and their roofs, built with 10 tile-local units a metre: walls, ridges and eaves at
// the worked heights, every face turned outwards (the side drawn under back-face culling) and lit
// by its direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/map_object.h"
#include "render/gles/building_geometry.h"
#include "support/contours.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr double KUnits = 10;
constexpr Color KWall(0xFF808080);

struct TFace
    {
    Point3<double> v[3];
    uint8_t rgb[3];

    /** Twice the area: zero for the degenerate triangles of a hipped ridge shrunk to a point or of a split footprint. */
    double Size() const
        {
        const double ux = v[1].x - v[0].x, uy = v[1].y - v[0].y, uz = v[1].z - v[0].z;
        const double wx = v[2].x - v[0].x, wy = v[2].y - v[0].y, wz = v[2].z - v[0].z;
        return std::hypot(uy * wz - uz * wy, uz * wx - ux * wz, ux * wy - uy * wx);
        }
    Point3<double> Normal() const
        {
        const double ux = v[1].x - v[0].x, uy = v[1].y - v[0].y, uz = v[1].z - v[0].z;
        const double wx = v[2].x - v[0].x, wy = v[2].y - v[0].y, wz = v[2].z - v[0].z;
        Point3<double> n(uy * wz - uz * wy, uz * wx - ux * wz, ux * wy - uy * wx);
        const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        return Point3<double>(n.x / length, n.y / length, n.z / length);
        }
    Point3<double> Centre() const
        {
        return Point3<double>((v[0].x + v[1].x + v[2].x) / 3, (v[0].y + v[1].y + v[2].y) / 3, (v[0].z + v[1].z + v[2].z) / 3);
        }
    };

std::unique_ptr<CBasicMapObject> Footprint(std::vector<std::initializer_list<OutlinePoint>> aContours,
                                           std::vector<std::pair<const char*, const char*>> aAttributes)
    {
    auto object = std::make_unique<CBasicMapObject>(RefCountedString("building"), MapObjectType::KPolygon, nullptr, 1, 0);
    for (const auto& points : aContours)
        object->AppendContour() = MakeContour(points, true);
    for (const auto& [key, value] : aAttributes)
        object->SetStringAttribute(String(key), String(value));
    return object;
    }

/** The 20 m by 10 m rectangle, anticlockwise, with the attributes given. */
std::unique_ptr<CBasicMapObject> Rectangle(std::vector<std::pair<const char*, const char*>> aAttributes)
    {
    return Footprint({ { { 0, 0 }, { 200, 0 }, { 200, 100 }, { 0, 100 } } }, std::move(aAttributes));
    }

std::vector<TFace> Build(const MapObject& aObject, Color aDefaultWall = KWall, double aNorthAzimuth = 0)
    {
    std::vector<float> xyz;
    std::vector<uint8_t> rgb;
    CBuildingGeometry geometry(xyz, rgb, KUnits, aNorthAzimuth);
    geometry.AddObject(aObject, aDefaultWall, Color(0));
    EXPECT_EQ(xyz.size() % 9, 0u);
    EXPECT_EQ(xyz.size(), rgb.size());
    std::vector<TFace> faces(xyz.size() / 9);
    for (size_t f = 0; f < faces.size(); f++)
        for (size_t k = 0; k < 3; k++)
            {
            faces[f].v[k] = Point3<double>(xyz[f * 9 + k * 3], xyz[f * 9 + k * 3 + 1], xyz[f * 9 + k * 3 + 2]);
            // One colour a face: the three vertices agree.
            for (size_t c = 0; c < 3; c++)
                {
                if (k == 0)
                    faces[f].rgb[c] = rgb[f * 9 + c];
                EXPECT_EQ(rgb[f * 9 + k * 3 + c], faces[f].rgb[c]);
                }
            }
    return faces;
    }

/** The distinct (x, y) of vertices at height z. */
std::set<std::pair<double, double>> At(const std::vector<TFace>& aFaces, double aZ)
    {
    std::set<std::pair<double, double>> points;
    for (const TFace& f : aFaces)
        for (const auto& v : f.v)
            if (std::fabs(v.z - aZ) < 1e-3)
                points.emplace(v.x, v.y);
    return points;
    }

std::set<double> Heights(const std::vector<TFace>& aFaces)
    {
    std::set<double> heights;
    for (const TFace& f : aFaces)
        for (const auto& v : f.v)
            heights.insert(std::round(v.z * 1000) / 1000);
    return heights;
    }

using TPoints = std::set<std::pair<double, double>>;

} // namespace

TEST(BuildingGeometry, GabledHippedAndAcross)
    {
    // Top 12 m, roof 4 m: walls to 8 m; a 20 m ridge at 12 m along the long sides, shortened by
    // half the short side at each end when hipped, over the 10 m direction when turned across.
    struct Case
        {
        const char* shape;
        const char* orientation;
        TPoints ridge;
        size_t faces;
        };
    const Case cases[] =
        {
        { "gabled", "", { { 0, 50 }, { 200, 50 } }, 8 + 2 + 4 },
        { "hipped", "", { { 50, 50 }, { 150, 50 } }, 8 + 2 + 4 },
        { "gabled", "across", { { 100, 0 }, { 100, 100 } }, 8 + 2 + 4 },
        { "hipped", "across", { { 100, 50 } }, 8 + 2 + 4 },
        };
    for (const Case& c : cases)
        {
        const auto object = Rectangle({ { "_t", "12" }, { "_roof:height", "4" }, { "_roof:shape", c.shape }, { "_roof:orientation", c.orientation },
                                        { "_roof:colour", "#ff0000" } });
        const auto faces = Build(*object);
        EXPECT_EQ(faces.size(), c.faces) << c.shape << c.orientation;
        EXPECT_EQ(At(faces, 120), c.ridge) << c.shape << c.orientation;
        EXPECT_EQ(Heights(faces), (std::set<double> { 0, 80, 120 })) << c.shape << c.orientation;
        EXPECT_EQ(At(faces, 80), (TPoints { { 0, 0 }, { 200, 0 }, { 200, 100 }, { 0, 100 } }));
        // Gables are vertical, in the wall colour; roof planes and hips slope, in the roof colour
        // (red lightened half-way to white, against the grey walls).
        size_t gables = 0;
        for (const TFace& f : faces)
            {
            const double top = std::max({ f.v[0].z, f.v[1].z, f.v[2].z });
            if (top <= 80 || f.Size() == 0)
                continue;
            const bool vertical = std::fabs(f.Normal().z) < 1e-9;
            gables += vertical;
            const bool red = f.rgb[0] > f.rgb[1] + 40;
            EXPECT_EQ(red, !vertical) << c.shape << c.orientation;
            }
        EXPECT_EQ(gables, std::string(c.shape) == "gabled" ? 2u : 0u) << c.shape << c.orientation;
        }
    }

TEST(BuildingGeometry, EveryFaceTurnsOutwards)
    {
    const std::vector<std::pair<const char*, const char*>> roofs[] =
        {
        { { "_roof:shape", "flat" } },
        { { "_roof:shape", "gabled" } },
        { { "_roof:shape", "hipped" } },
        { { "_roof:shape", "skillion" }, { "_roof:direction", "sw" } },
        { { "_roof:shape", "pyramidal" } },
        { { "_roof:shape", "dome" } },
        };
    const std::initializer_list<OutlinePoint> footprints[] =
        {
        { { 0, 0 }, { 200, 0 }, { 200, 100 }, { 0, 100 } },
        // An L: the gabled and hipped roofs split it along a ridge line.
        { { 0, 0 }, { 300, 0 }, { 300, 100 }, { 100, 100 }, { 100, 300 }, { 0, 300 } },
        };
    for (const auto& footprint : footprints)
        for (const auto& roof : roofs)
            {
            // The apex of a pyramid or dome over an L lies outside it, so some of their faces
            // lean inwards: only the roofs built from planes are tried on the L.
            if (footprint.size() != 4 && (std::string(roof[0].second) == "pyramidal" || std::string(roof[0].second) == "dome"))
                continue;
            auto attributes = roof;
            attributes.push_back({ "_t", "15" });
            attributes.push_back({ "_b", "2" });
            attributes.push_back({ "_roof:height", "6" });
            const auto object = Footprint({ footprint }, attributes);
            const auto faces = Build(*object);
            ASSERT_FALSE(faces.empty());
            const Point2<double> centre = object->CenterOfGravity();
            for (const TFace& f : faces)
                {
                if (f.Size() == 0)
                    continue;
                const Point3<double> n = f.Normal();
                const Point3<double> c = f.Centre();
                EXPECT_GT(n.z, -1e-9) << roof[0].second;
                // The rectangle's walls face away from its centre.
                if (std::fabs(n.z) < 1e-9 && footprint.size() == 4)
                    {
                    EXPECT_GT(n.x * (c.x - centre.x) + n.y * (c.y - centre.y), 0) << roof[0].second;
                    }
                EXPECT_GE(c.z, 20 - 1e-3);
                EXPECT_LE(c.z, 150 + 1e-3);
                }
            }
    }

TEST(BuildingGeometry, SplitRoofOfAnLShape)
    {
    const auto object = Footprint({ { { 0, 0 }, { 300, 0 }, { 300, 100 }, { 100, 100 }, { 100, 300 }, { 0, 300 } } },
                                  { { "_t", "10" }, { "_roof:height", "3" }, { "_roof:shape", "gabled" } });
    const auto faces = Build(*object);
    size_t roofFaces = 0;
    for (const TFace& f : faces)
        {
        if (f.Size() == 0)
            continue;
        const Point3<double> n = f.Normal();
        if (std::fabs(n.z) < 1e-9)
            {
            // A wall reaches from the ground to the roof edge; none stands under the ridge line,
            // whose ends both lie at the top.
            EXPECT_DOUBLE_EQ(std::min({ f.v[0].z, f.v[1].z, f.v[2].z }), 0);
            size_t atTop = 0;
            for (const auto& v : f.v)
                atTop += std::fabs(v.z - 100) < 1e-3;
            EXPECT_LT(atTop, 2u);
            }
        else
            {
            roofFaces++;
            EXPECT_GT(n.z, 0);
            EXPECT_LT(n.z, 1 - 1e-6);   // sloping
            for (const auto& v : f.v)
                {
                EXPECT_GE(v.z, 70 - 1e-3);
                EXPECT_LE(v.z, 100 + 1e-3);
                }
            }
        }
    EXPECT_GT(roofFaces, 0u);
    EXPECT_FALSE(At(faces, 100).empty());
    }

TEST(BuildingGeometry, RoofDirections)
    {
    struct Case
        {
        const char* text;
        bool ok;
        double degrees;
        };
    const Case cases[] =
        {
        { "E", true, 90 }, { "e", true, 90 }, { "East", true, 90 }, { "ese", true, 112.5 }, { "NNW", true, 337.5 },
        { "sw", true, 225 }, { "-45", true, 315 }, { "30.5", true, 30.5 }, { "45x", false, 0 }, { "up", false, 0 },
        };
    for (const Case& c : cases)
        {
        double degrees = -1;
        EXPECT_EQ(RoofDirectionDegrees(String(c.text), degrees), c.ok) << c.text;
        if (c.ok)
            {
            EXPECT_DOUBLE_EQ(degrees, c.degrees) << c.text;
            }
        }

    // Towards the east the roof descends from the west wall at the top to the east wall at the
    // eaves; with the tile's up direction pointing east the same roof descends towards tile-up.
    // An unreadable direction gives a flat roof at the top.
    struct Slope
        {
        const char* direction;
        double azimuth;
        TPoints top;
        TPoints eaves;
        };
    const Slope slopes[] =
        {
        { "e", 0, { { 0, 0 }, { 0, 100 } }, { { 200, 0 }, { 200, 100 } } },
        { "E", 90, { { 0, 0 }, { 200, 0 } }, { { 0, 100 }, { 200, 100 } } },
        { "45x", 0, { { 0, 0 }, { 200, 0 }, { 200, 100 }, { 0, 100 } }, { } },
        };
    for (const Slope& s : slopes)
        {
        const auto object = Rectangle({ { "_t", "12" }, { "_roof:height", "4" }, { "_roof:shape", "skillion" }, { "_roof:direction", s.direction } });
        const auto faces = Build(*object, KWall, s.azimuth);
        EXPECT_EQ(At(faces, 120), s.top) << s.direction << s.azimuth;
        EXPECT_EQ(At(faces, 80), s.eaves) << s.direction << s.azimuth;
        }
    }

TEST(BuildingGeometry, HeightsRingsAndContours)
    {
    struct Case
        {
        const char* name;
        std::vector<std::pair<const char*, const char*>> attributes;
        size_t faces;
        std::set<double> heights;
        };
    // 4 walls of 2 triangles; a dome of r rings over 4 points has (r - 1) * 4 quadrilaterals and 4 triangles.
    const Case cases[] =
        {
        { "flat", { { "_t", "12" } }, 8 + 2, { 0, 120 } },
        { "roof above the building's height: no walls", { { "_t", "12" }, { "_b", "8" }, { "_roof:height", "10" }, { "_roof:shape", "gabled" } },
          2 + 4, { 80, 120 } },
        { "roof of 0.1 unit or less is flat", { { "_t", "12" }, { "_roof:height", "0.01" }, { "_roof:shape", "gabled" } }, 8 + 2, { 0, 120 } },
        { "unknown shape is flat", { { "_t", "12" }, { "_roof:height", "4" }, { "_roof:shape", "onion" } }, 8 + 2, { 0, 120 } },
        { "top not above bottom: roof only", { { "_t", "5" }, { "_b", "5" } }, 2, { 50 } },
        { "dome of 30 m: 10 rings", { { "_t", "40" }, { "_roof:height", "30" }, { "_roof:shape", "dome" } }, 8 + 9 * 8 + 4, { } },
        { "dome of 6 m: 8 rings", { { "_t", "40" }, { "_roof:height", "6" }, { "_roof:shape", "dome" } }, 8 + 7 * 8 + 4, { } },
        // A height read from the data is held to a kilometre's worth of rings.
        { "dome of 5 km: 360 rings", { { "_t", "6000" }, { "_roof:height", "5000" }, { "_roof:shape", "dome" } }, 8 + 359 * 8 + 4, { } },
        { "pyramid", { { "_t", "12" }, { "_roof:height", "4" }, { "_roof:shape", "pyramidal" } }, 8 + 4, { 0, 80, 120 } },
        };
    for (const Case& c : cases)
        {
        const auto faces = Build(*Rectangle(c.attributes));
        EXPECT_EQ(faces.size(), c.faces) << c.name;
        if (!c.heights.empty())
            {
            EXPECT_EQ(Heights(faces), c.heights) << c.name;
            }
        }

    // A pyramid on each contour, the courtyard's included.
    const auto courtyard = Footprint({ { { 0, 0 }, { 200, 0 }, { 200, 200 }, { 0, 200 } }, { { 20, 20 }, { 20, 60 }, { 60, 60 }, { 60, 20 } } },
                                     { { "_t", "12" }, { "_roof:height", "4" }, { "_roof:shape", "pyramidal" } });
    const auto faces = Build(*courtyard);
    EXPECT_EQ(At(faces, 120), (TPoints { { 100, 100 }, { 40, 40 } }));
    EXPECT_EQ(faces.size(), 4u + 4u + 8u + 8u);
    }

TEST(BuildingGeometry, Colours)
    {
    // A translucent style colour gives opaque, lighter walls.
    EXPECT_EQ(CBuildingGeometry::DefaultWallColor(Color(0xFF3366CC)).Value(), 0xFF3366CCu);
    const Color light = CBuildingGeometry::DefaultWallColor(Color(0x800000FF));
    EXPECT_EQ(light.Alpha(), 255);
    EXPECT_EQ(light.Red(), 255);
    EXPECT_NEAR(light.Green(), 127, 1);
    EXPECT_NEAR(light.Blue(), 127, 1);

    // Brightness: 1.0 towards the light, 0.5 away from it, about 0.954 for an upward face.
    std::vector<float> xyz;
    std::vector<uint8_t> rgb;
    CBuildingGeometry geometry(xyz, rgb, KUnits, 0);
    const double s = std::sqrt(6.0);
    geometry.AddColor(Color(0xFFC8C8C8), Point3<float>(float(-1 / s), float(-1 / s), float(2 / s)), 1);
    geometry.AddColor(Color(0xFFC8C8C8), Point3<float>(float(1 / s), float(1 / s), float(-2 / s)), 1);
    geometry.AddColor(Color(0xFFC8C8C8), Point3<float>(0, 0, 1), 1);
    ASSERT_EQ(rgb.size(), 9u);
    EXPECT_NEAR(rgb[0], 200, 1);
    EXPECT_NEAR(rgb[3], 100, 1);
    EXPECT_EQ(rgb[6], 190);

    // Colour attributes: lightened half-way to white; unreadable text or 0 keeps the default.
    Color grey(0xFF000000);
    grey.Blend(Color(0xFFFFFFFF), 128);
    const uint8_t g = grey.Red();
    EXPECT_NEAR(g, 128, 1);
    struct Case
        {
        const char* wall;
        const char* roof;
        uint8_t wallRed;
        uint8_t roofRed;
        };
    const Case cases[] =
        {
        { "", "", 32, 32 },
        { "#000000", "", g, g },
        { "#000000", "#ff0000", g, 255 },
        { "black-ish", "#00000000", 32, 32 },
        };
    for (const Case& c : cases)
        {
        const auto faces = Build(*Rectangle({ { "_t", "12" }, { "_building:colour", c.wall }, { "_roof:colour", c.roof } }), Color(0xFF202020));
        ASSERT_EQ(faces.size(), 10u);
        for (const TFace& f : faces)
            {
            const bool roof = f.Normal().z > 0.5;
            const Point3<double> n = f.Normal();
            const double light = ((n.z * CBuildingGeometry::KLightZ + n.x * CBuildingGeometry::KLightX + n.y * CBuildingGeometry::KLightY) + 1) * 0.25 + 0.5;
            EXPECT_EQ(f.rgb[0], uint8_t(int((roof ? c.roofRed : c.wallRed) * light))) << c.wall << " / " << c.roof;
            }
        }
    }
