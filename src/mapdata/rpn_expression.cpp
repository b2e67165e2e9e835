#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "core/string.h"
#include "mapdata/expression.h"
#include "mapdata/expression_value.h"
#include "mapdata/rpn_expression.h"

namespace HalvorineCore {

namespace {

// Header bits of an operation in the stream form.
constexpr uint32_t KIntegerOperandBit = 1;
constexpr uint32_t KDoubleOperandBit = 2;
constexpr uint32_t KStringBit = 4;
constexpr unsigned KTypeShift = 3;

// Room reserved for the operations of a program on a stream of unknown length; beyond it the
// vector grows as operations arrive.
constexpr uint64_t KUncheckedReserve = 1024;

// Programs with at most this many pushing operations run on a stack on the frame.
constexpr size_t KInlineStackSize = 12;

// A variable with the operand -1, or with an index, takes every pending argument.
constexpr int64_t KAllArguments = -1;

/** The number of pending arguments a variable takes: the operand -2 - n takes the last n. */
int64_t OwnArgumentCount(double aOperand)
    {
    if (!(aOperand <= -2))
        return KAllArguments;
    return aOperand < -9.0e18 ? INT64_MAX : int64_t(-2 - aOperand);
    }

/** True when aNumber is a whole number that a 64-bit integer holds. */
bool IsInt64(double aNumber)
    {
    return aNumber >= -9223372036854775808.0 && aNumber < 9223372036854775808.0 && aNumber == std::trunc(aNumber);
    }

/** aNumber truncated to a 64-bit integer, saturating; NaN gives aNaN. */
int64_t TruncatedInt64(double aNumber, int64_t aNaN)
    {
    if (std::isnan(aNumber))
        return aNaN;
    if (aNumber <= -9223372036854775808.0)
        return INT64_MIN;
    if (aNumber >= 9223372036854775808.0)
        return INT64_MAX;
    return int64_t(aNumber);
    }

int64_t KnownLength(InputStream& aStream)
    {
    try
        {
        return std::max<int64_t>(aStream.StreamLength(), -1);
        }
    catch (const Result&)
        {
        return -1;      // standard input, for one, cannot tell its length
        }
    }

bool PushesValue(ExpressionOpType aType)
    {
    return aType == ExpressionOpType::KNumber || aType == ExpressionOpType::KString ||
           aType == ExpressionOpType::KVariable;
    }

/** The number of values an operation takes from the stack; 0 for the pushing ones. */
unsigned OperandCount(ExpressionOpType aType)
    {
    switch (aType)
        {
        case ExpressionOpType::KNumber:
        case ExpressionOpType::KString:
        case ExpressionOpType::KVariable:
            return 0;
        case ExpressionOpType::KNegate:
        case ExpressionOpType::KBitwiseNot:
        case ExpressionOpType::KLogicalNot:
        case ExpressionOpType::KArgument:
        case ExpressionOpType::KOrJump:
        case ExpressionOpType::KAndJump:
        case ExpressionOpType::KLabelAndJump:
        case ExpressionOpType::KLabelDistinct:
        case ExpressionOpType::KToText:
        // The count of a set or list of ranges, at least; the rest is checked with the count.
        case ExpressionOpType::KInSet:
        case ExpressionOpType::KNotInSet:
        case ExpressionOpType::KInRanges:
        case ExpressionOpType::KNotInRanges:
            return 1;
        case ExpressionOpType::KInRange:
        case ExpressionOpType::KNotInRange:
            return 3;
        default:
            return 2;
        }
    }

bool IsKnownType(ExpressionOpType aType)
    {
    return int32_t(aType) >= 0 && int32_t(aType) <= KLastExpressionOpType;
    }

bool IsSetOrRanges(ExpressionOpType aType)
    {
    return aType == ExpressionOpType::KInSet || aType == ExpressionOpType::KNotInSet ||
           aType == ExpressionOpType::KInRanges || aType == ExpressionOpType::KNotInRanges;
    }

bool IsRanges(ExpressionOpType aType)
    {
    return aType == ExpressionOpType::KInRanges || aType == ExpressionOpType::KNotInRanges;
    }

bool IsJump(ExpressionOpType aType)
    {
    return aType == ExpressionOpType::KOrJump || aType == ExpressionOpType::KAndJump ||
           aType == ExpressionOpType::KLabelAndJump;
    }

/**
The operation a jump at aIndex continues with, or 0 when its distance is not at least 1 or
reaches past the end. The distance is the operand truncated to an integer.
*/
size_t JumpTarget(const ExpressionOp& aOp, size_t aIndex, size_t aCount)
    {
    const double distance = aOp.Number();
    if (!(distance >= 1) || distance >= double(aCount - aIndex))
        return 0;
    return aIndex + size_t(distance) + 1;
    }

/** The count of a set or a list of ranges: a whole number from 0 to 2^31 - 1, else -1. */
int64_t MembershipCount(const ExpressionValue& aCount)
    {
    const double n = aCount.Number();
    if (!aCount.IsNumber() || !(n >= 0) || n > double(INT32_MAX) || n != std::trunc(n))
        return -1;
    return int64_t(n);
    }

ExpressionValue Flag(bool aValue)
    {
    return ExpressionValue(aValue ? 1.0 : 0.0);
    }

/**
The values of one run of a program: the stack and the pending arguments, on the caller's frame
for short programs. Every value comes from a pushing operation, so neither can hold more values
than the program has of those.
*/
class Machine
    {
    public:
    Machine(ExpressionEvaluator& aEvaluator, const RpnExpression& aProgram):
        m_evaluator(aEvaluator), m_program(aProgram)
        {
        size_t pushes = 0;
        for (const ExpressionOp& op: aProgram)
            if (PushesValue(op.Type()))
                pushes++;
        if (pushes > KInlineStackSize)
            {
            m_heap = std::make_unique<ExpressionValue[]>(pushes * 2);
            m_stack = m_heap.get();
            m_pending = m_stack + pushes;
            }
        }

