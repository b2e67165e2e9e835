// Reads arbitrary bytes as an import-rules document and runs what was read over a few tagged
// objects. A document either reads or fails with an XML code (end of data when empty); tables named by "dbf" elements are
// looked for in a folder that does not exist, so none is opened. A run either commits objects of
// a known type or fails with one of the failures rules may meet: an unknown "@" name, a division
// by zero, a program that cannot run, or a script rule.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/result.h"
#include "core/stream.h"
#include "import/import_rules.h"
#include "mapdata/map_object.h"
#include "support/wire_format_fuzz.h"

using namespace HalvorineCore;
using namespace HalvorineCore::ImportRules;
using HalvorineTest::Check;

namespace {

class TFuzzInput: public CObjectInput
    {
    public:
    double Size() const override { return 12.5; }
    };

void RunOver(const CRuleArrayForFile& aRules, const TFuzzInput& aInput, MapObjectType aType)
    {
    TObjectOutputs outputs;
    try
        {
        aInput.ApplyRuleArray(aRules, outputs, aType);
        }
    catch (const Result& r)
        {
        const uint32_t code = r;
        Check(code == KErrorExpressionVariableNotAllowed || code == KErrorDivideByZero || code == KErrorCorrupt);
        return;
        }
    for (const auto& output: outputs)
        Check(output && output->type >= 0 && output->type <= 2);
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
    {
    CRuleSet set;
    set.fileName = String("/nonexistent-halvorine-rules/rules.xml");
    MemoryInputStream stream(aData, int64_t(aSize));
    const uint32_t result = ReadFromXml(set, stream, nullptr);
    // An empty stream fails to give its first chunk: end of data.
    Check(result == KErrorNone || result == KErrorEndOfData || (result >= KFirstXmlResult && result <= KLastXmlResult));

    TFuzzInput road;
    road.SetTag(String("highway"), String("primary"));
    road.SetTag(String("name"), String("Main Street"));
    road.SetTag(String("maxspeed"), String("30 mph"));
    road.SetTag(String("ref"), String("A1, B2 ,C3"));
    road.SetOsmKind(KOsmWay);
    TFuzzInput place;
    place.SetFileName(String("places.osm"));
    place.SetTag(String("place"), String("city"));
    place.SetTag(String("population"), 12345ull);
    for (const auto& rule: set.fileTypeRules)
        {
        RunOver(rule->ruleArray, road, MapObjectType(-1));
        RunOver(rule->ruleArray, place, MapObjectType::KPoint);
        }
    for (const auto& rule: set.fileRules)
        RunOver(rule->ruleArray, road, MapObjectType::KLine);
    return 0;
    }
