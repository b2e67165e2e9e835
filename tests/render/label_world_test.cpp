// Labels on real data: the world map of the examples, Natural Earth's countries and populated
// places, at 1:50,000,000 on 1024 by 1024 pixels, its labels collected through a label handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/file.h"
#include "geometry/clip_region.h"
#include "graphics/context/camera_transform.h"
#include "graphics/context/camera_view_context.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/icons/icon.h"
#include "graphics/paint/bitmap.h"
#include "label_test_support.h"
#include "paint_test_support.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/map_object.h"
#include "render/label_info.h"
#include "style/label_style.h"
#include "style/map_style.h"
#include "support/test_files.h"
#include "world_demo.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr int KSize = 1024;
constexpr double KScale = 50000000;
const std::string KSourceDir = std::string(HALVORINE_TEST_DATA) + "/../..";

/** The places of the world map, in display coordinates (64ths of a pixel), with their names. */
struct TCity
    {
    std::unique_ptr<MapObject> object;
    Point at;
    };

std::vector<TCity> Cities(TWorldDemo& aDemo)
    {
    std::vector<TCity> cities;
    CMapDataBase& db = *aDemo.dataSet->MainDb();
    for (unsigned i = 0; i < db.Layers(); i++)
        if (*db.Layer(i) == "place/major")
            db.FindInLayer(*db.Layer(i), ClipRegion(Rect()), [&](std::unique_ptr<MapObject> aObject)
                {
                const OutlinePoint p = aObject->ContourByIndex(0).Point(0);
                Point at(p.x, p.y);
                aDemo.map->MapTransform().Project(at);
                cities.push_back(TCity { std::move(aObject), at });
                return true;
                }, nullptr);
    return cities;
    }

bool Intersect(const Rect& aA, const Rect& aB)
    {
    return aA.min.x < aB.max.x && aB.min.x < aA.max.x && aA.min.y < aB.max.y && aB.min.y < aA.max.y;
    }

/** The glow round the labels' glyphs, in whole pixels, examples/world.xml's glowWidth: the room their images leave for it. */
constexpr int KGlow = 3;

/**
Whether a label's image has the ink of its text at a pixel of the view: a pixel darker than the
white glow behind it, which is premultiplied white where the text does not reach.
*/
bool Ink(const BitmapView& aImage, const Rect& aText, int aX, int aY)
    {
    const uint32_t pixel = Rgba(aImage, aX - aText.min.x + KGlow, aY - aText.min.y + KGlow);
    const int alpha = int(pixel & 0xFF);
    const int red = int(pixel >> 24);
    return alpha - red > 32;
    }

/** Whether a label is a country's name, in its brown, rather than a place's, in near black. */
bool Country(const BitmapView& aImage)
    {
    for (int y = 0; y < aImage.Height(); y++)
        for (int x = 0; x < aImage.Width(); x++)
            {
            const uint32_t pixel = Rgba(aImage, x, y);
            if ((pixel & 0xFF) == 0xFF && (pixel >> 24) < 0x80)
                return (pixel >> 24) > 0x50;
            }
    return false;
    }

/** Whether two rectangles are the same but for a pixel either way. */
bool Near(const Rect& aA, const Rect& aB)
    {
    return aA.Width() == aB.Width() && aA.Height() == aB.Height() && std::abs(aA.min.x - aB.min.x) <= 1 && std::abs(aA.min.y - aB.min.y) <= 1;
    }

/** The places round an icon that a label is tried at, as label placement computes its anchors. */
constexpr double KCandidates[8][5] =
    {
    { 0, 1, 0, 0, 0 }, { -1, -1, 0, 0, 0 }, { -0.5, 0, -1, 0, -1 }, { -0.5, 0, 0, 1, 1 },
    { -0.25, 0, -1, 0, -1 }, { -0.25, 0, 0, 1, 1 }, { -0.75, 0, -1, 0, -1 }, { -0.75, 0, 0, 1, 1 },
    };

/** The rectangles a label's text covers at each place round the icon, in its current form. */
std::vector<Rect> CandidateRects(CLabelInfo& aInfo, const Rect& aIcon, GraphicsContext& aScratch)
    {
    std::vector<Rect> rects;
    const double hx = double(aIcon.Width()) / 2;
    const double hy = double(aIcon.Height()) / 2;
    const Point2<double> centre((aIcon.min.x + aIcon.max.x) / 2.0, (aIcon.min.y + aIcon.max.y) / 2.0);
    for (const auto& c: KCandidates)
        {
        double x = c[0] * aInfo.width + c[1] * hx + (c[1] > 0 ? 1 : c[1] < 0 ? -1 : 0);
        double y = c[4] * hy + c[2] * aInfo.belowAnchor + c[3] * aInfo.aboveAnchor + (c[4] > 0 ? 1 : c[4] < 0 ? -1 : 0);
        const Point anchor(SaturatedRound(centre.x + x), SaturatedRound(centre.y + y));
        Rect bounds;
        aInfo.DrawText(aScratch, anchor, bounds);
        rects.push_back(bounds);
        }
    return rects;
    }

