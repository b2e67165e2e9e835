#include "mapdata/mapfile/type1_text_index.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <utility>

#include "core/char_properties.h"
#include "core/result.h"
#include "core/stream.h"
#include "mapdata/mapfile/detail/type1_bounds.h"

namespace HalvorineCore {

using Type1Detail::CheckRoom;

namespace {

using Flag = StringMatchMethod::Flag;

/** In a key, matches any unit: the layer and attribute codes when every layer or attribute is searched. */
constexpr uint16_t KAnyUnit = 0xFFFF;
/** Never part of a search text; a fuzzy key ends in one per edit allowed, and fuzzy comparisons leave it out of node texts. */
constexpr uint16_t KPadding = 0xFDD0;
/** "ß", which matches "ss" in a search text. */
constexpr uint16_t KSharpS = 0xDF;
/** The layer and attribute codes at the start of every key. */
constexpr unsigned KCodeUnits = 2;
/** A fuzzy search that runs out of key inside a node reports all below it when they hold at most this many objects. */
constexpr int32_t KMaxFuzzyPrefixObjects = 16;
/** Texts of fewer units are searched exactly even when the search is fuzzy; of more than KOneEditLength units, with two edits. */
constexpr unsigned KMinFuzzyLength = 4;
constexpr unsigned KOneEditLength = 6;
constexpr uint32_t KRootValueMarker = 0xFFFFFFFF;

constexpr uint16_t Bit(Flag aFlag) { return uint16_t(aFlag); }

/**
A node's key read backwards from a point in its text to the end of the attribute code, for the
fuzzy comparisons: without the units the method ignores and U+FDD0, accent-stripped under
FoldAccents.
*/
class TNodeKeyIter: public MIter<int>
    {
    public:
    TNodeKeyIter(const CType1TextIndex::NodeInfo& aInfo, uint32_t aPosition, StringMatchMethod aMethod):
        m_info(&aInfo),
        m_position(aPosition),
        m_method(aMethod),
        m_foldAccents(aMethod.AnyAreSet(Flag::FoldAccentsFlag))
        {
        }

    Result Next(int& aCode) override
        {
        m_previousInfo = m_info;
        m_previousPosition = m_position;
        for (;;)
            {
            while (m_position == 0)
                {
                if (!m_info->parent)
                    return Result(KErrorEndOfData);
                m_info = m_info->parent;
                m_position = m_info->node->textLength;
                }
            m_position--;
            if (m_info->start + m_position < KCodeUnits)
                {
                m_position++;
                return Result(KErrorEndOfData);
                }
            const uint16_t unit = m_info->node->text[m_position];
            if (unit == KPadding || m_method.Ignore(unit))
                continue;
            aCode = m_foldAccents ? Char(unit).AccentStripped() : unit;
            return Result(KErrorNone);
            }
        }

    void Back() override
        {
        m_info = m_previousInfo;
        m_position = m_previousPosition;
        }

    private:
    const CType1TextIndex::NodeInfo* m_info;
    uint32_t m_position;
    const CType1TextIndex::NodeInfo* m_previousInfo = nullptr;
    uint32_t m_previousPosition = 0;
    StringMatchMethod m_method;
    bool m_foldAccents;
    };

/** The search key read backwards from a point to the end of the attribute code. */
class TKeyIter: public MIter<int>
    {
    public:
    TKeyIter(const uint16_t* aKey, unsigned aEnd): m_key(aKey), m_position(aEnd) { }

    Result Next(int& aCode) override
        {
        if (m_position <= KCodeUnits)
            return Result(KErrorEndOfData);
        aCode = m_key[--m_position];
        return Result(KErrorNone);
        }

    void Back() override { m_position++; }

    private:
    const uint16_t* m_key;
    unsigned m_position;
    };

/** Empties the search arena and forgets the callback on every way out of a search. */
class TSearchEnd
    {
    public:
    TSearchEnd(StackAllocatorBase<1048576>& aArena, std::function<void(uint64_t)>& aCallback): m_arena(aArena), m_callback(aCallback) { }
    TSearchEnd(const TSearchEnd&) = delete;
    TSearchEnd& operator=(const TSearchEnd&) = delete;
    ~TSearchEnd()
        {
        m_arena.Reset();
        m_callback = nullptr;
        }

