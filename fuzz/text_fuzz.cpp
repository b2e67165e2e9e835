// Feeds arbitrary bytes to the readers of outside text: the UTF-8 decoder, the number and
// dimension parsers, attribute text, the tokenizer, matching and the Base64 decoder.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/numbers.h"
#include "core/string.h"
#include "core/tokenizer.h"
#include "core/utilities.h"

using namespace HalvorineCore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
    if (size > 4096)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    size_t half = size / 2;
    String text(bytes.data(), unsigned(half));
    String other(bytes.data() + half, unsigned(size - half));

    // Whatever the units, even unpaired surrogates, their UTF-8 must read back as the same units.
    String again(text.CreateUtf8String());
    if (again != text)
        __builtin_trap();

    unsigned used;
    text.ToDouble(&used);
    text.ToDimension(&used);
    text.ToInt64(&used, 16);
    const char* end;
    Strtod(bytes.data(), unsigned(size), &end);

    text.Compare(other, StringMatchMethod::Fuzzy);
    text.Compare(other, StringMatchMethod::Loose);
    text.Find(other, StringMatchMethod::Loose, &used);
    text.MatchType(other);
    text.WildMatch(other);
    text.LayerMatch(other);

    String attributes(text);
    attributes.Attribute(other);
    attributes.SetAttribute(other, text);
    unsigned position = 0;
    Text key, value;
    while (attributes.NextAttribute(position, key, value)) { }

    String separators(u" ,");
    String delimiters(u";-");
    TStringTokenizer tokens(text, &separators, &delimiters, true);
    tokens.TokensLeft();
    tokens.Tokenize();
    text.Token(1, &separators, &delimiters);

    String cased(text);
    cased.SetCase(LetterCase::KTitle);
    cased.SetCase(LetterCase::KUpper);
    for (unsigned i = 0; i <= text.Length(); i++)
        text.IsLineBreak(i);

    DecodeBase64(bytes);
    return 0;
    }
