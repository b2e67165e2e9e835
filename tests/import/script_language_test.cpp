// The rule-script language on its own: each feature as a table of scripts and the value they
// leave in a global, each error with its line and column, and scripts written to exhaust the
// interpreter, which must fail cleanly.
#include "import/script/script_interpreter.h"

#include <clocale>
#include <string>

#include <gtest/gtest.h>

using namespace HalvorineCore::Script;

namespace {

// What a script left in "result": its kind name and text, or the kind "error" with the formatted
// error.
class ScriptOutcome
    {
    public:
    std::string kind;
    std::string text;
    };

/** Runs aScript with a global "result" and a global map "m"; gives the kind and text of result. */
ScriptOutcome RunScript(const std::string& aScript)
    {
    // A fresh interpreter for each call, so globals and functions from one script do not reach the
    // next.
    CInterpreter interpreter;
    TValue result;
    TValue map = TValue::NewMap();
    // The globals are references, so an assignment to result in the script writes into the local
    // TValue, which is read after Evaluate.
    interpreter.AddGlobalReference("result", result);
    interpreter.AddGlobalReference("m", map);
    // K is a constant, the int 7, so a script that assigns to it fails.
    interpreter.AddConstant("K", TValue::Integer(TKind::KInt, 7));
    try
        {
        interpreter.Evaluate(aScript);
        }
    catch (const TScriptError& e)
        {
        // "__EVAL__" is the name given to the script, and it appears in every place "(__EVAL__
        // line, column)" in the messages.
        return { "error", ErrorText(e, "__EVAL__") };
        }
    // A script that never assigns result reports the kind name of a default TValue.
    ScriptOutcome outcome { TValue::KindName(result.Kind()), "" };
    ValueToText(result, outcome.text);
    return outcome;
    }

class ValueCase
    {
    public:
    const char* script;
    const char* kind;
    const char* text;
    };

// Builds long or deeply nested scripts by repeating a piece aCount times; a count of 0 or less
// gives an empty string.
std::string Repeat(const std::string& aText, int aCount)
    {
    std::string text;
    for (int i = 0; i < aCount; i++)
        text += aText;
    return text;
    }

// Runs each case in its own interpreter and checks both the kind and the text, so a right value of
// the wrong kind still fails.
void CheckValues(const ValueCase* aCases, size_t aCount)
    {
    for (size_t i = 0; i < aCount; i++)
        {
        const ScriptOutcome outcome = RunScript(aCases[i].script);
        EXPECT_EQ(outcome.kind, aCases[i].kind) << aCases[i].script << "\n" << outcome.text;
        EXPECT_EQ(outcome.text, aCases[i].text) << aCases[i].script;
        }
    }

} // namespace

// Worked examples: in 1u - 2 the 2 becomes unsigned and the result wraps to 4294967295. In -1 < 1u
// the -1 becomes 4294967295, so the answer is false. 6 & 3 ^ 1 groups as (6 & 3) ^ 1 = 2 ^ 1 = 3.
// 2147483647 + 1 wraps to -2147483648. A literal with an "f" suffix still gives a double.
TEST(ScriptLanguage, LiteralsAndNumberKinds)
    {
    // Literals take the first C++ type that holds them; arithmetic follows C++'s conversions and
    // wraps in its width.
    const ValueCase cases[] =
        {
        { "result = 42", "int", "42" },
        { "result = 3000000000", "long", "3000000000" },
        { "result = 0xFFFFFFFF", "unsigned int", "4294967295" },
        { "result = 0x10 | 0b11", "int", "19" },
        { "result = 5u", "unsigned int", "5" },
        { "result = 5l", "long", "5" },
        { "result = 5ul", "unsigned long", "5" },
        { "result = 1.5e3", "double", "1500" },
        { "result = 2.5f", "double", "2.5" },
        { "result = 'a'", "char", "a" },
        { "result = 'a' + 1", "int", "98" },
        { "result = true", "bool", "true" },
        { "result = \"text\"", "string", "text" },
        { "result = \"\\t\\u00e9\\x41\\\"\\\\\"", "string", "\t\xC3\xA9" "A\"\\" },
        { "result = 7 / 2", "int", "3" },
        { "result = -7 / 2", "int", "-3" },
        { "result = -7 % 3", "int", "-1" },
        { "result = 7.0 / 2", "double", "3.5" },
        { "result = 1 / 0.0", "double", "inf" },
        { "result = 1u - 2", "unsigned int", "4294967295" },
        { "result = 2147483647 + 1", "int", "-2147483648" },
        { "result = 1u + 1l", "long", "2" },
        { "result = 1u + 1ul", "unsigned long", "2" },
        { "result = -1 < 1u", "bool", "false" },
        { "result = -1 < 1", "bool", "true" },
        { "result = 1 << 4 >> 1", "int", "8" },
        { "result = ~0u", "unsigned int", "4294967295" },
        { "result = -'a'", "int", "-97" },
        { "result = 6 & 3 ^ 1", "int", "3" },
        { "result = 1 + 2 * 3 - 4 / 2", "int", "5" },
        { "result = (1 + 2) * 3", "int", "9" },
        { "result = 0.1 + 0.2", "double", "0.30000000000000004" },
        { "result = 2 == 2.0", "bool", "true" },
        };
    CheckValues(cases, std::size(cases));
    }

