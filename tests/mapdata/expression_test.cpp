/*
 * Tests the expression evaluator by running each text two ways: by evaluating it directly, and by
 * compiling it to an RpnExpression and running that program. Both run against a TestDictionary
 * that supplies variables and the functions sum and join, and that records every look-up. Direct,
 * Compiled and RunProgram gather the number, text and flag outputs into an Outcome so the two
 * paths can be compared case by case. CompileListing compiles with no dictionary and prints the
 * program. Other tests cover errors, exact listings, word splitting, bracketed expressions, unit
 * suffixes, the nesting limit and the single NaN value.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "core/string.h"
#include "mapdata/expression.h"
#include "mapdata/expression_value.h"
#include "mapdata/feature_info.h"
#include "mapdata/rpn_expression.h"
#include "program_listing.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using HalvorineTest::ResultOf;
using HalvorineTest::Listing;

namespace {

// Marks table cases whose number is expected to be NaN; the checks below turn it into
// KNumberNotGiven for a direct evaluation and into std::isnan for a compiled run.
const double KNaN = std::numeric_limits<double>::quiet_NaN();
// Short names for the expected value type in the case tables; the type decides the expected flag
// and which text a compiled run must give.
constexpr auto N = ExpressionValueType::KNumber;
constexpr auto S = ExpressionValueType::KString;
constexpr auto None = ExpressionValueType::KNone;

// Builds a string value whose number is KNumberNotGiven rather than a reading of the text, so a
// dictionary string such as n12 enters with no number of its own.
ExpressionValue Str(const char* aText)
    {
    return ExpressionValue(String(aText), KNumberNotGiven);
    }

/**
Variables x = 5, s = "hello", n12 = "12", a = "x", b = 1, empty = ""; the functions sum (of the
numbers of its arguments) and join (their texts joined by '|'); index 0 gives 42. Any other name
is unknown, except that an unknown name beginning with '@' throws KErrorExpressionVariableNotAllowed.
*/
class TestDictionary: public MVariableDictionary
    {
    public:
    // Find tries the names sum and join before this table, so entries under those two names would
    // never be returned.
    TestDictionary()
        {
        m_values.emplace("x", ExpressionValue(5.0));
        m_values.emplace("s", Str("hello"));
        m_values.emplace("n12", Str("12"));
        m_values.emplace("a", Str("x"));
        m_values.emplace("b", ExpressionValue(1.0));
        m_values.emplace("empty", Str(""));
        }

    // Appends "name/argcount" to m_calls before answering, so the Tokens test can check the order
    // and arity of look-ups. sum adds Number() of each argument and gives 0 with none; join puts
    // '|' between the argument texts. Returning false means the name is unknown. A name starting
    // with '@' throws instead, which must surface unchanged from Evaluate, Compile or a compiled
    // run.
    bool Find(const MString& aName, ExpressionValue& aValue, const ExpressionValue* aArgs, unsigned aArgCount) const override
        {
        const std::string name = aName.CreateUtf8String();
        m_calls.push_back(name + "/" + std::to_string(aArgCount));
        if (name == "sum")
            {
            double sum = 0;
            for (unsigned i = 0; i < aArgCount; i++)
                sum += aArgs[i].Number();
            aValue = ExpressionValue(sum);
            return true;
            }
        if (name == "join")
            {
            String joined;
            for (unsigned i = 0; i < aArgCount; i++)
                {
                // The separator goes before every argument but the first: 'a', 5 and 2 give
                // "a|5|2".
                if (i)
                    joined.Append(u"|", 1);
                joined.Append(aArgs[i].ToString().Text());
                }
            aValue = ExpressionValue(joined, KNumberNotGiven);
            return true;
            }
        const auto p = m_values.find(name);
        if (p != m_values.end())
            {
            aValue = p->second;
            return true;
            }
        // Reached only after the table misses. The empty-name guard matters because the empty
        // expression looks up an empty name and must simply be unknown.
        if (!name.empty() && name[0] == '@')
            throw Result(KErrorExpressionVariableNotAllowed);
        return false;
        }

    // Look-up by index: only index 0 is known, giving 42; any other index is unknown.
    bool Find(int aIndex, ExpressionValue& aValue, const ExpressionValue*, unsigned) const override
        {
        if (aIndex != 0)
            return false;
        aValue = ExpressionValue(42.0);
        return true;
        }

    // Mutable because Find is const and is reached through a const dictionary; public so tests can
    // read the recorded calls directly.
    mutable std::vector<std::string> m_calls;

    private:
    std::map<std::string, ExpressionValue> m_values;
    };

// The three outputs of one evaluation; the evaluator overwrites the defaults.
struct Outcome
    {
    double number = 0;
    std::string text;
    bool flag = false;
    };

