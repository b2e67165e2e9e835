/*
 * Runs the style-sheet compiler end to end on sheets given as text, through the support helpers,
 * and inspects the resulting CMapStyle. It covers the defaults of empty input, root attributes,
 * layer grouping and layer kinds, and structural errors. It also covers how nested conditions
 * choose object styles and how deep they may nest, and how zoom, scale and if sections are skipped
 * or kept, with and without the checking pass. Further tests cover string definitions, result
 * codes that carry a position, variables served as XML entities while external entities are
 * refused, several sheets combined, and sheets read from a file or from a descriptor. StyleFor
 * asks the compiled style for the object style of a point, fed by attribute texts built with
 * Attributes.
 */
#include "style/map_style.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "core/result.h"
#include "mapdata/map_data_condition.h"
#include "style/style_sheet_handler.h"
#include "style_test_support.h"
#include "support/run_tool.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** An attribute text without a label: "\0key=value" for each pair. */
String Attributes(std::initializer_list<std::pair<const char*, const char*>> aItems)
    {
    // Each pair becomes a NUL followed by "key=value". For example { kind, road }, { lanes, 4 }
    // gives "\0kind=road\0lanes=4", 18 units; an empty list gives an empty text.
    std::u16string text;
    for (const auto& item: aItems)
        {
        text += u'\0';
        text += String(item.first).CreateUtf16String() + u"=" + String(item.second).CreateUtf16String();
        }
    // The size is passed explicitly so the embedded NULs are kept.
    return String(text.data(), unsigned(text.size()));
    }

/** The object style the compiled style gives a point of layer "a" with the attributes, or null. */
const TObjectStyle* StyleFor(const CMapStyle& aStyle, const String& aAttributes, const char* aLayer = "a")
    {
    const TObjectStyle* style = nullptr;
    // With no draw parameter, nothing is disabled; style stays null when no layer yields a style
    // for the point.
    aStyle.ObjectWouldBeDrawn(nullptr, 1, MapObjectType::KPoint, String(aLayer), FeatureInfo(), aAttributes, &style);
    return style;
    }

// Nested(2) gives "<condition exp='1'><condition exp='1'></condition></condition>", and Nested(0)
// gives an empty text.
std::string Nested(int aLevels)
    {
    std::string content;
    for (int i = 0; i < aLevels; i++)
        content += "<condition exp='1'>";
    for (int i = 0; i < aLevels; i++)
        content += "</condition>";
    return content;
    }

} // namespace

TEST(StyleSheet, DefaultsWithoutContent)
    {
    // Having no sheet at all and having an empty root element must give the same defaults.
    for (const std::vector<std::string>& sheets: { std::vector<std::string>(), std::vector<std::string> { "<HalvorineStyleSheet/>" } })
        {
        const std::shared_ptr<CMapStyle> style = CompileSheets(sheets);
        EXPECT_EQ(style->border.color, Color(0xFFD3D3D3));
        EXPECT_EQ(style->background.color, Color(0xFFE6D8AD));
        EXPECT_TRUE(style->layers.empty());
        // -1 means no layer is marked as a road.
        EXPECT_EQ(style->firstRoadLayer, -1);
        EXPECT_EQ(style->scale, 10000);
        EXPECT_EQ(style->maxIntersectionDistance, 0);
        EXPECT_TRUE(style->CreateMultiLayerDataParam(ClipRegion(Rect(0, 0, 10, 10)), 0, KDrawingPurpose).empty());
        }
    }

TEST(StyleSheet, RootAttributes)
    {
    const std::shared_ptr<CMapStyle> style = CompileSheet(
        "<HalvorineStyleSheet border='red' background='none' labelAttrib='ref' labelFormat='name;ref' other='x'/>");
    EXPECT_EQ(style->border.color, Color(0xFF0000FF));
    EXPECT_EQ(style->background.color, Color());
    EXPECT_EQ(style->labelFormat, String("name;ref"));
    }

