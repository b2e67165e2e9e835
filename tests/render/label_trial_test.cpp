// Label trials: labels tried at candidate places beside icons and along paths, drawn where the
// label bitmap is free, each collected through a label handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "graphics/text/engine.h"
#include "label_test_support.h"
#include "render/label_info.h"
#include "render/map_painter.h"
#include "style/label_style.h"
#include "style/map_style.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using TImages = std::vector<TLabelImage>;

/** A layer of polygons that only close their area to labels, placed before every other layer's labels. */
const char KBlocks[] = "<layer name='block'><label font-size='10' minPolygonSize='100000' allowOtherLabels='no' priority='-1'/></layer>";

/** A closed rectangle of pixels that no label may enter. */
void Block(LabelPaintFixture& aFixture, double aX1, double aY1, double aX2, double aY2)
    {
    LabelPaintFixture::Labelled(aFixture.Polygon("block", { { aX1, aY1 }, { aX2, aY1 }, { aX2, aY2 }, { aX1, aY2 } }), "block");
    }

/** The width of a text in the label style of a layer: what placement measures. */
double LabelWidth(LabelPaintFixture& aFixture, unsigned aLayer, const MapObject& aObject)
    {
    const TObjectStyle& style = aFixture.map->Style()->layers.at(aLayer)->conditionalStyles.at(0)->style;
    CLabelInfo info;
    info.Set(*aFixture.map, &style, &style.label, style.line, aObject);
    return info.width;
    }

/** Whether two images are the same but for a little anti-aliasing, at most one pixel apart. */
::testing::AssertionResult Alike(const TLabelImage& aA, const TLabelImage& aB)
    {
    const Rect a = Area(aA);
    const Rect b = Area(aB);
    if (std::abs(a.min.x - b.min.x) > 1 || std::abs(a.min.y - b.min.y) > 1 || std::abs(a.max.x - b.max.x) > 1 || std::abs(a.max.y - b.max.y) > 1)
        return ::testing::AssertionFailure() << "at " << a.min.x << "," << a.min.y << "-" << a.max.x << "," << a.max.y << " and "
                                             << b.min.x << "," << b.min.y << "-" << b.max.x << "," << b.max.y;
    // The ink of each, placed on a common canvas, compared by its sums of alpha along x and y.
    const Rect both(std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y), std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y));
    std::vector<double> columns[2];
    std::vector<double> rows[2];
    for (int i = 0; i < 2; i++)
        {
        const TLabelImage& image = i ? aB : aA;
        columns[i].assign(size_t(both.Width()), 0);
        rows[i].assign(size_t(both.Height()), 0);
        for (int y = 0; y < image.bitmap.Height(); y++)
            for (int x = 0; x < image.bitmap.Width(); x++)
                {
                const double alpha = Rgba(image.bitmap, x, y) & 255;
                columns[i][size_t(x + image.topLeft.x - both.min.x)] += alpha;
                rows[i][size_t(y + image.topLeft.y - both.min.y)] += alpha;
                }
        }
    double total = 0;
    double difference = 0;
    for (size_t k = 0; k < columns[0].size(); k++)
        {
        total += columns[0][k];
        difference += std::abs(columns[0][k] - columns[1][k]);
        }
    for (size_t k = 0; k < rows[0].size(); k++)
        difference += std::abs(rows[0][k] - rows[1][k]);
    if (difference > 0.1 * total)
        return ::testing::AssertionFailure() << "the ink differs by " << difference << " of " << total;
    return ::testing::AssertionSuccess();
    }

/** Points in pixels along a straight line from its middle at the angle (degrees, clockwise on the display). */
std::vector<Point2<double>> Straight(double aAngle, double aLength)
    {
    const double a = aAngle * std::numbers::pi / 180;
    const Point2<double> d(std::cos(a) * aLength / 2, std::sin(a) * aLength / 2);
    return { Point2<double>(200 - d.x, 150 - d.y), Point2<double>(200 + d.x, 150 + d.y) };
    }

