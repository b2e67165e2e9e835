// Test support for the map store: a view over a test database with a style of three layers, and
// stores made from it.
#pragma once

#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

#include "mapdata/map_object.h"
#include "render/map.h"
#include "render/map_store.h"
#include "render_test_support.h"
#include "style/draw_param.h"
#include "style/map_style.h"

namespace HalvorineTest {

using namespace HalvorineCore;

/** Layers 0 road (two conditional styles), 1 building (3-D), 2 poi. */
const char KSheet[] =
    "<HalvorineStyleSheet>"
    "<layer name='road' enableDefault='yes'><line width='1'/><condition exp='major'><line width='3'/></condition></layer>"
    "<layer name='building'><shape fill='red' height='yes'/></layer>"
    "<layer name='poi'><shape fill='red'/></layer>"
    "</HalvorineStyleSheet>";

constexpr uint32_t KRoad = 0;
constexpr uint32_t KBuilding = 1;
constexpr uint32_t KPoi = 2;

const Rect KArea(0, 0, 100000, 100000);

/** The default feature info on a level, -8 to 7. */
inline FeatureInfo OnLevel(int aLevel)
    {
    return FeatureInfo::FromWord(FeatureInfo().Word() | uint32_t(aLevel & 15) << 2);
    }

/** An object on a level with a label. */
inline std::unique_ptr<CBasicMapObject> Object(MapObjectType aType, const char* aLayer, uint64_t aId, std::initializer_list<Point> aPoints,
                                               int aLevel = 0, const char* aLabel = "")
    {
    auto object = NewObject(aType, aLayer, aId, aPoints, aLabel);
    object->SetFeatureInfo(OnLevel(aLevel));
    return object;
    }

/** A database that hands out its prepared objects, once, whatever the query, with the user data they carry. */
class PreparedDataBase: public TestDataBase
    {
    public:
    void LoadObjects(MapObjectCallback aCallback, const MultiLayerDataParam&, const std::set<String>*, std::shared_ptr<MapObjectArena>) override
        {
        for (std::unique_ptr<MapObject>& object: prepared)
            if (object && !aCallback(std::move(object)))
                return;
        }

    std::vector<std::unique_ptr<MapObject>> prepared;
    };

/** A view of a test database over KArea with the style of a sheet, KSheet unless another is given. */
struct TStoreFixture
    {
    explicit TStoreFixture(std::unique_ptr<TestDataBase> aDb = std::make_unique<TestDataBase>(), const char* aSheet = KSheet)
        {
        aDb->SetExtent(KArea);
        dataSet = NewDataSet(std::move(aDb), &db);
        map = NewView(dataSet, 400, 300, aSheet);
        style = map->Style();
        }

    CMapStore Store(MapObjectPurpose aPurpose = KGeometryPurpose, std::shared_ptr<CMapDrawParam> aDrawParam = nullptr,
                    bool aReadOnly = true, bool aWritable = true, const Rect& aRect = KArea)
        {
        return CMapStore(map->MapDataBaseArray(), 7, std::move(aDrawParam), style, aPurpose, RectFP(aRect), true, aReadOnly, aWritable);
        }

    TestDataBase* db = nullptr;
    std::shared_ptr<FrameworkMapDataSet> dataSet;
    std::unique_ptr<CMap> map;
    std::shared_ptr<CMapStyle> style;
    };

inline std::vector<uint64_t> Ids(const std::vector<std::unique_ptr<MapObject>>& aList)
    {
    std::vector<uint64_t> ids;
    for (const std::unique_ptr<MapObject>& object: aList)
        ids.push_back(object->Id());
    return ids;
    }

} // namespace HalvorineTest
