#include <gtest/gtest.h>

#include <string>

#include "core/result.h"
#include "style/map_style.h"
#include "style/style_sheet_handler.h"
#include "style_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

std::string WithMacros(const std::string& aDefinitions, const std::string& aContent)
    {
    return "<HalvorineStyleSheet><defs>" + aDefinitions + "</defs><layer name='a'>" + aContent + "</layer></HalvorineStyleSheet>";
    }

} // namespace

TEST(StyleMacros, ParametersAreSubstituted)
    {
    const std::string line = "<macro id='line'><line width='~w~' fill='~c~'/></macro>";
    EXPECT_EQ(FirstStyle(*CompileSheet(WithMacros(line, "<macro ref='line' w='3' c='red'/>"))).line.width, 3);
    // An attribute the body does not use changes nothing; a name without an attribute stays and
    // fails where it stands as a value.
    EXPECT_EQ(FirstStyle(*CompileSheet(WithMacros(line, "<macro ref='line' c='red' w='2' unused='x'/>"))).line.width, 2);
    EXPECT_EQ(CompileFailure(WithMacros(line, "<macro ref='line' c='red'/>")) & 0xFF000000, KStyleSheetError);
    // ref is never a parameter.
    const std::string named = "<macro id='named'><def id='d' string='~ref~'/></macro>";
    const std::shared_ptr<CMapStyle> style = CompileSheet(WithMacros(named, "<macro ref='named' x='1'/>"));
    EXPECT_EQ(*style->FindStringById(String("d")), String("~ref~"));
    // Variables reach macro bodies and the referring attributes alike.
    TStyleOptions options;
    options.variables = { { "w", "4" }, { "c", "blue" } };
    const std::string body = "<macro id='m'><line width='~w~' fill='&c;'/></macro>";
    const TObjectStyle viaVariables = FirstStyle(*CompileSheet(WithMacros(body, "<macro ref='m' w='&w;'/>"), options));
    EXPECT_EQ(viaVariables.line.width, 4);
    EXPECT_EQ(viaVariables.line.fill.color, Color(0xFFFF0000));
    }

TEST(StyleMacros, ValuesCannotAddMarkup)
    {
    const std::string body = "<macro id='m'><def id='d' string='~v~'/></macro>";
    struct Case { const char* source; const char* value; };
    const Case cases[] =
        {
        { "3'/&gt;&lt;line width='9", "3'/><line width='9" },
        { "a &amp; b &lt;c&gt; &quot;d&quot;", "a & b <c> \"d\"" },
        { "&amp;lt;", "&lt;" },
        };
    for (const Case& c: cases)
        {
        const std::string reference = "<macro ref='m' v=\"" + std::string(c.source) + "\"/>";
        const std::shared_ptr<CMapStyle> style = CompileSheet(WithMacros(body, reference));
        EXPECT_EQ(FirstStyle(*style).line.width, 0) << c.value;
        EXPECT_EQ(style->FindStringById(String("d"))->CreateUtf8String(), c.value);
        }
    // A value with a tab given through a character reference keeps it.
    const std::shared_ptr<CMapStyle> tab = CompileSheet(WithMacros(body, "<macro ref='m' v='x&#9;y'/>"));
    EXPECT_EQ(*tab->FindStringById(String("d")), String("x\ty"));
    }

TEST(StyleMacros, DefinitionsAndReferences)
    {
    // Two macros of one id are both replayed, in order.
    const std::string twice = "<macro id='m'><line width='2'/></macro><macro id='m'><line fill='red'/></macro>";
    const TObjectStyle style = FirstStyle(*CompileSheet(WithMacros(twice, "<macro ref='m'/>")));
    EXPECT_EQ(style.line.width, 2);
    EXPECT_EQ(style.line.fill.color, Color(0xFF0000FF));
    // Inside defs a macro is only defined.
    EXPECT_EQ(FirstStyle(*CompileSheet(WithMacros("<macro id='m'><line width='2'/></macro>", ""))).line.width, 0);

    const std::string failures[] =
        {
        // A reference before the definition, to an unknown id, or without ref.
        "<HalvorineStyleSheet><layer name='a'><macro ref='m'/></layer><defs><macro id='m'/></defs></HalvorineStyleSheet>",
        WithMacros("<macro id='m'/>", "<macro ref='n'/>"),
        WithMacros("<macro id='m'/>", "<macro/>"),
        // A definition without an id.
        WithMacros("<macro><line/></macro>", ""),
        };
    for (const std::string& sheet: failures)
        EXPECT_EQ(CompileFailure(sheet) & 0xFF000000, KStyleSheetError) << sheet;
    // Macros of another sheet are not seen.
    EXPECT_THROW(CompileSheets({ WithMacros("<macro id='m'/>", ""), LayerSheet("<macro ref='m'/>") }), Result);
    }

TEST(StyleMacros, MacrosReplayingMacros)
    {
    // A macro body may refer to an earlier macro: the definition ends at the reference's end tag,
    // which the replay's own end tag closes again.
    const std::string chain = "<macro id='a'><line width='~w~'/></macro><macro id='b'><macro ref='a' w='5'/></macro>";
    EXPECT_EQ(FirstStyle(*CompileSheet(WithMacros(chain, "<macro ref='b'/>"))).line.width, 5);
    // A macro that replays itself would never end.
    const std::string self = "<macro id='s'><line/></macro><macro id='s'><macro ref='s'/></macro>";
    EXPECT_EQ(CompileFailure(WithMacros(self, "<macro ref='s'/>")) & 0xFF000000, KStyleSheetError);
    // Nor may a chain grow without bound.
    std::string deep = "<macro id='m0'><line width='1'/></macro>";
    for (int i = 1; i <= 40; i++)
        deep += "<macro id='m" + std::to_string(i) + "'><macro ref='m" + std::to_string(i - 1) + "'/></macro>";
    EXPECT_EQ(CompileFailure(WithMacros(deep, "<macro ref='m20'/>")), KErrorNone);
    EXPECT_EQ(CompileFailure(WithMacros(deep, "<macro ref='m40'/>")) & 0xFF000000, KStyleSheetError);
    // Nor may replays multiply without bound: here 2^30 replays of 32 KB would be needed.
    std::string wide = "<macro id='w0'><def id='x' string='" + std::string(32768, 'x') + "'/></macro>";
    for (int i = 1; i <= 30; i++)
        {
        const std::string previous = "<macro ref='w" + std::to_string(i - 1) + "'/>";
        wide += "<macro id='w" + std::to_string(i) + "'>" + previous + "</macro><macro id='w" + std::to_string(i) + "'>" + previous + "</macro>";
        }
    EXPECT_EQ(CompileFailure(WithMacros(wide, "<macro ref='w30'/>")) & 0xFF000000, KStyleSheetError);
    }

TEST(StyleMacros, ErrorsInsideAReplayAreReportedAtTheReference)
    {
    const std::string sheet = "<HalvorineStyleSheet><defs><macro id='m'>\n\n<Unknown/></macro></defs>\n"
                              "<layer name='a'>\n  <macro ref='m'/></layer></HalvorineStyleSheet>";
    FileLocation location;
    EXPECT_EQ(CompileFailure(sheet, {}, &location), XmlResult(0, 5, 2));
    EXPECT_EQ(location.lineNumber, 5);
    }
