#include "framework/framework.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "core/file.h"
#include "core/stream.h"
#include "framework/framework_map_support.h"
#include "framework/legend.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_database.h"
#include "render/notice.h"
#include "render/notice_manager.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// A land layer filled and a road layer drawn as 4-wide lines; the legend framework must hand back
// this text unchanged.
const char KSheet[] =
    "<HalvorineStyleSheet>"
    "<layer name='land'><shape fill='#80c080'/></layer>"
    "<layer name='road'><line width='4' fill='#e07010'/></layer>"
    "</HalvorineStyleSheet>";

class FrameworkNotices: public ::testing::Test
    {
    protected:
    // The map is drawn once here, so that a later Redraws reports only a redraw caused by the
    // test's own calls and not the first drawing.
    void SetUp() override
        {
        framework = NewOpenFramework(mapFile, KSheet, 400, 300);
        ASSERT_NE(framework, nullptr);
        observer = std::make_shared<CountingObserver>();
        framework->AddObserver(observer);
        Result result = KErrorNone;
        ASSERT_NE(framework->MapBitmap(result), nullptr);
        }

    /** Whether MapBitmap draws now. */
    bool Redraws()
        {
        Result result = KErrorNone;
        bool redrawn = false;
        // EXPECT rather than ASSERT, because a helper returning a value cannot leave the test; a
        // missing bitmap is recorded and reads as no redraw.
        EXPECT_NE(framework->MapBitmap(result, &redrawn), nullptr);
        return redrawn;
        }

    /** The legends of the enabled notices not drawn with the map, in key order: legend, scale bar, turn instructions. */
    std::vector<std::shared_ptr<Legend>> Legends()
        {
        std::vector<std::shared_ptr<Legend>> legends;
        // The dynamic_cast skips every notice that is not a CLegendNotice, so only legends are
        // gathered.
        framework->Map().NoticeManager()->Apply([&legends](CNotice& aNotice)
            {
            if (const auto* notice = dynamic_cast<const CLegendNotice*>(&aNotice))
                legends.push_back(notice->Legend());
            },
            false);
        return legends;
        }

    std::unique_ptr<Legend> EmptyLegend()
        {
        Result result = KErrorNone;
        // The legend is returned even when the result is an error, so a failure is recorded and
        // the caller still gets whatever New gave, possibly null.
        std::unique_ptr<Legend> legend = Legend::New(result, *framework, 0);
        EXPECT_EQ(result, KErrorNone);
        return legend;
        }

    // Declared before mapFile so that it is set first: the map file is written into this folder,
    // and both are ready before SetUp opens the framework.
    const std::string folder = TemporaryDirectory("framework_notices");
    const std::string mapFile = WriteTestMap(folder);
    std::unique_ptr<OpenFramework> framework;
    std::shared_ptr<CountingObserver> observer;
    };

bool HasLine(const Legend& aLegend, bool LegendObjectParam::* aKind)
    {
    // The member pointer lets one helper test any kind of line: with &LegendObjectParam::isScale
    // it is true if any line is a scale line, and on a legend with no lines it is false.
    return std::any_of(aLegend.Lines().begin(), aLegend.Lines().end(), [aKind](const LegendObjectParam& aLine) { return aLine.*aKind; });
    }

std::unique_ptr<Bitmap> BitmapFromSvg(Framework& aFramework, const std::string& aText, int aWidth, FileLocation& aLocation)
    {
    // The stream reads the string's bytes through the cast pointer; aLocation is filled by the
    // framework and tells where parsing stopped when it fails.
    MemoryInputStream stream(reinterpret_cast<const uint8_t*>(aText.data()), int64_t(aText.size()));
    return aFramework.CreateBitmapFromSvg(stream, aLocation, aWidth);
    }

} // namespace

TEST_F(FrameworkNotices, TheCopyrightNoticeComesFromTheMainMapOrTheCaller)
    {
    EXPECT_EQ(framework->Copyright(), String("Test data"));
    EXPECT_FALSE(framework->HasNotices());
    ASSERT_EQ(framework->SetCopyrightNotice(), KErrorNone);
    EXPECT_TRUE(framework->HasNotices());
    EXPECT_EQ(observer->notice, 1);
    EXPECT_FALSE(Redraws());

    ASSERT_EQ(framework->SetCopyrightNotice(String("© someone else")), KErrorNone);
    EXPECT_TRUE(framework->HasNotices());
    ASSERT_EQ(framework->SetCopyrightNotice(String()), KErrorNone);
    EXPECT_FALSE(framework->HasNotices());
    // Three setting calls, three notice reports; an empty text removed the notice, and the view
    // was never reported.
    EXPECT_EQ(observer->notice, 3);
    EXPECT_EQ(observer->view, 0);
    EXPECT_FALSE(Redraws());
    }

