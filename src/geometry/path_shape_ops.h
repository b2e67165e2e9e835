// The helpers of the MPath shape changes in geometry/path.h: the vertex record of smoothing, the
// point transformer that TransformedPath drives, and the traverser that FlatPath writes through.
#pragma once

#include <cstdint>

#include "geometry/path.h"
#include "geometry/point.h"
#include "geometry/traverse.h"

namespace HalvorineCore {

/** The outcome of transforming a point for drawing; any value other than KSuccess is a failure code. */
enum class DrawResult: int32_t
    {
    KSuccess = 0
    };

/** Moves points from one coordinate space into another, one point at a time. */
class MPointTransformer
    {
    public:
    virtual ~MPointTransformer() = default;
    /** Transforms point in place; param is passed on from the caller unchanged. */
    virtual DrawResult Transform(Point& point, int param) = 0;
    };

/**
A vertex of a contour as smoothing sees it: its neighbours, its outgoing vector, whether the path
turns gently there (by 45 degrees or less) and which way. The start and end of an open contour are
gentle and hold a zero point in place of the missing neighbour; an index beyond an open contour
gives a record of zeros.
*/
class TVertex
    {
    public:
    TVertex() = default;
    /** count is the number of points taking part, which may leave out a closing repeat. */
    TVertex(const ContourView& contour, int index, int count);

    OutlinePoint previous;
    OutlinePoint current;
    OutlinePoint next;
    /** next - current, held within the 32-bit range. */
    int32_t dx = 0;
    int32_t dy = 0;
    bool gentle = false;
    bool turnsRight = false;
    };

/** Writes flattened contours into an outline: each MoveTo starts a new contour. */
class TFlatPathTraverser: public TFlattenTraverser
    {
    public:
    /** target must outlive the traverser. */
    TFlatPathTraverser(Outline& target, double squaredTolerance) noexcept:
        TFlattenTraverser(squaredTolerance), m_target(&target) { }

    /** The closed flag that the contours started from now on receive. */
    void SetClosed(bool closed) noexcept { m_closed = closed; }

    void FlatMoveTo(const Point2<double>& point) override;
    void FlatLineTo(const Point2<double>& point) override;

    private:
    Outline* m_target;
    /** The contour being written, inside m_target; null before the first move. */
    Contour* m_contour = nullptr;
    bool m_closed = false;
    };

} // namespace HalvorineCore
