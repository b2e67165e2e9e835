/*
 * Tests the text engine's starting state, its chain of map-data accessors, its XML configuration
 * and its drawing-cancel flag. ScriptedAccessor writes each call into a shared Log and answers
 * with a database, null or a thrown Result code, and it keeps its last arguments in public fields.
 * ScriptedEngine loads a row of these accessors so a test can check which accessors the engine
 * asked, in what order and with what. Configure feeds an XML string to the engine as a memory
 * stream and turns a thrown Result into a code. CoverageRaster totals what the rasteriser emits.
 */
#include "graphics/text/engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/block_cache.h"
#include "core/result.h"
#include "core/stream.h"
#include "mapdata/database/writable_database_param.h"
#include "geometry/path.h"
#include "mapdata/database/map_data_accessor.h"
#include "support/abbreviations.h"
#include "support/allocation_watch.h"
#include "support/contours.h"
#include "support/result_of.h"
#include "support/test_database.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Type = AbbreviationType;

// What the scripted accessors are asked, in order: "a:file", "a:online", "a:writable", and "~a"
// when accessor a is destroyed.
using Log = std::vector<std::string>;

// An accessor's answer: a database named after the accessor, null, or a thrown result.
constexpr uint32_t KDataBase = 0;
// KNull takes the largest value so it can never equal KDataBase (0); Answer throws every other
// value as a Result code.
constexpr uint32_t KNull = UINT32_MAX;

// Records each call as "name:kind" in the shared log and keeps the arguments of the latest call in
// public fields for the test to read.
class ScriptedAccessor final: public CMapDataAccessor
    {
    public:
    // A writableType of -1 is what ScriptedEngine gives accessors with no listed type; the tests
    // expect it to match no writable map type.
    ScriptedAccessor(std::string name, Log& log, uint32_t answer, int writableType = -1):
        m_name(std::move(name)), m_log(log), m_answer(answer), m_writableType(writableType)
        {
        }
    // The destructor writes to the log through a reference, so the Log must outlive the accessor;
    // ScriptedEngine arranges this by the order of its members.
    ~ScriptedAccessor() override { m_log.push_back("~" + m_name); }

    using CMapDataAccessor::NewDataBase;
    // Stores the raw cache pointer and the name as UTF-8 so the tests can compare them with the
    // engine's own cache and the name they passed.
    std::unique_ptr<CMapDataBase> NewDataBase(FilePolicy policy, std::shared_ptr<FileBufferCache> cache, const String& name,
                                              const std::string* key) override
        {
        m_log.push_back(m_name + ":file");
        policyGiven = policy;
        cacheGiven = cache.get();
        nameGiven = name.CreateUtf8String();
        keyGiven = key ? *key : "<none>";
        return Answer();
        }
    // The online key arrives by reference and is stored as given, so an empty key stays an empty
    // string here (the file path turns it into null).
    std::unique_ptr<CMapDataBase> NewOnlineDataBase(const String& url, const std::string& key) override
        {
        m_log.push_back(m_name + ":online");
        nameGiven = url.CreateUtf8String();
        keyGiven = key;
        return Answer();
        }
    std::unique_ptr<CMapDataBase> NewWritableDataBase(const CWritableDataBaseParam& param) override
        {
        m_log.push_back(m_name + ":writable");
        // Only the address is kept; the test compares it with its own param, and it is not valid
        // once that param is gone.
        paramGiven = &param;
        return Answer();
        }
    int WritableMapType() const override { return m_writableType; }
    std::unique_ptr<CMapDataBase> NewDataBase(std::unique_ptr<InputStream>) override
        {
        // Fails the test if the engine ever calls the stream overload.
        ADD_FAILURE() << "the engine opens no streams itself";
        return nullptr;
        }

    // These defaults are what a test reads if the matching method was never called.
    FilePolicy policyGiven = FilePolicy::KCached;
    const FileBufferCache* cacheGiven = nullptr;
    std::string nameGiven;
    std::string keyGiven;
    const CWritableDataBaseParam* paramGiven = nullptr;

    private:
    // KNull must be checked first: it is not KDataBase, so it would otherwise be thrown as a code.
    // The database carries the accessor's name so a test can see from Name() which accessor
    // answered.
    std::unique_ptr<CMapDataBase> Answer()
        {
        if (m_answer == KNull)
            return nullptr;
        if (m_answer != KDataBase)
            throw Result(m_answer);
        auto db = std::make_unique<TestDataBase>();
        db->SetName(m_name);
        return db;
        }

    std::string m_name;
    Log& m_log;
    uint32_t m_answer;
    int m_writableType;
    };