TEST(ScriptLanguage, NumbersIgnoreTheProcessLocale)
    {
    // Under a locale with a decimal comma the C library reads "1.5" as 1.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // Two spellings of the German locale are tried; setlocale returns null for one that is not
    // installed.
    const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE.utf8");
    const ScriptOutcome literal = RunScript("result = 1.5 * 2");
    // to_double reads the leading number of "2.25e1x", 22.5, and ignores the "x".
    const ScriptOutcome converted = RunScript("result = to_double(\"2.25e1x\")");
    // The locale is restored before any skip or check, so no other test runs with a decimal comma.
    std::setlocale(LC_ALL, previous.c_str());
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_EQ(literal.text, "3");
    EXPECT_EQ(converted.text, "22.5");
    }

TEST(ScriptLanguage, StringsAndLogic)
    {
    // In "${...}" any expression is interpolated and converted to text. A "$" not followed by "{",
    // and "\$", stay as literal text. In "false && 1 / 0" the division is never evaluated. size
    // counts the UTF-8 bytes of "hé": 1 + 2 = 3.
    const ValueCase cases[] =
        {
        { "result = \"ab\" + \"cd\"", "string", "abcd" },
        { "result = \"abc\" < \"abd\"", "bool", "true" },
        { "result = \"b\" > \"abc\"", "bool", "true" },
        { "result = \"a\" == \"a\" && \"a\" != \"b\"", "bool", "true" },
        { "result = \"x=${1 + 2}, ${\"q\"}${true}\"", "string", "x=3, qtrue" },
        { "result = \"$x {}\"", "string", "$x {}" },
        { "result = \"\\${1}\"", "string", "${1}" },
        { "result = !true || false && true", "bool", "false" },
        { "result = true == false", "bool", "false" },
        { "result = false && 1 / 0 == 1", "bool", "false" },
        { "result = true || 1 / 0 == 1", "bool", "true" },
        { "result = to_string(2.5) + to_string(10u) + to_string(-3) + to_string(false)", "string", "2.510-3false" },
        { "result = to_int(\"42 km\") + to_double(\"0.5\")", "double", "42.5" },
        { "result = to_int(\"abc\")", "int", "0" },
        { "result = to_int(2.9)", "int", "2" },
        { "result = size(\"h\\u00e9\")", "unsigned long", "3" },
        { "result = \"hello\".contains(\"ell\") && !\"hello\".contains(\"le\")", "bool", "true" },
        // A comment, and statements ended by new lines instead of semicolons.
        { "var a = 1 // one\nvar b = /* two */ 2\nresult = a + b", "int", "3" },
        };
    CheckValues(cases, std::size(cases));
    }