// Evaluates the source text without compiling it. The text output is converted to UTF-8 so it can
// be compared with the narrow literals in the tables.
Outcome Direct(const ExpressionEvaluator& aEvaluator, const char* aText)
    {
    Outcome outcome;
    String text;
    aEvaluator.Evaluate(String(aText), &outcome.number, &text, &outcome.flag);
    outcome.text = text.CreateUtf8String();
    return outcome;
    }

// Runs an already compiled program. Unlike Direct, this takes a non-const evaluator because the
// program form of Evaluate is called on it.
Outcome RunProgram(ExpressionEvaluator& aEvaluator, const RpnExpression& aProgram)
    {
    Outcome outcome;
    String text;
    aEvaluator.Evaluate(aProgram, &outcome.number, &text, &outcome.flag);
    outcome.text = text.CreateUtf8String();
    return outcome;
    }

// Compile and run in one step. A compile error throws out of this helper before anything runs.
Outcome Compiled(ExpressionEvaluator& aEvaluator, const char* aText)
    {
    RpnExpression program;
    aEvaluator.Compile(String(aText), program);
    return RunProgram(aEvaluator, program);
    }

// Compiling with a null dictionary resolves no name at compile time, so the listing depends only
// on the text.
std::string CompileListing(const char* aText)
    {
    const ExpressionEvaluator evaluator(nullptr);
    RpnExpression program;
    evaluator.Compile(String(aText), program);
    return Listing(program);
    }

/** Reads "<number>m" and "<number>cm" as metres. */
double MetreUnits(const MString& aText, unsigned& aCount)
    {
    // The first aCount characters are read as the number and the rest as the unit. When the unit
    // is known, aCount is set to the whole length to say everything was consumed; otherwise it
    // stays short. Example: "250cm" with aCount 3 reads 250, unit "cm", scale 0.01, and returns
    // 2.5 with aCount 5.
    const double number = Text(aText.Data(), aCount).ToDouble();
    const Text unit = aText.Substring(aCount, aText.Length() - aCount);
    const double scale = unit == "m" ? 1 : unit == "cm" ? 0.01 : 0;
    if (scale != 0)
        aCount = aText.Length();
    return number * scale;
    }

/** aOpen aLevels - 1 times, "1", then aClose as often: the "1" lies aLevels levels deep. */
std::string Nested(const char* aOpen, const char* aClose, unsigned aLevels)
    {
    // Example: Nested("(1 + ", ")", 3) gives "(1 + (1 + 1))"; with aLevels 1 it is just "1".
    std::string text;
    for (unsigned i = 1; i < aLevels; i++)
        text += aOpen;
    text += '1';
    for (unsigned i = 1; i < aLevels; i++)
        text += aClose;
    return text;
    }

/** Runs aCall on a thread with a stack of aBytes, as a worker thread of an application might have. */
void OnThreadWithStack(size_t aBytes, const std::function<void()>& aCall)
    {
    // An ASSERT_EQ failure returns from this void function at once. When pthread_create succeeds,
    // the thread is joined before returning, so aCall stays alive for the whole run.
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, aBytes), 0);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer that pthread_create needs.
    // The const_cast below exists only to pass the function through void*, and here it is read
    // back as const.
    auto run = [](void* aArgument) -> void*
        {
        (*static_cast<const std::function<void()>*>(aArgument))();
        return nullptr;
        };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&aCall)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    }

} // namespace

