// Draws one raster tile of a map to a PNG through the framework: the map (the engine's own map
// file or an SQLite map), style sheets and a font in, the tile by zoom level, column and row or by
// quadkey, and the output file on the command line. The tile pyramid is the one of the map's
// projection: Web Mercator for the world map of the examples. `draw_tile --help` lists the options.
//
// For example, with the world map that scripts/run-example.sh makes in build/release/world,
// central Europe from the Alps to southern Scandinavia:
//   draw_tile --style examples/world.xml build/release/world/world.sqlite 3/4/2 tile.png

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/result.h"
#include "core/string.h"
#include "framework/framework.h"
#include "graphics/paint/bitmap.h"

#include "example_framework.h"
#include "example_tools.h"

using namespace HalvorineCore;

namespace {

class Options
    {
    public:
    std::string map;
    std::string tile;
    std::string output;
    std::vector<std::string> styleSheets;
    HalvorineExamples::Variables variables;
    std::string font;
    int size = 256;
    int overSize = 1;
    };

/** The deepest zoom level of the pyramid the tools draw. */
constexpr int KMaxZoom = 21;

constexpr const char* KUsage =
    "draw_tile --style FILE [--style FILE]... [--font FILE] [--size N] [--over-size 0|1|2] [NAME=VALUE]...\n"
    "                 MAP Z/X/Y|QUADKEY OUTPUT.png";

void Usage()
    {
    std::fprintf(stderr, "usage: %s\n(draw_tile --help says more)\n", KUsage);
    }

void Help()
    {
    HalvorineExamples::PrintHelp(KUsage,
        "Draws one tile of the map MAP (the engine's own map file or an SQLite map) in the tile pyramid of\n"
        "its projection (Web Mercator's for the world map of the examples) under the style sheets into the\n"
        "PNG file OUTPUT.png. The tile is Z/X/Y, zoom level 0 to 21 and column and row 0 to 2^Z - 1 from\n"
        "the north-west corner, as 3/4/2 (central Europe), or a quadkey of up to 21 digits 0 to 3, one a\n"
        "zoom level, as 1202 (the tile 4/8/5: France, Germany and northern Italy).\n"
        "Exit status: 0 drawn, 1 failed, 2 wrong usage.",
        {
            { "--style FILE", "a style sheet (required); give several to apply them in order" },
            { "--font FILE", "a TrueType or OpenType font (default: the built-in font)" },
            { "--size N", "the tile's width and height in pixels, 1 to 4096 (default 256)" },
            { "--over-size N", "draw tiles 2^N times as large, N zoom levels up, and cut this one out of" },
            { "", "that, as tile servers do to keep labels whole across tiles: 0, 1 or 2 (default 1)" },
            { "NAME=VALUE", "a style-sheet variable, used in the sheets as &NAME; (default: none)" },
            { "--help", "this text" },
        });
    }

/** The whole text as a whole number from aMin to aMax, or nothing. */
std::optional<int> WholeNumber(const std::string& aText, int aMin, int aMax)
    {
    if (aText.empty() || aText.size() > 9 || aText.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::atoi(aText.c_str());
    if (value < aMin || value > aMax)
        return std::nullopt;
    return value;
    }

/** The options, or nothing after saying what is wrong. */
std::optional<Options> ParseOptions(int argc, char** argv)
    {
    Options options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++)
        {
        const std::string arg = argv[i];
        const bool takesValue = arg == "--style" || arg == "--font" || arg == "--size" || arg == "--over-size";
        if (takesValue && i + 1 == argc)
            {
            std::fprintf(stderr, "draw_tile: %s needs a value\n", arg.c_str());
            return std::nullopt;
            }
        if (arg == "--style")
            options.styleSheets.push_back(argv[++i]);
        else if (arg == "--font")
            options.font = argv[++i];
        else if (arg == "--size" || arg == "--over-size")
            {
            const std::string value = argv[++i];
            const bool size = arg == "--size";
            const std::optional<int> number = size ? WholeNumber(value, 1, 4096) : WholeNumber(value, 0, 2);
            if (!number)
                {
                std::fprintf(stderr, "draw_tile: %s wants %s, not \"%s\"\n", arg.c_str(),
                             size ? "a whole number of pixels from 1 to 4096" : "0, 1 or 2", value.c_str());
                return std::nullopt;
                }
            (size ? options.size : options.overSize) = *number;
            }
        else if (arg.size() > 1 && arg[0] == '-')
            {
            std::fprintf(stderr, "draw_tile: unknown option %s\n", arg.c_str());
            return std::nullopt;
            }
        else if (!HalvorineExamples::TakeVariable(arg, options.variables))
            files.push_back(arg);
        }
    if (files.size() != 3)
        {
        std::fprintf(stderr, "draw_tile: give a map, a tile and an output file, not %zu name(s)\n", files.size());
        return std::nullopt;
        }
    if (!HalvorineExamples::StyleAndPngGiven("draw_tile", options.styleSheets.size(), files[2]))
        return std::nullopt;
    options.map = files[0];
    options.tile = files[1];
    options.output = files[2];
    return options;
    }

/** Z/X/Y as three whole numbers, or nothing after saying what is wrong. */
std::optional<std::vector<int>> ZoomColumnRow(const std::string& aText)
    {
    std::vector<int> numbers;
    size_t start = 0;
    for (;;)
        {
        const size_t end = aText.find('/', start);
        const std::optional<int> number = WholeNumber(aText.substr(start, end == std::string::npos ? std::string::npos : end - start), 0, 999999999);
        if (!number || numbers.size() == 3)
            {
            std::fprintf(stderr, "draw_tile: a tile is Z/X/Y, three whole numbers, as 3/4/2, not \"%s\"\n", aText.c_str());
            return std::nullopt;
            }
        numbers.push_back(*number);
        if (end == std::string::npos)
            break;
        start = end + 1;
        }
    if (numbers.size() != 3)
        {
        std::fprintf(stderr, "draw_tile: a tile is Z/X/Y, three whole numbers, as 3/4/2, not \"%s\"\n", aText.c_str());
        return std::nullopt;
        }
    if (numbers[0] > KMaxZoom)
        {
        std::fprintf(stderr, "draw_tile: tile %s: the zoom level %d is out of range: it is 0 to %d\n", aText.c_str(), numbers[0], KMaxZoom);
        return std::nullopt;
        }
    const int last = (1 << numbers[0]) - 1;
    for (int i = 1; i < 3; i++)
        if (numbers[i] > last)
            {
            std::fprintf(stderr, "draw_tile: tile %s: the %s %d is out of range: at zoom level %d it is 0 to %d\n", aText.c_str(),
                         i == 1 ? "column (X)" : "row (Y)", numbers[i], numbers[0], last);
            return std::nullopt;
            }
    return numbers;
    }

/** Whether the text is a quadkey the pyramid holds; says what is wrong when not. */
bool IsQuadkey(const std::string& aText)
    {
    if (aText.empty() || aText.find_first_not_of("0123") != std::string::npos)
        {
        std::fprintf(stderr, "draw_tile: a tile is Z/X/Y, as 3/4/2, or a quadkey of the digits 0 to 3, as 1202, not \"%s\"\n",
                     aText.c_str());
        return false;
        }
    if (aText.size() > size_t(KMaxZoom))
        {
        std::fprintf(stderr, "draw_tile: quadkey %s: its %zu digits ask for zoom level %zu, out of range: a quadkey has 1 to %d digits\n",
                     aText.c_str(), aText.size(), aText.size(), KMaxZoom);
        return false;
        }
    return true;
    }

int Fail(const char* aWhat, Result aResult)
    {
    return HalvorineExamples::Fail("draw_tile", aWhat, aResult);
    }

} // namespace

