// The anti-aliased scan-line rasteriser: paths in 64ths of a pixel become rows of coverage spans.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry/point.h"

namespace HalvorineCore {

class MPath;

/** A run of pixels on one row that share one coverage. */
struct TRasterSpan
    {
    int32_t x;          // the first pixel column
    int32_t length;     // pixels, at least 1
    int32_t coverage;   // 1 to 255; 255 is full
    };

/**
What receives the rasteriser's spans: a bitmap writer, a depth marker, an occupancy test. The
rasteriser keeps every span inside Clip(), so a raster does no clipping of its own.
*/
class MRaster
    {
    public:
    /** count spans (1 to 32), all on pixel row y, in increasing column order and not overlapping. */
    virtual void DrawSpan(int y, int count, const TRasterSpan* spans) = 0;
    /** The pixels that spans may touch: left and top inclusive, right and bottom exclusive. Asked once per fill. */
    virtual Rect Clip() const = 0;

    protected:
    // Rasters live on their owners' stacks and are never deleted through this interface.
    ~MRaster() = default;
    };

/**
Fills paths with the non-zero winding rule, coverage saturating at full, by accumulating for each
pixel cell the cover (the signed vertical extent of the edges in it) and the area they sweep.

It works in a pool of bytes lent to it for its whole life and allocates nothing. A fill whose cells
do not fit the pool is cut into horizontal bands; a band that overflows counts its cells row by row
and is cut into bands that fit (or, where it cannot count them, halved until it fits). A band of one
row that still overflows ends the fill by throwing KPoolOverflow (an int, not a Result), after the
rows above it have been drawn.

A fill takes about 20 KB of stack for sorting. One fill at a time: an instance belongs to one thread.
*/
class TAntiAliasRender
    {
    public:
    /** Thrown, as a plain int, when one pixel row needs more cells than the pool holds. */
    static constexpr int KPoolOverflow = 0x47520003;

    /** A cell of the sorted list: column relative to the box's left edge, row relative to the band's top. */
    struct TCell
        {
        int32_t x;
        int32_t y;
        int32_t cover;
        int32_t area;
        };

    /** The smallest pool whose grid holds a row of width pixels, however many edges cross it. */
    static constexpr size_t PoolForOneRow(int64_t width) noexcept
        {
        // Each entry takes 8 bytes and a bit; the box adds a column, the word alignment up to 3
        // bytes and the bits' rounding a word.
        return size_t((width + 2) * 65 / 8 + 1 + 4 + 4);
        }

    /** pool: at least 128 bytes, kept for the rasteriser's life. */
    TAntiAliasRender(uint8_t* pool, size_t poolSize) noexcept;
    TAntiAliasRender(const TAntiAliasRender&) = delete;
    TAntiAliasRender& operator=(const TAntiAliasRender&) = delete;

    /** Fills path (64ths of a pixel) and hands its spans to raster, top row first. */
    void Render(const MPath& path, MRaster& raster);
    /** Forgets everything of the last fill. */
    void Reset() noexcept;

    // The outline callbacks of the contour walk (geometry/traverse.h), points in 64ths. Each returns
    // 0, or KPoolOverflow once the band being filled has run out of cells.
    int MoveTo(const Point& point) noexcept;
    int LineTo(const Point& point) noexcept;
    int QuadraticTo(const Point& control, const Point& to) noexcept;
    int CubicTo(const Point& control1, const Point& control2, const Point& to) noexcept;

    /** Sorts cells by row, then column. */
    static void QuickSort(TCell* cells, int count) noexcept;

    /**
    Takes the leading on-curve points (Point or OutlinePoint) whose lines to them lie in rows wholly
    above the band, or wholly below it, with the pen's: the pen moves to the last of them, and
    nothing else would have happened. Returns how many it took.
    */
    template<class P> unsigned SkipRun(const P* points, unsigned count) noexcept;

    private:
    /** A grid entry: the dense form of a band, one per cell of every row, including the extra left column. */
    struct TGridEntry
        {
        int32_t cover;
        int32_t area;
        };

    /** The state of a running floor division: steps of lift, plus one whenever the remainders carry. */
    struct TStepper;

