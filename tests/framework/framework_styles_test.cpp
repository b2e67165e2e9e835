// Style sheets through the framework: replacing, appending, reloading and deleting sheets with the
// previous ones restored when the new ones do not compile; colour modes; styles and stores for
// other scales.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "framework/framework_map_support.h"
#include "framework/operations_test_support.h"
#include "graphics/paint/blend_style.h"
#include "mapdata/map_object.h"
#include "render/map_store.h"
#include "support/test_files.h"

#include <fstream>

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Writes aText to aName byte for byte, truncating any earlier content, so each rewrite replaces
// the whole sheet; the stream is a temporary that is closed at the end of the statement, so the
// file is complete before the framework reads it.
void WriteTextFile(const std::string& aName, const std::string& aText)
    {
    std::ofstream(aName, std::ios::binary | std::ios::trunc) << aText;
    }

// The one sheet every fixture starts with; it compiles, and the tests compare StyleSheetText
// against it to see which sheet is still in place after a failure.
const std::string KRoadSheet = "<HalvorineStyleSheet><layer name='road'><line width='2' fill='#ff0000'/></layer></HalvorineStyleSheet>";
// The end tag on line 3, column 3, does not match the open layer element.
const std::string KBrokenSheet = "<HalvorineStyleSheet>\n<layer name='road'>\n  </HalvorineStyleSheet>";

// Each test gets a fresh 256 by 256 framework over the square main map, with KRoadSheet as its
// only sheet and a counting observer registered before the test body runs, so observer->style
// counts only the test's own style changes and starts at zero.
class FrameworkStyles: public ::testing::Test
    {
    protected:
    FrameworkStyles(): framework(NewSquareMainMap(), 256, 256, KRoadSheet), observer(std::make_shared<CountingObserver>())
        {
        framework.AddObserver(observer);
        }

    // Counts the sheets now held, so a test can check that failed appends and replacements added
    // nothing.
    size_t Sheets() const { return framework.StyleSheetDataArray().size(); }

    OpsFramework framework;
    std::shared_ptr<CountingObserver> observer;
    };

} // namespace

TEST_F(FrameworkStyles, ABrokenSheetLeavesTheSheetsThatWereThere)
    {
    // Kept so the test can check afterwards that the very same sheet object, not just an equal
    // text, is still at index 0.
    const std::shared_ptr<StyleSheetData> main = framework.StyleSheetData(0);
    EXPECT_TRUE(Redrawn(framework));
    // Taken after the first redraw: a rejected sheet must leave this count unchanged, and a later
    // good sheet must raise it.
    const uint64_t count = framework.ChangeCount();

    // An XML failure comes back as a code within KFirstXmlResult to KLastXmlResult rather than as
    // a plain error.
    const Result result = framework.AppendStyleSheet(KBrokenSheet.data(), unsigned(KBrokenSheet.size()));
    EXPECT_GE(result, KFirstXmlResult);
    EXPECT_LE(result, KLastXmlResult);
    const FileLocation where = framework.StyleSheetErrorLocation();
    EXPECT_EQ(where.lineNumber, 3);
    EXPECT_EQ(where.columnNumber, 4);
    // The code carries the same place.
    EXPECT_EQ(result & 0xFFFF, uint32_t(where.lineNumber));
    EXPECT_EQ((result >> 16) & 0xFF, uint32_t(where.columnNumber));
    EXPECT_EQ(Sheets(), 1u);
    EXPECT_EQ(framework.StyleSheetData(0), main);
    EXPECT_TRUE(framework.Map().StyleIsCompiled());
    EXPECT_EQ(framework.ChangeCount(), count);
    EXPECT_EQ(observer->style, 0);
    // Nothing was marked as changed, so no redraw is pending.
    EXPECT_FALSE(Redrawn(framework));

    // A broken sheet in place of the main one, with new variables: all of it is undone.
    framework.SetStyleSheetVariable(String("wide"), String("1"));
    // Setting a variable counts as a style change on its own, before any sheet is tried.
    EXPECT_EQ(observer->style, 1);
    const std::vector<std::shared_ptr<StyleSheetData>> broken { std::make_shared<StyleSheetData>(KBrokenSheet.data(), unsigned(KBrokenSheet.size())) };
    const std::map<String, String> variables { { String("narrow"), String("1") } };
    // The same broken text fails with the same code; the sheet list and the variables are both put
    // back, so "narrow" never appears and "wide" stays.
    EXPECT_EQ(framework.SetStyleSheet(broken, &variables, nullptr), result);
    EXPECT_EQ(framework.StyleSheetData(0), main);
    EXPECT_EQ(framework.StyleSheetVariables(), (std::map<String, String> { { String("wide"), String("1") } }));
    EXPECT_EQ(observer->style, 1);

    // A sheet that compiles afterwards clears the place of the error.
    ASSERT_EQ(framework.AppendStyleSheet(KRoadSheet.data(), unsigned(KRoadSheet.size())), KErrorNone);
    // A line and column of -1 mean that no error place is recorded.
    EXPECT_EQ(framework.StyleSheetErrorLocation().lineNumber, -1);
    EXPECT_EQ(framework.StyleSheetErrorLocation().columnNumber, -1);
    EXPECT_GT(framework.ChangeCount(), count);
    EXPECT_EQ(observer->style, 2);
    EXPECT_TRUE(Redrawn(framework));
    }

