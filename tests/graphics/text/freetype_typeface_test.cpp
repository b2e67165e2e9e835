/*
 * Tests FreeType-backed typefaces in the font engine: loading from memory, from a file stream and
 * from the built-in font; naming faces and named instances; and refusing data FreeType cannot use.
 * Further tests compare metrics, advances and glyph ink against an independent FreeType oracle,
 * and check that a glyph re-renders only when its instance or sub-pixel offset changes. Each test
 * builds its own engine with NewFontEngine, loads resources, then finds faces by name with the
 * helpers below. Those helpers walk the engine's resources in load order, so both the expected
 * name lists and the ids depend on the order of the LoadTypefaceResource calls.
 */
#include "graphics/text/freetype_typeface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "graphics/paint/bitmap.h"
#include "graphics/text/default_font.h"
#include "graphics/text/engine.h"
#include "graphics/text/font_support.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Collects every typeface name as UTF-8, resource by resource in load order and face by face
// within each resource, so a whole expected list can be compared in one check.
std::vector<std::string> NamesOf(const CEngine& engine)
    {
    std::vector<std::string> names;
    for (const auto& resource: engine.TypefaceResources())
        for (const auto& typeface: resource->Typefaces())
            names.push_back(typeface->Name().CreateUtf8String());
    return names;
    }

// Returns the first typeface whose name matches, searching in the same load order as NamesOf, or
// null when none does.
std::shared_ptr<CTypeface> TypefaceNamed(const CEngine& engine, const char* name)
    {
    for (const auto& resource: engine.TypefaceResources())
        for (const auto& typeface: resource->Typefaces())
            if (typeface->Name() == name)
                return typeface;
    return nullptr;
    }

// Builds a glyph key from the code and the typeface and asks the engine for that glyph. The
// dynamic_pointer_cast yields null when the glyph is not a CFreeTypeOutlineGlyph, which is why
// callers assert on the result.
std::shared_ptr<CFreeTypeOutlineGlyph> OutlineGlyph(CEngine& engine, const std::shared_ptr<CTypeface>& typeface, unsigned code)
    {
    TGlyphKey key;
    key.code = code;
    key.typeface = typeface;
    return std::dynamic_pointer_cast<CFreeTypeOutlineGlyph>(engine.Glyph(key));
    }

} // namespace

