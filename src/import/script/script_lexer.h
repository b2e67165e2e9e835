// The tokenizer of the rule-script language.
#pragma once

#include <string>
#include <vector>

#include "import/script/script_value.h"

namespace HalvorineCore::Script {

enum class TTokenKind: uint8_t
    {
    KEnd,
    KIdentifier,
    /** A number or a character literal: the value is in the token's number. */
    KNumber,
    KString,
    KPunctuation
    };

/** A piece of a double-quoted string: literal text, or the source of an embedded "${...}" expression. */
class TStringPart
    {
    public:
    bool expression = false;
    std::string text;
    /** Where an expression's source starts. */
    unsigned line = 0;
    unsigned column = 0;
    };

class TToken
    {
    public:
    TTokenKind kind = TTokenKind::KEnd;
    /** An identifier or keyword, or the spelling of a punctuation token. */
    std::string text;
    TValue number;
    std::vector<TStringPart> parts;
    unsigned line = 0;
    unsigned column = 0;
    /** A line ends between the previous token and this one: it may end a statement. */
    bool newlineBefore = false;
    };

/**
Splits aText into tokens, the last of kind KEnd. aLine and aColumn are the position of its first
byte (an embedded expression is tokenized where it stands in its string). Throws TScriptError
for a character, number or string that the language does not have.
*/
std::vector<TToken> Tokenize(const std::string& aText, unsigned aLine = 1, unsigned aColumn = 1);

} // namespace HalvorineCore::Script
