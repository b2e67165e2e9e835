// Reads fuzzed bytes as engine configuration XML, once from a memory stream and once from a stream
// that cannot tell its length and hands out small chunks. Both must end with success, an XML code,
// end of data (empty input) or 15 (a text too long for the dictionary), alike but for the codes of
// malformed XML, and must leave dictionaries that abbreviate the input's own text alike. Nothing may touch the notice
// dictionary or the letter-case words.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "core/abbreviation.h"
#include "core/result.h"
#include "core/stream.h"
#include "graphics/text/engine.h"
#include "support/result_of.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

/** Two engines, made once: building the standard dictionaries costs more than most inputs. */
struct Engines
    {
    CEngine whole;
    CEngine chunked;
    std::map<String, int> words = whole.LetterCaseWords();
    };

bool Allowed(uint32_t code)
    {
    return code == KErrorNone || code == KErrorEndOfData || code == KErrorInvalidParameter || (code >= KFirstXmlResult && code <= KLastXmlResult);
    }

/** An XML code from the parser itself, not from the handler. */
bool SyntaxError(uint32_t code)
    {
    return code >= KFirstXmlResult && code <= KLastXmlResult && (code - KFirstXmlResult) >> 24 != 0;
    }

String Abbreviated(const AbbreviationDictionary& dictionary, const MString& text)
    {
    String s(text);
    s.Abbreviate(dictionary, false);
    return s;
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
    if (size > 16384)
        return 0;
    static Engines* const engines = new Engines;
    // Each input starts from empty place-name dictionaries, so that what inputs add cannot pile up.
    engines->whole.ClearAbbreviations();
    engines->chunked.ClearAbbreviations();

    MemoryInputStream memory(data, int64_t(size));
    const uint32_t wholeCode = ResultOf([&] { engines->whole.Configure(memory); });
    UnknownLengthStream chunks(data, size, 7);
    const uint32_t chunkedCode = ResultOf([&] { engines->chunked.Configure(chunks); });
    Check(Allowed(wholeCode) && Allowed(chunkedCode));
    // Success and the handler's own errors come alike; the parser may tell malformed XML by another
    // code or place when it gets it piecemeal, and an empty memory stream ends before the parser starts.
    if (SyntaxError(wholeCode) || wholeCode == KErrorEndOfData)
        Check(SyntaxError(chunkedCode) || chunkedCode == KErrorEndOfData);
    else
        Check(wholeCode == chunkedCode);

    const String text(reinterpret_cast<const char*>(data), unsigned(size));
    Check(Abbreviated(engines->whole.Abbreviations(), text) == Abbreviated(engines->chunked.Abbreviations(), text));

    Check(engines->whole.LetterCaseWords() == engines->words && engines->chunked.LetterCaseWords() == engines->words);
    const String notice("OpenStreetMap");
    Check(Abbreviated(engines->whole.NoticeAbbreviations(), notice) == "OSM");
    return 0;
    }
