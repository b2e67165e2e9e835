/*
 * Tests RpnExpression programs and the ExpressionEvaluator that runs them. Hand-built postfix
 * programs run against a small dictionary, and the tests check the number, text and flag outputs,
 * concatenation into fixed-size buffers, and the label operations. Each operation's byte form is
 * checked both ways, and strings are cut to 65535 units and shared between copies. Reading refuses
 * programs that could never run, accepts programs whose faults depend on values, and the evaluator
 * checks those as it runs. Every failure is a thrown Result, captured as a code by ResultOf.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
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

using Bytes = std::vector<uint8_t>;
using T = ExpressionOpType;

const double KNaN = std::numeric_limits<double>::quiet_NaN();

// A plain number operation. Its type also covers integers, as the OperationBytes cases show.
ExpressionOp Num(double aNumber)
    {
    return ExpressionOp(T::KNumber, aNumber);
    }

// A string's number defaults to KNumberNotGiven, which makes running read the text leniently. An
// explicit number is used as it is, so Str("pub", 7) gives 7.
ExpressionOp Str(const char* aText, double aNumber = KNumberNotGiven)
    {
    return ExpressionOp(T::KString, aNumber, String(aText));
    }

// An index of -1 makes running look the variable up by name. An index of 0 or more goes to
// Find(int) instead.
ExpressionOp Var(const char* aName, double aIndex = -1)
    {
    return ExpressionOp(T::KVariable, aIndex, String(aName));
    }

// The number serves as the operand of jumps. Types without operands ignore it.
ExpressionOp Op(T aType, double aNumber = 0)
    {
    return ExpressionOp(aType, aNumber);
    }

// Builds operations of types the evaluator does not know, such as 60 or -4.
ExpressionOp Op(int aType)
    {
    return ExpressionOp(T(aType));
    }

RpnExpression Program(std::initializer_list<ExpressionOp> aOps)
    {
    RpnExpression program;
    program.assign(aOps.begin(), aOps.end());
    return program;
    }

/** Variables ref = "A1", name = "Main", x = 5; index 0 gives 42. */
class TestDictionary: public MVariableDictionary
    {
    public:
    // ref and name are strings with no number. name is found only while m_withName is set, and x
    // is the number 5.
    bool Find(const MString& aName, ExpressionValue& aValue, const ExpressionValue*, unsigned) const override
        {
        static const String ref("A1");
        static const String name("Main");
        if (aName == "ref")
            aValue = ExpressionValue(Text(ref), KNumberNotGiven);
        else if (aName == "name" && m_withName)
            aValue = ExpressionValue(Text(name), KNumberNotGiven);
        else if (aName == "x")
            aValue = ExpressionValue(5.0);
        else
            return false;
        return true;
        }
    // Only index 0 is found, giving 42, so any other index reads as none (NaN).
    bool Find(int aIndex, ExpressionValue& aValue, const ExpressionValue*, unsigned) const override
        {
        if (aIndex != 0)
            return false;
        aValue = ExpressionValue(42.0);
        return true;
        }

    // The label tests clear this to make name absent.
    bool m_withName = true;
    };

// Runs the program into a fresh String and returns it as UTF-8.
std::string StringOf(ExpressionEvaluator& aEvaluator, const RpnExpression& aProgram)
    {
    String text;
    aEvaluator.EvaluateString(aProgram, text);
    return text.CreateUtf8String();
    }

/** Delivers a few bytes a chunk, cannot tell its length, and ends with empty chunks. */
uint32_t ReadResult(const Bytes& aBytes, RpnExpression& aProgram)
    {
    // The stream knows its length, so the reader can check announced counts against the bytes
    // left.
    MemoryInputStream in(aBytes.data(), int64_t(aBytes.size()));
    return ResultOf([&] { aProgram.Read(in); });
    }

} // namespace

