#include "geometry/horizontal_paths.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "geometry/affine_transform.h"
#include "geometry/path.h"
#include "geometry/point.h"
#include "graphics/context/graphics_context.h"

namespace HalvorineCore {

namespace {

// Crossings kept per scan line; later ones on the same line are ignored.
constexpr int KMaxCrossings = 64;
// One scan line per pixel, in 64ths of a pixel.
constexpr int KScanStep = 64;
// The hooks of a transforming context take and give 64ths of a pixel.
constexpr int KFractionalBits = 6;

class Candidate
    {
    public:
    LabelLine line;
    Rect box;
    double score = -DBL_MAX;
    bool filled = false;
    };

bool LiesInside(const Rect& box, const Rect& clip)
    {
    return !(box.min.x < clip.min.x || box.min.y < clip.min.y || clip.max.x < box.max.x || clip.max.y < box.max.y);
    }

// An edge of the area, as it was met: a from the point before b, taken as closed and every point
// as a vertex. It crosses the scan line y when one end has y at or below the line and the other
// lies above it, that is on the scan lines firstRow to lastRow.
class ScanEdge
    {
    public:
    int32_t ax;
    int32_t ay;
    int32_t bx;
    int32_t by;
    // The edge's place in the walk of the contours, which decides which crossings are kept.
    uint32_t order;
    int64_t firstRow;
    int64_t lastRow;

