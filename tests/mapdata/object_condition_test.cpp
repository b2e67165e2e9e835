/*
 * Tests how condition text is compiled into a MapObjectTest, and the CMapObjectDictionary that
 * exposes a map object's fields to expressions. Compile gives either a fast kind (equal, in-set or
 * in-ranges on type, feature type or sub-type), a constant, or a general RPN program. The tests
 * check that every kind gives the same verdict as evaluating the text directly over a dictionary
 * built from the same object. They also cover the variables decoded from feature words, attribute
 * look-ups, size, area and length, the serialised form and the refusal of damaged bytes, copies
 * and moves, and compiling on several threads. Failures arrive as thrown Result values, which the
 * helpers turn into codes.
 */
#include "mapdata/object_condition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "core/string.h"
#include "geometry/path.h"
#include "geometry/projection.h"
#include "mapdata/expression.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"
#include "map_object_test_support.h"
#include "support/written.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Bytes = std::vector<uint8_t>;
using Kind = MapObjectTest::Kind;
using Variable = MapObjectTest::FastVariable;

// Compiling can throw a Result, which CompileFailure and ReadFailure catch. The style index and
// nesting level are stored unchanged in the test.
MapObjectTest Compile(const char* aText, int32_t aStyleIndex = 0, int32_t aLevel = 0)
    {
    return MapObjectTest(String(aText), aStyleIndex, aLevel, LiteralUnitFunction());
    }

// Returns the code of the Result thrown while compiling, or 0 when compiling succeeds.
uint32_t CompileFailure(const char* aText)
    {
    try
        {
        Compile(aText);
        }
    catch (const Result& r)
        {
        // The Result converts to its uint32_t error code, so callers can compare it with the
        // KError constants.
        return r;
        }
    return 0;
    }

// Copies the object's id, type, layer, feature info and attributes. Path points at the object
// itself, which gives size, area and length their geometry. The layer is a Text over the object's
// own name; the @layer look-up shows it is not owned, so the object must outlive the dictionary.
CMapObjectDictionary DictionaryOf(const MapObject& aObject)
    {
    CMapObjectDictionary d;
    d.id = aObject.Id();
    d.type = aObject.Type();
    d.layer = Text(*aObject.LayerName());
    d.featureInfo = aObject.FeatureInfo();
    d.attributes = aObject.StringAttributes();
    d.path = &aObject;
    return d;
    }

// Besides reading, this expects the stream to be used up exactly. Bytes left over after the test
// are reported as a failure even when reading succeeds.
MapObjectTest ReadBack(const Bytes& aBytes)
    {
    MemoryInputStream in(aBytes.data(), int64_t(aBytes.size()));
    MapObjectTest test(in);
    // A reader that stopped early would leave bytes behind, and a later read from a shared stream
    // would start in the wrong place.
    EXPECT_EQ(in.Position(), int64_t(aBytes.size()));
    return test;
    }

// Returns the Result code thrown while reading, or 0 when the bytes read as a test.
uint32_t ReadFailure(const Bytes& aBytes)
    {
    try
        {
        MemoryInputStream in(aBytes.data(), int64_t(aBytes.size()));
        MapObjectTest test(in);
        }
    catch (const Result& r)
        {
        return r;
        }
    return 0;
    }

// Copies Values() into a vector so that gtest can compare and print it. A KEqual test keeps its
// single value in Value(), which the callers read separately.
std::vector<unsigned> ValuesOf(const MapObjectTest& aTest)
    {
    std::vector<unsigned> values;
    for (size_t i = 0; i < aTest.Values().size(); i++)
        values.push_back(aTest.Values()[i]);
    return values;
    }

// Feature types are built from letter codes. The park uses "pak", and conditions name it by the
// same text.
const FeatureType KPub = LetterFeatureType("pub");
const FeatureType KPark = LetterFeatureType("pak");

// A route word with most flags set: an ordinary route of type 5 at level -2, one-way against the
// geometry, driving on the left, toll, 50 km/h, gradient 3, closed to pedestrians, cycles and motor
// vehicles and under other rules.
const uint32_t KRouteWord = 0x3 | (14u << 2) | (5u << 6) | FeatureInfo::KOneWayFlag | FeatureInfo::KDriveOnLeftFlag |
    FeatureInfo::KTollFlag | (50u << 15) | (3u << 23) | FeatureInfo::KBackwardFlag | FeatureInfo::KPedestriansRestrictedFlag |
    FeatureInfo::KCyclesRestrictedFlag | FeatureInfo::KMotorVehiclesRestrictedFlag | FeatureInfo::KOtherAccessRestrictedFlag;
