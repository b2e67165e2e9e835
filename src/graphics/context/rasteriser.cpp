// The anti-aliased scan-line rasteriser.
//
// Units: coordinates are 64ths of a pixel; a cell is one pixel. For each cell the fill keeps cover,
// the signed vertical extent (in 64ths) of the edge pieces inside it, and area, the sum over those
// pieces of their vertical extent times the sum of their two horizontal fractions. A pixel's
// coverage out of 255 is then |cover of the row up to and including it * 128 - its area| / 32.
//
// Edges far outside the band or the box would cost one step per row or column they pass; they are
// skipped in one stride with the same floor divisions the steps would have made, so that what
// lands in the cells is exactly what the steps would have put there.

#include "graphics/context/rasteriser.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "geometry/path.h"
#include "geometry/spline.h"
#include "geometry/traverse.h"

namespace HalvorineCore {

namespace {

// Curves are split on fixed stacks. A quadratic's level never passes 16 for 32-bit points, and a
// cubic halved 40 times is below one unit; the limits only stop arcs that halving cannot shrink.
constexpr int KMaxQuadraticLevels = 32;
constexpr int KMaxCubicDepth = 40;

/** The floor of (a + b) / 2 without overflow. */
constexpr int32_t Half(int32_t a, int32_t b) noexcept
    {
    return (a >> 1) + (b >> 1) + (a & b & 1);
    }

/** Floor division with a non-negative remainder; divisor > 0. */
inline int64_t FloorDivide(int64_t numerator, int64_t divisor, int64_t& remainder) noexcept
    {
    // Almost every edge is short enough for the much faster 32-bit division, which gives the same.
    if (numerator == int32_t(numerator) && divisor <= INT32_MAX)
        {
        int32_t quotient = int32_t(numerator) / int32_t(divisor);
        int32_t rest = int32_t(numerator) % int32_t(divisor);
        if (rest < 0)
            {
            quotient--;
            rest += int32_t(divisor);
            }
        remainder = rest;
        return quotient;
        }
    int64_t quotient = numerator / divisor;
    remainder = numerator % divisor;
    if (remainder < 0)
        {
        quotient--;
        remainder += divisor;
        }
    return quotient;
    }

inline int64_t Abs64(int64_t value) noexcept { return value < 0 ? -value : value; }

/** Coverage out of 255 from a doubled area in 64ths squared (cover * 128 - area). */
inline int32_t Coverage(int64_t doubledArea) noexcept
    {
    const int64_t coverage = Abs64(doubledArea >> 5);
    return coverage > 255 ? 255 : int32_t(coverage);
    }

} // namespace

/**
The steps of a line across rows (or columns): numerator / divisor per step, as a whole lift plus one
whenever the accumulated remainders carry. mod stays in [-divisor, 0).
*/
struct TAntiAliasRender::TStepper
    {
    TStepper(int64_t numerator, int64_t divisor, int64_t startRemainder) noexcept: m_divisor(divisor)
        {
        m_lift = FloorDivide(numerator, divisor, m_rem);
        m_mod = startRemainder - divisor;
        }

    int64_t Step() noexcept
        {
        int64_t delta = m_lift;
        m_mod += m_rem;
        if (m_mod >= 0)
            {
            m_mod -= m_divisor;
            delta++;
            }
        return delta;
        }

    /** The sum of the next count steps, taken at once. */
    int64_t Skip(int64_t count) noexcept
        {
        const int64_t accumulated = m_mod + m_divisor + count * m_rem;
        m_mod = accumulated % m_divisor - m_divisor;
        return count * m_lift + accumulated / m_divisor;
        }