TEST(StyleSheet, LayersGroupsAndRuns)
    {
    const std::shared_ptr<CMapStyle> style = CompileSheet(
        "<HalvorineStyleSheet>"
        "<layer name='a'/>"
        "<layerGroup><layer name='b' road='yes'/><layer name='c' road='true'/></layerGroup>"
        "<labelLayer><layer name='d'/></labelLayer>"
        "<layerGroup><layer name='e'/></layerGroup>"
        "<stratum><layer name='f' road='no'/></stratum>"
        "</HalvorineStyleSheet>");
    ASSERT_EQ(style->layers.size(), 6u);
    // The lone layer forms group 1, the two layers of the first layerGroup share group 2, and each
    // later container, whether labelLayer, layerGroup or stratum, opens its own group.
    const int32_t groups[] = { 1, 2, 2, 3, 4, 5 };
    const char* names[] = { "a", "b", "c", "d", "e", "f" };
    for (size_t i = 0; i < 6; i++)
        {
        EXPECT_EQ(style->layers[i]->groupNumber, groups[i]) << i;
        EXPECT_EQ(style->layers[i]->name, String(names[i]));
        }
    // Index 1 is 'b', marked road='yes' and the first road layer; 'a' is not one.
    EXPECT_EQ(style->firstRoadLayer, 1);
    EXPECT_EQ(FirstStyle(*style).label.simplifyPathRatio, 1.0f);
    // The road layer's label simplification ratio is 0.5, against 1.0 for the ordinary layer 'a'.
    EXPECT_EQ(style->layers[1]->conditionalStyles[0]->style.label.simplifyPathRatio, 0.5f);
    // The single layer inside labelLayer is marked as its end, and the one inside stratum
    // likewise; layerGroup marks nothing.
    EXPECT_EQ(style->layers[3]->kind, CLayerStyleKind::KEndOfLabelLayer);
    EXPECT_EQ(style->layers[5]->kind, CLayerStyleKind::KEndOfStratum);
    EXPECT_EQ(style->layers[4]->kind, CLayerStyleKind::KOrdinary);
    // Nothing to mark before the first layer.
    EXPECT_EQ(CompileSheet("<HalvorineStyleSheet><labelLayer/><layer/></HalvorineStyleSheet>")->layers[0]->kind,
              CLayerStyleKind::KOrdinary);
    }

TEST(StyleSheet, StructuralErrors)
    {
    // Each sheet contains one structural mistake: an element name in the wrong case, a layer or
    // layerGroup nested in itself, a condition, a line or svg outside its place, or a condition
    // with the wrong attribute.
    const char* sheets[] =
        {
        "<HalvorineStyleSheet><Layer/></HalvorineStyleSheet>",
        "<HalvorineStyleSheet><layer><layer/></layer></HalvorineStyleSheet>",
        "<HalvorineStyleSheet><layerGroup><layerGroup/></layerGroup></HalvorineStyleSheet>",
        "<HalvorineStyleSheet><condition exp='1'/></HalvorineStyleSheet>",
        "<HalvorineStyleSheet><layer><condition test='1'/></layer></HalvorineStyleSheet>",
        "<HalvorineStyleSheet><line width='2'/></HalvorineStyleSheet>",
        "<HalvorineStyleSheet><layer><oneWayArrow/></layer><svg/></HalvorineStyleSheet>",
        };
    for (const char* sheet: sheets)
        EXPECT_EQ(CompileFailure(sheet) & 0xFF000000, KStyleSheetError) << sheet;
    // The compiler's own error has the message of semantic errors.
    EXPECT_NE(ResultString(KStyleSheetError).find("semantic error (missing or unexpected element) or invalid expression"), std::string::npos);
    }

