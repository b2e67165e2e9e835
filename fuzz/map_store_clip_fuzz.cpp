// Prepares fuzzed map objects for the vector-tile renderer, as a tile of damaged or hostile map
// data would give them: lines and polygons of any size with curves, and any "_clip" attributes,
// under styles with highlights and borders of every kind. Flattening and clipping must never
// fail, leave every line and polygon marked as the renderer reads them, cut what they say they
// cut to the tile, and leave no "_clip" attribute behind.
//
// The first byte chooses: bits 0-2 the size of a pixel, bits 3-4 the tile (an ordinary one, the
// whole plane, one at its corner, an empty one), bit 5 flattening first. Then come the objects,
// each: layer (modulo the style's layers), kind (modulo 3: point, line, polygon), a scale shift
// (modulo 17), a point count (modulo 16) and the points (type modulo 3, then two big-endian 16-bit
// numbers, times 2 to the shift and held to 32 bits), an attribute length and the attribute bytes
// ('|' for the NUL between items). Bytes missing at the end read as 0, except that an object
// whose coordinates the data ends within is left out.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "core/string.h"
#include "graphics/text/engine.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "render/map_store.h"
#include "render/map_store_clip.h"
#include "style/layer_style.h"
#include "style/map_style.h"
#include "support/test_database.h"

using namespace HalvorineCore;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

const char* const KLayers[] = { "road", "path", "lake", "wood", "shore", "halo", "inset", "building", "poi" };
constexpr uint32_t KBuilding = 7;

std::shared_ptr<CMapStyle> Style()
    {
    static const std::shared_ptr<CMapStyle> style = []
        {
        const std::string sheet =
            "<HalvorineStyleSheet>"
            "<layer name='road'><line width='4' fill='black'/><highlight width='1' fill='white' distance='2'/>"
            "<highlight width='1' fill='red' distance='-3'/><highlight width='1' fill='red' distance='0'/></layer>"
            "<layer name='path'><line width='2' fill='black'/></layer>"
            "<layer name='lake'><shape fill='blue' border='black' borderWidth='2'/></layer>"
            "<layer name='wood'><shape fill='green' border='#00000080' borderWidth='4'/></layer>"
            "<layer name='shore'><shape fill='green' border='#00000080' borderWidth='4' borderOffset='1'/></layer>"
            "<layer name='halo'><shape fill='green' border='black' borderWidth='2' borderOffset='3'/></layer>"
            "<layer name='inset'><shape fill='green' border='#00000080' borderWidth='6' insetBorder='yes'/></layer>"
            "<layer name='building'><shape fill='red' height='yes' border='black' borderWidth='3'/></layer>"
            "<layer name='poi'><shape fill='red'/></layer>"
            "</HalvorineStyleSheet>";
        MapStyleParam param;
        param.engine = std::make_shared<CEngine>();
        param.styleSheets.push_back(std::make_shared<StyleSheetData>(sheet.data(), unsigned(sheet.size())));
        param.SetScale(10000);
        return CMapStyle::New(param, nullptr, 0, 0, 0, 0, nullptr, false);
        }();
    return style;
    }

int32_t Coordinate(InputStream& aInput, unsigned aShift)
    {
    const int64_t value = int64_t(int16_t(aInput.ReadUint16())) * (int64_t(1) << aShift);
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    }

std::unique_ptr<MapObject> NextObject(InputStream& aInput, uint32_t aLayerCount)
    {
    const uint32_t layer = aInput.ReadUint8() % aLayerCount;
    const MapObjectType type = MapObjectType(aInput.ReadUint8() % 3);
    const unsigned shift = aInput.ReadUint8() % 17;
    auto object = std::make_unique<CBasicMapObject>(RefCountedString(KLayers[layer]), type, nullptr, 1, 0);
    Contour& contour = object->AppendContour();
    contour.SetClosed(type == MapObjectType::KPolygon);
    for (unsigned points = aInput.ReadUint8() % 16; points > 0; points--)
        {
        const PointType pointType = PointType(aInput.ReadUint8() % 3);
        const int32_t x = Coordinate(aInput, shift);
        const int32_t y = Coordinate(aInput, shift);
        contour.AppendPointEvenIfSame(OutlinePoint(x, y, pointType));
        }
    std::u16string attributes;
    for (unsigned length = aInput.ReadUint8(); length > 0; length--)
        {
        const char16_t c = char16_t(aInput.ReadUint8());
        attributes.push_back(c == '|' ? u'\0' : c);
        }
    object->SetStringAttributes(Text(reinterpret_cast<const uint16_t*>(attributes.data()), unsigned(attributes.size())));
    return object;
    }

bool InsideClosed(const MapObject& aObject, const Rect& aRect)
    {
    if (aObject.IsEmpty())
        return true;
    const Rect box = aObject.CBox();
    return box.min.x >= aRect.min.x && box.min.y >= aRect.min.y && box.max.x <= aRect.max.x && box.max.y <= aRect.max.y;
    }

