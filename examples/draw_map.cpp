// Draws a map to a PNG through the framework: a map file (the engine's own, or an SQLite map),
// one or more style sheets and a font in; the size, the view, the notices over the map and the
// output file on the command line. `draw_map --help` lists the options.
//
// For example, with the world map that scripts/run-example.sh makes in build/release/world:
//   draw_map --style examples/world.xml --size 1600x1000 --centre 0,25 --scale 130000000
//            --copyright --scale-bar build/release/world/world.sqlite world.png

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/result.h"
#include "core/string.h"
#include "framework/framework.h"
#include "framework/legend.h"
#include "geometry/projection.h"
#include "graphics/text/text_box.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "render/notice.h"
#include "style/layer_style.h"
#include "style/map_style.h"

#include "example_framework.h"
#include "example_tools.h"

using namespace HalvorineCore;

namespace {

/** One row of a legend: a sample object and its name. */
class LegendSample
    {
    public:
    MapObjectType type = MapObjectType::KPoint;
    std::string layer;
    std::string name;
    };

class Options
    {
    public:
    std::string map;
    std::string output;
    std::vector<std::string> styleSheets;
    HalvorineExamples::Variables variables;
    std::string font;
    int width = 1024;
    int height = 768;
    std::optional<Point2<double>> centre;
    std::optional<double> scale;
    bool fit = false;
    bool copyright = false;
    bool scaleBar = false;
    bool legend = false;
    std::vector<LegendSample> legendSamples;
    };

constexpr const char* KUsage =
    "draw_map --style FILE [--style FILE]... [--font FILE] [--size WIDTHxHEIGHT]\n"
    "                [--centre LON,LAT] [--scale N] [--fit] [--copyright] [--scale-bar]\n"
    "                [--legend] [--legend-sample KIND,LAYER,NAME]... [NAME=VALUE]... MAP OUTPUT.png";

void Usage()
    {
    std::fprintf(stderr, "usage: %s\n(draw_map --help says more)\n", KUsage);
    }

void Help()
    {
    HalvorineExamples::PrintHelp(KUsage,
        "Draws the map MAP (the engine's own map file or an SQLite map) under the style sheets into the PNG\n"
        "file OUTPUT.png, through the framework, and prints the scale at the centre of the picture, the one\n"
        "the legend shows. In Web Mercator the scale changes with the latitude: a scale bar measures the\n"
        "ground where it is drawn, so two bars at different latitudes differ in length.\n"
        "Exit status: 0 drawn, 1 failed, 2 wrong usage.",
        {
            { "--style FILE", "a style sheet (required); give several to apply them in order" },
            { "--font FILE", "a TrueType or OpenType font (default: the built-in font)" },
            { "--size WIDTHxHEIGHT", "the picture in pixels (default 1024x768)" },
            { "--centre LON,LAT", "the centre of the view in degrees, within the projection's reach (85.05" },
            { "", "degrees north and south in Web Mercator) (default: the map's centre)" },
            { "--scale N", "the scale 1 : N at the centre of the view, as the legend shows it (default:" },
            { "", "the whole map)" },
            { "--fit", "show the whole map (the view when neither --centre nor --scale is given)" },
            { "--copyright", "the map's copyright line, in a box of its own in the bottom right-hand corner," },
            { "", "or as the last line of the legend when there is one (default: none)" },
            { "--scale-bar", "a scale bar in the bottom left-hand corner (default: none)" },
            { "--legend", "the standard legend in the top left-hand corner: the map's name and scale, the" },
            { "", "standard samples (roads, paths, land use, stations) the style draws, and a scale bar" },
            { "--legend-sample K,LAYER,NAME", "a legend of the map's name and scale with this sample in place of the" },
            { "", "standard ones: an object of kind K (point, line or polygon) in the style's layer" },
            { "", "LAYER, drawn as the style draws it, named NAME; give several for several rows" },
            { "NAME=VALUE", "a style-sheet variable, used in the sheets as &NAME; (default: none)" },
            { "--help", "this text" },
        });
    }

/** "KIND,LAYER,NAME"; the name is the rest of the text, commas and all. */
std::optional<LegendSample> ParseLegendSample(const std::string& aText)
    {
    const size_t first = aText.find(',');
    const size_t second = first == std::string::npos ? first : aText.find(',', first + 1);
    if (second == std::string::npos)
        return std::nullopt;
    LegendSample sample;
    const std::string kind = aText.substr(0, first);
    if (kind == "point")
        sample.type = MapObjectType::KPoint;
    else if (kind == "line")
        sample.type = MapObjectType::KLine;
    else if (kind == "polygon")
        sample.type = MapObjectType::KPolygon;
    else
        return std::nullopt;
    sample.layer = aText.substr(first + 1, second - first - 1);
    sample.name = aText.substr(second + 1);
    if (sample.layer.empty())
        return std::nullopt;
    return sample;
    }

/** The options, or nothing after saying what is wrong. */
std::optional<Options> ParseOptions(int argc, char** argv)
    {
    Options options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++)
        {
        const std::string arg = argv[i];
        const bool takesValue = arg == "--style" || arg == "--font" || arg == "--size" || arg == "--centre" || arg == "--scale" ||
                                arg == "--legend-sample";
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
            const auto size = HalvorineExamples::PictureSize("draw_map", argv[++i], 16384);
            if (!size)
                return std::nullopt;
            std::tie(options.width, options.height) = *size;
            }
        else if (arg == "--centre")
            {
            if (!(options.centre = HalvorineExamples::ViewCentre("draw_map", argv[++i])))
                return std::nullopt;
            }
        else if (arg == "--scale")
            {
            if (!(options.scale = HalvorineExamples::ScaleDenominator("draw_map", argv[++i])))
                return std::nullopt;
            }
        else if (arg == "--fit")
            options.fit = true;
        else if (arg == "--copyright")
            options.copyright = true;
        else if (arg == "--scale-bar")
            options.scaleBar = true;
        else if (arg == "--legend")
            options.legend = true;
        else if (arg == "--legend-sample")
            {
            const std::string value = argv[++i];
            const std::optional<LegendSample> sample = ParseLegendSample(value);
            if (!sample)
                {
                std::fprintf(stderr, "draw_map: --legend-sample wants a kind (point, line or polygon), a layer and a name, as "
                                     "polygon,country,Country, not \"%s\"\n", value.c_str());
                return std::nullopt;
                }
            options.legendSamples.push_back(*sample);
            }
        else if (arg.size() > 1 && arg[0] == '-')
            {
            std::fprintf(stderr, "draw_map: unknown option %s\n", arg.c_str());
            return std::nullopt;
            }
        else if (!HalvorineExamples::TakeVariable(arg, options.variables))
            files.push_back(arg);
        }
    if (files.size() != 2)
        {
        std::fprintf(stderr, "draw_map: give a map and an output file, not %zu file name(s)\n", files.size());
        return std::nullopt;
        }
    if (!HalvorineExamples::StyleAndPngGiven("draw_map", options.styleSheets.size(), files[1]))
        return std::nullopt;
    if (options.fit && (options.centre || options.scale))
        {
        std::fprintf(stderr, "draw_map: --fit shows the whole map: give it without --centre and --scale\n");
        return std::nullopt;
        }
    if (options.legend && !options.legendSamples.empty())
        {
        std::fprintf(stderr, "draw_map: --legend shows the standard samples, --legend-sample samples of your own: give one of them\n");
        return std::nullopt;
        }
    options.map = files[0];
    options.output = files[1];
    return options;
    }

