// The central path of an area: a straight chord where one will do, else the medial axis of the
// area found by thinning its pixels.
#include "geometry/medial_axis.h"

#include <algorithm>
#include <cmath>

#include "core/result.h"
#include "graphics/context/mono_bitmap_context.h"
#include "graphics/paint/bitmap.h"

namespace HalvorineCore {

namespace {

// Neighbour indexes in the order GetNeighbors gives them.
constexpr int KN = 0;
// Clockwise from north. Count01Sequences depends on this cyclic order, because (i + 1) & 7 must
// name the next neighbour round the pixel.
constexpr int KNE = 1;
constexpr int KE = 2;
constexpr int KSE = 3;
constexpr int KS = 4;
constexpr int KSW = 5;
constexpr int KW = 6;
constexpr int KNW = 7;

// Thinning marks pixels to be deleted with this value until the end of its sub-pass.
constexpr uint8_t KDeleteMark = 254;

// The largest bitmap the shape is drawn into, margins included.
constexpr int KMaxWidth = 200;
// BitmapTransform reserves 2 of these pixels on each axis for its offset of 2, so at most 198 by
// 148 are left for the shape itself.
constexpr int KMaxHeight = 150;

/** v times 64, held to the 32-bit range. */
int32_t Times64(int32_t aValue)
    {
    // The value is widened to double before multiplying, so a large input is clamped instead of
    // overflowing. For example, 3 becomes 192, and 40000000 stays at the top of the 32-bit range.
    return SaturatedRound(double(aValue) * 64);
    }

Point Times64(const Point& aPoint)
    {
    return Point(Times64(aPoint.x), Times64(aPoint.y));
    }

double Distance(const Point& a, const Point& b)
    {
    // The differences are taken in double, so coordinates at opposite ends of the int32 range
    // cannot overflow.
    return std::hypot(double(b.x) - a.x, double(b.y) - a.y);
    }

/** The unit vector from a to b; (1, 0) when they are the same. */
Point2<double> UnitDirection(const OutlinePoint& a, const OutlinePoint& b)
    {
    const double dx = double(b.x) - a.x;
    const double dy = double(b.y) - a.y;
    const double length = std::hypot(dx, dy);
    // The zero-length case avoids dividing by zero when two consecutive points coincide.
    return length == 0 ? Point2<double>(1, 0) : Point2<double>(dx / length, dy / length);
    }

} // namespace

void TMedialAxisGenerator::Link::AppendPoint(const Point& aPoint)
    {
    // The contour is created on the first point only, so a link that traces no chain pixels keeps
    // a null contour.
    if (!contour)
        contour = std::make_unique<Contour>(false);
    pixels++;
    const unsigned count = contour->Points();
    if (count >= 2)
        {
        const OutlinePoint last = contour->Point(count - 1);
        const OutlinePoint before = contour->Point(count - 2);
        bool inLine = (aPoint.x == last.x && last.x == before.x) || (aPoint.y == last.y && last.y == before.y);
        // Both coordinates must differ from the last point's, so neither divisor below can be
        // zero. The test compares truncated integer ratios. For example, before (0,0), last (1,1)
        // and new (2,2) give 1/1 == 1/1, so the new point replaces the last.
        if (!inLine && aPoint.x != last.x && aPoint.y != last.y)
            inLine = (int64_t(last.y) - before.y) / (int64_t(aPoint.y) - last.y) == (int64_t(last.x) - before.x) / (int64_t(aPoint.x) - last.x);
        if (inLine)
            {
            // Overwriting the last point extends the straight run, so the chain keeps only the
            // points where its direction changes.
            contour->SetPoint(count - 1, OutlinePoint(aPoint));
            return;
            }
        }
    contour->AppendPointEvenIfSame(OutlinePoint(aPoint));
    }

// The generator reads and writes the context's bitmap bytes directly and owns neither the bitmap
// nor the inverse.
TMedialAxisGenerator::TMedialAxisGenerator(C8BitMonoBitmapGraphicsContext& aContext, const AffineTransform& aInverse):
    m_pixels(aContext.Bitmap()->Data()),
    m_rowBytes(aContext.Bitmap()->RowBytes()),
    m_path(false),
    m_inverse(&aInverse),
    m_width(aContext.Bitmap()->Width()),
    m_height(aContext.Bitmap()->Height())
    {
    }

AffineTransform TMedialAxisGenerator::BitmapTransform(const Rect& aBox, int& aWidth, int& aHeight)
    {
    const int64_t width = aBox.Width();
    const int64_t height = aBox.Height();
    // This moves the box's minimum corner to the origin.
    AffineTransform t(1, 0, 0, 1, -double(aBox.min.x), -double(aBox.min.y));
    // Each axis is scaled only when it exceeds the room left after the margin. For example, a
    // width of 396 is scaled by 198/396 = 0.5, and a width of 100 keeps scale 1.
    t.Scale(width > KMaxWidth - 2 ? double(KMaxWidth - 2) / double(width) : 1, height > KMaxHeight - 2 ? double(KMaxHeight - 2) / double(height) : 1);
    t.Concat(AffineTransform(1, 0, 0, 1, 2, 2));
    // For example, a width of 100 gives a bitmap 102 wide, and a width of 500 is capped at 200.
    aWidth = width > KMaxWidth - 2 ? KMaxWidth : int(width) + 2;
    aHeight = height > KMaxHeight - 2 ? KMaxHeight : int(height) + 2;
    return t;
    }

// Every node and chain pixel passes through here, so the traced path comes out in the shape's own
// units rather than pixels.
Point TMedialAxisGenerator::Mapped(int32_t aX, int32_t aY) const
    {
    Point p(aX + 1, aY + 1);
    m_inverse->Transform(p);
    return p;
    }

void TMedialAxisGenerator::AppendPoint(int32_t aX, int32_t aY)
    {
    m_path.AppendPoint(OutlinePoint(Mapped(aX, aY)));
    }

Contour TMedialAxisGenerator::CentralPath()
    {
    // Resetting first keeps a second call from appending to an earlier result.
    m_path = Contour(false);
    // Clearing the border first means every pixel the later steps visit has eight neighbours
    // inside the bitmap, and the border reads as background.
    ClearBitmapEdges();
    // A bar wide enough for a straight chord skips thinning and tracing entirely.
    if (!GenerateStraightCenterPath(80))
        {
        // This must run before thinning, because a drawn value of 254 would otherwise be mistaken
        // for a deletion mark.
        RaiseMarkValues();
        // Passes repeat until one deletes nothing, which leaves a skeleton one pixel thick.
        while (CellularAutomatonPass())
            {
            }
        ThinDiagonals();
        TracePath();
        SmoothPath();
        }
    // Moving the path out and resetting the member leaves the generator holding an empty path.
    Contour path = std::move(m_path);
    m_path = Contour(false);
    return path;
    }

void TMedialAxisGenerator::ClearBitmapEdges()
    {
    // The guard stops the row fills below from addressing row -1 in an empty bitmap.
    if (m_width <= 0 || m_height <= 0)
        return;
    std::fill(PixelAt(0, 0), PixelAt(0, 0) + m_width, 0);
    std::fill(PixelAt(0, m_height - 1), PixelAt(0, m_height - 1) + m_width, 0);
    for (int32_t y = 0; y < m_height; y++)
        *PixelAt(0, y) = *PixelAt(m_width - 1, y) = 0;
    }

void TMedialAxisGenerator::RaiseMarkValues()
    {
    Replace(KDeleteMark, 255);
    }

void TMedialAxisGenerator::FindLongestPathOnLine(int aStartX, int aRow, int aCount, int& aRunStart, int& aRunLength) const
    {
    aRunStart = aStartX;
    aRunLength = 0;
    // A negative count is treated as zero, so no run is found.
    const int end = aStartX + std::max(aCount, 0);
    const uint8_t* row = PixelAt(0, aRow);
    for (int x = aStartX; x < end;)
        {
        if (!row[x])
            {
            x++;
            continue;
            }
        const int start = x;
        while (x < end && row[x])
            x++;
        // The comparison is strict, so the earliest of equal runs wins. For example, set pixels at
        // x = 1, 2, 4, 5, 6 give start 4 and length 3.
        if (x - start > aRunLength)
            {
            aRunStart = start;
            aRunLength = x - start;
            }
        }
    }

bool TMedialAxisGenerator::GenerateStraightCenterPath(int aPercent)
    {
    // For example, a height of 102 gives middle row 50.
    const int middle = m_height / 2 - 1;
    // A shape more than twice as tall as it is wide is never treated as a horizontal bar. A height
    // below 2 has no middle row.
    if (2 * m_width < m_height || middle < 0)
        return false;
    int start;
    int length;
    // Only columns 1 to m_width - 2 are searched, skipping the cleared border.
    FindLongestPathOnLine(1, middle, m_width - 2, start, length);
    if (!length)
        return false;
    // Each row from 40% to 70% of the height narrows the run to its longest part within the
    // previous run. For a height of 102 these are rows 40 to 71, so the final run is set in all of
    // them.
    for (int y = m_height * 40 / 100; y <= m_height * 70 / 100; y++)
        {
        if (y == middle)
            continue;
        FindLongestPathOnLine(start, y, length, start, length);
        // A row with a gap across the whole window means the shape is not one straight bar.
        if (!length)
            return false;
        }
    // For example, with a width of 200 and aPercent 80, the run needs at least 160 pixels.
    if (length < aPercent * m_width / 100)
        return false;
    // Through the middle row and the one below it, end to end of the narrowest run.
    m_path = Contour(false);
    // These points follow the convention of Mapped: the run's first pixel on the middle row and
    // its last pixel on the row below, each offset by one before mapping.
    for (const Point& pixel: { Point(start + 1, m_height / 2), Point(start + length, m_height / 2 + 1) })
        {
        Point p = pixel;
        m_inverse->Transform(p);
        m_path.AppendPointEvenIfSame(OutlinePoint(p));
        }
    return true;
    }

int TMedialAxisGenerator::GetNeighbors(const uint8_t* aPixel, uint8_t* aNeighbours) const
    {
    // The row stride is widened to 64 bits so the negative offsets are computed without int
    // overflow. The pixel must lie off the border for all eight reads to stay inside the bitmap.
    const int64_t row = m_rowBytes;
    aNeighbours[KN] = aPixel[-row];
    aNeighbours[KNE] = aPixel[-row + 1];
    aNeighbours[KE] = aPixel[1];
    aNeighbours[KSE] = aPixel[row + 1];
    aNeighbours[KS] = aPixel[row];
    aNeighbours[KSW] = aPixel[row - 1];
    aNeighbours[KW] = aPixel[-1];
    aNeighbours[KNW] = aPixel[-row - 1];
    // Any nonzero value counts as set, including the deletion mark.
    int set = 0;
    for (int i = 0; i < 8; i++)
        set += aNeighbours[i] != 0;
    return set;
    }

int TMedialAxisGenerator::Count01Sequences(const uint8_t* aNeighbours) const
    {
    int count = 0;
    for (int i = 0; i < 8; i++)
        count += !aNeighbours[i] && aNeighbours[(i + 1) & 7];
    return count;
    }

template<class F> void TMedialAxisGenerator::ForEachSetPixel(F&& aVisit)
    {
    for (int32_t y = 1; y < m_height - 1; y++)
        for (int32_t x = 1; x < m_width - 1; x++)
            if (uint8_t* p = PixelAt(x, y); *p)
                {
                // Neighbours are read fresh for each pixel, so marks written earlier in the same
                // sweep are seen as set.
                uint8_t n[8];
                const int set = GetNeighbors(p, n);
                aVisit(p, n, set);
                }
    }

void TMedialAxisGenerator::Replace(uint8_t aFrom, uint8_t aTo)
    {
    for (int32_t y = 0; y < m_height; y++)
        std::replace(PixelAt(0, y), PixelAt(m_width, y), aFrom, aTo);
    }

bool TMedialAxisGenerator::CellularAutomatonPass()
    {
    bool changed = false;
    for (int subPass = 0; subPass < 2; subPass++)
        {
        ForEachSetPixel([this, subPass, &changed](uint8_t* aPixel, const uint8_t* n, int aSet)
            {
            // Only pixels with 2 to 6 set neighbours and a single unset-to-set step qualify. This
            // keeps end points, isolated pixels and pixels joining separate parts.
            if (aSet < 2 || aSet > 6 || Count01Sequences(n) != 1)
                return;
            // Pixels marked earlier in this sub-pass still count as set.
            if (subPass == 0 ? (n[KN] && n[KE] && n[KS]) || (n[KE] && n[KS] && n[KW])
                             : (n[KN] && n[KE] && n[KW]) || (n[KN] && n[KS] && n[KW]))
                return;
            *aPixel = KDeleteMark;
            changed = true;
            });
        // Deleting after each sub-pass lets the second sub-pass see the first one's deletions.
        CleanBitmap();
        }
    return changed;
    }

void TMedialAxisGenerator::CleanBitmap()
    {
    Replace(KDeleteMark, 0);
    }

void TMedialAxisGenerator::ThinDiagonals()
    {
    // In place: a pixel cleared here counts as clear for those after it.
    ForEachSetPixel([](uint8_t* aPixel, const uint8_t* n, int)
        {
        // The sums are taken as int. The first branch holds when each opposite pair sums to
        // exactly 255, as when one of N and S and one of E and W is 255 and the other is clear. It
        // then removes a north-side corner whose opposite diagonal is clear. Otherwise the
        // south-side corners are tested.
        if (n[KN] + n[KS] == 255 && n[KE] + n[KW] == 255)
            {
            if ((n[KE] && n[KN] && !n[KSW]) || (n[KW] && n[KN] && !n[KSE]))
                *aPixel = 0;
            }
        else if ((n[KE] && n[KS] && !n[KNW]) || (n[KW] && n[KS] && !n[KNE]))
            *aPixel = 0;
        });
    }

bool TMedialAxisGenerator::FindAndClearStartPoint(Point& aPoint)
    {
    for (int32_t y = 1; y < m_height - 1; y++)
        for (int32_t x = 1; x < m_width - 1; x++)
            if (uint8_t* p = PixelAt(x, y); *p)
                {
                *p = 0;
                // The pixel is cleared so that the next search resumes past it. Row order makes
                // this the topmost, then leftmost, set pixel.
                aPoint = Point(x, y);
                return true;
                }
    return false;
    }

int TMedialAxisGenerator::GetAndClearPathContinuations(const Point& aPoint, std::array<Point, 8>& aContinuations)
    {
    int count = 0;
    for (int32_t y = aPoint.y - 1; y <= aPoint.y + 1; y++)
        for (int32_t x = aPoint.x - 1; x <= aPoint.x + 1; x++)
            {
            // The border is skipped, so a continuation is always a pixel whose neighbours are all
            // readable.
            if ((x == aPoint.x && y == aPoint.y) || x < 1 || y < 1 || x > m_width - 2 || y > m_height - 2)
                continue;
            uint8_t* p = PixelAt(x, y);
            if (*p)
                {
                *p = 0;
                // Clearing each pixel as it is claimed gives it to exactly one branch, so no pixel
                // is traced twice.
                aContinuations[size_t(count++)] = Point(x, y);
                }
            }
    return count;
    }

void TMedialAxisGenerator::TracePath()
    {
    // The steps depend on each other in order: lengths need the network, and the axis walk needs
    // the lengths. The chains are freed only after their points have been copied into the path.
    GenerateNodeNetwork();
    CalculateNodeNetworkLengths();
    ConstructMedialAxis();
    DeleteContours();
    }

void TMedialAxisGenerator::GenerateNodeNetwork()
    {
    // Pixels are cleared as they are reached, so every piece of skeleton becomes a tree.
    struct TBranch
        {
        int32_t node;
        std::array<Point, 8> continuations;
        int count;
        };
    m_nodes.clear();
    // This stack of nodes whose continuations are still untraced makes the tracing depth-first.
    std::vector<TBranch> pending;
    Point start;
    // Each pass of this loop traces one connected piece of skeleton, with its first pixel as the
    // root node.
    while (FindAndClearStartPoint(start))
        {
        Node& root = m_nodes.emplace_back();
        root.x = start.x;
        root.y = start.y;
        TBranch first { int32_t(m_nodes.size() - 1), {}, 0 };
        first.count = GetAndClearPathContinuations(start, first.continuations);
        pending.push_back(first);
        while (!pending.empty())
            {
            // The branch is copied because pushes during its processing may reallocate the stack.
            const TBranch branch = pending.back();
            pending.pop_back();
            for (int i = 0; i < branch.count; i++)
                {
                // A root has at most 8 continuations; any other node has its link back and at
                // most 7, its predecessor being cleared already.
                const int slot = m_nodes[size_t(branch.node)].linkCount++;
                Point c = branch.continuations[size_t(i)];
                // This index is the one the node gets from the emplace_back below, since no node
                // is added in between. Nodes are re-indexed through m_nodes, because that
                // emplace_back can reallocate and invalidate references.
                TBranch next { int32_t(m_nodes.size()), {}, 0 };
                next.count = GetAndClearPathContinuations(c, next.continuations);
                // A pixel with exactly one onward continuation is a chain pixel. It joins the
                // link's contour, and tracing moves on. The first pixel with none, or with
                // several, becomes the far node.
                while (next.count == 1)
                    {
                    m_nodes[size_t(branch.node)].links[size_t(slot)].AppendPoint(Mapped(c.x, c.y));
                    c = next.continuations[0];
                    next.count = GetAndClearPathContinuations(c, next.continuations);
                    }
                Link& link = m_nodes[size_t(branch.node)].links[size_t(slot)];
                link.node = next.node;
                if (next.count == 0)
                    {
                    // For a dead end, the length is the chain's pixel count plus one. For example,
                    // 5 chain pixels give 6.
                    link.length = link.pixels + 1;
                    m_nodes[size_t(branch.node)].knownLinks++;
                    }
                else
                    pending.push_back(next);
                Node& node = m_nodes.emplace_back();
                node.x = c.x;
                node.y = c.y;
                // Slot 0 is the back link. It holds no chain, since only the tracing side stores
                // points.
                node.linkCount = 1;
                node.links[0].node = branch.node;
                }
            }
        }
    }

int TMedialAxisGenerator::BackLink(int32_t aFar, int32_t aNode) const
    {
    const Node& far = m_nodes[size_t(aFar)];
    for (int slot = 0; slot < far.linkCount; slot++)
        if (far.links[size_t(slot)].node == aNode)
            return slot;
    throw Result(KErrorCorrupt);
    }

void TMedialAxisGenerator::CalculateNodeNetworkLengths()
    {
    // The length of a link is the edge's weight (the longer of its two sides' pixel counts, plus
    // one) plus the longest length among the far node's other links. In a tree that is one walk
    // from the leaves in and one from the root out; anything but a forest of paired links is corrupt.
    const int32_t count = int32_t(m_nodes.size());
    if (count <= 1)
        return;
    // The value -1 marks a root, and -2 marks a node no search has reached.
    const int32_t KUnreached = -2;
    std::vector<int32_t> parent(size_t(count), KUnreached);
    std::vector<int> up(size_t(count), -1);     // the slot of a node's link towards its parent
    std::vector<int32_t> order;
    order.reserve(size_t(count));
    for (int32_t root = 0; root < count; root++)
        {
        if (parent[size_t(root)] != KUnreached)
            continue;
        parent[size_t(root)] = -1;
        order.push_back(root);
        // The variable i begins at this root's entry. order grows inside the loop, so it works as
        // a breadth-first queue.
        for (size_t i = order.size() - 1; i < order.size(); i++)
            {
            const int32_t n = order[i];
            const Node& node = m_nodes[size_t(n)];
            if (node.linkCount < 0 || node.linkCount > 8)
                throw Result(KErrorCorrupt);
            for (int slot = 0; slot < node.linkCount; slot++)
                {
                if (slot == up[size_t(n)])
                    continue;
                const int32_t far = node.links[size_t(slot)].node;
                // A link to a node already reached means a cycle or a duplicate link. An index out
                // of range is also rejected.
                if (far < 0 || far >= count || parent[size_t(far)] != KUnreached)
                    throw Result(KErrorCorrupt);
                parent[size_t(far)] = n;
                // BackLink throws when the far node has no link back, which enforces that links
                // come in pairs.
                up[size_t(far)] = BackLink(far, n);
                order.push_back(far);
                }
            }
        }

    const auto weight = [this, &up](int32_t n, int slot)
        {
        const Link& link = m_nodes[size_t(n)].links[size_t(slot)];
        // Only the tracing side counts pixels, and the other side has 0. For example, counts of 5
        // and 0 give a weight of 6, matching the dead-end length.
        return std::max(link.pixels, m_nodes[size_t(link.node)].links[size_t(up[size_t(link.node)])].pixels) + 1;
        };
    // Inwards: every link towards a child, children before parents.
    std::vector<int32_t> deepest(size_t(count), 0);
    // Reverse breadth-first order visits children before parents, so each child's deepest value is
    // final before it is read.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        {
        Node& node = m_nodes[size_t(*it)];
        for (int slot = 0; slot < node.linkCount; slot++)
            {
            if (slot == up[size_t(*it)])
                continue;
            Link& link = node.links[size_t(slot)];
            // For example, a leaf child with deepest 0 over a link of weight 6 gives length 6. A
            // sibling link of length 4 leaves the parent's deepest at 6.
            link.length = weight(*it, slot) + deepest[size_t(link.node)];
            deepest[size_t(*it)] = std::max(deepest[size_t(*it)], link.length);
            }
        }
    // Outwards: every link towards a parent, parents before children, from the two longest
    // links of the parent.
    for (const int32_t n: order)
        {
        const int32_t p = parent[size_t(n)];
        if (p < 0)
            continue;
        const Node& pn = m_nodes[size_t(p)];
        const int toChild = BackLink(p, n);
        int32_t longest = 0;
        for (int slot = 0; slot < pn.linkCount; slot++)
            if (slot != toChild)
                longest = std::max(longest, pn.links[size_t(slot)].length);
        // For example, take a root with child links of lengths 6 and 4 and no upward link. The
        // child across the link of weight 6 gets an upward length of 6 + 4 = 10.
        m_nodes[size_t(n)].links[size_t(up[size_t(n)])].length = weight(p, toChild) + longest;
        }
    for (Node& node: m_nodes)
        node.knownLinks = node.linkCount;
    }