TEST(RpnExpressionTest, Running)
    {
    // KNumberNotGiven is the number a failed run leaves behind, so failing cases expect it.
    const double max = KNumberNotGiven;
    struct Case { RpnExpression program; double number; uint32_t code; };
    const Case cases[] =
        {
        { Program({ Num(2), Num(3), Op(T::KAdd) }), 5, KErrorNone },
        { Program({ Num(1), Num(0), Op(T::KDivide) }), max, KErrorDivideByZero },
        { Program({ Num(1), Num(-0.0), Op(T::KDivide) }), max, KErrorDivideByZero },
        { Program({ Num(7), Num(0.5), Op(T::KRemainder) }), max, KErrorDivideByZero },
        { Program({ Num(-2147483648.0), Num(-1), Op(T::KRemainder) }), 0, KErrorNone },
        { Program({ Num(-7), Num(3), Op(T::KRemainder) }), -1, KErrorNone },
        { Program({ Num(1), Num(2) }), max, KErrorCorrupt },
        { Program({ Op(T::KAdd) }), max, KErrorCorrupt },
        { Program({ Num(1), Op(T::KAdd) }), max, KErrorCorrupt },
        { Program({ Num(1), Num(2), Op(T::KInRange) }), max, KErrorCorrupt },
        { Program({ Num(1), Num(40), Op(T::KShiftLeft) }), 1099511627776.0, KErrorNone },
        { Program({ Num(-8), Num(33), Op(T::KShiftRight) }), -4, KErrorNone },
        { Program({ Num(2.5), Num(0), Op(T::KRound) }), 3, KErrorNone },
        { Program({ Num(3e9), Op(T::KBitwiseNot) }), -2147483648.0, KErrorNone },
        { Program({ Str("7"), Op(T::KNegate) }), -7, KErrorNone },
        // Lists of ranges: x, the pairs, their count.
        { Program({ Num(3), Num(1), Num(2), Num(3), Num(5), Num(2), Op(T::KInRanges) }), 1, KErrorNone },
        { Program({ Num(3), Num(1), Num(2), Num(3), Num(5), Num(2), Op(T::KNotInRanges) }), 0, KErrorNone },
        { Program({ Num(6), Num(1), Num(2), Num(3), Num(5), Num(2), Op(T::KInRanges) }), 0, KErrorNone },
        { Program({ Num(6), Num(0), Op(T::KNotInRanges) }), 1, KErrorNone },
        { Program({ Num(6), Num(1), Num(2), Num(2), Op(T::KInRanges) }), max, KErrorCorrupt },
        // Set counts: a number from 0 up to one less than the values below it.
        { Program({ Num(2), Num(2), Num(1), Op(T::KInSet) }), 1, KErrorNone },
        { Program({ Num(2), Num(2), Num(2), Op(T::KInSet) }), max, KErrorCorrupt },
        { Program({ Num(2), Num(2), Num(-1), Op(T::KInSet) }), max, KErrorCorrupt },
        { Program({ Num(2), Num(2), Str("1"), Op(T::KInSet) }), max, KErrorCorrupt },
        { Program({ Num(2), Num(2), Num(KNaN), Op(T::KNotInSet) }), max, KErrorCorrupt },
        { Program({ Num(1), Op(T::KInSet) }), max, KErrorCorrupt },
        // Jumps: a distance from 1 to the end.
        { Program({ Num(0), Op(T::KOrJump, 1), Num(2) }), 2, KErrorNone },
        { Program({ Num(3), Op(T::KOrJump, 1), Num(2) }), 3, KErrorNone },
        { Program({ Num(3), Op(T::KAndJump, 1.9), Num(2) }), 2, KErrorNone },
        { Program({ Num(0), Op(T::KAndJump, 1), Num(2) }), 0, KErrorNone },
        { Program({ Num(1), Op(T::KOrJump, 0), Num(2) }), max, KErrorCorrupt },
        { Program({ Num(1), Op(T::KOrJump, 2), Num(2) }), max, KErrorCorrupt },
        { Program({ Num(1), Op(T::KOrJump, KNaN), Num(2) }), max, KErrorCorrupt },
        { Program({ Num(1), Op(T::KOrJump, 1e300), Num(2) }), max, KErrorCorrupt },
        // Variables: an index goes to Find(int), a name to Find(name).
        { Program({ Var("anything", 0) }), 42, KErrorNone },
        { Program({ Var("x") }), 5, KErrorNone },
        { Program({ Var("x", 1) }), KNaN, KErrorNone },
        // A string's number: the operand, or the lenient reading without feature-type names.
        { Program({ Str("12") }), 12, KErrorNone },
        { Program({ Str("pub") }), 0, KErrorNone },
        { Program({ Str("pub", 7) }), 7, KErrorNone },
        // An operation of an unknown type does nothing.
        { Program({ Num(1), Op(60) }), 1, KErrorNone },
        { Program({ Num(1), Op(-4) }), 1, KErrorNone },
        };
    const TestDictionary dictionary;
    for (size_t i = 0; i < std::size(cases); i++)
        {
        SCOPED_TRACE(i);
        ExpressionEvaluator evaluator(&dictionary);
        double number = 0;
        EXPECT_EQ(ResultOf([&] { evaluator.Evaluate(cases[i].program, &number, nullptr, nullptr); }), cases[i].code);
        if (std::isnan(cases[i].number))
            {
            EXPECT_TRUE(std::isnan(number));
            }
        else
            {
            EXPECT_EQ(number, cases[i].number);
            }
        }

    // With no dictionary, an empty program is corrupt as a logical value but gives the empty
    // string.
    ExpressionEvaluator evaluator(nullptr);
    EXPECT_EQ(ResultOf([&] { evaluator.EvaluateLogical(RpnExpression()); }), KErrorCorrupt);
    EXPECT_EQ(StringOf(evaluator, RpnExpression()), "");
    // Without a dictionary every variable is none.
    double number = 0;
    evaluator.Evaluate(Program({ Var("anything", 0) }), &number, nullptr, nullptr);
    EXPECT_TRUE(std::isnan(number));
    }