TEST_F(FrameworkStyles, ReplacingAppendingDeletingAndReloading)
    {
    // Each call in this group fails with KErrorInvalidParameter and leaves one sheet and no style
    // notification.
    EXPECT_EQ(framework.SetStyleSheet(String("/nonexistent.xml"), 1), KErrorInvalidParameter);
    EXPECT_EQ(framework.SetStyleSheet(KRoadSheet.data(), unsigned(KRoadSheet.size()), 1), KErrorInvalidParameter);
    EXPECT_EQ(framework.SetStyleSheet(std::shared_ptr<StyleSheetData>(), 0), KErrorInvalidParameter);
    EXPECT_EQ(framework.SetStyleSheet(KRoadSheet.data(), 0, 0), KErrorInvalidParameter);
    EXPECT_EQ(framework.DeleteStyleSheet(0), KErrorInvalidParameter);
    EXPECT_EQ(framework.DeleteStyleSheet(1), KErrorInvalidParameter);
    EXPECT_EQ(framework.ReloadStyleSheet(1), KErrorInvalidParameter);
    EXPECT_EQ(Sheets(), 1u);
    EXPECT_EQ(observer->style, 0);

    // A sheet given as text cannot be read again.
    EXPECT_EQ(framework.ReloadStyleSheet(0), KErrorUnimplemented);

    const std::string appended = "<HalvorineStyleSheet><layer name='river'><line width='3' fill='blue'/></layer></HalvorineStyleSheet>";
    ASSERT_EQ(framework.AppendStyleSheet(appended.data(), unsigned(appended.size())), KErrorNone);
    EXPECT_EQ(Sheets(), 2u);
    EXPECT_EQ(framework.StyleSheetText(1), appended);
    // Indices past the end give an empty text and a null sheet rather than an error.
    EXPECT_EQ(framework.StyleSheetText(5), "");
    EXPECT_EQ(framework.StyleSheetData(5), nullptr);
    ASSERT_EQ(framework.DeleteStyleSheet(1), KErrorNone);
    EXPECT_EQ(Sheets(), 1u);
    EXPECT_EQ(framework.StyleSheetText(0), KRoadSheet);
    // Two notifications so far: one for the append and one for the delete.
    EXPECT_EQ(observer->style, 2);

    // From a file, and read again after the file changed.
    const std::string file = std::filesystem::temp_directory_path() / "halvorine_framework_styles.xml";
    std::filesystem::remove(file);
    // Setting from the file fails while it does not exist; once it is written, the same call
    // succeeds.
    EXPECT_NE(framework.SetStyleSheet(String(file.c_str()), 0), KErrorNone);
    WriteTextFile(file, appended);
    ASSERT_EQ(framework.SetStyleSheet(String(file.c_str()), 0), KErrorNone);
    EXPECT_EQ(framework.StyleSheetText(0), appended);
    // A sheet read from a file keeps the file's name.
    EXPECT_EQ(framework.StyleSheetData(0)->fileName, file);
    WriteTextFile(file, KRoadSheet);
    ASSERT_EQ(framework.ReloadStyleSheet(0), KErrorNone);
    EXPECT_EQ(framework.StyleSheetText(0), KRoadSheet);
    // The file now broken: reloading fails and keeps what was read before.
    WriteTextFile(file, KBrokenSheet);
    EXPECT_GE(framework.ReloadStyleSheet(0), KFirstXmlResult);
    EXPECT_EQ(framework.StyleSheetText(0), KRoadSheet);
    // Appending the broken file fails with an XML code and adds no sheet.
    ASSERT_EQ(framework.AppendStyleSheet(String(file.c_str())) >= KFirstXmlResult, true);
    EXPECT_EQ(Sheets(), 1u);
    std::filesystem::remove(file);
    // After the file is removed, appending from it fails, and an empty name is rejected as an
    // invalid parameter.
    EXPECT_NE(framework.AppendStyleSheet(String(file.c_str())), KErrorNone);
    EXPECT_EQ(framework.AppendStyleSheet(String()), KErrorInvalidParameter);
    EXPECT_EQ(Sheets(), 1u);
    }

