/*
 * Checks how notices are sized, placed and kept for a map view. NoticePosition holds an anchor
 * with a width and two insets, each with a unit. PlaceNotice turns an anchor and insets in pixels
 * into a top-left corner. CNoticeManager keeps at most one notice per key, each with an enabled
 * flag and a drawn-with-the-map flag. Apply, DrawNotices and NoticeBitmap reach only the notices
 * those flags select. CLegendNotice caches its legend's image and makes it again only when what
 * the legend shows changes, while CCopyrightNotice fits its text to the view's width.
 */
#include "render/notice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "framework/legend_navigation_state.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/text/engine.h"
#include "graphics/text/font.h"
#include "render/notice_manager.h"
#include "render/notice_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** The advance and ink of a text in the engine's default typeface at a size in pixels. */
TextMetrics Measure(const std::shared_ptr<CEngine>& aEngine, const char* aText, double aPixels)
    {
    FontSpec request;
    request.instance.SetToSize(aPixels);
    Font font(aEngine, request);
    TextMetrics metrics;
    font.DrawText(nullptr, String(aText), Point2<double>(), TextParam(), metrics);
    return metrics;
    }

} // namespace

TEST(NoticePosition, DefaultInsetsAreThreeMillimetresExceptAcrossACentredDirection)
    {
    // The expected insets are in millimetres, the default unit.
    struct Case { NoticeAnchor anchor; double xInset; double yInset; };
    // Top and Bottom centre across the width, so xInset is 0; Left and Right centre down the
    // height, so yInset is 0; Center centres both ways. NoticeAnchor(9) lies past the named
    // anchors and gets the corner insets of 3 and 3.
    const Case cases[] =
        {
        { NoticeAnchor::TopLeft, 3, 3 }, { NoticeAnchor::TopRight, 3, 3 }, { NoticeAnchor::BottomLeft, 3, 3 },
        { NoticeAnchor::BottomRight, 3, 3 }, { NoticeAnchor::Top, 0, 3 }, { NoticeAnchor::Right, 3, 0 },
        { NoticeAnchor::Left, 3, 0 }, { NoticeAnchor::Bottom, 0, 3 }, { NoticeAnchor::Center, 0, 0 },
        { NoticeAnchor(9), 3, 3 }
        };
    for (const Case& c: cases)
        {
        const NoticePosition position(c.anchor);
        EXPECT_EQ(position.anchor, c.anchor);
        EXPECT_EQ(position.width, 0) << int(c.anchor);
        EXPECT_EQ(position.xInset, c.xInset) << int(c.anchor);
        EXPECT_EQ(position.yInset, c.yInset) << int(c.anchor);
        EXPECT_STREQ(position.widthUnit, "mm");
        EXPECT_STREQ(position.xInsetUnit, "mm");
        EXPECT_STREQ(position.yInsetUnit, "mm");
        }
    }

TEST(NoticePosition, ALengthReplacesItsDefaultOnlyWithAUnitCutToTwoCharacters)
    {
    // A unit that is empty or null leaves that length at its default. Here xInset 5 with "" and
    // yInset 2 with nullptr both stay 3 mm, while width 40 "mm" is taken.
    const NoticePosition kept(NoticeAnchor::BottomRight, 40, "mm", 5, "", 2, nullptr);
    EXPECT_EQ(kept.width, 40);
    EXPECT_STREQ(kept.widthUnit, "mm");
    EXPECT_EQ(kept.xInset, 3);
    EXPECT_EQ(kept.yInset, 3);
    EXPECT_STREQ(kept.xInsetUnit, "mm");

    // Any non-empty unit is taken, whatever it says. "inches" is cut to "in", "mmx" to "mm", and a
    // one-letter "m" stays as it is; a negative inset is kept as given.
    const NoticePosition cut(NoticeAnchor::Center, 1.5, "inches", 7, "m", -4, "mmx");
    EXPECT_EQ(cut.width, 1.5);
    EXPECT_STREQ(cut.widthUnit, "in");
    EXPECT_EQ(cut.xInset, 7);
    EXPECT_STREQ(cut.xInsetUnit, "m");
    EXPECT_EQ(cut.yInset, -4);
    EXPECT_STREQ(cut.yInsetUnit, "mm");
    // The unit fills no more than its three characters and the NUL.
    EXPECT_EQ(std::memchr(cut.widthUnit, 0, sizeof cut.widthUnit), cut.widthUnit + 2);
    }

