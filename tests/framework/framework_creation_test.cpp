/*
 * Tests how a Framework is created, copied and destroyed, using the OpenFramework helpers from the
 * support header to reach its engine, data set, map and navigator. Framework::New reports a
 * distinct code for missing parameters, a missing map and a file in an unknown format, and with
 * only a map it takes default style, font, size and navigation settings. Construct takes the style
 * sheet file before its text, and a missing font is not an error. Copy gives the new framework its
 * own engine and data set while sharing notices and icons. Destruction tells observers and parks a
 * stopped navigator until a later framework with a navigator replaces it.
 */
#include "framework/framework.h"

#include <gtest/gtest.h>

#include <fstream>

#include "framework/framework_map_support.h"
#include "graphics/context/graphics_context.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "graphics/text/typeface.h"
#include "graphics/icons/icon_list.h"
#include "render/notice_manager.h"
#include "routing/route.h"
#include "style/map_style.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// The sheet a framework ends up with when it is given neither a file nor text: the creation test
// compares the compiled map's only sheet with this exact text.
const char KEmptyStyleSheet[] = "<HalvorineStyleSheet></HalvorineStyleSheet>";
// Fills the land layer green; the copy test uses it as a non-empty sheet so a copy can be seen to
// carry the same sheets.
const char KLandStyleSheet[] = "<HalvorineStyleSheet><layer name='land'><shape fill='green'/></layer></HalvorineStyleSheet>";

/** The number of typefaces the engine has. */
size_t TypefaceCount(const FrameworkEngine& aEngine)
    {
    // A resource may hold several typefaces, so the count sums over every resource rather than
    // counting resources.
    size_t count = 0;
    for (const auto& resource: aEngine.m_engine->TypefaceResources())
        count += resource->Typefaces().size();
    return count;
    }

class FrameworkCreation: public ::testing::Test
    {
    protected:
    // Members are initialised in declaration order, so the folder exists before WriteTestMap
    // writes into it; swapping these two lines would break every test.
    const std::string folder = TemporaryDirectory("framework_creation");
    const std::string mapFile = WriteTestMap(folder);
    };

} // namespace

TEST_F(FrameworkCreation, NeedsAMapThatOpens)
    {
    Result result = KErrorNone;
    // A default Param has no map file name, and that alone gives KErrorInvalidParameter rather
    // than map not found.
    EXPECT_EQ(Framework::New(result, Framework::Param()), nullptr);
    EXPECT_EQ(result, KErrorInvalidParameter);
    result = 0;
    // The overload taking separate strings fails the same way when the map name is empty, so both
    // entry points check it before opening anything.
    EXPECT_EQ(Framework::New(result, String(), String(), String(), 100, 100, nullptr), nullptr);
    EXPECT_EQ(result, KErrorInvalidParameter);

    Framework::Param missing;
    missing.mapFileName = String((folder + "/missing.hvsql").c_str());
    EXPECT_EQ(Framework::New(result, missing), nullptr);
    EXPECT_EQ(result, KErrorMapNotFound);

    const std::string text = folder + "/text.txt";
    // The file exists but holds neither format, so the failure is KErrorUnknownDataFormat, not
    // KErrorMapNotFound as for the missing file above.
    std::ofstream(text) << "neither a map file nor an SQLite map";
    missing.mapFileName = String(text.c_str());
    EXPECT_EQ(Framework::New(result, missing), nullptr);
    EXPECT_EQ(result, KErrorUnknownDataFormat);
    }