// A bridge of route type 2, one-way along the geometry, a roundabout, nothing restricted.
const uint32_t KBridgeWord = 0x1 | (2u << 6) | FeatureInfo::KOneWayFlag | FeatureInfo::KRoundaboutFlag;
// A pub of sub-type 17 at level 3: its type and sub-type bits overlap the route flags.
const uint32_t KPubWord = FeatureInfo(KPub, 17).Word() | (3u << 2);

/** One object of each type, with feature words that exercise the fast variables. */
std::vector<std::unique_ptr<MapObject>> ObjectsOfEveryType()
    {
    // The order matters: later tests take objects[0] as the pub, 1 as the road, 3 as the park, 4
    // as the object without a projection and 5 as the array.
    std::vector<std::unique_ptr<MapObject>> objects;
    auto point = std::make_unique<CBasicMapObject>(Point(100, 200), RefCountedString("poi"), WebMercator(), 0, 1);
    point->SetFeatureInfo(FeatureInfo::FromWord(KPubWord));
    // The text before the first '|' is the label, and each later 'key=value' is an attribute, as
    // the Attributes test shows with "$".
    point->SetStringAttributes(Attributes("The Anchor|name=The Anchor"));
    objects.push_back(std::move(point));

    // The only object with geometry here. At 32 units to a projected metre, as the square in
    // SizeAreaAndLength uses, its one segment spans 3000 by 4000 m, a 5000 m diagonal.
    auto road = std::make_unique<CBasicMapObject>(RefCountedString("road"), MapObjectType::KLine, WebMercator(), 2, 0);
    Contour& c = road->AppendContour();
    c.AppendPoint(OutlinePoint(0, 0));
    c.AppendPoint(OutlinePoint(96000, 128000));
    road->SetFeatureInfo(FeatureInfo::FromWord(KRouteWord));
    objects.push_back(std::move(road));

    // A line with no contour, so only its feature word matters to conditions.
    auto bridge = std::make_unique<COnCurveMapObject>(RefCountedString("road"), MapObjectType::KLine, WebMercator(), 3, 0);
    bridge->SetFeatureInfo(FeatureInfo::FromWord(KBridgeWord));
    objects.push_back(std::move(bridge));

    auto park = std::make_unique<CBasicMapObject>(RefCountedString("land"), MapObjectType::KPolygon, WebMercator(), 4, 0);
    // Sub-type 2000 lets "@sub_type in [3, 2000]" and "@sub_type >= 2000" reach their upper
    // bounds.
    park->SetFeatureInfo(FeatureInfo(KPark, 2000));
    objects.push_back(std::move(park));

    // No projection is given, so asking this object for "@area" fails.
    auto unknown = std::make_unique<CBasicMapObject>(RefCountedString("land"), MapObjectType::KPolygon, nullptr, 5, 0);
    unknown->SetFeatureInfo(FeatureInfo(3u));
    objects.push_back(std::move(unknown));

    objects.push_back(NewArrayMapObject(RefCountedString("dem"), WebMercator(), 6, UserData()));
    return objects;
    }

// Conditions of every kind. Each but the empty one gives the same result compiled as evaluated
// directly.
const char* const KConditions[] =
    {
    "@type = 1",
    "@ = 3",
    "@type = '2'",
    "@type in {1, 2}",
    "@type in {}",
    "@type in {0, 1, 2, 3, 4, 5}",
    "@sub_type in [2, 5]",
    "@sub_type in [3, 2000]",
    "@feature_type = 'pub'",
    "@feature_type = 'no such thing'",
    "@feature_type in {5, 'pub', 'pak'}",
    "OsmType = 5",
    "Type = 17",
    "@type = 1 or @feature_type in {5, 6}",
    "@type notin {1, 2}",
    "@type = 1.5",
    "2 = @type",
    "@type = 2 and @sub_type >= 2000",
    "@one_way and @drive_on_left",
    "@drive_on_right",
    "@level < 0 or @level = 3",
    "name",
    "",
    "0",
    };

} // namespace

