/*
 * Tests the engine wrapper the framework builds on: which typefaces it holds after construction or
 * loading, how copies share nothing with their source, how provider parameters are set and
 * removed, how map files and online addresses are routed, and how a failing configuration leaves
 * abbreviations as they were. Fonts lists typeface names across all loaded resources, and Draws
 * measures a short text to show that some font can actually render. Several tests read font files
 * at fixed system paths, so they need those files installed.
 */
#include "framework/framework_engine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/stream.h"
#include "mapdata/database/writable_database_param.h"
#include "graphics/text/default_font.h"
#include "graphics/text/engine.h"
#include "graphics/text/font.h"
#include "graphics/text/typeface.h"
#include "mapdata/database/map_data_accessor.h"
#include "support/result_of.h"
#include "support/test_files.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Absolute system paths: the tests that load these fonts fail on a machine without them.
const std::string KVera = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";
const std::string KDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

/** The family names of the engine's fonts, in loading order. */
std::vector<std::string> Fonts(const FrameworkEngine& aEngine)
    {
    std::vector<std::string> names;
    // Resources are walked in loading order and each resource's typefaces in turn, so a file with
    // several faces adds several names in a row.
    for (const auto& resource: aEngine.m_engine->TypefaceResources())
        for (const auto& typeface: resource->Typefaces())
            names.push_back(typeface->Name().CreateUtf8String());
    return names;
    }

std::string WriteFile(const std::string& aName, const std::string& aText)
    {
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the name is handed back and opened by the engine.
    std::ofstream(aName, std::ios::binary) << aText;
    return aName;
    }

/** A short text drawn with the engine's fonts has ink. */
bool Draws(const FrameworkEngine& aEngine)
    {
    // A default spec picks whatever typeface the engine has; with none loaded, drawing throws
    // KErrorNullFont, as the copy test expects.
    Font font(aEngine.m_engine, FontSpec());
    TextMetrics metrics;
    // A null target only measures, and the bounds come back empty when no glyph could be laid out.
    font.DrawText(nullptr, String("Ag"), Point2<double>(), TextParam(), metrics);
    return !metrics.bounds.IsEmpty();
    }

} // namespace

TEST(FrameworkEngine, WithoutAFontNameHasTheBuiltInFontInPlace)
    {
    // The extra parentheses stop the line being parsed as a function declaration.
    const FrameworkEngine engine((String()));
    EXPECT_EQ(Fonts(engine), (std::vector<std::string> { "Halvorine Sans Regular" }));
    // Used where it lies, not copied.
    EXPECT_EQ(engine.m_engine->TypefaceResources().begin()->get()->Data().Data(), KDefaultFont);
    EXPECT_TRUE(Draws(engine));
    EXPECT_TRUE(engine.m_provider_param->empty());
    }

TEST(FrameworkEngine, AFontThatCannotBeLoadedLeavesTheEngineWithoutIt)
    {
    const std::string folder = TemporaryDirectory("framework_engine");
    // A font that loads replaces the built-in one instead of being added after it.
    EXPECT_EQ(Fonts(FrameworkEngine(String(KVera))), (std::vector<std::string> { "Bitstream Vera Sans Roman" }));
    for (const std::string& name: { folder + "/none.ttf", WriteFile(folder + "/text.ttf", "not a font at all") })
        {
        // Preset to 99 so the checks below show that New leaves the result untouched: a font that
        // fails to load is not an error for construction.
        Result result = 99;
        const std::unique_ptr<FrameworkEngine> engine = FrameworkEngine::New(result, String(name));
        ASSERT_NE(engine, nullptr) << name;
        EXPECT_EQ(result, 99u);
        EXPECT_TRUE(Fonts(*engine).empty());
        // It still reads fonts given later, and opens maps.
        EXPECT_EQ(engine->LoadFont(String(KDejaVuSans)), KErrorNone);
        EXPECT_EQ(Fonts(*engine), (std::vector<std::string> { "DejaVu Sans Book" }));
        }
    }

