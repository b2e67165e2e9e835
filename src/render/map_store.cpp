/*
 * Builds the object store for one drawing. Every public constructor delegates to the private one,
 * which makes the arena and holds the style and generation, then fills a TParam and calls
 * Construct. Construct runs the style's multi-layer query against each suitable database and files
 * each delivered object into the layer store of its level and layer, with level and layer stores
 * kept in ascending order. After loading, it sorts the lists, orders the buildings and gives
 * oriented icons their direction. The two view constructors then project everything to display
 * coordinates.
 */
#include "render/map_store.h"

#include <algorithm>
#include <utility>

#include "core/result.h"
#include "geometry/map_transform.h"
#include "geometry/projection.h"
#include "mapdata/database/map_database.h"
#include "render/map.h"
#include "style/draw_param.h"
#include "style/map_style.h"

namespace HalvorineCore {

namespace {

// Point, line, polygon and array: each conditional style gets one list per kind, so a layer with 3
// conditional styles has 12 lists.
constexpr uint32_t KKinds = 4;

/** Map files of version 8.0 and older store the contours of 3-D buildings the other way round. */
bool IsOldMapFile(const CMapDataBase& aDataBase)
    {
    // Only files of the map kind can count as old; databases of any other kind are never reversed.
    return aDataBase.FileKind() == CMapDataBase::KMapFileKind && aDataBase.FileVersion() <= DataVersion(8, 0);
    }

void ReverseContours(MapObject& aObject)
    {
    for (unsigned c = 0; c < aObject.Contours(); c++)
        {
        WritableContourView contour = aObject.WritableContour(c);
        const unsigned count = contour.Points();
        // j starts at count - 1, or at 0 for an empty contour so the unsigned value cannot wrap.
        // With 5 points the swaps are (0,4) and (1,3), and point 2 stays in place.
        for (unsigned i = 0, j = count ? count - 1 : 0; i < j; i++, j--)
            {
            const OutlinePoint a = contour.Point(i);
            contour.SetPoint(i, contour.Point(j));
            contour.SetPoint(j, a);
            }
        }
    }

/** The purpose of a drawing from a view: labels only when the draw parameters draw no map objects. */
MapObjectPurpose ViewPurpose(const CMapDrawParam* aDrawParam)
    {
    // A null draw parameter gives KDrawingPurpose. drawMapObjects false gives KLabelPurpose, under
    // which Construct drops objects that have no text and no style icon.
    return aDrawParam && !aDrawParam->drawMapObjects ? KLabelPurpose : KDrawingPurpose;
    }

} // namespace

// CMapLayerStore

CMapLayerStore::CMapLayerStore(const CLayerStyle& aLayerStyle, int32_t aLevel, uint32_t aLayerIndex):
    level(aLevel),
    layerIndex(aLayerIndex),
    styleCount(uint32_t(aLayerStyle.conditionalStyles.size())),
    objects(size_t(styleCount) * KKinds)
    {
    }

CMapLayerStore::~CMapLayerStore() = default;

void CMapLayerStore::Append(std::unique_ptr<MapObject> aObject)
    {
    // No range check is made here; Construct checks the style index and kind before it appends.
    const size_t index = ListIndex(aObject->UserData().Low(), aObject->Type());
    objects[index].push_back(std::move(aObject));
    }

size_t CMapLayerStore::ObjectCount() const
    {
    size_t count = 0;
    for (const std::vector<std::unique_ptr<MapObject>>& list: objects)
        count += list.size();
    return count;
    }

// CMapLevelStore

CMapLayerStore& CMapLevelStore::LayerStore(const CLayerStyle& aLayerStyle, uint32_t aLayerIndex)
    {
    auto place = layerStores.begin();
    // Linear search for the first store whose index is not below the one asked for. A new store is
    // inserted there, so stores stay ascending and unique: with stores 2 and 5, asking for 4
    // inserts between them.
    while (place != layerStores.end() && (*place)->layerIndex < aLayerIndex)
        ++place;
    if (place == layerStores.end() || (*place)->layerIndex != aLayerIndex)
        place = layerStores.insert(place, std::make_unique<CMapLayerStore>(aLayerStyle, level, aLayerIndex));
    return **place;
    }

// CMapStore

CMapStore::CMapStore(std::shared_ptr<CMapStyle> aStyle, uint32_t aGeneration):
    m_allocator(std::make_shared<MapObjectArena>()),
    m_style(std::move(aStyle)),
    m_generation(aGeneration)
    {
    }

CMapStore::CMapStore(CMap& aMap, std::shared_ptr<CMapDrawParam> aDrawParam, const RectFP& aRect, bool aUseStackAllocator,
                     bool aClipObjects):
    CMapStore(aMap.Style(), 0)
    {
    TParam param;
    param.dataBaseArray = aMap.MapDataBaseArray();
    param.purpose = ViewPurpose(aDrawParam.get());
    param.drawParam = std::move(aDrawParam);
    // Held to the 32-bit range: a view in perspective can reach far beyond the map.
    param.clip = ClipRegion(Rect(aRect));
    // 1 asks the databases to clip objects; 0 only selects them by the bounds.
    param.clipOperation = aClipObjects ? 1 : 0;
    param.useStackAllocator = aUseStackAllocator;
    Construct(param);
    Project(aMap.MapTransform());
    }

CMapStore::CMapStore(CMap& aMap, std::shared_ptr<CMapDrawParam> aDrawParam, const ClipRegion& aClip, bool aUseStackAllocator):
    CMapStore(aMap.Style(), 0)
    {
    TParam param;
    param.dataBaseArray = aMap.MapDataBaseArray();
    param.purpose = ViewPurpose(aDrawParam.get());
    param.drawParam = std::move(aDrawParam);
    param.clip = aClip;
    // The clip-region form always clips.
    param.clipOperation = 1;
    param.useStackAllocator = aUseStackAllocator;
    Construct(param);
    Project(aMap.MapTransform());
    }

CMapStore::CMapStore(std::shared_ptr<CMapDataBaseArray> aDataBaseArray, uint32_t aGeneration, std::shared_ptr<CMapDrawParam> aDrawParam,
                     std::shared_ptr<CMapStyle> aStyle, MapObjectPurpose aPurpose, const RectFP& aRect, bool aUseStackAllocator,
                     bool aLoadFromReadOnly, bool aLoadFromWritable):
    CMapStore(std::move(aStyle), aGeneration)
    {
    TParam param;
    param.dataBaseArray = std::move(aDataBaseArray);
    param.drawParam = std::move(aDrawParam);
    // Nothing is projected here and clipOperation keeps its default of 0, so objects stay in map
    // coordinates.
    param.clip = ClipRegion(Rect(aRect));
    param.purpose = aPurpose;
    param.useStackAllocator = aUseStackAllocator;
    param.loadFromReadOnly = aLoadFromReadOnly;
    param.loadFromWritable = aLoadFromWritable;
    Construct(param);
    }

CMapStore::~CMapStore() = default;

void CMapStore::Construct(const TParam& aParam)
    {
    // Checked before anything is loaded; the query is built from the clip's bounds alone.
    if (!m_style || !aParam.dataBaseArray)
        throw Result(KErrorInvalidParameter);
    const CMapStyle& style = *m_style;
    const Rect& bounds = aParam.clip.Bounds();
    const MultiLayerDataParam query(style.CreateMultiLayerDataParam(ClipRegion(bounds), aParam.clipOperation, aParam.purpose));
    // A null pointer when there are no draw parameters.
    const std::set<String>* disabledLayers = aParam.drawParam ? &aParam.drawParam->disabledLayers : nullptr;

    // The layer store of the previous object: a database delivers a layer's objects together.
    bool oldMapFile = false;
    int32_t lastLevel = 0;
    uint32_t lastLayerIndex = 0;
    CMapLayerStore* lastLayerStore = nullptr;
    const auto file = [&](std::unique_ptr<MapObject> aObject)
        {
        // The indexes come from the map data: out-of-range ones are dropped rather than trusted.
        const UserData userData = aObject->UserData();
        const uint32_t layerIndex = userData.High();
        const uint32_t styleIndex = userData.Low();
        const uint32_t kind = uint32_t(aObject->Type());
        if (layerIndex >= style.layers.size() || kind >= KKinds)
            return true;
        const CLayerStyle& layerStyle = *style.layers[layerIndex];
        if (styleIndex >= layerStyle.conditionalStyles.size())
            return true;
        const TObjectStyle& objectStyle = layerStyle.conditionalStyles[styleIndex]->style;
        // The lambda returns true in every case, dropped objects included.
        if (aParam.purpose == KLabelPurpose && aObject->StringAttributes().Length() == 0 && !objectStyle.icon)
            return true;

        const int32_t level = aObject->FeatureInfo().Level();
        if (!lastLayerStore || level != lastLevel || layerIndex != lastLayerIndex)
            {
            // Safe to keep across later insertions into m_levels: level stores may move, but the
            // layer stores they own through unique_ptr do not.
            lastLayerStore = &LevelStore(level).LayerStore(layerStyle, layerIndex);
            lastLevel = level;
            lastLayerIndex = layerIndex;
            }
        // The store was made for this style, so the style index is within it too.
        if (oldMapFile && aObject->Type() == MapObjectType::KPolygon && objectStyle.height)
            ReverseContours(*aObject);
        lastLayerStore->Append(std::move(aObject));
        return true;
        };

    for (const std::shared_ptr<CMapDataBase>& dataBase: *aParam.dataBaseArray)
        {
        // Null, disabled, and out-of-area databases are skipped, and so do not appear in
        // m_dataStates.
        if (!dataBase || !dataBase->Enabled() || !dataBase->Extent().Intersects(bounds))
            continue;
        // A database counts as writable when it has a writable interface; the two flags choose
        // which kinds are queried.
        const bool writable = dataBase->GetWritableDataBaseInterface() != nullptr;
        if ((writable && !aParam.loadFromWritable) || (!writable && !aParam.loadFromReadOnly))
            continue;
        oldMapFile = IsOldMapFile(*dataBase);
        // The arena is offered only when asked for; otherwise the database gets null.
        dataBase->LoadObjects(file, query, disabledLayers, aParam.useStackAllocator ? m_allocator : nullptr);
        m_dataStates.push_back(dataBase->CombinedHandleAndState());
        }
    // Sorted, so the states do not depend on the order of the database array.
    std::sort(m_dataStates.begin(), m_dataStates.end());

    SortForDisplay();
    SortBuildings();
    // Only the first database's projection is used; with an empty array or a null first entry,
    // points are not oriented.
    if (!aParam.dataBaseArray->empty() && aParam.dataBaseArray->front())
        if (const std::shared_ptr<HalvorineCore::Projection> projection = aParam.dataBaseArray->front()->Projection())
            OrientPoints(*projection);
    }

void CMapStore::Project(const MapTransform& aTransform)
    {
    // Each object is transformed in place, in every list of every layer and level.
    for (CMapLevelStore& levelStore: m_levels)
        for (std::unique_ptr<CMapLayerStore>& layerStore: levelStore.layerStores)
            for (std::vector<std::unique_ptr<MapObject>>& list: layerStore->objects)
                for (std::unique_ptr<MapObject>& object: list)
                    object->Project(aTransform);
    }

void CMapStore::UnProject(const Projection& aProjection)
    {
    for (CMapLevelStore& levelStore: m_levels)
        for (std::unique_ptr<CMapLayerStore>& layerStore: levelStore.layerStores)
            for (std::vector<std::unique_ptr<MapObject>>& list: layerStore->objects)
                for (std::unique_ptr<MapObject>& object: list)
                    for (unsigned c = 0; c < object->Contours(); c++)
                        {
                        // Each contour is converted in place through a writable view.
                        WritableContourView contour = object->WritableContour(c);
                        aProjection.UnProjectContour(contour);
                        }
    }

CMapLevelStore& CMapStore::LevelStore(int32_t aLevel)
    {
    auto place = m_levels.begin();
    // The same ordered insertion as for layer stores. The returned reference stays valid only
    // until the next level is inserted, because m_levels holds its stores by value.
    while (place != m_levels.end() && place->level < aLevel)
        ++place;
    if (place == m_levels.end() || place->level != aLevel)
        place = m_levels.insert(place, CMapLevelStore(aLevel));
    return *place;
    }

size_t CMapStore::ObjectCount() const
    {
    // Sums the list sizes of every layer store on every level.
    size_t count = 0;
    for (const CMapLevelStore& levelStore: m_levels)
        for (const std::unique_ptr<CMapLayerStore>& layerStore: levelStore.layerStores)
            count += layerStore->ObjectCount();
    return count;
    }

} // namespace HalvorineCore
