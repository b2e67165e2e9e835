// Entities in style sheets, compared with what xmllint makes of the same documents.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/sax.h"
#include "core/stream.h"
#include "style/map_style.h"
#include "style_test_support.h"
#include "support/run_tool.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Strings = std::map<std::string, std::string>;

/** Collects the id and string of every def element. */
class DefCollector: public Sax::TDefaultHandler
    {
    public:
    // Only def elements count; their id and string attributes are found by qualified name,
    // whatever order they come in.
    void StartElement(const MString&, const MString&, const MString& aName, const Sax::MAttributes& aAttributes) override
        {
        if (!(aName == "def"))
            return;
        std::string id;
        std::string value;
        Text name;
        Text text;
        for (unsigned i = 0; i < aAttributes.Count(); i++)
            {
            aAttributes.GetQName(name, i);
            aAttributes.GetValue(text, i);
            if (name == "id")
                id = text.CreateUtf8String();
            else if (name == "string")
                value = text.CreateUtf8String();
            }
        // A def with no id is filed under an empty key and one with no string gets an empty value;
        // a repeated id keeps the last value.
        strings[id] = value;
        }
    void EndElement(const MString&, const MString&, const MString&) override { }

    Strings strings;
    };

/** The def strings of a document with every entity already replaced. */
Strings DefsOf(const std::string& aDocument)
    {
    DefCollector collector;
    Sax::CXmlReader reader;
    reader.SetContentHandler(&collector);
    // The stream reads aDocument's bytes in place, with no copy, so the string must outlive Parse,
    // which it does as a caller's argument.
    MemoryInputStream stream(reinterpret_cast<const uint8_t*>(aDocument.data()), int64_t(aDocument.size()));
    reader.Parse(stream);
    return collector.strings;
    }

// Puts the compiled string table into the same map shape as DefsOf, so the two sides compare with
// operator==.
Strings Compiled(const CMapStyle& aStyle)
    {
    Strings strings;
    for (const auto& [id, text]: aStyle.stringTable)
        strings[id.CreateUtf8String()] = text.CreateUtf8String();
    return strings;
    }

// variables feed both the DTD file and the compiler's options; internalSubset goes inside the
// DOCTYPE brackets; defs form the sheet's body.
struct Case
    {
    const char* name;
    Strings variables;
    std::string internalSubset;
    std::string defs;
    };

} // namespace

TEST(StyleEntities, AsXmllintExpandsThem)
    {
    // Variables carry markup, whitespace, non-ASCII text and an empty value; the internal subset
    // also declares v1 again, and under XML's first-declaration-binds rule the internal 'own'
    // wins. Under attribute normalisation a literal tab or newline in an attribute value becomes a
    // space, while &#10; and &#9; survive.
    const Case cases[] =
        {
        { "variables",
          { { "plain", "3" }, { "markup", "a&b <c> \"d\" 'e' %f% ]]> &amp;" }, { "spaces", "a\tb\nc\r\nd  e" },
            { "unicode", "Zürich – 東京 𝄞" }, { "empty", "" } },
          "",
          "<def id='plain' string='&plain;'/><def id='markup' string='&markup;'/><def id='spaces' string='&spaces;'/>"
          "<def id='unicode' string='&unicode;'/><def id='empty' string='[&empty;]'/><def id='twice' string='&plain;&plain;'/>" },
        { "internal entities",
          { { "v1", "one" }, { "v2", "t<w>o" } },
          "<!ENTITY both '&v1;-&v2;'><!ENTITY chars '&#x41;&#66;&lt;&amp;&#38;#38;'><!ENTITY v1 'own'>",
          "<def id='both' string='&both;'/><def id='chars' string='&chars;'/><def id='v1' string='&v1;'/>"
          "<def id='refs' string='&lt;&gt;&amp;&quot;&apos;&#x1F600;'/>" },
        { "attribute normalisation",
          { { "tab", "\t" } },
          "<!ENTITY literal 'x\ty'>",
          "<def id='newline' string='a\nb\tc'/><def id='literal' string='&literal;'/><def id='tab' string='&tab;'/>"
          "<def id='reference' string='a&#10;b&#9;c'/>" },
        };
    for (const Case& c: cases)
        {
        SCOPED_TRACE(c.name);
        VariableDictionary variables;
        TStyleOptions options;
        // Each variable goes to both sides: the dictionary writes the DTD that xmllint loads, and
        // options.variables are what the compiler answers the DOCTYPE with.
        for (const auto& [name, value]: c.variables)
            {
            variables.Set(String(name), String(value));
            options.variables[name] = value;
            }
        const TemporaryFile dtd(StyleSheetVariablesDtd(variables));
        ASSERT_TRUE(dtd.Ok());
        // One document for both: the compiler answers the DOCTYPE's external subset with the
        // variables, xmllint reads the same declarations from the file it names.
        const std::string document = "<!DOCTYPE HalvorineStyleSheet SYSTEM '" + dtd.Path() + "' [" + c.internalSubset + "]>"
                                     "<HalvorineStyleSheet>" + c.defs + "</HalvorineStyleSheet>";
        const TemporaryFile file(document);
        int status = 0;
        // --noent substitutes every entity, --loaddtd makes xmllint read the external DTD named in
        // the DOCTYPE, and --nonet keeps it off the network.
        const std::string expanded = RunCommand("xmllint --noent --loaddtd --nonet " + file.Path(), &status);
        // A nonzero status, for example when xmllint is not installed, stops this test rather than
        // comparing against empty output.
        ASSERT_EQ(status, 0) << "xmllint failed (libxml2-utils)";
        const Strings want = DefsOf(expanded);
        // Without this, an empty expansion on both sides would pass the comparison below.
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(Compiled(*CompileSheet(document, options)), want);
        }
    }

TEST(StyleEntities, WhatXmllintWouldReadIsRefused)
    {
    // xmllint takes the text of a file named by an external entity into the document; the
    // compiler refuses it.
    const TemporaryFile secret("secret");
    const std::string document = "<!DOCTYPE HalvorineStyleSheet [<!ENTITY e SYSTEM '" + secret.Path() + "'>]>"
                                 "<HalvorineStyleSheet><def id='x' string='y'>&e;</def></HalvorineStyleSheet>";
    const TemporaryFile file(document);
    // No --loaddtd is needed here, since the entity is declared in the internal subset; the file's
    // text turning up in the output shows xmllint included it.
    const std::string expanded = RunCommand("xmllint --noent --nonet " + file.Path());
    EXPECT_NE(expanded.find("secret"), std::string::npos);
    // Only the top byte of the result code is compared, so the rest of the value does not affect
    // the test.
    EXPECT_EQ(CompileFailure(document) & 0xFF000000, XmlResult(21, 0, 0));
    }