TEST(FreeTypeFace, RealFontsGiveTheirFacesAndNamedInstances)
    {
    // VeraMono (49,224 bytes) held in memory, copied; Vera (65,932) too large for memory, read through its stream.
    auto engine = NewFontEngine();
    // The size check ties the test to this exact file, since the loading and data checks below
    // rely on it.
    const std::vector<uint8_t> veraMono = ReadFileBytes(KVeraMono);
    ASSERT_EQ(veraMono.size(), 49224u);
    // The third argument is true here and false for the built-in font below. The checks further
    // down expect this resource to hold its own copy of the bytes, and the built-in font to keep
    // its original pointer.
    engine->LoadTypefaceResource(veraMono.data(), unsigned(veraMono.size()), true);
    engine->LoadTypefaceResource(String(KVera));
    engine->LoadTypefaceResource(String(KInterRoman));
    engine->LoadTypefaceResource(String(KWenQuanYi));
    // Loaded last, so its face ends the name list and its resource is index 4.
    engine->LoadTypefaceResource(KDefaultFont, KDefaultFontSize, false);

    // One entry per typeface, in load order. The Inter file alone yields nine names and the
    // WenQuanYi file yields two.
    const std::vector<std::string> want =
        {
        "Bitstream Vera Sans Mono Roman",
        "Bitstream Vera Sans Roman",
        // The variable face at its default coordinates, then its named instances but the default one.
        "Inter Regular", "Inter Thin", "Inter Extra Light", "Inter Light", "Inter Medium", "Inter Semi Bold", "Inter Bold",
        "Inter Extra Bold", "Inter Black",
        "WenQuanYi Micro Hei Regular", "WenQuanYi Micro Hei Mono Regular",
        "Halvorine Sans Regular",
        };
    EXPECT_EQ(NamesOf(*engine), want);

    // Captured before Vera Serif is loaded further down, so the id walk covers exactly these five
    // resources.
    std::vector<const CTypefaceResource*> resources;
    for (const auto& resource: engine->TypefaceResources())
        resources.push_back(resource.get());
    // Five resources, although they hold fourteen typefaces.
    ASSERT_EQ(resources.size(), 5u);
    EXPECT_NE(resources[0]->Data().Data(), veraMono.data());
    EXPECT_NE(resources[0]->Data().Data(), nullptr);
    // The file too large to hold in memory has no data pointer and is reached only through its
    // stream.
    EXPECT_EQ(resources[1]->Data().Data(), nullptr);
    EXPECT_NE(resources[1]->Data().Stream(), nullptr);
    EXPECT_EQ(resources[4]->Data().Data(), KDefaultFont);
    EXPECT_EQ(resources[2]->Typefaces().size(), 9u);
    EXPECT_EQ(resources[3]->Typefaces().size(), 2u);

    // Ids run on across fonts.
    int id = 0;
    // Ids are expected to run 0, 1, 2 … across resources in load order, not to restart at each
    // resource.
    for (const CTypefaceResource* resource: resources)
        for (const auto& typeface: resource->Typefaces())
            EXPECT_EQ(typeface->Id(), id++);

    // Styles: from FreeType's flags, from the style name, and serifs from PANOSE.
    EXPECT_EQ(TypefaceNamed(*engine, "Inter Bold")->Style() & KFontStyleBold, KFontStyleBold);
    // The bold flag is expected for Inter Bold but not for Semi Bold, whose name also contains
    // "Bold".
    EXPECT_EQ(TypefaceNamed(*engine, "Inter Semi Bold")->Style() & KFontStyleBold, 0u);
    EXPECT_EQ(TypefaceNamed(*engine, "Halvorine Sans Regular")->Style(), 0u);
    // Loaded only after the id walk, so it cannot shift the ids checked above.
    engine->LoadTypefaceResource(String(KVeraSerif));
    EXPECT_EQ(TypefaceNamed(*engine, "Bitstream Vera Serif Roman")->Style(), KFontStyleSerif);

    // Scripts by their sample characters.
    EXPECT_EQ(TypefaceNamed(*engine, "Halvorine Sans Regular")->Scripts(), KScriptLatin);
    // The mask is tested for the four scripts the CJK face should cover and for the absence of
    // Arabic, not for exact equality.
    const uint32_t cjk = TypefaceNamed(*engine, "WenQuanYi Micro Hei Regular")->Scripts();
    EXPECT_EQ(cjk & (KScriptLatin | KScriptHan | KScriptHiragana | KScriptKatakana), KScriptLatin | KScriptHan | KScriptHiragana | KScriptKatakana);
    EXPECT_EQ(cjk & KScriptArabic, 0u);

    // Named instances have their own outlines: Inter Black is wider than Inter Thin.
    const auto thin = OutlineGlyph(*engine, TypefaceNamed(*engine, "Inter Thin"), 'a');
    const auto black = OutlineGlyph(*engine, TypefaceNamed(*engine, "Inter Black"), 'a');
    ASSERT_TRUE(thin && black);
    EXPECT_GT(black->Advance(), thin->Advance());
    }

