// The expression language: evaluating and compiling expression text, and running compiled
// programs.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/string.h"
#include "mapdata/expression_value.h"
#include "mapdata/rpn_expression.h"

namespace HalvorineCore {

class LabelExpressionCompileContext;

/**
Compiles and runs expressions. Every name an expression uses is answered by the dictionary
(none when there is no dictionary). Used by one thread at a time.
*/
class ExpressionEvaluator
    {
    public:
    /** aDictionary may be null; it is not owned and must outlive the evaluator's calls. */
    explicit ExpressionEvaluator(const MVariableDictionary* aDictionary, LiteralUnitFunction aUnitFunction = LiteralUnitFunction());
    ExpressionEvaluator(const ExpressionEvaluator&) = delete;
    ExpressionEvaluator& operator=(const ExpressionEvaluator&) = delete;

    // Text, read once from left to right; Result KErrorCorrupt for text that is not one expression.

    /** Appends the compiled form of aText to aProgram (pass it empty). */
    void Compile(const MString& aText, RpnExpression& aProgram) const;
    /**
    Evaluates aText directly. aNumber receives the number (NaN as KNumberNotGiven), aResultText
    the text of a string value (else it is left empty), aFlag the truth; each may be null.
    */
    void Evaluate(const MString& aText, double* aNumber, MString* aResultText, bool* aFlag) const;
    /** The truth of the expression at the start of aText; the rest need not be used. */
    bool EvaluateLogical(const MString& aText) const;
    /**
    Evaluates "(" expression ")" at the start of aText (after spaces), outputs as Evaluate;
    aLength receives the number of units up to and including the ")". With aVariableFunction the
    expression is compiled too, and the function gets the name of every variable look-up of
    the program, in order.
    */
    void EvaluateBracketedExpression(const MString& aText, double* aNumber, MString* aResultText, bool* aFlag,
                                     unsigned* aLength, std::function<void(const MString&)> aVariableFunction) const;

    // Label formats (label_expression.h).

    /**
    Compiles the label format aText into aProgram (pass it empty), adding the fonts and box
    styles of its style commands to aContext. Result KErrorCorrupt for text that is not a label format, KErrorTooManyFonts
    or KErrorTooManyBoxStyles when the context already holds 1023 fonts or box styles; the errors of bracketed
    expressions propagate.
    */
    void CompileLabelExpression(LabelExpressionCompileContext& aContext, const MString& aText, RpnExpression& aProgram) const;
    /** The tokens of a label format, for editors and diagnostics; compiles nothing. */
    static std::vector<String> TokenizeLabelExpression(const MString& aText);

    // Compiled programs. Result KErrorCorrupt for a program that cannot run, KErrorDivideByZero for a division by zero.

    /**
    Runs aProgram. aNumber receives the number of the one value left (NaN stays NaN), aText its
    text (of ToString() when it is not a string), aFlag its truth; each may be null. When the
    run fails they keep their initial values: KNumberNotGiven, empty, false.
    */
    void Evaluate(const RpnExpression& aProgram, double* aNumber, MString* aText, bool* aFlag);
    /** The text of aProgram; an empty program gives the empty text. */
    void EvaluateString(const RpnExpression& aProgram, MString& aText);
    bool EvaluateLogical(const RpnExpression& aProgram);

    /**
    The string value aA followed by aB. While EvaluateString runs, the two are appended to its
    result text when that has room, and the value views them there; otherwise it owns its text.
    */
    ExpressionValue Concat(const MString& aA, const MString& aB);
    /**
    The end of a list of label alternatives: a string that equals, loosely compared, a label text
    produced before by this evaluator becomes none; any other string is added to those texts.
    */
    void DistinctLabelPart(ExpressionValue& aValue);

    const MVariableDictionary* Dictionary() const { return m_dictionary; }
    const LiteralUnitFunction& UnitFunction() const { return m_unitFunction; }
    /** The label texts produced so far: a repeated one is dropped (see KLabelDistinct). */
    const std::vector<String>& LabelParts() const { return m_labelParts; }

    private:
    const MVariableDictionary* m_dictionary;
    LiteralUnitFunction m_unitFunction;
    std::vector<String> m_labelParts;
    /** The result text of the EvaluateString call that is running, else null. */
    MString* m_outputText = nullptr;
    };

/**
The deepest nesting that an expression text may have: the whole expression is the first level,
and each bracket, argument, set item, range bound and prefix operator puts its operand one level
deeper. The rules recurse once per level; deeper text fails with KErrorCorrupt, long before the stack of a
worker thread runs out.
*/
constexpr unsigned KMaxExpressionNesting = 100;

/**
One parse of an expression text, with one token of look-ahead. Each rule evaluates what it reads
and returns its value; when a program is given it also appends the operations in reverse Polish
order, as read, without folding constants. The text, and the dictionary's values, must stay
alive and unchanged for the life of the parse and of the values it returns.
*/
class Evaluation
    {
    public:
    /** aProgram may be null (evaluate only). Reads the first token. */
    Evaluation(const MVariableDictionary* aDictionary, const MString& aText, RpnExpression* aProgram,
               const LiteralUnitFunction& aUnitFunction);
    Evaluation(const Evaluation&) = delete;
    Evaluation& operator=(const Evaluation&) = delete;

    ExpressionValue Expression() { return OrExpression(); }
    ExpressionValue OrExpression();
    ExpressionValue AndExpression();
    ExpressionValue BitwiseExpression();
    ExpressionValue ComparativeExpression();
    ExpressionValue ShiftExpression();
    ExpressionValue AdditiveExpression();
    ExpressionValue MultiplicativeExpression();
    ExpressionValue UnaryExpression();
    ExpressionValue Value();
    /** "(" expression ")": the ")" is left as the current token. */
    ExpressionValue BracketedExpression();

    /** Reads the next token; at the end of the text it is empty, and Result KErrorCorrupt with aRequired. */
    void NextToken(bool aRequired);
    const Text& Token() const { return m_token; }
    /** True when the whole text has been used and no token is current. */
    bool AtEnd() const { return m_position == m_end && m_token.Length() == 0; }
    /** The number of units read from the start of the text, the current token included. */
    unsigned Position() const { return unsigned(m_position - m_start); }

    protected:
    void Append(ExpressionOpType aType);
    bool Compiling() const { return m_program != nullptr; }
    /** Whether the current token is exactly aWord (8-bit text). */
    bool TokenIs(const char* aWord) const;
    /** Reads a quoted literal starting at the current position; sets the token and m_escaped. */
    void ReadStringLiteral();
    /** The value of the current token, a string literal. */
    ExpressionValue StringLiteralValue() const;

    const MVariableDictionary* m_dictionary;
    RpnExpression* m_program;
    LiteralUnitFunction m_unitFunction;
    const uint16_t* m_start;
    const uint16_t* m_position;
    const uint16_t* m_end;
    Text m_token;
    /** The first unit of the current token; at the end of the text it keeps its last value. */
    uint16_t m_ch = 0;
    /** The current token is a string literal that had escapes, unescaped in m_unescaped. */
    bool m_escaped = false;
    String m_unescaped;
    /** The arguments compiled so far that no variable look-up has taken yet. */
    unsigned m_pendingArguments = 0;
    /** The level of nesting being read (see KMaxExpressionNesting). */
    unsigned m_nesting = 0;

    private:
    ExpressionValue Membership(const ExpressionValue& aLeft, bool aNegate);
    void FixJumps(const std::vector<size_t>& aJumps);
    };

} // namespace HalvorineCore
