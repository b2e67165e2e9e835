// The engine's fonts: loading through typeface readers, the choice of a typeface, the glyph cache,
// the glyph log, copies of fonts for other engines and their use on other threads.
#include "graphics/text/engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/string.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/default_font.h"
#include "graphics/text/font.h"
#include "graphics/text/font_support.h"
#include "graphics/text/typeface.h"
#include "support/allocation_watch.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

class FakeGlyph final: public CGlyph
    {
    public:
    explicit FakeGlyph(float advance): CGlyph(advance, 0.7f, 0.2f) { }
    Result Draw(GraphicsContext*, const TypefaceInstance&, double, double, Rect* bounds) override
        {
        if (bounds)
            *bounds = Rect();
        return KErrorNone;
        }
    };

/** A typeface with glyphs for the codes it is given, counting the glyphs it makes. */
class FakeTypeface final: public CTypeface
    {
    public:
    FakeTypeface(const char* name, uint32_t style, std::u16string codes): m_codes(std::move(codes))
        {
        m_name = String(name);
        m_style = style;
        }

    std::unique_ptr<CGlyph> Glyph(int code) override
        {
        if (!HasCharacter(code))
            return nullptr;
        made++;
        return std::make_unique<FakeGlyph>(0.5f);
        }
    bool HasCharacter(int code) const override { return m_codes.find(char16_t(code)) != std::u16string::npos; }
    void OnNewInstance() override { }
    size_t MemoryUsed() const override { return sizeof(*this); }
    void ClearCachedData() override { }

    int made = 0;

    private:
    std::u16string m_codes;
    };

/**
Reads "fonts" whose first byte says what to do: 'f' makes a resource of fake typefaces named by
the rest of the bytes, one per comma-separated name; 'n' answers null; a digit throws that result.
Other bytes are not its format (11).
*/
class FakeAccessor final: public CTypefaceAccessor
    {
    public:
    explicit FakeAccessor(std::vector<std::string>* log = nullptr, std::string name = "fake"): m_log(log), m_name(std::move(name)) { }

    std::unique_ptr<CTypefaceResource> NewTypefaceResource(const TypefaceData& data) override
        {
        const std::string text(reinterpret_cast<const char*>(data.Data()), data.Length());
        if (m_log)
            m_log->push_back(m_name + ":" + text);
        if (text.empty())
            throw Result(KErrorUnknownDataFormat);
        if (text[0] == 'n')
            return nullptr;
        if (text[0] >= '0' && text[0] <= '9')
            throw Result(uint32_t(std::stoul(text)));
        if (text[0] != 'f')
            throw Result(KErrorUnknownDataFormat);
        auto resource = std::make_unique<CTypefaceResource>(data);
        size_t start = 1;
        while (start <= text.size())
            {
            size_t end = text.find(',', start);
            if (end == std::string::npos)
                end = text.size();
            resource->AddTypeface(std::make_unique<FakeTypeface>(text.substr(start, end - start).c_str(), 0, u"ABC \u00C9"));
            start = end + 1;
            }
        return resource;
        }
    void ClearCachedData() override { }

    private:
    std::vector<std::string>* m_log;
    std::string m_name;
    };

/** A resource of the given typefaces, for loading into an engine through an accessor that hands it out. */
class HandingAccessor final: public CTypefaceAccessor
    {
    public:
    explicit HandingAccessor(std::vector<std::shared_ptr<FakeTypeface>>* next): m_next(next) { }

    std::unique_ptr<CTypefaceResource> NewTypefaceResource(const TypefaceData& data) override
        {
        // A resource takes typefaces as owned objects; these are shared with the test through a
        // deleter that keeps the test's reference alive.
        auto resource = std::make_unique<CTypefaceResource>(data);
        for (const std::shared_ptr<FakeTypeface>& typeface: *m_next)
            resource->AddTypeface(std::unique_ptr<CTypeface>(new ProxyTypeface(typeface)));
        return resource;
        }
    void ClearCachedData() override { }

    /** Forwards to a fake typeface the test keeps. */
    class ProxyTypeface final: public CTypeface
        {
        public:
        explicit ProxyTypeface(std::shared_ptr<FakeTypeface> target): m_target(std::move(target))
            {
            m_name = m_target->Name();
            m_style = m_target->Style();
            }
        std::unique_ptr<CGlyph> Glyph(int code) override { return m_target->Glyph(code); }
        bool HasCharacter(int code) const override { return m_target->HasCharacter(code); }
        void OnNewInstance() override { }
        size_t MemoryUsed() const override { return 0; }
        void ClearCachedData() override { }

        private:
        std::shared_ptr<FakeTypeface> m_target;
        };

    private:
    std::vector<std::shared_ptr<FakeTypeface>>* m_next;
    };

