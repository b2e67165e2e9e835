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

ExpressionValue Truth(bool aValue)
    {
    return ExpressionValue(aValue ? 1.0 : 0.0);
    }

/**
A stack of values in storage that the caller provides, every access checked: reaching below its
bottom or pushing beyond its capacity fails with KErrorCorrupt, so that no program, however made, reads or
writes outside it.
*/
class ValueStack
    {
    public:
    ValueStack(ExpressionValue* aStorage, size_t aCapacity): m_values(aStorage), m_capacity(aCapacity) { }
    ValueStack(const ValueStack&) = delete;
    ValueStack& operator=(const ValueStack&) = delete;

    size_t Depth() const { return m_depth; }
    /** Fails with KErrorCorrupt unless the stack holds at least aCount values. */
    void Need(size_t aCount) const
        {
        if (m_depth < aCount)
            throw Result(KErrorCorrupt);
        }
    /** The value aIndex places below the top: 0 is the top. */
    ExpressionValue& operator[](size_t aIndex)
        {
        Need(aIndex + 1);
        return m_values[m_depth - 1 - aIndex];
        }
    /** The top aCount values, the deepest first. */
    ExpressionValue* Last(size_t aCount)
        {
        Need(aCount);
        return m_values + (m_depth - aCount);
        }
    void Push(ExpressionValue aValue)
        {
        if (m_depth == m_capacity)
            throw Result(KErrorCorrupt);
        m_values[m_depth++] = std::move(aValue);
        }
    void Drop(size_t aCount)
        {
        Need(aCount);
        for (; aCount; aCount--)
            m_values[--m_depth] = ExpressionValue();
        }
    /** Replaces the top aCount values (at least one) by aResult. */
    void Replace(size_t aCount, ExpressionValue aResult)
        {
        Need(aCount);
        Drop(aCount - 1);
        m_values[m_depth - 1] = std::move(aResult);
        }

    private:
    ExpressionValue* m_values;
    size_t m_capacity;
    size_t m_depth = 0;
    };

/**
One run of a program: the value stack and the pending arguments, on the caller's frame for short
programs. Jumps only go forward, so each pushing operation runs once at most and neither stack
needs room for more values than the program has of those.
*/
class Machine
    {
    public:
    Machine(ExpressionEvaluator& aEvaluator, const RpnExpression& aProgram):
        m_evaluator(aEvaluator),
        m_program(aProgram),
        m_pushes(size_t(std::count_if(aProgram.begin(), aProgram.end(), [](const ExpressionOp& aOp) { return PushesValue(aOp.Type()); }))),
        m_heap(m_pushes > KInlineStackSize ? std::make_unique<ExpressionValue[]>(m_pushes * 2) : nullptr),
        m_stack(Storage(), m_pushes),
        m_pending(Storage() + m_pushes, m_pushes)
        {
        }

    ExpressionValue Run();

    private:
    /** Replaces the top two values, second and top, by aResult. */
    void Binary(ExpressionValue aResult) { m_stack.Replace(2, std::move(aResult)); }
    ExpressionValue& Top() { return m_stack[0]; }
    ExpressionValue& Second() { return m_stack[1]; }
    void Variable(const ExpressionOp& aOp);
    void Membership(ExpressionOpType aType);
    void Step(size_t& aIndex);

    /** Room for both stacks: on the frame, or on the heap for a long program. */
    ExpressionValue* Storage() { return m_heap ? m_heap.get() : m_inline; }

    ExpressionEvaluator& m_evaluator;
    const RpnExpression& m_program;
    size_t m_pushes;
    ExpressionValue m_inline[KInlineStackSize * 2];
    std::unique_ptr<ExpressionValue[]> m_heap;
    ValueStack m_stack;
    ValueStack m_pending;
    };

ExpressionValue Machine::Run()
    {
    if (m_program.empty())
        throw Result(KErrorCorrupt);
    for (size_t i = 0; i < m_program.size(); i++)
        Step(i);
    if (m_stack.Depth() != 1)
        throw Result(KErrorCorrupt);
    return std::move(Top());
    }