// For each case the test checks the kind, that style index 7 and nesting level 2 pass through, the
// stored values and, for non-general kinds, the variable. Integers outside 0 to 4294967295,
// fractions, "notin", a constant on the left, bare "@" with a set, and variables such as @size and
// @level all fall back to KGeneral.
TEST(ObjectTest, CompilingRecognisesTheFastShapes)
    {
    struct Case { const char* text; Kind kind; Variable variable; std::vector<unsigned> values; };
    const Case cases[] =
        {
        { "@feature_type = 'pub'", Kind::KEqual, Variable::KFeatureType, { KPub } },
        { "@type in {1, 2}", Kind::KInSet, Variable::KType, { 1, 2 } },
        { "@sub_type in [2, 5]", Kind::KInRanges, Variable::KSubType, { 2, 5 } },
        { "@ = 2", Kind::KEqual, Variable::KType, { 2 } },
        { "OsmType = 'pak'", Kind::KEqual, Variable::KFeatureType, { KPark } },
        { "RoadType in {1, 3}", Kind::KInSet, Variable::KFeatureType, { 1, 3 } },
        { "Type = 4294967295", Kind::KEqual, Variable::KSubType, { 4294967295u } },
        { "@type in {}", Kind::KInSet, Variable::KType, { } },
        // Past four members the values move to the heap.
        { "@type in {0, 1, 2, 3, 4, 5}", Kind::KInSet, Variable::KType, { 0, 1, 2, 3, 4, 5 } },
        { "@type = 1 or @feature_type in {5, 6}", Kind::KGeneral, Variable::KFeatureType, { } },
        { "@type = 4294967296", Kind::KGeneral, Variable::KType, { } },
        { "@type = 1.5", Kind::KGeneral, Variable::KType, { } },
        { "@type = -1", Kind::KGeneral, Variable::KType, { } },
        { "@type notin {1}", Kind::KGeneral, Variable::KType, { } },
        { "2 = @type", Kind::KGeneral, Variable::KType, { } },
        { "@ in {1, 2}", Kind::KGeneral, Variable::KType, { } },
        { "@size = 0", Kind::KGeneral, Variable::KType, { } },
        { "@level = 0", Kind::KGeneral, Variable::KType, { } },
        { "", Kind::KAlwaysTrue, Variable::KType, { } },
        };
    for (const Case& c: cases)
        {
        SCOPED_TRACE(c.text);
        const MapObjectTest test = Compile(c.text, 7, 2);
        EXPECT_EQ(test.TestKind(), c.kind);
        EXPECT_EQ(test.StyleIndex(), 7);
        EXPECT_EQ(test.NestingLevel(), 2);
        // KEqual keeps one value in Value(). Every other kind is compared through Values(), which
        // is empty for general and always-true tests.
        const std::vector<unsigned> values = c.kind == Kind::KEqual ? std::vector<unsigned> { test.Value() } : ValuesOf(test);
        EXPECT_EQ(values, c.values);
        // The variable is not compared for general tests.
        EXPECT_TRUE(c.kind == Kind::KGeneral || test.Variable() == c.variable);
        }
    }

// Compiling stores an index in each variable operation's number: 0 for @type, 1 for @feature_type,
// OsmType and RoadType, 2 for @sub_type and Type, and 3 for @size. Names looked up by text, here
// @area, @ and $x, get -1.
TEST(ObjectTest, FastNamesAreResolvedAndFlagsSet)
    {
    const MapObjectTest test = Compile("@type + @feature_type + OsmType + RoadType + @sub_type + Type + @size + @area + @ + $x");
    std::vector<double> numbers;
    for (const ExpressionOp& op: test.Program())
        if (op.Type() == ExpressionOpType::KVariable)
            numbers.push_back(op.Number());
    EXPECT_EQ(numbers, (std::vector<double> { 0, 1, 1, 1, 2, 2, 3, -1, -1, -1 }));
    // @area sets the area-or-length flag, and $x sets the attributes flag.
    EXPECT_TRUE(test.UsesAreaOrLength());
    EXPECT_TRUE(test.UsesAttributes());

    // FeatureType, unlike OsmType, sets the attributes flag. @feature_type_name and @bridge set
    // neither flag.
    struct Case { const char* text; bool attributes; bool areaOrLength; };
    const Case cases[] =
        {
        { "@type = 1 and @length > 5", false, true },
        { "@area > 5", false, true },
        { "name", true, false },
        { "FeatureType = 3", true, false },
        { "@feature_type_name = 'pub' and @bridge", false, false },
        };
    // Each case compiles on its own, so flags from one case cannot carry into the next.
    for (const Case& c: cases)
        {
        const MapObjectTest t = Compile(c.text);
        EXPECT_EQ(t.UsesAttributes(), c.attributes) << c.text;
        EXPECT_EQ(t.UsesAreaOrLength(), c.areaOrLength) << c.text;
        }
    }

TEST(ObjectTest, CompileErrors)
    {
    // @-names outside the known set are refused, and the match is case-sensitive: @Type fails
    // where @type compiles.
    EXPECT_EQ(CompileFailure("@bogus = 1"), KErrorExpressionVariableNotAllowed);
    EXPECT_EQ(CompileFailure("@Type = 1"), KErrorExpressionVariableNotAllowed);
    // A missing operand and a trailing extra value are both syntax errors and give KErrorCorrupt.
    EXPECT_EQ(CompileFailure("@type ="), KErrorCorrupt);
    EXPECT_EQ(CompileFailure("@type = 1 2"), KErrorCorrupt);
    // "$" makes the rest an attribute key, "@" or not.
    EXPECT_EQ(CompileFailure("$@bogus"), KErrorNone);
    // A condition nested too deeply is refused, not a crash on the stack.
    EXPECT_EQ(CompileFailure((std::string(5000, '(') + "@type" + std::string(5000, ')')).c_str()), KErrorCorrupt);
    }

