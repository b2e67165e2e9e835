/*
 * Drives the SAX XML reader over in-memory documents and checks the events its content handler
 * receives, the result codes and positions it reports, and the feature and external DTD settings.
 * Recorder turns every event into one line of text, so a whole parse compares as a single string.
 * ChunkedInputStream feeds a document in fixed-size pieces and can fail on a chosen read.
 * ParseWith runs one Parse and turns a thrown Result into an Outcome holding its code and the
 * location Parse wrote; any other exception leaves ParseWith unhandled. Each CXmlReader serves one
 * parse, since a second Parse on the same reader fails.
 */
#include "core/sax.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/result.h"
#include "core/stream.h"
#include "core/xml_nesting.h"

using namespace HalvorineCore;
using Sax::CXmlReader;
using Feature = CXmlReader::TFeature;

namespace {

std::string Utf8(const MString& text)
    {
    return text.CreateUtf8String();
    }

/**
Writes every event as one line of text. Elements read "<uri|local|qualified attributes>", each
attribute " uri|local|qualified=value"; adjacent character runs are joined into one "text ..."
event, so that how the parser split them does not show.
*/
class Recorder: public Sax::TDefaultHandler
    {
    public:
    // A parser may split a run of text across several calls. The run is appended to the last event
    // when that event is already text, so the list does not depend on chunk sizes. Text separated
    // by markup still gives separate events.
    void Characters(const MString& text) override
        {
        m_characterCalls++;
        if (!events.empty() && events.back().rfind("text ", 0) == 0)
            events.back() += Utf8(text);
        else
            Add("text " + Utf8(text));
        }
    void StartDocument() override { Add("start-document"); }
    void EndDocument() override { Add("end-document"); }
    // StartElement dereferences the stored locator only when positions is set. That relies on this
    // call having come before the first element.
    void SetDocumentLocator(const Sax::MLocator& locator) override { m_locator = &locator; }
    void StartElement(const MString& uri, const MString& localName, const MString& qualifiedName,
                      const Sax::MAttributes& attributes) override
        {
        std::string event = "<" + Utf8(uri) + "|" + Utf8(localName) + "|" + Utf8(qualifiedName);
        // Attributes are listed in index order with URI, local name and qualified name, any of
        // which may be empty depending on the namespace feature.
        for (unsigned i = 0; i < attributes.Count(); i++)
            {
            Text aUri, aLocal, aQualified, aValue;
            attributes.GetUri(aUri, i);
            attributes.GetLocalName(aLocal, i);
            attributes.GetQName(aQualified, i);
            attributes.GetValue(aValue, i);
            event += " " + Utf8(aUri) + "|" + Utf8(aLocal) + "|" + Utf8(aQualified) + "=" + Utf8(aValue);
            }
        // Index Count() is one past the end. The text starts as "x" and must come back empty, so
        // reading past the end has to clear it.
        Text beyond(u"x");
        attributes.GetValue(beyond, attributes.Count());
        EXPECT_EQ(beyond.Length(), 0u);
        event += ">";
        if (positions)
            event += " @" + std::to_string(m_locator->LineNumber()) + ":" + std::to_string(m_locator->ColumnNumber());
        Add(event);
        }
    void EndElement(const MString& uri, const MString& localName, const MString& qualifiedName) override
        {
        Add("</" + Utf8(uri) + "|" + Utf8(localName) + "|" + Utf8(qualifiedName) + ">");
        }
    void ProcessingInstruction(const MString& target, const MString& data) override
        {
        Add("pi " + Utf8(target) + " " + Utf8(data));
        }
    void StartPrefixMapping(const MString& prefix, const MString& uri) override
        {
        Add("map " + Utf8(prefix) + "=" + Utf8(uri));
        }
    void EndPrefixMapping(const MString& prefix) override { Add("unmap " + Utf8(prefix)); }
    void SkippedEntity(const MString& name, bool isParameterEntity) override
        {
        Add("skipped " + Utf8(name) + (isParameterEntity ? " parameter" : ""));
        }

    std::string Joined(const char* separator = "\n") const
        {
        std::string all;
        for (const auto& event: events)
            all += (all.empty() ? "" : separator) + event;
        return all;
        }

    // events is public so that tests can drop the start-document and end-document entries, or read
    // the last event, directly.
    std::vector<std::string> events;
    bool positions = false;
    /** Called with each event's text once it is recorded; may throw. */
    std::function<void(const std::string&)> onEvent;

    private:
    // The event is stored before onEvent runs. If onEvent throws, the failing event is still the
    // last one recorded, which several tests check.
    void Add(std::string event)
        {
        events.push_back(std::move(event));
        if (onEvent)
            onEvent(events.back());
        }

    const Sax::MLocator* m_locator = nullptr;
    unsigned m_characterCalls = 0;
    };

/**
Delivers the data in chunks of a fixed size and an empty chunk at the end, as the file streams
do; can fail with a Result after a number of chunks.
*/
class ChunkedInputStream: public InputStream
    {
    public:
    // failAfter is the 0-based index of the read that throws Result(failure); the default, −1,
    // never fails.
    ChunkedInputStream(std::string data, size_t chunk, int failAfter = -1, uint32_t failure = 0):
        m_data(std::move(data)), m_chunk(chunk), m_failAfter(failAfter), m_failure(failure)
        {
        }

    void StreamRead(const uint8_t*& data, unsigned& length) override
        {
        // m_chunks advances only while failing is enabled, because && stops evaluation first. With
        // failAfter 1 the first read succeeds and the second throws before delivering anything.
        if (m_failAfter >= 0 && m_chunks++ == m_failAfter)
            throw Result(m_failure);
        // Once the data is used up the length is 0, which gives the empty final chunk. The data
        // pointer points into m_data and is not a copy.
        length = unsigned(std::min(m_chunk, m_data.size() - m_position));
        data = reinterpret_cast<const uint8_t*>(m_data.data()) + m_position;
        m_position += length;
        }
    bool StreamEnd() const override { return m_position >= m_data.size(); }
    void StreamSeek(int64_t position) override { m_position = size_t(position); }
    int64_t StreamPosition() override { return int64_t(m_position); }
    // A copy restarts at position 0 and never fails, whatever this stream's failure settings are.
    std::unique_ptr<InputStream> Copy() override { return std::make_unique<ChunkedInputStream>(m_data, m_chunk); }
    int64_t StreamLength() override { return int64_t(m_data.size()); }