TEST(Legend, PixelsConvertsUnitsAtItsResolution)
    {
    // BlockLegend always reports 144 dpi, whatever size it is given.
    const BlockLegend legend(1, 1, 0);
    struct Case { double value; const char* unit; int32_t pixels; };
    // 144 dpi: 2 pixels a point, 56.69 pixels a centimetre.
    const Case cases[] =
        {
        { 2.5, "px", 3 }, { 2.5, "xy", 3 }, { -2.5, nullptr, -3 }, { 2.5, "", 3 }, { 2.5, "m", 3 }, { 2.5, "mmx", 3 },
        { 1, "pt", 2 }, { 1, "pc", 24 }, { 10, "mm", 57 }, { 1, "cm", 57 }, { 1, "in", 144 }, { -3, "mm", -17 }
        };
    for (const Case& c: cases)
        EXPECT_EQ(legend.Pixels(c.value, c.unit), c.pixels) << c.value << " " << (c.unit ? c.unit : "null");
    }

TEST(PlaceNotice, PlacesByAnchorHalvingTowardsZero)
    {
    struct Case { NoticeAnchor anchor; int viewWidth; int width; Point at; };
    // A 100 × 40 image in a view of 800 × 600 (or of the width given), 10 and 20 pixels in.
    const Case cases[] =
        {
        { NoticeAnchor::TopLeft, 800, 100, { 10, 20 } },
        { NoticeAnchor::TopRight, 800, 100, { 690, 20 } },
        { NoticeAnchor::BottomLeft, 800, 100, { 10, 540 } },
        { NoticeAnchor::BottomRight, 800, 100, { 690, 540 } },
        { NoticeAnchor::Top, 800, 100, { 360, 20 } },
        { NoticeAnchor::Right, 800, 100, { 690, 300 } },
        { NoticeAnchor::Left, 800, 100, { 10, 300 } },
        { NoticeAnchor::Bottom, 800, 100, { 360, 540 } },
        { NoticeAnchor::Center, 800, 100, { 360, 300 } },
        { NoticeAnchor::Center, 801, 100, { 360, 300 } },
        // Wider than the view: -201 / 2 is -100.
        { NoticeAnchor::Center, 100, 301, { -90, 300 } },
        { NoticeAnchor(9), 800, 100, { -7, -8 } }
        };
    // The arguments are anchor, fallback corner, view width and height, image width and height,
    // and x and y insets. Edge anchors subtract the size and the inset: TopRight gives x = 800 -
    // 100 - 10 = 690, and Bottom gives y = 600 - 40 - 20 = 540. Centred directions add the inset
    // to the halved gap: Top gives x = (800 - 100) / 2 + 10 = 360, and 801 also gives 360 because
    // 701 / 2 truncates to 350. An unknown anchor returns the fallback corner (-7, -8).
    for (const Case& c: cases)
        EXPECT_EQ(PlaceNotice(c.anchor, Point(-7, -8), c.viewWidth, 600, c.width, 40, 10, 20), c.at) << int(c.anchor);
    // Insets at the ends of the range stay in it.
    EXPECT_EQ(PlaceNotice(NoticeAnchor::BottomRight, Point(), 800, 600, 100, 40, INT32_MIN, INT32_MIN), Point(INT32_MAX, INT32_MAX));
    // 350 + INT32_MAX overflows an int32, and the result saturates at INT32_MAX instead of
    // wrapping. The line above does the same for 800 - 100 - INT32_MIN.
    EXPECT_EQ(PlaceNotice(NoticeAnchor::Center, Point(), 800, 600, 100, 40, INT32_MAX, INT32_MAX), Point(INT32_MAX, INT32_MAX));
    }

