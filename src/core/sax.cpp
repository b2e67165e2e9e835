// expat is Debian's 16-bit build (libexpatw): XML_Char is a UTF-16 unit, not wchar_t.
#define XML_UNICODE
#undef XML_UNICODE_WCHAR_T
#include <expat.h>

#include "core/sax.h"

#include <climits>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/result.h"
#include "core/stream.h"
#include "core/xml_nesting.h"

static_assert(std::is_same_v<XML_Char, uint16_t>, "the parser must deliver UTF-16 units");
static_assert(std::is_same_v<XML_Parser, XML_ParserStruct*>, "sax.h names the parser type");

namespace HalvorineCore {

namespace Sax {

namespace {

constexpr XML_Char KNamespaceSeparator = '!';
// The parser code that marks a content error raised by a handler.
constexpr uint32_t KHandlerError = 0;
constexpr uint32_t KUnexpectedState = XML_ERROR_UNEXPECTED_STATE;

// XML_Parse takes an int length.
constexpr size_t KMaxSlice = size_t(1) << 30;

unsigned NulTerminatedLength(const XML_Char* text)
    {
    unsigned length = 0;
    while (text[length])
        length++;
    return length;
    }

/**
The XML code space holds parser codes 0 to 26 only (0x10 + 27 would be 0x2B, outside it), so
the errors expat added after the first 26 are reported as the nearest of those.
*/
uint32_t ParserCode(XML_Error error)
    {
    if (error <= XML_ERROR_CANT_CHANGE_FEATURE_ONCE_PARSING)
        return uint32_t(error);
    switch (error)
        {
        case XML_ERROR_UNBOUND_PREFIX:
        case XML_ERROR_UNDECLARING_PREFIX:
        case XML_ERROR_XML_DECL:
        case XML_ERROR_TEXT_DECL:
        case XML_ERROR_PUBLICID:
        case XML_ERROR_RESERVED_PREFIX_XML:
        case XML_ERROR_RESERVED_PREFIX_XMLNS:
        case XML_ERROR_RESERVED_NAMESPACE_URI:
            return XML_ERROR_SYNTAX;
        case XML_ERROR_INCOMPLETE_PE:
            return XML_ERROR_PARAM_ENTITY_REF;
        case XML_ERROR_AMPLIFICATION_LIMIT_BREACH:
            return XML_ERROR_RECURSIVE_ENTITY_REF;
        default:
            return KUnexpectedState;
        }
    }

/** Feeds a buffer of any length as slices XML_Parse can take; true when all of it parsed. */
bool ParseBuffer(XML_Parser parser, const char* data, size_t length, bool final)
    {
    while (length > KMaxSlice)
        {
        if (XML_Parse(parser, data, int(KMaxSlice), XML_FALSE) != XML_STATUS_OK)
            return false;
        data += KMaxSlice;
        length -= KMaxSlice;
        }
    return XML_Parse(parser, data, int(length), final ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
    }

/** Splits a parser name by the namespace rule (see TAttributes). */
void SplitName(const XML_Char* name, bool namespaces, Text& uri, Text& localName, Text& qualifiedName)
    {
    const unsigned length = NulTerminatedLength(name);
    if (!namespaces)
        {
        qualifiedName = Text(name, length);
        return;
        }
    bool found;
    const unsigned separator = FindNamespaceSeparator(name, found);
    if (found)
        {
        uri = Text(name, separator);
        localName = Text(name + separator + 1, length - separator - 1);
        }
    else
        localName = Text(name, length);
    }

} // namespace

/** expat's callbacks; the user data is the reader. No exception may leave them into expat. */
class XmlReaderCallbacks
    {
    public:
    static void XMLCALL StartElement(void* userData, const XML_Char* name, const XML_Char** attributes)
        {
        Dispatch(userData, [&](CXmlReader& reader, MContentHandler& handler)
            {
            // Handlers may build trees as deep as the document, and take them apart recursively.
            if (++reader.m_depth > KMaxXmlNesting)
                throw Result(KErrorCorrupt);
            const bool namespaces = reader.m_features[unsigned(CXmlReader::TFeature::KNamespaces)] != 0;
            Text uri, localName, qualifiedName;
            SplitName(name, namespaces, uri, localName, qualifiedName);
            TAttributes list(attributes, namespaces);
            handler.StartElement(uri, localName, qualifiedName, list);
            });
        }

