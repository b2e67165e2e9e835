// Compiles style sheets at a scale and prints the compiled layers, or the error with its line and
// column.
//
// Usage: style_compile [--scale N] [--pixel-size POINTS] [--night] [--check] [NAME=VALUE ...] SHEET...
//   --scale        the scale denominator to compile for (25000 by default)
//   --pixel-size   the size of a pixel in points (0.5 by default)
//   --night        night mode: the variable "night" is set
//   --check        compile every if, scale and zoom section first, to find every fault
//   NAME=VALUE     a style-sheet variable, used in the sheets as &NAME;

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/sax.h"
#include "graphics/text/default_font.h"
#include "graphics/text/engine.h"
#include "graphics/text/freetype_typeface.h"
#include "mapdata/object_condition.h"
#include "style/layer_style.h"
#include "style/map_style.h"

using namespace HalvorineCore;

namespace {

const char* KKinds[] = { "", ", ends a label layer", ", ends a stratum" };

std::string Hex(Color aColor)
    {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", aColor.Red(), aColor.Green(), aColor.Blue(), aColor.Alpha());
    return text;
    }

std::string PaintText(const Paint& aPaint)
    {
    if (aPaint.server)
        return "url(#" + aPaint.server->id.CreateUtf8String() + ")";
    return Hex(aPaint.color);
    }

std::string TestText(const MapObjectTest& aTest)
    {
    switch (aTest.TestKind())
        {
        case MapObjectTest::Kind::KAlwaysTrue: return "every object";
        case MapObjectTest::Kind::KAlwaysFalse: return "no object";
        default: return "a condition at level " + std::to_string(aTest.NestingLevel());
        }
    }

void PrintStyle(const TObjectStyle& aStyle)
    {
    if (aStyle.fill.color.Alpha() || aStyle.fill.server || aStyle.borderWidth > 0)
        std::printf("      area: fill %s, border %s %g px\n", PaintText(aStyle.fill).c_str(), PaintText(aStyle.border).c_str(),
                    aStyle.borderWidth);
    const TLineStyle& line = aStyle.line;
    if (line.width > 0)
        {
        std::printf("      line: %g px %s, border %g px %s", line.width, PaintText(line.fill).c_str(), line.borderWidth,
                    PaintText(line.border).c_str());
        if (line.dashArray)
            {
            std::printf(", dashes");
            for (double length: *line.dashArray)
                std::printf(" %g", length);
            }
        unsigned highlights = 0;
        for (const THighlightStyle* h = line.highlights.get(); h; h = h->next.get())
            highlights++;
        if (highlights)
            std::printf(", %u highlight(s)", highlights);
        std::printf("\n");
        }
    if (aStyle.bridge.width > 0)
        std::printf("      bridge: %g px, border %g px %s\n", aStyle.bridge.width, aStyle.bridge.borderWidth,
                    PaintText(aStyle.bridge.border).c_str());
    if (aStyle.hasLabel)
        std::printf("      label: %s, %g px %s%s\n", aStyle.label.enable ? "drawn" : "not drawn at this scale",
                    aStyle.label.font.instance.size, Hex(aStyle.label.color).c_str(),
                    aStyle.label.extraLabel && aStyle.label.extraLabel->enable ? ", with an extra label" : "");
    if (aStyle.DrawsIcon())
        std::printf("      icon\n");
    std::printf("      reach %g px\n", aStyle.maxIntersectionDistance);
    }

int Usage()
    {
    std::fprintf(stderr, "usage: style_compile [--scale N] [--pixel-size POINTS] [--night] [--check] [NAME=VALUE ...] SHEET...\n");
    return 2;
    }

} // namespace

int main(int argc, char** argv)
    {
    MapStyleParam param;
    double scale = 25000;
    bool night = false;
    bool check = false;
    std::vector<const char*> files;
    for (int i = 1; i < argc; i++)
        {
        const char* argument = argv[i];
        if (!std::strcmp(argument, "--scale") && i + 1 < argc)
            scale = std::atof(argv[++i]);
        else if (!std::strcmp(argument, "--pixel-size") && i + 1 < argc)
            param.pixelSize = std::atof(argv[++i]);
        else if (!std::strcmp(argument, "--night"))
            night = true;
        else if (!std::strcmp(argument, "--check"))
            check = true;
        else if (argument[0] == '-' && argument[1] == '-')
            return Usage();
        else if (const char* equals = std::strchr(argument, '='))
            param.variables.Set(String(argument, unsigned(equals - argument)), String(equals + 1));
        else
            files.push_back(argument);
        }
    if (files.empty() || !(scale > 0) || !(param.pixelSize > 0))
        return Usage();
    param.SetNight(night);
    // Icons are rendered, and text icons measured, with the engine's fonts: the built-in one here.
    param.engine = std::make_shared<CEngine>();
    param.engine->LoadTypefaceAccessor(std::make_unique<CFreeTypeAccessor>());
    param.engine->LoadTypefaceResource(KDefaultFont, KDefaultFontSize, false);

    size_t sheet = 0;
    try
        {
        for (; sheet < files.size(); sheet++)
            param.styleSheets.push_back(std::make_shared<StyleSheetData>(files[sheet]));
        }
    catch (const Result& result)
        {
        std::fprintf(stderr, "%s: %s\n", files[sheet], ResultString(result).c_str());
        return 1;
        }

    FileLocation location;
    std::shared_ptr<CMapStyle> style;
    try
        {
        style = CMapStyle::New(param, nullptr, 0, 0, scale, 0, &location, check);
        }
    catch (const Result& result)
        {
        // The code holds the line only to 65535 and the column to 255; the location has them whole.
        if (files.size() == 1)
            std::fprintf(stderr, "%s: ", files[0]);
        if (location.lineNumber >= 0)
            std::fprintf(stderr, "line %d, column %d: ", location.lineNumber, location.columnNumber);
        std::fprintf(stderr, "error 0x%08X: %s\n", uint32_t(result), ResultString(result).c_str());
        return 1;
        }

    std::printf("1:%d, pixel %g pt: %zu layer(s), reach %d px (%d map units)\n", style->scale, style->pixelSize, style->layers.size(),
                style->maxIntersectionDistance, style->maxIntersectionDistanceInMapUnits);
    std::printf("border %s, background %s", PaintText(style->border).c_str(), PaintText(style->background).c_str());
    std::printf(", %zu icon(s), %zu paint server(s), %zu string(s), %zu label font(s)\n", style->icons.size(),
                style->paintServers.size(), style->stringTable.size(), style->fonts.size());
    for (size_t i = 0; i < style->layers.size(); i++)
        {
        const CLayerStyle& layer = *style->layers[i];
        std::printf("layer %zu \"%s\", group %d%s%s\n", i, layer.name.CreateUtf8String().c_str(), layer.groupNumber,
                    KKinds[int(layer.kind)], int32_t(i) == style->firstRoadLayer ? ", the first road layer" : "");
        for (const std::unique_ptr<CConditionalLayerStyle>& conditional: layer.conditionalStyles)
            {
            std::printf("    style %d, for %s\n", conditional->test.StyleIndex(), TestText(conditional->test).c_str());
            PrintStyle(conditional->style);
            }
        }
    return 0;
    }