/** An engine with accessors "a", "b", ... answering as listed; their handles stay valid while it lives. */
struct ScriptedEngine
    {
    // Accessor i is named 'a' + i; when writableTypes is shorter than answers, the remaining
    // accessors get -1.
    explicit ScriptedEngine(const std::vector<uint32_t>& answers, const std::vector<int>& writableTypes = { })
        {
        for (size_t i = 0; i < answers.size(); i++)
            {
            auto accessor = std::make_unique<ScriptedAccessor>(std::string(1, char('a' + i)), log, answers[i],
                                                               i < writableTypes.size() ? writableTypes[i] : -1);
            // The raw pointer is taken before the move, since the unique_ptr is empty afterwards;
            // the engine owns the accessor from then on.
            accessors.push_back(accessor.get());
            engine->LoadMapDataAccessor(std::move(accessor));
            }
        }

    // log is declared before engine, so it is destroyed after it, and the accessors' destructors
    // can still append to it when the engine goes away or is reset.
    Log log;
    std::vector<ScriptedAccessor*> accessors;
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    };

uint32_t Configure(CEngine& engine, std::string_view xml)
    {
    MemoryInputStream stream(reinterpret_cast<const uint8_t*>(xml.data()), int64_t(xml.size()));
    // ResultOf gives KErrorNone when Configure returns normally and the thrown code otherwise.
    return ResultOf([&] { engine.Configure(stream); });
    }

/** Counts the pixels a fill covers and sums their coverage. */
class CoverageRaster final: public MRaster
    {
    public:
    // The row argument is ignored. Each span adds its length to pixels and length × coverage to
    // coverageSum, so a fully covered pixel adds 255; the product is widened to 64 bits before it
    // is added.
    void DrawSpan(int, int count, const TRasterSpan* spans) override
        {
        for (int i = 0; i < count; i++)
            {
            pixels += spans[i].length;
            coverageSum += int64_t(spans[i].length) * spans[i].coverage;
            }
        }
    // A 100 × 100 pixel clip, large enough to hold the test square at 10 to 20 pixels.
    Rect Clip() const override { return Rect(0, 0, 100, 100); }

    int pixels = 0;
    int64_t coverageSum = 0;
    };

} // namespace

// The starting dictionary is compared with PopulateDictionariesStandard through the abbreviations
// it produces for sample names, while the letter-case map is compared directly.
TEST(CEngine, StartsWithTheStandardDictionariesAndTheNoticeEntry)
    {
    const auto engine = std::make_unique<CEngine>();

    AbbreviationDictionary standard;
    std::map<String, int> standardWords;
    CEngine::PopulateDictionariesStandard(standard, standardWords);
    EXPECT_EQ(engine->LetterCaseWords(), standardWords);
    for (const char16_t* text: { u"Saint Paul Street", u"Avenue Foch", u"Calle Mayor", u"Berliner Straße", u"Kungsgatan" })
        EXPECT_EQ(Abbreviated(engine->Abbreviations(), text, false), Abbreviated(standard, text, false));

    // The notice dictionary holds the one entry, in its case forms, and none of the place names.
    const AbbreviationDictionary& notices = engine->NoticeAbbreviations();
    EXPECT_EQ(Lookup(notices, u"OpenStreetMap", Type::KAnywhere).first, u"OSM");
    EXPECT_EQ(Lookup(notices, u"OPENSTREETMAP", Type::KAnywhere).first, u"OSM");
    EXPECT_EQ(Lookup(notices, u"OpenStreetMap", Type::KEnd).first, u"<none>");
    EXPECT_EQ(Lookup(notices, u"Street", Type::KEnd).first, u"<none>");
    EXPECT_EQ(Abbreviated(notices, u"Map data OpenStreetMap contributors", false), u"Map data OSM contributors");
    EXPECT_EQ(Lookup(engine->Abbreviations(), u"OpenStreetMap", Type::KAnywhere).first, u"<none>");

    EXPECT_FALSE(engine->DrawingCancelled());
    EXPECT_EQ(engine->ScratchEnvelope().Contours(), 0u);
    ASSERT_NE(engine->FileCache(), nullptr);
    EXPECT_EQ(engine->FileCache()->Size(), 0u);
    // A temporary engine is compared here, so the two pointers can only be equal if the cache were
    // shared.
    EXPECT_NE(CEngine().FileCache(), engine->FileCache());     // each engine has its own
    }