// Each condition is run on each object in three ways: Matches on the object, Matches on its
// dictionary, and the compiled program run by an evaluator. All three must equal the direct
// evaluation of the text.
TEST(ObjectTest, EveryKindAgreesWithTheProgramOnEveryType)
    {
    const auto objects = ObjectsOfEveryType();
    for (const char* text: KConditions)
        {
        const MapObjectTest test = Compile(text);
        for (const auto& object: objects)
            {
            SCOPED_TRACE(std::string(text) + " on " + MapObjectTypeName(object->Type()) + " " + std::to_string(object->Id()));
            const CMapObjectDictionary dictionary = DictionaryOf(*object);
            // The direct evaluator parses the text each time, so it does not depend on the fast
            // kinds.
            const ExpressionEvaluator direct(&dictionary);
            // The empty condition is always true, where the empty expression is none.
            const bool expected = *text ? direct.EvaluateLogical(String(text)) : true;
            // The null second argument is the rectangle that SizeAreaAndLength passes to limit
            // @size.
            EXPECT_EQ(test.Matches(*object, nullptr), expected);
            EXPECT_EQ(test.Matches(dictionary), expected);
            // Only tests that keep a program are run as a program.
            if (!test.Program().empty())
                {
                ExpressionEvaluator compiled(&dictionary);
                EXPECT_EQ(compiled.EvaluateLogical(test.Program()), expected);
                }
            }
        }
    }

TEST(ObjectTest, TheEdgeCasesOfTheFastKinds)
    {
    const auto objects = ObjectsOfEveryType();
    const MapObject& pub = *objects[0];
    const MapObject& road = *objects[1];
    const MapObject& park = *objects[3];
    const MapObject& array = *objects[5];

    EXPECT_TRUE(Compile("@feature_type = 'pub'").Matches(pub, nullptr));
    EXPECT_FALSE(Compile("@feature_type = 'pub'").Matches(park, nullptr));

    // Set membership on @type: the road and park match, while the point and the array do not.
    const MapObjectTest lineOrPolygon = Compile("@type in {1, 2}");
    EXPECT_FALSE(lineOrPolygon.Matches(pub, nullptr));
    EXPECT_TRUE(lineOrPolygon.Matches(road, nullptr));
    EXPECT_TRUE(lineOrPolygon.Matches(park, nullptr));
    EXPECT_FALSE(lineOrPolygon.Matches(array, nullptr));

    const MapObjectTest subTypes = Compile("@sub_type in [2, 5]");
    // Sub-types 0 to 7 check both ends of the range: 2 and 5 match, and 1 and 6 do not.
    for (unsigned s = 0; s < 8; s++)
        {
        CBasicMapObject object(RefCountedString("x"), MapObjectType::KPolygon, nullptr, 1, 0);
        object.SetFeatureInfo(FeatureInfo(KPark, s));
        EXPECT_EQ(subTypes.Matches(object, nullptr), s >= 2 && s <= 5) << s;
        }
    // A route has sub-type 0 and its route type as feature type.
    EXPECT_TRUE(Compile("@sub_type = 0 and @feature_type = 5").Matches(road, nullptr));
    }