/** Says what failed and how; for a style sheet the code carries the place of the fault. */
int Fail(const char* aWhat, Result aResult)
    {
    return HalvorineExamples::Fail("draw_map", aWhat, aResult);
    }

/**
The legend of the options, if they ask for one (the standard legend, or the map's name and scale
over their own samples), and the copyright line. The engine's copyright notice is grey text
without a background, which neither a pale land nor a blue sea shows well, so the line goes in a
legend's box: as the last line of the legend asked for, or in a box of its own in the bottom
right-hand corner.
*/
Result SetLegendAndCopyright(Framework& aFramework, const Options& aOptions)
    {
    Result result = KErrorNone;
    const String copyright = aOptions.copyright ? aFramework.Copyright() : String();
    if (!aOptions.legend && aOptions.legendSamples.empty())
        {
        if (!copyright.Length())
            return KErrorNone;
        std::unique_ptr<Legend> box = Legend::New(result, aFramework, 0);
        if (!box)
            return result;
        box->SetFontSize(6, "pt");
        box->SetMarginWidth(1.5, "pt");
        box->SetBorder(Color(0), 0, 2, "pt");
        box->SetBackgroundColor(Color(0xE6FFFFFF));
        box->SetTextColor(Color(0xFF404040));
        box->AddTextLine(copyright);
        // Wide enough for the line at 6 points, whose letters are about half as wide as high.
        const double width = (copyright.Length() * 3.4 + 8) * 0.3528;
        return aFramework.SetLegend(NoticePosition(NoticeAnchor::BottomRight, width, "mm", 1, "mm", 1, "mm"), std::move(box));
        }
    std::unique_ptr<Legend> legend =
        Legend::New(result, aFramework, aOptions.legend ? Legend::KTitle | Legend::KScaleText | Legend::KSamples | Legend::KScaleBar
                                                        : Legend::KTitle | Legend::KScaleText);
    if (!legend)
        return result;
    if (!aOptions.legendSamples.empty())
        {
        // As in the standard legend: the names right-aligned against their samples, and the
        // rows tall enough for a polygon to show as a patch of land with its border all round.
        legend->SetAlignment(Align::KRight);
        legend->SetMinLineHeight(5, "mm");
        legend->SetPolygonRotation(15);
        for (const LegendSample& sample: aOptions.legendSamples)
            legend->AddMapObjectLine(sample.type, String(sample.layer.c_str()), FeatureInfo(), String(), String(sample.name.c_str()));
        }
    if (copyright.Length())
        {
        legend->SetFontSize(6, "pt");
        legend->SetMinLineHeight(0, "mm");
        legend->SetAlignment(Align::KCenter);
        legend->AddTextLine(copyright);
        }
    return aFramework.SetLegend(NoticePosition(NoticeAnchor::TopLeft, 45, "mm", 3, "mm", 3, "mm"), std::move(legend));
    }

