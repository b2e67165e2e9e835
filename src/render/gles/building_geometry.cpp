// Walls, flat roofs and the roof forms of three-dimensional buildings.

#include "render/gles/building_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/string.h"
#include "geometry/affine_transform.h"
#include "geometry/path.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

namespace {

// Keys of the per-object attributes read below: building and roof colours, roof height and shape,
// and the two direction keys and orientation that steer sloped roofs.
const String KBuildingColourKey("_building:colour");
const String KRoofColourKey("_roof:colour");
const String KRoofHeightKey("_roof:height");
const String KRoofShapeKey("_roof:shape");
const String KRoofDirectionKey("_roof:direction");
const String KRoofSlopeDirectionKey("_roof:slope:direction");
const String KRoofOrientationKey("_roof:orientation");
constexpr Color KBuildingWhite(0xFFFFFFFF);

/** Roofs lower than this, in tile-local units, are drawn flat. */
constexpr float KMinRoofHeight = 0.1f;
// Upper bound on the rings of a dome; at one ring per 3 metres this is reached at 1080 metres.
constexpr int KMaxDomeRings = 360;

// A compass name and its bearing in degrees, clockwise from north.
struct TCompassPoint
    {
    const char* name;
    double degrees;
    };

// Tried in this order before numeric parsing; the sixteen points are spaced 22.5 degrees apart,
// and "north", "east", "south" and "west" are aliases of the single letters.
const TCompassPoint KCompassPoints[] =
    {
    { "n", 0 }, { "north", 0 }, { "nne", 22.5 }, { "ne", 45 }, { "ene", 67.5 }, { "e", 90 }, { "east", 90 },
    { "ese", 112.5 }, { "se", 135 }, { "sse", 157.5 }, { "s", 180 }, { "south", 180 }, { "ssw", 202.5 },
    { "sw", 225 }, { "wsw", 247.5 }, { "w", 270 }, { "west", 270 }, { "wnw", 292.5 }, { "nw", 315 }, { "nnw", 337.5 }
    };

// Outline coordinates become float x and y; the height is given separately.
Point3<float> BuildingPoint(const OutlinePoint& aPoint, float aZ)
    {
    return Point3<float>(float(aPoint.x), float(aPoint.y), aZ);
    }

/** The normalised cross product (b - a) × (c - a), or (1, 0, 0) when it has no length. */
Point3<float> BuildingNormal(const Point3<double>& aA, const Point3<double>& aB, const Point3<double>& aC)
    {
    const double ux = aB.x - aA.x, uy = aB.y - aA.y, uz = aB.z - aA.z;
    const double vx = aC.x - aA.x, vy = aC.y - aA.y, vz = aC.z - aA.z;
    const double nx = uy * vz - uz * vy;
    const double ny = uz * vx - ux * vz;
    const double nz = ux * vy - uy * vx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length == 0)
        return Point3<float>(1, 0, 0);
    return Point3<float>(float(nx / length), float(ny / length), float(nz / length));
    }

// Widens to double so that BuildingNormal's cross product is computed in double precision.
Point3<double> BuildingDouble(const Point3<float>& aPoint)
    {
    return Point3<double>(aPoint.x, aPoint.y, aPoint.z);
    }

/** A colour attribute: opaque black before parsing; none when the text is absent, not all read, or 0. */
bool BuildingAttributeColor(const MapObject& aObject, const String& aKey, Color aBlendColor, Color& aColor)
    {
    const Text text = aObject.StringAttributes().Attribute(aKey);
    if (text.Length() == 0)
        return false;
    // The parsed colour must cover the whole text and must not be all zero. It is then mixed with
    // white at weight 128 and after that with aBlendColor, so colours from the data come out
    // lightened and tinted like the style's.
    Color color(0xFF000000);
    if (color.Set(text) != text.Length() || color.Value() == 0)
        return false;
    color.Blend(KBuildingWhite, 128);
    color.Blend(aBlendColor);
    aColor = color;
    return true;
    }

} // namespace