TEST(StyleSheet, ConditionsChooseStyles)
    {
    const std::string content =
        "<line width='1'/>"
        "<condition exp='kind = \"road\"'><line width='2'/>"
        "  <condition exp='lanes &gt; 2'><line width='3'/></condition>"
        "</condition>"
        "<condition exp='kind = \"path\"'><line width='4'/></condition>";
    struct Case { std::initializer_list<std::pair<const char*, const char*>> attributes; double width; double widthWithDefault; };
    const Case cases[] =
        {
        { { { "kind", "road" } }, 2, 2 },
        { { { "kind", "road" }, { "lanes", "4" } }, 3, 3 },
        { { { "kind", "path" }, { "lanes", "4" } }, 4, 4 },
        // Objects that meet no condition are drawn only with enableDefault, in the layer's own style.
        { { { "kind", "river" } }, 0, 1 },
        };
    const std::shared_ptr<CMapStyle> plain = CompileSheet(LayerSheet(content));
    const std::shared_ptr<CMapStyle> withDefault = CompileSheet(LayerSheet(content, " enableDefault='yes'"));
    // Without enableDefault there are three conditional styles, one per condition, because the
    // layer's own style, which could never match, is dropped; enableDefault keeps it as a fourth.
    EXPECT_EQ(plain->layers[0]->conditionalStyles.size(), 3u);
    EXPECT_EQ(withDefault->layers[0]->conditionalStyles.size(), 4u);
    for (const Case& c: cases)
        {
        const TObjectStyle* style = StyleFor(*plain, Attributes(c.attributes));
        // 0 stands for "not drawn" when no style is returned.
        EXPECT_EQ(style ? style->line.width : 0, c.width);
        style = StyleFor(*withDefault, Attributes(c.attributes));
        EXPECT_EQ(style ? style->line.width : 0, c.widthWithDefault);
        }
    // Style indexes are positions after the never-matching default was dropped.
    for (size_t i = 0; i < 3; i++)
        EXPECT_EQ(plain->layers[0]->conditionalStyles[i]->test.StyleIndex(), int32_t(i));
    ASSERT_TRUE(plain->layers[0]->condition);
    // The layer's condition holds one test per conditional style.
    EXPECT_EQ(plain->layers[0]->condition->Tests().size(), 3u);
    // A layer without conditions needs no condition in its queries.
    EXPECT_FALSE(CompileSheet(LayerSheet("<line width='2'/>"))->layers[0]->condition);
    }

TEST(StyleSheet, ConditionsNestFifteenDeep)
    {
    EXPECT_EQ(CompileFailure(LayerSheet(Nested(15))), KErrorNone);
    FileLocation location;
    EXPECT_EQ(CompileFailure(LayerSheet(Nested(16)), {}, &location), KErrorConditionsTooDeeplyNested);
    EXPECT_EQ(location.lineNumber, 1);
    EXPECT_EQ(ResultString(31), "style sheet conditions too deeply nested");
    }

TEST(StyleSheet, AConditionWithoutExpressionOpensNoLevel)
    {
    // The inner condition opens nothing, so its end closes nothing: the widths after it still
    // go to the outer condition and to the layer.
    const std::shared_ptr<CMapStyle> style = CompileSheet(LayerSheet(
        "<condition exp='kind'><condition><line width='3'/></condition><line width='5'/></condition><line width='7'/>",
        " enableDefault='yes'"));
    // Widths 3 and 5 both land in the outer condition and the later 5 wins. The layer's own width
    // 7 is the other style, and it is listed first.
    ASSERT_EQ(style->layers[0]->conditionalStyles.size(), 2u);
    EXPECT_EQ(style->layers[0]->conditionalStyles[0]->style.line.width, 7);
    EXPECT_EQ(style->layers[0]->conditionalStyles[1]->style.line.width, 5);
    }

TEST(StyleSheet, ZoomAndScaleSections)
    {
    const std::string zoom = LayerSheet("<zoom min='10' max='14'><line width='3'/></zoom>");
    struct Case { double scale; bool kept; };
    // A zoom range of 10 to 14 keeps scales from 27084 through 433343; one step outside either
    // end, 27083 or 433344, drops the line.
    for (const Case& c: { Case { 27084, true }, Case { 433343, true }, Case { 27083, false }, Case { 433344, false } })
        {
        TStyleOptions options;
        options.scale = c.scale;
        EXPECT_EQ(LayerStyle("<zoom min='10' max='14'><line width='3'/></zoom>", options).line.width, c.kept ? 3 : 0) << c.scale;
        // The exclusion scale stands in for the scale in every test.
        options.scale = 10;
        options.exclusionScale = c.scale;
        // The scale section is traced with the same boundaries: min 27084 is kept and max 433344
        // is not.
        EXPECT_EQ(LayerStyle("<scale min='27084' max='433344'><line width='3'/></scale>", options).line.width, c.kept ? 3 : 0);
        }
    // Skipped sections nest; what follows them is read again.
    TStyleOptions options;
    options.scale = 50000;
    // The outer section is skipped at 50000, so the inner section and the unknown element inside
    // it are never checked. The width 4 after them is read again.
    EXPECT_EQ(LayerStyle("<scale max='1000'><scale max='10'><line width='2'/></scale><Unknown/></scale><line width='4'/>", options)
                  .line.width, 4);
    }

