/*
 * Drives CMapObjectEditor against a FrameworkMapDataSet whose main map has a chosen projection,
 * Web Mercator by default, and checks what each editing call leaves in the editor and in the
 * stored map. The editor keeps the points placed as its simple geometry. The map object under the
 * current id lives in the edit layer, holds great-circle points between those placed points, and
 * carries the placed points as XML under iSimpleGeometryKey, which FromXml parses back. Selection
 * reads an object of the edit layer into the editor; Make builds such objects through the editor
 * or directly through the data set. Inserting moves the object into a named layer and leaves the
 * editor with no current object, as does switching to another writable map.
 */
#include "mapdata/database/map_object_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/database/writable_database_param.h"
#include "geometry/clip_region.h"
#include "geometry/path.h"
#include "geometry/projection.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_database.h"
#include "mapdata/dataset/data_set_test_support.h"
#include "support/contours.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// The editor stores the points placed as XML text; this turns that attribute value back into an
// Outline so tests can compare its points.
Outline FromXml(const MString& aXml)
    {
    const std::string text = aXml.CreateUtf8String();
    MemoryInputStream stream(reinterpret_cast<const uint8_t*>(text.data()), int64_t(text.size()));
    return Outline::ReadFromXml(stream);
    }

/** An in-memory map that refuses every object outside the edit layer. */
class RefusingMemoryMap final: public CMemoryMapDataBase
    {
    public:
    using CMemoryMapDataBase::CMemoryMapDataBase;
    // Throws before the base insert for any layer but the edit layer, so the editor's own writes
    // succeed while moving the object into a real layer fails. The distinctive code lets the test
    // see that the refusal reaches the caller unchanged.
    void InsertMapObject(MapObjectType aType, const MString& aLayer, const MPath& aGeometry, const MString& aAttributes,
                         FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace) override
        {
        if (aLayer != CMapObjectEditor::iEditLayer)
            throw Result(KErrorTextTruncated);
        CMemoryMapDataBase::InsertMapObject(aType, aLayer, aGeometry, aAttributes, aFeatureInfo, aId, aReplace);
        }
    };

/** An editor on the in-memory map of a data set whose main map is in Web Mercator. */
class MapObjectEditorTest: public ::testing::Test
    {
    protected:
    // Builds the data set from a file test engine and a main map carrying the given projection,
    // then binds the editor to that data set. A null projection serves the tests in which great
    // circles cannot be drawn.
    explicit MapObjectEditorTest(std::shared_ptr<Projection> aProjection = WebMercator()):
        dataSet(std::make_shared<FrameworkMapDataSet>(FileTestEngine(std::make_shared<FileDataBaseAccessor::Record>()),
                                                      MainWith(std::move(aProjection)))),
        editor(dataSet)
        {
        }

    static std::unique_ptr<FileDataBase> MainWith(std::shared_ptr<Projection> aProjection)
        {
        std::unique_ptr<FileDataBase> main = MainMap();
        main->SetProjection(std::move(aProjection));
        return main;
        }
    // Loads from whichever map the editor is set to, so after SetWritableMap it looks in the new
    // map.
    std::unique_ptr<MapObject> Stored(uint64_t aId) { return dataSet->LoadMapObject(editor.MapHandle(), aId); }
    /** Map coordinates of a position in degrees. */
    static Point At(double aLongitude, double aLatitude) { return Rounded(WebMercator()->Project(Point2<double>(aLongitude, aLatitude))); }
    /** The ids of the objects of a layer of the edited map. */
    std::vector<uint64_t> IdsInLayer(const char* aLayer)
        {
        std::vector<std::unique_ptr<MapObject>> objects;
        dataSet->MapDb(editor.MapHandle(), false)->FindInLayer(String(aLayer), ClipRegion(Rect()), objects, nullptr);
        std::vector<uint64_t> ids;
        for (const auto& object: objects)
            ids.push_back(object->Id());
        return ids;
        }

    std::shared_ptr<FrameworkMapDataSet> dataSet;
    CMapObjectEditor editor;
    };