    private:
    std::string m_data;
    size_t m_chunk;
    size_t m_position = 0;
    int m_failAfter;
    int m_chunks = 0;
    uint32_t m_failure;
    };

struct Outcome
    {
    // Stays 0 when Parse returns normally.
    uint32_t code = 0;
    FileLocation location;
    };

Outcome ParseWith(CXmlReader& reader, InputStream& stream)
    {
    Outcome outcome;
    // Anything but -1 shows whether Parse wrote the location.
    outcome.location = { 99, 99, 99 };
    try
        {
        // Parse writes the location both on success and on a Result failure.
        reader.Parse(stream, &outcome.location);
        }
    catch (const Result& result)
        {
        outcome.code = result;
        }
    return outcome;
    }

Outcome ParseText(CXmlReader& reader, const std::string& xml, size_t chunk = 0)
    {
    // Chunk 0 selects a MemoryInputStream over the whole document; any other value selects the
    // chunked stream.
    if (chunk)
        {
        ChunkedInputStream stream(xml, chunk);
        return ParseWith(reader, stream);
        }
    MemoryInputStream stream(reinterpret_cast<const uint8_t*>(xml.data()), int64_t(xml.size()));
    return ParseWith(reader, stream);
    }

bool IsXmlCode(uint32_t code)
    {
    // XML codes form one contiguous block from KFirstXmlResult to KLastXmlResult.
    return code >= KFirstXmlResult && code <= KLastXmlResult;
    }

uint32_t ParserCodeOf(uint32_t code)
    {
    // Drops the line and column and keeps the parser code: XmlResult(21, 1, 44) gives 21.
    return (code - KFirstXmlResult) >> 24;
    }

} // namespace

TEST(Sax, EventsOfAPlainDocument)
    {
    // Whitespace between elements arrives as text, and the processing instruction gives its target
    // and data apart. &amp; and &lt; are expanded, and CDATA content joins the surrounding text.
    // Columns count source characters before expansion: "<empty/>" is at 48 after 2 spaces,
    // "<child>" (7), "text &lt; more" (14), the CDATA section (17) and "</child>" (8).
    const std::string xml =
        "<?xml version='1.0'?>\n"
        "<root a='1' b=\"x&amp;y\">\n"
        "  <?target some data?>\n"
        "  <child>text &lt; more<![CDATA[<raw>]]></child><empty/>\n"
        "</root>\n";
    CXmlReader reader;
    Recorder recorder;
    recorder.positions = true;
    reader.SetContentHandler(&recorder);
    Outcome outcome = ParseText(reader, xml);
    EXPECT_EQ(outcome.code, KErrorNone);
    // On success Parse sets all three location fields to −1.
    EXPECT_EQ(outcome.location.columnNumber, -1);
    EXPECT_EQ(outcome.location.lineNumber, -1);
    EXPECT_EQ(outcome.location.byteIndex, -1);
    EXPECT_EQ(recorder.Joined(),
              "start-document\n"
              "<||root ||a=1 ||b=x&y> @2:0\n"
              "text \n  \n"
              "pi target some data\n"
              "text \n  \n"
              "<||child> @4:2\n"
              "text text < more<raw>\n"
              "</||child>\n"
              "<||empty> @4:48\n"
              "</||empty>\n"
              "text \n\n"
              "</||root>\n"
              "end-document");
    }

TEST(Sax, NamespacesOnAndOff)
    {
    // With namespaces on, qualified names are empty. A prefixed attribute takes its prefix's URI,
    // but an unprefixed one takes none even under a default namespace. The inner redeclaration of
    // ns holds only inside ns:x. Mappings end after the element that declared them, in reverse
    // order of declaration. With namespaces off, xmlns attributes are ordinary attributes and
    // names keep their prefixes.
    const std::string xml =
        "<ns:place xmlns:ns='u' xmlns='d' ns:attr='v' plain='w'><inner/><ns:x xmlns:ns='v!w'/></ns:place>";
    struct Case { bool namespaces; const char* want; };
    const Case cases[] =
        {
        { true,
          "map ns=u | map =d | <u|place| u|attr|=v |plain|=w> | <d|inner|> | </d|inner|>"
          // A namespace URI may hold the separator '!'; local names cannot.
          " | map ns=v!w | <v!w|x|> | </v!w|x|> | unmap ns | </u|place|> | unmap  | unmap ns" },
        { false,
          "<||ns:place ||xmlns:ns=u ||xmlns=d ||ns:attr=v ||plain=w> | <||inner> | </||inner>"
          " | <||ns:x ||xmlns:ns=v!w> | </||ns:x> | </||ns:place>" },
        };
    for (const auto& c: cases)
        {
        CXmlReader reader;
        reader.SetFeature(Feature::KNamespaces, c.namespaces);
        EXPECT_EQ(reader.Feature(Feature::KNamespaces), c.namespaces);
        Recorder recorder;
        reader.SetContentHandler(&recorder);
        EXPECT_EQ(ParseText(reader, xml).code, KErrorNone);
        // Every case starts with start-document and ends with end-document; dropping both keeps
        // the wanted strings short.
        recorder.events.erase(recorder.events.begin());
        recorder.events.pop_back();
        EXPECT_EQ(recorder.Joined(" | "), c.want) << c.namespaces;
        }
    }