// One run fills a number, a text and a flag together.
TEST(RpnExpressionTest, Outputs)
    {
    ExpressionEvaluator evaluator(nullptr);
    double number = 0;
    String text("old");
    bool flag = false;
    // ToText leaves the number 1.5 and gives the text "1.5".
    evaluator.Evaluate(Program({ Num(1.5), Op(T::KToText) }), &number, &text, &flag);
    EXPECT_EQ(number, 1.5);
    EXPECT_EQ(text.CreateUtf8String(), "1.5");
    EXPECT_TRUE(flag);
    // A number's text, and NaN kept as NaN.
    evaluator.Evaluate(Program({ Num(KNaN) }), &number, &text, &flag);
    EXPECT_TRUE(std::isnan(number));
    EXPECT_EQ(text.CreateUtf8String(), "nan");
    EXPECT_TRUE(flag);

    number = 3;
    flag = true;
    // A failure resets all three outputs: the number to KNumberNotGiven, the text to empty and the
    // flag to false.
    EXPECT_EQ(ResultOf([&] { evaluator.Evaluate(Program({ Num(1), Num(0), Op(T::KDivide) }), &number, &text, &flag); }), KErrorDivideByZero);
    EXPECT_EQ(number, KNumberNotGiven);
    EXPECT_EQ(text.Length(), 0u);
    EXPECT_FALSE(flag);
    }

