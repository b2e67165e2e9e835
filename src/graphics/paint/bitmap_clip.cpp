// Clipping a bitmap to a path: an 8-bit coverage bitmap is masked by the path's anti-aliased
// coverage, other types are cut to the path's box.
#include "graphics/paint/bitmap.h"

#include <algorithm>
#include <vector>

#include "geometry/path.h"
#include "geometry/traverse.h"

namespace HalvorineCore {

namespace {

/** The pixel of a coordinate in 64ths (rounding down). */
constexpr int64_t Pixel(int64_t v) noexcept { return v >> 6; }

/** Floor division with a non-negative remainder; d > 0. */
void FloorDivide(int64_t n, int64_t d, int64_t& quotient, int64_t& remainder) noexcept
    {
    quotient = n / d;
    remainder = n % d;
    if (remainder < 0)
        {
        quotient--;
        remainder += d;
        }
    }

/** a1 + (a2 - a1) * (at - b1) / (b2 - b1), rounded toward zero, without overflow; b1 != b2. */
int64_t Interpolate(int64_t a1, int64_t a2, int64_t b1, int64_t b2, int64_t at) noexcept
    {
    const __int128 product = __int128(a2 - a1) * (at - b1);
    return a1 + int64_t(product / (b2 - b1));
    }

/**
Anti-aliased coverage of a filled path over a rectangle of pixels, under the non-zero rule with
coverage saturating at full. Each cell of a row band gathers the cover (the signed vertical extent
of the edges inside it, in 64ths) and the area (the vertical extent times the sum of the two
horizontal fractions, so 128 * 64 for a full pixel); a pixel's coverage then follows from the
cover summed along its row up to it and its own area. A column left of the rectangle takes the
cover of everything further left.

Edges are clipped to the rectangle before they are walked, so their cost depends only on the
rectangle, whatever the coordinates.
*/
class CoverageMask
    {
    public:
    /** Flattens every contour of path, each closed as a filled area is. */
    CoverageMask(const MPath& path, const Rect& box): m_box(box)
        {
        Flattener flattener(m_lines, box);
        const unsigned contours = path.Contours();
        for (unsigned c = 0; c < contours; c++)
            {
            path.ContourByIndex(c).Traverse(flattener, nullptr);
            flattener.Close();
            }
        }

    /** Calls visit(x, y, coverage) for every pixel of the rectangle, rows from the top; coverage 0 to 255. */
    template<class F> void Sweep(F&& visit)
        {
        const int64_t columns = m_box.Width() + 1;
        const int64_t bandRows = std::max<int64_t>(1, KBandCells / columns);
        for (int64_t top = m_box.min.y; top < m_box.max.y; top += bandRows)
            {
            m_bandTop = top;
            m_bandBottom = std::min<int64_t>(top + bandRows, m_box.max.y);
            m_cells.assign(size_t((m_bandBottom - m_bandTop) * columns), Cell());
            for (size_t i = 0; i + 1 < m_lines.size(); i += 2)
                ClipLine(m_lines[i], m_lines[i + 1]);
            for (int64_t row = m_bandTop; row < m_bandBottom; row++)
                {
                const Cell* cell = m_cells.data() + (row - m_bandTop) * columns;
                int64_t cover = cell[0].cover;
                for (int64_t column = 1; column < columns; column++)
                    {
                    cover += cell[column].cover;
                    const int64_t v = (cover * 128 - cell[column].area) >> 5;
                    visit(int32_t(m_box.min.x + column - 1), int32_t(row), int(std::min<int64_t>(v < 0 ? -v : v, 255)));
                    }
                }
            }
        }

    private:
    struct Cell
        {
        int64_t cover = 0;
        int64_t area = 0;
        };

    struct Vertex
        {
        int64_t x;
        int64_t y;
        };