TEST(Sax, ElementWithoutNamespaceWithNamespacesOn)
    {
    CXmlReader reader;
    reader.SetFeature(Feature::KNamespaces, true);
    Recorder recorder;
    reader.SetContentHandler(&recorder);
    EXPECT_EQ(ParseText(reader, "<plain key='v'/>").code, KErrorNone);
    // An element with no prefix and no default namespace gets an empty URI and an empty qualified
    // name, and is named by its local name alone.
    EXPECT_EQ(recorder.Joined(" | "), "start-document | <|plain| |key|=v> | </|plain|> | end-document");
    }

TEST(Sax, FindNamespaceSeparator)
    {
    struct Case { const char16_t* name; bool found; unsigned index; };
    const Case cases[] =
        {
        { u"u!local", true, 1 },
        { u"http://a!b!local", true, 10 },
        { u"local", false, 0 },
        { u"", false, 0 },
        { nullptr, false, 0 },
        };
    for (const auto& c: cases)
        {
        // found starts at the opposite of the wanted value, so an unwritten flag fails.
        bool found = !c.found;
        EXPECT_EQ(Sax::FindNamespaceSeparator(reinterpret_cast<const uint16_t*>(c.name), found), c.index);
        EXPECT_EQ(found, c.found);
        }
    }

TEST(Sax, NonAsciiAndAstralTextArriveAsUtf16)
    {
    // U+00FC, U+00DF, U+20AC, U+65E5 U+672C and U+1D11E (a surrogate pair), in UTF-8 and in UTF-16LE.
    const std::u16string want = u"Gr\u00FC\u00DFe \u20AC \u65E5\u672C \U0001D11E";
    const std::string utf8Text = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9D\x84\x9E";
    // The bytes FF FE mark UTF-16 little-endian. Each code unit is then written low byte first,
    // and a surrogate pair as two units.
    std::string utf16le = "\xFF\xFE";
    for (char16_t unit: u"<a v='" + want + u"'>" + want + u"</a>")
        if (unit)
            {
            utf16le += char(unit & 0xFF);
            utf16le += char(unit >> 8);
            }
    const std::string documents[] = { "<a v='" + utf8Text + "'>" + utf8Text + "</a>", utf16le };
    // Chunks of 1 and 3 bytes cut multi-byte UTF-8 sequences, UTF-16 units and surrogate pairs
    // apart. The handler must still receive the same UTF-16 text and attribute value as from the
    // whole buffer.
    for (const auto& xml: documents)
        for (size_t chunk: { size_t(0), size_t(1), size_t(3) })
            {
            struct Units: Sax::TDefaultHandler
                {
                void StartElement(const MString&, const MString&, const MString&, const Sax::MAttributes& attributes) override
                    {
                    Text value;
                    attributes.GetValue(value, 0);
                    attribute = value.CreateUtf16String();
                    }
                void EndElement(const MString&, const MString&, const MString&) override { }
                void Characters(const MString& run) override { text += run.CreateUtf16String(); }
                std::u16string attribute, text;
                } units;
            CXmlReader reader;
            reader.SetContentHandler(&units);
            EXPECT_EQ(ParseText(reader, xml, chunk).code, KErrorNone);
            EXPECT_EQ(units.text, want) << chunk;
            EXPECT_EQ(units.attribute, want) << chunk;
            }
    }

TEST(Sax, SmallChunksGiveTheSameEvents)
    {
    std::string xml = "<doc xmlns:p='urn:p'>\n";
    // Each of the forty items holds a multi-byte character, an entity, a CDATA section and a
    // numeric character reference, which gives chunk edges many places to fall.
    for (int i = 0; i < 40; i++)
        xml += "  <p:item n='" + std::to_string(i) + "'>caf\xC3\xA9 \xF0\x9F\x97\xBA &amp; <![CDATA[x]]>&#x1F5FA;</p:item>\n";
    xml += "</doc>\n";
    for (bool namespaces: { false, true })
        {
        std::string whole;
        for (size_t chunk: { size_t(0), size_t(1), size_t(2), size_t(5), size_t(64), size_t(100000) })
            {
            CXmlReader reader;
            reader.SetFeature(Feature::KNamespaces, namespaces);
            Recorder recorder;
            reader.SetContentHandler(&recorder);
            EXPECT_EQ(ParseText(reader, xml, chunk).code, KErrorNone) << chunk;
            // The whole-buffer parse sets the reference events. Every chunk size, from 1 byte up
            // to larger than the document, must reproduce them exactly.
            if (chunk == 0)
                whole = recorder.Joined();
            else
                EXPECT_EQ(recorder.Joined(), whole) << chunk;
            }
        // An item's literal character, entity, CDATA content and character reference must join
        // into one text event, and the reference must give the same UTF-8 bytes as the literal
        // character.
        EXPECT_NE(whole.find("text caf\xC3\xA9 \xF0\x9F\x97\xBA & x\xF0\x9F\x97\xBA"), std::string::npos);
        }
    }