void TMedialAxisGenerator::ConstructMedialAxis()
    {
    if (m_nodes.empty())
        return;
    if (m_nodes.size() == 1)
        {
        // A skeleton of one pixel yields a path of one point.
        AppendPoint(m_nodes[0].x, m_nodes[0].y);
        return;
        }
    int32_t current = -1;
    for (size_t i = 0; i < m_nodes.size(); i++)
        if (m_nodes[i].linkCount == 1 && (current < 0 || m_nodes[i].links[0].length > m_nodes[size_t(current)].links[0].length))
            current = int32_t(i);
    if (current < 0)
        return;
    // A walk away from the node just left ends at a leaf of a tree; the bound only guards the loop.
    int32_t previous = -1;
    for (size_t steps = 0; steps <= m_nodes.size(); steps++)
        {
        const Node& node = m_nodes[size_t(current)];
        AppendPoint(node.x, node.y);
        int best = -1;
        for (int slot = 0; slot < node.linkCount; slot++)
            {
            const Link& link = node.links[size_t(slot)];
            // The walk never turns back along the link it arrived on. It takes the longest of the
            // other links, and the first of equal ones wins.
            if (link.node != previous && (best < 0 || link.length > node.links[size_t(best)].length))
                best = slot;
            }
        if (best < 0)
            return;
        const Link& link = node.links[size_t(best)];
        // The near side's chain was traced from this node, so its points are already in walking
        // order.
        if (link.contour)
            for (unsigned i = 0; i < link.contour->Points(); i++)
                m_path.AppendPoint(link.contour->Point(i));
        const Link& back = m_nodes[size_t(link.node)].links[size_t(BackLink(link.node, current))];
        // The far side's chain was traced from the other end, so it is appended in reverse.
        if (back.contour)
            for (unsigned i = back.contour->Points(); i-- > 0;)
                m_path.AppendPoint(back.contour->Point(i));
        previous = current;
        current = link.node;
        // The walk stops once the node reached has at most one link.
        if (m_nodes[size_t(current)].linkCount <= 1)
            return;
        }
    throw Result(KErrorCorrupt);
    }