    private:
    StackAllocatorBase<1048576>& m_arena;
    std::function<void(uint64_t)>& m_callback;
    };

template<class T> T* AllocateArray(StackAllocatorBase<1048576>& aArena, uint64_t aCount)
    {
    return aCount ? static_cast<T*>(aArena.Allocate(size_t(aCount) * sizeof(T), alignof(T))) : nullptr;
    }

} // namespace

CType1TextIndex::CType1TextIndex(InputStream& aStream, int aLevels, TextIndexSearchTermFormat aFormat, int64_t aEnd):
    m_format(aFormat),
    m_stream(aStream.Copy())
    {
    InputStream& stream = *m_stream;
    stream.SetFilePositionWidth(aStream.FilePositionWidth());
    stream.Seek(aStream.Position());
    m_end = aEnd >= 0 ? aEnd : stream.StreamLength();

    const uint32_t count = stream.ReadUint32();
    // The shortest name is its length byte.
    CheckRoom(stream, m_end, count, 1);
    m_attributeNames.reserve(count);
    for (uint32_t i = 0; i < count; i++)
        m_attributeNames.push_back(stream.ReadString());
    m_rootPosition = stream.Position();
    if (m_rootPosition >= m_end)
        throw Result(KErrorCorrupt);
    m_budget = m_end - m_rootPosition;
    m_root = ReadNode(m_persistentArena, aLevels < 1 ? 3 : aLevels, true, 1);
    }

CType1TextIndex::~CType1TextIndex() = default;

CType1TextIndex::IndexNode CType1TextIndex::ReadNode(Arena& aArena, int aLevels, bool aRoot, unsigned aDepth)
    {
    if (aDepth > KMaxDepth)
        throw Result(KErrorCorrupt);
    InputStream& stream = *m_stream;
    const unsigned width = stream.FilePositionWidth() == 4 ? 4 : 5;
    const int64_t start = stream.Position();
    IndexNode node;

    const String text = stream.ReadString();
    node.textLength = text.Length();
    if (node.textLength)
        {
        uint16_t* units = AllocateArray<uint16_t>(aArena, node.textLength);
        std::memcpy(units, text.Data(), size_t(node.textLength) * sizeof(uint16_t));
        node.text = units;
        }
    node.objectCount = stream.ReadUint32();
    CheckRoom(stream, m_end, node.objectCount, width);
    uint64_t* ids = AllocateArray<uint64_t>(aArena, node.objectCount);
    for (uint32_t i = 0; i < node.objectCount; i++)
        ids[i] = stream.ReadFilePosition();
    node.objectIds = ids;
    node.childCount = stream.ReadUint32();
    CheckRoom(stream, m_end, node.childCount, width);
    node.children = AllocateArray<uint64_t>(aArena, node.childCount);
    for (uint32_t i = 0; i < node.childCount; i++)
        node.children[i] = stream.ReadFilePosition();
    if (aRoot)
        m_hasValues = stream.ReadUint32() == KRootValueMarker;
    if (m_hasValues)
        node.value = int32_t(std::min<uint32_t>(stream.ReadUintMax32(), INT32_MAX));

    // Each node is read once in a sound trie, so a descent never needs more bytes than the table
    // has; children must follow their parent, so no path comes back to a node on it.
    const int64_t end = stream.Position();
    if (end > m_end)
        throw Result(KErrorCorrupt);
    m_budget -= end - start;
    if (m_budget < 0)
        throw Result(KErrorCorrupt);
    for (uint32_t i = 0; i < node.childCount; i++)
        if (node.children[i] < uint64_t(end) || node.children[i] >= uint64_t(m_end))
            throw Result(KErrorCorrupt);

    if (node.childCount && aLevels > 0)
        {
        const size_t first = m_nodes.size();
        m_nodes.resize(first + node.childCount);
        for (uint32_t i = 0; i < node.childCount; i++)
            {
            stream.Seek(int64_t(node.children[i]));
            const IndexNode child = ReadNode(aArena, aLevels - 1, false, aDepth + 1);
            m_nodes[first + i] = child;
            node.children[i] = first + i;
            }
        node.flags |= KPreloadedChildren;
        }
    return node;
    }

const CType1TextIndex::IndexNode& CType1TextIndex::Child(const IndexNode& aNode, uint32_t aIndex, unsigned aDepth)
    {
    if (aNode.flags & KPreloadedChildren)
        return m_nodes[size_t(aNode.children[aIndex])];
    m_stream->Seek(int64_t(aNode.children[aIndex]));
    const IndexNode child = ReadNode(m_searchArena, 0, false, aDepth);
    return *new (m_searchArena.Allocate(sizeof(IndexNode), alignof(IndexNode))) IndexNode(child);
    }

void CType1TextIndex::FindObjectIds(std::function<void(uint64_t)> aCallback, const MString& aText, StringMatchMethod aMethod,
                                    const unsigned* aLayers, unsigned aLayerCount, const std::vector<String>* aAttributes)
    {
    m_stop = false;
    m_searchArena.Reset();
    m_param.callback = std::move(aCallback);
    const TSearchEnd searchEnd(m_searchArena, m_param.callback);

    uint16_t method = aMethod.Bits();
    String text;
    for (unsigned i = 0; i < aText.Length(); i++)
        {
        uint16_t unit = aText[i];
        if (unit == KPadding || aMethod.Ignore(unit))
            continue;
        if (method & Bit(Flag::FoldAccentsFlag))
            unit = uint16_t(Char(unit).AccentStripped());
        text.Append(&unit, 1);
        }
    if (text.Length() == 0)
        return;
    int errors = 0;
    if (method & Bit(Flag::FuzzyFlag))
        {
        if (text.Length() < KMinFuzzyLength)
            method &= uint16_t(~Bit(Flag::FuzzyFlag));
        else
            errors = text.Length() > KOneEditLength ? 2 : 1;
        }
    if (m_format == TextIndexSearchTermFormat::KLowerCase)
        text.SetCase(LetterCase::KLower);

    // Attribute codes: k + 1 for the k-th name, 0 for the label.
    std::vector<uint16_t> codes;
    if (aAttributes && !aAttributes->empty())
        {
        for (const String& name: *aAttributes)
            {
            if (name.Length() && name[name.Length() - 1] == '*')
                {
                const Text stem = name.First(name.Length() - 1);
                for (size_t k = 0; k < m_attributeNames.size(); k++)
                    if (m_attributeNames[k].Compare(stem, StringMatchMethod::Prefix) == 0)
                        codes.push_back(uint16_t(k + 1));
                }
            else if (name.Length() == 0)
                codes.push_back(0);
            else
                for (size_t k = 0; k < m_attributeNames.size(); k++)
                    if (m_attributeNames[k] == name)
                        {
                        codes.push_back(uint16_t(k + 1));
                        break;
                        }
            }
        if (codes.empty())
            return;
        }
    else
        codes.push_back(KAnyUnit);

    const uint16_t codeUnits[KCodeUnits] = { KAnyUnit, KAnyUnit };
    m_param.key = String();
    m_param.key.Append(codeUnits, KCodeUnits);
    m_param.key.Append(text);
    for (int i = 0; i < errors; i++)
        m_param.key.Append(&KPadding, 1);
    m_param.method = StringMatchMethod::FromBits(method);
    m_param.errors = errors;

    uint16_t* key = m_param.key.WritableText();
    const unsigned layerCount = aLayers ? aLayerCount : 1;
    for (unsigned l = 0; l < layerCount && !m_stop; l++)
        {
        key[0] = aLayers ? uint16_t(aLayers[l]) : KAnyUnit;
        for (size_t c = 0; c < codes.size() && !m_stop; c++)
            {
            key[1] = codes[c];
            m_budget = m_end - m_rootPosition;
            const NodeInfo root { &m_root, nullptr, 0, 1 };
            FindHelper(root, 0);
            }
        }
    }

std::vector<uint64_t> CType1TextIndex::FindObjectIds(const MString& aText, StringMatchMethod aMethod, const unsigned* aLayers,
                                                     unsigned aLayerCount, const std::vector<String>* aAttributes,
                                                     std::function<bool(uint64_t)> aFilter)
    {
    std::vector<uint64_t> ids;
    FindObjectIds([&ids, &aFilter](uint64_t aId)
        {
        if (!aFilter || aFilter(aId))
            ids.push_back(aId);
        }, aText, aMethod, aLayers, aLayerCount, aAttributes);
    return ids;
    }

bool CType1TextIndex::SharpSAt(unsigned aPosition) const
    {
    const MString& key = m_param.key;
    return aPosition >= KCodeUnits && aPosition + 1 < key.Length() && key[aPosition] == 's' && key[aPosition + 1] == 's';
    }

/*
One node of the descent; aConsumed key units lie above it. The node's text is walked against the
key: exactly (an index "ß" taking "ss"), or under the fuzzy flag unit for unit without comparing,
the node's whole key then being compared with the key so far by edits. Where the key finishes
with the node the node's objects are reported (with the prefix flag those below it too), and
where the node finishes first its children take the rest of the key.
*/
void CType1TextIndex::FindHelper(const NodeInfo& aInfo, unsigned aConsumed)
    {
    const IndexNode& node = *aInfo.node;
    const uint16_t* key = m_param.key.Data();
    const unsigned keyLength = m_param.key.Length();
    const StringMatchMethod method = m_param.method;
    const uint16_t bits = method.Bits();
    const bool fuzzy = bits & Bit(Flag::FuzzyFlag);
    const bool prefix = bits & Bit(Flag::PrefixFlag);
    const uint32_t n = node.textLength;
    unsigned i = aConsumed;
    uint32_t j = 0;

    // Where units compare exactly, a first unit that differs settles it without a walk.
    if (i < keyLength && n && (bits == StringMatchMethod::Exact.Bits() || bits == StringMatchMethod::Prefix.Bits() || i < KCodeUnits) &&
        key[i] != KAnyUnit && node.text[0] != key[i] && !(node.text[0] == KSharpS && SharpSAt(i)))
        return;
    // The layer and attribute codes.
    for (; i < KCodeUnits && j < n; i++, j++)
        if (key[i] != KAnyUnit && node.text[j] != key[i])
            return;
    while (j < n && i < keyLength)
        {
        const uint16_t unit = node.text[j];
        if (method.Ignore(unit))
            {
            j++;
            continue;
            }
        if (!fuzzy && key[i] != KAnyUnit)
            {
            const int folded = (bits & Bit(Flag::FoldAccentsFlag)) ? Char(unit).AccentStripped() : unit;
            if (folded != key[i])
                {
                if (unit != KSharpS || !SharpSAt(i))
                    return;
                i++;
                }
            }
        i++;
        j++;
        }
    while (j < n && method.Ignore(node.text[j]))
        j++;
    const bool nodeUsedUp = j == n;
    bool keyFinished = i == keyLength || key[i] == KPadding;

    if (fuzzy)
        {
        if (i > KCodeUnits)
            {
            TNodeKeyIter nodeKey(aInfo, j, method);
            TKeyIter searchKey(key, i);
            if (!MString::FuzzyMatch(nodeKey, searchKey, m_param.errors))
                return;
            }
        // A node that ends a unit or two short of the text may still be it with the units left out.
        const unsigned textEnd = keyLength - unsigned(m_param.errors);
        if (nodeUsedUp && !keyFinished && textEnd - i <= unsigned(m_param.errors))
            {
            TNodeKeyIter nodeKey(aInfo, n, method);
            TKeyIter searchKey(key, textEnd);
            keyFinished = MString::FuzzyMatch(nodeKey, searchKey, m_param.errors);
            }
        }

    // The key ran out inside the node's text.
    bool descendants = prefix;
    if (!nodeUsedUp && !prefix)
        {
        if (!fuzzy || node.value < 0 || node.value > KMaxFuzzyPrefixObjects)
            return;
        descendants = true;
        }
    if (keyFinished)
        {
        AddObjects(node, descendants, aInfo.depth);
        if (descendants)
            return;
        // Below a finished key only ignored units can follow.
        if (!method.AnyAreSet(Flag::IgnoreSymbolsFlag, Flag::IgnoreWhitespaceFlag))
            return;
        }
    SearchChildren(aInfo, i);
    }

void CType1TextIndex::SearchChildren(const NodeInfo& aInfo, unsigned aConsumed)
    {
    const IndexNode& node = *aInfo.node;
    const MString& key = m_param.key;
    if (aConsumed < key.Length() && key[aConsumed] != KAnyUnit &&
        (aConsumed < KCodeUnits || m_param.method == StringMatchMethod::Exact))
        {
        SearchChild(aInfo, aConsumed, key[aConsumed]);
        if (!m_stop && SharpSAt(aConsumed))
            SearchChild(aInfo, aConsumed, KSharpS);
        return;
        }
    for (uint32_t c = 0; c < node.childCount && !m_stop; c++)
        {
        const NodeInfo child { &Child(node, c, aInfo.depth + 1), &aInfo, aInfo.start + node.textLength, aInfo.depth + 1 };
        FindHelper(child, aConsumed);
        }
    }

void CType1TextIndex::SearchChild(const NodeInfo& aInfo, unsigned aConsumed, uint16_t aUnit)
    {
    const IndexNode& node = *aInfo.node;
    uint32_t low = 0;
    uint32_t high = node.childCount;
    while (low < high)
        {
        const uint32_t middle = low + (high - low) / 2;
        const IndexNode& child = Child(node, middle, aInfo.depth + 1);
        if (child.textLength == 0 || child.text[0] == aUnit)
            {
            const NodeInfo info { &child, &aInfo, aInfo.start + node.textLength, aInfo.depth + 1 };
            FindHelper(info, aConsumed);
            return;
            }
        if (child.text[0] < aUnit)
            low = middle + 1;
        else
            high = middle;
        }
    }

void CType1TextIndex::AddObjects(const IndexNode& aNode, bool aDescendants, unsigned aDepth)
    {
    for (uint32_t k = 0; k < aNode.objectCount && !m_stop; k++)
        m_param.callback(aNode.objectIds[k]);
    if (!aDescendants)
        return;
    for (uint32_t c = 0; c < aNode.childCount && !m_stop; c++)
        AddObjects(Child(aNode, c, aDepth + 1), true, aDepth + 1);
    }

} // namespace HalvorineCore