TEST(FreeTypeFace, FixtureFontsGiveStylesRatiosCollectionsAndInstances)
    {
    const FixtureFonts& fixtures = FixtureFonts::Get();
    ASSERT_TRUE(fixtures.Ok());
    auto engine = NewFontEngine();
    // Three fixture files: a single styled face, a collection of three faces, and a variable font
    // with named instances.
    engine->LoadTypefaceResource(String(fixtures.Path("styled.ttf")));
    engine->LoadTypefaceResource(String(fixtures.Path("trio.ttc")));
    engine->LoadTypefaceResource(String(fixtures.Path("variable.ttf")));
    const std::vector<std::string> want =
        {
        "Fixture bOlD iTaLiC",
        "Trio One Regular", "Trio Two Regular", "Trio Three Regular",
        // Default instance 2 (Regular) is the face itself.
        "Vary Regular", "Vary Light", "Vary Bold", "Vary Black",
        };
    EXPECT_EQ(NamesOf(*engine), want);

    const auto styled = TypefaceNamed(*engine, "Fixture bOlD iTaLiC");
    EXPECT_EQ(styled->Style(), KFontStyleBold | KFontStyleItalic | KFontStyleSerif);
    EXPECT_EQ(TypefaceNamed(*engine, "Vary Bold")->Style(), KFontStyleBold);
    EXPECT_EQ(TypefaceNamed(*engine, "Vary Light")->Style(), 0u);
    // The cast reaches the variable-font accessors, which the base typeface type does not offer.
    auto* variable = dynamic_cast<CFreeTypeFace*>(TypefaceNamed(*engine, "Vary Regular").get());
    ASSERT_NE(variable, nullptr);
    // Five means four named instances plus one. The default named instance, 2, is not listed
    // again, so the face and three other instances make the four Vary names above.
    EXPECT_EQ(variable->NamedInstancesPlusOne(), 5);
    EXPECT_EQ(variable->DefaultNamedInstance(), 2);

    // Without H, x and p the ratios are 3/4, 1/4 and a quarter em down.
    TypefaceInstance instance;
    // SetInstance must come before Metrics, which reports for the instance last set.
    instance.SetToSize(20);
    styled->SetInstance(instance);
    EXPECT_EQ(styled->Metrics().size, 20);
    // At size 20: a cap height of 3/4 gives 15 pixels, an x-height of 1/4 gives 5, and a descent
    // of a quarter em gives 5. Heights above the baseline are negative because y runs down.
    EXPECT_EQ(styled->Metrics().capHeight, -15);
    EXPECT_EQ(styled->Metrics().xHeight, -5);
    EXPECT_EQ(styled->Metrics().descent, 5);
    EXPECT_EQ(styled->Metrics().ascender, -16);
    EXPECT_EQ(styled->Metrics().descender, 4);
    }

TEST(FreeTypeFace, DataFreeTypeCannotReadIsRefused)
    {
    auto engine = NewFontEngine();
    const std::string text = "this is not a font, only some text that is long enough to look like one";
    // Text long enough to pass a length check is still refused with KErrorUnknownDataFormat.
    EXPECT_EQ(ResultOf([&] { engine->LoadTypefaceResource(reinterpret_cast<const uint8_t*>(text.data()), unsigned(text.size()), true); }), KErrorUnknownDataFormat);
    // A null pointer with zero length gets the same error as text, not a separate one.
    EXPECT_EQ(ResultOf([&] { engine->LoadTypefaceResource(nullptr, 0, false); }), KErrorUnknownDataFormat);
    // A cut-off font: whatever FreeType finds, the font is refused and nothing is loaded.
    const std::vector<uint8_t> veraMono = ReadFileBytes(KVeraMono);
    // Only the first 2,000 bytes of a real font are passed. Any error is accepted, since FreeType
    // may fail at several points.
    EXPECT_NE(ResultOf([&] { engine->LoadTypefaceResource(veraMono.data(), 2000, true); }), KErrorNone);
    // A face of bitmaps alone (FreeType gives it no units per em) has no outlines to draw.
    const FixtureFonts& fixtures = FixtureFonts::Get();
    ASSERT_TRUE(fixtures.Ok());
    // FreeType opens this face, but without units per em it has no scalable outlines, so loading
    // is refused.
    EXPECT_EQ(ResultOf([&] { engine->LoadTypefaceResource(String(fixtures.Path("bitmap.ttf"))); }), KErrorUnknownDataFormat);
    // None of the failed loads above may leave a partial resource behind.
    EXPECT_EQ(engine->TypefaceResources().Size(), 0u);
    }

