/*
 * Tests the map object classes: the basic kind, which can hold curves, the on-curve kind, and
 * array objects that carry a raster. The helpers build zigzag contours, a line with every field
 * set, point counts per contour, and a check that an object is a circle, so each test can compare
 * whole results. The tests cover construction defaults, point-or-circle construction, the copy
 * constructor's rules for layer, id and user data, and Copy choosing the kind that fits the
 * geometry. They also cover the label tracking its attribute text, Normalize and Simplify dropping
 * contours, contour reversal, in-place edits, the 32nds conversion and the array raster.
 */
#include "mapdata/map_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/string.h"
#include "geometry/affine_transform.h"
#include "geometry/path.h"
#include "geometry/projection.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/feature_info.h"
#include "map_object_test_support.h"
#include "support/contours.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Converting to std::string lets EXPECT_EQ compare with literals and print readable text on
// failure.
std::string Utf8(const MString& aText)
    {
    return aText.CreateUtf8String();
    }

/** A contour of n on-curve points along the x axis. */
Contour Zigzag(unsigned n, bool aClosed = false)
    {
    Contour contour(aClosed);
    // x steps by 10 and y alternates 0 and 1, so n = 3 gives (0, 0), (10, 1), (20, 0): nearly
    // straight at any tolerance above 1.
    for (unsigned i = 0; i < n; i++)
        contour.AppendPointEvenIfSame(OutlinePoint(int32_t(i) * 10, int32_t(i % 2)));
    return contour;
    }

std::vector<unsigned> PointCounts(const MPath& aPath)
    {
    std::vector<unsigned> counts;
    // One entry per contour, in order, so comparing with an expected vector checks which contours
    // survived and their order.
    for (unsigned c = 0; c < aPath.Contours(); c++)
        counts.push_back(aPath.ContourByIndex(c).Points());
    return counts;
    }

/** A line object with every field set to something other than its default. */
std::unique_ptr<CBasicMapObject> FullLine(const std::shared_ptr<Projection>& aProjection)
    {
    // Id 42 and user data -7 differ from the defaults, so a copy that keeps or resets them can be
    // told apart.
    auto line = std::make_unique<CBasicMapObject>(RefCountedString("roads"), MapObjectType::KLine, aProjection, 42, -7);
    // Open, with a quadratic control point and a repeated final (10, 0); copies must keep both the
    // control type and the repeat.
    line->AppendContour(MakeContour({ { 0, 0 }, { 5, 5, PointType::KQuadraticControl }, { 10, 0 }, { 10, 0 } }));
    line->AppendContour(MakeContour({ { 1, 2 }, { 3, 4 }, { 5, 6 } }, true));
    // Any word other than the default 0x800 that the other tests expect on new objects.
    line->SetFeatureInfo(FeatureInfo::FromWord(0x1234567));
    // Label "High Street" and one item "ref=A1"; the '|' becomes the item separator.
    line->SetStringAttributes(Attributes("High Street|ref=A1"));
    return line;
    }

// Every on-curve point must lie within 1 unit of the radius from the centre; control points are
// skipped because they lie off the circle.
void ExpectCircle(const MapObject& aObject, int32_t aX, int32_t aY, int aRadius)
    {
    EXPECT_EQ(aObject.Type(), MapObjectType::KPolygon);
    // ASSERT stops the helper before ContourByIndex(0) is called on an object without contours.
    ASSERT_EQ(aObject.Contours(), 1u);
    const ContourView circle = aObject.ContourByIndex(0);
    EXPECT_TRUE(circle.Closed());
    EXPECT_TRUE(aObject.HasCurves());
    for (unsigned i = 0; i < circle.Points(); i++)
        {
        const OutlinePoint p = circle.Point(i);
        if (p.type == PointType::KOnCurve)
            {
            // Streaming i names the failing point in the message.
            EXPECT_NEAR(std::hypot(p.x - aX, p.y - aY), aRadius, 1.0) << i;
            }
        }
    }

} // namespace