    static void XMLCALL EndElement(void* userData, const XML_Char* name)
        {
        Dispatch(userData, [&](CXmlReader& reader, MContentHandler& handler)
            {
            reader.m_depth--;
            Text uri, localName, qualifiedName;
            SplitName(name, reader.m_features[unsigned(CXmlReader::TFeature::KNamespaces)] != 0,
                      uri, localName, qualifiedName);
            handler.EndElement(uri, localName, qualifiedName);
            });
        }

    static void XMLCALL Characters(void* userData, const XML_Char* text, int length)
        {
        if (length <= 0)
            return;
        Dispatch(userData, [&](CXmlReader&, MContentHandler& handler)
            {
            handler.Characters(Text(text, unsigned(length)));
            });
        }

    static void XMLCALL ProcessingInstruction(void* userData, const XML_Char* target, const XML_Char* data)
        {
        Dispatch(userData, [&](CXmlReader&, MContentHandler& handler)
            {
            handler.ProcessingInstruction(Text(target, KNulTerminated), Text(data, KNulTerminated));
            });
        }

    static void XMLCALL StartNamespace(void* userData, const XML_Char* prefix, const XML_Char* uri)
        {
        Dispatch(userData, [&](CXmlReader&, MContentHandler& handler)
            {
            handler.StartPrefixMapping(Text(prefix, KNulTerminated), Text(uri, KNulTerminated));
            });
        }

    static void XMLCALL EndNamespace(void* userData, const XML_Char* prefix)
        {
        Dispatch(userData, [&](CXmlReader&, MContentHandler& handler)
            {
            handler.EndPrefixMapping(Text(prefix, KNulTerminated));
            });
        }

    static void XMLCALL SkippedEntity(void* userData, const XML_Char* name, int isParameterEntity)
        {
        Dispatch(userData, [&](CXmlReader&, MContentHandler& handler)
            {
            handler.SkippedEntity(Text(name, KNulTerminated), isParameterEntity != 0);
            });
        }

    static void XMLCALL StartDoctypeDecl(void* userData, const XML_Char*, const XML_Char* systemId, const XML_Char*, int)
        {
        CXmlReader& reader = *static_cast<CXmlReader*>(userData);
        reader.m_doctypeHasSystemId = systemId != nullptr;
        try
            {
            reader.m_doctypeSystemId.assign(systemId ? reinterpret_cast<const char16_t*>(systemId) : u"",
                                            systemId ? NulTerminatedLength(systemId) : 0);
            }
        catch (...)
            {
            reader.StopWithCurrentException();
            }
        }

    /**
    The external subset gets the whole external DTD text; any other external entity is refused,
    so that a document cannot make the reader take in text from elsewhere. The subset is the
    reference the root parser makes outside content (no context) with no identifiers (the foreign
    DTD) or with the system identifier of the DOCTYPE. The nesting this allows is bounded by
    expat: an entity already open fails as a recursive reference (the open entities travel to
    each external-entity parser in its context), and text expanded through entities counts
    against the amplification limit of the root parser.
    */
    static int XMLCALL ExternalEntityRef(XML_Parser parser, const XML_Char* context, const XML_Char*,
                                         const XML_Char* systemId, const XML_Char* publicId)
        {
        CXmlReader& reader = *static_cast<CXmlReader*>(XML_GetUserData(parser));
        if (reader.m_pending)
            return XML_STATUS_ERROR;
        if (!reader.m_externalDtd)
            return XML_STATUS_OK;
        const bool foreign = !systemId && !publicId;
        const bool named = systemId && reader.m_doctypeHasSystemId &&
                           reader.m_doctypeSystemId == std::u16string_view(reinterpret_cast<const char16_t*>(systemId),
                                                                           NulTerminatedLength(systemId));
        if (parser != reader.m_parser || context || !(foreign || named))
            return XML_STATUS_ERROR;
        XML_Parser external = XML_ExternalEntityParserCreate(parser, context, nullptr);
        if (!external)
            return XML_STATUS_ERROR;
        XML_Parser outer = std::exchange(reader.m_activeParser, external);
        const bool parsed = ParseBuffer(external, reader.m_externalDtd, std::strlen(reader.m_externalDtd), true);
        reader.m_activeParser = outer;
        XML_ParserFree(external);
        return parsed ? XML_STATUS_OK : XML_STATUS_ERROR;
        }