/** What a drawing handed to a label handler: the labels' text and the places' dots. */
struct TDrawnLabels
    {
    RecordingLabelHandler handler;
    /** The pixels of each label's glyphs, without the room for the glow its image has. */
    std::vector<Rect> texts;
    /** The index of each label's image among the handler's. */
    std::vector<size_t> textImages;
    std::vector<Rect> dots;

    const Bitmap& TextImage(size_t aLabel) const { return handler.bitmaps[textImages[aLabel]]; }
    };

/**
Draws the demo into the context with a label handler. The places' dots are images of the icon's
size; every other image is a label's text, with room for its glow all round.
*/
TDrawnLabels DrawLabels(TWorldDemo& aDemo, GraphicsContext& aContext)
    {
    TDrawnLabels drawn;
    aDemo.map->LabelGc()->SetLabelHandler(&drawn.handler);
    aDemo.map->Draw(aContext, nullptr);
    aDemo.map->LabelGc()->SetLabelHandler(nullptr);
    const TObjectStyle& city = aDemo.map->Style()->layers.at(1)->conditionalStyles.at(0)->style;
    Rect iconBounds;
    city.icon->GetBounds(iconBounds);
    for (size_t i = 0; i < drawn.handler.bitmaps.size(); i++)
        {
        const Point& p = drawn.handler.places[i];
        const Bitmap& image = drawn.handler.bitmaps[i];
        if (image.Width() == iconBounds.Width() && image.Height() == iconBounds.Height())
            drawn.dots.push_back(Rect(p.x, p.y, p.x + image.Width(), p.y + image.Height()));
        else
            {
            drawn.texts.push_back(Rect(p.x + KGlow, p.y + KGlow, p.x + image.Width() - KGlow, p.y + image.Height() - KGlow));
            drawn.textImages.push_back(i);
            }
        }
    return drawn;
    }

/**
No two labels meet: the boxes of their glyphs may touch at a corner, where no glyph has ink, but no
pixel has the ink of two labels. Returns the number of pairs of boxes that touch.
*/
unsigned ExpectNoSharedInk(const TDrawnLabels& aDrawn)
    {
    const std::vector<Rect>& texts = aDrawn.texts;
    unsigned touching = 0;
    for (size_t i = 0; i < texts.size(); i++)
        for (size_t j = i + 1; j < texts.size(); j++)
            {
            Rect common = texts[i];
            common.Intersection(texts[j]);
            if (common.IsEmpty())
                continue;
            touching++;
            EXPECT_LE(std::min(common.Width(), common.Height()), 1) << "labels at " << texts[i].min.x << "," << texts[i].min.y << " and "
                                                                    << texts[j].min.x << "," << texts[j].min.y;
            for (int y = common.min.y; y < common.max.y; y++)
                for (int x = common.min.x; x < common.max.x; x++)
                    EXPECT_FALSE(Ink(aDrawn.TextImage(i), texts[i], x, y) && Ink(aDrawn.TextImage(j), texts[j], x, y))
                        << "labels at " << texts[i].min.x << "," << texts[i].min.y << " and " << texts[j].min.x << "," << texts[j].min.y
                        << " both have ink at " << x << "," << y;
            }
    return touching;
    }

/** What became of a place of the view: whether its label fits in the view, is drawn, and had room where it is not. */
struct TPlaceLabel
    {
    std::string name;
    bool fits = false;
    bool named = false;
    bool room = false;
    };