    /**
    Collects the path as pairs of line ends in 64ths, curves within a sixteenth of a pixel. A piece
    of a curve whose control points all lie beyond one side of the rectangle is taken as its chord:
    beyond the top, bottom or right it covers nothing inside, and beyond the left it adds to each
    row only the difference of its ends. So only the pieces near the rectangle are divided.
    */
    class Flattener
        {
        public:
        Flattener(std::vector<Vertex>& lines, const Rect& box):
            m_lines(lines),
            m_left(double(box.min.x) * 64),
            m_top(double(box.min.y) * 64),
            m_right(double(box.max.x) * 64),
            m_bottom(double(box.max.y) * 64)
            {
            }

        void MoveTo(const HalvorineCore::Point& point)
            {
            Close();
            m_start = m_last = Vertex { point.x, point.y };
            m_open = true;
            }
        void LineTo(const HalvorineCore::Point& point)
            {
            const Vertex next { point.x, point.y };
            Add(m_last, next);
            m_last = next;
            }
        void QuadraticTo(const HalvorineCore::Point& control, const HalvorineCore::Point& end)
            {
            Flatten(Piece<2> { { Current(), Point2<double>(control), Point2<double>(end) }, 0 });
            }
        void CubicTo(const HalvorineCore::Point& control1, const HalvorineCore::Point& control2, const HalvorineCore::Point& end)
            {
            Flatten(Piece<3> { { Current(), Point2<double>(control1), Point2<double>(control2), Point2<double>(end) }, 0 });
            }
        /** Ends the contour with a line back to its start, as a filled area is closed. */
        void Close()
            {
            if (m_open)
                Add(m_last, m_start);
            m_open = false;
            }

        private:
        static constexpr double KSquaredTolerance = 16;
        static constexpr int KMaxDepth = 32;

        template<int N> struct Piece
            {
            Point2<double> p[N + 1];
            int depth;
            };

        Point2<double> Current() const noexcept { return Point2<double>(double(m_last.x), double(m_last.y)); }

        template<int N> bool Outside(const Piece<N>& piece) const noexcept
            {
            bool left = true, right = true, above = true, below = true;
            for (const Point2<double>& q: piece.p)
                {
                left = left && q.x <= m_left;
                right = right && q.x >= m_right;
                above = above && q.y <= m_top;
                below = below && q.y >= m_bottom;
                }
            return left || right || above || below;
            }

        /** Whether every control point lies within the tolerance of the chord segment. */
        template<int N> static bool Flat(const Piece<N>& piece) noexcept
            {
            const Point2<double> start = piece.p[0];
            const Point2<double> chord = piece.p[N] - start;
            const double length = chord.x * chord.x + chord.y * chord.y;
            for (int i = 1; i < N; i++)
                {
                const Point2<double> w = piece.p[i] - start;
                if (length == 0)
                    {
                    if (w.x * w.x + w.y * w.y > KSquaredTolerance)
                        return false;
                    continue;
                    }
                // Scaled by the chord's squared length, to need no division.
                const double along = w.x * chord.x + w.y * chord.y;
                const double across = w.y * chord.x - w.x * chord.y;
                double distance = across * across;
                if (along < 0)
                    distance += along * along;
                else if (along > length)
                    distance += (along - length) * (along - length);
                if (distance > KSquaredTolerance * length)
                    return false;
                }
            return true;
            }

        template<int N> void Flatten(const Piece<N>& curve)
            {
            // Depth first, the first half on top, so that pieces come off in curve order.
            Piece<N> stack[KMaxDepth + 1];
            stack[0] = curve;
            int top = 0;
            while (top >= 0)
                {
                const Piece<N> piece = stack[top--];
                if (piece.depth == KMaxDepth || Outside(piece) || Flat(piece))
                    {
                    const Vertex end { SaturatedRound(piece.p[N].x), SaturatedRound(piece.p[N].y) };
                    Add(m_last, end);
                    m_last = end;
                    continue;
                    }
                // De Casteljau at 1/2.
                Point2<double> row[N + 1];
                for (int i = 0; i <= N; i++)
                    row[i] = piece.p[i];
                Piece<N> first;
                Piece<N> second;
                first.p[0] = row[0];
                second.p[N] = row[N];
                for (int level = 1; level <= N; level++)
                    {
                    for (int i = 0; i <= N - level; i++)
                        row[i] = Point2<double>((row[i].x + row[i + 1].x) * 0.5, (row[i].y + row[i + 1].y) * 0.5);
                    first.p[level] = row[0];
                    second.p[N - level] = row[N - level];
                    }
                first.depth = second.depth = piece.depth + 1;
                stack[++top] = second;
                stack[++top] = first;
                }
            }