int main(int argc, char** argv)
    {
    if (HalvorineExamples::AsksForHelp(argc, argv))
        {
        Help();
        return 0;
        }
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options)
        {
        Usage();
        return 2;
        }

    // The view's size does not matter: tiles are drawn by a view of their own.
    std::unique_ptr<Framework> framework =
        HalvorineExamples::NewFramework("draw_tile", options->map, options->font, options->styleSheets, options->variables, options->size,
                                        options->size);
    if (!framework)
        return 1;
    Result result = KErrorNone;
    framework->SetTileOverSizeZoomLevels(options->overSize);

    Bitmap tile;
    if (options->tile.find('/') != std::string::npos)
        {
        const std::optional<std::vector<int>> zxy = ZoomColumnRow(options->tile);
        if (!zxy)
            return 2;
        tile = framework->TileBitmap(result, options->size, (*zxy)[0], (*zxy)[1], (*zxy)[2], nullptr);
        }
    else if (IsQuadkey(options->tile))
        tile = framework->TileBitmap(result, options->size, String(options->tile.c_str()), nullptr);
    else
        return 2;
    if (result)
        return HalvorineExamples::FailOnFile("draw_tile", "cannot draw tile " + options->tile + " of the map " + options->map, options->map,
                                             result);

    try
        {
        // A picture that cannot be written whole leaves any file of that name as it was.
        ReplaceFile(options->output, [&](OutputStream& aStream)
            {
            if (const Result written = tile.WritePng(aStream, false))
                throw Result(written);
            });
        }
    catch (...)
        {
        return Fail(("cannot write " + options->output).c_str(), CurrentExceptionResult());
        }
    std::printf("draw_tile: tile %s of %s drawn into %s, %d x %d pixels\n", options->tile.c_str(), options->map.c_str(), options->output.c_str(),
                tile.Width(), tile.Height());
    return 0;
    }