    int64_t m_divisor;
    int64_t m_lift;
    int64_t m_rem;
    int64_t m_mod;
    };

TAntiAliasRender::TAntiAliasRender(uint8_t* pool, size_t poolSize) noexcept
    {
    // Cells are words: start at a word boundary.
    const size_t misalignment = reinterpret_cast<uintptr_t>(pool) & 3;
    if (misalignment)
        {
        const size_t skip = 4 - misalignment;
        pool += skip;
        poolSize = poolSize > skip ? poolSize - skip : 0;
        }
    poolSize = std::min<size_t>(poolSize, size_t(INT32_MAX));
    m_pool = pool;
    m_grid = reinterpret_cast<TGridEntry*>(pool);
    m_cellCapacity = int32_t(poolSize / sizeof(TCell));
    // The grid's entries, then one bit for each: 8 bytes and an eighth, and a word of rounding.
    m_gridCapacity = int32_t((poolSize > 4 ? poolSize - 4 : 0) * 8 / 65);
    m_gridUsed = reinterpret_cast<uint32_t*>(pool + size_t(m_gridCapacity) * sizeof(TGridEntry));
    m_bandSize = std::max(m_cellCapacity / 8, 1);
    Reset();
    }

void TAntiAliasRender::Reset() noexcept
    {
    m_cellCount = 0;
    m_boxLeft = m_boxRight = m_boxWidth = 0;
    m_bandTop = m_bandBottom = 0;
    m_boxBottom64 = 0;
    m_cover = m_area = 0;
    m_spanCount = 0;
    m_spanRow = -1;
    m_invalid = true;
    m_listMode = true;
    m_overflow = false;
    m_counting = false;
    m_countOnOverflow = false;
    m_bandSize = std::max(m_cellCapacity / 8, 1);
    }

void TAntiAliasRender::Render(const MPath& path, MRaster& raster)
    {
    Reset();
    m_path = &path;
    m_raster = &raster;
    ConvertGlyph();
    m_path = nullptr;
    m_raster = nullptr;
    }

void TAntiAliasRender::ComputeCbox() noexcept
    {
    const Rect box = m_path->CBox();
    // One pixel of margin on every side; 64-bit so that extreme coordinates cannot wrap.
    m_boxLeft = int32_t((int64_t(box.min.x) - 64) >> 6);
    m_bandTop = int32_t((int64_t(box.min.y) - 64) >> 6);
    m_boxRight = int32_t((int64_t(box.max.x) + 64) >> 6);
    m_bandBottom = int32_t((int64_t(box.max.y) + 64) >> 6);
    }

void TAntiAliasRender::ConvertGlyph()
    {
    ComputeCbox();
    const Rect clip = m_raster->Clip();
    if (m_boxRight <= clip.min.x || m_boxLeft >= clip.max.x || m_bandBottom <= clip.min.y || m_bandTop >= clip.max.y)
        return;
    m_boxLeft = std::max(m_boxLeft, clip.min.x);
    m_boxRight = std::min(m_boxRight, clip.max.x);
    m_bandTop = std::max(m_bandTop, clip.min.y);
    m_bandBottom = std::min(m_bandBottom, clip.max.y);
    // A path without points has a crossed box.
    if (m_boxLeft >= m_boxRight || m_bandTop >= m_bandBottom)
        return;

    m_boxWidth = m_boxRight - m_boxLeft + 1;
    m_boxBottom64 = int64_t(m_bandBottom) * 64;
    const int32_t boxTop = m_bandTop;
    const int32_t boxBottom = m_bandBottom;
    const int64_t bandCount = std::clamp<int64_t>((int64_t(boxBottom) - boxTop) / m_bandSize, 1, KMaxBands);

    int32_t top = boxTop;
    for (int64_t band = 0; band < bandCount; band++)
        {
        const int32_t bottom = band == bandCount - 1 || int64_t(top) + m_bandSize > boxBottom ? boxBottom : top + m_bandSize;
        // Halving a band of at most 2^27 rows cannot nest deeper than the stack.
        int depth = 1;
        m_bandStack[0] = TBand { top, bottom, false };
        while (depth > 0)
            {
            const TBand current = m_bandStack[depth - 1];
            m_bandTop = current.top;
            m_bandBottom = current.bottom;
            m_countOnOverflow = !current.counted;
            if (RenderBand())
                {
                if (m_cellCount)
                    {
                    if (m_listMode)
                        SortAndSweep();
                    else
                        GraySweepIfNoSortNeeded();
                    }
                depth--;
                continue;
                }
            if (current.bottom - current.top <= 1 || depth == KBandStackSize)
                throw int(KPoolOverflow);
            // Halving blindly would walk the whole path again for every half that still
            // overflows; one walk that counts the cells of each row cuts bands that fit.
            if (!current.counted && SplitCountedBand(depth))
                continue;
            // The upper half is filled first, so rows still reach the raster in order.
            const int32_t middle = current.top + (current.bottom - current.top) / 2;
            m_bandStack[depth - 1] = TBand { middle, current.bottom, current.counted };
            m_bandStack[depth++] = TBand { current.top, middle, current.counted };
            }
        top = bottom;
        }
    }

template<class P> unsigned TAntiAliasRender::SkipRun(const P* points, unsigned count) noexcept
    {
    // RenderLine only moves the pen for such lines; most of a long outline lies outside any one
    // band, and taking its runs here saves a call per point.
    const int32_t penRow = m_penY >> 6;
    const bool above = penRow < m_bandTop;
    if (!above && penRow < m_bandBottom)
        return 0;
    const auto beyond = [this, above](const P& point) { return above ? (point.y >> 6) < m_bandTop : (point.y >> 6) >= m_bandBottom; };
    unsigned taken = 0;
    while (taken < count)
        {
        const P& point = points[taken];
        if constexpr (requires { point.type; })
            if (point.type != PointType::KOnCurve)
                {
                // A cubic arc with all its points there is drawn as its chord, which only moves the
                // pen too; one that closes the contour back to its start is left to the walk.
                if (point.type != PointType::KCubicControl || count - taken < 3 || !beyond(point) || !beyond(points[taken + 1]) ||
                    !beyond(points[taken + 2]))
                    break;
                taken += 3;
                continue;
                }
        if (!beyond(point))
            break;
        taken++;
        }
    if (taken)
        {
        m_penX = points[taken - 1].x;
        m_penY = points[taken - 1].y;
        m_penRowTop = m_penY & ~63;
        }
    return taken;
    }

bool TAntiAliasRender::SplitCountedBand(int& depth) noexcept
    {
    const TBand band = m_bandStack[depth - 1];
    const int64_t rows = int64_t(band.bottom) - band.top;
    // The walk that overflowed has usually counted the rest of the band already.
    if (!m_counting)
        {
        // One count per row where the cells would be.
        if (rows > int64_t(m_cellCapacity) * int64_t(sizeof(TCell) / sizeof(int32_t)))
            return false;
        m_bandTop = band.top;
        m_bandBottom = band.bottom;
        RenderBand(true);
        }
    const int32_t* counts = reinterpret_cast<const int32_t*>(m_pool);

    // From the top down, each band as many rows as fit the cell list or the grid. With no room
    // left on the stack, the rest stays one band, halved if it does not fit.
    const int room = KBandStackSize - depth + 1;
    TBand bands[KBandStackSize];
    int found = 0;
    int32_t start = band.top;
    int64_t cells = 0;
    for (int32_t row = band.top; row < band.bottom && found < room - 1; row++)
        {
        const int32_t count = counts[row - band.top];
        const bool fits = cells + count <= m_cellCapacity || (int64_t(row) + 1 - start) * m_boxWidth <= m_gridCapacity;
        if (!fits && row > start)
            {
            bands[found++] = TBand { start, row, true };
            start = row;
            cells = 0;
            }
        cells += count;
        }
    if (found == 0)
        return false;
    bands[found++] = TBand { start, band.bottom, true };
    depth--;
    for (int i = found; i-- > 0;)
        m_bandStack[depth++] = bands[i];
    return true;
    }

bool TAntiAliasRender::RenderBand(bool counting) noexcept
    {
    m_cellCount = 0;
    m_invalid = true;
    m_overflow = false;
    m_counting = counting;
    m_cover = m_area = 0;
    const int64_t gridCells = int64_t(m_bandBottom - m_bandTop) * m_boxWidth;
    m_listMode = counting || gridCells > m_gridCapacity;
    if (counting)
        std::memset(m_pool, 0, size_t(m_bandBottom - m_bandTop) * sizeof(int32_t));
    else if (!m_listMode)
        {
        m_cellCount = int32_t(gridCells);
        std::memset(m_gridUsed, 0, size_t((gridCells + 31) / 32) * sizeof(uint32_t));
        }

    const MPath& path = *m_path;
    const unsigned contours = path.Contours();
    for (unsigned i = 0; i < contours && !m_overflow; i++)
        {
        const ContourView contour = path.ContourByIndex(i);
        m_contourStarted = false;
        if (contour.HasOutlinePoints())
            Traverse(*this, contour.OutlinePointData(), contour.Points(), contour.Closed());
        else
            Traverse(*this, contour.PointData(), contour.Points(), contour.Closed());
        // A fill covers areas: a contour that does not end where it began (an open one, or a walk
        // cut short by a damaged curve) is closed back to its start, or the cover it leaves
        // unbalanced would run on to the right edge of the fill.
        if (m_contourStarted && (m_penX != m_contourStart.x || m_penY != m_contourStart.y))
            LineTo(m_contourStart);
        }
    if (!m_overflow && !m_invalid && (m_cover | m_area))
        RecordCell();
    // A walk that turned to counting kept no cells.
    return !m_overflow && m_counting == counting;
    }

bool TAntiAliasRender::CountKeptCells() noexcept
    {
    const int64_t rows = int64_t(m_bandBottom) - m_bandTop;
    if (rows > KMaxOrderedRows || rows > int64_t(m_cellCapacity) * int64_t(sizeof(TCell) / sizeof(int32_t)))
        return false;
    int32_t counts[KMaxOrderedRows];
    std::fill(counts, counts + rows, 0);
    const TCell* cells = reinterpret_cast<const TCell*>(m_pool);
    for (int32_t i = 0; i < m_cellCount; i++)
        counts[cells[i].y]++;
    std::memcpy(m_pool, counts, size_t(rows) * sizeof(int32_t));
    m_counting = true;
    return true;
    }

int TAntiAliasRender::RecordCell() noexcept
    {
    const int32_t x = m_column - m_boxLeft;
    const int32_t y = m_row - m_bandTop;
    if (m_listMode)
        {
        if (m_counting)
            {
            reinterpret_cast<int32_t*>(m_pool)[y]++;
            return 0;
            }
        if (m_cellCount >= m_cellCapacity)
            {
            // The band will be cut to fit: the rest of the walk counts the cells of each row for it.
            if (!m_countOnOverflow || !CountKeptCells())
                {
                m_overflow = true;
                return KPoolOverflow;
                }
            reinterpret_cast<int32_t*>(m_pool)[y]++;
            return 0;
            }
        reinterpret_cast<TCell*>(m_pool)[m_cellCount++] = TCell { x, y, int32_t(m_cover), int32_t(m_area) };
        return 0;
        }
    const int64_t index = int64_t(y) * m_boxWidth + x + 1;
    uint32_t& used = m_gridUsed[index >> 5];
    const uint32_t bit = uint32_t(1) << (index & 31);
    TGridEntry& entry = m_grid[index];
    if (used & bit)
        {
        entry.cover = int32_t(uint32_t(entry.cover) + m_cover);
        entry.area = int32_t(uint32_t(entry.area) + m_area);
        }
    else
        {
        used |= bit;
        entry = TGridEntry { int32_t(m_cover), int32_t(m_area) };
        }
    return 0;
    }

inline int TAntiAliasRender::SetCell(int32_t column, int32_t row) noexcept
    {
    // Everything left of the box only carries cover into its row, from one column.
    if (column < m_boxLeft)
        column = m_boxLeft - 1;
    if (column != m_column || row != m_row)
        {
        if (!m_invalid && (m_cover | m_area))
            {
            const int code = RecordCell();
            if (code)
                return code;
            }
        m_cover = m_area = 0;
        m_column = column;
        m_row = row;
        }
    else if (m_invalid)
        m_cover = m_area = 0;
    m_invalid = row < m_bandTop || row >= m_bandBottom || column >= m_boxRight;
    return 0;
    }

int TAntiAliasRender::MoveTo(const Point& point) noexcept
    {
    if (m_overflow)
        return KPoolOverflow;
    if (!m_invalid && (m_cover | m_area))
        {
        const int code = RecordCell();
        if (code)
            return code;
        }
    m_contourStart = point;
    m_contourStarted = true;
    m_column = std::max(point.x >> 6, m_boxLeft - 1);
    m_row = point.y >> 6;
    m_penRowTop = point.y & ~63;
    m_cover = m_area = 0;
    m_invalid = false;
    const int code = SetCell(m_column, m_row);
    if (code)
        return code;
    m_penX = point.x;
    m_penY = point.y;
    return 0;
    }

int TAntiAliasRender::LineTo(const Point& point) noexcept
    {
    if (m_overflow)
        return KPoolOverflow;
    return RenderLine(point.x, point.y);
    }

int TAntiAliasRender::RenderScanLine(int32_t row, int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept
    {
    int32_t ex1 = x1 >> 6;
    const int32_t ex2 = x2 >> 6;
    // A piece with no height, or on a row outside the band, only moves the current cell.
    if (y1 == y2 || row < m_bandTop || row >= m_bandBottom)
        return SetCell(ex2, row);

    const int32_t fx1 = x1 & 63;
    const int32_t fx2 = x2 & 63;
    const int32_t height = y2 - y1;
    if (ex1 == ex2)
        {
        m_area += (fx1 + fx2) * height;
        m_cover += height;
        return 0;
        }

    int64_t dx = int64_t(x2) - x1;
    int32_t p;
    int32_t first;
    int32_t step;
    if (dx > 0)
        {
        p = (64 - fx1) * height;
        first = 64;
        step = 1;
        }
    else
        {
        p = fx1 * height;
        first = 0;
        step = -1;
        dx = -dx;
        }
    int64_t remainder;
    int32_t delta = int32_t(FloorDivide(p, dx, remainder));
    m_area += (fx1 + first) * delta;
    m_cover += delta;
    ex1 += step;
    int code = SetCell(ex1, row);
    if (code)
        return code;
    y1 += delta;

    if (ex1 != ex2)
        {
        TStepper stepper(int64_t(64) * height, dx, remainder);
        while (ex1 != ex2)
            {
            // Runs of columns outside the box: right of it nothing is kept; left of it everything
            // lands in the one column before the box.
            int32_t target = ex1;
            if (step > 0)
                {
                if (ex1 >= m_boxRight)
                    return SetCell(ex2, row);
                if (ex1 < m_boxLeft - 1)
                    target = std::min(m_boxLeft - 1, ex2);
                }
            else if (ex1 >= m_boxRight)
                target = std::max(m_boxRight - 1, ex2);
            else if (ex1 < m_boxLeft)
                target = ex2;
            if (target != ex1)
                {
                const int32_t sum = int32_t(stepper.Skip(std::abs(int64_t(target) - ex1)));
                m_area += 64 * sum;
                m_cover += sum;
                y1 += sum;
                ex1 = target;
                code = SetCell(ex1, row);
                if (code)
                    return code;
                continue;
                }

            delta = int32_t(stepper.Step());
            m_area += 64 * delta;
            m_cover += delta;
            y1 += delta;
            ex1 += step;
            code = SetCell(ex1, row);
            if (code)
                return code;
            }
        }

    delta = y2 - y1;
    m_area += (fx2 + 64 - first) * delta;
    m_cover += delta;
    return 0;
    }

int TAntiAliasRender::RenderLine(int32_t x2, int32_t y2) noexcept
    {
    const int32_t x1 = m_penX;
    const int32_t y1 = m_penY;
    int64_t dx = int64_t(x2) - x1;
    int64_t dy = int64_t(y2) - y1;
    if (dx == 0 && dy == 0)
        return 0;

    int32_t row1 = m_penRowTop >> 6;
    const int32_t row2 = y2 >> 6;
    if ((row1 >= m_bandBottom && row2 >= m_bandBottom) || (row1 < m_bandTop && row2 < m_bandTop))
        {
        m_penX = x2;
        m_penY = y2;
        m_penRowTop = y2 & ~63;
        return 0;
        }

    const int32_t fy1 = y1 - m_penRowTop;
    const int32_t fy2 = y2 & 63;
    int code;
    if (row1 == row2)
        {
        // Most edges of a detailed outline stay in one cell: RenderScanLine's first case, here.
        if ((x1 >> 6) == (x2 >> 6) && fy1 != fy2)
            {
            m_area += ((x1 & 63) + (x2 & 63)) * (fy2 - fy1);
            m_cover += fy2 - fy1;
            m_penX = x2;
            m_penY = y2;
            return 0;
            }
        code = RenderScanLine(row1, x1, fy1, x2, fy2);
        if (code)
            return code;
        m_penX = x2;
        m_penY = y2;
        m_penRowTop = y2 & ~63;
        return 0;
        }

    int64_t p;
    int32_t first;
    int32_t step;
    if (dy >= 0)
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
    int64_t remainder;
    // x stays between x1 and x2, so it fits in 32 bits.
    int32_t x = int32_t(x1 + FloorDivide(p, dy, remainder));
    code = RenderScanLine(row1, x1, fy1, x, first);
    if (code)
        return code;
    row1 += step;
    code = SetCell(x >> 6, row1);
    if (code)
        return code;

    if (row1 != row2)
        {
        TStepper stepper(64 * dx, dy, remainder);
        while (row1 != row2)
            {
            // Rows before the band are passed in one stride; after it, the rest of the line.
            int32_t target = row1;
            if (step > 0)
                {
                if (row1 < m_bandTop)
                    target = std::min(m_bandTop, row2);
                else if (row1 >= m_bandBottom)
                    target = row2;
                }
            else if (row1 >= m_bandBottom)
                target = std::max(m_bandBottom - 1, row2);
            else if (row1 < m_bandTop)
                target = row2;
            if (target != row1)
                {
                x = int32_t(x + stepper.Skip(std::abs(int64_t(target) - row1)));
                row1 = target;
                code = SetCell(x >> 6, row1);
                if (code)
                    return code;
                continue;
                }

            const int32_t next = int32_t(x + stepper.Step());
            code = RenderScanLine(row1, x, 64 - first, next, first);
            if (code)
                return code;
            x = next;
            row1 += step;
            code = SetCell(x >> 6, row1);
            if (code)
                return code;
            }
        }

    code = RenderScanLine(row1, x, 64 - first, x2, fy2);
    if (code)
        return code;
    m_penX = x2;
    m_penY = y2;
    m_penRowTop = y2 & ~63;
    return 0;
    }

bool TAntiAliasRender::OutsideBand(int32_t minY, int32_t maxY, int32_t minX) const noexcept
    {
    // Every cell of such an arc, and of its chord, is one that the band does not keep, and the
    // chord ends where the arc does: drawing the chord gives the same cells with less work.
    return (minY >> 6) >= m_bandBottom || (maxY >> 6) < m_bandTop || (minX >> 6) >= m_boxRight;
    }

int TAntiAliasRender::QuadraticTo(const Point& control, const Point& to) noexcept
    {
    if (m_overflow)
        return KPoolOverflow;
    // d estimates four times the distance of the curve's middle from its chord's middle.
    const int64_t dx = Abs64(int64_t(to.x) + m_penX - 2 * int64_t(control.x));
    const int64_t dy = Abs64(int64_t(to.y) + m_penY - 2 * int64_t(control.y));
    const int64_t d = std::max(dx, dy) + ((std::min(dx, dy) * 107 + 255) >> 8);
    if (d <= 32)
        return RenderLine(to.x, to.y);
    // Each halving quarters the distance: one level more for every factor of four in d.
    int level = 1;
    if (d >= 64)
        {
        int64_t t = d >> 5;
        for (;;)
            {
            level++;
            if (t <= 7)
                break;
            t >>= 2;
            }
        }
    if (level == 1)
        return RenderLine(to.x, to.y);

    // Arcs are (end, control, start); halving puts the half nearer the pen on top.
    Point arcs[2 * KMaxQuadraticLevels + 1];
    int levels[KMaxQuadraticLevels];
    arcs[0] = to;
    arcs[1] = control;
    arcs[2] = Point(m_penX, m_penY);
    levels[0] = level;
    int top = 0;
    while (top >= 0)
        {
        Point* arc = arcs + 2 * top;
        const int arcLevel = levels[top];
        if (arcLevel > 1 && top + 1 < KMaxQuadraticLevels)
            {
            const int32_t minY = std::min({ arc[0].y, arc[1].y, arc[2].y });
            const int32_t maxY = std::max({ arc[0].y, arc[1].y, arc[2].y });
            const int32_t minX = std::min({ arc[0].x, arc[1].x, arc[2].x });
            if (minY < m_boxBottom64 && maxY >= 0 && !OutsideBand(minY, maxY, minX))
                {
                arc[4] = arc[2];
                arc[3] = Point(Half(arc[1].x, arc[2].x), Half(arc[1].y, arc[2].y));
                arc[1] = Point(Half(arc[0].x, arc[1].x), Half(arc[0].y, arc[1].y));
                arc[2] = Point(Half(arc[1].x, arc[3].x), Half(arc[1].y, arc[3].y));
                levels[top] = levels[top + 1] = arcLevel - 1;
                top++;
                continue;
                }
            }
        const int code = RenderLine(arc[0].x, arc[0].y);
        if (code)
            return code;
        top--;
        }
    return 0;
    }

int TAntiAliasRender::CubicTo(const Point& control1, const Point& control2, const Point& to) noexcept
    {
    if (m_overflow)
        return KPoolOverflow;
    // Arcs are P0 = end, P1, P2, P3 = start; halving puts the half nearer the pen on top.
    Point arcs[3 * KMaxCubicDepth + 4];
    arcs[0] = to;
    arcs[1] = control2;
    arcs[2] = control1;
    arcs[3] = Point(m_penX, m_penY);
    Point* arc = arcs;
    for (;;)
        {
        bool split = false;
        const int32_t minY = std::min({ arc[0].y, arc[1].y, arc[2].y, arc[3].y });
        const int32_t maxY = std::max({ arc[0].y, arc[1].y, arc[2].y, arc[3].y });
        const int32_t minX = std::min({ arc[0].x, arc[1].x, arc[2].x, arc[3].x });
        if (minY < m_boxBottom64 && maxY >= 0 && !OutsideBand(minY, maxY, minX) && arc + 3 < arcs + 3 * KMaxCubicDepth)
            {
            const int64_t dx = int64_t(arc[3].x) - arc[0].x;
            const int64_t dy = int64_t(arc[3].y) - arc[0].y;
            const int64_t ax = Abs64(dx);
            const int64_t ay = Abs64(dy);
            // L estimates the chord's length times 256.
            const int64_t length = ax > ay ? 236 * ax + 97 * ay : 97 * ax + 236 * ay;
            if (length > 0x7FFFFF)
                split = true;
            else if (length == 0)
                // A loop back to its start has no chord to measure the controls against.
                split = arc[1] != arc[0] || arc[2] != arc[0];
            else
                {
                // Products below stay within 2^50: the chord is short and the points are 33-bit apart at most.
                // A control may lie a sixth of a pixel (10.5 64ths) off the chord: 42 would be a sixth
                // in 256ths, four times too loose here, and round joins and caps came out faceted.
                const int64_t limit = (42 * (length >> 8)) >> 2;
                const int64_t dx1 = int64_t(arc[1].x) - arc[0].x;
                const int64_t dy1 = int64_t(arc[1].y) - arc[0].y;
                const int64_t dx2 = int64_t(arc[2].x) - arc[0].x;
                const int64_t dy2 = int64_t(arc[2].y) - arc[0].y;
                const int64_t dx31 = int64_t(arc[3].x) - arc[1].x;
                const int64_t dy31 = int64_t(arc[3].y) - arc[1].y;
                const int64_t dx32 = int64_t(arc[3].x) - arc[2].x;
                const int64_t dy32 = int64_t(arc[3].y) - arc[2].y;
                split = Abs64(dx1 * dy - dx * dy1) > limit || Abs64(dx2 * dy - dx * dy2) > limit
                    || dx1 * dx + dy1 * dy < 0 || dx2 * dx + dy2 * dy < 0
                    || dx31 * dx + dy31 * dy < 0 || dx32 * dx + dy32 * dy < 0;
                }
            }
        if (split)
            {
            Spline::SplitCubic(arc);
            arc += 3;
            continue;
            }
        const int code = RenderLine(arc[0].x, arc[0].y);
        if (code)
            return code;
        if (arc == arcs)
            return 0;
        arc -= 3;
        }
    }

void TAntiAliasRender::QuickSort(TCell* cells, int count) noexcept
    {
    // The sweep sums cells of equal row and column, so their order among themselves is free.
    // Cells come edge by edge; a band has few rows, so they are dealt out to their rows in place
    // first (American flag sort), then each row is put in column order.
    if (count < 2)
        return;
    int32_t top = cells[0].y;
    int32_t bottom = cells[0].y;
    for (int i = 1; i < count; i++)
        {
        top = std::min(top, cells[i].y);
        bottom = std::max(bottom, cells[i].y);
        }
    const auto byColumn = [](const TCell& a, const TCell& b) { return a.x < b.x; };
    constexpr int KMaxRows = 1024;
    if (int64_t(bottom) - top >= KMaxRows)
        {
        // Row and column as one key: columns start at -1.
        std::sort(cells, cells + count, [](const TCell& a, const TCell& b)
            {
            return (uint64_t(uint32_t(a.y)) << 32 | uint32_t(a.x + 1)) < (uint64_t(uint32_t(b.y)) << 32 | uint32_t(b.x + 1));
            });
        return;
        }
    const int rows = bottom - top + 1;
    int next[KMaxRows + 1];
    int end[KMaxRows];
    std::fill(end, end + rows, 0);
    for (int i = 0; i < count; i++)
        end[cells[i].y - top]++;
    next[0] = 0;
    for (int r = 0; r < rows; r++)
        {
        next[r + 1] = next[r] + end[r];
        end[r] = next[r + 1];
        }
    // Each cell out of place starts a cycle: carried to the next free place of its row, it
    // displaces the cell to carry on, until one belongs where the cycle began.
    for (int r = 0; r < rows; r++)
        while (next[r] < end[r])
            {
            TCell carried = cells[next[r]];
            int to = carried.y - top;
            while (to != r)
                {
                std::swap(carried, cells[next[to]++]);
                to = carried.y - top;
                }
            cells[next[r]++] = carried;
            }
    for (int r = 0, first = 0; r < rows; first = end[r++])
        {
        TCell* const row = cells + first;
        const int length = end[r] - first;
        if (length > 16)
            {
            std::sort(row, row + length, byColumn);
            continue;
            }
        for (int i = 1; i < length; i++)
            {
            const TCell cell = row[i];
            int j = i;
            for (; j > 0 && row[j - 1].x > cell.x; j--)
                row[j] = row[j - 1];
            row[j] = cell;
            }
        }
    }

inline void TAntiAliasRender::EmitSpan(int32_t x, int32_t y, int32_t length, int32_t coverage) noexcept
    {
    if (m_spanCount)
        {
        TRasterSpan& last = m_spans[m_spanCount - 1];
        if (m_spanRow == y && last.x + last.length == x && last.coverage == coverage)
            {
            last.length += length;
            return;
            }
        if (m_spanCount == KMaxSpans || m_spanRow != y)
            FlushSpans();
        }
    m_spans[m_spanCount++] = TRasterSpan { x, length, coverage };
    m_spanRow = y;
    }

void TAntiAliasRender::FlushSpans() noexcept
    {
    if (m_spanCount)
        {
        m_raster->DrawSpan(m_spanRow, m_spanCount, m_spans);
        m_spanCount = 0;
        }
    }

inline void TAntiAliasRender::SweepCell(int32_t x, int32_t y, int64_t cover, int32_t area, int32_t nextX) noexcept
    {
    const int32_t row = m_bandTop + y;
    const int64_t doubledArea = cover * 128 - area;
    // A pixel crossed by edges has a span of its own, none when its coverage rounds to 0; the run
    // after it starts beyond it in either case.
    if (area != 0 && x >= 0)
        {
        if (doubledArea < 0 || doubledArea > 31)
            EmitSpan(m_boxLeft + x, row, 1, Coverage(doubledArea));
        x++;
        }
    if (cover == 0)
        return;
    const int32_t start = std::max(x, 0);
    const int32_t end = nextX >= 0 ? nextX : m_boxRight - m_boxLeft;
    if (start < end)
        EmitSpan(m_boxLeft + start, row, end - start, Coverage(cover * 128));
    }

void TAntiAliasRender::SortAndSweep() noexcept
    {
    // Usually the cells are not moved at all: an order of their indexes is dealt out to the rows
    // on the stack and sorted by column within each row, and the sweep follows it. Moving the
    // cells themselves would chain every move on the one before; reading them through the order
    // does not.
    const TCell* cells = reinterpret_cast<const TCell*>(m_pool);
    const int32_t count = m_cellCount;
    const int64_t rows = int64_t(m_bandBottom) - m_bandTop;
    if (count > KMaxOrderedCells || rows > KMaxOrderedRows)
        {
        QuickSort(reinterpret_cast<TCell*>(m_pool), count);
        GraySweep(nullptr);
        return;
        }
    uint16_t order[KMaxOrderedCells];
    int32_t start[KMaxOrderedRows + 1];
    std::fill(start, start + rows + 1, 0);
    for (int32_t i = 0; i < count; i++)
        start[cells[i].y + 1]++;
    for (int64_t r = 0; r < rows; r++)
        start[r + 1] += start[r];
    for (int32_t i = 0; i < count; i++)
        order[start[cells[i].y]++] = uint16_t(i);
    // start[r] is now the end of row r.
    const auto byColumn = [cells](uint16_t a, uint16_t b) { return cells[a].x < cells[b].x; };
    for (int64_t r = 0, first = 0; r < rows; first = start[r++])
        {
        uint16_t* const row = order + first;
        const int32_t length = int32_t(start[r] - first);
        if (length > 16)
            {
            std::sort(row, row + length, byColumn);
            continue;
            }
        for (int32_t i = 1; i < length; i++)
            {
            const uint16_t index = row[i];
            const int32_t x = cells[index].x;
            int32_t j = i;
            for (; j > 0 && cells[row[j - 1]].x > x; j--)
                row[j] = row[j - 1];
            row[j] = index;
            }
        }
    GraySweep(order);
    }

void TAntiAliasRender::GraySweep(const uint16_t* order) noexcept
    {
    const TCell* cells = reinterpret_cast<const TCell*>(m_pool);
    const int32_t count = m_cellCount;
    const auto at = [cells, order](int32_t i) -> const TCell& { return cells[order ? order[i] : i]; };
    int32_t i = 0;
    while (i < count)
        {
        const int32_t y = at(i).y;
        int64_t cover = 0;
        while (i < count && at(i).y == y)
            {
            const int32_t x = at(i).x;
            uint32_t cellCover = uint32_t(at(i).cover);
            uint32_t cellArea = uint32_t(at(i).area);
            for (i++; i < count && at(i).y == y && at(i).x == x; i++)
                {
                cellCover += uint32_t(at(i).cover);
                cellArea += uint32_t(at(i).area);
                }
            cover += int32_t(cellCover);
            const int32_t nextX = i < count && at(i).y == y ? at(i).x : -1;
            SweepCell(x, y, cover, int32_t(cellArea), nextX);
            }
        }
    FlushSpans();
    }

int64_t TAntiAliasRender::NextUsedEntry(int64_t from, int64_t end) const noexcept
    {
    if (from >= end)
        return end;
    int64_t word = from >> 5;
    const int64_t lastWord = (end - 1) >> 5;
    uint32_t bits = m_gridUsed[word] & (~uint32_t(0) << (from & 31));
    while (!bits)
        {
        if (++word > lastWord)
            return end;
        bits = m_gridUsed[word];
        }
    return std::min(end, (word << 5) + std::countr_zero(bits));
    }

void TAntiAliasRender::GraySweepIfNoSortNeeded() noexcept
    {
    // Only entries with their bit set hold sums; a stroke's rows are mostly empty, and the bits
    // pass over 32 empty entries at a time.
    const int32_t width = m_boxWidth;
    const int32_t rows = m_cellCount / width;
    for (int32_t y = 0; y < rows; y++)
        {
        const int64_t rowStart = int64_t(y) * width;
        const int64_t rowEnd = rowStart + width;
        const TGridEntry* entries = m_grid + rowStart;
        int64_t cover = 0;
        int32_t x = -1;   // relative column of the cell waiting for its successor; below -1 none
        int32_t pending = -1;
        for (int64_t index = NextUsedEntry(rowStart, rowEnd); index < rowEnd; index = NextUsedEntry(index + 1, rowEnd))
            {
            const int32_t i = int32_t(index - rowStart);
            if (!(entries[i].cover | entries[i].area))
                continue;
            if (pending >= 0)
                {
                cover += entries[pending].cover;
                SweepCell(x, y, cover, entries[pending].area, i - 1);
                }
            pending = i;
            x = i - 1;
            }
        if (pending >= 0)
            {
            cover += entries[pending].cover;
            SweepCell(x, y, cover, entries[pending].area, -1);
            }
        }
    FlushSpans();
    }

} // namespace HalvorineCore