TEST(StyleSheet, IfSectionsAndTheCheckingPass)
    {
    const std::string content = "<if exp='night'><line width='2'/></if>";
    TStyleOptions options;
    // With night off, the section is skipped and the layer has no line width.
    EXPECT_EQ(LayerStyle(content, options).line.width, 0);
    options.night = true;
    EXPECT_EQ(LayerStyle(content, options).line.width, 2);
    options.night = false;
    options.variables["kind"] = "dark";
    // The variable kind is set to "dark", so the first section applies and gives width 2.
    EXPECT_EQ(LayerStyle("<if exp='kind == \"dark\"'><line width='2'/></if><if><line border='red'/></if>", options).line.width, 2);

    // The variables scale and zoom are the compiled scale and its zoom level.
    options.scale = 12345.6;
    // 12345.6 is seen as scale 12346 and zoom 15, so the expression holds.
    EXPECT_EQ(LayerStyle("<if exp='scale == 12346 and zoom == 15'><line width='2'/></if>", options).line.width, 2);

    // A fault in a skipped section is found by the checking pass only.
    const std::string faulty = LayerSheet("<if exp='night'><Unknown/></if>");
    // An unknown element inside a section that is skipped does not fail an ordinary compilation.
    EXPECT_EQ(CompileFailure(faulty), KErrorNone);
    TStyleOptions checking;
    checking.checkAll = true;
    EXPECT_EQ(CompileFailure(faulty, checking) & 0xFF000000, KStyleSheetError);
    // The checking pass keeps nothing: the style itself skips as usual.
    const std::shared_ptr<CMapStyle> checked = CompileSheet(LayerSheet("<if exp='night'><line width='2'/></if>"), checking);
    // Night is still off, so the checked style has no width even though the checking pass read the
    // section.
    EXPECT_EQ(FirstStyle(*checked).line.width, 0);
    // An expression that cannot be read fails.
    EXPECT_NE(CompileFailure(LayerSheet("<if exp='(1'/>")), KErrorNone);
    }

TEST(StyleSheet, StringDefinitions)
    {
    // The first 'a' wins over the second, the empty id is not stored, and 'b' inside defs is
    // found, so the table holds exactly two strings.
    const std::shared_ptr<CMapStyle> style = CompileSheet(
        "<HalvorineStyleSheet><def id='a' string='first'/><def id='a' string='second'/><def id='' string='x'/>"
        "<defs><def id='b' string='in defs'/></defs></HalvorineStyleSheet>");
    ASSERT_TRUE(style->FindStringById(String("a")));
    EXPECT_EQ(*style->FindStringById(String("a")), String("first"));
    EXPECT_EQ(*style->FindStringById(String("b")), String("in defs"));
    EXPECT_EQ(style->FindStringById(String("c")), nullptr);
    EXPECT_EQ(style->stringTable.size(), 2u);
    }