    ExpressionValue Run();

    private:
    void Need(size_t aCount) const
        {
        if (m_depth < aCount)
            throw Result(10);
        }
    ExpressionValue& Top() { return m_stack[m_depth - 1]; }
    ExpressionValue& Second() { return m_stack[m_depth - 2]; }
    /** Replaces second by aResult and drops top. */
    void Binary(ExpressionValue aResult)
        {
        Second() = std::move(aResult);
        Drop();
        }
    void Drop() { m_stack[--m_depth] = ExpressionValue(); }
    void Push(ExpressionValue aValue) { m_stack[m_depth++] = std::move(aValue); }
    void Variable(const ExpressionOp& aOp);
    void Membership(ExpressionOpType aType);
    void Step(size_t& aIndex);

    ExpressionEvaluator& m_evaluator;
    const RpnExpression& m_program;
    ExpressionValue m_inline[KInlineStackSize * 2];
    std::unique_ptr<ExpressionValue[]> m_heap;
    ExpressionValue* m_stack = m_inline;
    size_t m_depth = 0;
    ExpressionValue* m_pending = m_inline + KInlineStackSize;
    size_t m_pendingCount = 0;
    };

ExpressionValue Machine::Run()
    {
    if (m_program.empty())
        throw Result(10);
    for (size_t i = 0; i < m_program.size(); i++)
        Step(i);
    if (m_depth != 1)
        throw Result(10);
    return std::move(m_stack[0]);
    }

void Machine::Variable(const ExpressionOp& aOp)
    {
    const int64_t own = OwnArgumentCount(aOp.Number());
    if (own != KAllArguments && uint64_t(own) > m_pendingCount)
        throw Result(10);
    const size_t count = own == KAllArguments ? m_pendingCount : size_t(own);
    const size_t first = m_pendingCount - count;
    Push(ExpressionValue());
    const MVariableDictionary* dictionary = m_evaluator.Dictionary();
    if (dictionary)
        {
        const ExpressionValue* arguments = count ? m_pending + first : nullptr;
        if (aOp.Number() >= 0)
            dictionary->Find(int(ExpressionValue::SaturatedInt32(aOp.Number())), Top(), arguments, unsigned(count));
        else
            dictionary->Find(aOp.String(), Top(), arguments, unsigned(count));
        }
    while (m_pendingCount > first)
        m_pending[--m_pendingCount] = ExpressionValue();
    }

void Machine::Membership(ExpressionOpType aType)
    {
    const bool ranges = IsRanges(aType);
    const int64_t n = MembershipCount(Top());
    const uint64_t items = ranges ? uint64_t(n) * 2 : uint64_t(n);
    if (n < 0 || items >= m_depth - 1)
        throw Result(10);
    const size_t first = m_depth - 1 - size_t(items);
    const ExpressionValue& x = m_stack[first - 1];
    bool found = false;
    for (size_t i = first; i < m_depth - 1 && !found; i += ranges ? 2 : 1)
        found = ranges ? x >= m_stack[i] && x <= m_stack[i + 1] : x == m_stack[i];
    const bool negate = aType == ExpressionOpType::KNotInSet || aType == ExpressionOpType::KNotInRanges;
    while (m_depth > first)
        Drop();
    Top() = Flag(found != negate);
    }

void Machine::Step(size_t& aIndex)
    {
    const ExpressionOp& op = m_program[aIndex];
    const ExpressionOpType type = op.Type();
    if (!IsKnownType(type))
        return;
    Need(OperandCount(type));
    switch (type)
        {
        case ExpressionOpType::KNumber:
            Push(ExpressionValue(op.Number()));
            break;
        case ExpressionOpType::KString:
            Push(ExpressionValue(op.String(), op.Number()));
            break;
        case ExpressionOpType::KVariable:
            Variable(op);
            break;
        case ExpressionOpType::KNegate:
            Top() = ExpressionValue(-Top().Number());
            break;
        case ExpressionOpType::KBitwiseNot:
            Top() = ExpressionValue(double(~Top().ToInt32()));
            break;
        case ExpressionOpType::KLogicalNot:
            Top() = Flag(!Top().IsTrue());
            break;
        case ExpressionOpType::KMultiply:
            Binary(ExpressionValue(Second().Number() * Top().Number()));
            break;
        case ExpressionOpType::KDivide:
            if (Top().Number() == 0)
                throw Result(34);
            Binary(ExpressionValue(Second().Number() / Top().Number()));
            break;
        case ExpressionOpType::KRemainder:
            {
            const int32_t a = Second().ToInt32();
            const int32_t b = Top().ToInt32();
            if (b == 0)
                throw Result(34);
            // -2^31 % -1 overflows the division; every remainder by -1 is 0.
            Binary(ExpressionValue(double(b == -1 ? 0 : a % b)));
            break;
            }
        case ExpressionOpType::KRound:
            {
            const double scale = std::pow(10.0, Top().ToInt32());
            Binary(ExpressionValue(std::floor(Second().Number() * scale + 0.5) / scale));
            break;
            }
        case ExpressionOpType::KAdd:
            Binary(ExpressionValue(Second().Number() + Top().Number()));
            break;
        case ExpressionOpType::KSubtract:
            Binary(ExpressionValue(Second().Number() - Top().Number()));
            break;
        case ExpressionOpType::KShiftLeft:
            {
            const uint64_t value = uint64_t(int64_t(Second().ToInt32()));
            Binary(ExpressionValue(double(int64_t(value << (Top().ToInt32() & 63)))));
            break;
            }
        case ExpressionOpType::KShiftRight:
            Binary(ExpressionValue(double(Second().ToInt32() >> (Top().ToInt32() & 31))));
            break;
        case ExpressionOpType::KLess:
            Binary(Flag(Second() < Top()));
            break;
        case ExpressionOpType::KLessOrEqual:
            Binary(Flag(Second() <= Top()));
            break;
        case ExpressionOpType::KEqual:
            Binary(Flag(Second() == Top()));
            break;
        case ExpressionOpType::KNotEqual:
            Binary(Flag(Second() != Top()));
            break;
        case ExpressionOpType::KGreaterOrEqual:
            Binary(Flag(Second() >= Top()));
            break;
        case ExpressionOpType::KGreater:
            Binary(Flag(Second() > Top()));
            break;
        case ExpressionOpType::KBitwiseAnd:
            Binary(ExpressionValue(double(Second().ToInt32() & Top().ToInt32())));
            break;
        case ExpressionOpType::KBitwiseXor:
            Binary(ExpressionValue(double(Second().ToInt32() ^ Top().ToInt32())));
            break;
        case ExpressionOpType::KBitwiseOr:
            Binary(ExpressionValue(double(Second().ToInt32() | Top().ToInt32())));
            break;
        case ExpressionOpType::KInSet:
        case ExpressionOpType::KNotInSet:
        case ExpressionOpType::KInRanges:
        case ExpressionOpType::KNotInRanges:
            Membership(type);
            break;
        case ExpressionOpType::KInRange:
        case ExpressionOpType::KNotInRange:
            {
            const ExpressionValue& x = m_stack[m_depth - 3];
            const bool inside = x >= Second() && x <= Top();
            Drop();
            Drop();
            Top() = Flag(inside != (type == ExpressionOpType::KNotInRange));
            break;
            }
        case ExpressionOpType::KEqualIgnoringCase:
            Binary(Flag(Second().Compare(Top(), StringMatchMethod::FoldCase)));
            break;
        case ExpressionOpType::KEqualIgnoringCaseAndAccents:
            Binary(Flag(Second().Compare(Top(), StringMatchMethod::Fold)));
            break;
        case ExpressionOpType::KEqualFuzzy:
            Binary(Flag(Second().Compare(Top(), StringMatchMethod::Fuzzy)));
            break;
        case ExpressionOpType::KWildcardMatch:
            Binary(Flag(Second().WildMatch(Top())));
            break;
        case ExpressionOpType::KConcat:
            {
            ExpressionValue a = Second().ToString();
            ExpressionValue b = Top().ToString();
            if (a.Text().Length() == 0)
                Binary(std::move(b));
            else if (b.Text().Length() == 0)
                Binary(std::move(a));
            else
                Binary(m_evaluator.Concat(a.Text(), b.Text()));
            break;
            }
        case ExpressionOpType::KArgument:
            m_pending[m_pendingCount++] = std::move(Top());
            Drop();
            break;
        case ExpressionOpType::KOrJump:
        case ExpressionOpType::KAndJump:
        case ExpressionOpType::KLabelAndJump:
            {
            const size_t target = JumpTarget(op, aIndex, m_program.size());
            if (!target)
                throw Result(10);
            bool jump;
            if (type == ExpressionOpType::KOrJump)
                jump = Top().IsTrue();
            else if (type == ExpressionOpType::KAndJump)
                jump = !Top().IsTrue();
            else
                jump = !(Top().IsString() && Top().Text().Length() != 0);
            if (jump)
                aIndex = target - 1;
            else if (type != ExpressionOpType::KLabelAndJump)
                Drop();
            break;
            }
        case ExpressionOpType::KLabelDistinct:
            m_evaluator.DistinctLabelPart(Top());
            break;
        case ExpressionOpType::KToText:
            Top() = Top().ToString();
            break;
        case ExpressionOpType::KLabelAnd:
            if (Second().IsString() && Top().IsString() && Second().Text().Length() && Top().Text().Length())
                Binary(m_evaluator.Concat(Second().Text(), Top().Text()));
            else
                Binary(ExpressionValue());
            break;
        }
    }

} // namespace

ExpressionOp::ExpressionOp(ExpressionOpType aType, double aNumber, const MString& aString):
    m_type(aType), m_number(aNumber)
    {
    SetString(aString);
    }

ExpressionOp::ExpressionOp(InputStream& aStream)
    {
    const uint32_t header = aStream.ReadUintMax32();
    m_type = ExpressionOpType(int32_t(header >> KTypeShift));
    m_number = m_type == ExpressionOpType::KVariable ? -1 : 0;
    if (header & KIntegerOperandBit)
        m_number = double(aStream.ReadInt());
    else if (header & KDoubleOperandBit)
        m_number = aStream.ReadDouble();
    if (header & KStringBit)
        SetString(aStream.ReadUtf8StringWithLength());
    }

void ExpressionOp::Write(OutputStream& aStream) const
    {
    uint32_t header = uint32_t(m_type) << KTypeShift;
    int64_t integer = 0;
    switch (m_type)
        {
        case ExpressionOpType::KVariable:
            header |= KIntegerOperandBit;
            integer = TruncatedInt64(m_number, -1);
            break;
        case ExpressionOpType::KNumber:
        case ExpressionOpType::KString:
        case ExpressionOpType::KOrJump:
        case ExpressionOpType::KAndJump:
        case ExpressionOpType::KLabelAndJump:
            if (m_number == 0)
                break;
            if (IsInt64(m_number))
                {
                header |= KIntegerOperandBit;
                integer = int64_t(m_number);
                }
            else
                header |= KDoubleOperandBit;
            break;
        default:
            break;
        }
    if (m_string)
        header |= KStringBit;
    aStream.WriteUint(uint64_t(header));
    if (header & KIntegerOperandBit)
        aStream.WriteInt(integer);
    else if (header & KDoubleOperandBit)
        aStream.WriteDouble(m_number);
    if (m_string)
        aStream.WriteUtf8StringWithLength(String());
    }

Text ExpressionOp::String() const
    {
    if (!m_string)
        return Text();
    return Text(m_string.get() + 1, m_string[0]);
    }

void ExpressionOp::SetString(const MString& aString)
    {
    const unsigned length = std::min(aString.Length(), KMaxExpressionOpStringLength);
    if (length == 0)
        {
        m_string.reset();
        return;
        }
    std::shared_ptr<uint16_t[]> units = std::make_shared<uint16_t[]>(length + 1);
    units[0] = uint16_t(length);
    std::copy(aString.Data(), aString.Data() + length, units.get() + 1);
    m_string = std::move(units);
    }

void RpnExpression::Append(const ExpressionValue& aValue)
    {
    if (aValue.IsString())
        emplace_back(ExpressionOpType::KString, aValue.Number(), aValue.Text());
    else
        emplace_back(ExpressionOpType::KNumber, aValue.Number());
    }

void RpnExpression::Write(OutputStream& aStream) const
    {
    aStream.WriteUint(uint64_t(size()));
    for (const ExpressionOp& op: *this)
        op.Write(aStream);
    }

void RpnExpression::Read(InputStream& aStream)
    {
    const uint64_t count = aStream.ReadUint();
    RpnExpression program;
    const int64_t length = KnownLength(aStream);
    if (length >= 0)
        {
        // Every operation takes at least its header byte.
        const int64_t left = std::max<int64_t>(length - aStream.Position(), 0);
        if (count > uint64_t(left))
            throw Result(10);
        program.reserve(size_t(count));
        }
    else
        program.reserve(size_t(std::min(count, KUncheckedReserve)));
    for (uint64_t i = 0; i < count; i++)
        program.emplace_back(aStream);
    if (!program.IsValid())
        throw Result(10);
    if (empty())
        swap(program);
    else
        insert(end(), program.begin(), program.end());
    }

bool RpnExpression::IsValid() const
    {
    struct State
        {
        int64_t depth = 0;          // values on the stack
        int64_t pending = 0;        // arguments waiting for their variable
        bool operator==(const State&) const = default;
        };
    const size_t count = size();
    // The state with which jumps arrive at each operation and at the end. Jumps only go
    // forward, so one pass sees every way into an operation.
    std::vector<State> arriving(count + 1, State { -1, -1 });
    const State none { -1, -1 };
    State state;
    for (size_t i = 0; i < count; i++)
        {
        const ExpressionOp& op = (*this)[i];
        const ExpressionOpType type = op.Type();
        if (!IsKnownType(type))
            return false;
        if (arriving[i] != none && arriving[i] != state)
            return false;
        if (state.depth < int64_t(OperandCount(type)))
            return false;
        if (type == ExpressionOpType::KVariable)
            {
            // A resolved index must be a whole number that an int holds; a name takes its own
            // arguments, or all that are pending.
            const double number = op.Number();
            if (std::isnan(number) || number != std::trunc(number) || number > double(INT32_MAX))
                return false;
            const int64_t own = OwnArgumentCount(number);
            if (own == KAllArguments)
                state.pending = 0;
            else if (own > state.pending)
                return false;
            else
                state.pending -= own;
            state.depth++;
            }
        else if (PushesValue(type))
            state.depth++;
        else if (IsSetOrRanges(type))
            {
            // The count must be the constant pushed just before, not a value a jump brings.
            if (i == 0 || arriving[i] != none || (*this)[i - 1].Type() != ExpressionOpType::KNumber)
                return false;
            const int64_t n = MembershipCount(ExpressionValue((*this)[i - 1].Number()));
            const int64_t items = IsRanges(type) ? n * 2 : n;
            if (n < 0 || items >= state.depth - 1)
                return false;
            state.depth -= items + 1;
            }
        else if (IsJump(type))
            {
            const size_t target = JumpTarget(op, i, count);
            if (!target || (arriving[target] != none && arriving[target] != state))
                return false;
            arriving[target] = state;
            if (type != ExpressionOpType::KLabelAndJump)
                state.depth--;
            }
        else if (type == ExpressionOpType::KArgument)
            {
            state.depth--;
            state.pending++;
            }
        else
            state.depth -= int64_t(OperandCount(type)) - 1;
        }
    if (count == 0)
        return true;
    return state.depth == 1 && (arriving[count] == none || arriving[count].depth == 1);
    }

void ExpressionEvaluator::Evaluate(const RpnExpression& aProgram, double* aNumber, MString* aText, bool* aFlag)
    {
    if (aNumber)
        *aNumber = KNumberNotGiven;
    if (aText)
        aText->Set(u"", 0);
    if (aFlag)
        *aFlag = false;

    ExpressionValue value;
    try
        {
        Machine machine(*this, aProgram);
        value = machine.Run();
        }
    catch (...)
        {
        // Concatenations may have appended to the result text.
        if (aText)
            aText->Set(u"", 0);
        throw;
        }

    if (aNumber)
        *aNumber = value.Number();
    if (aText)
        {
        // The text may lie in aText itself, appended there by concatenations; Set allows that.
        const ExpressionValue text = value.IsString() ? value : value.ToString();
        aText->Set(text.Text().Data(), text.Text().Length());
        }
    if (aFlag)
        *aFlag = value.IsTrue();
    }

void ExpressionEvaluator::EvaluateString(const RpnExpression& aProgram, MString& aText)
    {
    aText.Set(u"", 0);
    if (aProgram.empty())
        return;
    // Concatenations append into aText only while this call runs: afterwards it may be gone.
    struct OutputText
        {
        OutputText(MString*& aSlot, MString& aText): m_slot(aSlot) { m_slot = &aText; }
        ~OutputText() { m_slot = nullptr; }
        MString*& m_slot;
        } output(m_outputText, aText);
    Evaluate(aProgram, nullptr, &aText, nullptr);
    }

bool ExpressionEvaluator::EvaluateLogical(const RpnExpression& aProgram)
    {
    bool flag = false;
    Evaluate(aProgram, nullptr, nullptr, &flag);
    return flag;
    }

} // namespace HalvorineCore
