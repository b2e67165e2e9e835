// The event-driven XML reader: expat with 16-bit characters, driven over an InputStream.
#pragma once

#include <cstdint>
#include <exception>

#include "core/string.h"

// expat's parser type; its header stays out of this one.
struct XML_ParserStruct;

namespace HalvorineCore {

class InputStream;

/** Where a parse failed; all three fields are -1 after a successful parse. */
struct FileLocation
    {
    int32_t columnNumber = -1;
    int32_t lineNumber = -1;
    int32_t byteIndex = -1;
    };

namespace Sax {

/** The position of the parser: lines count from 1, columns and the byte index from 0. */
class MLocator
    {
    public:
    virtual ~MLocator() = default;
    virtual int ColumnNumber() const = 0;
    virtual int LineNumber() const = 0;
    virtual int ByteIndex() const = 0;
    };

/**
The attributes of one start tag. Each getter points the Text at the parser's own array, valid
only during the handler call; an index at or beyond Count() gives an empty text.
*/
class MAttributes
    {
    public:
    virtual unsigned Count() const = 0;
    virtual void GetUri(Text& text, unsigned index) const = 0;
    virtual void GetLocalName(Text& text, unsigned index) const = 0;
    virtual void GetQName(Text& text, unsigned index) const = 0;
    virtual void GetValue(Text& text, unsigned index) const = 0;

    protected:
    ~MAttributes() = default;
    };

/** Calls aUse with the qualified name and the value of each attribute, in order. */
template<class F> void ForEachAttribute(const MAttributes& aAttributes, F&& aUse)
    {
    Text name, value;
    for (unsigned i = 0; i < aAttributes.Count(); i++)
        {
        aAttributes.GetQName(name, i);
        aAttributes.GetValue(value, i);
        aUse(name, value);
        }
    }

/**
The parser's null-terminated array of alternating names and values. With namespaces on a name
is the URI, '!' and the local name (or the local name alone) and the qualified name is empty;
with namespaces off the qualified name is the name as written and URI and local name are empty.
*/
class TAttributes final: public MAttributes
    {
    public:
    TAttributes(const uint16_t* const* attributes, bool namespaces);

    unsigned Count() const override { return m_count; }
    void GetUri(Text& text, unsigned index) const override;
    void GetLocalName(Text& text, unsigned index) const override;
    void GetQName(Text& text, unsigned index) const override;
    void GetValue(Text& text, unsigned index) const override;

    private:
    const uint16_t* const* m_attributes;
    unsigned m_count;
    bool m_namespaces;
    };

/**
The interface of every XML reader of the engine. Texts are valid only during the call. A handler
reports a content error by throwing Result KErrorCorrupt or KErrorExpressionVariableNotAllowed: the parse then fails with the XML code
of parser error 0 at the current line and column.
*/
class MContentHandler
    {
    public:
    virtual ~MContentHandler() = default;
    /** A run of text; one run of the document may come in several calls. */
    virtual void Characters(const MString& text) = 0;
    virtual void EndDocument() = 0;
    virtual void EndElement(const MString& uri, const MString& localName, const MString& qualifiedName) = 0;
    virtual void EndPrefixMapping(const MString& prefix) = 0;
    virtual void ProcessingInstruction(const MString& target, const MString& data) = 0;
    virtual void SetDocumentLocator(const MLocator& locator) = 0;
    virtual void SkippedEntity(const MString& name, bool isParameterEntity) = 0;
    virtual void StartDocument() = 0;
    virtual void StartElement(const MString& uri, const MString& localName, const MString& qualifiedName,
                              const MAttributes& attributes) = 0;
    /** The default namespace has an empty prefix. */
    virtual void StartPrefixMapping(const MString& prefix, const MString& uri) = 0;
    };

/** Ignores every event but the two that each reader must handle itself. */
class TDefaultHandler: public MContentHandler
    {
    public:
    void Characters(const MString&) override { }
    void EndDocument() override { }
    void EndPrefixMapping(const MString&) override { }
    void ProcessingInstruction(const MString&, const MString&) override { }
    void SetDocumentLocator(const MLocator&) override { }
    void SkippedEntity(const MString&, bool) override { }
    void StartDocument() override { }
    void StartPrefixMapping(const MString&, const MString&) override { }
    };

/**
The position of the namespace separator '!' in a NUL-terminated name from a parser with
namespaces on, and found set; 0 and found false when there is none or the name is null. Local
names cannot hold '!' but namespace URIs can, so the separator is the last '!'.
*/
unsigned FindNamespaceSeparator(const uint16_t* name, bool& found);

/**
Parses one document from an InputStream and calls the content handler. A reader parses one
document; a new document needs a new reader. Features are set before parsing.

Failures are thrown as Result: malformed XML as the XML code of the parser's error, line and
column; elements nested deeper than KMaxXmlNesting as the XML code of error 0 where the element
too many starts; KErrorCorrupt and KErrorExpressionVariableNotAllowed from a handler as the XML code of error 0 at the current position; any other
Result from a handler or the stream unchanged. Other exceptions pass through untouched.
*/
class CXmlReader: public MLocator
    {
    public:
    enum class TFeature
        {
        /** Names are split into namespace URI and local name. */
        KNamespaces = 0,
        /** Cannot be on together with KNamespaces. */
        KNamespacePrefixes = 1,
        /** Unsupported: setting it on fails with KErrorXmlFeatureUnsupported. */
        KValidation = 2,
        /** The parser asks for the external DTD even when the document names none. */
        KUseForeignDtd = 3
        };

