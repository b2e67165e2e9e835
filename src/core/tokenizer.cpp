/*
 * Walks a UTF-16 text with one cursor and splits it into tokens, returned as ranges of that text.
 * A quoted token with escapes is the exception: it is rebuilt in the tokenizer's own buffer. Both
 * constructors turn the separator and delimiter sets into pointer ranges and skip leading
 * separators. NextToken reads one token and then skips the separators after it, so between calls
 * the cursor rests on a token start or at the end. TokensLeft counts on a copy so the caller's
 * cursor stays put.
 */
#include "core/tokenizer.h"

#include "core/utf.h"

namespace HalvorineCore {

namespace {

// An empty Text carries a null pointer, so a range is formed only over a non-empty one.
const uint16_t* RangeEnd(const uint16_t* start, unsigned length)
    {
    return length ? start + length : start;
    }

bool InSet(uint16_t c, const uint16_t* start, const uint16_t* end)
    {
    for (const uint16_t* p = start; p < end; p++)
        if (*p == c)
            return true;
    return false;
    }

Text MakeText(const uint16_t* start, const uint16_t* end)
    {
    // An empty range yields the default Text, so callers can rely on Length() being zero for "no
    // token".
    return start < end ? Text(start, unsigned(end - start)) : Text();
    }

} // namespace

TStringTokenizer::TStringTokenizer(const MString& text, const MString* separators, const MString* delimiters, bool quotes):
    m_position(text.Data()),
    m_end(RangeEnd(text.Data(), text.Length())),
    m_separators(separators ? separators->Data() : nullptr),
    m_separatorsEnd(separators ? RangeEnd(separators->Data(), separators->Length()) : nullptr),
    m_delimiters(delimiters ? delimiters->Data() : nullptr),
    m_delimitersEnd(delimiters ? RangeEnd(delimiters->Data(), delimiters->Length()) : nullptr),
    m_quotes(quotes)
    {
    Skip(true);
    }

TStringTokenizer::TStringTokenizer(const MString& text, const uint16_t* separators, const uint16_t* delimiters, bool quotes):
    m_position(text.Data()),
    m_end(RangeEnd(text.Data(), text.Length())),
    m_separators(separators),
    m_separatorsEnd(RangeEnd(separators, NulTerminatedLength(separators))),
    m_delimiters(delimiters),
    m_delimitersEnd(RangeEnd(delimiters, NulTerminatedLength(delimiters))),
    m_quotes(quotes)
    {
    Skip(true);
    }

// The copy owns its own unescaped String; a token taken from the original stays valid.
TStringTokenizer::TStringTokenizer(const TStringTokenizer& other) = default;

bool TStringTokenizer::IsSeparator(uint16_t c) const
    {
    return InSet(c, m_separators, m_separatorsEnd);
    }

bool TStringTokenizer::IsDelimiter(uint16_t c) const
    {
    return InSet(c, m_delimiters, m_delimitersEnd);
    }

Text TStringTokenizer::NextToken()
    {
    if (m_position >= m_end)
        return Text();

    Text token;
    const uint16_t first = *m_position;
    // A quote opens a quoted token only at a token's start; a quote inside an unquoted run is an
    // ordinary character.
    if (m_quotes && (first == '"' || first == '\''))
        {
        const uint16_t* start = m_position + 1;
        const uint16_t* p = start;
        bool escaped = false;
        while (p < m_end)
            {
            // Only a backslash before the opening quote character or before another backslash is
            // an escape; any other backslash stays literal.
            if (*p == '\\' && p + 1 < m_end && (p[1] == first || p[1] == '\\'))
                {
                escaped = true;
                p += 2;
                continue;
                }
            // If no matching quote is found, the token runs to the end of the text.
            if (*p == first)
                break;
            p++;
            }

        if (escaped)
            {
            // Unescaping only shortens, so the raw length bounds the result.
            m_unescaped.ResizeBuffer(unsigned(p - start));
            uint16_t* out = m_unescaped.WritableText();
            unsigned length = 0;
            for (const uint16_t* q = start; q < p; q++)
                {
                if (*q == '\\' && q + 1 < p && (q[1] == first || q[1] == '\\'))
                    q++;
                out[length++] = *q;
                }
            // Shrinks to the unescaped length. For example, the raw 'a\'b' spans 4 units between
            // the quotes and unescapes to the 3 units a'b.
            m_unescaped.ResizeBuffer(length);
            token = MakeText(m_unescaped.Data(), m_unescaped.Data() + length);
            }
        else
            token = MakeText(start, p);

        // Steps past the closing quote only when one was found, so an unterminated quote leaves
        // the cursor at the end.
        m_position = p < m_end ? p + 1 : p;
        m_lastQuoted = true;
        }
    else
        {
        const uint16_t* start = m_position;
        // A delimiter forms a one-unit token by itself.
        if (IsDelimiter(first))
            m_position++;
        else
            while (m_position < m_end && !IsDelimiter(*m_position) && !IsSeparator(*m_position))
                m_position++;
        token = MakeText(start, m_position);
        m_lastQuoted = false;
        }

    // Keeps the cursor on a token start, which is what HasMoreTokens relies on.
    Skip(true);
    return token;
    }

Text TStringTokenizer::MustGetToken()
    {
    Text token = NextToken();
    // Throws both at the end of the text and for an empty quoted token such as "".
    if (token.Length() == 0)
        throw Result(KErrorCorrupt);
    return token;
    }

unsigned TStringTokenizer::TokensLeft() const
    {
    // Any unescaping writes into the copy's buffer, so this object and the tokens it returned are
    // unchanged.
    TStringTokenizer copy(*this);
    unsigned count = 0;
    while (copy.NextToken().Length())
        count++;
    return count;
    }

std::vector<String> TStringTokenizer::Tokenize()
    {
    std::vector<String> tokens;
    for (;;)
        {
        Text token = NextToken();
        // An empty quoted token also has length zero, so it ends the loop just as the end of the
        // text does.
        if (token.Length() == 0)
            break;
        tokens.emplace_back(token);
        }
    return tokens;
    }

void TStringTokenizer::Skip(bool separators)
    {
    if (separators)
        {
        // A character in both sets counts as a delimiter, so it is never skipped as a separator.
        while (m_position < m_end && !IsDelimiter(*m_position) && IsSeparator(*m_position))
            m_position++;
        return;
        }

    // In this mode Skip moves over either one delimiter or one run of other characters; quotes get
    // no special treatment.
    if (m_position < m_end && IsDelimiter(*m_position))
        {
        m_position++;
        return;
        }
    while (m_position < m_end && !IsSeparator(*m_position) && !IsDelimiter(*m_position))
        m_position++;
    }

} // namespace HalvorineCore
