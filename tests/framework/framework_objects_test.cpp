// Map objects and object editing through the framework: conversions to integer map coordinates,
// radii measured in map units, push pins and copies, and the editor driven by display points.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "framework/operations_test_support.h"
#include "geometry/map_transform.h"
#include "mapdata/database/map_object_editor.h"
#include "mapdata/map_object.h"
#include "support/contours.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using P = Point2<double>;

std::unique_ptr<MapObject> Load(Framework& aFramework, uint64_t aId)
    {
    // Starts at 99 rather than KErrorNone, so the check below proves LoadMapObject wrote a result
    // instead of leaving the initial value.
    Result result = 99;
    std::unique_ptr<MapObject> object = aFramework.LoadMapObject(result, Framework::KMemoryMapHandle, aId);
    EXPECT_EQ(result, KErrorNone);
    EXPECT_NE(object, nullptr) << aId;
    return object;
    }

/** The width of the bounding box of an object in map units. */
int32_t Width(Framework& aFramework, uint64_t aId)
    {
    const std::unique_ptr<MapObject> object = Load(aFramework, aId);
    // CBox is in integer map units, so the width is too; the radius tests below compare these
    // widths.
    const Rect box = object->CBox();
    return box.max.x - box.min.x;
    }

// Builds a closed four-point square from the corner (aX, aY) with side aSide, in whatever
// coordinate type aType says.
Geometry Square(CoordType aType, double aX, double aY, double aSide)
    {
    // Clockwise on the display, whose y runs downwards.
    Geometry square;
    square.coordType = aType;
    square.closed = true;
    for (const P& p: { P(aX, aY), P(aX + aSide, aY), P(aX + aSide, aY + aSide), P(aX, aY + aSide) })
        square.AppendPoint(p.x, p.y);
    return square;
    }

} // namespace

TEST(FrameworkObjects, PositionsAndGeometriesBecomeIntegerMapCoordinates)
    {
    OpsFramework framework;
    const String layer("mine");
    const uint64_t countBefore = framework.ChangeCount();

    // Halves away from zero.
    uint64_t id = 0;
    // -2.5 and 2.5 round away from zero to -3 and 3, and a successful insert raises the
    // framework's change count.
    ASSERT_EQ(framework.InsertPointMapObject(0, layer, -2.5, 2.5, CoordType::KMap, String(), FeatureInfo(), id, false), KErrorNone);
    EXPECT_EQ(IntegerPointsOf(*Load(framework, id)), (std::vector<Point> { Point(-3, 3) }));
    EXPECT_GT(framework.ChangeCount(), countBefore);
    id = 0;
    // One map metre is 32 map units here, so (1, -1) metres lands on (32, -32).
    ASSERT_EQ(framework.InsertPointMapObject(0, layer, 1, -1, CoordType::KMapMeters, String(), FeatureInfo(), id, false), KErrorNone);
    EXPECT_EQ(IntegerPointsOf(*Load(framework, id)), (std::vector<Point> { Point(32, -32) }));
    id = 0;
    // A coordinate of 3e9 is too large for an integer map coordinate, so the insert fails with a
    // projection overflow.
    EXPECT_EQ(framework.InsertPointMapObject(0, layer, 3e9, 0, CoordType::KMap, String(), FeatureInfo(), id, false), KErrorProjectionOverflow);

    // A polygon drawn clockwise on the display is stored turned round, so that it runs clockwise
    // on the map too; one given in degrees keeps its order.
    const Geometry onDisplay = Square(CoordType::KDisplay, 100, 100, 50);
    // Writing id = 0 inside the call resets the output id before each insert.
    ASSERT_EQ(framework.InsertMapObject(Framework::KMemoryMapHandle, layer, onDisplay, String("square"), FeatureInfo(), id = 0, false), KErrorNone);
    const std::unique_ptr<MapObject> stored = Load(framework, id);
    EXPECT_EQ(stored->Type(), MapObjectType::KPolygon);
    EXPECT_EQ(stored->Label(), String("square"));
    std::vector<Point> expected;
    // Expected points are the display corners in reverse order, each converted to map units and
    // rounded, which matches the turned-round ring.
    for (auto p = onDisplay.contours[0].rbegin(); p != onDisplay.contours[0].rend(); ++p)
        expected.push_back(Rounded(framework.ConvertPointInternal(P(p->x, p->y), CoordType::KDisplay, CoordType::KMap)));
    EXPECT_EQ(IntegerPointsOf(*stored), expected);

    const Geometry inDegrees = Square(CoordType::KDegrees, 1, 2, 0.5);
    // Inserted with handle 0 but loaded through KMemoryMapHandle, so both reach the same in-memory
    // map here.
    ASSERT_EQ(framework.InsertMapObject(0, layer, inDegrees, String(), FeatureInfo(), id = 0, false), KErrorNone);
    expected.clear();
    for (const OutlinePointFP& p: inDegrees.contours[0])
        expected.push_back(Rounded(framework.ConvertPointInternal(P(p.x, p.y), CoordType::KDegrees, CoordType::KMap)));
    EXPECT_EQ(IntegerPointsOf(*Load(framework, id)), expected);

    // Maps that cannot take objects.
    EXPECT_EQ(framework.InsertMapObject(0x10005, layer, inDegrees, String(), FeatureInfo(), id = 0, false), KErrorInvalidParameter);
    // The main map is read-only, unlike the in-memory map.
    EXPECT_EQ(framework.InsertMapObject(Framework::KMainMapHandle, layer, inDegrees, String(), FeatureInfo(), id = 0, false), KErrorMapDataReadOnly);
    Result result = KErrorNone;
    EXPECT_EQ(framework.LoadMapObject(result, 0x10005, 1), nullptr);
    EXPECT_EQ(result, KErrorInvalidParameter);
    // Handle 0 is accepted, but no object has id 12345, so the result is KErrorNotFound.
    EXPECT_EQ(framework.LoadMapObject(result, 0, 12345), nullptr);
    EXPECT_EQ(result, KErrorNotFound);
    }

