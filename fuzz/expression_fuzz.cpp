// Expressions from fuzzed bytes. The first byte chooses the mode and the rest is the input.
//
// Even modes take the input as expression text (UTF-8). It is evaluated directly, compiled,
// and the program is run, written and read back. Compiled programs must be accepted by the
// reader and must never fail with KErrorCorrupt when run; where the two forms agree by design (no "or",
// "and" or ">>" in the text) the direct and compiled values must be equal.
//
// Odd modes read the input as a serialised program, from a memory stream and from a stream of
// unknown length. A program that is read must be valid, run with no failure but those of its
// values (10 for a count or a jump that does not fit, 34, 75) and no fault, and write the same
// bytes each time it is read back.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "core/string.h"
#include "mapdata/expression.h"
#include "mapdata/expression_value.h"
#include "mapdata/rpn_expression.h"
#include "support/result_of.h"
#include "support/unknown_length_stream.h"
#include "support/written.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

void Check(bool aCondition)
    {
    if (!aCondition)
        __builtin_trap();
    }

/**
Answers every name deterministically: '@type' is 3 and other '@' names throw KErrorExpressionVariableNotAllowed; otherwise the
name's length decides between a number, a string of the name, nothing, and the arguments'
texts joined. Index i below 4 gives 10 i.
*/
class FuzzDictionary: public MVariableDictionary
    {
    public:
    bool Find(const MString& aName, ExpressionValue& aValue, const ExpressionValue* aArgs, unsigned aArgCount) const override
        {
        const unsigned length = aName.Length();
        if (length == 0)
            return false;
        if (aName[0] == '@')
            {
            if (!(aName == "@type"))
                throw Result(KErrorExpressionVariableNotAllowed);
            aValue = ExpressionValue(3.0);
            return true;
            }
        switch (length % 4)
            {
            case 0:
                aValue = ExpressionValue(double(length) - 5);
                return true;
            case 1:
                aValue = ExpressionValue(String(aName), KNumberNotGiven);
                return true;
            case 2:
                return false;
            default:
                {
                String joined;
                for (unsigned i = 0; i < aArgCount; i++)
                    joined.Append(aArgs[i].ToString().Text());
                aValue = ExpressionValue(joined, KNumberNotGiven);
                return true;
                }
            }
        }
    bool Find(int aIndex, ExpressionValue& aValue, const ExpressionValue*, unsigned) const override
        {
        if (aIndex < 0 || aIndex > 3)
            return false;
        aValue = ExpressionValue(10.0 * aIndex);
        return true;
        }
    };

bool SameNumber(double aA, double aB)
    {
    return (std::isnan(aA) && std::isnan(aB)) || std::bit_cast<uint64_t>(aA) == std::bit_cast<uint64_t>(aB);
    }

/**
Runs a program that the reader or the compiler accepted. A compiled one must not fail with KErrorCorrupt; a
read one may, where its values do not fit what it does.
*/
void RunValid(const RpnExpression& aProgram, bool aCompiled)
    {
    const FuzzDictionary dictionary;
    ExpressionEvaluator evaluator(&dictionary);
    String text;
    const uint32_t code = ResultOf([&] { evaluator.EvaluateString(aProgram, text); });
    Check(code == KErrorNone || code == KErrorDivideByZero || code == KErrorExpressionVariableNotAllowed || (code == KErrorCorrupt && !aCompiled));
    TextBuffer<16> small;
    Check(ResultOf([&] { evaluator.EvaluateString(aProgram, small); }) == code);
    const uint32_t logical = ResultOf([&] { evaluator.EvaluateLogical(aProgram); });
    Check(aProgram.empty() ? logical == 10 : logical == code);
    }

