// The text indexes of a map file: a trie over layer, attribute and text, read partly when the
// file is opened and partly during each search.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/stack_allocator.h"
#include "core/string.h"

namespace HalvorineCore {

class InputStream;

/** How an index wants its search texts: lower-cased, or as they are. */
enum class TextIndexSearchTermFormat: uint8_t
    {
    KAsGiven = 0,
    KLowerCase = 1
    };

/**
A text index of a map file (table 8 for labels and attributes, table 19 for streets): a trie whose
keys are a layer code (the layer's index), an attribute code (0 the label, k the k-th attribute
name) and the indexed text, normally in lower case. The node where a key ends holds the ids of
its objects: the file positions of their records.

File layout, big-endian; a position is W bytes (the file's position width) and a string the
map-file string (a length byte, or 255 and a 32-bit length; then UTF-8):
- uint32 N, then N strings: the attribute names;
- the root node, then the other nodes anywhere after it, each:
  string text (the key fragment on the edge into the node), uint32 M and M object ids
  (positions), uint32 K and K child positions (children in ascending order of their texts'
  first code units); in the root only, a uint32 marker, 0xFFFFFFFF when every node carries a
  node value; then, when they do, the node value as a varint of at most 5 bytes.

The root and three levels below it are read when the index is opened, into one arena; deeper
nodes are read when a search reaches them, into a search arena that is emptied after each
search. The index reads through a copy of the file's stream of its own.

A file from elsewhere cannot make a search run away: every node lies inside the index's table
and a child after the end of its parent, so no path loops back; paths are at most KMaxDepth
nodes deep; and one descent reads no more node bytes than the table holds, so children shared
by many parents cannot multiply the work. A violation fails with KErrorCorrupt ("corrupt").

Searching: the search text loses U+FDD0 and the units the match method ignores, is stripped of
accents under FoldAccents, and lower-cased for an index of format KLowerCase. Exact finds keys
equal to it, Prefix keys that begin with it; an index "ß" matches "ss" in the search text (not
the reverse). With the fuzzy flag a text of 4 to 6 units may differ from a key by one edit and a
longer text by two (MString::FuzzyMatch); a shorter text is searched exactly.

One thread at a time: a search moves the index's stream and fills its search arena.
*/
class CType1TextIndex
    {
    public:
    /** Paths through the trie longer than this are refused as corrupt. */
    static constexpr unsigned KMaxDepth = 1024;

    /**
    Reads the index at the stream's position; aEnd is where its table ends (-1: the end of the
    stream). aLevels below 1 means 3: the levels below the root that are read at once.
    */
    CType1TextIndex(InputStream& aStream, int aLevels, TextIndexSearchTermFormat aFormat, int64_t aEnd = -1);
    CType1TextIndex(const CType1TextIndex&) = delete;
    CType1TextIndex& operator=(const CType1TextIndex&) = delete;
    ~CType1TextIndex();

    /**
    Calls aCallback with the id of every object whose key matches the text, in trie order (an id
    reached through several keys comes each time). aLayers null means every layer; aAttributes
    null or empty means the label and every attribute, otherwise the named attributes ("" the
    label, a name ending in "*" every attribute name that begins with the rest). The callback may
    call Stop to end the search.
    */
    void FindObjectIds(std::function<void(uint64_t)> aCallback, const MString& aText, StringMatchMethod aMethod, const unsigned* aLayers,
                       unsigned aLayerCount, const std::vector<String>* aAttributes);
    /** The ids found as above, in the order found, keeping those that aFilter (when given) accepts. */
    std::vector<uint64_t> FindObjectIds(const MString& aText, StringMatchMethod aMethod, const unsigned* aLayers, unsigned aLayerCount,
                                        const std::vector<String>* aAttributes, std::function<bool(uint64_t)> aFilter);
    /** Ends the current search: no id is reported after it. */
    void Stop() { m_stop = true; }

    const std::vector<String>& AttributeNames() const { return m_attributeNames; }
    TextIndexSearchTermFormat Format() const { return m_format; }

    /** One node; its text and arrays live in one of the index's arenas. */
    class IndexNode
        {
        public:
        const uint16_t* text = nullptr;
        uint32_t textLength = 0;
        const uint64_t* objectIds = nullptr;
        uint32_t objectCount = 0;
        /** Positions in the file, or with KPreloadedChildren indexes into the preloaded nodes. */
        uint64_t* children = nullptr;
        uint32_t childCount = 0;
        /** -1 when the index has no node values. */
        int32_t value = -1;
        uint8_t flags = 0;
        };
    /** IndexNode::flags: the children are preloaded. */
    static constexpr uint8_t KPreloadedChildren = 1;

    /** A node on the way down from the root, so that its whole key can be walked back. */
    class NodeInfo
        {
        public:
        const IndexNode* node;
        const NodeInfo* parent;
        /** Where the node's text starts in the key: the length of its ancestors' texts. */
        uint64_t start;
        unsigned depth;
        };

    /** The search in progress. */
    class FindParam
        {
        public:
        /** Two units for the layer and attribute codes (U+FFFF matches any unit), the text, the fuzzy padding. */
        String key;
        std::function<void(uint64_t)> callback;
        StringMatchMethod method;
        /** The edits allowed, 0 to 2; the key ends in as many units U+FDD0. */
        int errors = 0;
        };

    private:
    using Arena = StackAllocatorBase<1048576>;

    /** Reads the node at the stream's position; preloads aLevels levels of its children. */
    IndexNode ReadNode(Arena& aArena, int aLevels, bool aRoot, unsigned aDepth);
    /** A child of a node: preloaded, or read now into the search arena. */
    const IndexNode& Child(const IndexNode& aNode, uint32_t aIndex, unsigned aDepth);
    void FindHelper(const NodeInfo& aInfo, unsigned aConsumed);
    void SearchChildren(const NodeInfo& aInfo, unsigned aConsumed);
    /** Searches the one child whose text begins with aUnit, found by binary search. */
    void SearchChild(const NodeInfo& aInfo, unsigned aConsumed, uint16_t aUnit);
    /** Reports the node's objects and, when asked, those of all its descendants. */
    void AddObjects(const IndexNode& aNode, bool aDescendants, unsigned aDepth);
    /** Whether the key has "ss" at aPosition, which an index "ß" matches. */
    bool SharpSAt(unsigned aPosition) const;

    std::vector<IndexNode> m_nodes;
    Arena m_persistentArena;
    Arena m_searchArena;
    TextIndexSearchTermFormat m_format;
    std::vector<String> m_attributeNames;
    IndexNode m_root;
    std::unique_ptr<InputStream> m_stream;
    bool m_stop = false;

    /** Where the root starts and the table ends. */
    int64_t m_rootPosition = 0;
    int64_t m_end = 0;
    /** Whether every node carries a value. */
    bool m_hasValues = false;
    /** Node bytes the current descent (or the reading at opening) may still read. */
    int64_t m_budget = 0;
    FindParam m_param;
    };

} // namespace HalvorineCore
