// The map file's text index: exact, prefix, folded and fuzzy look-ups on tries of two shapes,
// attribute and layer codes, "ß" against "ss", both search-term formats, fuzzy matches against a
// brute-force search, and damaged tries that must fail instead of running away.
#include "mapdata/mapfile/type1_text_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "map_file_test_support.h"
#include "text_index_test_support.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

struct TKey
    {
    uint16_t layer;
    uint16_t attribute;
    std::u16string text;
    uint64_t id;
    };

/** A map file whose text index (or street index) holds the keys, each naming the id given. */
MapFile IndexFile(const std::vector<TKey>& aKeys, unsigned aMaxNodeText, const std::vector<std::string>& aNames = { },
                  bool aValues = false, bool aStreetIndex = false, uint16_t aMinor = 3)
    {
    MapFileDescription map = OneLayerMap({ MapFileObject::Point(1, 2) });
    map.minorVersion = aMinor;
    MapFileTextIndex index;
    index.attributeNames = aNames;
    index.maxNodeText = aMaxNodeText;
    index.nodeValues = aValues;
    for (const TKey& key: aKeys)
        index.entries.push_back({ key.layer, key.attribute, key.text, std::nullopt, { MapFileObjectRef::Id(key.id) } });
    (aStreetIndex ? map.streetIndex : map.textIndex) = index;
    return WriteMapFile(map);
    }

std::vector<uint64_t> Find(CType1TextIndex& aIndex, const String& aText, uint16_t aMethod, const std::vector<unsigned>& aLayers = { },
                           const std::vector<const char*>& aAttributes = { })
    {
    std::vector<String> attributes;
    for (const char* name: aAttributes)
        attributes.emplace_back(name);
    return aIndex.FindObjectIds(aText, StringMatchMethod::FromBits(aMethod), aLayers.empty() ? nullptr : aLayers.data(), unsigned(aLayers.size()),
                                aAttributes.empty() ? nullptr : &attributes, nullptr);
    }

const std::vector<std::string> KNames { "name:en", "addr:street", "addr:city" };

const std::vector<TKey> KPlaces =
    {
    { 0, 0, u"berlin", 1 }, { 0, 0, u"berliner straße", 2 }, { 0, 0, u"bern", 3 }, { 0, 0, u"strasse", 4 }, { 0, 0, u"straße", 5 },
    { 0, 0, u"grün-weg", 6 }, { 0, 0, u"abc", 7 }, { 0, 0, u"abd", 8 }, { 1, 0, u"berlin", 9 }, { 0, 1, u"berlin", 10 },
    { 0, 2, u"berliner straße", 11 }, { 0, 3, u"berlin", 12 }, { 0, 0, u"berlin", 13 },
    };

} // namespace

TEST(TextIndex, LookUpsOnTriesOfTwoShapes)
    {
    constexpr uint16_t KLoose = 0x36;
    constexpr uint16_t KFuzzy = 0x3E;
    struct Case
        {
        const char16_t* text;
        uint16_t method;
        std::vector<unsigned> layers;
        std::vector<const char*> attributes;
        std::vector<uint64_t> want;
        };
    const Case cases[] =
        {
        // Every layer and attribute, in trie order: layer 0's label, attributes 1 and 3, then layer 1.
        { u"Berlin", 0, { }, { }, { 1, 13, 10, 12, 9 } },
        { u"Berlin", 0, { 0 }, { "" }, { 1, 13 } },
        { u"Berlin", 0, { 1, 0 }, { "" }, { 9, 1, 13 } },
        { u"Berlin", 0, { 5 }, { }, { } },
        // A text that goes on in the index finds nothing exactly, everything below it as a prefix.
        { u"berl", 0, { 0 }, { "" }, { } },
        { u"berl", 1, { 0 }, { "" }, { 1, 13, 2 } },
        { u"BERN", 1, { 0 }, { "" }, { 3 } },
        // "ß" in the index answers "ss", also where it begins a node; not the other way round.
        { u"STRASSE", 0, { 0 }, { "" }, { 4, 5 } },
        { u"straße", 0, { 0 }, { "" }, { 5 } },
        { u"strass", 1, { 0 }, { "" }, { 4, 5 } },
        { u"stras", 1, { 0 }, { "" }, { 4 } },
        { u"Berliner Strasse", 0, { 0 }, { "" }, { 2 } },
        // Folding and ignored characters.
        { u"grun weg", 0, { 0 }, { "" }, { } },
        { u"grün-weg", 0, { 0 }, { "" }, { 6 } },
        { u"Grun Weg", KLoose, { 0 }, { "" }, { 6 } },
        { u"- ,", KLoose, { }, { }, { } },
        // Fuzzy: three letters exactly, four to six with one edit, more with two.
        { u"abc", KFuzzy, { 0 }, { "" }, { 7 } },
        { u"abx", KFuzzy, { 0 }, { "" }, { } },
        { u"berlim", KFuzzy, { 0 }, { "" }, { 1, 13 } },
        { u"bexlim", KFuzzy, { 0 }, { "" }, { } },
        { u"bernx", KFuzzy, { 0 }, { "" }, { 3 } },
        { u"brelinn", KFuzzy, { 0 }, { "" }, { 1, 13 } },
        { u"brelinnn", KFuzzy, { 0 }, { "" }, { } },
        // Attribute requests: names, prefixes with "*", the label, names the index lacks.
        { u"berlin", 0, { 0 }, { "addr:*" }, { 12 } },
        { u"berlin", 1, { 0 }, { "addr:*" }, { 11, 12 } },
        { u"berlin", 0, { 0 }, { "name:en" }, { 10 } },
        { u"berlin", 0, { 0 }, { "nothing" }, { } },
        { u"berlin", 0, { 0 }, { "nothing", "name:en", "" }, { 10, 1, 13 } },
        };
    for (unsigned maxNodeText: { 0u, 1u })
        {
        const MapFile file = IndexFile(KPlaces, maxNodeText, KNames);
        for (unsigned chunk: { 0u, 7u })
            {
            auto db = OpenMapFile(file, chunk);
            ASSERT_NE(db->TextIndex(), nullptr);
            EXPECT_EQ(db->StreetIndex(), nullptr);
            EXPECT_EQ(db->TextIndex()->AttributeNames().size(), 3u);
            for (const Case& c: cases)
                EXPECT_EQ(Find(*db->TextIndex(), String(c.text), c.method, c.layers, c.attributes), c.want)
                    << String(c.text).CreateUtf8String() << " method " << c.method << " shape " << maxNodeText << " chunk " << chunk;
            }
        }
    }

