/*
 * Turns script text into tokens for the parser in a single forward pass, tracking line and column
 * and noting whether a line ended before each token. The first character decides the kind of
 * token: identifier, number, double-quoted string, character literal or punctuation. Numbers get
 * their value and a C++-like literal kind. Strings are split into literal parts and the raw source
 * of embedded "${...}" expressions, kept for tokenizing later at their own position. Any error
 * throws TScriptError at the offending position, and the list always ends with a KEnd token.
 */
#include "import/script/script_lexer.h"

#include <cstring>
#include <limits>

#include "core/numbers.h"

namespace HalvorineCore::Script {

namespace {

/** The characters that make a punctuation token on their own. */
constexpr const char* KScriptSingles = "+-*/%<>=!~&|^(){}[];,.:?";

/** The length of the punctuation token at aText, the longest that matches; 0 for none. */
size_t ScriptPunctuationLength(const char* aText, size_t aAvailable)
    {
    // Lookahead reads '\0' past the end, so no bounds test is needed; for example "<<=" gives 3,
    // "<<" gives 2, "<=" gives 2 and "<" gives 1.
    const char c0 = aText[0];
    const char c1 = aAvailable > 1 ? aText[1] : '\0';
    const char c2 = aAvailable > 2 ? aText[2] : '\0';
    // strchr also matches the terminating null of its set, so without the explicit test a zero
    // byte in the text would count as punctuation.
    if (c0 == '\0' || !std::strchr(KScriptSingles, c0))
        return 0;
    if ((c0 == '<' || c0 == '>') && c1 == c0)
        return c2 == '=' ? 3 : 2;
    // Doubled &, |, + and - make one two-character token; "+=" does not match here and is taken by
    // the next test.
    if ((c0 == '&' || c0 == '|' || c0 == '+' || c0 == '-') && c1 == c0)
        return 2;
    if (c1 == '=' && std::strchr("=!<>+-*/%&|^", c0))
        return 2;
    return 1;
    }

// Identifiers are ASCII only: a byte of 0x80 or above falls through to punctuation and fails as an
// unexpected character.
bool ScriptIdentifierStart(char c)
    {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }

bool ScriptIdentifierChar(char c)
    {
    return ScriptIdentifierStart(c) || (c >= '0' && c <= '9');
    }

// Below 0x80 takes one byte, below 0x800 two, below 0x10000 three; for example 0xE9 gives 0xC0|3 =
// C3 and 0x80|0x29 = A9.
void ScriptAppendUtf8(std::string& aText, uint32_t aCode)
    {
    if (aCode < 0x80)
        aText += char(aCode);
    else if (aCode < 0x800)
        {
        aText += char(0xC0 | (aCode >> 6));
        aText += char(0x80 | (aCode & 0x3F));
        }
    else if (aCode < 0x10000)
        {
        aText += char(0xE0 | (aCode >> 12));
        aText += char(0x80 | ((aCode >> 6) & 0x3F));
        aText += char(0x80 | (aCode & 0x3F));
        }
    else
        {
        aText += char(0xF0 | (aCode >> 18));
        aText += char(0x80 | ((aCode >> 12) & 0x3F));
        aText += char(0x80 | ((aCode >> 6) & 0x3F));
        aText += char(0x80 | (aCode & 0x3F));
        }
    }

// Holds a reference to the text, so it must not outlive it; Tokenize builds and runs it in one
// expression.
class TScriptLexer
    {
    public:
    TScriptLexer(const std::string& aText, unsigned aLine, unsigned aColumn):
        m_text(aText),
        m_line(aLine),
        m_column(aColumn)
        {
        }

    std::vector<TToken> Run();