TEST(MapObjectTest, TypeNames)
    {
    EXPECT_STREQ(MapObjectTypeName(MapObjectType::KPoint), "point");
    EXPECT_STREQ(MapObjectTypeName(MapObjectType::KLine), "line");
    EXPECT_STREQ(MapObjectTypeName(MapObjectType::KPolygon), "polygon");
    EXPECT_STREQ(MapObjectTypeName(MapObjectType::KArray), "array");
    }

// Both kinds report MayHaveCurves even while empty, and a null projection is stored as null.
TEST(MapObjectTest, EmptyObjectsStartWithDefaults)
    {
    const auto projection = WebMercator();
    const CBasicMapObject basic(RefCountedString("water"), MapObjectType::KPolygon, projection, 9, 77);
    const COnCurveMapObject onCurve(RefCountedString("water"), MapObjectType::KLine, nullptr, 0, -1);
    EXPECT_TRUE(basic.MayHaveCurves());
    EXPECT_TRUE(onCurve.MayHaveCurves());

    EXPECT_EQ(Utf8(*basic.LayerName()), "water");
    EXPECT_EQ(basic.Type(), MapObjectType::KPolygon);
    EXPECT_EQ(basic.Id(), 9u);
    EXPECT_EQ(basic.UserData().Value(), 77);
    // 0x800 is the default feature word, the same for point objects and arrays below.
    EXPECT_EQ(basic.FeatureInfo().Word(), 0x800u);
    EXPECT_EQ(basic.Contours(), 0u);
    EXPECT_EQ(basic.StringAttributes().Length(), 0u);
    EXPECT_EQ(basic.Label().Length(), 0u);
    EXPECT_EQ(basic.Projection(), projection);
    EXPECT_EQ(basic.Bitmap(), nullptr);
    EXPECT_EQ(basic.BitmapTransform(), nullptr);
    EXPECT_EQ(onCurve.UserData().Value(), -1);
    EXPECT_EQ(onCurve.Projection(), nullptr);
    }

TEST(MapObjectTest, PointObjectOrCircleByRadius)
    {
    // Arguments are position, layer, projection, radius and id; radius 0 gives a point object with
    // one contour of one point.
    const CBasicMapObject point(Point(300, -40), RefCountedString("poi"), nullptr, 0, 5);
    EXPECT_EQ(point.Type(), MapObjectType::KPoint);
    ASSERT_EQ(PointCounts(point), std::vector<unsigned> { 1 });
    EXPECT_EQ(point.ContourByIndex(0).Point(0), OutlinePoint(300, -40));
    EXPECT_EQ(point.Id(), 5u);
    EXPECT_EQ(point.UserData().Value(), 0);
    EXPECT_EQ(point.FeatureInfo().Word(), 0x800u);

    // A negative radius, like 0, still gives a point, not a circle.
    const CBasicMapObject negative(Point(1, 2), RefCountedString("poi"), nullptr, -3, 5);
    EXPECT_EQ(negative.Type(), MapObjectType::KPoint);

    // Radius 10 turns the position into a closed curved polygon centred on it.
    const CBasicMapObject circle(Point(300, -40), RefCountedString("poi"), nullptr, 10, 5);
    ExpectCircle(circle, 300, -40, 10);
    }