TEST(RpnExpressionTest, ConcatenationIntoTheResult)
    {
    const TestDictionary dictionary;
    ExpressionEvaluator evaluator(&dictionary);
    RpnExpression program;
    evaluator.Compile(String("'ab' .. 'cd' .. 'ef' .. x"), program);
    // The strings and the number 5 are joined into one text.
    EXPECT_EQ(StringOf(evaluator, program), "abcdef5");
    TextBuffer<8> small;
    evaluator.EvaluateString(program, small);
    EXPECT_EQ(small.CreateUtf8String(), "abcdef5");
    TextBuffer<4> tiny;
    // A four-unit buffer keeps only the first four units, "abcd", without error.
    evaluator.EvaluateString(program, tiny);
    EXPECT_EQ(tiny.CreateUtf8String(), "abcd");

    // Longer than the result text holds without growing.
    RpnExpression longer;
    evaluator.Compile(String("'0123456789abcdefghij' .. ref .. '0123456789abcdefghij' .. 'z'"), longer);
    EXPECT_EQ(StringOf(evaluator, longer), "0123456789abcdefghijA10123456789abcdefghijz");

    // A failed run leaves the text empty, although concatenations had appended to it.
    RpnExpression failing;
    evaluator.Compile(String("'a' .. 'b' .. 1 / 0"), failing);
    String text("old");
    // On division by zero the partly built "ab" is cleared, and the old text is gone too.
    EXPECT_EQ(ResultOf([&] { evaluator.EvaluateString(failing, text); }), KErrorDivideByZero);
    EXPECT_EQ(text.Length(), 0u);

    // The result text of a finished EvaluateString is not written again by later runs.
    auto gone = std::make_unique<String>();
    evaluator.EvaluateString(program, *gone);
    gone.reset();
    String other;
    evaluator.Evaluate(program, nullptr, &other, nullptr);
    EXPECT_EQ(other.CreateUtf8String(), "abcdef5");
    }

// The evaluator remembers the label parts it has produced across runs. KLabelDistinct drops a text
// that loosely matches one of them, ignoring case, doubled spaces and punctuation.
TEST(RpnExpressionTest, LabelOperations)
    {
    TestDictionary dictionary;
    ExpressionEvaluator evaluator(&dictionary);
    // A text already produced, loosely compared, is dropped.
    EXPECT_EQ(StringOf(evaluator, Program({ Str("Main Street"), Op(T::KLabelDistinct) })), "Main Street");
    EXPECT_EQ(StringOf(evaluator, Program({ Str("main street"), Op(T::KLabelDistinct) })), "");
    EXPECT_EQ(StringOf(evaluator, Program({ Str("Main  Street!"), Op(T::KLabelDistinct) })), "");
    EXPECT_EQ(StringOf(evaluator, Program({ Str("High Street"), Op(T::KLabelDistinct) })), "High Street");
    EXPECT_EQ(StringOf(evaluator, Program({ Num(5), Op(T::KLabelDistinct) })), "5");
    EXPECT_EQ(evaluator.LabelParts().size(), 2u);

    // KLabelAnd joins two strings. An empty string or a number gives empty text, and the number
    // NaN.
    EXPECT_EQ(StringOf(evaluator, Program({ Str("Main"), Str(""), Op(T::KLabelAnd) })), "");
    EXPECT_EQ(StringOf(evaluator, Program({ Str("Main"), Str("St"), Op(T::KLabelAnd) })), "MainSt");
    EXPECT_EQ(StringOf(evaluator, Program({ Str("Main"), Num(1), Op(T::KLabelAnd) })), "");
    double number = 0;
    evaluator.Evaluate(Program({ Str("Main"), Str(""), Op(T::KLabelAnd) }), &number, nullptr, nullptr);
    EXPECT_TRUE(std::isnan(number));

    // ref ' ' name: every item present, or nothing.
    const RpnExpression part = Program({ Var("ref"), Op(T::KLabelAndJump, 5), Str(" "), Op(T::KLabelAnd),
                                         Op(T::KLabelAndJump, 2), Var("name"), Op(T::KLabelAnd) });
    EXPECT_TRUE(part.IsValid());
    EXPECT_EQ(StringOf(evaluator, part), "A1 Main");
    dictionary.m_withName = false;
    EXPECT_EQ(StringOf(evaluator, part), "");

    // name;ref: the first alternative that is true.
    const RpnExpression alternatives = Program({ Var("name"), Op(T::KOrJump, 1), Var("ref"), Op(T::KLabelDistinct) });
    EXPECT_TRUE(alternatives.IsValid());
    EXPECT_EQ(StringOf(evaluator, alternatives), "A1");
    dictionary.m_withName = true;
    EXPECT_EQ(StringOf(evaluator, alternatives), "Main");
    }