TEST_F(FrameworkNotices, WithoutALegendAStandardOneIsMade)
    {
    const size_t observers = framework->ObserverEntries();
    ASSERT_EQ(framework->SetLegend(NoticeAnchor::BottomLeft, 40, "mm"), KErrorNone);
    EXPECT_TRUE(framework->LegendEnabled());
    EXPECT_EQ(observer->notice, 1);
    EXPECT_FALSE(Redraws());
    std::vector<std::shared_ptr<Legend>> legends = Legends();
    ASSERT_EQ(legends.size(), 1u);
    // Title with the scale, samples and a scale bar; it shows no route, so it hears nothing.
    EXPECT_TRUE(legends[0]->HasScale());
    EXPECT_TRUE(HasLine(*legends[0], &LegendObjectParam::isScale));
    EXPECT_TRUE(std::any_of(legends[0]->Lines().begin(), legends[0]->Lines().end(),
                            [](const LegendObjectParam& aLine) { return aLine.HasSample(); }));
    EXPECT_EQ(framework->ObserverEntries(), observers);

    // The standard scale bar is one scale line.
    ASSERT_EQ(framework->SetScaleBar(NoticeAnchor::TopRight, 30, "mm"), KErrorNone);
    EXPECT_TRUE(framework->ScaleBarEnabled());
    legends = Legends();
    ASSERT_EQ(legends.size(), 2u);
    ASSERT_EQ(legends[1]->Lines().size(), 1u);
    EXPECT_TRUE(legends[1]->Lines()[0].isScale);

    framework->EnableLegend(false);
    EXPECT_FALSE(framework->LegendEnabled());
    EXPECT_TRUE(framework->ScaleBarEnabled());
    // With the legend off only the scale bar is gathered, since disabled notices are left out.
    EXPECT_EQ(Legends().size(), 1u);
    EXPECT_FALSE(framework->TurnInstructionsEnabled());
    framework->EnableTurnInstructions(true);
    // With no turn panel set, enabling turn instructions leaves them off.
    EXPECT_FALSE(framework->TurnInstructionsEnabled());
    EXPECT_EQ(observer->notice, 4);
    EXPECT_FALSE(Redraws());
    }

TEST_F(FrameworkNotices, ACallersScaleBarGetsAScaleLineAndALegendOfTheRouteHearsOfIt)
    {
    std::unique_ptr<Legend> scaleBar = EmptyLegend();
    const Legend* given = scaleBar.get();
    ASSERT_EQ(framework->SetScaleBar(NoticePosition(NoticeAnchor::Bottom), std::move(scaleBar)), KErrorNone);
    std::vector<std::shared_ptr<Legend>> legends = Legends();
    ASSERT_EQ(legends.size(), 1u);
    // The framework keeps the caller's own legend and adds the scale line to it.
    EXPECT_EQ(legends[0].get(), given);
    ASSERT_EQ(legends[0]->Lines().size(), 1u);
    EXPECT_TRUE(legends[0]->Lines()[0].isScale);

    // A legend that shows the route is told of navigation; it goes from the list when replaced.
    const size_t observers = framework->ObserverEntries();
    std::unique_ptr<Legend> profile = EmptyLegend();
    profile->AddHeightProfileLine();
    ASSERT_EQ(framework->SetLegend(NoticePosition(NoticeAnchor::Left), std::move(profile)), KErrorNone);
    EXPECT_EQ(framework->ObserverEntries(), observers + 1);
    ASSERT_EQ(framework->SetLegend(NoticePosition(NoticeAnchor::Left), EmptyLegend()), KErrorNone);
    // The replaced legend leaves an empty observer entry behind, so the count is checked only
    // after null entries are cleared.
    framework->DeleteNullObservers();
    EXPECT_EQ(framework->ObserverEntries(), observers);
    }