void FuzzText(const uint8_t* aData, size_t aSize)
    {
    const std::string utf8(reinterpret_cast<const char*>(aData), aSize);
    const String text(utf8);
    const FuzzDictionary dictionary;
    ExpressionEvaluator evaluator(&dictionary);

    double directNumber = 0;
    String directText;
    bool directFlag = false;
    const uint32_t direct = ResultOf([&] { evaluator.Evaluate(text, &directNumber, &directText, &directFlag); });
    Check(direct == 0 || direct == 10 || direct == 34 || direct == 75);

    RpnExpression program;
    const uint32_t compiled = ResultOf([&] { evaluator.Compile(text, program); });
    // Compiling reads the same text and looks up the same names, but a division by zero gives 0.
    Check(direct == 34 ? compiled != 34 : compiled == direct);

    const uint32_t logical = ResultOf([&] { evaluator.EvaluateLogical(text); });
    Check(logical == 0 || logical == 10 || logical == 34 || logical == 75);
    unsigned length = 0;
    const uint32_t bracketed = ResultOf([&]
        {
        evaluator.EvaluateBracketedExpression(text, nullptr, nullptr, nullptr, &length, [](const MString&) { });
        });
    Check(bracketed == 0 || bracketed == 10 || bracketed == 75);
    Check(bracketed != 0 || length <= text.Length());

    if (compiled)
        return;
    Check(program.IsValid());
    const std::vector<uint8_t> bytes = Written(program);
    MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
    RpnExpression read;
    Check(ResultOf([&] { read.Read(in); }) == KErrorNone);
    Check(Written(read) == bytes);
    RunValid(program, true);

    double number = 0;
    String compiledText;
    bool flag = false;
    const uint32_t run = ResultOf([&] { evaluator.Evaluate(program, &number, &compiledText, &flag); });
    Check(run == 0 || run == 34 || run == 75);
    // The text as decoded: invalid UTF-8 may have become any of these.
    const std::string decoded = text.CreateUtf8String();
    for (const char* differs: { "or", "and", "||", "&&", ">>" })
        if (decoded.find(differs) != std::string::npos)
            return;
    // Without jumps the program runs every operand as the direct evaluation read it.
    Check((direct == 34) == (run == 34));
    if (direct || run)
        return;
    Check(SameNumber(directNumber, std::isnan(number) ? KNumberNotGiven : number));
    Check(directFlag == flag);
    Check(directText.Length() == 0 || directText == compiledText);
    }

void FuzzProgram(const uint8_t* aData, size_t aSize)
    {
    // The data in an allocation of its own size, so that an overrun of the memory stream shows.
    const std::vector<uint8_t> data(aData, aData + aSize);
    MemoryInputStream memory(data.data(), int64_t(data.size()));
    RpnExpression program;
    const uint32_t code = ResultOf([&] { program.Read(memory); });
    Check(code == KErrorNone || code == KErrorEndOfData || code == KErrorCorrupt || code == KErrorOverflow);

    UnknownLengthStream open(data.data(), data.size(), 5);
    RpnExpression other;
    const uint32_t openCode = ResultOf([&] { other.Read(open); });
    Check(openCode == KErrorNone || openCode == KErrorEndOfData || openCode == KErrorCorrupt || openCode == KErrorOverflow);
    Check((code == KErrorNone) == (openCode == KErrorNone));
    if (code)
        {
        Check(program.empty() && other.empty());
        return;
        }

    Check(program.IsValid());
    const std::vector<uint8_t> bytes = Written(program);
    Check(Written(other) == bytes);
    MemoryInputStream again(bytes.data(), int64_t(bytes.size()));
    RpnExpression reread;
    Check(ResultOf([&] { reread.Read(again); }) == KErrorNone);
    Check(Written(reread) == bytes);
    RunValid(program, false);
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aInput, size_t aSize)
    {
    if (aSize < 1 || aSize > 4096)
        return 0;
    if (aInput[0] & 1)
        FuzzProgram(aInput + 1, aSize - 1);
    else
        FuzzText(aInput + 1, aSize - 1);
    return 0;
    }
