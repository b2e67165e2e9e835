/*
 * Builds binary map files in memory for tests from a MapFileDescription and reports where
 * everything landed in a MapFileLayout. Objects become length-prefixed records, and records are
 * grouped into spatial trees whose child links are positions; each data set is appended to its
 * table. Layer, low-resolution and route tables reserve their headers first and fill them once
 * their data sets' offsets are known. WriteMapFile orders the tables, shifts each layout to the
 * table's absolute position, and rewrites the text indexes until their sizes settle, since they
 * embed absolute object ids. The description's damage fields then alter the header, directory or
 * bytes to produce malformed files.
 */
#include "support/map_file_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <unordered_map>

namespace HalvorineTest {

namespace {

using Bytes = std::vector<uint8_t>;

// Table numbers.
constexpr uint16_t KGlobal = 0;
constexpr uint16_t KLayers = 1;
constexpr uint16_t KProjection = 4;
constexpr uint16_t KStrings = 5;
constexpr uint16_t KLowResolution = 6;
constexpr uint16_t KPalettes = 7;
constexpr uint16_t KTextIndex = 8;
constexpr uint16_t KStreetIndex = 19;

// Every rejected description ends here, so a test can expect std::invalid_argument with this
// prefix for any validation failure in the writer.
[[noreturn]] void Fail(const std::string& what)
    {
    throw std::invalid_argument("map file writer: " + what);
    }

// Writes the low `width` bytes of value, most significant first: 0x0102 at width 2 gives 01 02.
// Bits above `width` bytes are not written, so callers that care check the range first, as
// PutPosition does.
void PutBigEndian(Bytes& out, uint64_t value, unsigned width)
    {
    for (unsigned i = width; i-- > 0;)
        out.push_back(uint8_t(value >> (8 * i)));
    }

// Two's complement through the unsigned cast: -1 is written as FF FF FF FF.
void PutInt32(Bytes& out, int32_t value)
    {
    PutBigEndian(out, uint32_t(value), 4);
    }

// A 5-byte position is bits 32 to 39 in one byte, then bits 0 to 31: plain big-endian.
void PutPosition(Bytes& out, uint64_t position, unsigned width)
    {
    // Width 4 takes up to 2^32 - 1; any other width, in practice 5, takes up to 2^40 - 1. A value
    // out of range fails rather than being truncated.
    if (width == 4 ? position > 0xFFFFFFFFu : (position >> 40) != 0)
        Fail("position " + std::to_string(position) + " does not fit in " + std::to_string(width) + " bytes");
    PutBigEndian(out, position, width);
    }

// Base 128, low group first, the high bit set on every byte but the last.
void PutVarint(Bytes& out, uint64_t value)
    {
    // Example: 300 is 0b1_0010_1100, written as AC 02, the low seven bits with the high bit set,
    // then the remaining 2.
    for (; value >= 0x80; value >>= 7)
        out.push_back(uint8_t(value | 0x80));
    out.push_back(uint8_t(value));
    }

// Must agree byte for byte with PutVarint, because header sizes are computed before the headers
// are written: 127 takes 1 byte, 128 takes 2.
size_t VarintSize(uint64_t value)
    {
    size_t size = 1;
    for (; value >= 0x80; value >>= 7)
        size++;
    return size;
    }

// One length byte 0 to 254, or 255 and a 32-bit length of at least 255; then the bytes.
void PutString(Bytes& out, std::string_view text)
    {
    // A length of 254 takes one byte; 255 is written as FF 00 00 00 FF, because 255 in the first
    // byte is reserved to announce the long form.
    if (text.size() < 255)
        out.push_back(uint8_t(text.size()));
    else
        {
        if (text.size() > 0xFFFFFFFFu)
            Fail("a string longer than 2^32 - 1 bytes");
        out.push_back(255);
        PutBigEndian(out, text.size(), 4);
        }
    out.insert(out.end(), text.begin(), text.end());
    }

void PutString(Bytes& out, const Bytes& bytes)
    {
    PutString(out, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

// The size PutString will produce for a string of this length, used to compute offsets before
// anything is written; it must stay in step with PutString.
size_t StringSize(size_t length)
    {
    return (length < 255 ? 1 : 5) + length;
    }

void Append(Bytes& out, const Bytes& more)
    {
    out.insert(out.end(), more.begin(), more.end());
    }

/** A rectangle wide enough for a widened box at the edge of the 32-bit range. */
struct Rect64
    {
    // Sixty-four-bit corners, so widening a box whose maximum is INT32_MAX by one does not
    // overflow.
    int64_t minX = 0;
    int64_t minY = 0;
    int64_t maxX = 0;
    int64_t maxY = 0;
    };

Rect64 ToRect(const MapFileBox& box)
    {
    return { box.minX, box.minY, box.maxX, box.maxY };
    }

// The box a record stands for: the stored one, widened where it is empty.
Rect64 EffectiveBox(const MapFileObject& object)
    {
    // A single point gets a 1 by 1 box from its minimum corner. Otherwise a box of zero width is
    // widened in X, or failing that, one of zero height in Y, so the tree builder never handles a
    // box without area on the axis it tests first.
    Rect64 box = ToRect(object.StoredBox());
    if (object.type == MapFileObjectType::KPoint && !object.Several())
        {
        box.maxX = box.minX + 1;
        box.maxY = box.minY + 1;
        }
    else if (box.maxX == box.minX)
        box.maxX++;
    else if (box.maxY == box.minY)
        box.maxY++;
    return box;
    }

bool Contains(const Rect64& outer, const Rect64& inner)
    {
    // Closed comparison: a child rectangle that shares an edge with the box still contains it.
    return inner.minX >= outer.minX && inner.minY >= outer.minY && inner.maxX <= outer.maxX && inner.maxY <= outer.maxY;
    }

bool SplitsOnY(const Rect64& rect)
    {
    // Ties go to Y: a 100 by 100 rectangle is split on Y, a 101 by 100 one on X.
    return rect.maxY - rect.minY >= rect.maxX - rect.minX;
    }

/*
The rectangles of a node's children: each keeps the node's range on the other axis and spans, on
the split axis, from the previous boundary (the node's minimum for the first) to its own. Files
that alternate the axis give the third of three children the span from the midpoint of the first
child's span instead.
*/
std::vector<Rect64> ChildRects(const Rect64& node, bool onY, const std::vector<int32_t>& boundaries, bool byShape)
    {
    // Example: a node spanning 0 to 100 with boundaries 33, 66 and 100 gives children 0 to 33, 33
    // to 66 and 66 to 100. When byShape is false, the third child starts at (0 + 33) / 2 = 16
    // instead and overlaps the second.
    std::vector<Rect64> rects;
    const int64_t nodeMin = onY ? node.minY : node.minX;
    for (size_t k = 0; k < boundaries.size(); k++)
        {
        int64_t from = k == 0 ? nodeMin : boundaries[k - 1];
        if (!byShape && boundaries.size() == 3 && k == 2)
            from = (nodeMin + boundaries[0]) / 2;
        Rect64 rect = node;
        (onY ? rect.minY : rect.minX) = from;
        (onY ? rect.maxY : rect.maxX) = boundaries[k];
        rects.push_back(rect);
        }
    return rects;
    }

class TreeBuilder
    {
    public:
    // Keeps references to the boxes and options, so both must outlive every Build call. Objects
    // are identified by their index into boxes.
    TreeBuilder(const std::vector<Rect64>& boxes, const MapFileTreeOptions& options, bool byShape):
        m_boxes(boxes), m_options(options), m_byShape(byShape)
        {
        }

    // Recursively partitions the object indices. Each object goes to the first child rectangle
    // that contains its box; the rest stay in the node. When byShape is set, the axis comes from
    // the rectangle's shape; otherwise the caller alternates it through onY at each level.
    MapFileNode Build(std::vector<size_t> objects, const Rect64& rect, bool onY, unsigned depth) const
        {
        MapFileNode node;
        if (m_byShape)
            onY = SplitsOnY(rect);
        const unsigned children = m_options.splits + 1;
        const int64_t low = onY ? rect.minY : rect.minX;
        const int64_t high = onY ? rect.maxY : rect.maxX;
        // A node becomes a leaf when it holds few enough objects, has reached the depth limit, has
        // splitting turned off, or is narrower on the split axis than the number of children,
        // which would leave some children with empty spans.
        if (objects.size() <= m_options.capacity || depth >= m_options.maxDepth || m_options.splits == 0 || high - low < children)
            {
            node.objects = std::move(objects);
            return node;
            }
        std::vector<int32_t> boundaries;
        // Boundaries are evenly spaced, and the last one is the node's maximum: Y from 0 to 100
        // with splits 2 gives 33, 66 and 100, computed as 100·1/3 and 100·2/3 with integer
        // division.
        for (unsigned k = 1; k < children; k++)
            boundaries.push_back(int32_t(low + (high - low) * k / children));
        boundaries.push_back(int32_t(high));
        const std::vector<Rect64> rects = ChildRects(rect, onY, boundaries, m_byShape);

        std::vector<std::vector<size_t>> inside(children);
        for (size_t i : objects)
            {
            const auto holder = std::find_if(rects.begin(), rects.end(), [&](const Rect64& r) { return Contains(r, m_boxes[i]); });
            if (holder == rects.end())
                node.objects.push_back(i);
            else
                inside[size_t(holder - rects.begin())].push_back(i);
            }
        // If no object fits any child, the node stays a leaf with no boundaries. This ends the
        // recursion when all boxes straddle the split lines.
        if (node.objects.size() == objects.size())
            return node;
        node.boundaries = std::move(boundaries);
        for (unsigned k = 0; k < children; k++)
            {
            // An empty child is kept as an absent placeholder, so children still line up one to
            // one with boundaries; SerialiseTree writes position 0 for it.
            if (inside[k].empty())
                node.children.emplace_back().absent = true;
            else
                node.children.push_back(Build(std::move(inside[k]), rects[k], !onY, depth + 1));
            }
        return node;
        }

    private:
    const std::vector<Rect64>& m_boxes;
    const MapFileTreeOptions& m_options;
    bool m_byShape;
    };

/** What every table's writer needs to know of the whole file. */
struct Context
    {
    // Position width in bytes, 4 or 5, used for every position written into the tables.
    unsigned width = 4;
    // Whether trees choose their split axis from each rectangle's shape or alternate it, as
    // MapFileSplitsByShape decides from the file's version.
    bool byShape = true;
    // The root rectangle of every tree built here: the file's extent.
    Rect64 extent;
    MapFileTreeOptions tree;
    // Set when the description has a string table; AttributeText then treats a NUL followed by "="
    // as the start of string references.
    bool stringTable = false;
    };

// Returns the attribute text to store. String references are appended after a NUL and "=", each as
// a UTF-16 unit of index + 1, encoded in UTF-8. Example: text "Main" with references 0 and 4
// becomes "Main", NUL, "=", then bytes 01 05.
std::string AttributeText(const MapFileObject& object, bool stringTable)
    {
    std::string text = object.attributes.value_or(std::string());
    if (object.stringReferences.empty())
        {
        // A file with a string table takes the characters after a last NUL and "=" for
        // references, unless they start at the third character and are more than one.
        const size_t nul = text.rfind('\0');
        // Without references, a text passes unchanged unless a string table exists and its last
        // NUL is followed by "=" and at least one more character.
        if (!stringTable || nul == std::string::npos || nul + 2 >= text.size() || text[nul + 1] != '=')
            return text;
        // Counts the UTF-16 units the tail after "=" decodes to: continuation bytes add nothing,
        // and a four-byte lead adds two, because it becomes a surrogate pair.
        size_t units = 0;
        for (size_t i = nul + 2; i < text.size(); i++)
            if ((uint8_t(text[i]) & 0xC0) != 0x80)
                units += uint8_t(text[i]) >= 0xF0 ? 2 : 1;
        // Only a tail that starts at the third character and has more than one unit is accepted;
        // any other such text is rejected.
        if (nul > 0 || units == 1)
            Fail("an attribute text ending in a NUL, \"=\" and more would be read as string references");
        return text;
        }
    // References are recognised from the fourth character on, or as the third when alone.
    if (text.empty() && object.stringReferences.size() > 1)
        Fail("several string references need a text before them");
    std::u16string references;
    for (uint32_t index : object.stringReferences)
        {
        // The limit is 0xFFFE because each index is stored as index + 1 in one 16-bit unit; the +
        // 1 keeps index 0 from becoming a NUL.
        if (index >= 0xFFFF)
            Fail("string reference " + std::to_string(index) + " beyond 16 bits");
        references.push_back(char16_t(index + 1));
        }
    text += '\0';
    text += '=';
    return text + MapFileUtf8(references);
    }

Bytes Compress(const Bytes& plain)
    {
    // compressBound gives the worst-case output size; the buffer is then trimmed to the length
    // compress2 reports. Any zlib error throws runtime_error rather than invalid_argument.
    uLongf size = compressBound(uLong(plain.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, plain.data(), uLong(plain.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("map file writer: zlib failed");
    out.resize(size);
    return out;
    }

void PutArray(Bytes& out, const MapFileArray& array)
    {
    // Formats 2 and 3 carry a 4-byte palette number, which is counted in the stored data length. A
    // preset stored payload replaces any encoding of values.
    const bool palette = array.format == 2 || array.format == 3;
    Bytes data;
    if (array.stored)
        data = *array.stored;
    else if (array.format == 1)
        {
        // Format 1 stores byte-wise differences from the previous value, modulo 256, and then
        // compresses them: values 10, 12, 11 become 10, 2, 255.
        Bytes differences(array.values.size());
        for (size_t i = 0; i < array.values.size(); i++)
            differences[i] = uint8_t(array.values[i] - (i ? array.values[i - 1] : 0));
        data = Compress(differences);
        }
    else if (array.format == 3)
        data = Compress(array.values);
    else
        data = array.values;
    // The array header: format, data length, bytes per value, columns, rows, then the palette
    // number for palette formats, each 4 bytes, followed by the data.
    PutBigEndian(out, array.format, 4);
    PutBigEndian(out, data.size() + (palette ? 4 : 0), 4);
    PutBigEndian(out, array.bytesPerValue, 4);
    PutInt32(out, array.columns);
    PutInt32(out, array.rows);
    if (palette)
        PutBigEndian(out, array.palette, 4);
    Append(out, data);
    }

// The first point of the object whole, the rest as 16-bit steps when delta-coded.
void PutPoints(Bytes& out, const MapFileObject& object)
    {
    // Deltas run across contour boundaries: the first point of a second contour is a step from the
    // last point of the first.
    bool first = true;
    MapFilePoint previous;
    for (const auto& contour : object.contours)
        for (const MapFilePoint& p : contour)
            {
            if (first || !object.deltaCoded)
                {
                PutInt32(out, p.x);
                PutInt32(out, p.y);
                }
            else
                {
                // Example: from (100, 100) to (105, 90) the steps are 5 and -10, written as 00 05
                // and FF F6.
                for (int64_t step : { int64_t(p.x) - previous.x, int64_t(p.y) - previous.y })
                    {
                    if (step < INT16_MIN || step > INT16_MAX)
                        Fail("a delta of " + std::to_string(step) + " does not fit 16 bits");
                    PutBigEndian(out, uint16_t(int16_t(step)), 2);
                    }
                }
            first = false;
            previous = p;
            }
    }

Bytes EncodeRecord(const MapFileObject& object, bool stringTable)
    {
    // A record is a 4-byte total length that includes itself, a flags byte, the box (only its
    // minimum corner for a single point), optional feature info, optional text, then either the
    // array or the counts and points.
    const bool several = object.Several();
    const bool singlePoint = object.type == MapFileObjectType::KPoint && !several;
    std::vector<uint64_t> counts;
    // Arrays and single points carry no counts. A point set, or a line or polygon without the
    // several flag, has one count: its number of points.
    if (object.type != MapFileObjectType::KArray && !singlePoint)
        {
        if (object.type == MapFileObjectType::KPoint || !several)
            {
            if (object.contours.size() > 1)
                Fail("a point object or a line or polygon without flag bit 5 has one contour");
            counts.push_back(object.contours.empty() ? 0 : object.contours[0].size());
            }
        else
            {
            // Several contours are written as the contour count, then the running end index of
            // each: contours of 3 and 4 points give counts 2, 3 and 7.
            counts.push_back(object.contours.size());
            uint64_t end = 0;
            for (const auto& contour : object.contours)
                counts.push_back(end += contour.size());
            }
        }
    const uint64_t largest = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    unsigned width = object.countWidth;
    // With no width given, the narrowest width that holds the largest count is used: 300 needs 2
    // bytes. A given width is still checked against the counts.
    if (width == 0)
        width = largest <= 0xFF ? 1 : largest <= 0xFFFF ? 2 : 4;
    if (width != 1 && width != 2 && width != 4)
        Fail("count width " + std::to_string(width));
    if ((largest >> (8 * width)) != 0)
        Fail("count " + std::to_string(largest) + " wider than " + std::to_string(width) + " bytes");

    // An empty but present attributes string still sets the text flag and writes a zero-length
    // string.
    const bool text = object.attributes || !object.stringReferences.empty();
    // The object type fills the low bits; bits 0x04 to 0x80 mark delta coding, feature info, text,
    // several contours and a count width of 2 or 4 (neither bit means 1).
    uint8_t flags = uint8_t(object.type);
    flags |= object.deltaCoded ? 0x04 : 0;
    flags |= object.featureInfo ? 0x08 : 0;
    flags |= text ? 0x10 : 0;
    flags |= several ? 0x20 : 0;
    flags |= width == 2 ? 0x40 : width == 4 ? 0x80 : 0;

    // The first four bytes are reserved for the record length, patched in once the record is
    // complete.
    Bytes out(4);
    out.push_back(flags);
    const MapFileBox box = object.StoredBox();
    PutInt32(out, box.minX);
    PutInt32(out, box.minY);
    if (!singlePoint)
        {
        PutInt32(out, box.maxX);
        PutInt32(out, box.maxY);
        }
    if (object.featureInfo)
        PutBigEndian(out, *object.featureInfo, 4);
    if (text)
        PutString(out, AttributeText(object, stringTable));
    if (object.type == MapFileObjectType::KArray)
        PutArray(out, object.array);
    else if (!singlePoint)
        {
        for (uint64_t count : counts)
            PutBigEndian(out, count, width);
        PutPoints(out, object);
        }
    if (out.size() > 0xFFFFFFFFu)
        Fail("a record longer than 2^32 - 1 bytes");
    PutBigEndianAt(out, 0, out.size(), 4);
    return out;
    }

/** A tree or a table's bytes, with positions relative to the start of the table that holds them. */
struct TreeBytes
    {
    // A tree's serialised nodes and records.
    Bytes bytes;
    // Indexed by object: the position of each object's record, or 0 when no node holds it.
    std::vector<uint64_t> records;
    // The position of each node, in file order.
    std::vector<uint64_t> nodes;
    };

// Must match the bytes SerialiseTree writes: a 2-byte split count, 4 + width bytes per boundary, a
// 4-byte object count, then the records. It also rejects nodes that name objects beyond the record
// list.
size_t NodeSize(const MapFileNode& node, const std::vector<Bytes>& records, unsigned width)
    {
    size_t size = 2 + 4 + (node.boundaries.empty() ? 0 : node.boundaries.size() * (4 + width));
    for (size_t i : node.objects)
        {
        if (i >= records.size())
            Fail("a tree node names object " + std::to_string(i) + " of " + std::to_string(records.size()));
        size += records[i].size();
        }
    return size;
    }

// The nodes in file order: the root first, then depth first (children in order or reversed) or breadth first.
std::vector<const MapFileNode*> NodesInFileOrder(const MapFileNode& root, MapFileNodeOrder order)
    {
    // Absent children are skipped in every order; they take no bytes in the file.
    std::vector<const MapFileNode*> nodes;
    if (order == MapFileNodeOrder::KBreadthFirst)
        {
        std::deque<const MapFileNode*> queue { &root };
        while (!queue.empty())
            {
            nodes.push_back(queue.front());
            queue.pop_front();
            for (const MapFileNode& child : nodes.back()->children)
                if (!child.absent)
                    queue.push_back(&child);
            }
        return nodes;
        }
    // The last-child-first order mirrors depth-first order among siblings, giving files whose
    // child links point backwards as well as forwards.
    const bool reversed = order == MapFileNodeOrder::KDepthFirstLastChildFirst;
    std::function<void(const MapFileNode&)> visit = [&](const MapFileNode& node)
        {
        nodes.push_back(&node);
        for (size_t k = 0; k < node.children.size(); k++)
            {
            const MapFileNode& child = node.children[reversed ? node.children.size() - 1 - k : k];
            if (!child.absent)
                visit(child);
            }
        };
    visit(root);
    return nodes;
    }

// A tree whose root starts at base; child offsets count from the table position (base 0).
TreeBytes SerialiseTree(const MapFileNode& root, const std::vector<Bytes>& records, uint64_t base, unsigned width, MapFileNodeOrder order)
    {
    // Two passes: the first assigns every node its position from NodeSize, so the second can write
    // links to children that come later in the file.
    const std::vector<const MapFileNode*> nodes = NodesInFileOrder(root, order);
    std::unordered_map<const MapFileNode*, uint64_t> offsets;
    uint64_t at = base;
    for (const MapFileNode* node : nodes)
        {
        // The split count is written as boundaries - 1 in 2 bytes, which limits a node to 0x10000
        // boundaries. A single boundary is rejected.
        if (node->boundaries.size() == 1)
            Fail("a split node has at least two children");
        if (node->boundaries.size() > 0x10000)
            Fail("a split count beyond 16 bits");
        if (node->children.size() != node->boundaries.size())
            Fail("a node has one child for each boundary");
        offsets[node] = at;
        at += NodeSize(*node, records, width);
        }
    TreeBytes tree;
    // The records array starts at zero, so the test below records only the first node that names
    // an object; a record written again in a later node keeps its first position.
    tree.records.assign(records.size(), 0);
    for (const MapFileNode* node : nodes)
        {
        Bytes& out = tree.bytes;
        tree.nodes.push_back(base + out.size());
        PutBigEndian(out, node->boundaries.empty() ? 0 : node->boundaries.size() - 1, 2);
        for (size_t k = 0; k < node->boundaries.size(); k++)
            {
            PutInt32(out, node->boundaries[k]);
            // An absent child is written as position 0. `at` throws when a child was never laid
            // out, which cannot happen for non-absent children, since they are visited.
            PutPosition(out, node->children[k].absent ? 0 : offsets.at(&node->children[k]), width);
            }
        PutBigEndian(out, node->objects.size(), 4);
        for (size_t i : node->objects)
            {
            if (!tree.records[i])
                tree.records[i] = base + out.size();
            Append(out, records[i]);
            }
        }
    return tree;
    }

TreeBytes SerialiseDataSet(const MapFileDataSet& set, const Context& context, uint64_t base)
    {
    // Every object is encoded, even those a supplied tree never names; such objects keep id 0.
    std::vector<Bytes> records;
    for (const MapFileObject& object : set.objects)
        records.push_back(EncodeRecord(object, context.stringTable));
    // A data set's own tree options override the file-wide ones, including the node order used for
    // a supplied tree.
    const MapFileTreeOptions& options = set.treeOptions ? *set.treeOptions : context.tree;
    if (set.tree)
        return SerialiseTree(*set.tree, records, base, context.width, options.order);
    std::vector<Rect64> boxes;
    for (const MapFileObject& object : set.objects)
        boxes.push_back(EffectiveBox(object));
    std::vector<size_t> all(set.objects.size());
    for (size_t i = 0; i < all.size(); i++)
        all[i] = i;
    // A built tree's root is the file extent, and its first split is on Y when axes alternate;
    // objects outside the extent stay in the root.
    const MapFileNode root = TreeBuilder(boxes, options, context.byShape).Build(std::move(all), context.extent, true, 0);
    return SerialiseTree(root, records, base, context.width, options.order);
    }

/** Appends a data set at the end of a table (or block) and records where it went; offsets count from origin. */
MapFileDataSetLayout AppendDataSet(Bytes& table, uint64_t origin, const MapFileDataSet& set, const Context& context)
    {
    // An absent set gets an id of 0 for each object, so MapFileLayout::Id reports them as not
    // written. Offset and length keep their defaults.
    MapFileDataSetLayout layout;
    layout.tablePosition = origin;
    if (!set.present)
        {
        layout.ids.assign(set.objects.size(), 0);
        return layout;
        }
    // The tree's positions count from origin, so the set's offset within the table becomes its
    // base.
    layout.offset = table.size() - origin;
    TreeBytes tree = SerialiseDataSet(set, context, layout.offset);
    layout.length = tree.bytes.size();
    // Ids are made relative to origin; a record at 0 stays 0, the not-written mark.
    for (uint64_t record : tree.records)
        layout.ids.push_back(record ? origin + record : 0);
    for (uint64_t node : tree.nodes)
        layout.nodes.push_back(origin + node);
    Append(table, tree.bytes);
    return layout;
    }

// Moves a layout by `by` bytes, as when a table's position in the file becomes known. A zero id
// stays zero, keeping its not-written meaning.
void Shift(MapFileDataSetLayout& layout, uint64_t by)
    {
    layout.tablePosition += by;
    for (uint64_t& id : layout.ids)
        if (id)
            id += by;
    for (uint64_t& node : layout.nodes)
        node += by;
    }

// Example: 5.0 is at least 4.2; 4.1 is not.
bool AtLeast(const MapFileDescription& description, unsigned major, unsigned minor)
    {
    return description.majorVersion > major || (description.majorVersion == major && description.minorVersion >= minor);
    }

// Converts degrees to fixed point by rounding: 1.5 degrees at scale 65536 gives 98304. A NaN fails
// too, because both comparisons are false for it.
int32_t Fixed(double degrees, double scale)
    {
    const double value = std::round(degrees * scale);
    if (!(value >= INT32_MIN && value <= INT32_MAX))
        Fail("an extent in degrees beyond 32 bits");
    return int32_t(value);
    }

Bytes GlobalTable(const MapFileDescription& description, const MapFileBox& extent)
    {
    const MapFileGlobal& global = description.global;
    Bytes out;
    out.push_back(global.checks[0]);
    PutString(out, global.dataSetName);
    PutString(out, global.copyright);
    PutBigEndian(out, global.softwareVersion, 2);
    PutBigEndian(out, global.softwareBuild, 2);
    for (int32_t value : { extent.minX, extent.minY, extent.maxX, extent.maxY })
        PutInt32(out, value);
    PutBigEndian(out, 0, 4);
    out.push_back(global.pointFormat);
    out.push_back(0);
    out.push_back(global.checks[1]);
    out.push_back(global.checks[2]);
    // Writes four extent values, either the raw values when given, or extentInDegrees converted at
    // the given scale.
    const auto put = [&](const std::optional<std::array<int32_t, 4>>& raw, double scale)
        {
        for (size_t i = 0; i < 4; i++)
            PutInt32(out, raw ? (*raw)[i] : Fixed(global.extentInDegrees[i], scale));
        };
    // From version 4.2 on there is an extent at 2^16 units per degree; from 8.3 on, another at
    // 2^21.
    if (AtLeast(description, 4, 2))
        put(global.degrees16, 65536.0);
    if (AtLeast(description, 8, 3))
        put(global.degrees21, 2097152.0);
    return out;
    }

// Writes the 4-byte type; types 4 to 10 get their words, and some types get further fields. Type
// 10 writes its proj4 text NUL-terminated. The extra bytes are appended in every case.
Bytes ProjectionTable(const MapFileProjection& projection)
    {
    Bytes out;
    PutBigEndian(out, projection.type, 4);
    if (projection.type >= 4 && projection.type <= 10)
        for (uint32_t word : projection.words)
            PutBigEndian(out, word, 4);
    switch (projection.type)
        {
        case 5:
            out.push_back(projection.utmZone);
            out.push_back(projection.utmSouth);
            out.push_back(projection.ellipsoid);
            break;
        case 6:
        case 7:
            PutInt32(out, projection.centralLongitude);
            break;
        case 10:
            out.insert(out.end(), projection.proj4.begin(), projection.proj4.end());
            out.push_back(0);
            break;
        default:
            break;
        }
    Append(out, projection.extra);
    return out;
    }

// Reserves the header, whose size depends only on names and widths, then appends each layer's full
// data set after it. The header is then written over the reserved bytes, with each set's offset.
Bytes LayerTable(const std::vector<MapFileLayer>& layers, const Context& context, std::vector<MapFileLayerLayout>& layouts)
    {
    if (layers.size() > 0xFFFF)
        Fail("more than 65535 layers");
    // Per layer: the name, a position, one count byte, and per extra a name, a type byte and a
    // 4-byte value; plus 2 bytes for the layer count. This must match the writes below.
    size_t headerSize = 2;
    for (const MapFileLayer& layer : layers)
        {
        if (layer.extras.size() > 255)
            Fail("more than 255 extra entries in layer " + layer.name);
        headerSize += StringSize(layer.name.size()) + context.width + 1;
        for (const MapFileLayerExtra& extra : layer.extras)
            headerSize += StringSize(extra.name.size()) + 1 + 4;
        }
    // layouts must already have one entry per layer; it is indexed, not grown.
    Bytes data(headerSize);
    for (size_t i = 0; i < layers.size(); i++)
        layouts[i].full = AppendDataSet(data, 0, layers[i].full, context);

    Bytes out;
    PutBigEndian(out, layers.size(), 2);
    for (size_t i = 0; i < layers.size(); i++)
        {
        PutString(out, layers[i].name);
        PutPosition(out, layouts[i].full.offset, context.width);
        out.push_back(uint8_t(layers[i].extras.size()));
        for (const MapFileLayerExtra& extra : layers[i].extras)
            {
            PutString(out, extra.name);
            out.push_back(extra.type);
            PutBigEndian(out, extra.value, 4);
            }
        }
    // The header is written over the zero bytes reserved at the table start; the data sets'
    // offsets already account for its size.
    std::copy(out.begin(), out.end(), data.begin());
    return data;
    }

// The layers' full-detail thresholds and flags, then each level: its threshold, and each layer's flags and offset.
Bytes LowResolutionTable(const std::vector<int32_t>& levels, const std::vector<MapFileLayer>& layers, const Context& context,
                         std::vector<MapFileLayerLayout>& layouts)
    {
    // Layers may give fewer levels than the table has; the missing levels are written as absent,
    // with flags 0xFFFFFFFF.
    if (levels.size() > 255)
        Fail("more than 255 low-resolution levels");
    for (const MapFileLayer& layer : layers)
        if (layer.lowResolution.size() > levels.size())
            Fail("layer " + layer.name + " has data for more levels than there are");
    // Per layer a threshold and flags (8 bytes), one byte for the level count, and per level a
    // threshold plus flags and a position for each layer.
    const size_t headerSize = layers.size() * 8 + 1 + levels.size() * (4 + layers.size() * (4 + context.width));
    Bytes data(headerSize);
    MapFileDataSet none;
    none.present = false;
    for (size_t level = 0; level < levels.size(); level++)
        for (size_t i = 0; i < layers.size(); i++)
            {
            const MapFileDataSet& set = level < layers[i].lowResolution.size() ? layers[i].lowResolution[level] : none;
            layouts[i].lowResolution.push_back(AppendDataSet(data, 0, set, context));
            }

    Bytes out;
    for (const MapFileLayer& layer : layers)
        {
        PutInt32(out, layer.threshold);
        PutBigEndian(out, layer.full.contentFlags, 4);
        }
    out.push_back(uint8_t(levels.size()));
    for (size_t level = 0; level < levels.size(); level++)
        {
        PutInt32(out, levels[level]);
        for (size_t i = 0; i < layers.size(); i++)
            {
            const bool given = level < layers[i].lowResolution.size();
            // An absent level's position is whatever offset AppendDataSet leaves on the absent
            // layout, since it sets none.
            PutBigEndian(out, given ? layers[i].lowResolution[level].contentFlags : 0xFFFFFFFFu, 4);
            PutPosition(out, layouts[i].lowResolution[level].offset, context.width);
            }
        }
    std::copy(out.begin(), out.end(), data.begin());
    return data;
    }

// A 4-byte count, a width-byte offset per string from the table start, then the strings in the
// PutString form.
Bytes StringTable(const std::vector<std::string>& strings, unsigned width)
    {
    if (strings.size() > 0xFFFFFFFFu)
        Fail("more than 2^32 - 1 strings");
    Bytes out;
    PutBigEndian(out, strings.size(), 4);
    // Example at width 4: strings "ab" and "c" start at 4 + 2·4 = 12 and 12 + 3 = 15.
    uint64_t at = 4 + strings.size() * width;
    for (const std::string& text : strings)
        {
        PutPosition(out, at, width);
        at += StringSize(text.size());
        }
    for (const std::string& text : strings)
        PutString(out, text);
    return out;
    }

// A 4-byte palette count, then each palette as a 4-byte colour count and 4-byte colours.
Bytes PaletteTable(const std::vector<std::vector<uint32_t>>& palettes)
    {
    Bytes out;
    PutBigEndian(out, palettes.size(), 4);
    for (const auto& palette : palettes)
        {
        PutBigEndian(out, palette.size(), 4);
        for (uint32_t colour : palette)
            PutBigEndian(out, colour, 4);
        }
    return out;
    }

// Only these table numbers, and only when blocks are given, are built from blocks; any other route
// table is written as its raw bytes.
bool IsFramedRouteTable(const MapFileRouteTable& table)
    {
    return !table.blocks.empty() && (table.number == 11 || table.number == 14 || table.number == 15 || table.number == 16 ||
                                     table.number == 17 || table.number == 18);
    }

/**
Appends the blocks of a chained route table one after the other: each is its header, its opaque
data and its route layer. header makes the header of a block from its route layer's offset and
the next block's offset (0 for the last block); it must take headerSize bytes.
*/
void AppendBlocks(Bytes& out, const MapFileRouteTable& table, const Context& context, MapFileRouteTableLayout& layout,
                  const std::function<size_t(const MapFileRouteBlock&)>& headerSize,
                  const std::function<Bytes(const MapFileRouteBlock&, uint64_t layer, uint64_t next)>& header)
    {
    // Each block is built on its own with origin 0, so its layer offset and next-block offset
    // count from the block's start. The block's start and its shifted layer layout are then
    // recorded relative to the table.
    for (size_t i = 0; i < table.blocks.size(); i++)
        {
        const MapFileRouteBlock& block = table.blocks[i];
        const uint64_t start = out.size();
        // The header is reserved first, because the header holds the layer offset, which is known
        // only after the data and layer are appended.
        Bytes body(headerSize(block));
        Append(body, block.data);
        const MapFileDataSetLayout set = AppendDataSet(body, 0, block.layer, context);
        // The next block begins right after this one, so its offset from this block's start is
        // this block's full size; 0 marks the last block.
        const Bytes head = header(block, set.offset, i + 1 < table.blocks.size() ? body.size() : 0);
        std::copy(head.begin(), head.end(), body.begin());
        Append(out, body);
        layout.blocks.push_back(start);
        layout.layers.push_back(set);
        Shift(layout.layers.back(), start);
        }
    }

// Tables 11, 14, 16: each block has its header length, its layer offset, then from a header of 10
// bytes on the version and the profile, and from version 2 on the next block's offset at its end.
Bytes ContractionHierarchyTable(const MapFileRouteTable& table, const Context& context, MapFileRouteTableLayout& layout)
    {
    // Table 16 begins with a 4-byte offset to the first block, which passes over the leading
    // bytes.
    Bytes out;
    if (table.number == 16)
        {
        PutBigEndian(out, 4 + table.leading.size(), 4);
        Append(out, table.leading);
        }
    const unsigned width = context.width;
    // Only blocks with a profile and version 2 or higher carry the next-block position.
    const auto chained = [](const MapFileRouteBlock& block) { return block.withProfile && block.version >= 2; };
    // The first 4 header bytes store this same size, so a reader can pass over fields it does not
    // know.
    const auto headerSize = [&](const MapFileRouteBlock& block)
        {
        return 4 + width + (block.withProfile ? VarintSize(block.version) + StringSize(block.profile.size()) : 0) +
               (chained(block) ? width : 0);
        };
    AppendBlocks(out, table, context, layout, headerSize, [&](const MapFileRouteBlock& block, uint64_t layer, uint64_t next)
        {
        Bytes header;
        PutBigEndian(header, headerSize(block), 4);
        PutPosition(header, layer, width);
        if (block.withProfile)
            {
            PutVarint(header, block.version);
            PutString(header, block.profile);
            if (chained(block))
                PutPosition(header, next, width);
            }
        return header;
        });
    return out;
    }

// Tables 15, 17: a version, the block count (a varint, or inside an 8-byte header from version 3
// on), for table 17 an offset to the blocks; each block holds its layer offset, the next block's
// offset and the profile.
Bytes TurnExpandedContractionHierarchyTable(const MapFileRouteTable& table, const Context& context, MapFileRouteTableLayout& layout)
    {
    Bytes out;
    PutVarint(out, table.version);
    // Versions 3 and 4 put the count in an 8-byte header whose 4-byte length also covers the
    // header extra bytes, and for table 15 the leading bytes. Other versions write a bare varint
    // count.
    const bool countInHeader = table.version == 3 || table.version == 4;
    if (countInHeader)
        {
        if (table.blocks.size() > 0xFFFF)
            Fail("more than 65535 blocks");
        PutBigEndian(out, 8 + table.headerExtra.size() + (table.number == 15 ? table.leading.size() : 0), 4);
        PutBigEndian(out, table.blocks.size(), 2);
        PutBigEndian(out, table.hubLabelFlag, 2);
        Append(out, table.headerExtra);
        }
    else
        {
        if (!table.headerExtra.empty())
            Fail("a turn-expanded table before version 3 has no header length to pass over extra bytes");
        PutVarint(out, table.blocks.size());
        }
    // Table 17 has its own 4-byte offset past the leading bytes; table 15 can only skip them
    // through the version 3 or 4 header length.
    if (table.number == 17)
        PutBigEndian(out, 4 + table.leading.size(), 4);
    else if (!countInHeader && !table.leading.empty())
        Fail("table 15 before version 3 has no offset to skip leading bytes");
    Append(out, table.leading);
    const unsigned width = context.width;
    // A profile is either a varint length and its bytes, or a PutString.
    const auto profileSize = [](const MapFileRouteBlock& block)
        {
        return block.profileVarint ? VarintSize(block.profile.size()) + block.profile.size() : StringSize(block.profile.size());
        };
    AppendBlocks(out, table, context, layout, [&](const MapFileRouteBlock& block) { return 2 * width + profileSize(block); },
                 [&](const MapFileRouteBlock& block, uint64_t layer, uint64_t next)
        {
        Bytes header;
        PutPosition(header, layer, width);
        PutPosition(header, next, width);
        if (block.profileVarint)
            {
            PutVarint(header, block.profile.size());
            Append(header, block.profile);
            }
        else
            PutString(header, block.profile);
        return header;
        });
    return out;
    }

// Table 18: two check words and the offset of its one route layer.
Bytes CompactTurnExpandedTable(const MapFileRouteTable& table, const Context& context, MapFileRouteTableLayout& layout)
    {
    // A 12-byte header of three 4-byte fields, then the leading bytes, the block data and the
    // layer. The third field is the layer's offset from the table start.
    if (table.blocks.size() != 1)
        Fail("table 18 has one block");
    const MapFileRouteBlock& block = table.blocks[0];
    Bytes out(12);
    Append(out, table.leading);
    Append(out, block.data);
    const MapFileDataSetLayout set = AppendDataSet(out, 0, block.layer, context);
    Bytes header;
    PutBigEndian(header, table.compactSize, 4);
    PutBigEndian(header, table.compactZero, 4);
    // Without a layer the offset points at the table's end.
    PutBigEndian(header, block.layer.present ? set.offset : out.size(), 4);
    std::copy(header.begin(), header.end(), out.begin());
    layout.blocks.push_back(0);
    layout.layers.push_back(set);
    return out;
    }

// Fills the route table's layout while building the table. The layout positions are relative to
// the table until PlaceLayouts moves them.
Bytes RouteTable(const MapFileRouteTable& table, const Context& context, MapFileRouteTableLayout& layout)
    {
    layout.number = table.number;
    if (!IsFramedRouteTable(table))
        return table.bytes;
    if (table.number == 18)
        return CompactTurnExpandedTable(table, context, layout);
    if (table.number == 15 || table.number == 17)
        return TurnExpandedContractionHierarchyTable(table, context, layout);
    return ContractionHierarchyTable(table, context, layout);
    }

/** A trie node with its object ids known. */
struct ResolvedNode
    {
    std::u16string text;
    std::vector<uint64_t> ids;
    std::vector<ResolvedNode> children;
    // The node's 32-bit value; CountIds sets it for built tries, while a supplied trie keeps the
    // value it was given.
    uint32_t value = 0;
    };

using KeyMap = std::map<std::u16string, std::vector<uint64_t>>;

// Keys sorted, so a group of keys sharing their next unit is contiguous and its common prefix is
// that of its first and last key.
void GrowTrie(ResolvedNode& node, KeyMap::const_iterator first, KeyMap::const_iterator last, size_t depth, unsigned maxText)
    {
    // Keys arrive sorted, so a key that ends exactly at depth sorts first among those sharing the
    // prefix. Map keys are unique, so at most one key takes the node's ids.
    if (first != last && first->first.size() == depth)
        {
        node.ids = first->second;
        ++first;
        }
    while (first != last)
        {
        const char16_t unit = first->first[depth];
        auto end = first;
        while (end != last && end->first[depth] == unit)
            ++end;
        const std::u16string& a = first->first;
        const std::u16string& b = std::prev(end)->first;
        size_t common = depth;
        while (common < a.size() && common < b.size() && a[common] == b[common])
            common++;
        // Keys in a group share the unit at depth, so the common prefix is at least one unit, and
        // the recursion always moves forward. Example: "ab" and "ac" make a child "a" with
        // children "b" and "c".
        size_t length = common - depth;
        // A maxNodeText cap cuts a long shared prefix into a chain of nodes of at most that many
        // units.
        if (maxText && length > maxText)
            length = maxText;
        ResolvedNode& child = node.children.emplace_back();
        child.text = a.substr(depth, length);
        GrowTrie(child, first, end, depth + length, maxText);
        first = end;
        }
    }

// Sets each node's value to the number of ids in its subtree, capped at 0xFFFFFFFF, and returns
// it.
uint32_t CountIds(ResolvedNode& node)
    {
    uint64_t count = node.ids.size();
    for (ResolvedNode& child : node.children)
        count += CountIds(child);
    node.value = uint32_t(std::min<uint64_t>(count, 0xFFFFFFFFu));
    return node.value;
    }

// Turns a supplied trie's object references into ids through the layout; the text and value are
// kept as given.
ResolvedNode Resolve(const MapFileTrieNode& node, const MapFileLayout& layout)
    {
    ResolvedNode resolved { node.text, { }, { }, node.value };
    for (const MapFileObjectRef& ref : node.objects)
        resolved.ids.push_back(layout.Id(ref));
    for (const MapFileTrieNode& child : node.children)
        resolved.children.push_back(Resolve(child, layout));
    return resolved;
    }

ResolvedNode BuildTrie(const MapFileTextIndex& index, const MapFileLayout& layout)
    {
    if (index.root)
        return Resolve(*index.root, layout);
    KeyMap keys;
    for (const MapFileTextEntry& entry : index.entries)
        {
        // The key starts with the layer and the attribute, one unit each, so entries are grouped
        // first by layer, then by attribute. Entries with equal keys merge their ids.
        std::u16string key { char16_t(entry.layer), char16_t(entry.attribute) };
        key += entry.text;
        if (entry.textId)
            key += MapFileIdToString(layout.Id(*entry.textId));
        std::vector<uint64_t>& ids = keys[key];
        for (const MapFileObjectRef& ref : entry.objects)
            ids.push_back(layout.Id(ref));
        }
    ResolvedNode root;
    GrowTrie(root, keys.begin(), keys.end(), 0, index.maxNodeText);
    CountIds(root);
    return root;
    }

// The attribute names, then the nodes depth first from the root; positions are absolute.
Bytes TextIndexTable(const MapFileTextIndex& index, uint64_t position, unsigned width, const MapFileLayout& layout)
    {
    // Collects the nodes depth first, so the root is first and children follow their parents.
    // Positions are assigned in that same order, so each child link is known before it is written.
    const ResolvedNode root = BuildTrie(index, layout);
    std::vector<const ResolvedNode*> nodes;
    std::function<void(const ResolvedNode&)> visit = [&](const ResolvedNode& node)
        {
        nodes.push_back(&node);
        for (const ResolvedNode& child : node.children)
            visit(child);
        };
    visit(root);

    Bytes out;
    PutBigEndian(out, index.attributeNames.size(), 4);
    for (const std::string& name : index.attributeNames)
        PutString(out, name);
    std::unordered_map<const ResolvedNode*, uint64_t> positions;
    // Positions are absolute: the table position plus the attribute names come before the first
    // node.
    uint64_t at = position + out.size();
    std::vector<std::string> texts;
    for (const ResolvedNode* node : nodes)
        {
        positions[node] = at;
        texts.push_back(MapFileUtf8(node->text));
        // Must match the writes below: text, id count and ids, child count and links, 4 extra
        // bytes for the root, and the value varint when node values are on.
        at += StringSize(texts.back().size()) + 4 + node->ids.size() * width + 4 + node->children.size() * width +
              (node == &root ? 4 : 0) + (index.nodeValues ? VarintSize(node->value) : 0);
        }
    for (size_t n = 0; n < nodes.size(); n++)
        {
        const ResolvedNode& node = *nodes[n];
        PutString(out, texts[n]);
        PutBigEndian(out, node.ids.size(), 4);
        for (uint64_t id : node.ids)
            PutPosition(out, id, width);
        PutBigEndian(out, node.children.size(), 4);
        for (const ResolvedNode& child : node.children)
            PutPosition(out, positions.at(&child), width);
        // Only the root carries the 4-byte word that tells whether node values follow.
        if (n == 0)
            PutBigEndian(out, index.nodeValues ? 0xFFFFFFFFu : 0, 4);
        if (index.nodeValues)
            PutVarint(out, node.value);
        }
    return out;
    }

Rect64 Union(const Rect64& a, const Rect64& b)
    {
    return { std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX), std::max(a.maxY, b.maxY) };
    }

// The union of the effective boxes of every object in every layer, low-resolution set and framed
// route block, which is the default root of every tree. With no objects it is a
// default-constructed box.
MapFileBox DefaultExtent(const MapFileDescription& description)
    {
    std::optional<Rect64> extent;
    const auto add = [&](const MapFileDataSet& set)
        {
        for (const MapFileObject& object : set.objects)
            extent = extent ? Union(*extent, EffectiveBox(object)) : EffectiveBox(object);
        };
    for (const MapFileLayer& layer : description.layers)
        {
        add(layer.full);
        for (const MapFileDataSet& set : layer.lowResolution)
            add(set);
        }
    for (const MapFileRouteTable& table : description.routeTables)
        if (IsFramedRouteTable(table))
            for (const MapFileRouteBlock& block : table.blocks)
                add(block.layer);
    if (!extent)
        return { };
    // Only an upper bound is checked: coordinates start as 32-bit values, and widening only raises
    // a maximum by 1.
    for (int64_t value : { extent->minX, extent->minY, extent->maxX, extent->maxY })
        if (value > INT32_MAX)
            Fail("the objects reach beyond the 32-bit range");
    return { int32_t(extent->minX), int32_t(extent->minY), int32_t(extent->maxX), int32_t(extent->maxY) };
    }

/** What a table holds, so its layout can follow it to its position. */
enum class PieceKind { KOpaque, KLayers, KLowResolution, KRoute, KTextIndex };

/** One table to lay out; text indexes depend on where everything else lies, so they are written last and may be rewritten. */
struct Piece
    {
    // Which table this is, as written in the directory.
    uint16_t number = 0;
    Bytes bytes;
    PieceKind kind = PieceKind::KOpaque;
    // Set only for text indexes: the index to write once positions are known.
    const MapFileTextIndex* index = nullptr;
    // For route tables, the index into the description's route tables and their layouts.
    size_t routeTable = 0;
    // For text indexes, the size they are given in the layout; it only grows across layout passes.
    size_t reserved = 0;
    // The absolute position assigned in the current layout pass.
    uint64_t position = 0;
    };

// The layouts of the tables that hold objects, moved from their tables' starts to their positions.
void PlaceLayouts(const std::vector<Piece>& pieces, const std::vector<MapFileLayerLayout>& layers,
                  const std::vector<MapFileRouteTableLayout>& routes, MapFileLayout& layout)
    {
    // Starts from the table-relative layouts each time, so running this again in later passes does
    // not shift them twice.
    layout.layers = layers;
    layout.routeTables = routes;
    for (const Piece& piece : pieces)
        {
        if (piece.kind == PieceKind::KLayers)
            for (MapFileLayerLayout& layer : layout.layers)
                Shift(layer.full, piece.position);
        else if (piece.kind == PieceKind::KLowResolution)
            for (MapFileLayerLayout& layer : layout.layers)
                for (MapFileDataSetLayout& set : layer.lowResolution)
                    Shift(set, piece.position);
        else if (piece.kind == PieceKind::KRoute)
            {
            MapFileRouteTableLayout& route = layout.routeTables[piece.routeTable];
            route.position = piece.position;
            for (uint64_t& block : route.blocks)
                block += piece.position;
            for (MapFileDataSetLayout& set : route.layers)
                Shift(set, piece.position);
            }
        }
    }

// The header is the magic, the major and minor versions, a width byte from version 5 on, and a
// 4-byte flags field from version 7 on. It is followed by a 2-byte entry count and a number and
// position for each entry.
Bytes HeaderAndDirectory(const MapFileDescription& description, const std::vector<Piece>& pieces)
    {
    const unsigned width = description.positionWidth;
    Bytes out;
    // Four bytes; WriteMapFile has already rejected a damaged magic of any other length.
    const std::string magic = description.damage.magic.value_or("HVm1");
    out.insert(out.end(), magic.begin(), magic.end());
    PutBigEndian(out, description.majorVersion, 2);
    PutBigEndian(out, description.minorVersion, 2);
    if (description.majorVersion >= 5)
        out.push_back(description.damage.positionWidthByte.value_or(uint8_t(width)));
    if (description.majorVersion >= 7)
        PutBigEndian(out, description.flags, 4);

    std::vector<std::pair<uint16_t, uint64_t>> directory;
    for (const Piece& piece : pieces)
        directory.emplace_back(piece.number, piece.position);
    // Sorting is stable, so several tables with one number keep their laid-out order.
    if (description.directoryOrder == MapFileDirectoryOrder::KByNumber)
        std::stable_sort(directory.begin(), directory.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    else if (description.directoryOrder == MapFileDirectoryOrder::KReversed)
        std::reverse(directory.begin(), directory.end());
    for (auto& [number, position] : directory)
        {
        // Damage can make a directory entry point somewhere other than where its table was laid
        // out.
        const auto moved = description.damage.positions.find(number);
        if (moved != description.damage.positions.end())
            position = moved->second;
        }
    directory.insert(directory.end(), description.damage.extraEntries.begin(), description.damage.extraEntries.end());
    // The written count may differ from the number of entries when damage sets it.
    PutBigEndian(out, description.damage.tableCount.value_or(uint16_t(directory.size())), 2);
    for (const auto& [number, position] : directory)
        {
        PutBigEndian(out, number, 2);
        PutPosition(out, position, width);
        }
    return out;
    }

} // namespace

// A single point: Several() is false, so it is written as a single-point record with no counts.
MapFileObject MapFileObject::Point(int32_t x, int32_t y)
    {
    MapFileObject object;
    object.contours = { { { x, y } } };
    return object;
    }

MapFileObject MapFileObject::Points(std::vector<MapFilePoint> points)
    {
    MapFileObject object;
    object.several = true;
    object.contours.push_back(std::move(points));
    return object;
    }

MapFileObject MapFileObject::Line(std::vector<MapFilePoint> points)
    {
    MapFileObject object;
    object.type = MapFileObjectType::KLine;
    object.contours.push_back(std::move(points));
    return object;
    }

MapFileObject MapFileObject::Polygon(std::vector<std::vector<MapFilePoint>> contours)
    {
    MapFileObject object;
    object.type = MapFileObjectType::KPolygon;
    object.contours = std::move(contours);
    return object;
    }

MapFileObject MapFileObject::Array(const MapFileBox& extent, MapFileArray array)
    {
    MapFileObject object;
    object.type = MapFileObjectType::KArray;
    object.box = extent;
    object.array = std::move(array);
    return object;
    }

// A point object with more than one point, or a line or polygon with more than one contour, counts
// as several even without the flag. Arrays never do unless the flag is set.
bool MapFileObject::Several() const
    {
    if (several)
        return true;
    if (type == MapFileObjectType::KArray)
        return false;
    if (type == MapFileObjectType::KPoint)
        return contours.size() > 1 || (contours.size() == 1 && contours[0].size() > 1);
    return contours.size() > 1;
    }

MapFileBox MapFileObject::StoredBox() const
    {
    const bool singlePoint = type == MapFileObjectType::KPoint && !Several();
    // An explicit box wins; for a single point only its minimum corner is kept, because only that
    // corner is written.
    if (box)
        return singlePoint ? MapFileBox { box->minX, box->minY, box->minX, box->minY } : *box;
    if (type == MapFileObjectType::KArray)
        Fail("an array object needs its extent as its box");
    std::optional<MapFileBox> result;
    for (const auto& contour : contours)
        for (const MapFilePoint& p : contour)
            {
            if (!result)
                result = MapFileBox { p.x, p.y, p.x, p.y };
            result->minX = std::min(result->minX, p.x);
            result->minY = std::min(result->minY, p.y);
            result->maxX = std::max(result->maxX, p.x);
            result->maxY = std::max(result->maxY, p.y);
            }
    // An object with no points and no box gets a default-constructed box.
    return result.value_or(MapFileBox { });
    }

// Each street gives an entry for its localities and one for its postcodes, under attributes 1 and
// 2, when it has them; a street with neither gives no entry.
MapFileTextIndex MapFileStreetIndex(const std::vector<MapFileStreet>& streets)
    {
    MapFileTextIndex index;
    index.attributeNames = { "sc", "sp" };
    for (const MapFileStreet& street : streets)
        {
        if (!street.localities.empty())
            index.entries.push_back({ street.layer, 1, std::u16string(), street.street, street.localities });
        if (!street.postcodes.empty())
            index.entries.push_back({ street.layer, 2, std::u16string(), street.street, street.postcodes });
        }
    return index;
    }

uint64_t MapFileLayout::TablePosition(uint16_t number) const
    {
    for (const MapFileTableLayout& table : tables)
        if (table.number == number)
            return table.position;
    throw std::out_of_range("map file writer: no table " + std::to_string(number));
    }

// Resolves a reference to an absolute record position. It throws out_of_range for an unknown
// layer, level, route table or object, and for an object whose id is 0 because no tree holds it or
// its set is absent.
uint64_t MapFileLayout::Id(const MapFileObjectRef& ref) const
    {
    const MapFileDataSetLayout* set = nullptr;
    switch (ref.kind)
        {
        case MapFileObjectRef::Kind::KId:
            return ref.id;
        case MapFileObjectRef::Kind::KLayer:
            {
            const MapFileLayerLayout& layer = layers.at(ref.layer);
            // A negative level means the layer's full data set; 0 and up select low-resolution
            // levels.
            set = ref.level < 0 ? &layer.full : &layer.lowResolution.at(size_t(ref.level));
            break;
            }
        case MapFileObjectRef::Kind::KRoute:
            {
            const auto table = std::find_if(routeTables.begin(), routeTables.end(),
                                            [&](const MapFileRouteTableLayout& t) { return t.number == ref.layer; });
            if (table == routeTables.end())
                throw std::out_of_range("map file writer: no route table " + std::to_string(ref.layer));
            // For route tables, the level selects a block's layer, by block index.
            set = &table->layers.at(size_t(ref.level));
            break;
            }
        }
    const uint64_t id = set->ids.at(ref.object);
    if (!id)
        throw std::out_of_range("map file writer: object " + std::to_string(ref.object) + " was not written");
    return id;
    }

// Exposes the writer's tree building, so a test can start from the built tree, change it and pass
// it back as a data set's tree. The first split is on Y when axes alternate.
MapFileNode BuildMapFileTree(const std::vector<MapFileObject>& objects, const MapFileBox& root, const MapFileTreeOptions& options,
                             bool splitByShape)
    {
    std::vector<Rect64> boxes;
    std::vector<size_t> all;
    for (const MapFileObject& object : objects)
        {
        all.push_back(boxes.size());
        boxes.push_back(EffectiveBox(object));
        }
    return TreeBuilder(boxes, options, splitByShape).Build(std::move(all), ToRect(root), true, 0);
    }

// Example: 4.9 and 5.0 alternate axes; 5.1 and 6.0 split by shape.
bool MapFileSplitsByShape(uint16_t majorVersion, uint16_t minorVersion)
    {
    return majorVersion > 5 || (majorVersion == 5 && minorVersion != 0);
    }

// The id as 16-bit units, most significant first, with leading zero units dropped but at least one
// kept: 0x12345 gives units 0x0001 and 0x2345, and 0 gives one zero unit.
std::u16string MapFileIdToString(uint64_t id)
    {
    std::u16string text;
    for (int group = 3; group >= 0; group--)
        {
        const char16_t unit = char16_t(id >> (16 * group));
        if (unit || !text.empty() || group == 0)
            text.push_back(unit);
        }
    return text;
    }

// Standard UTF-8: 0xE9 becomes C3 A9. A valid surrogate pair is combined into one four-byte
// sequence; an unpaired surrogate is encoded on its own as three bytes.
std::string MapFileUtf8(std::u16string_view text)
    {
    std::string out;
    for (size_t i = 0; i < text.size(); i++)
        {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
            {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
            }
        else if (c < 0x10000)
            {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
            }
        else
            {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
            }
        }
    return out;
    }

// Overwrites width bytes in place, most significant first. The check is written so that position +
// width cannot overflow.
void PutBigEndianAt(std::vector<uint8_t>& bytes, size_t position, uint64_t value, unsigned width)
    {
    if (position > bytes.size() || bytes.size() - position < width)
        throw std::out_of_range("map file writer: patch beyond the end");
    for (unsigned i = 0; i < width; i++)
        bytes[position + i] = uint8_t(value >> (8 * (width - 1 - i)));
    }

// Validates the widths, builds every table, orders them, lays them out, settles the text indexes,
// then writes the header, directory and tables, applying cuts and truncation last.
MapFile WriteMapFile(const MapFileDescription& description)
    {
    const unsigned width = description.positionWidth;
    if (width != 4 && width != 5)
        Fail("position width " + std::to_string(width));
    if (description.majorVersion < 5 && width != 4)
        Fail("files before major version 5 have 4-byte positions");
    if (description.damage.magic && description.damage.magic->size() != 4)
        Fail("the magic is 4 bytes");

    MapFile file;
    MapFileLayout& layout = file.layout;
    // The extent computed from the objects is used only when the description gives none; a given
    // extent also becomes the tree root, so objects outside it stay in the root.
    layout.extent = description.global.extent.value_or(DefaultExtent(description));
    Context context;
    context.width = width;
    context.byShape = MapFileSplitsByShape(description.majorVersion, description.minorVersion);
    context.extent = ToRect(layout.extent);
    context.tree = description.tree;
    // A present but empty string list still switches on the string-reference checks.
    context.stringTable = description.strings.has_value();

    // Every table in the default order, the text indexes last as they hold absolute positions.
    std::vector<Piece> pieces;
    std::vector<MapFileLayerLayout> layers(description.layers.size());
    std::vector<MapFileRouteTableLayout> routes(description.routeTables.size());
    if (description.globalTable)
        pieces.push_back({ KGlobal, GlobalTable(description, layout.extent) });
    if (description.projection)
        pieces.push_back({ KProjection, ProjectionTable(*description.projection) });
    if (description.layerTable)
        pieces.push_back({ KLayers, LayerTable(description.layers, context, layers), PieceKind::KLayers });
    if (description.lowResolutionLevels)
        pieces.push_back({ KLowResolution, LowResolutionTable(*description.lowResolutionLevels, description.layers, context, layers),
                           PieceKind::KLowResolution });
    if (description.strings)
        pieces.push_back({ KStrings, StringTable(*description.strings, width) });
    if (description.palettes)
        pieces.push_back({ KPalettes, PaletteTable(*description.palettes) });
    for (const MapFileRawTable& table : description.rawTables)
        pieces.push_back({ table.number, table.bytes });
    for (size_t i = 0; i < description.routeTables.size(); i++)
        pieces.push_back({ description.routeTables[i].number, RouteTable(description.routeTables[i], context, routes[i]),
                           PieceKind::KRoute, nullptr, i });
    if (description.textIndex)
        pieces.push_back({ KTextIndex, { }, PieceKind::KTextIndex, &*description.textIndex });
    if (description.streetIndex)
        pieces.push_back({ KStreetIndex, { }, PieceKind::KTextIndex, &*description.streetIndex });
    // Tables named in tableOrder come first, in that order. All others rank equally after them,
    // and the stable sort keeps their default order.
    const auto rank = [&](const Piece& piece)
        {
        const auto named = std::find(description.tableOrder.begin(), description.tableOrder.end(), piece.number);
        return size_t(named - description.tableOrder.begin());
        };
    std::stable_sort(pieces.begin(), pieces.end(), [&](const Piece& a, const Piece& b) { return rank(a) < rank(b); });

    // A cut can only shorten a table. Cutting happens after the tables are built, so their
    // internal offsets still describe the full table.
    const auto cut = [&](const Piece& piece, size_t size)
        {
        const auto found = description.damage.cutTables.find(piece.number);
        return found == description.damage.cutTables.end() ? size : std::min(size, found->second);
        };
    for (Piece& piece : pieces)
        piece.bytes.resize(cut(piece, piece.bytes.size()));
    // Extra directory entries take room in the directory, so table positions leave space for them.
    const size_t entries = pieces.size() + description.damage.extraEntries.size();
    // Eight bytes are the magic and the two version fields; width byte and flags follow as
    // HeaderAndDirectory writes them.
    layout.headerSize = 8 + (description.majorVersion >= 5 ? 1 : 0) + (description.majorVersion >= 7 ? 4 : 0);
    layout.directoryPosition = layout.headerSize;
    layout.directorySize = 2 + entries * (2 + width);

    // Lay the tables out until the text indexes, written at their positions, fit what was reserved
    // for them; they only grow, so this ends.
    for (bool grown = true; grown;)
        {
        // First pass: text indexes have reserved 0, so their bytes are computed once the other
        // tables have positions. If an index comes before other tables, its growth moves them,
        // which changes the ids the index holds; the loop repeats until no index grows.
        uint64_t at = layout.directoryPosition + layout.directorySize;
        layout.tables.clear();
        for (Piece& piece : pieces)
            {
            piece.position = at;
            // A text index is placed at its reserved size, cut as it will finally be, so later
            // tables land where they will be in the output.
            const uint64_t size = piece.kind == PieceKind::KTextIndex ? cut(piece, piece.reserved) : piece.bytes.size();
            layout.tables.push_back({ piece.number, at, size });
            at += size;
            }
        PlaceLayouts(pieces, layers, routes, layout);
        grown = false;
        for (Piece& piece : pieces)
            if (piece.kind == PieceKind::KTextIndex)
                {
                // Written at this pass's position, with this pass's ids; the last pass's bytes are
                // the ones kept.
                piece.bytes = TextIndexTable(*piece.index, piece.position, width, layout);
                if (piece.bytes.size() > piece.reserved)
                    {
                    piece.reserved = piece.bytes.size();
                    grown = true;
                    }
                }
        }
    // An index smaller than its reservation is padded with zeros up to it, so the tables after it
    // stay at their laid-out positions.
    for (Piece& piece : pieces)
        if (piece.kind == PieceKind::KTextIndex)
            piece.bytes.resize(cut(piece, piece.reserved));

    Bytes& out = file.bytes;
    out = HeaderAndDirectory(description, pieces);
    for (const Piece& piece : pieces)
        Append(out, piece.bytes);
    // Truncation only shortens; the layout still describes the untruncated file.
    if (description.damage.truncateTo && *description.damage.truncateTo < out.size())
        out.resize(*description.damage.truncateTo);
    return file;
    }

// Replaces any existing file; failures throw runtime_error with the path.
void SaveMapFile(const std::vector<uint8_t>& bytes, const std::string& path)
    {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!file.good())
        throw std::runtime_error("map file writer: cannot write " + path);
    }

} // namespace HalvorineTest