// One table, evaluated directly and compiled and run against the same dictionary. A direct
// evaluation gives NaN as the largest double and leaves the text empty for a number; a compiled
// run keeps NaN and gives a number's text.
TEST(ExpressionTest, DirectAndCompiledAgree)
    {
    // number is the expected number (KNaN when there is none); string is the expected text for
    // string results and is empty for numbers.
    struct Case { const char* text; ExpressionValueType type; double number; const char* string; };
    const Case cases[] =
        {
        // Arithmetic and precedence.
        { "1 + 2 * 3", N, 7, "" }, { "(1 + 2) * 3", N, 9, "" }, { "-2 * 3", N, -6, "" }, { "2 - 3 - 4", N, -5, "" },
        { "10 % 3", N, 1, "" }, { "-7 % 3", N, -1, "" }, { "7 % -3", N, 1, "" }, { "7.9 % 3.9", N, 1, "" },
        { "7 / 2", N, 3.5, "" }, { "2.5 round 0", N, 3, "" }, { "3.14159 round 2", N, 3.14, "" },
        { "1234 round -2", N, 1200, "" }, { "1 + 2 round 0", N, 3, "" }, { "x * 2 + n12", N, 22, "" },
        { "2 + '3'", N, 5, "" }, { "1e5", N, 100000, "" }, { "0x1F + #10", N, 47, "" }, { ".5 + 1", N, 1.5, "" },
        // Shifts and bits on 32-bit integers; a left shift widens to 64 bits first.
        { "1 << 40", N, 1099511627776.0, "" }, { "-1 << 63", N, -9223372036854775808.0, "" }, { "1 << 64", N, 1, "" },
        { "3e9 << 1", N, 4294967294.0, "" }, { "-8 >> 1", N, -4, "" }, { "-8 >> 31", N, -1, "" },
        { "6 bitand 3", N, 2, "" }, { "6 & 3", N, 2, "" }, { "6 | 3", N, 7, "" }, { "6 bitor 3", N, 7, "" },
        { "6 xor 3", N, 5, "" }, { "6 ^ 3", N, 5, "" }, { "x^3", None, KNaN, "" }, { "1 = 1 | 2 = 3", N, 1, "" },
        { "~ 5", N, -6, "" }, { "~(0)", N, -1, "" }, { "~ 3e9", N, -2147483648.0, "" },
        // Unary operators.
        { "!0", N, 1, "" }, { "!!5", N, 1, "" }, { "! 'a'", N, 0, "" }, { "!''", N, 1, "" }, { "- - 3", N, 3, "" },
        { "+'7'", S, 7, "7" }, { "-'7'", N, -7, "" }, { "+x", N, 5, "" },
        // Comparisons.
        { "'abc' = 'abc'", N, 1, "" }, { "'abc' == 'abc'", N, 1, "" }, { "'abc' eq 'abc'", N, 1, "" },
        { "'abc' = 'ABC'", N, 0, "" }, { "'abc' eqc 'ABC'", N, 1, "" }, { "'École' eqa 'ecole'", N, 1, "" },
        { "'École' eqc 'ecole'", N, 0, "" }, { "'Main Street' eqw 'Main*'", N, 1, "" },
        { "'Main Street' eqw 'Main'", N, 0, "" }, { "'abc' neq 'abd'", N, 1, "" }, { "'abc' != 'abc'", N, 0, "" },
        { "1 lt 2", N, 1, "" }, { "2 le 2", N, 1, "" }, { "3 ge 4", N, 0, "" }, { "3 gt 2", N, 1, "" },
        { "1 < 2 < 3", N, 1, "" }, { "3 > 2 > 1", N, 0, "" }, { "'10' > 9", N, 1, "" }, { "'10' < '9'", N, 1, "" },
        { "n12 = 12", N, 1, "" }, { "missing = missing", N, 0, "" }, { "missing != missing", N, 1, "" },
        { "missing < 1", N, 0, "" }, { "missing >= missing", N, 0, "" },
        // Membership.
        { "3 in [1, 5]", N, 1, "" }, { "3 notin [1, 5]", N, 0, "" }, { "3 in [1, 5] and 1", N, 1, "" },
        { "6 in [1, 5]", N, 0, "" }, { "'b' in ['a', 'c']", N, 1, "" }, { "2 in {1, 2, 3}", N, 1, "" },
        { "2 in {}", N, 0, "" }, { "2 notin {}", N, 1, "" }, { "2 in {1,}", N, 0, "" }, { "2 in {'2'}", N, 1, "" },
        { "'x' in {'y', a}", N, 1, "" }, { "missing in {missing}", N, 0, "" }, { "2 in {1, 2} = 1", N, 1, "" },
        // Concatenation.
        { "'a' .. 'b'", S, 0, "ab" }, { "'' .. 5", S, 5, "5" }, { "5 .. ''", S, 5, "5" }, { "1 .. 2", S, 12, "12" }, { "1..2", S, 12, "12" },
        { "1.5 .. 'x'", S, 0, "1.5x" }, { "0.1 .. ''", S, 0.1, "0.1" }, { "1e20 .. ''", S, 1e20, "1e+20" },
        { "missing .. 'a'", S, 32767, "a" }, { "missing .. missing", S, 0, "" }, { "s .. ' ' .. x", S, 0, "hello 5" },
        // String literals carry the numeric reading of their text, with feature-type names.
        { "'12'", S, 12, "12" }, { "'nonsense'", S, 32767, "nonsense" }, { "'it\\'s'", S, 32767, "it's" },
        { "'a\\b'", S, 32767, "a\\b" }, { "\"say \\\"hi\\\"\"", S, 32767, "say \"hi\"" }, { "'\\\\'", S, 32767, "\\" },
        { "\"it's\"", S, 32767, "it's" }, { "''", S, 0, "" },
        // Names, with and without arguments; the language has none of its own.
        { "x", N, 5, "" }, { "s", S, 0, "hello" }, { "empty", S, 0, "" }, { "missing", None, KNaN, "" },
        { "", None, KNaN, "" }, { "true", None, KNaN, "" }, { ")", None, KNaN, "" },
        { "sum[1][2]", N, 3, "" }, { "sum[1][2][3][4][5]", N, 15, "" }, { "sum", N, 0, "" },
        { "join['a'][x][1 + 1]", S, 0, "a|5|2" }, { "sum[sum[1][2]][x]", N, 8, "" },
        { "join[1][join[2][x]]", S, 0, "1|2|5" },
        };

    const TestDictionary dictionary;
    ExpressionEvaluator evaluator(&dictionary);
    for (const Case& c: cases)
        {
        SCOPED_TRACE(c.text);
        // A number is true when it is non-zero, and a string when its text is non-empty; None is
        // never true. Example: "'' .. 5" is S with "5", so it is true, while "missing .. missing"
        // gives "" and is false.
        const bool wantFlag = c.type == N ? c.number != 0 : c.type == S && *c.string;

        const Outcome direct = Direct(evaluator, c.text);
        if (std::isnan(c.number))
            {
            EXPECT_EQ(direct.number, KNumberNotGiven);
            }
        else
            {
            EXPECT_DOUBLE_EQ(direct.number, c.number);
            }
        EXPECT_EQ(direct.text, c.string);
        EXPECT_EQ(direct.flag, wantFlag);

        RpnExpression program;
        evaluator.Compile(String(c.text), program);
        // Every case must compile to a valid program, including "", "true" and ")", which give no
        // value when run.
        EXPECT_TRUE(program.IsValid());
        const Outcome compiled = RunProgram(evaluator, program);
        if (std::isnan(c.number))
            {
            EXPECT_TRUE(std::isnan(compiled.number));
            }
        else
            {
            EXPECT_DOUBLE_EQ(compiled.number, c.number);
            }
        // For a number, the compiled text must equal ExpressionValue's own formatting of that
        // number, so the table need not spell it out.
        if (c.type == N)
            {
            EXPECT_EQ(compiled.text, ExpressionValue(c.number).ToString().Text().CreateUtf8String());
            }
        else
            {
            EXPECT_EQ(compiled.text, c.string);
            }
        EXPECT_EQ(compiled.flag, wantFlag);

        // The same program after a trip through its stream form.
        MemoryOutputStream out;
        // Writes and re-reads the program: the listing must be identical, and the run must give
        // the same text and flag. The number is not compared again.
        program.Write(out);
        // The input stream reads straight from the bytes of out, which lives for the rest of this
        // loop step.
        MemoryInputStream in(out.Data().data(), int64_t(out.Data().size()));
        RpnExpression read;
        read.Read(in);
        EXPECT_EQ(Listing(read), Listing(program));
        const Outcome again = RunProgram(evaluator, read);
        EXPECT_EQ(again.text, compiled.text);
        EXPECT_EQ(again.flag, compiled.flag);
        }
    }