TEST_F(MapObjectEditorTest, ANewLineIsInTheMapAtOnce)
    {
    EXPECT_EQ(editor.CurrentObjectId(), 0u);
    // A new line starts as two copies of its first point with the second selected, so the next
    // move drags out the first edge.
    editor.NewLineObject(Point(100, 200));
    ASSERT_NE(editor.CurrentObjectId(), 0u);
    EXPECT_EQ(editor.CurrentPoint(), 1u);
    std::unique_ptr<MapObject> object = Stored(editor.CurrentObjectId());
    EXPECT_EQ(*object->LayerName(), "edit");
    EXPECT_EQ(object->Type(), MapObjectType::KLine);
    EXPECT_EQ(IntegerPointsOf(*object), (std::vector<Point> { { 100, 200 }, { 100, 200 } }));
    EXPECT_EQ(object->StringAttributes().Length(), 0u);
    EXPECT_EQ(object->FeatureInfo().Word(), 0x800u);

    editor.MoveCurrentPoint(Point(500, 200));
    object = Stored(editor.CurrentObjectId());
    // After a move the stored object holds the great-circle points, not the two placed, so only
    // its ends are compared with them.
    EXPECT_EQ(IntegerPointsOf(*object), IntegerPointsOf(editor.GreatCircleGeometry()));
    const std::vector<Point> stored = IntegerPointsOf(*object);
    ASSERT_GE(stored.size(), 2u);
    EXPECT_NEAR(stored.front().x, 100, 1);
    EXPECT_NEAR(stored.back().x, 500, 1);
    // The points placed travel with it.
    EXPECT_EQ(IntegerPointsOf(FromXml(object->StringAttributes().Attribute(CMapObjectEditor::iSimpleGeometryKey))),
              (std::vector<Point> { { 100, 200 }, { 500, 200 } }));
    }

TEST_F(MapObjectEditorTest, EdgesAreStoredAsGreatCircles)
    {
    const Point west = At(0, 50);
    const Point east = At(10, 50);
    editor.NewLineObject(west);
    editor.MoveCurrentPoint(east);
    const std::vector<Point> stored = IntegerPointsOf(*Stored(editor.CurrentObjectId()));
    // About 716 km in steps of at most 10 km.
    ASSERT_GE(stored.size(), 72u);
    const CMapDataBase& dataBase = *dataSet->MainDb();
    for (size_t i = 1; i < stored.size(); i++)
        EXPECT_LE(dataBase.DistanceInMetersBetweenMapPoints(stored[i - 1], stored[i]), 10000.5) << i;
    // The great circle bows towards the pole.
    EXPECT_GT(stored[stored.size() / 2].y, west.y);
    EXPECT_NEAR(stored.back().x, east.x, 1);
    EXPECT_NEAR(stored.back().y, east.y, 1);
    }

TEST_F(MapObjectEditorTest, PointsAreAddedAndDeleted)
    {
    editor.NewLineObject(Point(0, 0));
    // A line keeps at least two points, so deleting one of its two is refused.
    EXPECT_EQ(ResultOf([this] { editor.DeleteCurrentPoint(); }), KErrorGeneral);
    // Adding copies the current point and selects the copy: [(0,0),(0,0)] becomes three points
    // with index 2 current.
    editor.AddCurrentPoint();
    EXPECT_EQ(editor.CurrentPoint(), 2u);
    // The copy lies on its original: the map is not rewritten until the next move.
    EXPECT_EQ(IntegerPointsOf(*Stored(editor.CurrentObjectId())).size(), 2u);
    editor.MoveCurrentPoint(Point(300, 0));
    EXPECT_EQ(IntegerPointsOf(editor.SimpleGeometry()), (std::vector<Point> { { 0, 0 }, { 0, 0 }, { 300, 0 } }));
    // Deleting the current point selects the one before it: index 2 goes and index 1 becomes
    // current.
    editor.DeleteCurrentPoint();
    EXPECT_EQ(editor.CurrentPoint(), 1u);
    EXPECT_EQ(IntegerPointsOf(editor.SimpleGeometry()), (std::vector<Point> { { 0, 0 }, { 0, 0 } }));
    EXPECT_EQ(IntegerPointsOf(FromXml(Stored(editor.CurrentObjectId())->StringAttributes().Attribute(CMapObjectEditor::iSimpleGeometryKey))),
              IntegerPointsOf(editor.SimpleGeometry()));

    // A new polygon starts as three copies of its first point with the last selected. Like a line
    // it refuses to drop below that count, so after add, move and delete it is back at three
    // points.
    editor.NewPolygonObject(Point(10, 10));
    EXPECT_EQ(editor.ObjectType(), MapObjectType::KPolygon);
    EXPECT_EQ(editor.CurrentPoint(), 2u);
    EXPECT_EQ(Stored(editor.CurrentObjectId())->Type(), MapObjectType::KPolygon);
    EXPECT_EQ(ResultOf([this] { editor.DeleteCurrentPoint(); }), KErrorGeneral);
    editor.AddCurrentPoint();
    editor.MoveCurrentPoint(Point(50, 50));
    editor.DeleteCurrentPoint();
    EXPECT_EQ(editor.SimpleGeometry().ContourAt(0).Points(), 3u);
    }

