// Reducing a colour bitmap to an 8-bit palette: exactly when it has few colours, otherwise by
// octree quantisation.
#include "graphics/paint/bitmap.h"

#include <algorithm>
#include <memory>
#include <queue>
#include <unordered_map>
#include <vector>

namespace HalvorineCore {

namespace {

constexpr int KPaletteSize = 256;
constexpr uint8_t KTransparentIndex = 0;

/**
The colour of a pixel of a 24-bit or 32-bit bitmap as the palette holds it (32-bit pixels stay
premultiplied); 0 for a transparent 32-bit pixel.
*/
class PixelReader
    {
    public:
    explicit PixelReader(const BitmapView& view): m_view(view), m_bytes(view.Type() == K32BitColorBitmap ? 4 : 3) { }

    Color operator()(int32_t x, int32_t y) const noexcept
        {
        const uint8_t* p = m_view.Data() + int64_t(y) * m_view.RowBytes() + int64_t(x) * m_bytes;
        if (m_bytes == 3)
            return Color::FromRgba(p[2], p[1], p[0], 255);
        return p[0] ? Read32BitPixel(p) : Color();
        }

    private:
    const BitmapView& m_view;
    int m_bytes;
    };

/**
Tries a palette of every distinct colour, in order of first appearance after the transparent
entry 0, writing the indexes as it goes; false when there are more than 255 colours.
*/
bool ExactPalette(const BitmapView& view, const PixelReader& pixel, Bitmap& result, Palette& palette)
    {
    palette.assign(1, Color());
    // Neighbouring pixels are often alike: the last colour found is tried first.
    Color last;
    uint8_t lastIndex = KTransparentIndex;
    for (int32_t y = 0; y < view.Height(); y++)
        {
        uint8_t* out = result.Data() + int64_t(y) * result.RowBytes();
        for (int32_t x = 0; x < view.Width(); x++)
            {
            const Color c = pixel(x, y);
            if (c != last)
                {
                const auto found = std::find(palette.begin(), palette.end(), c);
                if (found == palette.end())
                    {
                    if (palette.size() == KPaletteSize)
                        return false;
                    palette.push_back(c);
                    lastIndex = uint8_t(palette.size() - 1);
                    }
                else
                    lastIndex = uint8_t(found - palette.begin());
                last = c;
                }
            out[x] = lastIndex;
            }
        }
    return true;
    }

/**
An octree over the bits of red, green, blue and alpha, most significant first, five levels deep.
A pixel walks down from the root, adding itself to each node it passes, and where its path leaves
the tree it grows one new node and stops there: so a path grows by at most a level a pixel. The
nodes live in one vector and refer to their children by index.
*/
template<int MaxLevel> class ColorTreeNode
    {
    public:
    static constexpr int32_t KNone = -1;

    explicit ColorTreeNode(int aLevel) noexcept: level(aLevel) { std::fill(std::begin(children), std::end(children), KNone); }

    void Add(Color c) noexcept
        {
        count++;
        sums[0] += c.Red();
        sums[1] += c.Green();
        sums[2] += c.Blue();
        sums[3] += c.Alpha();
        }

    /** The child a colour takes from this node. */
    int ChildIndex(Color c) const noexcept
        {
        const int s = 7 - level;
        return (c.Red() >> s & 1) * 8 + (c.Green() >> s & 1) * 4 + (c.Blue() >> s & 1) * 2 + (c.Alpha() >> s & 1);
        }

    bool IsLeaf() const noexcept
        {
        return std::all_of(std::begin(children), std::end(children), [](int32_t child) { return child == KNone; });
        }

    /** The average of the colours that passed through, each channel truncated. */
    Color Average() const noexcept
        {
        return Color::FromRgba(uint8_t(sums[0] / count), uint8_t(sums[1] / count), uint8_t(sums[2] / count), uint8_t(sums[3] / count));
        }

    int level;
    uint64_t count = 0;
    uint64_t sums[4] = { };
    int32_t children[16];
    int paletteIndex = KTransparentIndex;
    };

using Node = ColorTreeNode<5>;

class ColorTree
    {
    public:
    ColorTree() { m_nodes.emplace_back(0); }

    void Insert(Color c)
        {
        int32_t n = 0;
        for (;;)
            {
            m_nodes[size_t(n)].Add(c);
            if (m_nodes[size_t(n)].level == KMaxLevel)
                return;
            const int child = m_nodes[size_t(n)].ChildIndex(c);
            const int32_t next = m_nodes[size_t(n)].children[child];
            if (next == Node::KNone)
                {
                const int32_t created = int32_t(m_nodes.size());
                Node node(m_nodes[size_t(n)].level + 1);
                node.Add(c);
                m_nodes.push_back(node);
                m_nodes[size_t(n)].children[child] = created;
                return;
                }
            n = next;
            }
        }

    /**
    While there are 256 or more leaves, the inner node with the smallest count loses its children;
    among equal counts the first in depth-first order goes. Counts do not change as the tree
    shrinks, nor does the depth-first order of what is left, so the candidates wait in one queue.
    */
    void Reduce()
        {
        std::vector<Candidate> candidates;
        std::vector<int32_t> leafCount(m_nodes.size(), 0);
        int64_t order = 0;
        CountLeaves(0, order, candidates, leafCount);
        int64_t leaves = leafCount[0];
        std::priority_queue<Candidate, std::vector<Candidate>, std::greater<Candidate>> queue(std::greater<Candidate>(), std::move(candidates));
        std::vector<bool> removed(m_nodes.size(), false);
        while (leaves >= KPaletteSize && !queue.empty())
            {
            const Candidate c = queue.top();
            queue.pop();
            if (removed[size_t(c.node)])
                continue;
            Node& node = m_nodes[size_t(c.node)];
            leaves -= LeavesBelow(c.node, removed) - 1;
            for (int32_t& child: node.children)
                if (child != Node::KNone)
                    {
                    Remove(child, removed);
                    child = Node::KNone;
                    }
            }
        }