TEST(Sax, MalformedDocuments)
    {
    // The column marks where the parser stopped. In "  <b></c>" it is 7, the name after "</". In
    // "<a x='1' x='2'/>" it is 9, the second x. The code, its message and the location written by
    // Parse must all carry the same line and column.
    struct Case { const char* xml; bool namespaces; uint32_t parserCode; int line; int column; const char* message; };
    const Case cases[] =
        {
        { "<a>\n  <b></c>\n</a>", false, 7, 2, 7, "tag mismatch" },
        { "<a x='1' x='2'/>", false, 8, 1, 9, "duplicate attribute" },
        { "<a/>\n<b/>", false, 9, 2, 0, "junk after doc element" },
        { "<a>&nope;</a>", false, 11, 1, 3, "undefined entity" },
        { "<a>&#0;</a>", false, 14, 1, 3, "bad char ref" },
        { "<a>\n\n  <1/></a>", false, 4, 3, 3, "invalid token" },
        { "<a><b>", false, 3, 1, 6, "no elements" },
        { "<a><!-- x", false, 5, 1, 3, "unclosed token" },
        { "<a><![CDATA[x", false, 20, 1, 13, "unclosed cdata section" },
        { "<a><?xml version='1.0'?></a>", false, 17, 1, 3, "misplaced xml pi" },
        // expat's codes beyond 26 fall back on the nearest older one, inside the XML code space.
        { "<p:a/>", true, 2, 1, 0, "syntax" },                              // unbound prefix
        { "<a xmlns:p=''/>", true, 2, 1, 0, "syntax" },                    // undeclaring a prefix
        { "<?xml version='1.0' bad='x'?><a/>", false, 2, 1, 20, "syntax" }, // XML declaration
        };
    for (const auto& c: cases)
        {
        CXmlReader reader;
        reader.SetFeature(Feature::KNamespaces, c.namespaces);
        Recorder recorder;
        reader.SetContentHandler(&recorder);
        Outcome outcome = ParseText(reader, c.xml);
        EXPECT_EQ(outcome.code, XmlResult(c.parserCode, uint32_t(c.line), uint32_t(c.column))) << c.xml;
        EXPECT_EQ(ResultString(outcome.code), "XML error: " + std::string(c.message) + " at line " +
                                              std::to_string(c.line) + ", column " + std::to_string(c.column)) << c.xml;
        EXPECT_EQ(outcome.location.lineNumber, c.line) << c.xml;
        EXPECT_EQ(outcome.location.columnNumber, c.column) << c.xml;
        // end-document is delivered even when the parse fails.
        EXPECT_EQ(recorder.events.back(), "end-document") << c.xml;
        }
    }

TEST(Sax, ContentErrorsFromHandlersCarryThePosition)
    {
    // A handler's Result of 10 or 75 is replaced by parser code 0 at the reader's position.
    // byteIndex 12 counts "<a>" (3), six newlines (6) and three spaces (3) before "<b>". Chunks of
    // 4 bytes check that the position survives across reads.
    const std::string xml = "<a>\n\n\n\n\n\n   <b>\n  text</b></a>";   // <b> is on line 7, column 3
    for (uint32_t thrown: { 10u, 75u })
        {
        CXmlReader reader;
        Recorder recorder;
        recorder.onEvent = [&](const std::string& event) { if (event == "<||b>") throw Result(thrown); };
        reader.SetContentHandler(&recorder);
        Outcome outcome = ParseText(reader, xml, 4);
        EXPECT_EQ(outcome.code, 0x10000000u | (3u << 16) | 7u) << thrown;
        EXPECT_EQ(outcome.code, XmlResult(0, 7, 3));
        EXPECT_EQ(ResultString(outcome.code),
                  "XML error: semantic error (missing or unexpected element) or invalid expression at line 7, column 3");
        EXPECT_EQ(outcome.location.lineNumber, 7);
        EXPECT_EQ(outcome.location.columnNumber, 3);
        EXPECT_EQ(outcome.location.byteIndex, 12);
        // No event after the failing one but the end of the document.
        EXPECT_EQ(recorder.Joined(" | "), "start-document | <||a> | text \n\n\n\n\n\n    | <||b> | end-document");
        }
    }

TEST(Sax, OtherResultsFromHandlersPassUnchanged)
    {
    const std::string xml = "<a>\n  <b>one</b>\n  <c/>\n</a>";
    struct Case { const char* event; uint32_t thrown; int line; int column; };
    // Any other code a handler throws comes back unchanged, whether inside the XML range or not.
    // XmlResult(4, 1, 1) keeps its own line and column in the code, while Parse writes where the
    // handler stopped: 2:5 after "  <b>" for "text one", and 3:2 for "<c/>".
    const Case cases[] =
        {
        { "start-document", 6, 1, 0 },
        { "text one", 9, 2, 5 },
        { "</||b>", 6, 2, 8 },
        { "<||c>", 0x40000002, 3, 2 },
        { "<||c>", XmlResult(4, 1, 1), 3, 2 },
        };
    for (const auto& c: cases)
        {
        CXmlReader reader;
        Recorder recorder;
        recorder.onEvent = [&](const std::string& event) { if (event == c.event) throw Result(c.thrown); };
        reader.SetContentHandler(&recorder);
        Outcome outcome = ParseText(reader, xml);
        EXPECT_EQ(outcome.code, c.thrown) << c.event;
        EXPECT_EQ(outcome.location.lineNumber, c.line) << c.event;
        EXPECT_EQ(outcome.location.columnNumber, c.column) << c.event;
        // expat still reports the end of an empty element stopped at its start; it is dropped.
        ASSERT_GE(recorder.events.size(), 2u);
        EXPECT_EQ(recorder.events[recorder.events.size() - 2], c.event);
        EXPECT_EQ(recorder.events.back(), "end-document") << c.event;
        }
    }

TEST(Sax, OtherExceptionsPassThroughUntouched)
    {
    // An exception that is not a Result leaves Parse at once. No end-document follows the failing
    // event, and the location keeps its preset 99s.
    for (const char* failing: { "start-document", "<||b>", "text x", "pi t d" })
        {
        CXmlReader reader;
        Recorder recorder;
        recorder.onEvent = [&](const std::string& event) { if (event == failing) throw std::runtime_error(failing); };
        reader.SetContentHandler(&recorder);
        // 22 is the text's length without its terminating NUL.
        MemoryInputStream stream(reinterpret_cast<const uint8_t*>("<a><b>x</b><?t d?></a>"), 22);
        FileLocation location { 99, 99, 99 };
        try
            {
            reader.Parse(stream, &location);
            ADD_FAILURE() << "no exception from " << failing;
            }
        catch (const std::runtime_error& error)
            {
            EXPECT_STREQ(error.what(), failing);
            }
        EXPECT_EQ(recorder.events.back(), failing);
        EXPECT_EQ(location.lineNumber, 99);
        EXPECT_EQ(location.columnNumber, 99);
        EXPECT_EQ(location.byteIndex, 99);
        }
    }