    private:
    /** Calls the handler unless there is none or an earlier call has already failed. */
    template<class F> static void Dispatch(void* userData, F&& call) noexcept
        {
        CXmlReader& reader = *static_cast<CXmlReader*>(userData);
        // expat may still deliver a few events after being stopped; they are dropped.
        if (!reader.m_handler || reader.m_pending)
            return;
        try
            {
            call(reader, *reader.m_handler);
            }
        catch (...)
            {
            reader.StopWithCurrentException();
            }
        }
    };

unsigned FindNamespaceSeparator(const uint16_t* name, bool& found)
    {
    found = false;
    unsigned separator = 0;
    if (!name)
        return 0;
    for (unsigned i = 0; name[i]; i++)
        if (name[i] == KNamespaceSeparator)
            {
            separator = i;
            found = true;
            }
    return separator;
    }

TAttributes::TAttributes(const uint16_t* const* attributes, bool namespaces):
    m_attributes(attributes),
    m_count(0),
    m_namespaces(namespaces)
    {
    unsigned strings = 0;
    if (attributes)
        while (attributes[strings])
            strings++;
    m_count = strings / 2;
    }

void TAttributes::GetUri(Text& text, unsigned index) const
    {
    text = Text();
    if (index < m_count && m_namespaces)
        {
        Text localName, qualifiedName;
        SplitName(m_attributes[2 * index], true, text, localName, qualifiedName);
        }
    }

void TAttributes::GetLocalName(Text& text, unsigned index) const
    {
    text = Text();
    if (index < m_count && m_namespaces)
        {
        Text uri, qualifiedName;
        SplitName(m_attributes[2 * index], true, uri, text, qualifiedName);
        }
    }

void TAttributes::GetQName(Text& text, unsigned index) const
    {
    text = Text();
    if (index < m_count && !m_namespaces)
        text = Text(m_attributes[2 * index], KNulTerminated);
    }

void TAttributes::GetValue(Text& text, unsigned index) const
    {
    text = Text();
    if (index < m_count)
        text = Text(m_attributes[2 * index + 1], KNulTerminated);
    }

CXmlReader::CXmlReader()
    {
    CreateParser(false);
    }

CXmlReader::~CXmlReader()
    {
    XML_ParserFree(m_parser);
    }

void CXmlReader::CreateParser(bool namespaces)
    {
    XML_Parser parser = namespaces ? XML_ParserCreateNS(nullptr, KNamespaceSeparator) : XML_ParserCreate(nullptr);
    if (!parser)
        throw Result(KErrorNoMemory);
    if (m_parser)
        XML_ParserFree(m_parser);
    m_parser = parser;
    RegisterCallbacks();
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_UNLESS_STANDALONE);
    // A replacement parser keeps the foreign-DTD setting, so that Feature() tells the truth.
    if (m_features[unsigned(TFeature::KUseForeignDtd)])
        XML_UseForeignDTD(m_parser, XML_TRUE);
    }

void CXmlReader::RegisterCallbacks()
    {
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, XmlReaderCallbacks::StartElement, XmlReaderCallbacks::EndElement);
    XML_SetCharacterDataHandler(m_parser, XmlReaderCallbacks::Characters);
    XML_SetProcessingInstructionHandler(m_parser, XmlReaderCallbacks::ProcessingInstruction);
    XML_SetNamespaceDeclHandler(m_parser, XmlReaderCallbacks::StartNamespace, XmlReaderCallbacks::EndNamespace);
    XML_SetSkippedEntityHandler(m_parser, XmlReaderCallbacks::SkippedEntity);
    XML_SetExternalEntityRefHandler(m_parser, XmlReaderCallbacks::ExternalEntityRef);
    XML_SetStartDoctypeDeclHandler(m_parser, XmlReaderCallbacks::StartDoctypeDecl);
    }

void CXmlReader::StopWithCurrentException() noexcept
    {
    m_pending = std::current_exception();
    m_pendingLocation = CurrentLocation();
    XML_StopParser(m_activeParser ? m_activeParser : m_parser, XML_FALSE);
    }

bool CXmlReader::Feature(TFeature feature) const
    {
    const unsigned index = unsigned(feature);
    return index < KFeatureCount && m_features[index] != 0;
    }

void CXmlReader::SetFeature(TFeature feature, bool value)
    {
    const bool namespaces = m_features[unsigned(TFeature::KNamespaces)] != 0;
    const bool prefixes = m_features[unsigned(TFeature::KNamespacePrefixes)] != 0;
    switch (feature)
        {
        case TFeature::KNamespaces:
            if (value && prefixes)
                throw Result(KErrorXmlFeatureUnsupported);
            if (value != namespaces)
                {
                // Replacing the parser from inside one of its own callbacks would free it under expat.
                if (m_activeParser)
                    throw Result(KErrorXmlFeatureUnsupported);
                CreateParser(value);
                }
            break;
        case TFeature::KNamespacePrefixes:
            if (value && namespaces)
                throw Result(KErrorXmlFeatureUnsupported);
            break;
        case TFeature::KValidation:
            if (value)
                throw Result(KErrorXmlFeatureUnsupported);
            break;
        case TFeature::KUseForeignDtd:
            if (XML_UseForeignDTD(m_parser, value ? XML_TRUE : XML_FALSE) != XML_ERROR_NONE)
                throw Result(KErrorXmlFeatureUnsupported);
            break;
        default:
            throw Result(KErrorXmlFeatureUnsupported);
        }
    m_features[unsigned(feature)] = value;
    }

FileLocation CXmlReader::CurrentLocation() const
    {
    return FileLocation { ColumnNumber(), LineNumber(), ByteIndex() };
    }

int CXmlReader::ColumnNumber() const
    {
    return int(XML_GetCurrentColumnNumber(m_parser));
    }

int CXmlReader::LineNumber() const
    {
    return int(XML_GetCurrentLineNumber(m_parser));
    }

int CXmlReader::ByteIndex() const
    {
    return int(XML_GetCurrentByteIndex(m_parser));
    }

void CXmlReader::Parse(InputStream& stream, FileLocation* location)
    {
    // Marks the parse as running, for the callbacks and for SetFeature, whichever way it ends.
    struct ActiveParse
        {
        explicit ActiveParse(CXmlReader& reader): m_reader(reader) { m_reader.m_activeParser = reader.m_parser; }
        ~ActiveParse() { m_reader.m_activeParser = nullptr; }
        CXmlReader& m_reader;
        };

    uint32_t code = 0;
    FileLocation failure;
    bool raisedInCallback = false;
    try
        {
        ActiveParse active(*this);
        if (m_handler)
            {
            m_handler->SetDocumentLocator(*this);
            m_handler->StartDocument();
            }
        for (;;)
            {
            const uint8_t* data = nullptr;
            unsigned length = 0;
            stream.Read(data, length);
            // An empty chunk ends the data on every stream, whatever StreamEnd says.
            const bool final = length == 0 || stream.StreamEnd();
            const bool parsed = ParseBuffer(m_parser, reinterpret_cast<const char*>(data), length, final);
            // The parser's own error after our stop is only XML_ERROR_ABORTED; what was caught counts.
            if (m_pending)
                {
                raisedInCallback = true;
                std::rethrow_exception(std::exchange(m_pending, nullptr));
                }
            if (!parsed)
                {
                failure = CurrentLocation();
                code = XmlResult(ParserCode(XML_GetErrorCode(m_parser)), uint32_t(failure.lineNumber),
                                 uint32_t(failure.columnNumber));
                break;
                }
            if (final)
                break;
            }
        }
    catch (const Result& result)
        {
        failure = raisedInCallback ? m_pendingLocation : CurrentLocation();
        code = result;
        if (code == KErrorCorrupt || code == KErrorExpressionVariableNotAllowed)
            code = XmlResult(KHandlerError, uint32_t(failure.lineNumber), uint32_t(failure.columnNumber));
        }

    if (location)
        *location = code ? failure : FileLocation();
    if (m_handler)
        m_handler->EndDocument();
    RegisterCallbacks();
    if (code)
        throw Result(code);
    }

} // namespace Sax

} // namespace HalvorineCore