TEST(ExpressionTest, FeatureTypeNameLiteral)
    {
    // A literal that is a feature-type name carries FeatureTypeFromName of its text as its number,
    // directly and compiled. The listing shows that number beside the literal's text.
    const double pub = FeatureTypeFromName(String("pub"));
    ExpressionEvaluator evaluator(nullptr);
    EXPECT_EQ(Direct(evaluator, "'pub'").number, pub);
    EXPECT_EQ(Compiled(evaluator, "'pub'").number, pub);
    EXPECT_EQ(Compiled(evaluator, "'pub' = 'pub'").number, 1);
    EXPECT_EQ(CompileListing("'pub'"), "1(" + std::to_string(int(pub)) + ",pub)");
    }

// Where the compiled form differs by design: "or" and "and" keep the deciding operand in a
// compiled run and give 1 or 0 when evaluated directly; ">>" takes the count modulo 32 compiled
// and modulo 64 (on the value widened to 64 bits) directly.
TEST(ExpressionTest, DirectAndCompiledDiffer)
    {
    // direct is the number that Evaluate gives on the text; compiled and compiledText are what a
    // compiled run gives.
    struct Case { const char* text; double direct; double compiled; const char* compiledText; };
    // Worked cases: "1 and 'x' and 2" keeps 2, the last operand, because all are true. "sum[x or
    // 1][2]" is 5 + 2 = 7 compiled and 1 + 2 = 3 direct. "-8 >> 33" compiled shifts by 33 mod 32 =
    // 1, giving -4; direct shifts the 64-bit value by 33, giving -1. "1 >> 32" compiled shifts by
    // 0 and stays 1.
    const Case cases[] =
        {
        { "'x' or 1", 1, 32767, "x" },
        { "a or b", 1, 0, "x" },
        { "empty or b", 1, 1, "1" },
        { "0 or '' or 0", 0, 0, "0" },
        { "0 and 'y'", 0, 0, "0" },
        { "'' and 1", 0, 0, "" },
        { "1 and 'x' and 2", 1, 2, "2" },
        { "s and x or 3", 1, 5, "5" },
        { "-8 >> 33", -1, -4, "-4" },
        { "1 >> 32", 0, 1, "1" },
        { "sum[x or 1][2]", 3, 7, "7" },
        };
    const TestDictionary dictionary;
    ExpressionEvaluator evaluator(&dictionary);
    for (const Case& c: cases)
        {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Direct(evaluator, c.text).number, c.direct);
        const Outcome compiled = Compiled(evaluator, c.text);
        EXPECT_EQ(compiled.number, c.compiled);
        EXPECT_EQ(compiled.text, c.compiledText);
        }
    }