// Named compass points win over numbers. Otherwise the whole text must parse as a number, and a
// negative value gets 360 added once: "-90" gives 270, but "-400" gives -40.
bool RoofDirectionDegrees(const MString& aText, double& aDegrees)
    {
    for (const TCompassPoint& point : KCompassPoints)
        if (aText % point.name)
            {
            aDegrees = point.degrees;
            return true;
            }
    unsigned used = 0;
    double degrees = aText.ToDouble(&used);
    if (used != aText.Length() || aText.Length() == 0)
        return false;
    if (degrees < 0)
        degrees += 360;
    aDegrees = degrees;
    return true;
    }

// Keeps references to the caller's position and colour arrays, which must outlive this object.
// Positions grow by three floats per vertex and colours by three bytes per vertex, so the two
// arrays stay in step.
CBuildingGeometry::CBuildingGeometry(std::vector<float>& aPositions, std::vector<uint8_t>& aColors, double aUnitsPerMetre,
                                     double aNorthAzimuth):
    m_positions(aPositions), m_colors(aColors), m_unitsPerMetre(aUnitsPerMetre), m_northAzimuth(aNorthAzimuth)
    {
    }

// Makes the style colour opaque and mixes it with white at weight 255 minus alpha. Alpha 255 gives
// weight 0, so the colour is unchanged; alpha 64 gives weight 191.
Color CBuildingGeometry::DefaultWallColor(Color aStyleColor)
    {
    const int alpha = aStyleColor.Alpha();
    Color color((aStyleColor.Value() & 0xFFFFFF) | 0xFF000000);
    color.Blend(KBuildingWhite, 255 - alpha);
    return color;
    }

void CBuildingGeometry::AddObject(const MapObject& aObject, Color aDefaultWall, Color aBlendColor)
    {
    // Top, bottom and roof height are in metres here and are scaled to tile-local units below. A
    // failed colour read leaves the default, so the roof falls back to the wall colour and the
    // wall to aDefaultWall.
    double top = aObject.Top();
    double bottom = aObject.Bottom();
    Color wall = aDefaultWall;
    BuildingAttributeColor(aObject, KBuildingColourKey, aBlendColor, wall);
    Color roof = wall;
    BuildingAttributeColor(aObject, KRoofColourKey, aBlendColor, roof);
    double roofHeight = aObject.DimensionAttribute(KRoofHeightKey);
    top *= m_unitsPerMetre;
    bottom *= m_unitsPerMetre;
    roofHeight *= m_unitsPerMetre;
    TPolygonAdder<float> adder(m_positions);
    AddBuilding(adder, aObject, float(top), float(bottom), wall, roof, float(roofHeight),
                aObject.StringAttributes().Attribute(KRoofShapeKey));
    }

