// Splits text into tokens without copying it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/string.h"

namespace HalvorineCore {

/**
Separators are dropped between tokens (a run counts as one); delimiters end a token and are
returned as tokens of their own. With quotes on, a token in ' or " runs to the matching quote,
with backslash escapes for the quote and the backslash. The text must stay alive and unchanged
while the tokenizer is used.
*/
class TStringTokenizer
    {
    public:
    TStringTokenizer(const MString& text, const MString* separators, const MString* delimiters = nullptr, bool quotes = false);
    /** The sets are NUL-terminated; null means empty. */
    TStringTokenizer(const MString& text, const uint16_t* separators, const uint16_t* delimiters = nullptr, bool quotes = false);
    TStringTokenizer(const TStringTokenizer& other);
    TStringTokenizer& operator=(const TStringTokenizer& other) = delete;

    /** The next token; empty at the end. A token with escapes is valid until the next call. */
    Text NextToken();
    bool HasMoreTokens() const { return m_position < m_end; }
    /** NextToken, but an empty token throws KErrorCorrupt. */
    Text MustGetToken();
    /** How many tokens are left before the first empty one. */
    unsigned TokensLeft() const;
    /** Every remaining token, up to the first empty one. */
    std::vector<String> Tokenize();
    /** Moves over separators (true) or over token characters (false). */
    void Skip(bool separators);
    /** Whether the last token returned was quoted. */
    bool LastTokenQuoted() const { return m_lastQuoted; }

    private:
    bool IsSeparator(uint16_t c) const;
    bool IsDelimiter(uint16_t c) const;

    const uint16_t* m_position;
    const uint16_t* m_end;
    const uint16_t* m_separators;
    const uint16_t* m_separatorsEnd;
    const uint16_t* m_delimiters;
    const uint16_t* m_delimitersEnd;
    bool m_quotes;
    bool m_lastQuoted = false;
    String m_unescaped;
    };

} // namespace HalvorineCore