void LoadBytes(CEngine& engine, const std::string& bytes)
    {
    engine.LoadTypefaceResource(reinterpret_cast<const uint8_t*>(bytes.data()), unsigned(bytes.size()), true);
    }

std::vector<std::shared_ptr<CTypeface>> AllTypefaces(const CEngine& engine)
    {
    std::vector<std::shared_ptr<CTypeface>> all;
    for (const auto& resource: engine.TypefaceResources())
        for (const auto& typeface: resource->Typefaces())
            all.push_back(typeface);
    return all;
    }

/** The bucket of the glyph cache, by the hash the engine documents. */
unsigned Bucket(uint32_t code, int id)
    {
    uint32_t h = ((code & 0xFFFF) * 0x10001u) ^ ((((code >> 16) | uint32_t(id)) & 0xFFFF) << 11);
    h += h >> 11;
    return h % 4001;
    }

TGlyphKey Key(uint32_t code, const std::shared_ptr<CTypeface>& typeface)
    {
    TGlyphKey key;
    key.code = code;
    key.typeface = typeface;
    return key;
    }

} // namespace

TEST(EngineFonts, AccessorsAreAskedInTurn)
    {
    std::vector<std::string> log;
    CEngine engine;
    // No reader at all: not a known format.
    EXPECT_EQ(ResultOf([&] { LoadBytes(engine, "fA"); }), KErrorUnknownDataFormat);
    EXPECT_EQ(ResultOf([&] { engine.LoadTypefaceAccessor(nullptr); }), KErrorInvalidParameter);
    engine.LoadTypefaceAccessor(std::make_unique<FakeAccessor>(&log, "first"));
    engine.LoadTypefaceAccessor(std::make_unique<FakeAccessor>(&log, "second"));

    struct Case { const char* bytes; uint32_t want; std::vector<std::string> asked; };
    const Case cases[] =
        {
        { "fOne,Two", KErrorNone, { "first:fOne,Two" } },
        { "x", KErrorUnknownDataFormat, { "first:x", "second:x" } },     // 11 passes the data on, to the end
        { "n", KErrorUnknownDataFormat, { "first:n" } },                 // a null resource ends the search
        { "9", KErrorIo, { "first:9" } },                  // other failures go through unchanged
        { "fThree", KErrorNone, { "first:fThree" } },
        };
    for (const Case& c: cases)
        {
        log.clear();
        EXPECT_EQ(ResultOf([&] { LoadBytes(engine, c.bytes); }), c.want) << c.bytes;
        EXPECT_EQ(log, c.asked) << c.bytes;
        }
    // Only what loaded is there, with ids numbered on from font to font.
    std::vector<std::string> names;
    std::vector<int> ids;
    for (const auto& typeface: AllTypefaces(engine))
        {
        names.push_back(typeface->Name().CreateUtf8String());
        ids.push_back(typeface->Id());
        }
    EXPECT_EQ(names, std::vector<std::string>({ "One", "Two", "Three" }));
    EXPECT_EQ(ids, std::vector<int>({ 0, 1, 2 }));
    // Scripts are set as typefaces are added.
    EXPECT_EQ(AllTypefaces(engine)[0]->Scripts(), KScriptLatin);
    }

