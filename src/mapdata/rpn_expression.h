// Compiled expressions: programs of operations in reverse Polish order, and their stream form.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"

namespace HalvorineCore {

class ExpressionValue;
class InputStream;
class OutputStream;

/**
The operations of a compiled program. "top" is the last value of the stack and "second" the one
below it; an operation on two values replaces second by the result and drops top.

KArgument moves top to a list of pending arguments, which the next KVariable takes. A KVariable
with an index (0 or more) or with -1 takes them all; one whose look-up lies inside the arguments
of another call, after some of those, has the operand -2 - n and takes only the last n (or all,
when fewer are pending): so in f[1][x] the variable x does not take the 1 that belongs to f.
*/
enum class ExpressionOpType : int32_t
    {
    KNumber = 0,                        // push the number operand
    KString = 1,                        // push the string; its number is the operand unless KNumberNotGiven
    KVariable = 2,                      // push a variable: the operand is its index, or negative (below)
    KNegate = 3,
    KBitwiseNot = 4,
    KLogicalNot = 5,
    KMultiply = 6,
    KDivide = 7,
    KRemainder = 8,
    KRound = 9,
    KAdd = 10,
    KSubtract = 11,
    KShiftLeft = 12,
    KShiftRight = 13,
    KLess = 14,
    KLessOrEqual = 15,
    KEqual = 16,
    KNotEqual = 17,
    KGreaterOrEqual = 18,
    KGreater = 19,
    KBitwiseAnd = 20,
    KBitwiseXor = 21,
    KBitwiseOr = 22,
    KInSet = 23,                        // x, n items, the count n
    KNotInSet = 24,
    KInRange = 25,                      // x, lo, hi
    KNotInRange = 26,
    KInRanges = 27,                     // x, n pairs lo, hi, the count n
    KNotInRanges = 28,
    KEqualIgnoringCase = 29,
    KEqualIgnoringCaseAndAccents = 30,
    KEqualFuzzy = 31,
    KWildcardMatch = 32,
    KConcat = 33,
    KArgument = 34,                     // move top into the arguments of the next variable
    KOrJump = 35,                       // the operand is the distance of the jump
    KAndJump = 36,
    KLabelAndJump = 37,
    KLabelDistinct = 38,
    KToText = 39,
    KLabelAnd = 40
    };

constexpr int32_t KLastExpressionOpType = int32_t(ExpressionOpType::KLabelAnd);

/** The longest string an operation holds, in UTF-16 units. */
constexpr unsigned KMaxExpressionOpStringLength = 0xFFFF;

/**
One operation: its type, a number operand and a string. The string is an array whose first unit
holds the length and the following units the text; an empty string is no array at all. Copies
share the array.

Stream form, integers as varints:
  header            unsigned: type << 3, + 1 if an integer operand follows, + 2 if a double
                    operand follows (and not 1), + 4 if a string follows
  integer operand   signed (zigzag), 64 bits
  double operand    8 bytes, big-endian
  string            varint byte length, then UTF-8
*/
class ExpressionOp
    {
    public:
    ExpressionOp() = default;
    explicit ExpressionOp(ExpressionOpType aType, double aNumber = 0): m_type(aType), m_number(aNumber) { }
    ExpressionOp(ExpressionOpType aType, double aNumber, const MString& aString);
    /** Reads the stream form; the type is not checked. */
    explicit ExpressionOp(InputStream& aStream);
    void Write(OutputStream& aStream) const;

    ExpressionOpType Type() const { return m_type; }
    double Number() const { return m_number; }
    void SetNumber(double aNumber) { m_number = aNumber; }
    /** A view of the string, valid while this operation or a copy of it keeps the array. */
    Text String() const;
    /** Replaces the string; beyond KMaxExpressionOpStringLength units it is cut. */
    void SetString(const MString& aString);

    private:
    ExpressionOpType m_type = ExpressionOpType::KNumber;
    double m_number = 0;
    std::shared_ptr<const uint16_t[]> m_string;
    };

/**
A compiled expression: its operations in execution order. Copies share the operations' strings.
An empty program may be stored and written, but running it fails (EvaluateString excepted).

Stream form: a varint count of operations, then the operations.
*/
class RpnExpression: public std::vector<ExpressionOp>
    {
    public:
    /** Appends a constant: a string value as KString with its number and text, else KNumber. */
    void Append(const ExpressionValue& aValue);
    void Write(OutputStream& aStream) const;
    /**
    Reads a program and appends it. Operations of types this reader does not know are kept and
    do nothing when the program runs. A count beyond what the stream can hold, or a program that
    could not run (see IsValid), fails with KErrorCorrupt, and nothing is appended.
    */
    void Read(InputStream& aStream);

    /**
    False when running the program must fail wherever it gets to the fault: a jump out of the
    program, an operation that would find too few values on every way to it (a constant count of
    a set or of ranges included), or an end that cannot hold exactly one value. What depends on
    values (a count computed or brought by a jump, one of several ways to an operation) is
    checked while the program runs. The empty program is valid.
    */
    bool IsValid() const;
    };

} // namespace HalvorineCore