void CBuildingGeometry::AddBuilding(TPolygonAdder<float>& aAdder, const MapObject& aObject, float aTop, float aBottom,
                                    Color aWallColor, Color aRoofColor, float aRoofHeight, const MString& aRoofShape)
    {
    bool wallsDone = false;
    // The roof cannot be deeper than the building. For example, top 30, bottom 27 and roof height
    // 5 give h = 3.
    const float h = std::min(aTop - aBottom, aRoofHeight);
    bool success = false;
    if (h > KMinRoofHeight)
        {
        // Only a skillion roof draws its own walls on every path. The gabled and hipped path
        // reports through wallsDone whether it did, while pyramidal and dome roofs never do, so
        // the walls under those are added below.
        if (aRoofShape == "skillion")
            success = wallsDone = AddSkillionRoof(aAdder, aObject, aTop, aBottom, aWallColor, aRoofColor, h);
        else if (aRoofShape == "gabled")
            success = AddGabledOrHippedRoof(aAdder, aObject, aTop, aBottom, aWallColor, aRoofColor, h, false, wallsDone);
        else if (aRoofShape == "hipped")
            // The hips of a quadrilateral take the roof colour; walls under a split roof of any
            // other footprint reach down to the building's own bottom in its wall colour, as
            // under a gabled roof.
            success = AddGabledOrHippedRoof(aAdder, aObject, aTop, aBottom, aWallColor, aRoofColor, h, true, wallsDone);
        else if (aRoofShape == "pyramidal")
            success = AddPyramidalRoof(aObject, aTop, aRoofColor, h);
        else if (aRoofShape == "dome")
            success = AddDome(aObject, aTop, aRoofColor, h);
        }
    // A roof shape that succeeded occupies the top h units, so walls stop at the eave. Otherwise,
    // whether the roof is too low, the shape is unknown or the roof code refused, a flat polygon
    // at the top in the roof colour is drawn instead and walls run the full height.
    float eave = aTop;
    if (success)
        eave = aTop - h;
    else
        AddPolygon(aAdder, aObject, aTop, aRoofColor);

    if (eave > aBottom && !wallsDone)
        for (unsigned c = 0; c < aObject.Contours(); c++)
            {
            const ContourView contour = aObject.ContourByIndex(c);
            const unsigned n = contour.Points();
            if (n == 0)
                continue;
            // Starting from the last point closes each contour. Every edge prev→p becomes a quad
            // from the eave down to the bottom.
            OutlinePoint prev = contour.Point(n - 1);
            for (unsigned i = 0; i < n; i++)
                {
                const OutlinePoint p = contour.Point(i);
                AddRect(BuildingPoint(p, eave), BuildingPoint(prev, eave), BuildingPoint(p, aBottom), BuildingPoint(prev, aBottom),
                        aWallColor);
                prev = p;
                }
            }
    }

void CBuildingGeometry::AddPolygon(TPolygonAdder<float>& aAdder, const MPath& aPath, float aZ, Color aColor)
    {
    // The adder reports how many vertices it added, and each gets the same upward-facing colour,
    // keeping the colour array in step with the positions.
    const size_t added = aAdder.AddPolygon(aPath, &aZ, false);
    AddColor(aColor, Point3<float>(0, 0, 1), unsigned(added));
    }

void CBuildingGeometry::AddColor(Color aColor, const Point3<float>& aNormal, unsigned aCount)
    {
    // A translucent colour is made opaque by DefaultWallColor first, since only red, green and
    // blue are written.
    if (aColor.Alpha() < 255)
        aColor = DefaultWallColor(aColor);
    // With d the dot product of the normal and the light vector, the shade is (d + 1) / 4 + 1/2.
    // So d = 1 gives 1, d = 0 gives 0.75 and d = -1 gives 0.5, meaning faces turned away keep half
    // their colour.
    const double f = ((aNormal.z * KLightZ + aNormal.x * KLightX + aNormal.y * KLightY) + 1) * 0.5 * 0.5 + 0.5;
    const uint8_t red = uint8_t(int(aColor.Red() * f));
    const uint8_t green = uint8_t(int(aColor.Green() * f));
    const uint8_t blue = uint8_t(int(aColor.Blue() * f));
    for (unsigned i = 0; i < aCount; i++)
        {
        m_colors.push_back(red);
        m_colors.push_back(green);
        m_colors.push_back(blue);
        }
    }

void CBuildingGeometry::AddVertex(const Point3<float>& aPoint)
    {
    m_positions.push_back(aPoint.x);
    m_positions.push_back(aPoint.y);
    m_positions.push_back(aPoint.z);
    }

void CBuildingGeometry::AddTriangle(const Point3<float>& aA, const Point3<float>& aB, const Point3<float>& aC, Color aColor)
    {
    AddVertex(aA);
    AddVertex(aB);
    AddVertex(aC);
    AddColor(aColor, BuildingNormal(BuildingDouble(aA), BuildingDouble(aB), BuildingDouble(aC)), 3);
    }

