/*
 * Checks how MapDataCondition turns a list of tests, each with a style index and a nesting level,
 * into a tree and picks a style for a map object. At each level the first matching test wins, the
 * walk goes down only under a match, and the deepest match's style is returned, or -1 when nothing
 * matches. Conditions are built from a CLayerStyle, from text or from a stream. The cases compare
 * matching a whole object with matching by its parts, where "@area" raises
 * KErrorExpressionVariableNotAllowed. They also cover the byte form, the limits on reading it, and
 * LayerDataParam carrying and sharing a condition.
 */
#include "mapdata/map_data_condition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "core/string.h"
#include "geometry/clip_region.h"
#include "geometry/path.h"
#include "geometry/projection.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "mapdata/object_condition.h"
#include "style/layer_style.h"
#include "support/result_of.h"
#include "support/unknown_length_stream.h"
#include "support/written.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Bytes = std::vector<uint8_t>;

// One conditional style for Style: the condition text, the style index a match yields, and the
// nesting level; a higher level than the entry before makes it that entry's child.
struct Node
    {
    const char* text;
    int32_t styleIndex;
    int32_t level;
    };

// Builds a layer style whose conditional styles follow aNodes in order, each with a default object
// style and LiteralUnitFunction; the order and the levels together form the tree of tests.
CLayerStyle Style(std::initializer_list<Node> aNodes)
    {
    CLayerStyle style;
    // Emptied first so that only the given nodes become tests.
    style.conditionalStyles.clear();
    for (const Node& n: aNodes)
        style.conditionalStyles.push_back(
            std::make_unique<CConditionalLayerStyle>(TObjectStyle(), String(n.text), n.styleIndex, n.level, LiteralUnitFunction()));
    return style;
    }

/** A point whose attributes are the given keys, each with the value 1. */
CBasicMapObject Having(std::initializer_list<const char*> aKeys)
    {
    // The point carries its own projection, so matching the whole object can work out "@area"
    // without a projection argument, as the first test relies on.
    CBasicMapObject object(Point(0, 0), RefCountedString("poi"), std::make_shared<Projection>(String(KWebMercatorProj4Text)), 0, 1);
    for (const char* key: aKeys)
        object.SetStringAttribute(String(key), String("1"));
    return object;
    }

// Matches through the overload that takes the object's id, type, layer name, feature info and
// attributes plus aBounds, so no geometry or projection reaches the tests; "@size" is then judged
// by aBounds and "@area" raises an error.
int ByParts(const MapDataCondition& aCondition, const MapObject& aObject, const Rect& aBounds)
    {
    return aCondition.MatchedStyleIndex(aObject.Id(), aObject.Type(), *aObject.LayerName(), aObject.FeatureInfo(),
                                        aObject.StringAttributes(), aBounds);
    }

/** Hands out its data in chunks of a few bytes and cannot tell its length. */
uint32_t ReadFailure(const Bytes& aBytes)
    {
    // Reads a MapDataCondition from aBytes through a MemoryInputStream of known length and returns
    // the error code that ResultOf reports; the condition itself is discarded.
    return ResultOf([&] { MemoryInputStream in(aBytes.data(), int64_t(aBytes.size())); MapDataCondition c(in); });
    }

} // namespace

