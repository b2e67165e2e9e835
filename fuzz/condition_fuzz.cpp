// Reads fuzzed bytes as a serialised map-object test and as a serialised condition, from a memory
// stream and from a stream that cannot tell its length and hands out small chunks; with the mode
// bit set, compiles them as the text of a test instead. The only failures allowed are those of
// damaged data (or of bad text). Whatever is accepted must match objects without faults, give the
// same answers by its fast kinds as by its program, and survive being written and read again
// unchanged.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "core/string.h"
#include "geometry/path.h"
#include "geometry/projection.h"
#include "mapdata/expression.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_data_condition.h"
#include "mapdata/map_object.h"
#include "mapdata/object_condition.h"
#include "support/result_of.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

/** Damaged data: end of data, corrupt, overlong string. */
bool IsDataFailure(uint32_t code)
    {
    return code == KErrorEndOfData || code == KErrorCorrupt || code == KErrorOverflow;
    }

/**
A count beyond the data fails with KErrorCorrupt where the length is known, before anything is read for it;
elsewhere the items are read until one of them fails.
*/
void CheckAgreement(uint32_t memoryCode, uint32_t chunkCode)
    {
    Check(memoryCode == KErrorNone || IsDataFailure(memoryCode));
    Check(chunkCode == KErrorNone || IsDataFailure(chunkCode));
    Check(memoryCode == chunkCode || (memoryCode == KErrorCorrupt && chunkCode != KErrorNone));
    }

/** Objects of every type, with and without attributes, geometry and projection. */
const std::vector<std::unique_ptr<MapObject>>& Samples()
    {
    static const std::vector<std::unique_ptr<MapObject>> samples = []
        {
        std::vector<std::unique_ptr<MapObject>> objects;
        const auto mercator = std::make_shared<Projection>(String(KWebMercatorProj4Text));
        auto pub = std::make_unique<CBasicMapObject>(Point(100, 200), RefCountedString("poi"), mercator, 0, 1);
        pub->SetFeatureInfo(FeatureInfo(LetterFeatureType("pub"), 3));
        pub->SetStringAttributes(String("The Anchor"));
        pub->SetStringAttribute(String("name"), String("The Anchor;Inn"));
        objects.push_back(std::move(pub));
        auto road = std::make_unique<CBasicMapObject>(RefCountedString("road"), MapObjectType::KLine, mercator, 2, 0);
        Contour& c = road->AppendContour();
        c.AppendPoint(OutlinePoint(0, 0));
        c.AppendPoint(OutlinePoint(96000, 128000));
        road->SetFeatureInfo(FeatureInfo::FromWord(0xB8195843));
        objects.push_back(std::move(road));
        auto park = std::make_unique<CBasicMapObject>(RefCountedString("land"), MapObjectType::KPolygon, nullptr, 3, 0);
        Contour& p = park->AppendContour();
        p.SetClosed(true);
        p.AppendPoint(OutlinePoint(0, 0));
        p.AppendPoint(OutlinePoint(3200, 0));
        p.AppendPoint(OutlinePoint(0, 3200));
        park->SetFeatureInfo(FeatureInfo(LetterFeatureType("pak"), 2000));
        park->SetStringAttribute(String("ref"), String("12,500"));
        objects.push_back(std::move(park));
        objects.push_back(NewArrayMapObject(RefCountedString("dem"), mercator, 4, UserData()));
        return objects;
        }();
    return samples;
    }

/** Run-time failures of a test: a program that cannot run, a division by zero, a measure that cannot be had. */
bool IsMatchFailure(uint32_t code)
    {
    return code == KErrorCorrupt || code == KErrorDivideByZero || code == KErrorExpressionVariableNotAllowed;
    }

/** The answers of a test for every sample, failures as codes above 1; fast kinds checked against their program. */
std::vector<uint32_t> Answers(const MapObjectTest& test)
    {
    std::vector<uint32_t> answers;
    for (const auto& object: Samples())
        {
        bool matched = false;
        const uint32_t code = ResultOf([&] { matched = test.Matches(*object, nullptr); });
        Check(code == KErrorNone || IsMatchFailure(code));
        answers.push_back(code ? code : uint32_t(matched));
        if (test.TestKind() == MapObjectTest::Kind::KGeneral || test.Program().empty())
            continue;
        CMapObjectDictionary dictionary;
        dictionary.id = object->Id();
        dictionary.type = object->Type();
        dictionary.layer = Text(*object->LayerName());
        dictionary.featureInfo = object->FeatureInfo();
        dictionary.attributes = object->StringAttributes();
        dictionary.path = object.get();
        ExpressionEvaluator evaluator(&dictionary);
        bool ran = false;
        const uint32_t runCode = ResultOf([&] { ran = evaluator.EvaluateLogical(test.Program()); });
        Check(runCode == KErrorNone && ran == matched && code == KErrorNone);
        }
    return answers;
    }

std::vector<uint8_t> Written(const MapObjectTest& test)
    {
    MemoryOutputStream out;
    test.Write(out);
    return out.Data();
    }

