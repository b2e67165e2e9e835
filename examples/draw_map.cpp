// Draws a map to a PNG through the framework: a map file (the engine's own, or an SQLite map),
// one or more style sheets and a font in; the size, the view and the output file on the command
// line.
//
// Usage: draw_map [options] MAP OUTPUT.png
//   --style FILE        a style sheet; give several to apply them in order (none: an empty one)
//   --font FILE         a TrueType or OpenType font (default: the built-in font)
//   --size WIDTHxHEIGHT the picture in pixels (default 1024x768)
//   --centre LON,LAT    the centre of the view in degrees
//   --scale N           the scale 1 : N
//   --fit               show the whole map (the view when neither --centre nor --scale is given)
//
// For example, with the world map that scripts/run-example.sh makes in build/release/world:
//   draw_map --style examples/world.xml --size 1600x1000 --centre 0,25 --scale 140000000
//            build/release/world/world.sqlite world.png

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/string.h"
#include "framework/framework.h"
#include "geometry/projection.h"
#include "mapdata/database/map_database.h"

using namespace HalvorineCore;

namespace {

class Options
    {
    public:
    std::string map;
    std::string output;
    std::vector<std::string> styleSheets;
    std::string font;
    int width = 1024;
    int height = 768;
    std::optional<Point2<double>> centre;
    std::optional<double> scale;
    bool fit = false;
    };

void Usage()
    {
    std::fprintf(stderr,
                 "usage: draw_map [--style FILE]... [--font FILE] [--size WIDTHxHEIGHT]\n"
                 "                [--centre LON,LAT] [--scale N] [--fit] MAP OUTPUT.png\n");
    }

/** The whole text as a finite number, or nothing. */
std::optional<double> Number(const std::string& aText)
    {
    if (aText.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(aText.c_str(), &end);
    if (*end || errno || !std::isfinite(value))
        return std::nullopt;
    return value;
    }

/** Two numbers with a separator between them, as "1024x768" or "0,25". */
bool NumberPair(const std::string& aText, char aSeparator, double& aFirst, double& aSecond)
    {
    const size_t at = aText.find(aSeparator);
    if (at == std::string::npos)
        return false;
    const std::optional<double> first = Number(aText.substr(0, at));
    const std::optional<double> second = Number(aText.substr(at + 1));
    if (!first || !second)
        return false;
    aFirst = *first;
    aSecond = *second;
    return true;
    }

/** The options, or nothing after saying what is wrong. */
std::optional<Options> ParseOptions(int argc, char** argv)
    {
    Options options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++)
        {
        const std::string arg = argv[i];
        const bool takesValue = arg == "--style" || arg == "--font" || arg == "--size" || arg == "--centre" || arg == "--scale";
        if (takesValue && i + 1 == argc)
            {
            std::fprintf(stderr, "draw_map: %s needs a value\n", arg.c_str());
            return std::nullopt;
            }
        if (arg == "--style")
            options.styleSheets.push_back(argv[++i]);
        else if (arg == "--font")
            options.font = argv[++i];
        else if (arg == "--size")
            {
            double width = 0;
            double height = 0;
            const std::string value = argv[++i];
            if (!NumberPair(value, 'x', width, height) || width < 1 || height < 1 || width > 16384 || height > 16384 ||
                width != int(width) || height != int(height))
                {
                std::fprintf(stderr, "draw_map: --size wants two whole numbers of pixels from 1 to 16384, as 1024x768, not \"%s\"\n",
                             value.c_str());
                return std::nullopt;
                }
            options.width = int(width);
            options.height = int(height);
            }
        else if (arg == "--centre")
            {
            Point2<double> centre;
            const std::string value = argv[++i];
            if (!NumberPair(value, ',', centre.x, centre.y) || centre.x < -180 || centre.x > 180 || centre.y < -90 || centre.y > 90)
                {
                std::fprintf(stderr, "draw_map: --centre wants a longitude and a latitude in degrees, as 0,25, not \"%s\"\n",
                             value.c_str());
                return std::nullopt;
                }
            options.centre = centre;
            }
        else if (arg == "--scale")
            {
            const std::string value = argv[++i];
            options.scale = Number(value);
            if (!options.scale || *options.scale <= 0)
                {
                std::fprintf(stderr, "draw_map: --scale wants the N of 1 : N, a number above 0, not \"%s\"\n", value.c_str());
                return std::nullopt;
                }
            }
        else if (arg == "--fit")
            options.fit = true;
        else if (arg.size() > 1 && arg[0] == '-')
            {
            std::fprintf(stderr, "draw_map: unknown option %s\n", arg.c_str());
            return std::nullopt;
            }
        else
            files.push_back(arg);
        }
    if (files.size() != 2)
        return std::nullopt;
    if (options.fit && (options.centre || options.scale))
        {
        std::fprintf(stderr, "draw_map: --fit shows the whole map: give it without --centre and --scale\n");
        return std::nullopt;
        }
    options.map = files[0];
    options.output = files[1];
    return options;
    }

/** Says what failed and how; for a style sheet the code carries the place of the fault. */
int Fail(const char* aWhat, Result aResult)
    {
    std::fprintf(stderr, "draw_map: %s: %s (%u)\n", aWhat, ResultString(aResult).c_str(), uint32_t(aResult));
    return 1;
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

    Framework::Param param;
    param.mapFileName = String(options->map.c_str());
    param.fontFileName = String(options->font.c_str());
    param.viewWidth = options->width;
    param.viewHeight = options->height;
    Result result = 0;
    std::unique_ptr<Framework> framework = Framework::New(result, param);
    if (!framework)
        return Fail(options->map.c_str(), result);
    // Given one by one, so that a sheet that does not compile is named.
    for (size_t i = 0; i < options->styleSheets.size(); i++)
        {
        const String name(options->styleSheets[i].c_str());
        if ((result = i ? framework->AppendStyleSheet(name) : framework->SetStyleSheet(name, 0)))
            return Fail(options->styleSheets[i].c_str(), result);
        }

    if (options->centre || options->scale)
        {
        if (options->centre && (result = framework->SetViewCenter(options->centre->x, options->centre->y, CoordType::KDegrees)))
            return Fail("cannot centre the view there", result);
        if (options->scale && (result = framework->SetScaleDenominator(*options->scale)))
            return Fail("cannot show the map at that scale", result);
        }
    else if ((result = framework->SetViewToWholeMap()))
        return Fail("cannot show the whole map", result);

    if ((result = framework->WriteMapImage(String(options->output.c_str()), FileType::KPngFile)))
        return Fail(options->output.c_str(), result);

    const Point2<double> centre =
        framework->ConvertPoint(result, Point2<double>(options->width / 2.0, options->height / 2.0), CoordType::KDisplay, CoordType::KDegrees);
    std::printf("draw_map: %s drawn into %s, %d x %d pixels at 1 : %.0f, centred on %.2f, %.2f\n", options->map.c_str(),
                options->output.c_str(), options->width, options->height, framework->ScaleDenominator(), centre.x, centre.y);
    return 0;
    }