void CBuildingGeometry::AddRect(const Point3<float>& aA, const Point3<float>& aB, const Point3<float>& aC, const Point3<float>& aD,
                                Color aColor)
    {
    // The quad is emitted as two triangles, (C, A, D) and (D, A, B), with A and B as the top edge
    // and C and D below them. The single normal is taken from the first triangle.
    AddVertex(aC);
    AddVertex(aA);
    AddVertex(aD);
    AddVertex(aD);
    AddVertex(aA);
    AddVertex(aB);
    AddColor(aColor, BuildingNormal(BuildingDouble(aC), BuildingDouble(aA), BuildingDouble(aD)), 6);
    }

bool CBuildingGeometry::AddSkillionRoof(TPolygonAdder<float>& aAdder, const MapObject& aObject, float aTop, float aBottom,
                                        Color aWallColor, Color aRoofColor, float aRoofHeight)
    {
    // _roof:direction takes precedence; _roof:slope:direction is used only when the first key is
    // absent or empty.
    Text direction = aObject.StringAttributes().Attribute(KRoofDirectionKey);
    if (direction.Length() == 0)
        direction = aObject.StringAttributes().Attribute(KRoofSlopeDirectionKey);
    if (direction.Length() == 0)
        return false;
    double degrees = 0;
    if (!RoofDirectionDegrees(direction, degrees))
        return false;
    // The bearing is made relative to the view's north and brought into (-180, 180]. For example,
    // "e" (90) with a north azimuth of 120 gives -30, then 330, then -30 again.
    degrees -= m_northAzimuth;
    if (degrees < 0)
        degrees += 360;
    if (degrees > 180)
        degrees -= 360;
    const double angle = degrees * std::numbers::pi / 180;
    for (unsigned c = 0; c < aObject.Contours(); c++)
        AddSkillionRoofHelper(aAdder, aObject.ContourByIndex(c), angle, aTop, aBottom, aWallColor, aRoofColor, aRoofHeight, true);
    return true;
    }

void CBuildingGeometry::AddSkillionRoofHelper(TPolygonAdder<float>& aAdder, const ContourView& aContour, double aAngle, float aTop,
                                              float aBottom, Color aWallColor, Color aRoofColor, float aRoofHeight, bool aAllWalls)
    {
    const unsigned n = aContour.Points();
    if (n <= 2)
        return;
    // Rotating by the slope angle makes the rotated y coordinate the distance down the slope.
    AffineTransform rotation;
    rotation.Rotate(aAngle);
    std::vector<double> rotatedY(n);
    double minY = 1e100;
    double maxY = -1e100;
    for (unsigned i = 0; i < n; i++)
        {
        const OutlinePoint p = aContour.Point(i);
        Point2<double> q(p.x, p.y);
        rotation.Transform(q);
        rotatedY[i] = q.y;
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
        }
    // A contour without extent across the slope has no area and no defined slope: nothing is drawn.
    if (!(maxY > minY))
        return;
    std::vector<float> z(n);
    // The height falls linearly from aTop at the smallest rotated y to aTop minus the roof height
    // at the largest. For example, with y from 0 to 10, roof height 3 and top 20, a point at y 5
    // gets 18.5.
    for (unsigned i = 0; i < n; i++)
        z[i] = float((rotatedY[i] - minY) / (maxY - minY) * -double(aRoofHeight) + aTop);

    // The normal comes from a frame built in rotated space (one unit across the slope and the full
    // run down it), mapped back through the inverse rotation so that it matches the unrotated
    // outline.
    Transform3D inverse { AffineTransform(rotation) };
    inverse.Invert();
    Point3<double> origin(0, 0, 0);
    Point3<double> across(1, 0, 0);
    Point3<double> down(0, maxY - minY, -double(aRoofHeight));
    inverse.Transform(origin);
    inverse.Transform(across);
    inverse.Transform(down);
    const Point3<float> normal = BuildingNormal(origin, across, down);

    const size_t added = aAdder.AddPolygon(aContour, z.data(), true);
    AddColor(aRoofColor, normal, unsigned(added));

    OutlinePoint prev = aContour.Point(n - 1);
    float prevZ = z[n - 1];
    for (unsigned i = 0; i < n; i++)
        {
        const OutlinePoint p = aContour.Point(i);
        // When aAllWalls is false, an edge whose two ends both lie within 0.01 of the top gets no
        // wall. Every other edge gets a quad from its sloped roof heights down to aBottom.
        if (aAllWalls || aTop - z[i] >= 0.01f || aTop - prevZ >= 0.01f)
            AddRect(BuildingPoint(p, z[i]), BuildingPoint(prev, prevZ), BuildingPoint(p, aBottom), BuildingPoint(prev, aBottom), aWallColor);
        prev = p;
        prevZ = z[i];
        }
    }