TEST(StyleSheet, ErrorsCarryTheirPosition)
    {
    std::string sheet = "<HalvorineStyleSheet>\n";
    for (int line = 2; line < 70000; line++)
        sheet += "<layer/>\n";
    sheet += "  <Unknown/>\n</HalvorineStyleSheet>";
    FileLocation location;
    const uint32_t code = CompileFailure(sheet, {}, &location);
    // The code holds the line only modulo 65536: 70000 − 65536 = 4464 in the low 16 bits, with
    // column 2 above them. The full line comes back through the location.
    EXPECT_EQ(code, KStyleSheetError + (2u << 16) + 4464u);
    EXPECT_EQ(location.lineNumber, 70000);
    EXPECT_EQ(location.columnNumber, 2);

    // Malformed XML keeps the parser's code; a bad value is the compiler's error where it stands.
    EXPECT_EQ(CompileFailure("<HalvorineStyleSheet>\n<layer>\n</HalvorineStyleSheet>", {}, &location), XmlResult(7, 3, 2));
    EXPECT_EQ(CompileFailure(LayerSheet("\n\n   <line width='3q'/>"), {}, &location), XmlResult(0, 3, 3));
    EXPECT_EQ(location.lineNumber, 3);
    // Results outside the XML class keep their code, and the position still comes back.
    EXPECT_EQ(CompileFailure(LayerSheet("\n<repeatedSymbol unitsPerLineWidth='0'/>"), {}, &location), KErrorOverflow);
    EXPECT_EQ(location.lineNumber, 2);
    // A successful compilation clears it.
    EXPECT_EQ(CompileFailure(LayerSheet(""), {}, &location), KErrorNone);
    // After a successful compilation the line number is reset to -1.
    EXPECT_EQ(location.lineNumber, -1);
    }

TEST(StyleSheet, VariablesAreEntities)
    {
    TStyleOptions options;
    // The values include quotes, '&', '<', tabs and newlines, to check that each is delivered
    // literally.
    options.variables = { { "w", "3" }, { "colour", "#ff0000" }, { "fmt", "name + \" & \" + '<' + ref" }, { "text", "a\t\"b\"\n%c%" } };
    const std::shared_ptr<CMapStyle> style = CompileSheet(
        "<HalvorineStyleSheet labelFormat='&fmt;'><def id='t' string='&text;'/>"
        "<layer name='a'><line width='&w;' fill='&colour;'/></layer></HalvorineStyleSheet>", options);
    EXPECT_EQ(FirstStyle(*style).line.width, 3);
    EXPECT_EQ(FirstStyle(*style).line.fill.color, Color(0xFF0000FF));
    EXPECT_EQ(style->labelFormat, String("name + \" & \" + '<' + ref"));
    // In an attribute value, as always in XML, white space becomes spaces.
    EXPECT_EQ(*style->FindStringById(String("t")), String("a \"b\" %c%"));
    // A sheet's own declarations come first.
    options.variables = { { "w", "3" } };
    // The sheet's internal entity w='5' wins over the variable w=3.
    EXPECT_EQ(FirstStyle(*CompileSheet("<!DOCTYPE s [<!ENTITY w '5'>]>" + LayerSheet("<line width='&w;'/>"), options)).line.width, 5);

    // Names that are not XML names, and values XML cannot carry, are refused.
    for (const char* name: { "1a", "a b", "a&b", "", "a>" })
        {
        options.variables = { { name, "1" } };
        // Each of these names breaks XML name rules, so the compilation is refused before the
        // sheet is read.
        EXPECT_EQ(CompileFailure(LayerSheet(""), options), KErrorInvalidParameter) << name;
        }
    // A value holding the control character 0x01 cannot be carried in XML and is refused.
    options.variables = { { "v", "a\x01" } };
    EXPECT_EQ(CompileFailure(LayerSheet(""), options), KErrorInvalidParameter);
    // A colon and the characters '_', '-' and '.' are accepted in variable names.
    options.variables = { { "ns:v", "1" }, { "_x-y.z", "2" } };
    EXPECT_EQ(CompileFailure(LayerSheet(""), options), KErrorNone);
    }

