// Rule scripts from fuzzed bytes. The first byte chooses the mode and the rest is the script.
//
// Even modes run the script twice on one interpreter with small limits, a bound global and a
// map: it must end or fail with a script error, never with anything else, and the interpreter
// must still run a plain script afterwards, so a failure leaves no broken state behind.
//
// Odd modes run it as a script rule of an import-rule array, with the whole script API, on an
// object with a few tags, twice (globals and functions stay between objects): the run must end
// or fail with KErrorCorrupt, and whatever it commits must be a well-formed output.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/result.h"
#include "core/string.h"
#include "import/import_rules.h"
#include "import/script/script_interpreter.h"
#include "import/script_rules.h"
#include "mapdata/map_object.h"

using namespace HalvorineCore;

namespace {

void Check(bool aCondition)
    {
    if (!aCondition)
        __builtin_trap();
    }

class FuzzScriptInput: public ImportRules::CObjectInput
    {
    public:
    double Size() const override { return 3; }
    };

void RunInInterpreter(const std::string& aScript)
    {
    Script::TLimits limits;
    limits.maxSteps = 20000;
    limits.maxBytes = 1 << 20;
    limits.maxGlobalBytes = 1 << 16;
    Script::CInterpreter interpreter(limits);
    Script::TValue result;
    Script::TValue map = Script::TValue::NewMap();
    interpreter.AddGlobalReference("result", result);
    interpreter.AddGlobalReference("m", map);
    interpreter.AddConstant("K", Script::TValue::Integer(Script::TKind::KInt, 7));
    for (int run = 0; run < 2; run++)
        {
        try
            {
            interpreter.Evaluate(aScript);
            }
        catch (const Script::TScriptError& error)
            {
            Check(!error.reason.empty() && error.line >= 1 && error.column >= 1);
            }
        }
    Script::TValue after;
    interpreter.AddGlobalReference("after", after);
    interpreter.Evaluate("after = 1 + 1");
    Check(after.Kind() == Script::TKind::KInt && after.ToInt64() == 2);
    }

void RunAsRule(const std::string& aScript)
    {
    ImportRules::CRuleArrayForFile ruleArray;
    auto rule = std::make_unique<ImportRules::CScriptRule>();
    rule->script = "{" + aScript + "}";
    ruleArray.rules.push_back(std::move(rule));
    FuzzScriptInput input;
    input.SetFileName(String("fuzz.osm"));
    input.SetTag(String("highway"), String("primary"));
    input.SetTag(String("name"), String("Main Street"));
    input.SetTag(String("lanes"), String("2, 3"));
    for (int run = 0; run < 2; run++)
        {
        ImportRules::TObjectOutputs outputs;
        try
            {
            input.ApplyRuleArray(ruleArray, outputs, MapObjectType(run - 1));
            }
        catch (const Result& result)
            {
            // A script's own failure is corrupt data; a lookup the script asks for (a tag with an
            // unknown "@" name, a join with a bad key) fails with its own code, which passes through.
            Check(uint32_t(result) == KErrorCorrupt || uint32_t(result) == KErrorExpressionVariableNotAllowed);
            continue;
            }
        for (const auto& output: outputs)
            Check(output->type >= 0 && output->type <= 2);
        }
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
    {
    if (aSize < 1 || aSize > 4096)
        return 0;
    const std::string script(reinterpret_cast<const char*>(aData) + 1, aSize - 1);
    if (aData[0] & 1)
        RunAsRule(script);
    else
        RunInInterpreter(script);
    return 0;
    }
