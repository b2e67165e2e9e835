// The polygon pass of the map painter: flat polygons with their fills and borders, and 3-D
// buildings, whose visible walls and roofs are queued and drawn back to front once per style.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "geometry/path.h"
#include "geometry/path_operations.h"
#include "geometry/transform3d.h"
#include "graphics/context/graphics_context.h"
#include "mapdata/map_object.h"
#include "render/detail/map_painter_paints.h"
#include "render/map.h"
#include "render/map_painter.h"
#include "style/draw_param.h"
#include "style/object_style.h"

namespace HalvorineCore {

namespace {

/** The style's paint, or the colour of the object's attribute when it has one. */
Paint ObjectPaint(const Paint& aStylePaint, const MapObject& aObject, const String& aAttribute)
    {
    Paint paint = aStylePaint;
    Detail::ObjectColor(aObject, aAttribute, paint);
    return paint;
    }

/** The pen of polygon borders: dashed ones have butt caps. */
CircularPen BorderPen(const TObjectStyle& aStyle)
    {
    CircularPen pen;
    pen.width = aStyle.borderWidth;
    pen.lineCap = aStyle.dashArray ? 0 : 1;
    pen.lineJoin = 0;
    pen.miterLimit = 2;
    pen.dashArray = aStyle.dashArray;
    return pen;
    }

/**
How much a wall from aFrom to aTo (display coordinates) is lightened, 0 to 255: the light falls
on walls facing against its x and y.
*/
int32_t WallShade(const OutlinePoint& aFrom, const OutlinePoint& aTo, const std::array<double, 3>& aLight)
    {
    const double dx = double(aTo.x) - aFrom.x;
    const double dy = double(aFrom.y) - aTo.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    const double a = length ? dy / length : 1;
    const double b = length ? dx / length : 0;
    const double shade = std::trunc((a * aLight[0] + b * aLight[1]) * 255);
    return shade > 0 ? int32_t(shade) : 0;
    }

/** The edge of a roof above a wall: above the wall's start, and above its end. */
struct TRoofEdge
    {
    Point start;
    Point end;
    };

/**
Walks the walls of a building: calls aWall(previous point, point) for each edge of each contour
of three points or more, the closing edge first, passing over repeated points when
aSkipRepeats. aWall queues the wall if it shows and returns the roof's edge above it, or nothing
to give the building up. Returns the roof, one closed contour above each contour walked, or null
when given up.
*/
template<class F> std::unique_ptr<Outline> BuildingRoof(const MapObject& aObject, bool aSkipRepeats, F&& aWall)
    {
    auto roof = std::make_unique<Outline>();
    const unsigned contours = aObject.Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        const ContourView contour = aObject.ContourByIndex(c);
        const unsigned count = contour.Points();
        if (count < 3)
            continue;
        Contour& roofContour = roof->AppendContour();
        roofContour.SetClosed(true);
        OutlinePoint previous = contour.Point(count - 1);
        for (unsigned i = 0; i < count; i++)
            {
            const OutlinePoint point = contour.Point(i);
            if (aSkipRepeats && point == previous)
                continue;
            const std::optional<TRoofEdge> edge = aWall(previous, point);
            if (!edge)
                return nullptr;
            if (!roofContour.Points())
                roofContour.AppendPointEvenIfSame(OutlinePoint(edge->start));
            roofContour.AppendPointEvenIfSame(OutlinePoint(edge->end));
            previous = point;
            }
        }
    return roof;
    }

std::unique_ptr<FixedSizeContour<4, true>> Quadrilateral(const Point& a, const Point& b, const Point& c, const Point& d)
    {
    auto quad = std::make_unique<FixedSizeContour<4, true>>();
    quad->m_points[0] = OutlinePoint(a);
    quad->m_points[1] = OutlinePoint(b);
    quad->m_points[2] = OutlinePoint(c);
    quad->m_points[3] = OutlinePoint(d);
    return quad;
    }

/** Held to the 32-bit range. */
Point Plus(const OutlinePoint& aPoint, const Point& aOffset)
    {
    return Point(SaturatedInt32(int64_t(aPoint.x) + aOffset.x), SaturatedInt32(int64_t(aPoint.y) + aOffset.y));
    }

} // namespace

