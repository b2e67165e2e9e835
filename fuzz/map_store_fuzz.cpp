// Loads fuzzed map objects into a map store, as a database of damaged or hostile map data would
// deliver them: any layer and style indexes in the user data, any kind, level and feature info,
// any attribute text. The store must drop what lies outside its style, file the rest in order,
// orient, combine and index it, and never fail. The attribute readers of drawing ("_c", "_clip")
// read every object's attributes and give back exactly what they read.
//
// The first byte chooses: bits 0-1 the combining rectangle (the view, a tile, one beyond the 32-bit
// plane, an empty one), bits 2-3 the display scale, bit 4 labels only. Then come the objects, each:
// type + 1, layer index (255 for 2^32 - 1), style index, the feature info (4 bytes, big-endian),
// the id (2 bytes), a point count (at most 15) and the points (two big-endian 16-bit numbers each,
// times 16), an attribute length and the attribute bytes ('|' for the NUL between items).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "core/string.h"
#include "geometry/map_transform.h"
#include "geometry/projection.h"
#include "graphics/icons/icon.h"
#include "graphics/text/engine.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "render/attribute_numbers.h"
#include "render/map_store.h"
#include "style/layer_style.h"
#include "style/map_style.h"

using namespace HalvorineCore;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

/** Hands out its objects once, whatever the query. */
class FuzzDataBase: public CMapDataBase
    {
    public:
    FuzzDataBase()
        {
        m_projection = std::make_shared<HalvorineCore::Projection>(String(KWebMercatorProj4Text));
        }
    std::unique_ptr<CMapDataContext> NewContext() override { return nullptr; }
    void LoadObjects(MapObjectCallback aCallback, const MultiLayerDataParam&, const std::set<String>*, std::shared_ptr<MapObjectArena>) override
        {
        for (std::unique_ptr<MapObject>& object: objects)
            if (!aCallback(std::move(object)))
                return;
        }
    void SetExtent(const Rect& aExtent) { m_extent = aExtent; }

    std::vector<std::unique_ptr<MapObject>> objects;
    };

/** A road layer of two styles, 3-D buildings, and points with combinable icons, one style oriented. */
std::shared_ptr<CMapStyle> Style()
    {
    static const std::shared_ptr<CMapStyle> style = []
        {
        const std::string sheet =
            "<HalvorineStyleSheet>"
            "<layer name='road' enableDefault='yes'><line width='2'/><condition exp='major'><line width='4'/></condition></layer>"
            "<layer name='building'><shape fill='red' height='yes'/></layer>"
            "<layer name='poi' enableDefault='yes'><shape fill='red'/><condition exp='kind'><shape fill='blue'/></condition>"
            "<condition exp='_combined'><shape fill='green'/></condition></layer>"
            "</HalvorineStyleSheet>";
        MapStyleParam param;
        param.engine = std::make_shared<CEngine>();
        param.styleSheets.push_back(std::make_shared<StyleSheetData>(sheet.data(), unsigned(sheet.size())));
        param.SetScale(10000);
        std::shared_ptr<CMapStyle> compiled = CMapStyle::New(param, nullptr, 0, 0, 0, 0, nullptr, false);
        const auto icon = std::make_shared<CPathIcon>(String("M 0 0 L 10 0 L 10 10 z"), 1, Paint(), Paint(), 0, false);
        int priority = 3;
        for (const std::shared_ptr<CLayerStyle>& layer: compiled->layers)
            for (const std::unique_ptr<CConditionalLayerStyle>& conditional: layer->conditionalStyles)
                {
                conditional->style.priority = priority-- % 4;
                if (layer->name == "poi")
                    {
                    conditional->style.icon = icon;
                    conditional->style.canCombine = true;
                    }
                }
        compiled->layers.back()->conditionalStyles.front()->style.angle = 45;
        return compiled;
        }();
    return style;
    }

class Reader
    {
    public:
    Reader(const uint8_t* aData, size_t aSize): m_data(aData), m_size(aSize) { }
    bool AtEnd() const { return m_position >= m_size; }
    uint32_t Next(int aBytes)
        {
        uint32_t value = 0;
        for (int i = 0; i < aBytes; i++)
            value = value << 8 | (m_position < m_size ? m_data[m_position++] : 0);
        return value;
        }

    private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    };

const char* const KLayers[] = { "road", "building", "poi", "other" };

std::unique_ptr<MapObject> NextObject(Reader& aReader)
    {
    const int type = int(aReader.Next(1)) - 1;
    const uint32_t layer = aReader.Next(1);
    const uint32_t style = aReader.Next(1);
    const uint32_t featureWord = aReader.Next(4);
    // Ids from 1: the store gives id 0 to the points it makes by combining.
    const uint64_t id = aReader.Next(2) + 1;
    static const auto projection = std::make_shared<Projection>(String(KWebMercatorProj4Text));
    auto object = std::make_unique<CBasicMapObject>(RefCountedString(KLayers[layer % 4]), MapObjectType(type), projection, id, 0);
    UserData userData;
    userData.SetHigh(layer == 255 ? 0xFFFFFFFF : layer);
    userData.SetLow(style == 255 ? 0xFFFFFFFF : style);
    object->SetUserData(userData);
    object->SetFeatureInfo(FeatureInfo::FromWord(featureWord));
    const unsigned points = aReader.Next(1) % 16;
    Contour& contour = object->AppendContour();
    contour.SetClosed(type == int(MapObjectType::KPolygon));
    for (unsigned i = 0; i < points; i++)
        {
        const int32_t x = int32_t(int16_t(aReader.Next(2))) * 16;
        const int32_t y = int32_t(int16_t(aReader.Next(2))) * 16;
        contour.AppendPointEvenIfSame(OutlinePoint(x, y));
        }
    std::u16string attributes;
    for (unsigned length = aReader.Next(1); length > 0; length--)
        {
        const char16_t c = char16_t(aReader.Next(1));
        attributes.push_back(c == '|' ? u'\0' : c);
        }
    object->SetStringAttributes(Text(reinterpret_cast<const uint16_t*>(attributes.data()), unsigned(attributes.size())));
    return object;
    }

