// Thick-line envelopes: the outline that a circular pen covers along a path, built in display
// coordinates (64ths of a pixel) with curves kept as curves, for strokes to be drawn by filling.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/affine_transform.h"
#include "geometry/path.h"
#include "geometry/pen.h"
#include "geometry/point.h"

namespace HalvorineCore {

/**
Several contours in one buffer that keeps its storage from one use to the next. The
MWritableContour operations work on the last contour begun; before BeginContour they read as an
empty contour and change nothing. AppendPoint keeps repeated points.
*/
class CFastPath final: public MWritableContour
    {
    public:
    CFastPath() = default;

    unsigned Contours() const override { return m_contoursInUse; }
    ContourView ContourByIndex(unsigned index) const override
        {
        const ContourRecord& r = m_contours[index];
        return ContourView(m_points.data() + r.first, unsigned(r.count), r.closed);
        }
    bool MayHaveCurves() const override { return true; }
    unsigned Points() const override { return m_contoursInUse ? unsigned(Last().count) : 0; }
    OutlinePoint Point(unsigned index) const override { return m_points[size_t(Last().first) + index]; }
    bool Closed() const override { return m_contoursInUse && Last().closed; }
    void SetPoint(unsigned index, const OutlinePoint& point) override { m_points[size_t(Last().first) + index] = point; }
    void ReduceSizeTo(unsigned size) override { SetSize(size); }
    /** New places beyond the buffer hold default points; places reused keep what they held. */
    void SetSize(unsigned size) override;
    void SetClosed(bool closed) override
        {
        if (m_contoursInUse)
            Last().closed = closed;
        }
    void AppendPoint(const OutlinePoint& point) override
        {
        if (!m_contoursInUse)
            return;
        if (m_pointsInUse < m_points.size())
            m_points[m_pointsInUse] = point;
        else
            m_points.push_back(point);
        m_pointsInUse++;
        Last().count++;
        }
    OutlinePoint* OutlinePointData() override { return m_contoursInUse ? m_points.data() + Last().first : nullptr; }
    HalvorineCore::Point* PointData() override { return nullptr; }

    /** Begins an empty contour after the points in use. */
    void BeginContour(bool closed);
    /** Drops every contour. Buffers beyond 16384 points or 1024 contours are cut back to that, keeping their capacity. */
    void Clear();
    /** Every point in use through transform (AffineTransform::Transform(Point&), rounded), types kept. */
    void Transform(const AffineTransform& transform);
    /** The last contour's first point; the contour must not be empty. */
    const OutlinePoint& FirstPoint() const { return m_points[size_t(Last().first)]; }
    /** The last contour's last point; the contour must not be empty. */
    const OutlinePoint& LastPoint() const { return m_points[m_pointsInUse - 1]; }

    private:
    struct ContourRecord
        {
        int first;
        int count;
        bool closed;
        };

    ContourRecord& Last() { return m_contours[m_contoursInUse - 1]; }
    const ContourRecord& Last() const { return m_contours[m_contoursInUse - 1]; }

    std::vector<OutlinePoint> m_points;
    size_t m_pointsInUse = 0;
    std::vector<ContourRecord> m_contours;
    unsigned m_contoursInUse = 0;
    };

/** An offset line of one side of a stroke. */
class TEnvelopeLine
    {
    public:
    /** The crossing of the two infinite lines, rounded: 0, or KErrorParallelLines when they are parallel. */
    uint32_t Intersection(Point& out, const TEnvelopeLine& other) const;

    Point start;
    Point end;
    };

class CEnvelopeTraverser;

/**
The envelope of a path for a circular pen, as a path of closed contours: one per open contour, with
the pen's caps, and two per closed contour, the outer edge and the inner edge running the other way
round. Fill it with the non-zero rule: corners put small loops into the sides. Each call replaces the
previous result and reuses its storage.
*/
class CEnvelope: public MPath
    {
    public:
    CEnvelope() = default;

    unsigned Contours() const override { return m_outline.Contours(); }
    ContourView ContourByIndex(unsigned index) const override { return m_outline.ContourByIndex(index); }
    bool MayHaveCurves() const override { return true; }

    /**
    The envelope of path (64ths of a pixel), clipped to clip first when given. With straightFlatJoins,
    a round join whose arc lies so close to its chord that a scan converter flattening curves to a
    sixth of a pixel draws it as that chord (its controls within 7 64ths of it) is given as the chord:
    for an envelope filled as it is, without a transform, the same pixels for less work.
    */
    void Create(const MPath& path, const CircularPen& pen, const Rect* clip, bool straightFlatJoins = false);
    /**
    The two offset sides of one contour for a round pen width pixels wide, without caps, each with
    the contour's closed flag: contour 0 is the side toward (-dy, dx) of the direction of travel
    (dx, dy), running with the contour; contour 1 the side toward (dy, -dx), running back. A
    contour that gives no segments (fewer than 2 points, a closed one of fewer than 3) gives no
    contours, one whose points all coincide a single empty one.
    */
    void CreateSides(const ContourView& contour, double width, const Rect* clip);
    /** Every point of the envelope through transform, in place: for strokes drawn under a transform. */
    void Transform(const AffineTransform& transform) { m_outline.Transform(transform); }