void CheckRoundTrip(const MapObjectTest& test)
    {
    const std::vector<uint8_t> bytes = Written(test);
    MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
    const MapObjectTest back(in);
    Check(in.Position() == int64_t(bytes.size()));
    Check(Written(back) == bytes);
    Check(back.StyleIndex() == test.StyleIndex() && back.NestingLevel() == test.NestingLevel());
    Check(back.UsesAttributes() == test.UsesAttributes() && back.UsesAreaOrLength() == test.UsesAreaOrLength());
    Check(Answers(back) == Answers(test));
    }

void FuzzTest(const uint8_t* data, size_t size, unsigned chunk)
    {
    std::unique_ptr<MapObjectTest> fromMemory;
    MemoryInputStream memory(data, int64_t(size));
    const uint32_t memoryCode = ResultOf([&] { fromMemory = std::make_unique<MapObjectTest>(memory); });
    std::unique_ptr<MapObjectTest> fromChunks;
    UnknownLengthStream chunked(data, size, chunk);
    const uint32_t chunkCode = ResultOf([&] { fromChunks = std::make_unique<MapObjectTest>(chunked); });
    CheckAgreement(memoryCode, chunkCode);
    if (memoryCode)
        return;
    Check(memory.Position() == chunked.Position());
    Check(Written(*fromMemory) == Written(*fromChunks));
    CheckRoundTrip(*fromMemory);
    }

void FuzzCondition(const uint8_t* data, size_t size, unsigned chunk)
    {
    std::unique_ptr<MapDataCondition> fromMemory;
    MemoryInputStream memory(data, int64_t(size));
    const uint32_t memoryCode = ResultOf([&] { fromMemory = std::make_unique<MapDataCondition>(memory); });
    std::unique_ptr<MapDataCondition> fromChunks;
    UnknownLengthStream chunked(data, size, chunk);
    const uint32_t chunkCode = ResultOf([&] { fromChunks = std::make_unique<MapDataCondition>(chunked); });
    CheckAgreement(memoryCode, chunkCode);
    if (memoryCode)
        return;
    Check(memory.Position() == chunked.Position());

    MemoryOutputStream out;
    fromMemory->Write(out);
    MemoryOutputStream outChunks;
    fromChunks->Write(outChunks);
    Check(out.Data() == outChunks.Data());
    MemoryInputStream again(out.Data().data(), int64_t(out.Data().size()));
    const MapDataCondition back(again);
    Check(again.Position() == int64_t(out.Data().size()));
    MemoryOutputStream twice;
    back.Write(twice);
    Check(twice.Data() == out.Data());
    Check(back.UsesAttributes() == fromMemory->UsesAttributes() && back.UsesAreaOrLength() == fromMemory->UsesAreaOrLength());
    Check(back.AllTestsFail() == fromMemory->AllTestsFail());

    for (const auto& object: Samples())
        {
        int index = -1;
        const uint32_t code = ResultOf([&] { index = fromMemory->MatchedStyleIndex(*object, nullptr, nullptr); });
        Check(code == KErrorNone || IsMatchFailure(code));
        int backIndex = -1;
        const uint32_t backCode = ResultOf([&] { backIndex = back.MatchedStyleIndex(*object, nullptr, nullptr); });
        Check(backCode == code && backIndex == index);
        if (code)
            continue;
        Check(index == -1 || !fromMemory->AllTestsFail());
        // The style index is that of one of the tests.
        Check(index == -1 || std::any_of(fromMemory->Tests().begin(), fromMemory->Tests().end(),
                                         [index](const MapObjectTest& t) { return t.StyleIndex() == index; }));
        // By parts, without geometry: the same answer unless a measure is needed.
        const Rect bounds = object->CBox();
        int partsIndex = -1;
        const uint32_t partsCode = ResultOf([&]
            {
            partsIndex = fromMemory->MatchedStyleIndex(object->Id(), object->Type(), *object->LayerName(), object->FeatureInfo(),
                                                       object->StringAttributes(), bounds);
            });
        Check(partsCode == KErrorNone || IsMatchFailure(partsCode));
        Check(partsCode != KErrorNone || partsIndex == index || fromMemory->UsesAreaOrLength());
        }
    }

void FuzzText(const uint8_t* data, size_t size)
    {
    const String text(reinterpret_cast<const char*>(data), unsigned(size));
    std::unique_ptr<MapObjectTest> test;
    const uint32_t code = ResultOf([&] { test = std::make_unique<MapObjectTest>(text, -5, 3, LiteralUnitFunction()); });
    // Bad text, a misspelt @-variable, or a division by zero while the sample is evaluated.
    Check(code == KErrorNone || code == KErrorCorrupt || code == KErrorDivideByZero || code == KErrorExpressionVariableNotAllowed);
    if (code)
        return;
    Answers(*test);
    CheckRoundTrip(*test);
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    if (size < 1 || size > 65536)
        return 0;
    const unsigned chunk = 1 + (input[0] & 7);
    const bool asText = input[0] & 8;
    // The data in an allocation of its own size, so that an overrun shows.
    const std::vector<uint8_t> bytes(input + 1, input + size);
    if (asText)
        {
        FuzzText(bytes.data(), bytes.size());
        return 0;
        }
    FuzzTest(bytes.data(), bytes.size(), chunk);
    FuzzCondition(bytes.data(), bytes.size(), chunk);
    return 0;
    }