// Builds dictionaries straight from feature words, with no objects. Each case gives a variable's
// number on the route, the bridge and the pub.
TEST(CMapObjectDictionary, ObjectVariables)
    {
    CMapObjectDictionary route;
    route.type = MapObjectType::KLine;
    route.featureInfo = FeatureInfo::FromWord(KRouteWord);
    CMapObjectDictionary bridge;
    bridge.type = MapObjectType::KLine;
    bridge.featureInfo = FeatureInfo::FromWord(KBridgeWord);
    CMapObjectDictionary pub;
    pub.featureInfo = FeatureInfo::FromWord(KPubWord);
    // This id is 2^53 + 1, which a double cannot hold. Both it and the 9007199254740993.0 in the
    // table round to 2^53, so the @id comparison is exact.
    pub.id = 0x20000000000001;
    const String layer("poi");
    pub.layer = Text(layer);
    // The pub's type and sub-type bits overlap the route flags, which only count on routes.
    ASSERT_TRUE(pub.featureInfo.Word() & (FeatureInfo::KOneWayFlag | FeatureInfo::KBackwardFlag | FeatureInfo::KSubTypeMask));

    // On the pub every route flag reads 0, or 1 where the flag is inverted, such as
    // @drive_on_right, even though its word has those bits set.
    struct Case { const char* name; double route; double bridge; double pub; };
    const Case cases[] =
        {
        { "@", 1, 1, 0 },
        { "@type", 1, 1, 0 },
        { "@feature_type", 5, 2, KPub },
        { "OsmType", 5, 2, KPub },
        { "FeatureType", 5, 2, KPub },
        { "@sub_type", 0, 0, 17 },
        { "Type", 0, 0, 17 },
        { "$Type", 0, 0, 17 },
        { "@size", 0, 0, 0 },
        { "@id", 0, 0, 9007199254740993.0 },
        { "@level", -2, 0, 3 },
        { "@bridge", 0, 1, 0 },
        { "@tunnel", 0, 0, 0 },
        { "@speed_limit", 50, 0, 0 },
        { "@one_way", 1, 1, 0 },
        { "@one_way_forward", 0, 1, 0 },
        { "@one_way_backward", 1, 0, 0 },
        { "@drive_on_left", 1, 0, 0 },
        { "@drive_on_right", 0, 1, 1 },
        { "@roundabout", 0, 1, 0 },
        { "@toll", 1, 0, 0 },
        { "@gradient", 3, 0, 0 },
        { "@private", 1, 0, 0 },
        { "@pedestrian_access", 0, 1, 1 },
        { "@cycle_access", 0, 1, 1 },
        { "@motor_vehicle_access", 0, 1, 1 },
        { "@emergency_vehicle_access", 1, 1, 1 },
        { "@other_access", 1, 0, 0 },
        { "@wrong_way", 1, 0, 0 },
        };
    for (const Case& c: cases)
        {
        const CMapObjectDictionary* dictionaries[] = { &route, &bridge, &pub };
        const double expected[] = { c.route, c.bridge, c.pub };
        // Every variable must be found and must be a number on all three dictionaries.
        for (int i = 0; i < 3; i++)
            {
            ExpressionValue value;
            EXPECT_TRUE(dictionaries[i]->Find(String(c.name), value, nullptr, 0)) << c.name;
            EXPECT_TRUE(value.IsNumber()) << c.name;
            EXPECT_EQ(value.Number(), expected[i]) << c.name << " on dictionary " << i;
            }
        }

    ExpressionValue value;
    // @layer gives the borrowed layer text without a copy, while @feature_type_name builds a new
    // string for the type, which the value then owns.
    ASSERT_TRUE(pub.Find(String("@layer"), value, nullptr, 0));
    EXPECT_TRUE(value.IsString() && value.Text() == layer);
    EXPECT_FALSE(value.OwnsText());
    ASSERT_TRUE(pub.Find(String("@feature_type_name"), value, nullptr, 0));
    EXPECT_TRUE(value.IsString() && value.Text() == String("pub"));
    EXPECT_TRUE(value.OwnsText());

    // Indexed look-ups: the four that compiled tests resolve.
    for (int index = 0; index < 4; index++)
        {
        ExpressionValue byIndex;
        EXPECT_TRUE(route.Find(index, byIndex, nullptr, 0));
        const char* names[] = { "@type", "@feature_type", "@sub_type", "@size" };
        ExpressionValue byName;
        route.Find(String(names[index]), byName, nullptr, 0);
        EXPECT_EQ(byIndex.Number(), byName.Number()) << index;
        }
    // Indexes past 3, and negative ones, are simply not found, with no exception.
    EXPECT_FALSE(route.Find(4, value, nullptr, 0));
    EXPECT_FALSE(route.Find(-1, value, nullptr, 0));

    // Unknown @-names fail; the empty name and absent attributes are simply not found.
    try
        {
        // An unknown @-name throws, where an unknown plain name only returns false.
        route.Find(String("@nothing"), value, nullptr, 0);
        ADD_FAILURE() << "an unknown @-variable was found";
        }
    catch (const Result& r)
        {
        EXPECT_EQ(uint32_t(r), KErrorExpressionVariableNotAllowed);
        }
    EXPECT_FALSE(route.Find(String(""), value, nullptr, 0));
    EXPECT_FALSE(route.Find(String("name"), value, nullptr, 0));
    }