    private:
    friend class CEnvelopeTraverser;

    void Reset();
    void AppendContourEnvelope(const ContourView& contour, const CircularPen& pen, const Rect* clip, bool final);

    bool m_straightFlatJoins = false;

    CFastPath m_outline;
    /** The second side of the contour in hand. */
    CFastPath m_scratch;
    };

/**
Builds the two sides of one contour into an envelope (the traverser protocol of geometry/traverse.h):
side A, toward (-dy, dx) of the direction of travel (dx, dy), in the envelope's outline; side B,
toward (dy, -dx), in its scratch path. The pieces of a clipped contour follow one another within
the same two sides. The pen must outlive the traverser.
*/
class CEnvelopeTraverser
    {
    public:
    /** Begins an open contour on each side. */
    CEnvelopeTraverser(CEnvelope& envelope, const CircularPen& pen, bool closed);

    void MoveTo(const Point& p)
        {
        m_current = p;
        m_atPieceStart = true;
        }
    void LineTo(const Point& p);
    void QuadraticTo(const Point& control, const Point& end);
    void CubicTo(const Point& control1, const Point& control2, const Point& end);

    /** For a closed contour whose walk came back to its first point: the corner at that point. */
    void Join();
    /**
    Turns the sides into the envelope's contours: with final, an open contour becomes one closed
    contour with caps; otherwise (and for a closed contour) side A and reversed side B become two
    contours with the contour's closed flag.
    */
    void AppendEnvelopeSides(bool final);

    private:
    /** Directions are differences of 32-bit coordinates, so they need 33 bits. */
    struct Direction
        {
        int64_t dx = 0;
        int64_t dy = 0;
        };

    static constexpr int KStackSize = 37;

    /** Side A's offset for a direction, (-k, h); side B's is its negation. */
    Direction SideOffset(const Direction& d) const;
    void OffsetLeg(const Point& from, const Point& to, TEnvelopeLine& a, TEnvelopeLine& b) const;
    /** From a vertex to side A's miter point between legs of the two directions, unrounded. */
    Point2<double> MiterOffset(const Direction& before, const Direction& after) const;
    void GetParallels(const Point& p, int slot) { OffsetLeg(m_current, p, m_linesA[slot], m_linesB[slot]); }
    void InitializeSides(const Point& firstSegmentEnd);
    void AppendSidePoints(const Point& a, const Point& b, PointType type)
        {
        m_sideA->AppendPoint(OutlinePoint(a, type));
        m_sideB->AppendPoint(OutlinePoint(b, type));
        }
    void AppendOrReplaceLastPoint(const Point& p, CFastPath& side);
    bool WithinCornerTolerance(const Point& a, const Point& b) const;
    void AddCorners();
    void AddInnerCorner(CFastPath& side, const TEnvelopeLine* lines);
    /** Whether from-to points the way of the line. */
    static bool RunsForward(const Point& from, const Point& to, const TEnvelopeLine& line);
    /** turn: 1 anticlockwise, -1 clockwise, 0 straight on or back. */
    void AddOuterCorner(CFastPath& side, const TEnvelopeLine* lines, int turn);
    /** Whether the shorter arc about the current point from start to end lies within a flattened curve's tolerance of its chord. */
    bool ArcIsFlat(const Point& start, const Point& end) const;
    /** Whether the control polygon of the piece (stack order: its end first) turns by at most 90 degrees. */
    bool SmallLineAngles(const Point* piece, int order) const;
    /** Offsets the curve laid out in stack[0] (its end) to stack[order] (its start). */
    void BezierTo(Point* stack, int order);
    /** small: whether the piece passed SmallLineAngles. */
    void OffsetPiece(const Point* piece, int order, bool small);
    void CalculateSquareCapsCorners();

    bool m_closed;
    /** From the envelope: flat round joins become their chords. */
    bool m_straightFlatJoins;
    CFastPath* m_sideA;
    CFastPath* m_sideB;
    const CircularPen& m_pen;
    /** In 64ths. */
    double m_halfWidth;
    Point m_current;
    Direction m_direction;
    Direction m_previousDirection;
    /** Corners whose side points differ by no more than this in x and y get no corner points. */
    int m_cornerTolerance;
    Point m_firstPoint;
    Point m_firstSegmentEnd;
    bool m_haveFirstSegment = false;
    /** Slot 0: the current segment's offset line; slot 1: the previous one's; slot 2: a cubic's third leg. */
    TEnvelopeLine m_linesA[3];
    TEnvelopeLine m_linesB[3];
    /** The sides end on a curve: their last points must stay. */
    bool m_curveFlag = false;
    /** No segment yet since the last MoveTo. */
    bool m_atPieceStart = false;
    };

} // namespace HalvorineCore
