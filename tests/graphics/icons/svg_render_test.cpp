// SVG drawn by the reader against rsvg-convert (librsvg), an independent renderer, pixel by pixel:
// small documents of our own for gradients, opacity groups, transforms, nested documents, shapes
// and strokes, and the real icons of the Adwaita icon theme.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/stream.h"
#include "graphics/icons/svg_test_support.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "graphics/text/font_support.h"
#include "support/run_tool.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Every drawing in this file, ours and the reference, is made at 64 × 64. The own documents are 32
// units square, so each unit covers two pixels.
constexpr int KSize = 64;

// Reads the whole file in binary mode, so line endings reach the SVG reader as stored. A file that
// cannot be opened yields an empty string, which the reader then handles.
std::string ReadText(const std::string& path)
    {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
    }

/** rsvg-convert's drawing of a document at size × size, premultiplied; null when it failed. */
std::unique_ptr<Bitmap> Reference(const std::string& document, int size)
    {
    // Both temporary files must exist before the command runs. The output starts empty and is
    // overwritten by the converted PNG.
    const TemporaryFile input(document);
    const TemporaryFile output("");
    if (!input.Ok() || !output.Ok())
        return nullptr;
    int status = 0;
    // rsvg-convert is asked for exactly size × size pixels, so its bitmap lines up pixel for pixel
    // with ours, which is read at the same size.
    RunCommand("rsvg-convert -w " + std::to_string(size) + " -h " + std::to_string(size) + " -f png -o " + output.Path() +
               " " + input.Path(), &status);
    // A nonzero exit status means rsvg-convert failed or is not installed. The caller's assertion
    // then names the document.
    if (status != 0)
        return nullptr;
    // The stream's buffer size does not bound the PNG's size. The bitmap is decoded from the whole
    // file while the temporary files are still in scope.
    SimpleFileInputStream stream(output.Path(), 65536);
    return std::make_unique<Bitmap>(stream);
    }

// Summary of how far two drawings of the same size differ. The tests bound it with their own
// tolerances.
struct Comparison
    {
    int largest = 0;            // the largest difference of a channel
    int over = 0;               // pixels with a channel differing by more than the tolerance
    double mean = 0;            // the mean difference over all channels
    };

// Compares each of the four 8-bit channels of each pixel. `theirs` must be at least as large as
// `ours`, because only ours' width and height are walked.
Comparison Compare(const BitmapView& ours, const BitmapView& theirs, int tolerance)
    {
    Comparison c;
    double sum = 0;
    for (int y = 0; y < ours.Height(); y++)
        for (int x = 0; x < ours.Width(); x++)
            {
            const uint32_t a = PixelAt(ours, x, y).Value();
            const uint32_t b = PixelAt(theirs, x, y).Value();
            int worst = 0;
            // The shifts 0, 8, 16 and 24 take each byte of the packed value. Example: 0xFF0000FF
            // against 0xFE0000F0 differ by 15 and 1, so worst is 15 and the sum grows by 16.
            for (int shift = 0; shift < 32; shift += 8)
                {
                const int d = std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
                worst = std::max(worst, d);
                sum += d;
                }
            c.largest = std::max(c.largest, worst);
            // A pixel counts once towards `over`, however many of its channels exceed the
            // tolerance.
            c.over += worst > tolerance;
            }
    // Every channel of every pixel is averaged, so a few badly differing pixels barely move the
    // mean. The mean bounds overall drift; `over` bounds local faults.
    c.mean = sum / (4.0 * ours.Width() * ours.Height());
    return c;
    }

