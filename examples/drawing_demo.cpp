// Draws fills, strokes, dashes, gradients, a pattern and hatching through the 32-bit colour
// graphics context and writes the picture as a PNG: drawing_demo [OUTPUT.png] (--help says more).

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>

#include "core/file.h"
#include "geometry/path.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"

#include "example_tools.h"

using namespace HalvorineCore;

namespace {

/** Paths are in 64ths of a pixel. */
OutlinePoint At(double x, double y)
    {
    return OutlinePoint(Round(x * 64), Round(y * 64));
    }

Contour Polyline(std::initializer_list<Point2<double>> pixels, bool closed)
    {
    Contour c(closed);
    for (const Point2<double>& p: pixels)
        c.AppendPointEvenIfSame(At(p.x, p.y));
    return c;
    }

Contour Star(double cx, double cy, double outer, double inner, int spikes)
    {
    Contour c(true);
    for (int i = 0; i < 2 * spikes; i++)
        {
        const double angle = i * std::numbers::pi / spikes - std::numbers::pi / 2;
        const double r = i % 2 ? inner : outer;
        c.AppendPointEvenIfSame(At(cx + r * std::cos(angle), cy + r * std::sin(angle)));
        }
    return c;
    }

Contour Circle(double cx, double cy, double r)
    {
    Contour c;
    c.MakeCircle(cx * 64, cy * 64, r * 64);
    return c;
    }

CircularPen Pen(double width, int cap, int join, std::shared_ptr<const DashArray> dashes = nullptr)
    {
    CircularPen pen;
    pen.width = width;
    pen.lineCap = cap;
    pen.lineJoin = join;
    pen.miterLimit = 4;
    pen.dashArray = std::move(dashes);
    return pen;
    }

/** A 16 × 16 checkerboard of two premultiplied colours. */
std::shared_ptr<Bitmap> Checkerboard(Color a, Color b)
    {
    auto bitmap = std::make_shared<Bitmap>(K32BitColorBitmap, 16, 16, 64, nullptr);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            Write32BitPixel(bitmap->Data() + y * 64 + x * 4, (x < 8) == (y < 8) ? a : b);
    return bitmap;
    }

} // namespace