TEST(FrameworkObjects, RadiiAreMeasuredInMapUnits)
    {
    OpsFramework framework;
    const String layer("zone");
    Geometry line;
    line.AppendPoint(0, 0);
    line.AppendPoint(32000, 0);

    // 100 map metres are 3,200 map units whatever the view.
    for (const double scale: { 10000.0, 5000000.0 })
        {
        // Each scale gets the same envelope result, which shows that a radius in map metres
        // ignores the view scale.
        ASSERT_EQ(framework.SetScaleDenominator(scale), KErrorNone);
        uint64_t id = 0;
        ASSERT_EQ(framework.InsertEnvelopeMapObject(0, layer, line, 100, CoordType::KMapMeters, String(), FeatureInfo(), id, false), KErrorNone);
        const std::unique_ptr<MapObject> envelope = Load(framework, id);
        EXPECT_EQ(envelope->Type(), MapObjectType::KPolygon);
        const Rect box = envelope->CBox();
        // A radius of 100 m is 3200 units, so the box is the line grown by 3200 on every side: x
        // from -3200 to 35200, y from -3200 to 3200.
        EXPECT_NEAR(box.min.x, -3200, 2) << scale;
        EXPECT_NEAR(box.max.x, 35200, 2) << scale;
        EXPECT_NEAR(box.min.y, -3200, 2) << scale;
        EXPECT_NEAR(box.max.y, 3200, 2) << scale;
        }

    // A radius in display pixels shrinks on the map as the view zooms in.
    ASSERT_EQ(framework.SetScaleDenominator(100000), KErrorNone);
    uint64_t wide = 0, narrow = 0;
    // A radius of 10 display pixels at 1:100,000 becomes a circle whose map size depends on the
    // current scale.
    ASSERT_EQ(framework.InsertCircleMapObject(0, layer, 1000, 1000, CoordType::KMap, 10, CoordType::KDisplay, String(), FeatureInfo(), wide,
                                              false), 0u);
    // After Zoom(2), the same 10 pixels cover half as much map, so the second circle is half as
    // wide.
    ASSERT_EQ(framework.Zoom(2), KErrorNone);
    ASSERT_EQ(framework.InsertCircleMapObject(0, layer, 1000, 1000, CoordType::KMap, 10, CoordType::KDisplay, String(), FeatureInfo(), narrow,
                                              false), 0u);
    // The tolerance of 4 units allows for rounding of both circles' outlines.
    EXPECT_NEAR(Width(framework, narrow) * 2.0, Width(framework, wide), 4);
    // Ten pixels at 1:100,000 with 0.5-point pixels: 10 × 0.5 / 72 inches of paper.
    EXPECT_NEAR(Width(framework, wide), 2 * 10 * 0.5 / 72 * 0.0254 * 100000 * 32, 8);

    // Radius x along x, radius y along y, both in map metres.
    uint64_t ellipse = 0;
    // The radii are 200 m along x and 50 m along y; a rotation of 0 keeps them on those axes.
    ASSERT_EQ(framework.InsertEllipseMapObject(0, layer, 0, 0, CoordType::KMap, 200, 50, CoordType::KMapMeters, 0, String(), FeatureInfo(),
                                               ellipse, false), 0u);
    const Rect box = Load(framework, ellipse)->CBox();
    // 200 m × 32 = 6400 units and 50 m × 32 = 1600 units, measured from the centre at the origin.
    EXPECT_NEAR(box.max.x, 6400, 2);
    EXPECT_NEAR(box.max.y, 1600, 2);

    // Nothing to measure or nothing to measure from.
    uint64_t id = 0;
    // A zero radius, an empty geometry and a negative radius are each rejected as invalid
    // parameters.
    EXPECT_EQ(framework.InsertEnvelopeMapObject(0, layer, line, 0, CoordType::KMap, String(), FeatureInfo(), id, false), KErrorInvalidParameter);
    EXPECT_EQ(framework.InsertEnvelopeMapObject(0, layer, Geometry(), 10, CoordType::KMap, String(), FeatureInfo(), id, false), KErrorInvalidParameter);
    EXPECT_EQ(framework.InsertCircleMapObject(0, layer, 0, 0, CoordType::KMap, -1, CoordType::KMap, String(), FeatureInfo(), id, false), KErrorInvalidParameter);
    // A NaN radius also fails, and the output id stays 0 because nothing was inserted.
    EXPECT_EQ(framework.InsertEllipseMapObject(0, layer, 0, 0, CoordType::KMap, 5, std::nan(""), CoordType::KMap, 0, String(), FeatureInfo(),
                                               id, false), 15u);
    EXPECT_EQ(id, 0u);
    }