// When several locales define the same word and type, the entry from the locale loaded later
// replaces the earlier one.
TEST(CEngine, LaterLocalesWin)
    {
    const auto engine = std::make_unique<CEngine>();
    const AbbreviationDictionary& d = engine->Abbreviations();
    EXPECT_EQ(Lookup(d, u"saint", Type::KStart).first, u"st.");      // fr after en
    EXPECT_EQ(Lookup(d, u"Saint", Type::KStart).first, u"St.");
    EXPECT_EQ(Lookup(d, u"avenue", Type::KStart).first, u"av.");     // fr; en has it at the end only
    EXPECT_EQ(Lookup(d, u"avenue", Type::KEnd).first, u"ave");

    struct Case { const char16_t* text; bool remove; const char16_t* want; };
    const Case cases[] =
        {
        { u"Saint Paul Street", false, u"St. Paul St" },
        { u"Avenue Foch", false, u"Av. Foch" },
        { u"Foch Avenue", false, u"Foch Ave" },
        { u"Calle Mayor", false, u"C. Mayor" },
        { u"Berliner Straße", false, u"Berliner Str." },
        { u"Kungsgatan", false, u"Kungsg." },
        { u"Main St.", true, u"Main " },                  // St. is known through de and se
        };
    // For "Main St.", removal drops the abbreviation but keeps the space before it, giving "Main
    // ".
    for (const Case& c: cases)
        EXPECT_EQ(Abbreviated(d, c.text, c.remove), std::u16string(c.want)) << c.remove;
    }

TEST(PopulateDictionaries, LetterCaseWords)
    {
    AbbreviationDictionary d;
    std::map<String, int> words;
    // A word already in the map keeps its value, so "the" stays 7 and is not reset to 1.
    words[S(u"the")] = 7;                        // already there: keeps its value
    CEngine::PopulateDictionaries(*AbbreviationInfoForLocale("en"), d, words);

    struct Case { const char16_t* word; int want; };
    const Case cases[] =
        {
        { u"the", 7 }, { u"THE", 1 }, { u"of", 1 }, { u"OF", 1 }, { u"within", 1 }, { u"WITHIN", 1 },
        { u"US", 2 }, { u"XII", 2 }, { u"IV", 2 },
        { u"Of", 0 }, { u"us", 0 }, { u"street", 0 },
        };
    for (const Case& c: cases)
        {
        auto found = words.find(S(c.word));
        // On failure, the word's length in code units is printed so that words differing only in
        // case can be told apart.
        EXPECT_EQ(found == words.end() ? 0 : found->second, c.want) << Units(S(c.word)).size();
        }
    // 25 words stored in lower and upper case, plus 14 stored in capitals only, makes 64 entries.
    EXPECT_EQ(words.size(), 25u * 2 + 14u);

    // The engine's map serves title case: stop words stay small after the first word, listed capitals stay.
    const auto engine = std::make_unique<CEngine>();
    String title = S(u"war OF THE roses and king george IV");
    // Words with value 1 stay lower case unless they come first, and words with value 2 stay in
    // capitals, so "OF THE" becomes "of the" and "IV" stays as it is.
    title.SetCase(LetterCase::KTitle, &engine->LetterCaseWords());
    EXPECT_EQ(Units(title), u"War of the Roses and King George IV");
    String first = S(u"the river");
    first.SetCase(LetterCase::KTitle, &engine->LetterCaseWords());
    // The first word is capitalised even when it is a listed small word.
    EXPECT_EQ(Units(first), u"The River");
    }

// The corners 640 and 1280 in 64ths are pixels 10 to 20, so the fill covers 10 × 10 = 100 whole
// pixels at coverage 255, a sum of 25500. LargestAllocationOf returning 0 means Render made no
// heap allocation.
TEST(CEngine, TheRasteriserFillsWithoutAllocating)
    {
    const auto engine = std::make_unique<CEngine>();
    // A 10 by 10 pixel square, in 64ths.
    const Contour square = MakeContour({ { 640, 640 }, { 1280, 640 }, { 1280, 1280 }, { 640, 1280 } }, true);
    CoverageRaster raster;
    EXPECT_EQ(LargestAllocationOf([&] { engine->Rasteriser().Render(square, raster); }), 0u);
    EXPECT_EQ(raster.pixels, 100);
    EXPECT_EQ(raster.coverageSum, 100 * 255);
    }