TEST(Sax, StreamFailures)
    {
    // An empty memory stream fails with KErrorEndOfData from its first read, before the parser has seen a byte.
        {
        CXmlReader reader;
        Recorder recorder;
        reader.SetContentHandler(&recorder);
        MemoryInputStream empty(nullptr, 0);
        Outcome outcome = ParseWith(reader, empty);
        EXPECT_EQ(outcome.code, KErrorEndOfData);
        EXPECT_EQ(outcome.location.lineNumber, 1);
        EXPECT_EQ(outcome.location.columnNumber, 0);
        EXPECT_EQ(outcome.location.byteIndex, -1);
        EXPECT_EQ(recorder.Joined(" | "), "start-document | end-document");
        }
    // A stream that ends with an empty chunk gives the parser's "no elements".
        {
        CXmlReader reader;
        EXPECT_EQ(ParseText(reader, "", 16).code, XmlResult(3, 1, 0));
        }
    // A stream that never reports its end still ends at its first empty chunk.
        {
        struct Endless: ChunkedInputStream
            {
            using ChunkedInputStream::ChunkedInputStream;
            bool StreamEnd() const override { return false; }
            } stream("<a>x</a>", 3);
        CXmlReader reader;
        EXPECT_EQ(ParseWith(reader, stream).code, KErrorNone);
        }
    // A failing read part-way: 10 becomes a content error at the parser's position, others pass.
    for (uint32_t failure: { 9u, 10u })
        {
        CXmlReader reader;
        Recorder recorder;
        reader.SetContentHandler(&recorder);
        // Reads are 8 bytes long, so the first delivers "<a>\n <b/" and the second throws. With
        // failure 10, which equals KErrorCorrupt, the code becomes XmlResult(0, 2, 1). With 9 the
        // Result passes as it is. The location is 2:1 either way.
        ChunkedInputStream stream("<a>\n <b/>\n <c/>\n</a>", 8, 1, failure);
        Outcome outcome = ParseWith(reader, stream);
        // The first chunk ends inside "<b/>": the parser stands at its start.
        EXPECT_EQ(outcome.code, failure == KErrorCorrupt ? XmlResult(0, 2, 1) : failure);
        EXPECT_EQ(outcome.location.lineNumber, 2);
        EXPECT_EQ(outcome.location.columnNumber, 1);
        // Events reported before the failing read remain, including the whitespace after <a>.
        EXPECT_EQ(recorder.Joined(" | "), "start-document | <||a> | text \n  | end-document");
        }
    }

TEST(Sax, NoHandlerStillChecksTheDocument)
    {
    CXmlReader reader;
    EXPECT_EQ(reader.ContentHandler(), nullptr);
    EXPECT_EQ(ParseText(reader, "<a><b/></a>").code, KErrorNone);
    CXmlReader other;
    // Without a handler the document is still fully checked: "<a><b></a>" fails with tag mismatch
    // at column 8, the name after "</".
    EXPECT_EQ(ParseText(other, "<a><b></a>").code, XmlResult(7, 1, 8));
    }

TEST(Sax, FeatureRules)
    {
        {
        // Features 0 to 3 start false. Validation may only be set false: setting it true throws a
        // Result and leaves it false. Unknown feature 7 reads false, and setting it throws
        // KErrorXmlFeatureUnsupported.
        CXmlReader reader;
        for (int f = 0; f < 4; f++)
            EXPECT_FALSE(reader.Feature(Feature(f)));
        reader.SetFeature(Feature::KValidation, false);
        EXPECT_THROW(reader.SetFeature(Feature::KValidation, true), Result);
        EXPECT_FALSE(reader.Feature(Feature::KValidation));
        EXPECT_FALSE(reader.Feature(Feature(7)));
        try
            {
            reader.SetFeature(Feature(7), true);
            ADD_FAILURE();
            }
        catch (const Result& result)
            {
            EXPECT_EQ(uint32_t(result), KErrorXmlFeatureUnsupported);
            }
        }
    // Features 0 and 1 exclude each other, whichever comes first.
    for (Feature first: { Feature::KNamespaces, Feature::KNamespacePrefixes })
        {
        // A refused setting leaves both features as they were. Clearing the first feature then
        // lets the second be set.
        const Feature second = first == Feature::KNamespaces ? Feature::KNamespacePrefixes : Feature::KNamespaces;
        CXmlReader reader;
        reader.SetFeature(first, true);
        try
            {
            reader.SetFeature(second, true);
            ADD_FAILURE();
            }
        catch (const Result& result)
            {
            EXPECT_EQ(uint32_t(result), KErrorXmlFeatureUnsupported);
            }
        EXPECT_TRUE(reader.Feature(first));
        EXPECT_FALSE(reader.Feature(second));
        reader.SetFeature(second, false);
        reader.SetFeature(first, false);
        reader.SetFeature(second, true);
        EXPECT_TRUE(reader.Feature(second));
        }
    }

TEST(Sax, FeatureChangesDuringTheParse)
    {
    // Setting feature 0 to the value it has keeps the parser; a change, or the foreign DTD,
    // once parsing has begun, is refused.
    CXmlReader reader;
    reader.SetFeature(Feature::KNamespaces, true);
    reader.SetFeature(Feature::KNamespaces, true);
    Recorder recorder;
    std::vector<uint32_t> refusals;
    recorder.onEvent = [&](const std::string& event)
        {
        if (event != "<|a|>")
            return;
        // At the start of a, setting namespaces to the same value is accepted again. Turning
        // namespaces off and turning the foreign DTD on are each refused with code 62.
        reader.SetFeature(Feature::KNamespaces, true);
        for (Feature feature: { Feature::KNamespaces, Feature::KUseForeignDtd })
            try
                {
                reader.SetFeature(feature, feature != Feature::KNamespaces);
                }
            catch (const Result& result)
                {
                refusals.push_back(result);
                }
        };
    reader.SetContentHandler(&recorder);
    EXPECT_EQ(ParseText(reader, "<a><b/></a>").code, KErrorNone);
    // Both refusals leave the features unchanged, and the parse continues to its end.
    EXPECT_EQ(refusals, (std::vector<uint32_t> { 62, 62 }));
    EXPECT_TRUE(reader.Feature(Feature::KNamespaces));
    EXPECT_FALSE(reader.Feature(Feature::KUseForeignDtd));
    EXPECT_EQ(recorder.Joined(" | "), "start-document | <|a|> | <|b|> | </|b|> | </|a|> | end-document");
    }

