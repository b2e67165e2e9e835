// Compiles style sheets at a scale and prints the compiled layers, or the error with its line and
// column; --check also lists what compiles but is likely a mistake (an attribute no element
// reads, a colour that does not parse), each with its line and column.
//
// Usage: style_compile [options] [NAME=VALUE ...] SHEET...   (--help lists the options)

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/logger.h"
#include "core/result.h"
#include "core/sax.h"
#include "graphics/text/default_font.h"
#include "graphics/text/engine.h"
#include "graphics/text/freetype_typeface.h"
#include "mapdata/object_condition.h"
#include "style/layer_style.h"
#include "style/map_style.h"

#include "example_style.h"
#include "example_tools.h"

using namespace HalvorineCore;

namespace {

// Compiles one or more style sheets, applied in order, for a single scale and prints a summary of
// the compiled style followed by every layer and each of its conditional styles. main reads the
// options, variables and sheet paths, then fills a MapStyleParam and hands it to the shared
// CompileStyleSheets helper. The helper returns the compiled CMapStyle, or null when a sheet
// fails. The printing helpers then turn paints, tests and object styles into text. With --check,
// warnings are gathered into a StyleSheetReport instead of the logger, listed before the layers,
// and any of them turns the exit status to 1.
const char* KKinds[] = { "", ", ends a label layer", ", ends a stratum" };

// Writes the colour as four two-digit hex bytes in the order red, green, blue, alpha, so red 255,
// green 0, blue 0, alpha 255 gives "#FF0000FF".
std::string Hex(Color aColor)
    {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", aColor.Red(), aColor.Green(), aColor.Blue(), aColor.Alpha());
    return text;
    }

std::string PaintText(const Paint& aPaint)
    {
    // A paint server takes precedence: when one is set, its id is shown and the plain colour is
    // not printed.
    if (aPaint.server)
        return "url(#" + aPaint.server->id.CreateUtf8String() + ")";
    return Hex(aPaint.color);
    }

std::string TestText(const MapObjectTest& aTest)
    {
    // Only the two constant kinds get a fixed phrase; any other test is described by its nesting
    // level alone.
    switch (aTest.TestKind())
        {
        case MapObjectTest::Kind::KAlwaysTrue: return "every object";
        case MapObjectTest::Kind::KAlwaysFalse: return "no object";
        default: return "a condition at level " + std::to_string(aTest.NestingLevel());
        }
    }

void PrintStyle(const TObjectStyle& aStyle)
    {
    // An area line appears when the fill can be seen (non-zero alpha or a paint server) or when
    // there is a positive border width, so a border alone is still reported.
    if (aStyle.fill.color.Alpha() || aStyle.fill.server || aStyle.borderWidth > 0)
        std::printf("      area: fill %s, border %s %g px\n", PaintText(aStyle.fill).c_str(), PaintText(aStyle.border).c_str(),
                    aStyle.borderWidth);
    const TLineStyle& line = aStyle.line;
    // A line with zero width prints nothing, not even its dashes or highlights.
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
        // Highlights form a singly linked chain through next, so they are counted by walking it to
        // the null end.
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
    // Reach is printed for every style, even one with no area, line, label or icon.
    std::printf("      reach %g px\n", aStyle.maxIntersectionDistance);
    }

constexpr const char* KUsage = "style_compile [--scale N] [--pixel-size POINTS] [--night] [--check] [NAME=VALUE ...] SHEET...";

// Returns 2, the exit status the help text gives for wrong usage, so callers can write return
// Usage().
int Usage()
    {
    std::fprintf(stderr, "usage: %s\n(style_compile --help says more)\n", KUsage);
    return 2;
    }

void Help()
    {
    HalvorineExamples::PrintHelp(KUsage,
        "Compiles style sheets, applied in order, for one scale and prints the compiled layers and their\n"
        "styles; a sheet that does not compile gives the error with its line and column. What compiles\n"
        "but is likely a mistake is warned of on standard error: an attribute no element of that name\n"
        "reads (it is ignored) and a colour that does not parse (it is drawn in opaque black).\n"
        "Exit status: 0 compiled, 1 failed (or, with --check, compiled with warnings), 2 wrong usage.",
        {
            { "--scale N", "the scale denominator to compile for, 1 : N (default 25000)" },
            { "--pixel-size POINTS", "the size of a pixel in points (default 0.5)" },
            { "--night", "night mode: the variable \"night\" is set (default: day)" },
            { "--check", "compile every if, scale and zoom section first, to find every fault, and list" },
            { "", "the warnings as FILE:LINE:COLUMN: warning: ...; exit with 1 when there are any" },
            { "NAME=VALUE", "a style-sheet variable, used in the sheets as &NAME; (default: none)" },
            { "--help", "this text" },
        });
    }

} // namespace