/** An arc of a circle round (200, 150) from one angle to another (degrees, clockwise on the display), in small steps. */
std::vector<Point2<double>> Arc(double aRadius, double aFrom, double aTo)
    {
    std::vector<Point2<double>> points;
    const int steps = 40;
    for (int i = 0; i <= steps; i++)
        {
        const double a = (aFrom + (aTo - aFrom) * i / steps) * std::numbers::pi / 180;
        points.emplace_back(200 + aRadius * std::cos(a), 150 + aRadius * std::sin(a));
        }
    return points;
    }

MapObject& AddLine(LabelPaintFixture& aFixture, const char* aLayer, const std::vector<Point2<double>>& aPixels, const char* aLabel)
    {
    MapObject& line = aFixture.Add(MapObjectType::KLine, aLayer, { });
    CBasicMapObject& writable = static_cast<CBasicMapObject&>(line);
    Contour& contour = writable.ContourAt(0);
    for (const Point2<double>& p: aPixels)
        {
        const Point2<double> m = aFixture.map->DisplayPixelsToMapCoordinates(p, nullptr);
        contour.AppendPointEvenIfSame(OutlinePoint(SaturatedRound(m.x), SaturatedRound(m.y)));
        }
    return LabelPaintFixture::Labelled(line, aLabel);
    }

const char KRoads[] = "<layer name='road'><line width='3' fill='grey'/><label font-size='14'/></layer>";

} // namespace

TEST(LabelTrials, TheSameTextInOneCellOfTheDuplicateGridIsDrawnOnce)
    {
    for (const bool duplicate: { false, true })
        {
        LabelPaintFixture f(Sheet(std::string("<layer name='place'><label font-size='12'") + (duplicate ? " duplicate='100'" : "") + "/></layer>"));
        // The grid is centred on the view: its cells here run from x -50 and y -100 by 100.
        f.AddPoint("place", { 20, 20 }, "Twin");
        f.AddPoint("place", { 20, 60 }, "Twin");
        f.AddPoint("place", { 30, 40 }, "Other");
        f.AddPoint("place", { 300, 250 }, "Twin");
        EXPECT_EQ(f.DrawToHandler().size(), duplicate ? 3u : 4u) << duplicate;
        }
    }

TEST(LabelTrials, TextAlongAPathIsNeverUpsideDown)
    {
    // Whichever way a road runs, its label reads from left to right: the last glyph lies to the
    // right of the first. The accepted trial logged the label's glyphs last.
    struct Case { const char* name; std::vector<Point2<double>> points; };
    std::vector<Case> cases;
    for (const double angle: { 0.0, 30.0, 60.0, 80.0, 100.0, 120.0, 150.0, 180.0, 210.0, 240.0, 260.0, 280.0, 300.0, 330.0 })
        cases.push_back({ "straight", Straight(angle, 300) });
    cases.push_back({ "arch", Arc(120, 200, 340) });
    cases.push_back({ "dip", Arc(120, 20, 160) });
    cases.push_back({ "upper right", Arc(120, -100, -10) });
    cases.push_back({ "lower left", Arc(120, 100, 190) });
    cases.push_back({ "wave", { { 40, 150 }, { 100, 110 }, { 160, 150 }, { 220, 190 }, { 280, 150 }, { 340, 110 } } });
    const String text("Upright Road");
    for (const Case& c: cases)
        {
        TImages images[2];
        for (int reversed = 0; reversed < 2; reversed++)
            {
            SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : "") + " from " + std::to_string(c.points.front().x) + "," +
                         std::to_string(c.points.front().y));
            // The text as it stands, its glyphs the last ones logged, along a road as wide as the
            // text is high, so that the label follows the road's own bends.
            LabelPaintFixture f(Sheet("<layer name='road'><line width='16' fill='grey'/><label font-size='14' abbreviate='no' wrap='no'/></layer>"));
            std::vector<Point2<double>> points = c.points;
            if (reversed)
                std::reverse(points.begin(), points.end());
            AddLine(f, "road", points, "Upright Road");
            images[reversed] = f.DrawToHandler();
            ASSERT_EQ(images[reversed].size(), 1u);

            const CEngine& engine = *f.map->Engine();
            std::vector<Point2<double>> centres;
            int index = engine.GlyphLogIndex();
            for (unsigned i = 0; i < text.Length(); i++)
                {
                index = index ? index - 1 : CEngine::KGlyphLogSize - 1;
                const TLoggedGlyph& glyph = engine.LoggedGlyph(index);
                if (glyph.bitmap && glyph.bitmap->Width() > 0)
                    centres.emplace_back(glyph.position.x + glyph.bitmap->Width() / 2.0, glyph.position.y + glyph.bitmap->Height() / 2.0);
                }
            ASSERT_EQ(centres.size(), text.Length() - 1);
            // Read backwards from the log: the last glyph first.
            EXPECT_GT(centres.front().x, centres.back().x + 10);
            // And the label is where the glyphs are.
            const Rect area = Area(images[reversed][0]);
            for (const Point2<double>& centre: centres)
                EXPECT_TRUE(area.Contains(Point(int32_t(centre.x), int32_t(centre.y))));
            }
        // A straight road is labelled at its middle either way: the two labels are alike.
        if (std::string(c.name) == "straight")
            {
            EXPECT_TRUE(Alike(images[0][0], images[1][0])) << c.points.front().x << "," << c.points.front().y;
            }
        }
    }