TEST(CNoticeManager, KeepsOneNoticeAKeyVisitedInKeyOrder)
    {
    CNoticeManager manager;
    EXPECT_FALSE(manager.HasNotices());
    const NoticePosition position(NoticeAnchor::TopLeft);
    // Three SetLegend calls with three types go to three keys. The removals below show that the
    // unlisted TLegendType(7) lands on the KLegend key.
    manager.SetLegend(std::make_shared<BlockLegend>(1, 1, 0), position, TLegendType::KTurnInstructions);
    manager.SetLegend(std::make_shared<BlockLegend>(1, 1, 0), position, TLegendType::KScaleBar);
    manager.SetLegend(std::make_shared<BlockLegend>(1, 1, 0), position, TLegendType(7));
    manager.SetCopyrightNotice(String("© the makers"));
    EXPECT_TRUE(manager.HasNotices());

    std::vector<std::string> kinds;
    manager.Apply([&](CNotice& aNotice)
        {
        if (auto copyright = dynamic_cast<CCopyrightNotice*>(&aNotice))
            kinds.push_back(copyright->Text().CreateUtf8String());
        else
            kinds.push_back("legend");
        }, false);
    EXPECT_EQ(kinds, (std::vector<std::string> { "© the makers", "legend", "legend", "legend" }));

    // A new notice starts enabled and not drawn with the map; Apply picks by both flags.
    manager.DrawNoticesAutomatically(true);
    int visited = 0;
    manager.Apply([&](CNotice&) { visited++; }, false);
    EXPECT_EQ(visited, 0);
    manager.Apply([&](CNotice&) { visited++; }, true);
    EXPECT_EQ(visited, 4);
    // A disabled notice is skipped even when its drawn-with-the-map flag matches, so the count
    // falls from 4 to 3.
    manager.EnableNotice(CNoticeManager::KScaleBarKey, false);
    visited = 0;
    manager.Apply([&](CNotice&) { visited++; }, true);
    EXPECT_EQ(visited, 3);

    manager.SetCopyrightNotice(String());
    manager.SetLegend(nullptr, position, TLegendType::KLegend);
    manager.SetLegend(nullptr, position, TLegendType::KScaleBar);
    // The turn-instruction legend is still installed here, so HasNotices stays true until it too
    // is removed.
    EXPECT_TRUE(manager.HasNotices());
    manager.SetLegend(nullptr, position, TLegendType::KTurnInstructions);
    EXPECT_FALSE(manager.HasNotices());
    // Removing what is not there is nothing.
    manager.SetCopyrightNotice(String());
    EXPECT_FALSE(manager.HasNotices());
    }

TEST(CNoticeManager, ANoticeTakesTheFlagsOfTheOneItReplaces)
    {
    CNoticeManager manager;
    const NoticePosition position(NoticeAnchor::BottomLeft);
    // Flags set when no notice is installed act on nothing.
    manager.EnableNotice(CNoticeManager::KScaleBarKey, true);
    EXPECT_FALSE(manager.NoticeEnabled(CNoticeManager::KScaleBarKey));

    manager.SetLegend(std::make_shared<BlockLegend>(1, 1, 0), position, TLegendType::KScaleBar);
    EXPECT_TRUE(manager.NoticeEnabled(CNoticeManager::KScaleBarKey));
    manager.EnableNotice(CNoticeManager::KScaleBarKey, false);
    manager.DrawNoticesAutomatically(true);
    // The replacing scale bar inherits both flags: disabled, and drawn with the map. After
    // EnableNotices(true), Apply with true counts it as 1.
    manager.SetLegend(std::make_shared<BlockLegend>(1, 1, 0), position, TLegendType::KScaleBar);
    EXPECT_FALSE(manager.NoticeEnabled(CNoticeManager::KScaleBarKey));
    int automatic = 0;
    manager.EnableNotices(true);
    manager.Apply([&](CNotice&) { automatic++; }, true);
    EXPECT_EQ(automatic, 1);

    // A legend where there was none starts enabled and not drawn with the map.
    manager.SetLegend(std::make_shared<BlockLegend>(1, 1, 0), position, TLegendType::KLegend);
    EXPECT_TRUE(manager.NoticeEnabled(CNoticeManager::KLegendKey));
    int onRequest = 0;
    manager.Apply([&](CNotice&) { onRequest++; }, false);
    EXPECT_EQ(onRequest, 1);
    // A key with no notice reports disabled.
    EXPECT_FALSE(manager.NoticeEnabled(CNoticeManager::KTurnInstructionsKey));
    }