// The object has the label "Main Street", a name list split by ';', an empty ref, a name:en and a
// key spelled "@type". The bare object has no attributes, so every case fails on it.
TEST(CMapObjectDictionary, Attributes)
    {
    CBasicMapObject object(Point(0, 0), RefCountedString("poi"), nullptr, 0, 9);
    object.SetStringAttributes(Attributes("Main Street|name=Rue A; Rue B;Rue C|ref=|name:en=Main|@type=attr"));
    CBasicMapObject bare(Point(0, 0), RefCountedString("poi"), nullptr, 0, 10);

    struct Case { const char* text; bool onObject; };
    const Case cases[] =
        {
        { "name", true },
        { "ref", false },
        { "missing", false },
        { "name[1][';'] = 'Rue B'", true },
        { "name[2][';'] = 'Rue C'", true },
        { "name[3][';']", false },
        { "name[-1][';']", false },
        { "name[0] = 'Rue A; Rue B;Rue C'", true },
        { "$ = 'Main Street'", true },
        { "$name:en = 'Main'", true },
        { "$@type = 'attr'", true },
        { "$", true },
        };
    for (const Case& c: cases)
        {
        const MapObjectTest test = Compile(c.text);
        EXPECT_TRUE(test.UsesAttributes()) << c.text;
        EXPECT_EQ(test.Matches(object, nullptr), c.onObject) << c.text;
        EXPECT_FALSE(test.Matches(bare, nullptr)) << c.text;
        }

    // The preferred label key is tried first for the empty name, the label after it.
    CMapObjectDictionary dictionary = DictionaryOf(object);
    const String english("name:en");
    const String missing("name:fr");
    // With a preferred key that exists, the empty name reads name:en. With one that is missing, it
    // falls back to the label.
    dictionary.preferredLabelKey = &english;
    EXPECT_TRUE(Compile("$ = 'Main'").Matches(dictionary));
    dictionary.preferredLabelKey = &missing;
    EXPECT_TRUE(Compile("$ = 'Main Street'").Matches(dictionary));

    // An attribute value carries its lenient numeric reading.
    CBasicMapObject numbered(Point(0, 0), RefCountedString("poi"), nullptr, 0, 11);
    // "12,500" reads as more than 12000, so the comma does not end the number at 12. "2" plus 1
    // equals 3.
    numbered.SetStringAttributes(Attributes("|height=12,500|lanes=2"));
    EXPECT_TRUE(Compile("height > 12000 and lanes + 1 = 3").Matches(numbered, nullptr));
    }

// Size is the extent of the geometry in metres. A rectangle passed to Matches limits it.
TEST(CMapObjectDictionary, SizeAreaAndLength)
    {
    const auto objects = ObjectsOfEveryType();
    const MapObject& point = *objects[0];
    const MapObject& road = *objects[1];   // 3 km by 4 km: a diagonal of 5 km
    const MapObjectTest large = Compile("@size > 1000");
    // A point has no extent, so its size stays under 1000 m even with a 100 km rectangle.
    EXPECT_FALSE(large.Matches(point, nullptr));
    const Rect wide(0, 0, 3200000, 0);
    EXPECT_FALSE(large.Matches(point, &wide));
    EXPECT_TRUE(large.Matches(road, nullptr));
    // The road's diagonal is 5000 m, between 4999 and 5001.
    EXPECT_FALSE(Compile("@size > 5001").Matches(road, nullptr));
    EXPECT_TRUE(Compile("@size > 4999").Matches(road, nullptr));
    // This rectangle is 320 units wide, 10 m at 32 units a metre. It limits the road's 5000 m to
    // exactly 10.
    const Rect small(0, 0, 320, 0);
    EXPECT_FALSE(large.Matches(road, &small));
    EXPECT_TRUE(Compile("@size = 10").Matches(road, &small));

    // A square of 1000 by 1000 projected metres at the equator, both ways round: a metre of
    // northing there is 0.9933 m on the ellipsoid.
    for (bool clockwise: { false, true })
        {
        CBasicMapObject square(RefCountedString("land"), MapObjectType::KPolygon, WebMercator(), 1, 0);
        Contour& c = square.AppendContour();
        c.SetClosed(true);
        const Point corners[] = { { 0, 0 }, { 32000, 0 }, { 32000, 32000 }, { 0, 32000 } };
        for (int i = 0; i < 4; i++)
            c.AppendPoint(OutlinePoint(clockwise ? corners[3 - i] : corners[i]));
        CMapObjectDictionary d = DictionaryOf(square);
        // The area is 1000 m × 993.3 m = 993300 m², and the perimeter is 2 × 1000 + 2 × 993.3 =
        // 3986.6 m.
        EXPECT_NEAR(d.Area(), 993300, 100) << clockwise;
        EXPECT_NEAR(d.Length(), 3986.6, 0.5) << clockwise;
        EXPECT_TRUE(Compile("@area > 900000 and @length < 4000").Matches(square, nullptr)) << clockwise;
        }

    // Without geometry, or without any projection, "@area" and "@length" cannot be had.
    CMapObjectDictionary parts;
    parts.type = MapObjectType::KPolygon;
    const MapObjectTest area = Compile("@area > 0");
    const MapObject& unprojected = *objects[4];
    for (const auto& attempt: { std::function<bool()>([&] { return area.Matches(parts); }),
                                std::function<bool()>([&] { return area.Matches(unprojected, nullptr); }),
                                std::function<bool()>([&] { return Compile("@length >= 0").Matches(parts); }) })
        {
        try
            {
            attempt();
            ADD_FAILURE() << "a measure without geometry or projection";
            }
        catch (const Result& r)
            {
            EXPECT_EQ(uint32_t(r), KErrorExpressionVariableNotAllowed);
            }
        }
    // A projection given to the dictionary serves an object that has none.
    CMapObjectDictionary withProjection = DictionaryOf(unprojected);
    const std::shared_ptr<Projection> mercator = WebMercator();
    // With a projection given, the object from objects[4] no longer throws. Having no contour, its
    // area is 0, so "@area > 0" is false.
    withProjection.projection = mercator.get();
    EXPECT_FALSE(area.Matches(withProjection));
    }