TEST(LabelTrials, APathLabelIsTriedAtMostTenTimes)
    {
    // A label alone on a road starts centred, then goes forth and back by its width and a pixel.
    // Everything but a window is closed to labels: the label is drawn when the window is the
    // place of the tenth try, and not when it is that of the eleventh.
    for (const int window: { 9, 10 })
        {
        LabelPaintFixture f(Sheet(std::string(KBlocks) + KRoads), 1100, 200);
        MapObject& road = AddLine(f, "road", { { 50, 100 }, { 1050, 100 } }, "Window");
        const double w = LabelWidth(f, 1, road);
        ASSERT_GT(w, 30);
        const double start = (1000 - w) / 2;
        const double step = (window + 1) / 2 * (w + 1);
        const double at = 50 + (window % 2 ? start + step : start - step);
        Block(f, 0, 50, at - 2, 150);
        Block(f, at + w + 2, 50, 1100, 150);
        const TImages images = f.DrawToHandler();
        ASSERT_EQ(images.size(), window == 9 ? 1u : 0u) << window;
        if (window == 9)
            {
            EXPECT_NEAR(images[0].topLeft.x, at, 4);
            }
        }
    }

TEST(LabelTrials, ALabelThreeTimesLongerThanItsPathIsNotTried)
    {
    // Abbreviated, the label would fit; but it is not even tried on a path less than a third its length.
    LabelPaintFixture probe(Sheet(KRoads));
    probe.map->Engine()->AddAbbreviation(String("Mountainside"), String("M"), AbbreviationType::KAnywhere);
    probe.map->Engine()->AddAbbreviation(String("Boulevard"), String("B"), AbbreviationType::KAnywhere);
    const double full = LabelWidth(probe, 0, AddLine(probe, "road", { { 0, 0 }, { 1, 0 } }, "Mountainside Boulevard"));
    const double abbreviated = LabelWidth(probe, 0, AddLine(probe, "road", { { 0, 0 }, { 1, 0 } }, "M B"));
    ASSERT_LT(3 * abbreviated + 8, full);
    for (const double length: { full / 3 - 4, full / 3 + 4 })
        {
        LabelPaintFixture f(Sheet(KRoads));
        f.map->Engine()->AddAbbreviation(String("Mountainside"), String("M"), AbbreviationType::KAnywhere);
        f.map->Engine()->AddAbbreviation(String("Boulevard"), String("B"), AbbreviationType::KAnywhere);
        AddLine(f, "road", { { 100, 100 }, { 100 + length, 100 } }, "Mountainside Boulevard");
        EXPECT_EQ(f.DrawToHandler().size(), length < full / 3 ? 0u : 1u) << length;
        }
    }