TEST(CEngine, DestroysItsAccessorsLastAddedFirst)
    {
    ScriptedEngine scripted({ KDataBase, KDataBase, KDataBase });
    scripted.engine.reset();
    // The accessors are destroyed in the reverse of their loading order, and a null accessor is
    // rejected with KErrorInvalidParameter.
    EXPECT_EQ(scripted.log, (Log { "~c", "~b", "~a" }));
    EXPECT_EQ(ResultOf([] { CEngine().LoadMapDataAccessor(nullptr); }), KErrorInvalidParameter);
    }

TEST(CEngine, NewDataBaseAsksTheAccessorsInTurn)
    {
    struct Case
        {
        const char* name;
        std::vector<uint32_t> answers;      // one for each accessor, in order
        uint32_t wantFailure;
        const char* wantFrom;               // the accessor whose database comes back; "" for null
        Log wantLog;
        };
    // Trace of the first row: a throws KErrorUnimplemented and b throws KErrorUnknownDataFormat,
    // so the search moves on; c answers, so d is never asked. KErrorNotFound ends the search as
    // KErrorMapNotFound, and other codes end it unchanged.
    const Case cases[] =
        {
        { "map.hvm", { KErrorUnimplemented, KErrorUnknownDataFormat, KDataBase, KDataBase }, KErrorNone, "c", { "a:file", "b:file", "c:file" } },
        { "map.hvm", { KNull, KDataBase }, KErrorNone, "", { "a:file" } },               // a null answer ends the search
        { "map.hvm", { KErrorUnimplemented, KErrorNotFound, KDataBase }, KErrorMapNotFound, "", { "a:file", "b:file" } },     // no such file
        { "map.hvm", { KErrorIo, KDataBase }, KErrorIo, "", { "a:file" } },
        { "map.hvm", { KErrorUnknownDataFormat, XmlResult(4, 2, 3) }, XmlResult(4, 2, 3), "", { "a:file", "b:file" } },
        { "map.hvm", { KErrorUnknownDataFormat, KErrorUnimplemented }, KErrorUnknownDataFormat, "", { "a:file", "b:file" } },               // nobody takes it
        { "map.hvm", { }, KErrorUnknownDataFormat, "", { } },
        // Online names, told by their exact, case-sensitive scheme.
        { "https://maps.example/x.hvm1", { KErrorUnimplemented, KDataBase }, KErrorNone, "b", { "a:online", "b:online" } },
        { "http://maps.example/x.hvm1", { KDataBase }, KErrorNone, "a", { "a:online" } },
        { "http:", { KErrorNotFound }, KErrorMapNotFound, "", { "a:online" } },
        { "https:", { KErrorUnimplemented }, KErrorUnknownDataFormat, "", { "a:online" } },
        { "HTTPS://maps.example/x.hvm1", { KDataBase }, KErrorNone, "a", { "a:file" } },
        { "Http://x", { KDataBase }, KErrorNone, "a", { "a:file" } },
        { "http", { KDataBase }, KErrorNone, "a", { "a:file" } },
        { "https//x", { KDataBase }, KErrorNone, "a", { "a:file" } },
        { "", { KDataBase }, KErrorNone, "a", { "a:file" } },
        };
    // Names starting with exactly "http:" or "https:" go to NewOnlineDataBase; any other spelling,
    // including capitals or a missing colon, is treated as a file name.
    for (const Case& c: cases)
        {
        SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(c.answers.size()) + " accessors");
        ScriptedEngine scripted(c.answers);
        std::unique_ptr<CMapDataBase> db;
        EXPECT_EQ(ResultOf([&] { db = scripted.engine->NewDataBase(FilePolicy::KCached, String(c.name), ""); }), c.wantFailure);
        EXPECT_EQ(db ? db->Name() : "", c.wantFrom);
        EXPECT_EQ(scripted.log, c.wantLog);
        // Every accessor that was asked received the name unchanged.
        for (size_t i = 0; i < c.wantLog.size(); i++)
            EXPECT_EQ(scripted.accessors[i]->nameGiven, c.name);
        }
    }