TEST(Sax, ExternalDtd)
    {
    // The external text holds a processing instruction, a general entity, and a parameter entity
    // whose replacement declares a second general entity. This covers declarations made directly
    // and those made through %inner;.
    const char* dtd = "<?dtd-pi inside?><!ENTITY greeting 'hello'><!ENTITY % inner '<!ENTITY other \"world\">'> %inner;";
    struct Case { const char* xml; bool foreign; bool namespaces; bool setDtd; uint32_t code; const char* want; };
    // A refused external entity is reported at its reference. In the first refused case,
    // "<!DOCTYPE a [" (13), the declaration (26), "]>" (2) and "<a>" (3) put "&e;" at column 44.
    const Case cases[] =
        {
        // The foreign DTD answers for a document that names none, with or without namespaces.
        { "<a>&greeting; &other;</a>", true, false, true, KErrorNone, "pi dtd-pi inside | <||a> | text hello world | </||a>" },
        { "<a>&greeting; &other;</a>", true, true, true, KErrorNone, "pi dtd-pi inside | <|a|> | text hello world | </|a|>" },
        { "<a>&greeting;</a>", false, false, true, XmlResult(11, 1, 3), "" },
        // A named external DTD gets the same text, whatever its identifiers.
        { "<!DOCTYPE a PUBLIC '-//x//y' 'http://example.invalid/a.dtd'><a>&greeting;</a>", false, false, true, KErrorNone,
          "pi dtd-pi inside | <||a> | text hello | </||a>" },
        // Parameter entities, and with them the external DTD, are not read for a standalone document.
        { "<?xml version='1.0' standalone='yes'?><!DOCTYPE a SYSTEM 'a.dtd'><a/>", false, false, true, KErrorNone, "<||a> | </||a>" },
        // Without a text the reference is ignored and the entity is skipped.
        { "<!DOCTYPE a SYSTEM 'a.dtd'><a>&greeting;</a>", false, false, false, KErrorNone, "<||a> | skipped greeting | </||a>" },
        { "<!DOCTYPE a SYSTEM 'a.dtd'><a>&greeting;</a>", true, false, false, KErrorNone, "<||a> | skipped greeting | </||a>" },
        // Only the external subset is answered: an external general entity is refused, and so is an
        // external parameter entity, whatever it names.
        { "<!DOCTYPE a [<!ENTITY e SYSTEM 'e.xml'>]><a>&e;</a>", false, false, true, XmlResult(21, 1, 44), "" },
        { "<!DOCTYPE a [<!ENTITY e SYSTEM '/etc/hostname'>]><a>&e;</a>", true, false, true, XmlResult(21, 1, 52), "" },
        { "<!DOCTYPE a [<!ENTITY % p SYSTEM 'p.dtd'> %p;]><a/>", true, false, true, XmlResult(21, 1, 42), "" },
        { "<!DOCTYPE a SYSTEM 'a.dtd' [<!ENTITY % p SYSTEM 'p.dtd'> %p;]><a/>", false, false, true, XmlResult(21, 1, 57), "" },
        // The subset named by the DOCTYPE is answered after an internal subset, and the foreign DTD
        // after an internal subset of a DOCTYPE without identifiers.
        { "<!DOCTYPE a SYSTEM 'a.dtd' [<!ENTITY own 'mine'>]><a>&own; &greeting;</a>", false, false, true, KErrorNone,
          "pi dtd-pi inside | <||a> | text mine hello | </||a>" },
        { "<!DOCTYPE a [<!ENTITY greeting 'first'>]><a>&greeting;</a>", true, false, true, KErrorNone,
          "pi dtd-pi inside | <||a> | text first | </||a>" },
        // Without a text an external general entity is ignored: it stands for nothing.
        { "<!DOCTYPE a [<!ENTITY e SYSTEM '/etc/hostname'>]><a>&e;</a>", false, false, false, KErrorNone, "<||a> | </||a>" },
        };
    for (const auto& c: cases)
        {
        CXmlReader reader;
        // Foreign DTD first: a later change of the namespace feature must keep it.
        reader.SetFeature(Feature::KUseForeignDtd, c.foreign);
        reader.SetFeature(Feature::KNamespaces, c.namespaces);
        EXPECT_EQ(reader.Feature(Feature::KUseForeignDtd), c.foreign);
        if (c.setDtd)
            reader.SetExternalDTD(dtd);
        // ExternalDTD returns the same pointer that was passed in, and null when none was set.
        EXPECT_EQ(reader.ExternalDTD(), c.setDtd ? dtd : nullptr);
        Recorder recorder;
        reader.SetContentHandler(&recorder);
        EXPECT_EQ(ParseText(reader, c.xml).code, c.code) << c.xml;
        // Failing cases are checked by code only; their events are not compared.
        if (c.code)
            continue;
        recorder.events.erase(recorder.events.begin());
        recorder.events.pop_back();
        EXPECT_EQ(recorder.Joined(" | "), c.want) << c.xml;
        }
    }