TEST_F(MapObjectEditorTest, DeletingTheFirstPointKeepsTheCurrentPointInTheContour)
    {
    editor.NewLineObject(Point(0, 0));
    editor.MoveCurrentPoint(Point(100, 0));
    editor.AddCurrentPoint();
    editor.MoveCurrentPoint(Point(200, 0));
    ASSERT_EQ(editor.CurrentPoint(), 2u);
    // Select the first point: a rectangle around it.
    const uint64_t id = editor.CurrentObjectId();
    editor.SetWritableMap(0);
    editor.SelectNearestPoint(Rect(-10, -10, 10, 10));
    ASSERT_EQ(editor.CurrentObjectId(), id);
    // The rectangle's centre is on the first point, so that point is selected rather than a new
    // one added.
    ASSERT_EQ(editor.CurrentPoint(), 0u);
    editor.DeleteCurrentPoint();
    // There is no point before the first, so the index stays 0, now on the former second point
    // (100, 0).
    EXPECT_EQ(editor.CurrentPoint(), 0u);
    EXPECT_EQ(IntegerPointsOf(editor.SimpleGeometry()), (std::vector<Point> { { 100, 0 }, { 200, 0 } }));
    }

TEST_F(MapObjectEditorTest, OperationsOnNoObjectFailWith6)
    {
    // Every call that needs a current object, and selection with nothing in range, must fail with
    // KErrorNotFound rather than act on a stale id.
    const struct
        {
        const char* name;
        std::function<void()> call;
        } cases[] = {
        { "move", [this] { editor.MoveCurrentPoint(Point(1, 1)); } },
        { "add", [this] { editor.AddCurrentPoint(); } },
        { "delete point", [this] { editor.DeleteCurrentPoint(); } },
        { "delete object", [this] { editor.DeleteCurrentObject(); } },
        { "insert", [this] { uint64_t id = 0; editor.InsertCurrentObject(String("road"), id, false); } },
        { "attribute", [this] { editor.SetCurrentObjectStringAttribute(String("name"), String("x")); } },
        { "feature info", [this] { editor.SetCurrentObjectFeatureInfo(FeatureInfo()); } },
        { "area", [this] { editor.CurrentObjectAreaAndLength(); } },
        { "nothing to select", [this] { editor.SelectNearestPoint(Rect(0, 0, 100, 100)); } },
        };
    for (const auto& c: cases)
        EXPECT_EQ(ResultOf(c.call), KErrorNotFound) << c.name;
    // After deleting the object there is none again.
    editor.NewLineObject(Point(0, 0));
    const uint64_t id = editor.CurrentObjectId();
    // Deleting removes the object from the map as well as from the editor, so loading its id fails
    // too.
    editor.DeleteCurrentObject();
    EXPECT_EQ(editor.CurrentObjectId(), 0u);
    EXPECT_EQ(ResultOf([&] { Stored(id); }), KErrorNotFound);
    for (const auto& c: cases)
        EXPECT_EQ(ResultOf(c.call), KErrorNotFound) << c.name;
    }