// Each operation is written, compared with its bytes, read back, and must use up every byte.
TEST(RpnExpressionTest, OperationBytes)
    {
    struct Case { ExpressionOp op; Bytes bytes; };
    const Case cases[] =
        {
        { Num(0), { 0x00 } },
        { Num(-0.0), { 0x00 } },
        { Num(1), { 0x01, 0x02 } },
        { Num(-3), { 0x01, 0x05 } },
        { Num(0.5), { 0x02, 0x3F, 0xE0, 0, 0, 0, 0, 0, 0 } },
        { Num(KNaN), { 0x02, 0x7F, 0xF8, 0, 0, 0, 0, 0, 0 } },
        { Num(9223372036854775808.0), { 0x02, 0x43, 0xE0, 0, 0, 0, 0, 0, 0 } },
        { Str("ab"), { 0x0E, 0x7F, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 'a', 'b' } },
        { Str("", 0), { 0x08 } },
        { Var("type"), { 0x15, 0x01, 0x04, 't', 'y', 'p', 'e' } },
        { Var("type", 3), { 0x15, 0x06, 0x04, 't', 'y', 'p', 'e' } },
        { Var("", -1), { 0x11, 0x01 } },
        { Op(T::KMultiply, 5), { 0x30 } },
        { Op(T::KOrJump, 3), { 0x99, 0x02, 0x06 } },
        { Op(T::KLabelAndJump, 0), { 0xA8, 0x02 } },
        };
    for (const Case& c: cases)
        {
        SCOPED_TRACE(int(c.op.Type()));
        EXPECT_EQ(Written(c.op), c.bytes);
        MemoryInputStream in(c.bytes.data(), int64_t(c.bytes.size()));
        const ExpressionOp read(in);
        EXPECT_EQ(in.Position(), int64_t(c.bytes.size()));
        EXPECT_EQ(read.Type(), c.op.Type());
        if (std::isnan(c.op.Number()))
            {
            EXPECT_TRUE(std::isnan(read.Number()));
            }
        else if (c.op.Type() <= T::KVariable || c.op.Type() >= T::KOrJump)
            {
            EXPECT_EQ(read.Number(), c.op.Number());
            }
        EXPECT_EQ(read.String().CreateUtf8String(), c.op.String().CreateUtf8String());
        }

    // The compiled variable reference as a whole program.
    const ExpressionEvaluator evaluator(nullptr);
    RpnExpression program;
    // The compiled program for "type" is written as an operation count followed by the one
    // variable operation.
    evaluator.Compile(String("type"), program);
    EXPECT_EQ(Written(program), (Bytes { 0x01, 0x15, 0x01, 0x04, 't', 'y', 'p', 'e' }));

    // Read: a type 2 without operand is unresolved; with both operand bits only the integer
    // follows; type 60 is read as it is.
    const Bytes unresolved = { 0x10 };
    MemoryInputStream in1(unresolved.data(), 1);
    EXPECT_EQ(ExpressionOp(in1).Number(), -1);
    const Bytes both = { 0x03, 0x04 };
    MemoryInputStream in2(both.data(), 2);
    EXPECT_EQ(ExpressionOp(in2).Number(), 2);
    EXPECT_EQ(in2.Position(), 2);
    const Bytes sixty = { 0xE0, 0x03 };
    MemoryInputStream in3(sixty.data(), 2);
    EXPECT_EQ(int(ExpressionOp(in3).Type()), 60);
    }

