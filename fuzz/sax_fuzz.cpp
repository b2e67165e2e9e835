// Parses arbitrary bytes as an XML document, with and without namespaces, in one buffer and in
// small chunks, with a foreign external DTD, and with a handler that may fail part-way.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/sax.h"
#include "core/stream.h"

using namespace HalvorineCore;
using Sax::CXmlReader;

namespace {

// Given to every reader as its external DTD. It declares general and parameter entities and holds
// a processing instruction, so DTD handling takes part in each parse.
constexpr const char* KExternalDtd =
    "<!ENTITY ext 'external &#x1F5FA;'><!ENTITY % pe '<!ENTITY inner \"x\">'> %pe;<?dtd pi?>";

// Traps rather than returning, so a broken expectation stops the process and shows up as a crash.
void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

/** Checks that elements nest, reads every attribute, and fails with KErrorCorrupt at one chosen event. */
class Recorder: public Sax::TDefaultHandler
    {
    public:
    // A failAt of 0 never fires in practice, because Event compares only after incrementing, so
    // the first event already counts as 1.
    explicit Recorder(unsigned failAt): m_failAt(failAt) { }

    void StartElement(const MString& uri, const MString& localName, const MString& qualifiedName,
                      const Sax::MAttributes& attributes) override
        {
        // Counting first means a throw happens before the element is pushed, so m_open holds only
        // starts that were fully handled.
        Event();
        Text text;
        for (unsigned i = 0; i <= attributes.Count(); i++)
            {
            attributes.GetUri(text, i);
            attributes.GetLocalName(text, i);
            attributes.GetQName(text, i);
            attributes.GetValue(text, i);
            m_units += text.Length();
            }
        // The key joins URI, local name and qualified name with '|', and EndElement rebuilds the
        // same key to compare.
        m_open.push_back(String(uri).CreateUtf8String() + "|" + String(localName).CreateUtf8String() + "|" +
                         String(qualifiedName).CreateUtf8String());
        }
    void EndElement(const MString& uri, const MString& localName, const MString& qualifiedName) override
        {
        Event();
        // Every end must close the innermost open start with the same three names; an end without
        // a start traps.
        Check(!m_open.empty());
        Check(m_open.back() == String(uri).CreateUtf8String() + "|" + String(localName).CreateUtf8String() + "|" +
                               String(qualifiedName).CreateUtf8String());
        m_open.pop_back();
        }
    void Characters(const MString& text) override
        {
        Event();
        // The reader is expected never to report an empty run of characters.
        Check(text.Length() > 0);
        m_units += text.Length();
        }
    void ProcessingInstruction(const MString&, const MString&) override { Event(); }
    void StartPrefixMapping(const MString&, const MString&) override { Event(); }
    void EndPrefixMapping(const MString&) override { Event(); }
    void SkippedEntity(const MString&, bool) override { Event(); }
    // EndDocument is not counted as an event, so it can never be the failing one. ParseOnce
    // requires it even after the handler has thrown.
    void EndDocument() override { m_ended = true; }

    bool Balanced() const { return m_open.empty(); }
    bool Failed() const { return m_failed; }
    bool Ended() const { return m_ended; }

    private:
    // Example: with failAt 3, the third event of any kind sets m_failed and throws KErrorCorrupt,
    // and any fourth event then traps on the check below.
    void Event()
        {
        Check(!m_failed);   // nothing may arrive after the failure
        if (++m_events == m_failAt)
            {
            m_failed = true;
            throw Result(KErrorCorrupt);
            }
        }

    // Stack of keys of elements started and not yet ended. It is empty at the end of a balanced
    // document.
    std::vector<std::string> m_open;
    unsigned m_failAt;
    // Includes the event that threw.
    unsigned m_events = 0;
    size_t m_units = 0;
    bool m_failed = false;
    bool m_ended = false;
    };

// Hands out at most m_chunk bytes per read, pointing straight into the caller's buffer.
class ChunkedInputStream: public InputStream
    {
    public:
    ChunkedInputStream(const uint8_t* data, size_t size, size_t chunk): m_data(data), m_size(size), m_chunk(chunk) { }