void CMapPainter::DrawPolygonObjects(const TObjectStyle& aStyle, const std::vector<std::unique_ptr<MapObject>>& aObjects)
    {
    m_polygonList.clear();
    if (aObjects.empty())
        return;
    const bool fill = Detail::Visible(aStyle.fill);
    const bool border = aStyle.borderWidth != 0 && Detail::Visible(aStyle.border);
    const bool extrude = aStyle.height && DrawParam().draw3DBuildings;
    for (const std::unique_ptr<MapObject>& object: aObjects)
        {
        CheckCancel();
        if (extrude)
            {
            const double top = object->Top();
            const double bottom = object->Bottom();
            if (top > bottom && DrawExtrudedPolygon(*object, top, bottom))
                continue;
            }
        DrawFlatPolygon(aStyle, *object, fill, border);
        }
    if (!m_polygonList.empty())
        DrawPolygons(aStyle);
    }

void CMapPainter::DrawFlatPolygon(const TObjectStyle& aStyle, const MapObject& aObject, bool aFill, bool aBorder)
    {
    if (aFill)
        {
        m_gc->SetPaint(ObjectPaint(aStyle.fill, aObject, Detail::ColorAttribute()));
        m_gc->DrawShape(aObject);
        }
    if (!aBorder)
        return;
    m_gc->SetPaint(ObjectPaint(aStyle.border, aObject, Detail::BorderColorAttribute()));
    if (aStyle.borderOffset == -aStyle.borderWidth / 2)
        {
        // An inset border: the band between the polygon and the polygon shrunk by the border
        // width, the shrunk contours running against the polygon's, filled non-zero. The
        // shrunk contours come out in one orientation whatever the polygon's: where the
        // polygon's runs the same way, theirs are turned round so as not to fill it all.
        Outline band(static_cast<const MPath&>(aObject));
        const Outline shrunk = aObject.Envelope(-aStyle.borderWidth * 64, LineCap::KRound, false);
        const bool sameWay = (aObject.Area() > 0) == (shrunk.Area() > 0);
        for (unsigned c = 0; c < shrunk.Contours(); c++)
            {
            const Contour& from = shrunk.ContourAt(c);
            Contour& to = band.AppendContour();
            to.SetClosed(true);
            const unsigned count = from.Points();
            to.Reserve(count);
            for (unsigned i = 0; i < count; i++)
                to.AppendPointEvenIfSame(from.Point(sameWay ? count - 1 - i : i));
            }
        m_gc->DrawShape(band);
        return;
        }
    m_gc->SetPen(BorderPen(aStyle));
    if (aStyle.borderOffset != 0)
        m_gc->DrawStroke(aObject.OffsetPath(aStyle.borderOffset * 64).FlatPath(32));
    else
        m_gc->DrawStroke(aObject);
    }

void CMapPainter::AddPolygon(int aKey, int aShade, std::unique_ptr<MPath> aPath)
    {
    auto polygon = std::make_unique<TShadedPolygon>();
    polygon->key = aKey;
    polygon->shade = aShade;
    polygon->path = std::move(aPath);
    m_polygonList.push_back(std::move(polygon));
    }

bool CMapPainter::DrawExtrudedPolygon(const MapObject& aObject, double aTop, double aBottom)
    {
    if (m_gc->TransformsPoints())
        return DrawExtrudedPolygonInPerspective(aObject, aTop, aBottom);

    // Heights go up the screen along the extrusion vector, in 64ths of a pixel.
    const double ppm = m_map.MapTransform().PixelsPerMetre();
    const std::array<double, 3>& extrusion = m_map.ExtrusionVector();
    const auto displacement = [&](double aHeight)
        {
        return Point(SaturatedRound(aHeight * ppm * extrusion[0] * -64), SaturatedRound(aHeight * ppm * extrusion[1] * -64));
        };
    const Point roofShift = displacement(aTop);
    const Point baseShift = aBottom != 0 ? displacement(aBottom) : Point();
    if (std::abs(int64_t(roofShift.x) - baseShift.x) < 32 && std::abs(int64_t(roofShift.y) - baseShift.y) < 32)
        return false;

    const std::array<double, 3>& light = m_map.LightVector();
    int32_t roofKey = 0;
    std::unique_ptr<Outline> roof = BuildingRoof(aObject, true, [&](const OutlinePoint& aPrevious, const OutlinePoint& aPoint)
        {
        auto wall = Quadrilateral(Plus(aPoint, baseShift), Plus(aPrevious, baseShift), Plus(aPrevious, roofShift), Plus(aPoint, roofShift));
        // Walls facing away from the viewer are hidden by the building itself.
        if (wall->Anticlockwise())
            {
            // The lower end of the wall's foot on the screen.
            const int32_t key = std::max(wall->m_points[0].y, wall->m_points[1].y);
            roofKey = std::max(roofKey, key);
            AddPolygon(key, WallShade(aPrevious, aPoint, light), std::move(wall));
            }
        return std::optional<TRoofEdge>(TRoofEdge { Plus(aPrevious, roofShift), Plus(aPoint, roofShift) });
        });
    AddPolygon(SaturatedInt32(int64_t(roofKey) + 1), int32_t(std::trunc(light[2] * 255)), std::move(roof));
    return true;
    }