TEST(StyleSheet, EntitiesFromElsewhereAreRefused)
    {
    // Only the variables are served: a sheet cannot take in a file, as text or as declarations.
    const char* sheets[] =
        {
        "<!DOCTYPE s [<!ENTITY e SYSTEM '/etc/hostname'>]><HalvorineStyleSheet>&e;</HalvorineStyleSheet>",
        "<!DOCTYPE s [<!ENTITY % p SYSTEM '/etc/hostname'> %p;]><HalvorineStyleSheet/>",
        };
    for (const char* sheet: sheets)
        EXPECT_EQ(CompileFailure(sheet) & 0xFF000000, XmlResult(21, 0, 0)) << sheet;
    // In an attribute the parser itself refuses an external entity.
    EXPECT_EQ(CompileFailure("<!DOCTYPE s [<!ENTITY e SYSTEM '/etc/hostname'>]><HalvorineStyleSheet labelFormat='&e;'/>") & 0xFF000000,
              XmlResult(16, 0, 0));
    // A DOCTYPE that names an external subset gets the variables instead.
    TStyleOptions options;
    options.variables = { { "w", "4" } };
    // An external subset is not read; the variable w=4 is served instead.
    EXPECT_EQ(FirstStyle(*CompileSheet("<!DOCTYPE s SYSTEM '/etc/hostname'>" + LayerSheet("<line width='&w;'/>"), options)).line.width, 4);
    }

TEST(StyleSheet, LaterSheetsAddToEarlierOnes)
    {
    // The second sheet's fill refers to the hachure 'h' defined in the first sheet.
    const std::shared_ptr<CMapStyle> style = CompileSheets({
        "<HalvorineStyleSheet><defs><hachure id='h' color='blue'/></defs><layer name='a'/></HalvorineStyleSheet>",
        "<HalvorineStyleSheet><layer name='b'><shape fill='url(#h)'/></layer></HalvorineStyleSheet>" });
    ASSERT_EQ(style->layers.size(), 2u);
    // The second sheet's layer is not in the first sheet's last group.
    EXPECT_EQ(style->layers[0]->groupNumber, 1);
    EXPECT_EQ(style->layers[1]->groupNumber, 2);
    EXPECT_TRUE(style->layers[1]->conditionalStyles[0]->style.fill.server);
    // The fill points to the first paint server of the combined style.
    EXPECT_EQ(style->layers[1]->conditionalStyles[0]->style.fill.server, style->paintServers.at(0));
    }

TEST(StyleSheet, SheetsFromFiles)
    {
    const std::string text = LayerSheet("<line width='2'/>");
    TemporaryFile file(text);
    ASSERT_TRUE(file.Ok());
    // A plain path is read whole, and the path is kept as the file name.
    const StyleSheetData byName(file.Path().c_str());
    EXPECT_EQ(byName.text, text);
    EXPECT_EQ(byName.fileName, file.Path());

    const int descriptor = open(file.Path().c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    // ":" followed by a descriptor number reads from that open descriptor. The descriptor is
    // closed right after construction, so the text must already have been read, and no file name
    // is kept.
    const std::string designation = ":" + std::to_string(descriptor);
    const StyleSheetData byDescriptor(designation.c_str());
    close(descriptor);
    EXPECT_EQ(byDescriptor.text, text);
    EXPECT_TRUE(byDescriptor.fileName.empty());
    MapStyleParam param;
    param.styleSheets.push_back(std::make_shared<StyleSheetData>(byDescriptor));
    EXPECT_EQ(FirstStyle(*CMapStyle::New(param, nullptr, 0, 0, 1000, 0, nullptr, false)).line.width, 2);

    TemporaryFile empty("");
    // Returns the Result a call throws, or 0 when it throws none.
    auto failure = [](const std::function<void()>& aCall) -> uint32_t
        {
        try { aCall(); } catch (const Result& result) { return result; }
        return 0;
        };
    // An empty file fails with 1. An empty name, a null name and a zero length each fail with 15,
    // and a missing file fails with some non-zero code.
    EXPECT_EQ(failure([&] { StyleSheetData data(empty.Path().c_str()); }), 1u);
    EXPECT_EQ(failure([] { StyleSheetData data(""); }), 15u);
    EXPECT_EQ(failure([] { StyleSheetData data(nullptr); }), 15u);
    EXPECT_EQ(failure([] { StyleSheetData data("x", 0); }), 15u);
    EXPECT_NE(failure([] { StyleSheetData data("/nonexistent/sheet.xml"); }), 0u);
    }