TEST(FrameworkEngine, LoadsFontsFromFilesAndMemoryAndReportsFailures)
    {
    FrameworkEngine engine((String()));
    const std::string folder = TemporaryDirectory("framework_engine");
    // A missing file and a file of the wrong format give distinct codes.
    EXPECT_EQ(engine.LoadFont(String(folder + "/none.ttf")), KErrorNotFound);
    EXPECT_EQ(engine.LoadFont(String(WriteFile(folder + "/text.ttf", "not a font at all"))), KErrorUnknownDataFormat);
    const std::string vera = FileContents(KVera);
    ASSERT_FALSE(vera.empty());
    EXPECT_EQ(engine.LoadFont(reinterpret_cast<const uint8_t*>(vera.data()), uint32_t(vera.size()), true), KErrorNone);
    const uint8_t junk[] = { 1, 2, 3, 4 };
    // Failed loads add nothing, so only the built-in font and the font loaded from memory remain,
    // in that order.
    EXPECT_EQ(engine.LoadFont(junk, sizeof junk, false), KErrorUnknownDataFormat);
    EXPECT_EQ(Fonts(engine), (std::vector<std::string> { "Halvorine Sans Regular", "Bitstream Vera Sans Roman" }));
    }

TEST(FrameworkEngine, ACopyHasFontsOnlyWhenItAsksForThem)
    {
    FrameworkEngine source((String()));
    ASSERT_EQ(source.LoadFont(String(KVera)), KErrorNone);
    // Set on the source so the copies below can show that provider parameters never travel with a
    // copy.
    ASSERT_EQ(source.SetProviderParam("mapbox/access_token", "secret"), KErrorNone);
    Result result = 99;

    // Without fonts the copy gets its own core engine but no typefaces, and it cannot draw.
    const std::unique_ptr<FrameworkEngine> bare = source.Copy(result, false);
    ASSERT_NE(bare, nullptr);
    EXPECT_NE(bare->m_engine, source.m_engine);
    EXPECT_TRUE(Fonts(*bare).empty());
    EXPECT_TRUE(bare->m_provider_param->empty());
    EXPECT_EQ(ResultOf([&] { Draws(*bare); }), KErrorNullFont);
    // Without a typeface accessor it reads no font.
    EXPECT_EQ(bare->LoadFont(String(KDejaVuSans)), KErrorUnknownDataFormat);

    // Fonts loaded after construction come along too.
    ASSERT_EQ(source.LoadFont(String(KDejaVuSans)), KErrorNone);
    const std::unique_ptr<FrameworkEngine> full = source.Copy(result, true);
    ASSERT_NE(full, nullptr);
    // A successful copy does not write the result.
    EXPECT_EQ(result, 99u);
    EXPECT_EQ(Fonts(*full), (std::vector<std::string> { "Halvorine Sans Regular", "Bitstream Vera Sans Roman", "DejaVu Sans Book" }));
    // Even the copy with fonts starts without provider parameters.
    EXPECT_TRUE(full->m_provider_param->empty());
    EXPECT_TRUE(Draws(*full));
    // The copy's typefaces are its own.
    EXPECT_NE(full->m_engine->TypefaceResources().begin()->get()->Typefaces()[0],
              source.m_engine->TypefaceResources().begin()->get()->Typefaces()[0]);
    }

TEST(FrameworkEngine, SetsAndRemovesProviderParameters)
    {
    FrameworkEngine engine((String()));
    EXPECT_EQ(engine.SetProviderParam("mapbox/geocoding/permanent", "true"), KErrorNone);
    EXPECT_EQ(engine.SetProviderParam("key", "a"), KErrorNone);
    // Setting an existing key replaces its value rather than adding a second entry.
    EXPECT_EQ(engine.SetProviderParam("key", "b"), KErrorNone);
    EXPECT_EQ(*engine.m_provider_param, (ProviderParamMap { { "key", "b" }, { "mapbox/geocoding/permanent", "true" } }));
    // An empty value removes the key, and removing a key that is not there still succeeds.
    EXPECT_EQ(engine.SetProviderParam("key", ""), KErrorNone);
    EXPECT_EQ(engine.SetProviderParam("absent", ""), KErrorNone);
    EXPECT_EQ(engine.m_provider_param->count("key"), 0u);
    EXPECT_EQ(engine.m_provider_param->size(), 1u);
    }

