// Label placement: the labels of points, lines and polygons drawn group by group after their
// objects, each collected through a label handler.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "graphics/text/engine.h"
#include "label_test_support.h"
#include "mapdata/map_object.h"
#include "style/draw_param.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using TImages = std::vector<TLabelImage>;

/** A dot drawn as an icon, 8 pixels across. */
std::string Dot(const char* aAttributes = "")
    {
    return std::string("<icon width='8' height='8'") + aAttributes +
           "><svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'>"
           "<circle cx='5' cy='5' r='5' fill='#b8352a'/></svg></icon>";
    }

/** Whether an image of the list covers the pixel. */
bool Covered(const TImages& aImages, int aX, int aY)
    {
    for (const TLabelImage& image: aImages)
        if (Area(image).Contains(Point(aX, aY)))
            return true;
    return false;
    }

} // namespace

TEST(LabelPlacement, ARoadClosedToOtherLabelsKeepsThemOffItsStroke)
    {
    for (const bool closed: { false, true })
        {
        LabelPaintFixture f(Sheet(std::string("<layer name='road'><line width='40' fill='grey'/><label font-size='12' priority='-1'") +
                                  (closed ? " allowOtherLabels='no'" : "") + "/></layer><layer name='place'><label font-size='12'/></layer>"));
        LabelPaintFixture::Labelled(f.Line("road", { { 0, 150 }, { 400, 150 } }), "Wide Road");
        f.AddPoint("place", { 50, 150 }, "On");
        const TImages images = f.DrawToHandler();
        EXPECT_EQ(images.size(), closed ? 1u : 2u) << closed;
        }
    }

TEST(LabelPlacement, ALabelAndItsExtraLabelBothGoOnTheRoadBeforeItIsClosed)
    {
    LabelPaintFixture f(Sheet("<layer name='road'><line width='40' fill='grey'/><label font-size='12' priority='-1' allowOtherLabels='no'/>"
                              "<label font-size='10' labelFormat='ref'/></layer><layer name='place'><label font-size='12'/></layer>"));
    MapObject& road = LabelPaintFixture::Labelled(f.Line("road", { { 0, 150 }, { 400, 150 } }), "Main Road");
    PaintFixture::SetAttribute(road, "ref", "A1");
    f.AddPoint("place", { 200, 150 }, "Middle");
    const TImages images = f.DrawToHandler();
    ASSERT_EQ(images.size(), 2u);
    // The main label at the start of the road, the extra one at its end; the point's label finds no room.
    EXPECT_LT(Area(images[0]).max.x, 200);
    EXPECT_GT(Area(images[1]).min.x, 200);
    EXPECT_LT(images[1].bitmap.Width(), images[0].bitmap.Width());
    }

TEST(LabelPlacement, AnIconThatNeedsItsLabelIsDrawnOnlyWithIt)
    {
    for (const bool needs: { false, true })
        {
        // A view too small for the label anywhere round the icon.
        LabelPaintFixture f(Sheet("<layer name='place'>" + Dot(needs ? " needsLabel='yes'" : "") + "<label font-size='12'/></layer>"), 40, 40);
        f.AddPoint("place", { 20, 20 }, "A name far too long");
        const TImages images = f.DrawToHandler();
        EXPECT_EQ(images.size(), needs ? 0u : 1u) << needs;
        }
    }

TEST(LabelPlacement, AnIconThatCanOverlapGoesOverLabelsAndLaterLabelsAvoidIt)
    {
    const std::string labels = "<layer name='first'><label font-size='14' priority='-2'/></layer>";
    const TImages first = [&]
        {
        LabelPaintFixture probe(Sheet(labels));
        probe.AddPoint("first", { 100, 150 }, "Underneath");
        return probe.DrawToHandler();
        }();
    ASSERT_EQ(first.size(), 1u);
    const Rect under = Area(first[0]);
    const Point2<double> middle((under.min.x + under.max.x) / 2.0, (under.min.y + under.max.y) / 2.0);
    for (const bool overlap: { false, true })
        {
        LabelPaintFixture f(Sheet(labels + "<layer name='dot'>" + Dot(overlap ? " canOverlap='yes' priority='-1'" : " priority='-1'") +
                                  "</layer><layer name='later'><label font-size='12' position='point'/></layer>"));
        f.AddPoint("first", { 100, 150 }, "Underneath");
        // One dot in the middle of the first label, another in the open with a later label centred on it.
        f.AddPoint("dot", middle, "");
        f.AddPoint("dot", { 300, 100 }, "");
        f.AddPoint("later", { 300, 100 }, "Later");
        const TImages images = f.DrawToHandler();
        ASSERT_EQ(images.size(), overlap ? 3u : 2u) << overlap;
        EXPECT_EQ(Area(images[0]), under);
        if (overlap)
            {
            EXPECT_TRUE(under.Contains(Area(images[1]).min));
            EXPECT_EQ(images[1].bitmap.Width(), 8);
            }
        // The later label does not go over the dot in the open.
        EXPECT_EQ(images.back().bitmap.Width(), 8);
        EXPECT_TRUE(Covered(images, 300, 100));
        }
    }

