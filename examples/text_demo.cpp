// Shows what the text core does: conversion, case, matching, numbers, attributes and result messages.
// Usage: text_demo [text ...]   (each argument is shown as the engine sees it)

#include <cstdio>

#include "core/numbers.h"
#include "core/result.h"
#include "core/string.h"
#include "core/tokenizer.h"
#include "core/utilities.h"
#include "core/version.h"

#include "example_tools.h"

using namespace HalvorineCore;

namespace {

// Demonstrates the text core by printing one section after another: case, length and URL encoding
// of sample texts, name matching, locale number formatting and length parsing, attributes, tokens,
// a CRC-32 and the messages of result codes. Any command-line texts replace all of that with just
// the per-text line for each. ShowText makes separate copies for the upper and title forms, so the
// original String is left as given for its length and percent-encoding.
void ShowText(const char* utf8)
    {
    String text(utf8);
    String upper(text);
    upper.SetCase(LetterCase::KUpper);
    String title(text);
    title.SetCase(LetterCase::KTitle);
    std::printf("\"%s\": %u UTF-16 units; upper \"%s\"; title \"%s\"; URL %s\n", utf8, text.Length(),
                upper.CreateUtf8String().c_str(), title.CreateUtf8String().c_str(), text.PercentEncode().c_str());
    }

} // namespace

int main(int argc, char** argv)
    {
    // AnswerHelp is given the usage line, the description and the option list; when it returns
    // true the program stops with 0.
    if (HalvorineExamples::AnswerHelp(argc, argv, "text_demo [TEXT ...]",
                                         "Shows what the text core does: conversion, case, matching, numbers, attributes, tokens, CRC-32\n"
                                         "and the messages of result codes. Given texts, it shows each as the engine sees it instead.",
                                         { { "TEXT", "a text to show (default: the built-in samples)" }, { "--help", "this text" } }))
        return 0;
    std::printf("Halvorine %s (version %s, build %s)\n\n", Description(), Version(), Build());

    // Given any text argument, only those texts are shown and every later section is skipped.
    if (argc > 1)
        {
        for (int i = 1; i < argc; i++)
            ShowText(argv[i]);
        return 0;
        }

    // The samples include a sharp s, Greek and CJK, so UTF-16 length and case changes can differ
    // from the byte count of the UTF-8 input.
    for (const char* sample: { "straße", "o'neill of the glen", "Ελληνικά", "東京都" })
        ShowText(sample);

    std::printf("\nMatching a search text against a name (0 no match ... 4 the whole name):\n");
    const char* pairs[][2] = { { "Main Street", "main street" }, { "High Main Street", "main street" },
                               { "St. John's Road", "st johns" }, { "10-14", "12" }, { "Muenchen", "Munchen" } };
    for (auto& p: pairs)
        {
        String name(p[0]), search(p[1]);
        // Each row shows both MatchType and a fuzzy Compare for the same name and search text, so
        // the two methods can be set side by side.
        std::printf("  %-18s %-12s MatchType %d, fuzzy compare %d\n", p[0], p[1], name.MatchType(search),
                    name.Compare(search, StringMatchMethod::Fuzzy));
        }

    std::printf("\nNumbers:\n");
    for (const char* locale: { "en-GB", "de-DE", "hi-IN", "fr-FR" })
        std::printf("  %-6s %s\n", locale, NumberString(12345678, locale, "metre").CreateUtf8String().c_str());
    for (const char* length: { "3km 200m", "5ft6in", "1mi" })
        std::printf("  \"%s\" is %g m\n", length, String(length).ToDimension());

    std::printf("\nAttributes:\n");
    String object(u"Main Street");
    object.SetAttribute(String("ref"), String("A14"));
    object.SetAttribute(String("postcode"), String("AB1 2CD"));
    unsigned position = 0;
    Text key, value;
    // NextAttribute advances position itself and returns false after the last pair; an entry with
    // an empty key is printed as "(label)".
    while (object.NextAttribute(position, key, value))
        std::printf("  %-9s = %s\n", key.Length() ? key.CreateUtf8String().c_str() : "(label)",
                    value.CreateUtf8String().c_str());

    std::printf("\nTokens of \"a, b,,c\":");
    String list("a, b,,c");
    String separators(", ");
    // The tokenizer splits on either character in separators, comma or space.
    TStringTokenizer tokens(list, &separators);
    while (tokens.HasMoreTokens())
        std::printf(" [%s]", tokens.NextToken().CreateUtf8String().c_str());

    const char* sample = "123456789";
    std::printf("\n\nCRC-32 of \"%s\": 0x%08X\n", sample,
                CRCGenerator().Generate(0, reinterpret_cast<const uint8_t*>(sample), 9));

    std::printf("\nResult messages:\n");
    // 58 was never given a meaning, and the count is one past the last code: both read as unknown.
    const uint32_t codes[] = { KErrorNone, KErrorCorrupt, KErrorInvalidParameter, 58, XmlResult(4, 12, 5), SqliteResult(5),
                               SystemResult(2), KEngineResultCount };
    // Each code is shown in hex beside the message ResultString gives for it.
    for (const uint32_t code: codes)
        std::printf("  0x%08X %s\n", code, ResultString(code).c_str());
    return 0;
    }