TEST(EngineFonts, TypefaceChoiceByScore)
    {
    std::vector<std::shared_ptr<FakeTypeface>> next =
        {
        std::make_shared<FakeTypeface>("Alpha Regular", 0, u"CA"),
        std::make_shared<FakeTypeface>("Beta Bold", KFontStyleBold, u"CA\u039A"),
        std::make_shared<FakeTypeface>("Gamma Italic", KFontStyleItalic | KFontStyleSerif, u"CA\u041A\u0416"),
        std::make_shared<FakeTypeface>("Alpha Regular", 0, u"CA\u4E01"),
        };
    CEngine engine;
    EXPECT_EQ(engine.Typeface(FontSpec(), 0), nullptr);
    engine.LoadTypefaceAccessor(std::make_unique<HandingAccessor>(&next));
    LoadBytes(engine, "any");
    const auto all = AllTypefaces(engine);

    struct Case { uint32_t style; uint32_t scripts; const char* family; int code; int want; };
    const Case cases[] =
        {
        { 0, 0, "", 0, 0 },                                 // equal scores: the first loaded
        { KFontStyleBold, 0, "", 0, 1 },
        { 0, KScriptGreek, "", 0, 1 },                      // the script outweighs style
        { 0, KScriptArabic, "", 0, 0 },                     // no typeface has it: style decides
        { KFontStyleItalic, KScriptArabic, "", 0, 2 },
        { 0, 0, "gAMMA iTALIC", 0, 2 },                     // the family, ignoring case
        { 0, 0, "Gamma", 0, 0 },                            // the whole name or nothing
        { 0, 0, "", 0x416, 2 },                             // only Gamma has Zhe
        { KFontStyleBold, 0, "", 0x4E01, 3 },               // only the second Alpha has it
        { KFontStyleBold, 0, "", 0x10A0, 0 },               // nobody has it: the first of all
        { KFontStyleMonospace | KFontStyleFantasy, 0, "", 0, 0 },   // these play no part
        };
    for (const Case& c: cases)
        {
        FontSpec request;
        request.style = c.style;
        request.scripts = c.scripts;
        request.family = String(c.family);
        request.instance.size = 99;     // nor does the size
        EXPECT_EQ(engine.Typeface(request, c.code), all[size_t(c.want)]) << c.style << " " << c.scripts << " " << c.family << " " << c.code;
        }
    }

TEST(EngineFonts, GlyphCacheKeepsTwoWaysMostRecentFirst)
    {
    std::vector<std::shared_ptr<FakeTypeface>> next = { std::make_shared<FakeTypeface>("Fake", 0, std::u16string()) };
    // Codes that share a bucket for the typeface's id 0: found by the documented hash.
    std::u16string codes;
    const unsigned bucket = Bucket('A', 0);
    for (uint32_t code = 'A'; code < 0xF000 && codes.size() < 3; code++)
        if (Bucket(code, 0) == bucket)
            codes.push_back(char16_t(code));
    ASSERT_EQ(codes.size(), 3u);
    next[0] = std::make_shared<FakeTypeface>("Fake", 0, codes + u"Z");
    FakeTypeface& counter = *next[0];

    CEngine engine;
    engine.LoadTypefaceAccessor(std::make_unique<HandingAccessor>(&next));
    LoadBytes(engine, "any");
    const auto typeface = AllTypefaces(engine)[0];
    ASSERT_EQ(typeface->Id(), 0);

    EXPECT_EQ(engine.Glyph(Key('A', nullptr)), nullptr);
    const auto first = engine.Glyph(Key(codes[0], typeface));
    const auto second = engine.Glyph(Key(codes[1], typeface));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Key().code, codes[0]);
    EXPECT_EQ(first->Key().typeface, typeface);
    EXPECT_EQ(counter.made, 2);
    // Both are kept; asking for the older brings it to the front.
    EXPECT_EQ(engine.Glyph(Key(codes[0], typeface)), first);
    EXPECT_EQ(engine.Glyph(Key(codes[1], typeface)), second);
    EXPECT_EQ(engine.Glyph(Key(codes[0], typeface)), first);
    EXPECT_EQ(counter.made, 2);
    // A third drops the one used least recently, the second.
    const auto third = engine.Glyph(Key(codes[2], typeface));
    EXPECT_EQ(counter.made, 3);
    EXPECT_EQ(engine.Glyph(Key(codes[0], typeface)), first);
    EXPECT_EQ(counter.made, 3);
    EXPECT_NE(engine.Glyph(Key(codes[1], typeface)), second);
    EXPECT_EQ(counter.made, 4);

    // Codes without glyphs are not cached; missing spaces get their standard widths.
    EXPECT_EQ(engine.Glyph(Key('q', typeface)), nullptr);
    EXPECT_EQ(engine.Glyph(Key(0x200C, typeface)), nullptr);
    const auto emSpace = engine.Glyph(Key(0x2003, typeface));
    ASSERT_NE(emSpace, nullptr);
    EXPECT_EQ(emSpace->Advance(), 1.0f);
    EXPECT_EQ(engine.Glyph(Key(0x2003, typeface)), emSpace);
    EXPECT_EQ(engine.Glyph(Key(0x2009, typeface))->Advance(), 0.2f);
    Rect bounds(1, 1, 5, 5);
    EXPECT_EQ(emSpace->Draw(nullptr, TypefaceInstance(), 10, 10, &bounds), KErrorNone);
    EXPECT_EQ(bounds, Rect());
    EXPECT_EQ(emSpace->GlyphBitmap(), nullptr);
    }