TEST(LabelPlacement, SmallPolygonsAreNotLabelled)
    {
    struct Case { double width; double height; bool labelled; };
    const Case cases[] =
        {
        { 40, 40, false },      // smaller than 50 both ways
        { 120, 40, true },      // larger one way
        { 40, 120, true },
        { 120, 120, true },
        };
    for (const Case& c: cases)
        {
        LabelPaintFixture f(Sheet("<layer name='area'><shape fill='green'/><label font-size='8' minPolygonSize='50' maxPolygonLabelLength='10'/></layer>"));
        LabelPaintFixture::Labelled(f.Polygon("area", { { 100, 100 }, { 100 + c.width, 100 }, { 100 + c.width, 100 + c.height }, { 100, 100 + c.height } }), "Wood");
        EXPECT_EQ(f.DrawToHandler().size(), c.labelled ? 1u : 0u) << c.width << " x " << c.height;
        }
    }

TEST(LabelPlacement, APolygonLabelledOnceIsLabelledByTheDrawingThatShowsItsLabelPoint)
    {
    for (const bool shown: { true, false })
        {
        LabelPaintFixture f(Sheet("<layer name='area'><shape fill='green'/><label font-size='12' once='yes'/></layer>"));
        MapObject& area = LabelPaintFixture::Labelled(f.Polygon("area", { { 100, 100 }, { 300, 100 }, { 300, 200 }, { 100, 200 } }), "Park");
        // The label point, in map coordinates: in the view, or beyond its right edge.
        const Point2<double> point = f.map->DisplayPixelsToMapCoordinates(Point2<double>(shown ? 200 : 500, 150), nullptr);
        const std::string text = std::to_string(SaturatedRound(point.x)) + "," + std::to_string(SaturatedRound(point.y));
        PaintFixture::SetAttribute(area, "_c", text.c_str());
        EXPECT_EQ(f.DrawToHandler().size(), shown ? 1u : 0u) << shown;
        }
    }

TEST(LabelPlacement, CancellingEndsLabelPlacement)
    {
    // A handler that asks for the drawing to stop when it is given its first label.
    class TCancellingHandler: public MLabelHandler
        {
        public:
        explicit TCancellingHandler(CEngine& aEngine): m_engine(aEngine) { }
        void operator()(const BitmapView&, const Point&) override
            {
            labels++;
            m_engine.SetDrawingCancelled(true);
            }
        int labels = 0;

        private:
        CEngine& m_engine;
        };

    LabelPaintFixture f(Sheet("<layer name='place'><label font-size='12'/></layer>"));
    f.AddPoint("place", { 50, 50 }, "First");
    f.AddPoint("place", { 300, 250 }, "Second");
    TCancellingHandler handler(*f.map->Engine());
    f.map->LabelGc()->SetLabelHandler(&handler);
    try
        {
        f.Draw();
        ADD_FAILURE() << "the drawing went on";
        }
    catch (Result r)
        {
        EXPECT_EQ(r, KErrorInterrupted);
        }
    f.map->LabelGc()->SetLabelHandler(nullptr);
    EXPECT_EQ(handler.labels, 1);
    // A new drawing starts afresh.
    EXPECT_EQ(f.DrawToHandler().size(), 2u);
    }

TEST(LabelPlacement, LabelsGoOntoTheMapAfterTheirRun)
    {
    // Without a label handler the labels are drawn into the map; a label layer ends a run.
    LabelPaintFixture f(Sheet("<layer name='place'><label font-size='20' color='red'/></layer>"));
    f.AddPoint("place", { 50, 50 }, "Red");
    f.Draw();
    unsigned red = 0;
    for (int y = 0; y < 300; y++)
        for (int x = 0; x < 400; x++)
            red += (f.Pixel(x, y) >> 24) > 0x80 && (f.Pixel(x, y) & 0xFF) > 0x80;
    EXPECT_GT(red, 50u);

    auto noLabels = std::make_shared<CMapDrawParam>();
    noLabels->drawLabels = false;
    f.Draw(noLabels);
    for (int y = 0; y < 300; y++)
        for (int x = 0; x < 400; x++)
            ASSERT_EQ(f.Pixel(x, y), 0u);
    }
