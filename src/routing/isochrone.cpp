/*
 * Turns the lines a range search reached into area polygons by rasterising them. Segments are
 * drawn as thickened lines on a coarse grid. A scan then finds each boundary between drawn and
 * undrawn cells that no earlier ring has walked, and Trace follows it into a ring of cell corners,
 * flagging each edge it walks. Simplified thins each ring before it is scaled back to map
 * coordinates. AppendPartContour separately cuts the leading part of an arc by the share of its
 * cost still available.
 */
#include "routing/isochrone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace HalvorineCore::Router {

namespace {

constexpr int64_t KMaxCells = 1024;
constexpr int64_t KFirstCellSize = 1024;
// Cell bits: drawn; left edge traced downward; right edge traced upward.
constexpr uint8_t KMarked = 1;
constexpr uint8_t KLeftTraced = 2;
constexpr uint8_t KRightTraced = 4;

// Cells are stored row by row. Marked and Mark ignore cells outside the grid; At does no range
// check.
class TGrid
    {
    public:
    TGrid(int64_t aWidth, int64_t aHeight): width(aWidth), height(aHeight), cells(size_t(aWidth * aHeight), 0) { }

    bool Inside(int64_t aX, int64_t aY) const { return aX >= 0 && aY >= 0 && aX < width && aY < height; }
    uint8_t& At(int64_t aX, int64_t aY) { return cells[size_t(aY * width + aX)]; }
    bool Marked(int64_t aX, int64_t aY) const { return Inside(aX, aY) && (cells[size_t(aY * width + aX)] & KMarked); }
    void Mark(int64_t aX, int64_t aY)
        {
        if (Inside(aX, aY))
            At(aX, aY) |= KMarked;
        }

