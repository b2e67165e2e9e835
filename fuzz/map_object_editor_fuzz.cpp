// Selects and edits an object of the edit layer made from fuzzed bytes: its type, points and
// attribute text (the points placed, as path XML, come from the map like any attribute), a
// selection rectangle and a list of editing steps. Results are allowed as failures; afterwards
// the current contour and point must lie in the editor's geometry.
//
// Input: type byte (0 line, 1 polygon, 2 point), point count byte (at most 32), the points as
// big-endian int16 pairs (times 1000 map units), the rectangle as four int16 (times 1000, min x,
// min y, max x, max y), a step count byte and that many step bytes, then the attribute text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/result.h"
#include "core/stream.h"
#include "framework/framework_engine.h"
#include "geometry/path.h"
#include "graphics/text/engine.h"
#include "mapdata/database/map_object_editor.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/map_object.h"
#include "support/test_database.h"

using namespace HalvorineCore;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

class Input
    {
    public:
    Input(const uint8_t* aData, size_t aSize): m_data(aData), m_size(aSize) { }
    uint8_t Byte() { return m_position < m_size ? m_data[m_position++] : 0; }
    int32_t Coordinate() { return int32_t(int16_t(uint16_t(Byte() << 8 | Byte()))) * 1000; }
    std::string Rest() { return std::string(reinterpret_cast<const char*>(m_data + m_position), m_size - std::min(m_position, m_size)); }

    private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    };

std::shared_ptr<FrameworkMapDataSet> TheDataSet()
    {
    static const std::shared_ptr<FrameworkMapDataSet> dataSet = std::make_shared<FrameworkMapDataSet>(
        std::make_shared<FrameworkEngine>(std::make_shared<CEngine>()), std::make_unique<HalvorineTest::TestDataBase>());
    return dataSet;
    }

void CheckPlace(const CMapObjectEditor& aEditor)
    {
    if (!aEditor.CurrentObjectId())
        return;
    Check(aEditor.CurrentContour() < aEditor.SimpleGeometry().Contours());
    Check(aEditor.CurrentPoint() < aEditor.SimpleGeometry().ContourByIndex(aEditor.CurrentContour()).Points());
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
    {
    Input input(aData, aSize);
    const std::shared_ptr<FrameworkMapDataSet> dataSet = TheDataSet();
    uint64_t deleted = 0;
    dataSet->DeleteAllMapObjects(0, deleted);

    const uint8_t typeByte = input.Byte() % 3;
    const MapObjectType type = typeByte == 0 ? MapObjectType::KLine : typeByte == 1 ? MapObjectType::KPolygon : MapObjectType::KPoint;
    Outline geometry;
    Contour& contour = geometry.AppendContour();
    contour.SetClosed(type == MapObjectType::KPolygon);
    const unsigned count = input.Byte() % 33;
    for (unsigned i = 0; i < count; i++)
        {
        const int32_t x = input.Coordinate();
        contour.AppendPointEvenIfSame(OutlinePoint(x, input.Coordinate()));
        }
    Rect rect;
    rect.min.x = input.Coordinate();
    rect.min.y = input.Coordinate();
    rect.max.x = input.Coordinate();
    rect.max.y = input.Coordinate();
    std::string steps;
    for (unsigned n = input.Byte() % 17; n; n--)
        steps += char(input.Byte());
    String attributes("Fuzzed");
    attributes.SetAttribute(CMapObjectEditor::iSimpleGeometryKey, String(input.Rest()));

    try
        {
        uint64_t id = 0;
        dataSet->InsertMapObject(0, type, CMapObjectEditor::iEditLayer, geometry, attributes, FeatureInfo(), id, false);
        }
    catch (const Result&)
        {
        return 0;
        }

    CMapObjectEditor editor(dataSet);
    try
        {
        editor.SelectNearestPoint(rect);
        }
    catch (const Result&)
        {
        Check(editor.CurrentObjectId() == 0);
        }
    CheckPlace(editor);
    for (char step: steps)
        {
        try
            {
            const uint8_t value = uint8_t(step);
            const Point p(int32_t(value) * 20000 - 2560000, int32_t(value % 16) * 30000);
            switch (value % 6)
                {
                case 0: editor.MoveCurrentPoint(p); break;
                case 1: editor.AddCurrentPoint(); break;
                case 2: editor.DeleteCurrentPoint(); break;
                case 3: editor.SelectNearestPoint(Rect(p.x - 50000, p.y - 50000, p.x + 50000, p.y + 50000)); break;
                case 4: { uint64_t id = 0; editor.InsertCurrentObject(String("done"), id, false); } break;
                default: (void)editor.CurrentObjectAreaAndLength(); break;
                }
            }
        catch (const Result&)
            {
            }
        CheckPlace(editor);
        }
    return 0;
    }
