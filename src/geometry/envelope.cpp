// Thick-line envelopes.

#include "geometry/envelope.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "geometry/shapes.h"
#include "geometry/spline.h"
#include "geometry/traverse.h"

namespace HalvorineCore {

namespace {

constexpr unsigned KKeptPoints = 16384;
constexpr unsigned KKeptContours = 1024;

/** Products of two 33-bit differences need more than 64 bits. */
__extension__ typedef __int128 Wide;

Point Offset(const Point& p, int64_t dx, int64_t dy) noexcept
    {
    return Point(SaturatedInt32(p.x + dx), SaturatedInt32(p.y + dy));
    }

/** floor((a + b) / 2). */
int32_t FloorMidpoint(int32_t a, int32_t b) noexcept
    {
    return int32_t((int64_t(a) + b) >> 1);
    }

Point FloorMidpoint(const Point& a, const Point& b) noexcept
    {
    return Point(FloorMidpoint(a.x, b.x), FloorMidpoint(a.y, b.y));
    }

double DistanceSquared(const Point& a, const Point& b) noexcept
    {
    const double dx = double(a.x) - b.x;
    const double dy = double(a.y) - b.y;
    return dx * dx + dy * dy;
    }

/** The midpoint truncated toward zero. */
Point TruncatedMidpoint(const OutlinePoint& a, const OutlinePoint& b) noexcept
    {
    return Point(int32_t((int64_t(a.x) + b.x) / 2), int32_t((int64_t(a.y) + b.y) / 2));
    }

} // namespace

// CFastPath

void CFastPath::SetSize(unsigned size)
    {
    if (!m_contoursInUse)
        return;
    ContourRecord& last = Last();
    const size_t end = size_t(last.first) + size;
    if (end > m_points.size())
        m_points.resize(end);
    last.count = int(size);
    m_pointsInUse = end;
    }

void CFastPath::BeginContour(bool closed)
    {
    const ContourRecord record { int(m_pointsInUse), 0, closed };
    if (m_contoursInUse < m_contours.size())
        m_contours[m_contoursInUse] = record;
    else
        m_contours.push_back(record);
    m_contoursInUse++;
    }

void CFastPath::Clear()
    {
    m_pointsInUse = 0;
    m_contoursInUse = 0;
    if (m_points.size() > KKeptPoints)
        m_points.resize(KKeptPoints);
    if (m_contours.size() > KKeptContours)
        m_contours.resize(KKeptContours);
    }

void CFastPath::Transform(const AffineTransform& transform)
    {
    for (size_t i = 0; i < m_pointsInUse; i++)
        {
        HalvorineCore::Point p(m_points[i].x, m_points[i].y);
        transform.Transform(p);
        m_points[i].x = p.x;
        m_points[i].y = p.y;
        }
    }

// TEnvelopeLine

uint32_t TEnvelopeLine::Intersection(Point& out, const TEnvelopeLine& other) const
    {
    return LineIntersection(out, start, end, other.start, other.end, nullptr);
    }

// CEnvelope

void CEnvelope::Reset()
    {
    m_outline.Clear();
    m_scratch.Clear();
    }

void CEnvelope::AppendContourEnvelope(const ContourView& contour, const CircularPen& pen, const Rect* clip, bool final)
    {
    const bool closed = contour.Closed();
    if (contour.Points() < (closed ? 3u : 2u))
        return;
    CEnvelopeTraverser traverser(*this, pen, closed);
    contour.Traverse(traverser, clip);
    if (closed)
        traverser.Join();
    traverser.AppendEnvelopeSides(final);
    }

void CEnvelope::Create(const MPath& path, const CircularPen& pen, const Rect* clip, bool straightFlatJoins)
    {
    Reset();
    m_straightFlatJoins = straightFlatJoins;
    if (clip && *clip == Rect::Largest())
        clip = nullptr;
    const unsigned contours = path.Contours();
    for (unsigned i = 0; i < contours; i++)
        AppendContourEnvelope(path.ContourByIndex(i), pen, clip, true);
    }

void CEnvelope::CreateSides(const ContourView& contour, double width, const Rect* clip)
    {
    Reset();
    m_straightFlatJoins = false;
    if (clip && *clip == Rect::Largest())
        clip = nullptr;
    CircularPen pen;
    pen.width = width;
    pen.lineCap = 1;
    pen.lineJoin = 0;
    pen.miterLimit = 2;
    AppendContourEnvelope(contour, pen, clip, false);
    }

// CEnvelopeTraverser

CEnvelopeTraverser::CEnvelopeTraverser(CEnvelope& envelope, const CircularPen& pen, bool closed):
    m_closed(closed),
    m_straightFlatJoins(envelope.m_straightFlatJoins),
    m_sideA(&envelope.m_outline),
    m_sideB(&envelope.m_scratch),
    m_pen(pen),
    m_halfWidth(pen.width * 32),
    m_cornerTolerance(pen.width > 8 ? 127 : SaturatedRound(64 * pen.width) / 4 - 1)
    {
    m_sideA->BeginContour(false);
    // Side B only lives until AppendEnvelopeSides copies it.
    m_sideB->Clear();
    m_sideB->BeginContour(false);
    }

CEnvelopeTraverser::Direction CEnvelopeTraverser::SideOffset(const Direction& d) const
    {
    double length;
    if (d.dy == 0)
        length = double(std::llabs(d.dx));
    else if (d.dx == 0)
        length = double(std::llabs(d.dy));
    else
        length = std::sqrt(double(d.dx) * double(d.dx) + double(d.dy) * double(d.dy));
    const double f = length == 0 ? 1 : m_halfWidth / length;
    const int64_t h = SaturatedRound(double(d.dx) * f);
    const int64_t k = SaturatedRound(double(d.dy) * f);
    return Direction { -k, h };
    }

Point2<double> CEnvelopeTraverser::MiterOffset(const Direction& before, const Direction& after) const
    {
    const double lb = std::sqrt(double(before.dx) * double(before.dx) + double(before.dy) * double(before.dy));
    const double la = std::sqrt(double(after.dx) * double(after.dx) + double(after.dy) * double(after.dy));
    if (lb == 0 || la == 0)
        return Point2<double>();
    // Side A's unit normals, toward (-dy, dx).
    const Point2<double> nb(-double(before.dy) / lb, double(before.dx) / lb);
    const Point2<double> na(-double(after.dy) / la, double(after.dx) / la);
    const double cosine = nb.x * na.x + nb.y * na.y;
    if (cosine <= -0.5)
        return nb * m_halfWidth;
    return (nb + na) * (m_halfWidth / (1 + cosine));
    }

void CEnvelopeTraverser::OffsetLeg(const Point& from, const Point& to, TEnvelopeLine& a, TEnvelopeLine& b) const
    {
    const Direction n = SideOffset(Direction { int64_t(to.x) - from.x, int64_t(to.y) - from.y });
    a.start = Offset(from, n.dx, n.dy);
    a.end = Offset(to, n.dx, n.dy);
    b.start = Offset(from, -n.dx, -n.dy);
    b.end = Offset(to, -n.dx, -n.dy);
    }

void CEnvelopeTraverser::InitializeSides(const Point& firstSegmentEnd)
    {
    if (!m_haveFirstSegment)
        {
        m_firstPoint = m_current;
        m_firstSegmentEnd = firstSegmentEnd;
        m_haveFirstSegment = true;
        }
    AppendSidePoints(m_linesA[0].start, m_linesB[0].start, PointType::KOnCurve);
    m_atPieceStart = false;
    }

void CEnvelopeTraverser::AppendOrReplaceLastPoint(const Point& p, CFastPath& side)
    {
    if (m_curveFlag)
        side.AppendPoint(OutlinePoint(p));
    else
        side.SetPoint(side.Points() - 1, OutlinePoint(p));
    }

bool CEnvelopeTraverser::WithinCornerTolerance(const Point& a, const Point& b) const
    {
    return std::llabs(int64_t(a.x) - b.x) <= m_cornerTolerance && std::llabs(int64_t(a.y) - b.y) <= m_cornerTolerance;
    }

void CEnvelopeTraverser::LineTo(const Point& p)
    {
    if (p == m_current)
        {
        m_curveFlag = false;
        return;
        }
    m_previousDirection = m_direction;
    m_direction = Direction { int64_t(p.x) - m_current.x, int64_t(p.y) - m_current.y };
    GetParallels(p, 0);
    if (m_atPieceStart)
        InitializeSides(p);
    else
        AddCorners();
    AppendSidePoints(m_linesA[0].end, m_linesB[0].end, PointType::KOnCurve);
    m_current = p;
    m_linesA[1] = m_linesA[0];
    m_linesB[1] = m_linesB[0];
    m_curveFlag = false;
    }

void CEnvelopeTraverser::AddCorners()
    {
    if (m_linesA[0].start == m_linesA[1].end && m_linesB[0].start == m_linesB[1].end)
        return;
    const Wide turn = Wide(m_direction.dx) * m_previousDirection.dy;
    const Wide reference = Wide(m_direction.dy) * m_previousDirection.dx;
    if (turn < reference)
        {
        AddInnerCorner(*m_sideA, m_linesA);
        AddOuterCorner(*m_sideB, m_linesB, 1);
        }
    else if (turn > reference)
        {
        AddOuterCorner(*m_sideA, m_linesA, -1);
        AddInnerCorner(*m_sideB, m_linesB);
        }
    else
        {
        AddOuterCorner(*m_sideB, m_linesB, 0);
        AddOuterCorner(*m_sideA, m_linesA, 0);
        }
    }

void CEnvelopeTraverser::AddInnerCorner(CFastPath& side, const TEnvelopeLine* lines)
    {
    const TEnvelopeLine& previous = lines[1];
    const TEnvelopeLine& current = lines[0];
    if (WithinCornerTolerance(previous.end, current.start))
        return;
    // The crossing of the two lines is the corner when it lies on both and the previous line,
    // cut back to it, still runs forward. Otherwise the side runs the whole of both lines and
    // passes through the vertex between them: a straight jump from one line to the other could
    // leave a part of the stroke with winding 0, and cutting both lines back past each other turns
    // the inner edge of a narrow ring inside out.
    Point crossing;
    bool corner = previous.Intersection(crossing, current) == 0 && LineSegmentContainsPoint(previous.start, previous.end, crossing) &&
                  LineSegmentContainsPoint(current.start, current.end, crossing);
    if (corner && !m_curveFlag)
        corner = side.Points() >= 2 && RunsForward(side.Point(side.Points() - 2).ToPoint(), crossing, previous);
    if (!corner)
        {
        side.AppendPoint(OutlinePoint(m_current));
        side.AppendPoint(OutlinePoint(current.start));
        }
    else if (m_curveFlag)
        {
        side.AppendPoint(OutlinePoint(current.start));
        side.AppendPoint(OutlinePoint(crossing));
        }
    else
        side.SetPoint(side.Points() - 1, OutlinePoint(crossing));
    }

bool CEnvelopeTraverser::RunsForward(const Point& from, const Point& to, const TEnvelopeLine& line)
    {
    const Wide dot = Wide(int64_t(to.x) - from.x) * (int64_t(line.end.x) - line.start.x) +
                     Wide(int64_t(to.y) - from.y) * (int64_t(line.end.y) - line.start.y);
    return dot > 0;
    }

void CEnvelopeTraverser::AddOuterCorner(CFastPath& side, const TEnvelopeLine* lines, int turn)
    {
    const TEnvelopeLine& previous = lines[1];
    const TEnvelopeLine& current = lines[0];
    if (WithinCornerTolerance(previous.end, current.start))
        return;
    if (m_pen.lineJoin == 0)
        {
        // The arc turns the way the path turns. That is the shorter way round unless the turn is
        // all but straight back and rounding has put the two ends just beyond opposite each other,
        // where the shorter way would run round the inside and leave the outside open.
        EllipseAngleType type = EllipseAngleType::KShorterArc;
        const Wide sense = Wide(int64_t(previous.end.x) - m_current.x) * (int64_t(current.start.y) - m_current.y) -
                           Wide(int64_t(previous.end.y) - m_current.y) * (int64_t(current.start.x) - m_current.x);
        if (turn > 0 && sense <= 0)
            type = EllipseAngleType::KIncreasingAngle;
        else if (turn < 0 && sense >= 0)
            type = EllipseAngleType::KDecreasingAngle;
        if (type == EllipseAngleType::KShorterArc && m_straightFlatJoins && ArcIsFlat(previous.end, current.start))
            {
            side.AppendPoint(OutlinePoint(previous.end));
            side.AppendPoint(OutlinePoint(current.start));
            return;
            }
        side.AppendCircularArc(m_current, previous.end, current.start, type, true);
        return;
        }

    Point miter;
    if (previous.Intersection(miter, current) != 0)
        {
        side.AppendPoint(OutlinePoint(previous.end));
        side.AppendPoint(OutlinePoint(current.start));
        return;
        }
    // The miter ratio and the cut are worked out in pixels.
    const Point& vertex = m_current;
    const int64_t fx = int64_t(miter.x) - vertex.x;
    const int64_t fy = int64_t(miter.y) - vertex.y;
    const double distance = std::sqrt(double(fx) * double(fx) + double(fy) * double(fy)) / 64;
    if (distance == 0 || 2 * distance / m_pen.width <= m_pen.miterLimit)
        {
        side.AppendPoint(OutlinePoint(miter));
        return;
        }
    const double reach = m_pen.miterLimit * m_pen.width / 2 / distance;
    const Point cutPoint(SaturatedRound((vertex.x / 64.0 + fx / 64.0 * reach) * 64),
                         SaturatedRound((vertex.y / 64.0 + fy / 64.0 * reach) * 64));
    const TEnvelopeLine cut { cutPoint, Offset(cutPoint, -fy, fx) };
    Point p1;
    if (previous.Intersection(p1, cut) != 0)
        return;
    AppendOrReplaceLastPoint(p1, side);
    Point p2;
    if (current.Intersection(p2, cut) == 0)
        side.AppendPoint(OutlinePoint(p2));
    }

bool CEnvelopeTraverser::ArcIsFlat(const Point& start, const Point& end) const
    {
    // The cubic arc of sweep phi and radius r has both controls 4/3 r (1 - cos(phi / 2)) off its
    // chord. A scan converter that keeps curves within a sixth of a pixel (10.5 64ths, measured
    // against a chord length estimated up to 8% short) draws the arc as its chord when the controls
    // lie within about 9 64ths of it, given a chord of 16 64ths or more; 7 leaves room for the
    // rounding of the controls to whole 64ths. The joins of thin lines are almost all this flat.
    const double ux = double(start.x) - m_current.x;
    const double uy = double(start.y) - m_current.y;
    const double vx = double(end.x) - m_current.x;
    const double vy = double(end.y) - m_current.y;
    const double cx = double(end.x) - start.x;
    const double cy = double(end.y) - start.y;
    if (cx * cx + cy * cy < 16 * 16)
        return false;
    const double uu = ux * ux + uy * uy;
    const double vv = vx * vx + vy * vy;
    if (uu == 0 || vv == 0)
        return false;
    const double radius = std::sqrt(std::max(uu, vv));
    const double cosine = (ux * vx + uy * vy) / std::sqrt(uu * vv);
    // A sweep beyond a right angle is drawn as two cubics, which flatten to two lines.
    if (cosine <= 0)
        return false;
    const double halfCosine = std::sqrt(std::max(0.0, (1 + cosine) / 2));
    return 4.0 / 3 * radius * (1 - halfCosine) <= 7;
    }

bool CEnvelopeTraverser::SmallLineAngles(const Point* piece, int order) const
    {
    // The piece runs from piece[order] down to piece[0].
    int64_t lastDx = 0;
    int64_t lastDy = 0;
    bool haveLast = false;
    for (int i = order; i > 0; i--)
        {
        const int64_t dx = int64_t(piece[i - 1].x) - piece[i].x;
        const int64_t dy = int64_t(piece[i - 1].y) - piece[i].y;
        if (std::llabs(dx) <= m_cornerTolerance && std::llabs(dy) <= m_cornerTolerance)
            continue;
        if (haveLast && Wide(dx) * lastDx + Wide(dy) * lastDy < 0)
            return false;
        lastDx = dx;
        lastDy = dy;
        haveLast = true;
        }
    return true;
    }

void CEnvelopeTraverser::QuadraticTo(const Point& control, const Point& end)
    {
    Point stack[KStackSize];
    stack[0] = end;
    stack[1] = control;
    stack[2] = m_current;
    BezierTo(stack, 2);
    }

void CEnvelopeTraverser::CubicTo(const Point& control1, const Point& control2, const Point& end)
    {
    Point stack[KStackSize];
    stack[0] = end;
    stack[1] = control2;
    stack[2] = control1;
    stack[3] = m_current;
    BezierTo(stack, 3);
    }

void CEnvelopeTraverser::BezierTo(Point* stack, int order)
    {
    // The piece on top runs from stack[top] (its start) down to stack[top - order] (its end).
    // Halving leaves the half that ends at the piece's end in place and puts the half that starts
    // at its start above it, so pieces come off the top in curve order. Midpoints are symmetric, so
    // halving the reversed piece gives the same points as halving it forward.
    int top = order;
    while (top > 0)
        {
        Point* piece = stack + top - order;
        bool small;
        while (!(small = SmallLineAngles(piece, order)) && top + order < KStackSize)
            {
            if (order == 3)
                Spline::SplitCubic(piece);
            else
                {
                const Point end = piece[0];
                const Point control = piece[1];
                const Point start = piece[2];
                piece[1] = FloorMidpoint(end, control);
                piece[3] = FloorMidpoint(control, start);
                piece[2] = FloorMidpoint(piece[1], piece[3]);
                piece[4] = start;
                }
            top += order;
            piece += order;
            }
        OffsetPiece(piece, order, small);
        top -= order;
        }
    }

void CEnvelopeTraverser::OffsetPiece(const Point* piece, int order, bool small)
    {
    // p[i] is the piece's point i in curve order.
    Point p[4];
    for (int i = 0; i <= order; i++)
        p[i] = piece[order - i];

    // Legs within the corner tolerance are left out of the angle test, so their directions may be
    // anything, up to straight back: offset across them, their crossings with the other legs'
    // offset lines could lie anywhere. Each takes the direction of the nearest longer leg before
    // it instead, or, at the start, of the first longer leg.
    Direction d[3];
    bool significant[3];
    int first = -1;
    for (int i = 0; i < order; i++)
        {
        d[i] = Direction { int64_t(p[i + 1].x) - p[i].x, int64_t(p[i + 1].y) - p[i].y };
        significant[i] = std::llabs(d[i].dx) > m_cornerTolerance || std::llabs(d[i].dy) > m_cornerTolerance;
        significant[i] = significant[i] && (d[i].dx != 0 || d[i].dy != 0);
        if (significant[i] && first < 0)
            first = i;
        }
    // A piece within the tolerance all round, or one that still turns sharply when it can no longer
    // be halved, is drawn as its chord.
    if (first < 0 || !small)
        {
        LineTo(p[order]);
        return;
        }
    for (int i = 0; i < first; i++)
        d[i] = d[first];
    for (int i = first + 1; i < order; i++)
        if (!significant[i])
            d[i] = d[i - 1];

    Direction offsets[3];
    for (int i = 0; i < order; i++)
        offsets[i] = SideOffset(d[i]);

    // The first leg is joined like a straight segment.
    m_previousDirection = m_direction;
    m_direction = d[0];
    const Point firstEnd = Offset(p[0], d[0].dx, d[0].dy);
    m_linesA[0] = TEnvelopeLine { Offset(p[0], offsets[0].dx, offsets[0].dy), Offset(firstEnd, offsets[0].dx, offsets[0].dy) };
    m_linesB[0] = TEnvelopeLine { Offset(p[0], -offsets[0].dx, -offsets[0].dy), Offset(firstEnd, -offsets[0].dx, -offsets[0].dy) };
    if (m_atPieceStart)
        InitializeSides(firstEnd);
    else
        AddCorners();

    // A control point of each side is the crossing of the offset lines of the legs on either side
    // of it, both taken through the offsets of the control point itself: for legs of their own
    // direction these are the legs' offset lines, and legs that borrow a direction cannot move
    // the crossing far from the point.
    const PointType controlType = order == 3 ? PointType::KCubicControl : PointType::KQuadraticControl;
    for (int vertex = 1; vertex < order; vertex++)
        {
        const Direction& before = d[vertex - 1];
        const Direction& after = d[vertex];
        const Direction& n = offsets[vertex - 1];
        const Direction& m = offsets[vertex];
        const Point& v = p[vertex];
        const TEnvelopeLine beforeA { Offset(v, n.dx - before.dx, n.dy - before.dy), Offset(v, n.dx, n.dy) };
        const TEnvelopeLine afterA { Offset(v, m.dx, m.dy), Offset(v, m.dx + after.dx, m.dy + after.dy) };
        const TEnvelopeLine beforeB { Offset(v, -n.dx - before.dx, -n.dy - before.dy), Offset(v, -n.dx, -n.dy) };
        const TEnvelopeLine afterB { Offset(v, -m.dx, -m.dy), Offset(v, -m.dx + after.dx, -m.dy + after.dy) };
        Point controlA;
        Point controlB;
        if (beforeA.Intersection(controlA, afterA) != 0)
            controlA = beforeA.end;
        if (beforeB.Intersection(controlB, afterB) != 0)
            controlB = beforeB.end;
        // The rounded offsets of two legs of nearly one direction may be a unit apart, which puts
        // the crossing of their lines far away; the exact crossing lies within the miter's reach.
        const Point2<double> miter = MiterOffset(before, after);
        const double reach = std::sqrt(miter.x * miter.x + miter.y * miter.y) + 2;
        if (DistanceSquared(controlA, v) > reach * reach)
            controlA = Point(SaturatedRound(v.x + miter.x), SaturatedRound(v.y + miter.y));
        if (DistanceSquared(controlB, v) > reach * reach)
            controlB = Point(SaturatedRound(v.x - miter.x), SaturatedRound(v.y - miter.y));
        AppendSidePoints(controlA, controlB, controlType);
        }

    // The next join starts from the last leg, which ends on the piece's end.
    const Direction& last = d[order - 1];
    const Direction& n = offsets[order - 1];
    const Point endA = Offset(p[order], n.dx, n.dy);
    const Point endB = Offset(p[order], -n.dx, -n.dy);
    AppendSidePoints(endA, endB, PointType::KOnCurve);
    m_direction = last;
    m_linesA[1] = TEnvelopeLine { Offset(endA, -last.dx, -last.dy), endA };
    m_linesB[1] = TEnvelopeLine { Offset(endB, -last.dx, -last.dy), endB };
    m_linesA[2] = m_linesA[1];
    m_linesB[2] = m_linesB[1];
    m_current = p[order];
    m_curveFlag = true;
    }

void CEnvelopeTraverser::Join()
    {
    if (!m_haveFirstSegment || !(m_current == m_firstPoint))
        return;
    m_previousDirection = m_direction;
    m_direction = Direction { int64_t(m_firstSegmentEnd.x) - m_current.x, int64_t(m_firstSegmentEnd.y) - m_current.y };
    GetParallels(m_firstSegmentEnd, 0);
    AddCorners();
    // Each side starts again where it ends, unless the corner cut the first line back past its
    // other end: then the side closes through the vertex.
    for (CFastPath* side: { m_sideA, m_sideB })
        {
        const TEnvelopeLine& first = side == m_sideA ? m_linesA[0] : m_linesB[0];
        const Point last = side->LastPoint().ToPoint();
        if (side->Points() < 2 || RunsForward(last, side->Point(1).ToPoint(), first))
            side->SetPoint(0, OutlinePoint(last));
        else
            side->AppendPoint(OutlinePoint(m_current));
        }
    }

void CEnvelopeTraverser::CalculateSquareCapsCorners()
    {
    CFastPath& a = *m_sideA;
    CFastPath& b = *m_sideB;
    const OutlinePoint a0 = a.FirstPoint();
    const OutlinePoint b0 = b.FirstPoint();
    const int64_t sx = (int64_t(b0.y) - a0.y) / 2;
    const int64_t sy = (int64_t(a0.x) - b0.x) / 2;
    a.SetPoint(0, OutlinePoint(Offset(a0.ToPoint(), sx, sy), a0.type));
    b.SetPoint(0, OutlinePoint(Offset(b0.ToPoint(), sx, sy), b0.type));
    const OutlinePoint an = a.LastPoint();
    const OutlinePoint bn = b.LastPoint();
    const int64_t ex = (int64_t(an.y) - bn.y) / 2;
    const int64_t ey = (int64_t(bn.x) - an.x) / 2;
    a.SetPoint(a.Points() - 1, OutlinePoint(Offset(an.ToPoint(), ex, ey), an.type));
    b.SetPoint(b.Points() - 1, OutlinePoint(Offset(bn.ToPoint(), ex, ey), bn.type));
    }

void CEnvelopeTraverser::AppendEnvelopeSides(bool final)
    {
    CFastPath& a = *m_sideA;
    const CFastPath& b = *m_sideB;
    const unsigned bPoints = b.Points();
    if (a.Points() == 0 && bPoints == 0)
        return;

    if (!final || m_closed)
        {
        a.SetClosed(m_closed);
        a.BeginContour(m_closed);
        for (unsigned i = bPoints; i-- > 0;)
            a.AppendPoint(b.Point(i));
        return;
        }

    if (m_pen.lineCap == 2)
        CalculateSquareCapsCorners();
    const OutlinePoint aEnd = a.LastPoint();
    const OutlinePoint bEnd = b.LastPoint();
    if (m_pen.lineCap == 1)
        a.AppendHalfCircle(TruncatedMidpoint(aEnd, bEnd), aEnd.ToPoint(), bEnd.ToPoint(), EllipseAngleType::KDecreasingAngle, false);
    else
        a.AppendPoint(bEnd);
    for (unsigned i = bPoints - 1; i-- > 0;)
        a.AppendPoint(b.Point(i));
    const OutlinePoint aStart = a.FirstPoint();
    if (m_pen.lineCap == 1)
        {
        const OutlinePoint from = a.LastPoint();
        a.AppendHalfCircle(TruncatedMidpoint(from, aStart), from.ToPoint(), aStart.ToPoint(), EllipseAngleType::KDecreasingAngle, false);
        }
    else
        a.AppendPoint(aStart);
    a.SetClosed(true);
    }

} // namespace HalvorineCore