TEST(FrameworkObjects, PushPinsCopiesAndDeletion)
    {
    OpsFramework framework;
    uint64_t pin = 0;
    // A push pin goes to the "pushpin" layer with an empty FeatureInfo, and its label "Home"
    // becomes its string attributes.
    ASSERT_EQ(framework.InsertPushPin(100, 200, CoordType::KMap, String("Home"), String(), 0, pin), KErrorNone);
    std::unique_ptr<MapObject> object = Load(framework, pin);
    EXPECT_EQ(*object->LayerName(), "pushpin");
    EXPECT_EQ(object->FeatureInfo(), FeatureInfo());
    EXPECT_EQ(String(object->StringAttributes()), String("Home"));

    // The same id again replaces the pin.
    uint64_t again = pin;
    // Passing an existing pin's id replaces that pin, and the id comes back unchanged; the colour
    // and the icon character are stored as the _color and _iconText attributes.
    ASSERT_EQ(framework.InsertPushPin(300, 400, CoordType::KMap, String("Home"), String("red"), 'A', again), KErrorNone);
    EXPECT_EQ(again, pin);
    object = Load(framework, pin);
    EXPECT_EQ(IntegerPointsOf(*object), (std::vector<Point> { Point(300, 400) }));
    EXPECT_EQ(object->StringAttributes().Attribute(String("_color")), String("red"));
    EXPECT_EQ(object->StringAttributes().Attribute(String("_iconText")), String("A"));

    // A copy in another layer with its own attributes; an envelope of a copy.
    auto road = NewObject(MapObjectType::KLine, "road", 7, { Point(0, 0), Point(6400, 0) }, "High Street");
    uint64_t copy = 0;
    // A radius of 0 makes a plain copy: it keeps the type, label and points, and the null
    // attribute and feature pointers keep the original's.
    ASSERT_EQ(framework.InsertCopyOfMapObject(0, String("copies"), *road, 0, CoordType::KMap, copy, false, nullptr, nullptr), KErrorNone);
    object = Load(framework, copy);
    EXPECT_EQ(object->Type(), MapObjectType::KLine);
    EXPECT_EQ(object->Label(), String("High Street"));
    EXPECT_EQ(IntegerPointsOf(*object), IntegerPointsOf(*road));
    const String attributes("Other");
    const FeatureInfo featureInfo(FeatureType(5));
    uint64_t zone = 0;
    // A radius of 10 m turns the copy into an envelope polygon, and the given attributes and
    // feature info replace the road's.
    ASSERT_EQ(framework.InsertCopyOfMapObject(0, String("copies"), *road, 10, CoordType::KMapMeters, zone, false, &attributes, &featureInfo),
              0u);
    object = Load(framework, zone);
    EXPECT_EQ(object->Type(), MapObjectType::KPolygon);
    EXPECT_EQ(object->Label(), attributes);
    EXPECT_EQ(object->FeatureInfo(), featureInfo);
    // The envelope reaches 10 m × 32 = 320 units above the line.
    EXPECT_NEAR(object->CBox().max.y, 320, 1);
    auto empty = NewObject(MapObjectType::KLine, "road", 8, { });
    uint64_t none = 0;
    // An object with no points cannot be copied.
    EXPECT_EQ(framework.InsertCopyOfMapObject(0, String("copies"), *empty, 10, CoordType::KMap, none, false, nullptr, nullptr), KErrorInvalidParameter);

    // Deleting by range and condition.
    uint64_t deleted = 99;
    // Over the whole id range, the condition matches only the red pin, so 1 object is deleted.
    ASSERT_EQ(framework.DeleteMapObjects(0, 0, UINT64_MAX, deleted, String("_color=='red'")), KErrorNone);
    EXPECT_EQ(deleted, 1u);
    ASSERT_EQ(framework.DeleteMapObjects(0, 0, UINT64_MAX, deleted, String()), KErrorNone);
    // An empty condition deletes the remaining two copies, leaving the in-memory map empty.
    EXPECT_EQ(deleted, 2u);
    EXPECT_TRUE(framework.MapIsEmpty(Framework::KMemoryMapHandle));
    // An unknown handle fails and resets the count to 0, even though 99 was never written back.
    EXPECT_EQ(framework.DeleteMapObjects(0x10009, 0, 1, deleted, String()), KErrorInvalidParameter);
    EXPECT_EQ(deleted, 0u);
    }