TEST(FreeTypeFace, AdvancesAgreeWithFreeType)
    {
    // The last four bytes are UTF-8 for two Latin-1 letters. Each code unit of the converted
    // String is then a whole code, so it can be used as a glyph code directly.
    const char* const text = "Halvorine Wagon, fjord & QUAY 0123! \xC3\xA9\xC3\x9F";
    const String units(text);
    // faceIndex follows FreeType's convention: the low 16 bits pick the face and the bits above
    // pick a named instance. So 7 << 16 opens face 0 at the named instance the engine calls Inter
    // Bold.
    struct Case { const std::string& path; long faceIndex; const char* name; };
    const Case cases[] =
        {
        { KVera, 0, "Bitstream Vera Sans Roman" },
        { KInterRoman, 7 << 16, "Inter Bold" },     // a named instance: its own advances
        { KWenQuanYi, 1, "WenQuanYi Micro Hei Mono Regular" },
        };
    auto engine = NewFontEngine();
    engine->LoadTypefaceResource(String(KVera));
    engine->LoadTypefaceResource(String(KInterRoman));
    engine->LoadTypefaceResource(String(KWenQuanYi));
    for (const Case& c: cases)
        {
        FreeTypeOracle oracle(c.path, c.faceIndex);
        ASSERT_TRUE(oracle.Ok()) << c.path;
        const auto typeface = TypefaceNamed(*engine, c.name);
        ASSERT_NE(typeface, nullptr) << c.name;
        // Fractional sizes are included so that the 26.6 size passed to the oracle is not always a
        // whole pixel. For example, 12.5 becomes 800.
        for (const double size: { 9.0, 12.5, 16.0, 33.0 })
            for (unsigned i = 0; i < units.Length(); i++)
                {
                const unsigned code = units.Data()[i];
                const auto glyph = OutlineGlyph(*engine, typeface, code);
                ASSERT_NE(glyph, nullptr) << c.name << " " << code;
                // Advance is in ems, so multiplying by size gives pixels. It must agree with
                // FreeType's advance to within one 64th of a pixel.
                EXPECT_NEAR(glyph->Advance() * size, oracle.Advance(code, FT_F26Dot6(size * 64)), 1.0 / 64)
                    << c.name << " U+" << std::hex << code << std::dec << " at " << size;
                }
        }
    }

TEST(FreeTypeFace, MetricsMatchTheInkOfCapitalsAndDescenders)
    {
    auto engine = NewFontEngine();
    engine->LoadTypefaceResource(String(KVera));
    engine->LoadTypefaceResource(KDefaultFont, KDefaultFontSize, false);
    for (const char* name: { "Bitstream Vera Sans Roman", "Halvorine Sans Regular" })
        for (const double size: { 10.0, 16.0, 24.5, 60.0 })
            {
            const auto typeface = TypefaceNamed(*engine, name);
            TypefaceInstance instance;
            instance.SetToSize(size);
            // The instance is set before Metrics and Draw are called at this size.
            typeface->SetInstance(instance);
            const FontMetrics metrics = typeface->Metrics();
            // The reported size is rounded to whole pixels: 24.5 gives 25, because lround rounds
            // halves away from zero.
            EXPECT_EQ(metrics.size, int(std::lround(size))) << name << " " << size;
            Rect h;
            Rect p;
            // Drawn at origin (0, 0) with no context, so the bounds are the ink box relative to
            // the baseline origin. The H's top is its min.y and the p's bottom is its max.y.
            OutlineGlyph(*engine, typeface, 'H')->Draw(nullptr, instance, 0, 0, &h);
            OutlineGlyph(*engine, typeface, 'p')->Draw(nullptr, instance, 0, 0, &p);
            EXPECT_NEAR(metrics.capHeight, h.min.y, 1) << name << " " << size;
            EXPECT_NEAR(metrics.descent, p.max.y, 1) << name << " " << size;
            // The ascender must lie above the cap height, which means more negative in y-down
            // coordinates.
            EXPECT_LT(metrics.ascender, metrics.capHeight);
            EXPECT_GT(metrics.descender, 0);
            }

    // Sizes beyond the clamps measure as the clamps.
    const auto typeface = TypefaceNamed(*engine, "Halvorine Sans Regular");
    TypefaceInstance huge;
    // 1e9 is expected to clamp to 10,000, and a size of 0 to clamp to 1.
    huge.size = 1e9;
    typeface->SetInstance(huge);
    EXPECT_EQ(typeface->Metrics().size, 10000);
    TypefaceInstance tiny;
    tiny.size = 0;
    typeface->SetInstance(tiny);
    EXPECT_EQ(typeface->Metrics().size, 1);
    }