TEST(CNoticeManager, AReplacingLegendHearsWhatTheReplacedOneHeard)
    {
    CNoticeManager manager;
    const NoticePosition position(NoticeAnchor::Bottom);
    auto first = std::make_shared<BlockLegend>(1, 1, 0);
    auto second = std::make_shared<BlockLegend>(1, 1, 0);
    const std::shared_ptr<ThreadSafeNavigationState> record = first->NavigationState();
    manager.SetLegend(first, position, TLegendType::KTurnInstructions);
    // Replacing a turn-instruction legend hands the old legend's navigation state to the new one.
    // Both then share one record, so `record` is the object each observes.
    manager.SetLegend(second, position, TLegendType::KTurnInstructions);
    EXPECT_EQ(second->NavigationState(), record);

    // An instruction reaching the record reaches both legends.
    record->SetTurnInstruction(String("turn left"));
    // Each legend's serial counts the changes it has heard from its record. One instruction gives
    // both legends a serial of 1.
    EXPECT_EQ(first->Serial(), 1u);
    EXPECT_EQ(second->Serial(), 1u);
    EXPECT_EQ(second->NavigationState()->TurnInstruction(), String("turn left"));

    // The copyright line has no record to hand on; a legend of another kind keeps its own.
    auto other = std::make_shared<BlockLegend>(1, 1, 0);
    const std::shared_ptr<ThreadSafeNavigationState> own = other->NavigationState();
    // KScaleBar held no legend before, so there is no state to hand on and `other` keeps its own.
    manager.SetLegend(other, position, TLegendType::KScaleBar);
    EXPECT_EQ(other->NavigationState(), own);
    }

TEST(CLegendNotice, IsPlacedByItsAnchorWithItsInsetsInPixels)
    {
    NoticeView view(800, 600);
    auto legend = std::make_shared<BlockLegend>(100, 40, 0xFF0000FF);
    // The width 30 mm is passed to the legend as the value 30, as `widths` records. The insets of
    // 10 and 20 px place the 100 × 40 image at (800 - 100 - 10, 600 - 40 - 20) = (690, 540).
    CLegendNotice bottomRight(legend, NoticePosition(NoticeAnchor::BottomRight, 30, "mm", 10, "px", 20, "px"));
    const PositionedBitmap& placed = bottomRight.GetBitmap(*view.map);
    ASSERT_NE(placed.bitmap, nullptr);
    EXPECT_EQ(placed.bitmap->Width(), 100);
    EXPECT_EQ(placed.position, Point(690, 540));
    EXPECT_EQ(legend->widths, (std::vector<double> { 30 }));

    // Insets in millimetres at the legend's 144 dpi: 3 mm are 17 pixels.
    CLegendNotice topLeft(legend, NoticePosition(NoticeAnchor::TopLeft));
    EXPECT_EQ(topLeft.GetBitmap(*view.map).position, Point(17, 17));
    // 1 pt is 2 pixels at 144 dpi. So x = (800 - 100) / 2 + 2 = 352 and y = (600 - 40) / 2 - 2 =
    // 278.
    CLegendNotice centre(legend, NoticePosition(NoticeAnchor::Center, 0, nullptr, 1, "pt", -1, "pt"));
    EXPECT_EQ(centre.GetBitmap(*view.map).position, Point(352, 278));
    }

