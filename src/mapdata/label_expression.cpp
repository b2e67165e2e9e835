/*
 * Compiles label formats into programs of the expression language. The constructor reads the first
 * label token, and the grammar methods each consume their own tokens through NextLabelToken,
 * descending from the whole label to parts, items, styles and alternatives. Jump operations are
 * emitted with a zero offset and patched once the end of their part or alternative list is known.
 * Style commands add fonts and box styles to the shared compile context and emit the private-use
 * characters that select them. TokenizeLabelExpression splits a format into tokens without
 * compiling it, using the expression tokenizer inside brackets.
 */
#include "mapdata/label_expression.h"

#include <algorithm>
#include <utility>

#include "core/result.h"
#include "graphics/icons/svg_values.h"
#include "graphics/paint/blend_style.h"

namespace HalvorineCore {

namespace {

bool IsLabelSpace(uint16_t c)
    {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
    }

bool EndsLabelWord(uint16_t c)
    {
    // A word runs up to whitespace, a quote, "+", ";" or "{", so brackets do not end a word: "a(b"
    // is one word.
    return IsLabelSpace(c) || c == '"' || c == '\'' || c == '+' || c == ';' || c == '{';
    }

bool IsQuote(uint16_t c)
    {
    return c == '"' || c == '\'';
    }

} // namespace

void ExpressionEvaluator::CompileLabelExpression(LabelExpressionCompileContext& aContext, const MString& aText,
                                                 RpnExpression& aProgram) const
    {
    LabelCompiler compiler(aContext, aText, aProgram);
    compiler.LabelExpression();
    // Tokens left over make the format corrupt, for example a "{]}" with no box open: the part
    // stops at it and LabelExpression does not consume it.
    if (!compiler.AtEnd())
        throw Result(KErrorCorrupt);
    }

std::vector<String> ExpressionEvaluator::TokenizeLabelExpression(const MString& aText)
    {
    // Tokenizing runs no style command, so this context only satisfies the constructor, and the
    // program stays empty.
    LabelExpressionCompileContext context;
    context.scale = 2;
    RpnExpression program;
    LabelCompiler compiler(context, aText, program);
    return compiler.TokenizeLabelExpression();
    }

LabelCompiler::LabelCompiler(LabelExpressionCompileContext& aContext, const MString& aText, RpnExpression& aProgram):
    Evaluation(nullptr, aText, &aProgram, LiteralUnitFunction()),
    m_context(aContext)
    {
    // The base class has read an expression token; a label starts with a label token.
    m_position = m_start;
    NextLabelToken(false);
    }

void LabelCompiler::NextLabelToken(bool aRequired)
    {
    // m_lastWasWord decides how the next ";" is read, so it is set on every path that reads a
    // token.
    m_escaped = false;
    while (m_position < m_end && IsLabelSpace(*m_position))
        m_position++;
    if (m_position == m_end)
        {
        // The empty end token also counts as the label (TokenIsLabel), so an empty format compiles
        // to the label variable.
        m_token = Text();
        if (aRequired)
            throw Result(KErrorCorrupt);
        return;
        }

    const uint16_t* start = m_position;
    const uint16_t c = *start;
    const uint16_t* p = start + 1;
    switch (c)
        {
        case '"':
        case '\'':
            ReadStringLiteral();
            m_lastWasWord = false;
            return;
        case ')':
            m_lastWasWord = true;
            break;
        case ';':
            if (!m_lastWasWord)
                {
                // An empty alternative: the word is empty and the ";" is read next.
                m_token = Text(start, 0);
                m_ch = 0;
                // m_position is not advanced, and the flag makes the following call read the ";"
                // as a separator instead of producing another empty word.
                m_lastWasWord = true;
                return;
                }
            m_lastWasWord = false;
            break;
        case '{':
            // The token runs through the first "}" inclusive, or to the end of the text when none
            // follows.
            while (p < m_end && *p != '}')
                p++;
            if (p < m_end)
                p++;
            m_lastWasWord = false;
            break;
        case '(':
        case '+':
            m_lastWasWord = false;
            break;
        default:
            while (p < m_end && !EndsLabelWord(*p))
                p++;
            m_lastWasWord = true;
            break;
        }
    m_token = Text(start, unsigned(p - start));
    m_ch = c;
    m_position = p;
    }

bool LabelCompiler::TokenIsStringLiteral() const
    {
    return m_token.Length() && IsQuote(m_ch);
    }

bool LabelCompiler::TokenIsLabel() const
    {
    // "$" and the empty token, including the empty alternative made for ";", both name the label.
    return m_token.Length() == 0 || (m_token.Length() == 1 && m_token[0] == '$');
    }

bool LabelCompiler::TokenEndsPart() const
    {
    return AtEnd() || TokenIs("+") || TokenIs("{]}");
    }

void LabelCompiler::Emit(ExpressionOpType aType, double aNumber, const MString& aString)
    {
    m_program->emplace_back(aType, aNumber, aString);
    }

void LabelCompiler::LabelExpression()
    {
    LabelStringAndExpression();
    while (TokenIs("+"))
        {
        NextLabelToken(true);
        LabelStringAndExpression();
        Append(ExpressionOpType::KConcat);
        }
    }

void LabelCompiler::LabelStringAndExpression()
    {
    LabelStringExpression();
    std::vector<size_t> jumps;
    while (!TokenEndsPart())
        {
        // Every item after the first is preceded by a KLabelAndJump, patched below to count the
        // operations from the jump to the end of the part. For example, a jump at index 3 in a
        // part ending at size 10 gets 6.
        jumps.push_back(m_program->size());
        Append(ExpressionOpType::KLabelAndJump);
        LabelStringExpression();
        Append(ExpressionOpType::KLabelAnd);
        }
    for (size_t index: jumps)
        (*m_program)[index].SetNumber(double(m_program->size() - index - 1));
    }

void LabelCompiler::LabelStringExpression()
    {
    if (TokenIsStringLiteral())
        {
        Emit(ExpressionOpType::KString, 0, StringLiteralValue().Text());
        NextLabelToken(false);
        }
    else if (m_token.Length() && m_ch == '{')
        LabelStyleExpression();
    else
        LabelAttribPathExpression();
    }

void LabelCompiler::LabelStyleExpression()
    {
    const unsigned length = m_token.Length();
    // "{" alone at the end of the text is too short to hold a command.
    if (length < 2)
        throw Result(KErrorCorrupt);
    const bool box = m_token[1] == '[';
    const bool minus = m_token[1] == '-';
    // The command lies between the form's prefix and the token's last character.
    const unsigned prefix = box || minus ? 2 : 1;
    // For "{[abc}" (length 6) the prefix is 2 and last is 5, so the command is "abc". For "{[}"
    // last equals the prefix and the command is empty.
    const unsigned last = length - 1;
    const String command(m_token.Substring(prefix, last > prefix ? last - prefix : 0));
    ExecuteStyleCommand(command, box, minus);
    NextLabelToken(false);
    if (!box)
        return;

    // The box's content, up to its end.
    LabelExpression();
    // The box content is followed by the box-end character. When the text ends before "{]}", the
    // end of the text closes the box.
    Append(ExpressionOpType::KLabelAnd);
    const uint16_t end = KLabelBoxEndCode;
    Emit(ExpressionOpType::KString, 0, Text(&end, 1));
    Append(ExpressionOpType::KLabelAnd);
    if (TokenIs("{]}"))
        NextLabelToken(false);
    }

void LabelCompiler::LabelAttribPathExpression()
    {
    std::vector<size_t> jumps;
    bool labelSeen = false;
    bool endsWithJump = false;
    for (;;)
        {
        // A repeated label alternative is not compiled at all.
        const bool isLabel = TokenIsLabel() && !TokenIs("(");
        // A repeated label emits nothing and no jump. In "name;$;$" the jump after the first "$"
        // becomes the last operation and is removed below.
        const bool repeated = isLabel && labelSeen;
        if (repeated)
            NextLabelToken(false);
        else
            {
            LabelAttribExpression(labelSeen);
            endsWithJump = false;
            }
        labelSeen = labelSeen || isLabel;
        if (!TokenIs(";"))
            break;
        if (!repeated)
            {
            jumps.push_back(m_program->size());
            Append(ExpressionOpType::KOrJump);
            endsWithJump = true;
            }
        NextLabelToken(false);
        // A ";" followed by the end, a text, "+" or a style closes the list, so "a;'x'" makes 'x'
        // the next item of the part.
        if (AtEnd() || TokenIsStringLiteral() || TokenIs("+") || (m_token.Length() && m_ch == '{'))
            break;
        }
    // A trailing jump has no alternative after it to skip, so it is dropped together with its
    // patch entry.
    if (endsWithJump)
        {
        m_program->pop_back();
        jumps.pop_back();
        }
    for (size_t index: jumps)
        (*m_program)[index].SetNumber(double(m_program->size() - index - 1));
    Append(ExpressionOpType::KLabelDistinct);
    }

void LabelCompiler::LabelAttribExpression(bool)
    {
    if (TokenIs("("))
        {
        BracketedExpression();
        Append(ExpressionOpType::KToText);
        // Makes a ";" after the closing bracket separate alternatives, as it does after a word.
        m_lastWasWord = true;
        NextLabelToken(false);
        return;
        }
    if (TokenIsLabel())
        Emit(ExpressionOpType::KVariable, -1, Text(u"$"));
    else
        Emit(ExpressionOpType::KVariable, -1, m_token);
    NextLabelToken(false);
    }

void LabelCompiler::ExecuteStyleCommand(const MString& aCommand, bool aBox, bool aMinus)
    {
    String selector;
    if (aBox)
        {
        if (m_context.boxStyles.size() >= LabelExpressionCompileContext::KMaxBoxStyles)
            throw Result(KErrorTooManyBoxStyles);
        Svg::TDimensionParam param;
        param.rangeAllowed = true;
        param.percentAllowed = true;
        param.minimum = 0;
        param.maximum = 32767;
        param.reference = m_context.baseFont.instance.size;
        TextBoxStyle box;
        Svg::TextBoxStyle(box, aCommand, param);
        if (m_context.blendStyle)
            {
            box.backgroundColor.Blend(m_context.blendStyle->mainColor);
            box.borderColor.Blend(m_context.blendStyle->borderColor);
            }
        m_context.boxStyles.push_back(box);
        // Box indexes stay below KMaxBoxStyles (1023), so the code reaches at most 0xF400 + 1022 =
        // 0xF7FE, below KLabelBoxEndCode.
        const uint16_t code = uint16_t(KLabelBoxCode + m_context.boxStyles.size() - 1);
        selector.Append(&code, 1);
        }
    if (aMinus)
        {
        const uint16_t code = KLabelMinusCode;
        selector.Append(&code, 1);
        }

    // Every command adds a font, even an empty one, which copies the base font. Fonts 0 to 1022
    // give codes up to 0xF3FE, below KLabelBoxCode.
    if (m_context.fonts.size() >= LabelExpressionCompileContext::KMaxFonts)
        throw Result(KErrorTooManyFonts);
    FontSpec font = m_context.baseFont;
    if (aCommand.Length())
        {
        Svg::TDimensionParam param;
        param.minimum = 5;
        param.maximum = 512;
        param.pixelsPerPoint = m_context.scale;
        Svg::Font(font, aCommand, param);
        }
    // A font whose colour equals Color() is not blended with the text colour.
    if (m_context.blendStyle && font.color != Color())
        font.color.Blend(m_context.blendStyle->textColor);
    m_context.fonts.push_back(std::move(font));
    // The selector is emitted as one string: the box code first, then the minus code, then the
    // font code.
    const uint16_t code = uint16_t(KLabelFontCode + m_context.fonts.size() - 1);
    selector.Append(&code, 1);
    Emit(ExpressionOpType::KString, 0, selector);
    }

std::vector<String> LabelCompiler::TokenizeLabelExpression()
    {
    std::vector<String> tokens;
    unsigned depth = 0;
    while (!AtEnd())
        {
        tokens.emplace_back(m_token);
        if (TokenIs("("))
            depth++;
        else if (TokenIs(")"))
            {
            // A ")" with no open bracket is corrupt. Brackets still open at the end of the text
            // are not an error.
            if (depth == 0)
                throw Result(KErrorCorrupt);
            depth--;
            if (depth == 0)
                m_lastWasWord = true;
            }
        // Inside brackets the expression tokenizer reads the tokens, so label rules such as ";"
        // alternatives do not apply there.
        if (depth)
            NextToken(false);
        else
            NextLabelToken(false);
        }
    return tokens;
    }

} // namespace HalvorineCore
