// Symbols repeated along lines, collected as triangles through the logging graphics context.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/result.h"
#include "graphics/icons/icon.h"
#include "mapdata/map_object.h"
#include "render/gles/logging_graphics_context.h"
#include "render/gles/vector_tile_map_store.h"
#include "support/contours.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// The contour is left open, so the line runs from its first point to its last without a closing
// segment; the info defaults to an empty FeatureInfo.
std::unique_ptr<MapObject> Line(std::initializer_list<OutlinePoint> aPoints, FeatureInfo aInfo = FeatureInfo())
    {
    auto object = std::make_unique<CBasicMapObject>(RefCountedString("road"), MapObjectType::KLine, nullptr, 1, 0);
    object->AppendContour() = MakeContour(aPoints, false);
    object->SetFeatureInfo(aInfo);
    return object;
    }

/** An arrow 8 pixels long pointing along the line, its tail across it. */
std::shared_ptr<CIcon> Arrow()
    {
    // The path closes into one triangle, with its tip at (8, 0) and its tail edge from (0, -4) to
    // (0, 4), so each placed arrow adds three vertices.
    return std::make_shared<CPathIcon>(String("M0 -4 L8 0 L0 4 Z"), 1, Paint { Color(0xFF0000FF), nullptr }, Paint(), 0, false);
    }

} // namespace

TEST(RepeatedSymbols, LoggingContext)
    {
    std::vector<Rect> boxes;
    // The context hands every path it is asked to draw to the callback, which here keeps only the
    // path's bounding box.
    CLoggingGraphicsContext context([&boxes](const MPath& aPath) { boxes.push_back(aPath.CBox()); });
    EXPECT_EQ(context.Bounds(), Rect(-256, -256, 256, 256));
    Outline square;
    // The three closed points make a triangle, not a square, but its box still spans 0 to 64 on
    // both axes.
    AddContour(square, { { 0, 0 }, { 64, 0 }, { 64, 64 } }, true);
    EXPECT_EQ(context.DrawShape(square), KErrorNone);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], Rect(0, 0, 64, 64));

    Bitmap bitmap(K8BitMonoBitmap, 2, 2, 0, nullptr);
    // DrawBitmap is expected to throw a Result rather than return, so reaching the next line
    // counts as a failure.
    try
        {
        context.DrawBitmap(bitmap, Point(0, 0));
        ADD_FAILURE() << "DrawBitmap returned";
        }
    catch (const Result& r)
        {
        EXPECT_EQ(r, KErrorUnimplemented);
        }
    // Without a callback, drawing calls an empty std::function, which throws
    // std::bad_function_call.
    CLoggingGraphicsContext empty(nullptr);
    EXPECT_THROW(empty.DrawShape(square), std::bad_function_call);
    }

TEST(RepeatedSymbols, AlongTheWholeLineInEveryQuadrant)
    {
    auto icon = Arrow();
    TVectorObjectStyle style;
    style.repeatedSymbol = icon.get();
    style.symbolInterval = 40;
    style.symbolColor = Color(0xFF00FF00);
    std::vector<std::unique_ptr<MapObject>> objects;
    // The open contour has three sides of 30000 units each, 90000 units in all, and it passes
    // through all four quadrants.
    objects.push_back(Line({ { -15000, -15000 }, { 15000, -15000 }, { 15000, 15000 }, { -15000, 15000 } }));
    // The two values already in the vector check that symbols are appended after existing data;
    // vertices take two components each.
    std::vector<int16_t> vertices { 7, 7 };
    const size_t added = AppendRepeatedSymbols(vertices, style, objects, 0, 1);
    ASSERT_EQ(vertices.size(), 2 + added * 2);
    ASSERT_EQ(added % 3, 0u);
    // 90000 units are about 1406 pixels: some 35 arrows of one triangle each.
    EXPECT_GE(added / 3, 30u);
    bool quadrant[4] = { };
    int16_t lastX = 0;
    for (size_t i = 2; i < vertices.size(); i += 2)
        {
        // The index adds 1 for positive x and 2 for positive y, so (-15000, 15000) marks quadrant
        // 2.
        quadrant[(vertices[i] > 0) + 2 * (vertices[i + 1] > 0)] = true;
        // Only the last segment, from (15000, 15000) to (-15000, 15000), has y above 14000, so the
        // smallest x found there is how far the symbols reach along it.
        if (vertices[i + 1] > 14000)
            lastX = std::min(lastX, vertices[i]);
        }
    EXPECT_TRUE(quadrant[0] && quadrant[1] && quadrant[2] && quadrant[3]);
    // The last segment carries symbols to within an interval of its end.
    EXPECT_LT(lastX, -15000 + 40 * 64);
    }