TEST(RpnExpressionTest, StringsAreCutAndShared)
    {
    const std::u16string units(70000, u'x');
    // 70000 units are cut to 65535 when the operation is built.
    const ExpressionOp op(T::KString, 0, String(units.data(), unsigned(units.size())));
    EXPECT_EQ(op.String().Length(), 65535u);
    const ExpressionOp copy = op;
    // A copy points to the same character data.
    EXPECT_EQ(copy.String().Data(), op.String().Data());
    ExpressionOp other = op;
    // Changing a copy's string leaves the original's 65535 units untouched.
    other.SetString(String("y"));
    EXPECT_EQ(op.String().Length(), 65535u);
    EXPECT_EQ(other.String().CreateUtf8String(), "y");
    other.SetString(String());
    EXPECT_EQ(other.String().Length(), 0u);
    // An emptied string with number 0 writes the same single byte as Str("", 0).
    EXPECT_EQ(Written(other), (Bytes { 0x08 }));

    // A 70000-unit text read from a stream is cut the same way.
    Bytes bytes = { 0x01, 0x0C };      // one operation: a string without operand
    MemoryOutputStream text;
    // The text is written with its length in front, forming the operand that follows the header
    // bytes.
    text.WriteUtf8StringWithLength(std::string(70000, 'x'));
    bytes.insert(bytes.end(), text.Data().begin(), text.Data().end());
    RpnExpression read;
    ASSERT_EQ(ReadResult(bytes, read), KErrorNone);
    EXPECT_EQ(read[0].String().Length(), 65535u);
    }