TEST(MapObjectTest, CopyConstructorKeepsFieldsAndTurnsPointsIntoCircles)
    {
    const auto projection = WebMercator();
    CBasicMapObject point(Point(1000, 2000), RefCountedString("poi"), projection, 0, 17);
    point.SetUserData(UserData(99));
    point.SetFeatureInfo(FeatureInfo::FromWord(0x4321));
    point.SetLabel(String("Well"));

    // On another layer, with a new id.
    const CBasicMapObject circle(point, RefCountedString("areas"), 5, 23);
    // Radius 5 circles the source's single point; the copy takes the new layer and id 23.
    ExpectCircle(circle, 1000, 2000, 5);
    EXPECT_EQ(Utf8(*circle.LayerName()), "areas");
    EXPECT_EQ(circle.Id(), 23u);
    // User data is not carried over: 99 in the source, 0 in the copy.
    EXPECT_EQ(circle.UserData().Value(), 0);
    EXPECT_EQ(circle.FeatureInfo().Word(), 0x4321u);
    EXPECT_EQ(Utf8(circle.Label()), "Well");
    EXPECT_EQ(circle.Projection(), projection);

    // On the same layer, id 0 keeps the source's id.
    const CBasicMapObject same(point, 0, 0);
    // Radius 0 leaves a point a point, equal to its source.
    EXPECT_EQ(same.Type(), MapObjectType::KPoint);
    EXPECT_TRUE(same == point);
    EXPECT_EQ(same.LayerName(), point.LayerName());
    // Id 0 means the source's id, 17, is kept.
    EXPECT_EQ(same.Id(), 17u);
    EXPECT_EQ(same.UserData().Value(), 0);

    // A point object whose first contour is empty is circled round the origin.
    CBasicMapObject hollow(RefCountedString("poi"), MapObjectType::KPoint, nullptr, 1, 0);
    // AppendContour without an argument adds an empty contour.
    hollow.AppendContour();
    // With the first contour empty there is no position, so radius 8 circles (0, 0).
    ExpectCircle(CBasicMapObject(hollow, 8, 0), 0, 0, 8);
    // Without a contour there is nothing to circle.
    const CBasicMapObject none(CBasicMapObject(RefCountedString("poi"), MapObjectType::KPoint, nullptr, 1, 0), 8, 0);
    // The source had no contour at all, so the copy stays a point with none.
    EXPECT_EQ(none.Type(), MapObjectType::KPoint);
    EXPECT_EQ(none.Contours(), 0u);

    // A line stays a line, every contour copied whole: closed flags, types and repeated points.
    const auto line = FullLine(projection);
    // The radius only affects point objects; the line keeps both contours, and id 0 keeps 42.
    const CBasicMapObject lineCopy(*line, 5, 0);
    EXPECT_EQ(lineCopy.Type(), MapObjectType::KLine);
    EXPECT_TRUE(lineCopy == *line);
    EXPECT_EQ(lineCopy.Id(), 42u);
    // User data is reset to 0 here too, unlike Copy below.
    EXPECT_EQ(lineCopy.UserData().Value(), 0);
    EXPECT_EQ(lineCopy.StringAttributes(), line->StringAttributes());
    }

TEST(MapObjectTest, CopyMakesTheKindTheGeometryNeeds)
    {
    const auto projection = WebMercator();
    const auto curved = FullLine(projection);
    // Only on-curve points, one repeated point, and an empty second contour appended below.
    auto straight = std::make_unique<CBasicMapObject>(RefCountedString("rail"), MapObjectType::KPolygon, projection, 8, 1234);
    straight->AppendContour(MakeContour({ { 0, 0 }, { 4, 0 }, { 4, 0 }, { 4, 4 } }, true));
    straight->AppendContour();
    straight->SetStringAttributes(Attributes("Yard|a=1"));

    // Whether the copy should be the basic kind, which holds curves, or the on-curve kind.
    struct Case { const MapObject* source; bool wantCurves; };
    const Case cases[] = { { curved.get(), true }, { straight.get(), false } };
    for (const Case& c: cases)
        {
        // Pre-set to 99 so the test sees Copy overwrite it with KErrorNone.
        Result error(99);
        const std::unique_ptr<MapObject> copy = c.source->Copy(error);
        EXPECT_EQ(error, Result(KErrorNone));
        ASSERT_NE(copy, nullptr);
        // Exactly one of these two casts succeeds: the curved line gives a basic object, the
        // straight polygon an on-curve one.
        EXPECT_EQ(dynamic_cast<const CBasicMapObject*>(copy.get()) != nullptr, c.wantCurves);
        EXPECT_EQ(dynamic_cast<const COnCurveMapObject*>(copy.get()) != nullptr, !c.wantCurves);
        EXPECT_TRUE(*copy == *c.source);
        EXPECT_EQ(copy->LayerName(), c.source->LayerName());
        EXPECT_EQ(copy->Type(), c.source->Type());
        EXPECT_EQ(copy->Projection(), projection);
        EXPECT_EQ(copy->Id(), c.source->Id());
        // Copy keeps the user data, where the copy constructor resets it.
        EXPECT_EQ(copy->UserData(), c.source->UserData());
        EXPECT_EQ(copy->FeatureInfo(), c.source->FeatureInfo());
        EXPECT_EQ(copy->StringAttributes(), c.source->StringAttributes());
        EXPECT_EQ(copy->Label(), c.source->Label());
        }

    const auto array = NewArrayMapObject(RefCountedString("dem"), projection, 3, UserData(4));
    Result error;
    // Arrays cannot be copied this way: null result and KErrorUnimplemented.
    EXPECT_EQ(array->Copy(error), nullptr);
    EXPECT_EQ(error, Result(KErrorUnimplemented));
    }