TEST(ExpressionTest, DivisionByZero)
    {
    const TestDictionary dictionary;
    ExpressionEvaluator evaluator(&dictionary);
    // Each divisor is zero. "x % 0.5" counts because % works on truncated values, as "7.9 % 3.9"
    // giving 1 shows, so 0.5 becomes 0. "1 / -0" divides by negative zero.
    for (const char* text: { "x / 0", "x % 0", "x % 0.5", "1 / (2 - 2)", "1 / -0" })
        {
        SCOPED_TRACE(text);
        EXPECT_EQ(ResultOf([&] { Direct(evaluator, text); }), KErrorDivideByZero);
        EXPECT_EQ(ResultOf([&] { evaluator.EvaluateLogical(String(text)); }), KErrorDivideByZero);
        RpnExpression program;
        // Compiling must succeed; the division fails only when the program runs.
        EXPECT_EQ(ResultOf([&] { evaluator.Compile(String(text), program); }), KErrorNone);
        EXPECT_EQ(ResultOf([&] { RunProgram(evaluator, program); }), KErrorDivideByZero);
        }
    // A NaN divisor is not 0.
    EXPECT_TRUE(std::isnan(Compiled(evaluator, "1 / missing").number));
    EXPECT_EQ(Direct(evaluator, "1 / missing").number, KNumberNotGiven);
    // The jump of a compiled "or" skips the division; a direct evaluation reads both operands.
    EXPECT_EQ(Compiled(evaluator, "1 or 1 / 0").number, 1);
    EXPECT_EQ(ResultOf([&] { Direct(evaluator, "1 or 1 / 0"); }), KErrorDivideByZero);
    }

TEST(ExpressionTest, Errors)
    {
    struct Case { const char* text; uint32_t code; };
    // "~5" and "6^3" fail where "~ 5" and "6 ^ 3" succeed, because without spaces each is read as
    // one word. "1e-5" fails because '-' ends a word, which leaves "1e" as a malformed number.
    const Case cases[] =
        {
        { "1 2", KErrorCorrupt }, { "(1", KErrorCorrupt }, { "(1 2)", KErrorCorrupt }, { "1 +", KErrorCorrupt },
        { "-", KErrorCorrupt }, { "1 <", KErrorCorrupt }, { "x and", KErrorCorrupt }, { "2 in []", KErrorCorrupt },
        { "2 in [1]", KErrorCorrupt }, { "2 in [1, 2", KErrorCorrupt }, { "2 in [1, 2 3]", KErrorCorrupt },
        { "2 in 3", KErrorCorrupt }, { "2 in", KErrorCorrupt }, { "2 in {1 2}", KErrorCorrupt },
        { "2 in {1,", KErrorCorrupt }, { "2 in {1", KErrorCorrupt }, { "2 notin (1, 2)", KErrorCorrupt },
        { "f[1", KErrorCorrupt }, { "f[1 2]", KErrorCorrupt }, { "f[", KErrorCorrupt }, { "'abc", KErrorCorrupt },
        { "\"abc'", KErrorCorrupt }, { "'abc\\'", KErrorCorrupt }, { "1e-5", KErrorCorrupt },
        { "12abc", KErrorCorrupt }, { "0x", KErrorCorrupt }, { "0xfg", KErrorCorrupt }, { ".", KErrorCorrupt },
        { "~5", KErrorCorrupt }, { "6^3", KErrorCorrupt }, { "1 )", KErrorCorrupt }, { "x y", KErrorCorrupt },
        { "@bogus", KErrorExpressionVariableNotAllowed }, { "x = @bogus", KErrorExpressionVariableNotAllowed },
        { "sum[@bogus]", KErrorExpressionVariableNotAllowed },
        };
    const TestDictionary dictionary;
    ExpressionEvaluator evaluator(&dictionary);
    for (const Case& c: cases)
        {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ResultOf([&] { Direct(evaluator, c.text); }), c.code);
        RpnExpression program;
        EXPECT_EQ(ResultOf([&] { evaluator.Compile(String(c.text), program); }), c.code);
        }
    // A name unknown to the dictionary only fails when the dictionary says so.
    const ExpressionEvaluator bare(nullptr);
    RpnExpression program;
    bare.Compile(String("@bogus"), program);
    EXPECT_EQ(ResultOf([&] { evaluator.Evaluate(program, nullptr, nullptr, nullptr); }), KErrorExpressionVariableNotAllowed);
    }