TEST(Sax, FailuresInsideTheExternalDtd)
    {
    // The handler runs inside the parser of the external text; its failure must stop that one.
    for (bool result: { true, false })
        {
        CXmlReader reader;
        reader.SetFeature(Feature::KUseForeignDtd, true);
        reader.SetExternalDTD("<!ENTITY e 'v'>\n<?dtd-pi x?>");
        Recorder recorder;
        recorder.onEvent = [&](const std::string& event)
            {
            if (event != "pi dtd-pi x")
                return;
            if (result)
                throw Result(KErrorCorrupt);
            throw std::logic_error("handler");
            };
        reader.SetContentHandler(&recorder);
        if (result)
            {
            Outcome outcome = ParseText(reader, "<a>\n&e;</a>");
            EXPECT_EQ(outcome.code, XmlResult(0, 1, 0));
            EXPECT_EQ(recorder.Joined(" | "), "start-document | pi dtd-pi x | end-document");
            }
        else
            {
            EXPECT_THROW(ParseText(reader, "<a>\n&e;</a>"), std::logic_error);
            EXPECT_EQ(recorder.Joined(" | "), "start-document | pi dtd-pi x");
            }
        }
    }

TEST(Sax, EntityNestingIsBounded)
    {
    struct Case { const char* dtd; const char* xml; uint32_t parserCode; };
    const Case cases[] =
        {
        // The external text refers to itself as a parameter entity: recursion inside it, which
        // the reference reports as failed external entity handling.
        { "<!ENTITY % self SYSTEM 'self.dtd'> %self;", "<!DOCTYPE a SYSTEM 'a.dtd'><a/>", 21 },
        // The external text, read as content, refers to the entity it is the text of.
        { "<n>&e;</n>", "<!DOCTYPE a [<!ENTITY e SYSTEM 'e.xml'>]><a>&e;</a>", 21 },
        // Internal recursion.
        { nullptr, "<!DOCTYPE a [<!ENTITY x '&y;'><!ENTITY y '&x;'>]><a>&x;</a>", 12 },
        };
    for (const auto& c: cases)
        {
        CXmlReader reader;
        // SetExternalDTD accepts null, so the internal-recursion case has no external text.
        reader.SetExternalDTD(c.dtd);
        const uint32_t code = ParseText(reader, c.xml).code;
        // Only the parser code is compared, not line or column.
        EXPECT_TRUE(IsXmlCode(code)) << c.xml;
        EXPECT_EQ(ParserCodeOf(code), c.parserCode) << c.xml;
        }
    }

// expat keeps its own stack of open elements, but handlers build trees as deep as the document
// and take them apart recursively (nested import rules did): no handler sees more levels than
// any document the engine reads could have.
TEST(Sax, ElementNestingIsBounded)
    {
    const auto nested = [](unsigned aLevels)
        {
        std::string xml;
        for (unsigned i = 0; i < aLevels; i++)
            xml += "<a>";
        for (unsigned i = 0; i < aLevels; i++)
            xml += "</a>";
        return xml;
        };
    CXmlReader reader;
    Recorder recorder;
    reader.SetContentHandler(&recorder);
    EXPECT_EQ(ParseText(reader, nested(KMaxXmlNesting)).code, 0u);
    CXmlReader deeper;
    deeper.SetContentHandler(&recorder);
    EXPECT_EQ(ParseText(deeper, "\n" + nested(KMaxXmlNesting + 1)).code, XmlResult(0, 2, 3 * KMaxXmlNesting));
    // Without a handler nothing is built: the parser alone takes any depth.
    CXmlReader plain;
    EXPECT_EQ(ParseText(plain, nested(100000)).code, 0u);
    }

// Each entity refers to the one before: expat before 2.5.0-1+deb12u2 expanded such a chain by
// recursion and overflowed the stack (CVE-2024-8176); the set-up installs one that does not.
TEST(Sax, ALongChainOfEntitiesExpands)
    {
    // KLinks entities, each replaced by a reference to the one before, must reduce to the single
    // text "end".
    constexpr int KLinks = 100000;
    std::string xml = "<!DOCTYPE a [<!ENTITY e0 'end'>";
    for (int i = 1; i < KLinks; i++)
        xml += "<!ENTITY e" + std::to_string(i) + " '&e" + std::to_string(i - 1) + ";'>";
    xml += "]><a>&e" + std::to_string(KLinks - 1) + ";</a>";
    CXmlReader reader;
    Recorder recorder;
    reader.SetContentHandler(&recorder);
    EXPECT_EQ(ParseText(reader, xml).code, KErrorNone);
    // The whole chain reaches the handler as one text event inside a.
    EXPECT_EQ(recorder.Joined(" "), "start-document <||a> text end </||a> end-document");
    }

TEST(Sax, AmplificationLimit)
    {
    // Each entity expands the previous one ten times: 10^9 copies of "lol" if allowed.
    std::string xml = "<!DOCTYPE lolz [<!ENTITY lol0 'lol'>";
    for (int i = 1; i <= 9; i++)
        {
        xml += "<!ENTITY lol" + std::to_string(i) + " '";
        for (int j = 0; j < 10; j++)
            xml += "&lol" + std::to_string(i - 1) + ";";
        xml += "'>";
        }
    xml += "]>\n<lolz>&lol9;</lolz>";
    // The same through external entities, the external text referring to all of them: the
    // first reference inside it is already open one level down, so the whole reference fails.
    std::string externalDtd, bomb = "<!DOCTYPE a [";
    // Twelve external general entities share one system identifier, and the external text answers
    // with references to all twelve.
    for (int i = 0; i < 12; i++)
        {
        bomb += "<!ENTITY e" + std::to_string(i) + " SYSTEM 'e.xml'>";
        externalDtd += "&e" + std::to_string(i) + ";";
        }
    bomb += "]><a>&e0;</a>";

    struct Case { const std::string& xml; const char* dtd; };
    const Case cases[] = { { xml, nullptr }, { bomb, externalDtd.c_str() } };
    for (const auto& c: cases)
        {
        CXmlReader reader;
        reader.SetExternalDTD(c.dtd);
        // received sums the length of every text run the handler gets. It must stay below 100 <<
        // 20 = 104857600, a small share of the 3 × 10^9 characters the full expansion would give.
        size_t received = 0;
        struct Counter: Sax::TDefaultHandler
            {
            explicit Counter(size_t& count): m_count(count) { }
            void StartElement(const MString&, const MString&, const MString&, const Sax::MAttributes&) override { }
            void EndElement(const MString&, const MString&, const MString&) override { }
            void Characters(const MString& text) override { m_count += text.Length(); }
            size_t& m_count;
            } counter(received);
        reader.SetContentHandler(&counter);
        const uint32_t code = ParseText(reader, c.xml).code;
        ASSERT_TRUE(IsXmlCode(code)) << code;
        EXPECT_LT(received, size_t(100) << 20);
        if (c.dtd)
            EXPECT_EQ(ParserCodeOf(code), 21u);
        else
            {
            // expat's amplification error (43) falls back on "recursive entity ref".
            EXPECT_EQ(ParserCodeOf(code), 12u);
            EXPECT_EQ(ResultString(code).rfind("XML error: recursive entity ref at line 2, column ", 0), 0u)
                << ResultString(code);
            }
        }
    }