TEST(RepeatedSymbols, OneWay)
    {
    auto icon = Arrow();
    TVectorObjectStyle style;
    style.repeatedSymbol = icon.get();
    style.symbolInterval = 40;
    // With this flag set, a line gets symbols only if its feature info marks it as one-way.
    style.flags = TVectorObjectStyle::KOneWaySymbols;
    const FeatureInfo road = FeatureInfo::FromWord(1);
    const FeatureInfo oneWay = FeatureInfo::FromWord(1 | FeatureInfo::KOneWayFlag);
    const FeatureInfo backward = FeatureInfo::FromWord(1 | FeatureInfo::KOneWayFlag | FeatureInfo::KBackwardFlag);
    // This one has the one-way flag without the value 1, and the case table expects no symbols for
    // it.
    const FeatureInfo notRoute = FeatureInfo::FromWord(FeatureInfo::KOneWayFlag);
    struct Case
        {
        const char* name;
        FeatureInfo info;
        int direction;   // 0: no symbols; 1: pointing along the line; -1: against it
        };
    const Case cases[] = { { "two-way road", road, 0 }, { "not a route", notRoute, 0 }, { "one-way", oneWay, 1 }, { "backward", backward, -1 } };
    for (const Case& c : cases)
        {
        std::vector<std::unique_ptr<MapObject>> objects;
        objects.push_back(Line({ { -10000, 0 }, { 10000, 0 } }, c.info));
        std::vector<int16_t> vertices;
        const size_t added = AppendRepeatedSymbols(vertices, style, objects, 0, 1);
        if (c.direction == 0)
            {
            EXPECT_EQ(added, 0u) << c.name;
            continue;
            }
        ASSERT_GT(added, 0u) << c.name;
        // Each arrow is one triangle: its tip on the line, its tail across it.
        for (size_t t = 0; t < vertices.size(); t += 6)
            {
            int tipX = 0, tailX = 0;
            for (size_t k = 0; k < 6; k += 2)
                (vertices[t + k + 1] == 0 ? tipX : tailX) = vertices[t + k];
            EXPECT_EQ(tipX > tailX ? 1 : -1, c.direction) << c.name;
            }
        }
    // Without the one-way flag every line gets symbols.
    style.flags = 0;
    std::vector<std::unique_ptr<MapObject>> objects;
    objects.push_back(Line({ { -10000, 0 }, { 10000, 0 } }, road));
    std::vector<int16_t> vertices;
    EXPECT_GT(AppendRepeatedSymbols(vertices, style, objects, 0, 1), 0u);
    }

TEST(RepeatedSymbols, BitmapSymbolFails)
    {
    auto bitmap = std::make_unique<Bitmap>(K32BitColorBitmap, 4, 4, 0, nullptr);
    // All bytes are set to 255, so the icon is fully opaque.
    std::fill_n(bitmap->Data(), bitmap->ByteCount(), uint8_t(255));
    CBitmapIcon icon(std::move(bitmap), Point(2, 2), Point(0, 0));
    TVectorObjectStyle style;
    style.repeatedSymbol = &icon;
    style.symbolInterval = 20;
    std::vector<std::unique_ptr<MapObject>> objects;
    objects.push_back(Line({ { -10000, 0 }, { 10000, 0 } }));
    std::vector<int16_t> vertices;
    try
        {
        AppendRepeatedSymbols(vertices, style, objects, 0, 1);
        ADD_FAILURE() << "no failure";
        }
    catch (const Result& r)
        {
        EXPECT_EQ(r, KErrorUnimplemented);
        }
    }