TEST(TextIndex, SearchTermFormats)
    {
    // The street index of files before 8.2 takes its texts in lower case; from 8.2 as they are.
    const std::vector<TKey> keys { { 0, 0, u"Berlin", 1 }, { 0, 0, u"berlin", 2 } };
    for (uint16_t minor: { 1, 2 })
        {
        const MapFile file = IndexFile(keys, 0, { }, false, true, minor);
        auto db = OpenMapFile(file);
        ASSERT_NE(db->StreetIndex(), nullptr);
        EXPECT_EQ(db->TextIndex(), nullptr);
        const bool lower = minor < 2;
        EXPECT_EQ(db->StreetIndex()->Format(), lower ? TextIndexSearchTermFormat::KLowerCase : TextIndexSearchTermFormat::KAsGiven);
        EXPECT_EQ(Find(*db->StreetIndex(), String("Berlin"), 0), lower ? std::vector<uint64_t> { 2 } : std::vector<uint64_t> { 1 });
        EXPECT_EQ(Find(*db->StreetIndex(), String("BERLIN"), 0), lower ? std::vector<uint64_t> { 2 } : std::vector<uint64_t> { });
        }
    }

TEST(TextIndex, StoppingAndFiltering)
    {
    const MapFile file = IndexFile(KPlaces, 0, KNames);
    auto db = OpenMapFile(file);
    CType1TextIndex& index = *db->TextIndex();
    std::vector<uint64_t> seen;
    index.FindObjectIds([&](uint64_t aId)
        {
        seen.push_back(aId);
        if (seen.size() == 2)
            index.Stop();
        }, String("berlin"), StringMatchMethod::Prefix, nullptr, 0, nullptr);
    EXPECT_EQ(seen, (std::vector<uint64_t> { 1, 13 }));
    // The next search starts afresh.
    EXPECT_EQ(Find(index, String("berlin"), 1, { 0 }, { "" }), (std::vector<uint64_t> { 1, 13, 2 }));
    EXPECT_EQ(index.FindObjectIds(String("berlin"), StringMatchMethod::Exact, nullptr, 0, nullptr, [](uint64_t aId) { return aId > 10; }),
              (std::vector<uint64_t> { 13, 12 }));
    }

TEST(TextIndex, FuzzyPrefixesBelowSmallNodes)
    {
    // A fuzzy search that runs out of key inside a node takes all below it when the node value
    // says they are at most 16 objects; an index without node values never does.
    std::vector<TKey> keys { { 0, 0, u"abcdefgh", 1 } };
    for (uint64_t id = 100; id < 117; id++)
        keys.push_back({ 0, 0, u"mnopqrst", id });
    for (bool values: { false, true })
        {
        const MapFile file = IndexFile(keys, 0, { }, values);
        auto db = OpenMapFile(file);
        EXPECT_EQ(Find(*db->TextIndex(), String("abcde"), 0x3E), values ? std::vector<uint64_t> { 1 } : std::vector<uint64_t> { });
        EXPECT_EQ(Find(*db->TextIndex(), String("mnopq"), 0x3E), std::vector<uint64_t> { });
        EXPECT_EQ(Find(*db->TextIndex(), String("mnopq"), 0x3F).size(), 17u);
        }
    }