TEST_F(FrameworkCreation, WithNothingElseHasTheEmptyStyleSheetTheBuiltInFontAndTheDefaultSize)
    {
    // Starting at 99 shows that success writes KErrorNone rather than leaving the result
    // untouched.
    Result result = 99;
    std::unique_ptr<Framework> framework = Framework::New(result, String(mapFile.c_str()), String(), String(), 256, 256, nullptr);
    ASSERT_NE(framework, nullptr);
    EXPECT_EQ(result, KErrorNone);
    // The main map and the in-memory map get consecutive handles, the main map first.
    EXPECT_EQ(framework->MainMapHandle(), 65536u);
    EXPECT_EQ(framework->MemoryMapHandle(), 65537u);
    EXPECT_DOUBLE_EQ(framework->ResolutionDpi(), 144);
    const Bitmap* bitmap = framework->MapGraphicsContext()->Bitmap();
    EXPECT_EQ(bitmap->Width(), 256);
    EXPECT_EQ(bitmap->Height(), 256);

    // A second framework over the same file, built through the support helper so its map, engine
    // and data set can be inspected directly.
    std::unique_ptr<OpenFramework> open = NewOpenFramework(mapFile);
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(open->Map().StyleSheets().size(), 1u);
    EXPECT_EQ(open->Map().StyleSheets()[0]->text, KEmptyStyleSheet);
    EXPECT_TRUE(open->Map().StyleIsCompiled());
    EXPECT_EQ(open->Map().Width(), 256);
    EXPECT_EQ(open->Map().Height(), 256);
    EXPECT_EQ(TypefaceCount(open->EngineHolder()), 1u);
    // Two maps: the one from the file and the in-memory map that the object editor below works on.
    EXPECT_EQ(open->DataSet().MapCount(), 2u);
    // The data set and the map both use the one engine the holder owns.
    EXPECT_EQ(open->DataSet().Engine(), open->SharedEngine());
    EXPECT_EQ(open->Map().Engine(), open->EngineHolder().m_engine);
    // The data set reports its changes to the framework, and the in-memory map can be edited.
    EXPECT_TRUE(open->HasObjectEditor());
    EXPECT_TRUE(open->BuiltInProfilesValid());
    EXPECT_TRUE(open->BuiltInProfiles().empty());
    // With no profiles given the built-in list is empty yet valid, and routing falls back to the
    // profile named car.
    EXPECT_EQ(open->CurrentRouteProfile().name, "car");
    EXPECT_EQ(open->NavigatorParameters().minimumFixDistance, 4);
    EXPECT_EQ(open->NavigatorParameters().routeDistanceTolerance, 20);
    EXPECT_EQ(open->NavigatorParameters().routeTimeTolerance, 30);
    EXPECT_TRUE(open->NavigatorParameters().navigationEnabled);
    }

TEST_F(FrameworkCreation, TakesTheStyleSheetFileBeforeItsTextAndFailsWithTheCompilersCode)
    {
    // Both a file and text are set; the framework must read the file and ignore the text.
    const std::string sheetFile = folder + "/land.xml";
    std::ofstream(sheetFile) << KLandStyleSheet;
    Framework::Param param;
    param.mapFileName = String(mapFile.c_str());
    param.styleSheetFileName = String(sheetFile.c_str());
    param.styleSheetText = "<HalvorineStyleSheet><layer name='road'/></HalvorineStyleSheet>";
    param.viewWidth = 300;
    param.viewHeight = 200;
    OpenFramework fromFile;
    ASSERT_EQ(fromFile.Construct(param, nullptr, nullptr, nullptr, nullptr, nullptr), KErrorNone);
    ASSERT_EQ(fromFile.Map().StyleSheets().size(), 1u);
    EXPECT_EQ(fromFile.Map().StyleSheets()[0]->fileName, sheetFile);
    EXPECT_EQ(fromFile.Map().StyleSheets()[0]->text, KLandStyleSheet);
    EXPECT_EQ(fromFile.MapGraphicsContext()->Bitmap()->Width(), 300);
    EXPECT_EQ(fromFile.MapGraphicsContext()->Bitmap()->Height(), 200);

    // With the file name cleared the text is used, and the sheet then has an empty file name.
    param.styleSheetFileName = String();
    OpenFramework fromText;
    ASSERT_EQ(fromText.Construct(param, nullptr, nullptr, nullptr, nullptr, nullptr), KErrorNone);
    EXPECT_EQ(fromText.Map().StyleSheets()[0]->text, param.styleSheetText);
    EXPECT_EQ(fromText.Map().StyleSheets()[0]->fileName, "");

    // An XML error on line 2, column 1, and where it was.
    param.styleSheetText = "<HalvorineStyleSheet>\n</layer>";
    Result result = KErrorNone;
    // New returns null and a code whose masked bits must match; the bits outside the mask are not
    // checked.
    EXPECT_EQ(Framework::New(result, param), nullptr);
    EXPECT_EQ(result & 0xF000FFFF, 0x10000002u);
    OpenFramework faulty;
    // Construct on its own returns the same code New reported, and keeps the location of the error
    // for the caller to read.
    EXPECT_EQ(faulty.Construct(param, nullptr, nullptr, nullptr, nullptr, nullptr), result);
    EXPECT_EQ(faulty.StyleSheetErrorLocation().lineNumber, 2);

    // A named sheet file that cannot be read fails creation even though valid text is present,
    // since the file is taken before the text.
    param.styleSheetFileName = String((folder + "/missing.xml").c_str());
    EXPECT_EQ(Framework::New(result, param), nullptr);
    EXPECT_NE(result, KErrorNone);
    }