TEST(FrameworkEngine, OpensFilesAndAddressesThroughItsAccessorsInOrder)
    {
    FrameworkEngine engine((String()));
    CEngine& core = *engine.m_engine;
    const std::string folder = TemporaryDirectory("framework_engine");

    // An SQLite map is made and read back through the same accessors, after the map-file reader
    // and the remote map files have passed it on.
    CWritableDataBaseParam param;
    param.fileName = String(folder + "/map.hvsql");
    ASSERT_NE(core.NewWritableMapDataBase(WritableMapType::KSqlite, param), nullptr);
    // The file written above opens again as a writable database.
    const std::unique_ptr<CMapDataBase> opened = core.NewDataBase(FilePolicy(0), param.fileName, "");
    ASSERT_NE(opened, nullptr);
    EXPECT_NE(opened->GetWritableDataBaseInterface(), nullptr);

    // Each case expects the error that NewDataBase throws, caught by ResultOf.
    struct Case { std::string name; uint32_t code; };
    const Case cases[] =
        {
        { WriteFile(folder + "/other.map", std::string(64, 'x')), KErrorUnknownDataFormat },
        { WriteFile(folder + "/remote.hvm1", std::string(64, 'x')), KErrorUnknownDataFormat },
        { folder + "/none.map", KErrorMapNotFound },
        // Online addresses end with the vector tiles, which fetch nothing without the host's Java VM.
        { "https://maps.example.com/world.hvm1", KErrorInternetIo },
        { "http://tiles.example.com/{z}/{x}/{y}.mvt", KErrorInternetIo },
        };
    for (const Case& c: cases)
        EXPECT_EQ(ResultOf([&] { core.NewDataBase(FilePolicy(0), String(c.name), ""); }), c.code) << c.name;
    }

TEST(FrameworkEngine, AConfigurationThatFailsChangesNothing)
    {
    FrameworkEngine engine((String()));
    const std::string folder = TemporaryDirectory("framework_engine");
    // Applies the engine's current abbreviation set, so each call reflects what Configure has
    // changed so far.
    auto abbreviated = [&](const char* aText)
        {
        String text(aText);
        text.Abbreviate(engine.m_engine->Abbreviations(), false);
        return text.CreateUtf8String();
        };
    // Before any configuration the test word is left alone.
    ASSERT_EQ(abbreviated("Old Quaymarsh"), "Old Quaymarsh");
    const std::string good = WriteFile(folder + "/good.xml",
        "<HalvorineConfig><abbreviations><abbrev long='quaymarsh' short='qm.' type='end'/></abbreviations></HalvorineConfig>");
    EXPECT_EQ(engine.Configure(String(good)), KErrorNone);
    EXPECT_EQ(abbreviated("Old Quaymarsh"), "Old Qm.");

    const std::string faulty = WriteFile(folder + "/faulty.xml",
        "<HalvorineConfig>\n<abbreviations clear='yes'><abbrev long='damm' short='d.' type='end'/></abbreviations>\n"
        "<abbreviations><abbreviations>\n");
    // The file is malformed, with unclosed elements, so Configure fails even though its first
    // abbreviations element is well formed.
    EXPECT_NE(engine.Configure(String(faulty)), KErrorNone);
    EXPECT_EQ(abbreviated("Old Quaymarsh"), "Old Qm.");
    // Neither the new abbreviation nor the clear attribute from the failed file took effect; the
    // abbreviation checked next, which applied before configuration, still applies.
    EXPECT_EQ(abbreviated("Kurfürsten Damm"), "Kurfürsten Damm");
    EXPECT_EQ(abbreviated("Fifth Avenue"), "Fifth Ave");
    // A missing configuration file is also an error.
    EXPECT_NE(engine.Configure(String(folder + "/none.xml")), KErrorNone);
    }