TEST_F(MapObjectEditorTest, InsertingMovesTheObjectIntoARealLayer)
    {
    editor.NewLineObject(Point(0, 0));
    editor.MoveCurrentPoint(Point(1000, 0));
    editor.SetCurrentObjectStringAttribute(String("name"), String("Ring Road"));
    const uint64_t editId = editor.CurrentObjectId();
    // Neither the empty layer nor the edit layer itself is accepted as a target, and the object
    // stays current.
    for (const char* layer: { "", "edit" })
        {
        uint64_t id = 0;
        EXPECT_EQ(ResultOf([&] { editor.InsertCurrentObject(String(layer), id, false); }), KErrorInvalidParameter) << layer;
        EXPECT_EQ(editor.CurrentObjectId(), editId);
        }

    uint64_t id = 0;
    // The insert writes the object under a new id into the named layer, removes it from the edit
    // layer and clears the current object. The attributes go with it, the placed-points attribute
    // included.
    editor.InsertCurrentObject(String("road/minor"), id, false);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, editId);
    EXPECT_EQ(editor.CurrentObjectId(), 0u);
    EXPECT_TRUE(IdsInLayer("edit").empty());
    const std::unique_ptr<MapObject> object = Stored(id);
    EXPECT_EQ(*object->LayerName(), "road/minor");
    EXPECT_EQ(object->StringAttributes().Attribute(String("name")), "Ring Road");
    EXPECT_NE(object->StringAttributes().Attribute(CMapObjectEditor::iSimpleGeometryKey).Length(), 0u);
    // The editor keeps what it had.
    EXPECT_EQ(IntegerPointsOf(editor.SimpleGeometry()), (std::vector<Point> { { 0, 0 }, { 1000, 0 } }));
    }

TEST_F(MapObjectEditorTest, InsertingUnderTheEditedObjectsOwnIdReplacesIt)
    {
    editor.NewPolygonObject(Point(0, 0));
    editor.MoveCurrentPoint(Point(1000, 1000));
    // id is both input and output: on entry it names the edited object, so the insert rewrites
    // that object under the same id instead of making a new one.
    uint64_t id = editor.CurrentObjectId();
    const uint64_t editId = id;
    editor.InsertCurrentObject(String("area"), id, false);
    EXPECT_EQ(id, editId);
    EXPECT_EQ(*Stored(id)->LayerName(), "area");
    EXPECT_TRUE(IdsInLayer("edit").empty());
    EXPECT_EQ(IdsInLayer("area"), (std::vector<uint64_t> { editId }));
    }

class MapObjectEditorWithoutProjectionTest: public MapObjectEditorTest
    {
    protected:
    // Builds the main map with a null projection, so every step that needs great circles or
    // distances fails with KErrorNoProjection.
    MapObjectEditorWithoutProjectionTest(): MapObjectEditorTest(nullptr) { }
    };

TEST_F(MapObjectEditorWithoutProjectionTest, AnInsertThatCannotMakeItsGeometryLosesNothing)
    {
    // The first insert stores the points as placed; great circles need a projection.
    editor.NewLineObject(Point(10, 20));
    const uint64_t editId = editor.CurrentObjectId();
    // The move fails, yet the object made by NewLineObject stays in the edit layer under its id.
    EXPECT_EQ(ResultOf([this] { editor.MoveCurrentPoint(Point(30, 40)); }), KErrorNoProjection);
    uint64_t id = 0;
    EXPECT_EQ(ResultOf([&] { editor.InsertCurrentObject(String("road"), id, false); }), KErrorNoProjection);
    EXPECT_EQ(editor.CurrentObjectId(), editId);
    EXPECT_EQ(*Stored(editId)->LayerName(), "edit");
    EXPECT_EQ(ResultOf([this] { editor.CurrentObjectAreaAndLength(); }), KErrorNoProjection);
    }

TEST_F(MapObjectEditorTest, AFailedInsertLeavesTheEditedObject)
    {
        {
        std::lock_guard lock(dataSet->Mutex());
        CWritableDataBaseParam param;
        param.projection = WebMercator();
        // The refusing map gets a Web Mercator projection so that moves in it can still make great
        // circles.
        dataSet->LoadMapData(std::make_unique<RefusingMemoryMap>(param));
        }
    editor.SetWritableMap(65538);
    editor.NewLineObject(Point(0, 0));
    editor.MoveCurrentPoint(Point(1000, 0));
    const uint64_t editId = editor.CurrentObjectId();
    uint64_t id = 0;
    // The map refuses the insert into road; the edited object keeps its id and its place in the
    // edit layer, and the next move still rewrites it.
    EXPECT_EQ(ResultOf([&] { editor.InsertCurrentObject(String("road"), id, false); }), KErrorTextTruncated);
    EXPECT_EQ(editor.CurrentObjectId(), editId);
    EXPECT_EQ(IdsInLayer("edit"), (std::vector<uint64_t> { editId }));
    // Editing goes on.
    editor.MoveCurrentPoint(Point(2000, 0));
    EXPECT_EQ(IntegerPointsOf(FromXml(Stored(editId)->StringAttributes().Attribute(CMapObjectEditor::iSimpleGeometryKey))),
              (std::vector<Point> { { 0, 0 }, { 2000, 0 } }));
    }

