// Draws a map to a PNG on the GPU path: the framework's map drawn as vector tiles by the OpenGL ES
// renderer (MapRenderer), in a headless OpenGL ES 2 context on Mesa's software renderer, then read
// back from the context. The same command line as draw_map, less the notices.
//
// For example, with the world map that scripts/run-example.sh makes in build/release/world:
//   draw_map_gpu --style examples/world.xml --size 1600x1000 --centre 0,25 --scale 130000000
//                build/release/world/world.sqlite world_gpu.png

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/file.h"
#include "core/result.h"
#include "framework/framework.h"
#include "graphics/paint/bitmap.h"
#include "render/gles/map_renderer.h"
#include "render/gles/vector_tile_server.h"
#include "support/egl_context.h"

#include "example_framework.h"
#include "example_tools.h"

using namespace HalvorineCore;

namespace {

const char KProgram[] = "draw_map_gpu";

class GpuOptions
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
    /** A picture of the same view to compare with, or empty. */
    std::string compare;
    };

constexpr const char* KUsage =
    "draw_map_gpu --style FILE [--style FILE]... [--font FILE] [--size WIDTHxHEIGHT] [--centre LON,LAT]\n"
    "                    [--scale N] [--compare FILE.png] [NAME=VALUE]... MAP OUTPUT.png";

void Usage()
    {
    std::fprintf(stderr, "usage: %s\n(draw_map_gpu --help says more)\n", KUsage);
    }

void Help()
    {
    HalvorineExamples::PrintHelp(KUsage,
        "Draws the map MAP (the engine's own map file or an SQLite map) under the style sheets into the PNG\n"
        "file OUTPUT.png on the GPU path: the framework's map as vector tiles through the OpenGL ES renderer,\n"
        "in a headless OpenGL ES 2 context on Mesa's software renderer, read back from the context. It takes\n"
        "draw_map's view and refuses what draw_map refuses; it draws no legend, scale bar or copyright line.\n"
        "Exit status: 0 drawn, 1 failed, 2 wrong usage.",
        {
            { "--style FILE", "a style sheet (required); give several to apply them in order" },
            { "--font FILE", "a TrueType or OpenType font (default: the built-in font)" },
            { "--size WIDTHxHEIGHT", "the picture in pixels, 1 to 8192 each (default 1024x768)" },
            { "--centre LON,LAT", "the centre of the view in degrees, within the projection's reach (85.05" },
            { "", "degrees north and south in Web Mercator) (default: the map's centre)" },
            { "--scale N", "the scale 1 : N at the centre of the view (default: the whole map)" },
            { "--compare FILE.png", "say what share of the pixels differ from this picture of the same view and" },
            { "", "size, as draw_map draws it (default: no comparison)" },
            { "NAME=VALUE", "a style-sheet variable, used in the sheets as &NAME; (default: none)" },
            { "--help", "this text" },
        });
    }

/** The options, or nothing after saying what is wrong. */
std::optional<GpuOptions> ReadOptions(int argc, char** argv)
    {
    GpuOptions options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++)
        {
        const std::string arg = argv[i];
        const bool takesValue = arg == "--style" || arg == "--font" || arg == "--size" || arg == "--centre" || arg == "--scale" ||
                                arg == "--compare";
        if (takesValue && i + 1 == argc)
            {
            std::fprintf(stderr, "%s: %s needs a value\n", KProgram, arg.c_str());
            return std::nullopt;
            }
        if (arg == "--style")
            options.styleSheets.push_back(argv[++i]);
        else if (arg == "--font")
            options.font = argv[++i];
        else if (arg == "--size")
            {
            const auto size = HalvorineExamples::PictureSize(KProgram, argv[++i], 8192);
            if (!size)
                return std::nullopt;
            std::tie(options.width, options.height) = *size;
            }
        else if (arg == "--centre")
            {
            if (!(options.centre = HalvorineExamples::ViewCentre(KProgram, argv[++i])))
                return std::nullopt;
            }
        else if (arg == "--scale")
            {
            if (!(options.scale = HalvorineExamples::ScaleDenominator(KProgram, argv[++i])))
                return std::nullopt;
            }
        else if (arg == "--compare")
            options.compare = argv[++i];
        else if (arg.size() > 1 && arg[0] == '-')
            {
            std::fprintf(stderr, "%s: unknown option %s\n", KProgram, arg.c_str());
            return std::nullopt;
            }
        else if (!HalvorineExamples::TakeVariable(arg, options.variables))
            files.push_back(arg);
        }
    if (files.size() != 2)
        {
        std::fprintf(stderr, "%s: give a map and an output file, not %zu file name(s)\n", KProgram, files.size());
        return std::nullopt;
        }
    if (!HalvorineExamples::StyleAndPngGiven(KProgram, options.styleSheets.size(), files[1]))
        return std::nullopt;
    options.map = files[0];
    options.output = files[1];
    return options;
    }