TEST_F(FrameworkNotices, TheTurnPanelIsTheLastOneSetAndItsTextCanBeReadAndReplaced)
    {
    EXPECT_EQ(framework->TurnInstructionText(), String());
    framework->SetTurnInstructionText(String("nobody to tell"));
    // With no panel the text is dropped, not kept for a later panel.
    EXPECT_EQ(framework->TurnInstructionText(), String());

    const size_t observers = framework->ObserverEntries();
    // No text size and no unit give the standard panel, whose text size the second panel's is
    // compared with below.
    ASSERT_EQ(framework->SetTurnInstructions(NoticeAnchor::Top, 60, "mm", 0, nullptr, false), KErrorNone);
    ASSERT_EQ(Legends().size(), 1u);
    std::shared_ptr<Legend> first = Legends()[0];
    ASSERT_FALSE(first->Lines().empty());
    EXPECT_TRUE(first->Lines().back().isTurn);
    EXPECT_FALSE(first->Lines().back().abbreviate);
    EXPECT_TRUE(framework->TurnInstructionsEnabled());
    EXPECT_EQ(framework->ObserverEntries(), observers + 1);
    framework->SetTurnInstructionText(String("Turn left into High Street"));
    EXPECT_EQ(framework->TurnInstructionText(), String("Turn left into High Street"));
    EXPECT_EQ(first->TurnInstruction(), String("Turn left into High Street"));

    ASSERT_EQ(framework->SetTurnInstructions(NoticeAnchor::Top, 60, "mm", 12, "pt", true), KErrorNone);
    ASSERT_EQ(Legends().size(), 1u);
    std::shared_ptr<Legend> second = Legends()[0];
    // Setting the panel again makes a new legend in place of the first, which stays listed as an
    // observer no longer.
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->Lines().back().abbreviate);
    // The text size asked for, where the standard panel writes 7 points.
    EXPECT_GT(second->Lines().back().fontSpec.instance.size, first->Lines().back().fontSpec.instance.size);
    // The text goes to the second panel, which shares what it hears with the first.
    framework->SetTurnInstructionText(String("Keep right"));
    EXPECT_EQ(second->TurnInstruction(), String("Keep right"));
    EXPECT_EQ(framework->TurnInstructionText(), String("Keep right"));

    // Once the view lets the panel go, there is no text to read or set.
    ASSERT_EQ(framework->SetCopyrightNotice(String("x")), KErrorNone);
    // The turn panel is taken out of the view directly; once the test drops its own pointers the
    // legend is freed, so nothing else owned it.
    framework->Map().SetLegend(nullptr, NoticePosition(NoticeAnchor::Top), TLegendType::KTurnInstructions);
    const std::weak_ptr<Legend> gone = second;
    second.reset();
    first.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(framework->TurnInstructionText(), String());
    framework->DeleteNullObservers();
    EXPECT_EQ(framework->ObserverEntries(), observers);
    }

TEST_F(FrameworkNotices, NoticesDrawnWithTheMapAreAskedForButDoNotRedrawIt)
    {
    ASSERT_EQ(framework->SetCopyrightNotice(), KErrorNone);
    // While notices are drawn apart the framework hands out their bitmap; once they are drawn with
    // the map it hands out none, and the map is still not redrawn.
    EXPECT_TRUE(framework->NoticeBitmap().bitmap != nullptr);
    framework->DrawNoticesAutomatically(true);
    EXPECT_EQ(observer->notice, 2);
    EXPECT_FALSE(Redraws());
    EXPECT_TRUE(framework->NoticeBitmap().bitmap == nullptr);
    }