bool CBuildingGeometry::AddGabledRoof(TPolygonAdder<float>& aAdder, const MapObject& aObject, float aTop, float aBottom,
                                      Color aWallColor, Color aRoofColor, float aRoofHeight, bool& aWallsDone)
    {
    return AddGabledOrHippedRoof(aAdder, aObject, aTop, aBottom, aWallColor, aRoofColor, aRoofHeight, false, aWallsDone);
    }

bool CBuildingGeometry::AddHippedRoof(TPolygonAdder<float>& aAdder, const MapObject& aObject, float aTop, Color aRoofColor,
                                      float aRoofHeight, bool& aWallsDone)
    {
    return AddGabledOrHippedRoof(aAdder, aObject, aTop, 0, aRoofColor, aRoofColor, aRoofHeight, true, aWallsDone);
    }

bool CBuildingGeometry::AddGabledOrHippedRoof(TPolygonAdder<float>& aAdder, const MapObject& aObject, float aTop, float aBottom,
                                              Color aWallColor, Color aRoofColor, float aRoofHeight, bool aHipped, bool& aWallsDone)
    {
    aWallsDone = false;
    // Only a single-contour outline is handled. A quadrilateral is exactly 4 points, or 5 points
    // where the last repeats the first; any other outline goes to the split-skillion path, whose
    // result also tells the caller that walls are drawn.
    if (aObject.Contours() != 1)
        return false;
    const ContourView contour = aObject.ContourByIndex(0);
    const unsigned n = contour.Points();
    if (n < 3)
        return false;
    const bool quadrilateral = n == 4 || (n == 5 && contour.Point(4) == contour.Point(0));
    if (!quadrilateral)
        {
        aWallsDone = AddComplexGabledOrHippedRoof(aAdder, aObject, aTop, aBottom, aWallColor, aRoofColor, aRoofHeight);
        return aWallsDone;
        }

    const float eave = aTop - aRoofHeight;
    Point3<float> p[4];
    for (unsigned i = 0; i < 4; i++)
        p[i] = BuildingPoint(contour.Point(i), eave);
    const double l01 = std::hypot(double(p[1].x) - p[0].x, double(p[1].y) - p[0].y);
    const double l12 = std::hypot(double(p[2].x) - p[1].x, double(p[2].y) - p[1].y);
    const bool across = aObject.StringAttributes().Attribute(KRoofOrientationKey) == "across";
    // The ridge runs between the midpoints of edges f–g and d–e. Without "across", these are the
    // shorter pair: for l01 = 20 and l12 = 10, first is 1, so the gables sit on edges 1–2 and 3–0
    // and the ridge runs along the long side. With "across", the longer pair is chosen instead.
    const unsigned first = (l12 <= l01) == across ? 0 : 1;
    const Point3<float> f = p[first];
    const Point3<float> g = p[(first + 1) % 4];
    const Point3<float> d = p[(first + 2) % 4];
    const Point3<float> e = p[(first + 3) % 4];
    Point3<float> h((f.x + g.x) / 2, (f.y + g.y) / 2, aTop);
    Point3<float> j((d.x + e.x) / 2, (d.y + e.y) / 2, aTop);
    if (aHipped)
        {
        // A hipped ridge is pulled in from each end by half the shorter side. For example, a 20 ×
        // 10 footprint gives r = 5, and the 20-long ridge becomes 10 long; a zero-length ridge is
        // moved along x.
        const double r = std::min(l12, l01) / 2;
        double ux = double(j.x) - h.x;
        double uy = double(j.y) - h.y;
        const double length = std::hypot(ux, uy);
        if (length == 0)
            {
            ux = 1;
            uy = 0;
            }
        else
            {
            ux /= length;
            uy /= length;
            }
        h.x = float(h.x + r * ux);
        h.y = float(h.y + r * uy);
        j.x = float(j.x - r * ux);
        j.y = float(j.y - r * uy);
        }
    // Gabled ends are vertical triangles above the eave in the wall colour, and hipped ends are
    // sloped faces in the roof colour. The walls below the eave are left to the caller, since
    // aWallsDone stays false.
    const Color ends = aHipped ? aRoofColor : aWallColor;
    AddTriangle(f, g, h, ends);
    AddRect(j, h, d, g, aRoofColor);
    AddTriangle(d, e, j, ends);
    AddRect(h, j, f, e, aRoofColor);
    return true;
    }