TEST(ScriptLanguage, VariablesAndControlFlow)
    {
    // Worked examples: j = i++ gives 5 and leaves i at 6, so the result is 56. The compound chain
    // goes 10 → 7 → 14 → 3 → 1 → 8 → 9. The while loop adds the odd numbers 1 to 9, giving 25. The
    // last for loop visits i = 10, 7, 4 and 1 and ends at -2, so 4 × 100 - 2 = 398.
    const ValueCase cases[] =
        {
        { "var x = 1; { var x = 2; } result = x", "int", "1" },
        { "auto x = 1; result = x", "int", "1" },
        { "var x; result = is_var_undef(x)", "bool", "true" },
        // A number variable keeps its kind; the value converts.
        { "var x = 1; x = 2.7; result = x", "int", "2" },
        { "var x = 1.5; x = 2; result = x", "double", "2" },
        { "var s = \"a\"; s += \"b\"; s += \"c\"; result = s", "string", "abc" },
        { "var i = 5; var j = i++; result = j * 10 + i", "int", "56" },
        { "var i = 5; var j = --i; result = j * 10 + i", "int", "44" },
        { "var c = 'a'; ++c; result = c", "char", "b" },
        { "var x = 10; x -= 3; x *= 2; x /= 4; x %= 2; x <<= 3; x |= 1; result = x", "int", "9" },
        { "var a = 1; var b = 2; a = b = 3; result = a + b", "int", "6" },
        { "if (1 > 2) { result = 1 } else if (2 > 3) { result = 2 } else { result = 3 }", "int", "3" },
        { "if (1 < 2) { result = 1 } else { result = 2 }", "int", "1" },
        { "var i = 0; var n = 0; while (i < 10) { ++i; if (i % 2 == 0) { continue } n += i } result = n", "int", "25" },
        { "var n = 0; for (var i = 0; i < 5; ++i) { n += i; if (i == 3) { break } } result = n", "int", "6" },
        { "var n = 0; for (;;) { if (++n == 4) { break } } result = n", "int", "4" },
        { "var n = 0; var i = 0; for (i = 10; i > 0; i -= 3) { ++n } result = n * 100 + i", "int", "398" },
        { "result = 1; return; result = 2", "int", "1" },
        };
    CheckValues(cases, std::size(cases));
    }

TEST(ScriptLanguage, FunctionsAndOverloads)
    {
    // In the overload cases, f(0) picks the one-parameter f and f(0, 0) the two-parameter f,
    // giving 1 × 10 + 2 = 12. A typed parameter is preferred for an exact kind, and an untyped one
    // takes the rest. The global g rises from 5 by two calls to 7, while change(y) leaves y at 1.
    // The size of "abc" plus that of "de" is 3 + 2 = 5, of kind unsigned long.
    const ValueCase cases[] =
        {
        { "def fact(n) { if (n <= 1) { return 1 } return n * fact(n - 1) } result = fact(10)", "int", "3628800" },
        // Without return a function gives its last expression's value.
        { "def twice(x) { x * 2 } result = twice(21)", "int", "42" },
        { "def nothing() { } result = is_var_undef(nothing())", "bool", "true" },
        { "def f(a) { 1 } def f(a, b) { 2 } result = f(0) * 10 + f(0, 0)", "int", "12" },
        { "def g(int x) { \"int\" } def g(unsigned_int x) { \"unsigned\" } result = g(1) + g(1u)", "string", "intunsigned" },
        { "def g(string x) { \"string\" } def g(x) { \"other\" } result = g(\"a\") + g(1)", "string", "stringother" },
        // A number converts to a typed parameter when no overload takes it as it is.
        { "def h(double x) { x } result = h(3)", "double", "3" },
        // Arguments are copies.
        { "def change(x) { x = 5 } var y = 1; change(y); result = y", "int", "1" },
        { "global g = 5; def bump() { g += 1 } bump(); bump(); result = g", "int", "7" },
        { "def early(x) { while (true) { if (x > 3) { return x } ++x } } result = early(0)", "int", "4" },
        { "result = \"abc\".size() + size(\"de\")", "unsigned long", "5" },
        };
    CheckValues(cases, std::size(cases));
    }