/** Frames until the tile and label workers have nothing left to do and a last frame has taken their work. */
void DrawUntilComplete(MapRenderer& aRenderer)
    {
    CVectorTileServer& server = *aRenderer.Implementation()->Server();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (int settled = 0; settled < 3 && std::chrono::steady_clock::now() < limit;)
        {
        aRenderer.Draw();
        const auto soon = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const bool idle = server.TileTasks().WaitUntilIdle(soon) && server.LabelTasks().WaitUntilIdle(soon);
        const size_t before = server.TileCacheSize();
        aRenderer.Draw();
        settled = idle && server.TileCacheSize() == before ? settled + 1 : 0;
        // The label sets fade in over 200 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    aRenderer.Draw();
    }

/**
The picture to compare with, read before anything is drawn, so that a file that cannot serve
leaves no picture behind; nothing after saying what is wrong with it.
*/
std::optional<Bitmap> ComparedPicture(const GpuOptions& aOptions)
    {
    try
        {
        SimpleFileInputStream stream(aOptions.compare, 65536);
        Bitmap picture(stream, ImageCompleteness::KRequireWhole);
        if (picture.Width() != aOptions.width || picture.Height() != aOptions.height)
            {
            std::fprintf(stderr, "%s: cannot compare with %s: it is %d x %d pixels, not %d x %d as the picture drawn (--size %dx%d "
                                 "draws it at its size)\n", KProgram, aOptions.compare.c_str(), picture.Width(), picture.Height(),
                         aOptions.width, aOptions.height, picture.Width(), picture.Height());
            return std::nullopt;
            }
        return picture;
        }
    catch (...)
        {
        const Result result = CurrentExceptionResult();
        // The engine says no more of a file of a kind it does not read than that it does not know the format.
        if (result == KErrorUnknownDataFormat && HalvorineExamples::FileTrouble(aOptions.compare).empty())
            std::fprintf(stderr, "%s: cannot compare with %s: it is not a PNG picture (%s)\n", KProgram, aOptions.compare.c_str(),
                         HalvorineExamples::CodeText(result).c_str());
        else
            HalvorineExamples::FailOnFile(KProgram, "cannot compare with " + aOptions.compare, aOptions.compare, result);
        return std::nullopt;
        }
    }

/**
The share of pixels of the picture that differ from the other's by more than 24 in a channel
(anti-aliased edges and text differ by less).
*/
double DifferingShare(const Bitmap& aPicture, const Bitmap& aOther)
    {
    const BitmapColorFunction ours = aPicture.ColorFunction();
    const BitmapColorFunction theirs = aOther.ColorFunction();
    uint64_t differing = 0;
    for (int32_t y = 0; y < aPicture.Height(); y++)
        for (int32_t x = 0; x < aPicture.Width(); x++)
            {
            const Color a = ours(aPicture, unsigned(x), unsigned(y));
            const Color b = theirs(aOther, unsigned(x), unsigned(y));
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int((a.Value() >> shift) & 0xFF) - int((b.Value() >> shift) & 0xFF)) > 24)
                    {
                    differing++;
                    break;
                    }
            }
    return double(differing) / (double(aPicture.Width()) * double(aPicture.Height()));
    }

} // namespace

int main(int argc, char** argv)
    {
    if (HalvorineExamples::AsksForHelp(argc, argv))
        {
        Help();
        return 0;
        }
    const std::optional<GpuOptions> options = ReadOptions(argc, argv);
    if (!options)
        {
        Usage();
        return 2;
        }
    std::unique_ptr<Framework> framework = HalvorineExamples::NewFramework(KProgram, options->map, options->font, options->styleSheets,
                                                                           options->variables, options->width, options->height);
    if (!framework)
        return 1;
    framework->SetAnimateTransitions(false);
    if (const int status = HalvorineExamples::ShowView(KProgram, *framework, options->centre, options->scale))
        return status;
    std::optional<Bitmap> compared;
    if (!options->compare.empty() && !(compared = ComparedPicture(*options)))
        return 1;
    // The renderer's tile workers drop what fails and leave its place blank: a raster drawing of
    // the view first finds a map whose data is damaged, and blames it as draw_map does.
    Result result = KErrorNone;
    if (framework->MapBitmap(result); result)
        return HalvorineExamples::FailOnFile(KProgram, "cannot draw the map " + options->map, options->map, result);

    std::unique_ptr<HalvorineTest::EglContext> context;
    try
        {
        context = std::make_unique<HalvorineTest::EglContext>(options->width, options->height);
        }
    catch (const std::exception& e)
        {
        std::fprintf(stderr, "%s: no OpenGL ES context: %s (install libegl-mesa0)\n", KProgram, e.what());
        return 1;
        }
    std::unique_ptr<MapRenderer> renderer = MapRenderer::New(result, *framework, nullptr);
    if (!renderer)
        return HalvorineExamples::Fail(KProgram, "cannot start the GPU renderer", result);
    const auto start = std::chrono::steady_clock::now();
    DrawUntilComplete(*renderer);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // GL's rows run from the bottom; ReadPixels turns them. A 32-bit bitmap holds alpha, blue,
    // green and red, premultiplied: the frame is opaque, so premultiplied is as it is.
    const std::vector<uint8_t> pixels = context->ReadPixels();
    Bitmap picture(K32BitColorBitmap, options->width, options->height, 0, nullptr);
    for (int y = 0; y < options->height; y++)
        for (int x = 0; x < options->width; x++)
            {
            const uint8_t* from = pixels.data() + (size_t(y) * size_t(options->width) + size_t(x)) * 4;
            uint8_t* to = picture.Data() + size_t(y) * size_t(picture.RowBytes()) + size_t(x) * 4;
            to[0] = from[3];
            to[1] = from[2];
            to[2] = from[1];
            to[3] = from[0];
            }
    renderer.reset();
    try
        {
        ReplaceFile(options->output, [&](OutputStream& aStream)
            {
            if (const Result written = picture.WritePng(aStream, false))
                throw Result(written);
            });
        }
    catch (...)
        {
        return HalvorineExamples::FailOnOutput(KProgram, "cannot write " + options->output, options->output, CurrentExceptionResult());
        }
    std::printf("%s: %s drawn on %s into %s, %d x %d pixels, in %.2f s\n", KProgram, options->map.c_str(), context->Renderer().c_str(),
                options->output.c_str(), options->width, options->height, seconds);
    if (compared)
        std::printf("%s: %.2f%% of the pixels differ from %s\n", KProgram, DifferingShare(picture, *compared) * 100,
                    options->compare.c_str());
    return 0;
    }