bool CBuildingGeometry::AddComplexGabledOrHippedRoof(TPolygonAdder<float>& aAdder, const MapObject& aObject, float aTop, float aBottom,
                                                     Color aWallColor, Color aRoofColor, float aRoofHeight)
    {
    const ContourView contour = aObject.ContourByIndex(0);
    const unsigned n = contour.Points();
    if (n <= 2)
        return false;
    Point2<double> centre;
    Point2<double> axis;
    contour.GetPrincipalAxis(centre, axis);
    if (aObject.StringAttributes().Attribute(KRoofOrientationKey) == "across")
        axis = Point2<double>(-axis.y, axis.x);

    const Rect box = contour.CBox();
    // An edge counts as long when it is at least a quarter of the larger side of the bounding box.
    const double quarter = std::max(double(box.max.x) - box.min.x, double(box.max.y) - box.min.y) / 4;
    Point2<double> best;
    Point2<double> bestLong;
    double bestK = -1;
    double bestLongK = -1;
    OutlinePoint prev = contour.Point(n - 1);
    for (unsigned i = 0; i < n; i++)
        {
        const OutlinePoint p = contour.Point(i);
        const double dx = double(p.x) - prev.x;
        const double dy = double(p.y) - prev.y;
        const double length = std::hypot(dx, dy);
        prev = p;
        if (length == 0)
            continue;
        const Point2<double> u(dx / length, dy / length);
        // k is |cos| of the angle between the edge and the roof axis. The edge most parallel to
        // the axis is chosen, preferring long edges and falling back to any edge when none is
        // long; zero-length edges are skipped.
        const double k = std::fabs(u.x * axis.x + u.y * axis.y);
        if (k > bestK)
            {
            bestK = k;
            best = u;
            }
        if (length >= quarter && k > bestLongK)
            {
            bestLongK = k;
            bestLong = u;
            }
        }
    const Point2<double> d = bestLongK >= 0 ? bestLong : best;

    Outline pieces;
    // The outline is split by the line through the centre along d. Pieces with index below the
    // returned count lie on one side and get leftAngle; the rest get rightAngle, which differs by
    // 180 degrees, so the two halves slope in opposite directions from the split.
    const int left = contour.AppendSplitContour(pieces, centre, d);
    const bool none = d.x == 0 && d.y == 0;
    const double leftAngle = none ? 0 : std::atan2(-d.y, d.x);
    const double rightAngle = none ? 0 : std::atan2(d.y, -d.x);
    for (unsigned i = 0; i < pieces.Contours(); i++)
        AddSkillionRoofHelper(aAdder, pieces.ContourByIndex(i), int(i) < left ? leftAngle : rightAngle, aTop, aBottom, aWallColor,
                              aRoofColor, aRoofHeight, false);
    return true;
    }