TEST(ObjectTest, SerialisedForm)
    {
    // Always true is written as the program "1", always false as "0".
    EXPECT_EQ(Written(Compile("", -3, 2)), (Bytes { 0x05, 0x02, 0x01, 0x01, 0x02 }));
    // A constant-false test is read back with style index 3 and nesting level 129, and writes the
    // same bytes again.
    const MapObjectTest alwaysFalse = ReadBack({ 0x06, 0x81, 0x01, 0x01, 0x00 });
    EXPECT_EQ(alwaysFalse.TestKind(), Kind::KAlwaysFalse);
    EXPECT_EQ(alwaysFalse.StyleIndex(), 3);
    EXPECT_EQ(alwaysFalse.NestingLevel(), 129);
    EXPECT_TRUE(alwaysFalse.Program().empty());
    EXPECT_EQ(Written(alwaysFalse), (Bytes { 0x06, 0x81, 0x01, 0x01, 0x00 }));
    const MapObjectTest alwaysTrue = ReadBack({ 0x00, 0x00, 0x01, 0x01, 0x02 });
    EXPECT_EQ(alwaysTrue.TestKind(), Kind::KAlwaysTrue);
    EXPECT_TRUE(alwaysTrue.Program().empty());
    // Levels travel as unsigned 32-bit values.
    EXPECT_EQ(ReadBack(Written(Compile("", 0, -1))).NestingLevel(), -1);

    const auto objects = ObjectsOfEveryType();
    // Style indexes start at -40 and rise by 7, and nesting levels run 40 above them, so negative,
    // zero and positive values are all written.
    int32_t styleIndex = -40;
    for (const char* text: KConditions)
        {
        SCOPED_TRACE(text);
        const MapObjectTest test = Compile(text, styleIndex, styleIndex + 40);
        const Bytes bytes = Written(test);
        const MapObjectTest back = ReadBack(bytes);
        // Writing what was read must give the same bytes, so the form has one encoding for each
        // test.
        EXPECT_EQ(Written(back), bytes);
        EXPECT_EQ(back.StyleIndex(), styleIndex);
        EXPECT_EQ(back.NestingLevel(), styleIndex + 40);
        EXPECT_EQ(back.UsesAttributes(), test.UsesAttributes());
        EXPECT_EQ(back.UsesAreaOrLength(), test.UsesAreaOrLength());
        EXPECT_EQ(ValuesOf(back), ValuesOf(test));
        // A compiled constant 0 comes back as always false, which gives the same result.
        EXPECT_EQ(back.TestKind(), std::string(text) == "0" ? Kind::KAlwaysFalse : test.TestKind());
        EXPECT_EQ(back.Value(), test.Value());
        EXPECT_TRUE(test.TestKind() == Kind::KGeneral || back.Variable() == test.Variable());
        for (const auto& object: objects)
            EXPECT_EQ(back.Matches(*object, nullptr), test.Matches(*object, nullptr));
        styleIndex += 7;
        }
    }

TEST(ObjectTest, ConstantTestsAndRenumbering)
    {
    MapObjectTest always;
    // A default-built test is always true. AlwaysFalse gives the other constant, with nesting
    // level 0.
    MapObjectTest never = MapObjectTest::AlwaysFalse();
    EXPECT_EQ(always.TestKind(), Kind::KAlwaysTrue);
    EXPECT_EQ(never.TestKind(), Kind::KAlwaysFalse);
    // Setting the style index changes what is written but not the verdict.
    never.SetStyleIndex(7);
    EXPECT_EQ(never.StyleIndex(), 7);
    EXPECT_EQ(never.NestingLevel(), 0);
    EXPECT_EQ(Written(never), (Bytes { 0x0E, 0x00, 0x01, 0x00 }));
    for (const auto& object: ObjectsOfEveryType())
        {
        EXPECT_TRUE(always.Matches(*object, nullptr));
        EXPECT_FALSE(never.Matches(*object, nullptr));
        }
    }