namespace {

/** A dot drawn as a label icon, 8 pixels across. */
std::string Dot(const char* aAttributes = "")
    {
    return std::string("<icon width='8' height='8'") + aAttributes +
           "><svg xmlns='http://www.w3.org/2000/svg' width='10' height='10' viewBox='0 0 10 10'>"
           "<circle cx='5' cy='5' r='5' fill='#b8352a'/></svg></icon>";
    }

/** The label text's image, its triangle's, and the icon's: the order the handler is given them. */
struct TIconAndLabel
    {
    Rect label;
    Rect icon;
    Rect triangle;
    };

TIconAndLabel PlaceBesideIcon(const std::string& aLabelAttributes, const std::vector<Rect>& aBlocks, unsigned* aCount = nullptr)
    {
    LabelPaintFixture f(Sheet(std::string(KBlocks) + "<layer name='place'>" + Dot() + "<label font-size='12'" + aLabelAttributes + "/></layer>"));
    f.AddPoint("place", { 200, 150 }, "Eastward");
    for (const Rect& r: aBlocks)
        Block(f, r.min.x, r.min.y, r.max.x, r.max.y);
    const TImages images = f.DrawToHandler();
    if (aCount)
        *aCount = unsigned(images.size());
    TIconAndLabel placed;
    if (images.size() == 3)
        placed = { Area(images[0]), Area(images[2]), Area(images[1]) };
    else if (images.size() == 2)
        placed = { Area(images[0]), Area(images[1]), Rect() };
    else if (images.size() == 1)
        placed.icon = Area(images[0]);
    return placed;
    }

} // namespace

TEST(LabelTrials, ALabelBesideAnIconGoesLeftWhenTheRightIsTaken)
    {
    const TIconAndLabel free = PlaceBesideIcon("", { });
    ASSERT_FALSE(free.icon.IsEmpty());
    ASSERT_FALSE(free.label.IsEmpty());
    // First choice: right of the icon, a pixel or so apart, centred on it.
    EXPECT_GE(free.label.min.x, free.icon.max.x);
    EXPECT_LE(free.label.min.x, free.icon.max.x + 3);
    EXPECT_NEAR((free.label.min.y + free.label.max.y) / 2.0, (free.icon.min.y + free.icon.max.y) / 2.0, 3);

    // The blocks keep a pixel clear of the icon, which the label context tests whole.
    const Rect right(free.icon.max.x + 2, free.icon.min.y, 400, free.icon.max.y);
    const TIconAndLabel left = PlaceBesideIcon("", { right });
    ASSERT_FALSE(left.label.IsEmpty());
    EXPECT_LE(left.label.max.x, left.icon.min.x);
    EXPECT_GE(left.label.max.x, left.icon.min.x - 3);
    EXPECT_EQ(left.icon, free.icon);

    // Both sides taken: above, centred.
    const TIconAndLabel above = PlaceBesideIcon("", { right, Rect(0, free.icon.min.y, free.icon.min.x - 2, free.icon.max.y) });
    ASSERT_FALSE(above.label.IsEmpty());
    EXPECT_LE(above.label.max.y, above.icon.min.y);
    EXPECT_NEAR((above.label.min.x + above.label.max.x) / 2.0, (above.icon.min.x + above.icon.max.x) / 2.0, 3);
    }