TEST(ScriptLanguage, Maps)
    {
    // m is empty at the start of each case. erase returns the count removed, so the first erase
    // gives 1 and the second 0, and 1 + 0 × 10 = 1. In the last case the assignment inside erase
    // adds the key "key" and yields "a", which is the key erased.
    const ValueCase cases[] =
        {
        { "m[\"a\"] = 1; m[\"b\"] = \"x\"; result = m.size()", "unsigned long", "2" },
        // Reading a missing key inserts it, undefined.
        { "var v = m[\"missing\"]; result = to_string(m.size()) + to_string(is_var_undef(v)) + to_string(m.contains(\"missing\"))",
          "string", "1truetrue" },
        { "m[\"a\"] = 1; result = m.erase(\"a\") + m.erase(\"a\") * 10", "unsigned long", "1" },
        { "m[\"a\"] = 1; m.erase(\"a\"); result = m.contains(\"a\")", "bool", "false" },
        { "m[\"k\"] = \"abc\"; result = m[\"k\"].size()", "unsigned long", "3" },
        { "m[\"n\"] = 1; m[\"n\"] += 2; ++m[\"n\"]; result = m[\"n\"]", "int", "4" },
        // A copy of a map is a map of its own.
        { "m[\"a\"] = 1; var c = m; c[\"a\"] = 2; result = m[\"a\"] * 10 + c[\"a\"]", "int", "12" },
        { "m[\"a\"] = 1; def count(x) { x.size() } result = count(m)", "unsigned long", "1" },
        { "m[\"a\"] = 1; m.erase(m[\"key\"] = \"a\"); result = m.contains(\"a\")", "bool", "false" },
        };
    CheckValues(cases, std::size(cases));
    }

