// Reads fuzzed bytes as engine configuration XML, once from a memory stream and once from a stream
// that cannot tell its length and hands out small chunks. Both must end alike, with success, an
// XML code, end of data (empty input) or 15 (a text too long for the dictionary), and must leave
// dictionaries that abbreviate the input's own text alike. Nothing may touch the notice
// dictionary or the letter-case words.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "core/abbreviation.h"
#include "core/result.h"
#include "core/stream.h"
#include "graphics/text/engine.h"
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
    return code == 0 || code == 3 || code == 15 || (code >= KFirstXmlResult && code <= KLastXmlResult);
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
    const uint32_t wholeCode = FailureOf([&] { engines->whole.Configure(memory); });
    UnknownLengthStream chunks(data, size, 7);
    const uint32_t chunkedCode = FailureOf([&] { engines->chunked.Configure(chunks); });
    Check(Allowed(wholeCode));
    // An empty memory stream ends at once; the chunked one reaches the parser with no bytes.
    Check(wholeCode == chunkedCode || (size == 0 && wholeCode == 3 && chunkedCode >= KFirstXmlResult));

    const String text(reinterpret_cast<const char*>(data), unsigned(size));
    Check(Abbreviated(engines->whole.Abbreviations(), text) == Abbreviated(engines->chunked.Abbreviations(), text));

    Check(engines->whole.LetterCaseWords() == engines->words && engines->chunked.LetterCaseWords() == engines->words);
    const String notice("OpenStreetMap");
    Check(Abbreviated(engines->whole.NoticeAbbreviations(), notice) == "OSM");
    return 0;
    }