TEST(FreeTypeFace, GlyphInkMatchesFreeType)
    {
    // The engine fills the outline FreeType would draw, placed where FreeType places it, close to
    // FreeType's own renderer (which works in 256ths of a pixel where the rasteriser works in 64ths).
    struct Case { const std::string& path; const char* name; const char* codes; double size; AffineTransform transform; int dx; int dy; };
    // Cosine and sine of 0.5 radians, for a rotated case below.
    const double c = std::cos(0.5);
    const double s = std::sin(0.5);
    // Each case gives a size, a transform and whole-pixel offsets dx and dy. The cases cover a
    // shear with a fractional translation, a non-uniform scale, and UTF-8 text outside Latin-1
    // from two more fonts.
    const Case cases[] =
        {
        { KVera, "Bitstream Vera Sans Roman", "HagQ&@", 16, AffineTransform(), 0, 0 },
        { KVera, "Bitstream Vera Sans Roman", "HagQ&@", 11, AffineTransform(), 16, 40 },
        { KVera, "Bitstream Vera Sans Roman", "Rgs%", 37.5, AffineTransform(c, s, -s, c, 0, 0), 7, 63 },
        { KVera, "Bitstream Vera Sans Roman", "Rgs", 20, AffineTransform(1, 0, 0.3, 1, 3.25, -2.5), 32, 0 },
        { KDejaVuSans, "DejaVu Sans Book", "\xD0\x96\xD8\xA8\xCE\xA9\xE2\x82\xAC", 24, AffineTransform(1.4, 0, 0, 0.8, 0, 0), 50, 13 },
        { KWenQuanYi, "WenQuanYi Micro Hei Regular", "\xE5\x9C\xB0\xE5\x9B\xBE", 18, AffineTransform(), 21, 5 },
        };
    auto engine = NewFontEngine();
    engine->LoadTypefaceResource(String(KVera));
    engine->LoadTypefaceResource(String(KDejaVuSans));
    engine->LoadTypefaceResource(String(KWenQuanYi));
    for (const Case& k: cases)
        {
        FreeTypeOracle oracle(k.path);
        ASSERT_TRUE(oracle.Ok());
        const auto typeface = TypefaceNamed(*engine, k.name);
        ASSERT_NE(typeface, nullptr) << k.name;
        const String codes(k.codes);
        for (unsigned i = 0; i < codes.Length(); i++)
            {
            const unsigned code = codes.Data()[i];
            TypefaceInstance instance;
            instance.size = k.size;
            instance.transform = k.transform;
            Rect bounds;
            const auto glyph = OutlineGlyph(*engine, typeface, code);
            ASSERT_NE(glyph, nullptr);
            // Returns the coverage bitmap and fills bounds with its pixel box for the given
            // transform and offset.
            const auto ours = glyph->ConvertGlyphToBitmap(instance, k.dx, k.dy, bounds);
            ASSERT_NE(ours, nullptr) << k.name << " U+" << std::hex << code;

            // The pixel box must match FreeType's exactly, not merely within a pixel.
            EXPECT_EQ(bounds, oracle.PixelBox(code, k.size, k.transform, k.dx, k.dy));
            // The oracle renders into the same bounds, so the two bitmaps line up pixel for pixel.
            const Bitmap freetype = oracle.Render(code, k.size, k.transform, k.dx, k.dy, bounds);
            int worst = 0;
            int64_t inkOurs = 0;
            int64_t inkFreeType = 0;
            for (int y = 0; y < ours->Height(); y++)
                for (int x = 0; x < ours->Width(); x++)
                    {
                    // One coverage byte per pixel, indexed by row stride.
                    const int a = ours->Data()[y * ours->RowBytes() + x];
                    const int b = freetype.Data()[y * freetype.RowBytes() + x];
                    worst = std::max(worst, std::abs(a - b));
                    inkOurs += a;
                    inkFreeType += b;
                    }
            // Each pixel may differ by at most 24 of 255, and the total ink by at most 2.5%.
            EXPECT_LE(worst, 24) << k.name << " U+" << std::hex << code;
            EXPECT_NEAR(double(inkOurs), double(inkFreeType), 0.025 * double(inkFreeType)) << k.name << " U+" << std::hex << code;
            }
        }
    }

