/*
 * Parses expression text by recursive descent with one token of look-ahead, working out each value
 * as it reads and, when a program is given, also appending reverse Polish operations. Each
 * ExpressionEvaluator entry point builds an Evaluation over the text. Compile and Evaluate then
 * require the whole text to be used, EvaluateLogical ignores what follows the expression, and
 * EvaluateBracketedExpression reads one bracketed part. NextToken splits the text into tokens.
 * Each rule, from or down to values, calls the next tighter one for its operands. NestingLevel
 * bounds recursion, and every error is thrown as a Result.
 */
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/small_array.h"
#include "core/string.h"
#include "core/utf.h"
#include "mapdata/expression.h"
#include "mapdata/expression_value.h"
#include "mapdata/rpn_expression.h"

namespace HalvorineCore {

namespace {

bool IsHexDigit(uint16_t c)
    {
    // Both letter cases count; used for the digits of '#' tokens and of 0x numbers.
    return IsAsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    }

/** The characters that end a word token; every other character continues it. */
bool EndsWord(uint16_t c)
    {
    // Characters missing from this list, such as '~', '^', ':' and quotes, continue a word, so
    // "a^b" is one word and '^' works as xor only with spaces around it.
    switch (c)
        {
        case ' ': case '!': case '#': case '%': case '&': case '(': case ')': case '*': case '+':
        case ',': case '-': case '.': case '/': case ';': case '<': case '=': case '>': case '[':
        case ']': case '{': case '|': case '}':
            return true;
        default:
            return false;
        }
    }

/**
The end of a number token starting at aStart: digits with at most one decimal point and at most
one exponent mark, each taken only when a digit follows it (so an exponent has no sign), then a
unit of lower-case letters.
*/
const uint16_t* NumberEnd(const uint16_t* aStart, const uint16_t* aEnd)
    {
    // Example: "1.5e3km" takes 1, the point (a digit follows), 5, the exponent mark, 3, then the
    // unit "km". "1e-3" stops at 'e', since '-' is no digit, and the unit loop then takes 'e',
    // giving the token "1e".
    const uint16_t* p = aStart;
    bool point = false;
    bool exponent = false;
    while (p < aEnd)
        {
        const uint16_t c = *p;
        // Looked at before the unit is tested, so "1..2" ends after 1 and the two points become a
        // concatenation token.
        const bool digitFollows = p + 1 < aEnd && IsAsciiDigit(p[1]);
        if (IsAsciiDigit(c))
            p++;
        else if (c == '.' && !point && !exponent && digitFollows)
            {
            point = true;
            p++;
            }
        else if ((c == 'e' || c == 'E') && !exponent && digitFollows)
            {
            exponent = true;
            p++;
            }
        else
            break;
        }
    // Only ASCII lower case forms a unit: in "5KM" the token is "5" and "KM" is read as a separate
    // word.
    while (p < aEnd && *p >= 'a' && *p <= 'z')
        p++;
    return p;
    }

ExpressionValue Flag(bool aValue)
    {
    // Truth values are plain numbers, 1 for true and 0 for false.
    return ExpressionValue(aValue ? 1.0 : 0.0);
    }

/**
Counts one level of nesting for as long as it lives. The rules recurse only through OrExpression
and through the operand of a prefix operator, so counting there bounds the depth of the stack.
*/
class NestingLevel
    {
    public:
    // The whole expression is level 1, so "((1))" reaches level 3; entering level 101 throws.
    explicit NestingLevel(unsigned& aNesting): m_nesting(aNesting)
        {
        // Throwing before the increment leaves the count unchanged, and the destructor of an
        // unconstructed object never runs, so every increment has exactly one decrement.
        if (m_nesting == KMaxExpressionNesting)
            throw Result(KErrorCorrupt);
        m_nesting++;
        }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
    ~NestingLevel() { m_nesting--; }