    void ComputeCbox() noexcept;
    void ConvertGlyph();
    /**
    Walks the whole path into the current band; false when the cells did not fit. With counting,
    nothing is kept: the pool gets the number of cells of each row of the band instead. A walk
    allowed to count on overflow turns to counting when the cells run out, keeping the counts.
    */
    bool RenderBand(bool counting = false) noexcept;
    /** Turns the cells kept so far into counts per row, for the walk to go on counting; false when the rows are too many. */
    [[gnu::noinline]] bool CountKeptCells() noexcept;
    /**
    After the band at the top of the band stack overflowed: counts its cells row by row and puts
    in its place bands that each fit the pool, the top one on top. False when it cannot (too many
    rows for the counts, or no room on the stack), for the band to be halved instead. Counts the
    cells itself unless the walk that overflowed did.
    */
    bool SplitCountedBand(int& depth) noexcept;
    /** Whether an arc with these extremes lies wholly above, below or right of the band. */
    bool OutsideBand(int32_t minY, int32_t maxY, int32_t minX) const noexcept;
    int RenderLine(int32_t x, int32_t y) noexcept;
    int RenderScanLine(int32_t row, int32_t x1, int32_t y1, int32_t x2, int32_t y2) noexcept;
    int SetCell(int32_t column, int32_t row) noexcept;
    int RecordCell() noexcept;
    /** Sorts the cell list's cells into row, then column order and sweeps them. */
    void SortAndSweep() noexcept;
    /** Sweeps the cell list in row, then column order: the list's own, or through order when not null. */
    void GraySweep(const uint16_t* order) noexcept;
    void GraySweepIfNoSortNeeded() noexcept;
    /** The first grid entry from from on, before end, whose bit is set; end if none. */
    int64_t NextUsedEntry(int64_t from, int64_t end) const noexcept;
    /** One cell of the sweep at relative column x: its span and the run after it up to nextX (-1: to the box's right). */
    void SweepCell(int32_t x, int32_t y, int64_t cover, int32_t area, int32_t nextX) noexcept;
    void EmitSpan(int32_t x, int32_t y, int32_t length, int32_t coverage) noexcept;
    void FlushSpans() noexcept;

    static constexpr int KMaxSpans = 32;
    static constexpr int KBandStackSize = 40;
    static constexpr int KMaxBands = 39;
    // The largest band whose cells are sorted through an order on the stack instead of in place.
    static constexpr int32_t KMaxOrderedCells = 8192;
    static constexpr int32_t KMaxOrderedRows = 1024;

    uint8_t* m_pool;
    int32_t m_cellCapacity;
    TGridEntry* m_grid;
    int32_t m_gridCapacity;
    /** A bit for each grid entry, set once it holds a sum: a band clears only these, not the entries. */
    uint32_t* m_gridUsed;
    int32_t m_cellCount = 0;
    int32_t m_boxLeft = 0;
    int32_t m_boxRight = 0;
    int32_t m_boxWidth = 0;
    int32_t m_bandTop = 0;
    int32_t m_bandBottom = 0;
    int64_t m_boxBottom64 = 0;
    // The current cell's sums, wrapping instead of overflowing: what reaches the sweep fits in 32
    // bits whenever the winding does, even where partial sums do not.
    uint32_t m_area = 0;
    uint32_t m_cover = 0;
    int32_t m_column = 0;
    int32_t m_row = 0;
    int32_t m_penX = 0;
    int32_t m_penY = 0;
    int32_t m_penRowTop = 0;
    /** Where the contour being walked began, once it has; fills close every contour back to it. */
    Point m_contourStart;
    bool m_contourStarted = false;
    const MPath* m_path = nullptr;
    TRasterSpan m_spans[KMaxSpans];
    int32_t m_spanCount = 0;
    MRaster* m_raster = nullptr;
    int32_t m_spanRow = -1;
    int32_t m_bandSize;
    struct TBand
        {
        int32_t top;
        int32_t bottom;
        /** Cut to fit by counting: if it overflows after all, it is halved. */
        bool counted;
        };
    TBand m_bandStack[KBandStackSize];
    bool m_invalid = true;
    bool m_listMode = true;
    /** A cell of the current band could not be recorded; the band's walk is abandoned. */
    bool m_overflow = false;
    /** The walk counts the cells of each row into the pool instead of keeping them. */
    bool m_counting = false;
    /** The band being walked may turn to counting when its cells run out. */
    bool m_countOnOverflow = false;
    };

} // namespace HalvorineCore