/**
As Compare, but each pixel is compared with the closest of the reference's pixels at most one
pixel away, and the mean is that of the nearest differences: text is placed at whole pixels here
and at fractions of a pixel there, so glyph edges may lie a pixel apart.
*/
Comparison CompareNear(const BitmapView& ours, const BitmapView& theirs, int tolerance)
    {
    // Same outputs as Compare, but a pixel may match any neighbour within one pixel, including
    // diagonals.
    Comparison c;
    double sum = 0;
    for (int y = 0; y < ours.Height(); y++)
        for (int x = 0; x < ours.Width(); x++)
            {
            const uint32_t a = PixelAt(ours, x, y).Value();
            // 256 is above any channel difference, which is at most 255, so the first neighbour
            // examined always replaces it.
            int nearest = 256;
            int nearestSum = 0;
            // The window is clipped at the edges. A corner pixel has four candidates, an edge
            // pixel six, an inner pixel nine.
            for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, theirs.Height() - 1); ny++)
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, theirs.Width() - 1); nx++)
                    {
                    const uint32_t b = PixelAt(theirs, nx, ny).Value();
                    int worst = 0;
                    int total = 0;
                    for (int shift = 0; shift < 32; shift += 8)
                        {
                        const int d = std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
                        worst = std::max(worst, d);
                        total += d;
                        }
                    // The neighbour is chosen by its worst channel, not its total; ties keep the
                    // first one scanned, row by row. The sum recorded is that neighbour's total,
                    // so the mean follows the same choice.
                    if (worst < nearest)
                        {
                        nearest = worst;
                        nearestSum = total;
                        }
                    }
            c.largest = std::max(c.largest, nearest);
            c.over += nearest > tolerance;
            sum += nearestSum;
            }
    c.mean = sum / (4.0 * ours.Width() * ours.Height());
    return c;
    }

/** Writes ours beside theirs, enlarged four times, as one PNG into the folder named by HALVORINE_SVG_COMPARE_DIR, if set. */
void WriteSideBySide(const std::string& name, const BitmapView& ours, const BitmapView& theirs)
    {
    // With the variable unset nothing is written, so the tests write no files by default.
    const char* folder = std::getenv("HALVORINE_SVG_COMPARE_DIR");
    if (!folder)
        return;
    constexpr int KZoom = 4;
    // Example: a 64 × 64 drawing gives a 520 × 256 image: 256 columns of ours, an 8-pixel gap, 256
    // columns of theirs. Both inputs must have ours' height.
    const int width = ours.Width() * KZoom;
    Bitmap both(K32BitColorBitmap, 2 * width + 8, ours.Height() * KZoom, 0, nullptr);
    for (int y = 0; y < both.Height(); y++)
        for (int x = 0; x < width; x++)
            {
            // Four bytes per 32-bit pixel. Dividing by KZoom repeats each source pixel in a 4 × 4
            // block. The gap columns are never written here.
            uint8_t* row = both.Data() + y * both.RowBytes();
            Write32BitPixel(row + 4 * x, PixelAt(ours, x / KZoom, y / KZoom));
            Write32BitPixel(row + 4 * (x + width + 8), PixelAt(theirs, x / KZoom, y / KZoom));
            }
    // The file is named after the document or icon, so a later comparison with the same name
    // overwrites it.
    FileOutputStream file(std::string(folder) + "/" + name + ".png");
    both.WritePng(file, false);
    }

struct Document
    {
    const char* name;
    // Each body is a fragment of markup, joined to the opening tag and `</svg>` by the test that
    // reads it.
    const char* body;       // inside <svg width="32" height="32" viewBox="0 0 32 32">
    };