TEST(ScriptLanguage, ErrorsGiveTheirPlace)
    {
    // script is the text to run; message is the full text of the error that RunScript gives for
    // it.
    class ErrorCase
        {
        public:
        const char* script;
        const char* message;
        };
    const ErrorCase cases[] =
        {
        // Syntax errors: nothing of the script runs.
        { "var x = ;", "Error: \"Unexpected ';'\" at (__EVAL__ 1, 9)" },
        { "result = 1 +", "Error: \"Incomplete expression\" at (__EVAL__ 1, 13)" },
        { "if (true) result = 1", "Error: \"Expected '{'\" at (__EVAL__ 1, 11)" },
        { "result = 1\n\n  \"abc", "Error: \"Unclosed quoted text\" at (__EVAL__ 3, 3)" },
        { "{ result = 1", "Error: \"Missing '}' of the block\" at (__EVAL__ 1, 1)" },
        { "break", "Error: \"'break' outside a loop\" at (__EVAL__ 1, 1)" },
        { "while (true) { def f() { continue } }", "Error: \"'continue' outside a loop\" at (__EVAL__ 1, 26)" },
        { "var true = 1", "Error: \"Reserved word 'true' used as a variable name\" at (__EVAL__ 1, 5)" },
        { "result = 1 2", "Error: \"Unexpected '': expected ';' or a new line\" at (__EVAL__ 1, 12)" },
        { "result = 99999999999999999999", "Error: \"Integer literal out of range\" at (__EVAL__ 1, 10)" },
        { "result = 12abc", "Error: \"Invalid number\" at (__EVAL__ 1, 10)" },
        { "result = \"\\q\"", "Error: \"Unknown escape sequence\" at (__EVAL__ 1, 11)" },
        { "result = \"${1 +}\"", "Error: \"Incomplete expression\" at (__EVAL__ 1, 16)" },
        { "result = 'ab'", "Error: \"A character literal holds one character\" at (__EVAL__ 1, 10)" },
        { "result = 1 @ 2", "Error: \"Unexpected character\" at (__EVAL__ 1, 12)" },
        { "1 = 2", "Error: \"Cannot assign to this expression\" at (__EVAL__ 1, 3)" },
        { "def f(x, x) { }", "Error: \"Parameter 'x' named twice\" at (__EVAL__ 1, 10)" },
        { "def f(vector x) { }", "Error: \"Unknown parameter type 'vector'\" at (__EVAL__ 1, 7)" },
        { "/* open", "Error: \"Unclosed comment\" at (__EVAL__ 1, 1)" },
        // Run errors: at the node whose operation failed.
        { "result = 1\nx = 1", "Error: \"Can not find object: x\" during evaluation at (__EVAL__ 2, 1)" },
        { "var x = 1; var x = 2", "Error: \"Variable redefined 'x'\" during evaluation at (__EVAL__ 1, 12)" },
        { "result = 1 / 0", "Error: \"divide by zero\" during evaluation at (__EVAL__ 1, 12)" },
        { "result = 1 % 0u", "Error: \"divide by zero\" during evaluation at (__EVAL__ 1, 12)" },
        { "result = 2.5 % 1", "Error: \"remainder of a floating-point number\" during evaluation at (__EVAL__ 1, 14)" },
        { "result = 1 << 40", "Error: \"bit shift count out of range\" during evaluation at (__EVAL__ 1, 12)" },
        { "result = \"a\" + 1",
          "Error: \"Error with function dispatch for function '+' with parameters (string, int)\" during evaluation at (__EVAL__ 1, 14)" },
        { "var u; result = u == 1",
          "Error: \"Error with function dispatch for function '==' with parameters (undefined, int)\" during evaluation at (__EVAL__ 1, 19)" },
        { "if (1) { }", "Error: \"Condition not boolean: int\" during evaluation at (__EVAL__ 1, 5)" },
        { "result = \"a\" && true", "Error: \"Condition not boolean: string\" during evaluation at (__EVAL__ 1, 10)" },
        { "var s = \"a\"; s = 1",
          "Error: \"Unable to find appropriate '=' operator for (string, int)\" during evaluation at (__EVAL__ 1, 16)" },
        { "K = 3", "Error: \"Error, cannot assign to constant value.\" during evaluation at (__EVAL__ 1, 1)" },
        { "nothing()", "Error: \"Can not find object: nothing\" during evaluation at (__EVAL__ 1, 1)" },
        { "result = size(1)",
          "Error: \"Error with function dispatch for function 'size' with parameters (int)\" during evaluation at (__EVAL__ 1, 10)" },
        { "def f(x) {\n  y\n}\nvar y = 1; f(1)", "Error: \"Can not find object: y\" during evaluation at (__EVAL__ 2, 3)" },
        { "m[1] = 2", "Error: \"Error with function dispatch for function '[]' with parameters (Map, int)\" during evaluation at (__EVAL__ 1, 2)" },
        { "result = 1; result[\"a\"] = 2",
          "Error: \"Error with function dispatch for function '[]' with parameters (int, string)\" during evaluation at (__EVAL__ 1, 19)" },
        { "m[\"a\"] = m", "Error: \"A map cannot hold a map\" during evaluation at (__EVAL__ 1, 8)" },
        { "result = \"${m}\"", "Error: \"Cannot convert Map to string\" during evaluation at (__EVAL__ 1, 13)" },
        { "def size(string s) { 0 }", "Error: \"Function redefined 'size'\" during evaluation at (__EVAL__ 1, 1)" },
        };
    // Only the text is compared, and every case must fail, so a script that runs shows its kind
    // name text instead and fails the check.
    for (const ErrorCase& c: cases)
        EXPECT_EQ(RunScript(c.script).text, c.message) << c.script;
    }

TEST(ScriptLanguage, GlobalsAndFunctionsStayBetweenRuns)
    {
    // One interpreter for every run, so globals and functions carry over from one Evaluate to the
    // next.
    CInterpreter interpreter;
    TValue result;
    interpreter.AddGlobalReference("result", result);
    // A definition met again in a later run replaces the earlier one, and a function may
    // redefine itself while it runs.
    for (int run = 0; run < 3; run++)
        {
        // Each run redefines f to the outer version. When called, that version replaces itself
        // with one returning 2 and then returns 1. The global calls is created once and then
        // counted up.
        interpreter.Evaluate("{ def f() { def f() { 2 } 1 } global calls; if (is_var_undef(calls)) { calls = 0 } calls += 1; var local = 1 }");
        // The first call gives 1 and the second 2, so the result is 1 × 10 + 2 = 12 in every run.
        interpreter.Evaluate("result = f() * 10 + f()");
        EXPECT_EQ(result.ToInt64(), 12);
        }
    interpreter.Evaluate("result = calls");
    // calls counts all three runs, because a global survives between runs.
    EXPECT_EQ(result.ToInt64(), 3);
    // The run's own variables are gone.
    EXPECT_THROW(interpreter.Evaluate("result = local"), TScriptError);
    }