TEST_F(FrameworkNotices, TheLegendFrameworkIsASmallFrameworkOfTheSameStyle)
    {
    ASSERT_EQ(framework->SetResolutionDpi(144), KErrorNone);
    framework->SetLocale("de");
    framework->SetMetricUnits(false);
    framework->SetStyleSheetVariable(String("mode"), String("dark"));
    ASSERT_EQ(framework->SetCopyrightNotice(), KErrorNone);

    Result result = KErrorNone;
    std::unique_ptr<Framework> legendFramework = framework->CreateLegendFramework(result);
    ASSERT_EQ(result, KErrorNone);
    ASSERT_NE(legendFramework, nullptr);
    CMap& view = OpenFramework::MapOf(*legendFramework);
    // A fixed 256 by 256 view, whatever the size of the framework it was made from.
    EXPECT_EQ(view.Width(), 256);
    EXPECT_EQ(view.Height(), 256);
    EXPECT_EQ(legendFramework->ResolutionDpi(), 144);
    EXPECT_EQ(legendFramework->Locale(), "de");
    EXPECT_FALSE(legendFramework->MetricUnits());
    // Resolution, locale and units are copied, but neither the notices nor the style sheet
    // variables.
    EXPECT_FALSE(legendFramework->HasNotices());
    EXPECT_EQ(legendFramework->StyleSheetText(0), KSheet);
    EXPECT_EQ(legendFramework->StyleSheetDataArray().size(), 1u);
    EXPECT_TRUE(legendFramework->StyleSheetVariables().empty());

    // Its main map holds one square 10,000 km either way about the origin, and the in-memory map beside it nothing.
    ASSERT_EQ(legendFramework->MapCount(), 2u);
    EXPECT_EQ(legendFramework->MapHandle(0), Framework::KMainMapHandle);
    const auto* main = dynamic_cast<const CMemoryMapDataBase*>(OpenFramework::DataSetOf(*legendFramework)->MainDb());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->MapObjectCount(), 1u);
    // Ids are given from 2^32 upwards.
    std::unique_ptr<MapObject> square = legendFramework->LoadMapObject(result, Framework::KMainMapHandle, uint64_t(1) << 32);
    ASSERT_NE(square, nullptr) << result;
    EXPECT_EQ(*square->LayerName(), String("_dummy"));
    EXPECT_EQ(square->Type(), MapObjectType::KPolygon);
    EXPECT_EQ(square->FeatureInfo().Word(), 0x800u);
    EXPECT_EQ(square->StringAttributes().Length(), 0u);
    // 10,000 km is 10^7 m, and at 32 map units to the metre that is 320,000,000 units from the
    // origin.
    EXPECT_EQ(square->CBox().min, Point(-320000000, -320000000));
    EXPECT_TRUE(legendFramework->MapIsEmpty(Framework::KMemoryMapHandle));
    }

TEST_F(FrameworkNotices, TheLegendFrameworkReadsAStyleSheetFileAgain)
    {
    const std::string sheetFile = folder + "/style.xml";
    // The sheet is written to a file so that the framework loads it from there and the legend
    // framework has a file to read again.
    std::ofstream(sheetFile) << KSheet;
    ASSERT_EQ(framework->SetStyleSheet(String(sheetFile.c_str()), 0), KErrorNone);
    // Overwritten after loading, so the legend framework's text shows that it read the file again
    // rather than copying what was loaded.
    std::ofstream(sheetFile) << "<HalvorineStyleSheet><layer name='road'/></HalvorineStyleSheet>";
    Result result = KErrorNone;
    std::unique_ptr<Framework> legendFramework = framework->CreateLegendFramework(result);
    ASSERT_NE(legendFramework, nullptr) << result;
    EXPECT_EQ(legendFramework->StyleSheetText(0), "<HalvorineStyleSheet><layer name='road'/></HalvorineStyleSheet>");

    // A file that has gone: no legend framework, and the reason.
    std::remove(sheetFile.c_str());
    EXPECT_EQ(framework->CreateLegendFramework(result), nullptr);
    EXPECT_NE(result, KErrorNone);
    // Nor can a standard legend be made, and the notice stays as it was.
    EXPECT_NE(framework->SetLegend(NoticeAnchor::TopLeft, 30, "mm"), KErrorNone);
    EXPECT_FALSE(framework->HasNotices());
    // Neither loading the sheet nor the failed legend reported a notice.
    EXPECT_EQ(observer->notice, 0);
    }

TEST_F(FrameworkNotices, BitmapsFromSvgTakeTheWidthAskedForOrTheirOwn)
    {
    // A real icon, 16 by 16.
    const std::string icon = "/usr/share/icons/Adwaita/scalable/places/folder-music-symbolic.svg";
    SimpleFileInputStream file(icon, 4096);
    FileLocation location;
    // A width of 0 keeps the icon's own size.
    std::unique_ptr<Bitmap> bitmap = framework->CreateBitmapFromSvg(file, location, 0);
    ASSERT_NE(bitmap, nullptr) << icon;
    EXPECT_EQ(bitmap->Width(), 16);
    EXPECT_EQ(bitmap->Height(), 16);

    const std::string wide = "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'><rect width='20' height='10' fill='red'/></svg>";
    // The width asked for scales both sides alike: 20 by 10 at a width of 48 gives 48 by 24.
    bitmap = BitmapFromSvg(*framework, wide, 48, location);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Width(), 48);
    EXPECT_EQ(bitmap->Height(), 24);

    location = FileLocation();
    EXPECT_EQ(BitmapFromSvg(*framework, "<svg xmlns='http://www.w3.org/2000/svg' width='20'>\n<rect></svg>", 48, location), nullptr);
    EXPECT_EQ(location.lineNumber, 2);
    EXPECT_GT(location.columnNumber, 0);
    }