void Machine::Variable(const ExpressionOp& aOp)
    {
    // A look-up that asks for more arguments than are pending takes those there are.
    const int64_t own = OwnArgumentCount(aOp.Number());
    const size_t pending = m_pending.Depth();
    const size_t count = own == KAllArguments || uint64_t(own) > pending ? pending : size_t(own);
    ExpressionValue value;
    if (const MVariableDictionary* dictionary = m_evaluator.Dictionary())
        {
        const ExpressionValue* arguments = count ? m_pending.Last(count) : nullptr;
        if (aOp.Number() >= 0)
            dictionary->Find(int(ExpressionValue::SaturatedInt32(aOp.Number())), value, arguments, unsigned(count));
        else
            dictionary->Find(aOp.String(), value, arguments, unsigned(count));
        }
    m_pending.Drop(count);
    m_stack.Push(std::move(value));
    }

void Machine::Membership(ExpressionOpType aType)
    {
    // x, the items (or the pairs lo, hi), the count n on top.
    const bool ranges = IsRanges(aType);
    const int64_t n = MembershipCount(Top());
    if (n < 0)
        throw Result(KErrorCorrupt);
    const size_t items = ranges ? size_t(n) * 2 : size_t(n);
    m_stack.Need(items + 2);
    const ExpressionValue& x = m_stack[items + 1];
    bool found = false;
    for (size_t i = items; i >= 1 && !found; i -= ranges ? 2 : 1)
        found = ranges ? x >= m_stack[i] && x <= m_stack[i - 1] : x == m_stack[i];
    const bool negate = aType == ExpressionOpType::KNotInSet || aType == ExpressionOpType::KNotInRanges;
    m_stack.Replace(items + 2, Truth(found != negate));
    }