namespace {

/** The restricted edit distance (substitutions, insertions, deletions, swaps of neighbours). */
int EditDistance(const std::u16string& aA, const std::u16string& aB)
    {
    std::vector<std::vector<int>> d(aA.size() + 1, std::vector<int>(aB.size() + 1));
    for (size_t i = 0; i <= aA.size(); i++)
        d[i][0] = int(i);
    for (size_t j = 0; j <= aB.size(); j++)
        d[0][j] = int(j);
    for (size_t i = 1; i <= aA.size(); i++)
        for (size_t j = 1; j <= aB.size(); j++)
            {
            const int cost = aA[i - 1] != aB[j - 1];
            d[i][j] = std::min({ d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost });
            if (i > 1 && j > 1 && aA[i - 1] == aB[j - 2] && aA[i - 2] == aB[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
    return d[aA.size()][aB.size()];
    }

/**
Whether a fuzzy search (ignoring symbols and white space, folding) reports an indexed text, by
the index's edit rules read off the key alone: the search text Q of q units may differ by k
edits (none below 4 units, one to 6, else two). It is padded with k units that match nothing,
so that a text T of t units is walked against it unit for unit; T must come within k edits of
as much of the padded text as it covers. Where T is shorter than Q, it must also come within k
edits of the whole of Q, and may fall short of it by k units at most.
*/
bool FuzzyFinds(const std::u16string& aKey, const std::u16string& aText)
    {
    const size_t q = aText.size();
    const int k = q < 4 ? 0 : q > 6 ? 2 : 1;
    if (k == 0)
        return aKey == aText;
    const std::u16string padded = aText + std::u16string(size_t(k), u'\xFDD0');
    const size_t t = aKey.size();
    if (t > q + size_t(k) || EditDistance(aKey, padded.substr(0, t)) > k)
        return false;
    return t >= q || (q - t <= size_t(k) && EditDistance(aKey, aText) <= k);
    }

} // namespace

TEST(TextIndex, FuzzyMatchesAgainstABruteForceSearch)
    {
    // Keys over few letters, so that many lie within an edit or two of one another.
    std::mt19937 random(18);
    auto letter = [&random] { return char16_t(u'a' + random() % 4); };
    std::set<std::u16string> unique;
    while (unique.size() < 400)
        {
        std::u16string key;
        const size_t length = 3 + random() % 8;
        while (key.size() < length)
            key += letter();
        unique.insert(key);
        }
    const std::vector<std::u16string> texts(unique.begin(), unique.end());
    std::vector<TKey> keys;
    for (size_t i = 0; i < texts.size(); i++)
        keys.push_back({ 0, 0, texts[i], i + 1 });

    // Queries: keys with up to three random edits.
    std::vector<std::u16string> queries;
    for (int n = 0; n < 200; n++)
        {
        std::u16string query = texts[random() % texts.size()];
        const int edits = int(random() % 4);
        for (int e = 0; e < edits && query.size() > 1; e++)
            {
            const size_t at = random() % query.size();
            switch (random() % 4)
                {
                case 0: query[at] = letter(); break;
                case 1: query.insert(query.begin() + std::ptrdiff_t(at), letter()); break;
                case 2: query.erase(at, 1); break;
                default:
                    if (at + 1 < query.size())
                        std::swap(query[at], query[at + 1]);
                }
            }
        queries.push_back(query);
        }

    size_t found = 0;
    for (unsigned maxNodeText: { 0u, 1u })
        {
        const MapFile file = IndexFile(keys, maxNodeText);
        auto db = OpenMapFile(file);
        for (const std::u16string& query: queries)
            {
            std::vector<uint64_t> ids = Find(*db->TextIndex(), String(query.c_str()), 0x3E);
            std::sort(ids.begin(), ids.end());
            std::vector<uint64_t> want;
            for (size_t i = 0; i < texts.size(); i++)
                if (FuzzyFinds(texts[i], query))
                    want.push_back(i + 1);
            EXPECT_EQ(ids, want) << String(query.c_str()).CreateUtf8String() << " shape " << maxNodeText;
            found += ids.size();
            }
        }
    // Most queries find something, many several keys.
    EXPECT_GT(found, 2 * queries.size());
    }

namespace {

/** The code with which reading an index from the bytes, or then searching it, fails; 0 when neither does. */
uint32_t IndexFailure(const std::vector<uint8_t>& aBytes, const char* aText, uint16_t aMethod, std::vector<uint64_t>* aIds = nullptr)
    {
    return ResultOf([&]
        {
        MemoryInputStream stream(aBytes.data(), int64_t(aBytes.size()));
        CType1TextIndex index(stream, 0, TextIndexSearchTermFormat::KLowerCase);
        const std::vector<uint64_t> ids = index.FindObjectIds(String(aText), StringMatchMethod::FromBits(aMethod), nullptr, 0, nullptr, nullptr);
        if (aIds)
            *aIds = ids;
        });
    }

const std::string KCodes("\0\0", 2);

/** Root, the node of layer 0's labels, then a chain of single-letter nodes "a", each holding one object. */
std::vector<HandMadeIndexNode> Chain(size_t aLength)
    {
    std::vector<HandMadeIndexNode> nodes { { "", { }, { 1 }, { }, 0 }, { KCodes, { }, { }, { }, 0 } };
    for (size_t i = 0; i < aLength; i++)
        {
        nodes.back().children = { nodes.size() };
        nodes.push_back({ "a", { 1000 + i }, { }, { }, 0 });
        }
    return nodes;
    }

} // namespace

TEST(TextIndex, DamagedTriesFail)
    {
    // A sound chain, read partly at opening and partly on demand.
    const std::vector<HandMadeIndexNode> chain = Chain(8);
    std::vector<uint64_t> ids;
    EXPECT_EQ(IndexFailure(HandMadeTextIndex({ }, chain), "aaaa", 1, &ids), KErrorNone);
    EXPECT_EQ(ids, (std::vector<uint64_t> { 1003, 1004, 1005, 1006, 1007 }));

    // A child that points back, among the preloaded levels and deeper, or at its own node.
    std::vector<uint64_t> positions;
    HandMadeTextIndex({ }, chain, false, 4, 0, &positions);
    for (size_t from: { 2u, 6u })
        for (size_t to: { from - 1, from })
            {
            std::vector<HandMadeIndexNode> nodes = chain;
            nodes[from].placedChildren[0] = positions[to];
            EXPECT_EQ(IndexFailure(HandMadeTextIndex({ }, nodes), "a", 1), KErrorCorrupt) << from << " to " << to;
            }
    // A child beyond the end of the index.
    std::vector<HandMadeIndexNode> beyond = chain;
    beyond[7].placedChildren[0] = 1 << 20;
    EXPECT_EQ(IndexFailure(HandMadeTextIndex({ }, beyond), "a", 1), KErrorCorrupt);
    // Counts beyond the index.
    std::vector<uint8_t> bytes = HandMadeTextIndex({ }, chain);
    PutBigEndianAt(bytes, 4 + 1, 0x10000000, 4);
    EXPECT_EQ(IndexFailure(bytes, "a", 1), KErrorCorrupt);
    bytes = HandMadeTextIndex({ "name" }, chain);
    PutBigEndianAt(bytes, 0, 0x10000000, 4);
    EXPECT_EQ(IndexFailure(bytes, "a", 1), KErrorCorrupt);
    // Cut short.
    bytes = HandMadeTextIndex({ }, chain);
    bytes.resize(bytes.size() - 3);
    EXPECT_NE(IndexFailure(bytes, "aaaaaaaa", 0), KErrorNone);
    }

TEST(TextIndex, PathsAreAtMost1024NodesDeep)
    {
    // Root, the codes' node and the letters.
    std::vector<uint64_t> ids;
    const std::string deepest(1022, 'a');
    EXPECT_EQ(IndexFailure(HandMadeTextIndex({ }, Chain(1022)), deepest.c_str(), 0, &ids), KErrorNone);
    EXPECT_EQ(ids, std::vector<uint64_t> { 1000 + 1021 });
    EXPECT_EQ(IndexFailure(HandMadeTextIndex({ }, Chain(1023)), (deepest + "a").c_str(), 0), KErrorCorrupt);
    EXPECT_EQ(IndexFailure(HandMadeTextIndex({ }, Chain(1023)), "a", 1), KErrorCorrupt);
    }

TEST(TextIndex, SharedChildrenCannotMultiplyTheWork)
    {
    // Each node of a chain of 40 has two children, both the next node: 2^40 paths through 42
    // nodes. A sound trie never reads a node twice in one descent, so the descent stops once it
    // has read more than the index holds.
    std::vector<HandMadeIndexNode> nodes = Chain(40);
    for (size_t i = 2; i + 1 < nodes.size(); i++)
        nodes[i].children = { i + 1, i + 1 };
    const std::vector<uint8_t> bytes = HandMadeTextIndex({ }, nodes);
    EXPECT_EQ(IndexFailure(bytes, "a", 1), KErrorCorrupt);
    // A search down one path reads each node once and succeeds.
    std::vector<uint64_t> ids;
    EXPECT_EQ(IndexFailure(bytes, std::string(40, 'a').c_str(), 0, &ids), KErrorNone);
    EXPECT_EQ(ids, std::vector<uint64_t> { 1039 });
    }
