// The junction diagram of a navigator turn: a small picture of the junction with the way to take.

#include "routing/navigator_turn.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/result.h"
#include "geometry/path.h"
#include "geometry/pen.h"
#include "geometry/point.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/paint/bitmap.h"
#include "routing/route_profile.h"

namespace HalvorineCore {

namespace {

constexpr int32_t KDiagramRoundaboutEnter = 1;
/** The smallest side drawn, in pixels; a smaller size is raised to this. */
constexpr int KSmallestDiagram = 12;
/** The widest angle drawn either way; sharper turns are drawn at this angle. */
constexpr double KWidestDiagramAngle = 135;

/** The point at distance aRadius from (aCentre, aCentre) in direction aAngle (radians clockwise from up), rounded half away from zero. */
Point DiagramPoint(int aCentre, int aRadius, double aAngle)
    {
    return Point(SaturatedRound(aCentre + aRadius * std::sin(aAngle)), SaturatedRound(aCentre - aRadius * std::cos(aAngle)));
    }

OnCurveContour DiagramLine(std::initializer_list<Point> aPoints, bool aClosed)
    {
    OnCurveContour line(aClosed);
    for (const Point& point: aPoints)
        line.AppendPoint(point.x, point.y);
    return line;
    }

} // namespace

Bitmap NavigatorTurn::Diagram(std::shared_ptr<CEngine> aEngine, const RouteProfile& aProfile, int aSize, Color aColor) const
    {
    const int size = aSize < KSmallestDiagram + 1 ? KSmallestDiagram : aSize;
    if (int64_t(size) * size > KMaxImagePixels)
        throw Result(KErrorInvalidParameter);
    C32BitColorBitmapGraphicsContext context(std::move(aEngine), size, size);
    context.SetColor(aColor);
    CircularPen pen;
    pen.width = size / 8.0;
    pen.lineCap = 0;
    pen.lineJoin = 0;
    pen.miterLimit = 2;
    context.SetPen(pen);

    // In 64ths of a pixel, y downwards: the side, its middle, the arrow head's half width and the arm's length.
    const int w = size * 64;
    const int c = w / 2;
    const int l = w / 6;
    const int r = c - l;
    const double degrees = std::isnan(turnAngle) ? 0 : std::clamp(turnAngle, -KWidestDiagramAngle, KWidestDiagramAngle);
    const double angle = degrees * std::numbers::pi / 180;
    const Point end = DiagramPoint(c, r, angle);

    auto stroke = [&context](const OnCurveContour& aLine)
        {
        if (const Result result = context.DrawStroke(aLine))
            throw result;
        };
    if (roundaboutState == KDiagramRoundaboutEnter && (aProfile.vehicleType.accessFlags & VehicleType::KObeysOneWay))
        {
        const int ring = w / 5;
        Contour circle;
        circle.MakeCircle(c, c, ring);
        if (const Result result = context.DrawStroke(circle))
            throw result;
        stroke(DiagramLine({ Point(c, w), Point(c, c + ring) }, false));
        stroke(DiagramLine({ DiagramPoint(c, ring, angle), end }, false));
        }
    else
        stroke(DiagramLine({ Point(c, w), Point(c, c), end }, false));

    // The arrow head: its base one pixel short of the arm's end, its tip on the edge of the picture.
    const Point base = DiagramPoint(c, r - 64, angle);
    const Point offset(SaturatedRound(l * std::cos(angle)), SaturatedRound(l * std::sin(angle)));
    const Point tip = DiagramPoint(c, c, angle);
    const OnCurveContour head =
        DiagramLine({ Point(base.x - offset.x, base.y - offset.y), Point(base.x + offset.x, base.y + offset.y), tip }, true);
    if (const Result result = context.DrawShape(head))
        throw result;

    Rect kept;
    return context.Bitmap()->Trim(kept, true, true, true, true);
    }

} // namespace HalvorineCore