void Machine::Step(size_t& aIndex)
    {
    const ExpressionOp& op = m_program[aIndex];
    const ExpressionOpType type = op.Type();
    // Operations of types this reader does not know come from newer writers: they do nothing.
    if (!IsKnownType(type))
        return;
    m_stack.Need(OperandCount(type));
    switch (type)
        {
        case ExpressionOpType::KNumber:
            m_stack.Push(ExpressionValue(op.Number()));
            break;
        case ExpressionOpType::KString:
            m_stack.Push(ExpressionValue(op.String(), op.Number()));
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
            Top() = Truth(!Top().IsTrue());
            break;
        case ExpressionOpType::KMultiply:
            Binary(ExpressionValue(Second().Number() * Top().Number()));
            break;
        case ExpressionOpType::KDivide:
            if (Top().Number() == 0)
                throw Result(KErrorDivideByZero);
            Binary(ExpressionValue(Second().Number() / Top().Number()));
            break;
        case ExpressionOpType::KRemainder:
            {
            const int32_t a = Second().ToInt32();
            const int32_t b = Top().ToInt32();
            if (b == 0)
                throw Result(KErrorDivideByZero);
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
            Binary(Truth(Second() < Top()));
            break;
        case ExpressionOpType::KLessOrEqual:
            Binary(Truth(Second() <= Top()));
            break;
        case ExpressionOpType::KEqual:
            Binary(Truth(Second() == Top()));
            break;
        case ExpressionOpType::KNotEqual:
            Binary(Truth(Second() != Top()));
            break;
        case ExpressionOpType::KGreaterOrEqual:
            Binary(Truth(Second() >= Top()));
            break;
        case ExpressionOpType::KGreater:
            Binary(Truth(Second() > Top()));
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
            const ExpressionValue& x = m_stack[2];
            const bool inside = x >= Second() && x <= Top();
            m_stack.Replace(3, Truth(inside != (type == ExpressionOpType::KNotInRange)));
            break;
            }
        case ExpressionOpType::KEqualIgnoringCase:
            Binary(Truth(Second().Compare(Top(), StringMatchMethod::FoldCase)));
            break;
        case ExpressionOpType::KEqualIgnoringCaseAndAccents:
            Binary(Truth(Second().Compare(Top(), StringMatchMethod::Fold)));
            break;
        case ExpressionOpType::KEqualFuzzy:
            Binary(Truth(Second().Compare(Top(), StringMatchMethod::Fuzzy)));
            break;
        case ExpressionOpType::KWildcardMatch:
            Binary(Truth(Second().WildMatch(Top())));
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
            m_pending.Push(std::move(Top()));
            m_stack.Drop(1);
            break;
        case ExpressionOpType::KOrJump:
        case ExpressionOpType::KAndJump:
        case ExpressionOpType::KLabelAndJump:
            {
            const size_t target = JumpTarget(op, aIndex, m_program.size());
            if (!target)
                throw Result(KErrorCorrupt);
            const ExpressionValue& top = Top();
            bool jump;
            if (type == ExpressionOpType::KOrJump)
                jump = top.IsTrue();
            else if (type == ExpressionOpType::KAndJump)
                jump = !top.IsTrue();
            else
                jump = !(top.IsString() && top.Text().Length() != 0);
            if (jump)
                aIndex = target - 1;
            else if (type != ExpressionOpType::KLabelAndJump)
                m_stack.Drop(1);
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

/** The depths the value stack can have at one point of a program, over every way to it. */
struct DepthRange
    {
    int64_t low;
    int64_t high;

    bool Empty() const { return low > high; }
    void Include(const DepthRange& aOther)
        {
        low = std::min(low, aOther.low);
        high = std::max(high, aOther.high);
        }
    };

constexpr DepthRange KNoWay { INT64_MAX, -1 };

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
        {
        m_number = aStream.ReadDouble();
        // A variable's operand is written as an integer: what is kept must mean what is written,
        // or a fraction between -1 and 0 (a name) would come back as 0 (an index).
        if (m_type == ExpressionOpType::KVariable)
            m_number = double(TruncatedInt64(m_number, -1));
        }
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
            throw Result(KErrorCorrupt);
        program.reserve(size_t(count));
        }
    else
        program.reserve(size_t(std::min(count, KUncheckedReserve)));
    for (uint64_t i = 0; i < count; i++)
        program.emplace_back(aStream);
    if (!program.IsValid())
        throw Result(KErrorCorrupt);
    if (empty())
        swap(program);
    else
        insert(end(), program.begin(), program.end());
    }

bool RpnExpression::IsValid() const
    {
    const size_t count = size();
    if (count == 0)
        return true;
    // The depths with which jumps arrive at each operation and at the end. Jumps only go
    // forward, so one pass sees every way into an operation before reaching it.
    std::vector<DepthRange> arriving(count + 1, KNoWay);
    DepthRange depth { 0, 0 };
    for (size_t i = 0; i < count; i++)
        {
        const ExpressionOp& op = (*this)[i];
        const ExpressionOpType type = op.Type();
        const bool jumpedTo = !arriving[i].Empty();
        depth.Include(arriving[i]);
        if (!IsKnownType(type))
            continue;
        int64_t taken = OperandCount(type);
        // The count of a set or of ranges is known here when it is the constant just before,
        // and no jump brings another top; otherwise it is checked when the program runs.
        int64_t items = -1;
        if (IsSetOrRanges(type) && !jumpedTo && i > 0 && (*this)[i - 1].Type() == ExpressionOpType::KNumber)
            {
            const int64_t n = MembershipCount(ExpressionValue((*this)[i - 1].Number()));
            if (n < 0)
                return false;
            items = IsRanges(type) ? n * 2 : n;
            taken = items + 2;
            }
        else if (IsSetOrRanges(type))
            taken = 2;
        // Too few values on every way here: the program would fail whenever it got here.
        if (depth.high < taken)
            return false;
        depth.low = std::max(depth.low, taken);

        if (IsSetOrRanges(type) && items < 0)
            {
            // The result takes the place of x, the items and the count, however many there are.
            depth = DepthRange { 1, depth.high - 1 };
            continue;
            }
        if (IsJump(type))
            {
            const size_t target = JumpTarget(op, i, count);
            if (!target)
                return false;
            arriving[target].Include(depth);
            }
        const int64_t change = PushesValue(type) ? 1 :
                               IsSetOrRanges(type) ? -items - 1 :
                               type == ExpressionOpType::KLabelAndJump ? 0 :
                               IsJump(type) || type == ExpressionOpType::KArgument ? -1 :
                               1 - taken;
        depth = DepthRange { depth.low + change, depth.high + change };
        }
    depth.Include(arriving[count]);
    return depth.low <= 1 && depth.high >= 1;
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