int main(int argc, char** argv)
    {
    if (HalvorineExamples::AnswerHelp(argc, argv, "drawing_demo [OUTPUT.png]",
                                      "Draws fills, strokes with their caps and joins, dashes, gradients, a pattern and hatching through\n"
                                      "the 32-bit colour graphics context into a 640 x 480 PNG file.\n"
                                      "Exit status: 0 drawn, 1 failed, 2 wrong usage.",
                                      { { "OUTPUT.png", "the picture, a PNG file (default drawing_demo.png)" },
                                        { "--help", "this text" } }))
        return 0;
    if (argc > 2 || (argc == 2 && argv[1][0] == '-' && argv[1][1]))
        {
        if (argc > 2)
            std::fprintf(stderr, "drawing_demo: give one output file at most, not %d\n", argc - 1);
        else
            std::fprintf(stderr, "drawing_demo: unknown option %s\n", argv[1]);
        std::fprintf(stderr, "usage: drawing_demo [OUTPUT.png]\n(drawing_demo --help says more)\n");
        return 2;
        }
    const std::string fileName = argc > 1 ? argv[1] : "drawing_demo.png";
    if (!HalvorineExamples::NamesPng(fileName))
        {
        std::fprintf(stderr, "drawing_demo: the picture is written as PNG only: name the output file .png, not \"%s\"\n", fileName.c_str());
        return 2;
        }
    try
        {
        auto engine = std::make_shared<CEngine>();
        C32BitColorBitmapGraphicsContext gc(engine, 640, 480);
        // Colours are words 0xAABBGGRR, red in the low byte, and straight: the context premultiplies.
        gc.SetColor(Color(0xFFECF1F4));
        gc.DrawRect(Rect(0, 0, 640, 480));

        // Fills: an opaque star, and translucent discs overlapping (premultiplied source-over).
        gc.SetColor(Color(0xFFD86B2F));
        gc.DrawShape(Star(80, 80, 60, 26, 7));
        for (const auto& [x, y, colour]: { std::tuple(190.0, 60.0, 0xA00000FFu), std::tuple(230.0, 60.0, 0xA000C000u),
                                           std::tuple(210.0, 95.0, 0xA0FF0000u) })
            {
            gc.SetColor(Color(colour));
            gc.DrawShape(Circle(x, y, 38));
            }

        // Strokes: the three caps on one line each, then round and miter joins on a zigzag.
        gc.SetColor(Color(0xFF202020));
        for (int cap = 0; cap < 3; cap++)
            {
            gc.SetPen(Pen(12, cap, 0));
            const double y = 30 + 35 * cap;
            gc.DrawStroke(Polyline({ { 300, y }, { 420, y } }, false));
            }
        gc.SetColor(Color(0xFF1E8C4E));
        gc.SetPen(Pen(10, 1, 0));
        gc.DrawStroke(Polyline({ { 450, 120 }, { 480, 30 }, { 510, 120 }, { 540, 30 }, { 570, 120 }, { 600, 40 } }, false));
        gc.SetColor(Color(0xFF8C1E6E));
        gc.SetPen(Pen(10, 0, 2));
        gc.DrawStroke(Polyline({ { 30, 250 }, { 70, 170 }, { 110, 250 }, { 150, 170 }, { 190, 250 } }, false));
        // A thin hairline square, closed.
        gc.SetColor(Color(0xFF000000));
        gc.SetPen(Pen(1, 0, 2));
        gc.DrawStroke(Polyline({ { 220.5, 170.5 }, { 280.5, 170.5 }, { 280.5, 240.5 }, { 220.5, 240.5 } }, true));

        // Dashes, from number lists as style sheets give them.
        const char16_t* const patterns[] = { u"12 6", u"2,4", u"16 4 2 4" };
        for (int i = 0; i < 3; i++)
            {
            gc.SetColor(Color(0xFFA05030));
            gc.SetPen(Pen(4, i == 1 ? 1 : 0, 0, std::make_shared<DashArray>(Text(patterns[i]))));
            const double y = 180 + 25 * i;
            gc.DrawStroke(Polyline({ { 310, y }, { 440, y }, { 470, y + 20 } }, false));
            }
        gc.SetColor(Color(0xFF2040B0));
        gc.SetPen(Pen(3, 1, 0, std::make_shared<DashArray>(Text(u"9 5"))));
        gc.DrawStroke(Circle(560, 210, 45));

        // Gradients: linear, reflected; radial; and a ramp of three stops.
        auto linear = std::make_shared<CLinearGradient>(Point(30, 300), Point(130, 300), Color(0xFFFF5000), Color(0xFF00D0FF));
        linear->spread = SpreadMethod::KReflect;
        gc.SetPaintServer(linear);
        gc.DrawRect(Rect(30, 290, 230, 370));
        gc.SetPaintServer(std::make_shared<CRadialGradient>(Point(310, 330), 50, Color(0xFFFFFFFF), Color(0x0000A000)));
        gc.DrawShape(Circle(310, 330, 50));
        auto ramp = std::make_shared<CLinearGradient>(Point(380, 0), Point(610, 0));
        const TGradientStop stops[] = { { 0, Color(0xFFC01010) }, { 0.5, Color(0xFFF0D020) }, { 1, Color(0x0020D0F0) } };
        ramp->SetStops(stops, 3);
        gc.SetPaintServer(ramp);
        gc.DrawShape(Star(495, 330, 48, 20, 12));

        // A repeated bitmap and hatching, each filling a shape, the hatching under a stroke of its own.
        gc.SetPaintServer(std::make_shared<Pattern>(Checkerboard(Color(0xFF505050), Color(0xFFD8D8D8)), 0, 0));
        gc.DrawShape(Circle(90, 420, 45));
        gc.SetPaintServer(std::make_shared<CHachure>(Color(0xFF8000A0), 2, 8, std::numbers::pi / 4));
        const Contour field = Polyline({ { 170, 380 }, { 300, 385 }, { 280, 465 }, { 180, 455 } }, true);
        gc.SetPen(Pen(2, 1, 0));
        gc.DrawShapeAndStroke(field, Paint { Color(0xFF8000A0), nullptr }, nullptr);
        // Translucent paint over a server: the hatching, half strength, over a gradient.
        gc.SetPaintServer(std::make_shared<CLinearGradient>(Point(340, 380), Point(600, 470), Color(0xFFFFC0C0), Color(0xFFC0C0FF)));
        gc.DrawRect(Rect(340, 380, 600, 465));
        gc.SetPaintServer(std::make_shared<CHachure>(Color(0xFF000000), 1.5, 6, -std::numbers::pi / 6));
        gc.SetAlpha(128);
        gc.DrawRect(Rect(340, 380, 600, 465));

        // A picture that cannot be written whole leaves any file of that name as it was.
        ReplaceFile(fileName, [&](OutputStream& aStream)
            {
            if (const Result written = gc.Bitmap()->WritePng(aStream, false))
                throw Result(written);
            });
        std::printf("drawing_demo: wrote %s (640 x 480): fills, caps and joins, dashes, gradients, a pattern and hatching\n",
                    fileName.c_str());
        return 0;
        }
    catch (...)
        {
        std::fprintf(stderr, "drawing_demo: cannot draw or write %s: %s\n", fileName.c_str(),
                     HalvorineExamples::CodeText(CurrentExceptionResult()).c_str());
        return 1;
        }
    }