void TMedialAxisGenerator::DeleteContours()
    {
    for (Node& node: m_nodes)
        for (Link& link: node.links)
            link.contour.reset();
    }

void TMedialAxisGenerator::SmoothPath()
    {
    const unsigned count = m_path.Points();
    // A path of zero or one point is left as it is.
    if (count <= 1)
        return;
    Contour smooth(false);
    smooth.AppendPointEvenIfSame(m_path.Point(0));
    // The first two points are always kept, and they fix the initial course.
    smooth.AppendPointEvenIfSame(m_path.Point(1));
    const unsigned last = count - 1;
    for (unsigned a = 2; a <= last;)
        {
        const unsigned n = smooth.Points();
        const OutlinePoint end = smooth.Point(n - 1);
        const Point2<double> u = UnitDirection(smooth.Point(n - 2), end);
        // The candidate most nearly straight on, if any is less than square to the course. One
        // behind the course would turn the path back on itself: where merged runs leave points
        // far apart, that jumped across the shape (from the back of a C to the end of its far arm).
        unsigned chosen = a;
        double straightest = 1;
        // Up to four points ahead are candidates, the window being clipped at the last point.
        for (unsigned i = a; i <= std::min(a + 3, last); i++)
            {
            const Point2<double> v = UnitDirection(end, m_path.Point(i));
            // For unit vectors, this cross-product magnitude is the sine of the turn, and the dot
            // product tests whether the candidate lies ahead. For example, with a course of (1,0),
            // directions (0.6,0.8) and (0.8,0.6) give 0.8 and 0.6, so the second is chosen.
            const double across = std::fabs(v.x * u.y - v.y * u.x);
            if (across < straightest && v.x * u.x + v.y * u.y > 0)
                {
                straightest = across;
                chosen = i;
                }
            }
        smooth.AppendPointEvenIfSame(m_path.Point(chosen));
        // Candidates passed over are dropped. The loop ends only after the last point is appended,
        // so both ends of the path survive.
        a = chosen + 1;
        }
    m_path = std::move(smooth);
    }