TEST(FreeTypeFace, GlyphsRenderAgainOnlyForANewInstanceOrSubPixelPosition)
    {
    auto engine = NewFontEngine();
    engine->LoadTypefaceResource(KDefaultFont, KDefaultFontSize, false);
    const auto typeface = TypefaceNamed(*engine, "Halvorine Sans Regular");
    const auto glyph = OutlineGlyph(*engine, typeface, 'e');
    TypefaceInstance instance;
    instance.SetToSize(15);

    Rect at1025;
    // 10.25 splits into pixel 10 and a sub-pixel offset of 16 64ths.
    glyph->Draw(nullptr, instance, 10.25, 3, &at1025);
    // Held, so that a bitmap rendered again never takes the first one's address after it is freed.
    const auto firstBitmap = glyph->GlyphBitmap();
    const Bitmap* first = firstBitmap.get();
    ASSERT_NE(first, nullptr);
    Rect again;
    glyph->Draw(nullptr, instance, 10.25, 3, &again);
    // The same bitmap address shows that no second rendering took place.
    EXPECT_EQ(glyph->GlyphBitmap().get(), first);
    EXPECT_EQ(again, at1025);
    // Another whole pixel at the same offset reuses the bitmap, moved.
    Rect moved;
    // 12.25 keeps the 16 64ths offset, so only the whole-pixel position changes.
    glyph->Draw(nullptr, instance, 12.25, 5, &moved);
    EXPECT_EQ(glyph->GlyphBitmap().get(), first);
    EXPECT_EQ(moved, Rect(at1025.min.x + 2, at1025.min.y + 2, at1025.max.x + 2, at1025.max.y + 2));
    // 10.5 has an offset of 32 64ths, so a new rendering is needed.
    glyph->Draw(nullptr, instance, 10.5, 3, nullptr);
    EXPECT_NE(glyph->GlyphBitmap().get(), first);
    const auto secondBitmap = glyph->GlyphBitmap();
    const Bitmap* second = secondBitmap.get();
    // The same offset at a new size is a new instance, and it also renders again.
    instance.SetToSize(16);
    glyph->Draw(nullptr, instance, 10.5, 3, nullptr);
    EXPECT_NE(glyph->GlyphBitmap().get(), second);
    // The last 64 renderings are kept: back at an earlier instance and offset the glyph draws
    // what it rendered there, until 64 others have come since.
    instance.SetToSize(15);
    // 7.25 at size 15 returns to pixel 7 with 16 64ths, so the first bitmap comes back, moved by
    // (-3, -2).
    glyph->Draw(nullptr, instance, 7.25, 1, &again);
    EXPECT_EQ(glyph->GlyphBitmap().get(), first);
    EXPECT_EQ(again, Rect(at1025.min.x - 3, at1025.min.y - 2, at1025.max.x - 3, at1025.max.y - 2));
    // Sixty-four distinct offsets: x offsets 0 to 7 64ths crossed with y offsets 0 to 7 64ths,
    // none equal to the first rendering's offset. This pushes the first rendering out of the 64
    // kept.
    for (int i = 0; i < 64; i++)
        glyph->Draw(nullptr, instance, 10 + (i % 8) / 64.0, 3 + (i / 8) / 64.0, nullptr);
    glyph->Draw(nullptr, instance, 10.25, 3, nullptr);
    EXPECT_NE(glyph->GlyphBitmap().get(), first);

    // Origins left of and above 0 split by rounding down: -0.75 is pixel -1 and 16 64ths, the
    // same bitmap as 0.25 one pixel further left.
    instance.SetToSize(15);
    Rect positive;
    Rect negative;
    // 0.25 is pixel 0 plus 16 64ths. -0.75 rounds down to pixel -1, also plus 16 64ths.
    glyph->Draw(nullptr, instance, 0.25, 0.25, &positive);
    // Copied because the next Draw may replace the glyph's bitmap.
    const Bitmap reference = *glyph->GlyphBitmap();
    glyph->Draw(nullptr, instance, -0.75, -0.75, &negative);
    EXPECT_EQ(negative, Rect(positive.min.x - 1, positive.min.y - 1, positive.max.x - 1, positive.max.y - 1));
    ASSERT_EQ(glyph->GlyphBitmap()->ByteCount(), reference.ByteCount());
    EXPECT_TRUE(std::equal(reference.Data(), reference.Data() + reference.ByteCount(), glyph->GlyphBitmap()->Data()));
    }