TEST(CEngine, NewDataBasePassesThePolicyTheCacheAndTheKey)
    {
    ScriptedEngine scripted({ KDataBase });
    ScriptedAccessor& accessor = *scripted.accessors[0];
    CEngine& engine = *scripted.engine;

    // A non-ASCII name must come back unchanged after the round trip through String and UTF-8.
    engine.NewDataBase(FilePolicy::KMemoryMapped, String("mapé.hvm"), "");
    EXPECT_EQ(accessor.nameGiven, "mapé.hvm");
    EXPECT_EQ(accessor.policyGiven, FilePolicy::KMemoryMapped);
    EXPECT_EQ(accessor.cacheGiven, engine.FileCache().get());
    EXPECT_EQ(accessor.keyGiven, "<none>");     // an empty key is no key

    // A non-empty key reaches the file accessor as given.
    engine.NewDataBase(FilePolicy::KSimpleFile, String("map.hvm"), "0123456789abcdef");
    EXPECT_EQ(accessor.policyGiven, FilePolicy::KSimpleFile);
    EXPECT_EQ(accessor.keyGiven, "0123456789abcdef");

    engine.NewDataBase(FilePolicy::KCached, String("https://maps.example/x.hvm1"), "key");
    EXPECT_EQ(accessor.keyGiven, "key");
    // An empty key reaches the online accessor as an empty string, unlike the file path, which
    // passes null.
    engine.NewDataBase(FilePolicy::KCached, String("https://maps.example/x.hvm1"), "");
    EXPECT_EQ(accessor.keyGiven, "");
    }

// The engine asks only the first accessor whose WritableMapType equals the requested type. With
// types { -1, 1, 0, 1 }, KSqlite is expected to reach b rather than d, and KMemory to reach c.
TEST(CEngine, NewWritableMapDataBaseTakesTheFirstAccessorOfTheType)
    {
    ScriptedEngine scripted({ KDataBase, KDataBase, KDataBase, KDataBase }, { -1, 1, 0, 1 });
    CEngine& engine = *scripted.engine;
    CWritableDataBaseParam param;
    param.fileName = String("new.hvsql");

    EXPECT_EQ(engine.NewWritableMapDataBase(WritableMapType::KSqlite, param)->Name(), "b");
    EXPECT_EQ(scripted.accessors[1]->paramGiven, &param);
    EXPECT_EQ(engine.NewWritableMapDataBase(WritableMapType::KMemory, param)->Name(), "c");
    EXPECT_EQ(scripted.log, (Log { "b:writable", "c:writable" }));

    ScriptedEngine none({ KDataBase }, { -1 });
    // With no matching accessor the call throws KErrorUnimplemented and asks no accessor.
    EXPECT_EQ(ResultOf([&] { none.engine->NewWritableMapDataBase(WritableMapType::KSqlite, param); }), KErrorUnimplemented);
    EXPECT_TRUE(none.log.empty());
    // An error from the first matching accessor is passed on unchanged, and b is never tried.
    ScriptedEngine failing({ SqliteResult(14), KDataBase }, { 1, 1 });
    EXPECT_EQ(ResultOf([&] { failing.engine->NewWritableMapDataBase(WritableMapType::KSqlite, param); }), SqliteResult(14));
    EXPECT_EQ(failing.log, (Log { "a:writable" }));
    }