TEST(ObjectTest, ReadingRefusesDamage)
    {
    struct Case { const char* what; Bytes bytes; uint32_t code; };
    const Case cases[] =
        {
        { "nothing", { }, KErrorEndOfData },
        { "ends before the program", { 0x00, 0x00 }, KErrorEndOfData },
        { "style index beyond 32 bits", { 0x80, 0x80, 0x80, 0x80, 0x20, 0x00, 0x01, 0x00 }, KErrorCorrupt },
        { "empty program", { 0x00, 0x00, 0x00 }, KErrorCorrupt },
        { "operation count beyond the data", { 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00 }, KErrorCorrupt },
        // 1, then an or-jump of distance 5 in a program of two operations.
        { "jump beyond the program", { 0x00, 0x00, 0x02, 0x01, 0x02, 0x99, 0x02, 0x0A }, KErrorCorrupt },
        // Two values left.
        { "program that leaves two values", { 0x00, 0x00, 0x02, 0x01, 0x02, 0x01, 0x02 }, KErrorCorrupt },
        };
    for (const Case& c: cases)
        EXPECT_EQ(ReadFailure(c.bytes), c.code) << c.what;

    // An operation of a type from a newer writer is no damage: "@type = 1" with type 60 inside.
    const MapObjectTest newer = ReadBack({ 0x00, 0x00, 0x04, 0x15, 0x01, 0x05, '@', 't', 'y', 'p', 'e', 0xE0, 0x03,
                                           0x01, 0x02, 0x80, 0x01 });
    EXPECT_EQ(newer.TestKind(), Kind::KGeneral);
    const auto objects = ObjectsOfEveryType();
    for (const auto& object: objects)
        EXPECT_EQ(newer.Matches(*object, nullptr), object->Type() == MapObjectType::KLine);

    // Found by fuzzing: a look-up whose operand came as a tiny negative double matched by name
    // and, once written as the integer 0, by index 0, the type. It is read as it is written.
    const Bytes tiny = { 0x30, 0x01, 0x01, 0x12, 0xA9, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02 };
    const MapObjectTest read = ReadBack(tiny);
    // Writing a read program and reading it again must not change any verdict.
    const MapObjectTest again = ReadBack(Written(read));
    for (const auto& object: objects)
        EXPECT_EQ(again.Matches(*object, nullptr), read.Matches(*object, nullptr));
    }

TEST(ObjectTest, CopiesAndMovesKeepEverything)
    {
    // The first test is general and keeps six set values inside its program. The second is a fast
    // in-set test with six values, more than the four kept inline.
    const MapObjectTest original = Compile("@type in {0, 1, 2, 3, 4, 5} or name = 'x'", 4, 1);
    const MapObjectTest fast = Compile("@feature_type in {1, 2, 3, 4, 5, 6}", 5, 2);
    MapObjectTest copy(original);
    EXPECT_EQ(copy.Program().size(), original.Program().size());
    EXPECT_TRUE(copy.UsesAttributes());
    // Copies share the program's strings.
    const ExpressionOp& last = original.Program()[original.Program().size() - 2];
    ASSERT_EQ(last.Type(), ExpressionOpType::KString);
    EXPECT_EQ(copy.Program()[original.Program().size() - 2].String().Data(), last.String().Data());

    // Assigning a fast test over a general one replaces kind, values, style index and flags. No
    // program flags remain.
    copy = fast;
    EXPECT_EQ(copy.TestKind(), Kind::KInSet);
    EXPECT_EQ(ValuesOf(copy), (std::vector<unsigned> { 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(copy.StyleIndex(), 5);
    EXPECT_FALSE(copy.UsesAttributes());

    MapObjectTest moved(std::move(copy));
    EXPECT_EQ(ValuesOf(moved), (std::vector<unsigned> { 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ(moved.Variable(), Variable::KFeatureType);
    // Move-assigning a general test over a fast one clears the fast values.
    moved = MapObjectTest(original);
    EXPECT_EQ(moved.TestKind(), Kind::KGeneral);
    EXPECT_TRUE(ValuesOf(moved).empty());
    EXPECT_EQ(moved.NestingLevel(), 1);
    }

TEST(ObjectTest, CompilesOnSeveralThreadsAtOnce)
    {
    // The first compile makes the sample object; several threads race to it here.
    std::vector<std::thread> threads;
    // Each slot holds the sum of 20 kinds. An odd thread expects 40, so KInSet counts as 2, and an
    // even thread expects 0, the value of KGeneral.
    std::vector<int> kinds(8, -1);
    for (int t = 0; t < 8; t++)
        threads.emplace_back([t, &kinds]
            {
            int kind = 0;
            for (int i = 0; i < 20; i++)
                kind += int(Compile(t % 2 ? "@type in {1, 2}" : "@area > 5 and @size < 3").TestKind());
            kinds[size_t(t)] = kind;
            });
    for (std::thread& thread: threads)
        thread.join();
    for (int t = 0; t < 8; t++)
        EXPECT_EQ(kinds[size_t(t)], t % 2 ? 40 : 0);
    }