TEST(MapObjectTest, LabelFollowsEveryChangeOfTheAttributeText)
    {
    CBasicMapObject object(RefCountedString("l"), MapObjectType::KPoint, nullptr, 1, 0);
    COnCurveMapObject onCurve(RefCountedString("l"), MapObjectType::KPoint, nullptr, 1, 0);
    // The label is the text before the first separator, here "Main".
    object.SetStringAttributes(Attributes("Main|a=1"));
    onCurve.SetStringAttributes(Attributes("Main|a=1"));
    EXPECT_EQ(Utf8(object.Label()), "Main");
    EXPECT_EQ(Utf8(onCurve.Label()), "Main");

    // An empty label leaves the items alone.
    object.SetLabel(String());
    // An empty label removes "Main" but keeps the leading separator and the item.
    EXPECT_EQ(object.StringAttributes(), Attributes("|a=1"));
    EXPECT_EQ(object.Label().Length(), 0u);

    object.SetLabel(String("North Road"));
    EXPECT_EQ(Utf8(object.Label()), "North Road");
    // The new item goes after the existing ones and the label is untouched.
    object.SetStringAttribute(String("b"), String("2"));
    EXPECT_EQ(object.StringAttributes(), Attributes("North Road|a=1|b=2"));
    EXPECT_EQ(Utf8(object.Label()), "North Road");

    // Changes made behind the object's back, including ones that move the text to the heap.
    MString* text = object.WritableStringAttributes();
    ASSERT_NE(text, nullptr);
    // Label must reflect writes made through the writable text, even after the text has grown past
    // 32 units.
    text->Set("A label much longer than thirty-two units, so the storage moves");
    EXPECT_EQ(Utf8(object.Label()), "A label much longer than thirty-two units, so the storage moves");
    const String items = Attributes("|x=1");
    // Text that starts with a separator has an empty label.
    text->Set(items.Data(), items.Length());
    EXPECT_EQ(object.Label().Length(), 0u);
    // Text without any separator is all label.
    text->Set("No items");
    EXPECT_EQ(Utf8(object.Label()), "No items");

    // A copy answers from its own text.
    const CBasicMapObject copy(object, 0, 0);
    // The copy built earlier has text of its own, so it still reports "No items".
    object.SetLabel(String("Changed"));
    EXPECT_EQ(Utf8(copy.Label()), "No items");
    EXPECT_EQ(Utf8(object.Label()), "Changed");
    }

// Minimum points kept: 3 for polygons, 2 for lines, 1 for points; arrays keep every contour, even
// empty ones.
TEST(MapObjectTest, NormalizeDropsContoursTooShortForTheType)
    {
    struct Case { MapObjectType type; std::vector<unsigned> counts; std::vector<unsigned> want; };
    const Case cases[] =
        {
        { MapObjectType::KPolygon, { 2, 3, 1 }, { 3 } },
        { MapObjectType::KLine, { 2, 3, 1 }, { 2, 3 } },
        { MapObjectType::KPoint, { 0, 1, 2, 0 }, { 1, 2 } },
        { MapObjectType::KArray, { 0, 1, 2 }, { 0, 1, 2 } },
        };
    for (const Case& c: cases)
        {
        CBasicMapObject basic(RefCountedString("l"), c.type, nullptr, 1, 0);
        COnCurveMapObject onCurve(RefCountedString("l"), c.type, nullptr, 1, 0);
        for (unsigned i = 0; i < c.counts.size(); i++)
            {
            // The contour's position goes into its first point, to check the order.
            Contour contour = Zigzag(c.counts[i]);
            // An empty contour has no first point to tag.
            if (contour.Points())
                contour.SetPoint(0, OutlinePoint(int32_t(i), 0));
            // The same points go into the on-curve object, copied before the contour is moved into
            // the basic one.
            onCurve.AppendContour().AppendContour(contour.ContourByIndex(0));
            basic.AppendContour(std::move(contour));
            }
        basic.Normalize();
        onCurve.Normalize();
        EXPECT_EQ(PointCounts(basic), c.want) << MapObjectTypeName(c.type);
        EXPECT_EQ(PointCounts(onCurve), c.want) << MapObjectTypeName(c.type);
        if (c.type == MapObjectType::KLine)
            {
            // For lines, contours 0 and 1 both survive, so the second survivor must carry the tag
            // x = 1, proving order is kept.
            EXPECT_EQ(basic.ContourByIndex(1).Point(0).x, 1);
            }
        }
    }