// Programs arrive from remote queries, written by engines of other versions. What running must
// fail on wherever it gets to the fault is refused when it is read; what may run, depending on the
// values, is read and checked as it runs, and a hostile program fails with KErrorCorrupt there.
TEST(RpnExpressionTest, ReadingRefusesWhatCannotRun)
    {
    struct Case { const char* what; RpnExpression program; };
    const Case corrupt[] =
        {
        { "too few values", Program({ Op(T::KAdd) }) },
        { "two values left", Program({ Num(1), Num(2) }) },
        { "none left", Program({ Num(1), Op(T::KArgument) }) },
        { "range without its bounds", Program({ Num(1), Num(2), Op(T::KInRange) }) },
        { "set count beyond the values", Program({ Num(1), Num(1), Op(T::KInSet) }) },
        { "ranges count beyond the values", Program({ Num(1), Num(1), Num(2), Num(2), Op(T::KInRanges) }) },
        { "fractional set count", Program({ Num(1), Num(1), Num(0.5), Op(T::KInSet) }) },
        { "negative set count", Program({ Num(1), Num(1), Num(-1), Op(T::KNotInSet) }) },
        { "jump past the end", Program({ Num(1), Op(T::KOrJump, 5), Num(2) }) },
        { "jump to the end exactly plus one", Program({ Num(1), Op(T::KOrJump, 2), Num(2) }) },
        { "jump of distance 0", Program({ Num(1), Op(T::KAndJump, 0), Num(2) }) },
        { "jump of distance NaN", Program({ Num(1), Op(T::KAndJump, KNaN), Num(2) }) },
        { "too few values on both ways", Program({ Num(1), Op(T::KOrJump, 1), Num(2), Op(T::KInRange) }) },
        { "no way ends with one value", Program({ Num(1), Num(1), Op(T::KOrJump, 1), Num(2) }) },
        { "unknown types do not help", Program({ Num(1), Op(60), Op(T::KAdd) }) },
        };
    // Each program must fail IsValid, be refused as corrupt when read, and leave the target
    // program empty.
    for (const Case& c: corrupt)
        {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.program.IsValid());
        RpnExpression read;
        EXPECT_EQ(ReadResult(Written(c.program), read), KErrorCorrupt);
        EXPECT_TRUE(read.empty());
        }

    // Read, and run as written: by values where the reader cannot know them.
    struct Run { const char* what; RpnExpression program; double number; uint32_t code; };
    const double max = KNumberNotGiven;
    const Run runs[] =
        {
        { "type 60 from a newer writer", Program({ Num(1), Op(60) }), 1, KErrorNone },
        { "types 41 and 1000 among the others", Program({ Num(2), Op(41), Num(3), Op(1000), Op(T::KAdd) }), 5, KErrorNone },
        { "computed set count", Program({ Num(1), Num(1), Num(0), Num(1), Op(T::KAdd), Op(T::KInSet) }), 1, KErrorNone },
        { "set count brought by a jump", Program({ Num(5), Num(5), Num(1), Op(T::KOrJump, 1), Num(1), Op(T::KInSet) }), 1, KErrorNone },
        { "ranges count behind an unknown type", Program({ Num(3), Num(1), Num(5), Num(1), Op(60), Op(T::KInRanges) }), 1, KErrorNone },
        { "computed count beyond the values", Program({ Num(1), Num(1), Num(1000), Num(1000), Op(T::KAdd), Op(T::KInSet) }), max, KErrorCorrupt },
        { "computed negative count", Program({ Num(1), Num(1), Num(0), Num(1), Op(T::KSubtract), Op(T::KInSet) }), max, KErrorCorrupt },
        { "count of 2^31 brought by a jump", Program({ Num(1), Num(2147483648.0), Op(T::KOrJump, 1), Num(0), Op(T::KInRanges) }), max, KErrorCorrupt },
        { "jump arriving with another depth, not taken", Program({ Num(0), Op(T::KOrJump, 2), Num(2), Num(3), Op(T::KAdd) }), 5, KErrorNone },
        { "jump arriving with another depth, taken", Program({ Num(1), Op(T::KOrJump, 2), Num(2), Num(3), Op(T::KAdd) }), max, KErrorCorrupt },
        { "the way taken ends with two values", Program({ Num(1), Num(0), Op(T::KAndJump, 1), Op(T::KNegate) }), max, KErrorCorrupt },
        { "the way taken ends with one value", Program({ Num(1), Num(2), Op(T::KAndJump, 1), Op(T::KNegate) }), -1, KErrorNone },
        { "index beyond 32 bits", Program({ Var("x", 1099511627776.0) }), KNaN, KErrorNone },
        { "fractional index", Program({ Var("x", 0.5) }), 42, KErrorNone },
        { "arguments that are not there", Program({ Var("x", -5) }), 5, KErrorNone },
        { "argument taken by a later name", Program({ Num(1), Op(T::KArgument), Var("x", -5), Var("x"), Op(T::KAdd) }), 10, KErrorNone },
        };
    const TestDictionary dictionary;
    for (const Run& r: runs)
        {
        SCOPED_TRACE(r.what);
        EXPECT_TRUE(r.program.IsValid());
        RpnExpression read;
        // Reading must accept these programs and write them back byte for byte.
        ASSERT_EQ(ReadResult(Written(r.program), read), KErrorNone);
        EXPECT_EQ(Written(read), Written(r.program));
        ExpressionEvaluator evaluator(&dictionary);
        double number = 0;
        EXPECT_EQ(ResultOf([&] { evaluator.Evaluate(read, &number, nullptr, nullptr); }), r.code);
        if (std::isnan(r.number))
            {
            EXPECT_TRUE(std::isnan(number));
            }
        else
            {
            EXPECT_EQ(number, r.number);
            }
        }

    // Operands of a variable that only the double form carries are kept as the integers they are
    // written as, so that they mean the same once written: NaN is -1 (by name, here the empty
    // one), 2.5 is index 2, and -0.5 is index 0, not a name.
    struct Index { Bytes bytes; double kept; double number; };
    const Index indexes[] =
        {
        { { 0x01, 0x12, 0x7F, 0xF8, 0, 0, 0, 0, 0, 0 }, -1, KNaN },
        { { 0x01, 0x12, 0x40, 0x04, 0, 0, 0, 0, 0, 0 }, 2, KNaN },
        { { 0x01, 0x12, 0xBF, 0xE0, 0, 0, 0, 0, 0, 0 }, 0, 42 },
        };
    for (const Index& index: indexes)
        {
        RpnExpression read;
        ASSERT_EQ(ReadResult(index.bytes, read), KErrorNone);
        EXPECT_EQ(read[0].Number(), index.kept);
        ExpressionEvaluator evaluator(&dictionary);
        double number = 0;
        evaluator.Evaluate(read, &number, nullptr, nullptr);
        EXPECT_TRUE(std::isnan(index.number) ? std::isnan(number) : number == index.number);
        RpnExpression again;
        ASSERT_EQ(ReadResult(Written(read), again), KErrorNone);
        EXPECT_EQ(again[0].Number(), index.kept);
        }

    // Programs that pass IsValid, including an empty one, read back without error and write the
    // same bytes.
    const RpnExpression valid[] =
        {
        RpnExpression(),
        Program({ Num(1) }),
        Program({ Num(3), Num(1), Num(2), Num(3), Num(5), Num(2), Op(T::KInRanges) }),
        Program({ Var("name"), Op(T::KOrJump, 3), Var("name:en"), Op(T::KOrJump, 1), Var("ref"), Op(T::KLabelDistinct) }),
        Program({ Var("ref"), Op(T::KLabelAndJump, 2), Str(" "), Op(T::KLabelAnd) }),
        Program({ Num(1), Op(T::KArgument), Var("x", -2), Op(T::KArgument), Var("f") }),
        Program({ Num(1), Op(T::KArgument), Num(2) }),
        };
    for (const RpnExpression& program: valid)
        {
        EXPECT_TRUE(program.IsValid());
        RpnExpression read;
        EXPECT_EQ(ReadResult(Written(program), read), KErrorNone);
        EXPECT_EQ(Written(read), Written(program));
        }
    }