bool CBuildingGeometry::AddPyramidalRoof(const MapObject& aObject, float aTop, Color aRoofColor, float aRoofHeight)
    {
    // Each contour gets its own apex at its centre of gravity, with a triangle from every edge at
    // the eave up to it; walls are left to the caller.
    const float eave = aTop - aRoofHeight;
    for (unsigned c = 0; c < aObject.Contours(); c++)
        {
        const ContourView contour = aObject.ContourByIndex(c);
        const unsigned n = contour.Points();
        if (n == 0)
            continue;
        const Point2<double> centre = contour.CenterOfGravity();
        const Point3<float> apex(float(centre.x), float(centre.y), aTop);
        OutlinePoint prev = contour.Point(n - 1);
        for (unsigned i = 0; i < n; i++)
            {
            const OutlinePoint p = contour.Point(i);
            AddTriangle(BuildingPoint(prev, eave), BuildingPoint(p, eave), apex, aRoofColor);
            prev = p;
            }
        }
    return true;
    }

bool CBuildingGeometry::AddDome(const MapObject& aObject, float aTop, Color aRoofColor, float aRoofHeight)
    {
    // One ring for every 3 metres, at least 8. A height read from the data can be anything, so the
    // count is held to what a real dome could need (a kilometre high), which also keeps the
    // conversion to int defined.
    const double metres = aRoofHeight / m_unitsPerMetre;
    // For example, a 30-metre roof gives 10 rings, while a 12-metre one gives 4, which is raised
    // to 8.
    int rings = metres / 3.0 < KMaxDomeRings ? int(metres / 3.0) : KMaxDomeRings;
    if (rings < 9)
        rings = 8;
    const float base = aTop - aRoofHeight;
    for (unsigned c = 0; c < aObject.Contours(); c++)
        {
        const ContourView contour = aObject.ContourByIndex(c);
        const unsigned n = contour.Points();
        if (n == 0)
            continue;
        const Point2<double> centreOfGravity = contour.CenterOfGravity();
        const float cx = float(centreOfGravity.x);
        const float cy = float(centreOfGravity.y);
        const Point3<float> apex(cx, cy, aTop);
        auto ringPoint = [&](const OutlinePoint& aPoint, int aRing)
            {
            if (aRing == 0)
                return BuildingPoint(aPoint, base);
            // Ring m sits at angle θ = m × 90° / rings, at height base + sin θ × h, with each
            // outline point moved toward the centre by the fraction 1 − cos θ. Ring 0 is the
            // outline itself, and at m = rings the point would reach the apex. For example, with 8
            // rings, ring 4 is at 0.707 h and has moved 0.293 of the way in.
            const double theta = aRing * (std::numbers::pi / 2) / rings;
            const float z = float(std::sin(theta) * aRoofHeight) + base;
            const double f = 1 - std::cos(theta);
            return Point3<float>(float(aPoint.x + f * (cx - aPoint.x)), float(aPoint.y + f * (cy - aPoint.y)), z);
            };
        for (int m = 1; m <= rings; m++)
            {
            OutlinePoint prev = contour.Point(n - 1);
            for (unsigned i = 0; i < n; i++)
                {
                const OutlinePoint p = contour.Point(i);
                // Bands below the last are quads between rings m − 1 and m; the last band closes
                // to the apex with triangles.
                if (m < rings)
                    AddRect(ringPoint(p, m), ringPoint(prev, m), ringPoint(p, m - 1), ringPoint(prev, m - 1), aRoofColor);
                else
                    AddTriangle(ringPoint(p, m - 1), apex, ringPoint(prev, m - 1), aRoofColor);
                prev = p;
                }
            }
        }
    return true;
    }

} // namespace HalvorineCore