TEST_F(FrameworkCreation, AFontThatCannotBeLoadedLeavesTheEngineWithoutFonts)
    {
    Framework::Param param;
    param.mapFileName = String(mapFile.c_str());
    param.fontFileName = String((folder + "/missing.ttf").c_str());
    OpenFramework framework;
    // Construction succeeds though the font file is missing; the engine is simply left with no
    // typefaces at all.
    ASSERT_EQ(framework.Construct(param, nullptr, nullptr, nullptr, nullptr, nullptr), KErrorNone);
    EXPECT_EQ(TypefaceCount(framework.EngineHolder()), 0u);
    // Loading a font afterwards adds exactly one typeface to the empty engine.
    EXPECT_EQ(framework.LoadFont(String("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")), KErrorNone);
    EXPECT_EQ(TypefaceCount(framework.EngineHolder()), 1u);
    }

TEST_F(FrameworkCreation, ACopyHasItsOwnEngineAndDataSetAndSharesNoticesAndIcons)
    {
    // The source framework is given a non-default value for each setting so the copy shows which
    // settings carry over and which do not.
    std::unique_ptr<OpenFramework> source = NewOpenFramework(mapFile, KLandStyleSheet, 320, 240);
    ASSERT_NE(source, nullptr);
    // With the built-in typeface this gives the source two, which is the count a copy with fonts
    // must reach.
    ASSERT_EQ(source->LoadFont(String("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")), KErrorNone);
    ASSERT_EQ(source->SetResolutionDpi(96), KErrorNone);
    ASSERT_TRUE(source->Map().SetStyleSheetVariable(String("road"), String("wide")));
    source->Map().SetNightMode(true);
    source->Map().SetLabelUpVector(Point2<double>(1, 0));
    source->Map().SetScale(50000);
    source->DrawParam().DisableLayer(String("road"));
    source->LocaleMember() = "de";
    source->VehiclePosOffset() = Point2<double>(0.1, 0.2);
    source->NavigatorParameters().navigationEnabled = false;
    source->MakeNavigator();
    auto observer = std::make_shared<CountingObserver>();
    source->AddObserver(observer);

    // Both font modes: a copy without fonts has none, while a copy with fonts has all of the
    // source's typefaces.
    for (const bool copyFonts: { false, true })
        {
        Result result = 99;
        // Each copy is destroyed at the end of its iteration, while the source and its observer
        // stay alive.
        std::unique_ptr<Framework> copied = source->Copy(result, false, copyFonts);
        ASSERT_NE(copied, nullptr) << result;
        EXPECT_EQ(result, KErrorNone);
        Framework& copy = *copied;
        using O = OpenFramework;

        // A fresh engine and data set, the data set bound to the copy's engine and holding the
        // same two maps.
        EXPECT_NE(O::EngineOf(copy), source->SharedEngine());
        EXPECT_NE(O::DataSetOf(copy), source->SharedDataSet());
        EXPECT_EQ(O::DataSetOf(copy)->Engine(), O::EngineOf(copy));
        EXPECT_EQ(O::DataSetOf(copy)->MapCount(), 2u);
        EXPECT_EQ(TypefaceCount(*O::EngineOf(copy)), copyFonts ? 2u : 0u);

        CMap& map = O::MapOf(copy);
        // Style sheets, their variables and blend styles are copied by value and compared as equal
        // contents.
        EXPECT_EQ(map.StyleSheets(), source->Map().StyleSheets());
        EXPECT_EQ(map.Variables().Variables(), source->Map().Variables().Variables());
        EXPECT_EQ(*map.BlendStyles(), *source->Map().BlendStyles());
        EXPECT_NE(map.Style(), nullptr);
        EXPECT_EQ(map.Width(), 320);
        EXPECT_EQ(map.Height(), 240);
        EXPECT_DOUBLE_EQ(copy.ResolutionDpi(), 96);
        // The view starts where a new one does.
        EXPECT_NE(copy.ScaleDenominator(), source->ScaleDenominator());
        EXPECT_EQ(map.LabelUpVector(), Point2<double>(1, 0));
        // These two are compared by identity: the copy uses the same notice manager and icon list
        // objects as the source.
        EXPECT_EQ(map.NoticeManager(), source->Map().NoticeManager());
        EXPECT_EQ(map.CustomIcons(), source->Map().CustomIcons());
        EXPECT_FALSE(O::DrawParamOf(copy).LayerIsEnabled(String("road")));
        // The drawing parameters are a separate object, though the disabled road layer carries
        // across.
        EXPECT_NE(&O::DrawParamOf(copy), &source->DrawParam());
        EXPECT_EQ(O::LocaleOf(copy), "de");
        EXPECT_EQ(O::VehiclePosOffsetOf(copy), Point2<double>(0.1, 0.2));
        EXPECT_FALSE(O::NavigatorParameterOf(copy).navigationEnabled);

        // Neither the observers nor the navigator come along.
        EXPECT_EQ(O::ObserverEntriesOf(copy), 0u);
        EXPECT_FALSE(O::HasNavigator(copy));
        }
    // Destroying both copies never reported a destruction to the source's observer.
    EXPECT_EQ(observer->destroyed, 0);
    }