TEST(LabelTrials, APointLabelWithoutATriangleIsTriedOnlyCentredOnItsIcon)
    {
    const TIconAndLabel centred = PlaceBesideIcon(" position='point'", { });
    ASSERT_FALSE(centred.label.IsEmpty());
    EXPECT_NEAR((centred.label.min.x + centred.label.max.x) / 2.0, (centred.icon.min.x + centred.icon.max.x) / 2.0, 2);
    EXPECT_NEAR((centred.label.min.y + centred.label.max.y) / 2.0, (centred.icon.min.y + centred.icon.max.y) / 2.0, 3);

    // Its end taken, the label is not drawn anywhere else; the icon, which needs no label, is.
    unsigned count = 0;
    const TIconAndLabel blocked = PlaceBesideIcon(" position='point'", { Rect(centred.label.max.x - 4, 0, 400, 300) }, &count);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(blocked.icon, centred.icon);

    // With a triangle the places round the icon are tried, and the triangle points back at it from
    // the label's side. A label handler is given the text, the triangle and the icon each as an image.
    const TIconAndLabel pointer = PlaceBesideIcon(" position='point' triangleColor='black' triangleSize='4'", { }, &count);
    ASSERT_EQ(count, 3u);
    EXPECT_GE(pointer.label.min.x, centred.icon.max.x + 4);
    EXPECT_GE(pointer.triangle.min.x, centred.icon.max.x - 1);
    EXPECT_LE(pointer.triangle.max.x, pointer.label.min.x + 1);
    EXPECT_NEAR((pointer.triangle.min.y + pointer.triangle.max.y) / 2.0, (centred.icon.min.y + centred.icon.max.y) / 2.0, 1);
    }

TEST(LabelTrials, ALabelThatFitsNowhereIsTriedAbbreviatedThenWrapped)
    {
    // Along a road too short for it, the label is abbreviated.
    LabelPaintFixture probe(Sheet(KRoads));
    const double full = LabelWidth(probe, 0, AddLine(probe, "road", { { 0, 0 }, { 1, 0 } }, "Grand Boulevard"));
    const double abbreviated = LabelWidth(probe, 0, AddLine(probe, "road", { { 0, 0 }, { 1, 0 } }, "Grand Blvd"));
    ASSERT_LT(abbreviated + 10, full);
    for (const bool abbreviate: { true, false })
        {
        LabelPaintFixture f(Sheet(std::string("<layer name='road'><line width='3' fill='grey'/><label font-size='14'") +
                                  (abbreviate ? "" : " abbreviate='no'") + "/></layer>"));
        f.map->Engine()->AddAbbreviation(String("Boulevard"), String("Blvd"), AbbreviationType::KAnywhere);
        AddLine(f, "road", { { 100, 100 }, { 100 + (full + abbreviated) / 2, 100 } }, "Grand Boulevard");
        const TImages images = f.DrawToHandler();
        ASSERT_EQ(images.size(), abbreviate ? 1u : 0u);
        if (abbreviate)
            {
            EXPECT_LT(images[0].bitmap.Width(), (full + abbreviated) / 2);
            }
        }

    // A point label wider than the view goes onto two lines.
    LabelPaintFixture narrow(Sheet("<layer name='place'><label font-size='12'/></layer>"), 60, 100);
    narrow.AddPoint("place", { 30, 50 }, "Alphabet Bravado");
    const TImages wrapped = narrow.DrawToHandler();
    ASSERT_EQ(wrapped.size(), 1u);
    EXPECT_LE(Area(wrapped[0]).max.x, 60);
    EXPECT_GE(Area(wrapped[0]).min.x, 0);
    EXPECT_GT(wrapped[0].bitmap.Height(), 24);
    }

TEST(LabelTrials, TheBandOfSpacedTextIsReservedOnlyOnceTheLabelIsPlaced)
    {
    // A spaced label 30 pixels above its icon fails because its icon is blocked; a later label
    // where its band would have been is drawn, since nothing of the failed label stays.
    for (const char* spacing: { "", " letter-spacing='3'" })
        {
        LabelPaintFixture f(Sheet(std::string(KBlocks) + "<layer name='place'>" + Dot() + "<label font-size='12' position='icon' iconLabelOffsetY='-30'" +
                                  spacing + "/></layer><layer name='later'><label font-size='12' priority='5'/></layer>"));
        f.AddPoint("place", { 200, 150 }, "Spaced");
        Block(f, 190, 140, 215, 165);
        f.AddPoint("later", { 190, 120 }, "Later");
        const TImages images = f.DrawToHandler();
        ASSERT_EQ(images.size(), 1u) << spacing;
        EXPECT_NEAR(Area(images[0]).min.x, 190, 3) << spacing;
        }
    }