// Each entry tests one feature in isolation: gradients in both unit systems, spread methods, group
// and shape opacity, transforms, nested viewports, stroke joins, caps and dashes, rounded and
// elliptical shapes, arcs, style against attributes, and containers that must draw nothing.
const Document KDocuments[] =
    {
    { "linear_user_space",
      R"svg(<linearGradient id="g" gradientUnits="userSpaceOnUse" x1="4" y1="4" x2="28" y2="20">
           <stop offset="0" stop-color="red"/><stop offset="0.5" stop-color="#00f" stop-opacity="0.5"/>
           <stop offset="100%" stop-color="rgb(0,160,0)"/></linearGradient>
         <rect x="2" y="2" width="28" height="28" fill="url(#g)"/>)svg" },
    { "linear_box_units",
      R"svg(<linearGradient id="g" x1="0%" y1="0%" x2="100%" y2="0%"><stop offset="0" stop-color="#fc0"/>
           <stop offset="1" stop-color="#036"/></linearGradient>
         <rect x="6" y="8" width="20" height="12" fill="url(#g)"/>
         <path d="M 4 24 h 12 v 6 h -12 z" fill="url(#g)"/>)svg" },
    { "radial_user_space",
      R"svg(<radialGradient id="g" gradientUnits="userSpaceOnUse" cx="16" cy="16" r="14">
           <stop offset="0" stop-color="white"/><stop offset="1" stop-color="navy"/></radialGradient>
         <circle cx="16" cy="16" r="14" fill="url(#g)" stroke="black" stroke-width="1"/>)svg" },
    { "radial_box_units",
      R"svg(<radialGradient id="g" r="50%"><stop offset="0.2" stop-color="yellow"/><stop offset="1" stop-color="red"/></radialGradient>
         <circle cx="20" cy="12" r="10" fill="url(#g)"/>)svg" },
    { "gradient_transforms",
      R"svg(<linearGradient id="g" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="10" y2="0" gradientTransform="scale(2 1)">
           <stop offset="0" stop-color="black"/><stop offset="1" stop-color="cyan"/></linearGradient>
         <g transform="translate(16 16) rotate(30)"><rect x="-4" y="-12" width="24" height="10" fill="url(#g)"/></g>
         <rect x="2" y="20" width="28" height="8" fill="url(#g)" transform="translate(-2 0)"/>)svg" },
    { "spread_methods",
      R"svg(<linearGradient id="r" gradientUnits="userSpaceOnUse" x1="4" x2="16" spreadMethod="reflect">
           <stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/></linearGradient>
         <linearGradient id="p" gradientUnits="userSpaceOnUse" x1="4" x2="16" spreadMethod="repeat">
           <stop offset="0" stop-color="red"/><stop offset="0.5" stop-color="blue"/><stop offset="1" stop-color="red"/></linearGradient>
         <rect x="0" y="2" width="32" height="12" fill="url(#r)"/><rect x="0" y="18" width="32" height="12" fill="url(#p)"/>)svg" },
    { "opacity_group",
      R"svg(<g opacity="0.5"><rect x="4" y="4" width="16" height="16" fill="red"/><rect x="12" y="12" width="16" height="16" fill="blue"/></g>)svg" },
    { "nested_opacity_groups",
      R"svg(<rect x="0" y="0" width="32" height="16" fill="#080"/>
         <g opacity="0.75"><circle cx="12" cy="16" r="10" fill="orange"/>
           <g style="opacity:0.5"><circle cx="20" cy="16" r="10" fill="purple"/><rect x="14" y="4" width="8" height="24" fill="black"/></g></g>)svg" },
    { "shape_opacity",
      R"svg(<rect x="4" y="4" width="24" height="24" fill="yellow" stroke="black" stroke-width="4" opacity="0.6"/>
         <circle cx="16" cy="16" r="6" fill="blue" fill-opacity="0.5" stroke="red" stroke-opacity="0.25" stroke-width="3"/>)svg" },
    { "transforms",
      R"svg(<g transform="translate(4 2)"><rect width="8" height="4" fill="red" transform="scale(1.5)"/>
           <g transform="rotate(45 12 12)"><rect x="8" y="8" width="8" height="8" fill="green"/></g>
           <rect x="0" y="22" width="8" height="6" fill="blue" transform="skewX(30)"/>
           <path d="M 0 0 L 6 0 L 0 6 z" fill="purple" transform="matrix(1 0.5 -0.5 1 18 18)"/></g>)svg" },
    { "nested_documents",
      R"svg(<rect width="32" height="32" fill="#ddd"/>
         <svg x="4" y="6" width="12" height="12" viewBox="0 0 4 4"><rect width="2" height="2" fill="red"/><circle cx="3" cy="3" r="1" fill="blue"/></svg>
         <svg x="18" y="18" width="10" height="10"><rect width="10" height="5" fill="green"/></svg>)svg" },
    { "strokes",
      R"svg(<polyline points="3,28 10,6 16,24 22,6 29,28" fill="none" stroke="black" stroke-width="3" stroke-linejoin="miter"/>
         <polyline points="3,4 12,4" fill="none" stroke="red" stroke-width="3" stroke-linecap="round"/>
         <polyline points="18,4 28,4" fill="none" stroke="red" stroke-width="3" stroke-linecap="square"/>
         <line x1="4" y1="30" x2="28" y2="30" stroke="blue" stroke-width="2" stroke-dasharray="4 2"/>
         <path d="M 6 14 L 16 18 L 26 14" fill="none" stroke="green" stroke-width="2.5" stroke-linejoin="round"/>
         <path d="M 6 20 L 16 24 L 26 20" fill="none" stroke="orange" stroke-width="2.5" stroke-linejoin="bevel"/>)svg" },
    { "shapes",
      R"svg(<rect x="0.5" y="1.5" width="14" height="9" rx="3" fill="teal"/>
         <rect x="17" y="1" width="14" height="10" rx="7" ry="3" fill="maroon"/>
         <ellipse cx="8" cy="19" rx="7" ry="4" fill="olive"/><circle cx="24" cy="19" r="5" fill="navy"/>
         <polygon points="2,31 8,25 14,31" fill="crimson"/><polygon points="18 31 24,25 30,31" fill="gold" stroke="black"/>)svg" },
    { "arcs",
      R"svg(<path d="M 4 16 A 6 6 0 0 1 16 16 A 6 6 0 0 0 28 16" fill="none" stroke="black" stroke-width="2"/>
         <path d="M 4 28 a 1 1 0 0 1 8 0 z" fill="red"/>
         <path d="M16 28a4 2 30 1116 0z" fill="blue"/>
         <path d="M 14 4 a 0.5 0.5 0 0 1 1 0 a 1.5 1.5 0 0 1 3 0 v 4 h -4 z" fill="green"/>)svg" },
    { "paints_and_styles",
      R"svg(<rect x="2" y="2" width="12" height="12" fill="red" style="fill:rgb(0, 0, 255)"/>
         <rect x="18" y="2" width="12" height="12" fill="red" style="fill:lime"/>
         <g fill="#808" stroke="black"><rect x="2" y="18" width="12" height="12" stroke="none"/>
           <rect x="18" y="18" width="12" height="12" fill="none" stroke-width="2"/></g>)svg" },
    { "hidden_containers",
      R"svg(<defs><rect id="r" width="32" height="32" fill="red"/>
           <linearGradient id="g" x1="0%" x2="100%"><stop offset="0" stop-color="white"/><stop offset="1" stop-color="black"/></linearGradient></defs>
         <clipPath id="c"><rect width="4" height="4"/></clipPath><mask id="m"><rect width="32" height="32" fill="white"/></mask>
         <metadata><rect width="32" height="32" fill="red"/></metadata>
         <rect x="4" y="4" width="24" height="24" fill="url(#g)"/>)svg" },
    };

} // namespace