TEST(FreeTypeFace, EmptyAndFarReachingGlyphs)
    {
    const FixtureFonts& fixtures = FixtureFonts::Get();
    ASSERT_TRUE(fixtures.Ok());
    auto engine = NewFontEngine();
    engine->LoadTypefaceResource(KDefaultFont, KDefaultFontSize, false);
    engine->LoadTypefaceResource(String(fixtures.Path("far.ttf")));
    TypefaceInstance instance;
    instance.SetToSize(10);

    // A space has its advance and no ink, wherever it is drawn.
    const auto space = OutlineGlyph(*engine, TypefaceNamed(*engine, "Halvorine Sans Regular"), ' ');
    ASSERT_NE(space, nullptr);
    // The advance is in ems, so a space must be wider than a fifth of an em.
    EXPECT_GT(space->Advance(), 0.2f);
    for (const double x: { 3.0, 3.5, -7.25 })
        {
        // Bounds start non-empty, so the check below shows that Draw empties them.
        Rect bounds(1, 2, 3, 4);
        EXPECT_EQ(space->Draw(nullptr, instance, x, 5, &bounds), KErrorNone);
        EXPECT_TRUE(bounds.IsEmpty());
        // No bitmap is kept for a glyph without ink, at any offset.
        EXPECT_EQ(space->GlyphBitmap(), nullptr);
        }

    // A damaged glyph with a box 30 ems away inks no further than 4 ems from its origin.
    const auto far = OutlineGlyph(*engine, TypefaceNamed(*engine, "Far Regular"), 'F');
    ASSERT_NE(far, nullptr);
    Rect bounds;
    far->Draw(nullptr, instance, 100, 100, &bounds);
    // At size 10, 4 ems is 40 pixels. One more pixel allows for rounding at the edges.
    EXPECT_GE(bounds.min.x, 100 - 41);
    EXPECT_LE(bounds.max.x, 100 + 41);
    EXPECT_GE(bounds.min.y, 100 - 41);
    EXPECT_LE(bounds.max.y, 100 + 41);
    // Its near box is drawn as usual: 4 × 6 pixels from (1, -6).
    const Bitmap& bitmap = *far->GlyphBitmap();
    // CoverageAt reads the bitmap through its origin at bounds.min using absolute pixels. The
    // box's top-left and bottom-right pixels are full, and the pixel just right of the box is
    // empty.
    EXPECT_EQ(CoverageAt(bitmap, bounds.min, 101, 95), 255);
    EXPECT_EQ(CoverageAt(bitmap, bounds.min, 104, 99), 255);
    EXPECT_EQ(CoverageAt(bitmap, bounds.min, 105, 99), 0);
    }
