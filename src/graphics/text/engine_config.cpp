// The engine configuration XML:
//   <HalvorineConfig>
//     <abbreviations clear="yes">
//       <abbrev long="avenue" short="ave" type="end"/>
//     </abbreviations>
//   </HalvorineConfig>
// Element names are compared exactly; elements it does not know are passed over.

#include <string>

#include "core/file.h"
#include "core/result.h"
#include "core/sax.h"
#include "graphics/text/engine.h"

namespace HalvorineCore {

namespace {

constexpr unsigned KConfigBufferSize = 65536;

/**
Adds the abbreviations of a configuration to an engine as they are read. A structural error
throws KErrorCorrupt, which the XML reader turns into an XML code at the element's place.
*/
class CConfigHandler final: public Sax::TDefaultHandler
    {
    public:
    explicit CConfigHandler(CEngine& engine): m_engine(engine) { }

    void StartElement(const MString&, const MString&, const MString& qualifiedName,
                      const Sax::MAttributes& attributes) override
        {
        if (qualifiedName == "HalvorineConfig")
            {
            if (m_inRoot)
                throw Result(KErrorCorrupt);
            m_inRoot = true;
            }
        else if (qualifiedName == "abbreviations")
            {
            if (!m_inRoot || m_inAbbreviations)
                throw Result(KErrorCorrupt);
            m_inAbbreviations = true;
            Text value;
            if (Find(attributes, "clear", value) && value == "yes")
                m_engine.ClearAbbreviations();
            }
        else if (qualifiedName == "abbrev")
            AddAbbreviation(attributes);
        }

    void EndElement(const MString&, const MString&, const MString& qualifiedName) override
        {
        if (qualifiedName == "HalvorineConfig")
            {
            if (!m_inRoot)
                throw Result(KErrorCorrupt);
            m_inRoot = false;
            }
        else if (qualifiedName == "abbreviations")
            {
            if (!m_inAbbreviations)
                throw Result(KErrorCorrupt);
            m_inAbbreviations = false;
            }
        }

    private:
    /** The value of the attribute with that name, if there is one. */
    static bool Find(const Sax::MAttributes& attributes, const char* name, Text& value)
        {
        Text attributeName;
        for (unsigned i = 0; i < attributes.Count(); i++)
            {
            attributes.GetQName(attributeName, i);
            if (attributeName == name)
                {
                attributes.GetValue(value, i);
                return true;
                }
            }
        return false;
        }

    /** An abbreviation only shortens: one no shorter than its long form is passed over. */
    void AddAbbreviation(const Sax::MAttributes& attributes)
        {
        Text longForm;
        Text shortForm;
        Text type;
        Find(attributes, "long", longForm);
        Find(attributes, "short", shortForm);
        Find(attributes, "type", type);
        if (shortForm.Length() >= longForm.Length())
            return;
        AbbreviationType abbreviationType = AbbreviationType::KAnywhere;
        if (type == "start")
            abbreviationType = AbbreviationType::KStart;
        else if (type == "end")
            abbreviationType = AbbreviationType::KEnd;
        m_engine.AddAbbreviation(String(longForm), String(shortForm), abbreviationType);
        }

    CEngine& m_engine;
    bool m_inRoot = false;
    bool m_inAbbreviations = false;
    };

} // namespace

void CEngine::Configure(InputStream& stream)
    {
    CConfigHandler handler(*this);
    Sax::CXmlReader reader;
    reader.SetContentHandler(&handler);
    reader.Parse(stream);
    }

void CEngine::Configure(const String& fileName)
    {
    SimpleFileInputStream stream(fileName.CreateUtf8String(), KConfigBufferSize);
    Configure(stream);
    }

} // namespace HalvorineCore