TEST(EngineFonts, GlyphLogIsARingOf1025)
    {
    auto engine = NewFontEngine();
    engine->LoadTypefaceResource(KDefaultFont, KDefaultFontSize, false);
    Font font(engine, FontSpec());
    TGlyphKey key;
    key.code = 'x';
    key.typeface = font.MainTypeface();
    const auto glyph = font.Glyph(key);
    glyph->Draw(nullptr, TypefaceInstance(), 0, 0, nullptr);
    ASSERT_NE(glyph->GlyphBitmap(), nullptr);

    EXPECT_EQ(engine->GlyphLogIndex(), 0);
    EXPECT_EQ(engine->LoggedGlyph(0).color, Color(0xFF000000));
    EXPECT_EQ(engine->LoggedGlyph(1024).bitmap, nullptr);
    for (int i = 0; i < 1025; i++)
        engine->LogGlyph(*glyph, Point(i, -i), Color(uint32_t(i)));
    EXPECT_EQ(engine->GlyphLogIndex(), 0);
    EXPECT_EQ(engine->LoggedGlyph(1024).position, Point(1024, -1024));
    EXPECT_EQ(engine->LoggedGlyph(1024).bitmap, glyph->GlyphBitmap());
    engine->LogGlyph(*glyph, Point(7, 7), Color(0x80112233));
    EXPECT_EQ(engine->GlyphLogIndex(), 1);
    EXPECT_EQ(engine->LoggedGlyph(0).position, Point(7, 7));
    EXPECT_EQ(engine->LoggedGlyph(0).color, Color(0x80112233));
    EXPECT_EQ(engine->LoggedGlyph(1).position, Point(1, -1));
    }

TEST(EngineFonts, CopiedFontsShareTheirDataNotTheirTypefaces)
    {
    auto original = NewFontEngine();
    original->LoadTypefaceResource(String(KVera));
    original->LoadTypefaceResource(KDefaultFont, KDefaultFontSize, false);
    auto copy = NewFontEngine();
    copy->LoadTypefaceResource(String(KVeraMono));
    copy->CopyFonts(*original);

    const auto originals = AllTypefaces(*original);
    const auto copies = AllTypefaces(*copy);
    ASSERT_EQ(copies.size(), 3u);
    std::vector<const CTypefaceResource*> resources;
    for (const auto& resource: copy->TypefaceResources())
        resources.push_back(resource.get());
    std::vector<const CTypefaceResource*> originalResources;
    for (const auto& resource: original->TypefaceResources())
        originalResources.push_back(resource.get());
    EXPECT_EQ(resources[1]->Data().Stream(), originalResources[0]->Data().Stream());
    EXPECT_EQ(resources[2]->Data().Data(), KDefaultFont);
    for (size_t i = 0; i < 2; i++)
        {
        EXPECT_NE(copies[i + 1], originals[i]);
        EXPECT_EQ(copies[i + 1]->Name(), originals[i]->Name());
        EXPECT_EQ(copies[i + 1]->Id(), int(i) + 1);
        }

    // Copying an engine's fonts into itself loads each once more.
    copy->CopyFonts(*copy);
    EXPECT_EQ(AllTypefaces(*copy).size(), 6u);
    EXPECT_EQ(AllTypefaces(*copy)[5]->Id(), 5);
    }