TEST(SvgRender, OwnDocumentsMatchLibrsvg)
    {
    for (const Document& d: KDocuments)
        {
        // All entries share the same 32 × 32 view box, so the 64-pixel output scales every
        // coordinate by 2.
        const std::string document = std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">)") +
                                     d.body + "</svg>";
        // Width and height are both given, so no aspect ratio is derived; only the widths are
        // checked below.
        SvgOutcome ours = ReadSvg(document, KSize, KSize);
        ASSERT_TRUE(ours.bitmap) << d.name;
        const std::unique_ptr<Bitmap> theirs = Reference(document, KSize);
        ASSERT_TRUE(theirs) << d.name;
        ASSERT_EQ(ours.bitmap->Width(), KSize);
        ASSERT_EQ(theirs->Width(), KSize);
        // A tolerance of 40 is looser than the icons' 32; these documents stress gradients and
        // edges on purpose.
        const Comparison c = Compare(*ours.bitmap, *theirs, 40);
        // Written for every document, passing or not, when the folder variable is set.
        WriteSideBySide(d.name, *ours.bitmap, *theirs);
        // Edges differ a little; gradients are read at the pixels' corners here, at their centres
        // there, half a pixel of the gradient's slope apart.
        EXPECT_LE(c.over, KSize * KSize / 50) << d.name << ": largest " << c.largest << ", mean " << c.mean;
        EXPECT_LE(c.mean, 4.0) << d.name;
        // Printed for every document, so the margins can be seen even when all pass.
        std::printf("%-24s largest %3d, over %4d, mean %.2f\n", d.name, c.largest, c.over, c.mean);
        }
    }