/** The layers of the legend's samples that the style does not draw, named in a message; empty when it draws them all. */
std::string LayersNotInStyle(Framework& aFramework, const Options& aOptions)
    {
    std::shared_ptr<CMapStyle> style;
    try
        {
        style = aFramework.CreateStyleSheet(0);
        }
    catch (...)
        {
        return std::string();
        }
    std::string missing;
    for (const LegendSample& sample: aOptions.legendSamples)
        {
        bool found = false;
        for (const std::shared_ptr<CLayerStyle>& layer: style->layers)
            found = found || layer->name.CreateUtf8String() == sample.layer;
        if (!found && missing.find("\"" + sample.layer + "\"") == std::string::npos)
            missing += (missing.empty() ? "\"" : ", \"") + sample.layer + "\"";
        }
    return missing;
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

    std::unique_ptr<Framework> framework =
        HalvorineExamples::NewFramework("draw_map", options->map, options->font, options->styleSheets, options->variables, options->width,
                                        options->height);
    if (!framework)
        return 1;
    Result result = KErrorNone;

    if (const std::string missing = LayersNotInStyle(*framework, *options); !missing.empty())
        {
        std::fprintf(stderr, "draw_map: --legend-sample: the style sheets have no layer %s, so its sample would not be drawn\n",
                     missing.c_str());
        return 2;
        }

    if (const int status = HalvorineExamples::ShowView("draw_map", *framework, options->centre, options->scale))
        return status;

    // The notices are laid over the map as it is drawn.
    if (options->scaleBar && (result = framework->SetScaleBar(NoticePosition(NoticeAnchor::BottomLeft, 40, "mm", 3, "mm", 3, "mm"), nullptr)))
        return Fail("cannot show a scale bar", result);
    if ((result = SetLegendAndCopyright(*framework, *options)))
        return Fail("cannot show the legend or the copyright line", result);
    framework->DrawNoticesAutomatically(true);

    // Drawn first, so that a map whose data turns out damaged is blamed, not the output.
    if (framework->MapBitmap(result); result)
        return HalvorineExamples::FailOnFile("draw_map", "cannot draw the map " + options->map, options->map, result);
    if ((result = framework->WriteMapImage(String(options->output.c_str()), FileType::KPngFile)))
        return Fail(("cannot write " + options->output).c_str(), result);

    const Point2<double> centre =
        framework->ConvertPoint(result, Point2<double>(options->width / 2.0, options->height / 2.0), CoordType::KDisplay, CoordType::KDegrees);
    std::printf("draw_map: %s drawn into %s, %d x %d pixels at 1 : %.0f at the centre, %.2f, %.2f\n", options->map.c_str(),
                options->output.c_str(), options->width, options->height, framework->ScaleDenominatorInView(), centre.x, centre.y);
    return 0;
    }