TEST(CLegendNotice, MakesItsImageAgainOnlyWhenWhatItShowsChanges)
    {
    NoticeView view(800, 600);
    auto legend = std::make_shared<BlockLegend>(100, 40, 0xFF0000FF);
    CLegendNotice notice(legend, NoticePosition(NoticeAnchor::TopRight));
    const Bitmap* image = notice.GetBitmap(*view.map).bitmap.get();
    // A second call with nothing changed reuses the cached image: the legend is asked only once,
    // and the same Bitmap object comes back.
    notice.GetBitmap(*view.map);
    EXPECT_EQ(legend->positions.size(), 1u);
    EXPECT_EQ(notice.GetBitmap(*view.map).bitmap.get(), image);

    // The serial of the legend's record.
    legend->NavigationState()->SetTurnInstruction(String("keep left"));
    notice.GetBitmap(*view.map);
    EXPECT_EQ(legend->positions.size(), 2u);
    // The state: the turn panel's diagram shows only while the route is followed.
    legend->NavigationState()->SetState(NavigationState::KOnRoute);
    notice.GetBitmap(*view.map);
    EXPECT_EQ(legend->positions.size(), 3u);

    // The blend styles.
    view.map->SetNightMode(true);
    notice.GetBitmap(*view.map);
    EXPECT_EQ(legend->positions.size(), 4u);
    view.map->SetNightMode(false);
    notice.GetBitmap(*view.map);
    EXPECT_EQ(legend->positions.size(), 5u);

    // The scale.
    view.map->SetScale(view.map->ScaleDenominator() * 4);
    notice.GetBitmap(*view.map);
    EXPECT_EQ(legend->positions.size(), 6u);

    // A move alone does not matter to a legend that shows no scale: it is only placed anew.
    view.map->Resize(600, 500, nullptr, nullptr);
    EXPECT_EQ(notice.GetBitmap(*view.map).position, Point(600 - 100 - 17, 17));
    EXPECT_EQ(legend->positions.size(), 6u);
    }

TEST(CLegendNotice, AScaleIsMadeAgainWhereItIsDrawn)
    {
    NoticeView view(800, 600);
    // The last argument marks the legend as showing a scale. A scale depends on where it is drawn,
    // so its image is remade when its placed position moves.
    auto legend = std::make_shared<BlockLegend>(100, 40, 0xFF0000FF, true);
    CLegendNotice notice(legend, NoticePosition(NoticeAnchor::BottomLeft, 0, nullptr, 5, "px", 5, "px"));
    // BottomLeft with 5 px insets gives y = 600 - 40 - 5 = 555.
    EXPECT_EQ(notice.GetBitmap(*view.map).position, Point(5, 555));
    // First made for where the image was before it was placed, then for where it is.
    EXPECT_EQ(legend->positions, (std::vector<Point> { Point(0, 0), Point(5, 555) }));
    notice.GetBitmap(*view.map);
    EXPECT_EQ(legend->positions.size(), 2u);
    // Halving the height moves the corner to (5, 400 - 40 - 5) = (5, 355), and that move makes one
    // more image there.
    view.map->Resize(800, 400, nullptr, nullptr);
    EXPECT_EQ(notice.GetBitmap(*view.map).position, Point(5, 355));
    EXPECT_EQ(legend->positions.back(), Point(5, 355));
    EXPECT_EQ(legend->positions.size(), 3u);
    }