    int64_t width;
    int64_t height;
    std::vector<uint8_t> cells;
    };

// Steps from one end to the other with Bresenham's integer rule, marking each cell and its four
// edge neighbours, so lines are three cells wide and diagonal steps stay connected. From (0,0) to
// (3,1): dx 3, dy 1, error starts at 2, and the cells visited are (0,0), (1,0), (2,1), (3,1).
void MarkLine(TGrid& aGrid, int64_t aX0, int64_t aY0, int64_t aX1, int64_t aY1)
    {
    const int64_t dx = std::abs(aX1 - aX0);
    const int64_t dy = std::abs(aY1 - aY0);
    const int64_t sx = aX0 < aX1 ? 1 : -1;
    const int64_t sy = aY0 < aY1 ? 1 : -1;
    int64_t error = dx - dy;
    for (;;)
        {
        for (const auto& [ox, oy]: { std::pair<int64_t, int64_t>(0, 0), { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 } })
            aGrid.Mark(aX0 + ox, aY0 + oy);
        if (aX0 == aX1 && aY0 == aY1)
            break;
        const int64_t twice = 2 * error;
        if (twice > -dy)
            {
            error -= dy;
            aX0 += sx;
            }
        if (twice < dx)
            {
            error += dx;
            aY0 += sy;
            }
        }
    }

// Follows the boundary between drawn and undrawn cells from a cell corner, with the drawn cells
// kept on one side, until it comes back; the corners where it turns are the ring.
Contour Trace(TGrid& aGrid, int64_t aX, int64_t aY, int aDirection)
    {
    // Directions 0 to 3 step +y, +x, -y, -x. Positions are cell corners: corner (x, y) is the
    // low-x, low-y corner of cell (x, y).
    static constexpr int64_t KStepX[4] = { 0, 1, 0, -1 };
    static constexpr int64_t KStepY[4] = { 1, 0, -1, 0 };
    Contour ring;
    ring.AppendPointEvenIfSame(OutlinePoint(int32_t(aX), int32_t(aY)));
    int64_t x = aX;
    int64_t y = aY;
    int direction = aDirection;
    int previous = -1;
    // Every edge is passed at most once each way: the bound stops a trace that the rules could not close.
    const int64_t maxSteps = 4 * (aGrid.width + 1) * (aGrid.height + 1);
    for (int64_t step = 0; step < maxSteps; step++)
        {
        // The walked edge is flagged on its drawn cell. Going +y it is the low-x edge of cell (x,
        // y); going -y it is the high-x edge of cell (x-1, y-1). The scan in IsochroneToPolygon
        // starts no trace on a flagged edge.
        if (direction == 0 && aGrid.Inside(x, y))
            aGrid.At(x, y) |= KLeftTraced;
        else if (direction == 2 && aGrid.Inside(x - 1, y - 1))
            aGrid.At(x - 1, y - 1) |= KRightTraced;
        x += KStepX[direction];
        y += KStepY[direction];
        if (x == aX && y == aY)
            break;
        const OutlinePoint vertex { int32_t(x), int32_t(y) };
        // Straight runs are merged by moving the last point, so the ring keeps only the corners
        // where it turns.
        if (direction == previous)
            ring.SetPoint(ring.Points() - 1, vertex);
        else
            ring.AppendPointEvenIfSame(vertex);
        previous = direction;
        // Cells around the new corner: a is low-x low-y, b low-x high-y, c high-x low-y, d high-x
        // high-y. Each rule turns towards the undrawn side if the cell ahead there is drawn.
        // Otherwise it goes straight if the cell ahead on the drawn side is drawn, and else turns
        // towards the drawn side. This keeps the drawn cells on the same side of the walk.
        const bool a = aGrid.Marked(x - 1, y - 1);
        const bool b = aGrid.Marked(x - 1, y);
        const bool c = aGrid.Marked(x, y - 1);
        const bool d = aGrid.Marked(x, y);
        switch (direction)
            {
            case 0: direction = b ? 3 : d ? 0 : 1; break;
            case 2: direction = c ? 1 : a ? 2 : 3; break;
            case 3: direction = a ? 2 : b ? 3 : 0; break;
            default: direction = d ? 0 : c ? 1 : 2; break;
            }
        }
    return ring;
    }

int64_t Cross(int64_t aX0, int64_t aY0, int64_t aX1, int64_t aY1)
    {
    return aX0 * aY1 - aY0 * aX1;
    }

// The directions from the anchor that pass within a cell of the point at (aX, aY) from it: the
// corners of the square of half-side 1 around the point that lie furthest to either side.
void PointCone(int64_t aX, int64_t aY, int64_t& aLowX, int64_t& aLowY, int64_t& aHighX, int64_t& aHighY)
    {
    // For the point (4, 0) the corners are (3, ±1) and (5, ±1). Their cross products are 4 times
    // their y, so the low side is (3, -1) and the high side is (3, 1); the first corner found wins
    // ties.
    int64_t low = 0;
    int64_t high = 0;
    bool first = true;
    for (const int64_t cx: { aX - 1, aX + 1 })
        for (const int64_t cy: { aY - 1, aY + 1 })
            {
            const int64_t side = Cross(aX, aY, cx, cy);
            if (first || side < low)
                {
                low = side;
                aLowX = cx;
                aLowY = cy;
                }
            if (first || side > high)
                {
                high = side;
                aHighX = cx;
                aHighY = cy;
                }
            first = false;
            }
    }

// Thins a ring: from each anchor, the points are taken while a line from the anchor passes within
// a cell of each of them, and only the run's two ends are kept.
Contour Simplified(const Contour& aRing)
    {
    const std::vector<OutlinePoint>& points = aRing.PointVector();
    const size_t count = points.size();
    Contour result;
    size_t anchor = 0;
    while (anchor + 2 < count)
        {
        const OutlinePoint origin = points[anchor];
        bool haveCone = false;
        int64_t lowX = 0, lowY = 0, highX = 0, highY = 0;
        size_t last = anchor + 1;
        size_t next = anchor + 1;
        for (; next < count; next++)
            {
            const int64_t dx = int64_t(points[next].x) - origin.x;
            const int64_t dy = int64_t(points[next].y) - origin.y;
            // The point is tested against the cone of the points before it. Falling outside on
            // either side ends the run, and the point becomes the next anchor.
            if (haveCone && (Cross(lowX, lowY, dx, dy) < 0 || Cross(dx, dy, highX, highY) < 0))
                break;
            last = next;
            // A point next to the anchor says nothing about the direction.
            if (std::abs(dx) < 2 && std::abs(dy) < 2)
                continue;
            int64_t lx = 0, ly = 0, hx = 0, hy = 0;
            PointCone(dx, dy, lx, ly, hx, hy);
            // The cone only narrows: a bound is replaced only by one lying inside it in the sign
            // sense of Cross.
            if (!haveCone || Cross(lowX, lowY, lx, ly) > 0)
                {
                lowX = lx;
                lowY = ly;
                }
            if (!haveCone || Cross(hx, hy, highX, highY) > 0)
                {
                highX = hx;
                highY = hy;
                }
            haveCone = true;
            }
        result.AppendPointEvenIfSame(origin);
        result.AppendPointEvenIfSame(points[last]);
        if (next >= count)
            return result;
        anchor = next;
        }
    // The corners after the last anchor still bound the area: dropping them would cut it short.
    for (; anchor < count; anchor++)
        result.AppendPointEvenIfSame(points[anchor]);
    return result;
    }

} // namespace