/**
The places of the view of aWidth by aHeight pixels and what became of their labels: a place is
named when a drawn text lies at one of the places round its dot that its label is tried at.
*/
std::vector<TPlaceLabel> PlaceLabels(TWorldDemo& aDemo, const TDrawnLabels& aDrawn, int aWidth, int aHeight)
    {
    const std::vector<Rect>& texts = aDrawn.texts;
    const std::vector<Rect>& dots = aDrawn.dots;
    const TObjectStyle& city = aDemo.map->Style()->layers.at(1)->conditionalStyles.at(0)->style;
    Rect iconBounds;
    city.icon->GetBounds(iconBounds);
    // What keeps later labels away: the glow of a label drawn is ink too; and the names of
    // countries, spaced out, reserve the band they run along, a line's height and two pixels for
    // each line, which reaches up to 8 pixels beyond their glyphs.
    std::vector<Rect> obstacles = dots;
    for (size_t i = 0; i < texts.size(); i++)
        {
        const int band = Country(aDrawn.TextImage(i)) ? 8 : 0;
        obstacles.push_back(Rect(texts[i].min.x - KGlow, texts[i].min.y - KGlow - band, texts[i].max.x + KGlow, texts[i].max.y + KGlow + band));
        }
    const auto inside = [aWidth, aHeight](const Rect& aRect)
        { return aRect.min.x >= 0 && aRect.min.y >= 0 && aRect.max.x <= aWidth && aRect.max.y <= aHeight; };
    C32BitColorBitmapGraphicsContext scratch(aDemo.engine, aWidth, aHeight);
    std::vector<TPlaceLabel> places;
    for (TCity& c: Cities(aDemo))
        {
        const Point pixel((c.at.x + 32) >> 6, (c.at.y + 32) >> 6);
        if (pixel.x < 0 || pixel.y < 0 || pixel.x >= aWidth || pixel.y >= aHeight)
            continue;
        TPlaceLabel& place = places.emplace_back();
        place.name = c.object->Label().CreateUtf8String();
        const Rect icon(pixel.x + iconBounds.min.x, pixel.y + iconBounds.min.y, pixel.x + iconBounds.max.x, pixel.y + iconBounds.max.y);
        CLabelInfo info;
        info.Set(*aDemo.map, &city, &city.label, city.line, *c.object);
        EXPECT_FALSE(info.isEmpty) << place.name;
        const std::vector<Rect> asItStands = CandidateRects(info, icon, scratch);
        for (const uint32_t form: { 0u, CLabelInfo::KAbbreviated, CLabelInfo::KInTextBox, CLabelInfo::KAbbreviated | CLabelInfo::KInTextBox })
            {
            info.Reformat(aDemo.engine, form);
            for (const Rect& candidate: CandidateRects(info, icon, scratch))
                for (const Rect& text: texts)
                    place.named = place.named || Near(candidate, text);
            }
        for (const Rect& candidate: asItStands)
            place.fits = place.fits || inside(candidate);
        // A dot that would fall on a name is not drawn, and then neither is its own name.
        bool dotFree = true;
        for (size_t i = dots.size(); i < obstacles.size(); i++)
            dotFree = dotFree && !Intersect(icon, obstacles[i]);
        for (Rect candidate: asItStands)
            {
            candidate = Rect(candidate.min.x - (KGlow - 1), candidate.min.y - (KGlow - 1), candidate.max.x + KGlow - 1, candidate.max.y + KGlow - 1);
            bool free = inside(candidate);
            for (const Rect& obstacle: obstacles)
                free = free && !Intersect(candidate, obstacle);
            place.room = place.room || (free && dotFree);
            }
        }
    return places;
    }

} // namespace

TEST(LabelWorld, LabelsOfTheWorldMapKeepApartAndEveryPlaceWithRoomIsNamed)
    {
    TWorldDemo demo(KSourceDir, KSize);
    ASSERT_TRUE(demo.Ok()) << demo.Error();
    demo.Show(10, 40, KScale);

    C32BitColorBitmapGraphicsContext gc(demo.engine, KSize, KSize);
    const TDrawnLabels drawn = DrawLabels(demo, gc);
    ASSERT_GT(drawn.texts.size(), 100u);
    const unsigned touching = ExpectNoSharedInk(drawn);
    unsigned fitting = 0;
    unsigned named = 0;
    unsigned unnamedWithRoom = 0;
    const std::vector<TPlaceLabel> places = PlaceLabels(demo, drawn, KSize, KSize);
    for (const TPlaceLabel& place: places)
        {
        fitting += place.fits;
        named += place.named;
        unnamedWithRoom += !place.named && place.room;
        EXPECT_TRUE(place.named || !place.room) << place.name << " had room but is not named";
        }
    std::printf("%zu labels (%u pairs of boxes touching at a corner), %zu dots; %zu places in view, %u whose label fits in the view, "
                "%u named, %u not named that had room\n", drawn.texts.size(), touching, drawn.dots.size(), places.size(), fitting, named,
                unnamedWithRoom);
    EXPECT_EQ(unnamedWithRoom, 0u);
    // A place's dot is not drawn over a name and names keep clear of dots; the great places are
    // placed before the names of the countries, and a name leaves the dots of lesser places free
    // where it can, so that in the crowd of Europe and West Africa three in four places are named.
    EXPECT_GE(named * 4, fitting * 3);
    }