TEST(RpnExpressionTest, ReadingBoundsTheCount)
    {
    // 2^40 operations announced, two present.
    Bytes bytes = { 0x80, 0x80, 0x80, 0x80, 0x80, 0x20, 0x01, 0x02, 0x00 };
    // A count far beyond the bytes present is refused before any operations are read.
    RpnExpression read;
    EXPECT_EQ(ReadResult(bytes, read), KErrorCorrupt);
    // Every operation takes at least one byte: a count one above the bytes left fails.
    EXPECT_EQ(ReadResult({ 0x03, 0x00, 0x00 }, read), KErrorCorrupt);
    // Both operations are read, but the program leaves two values, so it is refused and left
    // empty.
    EXPECT_EQ(ReadResult({ 0x02, 0x00, 0x00 }, read), KErrorCorrupt);       // read, then refused: two values left
    EXPECT_TRUE(read.empty());
    EXPECT_EQ(ReadResult({ 0x01, 0x01 }, read), KErrorEndOfData);               // truncated operand

    // A stream that cannot tell its length: operations are read as they come, until it ends.
    UnknownLengthStream unknown(bytes);
    // With no known length the count cannot be checked in advance, so reading goes on until the
    // data ends.
    EXPECT_EQ(ResultOf([&] { read.Read(unknown); }), KErrorEndOfData);
    const Bytes good = { 0x03, 0x01, 0x04, 0x01, 0x06, 0x50 };
    UnknownLengthStream fine(good);
    read.Read(fine);
    ExpressionEvaluator evaluator(nullptr);
    double number = 0;
    evaluator.Evaluate(read, &number, nullptr, nullptr);
    // The program read from the stream of unknown length runs to the number 5.
    EXPECT_EQ(number, 5);
    }