Outline IsochroneToPolygon(const Outline& aReached)
    {
    Outline result;
    const Rect box = aReached.CBox();
    const int64_t width = int64_t(box.max.x) - box.min.x;
    const int64_t height = int64_t(box.max.y) - box.min.y;
    if (aReached.Contours() == 0 || width <= 0 || height <= 0)
        return result;
    // The cell size doubles until both sides fit in 1024 cells. For an extent 3,000,000 wide that
    // is 2930 columns at 1024, 1465 at 2048 and 733 at 4096, so cell is 4096. The extra cell holds
    // the far edge's index, (max - min) / cell.
    int64_t cell = KFirstCellSize;
    while ((cell + width) / cell > KMaxCells || (cell + height) / cell > KMaxCells)
        cell *= 2;
    TGrid grid((cell + width) / cell, (cell + height) / cell);

    for (unsigned i = 0; i < aReached.Contours(); i++)
        {
        const ContourView contour = aReached.ContourByIndex(i);
        for (unsigned j = 1; j < contour.Points(); j++)
            {
            const OutlinePoint a = contour.Point(j - 1);
            const OutlinePoint b = contour.Point(j);
            MarkLine(grid, (a.x - int64_t(box.min.x)) / cell, (a.y - int64_t(box.min.y)) / cell, (b.x - int64_t(box.min.x)) / cell,
                     (b.y - int64_t(box.min.y)) / cell);
            }
        }

    const double holeLimit = double(grid.width) * double(grid.height) / 100;
    for (int64_t y = 0; y < grid.height; y++)
        for (int64_t x = 0; x < grid.width; x++)
            {
            const bool current = grid.Marked(x, y);
            const bool previous = x > 0 && grid.Marked(x - 1, y);
            Contour ring;
            // A ring starts at a drawn cell whose low-x neighbour is undrawn, going +y along their
            // shared edge. It also starts at an undrawn cell after a drawn one, going -y from
            // corner (x, y+1). A flag already set means that edge belongs to an earlier ring.
            if (current && !previous && !(grid.At(x, y) & KLeftTraced))
                ring = Trace(grid, x, y, 0);
            else if (previous && !current && !(grid.At(x - 1, y) & KRightTraced))
                ring = Trace(grid, x, y + 1, 2);
            else
                continue;
            const double area = ring.Area();
            // Rings with Area() of -1 or below are kept whatever their size. The others are kept
            // only when their area in square cells reaches the limit, for instance 3665 on a 733 x
            // 500 grid, so zero-area rings are dropped too.
            if (area > -1 && area < holeLimit)
                continue;
            Contour kept = ring.Points() > 3 ? Simplified(ring) : ring;
            Contour& out = result.AppendContour();
            const std::vector<OutlinePoint>& points = kept.PointVector();
            // The corners are written in reverse, flipping each ring's turning sense. Grid corner
            // (gx, gy) maps to gx * cell plus the box minimum.
            for (auto p = points.rbegin(); p != points.rend(); ++p)
                out.AppendPointEvenIfSame(OutlinePoint(int32_t(p->x * cell + box.min.x), int32_t(p->y * cell + box.min.y)));
            }
    return result;
    }

void AppendPartContour(Contour& aDest, const ContourView& aArc, double aArcCost, double aAvailableCost)
    {
    const unsigned count = aArc.Points();
    if (count == 0)
        return;
    double total = 0;
    for (unsigned i = 1; i < count; i++)
        total += std::hypot(double(aArc.Point(i).x) - aArc.Point(i - 1).x, double(aArc.Point(i).y) - aArc.Point(i - 1).y);
    // A zero or negative arc cost takes the whole arc. The available cost is clamped, so the
    // fraction stays within 0 to 1.
    const double fraction = aArcCost > 0 ? std::clamp(aAvailableCost / aArcCost, 0.0, 1.0) : 1.0;
    double wanted = total * fraction;
    auto rounded = [](double aValue) { return int32_t(aValue < 0 ? aValue - 0.5 : aValue + 0.5); };
    // Each segment's start is appended before it is tested. For points (0,0), (10,0), (10,10),
    // cost 40 and 30 available: the length is 20 and wanted is 15. The first segment is passed
    // with 5 left, and the second ends the part at (10,5).
    for (unsigned i = 1; i < count; i++)
        {
        const OutlinePoint a = aArc.Point(i - 1);
        const OutlinePoint b = aArc.Point(i);
        const double length = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
        aDest.AppendPointEvenIfSame(OutlinePoint(a.x, a.y));
        // The last segment always ends the loop, so the code after it runs only for a one-point
        // arc, whose point is appended twice.
        if (wanted <= length || i + 1 == count)
            {
            const double t = length > 0 ? std::min(wanted / length, 1.0) : 0;
            aDest.AppendPointEvenIfSame(OutlinePoint(rounded(a.x + (double(b.x) - a.x) * t), rounded(a.y + (double(b.y) - a.y) * t)));
            return;
            }
        wanted -= length;
        }
    aDest.AppendPointEvenIfSame(OutlinePoint(aArc.Point(0).x, aArc.Point(0).y));
    aDest.AppendPointEvenIfSame(OutlinePoint(aArc.Point(0).x, aArc.Point(0).y));
    }

} // namespace HalvorineCore::Router