TEST(MapDataCondition, TheDeepestMatchOnThePathOfFirstMatches)
    {
    //   A (0)          style 10
    //     B (1)        style 11
    //     C (1)        style 12
    //   D (0)          style 13, and it throws KErrorExpressionVariableNotAllowed when tried on an object known by its parts
    const MapDataCondition condition(Style({ { "a", 10, 0 }, { "b", 11, 1 }, { "c", 12, 1 }, { "d or @area > 0", 13, 0 } }));
    // The "@area" inside D's condition makes UsesAreaOrLength true, and the bare keys make
    // UsesAttributes true.
    EXPECT_TRUE(condition.UsesAttributes());
    EXPECT_TRUE(condition.UsesAreaOrLength());
    EXPECT_FALSE(condition.AllTestsFail());

    struct Case { std::initializer_list<const char*> keys; int expected; };
    // Traced: with {a, c}, A matches, B fails and C matches, giving 12; with {a, d}, A matches but
    // none of its children do, giving 10, and D is never reached; with {a, b, c}, B is the first
    // matching child, so its sibling C is not tried, giving 11; with {b, c}, A fails, so B and C
    // are skipped, and D fails, giving -1.
    const Case cases[] =
        {
        { { "a", "c" }, 12 },
        { { "a" }, 10 },
        { { "d" }, 13 },
        { { "a", "d" }, 10 },
        { { "a", "b", "c" }, 11 },
        { { "b", "c" }, -1 },
        };
    const Rect bounds(0, 0, 100, 100);
    for (const Case& c: cases)
        {
        const CBasicMapObject object = Having(c.keys);
        // The whole object is passed with no bounds and no projection; streaming c.expected labels
        // a failing case.
        EXPECT_EQ(condition.MatchedStyleIndex(object, nullptr, nullptr), c.expected) << c.expected;
        // Known by its parts, D is never tried once A has matched.
        if (c.expected >= 10 && c.expected <= 12)
            {
            EXPECT_EQ(ByParts(condition, object, bounds), c.expected);
            }
        }
    // An object that matches nothing reaches D, whose "@area" cannot be had without geometry.
    const CBasicMapObject none = Having({});
    // ResultOf runs the call and yields the error it raised; here "@area" in D is evaluated for an
    // object that matched none of A, B or C.
    EXPECT_EQ(ResultOf([&] { ByParts(condition, none, bounds); }), KErrorExpressionVariableNotAllowed);
    // The whole object supplies the geometry, so D can be evaluated; with no d attribute and no
    // area above 0, nothing matches.
    EXPECT_EQ(condition.MatchedStyleIndex(none, nullptr, nullptr), -1);
    }

TEST(MapDataCondition, NestedTestsRunOnlyUnderMatchingParents)
    {
    //   A (0)
    //     B (1)
    //       C (2)
    //   E (0)
    const MapDataCondition condition(Style({ { "a", 1, 0 }, { "b", 2, 1 }, { "c", 3, 2 }, { "e", 4, 0 } }));
    // A matches but B does not, so C under B is never tried although c is set: 1.
    EXPECT_EQ(condition.MatchedStyleIndex(Having({ "a", "c" }), nullptr, nullptr), 1);
    // All of A, B and C match, and the deepest wins: 3.
    EXPECT_EQ(condition.MatchedStyleIndex(Having({ "a", "b", "c" }), nullptr, nullptr), 3);
    EXPECT_EQ(condition.MatchedStyleIndex(Having({ "a", "b" }), nullptr, nullptr), 2);
    // A fails, which skips B and C, and E at level 0 is tried next: 4.
    EXPECT_EQ(condition.MatchedStyleIndex(Having({ "c", "e" }), nullptr, nullptr), 4);
    // Neither level-0 test matches, so B and C are never tried: -1.
    EXPECT_EQ(condition.MatchedStyleIndex(Having({ "b", "c" }), nullptr, nullptr), -1);

    // Siblings after a deeper subtree: A(0) B(1) C(2) D(1); an object matching A and D only.
    const MapDataCondition siblings(Style({ { "a", 1, 0 }, { "b", 2, 1 }, { "c", 3, 2 }, { "d", 4, 1 } }));
    // B fails, so its child C is skipped and the walk goes on with A's next child, D: 4.
    EXPECT_EQ(siblings.MatchedStyleIndex(Having({ "a", "d" }), nullptr, nullptr), 4);
    // B matches first and its child C fails; D, a later sibling of B, is not tried: 2.
    EXPECT_EQ(siblings.MatchedStyleIndex(Having({ "a", "b", "d" }), nullptr, nullptr), 2);

    // The matcher over a part of the tests.
    const std::vector<MapObjectTest>& tests = condition.Tests();
    const CBasicMapObject object = Having({ "a", "b", "c" });
    // The matcher works from a dictionary that holds only the object's type and attributes, which
    // is enough for these key-only tests.
    CMapObjectDictionary dictionary;
    dictionary.type = object.Type();
    dictionary.attributes = object.StringAttributes();
    const MapDataConditionMatcher matcher(dictionary);
    // Ranges are half-open pointer ranges into Tests(); over A and B the deepest match is B,
    // returned as a pointer to its test.
    EXPECT_EQ(matcher.MatchedTest(tests.data(), tests.data() + 2), &tests[1]);
    // A range may start at a nested test: C at level 2 matches first, giving its style 3, so E is
    // not needed.
    EXPECT_EQ(matcher.MatchedStyleIndex(tests.data() + 2, tests.data() + 4), 3);
    // An empty range matches nothing and yields nullptr.
    EXPECT_EQ(matcher.MatchedTest(tests.data(), tests.data()), nullptr);
    }