// clear='yes' empties the main dictionary first. A type that is not exactly 'end' or 'start', such
// as 'END' or no type at all, means anywhere. Entries lacking long or short are skipped. "squ.re"
// has 6 units, like "square", so it is not shorter and is dropped. Character references are
// decoded, and an abbrev nested in region still counts.
TEST(CEngine, ConfigureAddsAbbreviations)
    {
    const auto engine = std::make_unique<CEngine>();
    const std::map<String, int> words = engine->LetterCaseWords();
    const char* config =
        "<?xml version='1.0' encoding='UTF-8'?>\n"
        "<HalvorineConfig>\n"
        "  <abbreviations clear='yes'>\n"
        "    <abbrev long='avenue' short='ave' type='end'/>\n"
        "    <abbrev long='boulevard' short='blvd' type='start' note='ignored'/>\n"
        "    <abbrev long='mountain' short='mtn'/>\n"
        "    <abbrev long='road' short='rd' type='END'/>\n"              // capitals: anywhere
        "    <abbrev long='square' short='squ.re'/>\n"                   // not shorter: ignored
        "    <abbrev short='x'/>\n"
        "    <abbrev/>\n"
        "    <abbrev long='улица' short='ул.'/>\n"
        "    <abbrev long='&#x43F;&#x43B;&#x43E;&#x449;&#x430;&#x434;&#x44C;' short='пл.' type='start'/>\n"
        "    <region><abbrev long='close' short='cl' type='end'/></region>\n"
        "  </abbreviations>\n"
        "</HalvorineConfig>\n";
    // ASSERT stops the test here, since none of the lookups below mean anything if configuration
    // failed.
    ASSERT_EQ(Configure(*engine, config), KErrorNone);

    struct Case { const char16_t* word; Type type; const char16_t* want; };
    const Case cases[] =
        {
        { u"avenue", Type::KEnd, u"ave" }, { u"avenue", Type::KStart, u"<none>" },     // built-in "av." cleared
        { u"boulevard", Type::KStart, u"blvd" }, { u"mountain", Type::KAnywhere, u"mtn" },
        { u"road", Type::KAnywhere, u"rd" }, { u"road", Type::KEnd, u"<none>" },
        { u"square", Type::KAnywhere, u"<none>" }, { u"street", Type::KEnd, u"<none>" },
        { u"улица", Type::KAnywhere, u"ул." }, { u"площадь", Type::KStart, u"пл." },
        { u"close", Type::KEnd, u"cl" },
        };
    for (const Case& c: cases)
        EXPECT_EQ(Lookup(engine->Abbreviations(), c.word, c.type).first, std::u16string(c.want)) << int(c.type);
    EXPECT_EQ(Abbreviated(engine->Abbreviations(), u"Тверская улица", false), u"Тверская ул.");

    // Clearing touches neither the notice dictionary nor the letter-case words.
    EXPECT_EQ(Lookup(engine->NoticeAbbreviations(), u"OpenStreetMap", Type::KAnywhere).first, u"OSM");
    // Clearing the abbreviations leaves the letter-case words exactly as they were before
    // Configure.
    EXPECT_EQ(engine->LetterCaseWords(), words);
    }

// Only clear='yes' in exactly that case clears, and it clears where it stands: in the fourth row,
// Kirkegade is added after the clear and survives.
TEST(CEngine, ConfigureKeepsTheBuiltInEntriesUnlessCleared)
    {
    struct Case { const char* config; bool cleared; };
    const Case cases[] =
        {
        { "<HalvorineConfig><abbreviations><abbrev long='Kirkegade' short='Kirkeg.' type='end'/></abbreviations></HalvorineConfig>", false },
        { "<HalvorineConfig><abbreviations clear='YES'><abbrev long='Kirkegade' short='Kirkeg.' type='end'/></abbreviations></HalvorineConfig>", false },
        { "<HalvorineConfig><abbreviations clear='no'/><abbreviations><abbrev long='Kirkegade' short='Kirkeg.' type='end'/></abbreviations></HalvorineConfig>", false },
        { "<HalvorineConfig><abbreviations clear='yes'/><abbreviations><abbrev long='Kirkegade' short='Kirkeg.' type='end'/></abbreviations></HalvorineConfig>", true },
        // An abbrev counts wherever it stands, even as the whole document.
        { "<abbrev long='Kirkegade' short='Kirkeg.' type='end'/>", false },
        { "<HalvorineConfig><abbrev long='Kirkegade' short='Kirkeg.' type='end'/></HalvorineConfig>", false },
        };
    for (const Case& c: cases)
        {
        SCOPED_TRACE(c.config);
        const auto engine = std::make_unique<CEngine>();
        ASSERT_EQ(Configure(*engine, c.config), KErrorNone);
        EXPECT_EQ(Lookup(engine->Abbreviations(), u"Kirkegade", Type::KEnd).first, u"Kirkeg.");
        EXPECT_EQ(Lookup(engine->Abbreviations(), u"avenue", Type::KEnd).first, c.cleared ? u"<none>" : u"ave");
        }
    }