TEST(ScriptLanguage, HostileScriptsFailCleanly)
    {
    // Tight limits: 1000 steps, 1 MiB for one run, and 1000 bytes for the globals that persist
    // between runs.
    TLimits limits;
    limits.maxSteps = 1000;
    limits.maxBytes = 1 << 20;
    limits.maxGlobalBytes = 1000;
    class HostileCase
        {
        public:
        std::string script;
        const char* reason;
        };
    const HostileCase cases[] =
        {
        { "while (true) { }", "Script exceeded its step limit" },
        { "for (;;) { var x = 1 }", "Script exceeded its step limit" },
        { "def f() { f() } f()", "Script calls nested too deeply" },
        { "def f(n) { if (n > 0) { f(n - 1) } } f(100000)", "Script calls nested too deeply" },
        { "def f(n) { f(n + 1) + f(n + 1) } f(0)", "Script calls nested too deeply" },
        { "def f(n) { " + Repeat("0 + (", 30) + "f(n + 1)" + Repeat(")", 30) + " } f(0)", "Script nested too deeply" },
        { "var s = \"xx\"; while (true) { s = s + s }", "Script exceeded its memory limit" },
        { "var s = \"x\"; for (var i = 0; i < 12; ++i) { s += s } while (true) { m[to_string(size(m))] = s }",
          "Script exceeded its memory limit" },
        { Repeat("(", 1000) + "1" + Repeat(")", 1000), "Script nested too deeply" },
        { Repeat("{", 1000) + Repeat("}", 1000), "Script nested too deeply" },
        { Repeat("-", 1000) + "1", "Script nested too deeply" },
        { "result = 1" + Repeat("+1", 1000), "Script nested too deeply" },
        { "m" + Repeat("[\"a\"]", 1000), "Script nested too deeply" },
        { "if (true) { } " + Repeat("else if (true) { } ", 1000), "Script nested too deeply" },
        { "result = \"" + Repeat("${\"", 200), "Unclosed '${' in quoted text" },
        { Repeat("result = 1;", 30000), "Script too long" },
        { Repeat("result = \"${", 200) + "1" + Repeat("}\"", 200), "Script nested too deeply" },
        };
    for (const HostileCase& c: cases)
        {
        // A new interpreter with the limits for each case, so steps and memory do not carry over
        // between cases.
        CInterpreter interpreter(limits);
        TValue result;
        TValue map = TValue::NewMap();
        interpreter.AddGlobalReference("result", result);
        interpreter.AddGlobalReference("m", map);
        try
            {
            interpreter.Evaluate(c.script);
            // Reaching this line means the script ended without the expected exception.
            ADD_FAILURE() << c.script.substr(0, 80) << " ran to its end";
            }
        catch (const TScriptError& e)
            {
            // Only the reason is compared, not the place of the error.
            EXPECT_EQ(e.reason, c.reason) << c.script.substr(0, 80);
            }
        }

    // Globals that grow from run to run are dropped once they pass their limit.
    CInterpreter interpreter(limits);
    // Each run appends 10 characters to the global g, creating it as an empty string first.
    const char* grow = "global g; if (is_var_undef(g)) { g = \"\" } g += \"0123456789\"";
    int runs = 0;
    for (; runs < 1000; runs++)
        {
        try
            {
            interpreter.Evaluate(grow);
            }
        catch (const TScriptError& e)
            {
            EXPECT_EQ(e.reason, "Script globals exceed their memory limit");
            break;
            }
        }
    // Runs 0 to 99 bring g to 1000 bytes, within its limit. The 101st run would reach 1010 and
    // throws, leaving runs at 100.
    EXPECT_EQ(runs, 100);
    // After the throw g is gone, so this run finds it undefined, starts it anew, and leaves it
    // with only 10 characters.
    interpreter.Evaluate(grow);
    EXPECT_EQ(interpreter.Global("g")->Text().size(), 10u);
    }