    /** Palette entries for the leaves in depth-first order, from 1; entry 0 stays transparent. */
    void AssignPalette(Palette& palette)
        {
        palette.assign(1, Color());
        Assign(0, palette);
        }

    /**
    The palette index of a colour: the leaf its path ends at. A path can end at an inner node,
    when the colour came once and other colours grew the tree past it; such a colour gets the
    palette entry nearest to it.
    */
    uint8_t Index(Color c, const Palette& palette)
        {
        int32_t n = 0;
        while (m_nodes[size_t(n)].level < KMaxLevel)
            {
            const int32_t next = m_nodes[size_t(n)].children[m_nodes[size_t(n)].ChildIndex(c)];
            if (next == Node::KNone)
                break;
            n = next;
            }
        const Node& node = m_nodes[size_t(n)];
        if (node.IsLeaf())
            return uint8_t(node.paletteIndex);
        const auto cached = m_nearest.find(c.Value());
        if (cached != m_nearest.end())
            return cached->second;
        const uint8_t index = Nearest(c, palette);
        m_nearest.emplace(c.Value(), index);
        return index;
        }

    private:
    static constexpr int KMaxLevel = 5;

    struct Candidate
        {
        uint64_t count;
        int64_t order;
        int32_t node;
        bool operator>(const Candidate& o) const noexcept { return count != o.count ? count > o.count : order > o.order; }
        };

    /** Numbers the nodes in depth-first order, queues the inner ones and counts the leaves below each. */
    void CountLeaves(int32_t n, int64_t& order, std::vector<Candidate>& candidates, std::vector<int32_t>& leafCount)
        {
        const int64_t mine = order++;
        int32_t leaves = 0;
        bool inner = false;
        for (int32_t child: m_nodes[size_t(n)].children)
            if (child != Node::KNone)
                {
                inner = true;
                CountLeaves(child, order, candidates, leafCount);
                leaves += leafCount[size_t(child)];
                }
        if (inner)
            candidates.push_back(Candidate { m_nodes[size_t(n)].count, mine, n });
        leafCount[size_t(n)] = inner ? leaves : 1;
        }

    int64_t LeavesBelow(int32_t n, const std::vector<bool>& removed) const
        {
        int64_t leaves = 0;
        bool inner = false;
        for (int32_t child: m_nodes[size_t(n)].children)
            if (child != Node::KNone && !removed[size_t(child)])
                {
                inner = true;
                leaves += LeavesBelow(child, removed);
                }
        return inner ? leaves : 1;
        }

    void Remove(int32_t n, std::vector<bool>& removed)
        {
        removed[size_t(n)] = true;
        for (int32_t child: m_nodes[size_t(n)].children)
            if (child != Node::KNone && !removed[size_t(child)])
                Remove(child, removed);
        }

    void Assign(int32_t n, Palette& palette)
        {
        Node& node = m_nodes[size_t(n)];
        if (node.IsLeaf())
            {
            if (palette.size() < KPaletteSize)
                {
                node.paletteIndex = int(palette.size());
                palette.push_back(node.Average());
                }
            return;
            }
        for (int32_t child: node.children)
            if (child != Node::KNone)
                Assign(child, palette);
        }

    /** The entry after 0 nearest to the colour, by the sum of squared channel differences; the first of equals. */
    static uint8_t Nearest(Color c, const Palette& palette)
        {
        uint8_t best = KTransparentIndex;
        int64_t bestDistance = INT64_MAX;
        for (size_t i = 1; i < palette.size(); i++)
            {
            const Color p = palette[i];
            const int dr = p.Red() - c.Red(), dg = p.Green() - c.Green(), db = p.Blue() - c.Blue(), da = p.Alpha() - c.Alpha();
            const int64_t d = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db + int64_t(da) * da;
            if (d < bestDistance)
                {
                bestDistance = d;
                best = uint8_t(i);
                }
            }
        return best;
        }

    std::vector<Node> m_nodes;
    std::unordered_map<uint32_t, uint8_t> m_nearest;
    };

} // namespace

Bitmap BitmapView::Palettize() const
    {
    if (m_type != K24BitColorBitmap && m_type != K32BitColorBitmap)
        return Bitmap(*this);
    auto palette = std::make_shared<HalvorineCore::Palette>();
    Bitmap result(K8BitPaletteBitmap, m_width, m_height, 0, palette);
    const PixelReader pixel(*this);
    if (!ExactPalette(*this, pixel, result, *palette))
        {
        ColorTree tree;
        for (int32_t y = 0; y < m_height; y++)
            for (int32_t x = 0; x < m_width; x++)
                if (const Color c = pixel(x, y); c.Alpha())
                    tree.Insert(c);
        tree.Reduce();
        tree.AssignPalette(*palette);
        for (int32_t y = 0; y < m_height; y++)
            {
            uint8_t* out = result.Data() + int64_t(y) * result.RowBytes();
            for (int32_t x = 0; x < m_width; x++)
                {
                const Color c = pixel(x, y);
                out[x] = c.Alpha() ? tree.Index(c, *palette) : KTransparentIndex;
                }
            }
        }
    palette->shrink_to_fit();
    return result;
    }

} // namespace HalvorineCore