// Misplaced elements give code 0, with the element's line (from 1) and column (from 0) as the
// second and third arguments. In the long row the column is 17 + 300 = 317, kept as 317 & 255 =
// 61.
TEST(CEngine, ConfigureReportsMisplacedElementsWhereTheyStand)
    {
    struct Case { std::string config; uint32_t want; };
    const Case cases[] =
        {
        { "<HalvorineConfig>\n  <HalvorineConfig/>\n</HalvorineConfig>", XmlResult(0, 2, 2) },
        { "<abbreviations/>", XmlResult(0, 1, 0) },
        { "<config>\n <abbreviations clear='yes'/>\n</config>", XmlResult(0, 2, 1) },
        { "<HalvorineConfig>\n  <abbreviations>\n    <x><abbreviations/></x>\n  </abbreviations>\n</HalvorineConfig>",
          XmlResult(0, 3, 7) },
        { "<HalvorineConfig></HalvorineConfig>\n<abbreviations/>", XmlResult(9, 2, 0) },   // junk after the document
        { "<x><HalvorineConfig/><abbreviations/></x>", XmlResult(0, 1, 21) },            // the root has ended
        // The column is kept to its low 8 bits.
        { "<HalvorineConfig>" + std::string(300, ' ') + "<HalvorineConfig/></HalvorineConfig>", XmlResult(0, 1, 317 & 0xFF) },
        // Malformed XML: the parser's own codes.
        { "<HalvorineConfig>\n<abbreviations></HalvorineConfig>", XmlResult(7, 2, 17) },
        { "<HalvorineConfig><abbrev long='a' long='b'/></HalvorineConfig>", XmlResult(8, 1, 34) },
        { "<HalvorineConfig>", XmlResult(3, 1, 17) },                                       // no end
        };
    for (const Case& c: cases)
        {
        SCOPED_TRACE(c.config);
        const auto engine = std::make_unique<CEngine>();
        const uint32_t code = Configure(*engine, c.config);
        EXPECT_EQ(code, c.want) << std::hex << code << " " << ResultString(code);
        }
    }

TEST(CEngine, ConfigureKeepsWhatWasAddedBeforeAFailure)
    {
    const auto engine = std::make_unique<CEngine>();
    const char* config =
        "<HalvorineConfig>\n"
        "<abbreviations clear='yes'><abbrev long='avenue' short='av'/></abbreviations>\n"
        "<abbreviations><abbreviations>\n";
    EXPECT_EQ(Configure(*engine, config), XmlResult(0, 3, 15));
    EXPECT_EQ(Lookup(engine->Abbreviations(), u"avenue", Type::KAnywhere).first, u"av");
    EXPECT_EQ(Lookup(engine->Abbreviations(), u"street", Type::KEnd).first, u"<none>");
    }

TEST(CEngine, ConfigureReadsAFile)
    {
    // The folder name includes the test seed so that separate runs do not share a folder; it is
    // removed first in case an earlier run with the same seed left it behind.
    const std::filesystem::path directory = std::filesystem::temp_directory_path() /
        ("engine_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    // The non-ASCII file name checks that the path survives conversion to String.
    const std::string name = (directory / "réglages.xml").string();
    std::ofstream(name, std::ios::binary) << "<HalvorineConfig><abbreviations><abbrev long='avenue' short='av'/></abbreviations></HalvorineConfig>";

    const auto engine = std::make_unique<CEngine>();
    engine->Configure(String(name));
    EXPECT_EQ(Lookup(engine->Abbreviations(), u"avenue", Type::KAnywhere).first, u"av");
    // A missing configuration file gives KErrorNotFound, not the KErrorMapNotFound that
    // NewDataBase uses.
    EXPECT_EQ(ResultOf([&] { engine->Configure(String((directory / "missing.xml").string())); }), KErrorNotFound);
    std::filesystem::remove_all(directory);
    }

// Run under ThreadSanitizer too: the painter polls the flag while the framework sets it.
TEST(EngineThreads, DrawingCancelledFromAnotherThreadStopsThePainter)
    {
    const auto engine = std::make_unique<CEngine>();
    // Three rounds check that the flag can be set again after each cancellation.
    for (int drawing = 0; drawing < 3; drawing++)
        {
        std::atomic<bool> started = false;
        std::thread painter([&]
            {
            // The painter clears the flag before it announces that it has started; because the
            // main thread waits for started, this clearing cannot overwrite the cancellation that
            // follows.
            engine->SetDrawingCancelled(false);
            started = true;
            while (!engine->DrawingCancelled())
                std::this_thread::yield();
            });
        while (!started)
            std::this_thread::yield();
        // This store is what ends the painter's polling loop; join then waits for the painter to
        // finish.
        engine->SetDrawingCancelled(true);
        painter.join();
        EXPECT_TRUE(engine->DrawingCancelled());
        }
    }