TEST(Sax, ParsingTwiceIsAnUnexpectedState)
    {
    CXmlReader reader;
    // The first parse succeeds. The second Parse on the same reader fails with parser code 23.
    EXPECT_EQ(ParseText(reader, "<a/>").code, KErrorNone);
    const uint32_t code = ParseText(reader, "<a/>").code;
    EXPECT_TRUE(IsXmlCode(code));
    EXPECT_EQ(ParserCodeOf(code), 23u);
    EXPECT_EQ(ResultString(code).rfind("XML error: unexpected state", 0), 0u);
    }

namespace {

std::string ReadFile(const char* path)
    {
    // A file that cannot be opened yields an empty string, which RealDocuments takes as not
    // installed.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream data;
    data << file.rdbuf();
    return data.str();
    }

/** The text without its comments and CDATA sections. */
std::string WithoutCommentsAndCdata(const std::string& xml)
    {
    std::string kept;
    size_t position = 0;
    for (;;)
        {
        const size_t comment = xml.find("<!--", position);
        const size_t cdata = xml.find("<![CDATA[", position);
        // std::string::npos is the largest size_t, so min picks whichever section opens first, and
        // the scan ends only when neither is found.
        const size_t start = std::min(comment, cdata);
        if (start == std::string::npos)
            break;
        kept.append(xml, position, start - position);
        // Both terminators are three characters long, hence end + 3. An unterminated section drops
        // the rest of the text.
        const size_t end = xml.find(start == comment ? "-->" : "]]>", start);
        if (end == std::string::npos)
            return kept;
        position = end + 3;
        }
    kept.append(xml, position);
    return kept;
    }

/** Start tags counted on the text alone: every '<' followed by a name character. */
size_t CountStartTags(const std::string& xml)
    {
    size_t count = 0;
    // '<' followed by a letter, '_' or ':' opens a start tag. End tags, processing instructions
    // and declarations continue with '/', '?' or '!' and are not counted.
    for (size_t i = 0; i + 1 < xml.size(); i++)
        if (xml[i] == '<' && (std::isalpha(static_cast<unsigned char>(xml[i + 1])) || xml[i + 1] == '_' || xml[i + 1] == ':'))
            count++;
    return count;
    }

size_t CountOccurrences(const std::string& text, const char* pattern)
    {
    size_t count = 0;
    // Searching again from at + 1 also counts matches that overlap.
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1))
        count++;
    return count;
    }

} // namespace

TEST(Sax, RealDocuments)
    {
    // Each installed file is parsed in 4096-byte chunks with namespaces off and on. The start
    // events must equal the start tags counted on the text without comments and CDATA, and every
    // start must have an end.
    struct Case { const char* path; const char* rootUri; };
    const Case cases[] =
        {
        { "/etc/fonts/fonts.conf", "" },
        // The namespace comes from a #FIXED attribute default in the internal subset.
        { "/usr/share/mime/packages/freedesktop.org.xml", "http://www.freedesktop.org/standards/shared-mime-info" },
        { "/usr/share/xml/iso-codes/iso_3166-1.xml", "" },
        { "/usr/share/xml/iso-codes/iso_639-3.xml", "" },
        };
    unsigned parsed = 0;
    for (const auto& c: cases)
        {
        const std::string xml = ReadFile(c.path);
        if (xml.empty())
            continue;
        const std::string markup = WithoutCommentsAndCdata(xml);
        parsed++;
        for (bool namespaces: { false, true })
            {
            struct Counter: Sax::TDefaultHandler
                {
                void StartElement(const MString& uri, const MString&, const MString&, const Sax::MAttributes& attributes) override
                    {
                    // The first start event is the root, so only its URI is kept.
                    if (!starts++)
                        root = uri.CreateUtf8String();
                    Text value;
                    for (unsigned i = 0; i < attributes.Count(); i++)
                        {
                        attributes.GetUri(value, i);
                        // Counts attributes in the XML namespace, to compare with the " xml:lang="
                        // occurrences in the markup.
                        if (value == "http://www.w3.org/XML/1998/namespace")
                            xmlLang++;
                        }
                    }
                void EndElement(const MString&, const MString&, const MString&) override { ends++; }
                size_t starts = 0, ends = 0, xmlLang = 0;
                std::string root;
                } counter;
            CXmlReader reader;
            reader.SetFeature(Feature::KNamespaces, namespaces);
            reader.SetContentHandler(&counter);
            EXPECT_EQ(ParseText(reader, xml, 4096).code, KErrorNone) << c.path;
            EXPECT_EQ(counter.starts, CountStartTags(markup)) << c.path;
            EXPECT_EQ(counter.ends, counter.starts) << c.path;
            if (namespaces)
                {
                EXPECT_EQ(counter.root, c.rootUri) << c.path;
                // Every xml:lang attribute arrives in the namespace that the prefix xml is bound to.
                EXPECT_EQ(counter.xmlLang, CountOccurrences(markup, " xml:lang=")) << c.path;
                }
            }
        }
    // When none of the files exists, the test reports as skipped instead of passing.
    if (!parsed)
        GTEST_SKIP() << "none of the packaged XML files is installed";
    }