namespace {

/** Every aStride-th icon of the Adwaita theme, in the order of their paths, drawn by both. */
void CompareAdwaitaIcons(size_t aStride)
    {
    // An absolute system path. A machine without the theme fails the assertion rather than
    // skipping.
    const std::filesystem::path root = "/usr/share/icons/Adwaita/scalable";
    ASSERT_TRUE(std::filesystem::is_directory(root)) << "adwaita-icon-theme is not installed";
    std::vector<std::filesystem::path> icons;
    for (const auto& entry: std::filesystem::recursive_directory_iterator(root))
        if (entry.path().extension() == ".svg")
            icons.push_back(entry.path());
    // Directory iteration order is unspecified. Sorting makes the stride pick the same icons on
    // every run.
    std::sort(icons.begin(), icons.end());
    // A floor on the count keeps a nearly empty or partly installed theme from passing with a tiny
    // sample.
    ASSERT_GT(icons.size(), 600u);

    std::vector<std::filesystem::path> sample;
    // Example: with 700 icons and a stride of 10, indices 0, 10, …, 690 give 70 icons.
    for (size_t i = 0; i < icons.size(); i += aStride)
        sample.push_back(icons[i]);

    int close = 0;
    for (const auto& icon: sample)
        {
        const std::string document = ReadText(icon.string());
        SvgOutcome ours = ReadSvg(document, KSize, KSize);
        // The reader's failure location is printed, so the failing line and column of the icon can
        // be found.
        ASSERT_TRUE(ours.bitmap) << icon << " line " << ours.location.lineNumber << " column " << ours.location.columnNumber;
        const std::unique_ptr<Bitmap> theirs = Reference(document, KSize);
        ASSERT_TRUE(theirs) << icon;
        // Each icon must pass on its own: at most 16 pixels beyond 32, and a mean of at most 1.0.
        const Comparison c = Compare(*ours.bitmap, *theirs, 32);
        // Edges anti-aliased a little otherwise, and the even-odd fill rule, which the reader does
        // not know, where it makes a difference, leave a few pixels apart.
        EXPECT_LE(c.over, 16) << icon << ": largest " << c.largest << ", mean " << c.mean;
        EXPECT_LE(c.mean, 1.0) << icon;
        // Only icons with some difference are written out, so the folder holds just those worth
        // looking at.
        if (c.over == 0)
            close++;
        else
            WriteSideBySide(icon.stem().string(), *ours.bitmap, *theirs);
        }
    // Example: 70 sampled icons need 70 × 97 / 100 = 67 with no pixel over the tolerance.
    EXPECT_GE(close, int(sample.size()) * 97 / 100);
    std::printf("%d of %zu icons with no channel off by more than 32\n", close, sample.size());
    }

} // namespace

// A tenth of the theme, spread over all its folders; the whole theme takes minutes under the
// sanitizers and runs with the label "full".
TEST(SvgRender, AdwaitaIconsMatchLibrsvg)
    {
    // One icon in ten, taken across the sorted paths.
    CompareAdwaitaIcons(10);
    }

TEST(SvgRenderFull, AdwaitaIconsMatchLibrsvg)
    {
    // A stride of 1 compares every icon, with the same per-icon and overall bounds.
    CompareAdwaitaIcons(1);
    }

