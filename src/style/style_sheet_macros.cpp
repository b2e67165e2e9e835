#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "style/detail/attributes.h"
#include "style/style_sheet_handler.h"

namespace HalvorineCore {

namespace {

/** Macros may replay macros this deep, no deeper. */
constexpr size_t KMaxMacroNesting = 32;
/** At most this much macro text, and this many replays, for one style sheet. */
constexpr uint64_t KMaxReplayedBytes = uint64_t(64) << 20;
constexpr uint32_t KMaxReplays = 65536;

/** Appends aValue (UTF-16) as XML text that reads back as the same characters, in an attribute or in content. */
void AppendEscaped(std::string& aOut, const MString& aValue)
    {
    for (const char c: aValue.CreateUtf8String())
        switch (c)
            {
            case '&': aOut += "&amp;"; break;
            case '<': aOut += "&lt;"; break;
            case '>': aOut += "&gt;"; break;
            case '"': aOut += "&quot;"; break;
            case '\'': aOut += "&apos;"; break;
            case '\t': aOut += "&#9;"; break;
            case '\n': aOut += "&#10;"; break;
            case '\r': aOut += "&#13;"; break;
            default: aOut += c; break;
            }
    }

/**
Replaces each name between two tildes by the value of the referring element's attribute of that
name (ref excepted), escaped, so that a value cannot add markup; a name no attribute has stays
as it is. Inserted text is not scanned again.
*/
std::string Substituted(const std::string& aText, const Sax::MAttributes& aAttributes)
    {
    if (aAttributes.Count() <= 1)
        return aText;
    std::string out;
    size_t position = 0;
    for (;;)
        {
        const size_t open = aText.find('~', position);
        const size_t close = open == std::string::npos ? std::string::npos : aText.find('~', open + 1);
        if (close == std::string::npos)
            break;
        const String name(aText.data() + open + 1, unsigned(close - open - 1));
        Text value;
        bool found = false;
        Sax::ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
            {
            if (!found && !(aName == "ref") && aName.Compare(name) == 0)
                {
                value = aValue;
                found = true;
                }
            });
        out.append(aText, position, (found ? open : close + 1) - position);
        if (found)
            AppendEscaped(out, value);
        position = close + 1;
        }
    out.append(aText, position, std::string::npos);
    return out;
    }

} // namespace

/**
Replays a macro: a copy of its text, with the referring element's attributes put in, parsed by a
reader of its own whose elements go to the handler. The macro's own start tag, the root of that
text, is passed over; its end tag reaches the handler, which does nothing with it.
*/
class CMacroInterpreter: public Sax::TDefaultHandler
    {
    public:
    void Parse(CStyleSheetHandler& aHandler, const CMacro& aMacro, const Sax::MAttributes& aReferringAttributes);

    void StartElement(const MString& aUri, const MString& aLocalName, const MString& aQualifiedName,
                      const Sax::MAttributes& aAttributes) override
        {
        if (!m_rootSeen)
            {
            m_rootSeen = true;
            return;
            }
        m_handler->StartElement(aUri, aLocalName, aQualifiedName, aAttributes);
        }

    void EndElement(const MString& aUri, const MString& aLocalName, const MString& aQualifiedName) override
        {
        m_handler->EndElement(aUri, aLocalName, aQualifiedName);
        }

    private:
    CStyleSheetHandler* m_handler = nullptr;
    Sax::CXmlReader m_reader;
    bool m_rootSeen = false;
    };

void CMacroInterpreter::Parse(CStyleSheetHandler& aHandler, const CMacro& aMacro, const Sax::MAttributes& aReferringAttributes)
    {
    m_handler = &aHandler;
    InputStream& sheet = aHandler.m_sheetStream;
    const int64_t position = sheet.Position();

    // The handler reads this macro's text and reader until the replay ends, whichever way.
    struct Restore
        {
        ~Restore()
            {
            handler.m_reader = reader;
            handler.m_stream = stream;
            handler.m_replaying.pop_back();
            handler.m_sheetStream.Seek(position);
            }
        CStyleSheetHandler& handler;
        Sax::CXmlReader* reader;
        InputStream* stream;
        int64_t position;
        };
    aHandler.m_replaying.push_back(&aMacro);
    Restore restore { aHandler, aHandler.m_reader, aHandler.m_stream, position };

    const uint64_t length = uint64_t(aMacro.end - aMacro.start);
    if (aMacro.end < aMacro.start || length > KMaxReplayedBytes)
        throw Result(KStyleSheetError);
    std::string text(size_t(length), '\0');
    sheet.Seek(aMacro.start);
    unsigned read = 0;
    sheet.ReadBytes(reinterpret_cast<uint8_t*>(text.data()), unsigned(length), read);
    if (read < length)
        throw Result(KErrorEndOfData);
    text += "</macro>";
    text = Substituted(text, aReferringAttributes);
    aHandler.m_replayedBytes += text.size();
    if (aHandler.m_replayedBytes > KMaxReplayedBytes || ++aHandler.m_replays > KMaxReplays)
        throw Result(KStyleSheetError);

    MemoryInputStream stream(reinterpret_cast<const uint8_t*>(text.data()), int64_t(text.size()));
    aHandler.m_reader = &m_reader;
    aHandler.m_stream = &stream;
    m_reader.SetContentHandler(this);
    m_reader.SetFeature(Sax::CXmlReader::TFeature::KUseForeignDtd, true);
    m_reader.SetExternalDTD(restore.reader->ExternalDTD());
    m_reader.Parse(stream);
    }

void CStyleSheetHandler::StartMacro(const Sax::MAttributes& aAttributes)
    {
    if (m_definitionsDepth > 0)
        {
        const Text id = Detail::AttributeValue(aAttributes, "id");
        // Positions inside a replayed macro's text would not lead back into the style sheet.
        if (id.Length() == 0 || !m_replaying.empty())
            throw Result(KStyleSheetError);
        m_macros.push_back(CMacro { m_reader->ByteIndex(), 0, String(id) });
        m_macroDefinitionDepth = 1;
        return;
        }

    const Text ref = Detail::AttributeValue(aAttributes, "ref");
    bool replayed = false;
    // Macros defined by a replay cannot be added meanwhile, so the list holds still.
    for (const CMacro& macro: m_macros)
        {
        if (!(macro.id == ref))
            continue;
        // A macro that replays itself, directly or through others, would never end.
        for (const CMacro* open: m_replaying)
            if (open == &macro)
                throw Result(KStyleSheetError);
        if (m_replaying.size() >= KMaxMacroNesting)
            throw Result(KStyleSheetError);
        CMacroInterpreter().Parse(*this, macro, aAttributes);
        replayed = true;
        }
    if (!replayed)
        throw Result(KStyleSheetError);
    }

void CStyleSheetHandler::EndMacroDefinition()
    {
    if (--m_macroDefinitionDepth == 0)
        m_macros.back().end = m_reader->ByteIndex();
    }

} // namespace HalvorineCore