    void StreamRead(const uint8_t*& data, unsigned& length) override
        {
        // Example: with 10 bytes and a chunk of 4, reads return 4, 4 and 2 bytes, then 0 once the
        // position reaches the size.
        length = unsigned(std::min(m_chunk, m_size - m_position));
        data = m_data + m_position;
        m_position += length;
        }
    bool StreamEnd() const override { return m_position >= m_size; }
    // The position is set as given, with no check against the size.
    void StreamSeek(int64_t position) override { m_position = size_t(position); }
    int64_t StreamPosition() override { return int64_t(m_position); }
    // The copy starts at position 0, not where this stream stands.
    std::unique_ptr<InputStream> Copy() override { return std::make_unique<ChunkedInputStream>(m_data, m_size, m_chunk); }
    int64_t StreamLength() override { return int64_t(m_size); }

    private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_chunk;
    size_t m_position = 0;
    };

// A chunk of 0 selects a single memory stream, and a failAt of 0 means the handler never throws.
void ParseOnce(const uint8_t* data, size_t size, bool namespaces, size_t chunk, bool foreignDtd, unsigned failAt)
    {
    CXmlReader reader;
    reader.SetFeature(CXmlReader::TFeature::KUseForeignDtd, foreignDtd);
    reader.SetFeature(CXmlReader::TFeature::KNamespaces, namespaces);
    reader.SetExternalDTD(KExternalDtd);
    Recorder recorder(failAt);
    reader.SetContentHandler(&recorder);
    FileLocation location;
    // Stays 0 unless the parse throws a Result, which counts as success below.
    uint32_t code = 0;
    try
        {
        if (chunk)
            {
            ChunkedInputStream stream(data, size, chunk);
            reader.Parse(stream, &location);
            }
        else
            {
            MemoryInputStream stream(data, int64_t(size));
            reader.Parse(stream, &location);
            }
        }
    catch (const Result& result)
        {
        code = result;
        }
    // EndDocument must have been delivered whether the parse succeeded or threw.
    Check(recorder.Ended());
    if (code == KErrorNone)
        {
        Check(!recorder.Failed() && recorder.Balanced());
        // After a successful parse, all three location fields must be reset to -1.
        Check(location.lineNumber == -1 && location.columnNumber == -1 && location.byteIndex == -1);
        return;
        }
    // Every failure is an XML code, but for the end of data of an empty memory stream.
    Check((code == KErrorEndOfData && size == 0 && !chunk) || (code >= KFirstXmlResult && code <= KLastXmlResult));
    if (code != KErrorEndOfData)
        {
        // The top byte of the offset from KFirstXmlResult must be zero exactly when the failure
        // came from the handler's own throw.
        Check(((code - KFirstXmlResult) >> 24 == 0) == recorder.Failed());
        Check(uint32_t(location.lineNumber & 0xFFFF) == (code & 0xFFFF));
        // Bits 16 to 23 of the code carry the low 8 bits of the column, so column 12 puts 12
        // there.
        Check(uint32_t(location.columnNumber & 0xFF) == ((code >> 16) & 0xFF));
        // An rfind at position 0 can only match at the start, so this tests that the text begins
        // with the prefix.
        Check(ResultString(code).rfind("XML error: ", 0) == 0);
        }
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
    // Inputs must be 1 to 65536 bytes long; the option byte is needed before anything else.
    if (size < 1 || size > 65536)
        return 0;
    // The first byte chooses the chunk size and the event at which the handler fails.
    const uint8_t options = data[0];
    data++;
    size--;
    // Example: options 0x35 gives a chunk of 6 and a failAt of 3.
    const size_t chunk = size_t(options & 0x0F) + 1;
    const unsigned failAt = options >> 4;       // 0: never

    // The first two runs use a memory stream with no foreign DTD and no handler failure, without
    // and then with namespaces. The last two use chunks, the foreign DTD and the chosen failure
    // point.
    ParseOnce(data, size, false, 0, false, 0);
    ParseOnce(data, size, true, 0, false, 0);
    ParseOnce(data, size, true, chunk, true, failAt);
    ParseOnce(data, size, false, chunk, true, failAt);
    return 0;
    }