    private:
    unsigned& m_nesting;
    };

/** Sets the outputs of a direct evaluation from its value. */
void SetOutputs(const ExpressionValue& aValue, double* aNumber, MString* aResultText, bool* aFlag)
    {
    // A NaN number is reported as KNumberNotGiven rather than as NaN.
    if (aNumber)
        *aNumber = std::isnan(aValue.Number()) ? KNumberNotGiven : aValue.Number();
    // Only string values set the text, so a numeric result leaves the text that ResetOutputs
    // emptied.
    if (aResultText && aValue.IsString())
        aResultText->Set(aValue.Text().Data(), aValue.Text().Length());
    if (aFlag)
        *aFlag = aValue.IsTrue();
    }

// Called before parsing, so a thrown Result leaves the outputs at these defaults.
void ResetOutputs(double* aNumber, MString* aResultText, bool* aFlag)
    {
    if (aNumber)
        *aNumber = KNumberNotGiven;
    if (aResultText)
        aResultText->Set(u"", 0);
    if (aFlag)
        *aFlag = false;
    }

} // namespace

// ExpressionEvaluator: text.

ExpressionEvaluator::ExpressionEvaluator(const MVariableDictionary* aDictionary, LiteralUnitFunction aUnitFunction):
    m_dictionary(aDictionary),
    m_unitFunction(std::move(aUnitFunction))
    {
    }

// The parse also works out values, but with a program present a division by zero gives 0 instead
// of throwing.
void ExpressionEvaluator::Compile(const MString& aText, RpnExpression& aProgram) const
    {
    Evaluation evaluation(m_dictionary, aText, &aProgram, m_unitFunction);
    evaluation.Expression();
    // Rejects trailing tokens: "1 2" parses 1 and then finds "2" still current.
    if (!evaluation.AtEnd())
        throw Result(KErrorCorrupt);
    }

void ExpressionEvaluator::Evaluate(const MString& aText, double* aNumber, MString* aResultText, bool* aFlag) const
    {
    // Outputs are reset first, so a failed parse cannot leave values from an earlier call.
    ResetOutputs(aNumber, aResultText, aFlag);
    Evaluation evaluation(m_dictionary, aText, nullptr, m_unitFunction);
    const ExpressionValue value = evaluation.Expression();
    if (!evaluation.AtEnd())
        throw Result(KErrorCorrupt);
    SetOutputs(value, aNumber, aResultText, aFlag);
    }

bool ExpressionEvaluator::EvaluateLogical(const MString& aText) const
    {
    Evaluation evaluation(m_dictionary, aText, nullptr, m_unitFunction);
    // No AtEnd check here: for "1 2" the result is the truth of 1.
    return evaluation.Expression().IsTrue();
    }

void ExpressionEvaluator::EvaluateBracketedExpression(const MString& aText, double* aNumber, MString* aResultText,
                                                      bool* aFlag, unsigned* aLength,
                                                      std::function<void(const MString&)> aVariableFunction) const
    {
    ResetOutputs(aNumber, aResultText, aFlag);
    RpnExpression program;
    // A program is built only when names are wanted, which also makes a division by zero give 0
    // instead of throwing.
    Evaluation evaluation(m_dictionary, aText, aVariableFunction ? &program : nullptr, m_unitFunction);
    const ExpressionValue value = evaluation.BracketedExpression();
    // Walks the compiled operations in order, so names come out in reading order, arguments before
    // the function that takes them.
    if (aVariableFunction)
        for (const ExpressionOp& op: program)
            if (op.Type() == ExpressionOpType::KVariable)
                aVariableFunction(op.String());
    SetOutputs(value, aNumber, aResultText, aFlag);
    // BracketedExpression leaves ")" current with the position just past it, so for " (a+1) rest"
    // the length is 7, leading space included.
    if (aLength)
        *aLength = evaluation.Position();
    }

ExpressionValue ExpressionEvaluator::Concat(const MString& aA, const MString& aB)
    {
    // Summed in 64 bits, so two lengths near the unsigned limit cannot wrap before the room check.
    const uint64_t length = uint64_t(aA.Length()) + aB.Length();
    // m_outputText is set only while EvaluateString runs, so at other times every result owns a
    // copy.
    if (m_outputText && m_outputText->Writable())
        {
        const unsigned start = m_outputText->Length();
        // Within its capacity the output text does not move, so values that view it stay valid.
        if (uint64_t(start) + length <= m_outputText->MaxWritableLength())
            {
            m_outputText->Append(aA.Data(), aA.Length());
            m_outputText->Append(aB.Data(), aB.Length());
            // Example: with 10 units already written, "ab".."cd" is appended at 10 to 13 and the
            // value views those four units.
            if (m_outputText->Length() == start + length)
                return ExpressionValue(Text(m_outputText->Data() + start, unsigned(length)), KNumberNotGiven);
            // When the appends did not add exactly the expected units, the text is cut back to
            // where it was and a copy is made instead.
            m_outputText->ResizeBuffer(start);
            }
        }
    String joined(aA);
    joined.Append(aB);
    return ExpressionValue(joined, KNumberNotGiven);
    }

void ExpressionEvaluator::DistinctLabelPart(ExpressionValue& aValue)
    {
    // Non-string values pass unchanged and are not recorded.
    if (!aValue.IsString())
        return;
    for (const String& part: m_labelParts)
        if (aValue.Text().Compare(part, StringMatchMethod::Loose) == 0)
            {
            // The first loose match turns the value into a default ExpressionValue.
            aValue = ExpressionValue();
            return;
            }
    // Stored as an owned String so it outlives the text the value viewed.
    m_labelParts.emplace_back(aValue.Text());
    }

// Evaluation: tokens.

Evaluation::Evaluation(const MVariableDictionary* aDictionary, const MString& aText, RpnExpression* aProgram,
                       const LiteralUnitFunction& aUnitFunction):
    m_dictionary(aDictionary),
    m_program(aProgram),
    m_unitFunction(aUnitFunction),
    m_start(aText.Data()),
    m_position(aText.Data()),
    m_end(aText.Data() + aText.Length())
    {
    // A non-required read, so empty or all-space text gives an empty token here rather than
    // throwing.
    NextToken(false);
    }

void Evaluation::NextToken(bool aRequired)
    {
    // Only ReadStringLiteral sets this again, so a flag from an earlier literal never sticks to a
    // later token.
    m_escaped = false;
    // Only the space character is skipped between tokens.
    while (m_position < m_end && *m_position == ' ')
        m_position++;
    // m_ch keeps its previous unit, so rules test the token length before m_ch.
    if (m_position == m_end)
        {
        m_token = Text();
        if (aRequired)
            throw Result(KErrorCorrupt);
        return;
        }

    const uint16_t* start = m_position;
    const uint16_t c = *start;
    const uint16_t* p = start + 1;
    // Zero past the end, so no two-unit operator can match there.
    const uint16_t next = p < m_end ? *p : 0;
    switch (c)
        {
        // Gives "!" or "!=", and "=" or "==".
        case '!':
        case '=':
            if (next == '=')
                p++;
            break;
        case '%': case '(': case ')': case '*': case '+': case ',': case '-': case '/': case '[': case ']':
        case '{': case '}':
            break;
        // ReadStringLiteral sets the token, m_ch and the position itself, hence the early return.
        case '"':
        case '\'':
            ReadStringLiteral();
            return;
        // A '#' with no hex digits after it is a one-unit token.
        case '#':
            while (p < m_end && IsHexDigit(*p))
                p++;
            break;
        // Gives "&&" or "||" when doubled, else the single bitwise operator.
        case '&':
        case '|':
            if (next == c)
                p++;
            break;
        // ".." is concatenation, ".5" is a number, and a lone '.' is a one-unit token.
        case '.':
            if (next == '.')
                p++;
            else if (IsAsciiDigit(next))
                p = NumberEnd(start, m_end);
            break;
        // Gives "<", "<=", "<<", ">", ">=" or ">>".
        case '<':
        case '>':
            if (next == '=' || next == c)
                p++;
            break;
        default:
            // "0x1F" is one token; "0x" alone is a two-unit token.
            if (c == '0' && (next == 'x' || next == 'X'))
                {
                p++;
                while (p < m_end && IsHexDigit(*p))
                    p++;
                }
            else if (IsAsciiDigit(c))
                p = NumberEnd(start, m_end);
            else
                while (p < m_end && !EndsWord(*p))
                    p++;
            break;
        }
    // The token views the text in place; nothing is copied.
    m_token = Text(start, unsigned(p - start));
    m_ch = c;
    m_position = p;
    }

// Escapes are a backslash before another backslash or before the opening quote; any other
// backslash stays as it is.
void Evaluation::ReadStringLiteral()
    {
    const uint16_t* start = m_position;
    const uint16_t quote = *start;
    const uint16_t* p = start + 1;
    bool escapes = false;
    for (;; p++)
        {
        if (p == m_end)
            throw Result(KErrorCorrupt);
        if (*p == quote)
            break;
        // Skipping the escaped unit keeps an escaped quote from ending the literal: 'it\'s' runs
        // to the last quote.
        if (*p == '\\' && p + 1 < m_end && (p[1] == '\\' || p[1] == quote))
            {
            escapes = true;
            p++;
            }
        }
    // Steps past the closing quote, so the token includes both quotes.
    p++;
    m_ch = quote;
    m_position = p;
    // Without escapes the token is a view of the text itself.
    if (!escapes)
        {
        m_token = Text(start, unsigned(p - start));
        return;
        }
    // The token becomes the unescaped literal, quotes included.
    m_unescaped.ResizeBuffer(unsigned(p - start));
    uint16_t* out = m_unescaped.WritableText();
    unsigned length = 0;
    for (const uint16_t* q = start; q < p; q++)
        {
        // The bound keeps the closing quote out of an escape: raw 'a\\' becomes 'a\'.
        if (*q == '\\' && q + 1 < p - 1 && (q[1] == '\\' || q[1] == quote))
            q++;
        out[length++] = *q;
        }
    m_unescaped.ResizeBuffer(length);
    // The token views m_unescaped, which the next escaped literal overwrites.
    m_token = Text(m_unescaped);
    m_escaped = true;
    }

bool Evaluation::TokenIs(const char* aWord) const
    {
    // An empty token, as at the end of the text, matches no word.
    return m_token.Length() != 0 && m_token == aWord;
    }

void Evaluation::Append(ExpressionOpType aType)
    {
    // Does nothing when only evaluating.
    if (m_program)
        m_program->emplace_back(aType);
    }

void Evaluation::FixJumps(const std::vector<size_t>& aJumps)
    {
    // Every jump skips to the end of the whole chain: "a or b or c" gives a, jump at 1, b, jump at
    // 3, c, so the operands are 3 and 1. Jumps are recorded only while compiling, so m_program is
    // never read when null.
    for (size_t index: aJumps)
        (*m_program)[index].SetNumber(double(m_program->size() - index - 1));
    }

// Evaluation: the rules, loosest binding first.

ExpressionValue Evaluation::OrExpression()
    {
    // The whole expression, and each one in brackets, arguments, sets and ranges, a level deeper.
    const NestingLevel level(m_nesting);
    // The level lives for the whole rule, so every operand read below it counts as one level
    // deeper.
    ExpressionValue value = AndExpression();
    std::vector<size_t> jumps;
    while (TokenIs("or") || TokenIs("||"))
        {
        if (m_program)
            {
            // The jump sits between the two operands, so a runner can skip the right side once the
            // left decides.
            jumps.push_back(m_program->size());
            Append(ExpressionOpType::KOrJump);
            }
        // A required read: "a or" with nothing after it fails.
        NextToken(true);
        const ExpressionValue right = AndExpression();
        // During the parse the right side is still read and evaluated, because its tokens must be
        // used.
        value = Flag(value.IsTrue() || right.IsTrue());
        }
    FixJumps(jumps);
    return value;
    }

ExpressionValue Evaluation::AndExpression()
    {
    ExpressionValue value = BitwiseExpression();
    std::vector<size_t> jumps;
    // Mirrors OrExpression, with AndJump operations fixed up the same way.
    while (TokenIs("and") || TokenIs("&&"))
        {
        if (m_program)
            {
            jumps.push_back(m_program->size());
            Append(ExpressionOpType::KAndJump);
            }
        NextToken(true);
        const ExpressionValue right = BitwiseExpression();
        value = Flag(value.IsTrue() && right.IsTrue());
        }
    FixJumps(jumps);
    return value;
    }

// The single '&' and '|' tokens from NextToken reach here; "&&" and "||" belong to the rules
// above.
ExpressionValue Evaluation::BitwiseExpression()
    {
    ExpressionValue value = ComparativeExpression();
    for (;;)
        {
        ExpressionOpType type;
        if (TokenIs("bitand") || TokenIs("&"))
            type = ExpressionOpType::KBitwiseAnd;
        else if (TokenIs("bitor") || TokenIs("|"))
            type = ExpressionOpType::KBitwiseOr;
        else if (TokenIs("xor") || TokenIs("^"))
            type = ExpressionOpType::KBitwiseXor;
        else
            return value;
        NextToken(true);
        const ExpressionValue right = ComparativeExpression();
        Append(type);
        const int32_t a = value.ToInt32();
        const int32_t b = right.ToInt32();
        // Works on 32-bit integers: 6 & 3 gives 2, 6 | 3 gives 7, and 6 xor 3 gives 5.
        const int32_t result = type == ExpressionOpType::KBitwiseAnd ? a & b :
                               type == ExpressionOpType::KBitwiseOr ? a | b : a ^ b;
        value = ExpressionValue(double(result));
        }
    }

// Comparisons chain from the left: "1 < 2 < 3" compares the flag 1 with 3, giving true.
ExpressionValue Evaluation::ComparativeExpression()
    {
    ExpressionValue value = ShiftExpression();
    for (;;)
        {
        ExpressionOpType type;
        if (TokenIs("lt") || TokenIs("<"))
            type = ExpressionOpType::KLess;
        else if (TokenIs("le") || TokenIs("<="))
            type = ExpressionOpType::KLessOrEqual;
        else if (TokenIs("eq") || TokenIs("=") || TokenIs("=="))
            type = ExpressionOpType::KEqual;
        else if (TokenIs("neq") || TokenIs("!="))
            type = ExpressionOpType::KNotEqual;
        else if (TokenIs("ge") || TokenIs(">="))
            type = ExpressionOpType::KGreaterOrEqual;
        else if (TokenIs("gt") || TokenIs(">"))
            type = ExpressionOpType::KGreater;
        else if (TokenIs("eqc"))
            type = ExpressionOpType::KEqualIgnoringCase;
        else if (TokenIs("eqa"))
            type = ExpressionOpType::KEqualIgnoringCaseAndAccents;
        else if (TokenIs("eqf"))
            type = ExpressionOpType::KEqualFuzzy;
        else if (TokenIs("eqw"))
            type = ExpressionOpType::KWildcardMatch;
        else if (TokenIs("in") || TokenIs("notin"))
            {
            // Membership reads its own tokens; continue lets a further comparison follow the set
            // or range.
            value = Membership(value, TokenIs("notin"));
            continue;
            }
        else
            return value;
        // The operator is appended after the right operand, as reverse Polish order needs.
        NextToken(true);
        const ExpressionValue right = ShiftExpression();
        Append(type);
        bool result;
        switch (type)
            {
            case ExpressionOpType::KLess: result = value < right; break;
            case ExpressionOpType::KLessOrEqual: result = value <= right; break;
            case ExpressionOpType::KEqual: result = value == right; break;
            case ExpressionOpType::KNotEqual: result = value != right; break;
            case ExpressionOpType::KGreaterOrEqual: result = value >= right; break;
            case ExpressionOpType::KGreater: result = value > right; break;
            case ExpressionOpType::KEqualIgnoringCase: result = value.Compare(right, StringMatchMethod::FoldCase); break;
            case ExpressionOpType::KEqualIgnoringCaseAndAccents: result = value.Compare(right, StringMatchMethod::Fold); break;
            case ExpressionOpType::KEqualFuzzy: result = value.Compare(right, StringMatchMethod::Fuzzy); break;
            default: result = value.WildMatch(right); break;
            }
        value = Flag(result);
        }
    }

ExpressionValue Evaluation::Membership(const ExpressionValue& aLeft, bool aNegate)
    {
    // Steps past "in" or "notin" to the opening bracket.
    NextToken(true);
    // A range includes both bounds: 5 in [1, 5] is true and 5 notin [1, 5] is false.
    if (TokenIs("["))
        {
        NextToken(true);
        if (TokenIs("]"))
            throw Result(KErrorCorrupt);
        // Each bound is a full expression, a level deeper through OrExpression.
        const ExpressionValue low = OrExpression();
        if (!TokenIs(","))
            throw Result(KErrorCorrupt);
        NextToken(true);
        const ExpressionValue high = OrExpression();
        if (!TokenIs("]"))
            throw Result(KErrorCorrupt);
        NextToken(false);
        Append(aNegate ? ExpressionOpType::KNotInRange : ExpressionOpType::KInRange);
        // Comparing with aNegate flips the flag for notin.
        return Flag((aLeft >= low && aLeft <= high) != aNegate);
        }
    if (!TokenIs("{"))
        throw Result(KErrorCorrupt);
    NextToken(true);
    unsigned count = 0;
    bool found = false;
    // An empty set is allowed: its count is 0 and nothing is found.
    if (!TokenIs("}"))
        for (;;)
            {
            const ExpressionValue item = OrExpression();
            count++;
            found = found || aLeft == item;
            // One trailing comma is allowed, as in "{1, 2,}".
            if (TokenIs(","))
                {
                NextToken(true);
                if (TokenIs("}"))
                    break;
                }
            else if (TokenIs("}"))
                break;
            else
                throw Result(KErrorCorrupt);
            }
    NextToken(false);
    if (m_program)
        {
        // The item count goes on the program just before the set operation, after the left value
        // and every item.
        m_program->emplace_back(ExpressionOpType::KNumber, double(count));
        Append(aNegate ? ExpressionOpType::KNotInSet : ExpressionOpType::KInSet);
        }
    return Flag(found != aNegate);
    }

ExpressionValue Evaluation::ShiftExpression()
    {
    ExpressionValue value = AdditiveExpression();
    for (;;)
        {
        const bool left = TokenIs("<<");
        if (!left && !TokenIs(">>"))
            return value;
        NextToken(true);
        const ExpressionValue right = AdditiveExpression();
        Append(left ? ExpressionOpType::KShiftLeft : ExpressionOpType::KShiftRight);
        // Widened to 64 bits, so 1 << 40 gives 1099511627776 instead of losing bits.
        const int64_t operand = value.ToInt32();
        // Only the low six bits count, so 1 << 64 shifts by 0 and gives 1.
        const int count = right.ToInt32() & 63;
        // Shifted unsigned, so that bits leaving the top are dropped rather than overflowing.
        const int64_t result = left ? int64_t(uint64_t(operand) << count) : operand >> count;
        value = ExpressionValue(double(result));
        }
    }

ExpressionValue Evaluation::AdditiveExpression()
    {
    ExpressionValue value = MultiplicativeExpression();
    for (;;)
        {
        // The length test matters because m_ch keeps its last unit at the end of the text.
        if (m_token.Length() && (m_ch == '+' || m_ch == '-'))
            {
            const bool add = m_ch == '+';
            NextToken(true);
            const ExpressionValue right = MultiplicativeExpression();
            Append(add ? ExpressionOpType::KAdd : ExpressionOpType::KSubtract);
            value = ExpressionValue(add ? value.Number() + right.Number() : value.Number() - right.Number());
            }
        else if (TokenIs(".."))
            {
            NextToken(true);
            const ExpressionValue right = MultiplicativeExpression();
            Append(ExpressionOpType::KConcat);
            ExpressionValue a = value.ToString();
            ExpressionValue b = right.ToString();
            // An empty side gives the other side's string value without building a new string.
            if (a.Text().Length() == 0)
                value = std::move(b);
            else if (b.Text().Length() == 0)
                value = std::move(a);
            else
                {
                // A joined result owns its text and has no number.
                String joined(a.Text());
                joined.Append(b.Text());
                value = ExpressionValue(joined, KNumberNotGiven);
                }
            }
        else
            return value;
        }
    }

ExpressionValue Evaluation::MultiplicativeExpression()
    {
    ExpressionValue value = UnaryExpression();
    for (;;)
        {
        ExpressionOpType type;
        if (m_token.Length() && m_ch == '*')
            type = ExpressionOpType::KMultiply;
        else if (m_token.Length() && m_ch == '/')
            type = ExpressionOpType::KDivide;
        else if (m_token.Length() && m_ch == '%')
            type = ExpressionOpType::KRemainder;
        else if (TokenIs("round"))
            type = ExpressionOpType::KRound;
        else
            return value;
        // "round" is a binary operator: "x round 2" rounds x to two decimal places.
        NextToken(true);
        const ExpressionValue right = UnaryExpression();
        Append(type);
        double result;
        switch (type)
            {
            case ExpressionOpType::KMultiply:
                result = value.Number() * right.Number();
                break;
            case ExpressionOpType::KDivide:
                // Evaluating throws; compiling uses 0, and the division operation stays in the
                // program.
                if (right.Number() == 0)
                    {
                    if (!Compiling())
                        throw Result(KErrorDivideByZero);
                    result = 0;
                    }
                else
                    result = value.Number() / right.Number();
                break;
            case ExpressionOpType::KRemainder:
                {
                const int32_t a = value.ToInt32();
                const int32_t b = right.ToInt32();
                // Both sides are cut to 32-bit integers before the test, so 7 % 0.5 divides by 0.
                if (b == 0 && !Compiling())
                    throw Result(KErrorDivideByZero);
                // -2^31 % -1 overflows the division; every remainder by -1 is 0.
                result = b == 0 || b == -1 ? 0 : a % b;
                break;
                }
            default:
                {
                // Example: 3.14159 round 2 gives floor(314.159 + 0.5) / 100 = 3.14, and 1234 round
                // -2 gives 1200.
                const double scale = std::pow(10.0, right.ToInt32());
                result = std::floor(value.Number() * scale + 0.5) / scale;
                break;
                }
            }
        value = ExpressionValue(result);
        }
    }

ExpressionValue Evaluation::UnaryExpression()
    {
    // Anything other than a prefix operator is a value; the length test guards against the stale
    // m_ch at the end of the text.
    if (!m_token.Length() || (m_ch != '!' && m_ch != '-' && m_ch != '+' && m_ch != '~'))
        return Value();
    // A prefix operator: its operand lies one level deeper.
    const NestingLevel level(m_nesting);
    switch (m_ch)
        {
        case '!':
            {
            NextToken(true);
            // Recursing lets operators stack, as in "!!x"; each one costs a nesting level.
            const ExpressionValue operand = UnaryExpression();
            Append(ExpressionOpType::KLogicalNot);
            return Flag(!operand.IsTrue());
            }
        case '-':
            {
            NextToken(true);
            const ExpressionValue operand = UnaryExpression();
            Append(ExpressionOpType::KNegate);
            return ExpressionValue(-operand.Number());
            }
        case '+':
            // Unary plus appends nothing and returns the operand unchanged.
            NextToken(true);
            return UnaryExpression();
        default:
            {
            // The operator is a word of its own: '~5' would hide its operand in the word.
            if (m_token.Length() != 1)
                throw Result(KErrorCorrupt);
            NextToken(true);
            const ExpressionValue operand = UnaryExpression();
            Append(ExpressionOpType::KBitwiseNot);
            return ExpressionValue(double(~operand.ToInt32()));
            }
        }
    }

ExpressionValue Evaluation::StringLiteralValue() const
    {
    // Drops the opening and closing quotes.
    const Text content(m_token.Data() + 1, m_token.Length() - 2);
    // The literal's text also gets a number from ValueOfLiteral, with no unit function.
    const double number = ExpressionValue::ValueOfLiteral(content, true, true, LiteralUnitFunction());
    // An unescaped literal lies in the unescape buffer, which the next one reuses.
    if (m_escaped)
        return ExpressionValue(String(content), number);
    // Views the text being parsed, which must outlive the value.
    return ExpressionValue(content, number);
    }

ExpressionValue Evaluation::Value()
    {
    if (m_token.Length())
        {
        // BracketedExpression leaves ")" current, so this read steps past it.
        if (m_ch == '(')
            {
            // The bracket's value is returned as it is, so brackets add no operation of their own.
            ExpressionValue value = BracketedExpression();
            NextToken(false);
            return value;
            }
        if (m_ch == '"' || m_ch == '\'')
            {
            ExpressionValue value = StringLiteralValue();
            if (m_program)
                m_program->emplace_back(ExpressionOpType::KString, value.Number(), value.Text());
            NextToken(false);
            return value;
            }
        // Number tokens start with '#', '.' or a digit; the unit function applies to their units.
        if (m_ch == '#' || m_ch == '.' || IsAsciiDigit(m_ch))
            {
            // The value is worked out once here and stored in the program as a constant.
            const double number = ExpressionValue::ValueOfLiteral(m_token, false, false, m_unitFunction);
            if (m_program)
                m_program->emplace_back(ExpressionOpType::KNumber, number);
            NextToken(false);
            return ExpressionValue(number);
            }
        }

    // A name: a variable, or a function with its arguments in brackets.
    const Text name = m_token;
    NextToken(false);
    CSmallArray<ExpressionValue, 4> arguments;
    // Each argument has its own square brackets: "f[1][2]" has two.
    while (TokenIs("["))
        {
        NextToken(true);
        arguments.push_back(OrExpression());
        if (!TokenIs("]"))
            throw Result(KErrorCorrupt);
        Append(ExpressionOpType::KArgument);
        // Counts arguments compiled but not yet taken, across nested look-ups.
        m_pendingArguments++;
        NextToken(false);
        }
    const unsigned count = unsigned(arguments.size());
    ExpressionValue value;
    // Without a dictionary the value stays a default ExpressionValue.
    if (m_dictionary)
        m_dictionary->Find(name, value, count ? &arguments[0] : nullptr, count);
    if (m_program)
        {
        // A look-up takes every pending argument, unless some belong to an enclosing call (as
        // in f[1][x]): then it says how many of the last are its own.
        const double operand = count == m_pendingArguments ? -1.0 : -2.0 - count;
        m_program->emplace_back(ExpressionOpType::KVariable, operand, name);
        }
    // Releases this look-up's own arguments, so an enclosing look-up sees only what is still
    // pending.
    m_pendingArguments -= count;
    return value;
    }

ExpressionValue Evaluation::BracketedExpression()
    {
    // Also the entry for EvaluateBracketedExpression, so its text must start with "(" after
    // spaces.
    if (!TokenIs("("))
        throw Result(KErrorCorrupt);
    NextToken(true);
    ExpressionValue value = OrExpression();
    if (!TokenIs(")"))
        throw Result(KErrorCorrupt);
    // ")" stays current, so callers can step past it or, as EvaluateBracketedExpression does,
    // measure up to it.
    return value;
    }

} // namespace HalvorineCore
