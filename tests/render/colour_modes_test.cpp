/*
 * Tests the colour modes of a map view and its run-time icons. Night mode, monochrome and a
 * caller's blend set each produce the shared set that BlendStyles() returns, and that set reaches
 * the compiled style. Each setter's return value and StyleIsCompiled() are checked, so a
 * maintainer can see which calls drop the compiled style and which keep it. The icon tests cover
 * the thread-safe list: one icon per id, icons handed out that outlive an unload, a list shared
 * between views, and concurrent use. They also cover how GetIconInfo picks an icon, a colour and a
 * text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "graphics/icons/icon.h"
#include "graphics/icons/icon_test_support.h"
#include "graphics/paint/blend_style.h"
#include "graphics/icons/icon_list.h"
#include "render/map.h"
#include "render_test_support.h"
#include "style/map_style.h"
#include "style/object_style.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// The default sheet has only the road layer, drawn as a red line of width 2. That is why later
// tests can read layers[0]->conditionalStyles[0] as that line.
std::unique_ptr<CMap> NewMercatorView(const std::string& aSheet = "<HalvorineStyleSheet><layer name='road'><line width='2' fill='#ff0000'/></layer>"
                                                                  "</HalvorineStyleSheet>")
    {
    return NewView(NewDataSet(NewMainDb(WebMercator(), Rect(-100000, -100000, 100000, 100000))), 300, 200, aSheet);
    }

// Each call makes a new icon object, so tests can compare pointers to tell apart two icons with
// the same id.
std::unique_ptr<CIcon> PathIcon(const char* aId, double aSize = 1)
    {
    auto icon = std::make_unique<CPathIcon>(String("M 0 0 L 10 0 L 10 10 z"), aSize, Paint { Color(0xFF0000FF), nullptr }, Paint(), 0, false);
    icon->SetId(String(aId));
    return icon;
    }

const BlendStyle* Entry(const BlendStyleSet& aSet, const char* aLayer)
    {
    return aSet.FindStyle(String(aLayer));
    }

} // namespace

TEST(ColourModes, NightModeAndMonochromeExcludeEachOther)
    {
    const std::unique_ptr<CMap> map = NewMercatorView();
    // Captured before any mode is set, so that turning monochrome off later can be shown to give
    // back this very set object, not an equal copy.
    const std::shared_ptr<BlendStyleSet> plain = map->BlendStyles();
    EXPECT_TRUE(plain->empty());

    // Both calls ask for night mode; they differ only in whether Style() has compiled the style
    // first. The checks pin down the return value in each case, and show that the second call
    // keeps the compiled style.
    EXPECT_FALSE(map->SetNightMode(true));
    EXPECT_FALSE(map->StyleIsCompiled());
    map->Style();
    EXPECT_TRUE(map->SetNightMode(true));
    EXPECT_TRUE(map->StyleIsCompiled());
    EXPECT_TRUE(map->NightMode());

    // Monochrome takes over from night mode; turning night mode off then changes nothing.
    EXPECT_FALSE(map->SetMonochrome(true));
    EXPECT_TRUE(map->Monochrome());
    EXPECT_FALSE(map->NightMode());
    map->Style();
    // With monochrome on, this call reports no change and keeps the compiled style.
    EXPECT_FALSE(map->SetNightMode(false));
    EXPECT_TRUE(map->StyleIsCompiled());
    EXPECT_TRUE(map->Monochrome());
    EXPECT_TRUE(map->SetMonochrome(false));
    EXPECT_EQ(map->BlendStyles(), plain);
    EXPECT_FALSE(map->SetMonochrome(false));

    // The monochrome set is built once.
    map->SetMonochrome(true);
    const std::shared_ptr<BlendStyleSet> monochrome = map->BlendStyles();
    map->SetMonochrome(false);
    map->SetMonochrome(true);
    EXPECT_EQ(map->BlendStyles(), monochrome);
    // Eight entries, looked up below by layer name. One entry can cover several layers, and an
    // earlier entry wins over a later one.
    ASSERT_EQ(monochrome->size(), 8u);
    const Color grey(String("lightgrey+white"));
    EXPECT_EQ(Entry(*monochrome, "road/major")->iconColor, grey);
    EXPECT_EQ(Entry(*monochrome, "road/minor")->borderColor, Color(0xFF000000));
    // "place/" of the second entry covers the layer place itself, before the entry of its own.
    EXPECT_EQ(Entry(*monochrome, "place")->borderColor, Color(0xFF000000));
    EXPECT_EQ(Entry(*monochrome, "urban-area")->mainColor, grey);
    EXPECT_EQ(Entry(*monochrome, "urban-area")->textColor, Color());
    EXPECT_EQ(Entry(*monochrome, "land/minor")->mainColor, Color(0xFFFFFFFF));
    EXPECT_EQ(Entry(*monochrome, "forest")->textColor, Color(0xFF555555));
    EXPECT_EQ(Entry(*monochrome, "waterway/river")->borderColor, Color(0xFFAAAAAA));

    // The blend set reaches the compiled style: a grey road line.
    EXPECT_EQ(map->Style()->layers[0]->conditionalStyles[0]->style.line.fill.color, Color(0xFFAAAAAA));
    map->SetMonochrome(false);
    // Without monochrome the line has the sheet's #ff0000 again, which reads as 0xFF0000FF here.
    EXPECT_EQ(map->Style()->layers[0]->conditionalStyles[0]->style.line.fill.color, Color(0xFF0000FF));
    }

TEST(ColourModes, NightSetFromItsColour)
    {
    const std::unique_ptr<CMap> map = NewMercatorView();
    // The built-in night colour.
    EXPECT_EQ(map->NightModeColor(), Color(String("ncsblue+0.75black")));

    const Color opaque = Color::FromRgba(0x20, 0x40, 0x80, 0xFF);
    map->SetNightModeColor(opaque);
    EXPECT_EQ(map->NightModeColor(), opaque);
    map->SetNightMode(true);
    const std::shared_ptr<BlendStyleSet> night = map->BlendStyles();
    // Three entries: one for routes, one for roads and paths, and a catch-all "*".
    ASSERT_EQ(night->size(), 3u);
    // An opaque colour is used at alpha 0xBF; X is the colour halfway to white; H is X at half N's alpha.
    Color pale = opaque;
    pale.Blend(Color(0xFFFFFFFF), 128);
    const Color n = Color::FromRgba(0x20, 0x40, 0x80, 0xBF);
    // h keeps pale's RGB at alpha 0x5F, which is half of n's 0xBF (191 / 2 = 95).
    const Color h = Color((pale.Value() & 0xFFFFFF) | 0x5F000000);
    const BlendStyle* route = Entry(*night, "route/bus");
    // Route layers match an entry whose colours are all zero.
    EXPECT_EQ(*route, (BlendStyle { String("route/"), 0, 0, 0, 0, 0 }));
    EXPECT_EQ(*Entry(*night, "road/major"), (BlendStyle { String("road/ path/ [legend]"), h, h, n, h, pale }));
    // Water matches no named entry, so it gets the "*" entry.
    EXPECT_EQ(*Entry(*night, "water"), (BlendStyle { String("*"), n, n, n, h, pale }));

    // The same colour again rebuilds nothing and keeps the style.
    map->Style();
    // An equal colour yields the same set object and keeps the compiled style, as the two checks
    // below show.
    map->SetNightModeColor(opaque);
    EXPECT_EQ(map->BlendStyles(), night);
    EXPECT_TRUE(map->StyleIsCompiled());
    // Another colour in night mode takes effect at once.
    const Color translucent = Color::FromRgba(0x20, 0x40, 0x80, 0x80);
    map->SetNightModeColor(translucent);
    EXPECT_NE(map->BlendStyles(), night);
    EXPECT_TRUE(map->NightMode());
    EXPECT_FALSE(map->StyleIsCompiled());
    EXPECT_EQ(map->NightModeColor(), translucent);
    // 0x40 is half of 0x80, so a translucent colour keeps its own alpha rather than being moved to
    // 0xBF.
    EXPECT_EQ(Entry(*map->BlendStyles(), "water")->textGlowColor.Alpha(), 0x40);
    // Alpha 0xBF comes back opaque.
    map->SetNightModeColor(Color::FromRgba(1, 2, 3, 0xBF));
    // Reading back turns alpha 0xBF into 0xFF, so a colour given as opaque and one given at 0xBF
    // read back alike.
    EXPECT_EQ(map->NightModeColor(), Color::FromRgba(1, 2, 3, 0xFF));
    // Out of night mode a new colour waits.
    map->SetNightMode(false);
    map->Style();
    map->SetNightModeColor(Color(0xFF00FF00));
    EXPECT_TRUE(map->StyleIsCompiled());
    EXPECT_FALSE(map->NightMode());
    }

TEST(ColourModes, ApplicationBlendSets)
    {
    const std::unique_ptr<CMap> map = NewMercatorView();
    // Null with no set in use reports no change.
    EXPECT_FALSE(map->SetBlendStyleSet(nullptr));
    BlendStyleSet set;
    set.push_back(BlendStyle { String("road"), Color(0xFF00FF00), Color(), Color(), Color(), Color() });
    map->Style();
    EXPECT_TRUE(map->SetBlendStyleSet(&set));
    EXPECT_FALSE(map->StyleIsCompiled());
    // The map holds its own copy of the set, so later edits to the caller's set reach the map only
    // when it is set again.
    EXPECT_NE(map->BlendStyles().get(), &set);
    EXPECT_EQ(map->Style()->layers[0]->conditionalStyles[0]->style.line.fill.color, Color(0xFF00FF00));
    const BlendStyleSet copy = set;
    // An equal copy counts as no change: the sets are compared by value, and the compiled style is
    // kept.
    EXPECT_FALSE(map->SetBlendStyleSet(&copy));
    EXPECT_TRUE(map->StyleIsCompiled());
    // Changing one colour makes the set differ, so setting it again reports a change.
    set[0].textColor = Color(1);
    EXPECT_TRUE(map->SetBlendStyleSet(&set));

    // A caller's set replaces night mode, which then reads as off; null returns to no blending.
    map->SetNightMode(true);
    EXPECT_TRUE(map->SetBlendStyleSet(&set));
    EXPECT_FALSE(map->NightMode());
    EXPECT_TRUE(map->SetBlendStyleSet(nullptr));
    EXPECT_TRUE(map->BlendStyles()->empty());
    // A copy of the night set in use is no change.
    map->SetNightMode(true);
    const BlendStyleSet nightCopy = *map->BlendStyles();
    EXPECT_FALSE(map->SetBlendStyleSet(&nightCopy));
    EXPECT_TRUE(map->NightMode());
    }

TEST(RunTimeIcons, OneIconAnId)
    {
    CThreadSafeIconList list;
    // A null icon adds nothing.
    list.Load(nullptr);
    EXPECT_EQ(list.Count(), 0u);
    list.Load(PathIcon("pin"));
    list.Load(PathIcon("flag"));
    // A second "pin" replaces the first. The count stays at 2, and Find returns this later object.
    std::unique_ptr<CIcon> second = PathIcon("pin");
    const CIcon* secondPin = second.get();
    list.Load(std::move(second));
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.Find(String("pin")).get(), secondPin);
    // Ids must match exactly: case matters and a prefix does not match.
    EXPECT_EQ(list.Find(String("Pin")), nullptr);
    EXPECT_EQ(list.Find(String("pi")), nullptr);

    // An icon handed out stays valid after it is unloaded.
    const std::shared_ptr<CIcon> held = list.Find(String("pin"));
        {
        // UnloadHelper is called with the list's mutex held, both here and in the threaded test.
        // An id that is not loaded is passed over.
        std::lock_guard lock(list.Mutex());
        list.UnloadHelper(String("pin"));
        list.UnloadHelper(String("nothing"));
        }
    EXPECT_EQ(list.Find(String("pin")), nullptr);
    EXPECT_EQ(held->Id(), String("pin"));
    EXPECT_EQ(list.Count(), 1u);

    // Views that share the list see each other's icons.
    const std::unique_ptr<CMap> a = NewMercatorView();
    const std::unique_ptr<CMap> b = NewMercatorView();
    // b takes a's list, so loads and unloads through either view act on one list.
    b->CopyCustomIconList(*a);
    a->LoadIcon(PathIcon("star"));
    EXPECT_NE(b->CustomIcons()->Find(String("star")), nullptr);
    b->UnloadIcon(String("star"));
    EXPECT_EQ(a->CustomIcons()->Find(String("star")), nullptr);
    // After "star" was unloaded the list was already empty; loading null leaves it that way.
    a->LoadIcon(nullptr);
    EXPECT_EQ(a->CustomIcons()->Count(), 0u);
    }

TEST(RunTimeIconsThreads, LoadFindAndUnloadTogether)
    {
    CThreadSafeIconList list;
    std::vector<std::thread> threads;
    // Four threads share two ids, icon0 and icon1, so two threads race on each id.
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&list, t]
            {
            const std::string id = "icon" + std::to_string(t % 2);
            for (int i = 0; i < 200; i++)
                {
                list.Load(PathIcon(id.c_str()));
                // Find can return null when the other thread on the same id has just unloaded it.
                if (const std::shared_ptr<CIcon> icon = list.Find(String(id)))
                    {
                    EXPECT_EQ(icon->Id(), String(id));
                    }
                std::lock_guard lock(list.Mutex());
                list.UnloadHelper(String(id));
                }
            });
    for (std::thread& thread: threads)
        thread.join();
    // Each thread's last act is an unload of its id, so whichever thread touches an id last
    // removes it, in any interleaving.
    EXPECT_EQ(list.Count(), 0u);
    }

TEST(RunTimeIcons, IconOfAnObject)
    {
    const std::unique_ptr<CMap> map = NewMercatorView();
    std::shared_ptr<CIcon> styleIcon(PathIcon("kiosk"));
    // The compiled style's icons are the ones refAttrib values are matched against.
    map->Style()->icons.push_back(styleIcon);
    std::shared_ptr<CIcon> defaultIcon(PathIcon("default"));

    TObjectStyle style;
    style.refAttrib = String("kind");
    style.icon = defaultIcon;
    style.color = Color(0xFF112233);
    auto object = NewObject(MapObjectType::KPoint, "poi", 1, { Point(0, 0) });

    // No attribute: the style's icon and colour.
    Color color = 0;
    // The object has no "kind" attribute, so the style's own icon and colour are used.
    EXPECT_EQ(map->GetIconInfo(color, style, *object), defaultIcon);
    EXPECT_EQ(color, Color(0xFF112233));
    // The attribute names an icon of the style; a run-time icon of that id comes first.
    object->SetStringAttribute(String("kind"), String("kiosk"));
    EXPECT_EQ(map->GetIconInfo(color, style, *object), styleIcon);
    // A run-time icon with the same id wins over the style's icon.
    map->LoadIcon(PathIcon("kiosk"));
    EXPECT_EQ(map->GetIconInfo(color, style, *object), map->CustomIcons()->Find(String("kiosk")));
    object->SetStringAttribute(String("kind"), String("unknown"));
    // A value that names no icon falls back to style.icon.
    EXPECT_EQ(map->GetIconInfo(color, style, *object), defaultIcon);

    // The colour from "_color", or from the style's own colour attribute.
    object->SetStringAttribute(String("_color"), String("red"));
    map->GetIconInfo(color, style, *object);
    EXPECT_EQ(color, Color(0xFF0000FF));
    style.colorAttrib = String("tint");
    // Once colorAttrib is set, "_color" is no longer read; "tint" is missing, so the style's
    // colour applies.
    map->GetIconInfo(color, style, *object);
    EXPECT_EQ(color, Color(0xFF112233));
    object->SetStringAttribute(String("tint"), String("#00ff00"));
    map->GetIconInfo(color, style, *object);
    EXPECT_EQ(color, Color(0xFF00FF00));

    // No icon: null, the colour left alone.
    style.icon = nullptr;
    style.refAttrib = String();
    color = Color(5);
    // No icon and no refAttrib give null. The colour keeps its marker value 5, proving it was not
    // written.
    EXPECT_EQ(map->GetIconInfo(color, style, *object), nullptr);
    EXPECT_EQ(color, Color(5));
    }

TEST(RunTimeIcons, TextOfAnObjectsIcon)
    {
    const std::unique_ptr<CMap> map = NewMercatorView();
    const std::shared_ptr<CEngine> engine = EngineWithFont();
    FontSpec fontSpec;
    fontSpec.instance.SetToSize(12);
    auto textIcon = std::make_shared<CTextIcon>(String("P"), Font(engine, fontSpec));
    TObjectStyle style;
    style.icon = textIcon;
    style.textAttrib = String("ref");
    auto object = NewObject(MapObjectType::KPoint, "poi", 1, { Point(0, 0) });
    object->SetStringAttribute(String("ref"), String("A7"));
    Color color;
    // The same icon object comes back with its text replaced by the attribute value, so the icon
    // is changed in place.
    EXPECT_EQ(map->GetIconInfo(color, style, *object), textIcon);
    EXPECT_EQ(textIcon->Text(), String("A7"));
    // Without the attribute, or without a text attribute, the icon's own text.
    object->SetStringAttribute(String("ref"), String());
    // An empty value gives back the icon's own text, "P".
    map->GetIconInfo(color, style, *object);
    EXPECT_EQ(textIcon->Text(), String("P"));
    }