TEST(CLegendNotice, ALegendThatCannotBeDrawnGivesAnEmptyImage)
    {
    NoticeView view(800, 600);
    // The failed drawing leaves a 0 × 0 bitmap, placed as if it were that size: (800 - 0 - 10, 600
    // - 0 - 20) = (790, 580).
    CLegendNotice notice(std::make_shared<FailingLegend>(), NoticePosition(NoticeAnchor::BottomRight, 0, nullptr, 10, "px", 20, "px"));
    const PositionedBitmap& placed = notice.GetBitmap(*view.map);
    ASSERT_NE(placed.bitmap, nullptr);
    EXPECT_EQ(placed.bitmap->Width(), 0);
    EXPECT_EQ(placed.bitmap->Height(), 0);
    EXPECT_EQ(placed.position, Point(790, 580));

    // CreateBitmap reports the failure through its result argument and still returns an empty
    // bitmap. The result starts at 99 so that a value left unset would show.
    Result result = 99;
    EXPECT_EQ(FailingLegend().CreateBitmap(result, 10, "mm", Point(), 0)->Width(), 0);
    EXPECT_EQ(result, KErrorCorrupt);
    // A null legend makes the constructor throw a Result.
    EXPECT_THROW(CLegendNotice(nullptr, NoticePosition(NoticeAnchor::Top)), Result);
    }

TEST(CNoticeManager, DrawsNoticesNotDrawnWithTheMapIntoAContextOrOneBitmap)
    {
    NoticeView view(300, 200);
    CNoticeManager& manager = *view.map->NoticeManager();
    const Color red = 0xFF0000FF;
    const Color blue = 0xFFFF0000;
    manager.SetLegend(std::make_shared<BlockLegend>(100, 40, red), NoticePosition(NoticeAnchor::TopLeft, 0, nullptr, 10, "px", 10, "px"),
                      TLegendType::KLegend);
    manager.SetLegend(std::make_shared<BlockLegend>(50, 20, blue),
                      NoticePosition(NoticeAnchor::BottomRight, 0, nullptr, 0, "px", 0, "px"), TLegendType::KScaleBar);

    C32BitColorBitmapGraphicsContext context(view.engine->m_engine, 300, 200);
    // Each notice is drawn at its view position minus the origin given. The red legend at (10, 10)
    // lands on 5..104 × 5..44, and the blue bar at (300 - 50, 200 - 20) lands from (245, 175).
    manager.DrawNotices(*view.map, context, Point(5, 5));
    const Bitmap& drawn = *context.Bitmap();
    EXPECT_EQ(PixelAt(drawn, 5, 5), red);
    EXPECT_EQ(PixelAt(drawn, 104, 44), red);
    EXPECT_EQ(PixelAt(drawn, 105, 45), Color(0));
    EXPECT_EQ(PixelAt(drawn, 245, 175), blue);
    EXPECT_EQ(PixelAt(drawn, 4, 4), Color(0));

    // One bitmap from the first notice's corner to the last's.
    const PositionedBitmap all = manager.NoticeBitmap(*view.map);
    ASSERT_NE(all.bitmap, nullptr);
    EXPECT_EQ(all.position, Point(10, 10));
    EXPECT_EQ(all.bitmap->Width(), 290);
    EXPECT_EQ(all.bitmap->Height(), 190);
    EXPECT_EQ(PixelAt(*all.bitmap, 0, 0), red);
    EXPECT_EQ(PixelAt(*all.bitmap, 289, 189), blue);
    EXPECT_EQ(PixelAt(*all.bitmap, 150, 100), Color(0));

    // Notices drawn with the map are neither drawn here nor in the bitmap.
    manager.DrawNoticesAutomatically(true);
    C32BitColorBitmapGraphicsContext untouched(view.engine->m_engine, 300, 200);
    manager.DrawNotices(*view.map, untouched, Point());
    EXPECT_EQ(PixelAt(*untouched.Bitmap(), 20, 20), Color(0));
    // With nothing selected there is no bitmap, and the position is the origin.
    const PositionedBitmap none = manager.NoticeBitmap(*view.map);
    EXPECT_EQ(none.bitmap, nullptr);
    EXPECT_EQ(none.position, Point());
    }