TEST_F(FrameworkStyles, ColourModesChangeThePictureOnlyWhenTheyChangeSomething)
    {
    uint64_t count = framework.ChangeCount();
    // SetNightMode returns the mode it replaces: false here, then true on the second call, which
    // changes nothing and so leaves both the change count and the style count as they were.
    EXPECT_FALSE(framework.SetNightMode(true));
    EXPECT_TRUE(framework.NightMode());
    EXPECT_GT(framework.ChangeCount(), count);
    count = framework.ChangeCount();
    EXPECT_TRUE(framework.SetNightMode(true));
    EXPECT_EQ(framework.ChangeCount(), count);
    EXPECT_EQ(observer->style, 1);

    // The night colour matters only at night.
    const Color before = framework.NightModeColor();
    // SetNightModeColor returns the colour it replaces. While night mode is on, a new colour is a
    // style change; once night mode is off, the stored colour is updated without raising the
    // change count or notifying.
    EXPECT_EQ(framework.SetNightModeColor(Color(0xFF102030)), before);
    EXPECT_EQ(observer->style, 2);
    EXPECT_TRUE(framework.SetNightMode(false));
    EXPECT_EQ(observer->style, 3);
    count = framework.ChangeCount();
    EXPECT_EQ(framework.SetNightModeColor(Color(0xFF405060)), Color(0xFF102030));
    EXPECT_EQ(framework.NightModeColor(), Color(0xFF405060));
    EXPECT_EQ(framework.ChangeCount(), count);
    EXPECT_EQ(observer->style, 3);

    // Monochrome follows the same rule: of these three calls, two change the mode, taking the
    // style count from 3 to 5.
    EXPECT_FALSE(framework.SetMonochrome(true));
    EXPECT_TRUE(framework.SetMonochrome(true));
    EXPECT_TRUE(framework.Monochrome());
    EXPECT_TRUE(framework.SetMonochrome(false));
    EXPECT_EQ(observer->style, 5);

    // No blending before, none asked for: nothing happens.
    count = framework.ChangeCount();
    // SetBlendStyle returns the set it replaces, which is empty when none was there; clearing when
    // nothing is set changes nothing.
    EXPECT_TRUE(framework.SetBlendStyle(nullptr).empty());
    EXPECT_EQ(framework.ChangeCount(), count);
    EXPECT_EQ(observer->style, 5);
    BlendStyleSet blend;
    blend.emplace_back();
    blend.back().styles = String("road");
    blend.back().mainColor = Color(0xFF0000FF);
    EXPECT_TRUE(framework.SetBlendStyle(&blend).empty());
    EXPECT_EQ(framework.BlendStyleSet(), blend);
    EXPECT_EQ(observer->style, 6);
    // Clearing returns the set just installed and leaves none behind.
    EXPECT_EQ(framework.SetBlendStyle(nullptr), blend);
    EXPECT_TRUE(framework.BlendStyleSet().empty());
    }

TEST_F(FrameworkStyles, StylesAndMapStoresForOtherScales)
    {
    // A style made for scale 50000 is a separate object from the map's own style.
    const std::shared_ptr<CMapStyle> style = framework.CreateStyleSheet(50000);
    ASSERT_NE(style, nullptr);
    EXPECT_NE(style, framework.Map().Style());

    // A road in the in-memory map and none in the main map: the writable maps alone, or the others alone.
    uint64_t id = 0;
    Geometry road;
    road.AppendPoint(0, 0);
    road.AppendPoint(64000, 0);
    // The road runs from (0, 0) to (64000, 0) in map 0, well inside the test area of minus to plus
    // 100000.
    ASSERT_EQ(framework.InsertMapObject(0, String("road"), road, String(), FeatureInfo(), id, false), KErrorNone);
    const Rect area(-100000, -100000, 100000, 100000);
    // With true the store draws only on the writable maps, so the road is its one object; with
    // false only on the others, which hold no road; an area from 500000 to 600000 on both axes
    // lies clear of the road and finds nothing.
    EXPECT_EQ(framework.NewMapStore(style, area, true)->ObjectCount(), 1u);
    EXPECT_EQ(framework.NewMapStore(style, area, false)->ObjectCount(), 0u);
    EXPECT_EQ(framework.NewMapStore(style, Rect(500000, 500000, 600000, 600000), true)->ObjectCount(), 0u);
    }