TEST(ExpressionTest, CompiledForm)
    {
    struct Case { const char* text; const char* listing; };
    const Case cases[] =
        {
        { "1 + 2 * 3", "0(1) 0(2) 0(3) 6 10" },
        { "a or b or c", "2(-1,a) 35(3) 2(-1,b) 35(1) 2(-1,c)" },
        { "a and b or c", "2(-1,a) 36(1) 2(-1,b) 35(1) 2(-1,c)" },
        { "a or b and c", "2(-1,a) 35(3) 2(-1,b) 36(1) 2(-1,c)" },
        { "(a or b) = c", "2(-1,a) 35(1) 2(-1,b) 2(-1,c) 16" },
        { "2 in {1, 2, 3}", "0(2) 0(1) 0(2) 0(3) 0(3) 23" },
        { "2 notin {}", "0(2) 0(0) 24" },
        { "3 notin [1, 5]", "0(3) 0(1) 0(5) 26" },
        { "f[1][2]", "0(1) 34 0(2) 34 2(-1,f)" },
        // A look-up inside the arguments of another takes only its own: -2 - their count.
        { "f[g[1]]", "0(1) 34 2(-1,g) 34 2(-1,f)" },
        { "f[1][x]", "0(1) 34 2(-2,x) 34 2(-1,f)" },
        { "f[1][g[2][x]]", "0(1) 34 0(2) 34 2(-2,x) 34 2(-4,g) 34 2(-1,f)" },
        { "- +x", "2(-1,x) 3" },
        { "~ !x", "2(-1,x) 5 4" },
        { "'a' .. 1", "1(32767,a) 0(1) 33" },
        { "1 << 2 >> 3", "0(1) 0(2) 12 0(3) 13" },
        { "a eqc b eqa c eqf d eqw e", "2(-1,a) 2(-1,b) 29 2(-1,c) 30 2(-1,d) 31 2(-1,e) 32" },
        { "1 bitand 2 bitor 3 xor 4", "0(1) 0(2) 20 0(3) 22 0(4) 21" },
        { "1 round 2 % 3 / 4", "0(1) 0(2) 9 0(3) 8 0(4) 7" },
        { "1 lt 2 le 3 ge 4 gt 5 neq 6", "0(1) 0(2) 14 0(3) 15 0(4) 18 0(5) 19 0(6) 17" },
        { "", "2(-1)" },
        };
    // Listings are compared exactly, so any change to instruction order or numbering must be
    // reflected in these strings.
    for (const Case& c: cases)
        EXPECT_EQ(CompileListing(c.text), c.listing) << c.text;
    }

TEST(ExpressionTest, Tokens)
    {
    // Only the look-ups recorded in m_calls are checked; the logical results are ignored. "ref-no"
    // gives the two names ref and no, and "join[x][sum[1]]" records x, then sum with one argument,
    // then join with two.
    const TestDictionary dictionary;
    const ExpressionEvaluator evaluator(&dictionary);
    // Only spaces separate tokens: a tab belongs to the word before it.
    evaluator.EvaluateLogical(String("ab\t= 1"));
    // '-' ends a word; ':', '@', '$' and '_' do not.
    evaluator.EvaluateLogical(String("name:en = ref-no + a_b@c + $ref"));
    // Arguments are read in the order written, before the call.
    evaluator.EvaluateLogical(String("join[x][sum[1]]"));
    const std::vector<std::string> want =
        {
        "ab\t/0", "name:en/0", "ref/0", "no/0", "a_b@c/0", "$ref/0", "x/0", "sum/1", "join/2",
        };
    EXPECT_EQ(dictionary.m_calls, want);
    }

TEST(ExpressionTest, EvaluateLogicalAndOutputs)
    {
    const TestDictionary dictionary;
    const ExpressionEvaluator evaluator(&dictionary);
    // Direct evaluation of "1 2" throws KErrorCorrupt, yet the logical form gives true; "1 +"
    // still fails because its first operand is incomplete.
    EXPECT_TRUE(evaluator.EvaluateLogical(String("1 2")));      // the rest of the text is not looked at
    EXPECT_FALSE(evaluator.EvaluateLogical(String("0 )")));
    EXPECT_TRUE(evaluator.EvaluateLogical(String("s")));
    EXPECT_FALSE(evaluator.EvaluateLogical(String("")));
    EXPECT_EQ(ResultOf([&] { evaluator.EvaluateLogical(String("1 +")); }), KErrorCorrupt);

    // Failures leave the outputs as they were set first.
    double number = 1;
    String text("old");
    bool flag = true;
    EXPECT_EQ(ResultOf([&] { evaluator.Evaluate(String("s .. 1 2"), &number, &text, &flag); }), KErrorCorrupt);
    EXPECT_EQ(number, KNumberNotGiven);
    EXPECT_EQ(text.Length(), 0u);
    EXPECT_FALSE(flag);
    // All outputs may be null; the expression is evaluated and nothing is stored.
    evaluator.Evaluate(String("x"), nullptr, nullptr, nullptr);
    }