TEST(CNoticeManager, ANoticePartlyOutsideTheViewGivesOnlyItsVisiblePart)
    {
    NoticeView view(300, 200);
    CNoticeManager& manager = *view.map->NoticeManager();
    // Negative insets push the image out past the corner: x = 300 - 100 + 30 = 230 and y = -10.
    // Clipping to the view keeps 230..299 × 0..29, that is 70 × 30, and its last pixel is the
    // legend's colour.
    manager.SetLegend(std::make_shared<BlockLegend>(100, 40, 0xFF00FF00),
                      NoticePosition(NoticeAnchor::TopRight, 0, nullptr, -30, "px", -10, "px"), TLegendType::KLegend);
    const PositionedBitmap visible = manager.NoticeBitmap(*view.map);
    ASSERT_NE(visible.bitmap, nullptr);
    EXPECT_EQ(visible.position, Point(230, 0));
    EXPECT_EQ(visible.bitmap->Width(), 70);
    EXPECT_EQ(visible.bitmap->Height(), 30);
    EXPECT_EQ(PixelAt(*visible.bitmap, 69, 29), Color(0xFF00FF00));

    // Wholly outside: nothing.
    manager.SetLegend(std::make_shared<BlockLegend>(100, 40, 0xFF00FF00),
                      NoticePosition(NoticeAnchor::TopRight, 0, nullptr, -300, "px", 0, "px"), TLegendType::KLegend);
    EXPECT_EQ(manager.NoticeBitmap(*view.map).bitmap, nullptr);
    }

TEST(CCopyrightNotice, IsGreyTextTwoPixelsInFromTheBottomRightCorner)
    {
    NoticeView view(400, 300);
    CCopyrightNotice notice(String("Map data HVX"));
    const PositionedBitmap& placed = notice.GetBitmap(*view.map);
    ASSERT_NE(placed.bitmap, nullptr);
    // Five points at the default half-point pixel are 10 pixels; the image is the ink exactly.
    const Rect ink = Measure(view.engine->m_engine, "Map data HVX", 10).bounds;
    EXPECT_EQ(placed.bitmap->Width(), ink.Width());
    EXPECT_EQ(placed.bitmap->Height(), ink.Height());
    // The corner sits 2 pixels in from the bottom right: (400 - ink width - 2, 300 - ink height -
    // 2).
    EXPECT_EQ(placed.position, Point(400 - int(ink.Width()) - 2, 300 - int(ink.Height()) - 2));

    // Grey ink with a light edge: some pixels are all but opaque grey, some all but opaque white,
    // none of another hue.
    bool grey = false;
    bool white = false;
    for (int y = 0; y < placed.bitmap->Height(); y++)
        for (int x = 0; x < placed.bitmap->Width(); x++)
            {
            const Color c = PixelAt(*placed.bitmap, x, y);
            grey |= c.Alpha() >= 0xF0 && std::abs(c.Red() - 0xAA) <= 4;
            white |= c.Alpha() >= 0xF0 && c.Red() >= 0xEF;
            EXPECT_TRUE(c.Red() == c.Green() && c.Green() == c.Blue()) << x << "," << y;
            }
    EXPECT_TRUE(grey);
    EXPECT_TRUE(white);


    // Made once for a size of view.
    const Bitmap* image = placed.bitmap.get();
    EXPECT_EQ(notice.GetBitmap(*view.map).bitmap.get(), image);
    // After the view widens to 500, the notice is placed again against the new width.
    view.map->Resize(500, 300, nullptr, nullptr);
    EXPECT_EQ(notice.GetBitmap(*view.map).position.x, 500 - int(ink.Width()) - 2);
    }