TEST_F(MapObjectEditorTest, ChoosingTheMap)
    {
    editor.NewLineObject(Point(0, 0));
    const uint64_t id = editor.CurrentObjectId();
    // 70000 is refused as a parameter and 0x10000 as a read-only map; neither failure changes the
    // map handle or drops the current object.
    EXPECT_EQ(ResultOf([this] { editor.SetWritableMap(70000); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([this] { editor.SetWritableMap(0x10000); }), KErrorMapDataReadOnly);
    EXPECT_EQ(editor.CurrentObjectId(), id);
    EXPECT_EQ(editor.MapHandle(), 0u);
    dataSet->CreateWritableMap(WritableMapType::KMemory, String());
    // Switching to the new writable map drops the current object, and the next new line is stored
    // in that map.
    editor.SetWritableMap(65538);
    EXPECT_EQ(editor.CurrentObjectId(), 0u);
    editor.NewLineObject(Point(5, 5));
    EXPECT_NE(dataSet->LoadMapObject(65538, editor.CurrentObjectId()), nullptr);
    // The abandoned object stays where it was.
    EXPECT_NE(dataSet->LoadMapObject(0, id), nullptr);
    }

/**
Leaves a line or polygon in the edit layer of the editor's map: a line drawn through the editor,
a polygon inserted as it is, without the points placed.
*/
uint64_t Make(CMapObjectEditor& aEditor, FrameworkMapDataSet& aDataSet, MapObjectType aType, const std::vector<Point>& aPoints)
    {
    uint64_t id = 0;
    // A polygon goes straight into the edit layer with no placed-points attribute, so a later
    // selection falls back to its stored points.
    if (aType == MapObjectType::KPolygon)
        {
        Outline polygon;
        Contour& contour = polygon.AppendContour();
        contour.SetClosed(true);
        for (const Point& p: aPoints)
            contour.AppendPoint(OutlinePoint(p));
        aDataSet.InsertMapObject(aEditor.MapHandle(), aType, CMapObjectEditor::iEditLayer, polygon, String(), FeatureInfo(), id, false);
        return id;
        }
    // The first move drags the second copy that NewLineObject made. Each later point is first
    // added as a copy of the current one and then moved; for three points [p0,p0] → [p0,p1] →
    // [p0,p1,p1] → [p0,p1,p2].
    aEditor.NewLineObject(aPoints[0]);
    for (size_t i = 1; i < aPoints.size(); i++)
        {
        if (i > 1)
            aEditor.AddCurrentPoint();
        aEditor.MoveCurrentPoint(aPoints[i]);
        }
    id = aEditor.CurrentObjectId();
    // Setting the map again lets go of the line, so the test can select it afresh or make another
    // object.
    aEditor.SetWritableMap(aEditor.MapHandle());
    return id;
    }

TEST_F(MapObjectEditorTest, SelectingAPointOfAnEditedObject)
    {
    // A line of about 60 km, stored with great-circle points between its two placed ones.
    const Point west = At(0, 0);
    const Point east = At(0.5, 0);
    const uint64_t line = Make(editor, *dataSet, MapObjectType::KLine, { west, east });
    ASSERT_GT(IntegerPointsOf(*Stored(line)).size(), 2u);
    // The rectangle lies 1000 to 2000 units off the line and holds none of its points, so nothing
    // is selected.
    EXPECT_EQ(ResultOf([&] { editor.SelectNearestPoint(Rect(west.x + 100, west.y + 1000, west.x + 200, west.y + 2000)); }), KErrorNotFound);

    // Selecting reads the placed points back from the attribute, picks the point nearest the
    // rectangle's centre, and leaves that attribute out of Attributes.
    editor.SelectNearestPoint(Rect(east.x - 50, east.y - 50, east.x + 50, east.y + 50));
    EXPECT_EQ(editor.CurrentObjectId(), line);
    // The geometry edited is the one placed, not the great circle.
    EXPECT_EQ(IntegerPointsOf(editor.SimpleGeometry()), (std::vector<Point> { west, east }));
    EXPECT_EQ(editor.CurrentPoint(), 1u);
    EXPECT_EQ(editor.ObjectType(), MapObjectType::KLine);
    EXPECT_EQ(editor.Attributes().Attribute(CMapObjectEditor::iSimpleGeometryKey).Length(), 0u);
    // Nothing in the map has changed yet; the next move replaces the object under its id.
    EXPECT_EQ(*Stored(line)->LayerName(), "edit");
    // The move writes the object back under the same id, so the edit layer still holds only that
    // object.
    editor.MoveCurrentPoint(Point(east.x, east.y + 5000));
    EXPECT_EQ(IdsInLayer("edit"), (std::vector<uint64_t> { line }));
    }

TEST_F(MapObjectEditorTest, PointsPlacedThatCannotBeReadAreNotTaken)
    {
    // Three values that cannot yield placed points: XML cut off, a contour with no points, and a
    // path with no contour.
    for (const char* xml: { "<HalvorinePath><contour closed='no'> 0,0,0", "<HalvorinePath><contour closed='no'></contour></HalvorinePath>",
                            "<HalvorinePath></HalvorinePath>" })
        {
        uint64_t deleted = 0;
        // The map is emptied on each round so that only the object inserted is there to select.
        dataSet->DeleteAllMapObjects(0, deleted);
        Outline line;
        Contour& contour = line.AppendContour();
        contour.AppendPoint(OutlinePoint(0, 0));
        contour.AppendPoint(OutlinePoint(500, 0));
        contour.AppendPoint(OutlinePoint(1000, 0));
        String attributes("Lane");
        attributes.SetAttribute(CMapObjectEditor::iSimpleGeometryKey, String(xml));
        uint64_t id = 0;
        dataSet->InsertMapObject(0, MapObjectType::KLine, CMapObjectEditor::iEditLayer, line, attributes, FeatureInfo(), id, false);
        // Selection falls back to the stored points and selects the last one, at (1000, 0). It
        // also drops the unreadable attribute, which leaves the attributes as Lane.
        editor.SelectNearestPoint(Rect(990, -10, 1010, 10));
        EXPECT_EQ(editor.CurrentObjectId(), id) << xml;
        EXPECT_EQ(IntegerPointsOf(editor.SimpleGeometry()), IntegerPointsOf(line)) << xml;
        EXPECT_EQ(editor.CurrentPoint(), 2u) << xml;
        EXPECT_EQ(editor.Attributes(), "Lane") << xml;
        }
    }

TEST_F(MapObjectEditorTest, SelectingTheMiddleOfAnEdgeAddsAPoint)
    {
    const uint64_t line = Make(editor, *dataSet, MapObjectType::KLine, { Point(0, 0), Point(100000, 0) });
    // The centre (50000, 0) lies mid-edge, far from both ends, so a point is inserted there and
    // selected.
    editor.SelectNearestPoint(Rect(49900, -100, 50100, 100));
    EXPECT_EQ(editor.CurrentObjectId(), line);
    EXPECT_EQ(editor.CurrentPoint(), 1u);
    EXPECT_EQ(IntegerPointsOf(editor.SimpleGeometry()), (std::vector<Point> { { 0, 0 }, { 50000, 0 }, { 100000, 0 } }));
    // Only the next change reaches the map.
    EXPECT_EQ(IntegerPointsOf(FromXml(Stored(line)->StringAttributes().Attribute(CMapObjectEditor::iSimpleGeometryKey))).size(), 2u);
    }

TEST_F(MapObjectEditorTest, SelectingNearAPolygonsFirstPointOnItsClosingEdge)
    {
    // The closing edge runs from the last point back to the first.
    const uint64_t square = Make(editor, *dataSet, MapObjectType::KPolygon, { Point(0, 0), Point(10000, 0), Point(10000, 10000), Point(0, 10000) });
    // The centre lies on the closing edge, 99% of the way to the first point.
    editor.SelectNearestPoint(Rect(-200, -200, 200, 400));
    EXPECT_EQ(editor.CurrentObjectId(), square);
    EXPECT_EQ(editor.CurrentPoint(), 0u);
    EXPECT_EQ(editor.SimpleGeometry().ContourAt(0).Points(), 4u);
    editor.MoveCurrentPoint(Point(-500, -500));
    EXPECT_EQ(IntegerPointsOf(editor.SimpleGeometry())[0], Point(-500, -500));
    }

TEST_F(MapObjectEditorTest, SelectingTakesTheNearestObjectWithAPointInTheRectangle)
    {
    const uint64_t far = Make(editor, *dataSet, MapObjectType::KLine, { Point(0, 1000), Point(5000, 1000) });
    const uint64_t near = Make(editor, *dataSet, MapObjectType::KLine, { Point(0, 100), Point(5000, 100) });
    uint64_t pin = 0;
    dataSet->InsertPointMapObject(0, CMapObjectEditor::iEditLayer, Point(2500, 0), String(), FeatureInfo(), pin, false);
    // The rectangle holds points of both lines and of the pin. Its centre (2500, 500) is 400 from
    // the near line at y 100, and 500 from both the far line at y 1000 and the pin at (2500, 0),
    // so the near line wins.
    editor.SelectNearestPoint(Rect(2000, -50, 3000, 1050));
    EXPECT_EQ(editor.CurrentObjectId(), near);
    // Raised to 900–1050, the rectangle holds points of the far line only, so that line is chosen.
    editor.SelectNearestPoint(Rect(2000, 900, 3000, 1050));
    EXPECT_EQ(editor.CurrentObjectId(), far);
    }

TEST_F(MapObjectEditorTest, AttributesAndFeatureInfoReachTheMap)
    {
    const uint64_t id = Make(editor, *dataSet, MapObjectType::KLine, { Point(0, 0), Point(1000, 0) });
    // Selecting the object that Make released makes it current again, so the setters have
    // something to write to.
    editor.SelectNearestPoint(Rect(-10, -10, 10, 10));
    editor.SetCurrentObjectStringAttribute(String("name"), String("High Street"));
    // Each setter writes to the map at once; the stored attributes then equal the editor's
    // attributes with the placed-points attribute added.
    editor.SetCurrentObjectFeatureInfo(FeatureInfo::FromWord(0x1234));
    std::unique_ptr<MapObject> object = Stored(id);
    EXPECT_EQ(object->StringAttributes().Attribute(String("name")), "High Street");
    EXPECT_EQ(object->FeatureInfo().Word(), 0x1234u);
    EXPECT_EQ(editor.AttributesWithSimpleGeometry(), object->StringAttributes());
    // Selected again, it comes back with them.
    editor.SetWritableMap(0);
    editor.SelectNearestPoint(Rect(990, -10, 1010, 10));
    EXPECT_EQ(editor.Attributes().Attribute(String("name")), "High Street");
    EXPECT_EQ(editor.FeatureInfo().Word(), 0x1234u);
    }

TEST_F(MapObjectEditorTest, AreaAndLength)
    {
    // A square of about 1 km at the equator, drawn clockwise.
    const double side = 1000 / 111319.49079327357;
    const std::vector<Point> square { At(0, 0), At(0, side), At(side, side), At(side, 0) };
    Make(editor, *dataSet, MapObjectType::KPolygon, square);
    editor.SelectNearestPoint(Rect(square[0].x - 10, square[0].y - 10, square[0].x + 10, square[0].y + 10));
    const auto [area, length] = editor.CurrentObjectAreaAndLength();
    // The tolerances are 1%: of 1 km² for the area and of 4 km for the perimeter.
    EXPECT_NEAR(area, 1e6, 1e4);
    EXPECT_NEAR(length, 4000, 40);
    // A line has a length and no area.
    editor.NewLineObject(At(0, 0));
    editor.MoveCurrentPoint(At(side, 0));
    const auto [lineArea, lineLength] = editor.CurrentObjectAreaAndLength();
    EXPECT_EQ(lineArea, 0);
    EXPECT_NEAR(lineLength, 1000, 10);
    }

} // namespace