TEST(MapDataCondition, ADeepChainIsWalkedWithoutRecursion)
    {
    // As a received condition may nest: each test one level below the one before, all matching
    // but the last.
    const auto programOf = [](const char* aText)
        {
        MemoryOutputStream out;
        MapObjectTest(String(aText), 0, 0, LiteralUnitFunction()).Write(out);
        // Drops the first two bytes, which are the written test's style index and level, both 0,
        // keeping only the program so the loop below can write it with other values.
        return Bytes(out.Data().begin() + 2, out.Data().end());
        };
    const Bytes matching = programOf("@type = 0");
    const Bytes failing = programOf("@type = 1");
    const uint32_t depth = 100000;
    MemoryOutputStream out;
    // The form read back is a count, then for each test a signed style index, an unsigned level
    // and the program bytes.
    out.WriteUint(uint64_t(depth));
    for (uint32_t i = 0; i < depth; i++)
        {
        out.WriteInt(int64_t(i));
        out.WriteUint(uint64_t(i));
        // Test i sits at level i with style i; every test matches except the last.
        const Bytes& program = i + 1 < depth ? matching : failing;
        out.Write(program.data(), unsigned(program.size()));
        }
    MemoryInputStream in(out.Data().data(), int64_t(out.Data().size()));
    const MapDataCondition condition(in);
    ASSERT_EQ(condition.Tests().size(), depth);
    // The deepest match is the last matching test, depth - 2 = 99998, reached only by going down
    // all the levels.
    EXPECT_EQ(condition.MatchedStyleIndex(Having({}), nullptr, nullptr), int(depth) - 2);
    }

TEST(MapDataCondition, FromText)
    {
    const MapDataCondition empty{String()};
    EXPECT_TRUE(empty.Tests().empty());
    EXPECT_TRUE(empty.AllTestsFail());
    EXPECT_EQ(empty.MatchedStyleIndex(Having({ "a" }), nullptr, nullptr), -1);
    // A condition without tests is written as the count 0 alone.
    EXPECT_EQ(Written(empty), (Bytes { 0x00 }));

    // Text on its own yields one test of style 0 at level 0.
    const MapDataCondition one{String("@type = 0 and name")};
    ASSERT_EQ(one.Tests().size(), 1u);
    EXPECT_EQ(one.Tests()[0].StyleIndex(), 0);
    EXPECT_EQ(one.Tests()[0].NestingLevel(), 0);
    EXPECT_TRUE(one.UsesAttributes());
    EXPECT_FALSE(one.UsesAreaOrLength());
    EXPECT_EQ(one.MatchedStyleIndex(Having({ "name" }), nullptr, nullptr), 0);
    EXPECT_EQ(one.MatchedStyleIndex(Having({ "ref" }), nullptr, nullptr), -1);

    // An unknown variable is refused when the condition is built, not when it is matched.
    EXPECT_EQ(ResultOf([] { MapDataCondition bad{String("@nothing")}; }), KErrorExpressionVariableNotAllowed);
    }