bool CMapPainter::DrawExtrudedPolygonInPerspective(const MapObject& aObject, double aTop, double aBottom)
    {
    const double ppm = m_map.MapTransform().PixelsPerMetre();
    const double top = aTop * ppm;
    const double bottom = aBottom * ppm;
    if (!(top - bottom >= 1))
        return false;

    const std::array<double, 3>& light = m_map.LightVector();
    const auto display = [](const Point3<double>& aPoint) { return Point(SaturatedRound(aPoint.x * 64), SaturatedRound(aPoint.y * 64)); };
    int32_t roofKey = INT32_MIN;
    const size_t queued = m_polygonList.size();
    std::unique_ptr<Outline> roof = BuildingRoof(aObject, false, [&](const OutlinePoint& aPrevious, const OutlinePoint& aPoint)
        {
        Point3<double> q[4] = { Point3<double>(aPoint.x / 64.0, aPoint.y / 64.0, bottom), Point3<double>(aPrevious.x / 64.0, aPrevious.y / 64.0, bottom),
                                Point3<double>(aPrevious.x / 64.0, aPrevious.y / 64.0, top), Point3<double>(aPoint.x / 64.0, aPoint.y / 64.0, top) };
        for (Point3<double>& p: q)
            if (m_gc->Transform3D(p))
                return std::optional<TRoofEdge>();
        // A top corner farther away than the foot below it: the wall is turned over.
        if (q[2].z > q[1].z || q[3].z > q[0].z)
            return std::optional<TRoofEdge>();
        auto wall = Quadrilateral(display(q[0]), display(q[1]), display(q[2]), display(q[3]));
        if (wall->Anticlockwise())
            {
            // Nearer walls get larger keys and are drawn later.
            const int32_t key = SaturatedInt32(-int64_t(std::min(SaturatedTruncate(q[3].z * 1048576), SaturatedTruncate(q[2].z * 1048576))));
            roofKey = std::max(roofKey, key);
            AddPolygon(key, WallShade(aPrevious, aPoint, light), std::move(wall));
            }
        return std::optional<TRoofEdge>(TRoofEdge { display(q[2]), display(q[3]) });
        });
    if (!roof)
        {
        // A building given up part-way is drawn flat: the walls queued for it go again.
        m_polygonList.resize(queued);
        return false;
        }
    AddPolygon(SaturatedInt32(int64_t(roofKey) + 1), int32_t(std::trunc(light[2] * 255)), std::move(roof));
    return true;
    }

void CMapPainter::DrawPolygons(const TObjectStyle& aStyle)
    {
    std::sort(m_polygonList.begin(), m_polygonList.end(),
              [](const std::unique_ptr<TShadedPolygon>& a, const std::unique_ptr<TShadedPolygon>& b) { return a->key < b->key; });
    // The faces are in display coordinates already.
    const bool transform = m_gc->EnableTransform(false);
    const Paint paint = m_gc->Paint();
    const bool fill = Detail::Visible(aStyle.fill);
    const bool stroke = aStyle.borderWidth != 0 && Detail::Visible(aStyle.border);
    if (stroke)
        m_gc->SetPen(BorderPen(aStyle));
    const Paint strokePaint { stroke ? aStyle.border.color : Color(), nullptr };
    for (const std::unique_ptr<TShadedPolygon>& face: m_polygonList)
        {
        Color color;
        if (fill)
            {
            color = aStyle.fill.color;
            color.Blend(Color(color.Value() | 0x00FFFFFF), face->shade);
            }
        m_gc->SetColor(color);
        m_gc->DrawShapeAndStroke(*face->path, strokePaint, nullptr);
        }
    m_gc->EnableTransform(transform);
    m_gc->SetPaint(paint);
    }

} // namespace HalvorineCore