TEST(ExpressionTest, BracketedExpression)
    {
    const TestDictionary dictionary;
    const ExpressionEvaluator evaluator(&dictionary);
    double number = 0;
    String text;
    bool flag = false;
    unsigned length = 0;
    // Leading spaces and one bracketed expression are read, and length counts the characters
    // consumed including the spaces: "  (1 + 2)" is 9. The unterminated string after it is never
    // read.
    evaluator.EvaluateBracketedExpression(String("  (1 + 2) 'unterminated"), &number, &text, &flag, &length, nullptr);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(text.Length(), 0u);
    EXPECT_TRUE(flag);
    EXPECT_EQ(length, 9u);

    std::vector<std::string> names;
    // The callback receives each name looked up, arguments before the function they are passed to,
    // as in the Tokens test.
    auto collect = [&](const MString& aName) { names.push_back(aName.CreateUtf8String()); };
    evaluator.EvaluateBracketedExpression(String("(s .. join[x][x]) + 1"), &number, &text, &flag, &length, collect);
    EXPECT_EQ(text.CreateUtf8String(), "hello5|5");
    // 17 is the length of "(s .. join[x][x])"; the " + 1" after it is left unread.
    EXPECT_EQ(length, 17u);
    EXPECT_EQ(names, (std::vector<std::string> { "s", "x", "x", "join" }));

    // Compiling as well: a division by zero gives 0 instead of failing.
    EXPECT_EQ(ResultOf([&] { evaluator.EvaluateBracketedExpression(String("(1 / 0)"), &number, nullptr, nullptr, nullptr, nullptr); }), KErrorDivideByZero);
    evaluator.EvaluateBracketedExpression(String("(1 / 0)"), &number, nullptr, nullptr, nullptr, collect);
    EXPECT_EQ(number, 0);

    // In turn: no leading bracket, empty, only spaces, an unclosed bracket, two operands inside
    // brackets, and a name before the bracket.
    for (const char* bad: { "1 + 2", "", "  ", "(1", "(1 2)", "x (1)" })
        EXPECT_EQ(ResultOf([&] { evaluator.EvaluateBracketedExpression(String(bad), &number, nullptr, nullptr, nullptr, nullptr); }), KErrorCorrupt) << bad;
    }

TEST(ExpressionTest, UnitFunction)
    {
    // MetreUnits is the unit function here. "5m + 250cm" is 5 + 2.5 = 7.5; in "5ft" the unit is
    // unknown, aCount stays short, and the word is rejected.
    ExpressionEvaluator withUnits(nullptr, MetreUnits);
    EXPECT_EQ(Direct(withUnits, "5m + 250cm").number, 7.5);
    EXPECT_EQ(Compiled(withUnits, "5m + 250cm").number, 7.5);
    EXPECT_EQ(ResultOf([&] { Direct(withUnits, "5ft"); }), KErrorCorrupt);
    // Only number tokens go through it, not the texts of string literals.
    EXPECT_EQ(Direct(withUnits, "'5m' + 0").number, 0);

    ExpressionEvaluator without(nullptr);
    EXPECT_EQ(ResultOf([&] { Direct(without, "5m"); }), KErrorCorrupt);
    }