TEST(MapDataCondition, SizeAndProjectionReachTheTests)
    {
    const MapDataCondition condition(Style({ { "@size > 100", 1, 0 }, { "@area > 1000000", 2, 1 } }));
    // A polygon 64000 units on a side, with no projection (nullptr) and type KPolygon.
    CBasicMapObject square(RefCountedString("land"), MapObjectType::KPolygon, nullptr, 7, 0);
    Contour& c = square.AppendContour();
    c.SetClosed(true);
    for (const Point& p: { Point(0, 0), Point(64000, 0), Point(64000, 64000), Point(0, 64000) })
        c.AppendPoint(OutlinePoint(p));
    const Rect small(0, 0, 320, 320);
    // The bounds given decide "@size": at 320 by 320 the level-0 test fails, so the nested "@area"
    // test, which would need a projection, is never evaluated.
    EXPECT_EQ(condition.MatchedStyleIndex(square, &small, nullptr), -1);
    // The object has no projection of its own: the one given serves "@area".
    EXPECT_EQ(ResultOf([&] { condition.MatchedStyleIndex(square, nullptr, nullptr); }), KErrorExpressionVariableNotAllowed);
    const Projection mercator{String(KWebMercatorProj4Text)};
    // With a projection the square's area can be worked out; it exceeds 1000000, so the nested
    // test matches: 2.
    EXPECT_EQ(condition.MatchedStyleIndex(square, nullptr, &mercator), 2);
    const Rect wide(0, 0, 32000, 0);
    // By parts only the bounds are known, and the small bounds fail "@size" before "@area" is
    // reached.
    EXPECT_EQ(ByParts(condition, square, small), -1);
    // The wide bounds pass "@size", and "@area" then raises an error because the parts carry no
    // geometry.
    EXPECT_EQ(ResultOf([&] { ByParts(condition, square, wide); }), KErrorExpressionVariableNotAllowed);
    }

TEST(MapDataCondition, SerialisedForm)
    {
    // The styles include a negative index, a large one and an empty condition text, and a level-1
    // test follows a level-2 one, so the round trip covers varied numbers and levels.
    const MapDataCondition condition(Style({ { "@feature_type = 'pub'", 3, 0 }, { "name", -2, 1 }, { "", 9, 2 },
                                             { "@type in {1, 2} and @length > 4", 1000000, 1 }, { "@sub_type in [1, 4]", 0, 0 } }));
    const Bytes bytes = Written(condition);
    MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
    const MapDataCondition back(in);
    // Reading consumes exactly the bytes that were written.
    EXPECT_EQ(in.Position(), int64_t(bytes.size()));
    ASSERT_EQ(back.Tests().size(), condition.Tests().size());
    for (size_t i = 0; i < back.Tests().size(); i++)
        {
        const MapObjectTest& a = condition.Tests()[i];
        const MapObjectTest& b = back.Tests()[i];
        EXPECT_EQ(a.TestKind(), b.TestKind()) << i;
        EXPECT_EQ(a.StyleIndex(), b.StyleIndex()) << i;
        EXPECT_EQ(a.NestingLevel(), b.NestingLevel()) << i;
        EXPECT_EQ(a.Program().size(), b.Program().size()) << i;
        }
    EXPECT_TRUE(back.UsesAttributes());
    EXPECT_TRUE(back.UsesAreaOrLength());
    // Writing the read condition gives back the same bytes.
    EXPECT_EQ(Written(back), bytes);

    // One test whose program is the constant 0: nothing can match.
    const Bytes never { 0x01, 0x00, 0x00, 0x01, 0x00 };
    MemoryInputStream neverIn(never.data(), int64_t(never.size()));
    const MapDataCondition nothing(neverIn);
    // AllTestsFail holds because the only test is always false.
    EXPECT_TRUE(nothing.AllTestsFail());
    EXPECT_EQ(nothing.MatchedStyleIndex(Having({}), nullptr, nullptr), -1);
    }