TEST(CCopyrightNotice, TooWideATextIsAbbreviatedAndElseMadeSmaller)
    {
    const char* full = "Map data OpenStreetMap contributors";
    const char* abbreviated = "Map data OSM contributors";
    NoticeView measuring(10, 10);
    const TextMetrics fullAt5 = Measure(measuring.engine->m_engine, full, 10);
    const TextMetrics shortAt5 = Measure(measuring.engine->m_engine, abbreviated, 10);
    const TextMetrics fullAt4 = Measure(measuring.engine->m_engine, full, 8);
    // The text fits when the ceiling of its advance plus 2 pixels is no wider than the view. These
    // two widths are the narrowest views in which each form fits at 5 points, which is 10 pixels.
    const int fullWidth = int(std::ceil(fullAt5.advance.x)) + 2;
    const int shortWidth = int(std::ceil(shortAt5.advance.x)) + 2;
    ASSERT_LT(shortWidth, fullWidth);

    struct Case { int viewWidth; const TextMetrics* shown; };
    const Case cases[] =
        {
        { fullWidth, &fullAt5 },            // fits, just
        { fullWidth - 1, &shortAt5 },       // the abbreviation fits
        { shortWidth, &shortAt5 },
        { shortWidth - 1, &fullAt4 },       // nothing fits: in full at 4 points
        { 5, &fullAt4 }
        };
    for (const Case& c: cases)
        {
        NoticeView view(c.viewWidth, 100);
        // The extra parentheses make this an object definition; with a single pair it would parse
        // as a function declaration.
        CCopyrightNotice notice((String(full)));
        const PositionedBitmap& placed = notice.GetBitmap(*view.map);
        EXPECT_EQ(placed.bitmap->Width(), c.shown->bounds.Width()) << c.viewWidth;
        EXPECT_EQ(placed.bitmap->Height(), c.shown->bounds.Height()) << c.viewWidth;
        }
    }

TEST(CNoticeManagerThreads, ViewsOnSeveralThreadsShareTheirNotices)
    {
    // Two views, each on its own thread with its own engine, show the notices of one manager,
    // while a third thread installs and removes them and a fourth feeds the turn-instruction
    // legend's record.
    NoticeView first(320, 240);
    NoticeView second(200, 100);
    // The second view shows the first view's notices. Each view still places and clips them
    // against its own size, as the draw loop checks.
    second.map->CopyNoticeManager(*first.map);
    CNoticeManager& manager = *first.map->NoticeManager();
    // The temporary legend is destroyed at once. The shared_ptr alone keeps its navigation state
    // alive, and that state is fed to every legend installed below.
    auto record = std::make_shared<BlockLegend>(1, 1, 0)->NavigationState();
    std::atomic<bool> stop = false;

    auto draw = [&](NoticeView& aView)
        {
        while (!stop)
            {
            const PositionedBitmap all = aView.map->NoticeManager()->NoticeBitmap(*aView.map);
            if (all.bitmap)
                {
                // The sums are taken in int64_t so that a large position plus a width cannot
                // overflow before the comparison.
                EXPECT_LE(int64_t(all.position.x) + all.bitmap->Width(), aView.map->Width());
                EXPECT_LE(int64_t(all.position.y) + all.bitmap->Height(), aView.map->Height());
                }
            }
        };
    std::thread drawFirst(draw, std::ref(first));
    std::thread drawSecond(draw, std::ref(second));
    std::thread navigate([&]
        {
        NavigatorTurn turn;
        while (!stop)
            record->SetTurn(turn, nullptr, &turn, 100, 10);
        });
    for (int i = 0; i < 200; i++)
        {
        auto legend = std::make_shared<BlockLegend>(40 + i % 7, 20, 0xFF000000 | uint32_t(i));
        // Every legend shares the one record. The navigate thread therefore keeps changing the
        // state of whichever legend is installed.
        legend->SetNavigationState(record);
        // The anchors cycle through all nine values 0..8, and the types through 0, 1 and 2.
        manager.SetLegend(legend, NoticePosition(NoticeAnchor(uint32_t(i) % 9)), TLegendType(i % 3));
        manager.SetCopyrightNotice(i % 2 ? String("HVX") : String());
        // Every fifth pass switches all notices: on at multiples of 10, off at 5, 15, 25 and so
        // on.
        if (i % 5 == 0)
            manager.EnableNotices(i % 10 == 0);
        }
    stop = true;
    drawFirst.join();
    drawSecond.join();
    navigate.join();
    EXPECT_TRUE(manager.HasNotices());
    }