// Every way of nesting puts its operand one level deeper. Text deeper than the limit fails with KErrorCorrupt
// however it is read, where it used to overflow the stack (from about 1,600 brackets in a
// sanitizer build), and the deepest text allowed is read on a thread with a modest stack.
TEST(ExpressionTest, NestingIsBounded)
    {
    // Each pair wraps the operand one more level: "sum[1][" nests through a second argument, and
    // "2 in [" nests inside a range bound. KMaxExpressionNesting levels must be accepted, and one
    // more refused.
    struct Case { const char* open; const char* close; };
    const Case cases[] =
        {
        { "(", ")" }, { "- ", "" }, { "+", "" }, { "!", "" }, { "~ ", "" }, { "sum[", "]" }, { "sum[1][", "]" },
        { "1 in {", "}" }, { "1 in {2, ", "}" }, { "2 in [", ", 3]" }, { "2 in [1, ", "]" }, { "(1 + ", ")" },
        };
    const TestDictionary dictionary;
    const ExpressionEvaluator evaluator(&dictionary);
    std::vector<std::string> deepest;
    for (const Case& c: cases)
        {
        const std::string allowed = Nested(c.open, c.close, KMaxExpressionNesting);
        const std::string deeper = Nested(c.open, c.close, KMaxExpressionNesting + 1);
        SCOPED_TRACE(deeper);
        RpnExpression program;
        EXPECT_EQ(ResultOf([&] { evaluator.Compile(String(allowed), program); }), KErrorNone);
        EXPECT_TRUE(program.IsValid());
        EXPECT_EQ(ResultOf([&] { evaluator.Evaluate(String(allowed), nullptr, nullptr, nullptr); }), KErrorNone);
        deepest.push_back(allowed);

        RpnExpression refused;
        EXPECT_EQ(ResultOf([&] { evaluator.Compile(String(deeper), refused); }), KErrorCorrupt);
        EXPECT_EQ(ResultOf([&] { evaluator.Evaluate(String(deeper), nullptr, nullptr, nullptr); }), KErrorCorrupt);
        EXPECT_EQ(ResultOf([&] { evaluator.EvaluateLogical(String(deeper)); }), KErrorCorrupt);
        // The outer bracket adds one more level to a text that is already one level too deep.
        const std::string bracketed = "(" + deeper + ")";
        EXPECT_EQ(ResultOf([&] { evaluator.EvaluateBracketedExpression(String(bracketed), nullptr, nullptr, nullptr, nullptr, nullptr); }), KErrorCorrupt);
        }

    // The texts that crashed the process: now refused like any other too deep.
    for (unsigned levels: { 1600u, 5000u, 100000u })
        for (const std::string& text: { Nested("(", ")", levels), Nested("-", "", levels) })
            {
            // Texts far past the limit are refused with the same code by both compiling and direct
            // evaluation.
            RpnExpression program;
            EXPECT_EQ(ResultOf([&] { evaluator.Compile(String(text), program); }), KErrorCorrupt) << levels;
            EXPECT_EQ(ResultOf([&] { evaluator.Evaluate(String(text), nullptr, nullptr, nullptr); }), KErrorCorrupt) << levels;
            }

    // 1 MiB: far less than the 8 MiB of a thread made without a size, and enough even for the
    // larger frames of a sanitizer build.
    OnThreadWithStack(size_t(1) << 20, [&]
        {
        // The deepest allowed text for each way of nesting is compiled and evaluated within the 1
        // MiB stack; overflowing that stack would end the whole test process.
        for (const std::string& text: deepest)
            {
            RpnExpression program;
            evaluator.Compile(String(text), program);
            evaluator.Evaluate(String(text), nullptr, nullptr, nullptr);
            }
        });
    }

// The sign and payload of a NaN that arithmetic gives depend on the order the compiler chose for
// its operands, so values hold one NaN: every way of computing an expression gives the same value
// and the same text, "nan".
TEST(ExpressionTest, NaNHasOneValueAndOneText)
    {
    const TestDictionary dictionary;
    ExpressionEvaluator evaluator(&dictionary);
    // Each text reaches NaN through negation, multiplication, rounding or a function call, and
    // every path must give an unsigned NaN with the text "nan".
    for (const char* text: { "-missing", "-missing * s", "missing * -s", "-(missing + 1)", "-(0 * (1 / missing))",
                             "- -missing", "-missing round 2", "-sum[missing]" })
        {
        SCOPED_TRACE(text);
        // Concatenating with '' forces a string result whose text is the formatting of the NaN.
        const std::string asText = std::string("(") + text + ") .. ''";
        EXPECT_EQ(Direct(evaluator, asText.c_str()).text, "nan");
        EXPECT_EQ(Compiled(evaluator, asText.c_str()).text, "nan");
        const Outcome compiled = Compiled(evaluator, text);
        EXPECT_EQ(compiled.text, "nan");
        EXPECT_TRUE(std::isnan(compiled.number));
        EXPECT_FALSE(std::signbit(compiled.number));
        // Direct evaluation still reports a missing number as KNumberNotGiven rather than NaN.
        EXPECT_EQ(Direct(evaluator, text).number, KNumberNotGiven);
        }
    // The sign bit is asserted first so the checks below show something: the number constructor
    // and the string-with-number constructor both clear it, and the text is still "nan".
    const double negativeNaN = -std::numeric_limits<double>::quiet_NaN();
    ASSERT_TRUE(std::signbit(negativeNaN));
    EXPECT_FALSE(std::signbit(ExpressionValue(negativeNaN).Number()));
    EXPECT_EQ(ExpressionValue(negativeNaN).ToString().Text().CreateUtf8String(), "nan");
    EXPECT_FALSE(std::signbit(ExpressionValue(String("x"), negativeNaN).Number()));
    }