int main(int argc, char** argv)
    {
    if (HalvorineExamples::AsksForHelp(argc, argv))
        {
        Help();
        return 0;
        }
    MapStyleParam param;
    double scale = 25000;
    bool night = false;
    bool check = false;
    HalvorineExamples::Variables variables;
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++)
        {
        const char* argument = argv[i];
        // These two options consume the following argument as their value, and i is advanced past
        // it below.
        const bool takesValue = !std::strcmp(argument, "--scale") || !std::strcmp(argument, "--pixel-size");
        if (takesValue)
            {
            const std::optional<double> value = i + 1 < argc ? HalvorineExamples::Number(argv[i + 1]) : std::nullopt;
            // The test !(*value > 0) rejects zero, negatives and a NaN alike; a missing value also
            // lands here.
            if (!value || !(*value > 0))
                {
                // When a value follows, it is quoted, as in: --scale wants a number above 0, not
                // "-5"; at the end of the arguments the message stops after "above 0".
                std::fprintf(stderr, "style_compile: %s wants a number above 0%s%s%s\n", argument, i + 1 < argc ? ", not \"" : "",
                             i + 1 < argc ? argv[i + 1] : "", i + 1 < argc ? "\"" : "");
                return Usage();
                }
            (!std::strcmp(argument, "--scale") ? scale : param.pixelSize) = *value;
            i++;
            }
        else if (!std::strcmp(argument, "--night"))
            night = true;
        else if (!std::strcmp(argument, "--check"))
            check = true;
        else if (argument[0] == '-' && argument[1])
            {
            std::fprintf(stderr, "style_compile: unknown option %s\n", argument);
            return Usage();
            }
        else if (!HalvorineExamples::TakeVariable(argument, variables))
            files.push_back(argument);
        }
    if (files.empty())
        {
        std::fprintf(stderr, "style_compile: give one or more style sheets\n");
        return Usage();
        }
    // Variables are copied into the parameters only after all arguments are read, so a later
    // NAME=VALUE is applied in its turn by Set.
    for (const auto& [name, value]: variables)
        param.variables.Set(String(name.c_str()), String(value.c_str()));
    param.SetNight(night);

    // Warnings go through the logger as they are found, or with --check into the report listed below.
    CLogger logger;
    if (!check)
        param.logger = &logger;
    StyleSheetReport report;
    // The check flag and report are passed so that, with --check, warnings land in report.warnings
    // rather than going to a logger.
    const std::shared_ptr<CMapStyle> style = HalvorineExamples::CompileStyleSheets("style_compile", files, param, scale, check, report);
    if (!style)
        return 1;
    // The warnings are listed before the layer output, and the exit status is decided only at the
    // end.
    if (check)
        HalvorineExamples::PrintStyleSheetWarnings(report.warnings);

    // The reach is shown both in pixels and in map units, as the compiled style stores both.
    std::printf("1:%d, pixel %g pt: %zu layer(s), reach %d px (%d map units)\n", style->scale, style->pixelSize, style->layers.size(),
                style->maxIntersectionDistance, style->maxIntersectionDistanceInMapUnits);
    std::printf("border %s, background %s", PaintText(style->border).c_str(), PaintText(style->background).c_str());
    std::printf(", %zu icon(s), %zu paint server(s), %zu string(s), %zu label font(s)\n", style->icons.size(),
                style->paintServers.size(), style->stringTable.size(), style->fonts.size());
    for (size_t i = 0; i < style->layers.size(); i++)
        {
        const CLayerStyle& layer = *style->layers[i];
        // The layer kind indexes KKinds, so kind 0 adds nothing and kinds 1 and 2 add the
        // label-layer or stratum ending; the index is compared with firstRoadLayer as a signed
        // 32-bit value.
        std::printf("layer %zu \"%s\", group %d%s%s\n", i, layer.name.CreateUtf8String().c_str(), layer.groupNumber,
                    KKinds[int(layer.kind)], int32_t(i) == style->firstRoadLayer ? ", the first road layer" : "");
        for (const std::unique_ptr<CConditionalLayerStyle>& conditional: layer.conditionalStyles)
            {
            std::printf("    style %d, for %s\n", conditional->test.StyleIndex(), TestText(conditional->test).c_str());
            PrintStyle(conditional->style);
            }
        }
    // Without --check the warnings went to the logger and the exit stays 0; with it, any warning
    // gives 1 after the full listing.
    if (check && !report.warnings.empty())
        {
        std::fprintf(stderr, "style_compile: %zu warning(s)\n", report.warnings.size());
        return 1;
        }
    return 0;
    }