TEST(EngineFonts, WarmGlyphsAllocateNothing)
    {
    auto engine = NewFontEngine();
    engine->LoadTypefaceResource(String(KVera));
    FontSpec request;
    request.instance.SetToSize(14);
    Font font(engine, request);
    C32BitColorBitmapGraphicsContext context(engine, 300, 40);
    // No letter twice: a letter drawn at another sub-pixel position renders again.
    const String text("Quick fjord nymphs wax");
    TextMetrics metrics;
    TGlyphKey key;
    key.code = 'Q';
    key.typeface = font.MainTypeface();
    ASSERT_EQ(font.DrawText(&context, text, Point2<double>(3.5, 20.25), TextParam(), metrics), KErrorNone);
    const size_t largest = LargestAllocationOf([&]
        {
        for (int i = 0; i < 10; i++)
            {
            font.DrawText(&context, text, Point2<double>(3.5, 20.25), TextParam(), metrics);
            font.DrawText(nullptr, text, Point2<double>(3.5, 20.25), TextParam(), metrics);
            engine->Glyph(key);
            }
        });
    EXPECT_EQ(largest, 0u);
    EXPECT_EQ(metrics.count, int(text.Length()));
    }

TEST(FontThreads, CopiedFontsDrawOnTwoThreads)
    {
    // Fonts too large for memory are read through streams while drawing. Each engine reads
    // through streams of its own, so a copy for another thread draws at the same time as the
    // original, and both draw what either would alone.
    auto original = NewFontEngine();
    original->LoadTypefaceResource(String(KVera));
    original->LoadTypefaceResource(String(KDejaVuSans));
    auto copy = NewFontEngine();
    copy->CopyFonts(*original);

    const String texts[] =
        {
        String("The quick brown fox jumps over the lazy dog 0123456789"),
        String("\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB6\xD0\xB5 \xD0\xB5\xD1\x89\xD1\x91 \xCE\xB1\xCE\xB2\xCE\xB3 \xE2\x82\xAC\xC2\xA3"),
        String("Sphinx of black quartz, judge my vow! QWERTZ \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F"),
        };
    auto draw = [&texts](const std::shared_ptr<CEngine>& engine, std::vector<uint8_t>& pixels)
        {
        C32BitColorBitmapGraphicsContext context(engine, 700, 260);
        double y = 20;
        for (int round = 0; round < 4; round++)
            for (const String& text: texts)
                {
                FontSpec request;
                request.instance.SetToSize(9 + 3 * round);
                Font font(engine, request);
                TextMetrics metrics;
                font.DrawText(&context, text, Point2<double>(2.25 + round, y), TextParam(), metrics);
                y += 17;
                }
        const Bitmap& bitmap = *context.Bitmap();
        pixels.assign(bitmap.Data(), bitmap.Data() + bitmap.ByteCount());
        };

    std::vector<uint8_t> alone;
    auto reference = NewFontEngine();
    reference->CopyFonts(*original);
    draw(reference, alone);

    std::vector<uint8_t> first;
    std::vector<uint8_t> second;
    std::thread one([&] { draw(original, first); });
    std::thread two([&] { draw(copy, second); });
    one.join();
    two.join();
    EXPECT_EQ(first, alone);
    EXPECT_EQ(second, alone);
    }
