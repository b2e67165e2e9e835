#include "style/style_sheet_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/logger.h"
#include "core/result.h"
#include "style/layer_style.h"
#include "style/map_style.h"
#include "style_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** A logger writing into a temporary file, for reading back what it was told. */
class CaptureLogger: public CLogger
    {
    public:
    CaptureLogger(): CLogger(m_file = std::tmpfile()) { }
    ~CaptureLogger() { std::fclose(m_file); }
    CaptureLogger(const CaptureLogger&) = delete;
    CaptureLogger& operator=(const CaptureLogger&) = delete;

    std::string Text()
        {
        std::fflush(m_file);
        std::rewind(m_file);
        std::string text;
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
            text.append(buffer, n);
        return text;
        }

    private:
    std::FILE* m_file;
    };

/** Compiles the sheet with a report and a logger; the code it fails with, 0 when it compiles. */
uint32_t CompileReported(const std::string& aSheet, StyleSheetReport& aReport, CLogger* aLogger = nullptr, bool aCheckAll = false,
                         std::shared_ptr<CMapStyle>* aStyle = nullptr)
    {
    MapStyleParam param = StyleParam({ aSheet }, TStyleOptions());
    param.report = &aReport;
    param.logger = aLogger;
    try
        {
        std::shared_ptr<CMapStyle> style = CMapStyle::New(param, nullptr, 0, 0, 10000, 0, nullptr, aCheckAll);
        if (aStyle)
            *aStyle = style;
        }
    catch (const Result& result)
        {
        return result;
        }
    return 0;
    }

/** The warnings as "line:column text". */
std::vector<std::string> Warnings(const StyleSheetReport& aReport)
    {
    std::vector<std::string> texts;
    for (const StyleSheetRemark& warning: aReport.warnings)
        texts.push_back(std::to_string(warning.line) + ":" + std::to_string(warning.column) + " " + warning.text);
    return texts;
    }

} // namespace

// A mistyped attribute and a colour that does not parse compile as before (ignored, and black),
// but are named with their place.
TEST(StyleSheetReport, WarnsOfUnknownAttributesAndColoursThatDoNotParse)
    {
    const std::string sheet =
        "<HalvorineStyleSheet background='#fff'>\n"
        "<layer name='a'>\n"
        "  <shape fill='notacolour' border='#123'/>\n"
        "  <label font-sise='12' color='red' glow='bluish'/>\n"
        "  <shape fill='url(#nowhere)'/>\n"
        "  <line width='2' xmlns:x='urn:x' x:note='kept'/>\n"
        "</layer>\n"
        "</HalvorineStyleSheet>\n";
    StyleSheetReport report;
    CaptureLogger logger;
    std::shared_ptr<CMapStyle> style;
    ASSERT_EQ(CompileReported(sheet, report, &logger, false, &style), 0u);
    const std::vector<std::string> want =
        {
        "3:2 attribute \"fill\" of <shape>: \"notacolour\" is not a colour; drawn in opaque black",
        "4:2 unknown attribute \"font-sise\" of <label>, ignored",
        "4:2 attribute \"glow\" of <label>: \"bluish\" is not a colour; drawn in opaque black",
        "5:2 attribute \"fill\" of <shape>: \"url(#nowhere)\" names no paint server defined before it; drawn in opaque black",
        };
    EXPECT_EQ(Warnings(report), want);
    // What the sheet compiles to is unchanged: the fill is opaque black.
    ASSERT_EQ(style->layers.size(), 1u);
    EXPECT_EQ(style->layers[0]->conditionalStyles[0]->style.fill.color, Color(0xFF000000));
    const std::string logged = logger.Text();
    EXPECT_NE(logged.find("style sheet (text), line 4, column 2: unknown attribute \"font-sise\" of <label>"), std::string::npos) << logged;
    }

// The checking pass and the real one see the same sheet: each warning is given once, and one
// inside a skipped section too.
TEST(StyleSheetReport, CheckingPassWarnsOnceOfEverySection)
    {
    const std::string sheet = LayerSheet("<scale min='1' max='2'><shape fill='nocolour'/></scale><shape fil='#fff'/>");
    StyleSheetReport plain;
    ASSERT_EQ(CompileReported(sheet, plain), 0u);
    EXPECT_EQ(plain.warnings.size(), 1u);
    StyleSheetReport checked;
    CaptureLogger logger;
    ASSERT_EQ(CompileReported(sheet, checked, &logger, true), 0u);
    EXPECT_EQ(checked.warnings.size(), 2u);
    const std::string logged = logger.Text();
    EXPECT_EQ(logged.find("nocolour"), logged.rfind("nocolour")) << logged;
    }

// A macro used at two places warns at each, under the place where it is used.
TEST(StyleSheetReport, WarningsInMacrosPointAtTheirUse)
    {
    const std::string sheet =
        "<HalvorineStyleSheet><defs><macro id='m'><shape colour='red'/></macro></defs>\n"
        "<layer name='a'>\n"
        "<macro ref='m'/>\n"
        "<macro ref='m'/></layer></HalvorineStyleSheet>";
    StyleSheetReport report;
    ASSERT_EQ(CompileReported(sheet, report), 0u);
    const std::vector<std::string> want =
        {
        "3:0 unknown attribute \"colour\" of <shape>, ignored (in a macro used here)",
        "4:0 unknown attribute \"colour\" of <shape>, ignored (in a macro used here)",
        };
    EXPECT_EQ(Warnings(report), want);
    }

// An error names the element and the attribute it lies in; an element left open is pointed at
// where its start tag is, not only where the parser noticed.
TEST(StyleSheetReport, ErrorsNameTheirElementAttributeAndOpenTag)
    {
    struct Case
        {
        const char* sheet;
        const char* element;
        const char* attribute;
        const char* open;
        int openLine;
        int openColumn;
        };
    const Case cases[] =
        {
        { "<HalvorineStyleSheet><layer name='a'>\n<line width='3furlongs'/></layer></HalvorineStyleSheet>", "line", "width", "", -1, -1 },
        { "<HalvorineStyleSheet><layer name='a'>\n<blob/></layer></HalvorineStyleSheet>", "blob", "", "", -1, -1 },
        { "<HalvorineStyleSheet>\n<layer name='a'>\n  <scale min='5'>\n<shape fill='red'/>\n</layer></HalvorineStyleSheet>", "", "", "scale", 3, 2 },
        { "<HalvorineStyleSheet>\n<layer name='a'>\n<shape fill='red'/>\n", "", "", "layer", 2, 0 },
        };
    for (const Case& c: cases)
        {
        StyleSheetReport report;
        EXPECT_NE(CompileReported(c.sheet, report), 0u) << c.sheet;
        EXPECT_EQ(report.element, c.element) << c.sheet;
        EXPECT_EQ(report.attribute, c.attribute) << c.sheet;
        EXPECT_EQ(report.openElement.text, c.open) << c.sheet;
        EXPECT_EQ(report.openElement.line, c.openLine) << c.sheet;
        EXPECT_EQ(report.openElement.column, c.openColumn) << c.sheet;
        }
    }