TEST(MapDataCondition, CountsAreBoundByTheBytesLeft)
    {
    struct Case { const char* what; Bytes bytes; uint32_t code; };
    const Case cases[] =
        {
        { "nothing", { }, KErrorEndOfData },
        { "a count of 2^64 - 1", { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01 }, KErrorCorrupt },
        { "a count of 2^32", { 0x80, 0x80, 0x80, 0x80, 0x10, 0x00, 0x00, 0x01, 0x01, 0x02 }, KErrorCorrupt },
        { "two tests in the bytes of one", { 0x02, 0x00, 0x00, 0x01, 0x01, 0x02 }, KErrorCorrupt },
        { "a count the bytes could hold, but too few tests", { 0x02, 0x00, 0x00, 0x01, 0x01, 0x02, 0x00, 0x00, 0x01, 0x01 }, KErrorEndOfData },
        // The second test's program jumps past its end: the whole condition is refused.
        { "a corrupt test", { 0x02, 0x00, 0x00, 0x01, 0x01, 0x02, 0x00, 0x00, 0x02, 0x01, 0x02, 0x99, 0x02, 0x0A }, KErrorCorrupt },
        { "an empty program", { 0x01, 0x00, 0x00, 0x00, 0x00 }, KErrorCorrupt },
        };
    // Each case is read from a stream of known length. A count too large for the bytes left,
    // including 2^32 and 2^64 - 1, gives KErrorCorrupt, while a count the bytes could hold but the
    // data falls short of gives KErrorEndOfData. One test that fails to read, or an empty program,
    // makes the whole read fail.
    for (const Case& c: cases)
        EXPECT_EQ(ReadFailure(c.bytes), c.code) << c.what;

    // Where the length is unknown, a large count reads tests until the data runs out.
    const Bytes huge { 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x00, 0x01, 0x01, 0x02 };
    UnknownLengthStream chunks(huge);
    // With no length to check against, the huge count is not refused at the start; tests are read
    // until the data runs out.
    EXPECT_EQ(ResultOf([&] { MapDataCondition c(chunks); }), KErrorEndOfData);
    const Bytes two { 0x02, 0x00, 0x00, 0x01, 0x01, 0x02, 0x02, 0x02, 0x01, 0x00 };
    UnknownLengthStream twoChunks(two);
    // Reading works across chunk boundaries when the data holds as many tests as the count says.
    const MapDataCondition read(twoChunks);
    ASSERT_EQ(read.Tests().size(), 2u);
    EXPECT_EQ(read.Tests()[1].StyleIndex(), 1);
    // The second test's program reads as one that is always false.
    EXPECT_EQ(read.Tests()[1].TestKind(), MapObjectTest::Kind::KAlwaysFalse);
    }

TEST(MapDataCondition, LayerQueriesCarryAndShareTheirCondition)
    {
    LayerDataParam param;
    param.layer = String("road");
    // Two tests, the second nested under the first.
    param.condition = std::make_shared<MapDataCondition>(Style({ { "@type = 1", 5, 0 }, { "@bridge", 6, 1 } }));
    MemoryOutputStream out;
    param.Write(out);
    MemoryInputStream in(out.Data().data(), int64_t(out.Data().size()));
    const LayerDataParam back(in);
    // The parameter's read consumes every byte that was written.
    EXPECT_EQ(in.Position(), int64_t(out.Data().size()));
    ASSERT_NE(back.condition, nullptr);
    ASSERT_EQ(back.condition->Tests().size(), 2u);
    EXPECT_EQ(back.condition->Tests()[1].StyleIndex(), 6);
    EXPECT_EQ(back.condition->Tests()[1].NestingLevel(), 1);

    // A condition without tests travels as the count 0 and comes back as none.
    LayerDataParam empty;
    empty.condition = std::make_shared<MapDataCondition>(String());
    MemoryOutputStream emptyOut;
    empty.Write(emptyOut);
    // The condition is written last, and an empty one is the single byte 0.
    EXPECT_EQ(emptyOut.Data().back(), 0x00);
    MemoryInputStream emptyIn(emptyOut.Data().data(), int64_t(emptyOut.Data().size()));
    // The count 0 reads back as no condition at all, not as an empty one.
    EXPECT_EQ(LayerDataParam(emptyIn).condition, nullptr);

    // A search context shares the query's condition rather than copying it.
    class Context: public CMapDataContext
        {
        public:
        // Reports success only when the parameter the context holds has a condition; Next yields
        // no objects.
        bool OnSearch() override { return m_param.condition != nullptr; }
        std::unique_ptr<MapObject> Next() override { return nullptr; }
        };
    Context context;
    // Search stores the parameter and returns true here, matching OnSearch for a parameter with a
    // condition.
    EXPECT_TRUE(context.Search(param));
    EXPECT_EQ(context.Param().condition.get(), param.condition.get());
    // The stored parameter shares the same condition object, so there are two owners.
    EXPECT_EQ(param.condition.use_count(), 2);
    EXPECT_FALSE(context.Search(LayerDataParam()));
    // A new search replaces the stored parameter and drops the context's share.
    EXPECT_EQ(param.condition.use_count(), 1);
    }