    double Crossing(double line) const
        {
        return ax + (double(bx) - ax) * (line - ay) / (double(by) - ay);
        }
    };

// The edges of one contour that cross at least one of the rows from top, KScanStep apart, below end.
template<class T> void AddEdges(const T* p, unsigned n, int64_t top, int64_t end, std::vector<ScanEdge>& edges)
    {
    if (n == 0)
        return;
    const int64_t rows = (end - top + KScanStep - 1) / KScanStep;
    unsigned previous = n - 1;
    for (unsigned i = 0; i < n; previous = i, i++)
        {
        const T& a = p[previous];
        const T& b = p[i];
        if (a.y == b.y)
            continue;
        const int64_t low = std::min<int64_t>(a.y, b.y);
        const int64_t high = std::max<int64_t>(a.y, b.y);
        // The rows y with low <= y < high.
        const int64_t firstRow = low <= top ? 0 : (low - top + KScanStep - 1) / KScanStep;
        const int64_t lastRow = std::min(rows, high <= top ? 0 : (high - top + KScanStep - 1) / KScanStep) - 1;
        if (firstRow <= lastRow)
            edges.push_back(ScanEdge { a.x, a.y, b.x, b.y, uint32_t(edges.size()), firstRow, lastRow });
        }
    }

// Puts a span among the candidates unless its label box overlaps a kept one or it scores no
// better than the worst of them.
void Offer(Candidate (&candidates)[3], const LabelLine& line, const Rect& box, double score)
    {
    for (const Candidate& c : candidates)
        if (c.filled && box.Intersects(c.box))
            return;
    const double lowest = std::min({ candidates[0].score, candidates[1].score, candidates[2].score });
    if (!(score > lowest))
        return;
    Candidate* target = &candidates[0];
    if (candidates[2].score < std::min(candidates[0].score, candidates[1].score))
        target = &candidates[2];
    else if (candidates[1].score < candidates[0].score)
        target = &candidates[1];
    target->line = line;
    target->box = box;
    target->score = score;
    target->filled = true;
    }

// The scan of area with label up along +y, one line per pixel of box's height. Like a scan
// converter it keeps the edges sorted by their first row and a list of those that cross the
// current one, so each row costs only its own crossings, and rows that none cross are skipped.
LabelLines Scan(const MPath& area, const Rect& box, int labelWidth, int heightAbove, int heightBelow)
    {
    const Point2<double> centre = area.CenterOfGravity();
    const int64_t minWidth = labelWidth / 4;
    const int64_t above = int64_t(heightAbove) * 64;
    const int64_t below = int64_t(heightBelow) * 64;
    const unsigned contours = area.Contours();

    std::vector<ScanEdge> edges;
    for (unsigned c = 0; c < contours; c++)
        {
        const ContourView view = area.ContourByIndex(c);
        if (const OutlinePoint* p = view.OutlinePointData())
            AddEdges(p, view.Points(), box.min.y, box.max.y, edges);
        else
            AddEdges(view.PointData(), view.Points(), box.min.y, box.max.y, edges);
        }
    // The order numbers were given in walking order, so equal first rows keep it.
    std::sort(edges.begin(), edges.end(), [](const ScanEdge& a, const ScanEdge& b)
        { return a.firstRow != b.firstRow ? a.firstRow < b.firstRow : a.order < b.order; });

    Candidate candidates[3];
    std::vector<const ScanEdge*> active;
    double crossings[KMaxCrossings];
    size_t next = 0;
    for (int64_t row = 0; next < edges.size() || !active.empty(); row++)
        {
        if (active.empty())
            row = edges[next].firstRow;
        for (; next < edges.size() && edges[next].firstRow == row; next++)
            active.push_back(&edges[next]);
        // Only the first crossings in walking order count; later ones on the row are ignored.
        if (active.size() > size_t(KMaxCrossings))
            std::nth_element(active.begin(), active.begin() + KMaxCrossings, active.end(),
                             [](const ScanEdge* a, const ScanEdge* b) { return a->order < b->order; });
        const int64_t y = box.min.y + row * KScanStep;
        const double line = double(y);
        int count = int(std::min(active.size(), size_t(KMaxCrossings)));
        for (int i = 0; i < count; i++)
            crossings[i] = active[size_t(i)]->Crossing(line);
        std::erase_if(active, [row](const ScanEdge* e) { return e->lastRow == row; });
        std::sort(crossings, crossings + count);
        count &= ~1;

        for (int i = 0; i < count; i += 2)
            {
            // The crossings lie between the ends of their edges, so these fit in 32 bits.
            const int64_t x0 = int64_t(std::floor(crossings[i]));
            const int64_t x1 = int64_t(std::ceil(crossings[i + 1]));
            const int64_t width = x1 - x0;
            if (width < minWidth)
                continue;
            const double dx = double(x0 + width / 2) - centre.x;
            const double dy = double(y) - centre.y;
            const double score = double(width) - 2 * std::sqrt(dx * dx + dy * dy);
            const LabelLine line { Point(int32_t(x0), int32_t(y)), Point(int32_t(x1), int32_t(y)) };
            const Rect labelBox(int32_t(x0), SaturatedInt32(y - above), int32_t(x1), SaturatedInt32(y + below));
            Offer(candidates, line, labelBox, score);
            }
        }

    std::stable_sort(candidates, candidates + 3, [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    LabelLines result;
    for (int i = 0; i < 3; i++)
        result.lines[i] = candidates[i].line;
    return result;
    }

LabelLines DirectSearch(const MPath& path, Rect box, const Rect* clip, int labelWidth, int heightAbove, int heightBelow)
    {
    if (clip && !LiesInside(box, *clip))
        {
        box.Intersection(*clip);
        if (box.IsEmpty())
            return LabelLines();
        const Outline clipped = path.ClippedPath(*clip);
        if (clipped.Contours() == 0)
            return LabelLines();
        return Scan(clipped, box, labelWidth, heightAbove, heightBelow);
        }
    return Scan(path, box, labelWidth, heightAbove, heightBelow);
    }

// Puts the context's transform back as it was, also when the search throws.
class TransformRestorer
    {
    public:
    explicit TransformRestorer(GraphicsContext& gc): m_gc(gc), m_previous(gc.EnableTransform(true)) { }
    ~TransformRestorer() { m_gc.EnableTransform(m_previous); }
    TransformRestorer(const TransformRestorer&) = delete;
    TransformRestorer& operator=(const TransformRestorer&) = delete;

    private:
    GraphicsContext& m_gc;
    bool m_previous;
    };

// Points may leave the 32-bit range when turned or mapped by a context; they saturate.
Point RoundedSaturated(const Point2<double>& p)
    {
    return Point(SaturatedRound(p.x), SaturatedRound(p.y));
    }

} // namespace

LabelLines MPath::HorizontalPaths(GraphicsContext* gc, int labelWidth, int heightAbove, int heightBelow,
                                  const Point2<double>& upVector, const Rect* bounds, const Rect* clip) const
    {
    if (Contours() == 0)
        return LabelLines();
    const Rect box = bounds ? *bounds : CBox();

    GraphicsContext* transformer = gc && gc->TransformsPoints() ? gc : nullptr;
    if (!transformer && upVector.x == 0 && upVector.y == 1)
        return DirectSearch(*this, box, clip, labelWidth, heightAbove, heightBelow);

    // The rotated search: the area is turned so that upVector points along +y (in the context's
    // untransformed plane when it has a transform), searched there, and the lines turned back.
    std::optional<TransformRestorer> restorer;
    if (transformer)
        restorer.emplace(*transformer);

    Outline copy = !clip || LiesInside(box, *clip) ? Copy() : ClippedPath(*clip);
    // By atan2(upVector.x, upVector.y), which brings upVector onto +y; by 0 for a zero vector.
    AffineTransform rotation;
    rotation.Rotate(upVector.y, upVector.x);
    const unsigned contours = copy.Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        Contour& contour = copy.ContourAt(c);
        OutlinePoint* p = contour.OutlinePointData();
        const unsigned n = contour.Points();
        for (unsigned i = 0; i < n; i++)
            {
            Point2<double> q(p[i].x, p[i].y);
            if (transformer)
                transformer->InverseTransform2D(q, KFractionalBits);
            rotation.Transform(q);
            const Point r = RoundedSaturated(q);
            p[i].x = r.x;
            p[i].y = r.y;
            }
        }

    LabelLines lines = copy.HorizontalPaths(nullptr, labelWidth, heightAbove, heightBelow, Point2<double>(0, 1), nullptr, nullptr);

    rotation.Invert();
    for (LabelLine& line : lines.lines)
        for (Point* end : { &line.start, &line.end })
            {
            Point2<double> q(*end);
            rotation.Transform(q);
            if (transformer)
                transformer->Transform2D(q, KFractionalBits);
            *end = RoundedSaturated(q);
            }
    return lines;
    }

} // namespace HalvorineCore