    CXmlReader();
    ~CXmlReader() override;
    CXmlReader(const CXmlReader&) = delete;
    CXmlReader& operator=(const CXmlReader&) = delete;

    /** On failure location receives the position; on success all three fields are -1. */
    void Parse(InputStream& stream, FileLocation* location = nullptr);

    bool Feature(TFeature feature) const;
    /** Fails with KErrorXmlFeatureUnsupported for an unsupported or conflicting feature, or when the parser refuses it. */
    void SetFeature(TFeature feature, bool value);

    /**
    The NUL-terminated text of the document's external DTD; not owned; null for none. It answers
    the reference to the external subset, named by the DOCTYPE or asked for as the foreign DTD,
    and every other external entity (general or parameter) is then refused: the parse fails with
    parser error 21. Without a text every external reference is ignored. No reference is ever
    resolved by opening what its identifiers name.
    */
    void SetExternalDTD(const char* text) { m_externalDtd = text; }
    const char* ExternalDTD() const { return m_externalDtd; }

    /** Not owned; may be null, and then every event is dropped. */
    void SetContentHandler(MContentHandler* handler) { m_handler = handler; }
    MContentHandler* ContentHandler() const { return m_handler; }

    int ColumnNumber() const override;
    int LineNumber() const override;
    int ByteIndex() const override;

    void RegisterCallbacks();

    private:
    friend class XmlReaderCallbacks;

    static constexpr unsigned KFeatureCount = 4;

    void CreateParser(bool namespaces);
    /** Keeps the exception being handled and where it happened, and stops the parser running now. */
    void StopWithCurrentException() noexcept;
    FileLocation CurrentLocation() const;

    XML_ParserStruct* m_parser = nullptr;
    MContentHandler* m_handler = nullptr;
    uint8_t m_features[KFeatureCount] = { };
    const char* m_externalDtd = nullptr;
    // The parser whose callbacks run now: m_parser, or an external-entity parser inside it.
    XML_ParserStruct* m_activeParser = nullptr;
    // An exception caught in a callback, thrown again once expat has returned, and the position
    // of the event that raised it (expat moves on to the end of that event when stopped).
    std::exception_ptr m_pending;
    FileLocation m_pendingLocation;
    // The elements open at the current event.
    unsigned m_depth = 0;
    // The system identifier the DOCTYPE gives the external subset, if it gives one.
    bool m_doctypeHasSystemId = false;
    std::u16string m_doctypeSystemId;
    };

} // namespace Sax

} // namespace HalvorineCore