TEST(MapObjectTest, SimplifyThinsContoursAndDropsThoseLeftTooShort)
    {
    CBasicMapObject basic(RefCountedString("l"), MapObjectType::KLine, nullptr, 1, 0);
    // Nearly straight: the zigzag of height 1 goes at a resolution of 10.
    basic.AppendContour(Zigzag(6));
    // A single point, and a small closed triangle that thins away.
    basic.AppendContour(Zigzag(1));
    // The closed triangle is small against tolerance 10; the test expects it gone after thinning.
    basic.AppendContour(MakeContour({ { 0, 0 }, { 2, 0 }, { 0, 2 } }, true));
    // A large closed square stays whole.
    basic.AppendContour(MakeContour({ { 0, 0 }, { 1000, 0 }, { 1000, 1000 }, { 0, 1000 } }, true));
    COnCurveMapObject onCurve(RefCountedString("l"), MapObjectType::KLine, nullptr, 1, 0);
    for (unsigned c = 0; c < basic.Contours(); c++)
        {
        OnCurveContour& contour = onCurve.AppendContour();
        // The closed flag is set separately, because only the points are appended.
        contour.SetClosed(basic.ContourByIndex(c).Closed());
        contour.AppendContour(basic.ContourByIndex(c));
        }

    basic.Simplify(10);
    onCurve.Simplify(10);
    // The zigzag keeps its two ends, the single point and the triangle are dropped, the square
    // keeps 4 points.
    EXPECT_EQ(PointCounts(basic), (std::vector<unsigned> { 2, 4 }));
    EXPECT_EQ(PointCounts(onCurve), (std::vector<unsigned> { 2, 4 }));
    // The last zigzag point: i = 5 gives x = 50, y = 5 % 2 = 1.
    EXPECT_EQ(basic.ContourByIndex(0).Point(1), OutlinePoint(50, 1));
    }

TEST(MapObjectTest, ReverseContoursKeepsThePointOrder)
    {
    const auto line = FullLine(nullptr);
    // A snapshot of the contours, taken before they are reversed.
    const Outline before(*line);
    line->ReverseContours();
    ASSERT_EQ(line->Contours(), 2u);
    // The contours swap places while each one keeps its own point order.
    EXPECT_TRUE(line->ContourByIndex(0) == before.ContourByIndex(1));
    EXPECT_TRUE(line->ContourByIndex(1) == before.ContourByIndex(0));
    }

TEST(MapObjectTest, WritableContourChangesThePointsInPlace)
    {
    COnCurveMapObject object(RefCountedString("l"), MapObjectType::KLine, nullptr, 1, 0);
    object.AppendContour();
    WritableContourView contour = object.WritableContour(0);
    contour.AppendPoint(OutlinePoint(1, 1));
    // Appended as a control point into an on-curve object; the test expects it to read back equal
    // to OutlinePoint(2, 2).
    contour.AppendPoint(OutlinePoint(2, 2, PointType::KQuadraticControl));
    contour.SetPoint(0, OutlinePoint(7, 7));
    // SetPoint replaced the first point, so there are still 2.
    EXPECT_EQ(PointCounts(object), std::vector<unsigned> { 2 });
    EXPECT_EQ(object.ContourByIndex(0).Point(0), OutlinePoint(7, 7));
    EXPECT_EQ(object.ContourByIndex(0).Point(1), OutlinePoint(2, 2));
    }