        void Add(const Vertex& a, const Vertex& b)
            {
            // Horizontal edges, and edges above, below or right of the rectangle, cover nothing in it.
            if (a.y == b.y || std::max(a.y, b.y) <= m_top || std::min(a.y, b.y) >= m_bottom || std::min(a.x, b.x) >= m_right)
                return;
            m_lines.push_back(a);
            m_lines.push_back(b);
            }

        std::vector<Vertex>& m_lines;
        double m_left;
        double m_top;
        double m_right;
        double m_bottom;
        Vertex m_start {};
        Vertex m_last {};
        bool m_open = false;
        };

    void AddCell(int64_t column, int64_t row, int64_t cover, int64_t area)
        {
        if (row < m_bandTop || row >= m_bandBottom || column >= m_box.max.x)
            return;
        const int64_t index = std::max<int64_t>(column - m_box.min.x + 1, 0);
        Cell& cell = m_cells[size_t((row - m_bandTop) * (m_box.Width() + 1) + index)];
        cell.cover += cover;
        cell.area += area;
        }

    /** Clips the edge to the band's rows and splits it at the rectangle's left and right sides. */
    void ClipLine(Vertex a, Vertex b)
        {
        const int64_t top = m_bandTop * 64;
        const int64_t bottom = m_bandBottom * 64;
        if ((a.y <= top && b.y <= top) || (a.y >= bottom && b.y >= bottom))
            return;
        for (const int64_t edge: { top, bottom })
            {
            if ((a.y < edge) != (b.y < edge) && a.y != edge && b.y != edge)
                {
                const Vertex cut { Interpolate(a.x, b.x, a.y, b.y, edge), edge };
                if ((edge == top) == (a.y < edge))
                    a = cut;
                else
                    b = cut;
                }
            }

        const int64_t left = int64_t(m_box.min.x) * 64;
        const int64_t right = int64_t(m_box.max.x) * 64;
        Vertex pieces[4] = { a };
        unsigned count = 1;
        // The cuts in the order they are met from a to b.
        const int64_t first = a.x < b.x ? left : right;
        const int64_t second = a.x < b.x ? right : left;
        for (const int64_t edge: { first, second })
            if ((a.x < edge && edge < b.x) || (b.x < edge && edge < a.x))
                pieces[count++] = Vertex { edge, Interpolate(a.y, b.y, a.x, b.x, edge) };
        pieces[count++] = b;
        for (unsigned i = 0; i + 1 < count; i++)
            {
            const Vertex& p = pieces[i];
            const Vertex& q = pieces[i + 1];
            if (p.x >= right && q.x >= right)
                continue;       // right of the rectangle nothing is covered by it
            if (p.x <= left && q.x <= left)
                RenderLine(left - 64, p.y, left - 64, q.y);
            else
                RenderLine(p.x, p.y, q.x, q.y);
            }
        }

    void RenderLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2)
        {
        int64_t row1 = Pixel(y1);
        const int64_t row2 = Pixel(y2);
        const int64_t fy1 = y1 - row1 * 64;
        const int64_t fy2 = y2 - row2 * 64;
        if (row1 == row2)
            {
            RenderScanLine(row1, x1, fy1, x2, fy2);
            return;
            }
        const int64_t dx = x2 - x1;
        int64_t dy = y2 - y1;
        int64_t p;
        int64_t first;
        int64_t step;
        if (dy > 0)
            {
            p = (64 - fy1) * dx;
            first = 64;
            step = 1;
            }
        else
            {
            p = fy1 * dx;
            first = 0;
            step = -1;
            dy = -dy;
            }
        int64_t delta;
        int64_t mod;
        FloorDivide(p, dy, delta, mod);
        int64_t x = x1 + delta;
        RenderScanLine(row1, x1, fy1, x, first);
        row1 += step;
        if (row1 != row2)
            {
            int64_t lift;
            int64_t rem;
            FloorDivide(64 * dx, dy, lift, rem);
            mod -= dy;
            while (row1 != row2)
                {
                delta = lift;
                mod += rem;
                if (mod >= 0)
                    {
                    mod -= dy;
                    delta++;
                    }
                const int64_t next = x + delta;
                RenderScanLine(row1, x, 64 - first, next, first);
                x = next;
                row1 += step;
                }
            }
        RenderScanLine(row1, x, 64 - first, x2, fy2);
        }