TEST(SvgRender, TextMatchesLibrsvg)
    {
    // The DejaVu faces that fontconfig gives librsvg for "DejaVu Sans". Lists of x and y values
    // for single characters, which librsvg does not follow, are tested in svg_text_test.cpp.
    auto engine = NewFontEngine();
    // Fonts load from fixed Debian-style paths. A missing face is not checked here and would show
    // up as differing pixels.
    for (const char* face: { "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf" })
        engine->LoadTypefaceResource(String("/usr/share/fonts/truetype/dejavu/" + std::string(face)));
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" )";
    // Here each body carries the rest of the svg start tag, its view box and closing `>` included,
    // so documents may differ in view box.
    const Document documents[] =
        {
        { "text_plain",
          R"svg(viewBox="0 0 32 32"><text x="2" y="13" font-family="DejaVu Sans" font-size="10">mini</text>
             <text x="3" y="28" font-family="DejaVu Sans" font-size="8" fill="blue" font-weight="bold">hello</text>)svg" },
        { "text_styles",
          R"svg(viewBox="0 0 32 32"><text x="1" y="10" font-family="DejaVu Sans" font-size="7" font-style="italic">slant</text>
             <text x="1" y="20" style="font-family:DejaVu Sans;font-size:0.5em;fill:#0a0">small</text>
             <text x="1" y="30" font-family="DejaVu Sans" font-size="9" fill="red" font-weight="bold" font-style="oblique">bold</text>)svg" },
        { "text_transformed",
          R"svg(viewBox="0 0 32 32"><g transform="rotate(-30 16 16)"><text x="4" y="20" font-family="DejaVu Sans" font-size="9" fill="green">turn</text></g>
             <text x="2" y="30" font-family="DejaVu Sans" font-size="6" transform="scale(1.5 1)">wide</text>)svg" },
        { "text_opacity",
          R"svg(viewBox="0 0 32 32"><rect x="0" y="0" width="32" height="16" fill="yellow"/>
             <text x="2" y="12" font-family="DejaVu Sans" font-size="10" fill="purple" fill-opacity="0.5">mum</text>
             <g opacity="0.5"><text x="2" y="28" font-family="DejaVu Sans" font-size="10">sun</text></g>)svg" },
        // The view box's offset moves the text and its scale sizes it.
        { "text_view_box",
          R"svg(viewBox="10 5 64 64"><text x="12" y="30" font-family="DejaVu Sans" font-size="20" fill="navy">vex</text>
             <text x="14" y="60" font-family="DejaVu Sans" font-size="14">mom</text>)svg" },
        };
    for (const Document& d: documents)
        {
        const std::string document = svg + d.body + "</svg>";
        // The engine is passed explicitly with the identity transform. Text is drawn with only
        // these loaded faces.
        SvgOutcome ours = ReadSvg(document, KSize, KSize, AffineTransform(), engine);
        ASSERT_TRUE(ours.bitmap) << d.name;
        const std::unique_ptr<Bitmap> theirs = Reference(document, KSize);
        ASSERT_TRUE(theirs) << d.name;
        // Two comparisons, both at tolerance 64. The strict one is held only to its mean; the
        // one-pixel-slack one bounds `over` and a tighter mean.
        const Comparison exact = Compare(*ours.bitmap, *theirs, 64);
        const Comparison c = CompareNear(*ours.bitmap, *theirs, 64);
        WriteSideBySide(d.name, *ours.bitmap, *theirs);
        // Both fill the same outlines without hinting; rounded to whole pixels here, glyphs may sit
        // up to a pixel from where librsvg puts them.
        EXPECT_LE(c.over, KSize * KSize / 200) << d.name << ": largest " << c.largest << ", mean " << c.mean;
        EXPECT_LE(c.mean, 1.0) << d.name;
        EXPECT_LE(exact.mean, 4.0) << d.name;
        // Prints both measures for each document, to show how much the one-pixel slack hides.
        std::printf("%-24s largest %3d, over %4d, mean %.2f (pixel by pixel: largest %3d, over %4d, mean %.2f)\n", d.name, c.largest, c.over,
                    c.mean, exact.largest, exact.over, exact.mean);
        }
    }