TEST(LabelWorld, EveryWorldCapitalOfOverFiveMillionIsNamedOnTheReadmeMap)
    {
    // The README's world map: 1600 by 1000 pixels centred on 25 degrees north at 1:130,000,000 there.
    TWorldDemo demo(KSourceDir, 1600, 1000);
    ASSERT_TRUE(demo.Ok()) << demo.Error();
    demo.ShowAtCentreScale(0, 25, 130000000);
    C32BitColorBitmapGraphicsContext gc(demo.engine, 1600, 1000);
    const TDrawnLabels drawn = DrawLabels(demo, gc);
    ExpectNoSharedInk(drawn);
    const std::vector<TPlaceLabel> places = PlaceLabels(demo, drawn, 1600, 1000);
    // Natural Earth's capitals of countries whose population (pop_max of its populated places)
    // is above five million; the extract the tests read holds only the places' names, in order.
    for (const char* capital: { "Tokyo", "Mexico City", "Beijing", "Seoul", "Moscow", "Cairo", "Dhaka", "Jakarta", "Manila", "Bangkok",
                                "Tehran", "Kinshasa", "Lima", "London", "Bogota", "Buenos Aires", "Paris", "Santiago", "Madrid", "Singapore",
                                "Taipei", "Baghdad", "Riyadh", "Luanda" })
        {
        const auto place = std::find_if(places.begin(), places.end(), [&](const TPlaceLabel& aPlace) { return aPlace.name == capital; });
        ASSERT_NE(place, places.end()) << capital << " is not in the view";
        EXPECT_TRUE(place->named) << capital << " is not named";
        }
    // Of the 120 places shown, five in six are named.
    size_t named = 0;
    for (const TPlaceLabel& place: places)
        named += place.named;
    std::printf("%zu of the 120 places shown are named\n", named);
    EXPECT_GE(named, 100u);
    }

TEST(LabelWorld, NoLabelOrDotRunsUnderANoticeDrawnWithTheMap)
    {
    TWorldDemo demo(KSourceDir, KSize);
    ASSERT_TRUE(demo.Ok()) << demo.Error();
    demo.Show(10, 40, KScale);
    // The copyright line, long enough to lie over the crowd of West Africa and the Middle East.
    demo.map->SetCopyrightNotice(String("Made with Natural Earth: free vector and raster map data at naturalearthdata.com, "
                                        "countries by population, places by their rank"));
    demo.map->DrawNoticesAutomatically(true);
    C32BitColorBitmapGraphicsContext gc(demo.engine, KSize, KSize);
    TDrawnLabels drawn = DrawLabels(demo, gc);
    // The notice comes last, after the labels; the rest are labels and dots.
    ASSERT_FALSE(drawn.texts.empty());
    const Rect notice = drawn.texts.back();
    drawn.texts.pop_back();
    const Rect box(notice.min.x - KGlow, notice.min.y - KGlow, notice.max.x + KGlow, notice.max.y + KGlow);
    unsigned beside = 0;
    for (const std::vector<Rect>* rects: { &drawn.texts, &drawn.dots })
        for (const Rect& r: *rects)
            {
            EXPECT_FALSE(Intersect(r, box)) << "a label or dot at " << r.min.x << "," << r.min.y << " under the notice at " << box.min.x << ","
                                            << box.min.y << " to " << box.max.x << "," << box.max.y;
            beside += Intersect(Rect(r.min.x, r.min.y - 40, r.max.x, r.max.y + 40), box);
            }
    // Names are placed close round it: the notice lies where the map has names to place.
    EXPECT_GT(beside, 0u);
    }

TEST(LabelWorld, LabelsSeenThroughAPerspectiveCameraKeepApart)
    {
    TWorldDemo demo(KSourceDir, KSize);
    ASSERT_TRUE(demo.Ok()) << demo.Error();
    demo.Show(10, 40, KScale);
    CameraParam camera;
    camera.position = Point3<double>(KSize / 2, KSize * 1.5, KSize * 0.6);
    camera.declination = 40;
    camera.fieldOfView = 60;
    camera.viewRect = RectFP(0, 0, KSize, KSize);
    C32BitColorBitmapGraphicsContext target(demo.engine, KSize, KSize);
    CPerspectiveGraphicsContext perspective(target, TPerspectiveTransform(camera));
    const TDrawnLabels drawn = DrawLabels(demo, perspective);
    EXPECT_GT(drawn.texts.size(), 30u);
    EXPECT_GT(drawn.dots.size(), 30u);
    ExpectNoSharedInk(drawn);
    // Labels and dots stand upright on the display, within it.
    for (const Rect& text: drawn.texts)
        {
        EXPECT_GE(text.min.x, -KGlow);
        EXPECT_LE(text.max.x, KSize + KGlow);
        }
    // And the context's transform is on again after the labels.
    EXPECT_TRUE(perspective.EnableTransform(true));
    }