/** The readers give back what they read: written out again and read, it is the same. */
void CheckAttributeReaders(const MapObject& aObject)
    {
    const Text attributes = aObject.StringAttributes();
    Point point;
    if (ReadLabelPointAttribute(attributes.Attribute(String("_c")), point))
        {
        Point again;
        Check(ReadLabelPointAttribute(String(std::to_string(point.x) + "," + std::to_string(point.y)), again) && again == point);
        }
    Rect rect;
    if (ReadClipAttribute(attributes.Attribute(String("_clip")), rect))
        {
        Rect again;
        const std::string text = std::to_string(rect.min.x) + "," + std::to_string(rect.min.y) + "," + std::to_string(rect.max.x) + "," +
                                 std::to_string(rect.max.y);
        Check(ReadClipAttribute(String(text), again) && again == rect);
        }
    }

/** Levels and layers in ascending order, every object in the list of its kind and within the style. */
size_t CheckFiling(const CMapStore& aStore, const CMapStyle& aStyle)
    {
    size_t count = 0;
    for (size_t l = 0; l < aStore.Levels().size(); l++)
        {
        const CMapLevelStore& level = aStore.Levels()[l];
        Check(level.level >= -8 && level.level <= 7);
        Check(l == 0 || aStore.Levels()[l - 1].level < level.level);
        for (size_t s = 0; s < level.layerStores.size(); s++)
            {
            const CMapLayerStore& layer = *level.layerStores[s];
            Check(s == 0 || level.layerStores[s - 1]->layerIndex < layer.layerIndex);
            Check(layer.layerIndex < aStyle.layers.size());
            Check(layer.styleCount == aStyle.layers[layer.layerIndex]->conditionalStyles.size());
            Check(layer.objects.size() == size_t(layer.styleCount) * 4);
            for (size_t i = 0; i < layer.objects.size(); i++)
                for (const std::unique_ptr<MapObject>& object: layer.objects[i])
                    {
                    Check(object != nullptr);
                    Check(size_t(object->Type()) == i % 4);
                    CheckAttributeReaders(*object);
                    count++;
                    }
            }
        }
    Check(count == aStore.ObjectCount());
    return count;
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
    if (size < 1)
        return 0;
    Reader reader(data, size);
    const uint32_t options = reader.Next(1);
    auto db = std::make_shared<FuzzDataBase>();
    db->SetExtent(Rect::Largest());
    size_t delivered = 0;
    while (!reader.AtEnd() && delivered < 200)
        {
        db->objects.push_back(NextObject(reader));
        delivered++;
        }

    const std::shared_ptr<CMapStyle> style = Style();
    const auto array = std::make_shared<CMapDataBaseArray>(CMapDataBaseArray { db });
    const MapObjectPurpose purpose = options & 16 ? KLabelPurpose : KGeometryPurpose;
    CMapStore store(array, 1, nullptr, style, purpose, RectFP(Rect::Largest()), true, true, true);
    const size_t loaded = CheckFiling(store, *style);
    Check(loaded <= delivered);

    MapTransform transform;
    const double scale = double(1 << (2 * ((options >> 2) & 3)));
    transform.Transform() = AffineTransform(scale / 8, 0, 0, -scale / 8, 4096, 4096);
    transform.Sync();
    store.Project(transform);
    const RectFP rects[4] = { RectFP(-32768, -32768, 32768, 32768), RectFP(0, 0, 4096, 4096), RectFP(-1e13, -1e13, 1e13, 1e13),
                              RectFP(5, 5, 5, 5) };
    store.CombinePoints(rects[options & 3], transform);
    Check(CheckFiling(store, *style) <= loaded);
    for (const CMapLevelStore& level: store.Levels())
        for (const std::unique_ptr<CMapLayerStore>& layer: level.layerStores)
            for (const std::vector<std::unique_ptr<MapObject>>& list: layer->objects)
                for (const std::unique_ptr<MapObject>& object: list)
                    {
                    const Text combined = object->StringAttributes().Attribute(String("_combined"));
                    Check(object->Id() != 0 || combined.ToInt32() >= 2);
                    }

    std::vector<TMapObjectGroup> groups;
    store.CreateLabelIndex(groups, 0, uint32_t(style->layers.size() - 1), *style);
    for (size_t i = 1; i < groups.size(); i++)
        Check(groups[i - 1].priority < groups[i].priority ||
              (groups[i - 1].priority == groups[i].priority && groups[i - 1].order <= groups[i].order));
    return 0;
    }
