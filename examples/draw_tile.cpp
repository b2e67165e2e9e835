// Draws one raster tile of a map to a PNG through the framework: the map (the engine's own map
// file or an SQLite map), style sheets and a font in, the tile by zoom level, column and row or by
// quadkey, and the output file on the command line. The tile pyramid is the one of the map's
// projection: Web Mercator for the world map of the examples.
//
// Usage: draw_tile [options] MAP TILE OUTPUT.png
//   TILE                Z/X/Y, as 3/4/2, or a quadkey of the digits 0 to 3, as 0312
//   --style FILE        a style sheet; give several to apply them in order (none: an empty one)
//   --font FILE         a TrueType or OpenType font (default: the built-in font)
//   --size N            the tile's width and height in pixels (default 256)
//   --over-size N       draw tiles 2^N times as large, N zoom levels up, and cut this one out
//                       of that, as tile servers do to keep labels whole across tiles (0, 1 or 2;
//                       default 1)
//
// For example, with the world map that scripts/run-example.sh makes in build/release/world,
// western Europe and north-west Africa:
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

using namespace HalvorineCore;

namespace {

class Options
    {
    public:
    std::string map;
    std::string tile;
    std::string output;
    std::vector<std::string> styleSheets;
    std::string font;
    int size = 256;
    int overSize = 1;
    };

void Usage()
    {
    std::fprintf(stderr, "usage: draw_tile [--style FILE]... [--font FILE] [--size N] [--over-size 0|1|2] MAP Z/X/Y|QUADKEY OUTPUT.png\n");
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
        else
            files.push_back(arg);
        }
    if (files.size() != 3)
        return std::nullopt;
    options.map = files[0];
    options.tile = files[1];
    options.output = files[2];
    return options;
    }

/** Z/X/Y as three whole numbers, or nothing; the framework checks that the tile is in the pyramid. */
std::optional<std::vector<int>> ZoomColumnRow(const std::string& aText)
    {
    std::vector<int> numbers;
    size_t start = 0;
    for (;;)
        {
        const size_t end = aText.find('/', start);
        const std::optional<int> number = WholeNumber(aText.substr(start, end == std::string::npos ? std::string::npos : end - start), 0, INT32_MAX);
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
        if (end == std::string::npos)
            break;
        start = end + 1;
        }
    if (numbers.size() != 3)
        return std::nullopt;
    return numbers;
    }

int Fail(const char* aWhat, Result aResult)
    {
    return HalvorineExamples::Fail("draw_tile", aWhat, aResult);
    }

} // namespace

int main(int argc, char** argv)
    {
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options)
        {
        Usage();
        return 2;
        }

    // The view's size does not matter: tiles are drawn by a view of their own.
    std::unique_ptr<Framework> framework =
        HalvorineExamples::NewFramework("draw_tile", options->map, options->font, options->styleSheets, options->size, options->size);
    if (!framework)
        return 1;
    Result result = KErrorNone;
    framework->SetTileOverSizeZoomLevels(options->overSize);

    Bitmap tile;
    if (options->tile.find('/') != std::string::npos)
        {
        const std::optional<std::vector<int>> zxy = ZoomColumnRow(options->tile);
        if (!zxy)
            {
            std::fprintf(stderr, "draw_tile: a tile is Z/X/Y, three whole numbers, as 3/4/2, not \"%s\"\n", options->tile.c_str());
            return 2;
            }
        tile = framework->TileBitmap(result, options->size, (*zxy)[0], (*zxy)[1], (*zxy)[2], nullptr);
        }
    else
        tile = framework->TileBitmap(result, options->size, String(options->tile.c_str()), nullptr);
    if (result)
        return Fail(("tile " + options->tile).c_str(), result);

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
        return Fail(options->output.c_str(), CurrentExceptionResult());
        }
    std::printf("draw_tile: tile %s of %s drawn into %s, %d x %d pixels\n", options->tile.c_str(), options->map.c_str(), options->output.c_str(),
                tile.Width(), tile.Height());
    return 0;
    }