Contour MContour::CentralPath(std::shared_ptr<CEngine> engine, const Rect& clip, bool fractional, LineFP& line, bool horizontal) const
    {
    // The line is reset first, so every early return leaves it empty.
    line = LineFP();
    Contour result(false);
    if (!Closed())
        return result;
    Outline clipped;
    AppendClippedContour(clipped, clip);
    // Only the first clipped contour is used, and it needs at least three points to form an area.
    if (clipped.Contours() == 0 || clipped.ContourAt(0).Points() <= 2)
        return result;
    Contour shape(true);
    Rect area = clip;
    // Fractional input is in 64ths and is shifted down to whole units. The output lambda
    // multiplies by 64 again. For example, 640 becomes 10 and then 640 again.
    const int shift = fractional ? 6 : 0;
    for (const OutlinePoint& p: clipped.ContourAt(0).PointVector())
        shape.AppendPointEvenIfSame(OutlinePoint(p.x >> shift, p.y >> shift, p.type));
    area = Rect(area.min.x >> shift, area.min.y >> shift, area.max.x >> shift, area.max.y >> shift);
    const auto output = [fractional](const HalvorineCore::Point& p) { return fractional ? Times64(p) : p; };

    const Rect box = shape.CBox();
    const Point2<double> gravity = shape.CenterOfGravity();
    const HalvorineCore::Point centre(SaturatedRound(gravity.x), SaturatedRound(gravity.y));
    // The chord is tried only when the rounded centre of gravity lies inside both the shape and
    // the clip area.
    if (shape.Contains(centre.x, centre.y) && area.Contains(centre))
        {
        const HalvorineCore::Point d = horizontal ? HalvorineCore::Point(100, 0) : shape.Orientation(centre);
        Rect limit = area;
        // The limit reaches one past the area's maximum edges. The increment is skipped at
        // INT32_MAX, where it would overflow.
        if (limit.max.x != INT32_MAX)
            limit.max.x++;
        if (limit.max.y != INT32_MAX)
            limit.max.y++;
        const auto towards = [&centre](const HalvorineCore::Point& v)
            {
            return HalvorineCore::Point(SaturatedRound(double(centre.x) + v.x), SaturatedRound(double(centre.y) + v.y));
            };
        HalvorineCore::Point start1, end1, start2, end2;
        shape.GetLongestLineIntersection(centre, towards(d), start1, end1, limit);
        if (!horizontal)
            shape.GetLongestLineIntersection(centre, towards(HalvorineCore::Point(-d.y, d.x)), start2, end2, limit);
        const bool first = Distance(start1, end1) > Distance(start2, end2);
        const HalvorineCore::Point start = first ? start1 : start2;
        const HalvorineCore::Point end = first ? end1 : end2;
        // The line is reported even when the chord turns out too short to serve as the result.
        line = LineFP(Point2<double>(output(start)), Point2<double>(output(end)));
        // The chord is accepted when it is at least a third of the box's larger side. For example,
        // a 90 by 30 box needs a chord of 30.
        if (Distance(start, end) >= double(std::max(box.Width(), box.Height())) / 3)
            {
            result.AppendPointEvenIfSame(OutlinePoint(output(start)));
            result.AppendPointEvenIfSame(OutlinePoint(output(end)));
            return result;
            }
        }

    // Only the skeleton is drawn; a chord through the centre needed no engine.
    if (!engine)
        throw Result(KErrorInvalidParameter);
    int width;
    int height;
    const AffineTransform toBitmap = TMedialAxisGenerator::BitmapTransform(box, width, height);
    AffineTransform inverse = toBitmap;
    // The inverse maps bitmap pixels back to the shape's whole units.
    inverse.Invert();
    C8BitMonoBitmapGraphicsContext context(std::move(engine), width, height);
    context.SetColor(Color(0xFFFFFFFF));
    Contour drawn(true);
    drawn.Reserve(shape.Points());
    for (const OutlinePoint& p: shape.PointVector())
        drawn.AppendTransformedPoint64ths(toBitmap, Point2<double>(double(p.x), double(p.y)), p.type);
    // The shape is filled in white, so its pixels read as set and the background as 0.
    context.DrawShape(drawn);

    TMedialAxisGenerator generator(context, inverse);
    result = generator.CentralPath();
    // The generator works in whole units, so fractional results are scaled back to 64ths.
    if (fractional)
        for (unsigned i = 0; i < result.Points(); i++)
            result.SetPoint(i, OutlinePoint(Times64(result.Point(i).ToPoint())));
    return result;
    }

} // namespace HalvorineCore