TEST(FrameworkObjects, EditingWithDisplayPoints)
    {
    OpsFramework framework;
    // Display pixels are map units divided by 64, exactly.
    framework.Map().SetMapTransform(MapTransform());
    const auto display = [](double aX, double aY) { return P(aX / 64, aY / 64); };

    // With no object being edited, moving, adding and measuring give KErrorNotFound, and the
    // measure zeroes both outputs.
    EXPECT_EQ(framework.EditMoveCurrentPoint(display(0, 0)), KErrorNotFound);
    EXPECT_EQ(framework.EditAddCurrentPoint(), KErrorNotFound);
    double area = -1, length = -1;
    EXPECT_EQ(framework.EditGetCurrentObjectAreaAndLength(area, length), KErrorNotFound);
    EXPECT_EQ(area, 0);
    EXPECT_EQ(length, 0);

    // Halves away from zero on the way to the editor.
    ASSERT_EQ(framework.EditNewLineObject(display(10.5, -3.5)), KErrorNone);
    // A reference taken once is kept, so later checks read the same editor's state.
    const CMapObjectEditor& editor = *framework.EditorForTest();
    // Map (10.5, -3.5) reaches the editor as (11, -4).
    EXPECT_EQ(editor.SimpleGeometry().ContourAt(0).Point(0).ToPoint(), Point(11, -4));
    // Move, add, then move again gives three points: the start, (64000, 0) and (64000, 64000),
    // each leg 2000 m.
    ASSERT_EQ(framework.EditMoveCurrentPoint(display(64000, 0)), KErrorNone);
    ASSERT_EQ(framework.EditAddCurrentPoint(), KErrorNone);
    ASSERT_EQ(framework.EditMoveCurrentPoint(display(64000, 64000)), KErrorNone);
    EXPECT_EQ(editor.SimpleGeometry().ContourAt(0).Points(), 3u);
    ASSERT_EQ(framework.EditSetCurrentObjectStringAttribute(String("name"), String("Path")), KErrorNone);
    ASSERT_EQ(framework.EditGetCurrentObjectAreaAndLength(area, length), KErrorNone);
    // 2 km east along the equator, then 2 km of Web Mercator north: 2 km × (1 - e²) of meridian.
    EXPECT_NEAR(length, 2000 + 2000 * (1 - 0.00669437999014), 1);

    // Left alone, the object is found again within half a millimetre, even for a radius of 0:
    // at 144 dots an inch, 2.8 pixels.
    ASSERT_EQ(framework.EditSetWritableMap(Framework::KMemoryMapHandle), KErrorNone);
    // Setting the writable map leaves the editor with no current object id.
    EXPECT_EQ(editor.CurrentObjectId(), 0u);
    const P last = display(64000, 64000);
    // Half a millimetre at 144 dpi is about 2.83 pixels, so an offset of 4 pixels misses and 2
    // pixels hits, even with a radius of 0.
    EXPECT_EQ(framework.EditSelectNearestPoint(P(last.x + 4, last.y), 0), KErrorNotFound);
    ASSERT_EQ(framework.EditSelectNearestPoint(P(last.x + 2, last.y), 0), KErrorNone);
    EXPECT_NE(editor.CurrentObjectId(), 0u);
    // The selected point is index 2, the last of the three.
    EXPECT_EQ(editor.CurrentPoint(), 2u);

    uint64_t id = 0;
    // The object goes into the "paths" layer and keeps the name attribute set earlier.
    ASSERT_EQ(framework.EditInsertCurrentObject(String("paths"), id, false), KErrorNone);
    const std::unique_ptr<MapObject> path = Load(framework, id);
    EXPECT_EQ(*path->LayerName(), "paths");
    EXPECT_EQ(path->StringAttributes().Attribute(String("name")), String("Path"));

    // Maps the editor cannot use; a point that cannot be converted leaves the object alone.
    EXPECT_EQ(framework.EditSetWritableMap(0x10007), KErrorInvalidParameter);
    // The editor refuses an unknown handle and the read-only main map.
    EXPECT_EQ(framework.EditSetWritableMap(Framework::KMainMapHandle), KErrorMapDataReadOnly);
    ASSERT_EQ(framework.EditNewPolygonObject(display(0, 0)), KErrorNone);
    // A point at 1e300 cannot be projected, so the move fails.
    EXPECT_EQ(framework.EditMoveCurrentPoint(P(1e300, 0)), KErrorProjectionOverflow);
    // Point 2 of the new polygon still sits at the start (0, 0), which shows the failed move
    // changed nothing.
    EXPECT_EQ(editor.SimpleGeometry().ContourAt(0).Point(2).ToPoint(), Point(0, 0));

    // Without an editor every operation gives KErrorInvalidParameter.
    framework.DropEditor();
    // After DropEditor, every edit call, including setting the map and selecting, returns
    // KErrorInvalidParameter.
    EXPECT_EQ(framework.EditNewLineObject(display(0, 0)), KErrorInvalidParameter);
    EXPECT_EQ(framework.EditSetWritableMap(0), KErrorInvalidParameter);
    EXPECT_EQ(framework.EditDeleteCurrentObject(), KErrorInvalidParameter);
    EXPECT_EQ(framework.EditInsertCurrentObject(String("paths"), id, false), KErrorInvalidParameter);
    EXPECT_EQ(framework.EditGetCurrentObjectAreaAndLength(area, length), KErrorInvalidParameter);
    EXPECT_EQ(framework.EditSelectNearestPoint(display(0, 0), 1), KErrorInvalidParameter);
    }