    private:
    char Peek(size_t aAhead = 0) const { return m_pos + aAhead < m_text.size() ? m_text[m_pos + aAhead] : '\0'; }
    bool AtEnd() const { return m_pos >= m_text.size(); }
    // Must only be called before the end, since it reads the current byte; columns count bytes,
    // and a newline resets the column to 1.
    void Advance()
        {
        if (m_text[m_pos] == '\n')
            {
            m_line++;
            m_column = 1;
            }
        else
            m_column++;
        m_pos++;
        }
    [[noreturn]] void Fail(const char* aReason, unsigned aLine, unsigned aColumn) const
        {
        throw TScriptError { aReason, aLine, aColumn, true };
        }
    /** Skips white space and comments; true when a line ended among them. */
    bool SkipSpace();
    void ReadNumber(TToken& aToken);
    void ReadString(TToken& aToken);
    void ReadChar(TToken& aToken);
    /** One character of a quoted literal, escapes decoded, appended to aText. */
    void ReadCharacter(std::string& aText);

    const std::string& m_text;
    size_t m_pos = 0;
    unsigned m_line;
    unsigned m_column;
    };

std::vector<TToken> TScriptLexer::Run()
    {
    std::vector<TToken> tokens;
    for (;;)
        {
        TToken token;
        // The position is taken after skipping space, so each token points at its first character
        // and KEnd points at the end of the text.
        token.newlineBefore = SkipSpace();
        token.line = m_line;
        token.column = m_column;
        if (AtEnd())
            {
            tokens.push_back(std::move(token));
            return tokens;
            }
        const char c = Peek();
        if (ScriptIdentifierStart(c))
            {
            token.kind = TTokenKind::KIdentifier;
            while (!AtEnd() && ScriptIdentifierChar(Peek()))
                {
                token.text += Peek();
                Advance();
                }
            }
        else if (c >= '0' && c <= '9')
            ReadNumber(token);
        else if (c == '"')
            ReadString(token);
        else if (c == '\'')
            ReadChar(token);
        else
            {
            token.kind = TTokenKind::KPunctuation;
            const size_t length = ScriptPunctuationLength(m_text.data() + m_pos, m_text.size() - m_pos);
            if (!length)
                Fail("Unexpected character", m_line, m_column);
            token.text.assign(m_text, m_pos, length);
            for (size_t i = 0; i < length; i++)
                Advance();
            }
        tokens.push_back(std::move(token));
        }
    }

// A "//" comment stops before its newline, so that newline is still seen and counted by the next
// pass of the loop.
bool TScriptLexer::SkipSpace()
    {
    bool newline = false;
    while (!AtEnd())
        {
        const char c = Peek();
        if (c == '\n')
            {
            newline = true;
            Advance();
            }
        else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v')
            Advance();
        else if (c == '/' && Peek(1) == '/')
            {
            while (!AtEnd() && Peek() != '\n')
                Advance();
            }
        else if (c == '/' && Peek(1) == '*')
            {
            const unsigned line = m_line;
            const unsigned column = m_column;
            Advance();
            Advance();
            // At the end Peek gives '\0', so the loop can only leave through the AtEnd test, which
            // reports the comment's start.
            while (!(Peek() == '*' && Peek(1) == '/'))
                {
                if (AtEnd())
                    Fail("Unclosed comment", line, column);
                // A block comment that spans lines counts as a line end between tokens.
                newline |= Peek() == '\n';
                Advance();
                }
            Advance();
            Advance();
            }
        else
            break;
        }
    return newline;
    }

void TScriptLexer::ReadNumber(TToken& aToken)
    {
    aToken.kind = TTokenKind::KNumber;
    unsigned base = 10;
    if (Peek() == '0' && (Peek(1) == 'x' || Peek(1) == 'X'))
        base = 16;
    else if (Peek() == '0' && (Peek(1) == 'b' || Peek(1) == 'B'))
        base = 2;

    if (base != 10)
        {
        Advance();
        Advance();
        }
    const size_t start = m_pos;
    bool floating = false;
    bool overflow = false;
    uint64_t bits = 0;
    while (DigitValue(uint8_t(Peek())) < base)
        {
        const unsigned digit = DigitValue(uint8_t(Peek()));
        // bits*base+digit exceeds the maximum exactly when bits > (max-digit)/base. It is only
        // recorded here, because a long run of decimal digits is still valid when the literal
        // turns out to be floating.
        overflow |= bits > (std::numeric_limits<uint64_t>::max() - digit) / base;
        bits = bits * base + digit;
        Advance();
        }
    // A prefix without digits, such as "0x", fails here.
    if (m_pos == start)
        Fail("Invalid number", aToken.line, aToken.column);
    // A dot needs a digit after it; "1." leaves the dot in place, and the check after the suffixes
    // rejects it.
    if (base == 10 && Peek() == '.' && DigitValue(uint8_t(Peek(1))) < 10)
        {
        floating = true;
        Advance();
        while (DigitValue(uint8_t(Peek())) < 10)
            Advance();
        }
    // An exponent needs a digit, optionally after one sign; otherwise the 'e' stays and is
    // rejected as a letter after the number.
    if (base == 10 && (Peek() == 'e' || Peek() == 'E') &&
        (DigitValue(uint8_t(Peek(1))) < 10 || ((Peek(1) == '+' || Peek(1) == '-') && DigitValue(uint8_t(Peek(2))) < 10)))
        {
        floating = true;
        Advance();
        // These two steps consume the 'e' and then either its sign or its first digit.
        Advance();
        while (DigitValue(uint8_t(Peek())) < 10)
            Advance();
        }
    // Holds the integer, fraction and exponent, but no prefix and no suffix.
    const std::string digits = m_text.substr(start, m_pos - start);

    bool isUnsigned = false;
    bool isLong = false;
    // Suffixes may come in any order: u at most once and only on integers, l any number of times,
    // f only on floating literals.
    while (!AtEnd())
        {
        const char c = Peek();
        if ((c == 'u' || c == 'U') && !floating && !isUnsigned)
            isUnsigned = true;
        else if (c == 'l' || c == 'L')
            isLong = true;
        else if ((c == 'f' || c == 'F') && floating)
            ;
        else
            break;
        Advance();
        }
    // A letter, digit, underscore or dot straight after a number is an error, for example "12abc",
    // "0x1G" or "1.".
    if (ScriptIdentifierChar(Peek()) || Peek() == '.')
        Fail("Invalid number", aToken.line, aToken.column);

    if (floating)
        {
        aToken.number = TValue::Double(Strtod(digits.c_str(), unsigned(digits.size()), nullptr));
        return;
        }
    if (overflow)
        Fail("Integer literal out of range", aToken.line, aToken.column);
    // The first type that holds the value, as C++ chooses for its literals.
    const bool decimal = base == 10;
    // Decimal 3000000000 without a suffix skips KUnsigned and becomes KLong, while 0xB2D05E00, the
    // same value in hex, becomes KUnsigned; "5ul" becomes KUnsignedLong and "5l" becomes KLong.
    if (!isUnsigned && !isLong && bits <= 0x7FFFFFFF)
        aToken.number = TValue::Integer(TKind::KInt, bits);
    else if (!isLong && bits <= 0xFFFFFFFF && (isUnsigned || !decimal))
        aToken.number = TValue::Integer(TKind::KUnsigned, bits);
    else if (!isUnsigned && bits <= uint64_t(std::numeric_limits<int64_t>::max()))
        aToken.number = TValue::Integer(TKind::KLong, bits);
    else
        aToken.number = TValue::Integer(TKind::KUnsignedLong, bits);
    }

// A byte other than a backslash is copied unchanged; escape errors are reported at the backslash.
void TScriptLexer::ReadCharacter(std::string& aText)
    {
    if (Peek() != '\\')
        {
        aText += Peek();
        Advance();
        return;
        }
    const unsigned line = m_line;
    const unsigned column = m_column;
    Advance();
    if (AtEnd())
        Fail("Unclosed quoted text", line, column);
    const char c = Peek();
    Advance();
    switch (c)
        {
        case 'n': aText += '\n'; return;
        case 't': aText += '\t'; return;
        case 'r': aText += '\r'; return;
        case 'a': aText += '\a'; return;
        case 'b': aText += '\b'; return;
        case 'f': aText += '\f'; return;
        case 'v': aText += '\v'; return;
        // Only a single zero is taken; no further octal digits are read.
        case '0': aText += '\0'; return;
        case '\\':
        case '"':
        case '\'':
        case '?':
        // "\$" lets a string hold "${" as text, because the check for an embedded expression sees
        // the backslash first.
        case '$': aText += c; return;
        case 'x':
        case 'u':
            {
            // \x takes up to two hexadecimal digits, \u exactly four (a code point, in UTF-8).
            const int count = c == 'x' ? 2 : 4;
            uint32_t code = 0;
            int digits = 0;
            for (; digits < count && DigitValue(uint8_t(Peek())) < 16; digits++)
                {
                code = code * 16 + DigitValue(uint8_t(Peek()));
                Advance();
                }
            // \x accepts one or two digits, so its code always fits in one byte.
            if (digits == 0 || (c == 'u' && digits < 4))
                Fail("Invalid escape sequence", line, column);
            if (c == 'x')
                aText += char(code);
            else
                ScriptAppendUtf8(aText, code);
            return;
            }
        default:
            Fail("Unknown escape sequence", line, column);
        }
    }

void TScriptLexer::ReadString(TToken& aToken)
    {
    aToken.kind = TTokenKind::KString;
    Advance();
    TStringPart literal;
    for (;;)
        {
        if (AtEnd())
            Fail("Unclosed quoted text", aToken.line, aToken.column);
        if (Peek() == '"')
            {
            Advance();
            break;
            }
        // The position is saved at the "$" so that an unclosed expression is reported where it
        // starts.
        if (Peek() == '$' && Peek(1) == '{')
            {
            // An embedded expression runs to the brace that closes its own, past quoted text.
            const unsigned line = m_line;
            const unsigned column = m_column;
            Advance();
            Advance();
            TStringPart expression;
            expression.expression = true;
            expression.line = m_line;
            expression.column = m_column;
            int depth = 1;
            for (;;)
                {
                if (AtEnd())
                    Fail("Unclosed '${' in quoted text", line, column);
                const char c = Peek();
                // Quoted text inside an expression is copied whole, with its escapes left raw, so
                // a quote or brace inside it neither ends the text nor changes the depth.
                if (c == '"')
                    {
                    expression.text += c;
                    Advance();
                    while (!AtEnd() && Peek() != '"')
                        {
                        if (Peek() == '\\' && m_pos + 1 < m_text.size())
                            {
                            expression.text += Peek();
                            Advance();
                            }
                        expression.text += Peek();
                        Advance();
                        }
                    if (AtEnd())
                        Fail("Unclosed '${' in quoted text", line, column);
                    }
                else if (c == '{')
                    depth++;
                else if (c == '}' && --depth == 0)
                    {
                    Advance();
                    break;
                    }
                expression.text += Peek();
                Advance();
                }
            // Pending literal text is flushed before the expression, and an empty literal between
            // two expressions adds no part.
            if (!literal.text.empty())
                aToken.parts.push_back(std::move(literal));
            literal = TStringPart();
            aToken.parts.push_back(std::move(expression));
            continue;
            }
        ReadCharacter(literal.text);
        }
    // "" still yields one empty literal part, while a string that ends with an expression gets no
    // empty trailing part.
    if (!literal.text.empty() || aToken.parts.empty())
        aToken.parts.push_back(std::move(literal));
    }

void TScriptLexer::ReadChar(TToken& aToken)
    {
    aToken.kind = TTokenKind::KNumber;
    Advance();
    std::string text;
    while (!AtEnd() && Peek() != '\'')
        ReadCharacter(text);
    if (AtEnd())
        Fail("Unclosed quoted text", aToken.line, aToken.column);
    Advance();
    if (text.size() != 1)
        Fail("A character literal holds one character", aToken.line, aToken.column);
    // The cast to uint8_t turns bytes above 0x7F into 128 to 255 rather than negative values.
    aToken.number = TValue::Integer(TKind::KChar, uint8_t(text[0]));
    }

} // namespace

std::vector<TToken> Tokenize(const std::string& aText, unsigned aLine, unsigned aColumn)
    {
    return TScriptLexer(aText, aLine, aColumn).Run();
    }

} // namespace HalvorineCore::Script