uint32_t HighlightCount(const TLineStyle& aLine)
    {
    uint32_t count = 0;
    for (const THighlightStyle* h = aLine.highlights.get(); h; h = h->next.get())
        count++;
    return count;
    }

/**
Lines and fills lie in the tile when flattened first, as the renderer prepares them. Curves are
cut as curves, whose control points may lie outside, and where a tile without area touches them
the geometry keeps pieces outside it.
*/
void CheckClipped(const CMapStore& aStore, const CMapStyle& aStyle, const Rect& aTile, bool aFlattened)
    {
    const String clipKey("_clip");
    for (const CMapLevelStore& level: aStore.Levels())
        for (const std::unique_ptr<CMapLayerStore>& layer: level.layerStores)
            for (uint32_t s = 0; s < layer->styleCount; s++)
                {
                const TObjectStyle& style = aStyle.layers[layer->layerIndex]->conditionalStyles[s]->style;
                for (const std::unique_ptr<MapObject>& line: layer->List(s, MapObjectType::KLine))
                    {
                    Check(line != nullptr);
                    Check(line->Type() == MapObjectType::KLine);
                    Check(line->UserData().High() == 0);
                    const uint32_t low = line->UserData().Low();
                    Check(low == 0 || (low >= KHighlightCopy && low - KHighlightCopy < HighlightCount(style.line)));
                    Check(low == 0 || line->Id() == 0);
                    Check(!aFlattened || InsideClosed(*line, aTile));
                    Check(!aFlattened || !line->HasCurves());
                    }
                for (const std::unique_ptr<MapObject>& polygon: layer->List(s, MapObjectType::KPolygon))
                    {
                    Check(polygon != nullptr);
                    Check(polygon->UserData().High() == 0);
                    const uint32_t low = polygon->UserData().Low();
                    Check(low <= KBorderObject);
                    Check(low == KBorderObject || polygon->Type() == MapObjectType::KPolygon);
                    // Fills are cut to the tile; 3-D buildings are not, nor borders made without cutting.
                    Check(!aFlattened || low == KBorderObject || layer->layerIndex == KBuilding || InsideClosed(*polygon, aTile));
                    Check(!aFlattened || !polygon->HasCurves());
                    unsigned keyStart, valueStart, valueEnd;
                    polygon->StringAttributes().FindStringAttrib(clipKey, keyStart, valueStart, valueEnd);
                    Check(keyStart >= valueEnd);
                    }
                }
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
    if (size < 1)
        return 0;
    MemoryInputStream input(data, int64_t(size));
    const uint32_t options = input.ReadUint8();
    const std::shared_ptr<CMapStyle> style = Style();
    const uint32_t layerCount = uint32_t(std::min(style->layers.size(), std::size(KLayers)));
    auto db = std::make_shared<HalvorineTest::TestDataBase>();
    db->SetExtent(Rect::Largest());
    for (size_t delivered = 0; !input.AtEnd() && delivered < 100; delivered++)
        {
        try
            {
            db->Add(NextObject(input, layerCount));
            }
        catch (const Result&)
            {
            break;
            }
        }

    const auto array = std::make_shared<CMapDataBaseArray>(CMapDataBaseArray { db });
    CMapStore store(array, 1, nullptr, style, KGeometryPurpose, RectFP(Rect::Largest()), true, true, true);
    size_t points = 0;
    for (const CMapLevelStore& level: store.Levels())
        for (const std::unique_ptr<CMapLayerStore>& layer: level.layerStores)
            for (uint32_t s = 0; s < layer->styleCount; s++)
                points += layer->List(s, MapObjectType::KPoint).size();

    // From the deepest zoom level to the whole world in one tile, and one no caller gives.
    const double pixels[8] = { 0.5, 1, 10, 100, 1e4, 1e6, 2.5e6, -3 };
    const double pixel = pixels[options & 7];
    const Rect tiles[4] = { Rect(-51200, -51200, 51200, 51200), Rect::Largest(), Rect(INT32_MAX - 100000, INT32_MIN, INT32_MAX, INT32_MIN + 100000),
                            Rect(5, 5, 5, 5) };
    const Rect& tile = tiles[(options >> 3) & 3];
    const bool flatten = options & 32;
    if (flatten)
        store.Flatten(std::max(pixel, 0.5));
    store.Clip(tile, pixel);
    CheckClipped(store, *style, tile, flatten);

    size_t pointsAfter = 0;
    for (const CMapLevelStore& level: store.Levels())
        for (const std::unique_ptr<CMapLayerStore>& layer: level.layerStores)
            for (uint32_t s = 0; s < layer->styleCount; s++)
                pointsAfter += layer->List(s, MapObjectType::KPoint).size();
    Check(points == pointsAfter);
    return 0;
    }