TEST_F(FrameworkCreation, DestructionTellsTheObserversAndLeavesASharedDataSetUsable)
    {
    std::unique_ptr<OpenFramework> first = NewOpenFramework(mapFile);
    ASSERT_NE(first, nullptr);
    // Held here so the data set outlives both frameworks built on it.
    const std::shared_ptr<FrameworkMapDataSet> dataSet = first->SharedDataSet();
    auto observer = std::make_shared<CountingObserver>();
    first->AddObserver(observer);

    // A second framework over the same data set takes over its reports.
    auto second = std::make_unique<OpenFramework>();
    Framework::Param param;
    // The second framework reuses the first one's engine and data set, so an empty Param with no
    // map file is enough.
    ASSERT_EQ(second->Construct(param, first->SharedEngine(), dataSet, nullptr, nullptr, nullptr), KErrorNone);
    second->AddObserver(observer);
    // Destroying it sends the observer exactly one report, and only that one.
    second.reset();
    EXPECT_EQ(observer->destroyed, 1);
    EXPECT_EQ(observer->log, (std::vector<std::string> { "destroyed" }));

    // Nothing reaches the destroyed framework: with ASan a call would be a use after free.
    dataSet->CreateWritableMap(WritableMapType::KMemory, String());
    // Creating and unloading a map afterwards leaves the count at two and makes no map report
    // reach the observer through either framework.
    dataSet->UnloadMapByHandle(dataSet->LastMapHandle());
    EXPECT_EQ(dataSet->MapCount(), 2u);
    EXPECT_EQ(observer->map, 0);
    }

TEST_F(FrameworkCreation, ADestroyedFrameworkParksItsStoppedNavigatorUntilTheNextOneGoes)
    {
    // A weak pointer observes whether the route is still alive without keeping it alive itself.
    std::weak_ptr<Route> firstRoute;
    CNavigator* parked = nullptr;
        {
        std::unique_ptr<OpenFramework> framework = NewOpenFramework(mapFile);
        ASSERT_NE(framework, nullptr);
        auto observer = std::make_shared<CountingObserver>();
        framework->AddObserver(observer);
        CNavigator& navigator = framework->MakeNavigator();
        const std::shared_ptr<Route> route = RouteWithASegment();
        firstRoute = route;
        navigator.SetRoute(route);
        // Raw pointer kept past the framework's scope; it stays valid only because the destroyed
        // framework parks its navigator.
        parked = &navigator;
        }
    // Parked: alive, holding its route, stopped, and reporting to nobody (with ASan a report to
    // the framework would be a use after free).
    EXPECT_FALSE(firstRoute.expired());
    EXPECT_TRUE(parked->Stopped());
    CountingObserver latecomer;
    // A stopped navigator reports no route change, so the observer set here sees none even though
    // the route is replaced next.
    parked->SetObserver(&latecomer);
    std::shared_ptr<Route> other = RouteWithASegment();
    // Replacing the route releases the first one, since the parked navigator held the last
    // reference to it.
    parked->SetRoute(other);
    EXPECT_TRUE(firstRoute.expired());
    EXPECT_EQ(latecomer.route, 0);
    firstRoute = other;
    // After this reset only the parked navigator keeps the new route alive, so its expiry shows
    // when the navigator goes.
    other.reset();

    // A framework without a navigator leaves the parked one alone; one with a navigator replaces it.
    NewOpenFramework(mapFile).reset();
    EXPECT_FALSE(firstRoute.expired());
        {
        std::unique_ptr<OpenFramework> framework = NewOpenFramework(mapFile);
        ASSERT_NE(framework, nullptr);
        framework->MakeNavigator();
        }
    // The second framework had a navigator, so its destruction replaced the parked navigator and
    // released the route.
    EXPECT_TRUE(firstRoute.expired());
    }