    /** One row's piece of an edge: x in 64ths, y as fractions 0 to 64 of the row. */
    void RenderScanLine(int64_t row, int64_t x1, int64_t y1, int64_t x2, int64_t y2)
        {
        if (y1 == y2)
            return;
        int64_t column1 = Pixel(x1);
        const int64_t column2 = Pixel(x2);
        const int64_t fx1 = x1 - column1 * 64;
        const int64_t fx2 = x2 - column2 * 64;
        if (column1 == column2)
            {
            AddCell(column1, row, y2 - y1, (fx1 + fx2) * (y2 - y1));
            return;
            }
        const int64_t dy = y2 - y1;
        int64_t dx = x2 - x1;
        int64_t p;
        int64_t first;
        int64_t step;
        if (dx > 0)
            {
            p = (64 - fx1) * dy;
            first = 64;
            step = 1;
            }
        else
            {
            p = fx1 * dy;
            first = 0;
            step = -1;
            dx = -dx;
            }
        int64_t delta;
        int64_t mod;
        FloorDivide(p, dx, delta, mod);
        AddCell(column1, row, delta, (fx1 + first) * delta);
        y1 += delta;
        column1 += step;
        if (column1 != column2)
            {
            int64_t lift;
            int64_t rem;
            FloorDivide(64 * dy, dx, lift, rem);
            mod -= dx;
            while (column1 != column2)
                {
                delta = lift;
                mod += rem;
                if (mod >= 0)
                    {
                    mod -= dx;
                    delta++;
                    }
                AddCell(column1, row, delta, 64 * delta);
                y1 += delta;
                column1 += step;
                }
            }
        AddCell(column2, row, y2 - y1, (fx2 + 64 - first) * (y2 - y1));
        }

    // A band's cells take at most about a megabyte.
    static constexpr int64_t KBandCells = 0x10000;

    Rect m_box;
    std::vector<Vertex> m_lines;
    std::vector<Cell> m_cells;
    int64_t m_bandTop = 0;
    int64_t m_bandBottom = 0;
    };

} // namespace

Bitmap BitmapView::Clip(const MPath& aPath, Rect& aRect) const
    {
    const Rect cbox = aPath.CBox();
    if (m_type == K8BitMonoBitmap)
        {
        Rect inside = cbox;
        inside.Intersection(Rect(0, 0, int32_t(std::min<int64_t>(int64_t(m_width) * 64, INT32_MAX)),
                                 int32_t(std::min<int64_t>(int64_t(m_height) * 64, INT32_MAX))));
        if (inside.IsEmpty())
            {
            aRect = Rect();
            return Bitmap();
            }
        }

    // The control box widened outwards to whole pixels.
    Rect box(int32_t((int64_t(cbox.min.x) - 63) >> 6), int32_t((int64_t(cbox.min.y) - 63) >> 6),
             int32_t((int64_t(cbox.max.x) + 63) >> 6), int32_t((int64_t(cbox.max.y) + 63) >> 6));
    box.Intersection(Rect(0, 0, m_width, m_height));
    if (box.IsEmpty())
        {
        aRect = Rect();
        return Bitmap();
        }
    aRect = box;
    Bitmap result = Clip(box);
    if (m_type == K8BitMonoBitmap)
        {
        CoverageMask mask(aPath, box);
        uint8_t* data = result.Data();
        const int64_t rowBytes = result.RowBytes();
        mask.Sweep([&](int32_t x, int32_t y, int coverage)
            {
            if (coverage < 128)
                data[int64_t(y - box.min.y) * rowBytes + (x - box.min.x)] = 0;
            });
        }
    return result;
    }

} // namespace HalvorineCore