TEST(MapObjectTest, ConvertTo32ndsScalesEveryCoordinate)
    {
    CBasicMapObject point(Point(3, -2), RefCountedString("l"), nullptr, 0, 1);
    ConvertTo32nds(point);
    // Each coordinate is multiplied by 32: (3, -2) becomes (96, -64).
    EXPECT_EQ(point.ContourByIndex(0).Point(0), OutlinePoint(96, -64));

    const auto line = FullLine(nullptr);
    ConvertTo32nds(*line);
    // (5, 5) becomes (160, 160), and the point keeps its control type.
    EXPECT_EQ(line->ContourByIndex(0).Point(1), OutlinePoint(160, 160, PointType::KQuadraticControl));
    EXPECT_EQ(line->ContourByIndex(1).Point(2), OutlinePoint(160, 192));

    // No overflow test: values beyond 2^26 wrap round, and that is defined behaviour.
    COnCurveMapObject far(RefCountedString("l"), MapObjectType::KLine, nullptr, 1, 0);
    OnCurveContour& contour = far.AppendContour();
    // INT32_MAX × 32 is 2^36 − 32, which wraps to −32; INT32_MIN × 32 is −2^36, which wraps to 0.
    contour.AppendPointEvenIfSame(Point(INT32_MAX, INT32_MIN));
    // −1 × 32 is −32; 2^26 × 32 is 2^31, which wraps to INT32_MIN.
    contour.AppendPointEvenIfSame(Point(-1, 1 << 26));
    ConvertTo32nds(far);
    EXPECT_EQ(far.ContourByIndex(0).Point(0), OutlinePoint(-32, 0));
    EXPECT_EQ(far.ContourByIndex(0).Point(1), OutlinePoint(-32, INT32_MIN));
    }

TEST(MapObjectTest, ArrayObjectsHoldAnEmptyRasterAndTheIdentityTransform)
    {
    const auto projection = WebMercator();
    const auto array = NewArrayMapObject(RefCountedString("dem"), projection, 3, UserData(-4));
    EXPECT_EQ(array->Type(), MapObjectType::KArray);
    EXPECT_EQ(array->Id(), 3u);
    EXPECT_EQ(array->UserData().Value(), -4);
    EXPECT_EQ(array->FeatureInfo().Word(), 0x800u);
    EXPECT_EQ(array->Projection(), projection);
    EXPECT_EQ(array->Contours(), 0u);
    // A new array holds an empty 8-bit mono bitmap and the identity transform, not nulls.
    ASSERT_NE(array->Bitmap(), nullptr);
    EXPECT_EQ(array->Bitmap()->Type(), K8BitMonoBitmap);
    EXPECT_EQ(array->Bitmap()->ByteCount(), 0u);
    ASSERT_NE(array->BitmapTransform(), nullptr);
    EXPECT_EQ(*array->BitmapTransform(), AffineTransform());

    // The maker fills the raster and the transform through the object.
    array->WritableBitmap() = Bitmap(K16BitMonoBitmap, 4, 3, 0, nullptr);
    // Scale 32 with y flipped, origin at (1000, 2000).
    array->WritableBitmapTransform() = AffineTransform(32, 0, 0, -32, 1000, 2000);
    EXPECT_EQ(array->Bitmap()->RowBytes(), 8);
    EXPECT_EQ(array->BitmapTransform()->tx, 1000);

    // Arrays are left alone by Normalize; a copy of one as a basic object has no raster.
    array->AppendContour(Zigzag(1));
    // Normalize would drop this one-point contour from other types; an array keeps it.
    array->Normalize();
    EXPECT_EQ(array->Contours(), 1u);
    const CBasicMapObject copy(*array, 0, 0);
    EXPECT_EQ(copy.Type(), MapObjectType::KArray);
    // Copying with the copy constructor keeps the array type but leaves out the raster.
    EXPECT_EQ(copy.Bitmap(), nullptr);

    // This constructor takes the user data as a plain int64_t.
    const CBasicArrayMapObject plain(RefCountedString("dem"), nullptr, 1, int64_t(5));
    EXPECT_EQ(plain.UserData().Value(), 5);
    EXPECT_EQ(plain.Type(), MapObjectType::KArray);
    }
