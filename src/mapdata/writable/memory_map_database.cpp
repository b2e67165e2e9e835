/*
 * Keeps map objects in memory: a shared contents block (CData) holds them by id, in per-layer
 * id-ordered lists and in an R-tree over their index boxes, together with the layer names, the
 * extent and the generation counters. The database methods take the block's mutex around every
 * access to the contents, so copies sharing the block can be used from different threads. An
 * insertion builds the object outside the lock, then gives it an id and a shared layer name and
 * stores it in the id map, its layer's list and the R-tree; a deletion removes it from the tree
 * and the layer list before the id map destroys it. LoadLayerObjects gathers one layer's
 * candidates from whichever of the layer list or the R-tree should visit fewer objects, filters
 * them by text and condition and returns copies, which the context hands out one at a time.
 */
#include "mapdata/writable/memory_map_database.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/database/text_match.h"
#include "mapdata/database/writable_database_param.h"
#include "geometry/clip_region.h"
#include "geometry/path.h"
#include "mapdata/map_data_condition.h"
#include "mapdata/map_object.h"
#include "mapdata/object_condition.h"
#include "mapdata/writable/memory_map_data.h"

namespace HalvorineCore {

namespace {

using TData = CMemoryMapDataBase::CData;

// Stored objects carry all ones in their user data; cursors put the style index into the low half.
constexpr int64_t KStoredUserData = -1;

// The R-tree keeps each corner as a coordinate array; Rect's constructor takes min x, min y, max
// x, max y.
Rect RectOf(const TData::TRTree::Rect& aRect)
    {
    return Rect(aRect.min[0], aRect.min[1], aRect.max[0], aRect.max[1]);
    }

/**
Passes on the objects found in the index that lie on one layer and pass the condition, if there is
one, with the index of the style the condition matched (0 without a condition). The callback takes
the object and the style index and returns false to stop the search.
*/
template<class F> class TSearchHandler
    {
    public:
    // Only references are kept, so the callback and the layer name must outlive the handler.
    TSearchHandler(F& aCallback, const RefCountedString& aLayer, const MapDataCondition* aCondition):
        m_callback(aCallback), m_layer(aLayer), m_condition(aCondition) { }

    bool operator()(MapObject* aObject) const
        {
        // Stored objects share the list's names, so this is mostly a comparison of pointers.
        if (!(aObject->LayerName() == m_layer))
            return true;
        // Returning true skips an object on another layer without stopping the R-tree search.
        return OnLayer(*aObject);
        }

    /** The same for an object known to lie on the layer. */
    bool OnLayer(MapObject& aObject) const
        {
        // Without a condition every object on the layer passes, with style 0.
        int style = 0;
        if (m_condition)
            {
            style = m_condition->MatchedStyleIndex(aObject, nullptr, nullptr);
            // A negative index means no style matched: the object is skipped and the search goes
            // on.
            if (style < 0)
                return true;
            }
        return m_callback(aObject, style);
        }

    private:
    F& m_callback;
    const RefCountedString& m_layer;
    const MapDataCondition* m_condition;
    };

// Exists so that the callback's type is deduced from the argument.
template<class F> TSearchHandler<F> SearchHandler(F& aCallback, const RefCountedString& aLayer, const MapDataCondition* aCondition)
    {
    return TSearchHandler<F>(aCallback, aLayer, aCondition);
    }

/** Whether the closed boxes overlap or touch, as the R-tree's search takes them. */
bool Touches(const Rect& aA, const Rect& aB)
    {
    // Example: (0,0)-(10,10) and (10,5)-(20,6) touch, because 10 <= 10 on x.
    return aA.min.x <= aB.max.x && aB.min.x <= aA.max.x && aA.min.y <= aB.max.y && aB.min.y <= aA.max.y;
    }

/** Whether the first box holds the second, sides included: then every index box touches the first. */
bool Holds(const Rect& aOuter, const Rect& aInner)
    {
    // When this holds for the extent, every stored object touches the clip and no per-object test
    // is needed.
    return aOuter.min.x <= aInner.min.x && aOuter.min.y <= aInner.min.y && aOuter.max.x >= aInner.max.x && aOuter.max.y >= aInner.max.y;
    }

double Area(const Rect& aRect)
    {
    // Widened to double before subtracting, so that a span near the full int32 range neither
    // overflows nor loses its sign.
    return aRect.IsEmpty() ? 0 : (double(aRect.max.x) - aRect.min.x) * (double(aRect.max.y) - aRect.min.y);
    }

/** A new object of the kind K, its contours copied from the geometry; its id and layer are set later. */
template<class K> std::unique_ptr<MapObject> NewObject(MapObjectType aType, std::shared_ptr<Projection> aProjection,
                                                       const MPath& aGeometry, const MString& aAttributes, FeatureInfo aFeatureInfo)
    {
    // Id 0 and an empty layer name are placeholders; InsertMapObjectHelper sets both under the
    // lock.
    auto object = std::make_unique<K>(RefCountedString(), aType, std::move(aProjection), 0, KStoredUserData);
    const unsigned contours = aGeometry.Contours();
    for (unsigned i = 0; i < contours; i++)
        {
        const ContourView view = aGeometry.ContourByIndex(i);
        auto& contour = object->AppendContour();
        // The closed flag is copied per contour, so open and closed contours can be mixed in one
        // object.
        contour.SetClosed(view.Closed());
        contour.AppendContour(view);
        }
    object->SetStringAttributes(aAttributes);
    object->SetFeatureInfo(aFeatureInfo);
    return object;
    }

/** A copy owned by the caller; the failure of one that cannot be copied is thrown. */
std::unique_ptr<MapObject> CopyOf(const MapObject& aObject)
    {
    Result error;
    std::unique_ptr<MapObject> copy = aObject.Copy(error);
    // Copy reports failure through its Result argument; it becomes an exception here.
    if (error)
        throw error;
    return copy;
    }

} // namespace

// The contents.

Rect TData::PointsBox(const MapObject& aObject)
    {
    return aObject.IsEmpty() ? Rect() : aObject.CBox();
    }

// The box that goes into the R-tree and the layer list; DeleteObject recomputes it to find the
// object again.
Rect TData::IndexBox(const MapObject& aObject)
    {
    Rect box = PointsBox(aObject);
    // A box that is flat on either axis is widened on both. Example: the point (5,7) becomes
    // (5,7)-(6,8), and the line (0,3)-(10,3) becomes (0,3)-(11,4).
    if (box.max.x <= box.min.x || box.max.y <= box.min.y)
        {
        // A point at the very end of the range grows the other way.
        if (box.max.x < std::numeric_limits<int32_t>::max())
            box.max.x++;
        else
            box.min.x--;
        if (box.max.y < std::numeric_limits<int32_t>::max())
            box.max.y++;
        else
            box.min.y--;
        }
    return box;
    }

// Returns the stored name when the layer is known, so that every object of a layer shares one
// string.
RefCountedString TData::LayerRef(const MString& aName)
    {
    if (const RefCountedString* found = FindLayer(aName))
        return *found;
    layers.emplace_back(aName);
    // layers and layerObjects are indexed together, so a failed append is undone and both stay the
    // same length.
    try
        {
        layerObjects.emplace_back();
        m_layerIndex.emplace(&*layers.back(), layers.size() - 1);
        }
    catch (...)
        {
        layerObjects.resize(layers.size() - 1);
        layers.pop_back();
        throw;
        }
    // Only a new layer moves the generation, which makes the databases' cached layer lists
    // refresh.
    layerGeneration++;
    return layers.back();
    }

const RefCountedString* TData::FindLayer(const MString& aName) const
    {
    const auto found = m_layerIndex.find(aName);
    return found == m_layerIndex.end() ? nullptr : &layers[found->second];
    }

TData::TLayerObjects& TData::LayerObjectsOf(const MapObject& aObject)
    {
    // Requires the object's layer to be registered already: FindLayer's result is dereferenced
    // unchecked.
    return layerObjects[LayerIndex(*FindLayer(*aObject.LayerName()))];
    }

const std::vector<TData::TIndexed>& TData::TLayerObjects::InIdOrder()
    {
    // The flat copy is rebuilt from m_byId whenever its size no longer matches m_byId's.
    if (m_inIdOrder.size() != m_byId.size())
        {
        m_inIdOrder.clear();
        m_inIdOrder.reserve(m_byId.size());
        for (const auto& entry: m_byId)
            m_inIdOrder.push_back(entry.second);
        }
    return m_inIdOrder;
    }

uint64_t TData::UnusedId()
    {
    // Zero is never handed out: a zero counter starts from 1.
    const uint64_t candidate = nextId ? nextId : 1;
    nextId = candidate + 1;
    if (!objects.count(candidate))
        return candidate;
    // The next id is not moved past what is found here: it keeps counting from the candidate.
    const uint64_t largest = objects.rbegin()->first;
    if (largest != std::numeric_limits<uint64_t>::max())
        return largest + 1;
    // Only when the largest id is the maximum value is the first gap from 1 searched; 0 means
    // every id is taken.
    uint64_t previous = 0;
    for (const auto& entry: objects)
        {
        if (entry.first > previous + 1)
            return previous + 1;
        previous = entry.first;
        }
    return 0;
    }

void TData::InsertObject(std::unique_ptr<MapObject> aObject, bool aReplace)
    {
    const uint64_t id = aObject->Id();
    bool extentTouched = false;
    if (const auto existing = objects.find(id); existing != objects.end())
        {
        // Without replacement the new object is dropped silently and the stored one stays.
        if (!aReplace)
            return;
        DeleteObject(*existing->second, extentTouched);
        }

    // The raw pointer is taken before ownership moves into the map; the R-tree and the layer list
    // store it.
    MapObject* object = aObject.get();
    const Rect box = IndexBox(*object);
    // Looked up before the emplace, so a missing layer cannot leave a half-stored object.
    TLayerObjects& layer = LayerObjectsOf(*object);
    const auto stored = objects.emplace(id, std::move(aObject)).first;
    try
        {
        layer.Insert(id, TIndexed { object, box });
        const int min[2] = { box.min.x, box.min.y };
        const int max[2] = { box.max.x, box.max.y };
        // The R-tree allocates only before it changes anything, so a throw here leaves the tree
        // without the object, and the rollback below matches it.
        rtree.Insert(min, max, object);
        }
    catch (...)
        {
        layer.Erase(id);
        objects.erase(stored);
        throw;
        }

    // A replaced object that lay on the extent's edge may have been the only one there, so the
    // extent is rebuilt from the tree rather than grown.
    if (extentTouched)
        extent = RectOf(rtree.Cover());
    else
        extent.Combine(box);
    extentGeneration++;
    CountRoadChange(*object);
    }

void TData::InsertObjectIfNotDuplicate(std::unique_ptr<MapObject> aObject)
    {
    const Rect box = PointsBox(*aObject);
    std::vector<MapObject*> found;
    auto collect = [&found](MapObject& aFound, int)
        {
        found.push_back(&aFound);
        return true;
        };
    const int min[2] = { box.min.x, box.min.y };
    const int max[2] = { box.max.x, box.max.y };
    // Matches within the tolerance on every side of the box, on the same layer; the found objects
    // are collected first because deleting during the walk would change the tree being searched.
    rtree.SearchExact(min, max, SearchHandler(collect, aObject->LayerName(), nullptr), KDuplicateTolerance);

    bool extentTouched = false;
    // The label is read once, outside the loop.
    const Text label = aObject->Label();
    for (MapObject* duplicate: found)
        if (duplicate->FeatureInfo() == aObject->FeatureInfo() && duplicate->Label() == label)
            DeleteObject(*duplicate, extentTouched);
    InsertObject(std::move(aObject), true);
    // Rebuilt after the insertion so that the new object is part of the recalculated extent.
    if (extentTouched)
        RecalculateExtent();
    }

void TData::DeleteObject(MapObject& aObject, bool& aExtentTouched)
    {
    const Rect box = PointsBox(aObject);
    // An object with any side on the extent's side may define it; the caller then recalculates the
    // extent.
    if (box.min.x == extent.min.x || box.min.y == extent.min.y || box.max.x == extent.max.x || box.max.y == extent.max.y)
        aExtentTouched = true;
    // Taken out under the box it went in with, which always leads to it.
    if (rtree.Root())
        {
        const Rect indexBox = IndexBox(aObject);
        const int min[2] = { indexBox.min.x, indexBox.min.y };
        const int max[2] = { indexBox.max.x, indexBox.max.y };
        // The tree is updated before the erase below, which destroys the object that IndexBox, the
        // layer lookup and CountRoadChange still read.
        rtree.Remove(min, max, &aObject);
        }
    LayerObjectsOf(aObject).Erase(aObject.Id());
    CountRoadChange(aObject);
    objects.erase(aObject.Id());
    }

void TData::CountRoadChange(const MapObject& aObject)
    {
    // Any insertion or deletion of an object RoutingReads accepts moves the shared road counter,
    // which RoadChangeCount reads without the lock.
    if (RoutingReads(aObject.FeatureInfo(), *aObject.LayerName()))
        roadGeneration++;
    }

uint64_t TData::Clear()
    {
    const uint64_t count = objects.size();
    // One increment is enough to mark a change, so the scan stops at the first road.
    for (const auto& [id, object]: objects)
        if (RoutingReads(object->FeatureInfo(), *object->LayerName()))
            {
            roadGeneration++;
            break;
            }
    // The layer names and their lists stay; only the lists' objects go.
    for (TLayerObjects& layer: layerObjects)
        layer.Clear();
    objects.clear();
    extent = Rect();
    extentGeneration++;
    // The tree holds only pointers and never reads them, so it can be emptied after the objects
    // are destroyed.
    rtree.RemoveAll();
    return count;
    }

void TData::RecalculateExtent()
    {
    // From the cover of the tree's index boxes; all zeros when the tree is empty.
    extent = RectOf(rtree.Cover());
    extentGeneration++;
    }

// The database.

CMemoryMapDataBase::CMemoryMapDataBase():
    m_data(std::make_shared<CData>())
    {
    }

// Delegates first, so the contents block exists before the parameters are copied in.
CMemoryMapDataBase::CMemoryMapDataBase(const CWritableDataBaseParam& aParam):
    CMemoryMapDataBase()
    {
    m_projection = aParam.projection;
    m_dataSetName = aParam.dataSetName;
    m_copyright = aParam.copyright;
    }

CMemoryMapDataBase::~CMemoryMapDataBase() = default;

std::unique_ptr<CMapDataContext> CMemoryMapDataBase::NewContext()
    {
    // The context keeps a reference to this database, which must outlive it.
    return std::make_unique<CMemoryMapDataBaseContext>(*this);
    }

std::unique_ptr<CMapDataBase> CMemoryMapDataBase::ThreadSafeCopy(bool)
    {
    auto copy = std::make_unique<CMemoryMapDataBase>();
    // Shares the contents block: objects written through either database are seen by both.
    copy->m_data = m_data;
    // A copy may be made on another thread while this database's own thread reads it: this one's
    // caches are read only under the mutex under which that thread refreshes them, and never
    // written here. The copy's caches come from the shared contents.
    std::lock_guard lock(m_data->mutex);
    copy->CopyHelper(*this);
    copy->m_extent = m_data->extent;
    copy->m_extentGenerationSeen = m_data->extentGeneration.load();
    copy->m_layers = m_data->layers;
    copy->m_layerGenerationSeen = m_data->layerGeneration.load();
    return copy;
    }

bool CMemoryMapDataBase::IsEmpty() const
    {
    std::lock_guard lock(m_data->mutex);
    return m_data->objects.empty();
    }

uint32_t CMemoryMapDataBase::MapObjectCount() const
    {
    std::lock_guard lock(m_data->mutex);
    return uint32_t(m_data->objects.size());
    }

std::unique_ptr<MapObject> CMemoryMapDataBase::LoadObjectById(uint64_t aId)
    {
    // The copy is made under the lock, so no other thread can delete the stored object while it is
    // read.
    std::lock_guard lock(m_data->mutex);
    const auto found = m_data->objects.find(aId);
    if (found == m_data->objects.end())
        throw Result(KErrorNotFound);
    return CopyOf(*found->second);
    }

void CMemoryMapDataBase::UpdateLayers()
    {
    // The atomic counter is compared without the lock; only a change takes the mutex, and
    // RefreshLayers checks again under it.
    if (m_layerGenerationSeen == m_data->layerGeneration.load())
        return;
    std::lock_guard lock(m_data->mutex);
    RefreshLayers();
    }

void CMemoryMapDataBase::UpdateExtent()
    {
    if (m_extentGenerationSeen == m_data->extentGeneration.load())
        return;
    std::lock_guard lock(m_data->mutex);
    RefreshExtent();
    }

// Read atomically without the mutex, so the value may lag a write in progress.
uint32_t CMemoryMapDataBase::RoadChangeCount() const
    {
    return m_data->roadGeneration.load();
    }

void CMemoryMapDataBase::RefreshLayers()
    {
    // The generation is read before the copy; with the mutex held no writer can move it in
    // between.
    const uint32_t generation = m_data->layerGeneration.load();
    if (generation == m_layerGenerationSeen)
        return;
    m_layers = m_data->layers;
    m_layerGenerationSeen = generation;
    }

void CMemoryMapDataBase::RefreshExtent()
    {
    const uint32_t generation = m_data->extentGeneration.load();
    if (generation == m_extentGenerationSeen)
        return;
    m_extent = m_data->extent;
    m_extentGenerationSeen = generation;
    }

// Writing.

void CMemoryMapDataBase::InsertMapObject(MapObjectType aType, const MString& aLayer, const MPath& aGeometry, const MString& aAttributes,
                                         FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace)
    {
    InsertMapObjectHelper(aType, aLayer, aGeometry, aAttributes, aFeatureInfo, aId, aReplace, true);
    }

void CMemoryMapDataBase::InsertMapObjectIfNotDuplicate(MapObjectType aType, const MString& aLayer, const MPath& aGeometry,
                                                       const MString& aAttributes, FeatureInfo aFeatureInfo)
    {
    uint64_t id = 0;
    // Id 0 asks for a new id; the id chosen is not returned to the caller.
    InsertMapObjectHelper(aType, aLayer, aGeometry, aAttributes, aFeatureInfo, id, true, false);
    }

void CMemoryMapDataBase::InsertMapObjectHelper(MapObjectType aType, const MString& aLayer, const MPath& aGeometry,
                                               const MString& aAttributes, FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace,
                                               bool aPlain)
    {
    // The type checks come before the object is built or the lock is taken, so a rejected call
    // changes nothing.
    if (int32_t(aType) >= int32_t(MapObjectType::KArray))
        throw Result(KErrorUnimplemented);
    if (int32_t(aType) < 0 || aGeometry.IsEmpty())
        throw Result(KErrorInvalidParameter);

    // Made before the lock is taken, so that other threads wait only for the storing.
    std::unique_ptr<MapObject> object = aGeometry.HasCurves()
        ? NewObject<CBasicMapObject>(aType, m_projection, aGeometry, aAttributes, aFeatureInfo)
        : NewObject<COnCurveMapObject>(aType, m_projection, aGeometry, aAttributes, aFeatureInfo);

    std::lock_guard lock(m_data->mutex);
    // A caller's nonzero id is used as it is; zero takes an unused one.
    const uint64_t id = aId ? aId : m_data->UnusedId();
    object->SetId(id);
    // May register a new layer, which moves the layer generation even if the insertion below drops
    // the object.
    object->SetLayerName(m_data->LayerRef(aLayer));
    if (aPlain)
        m_data->InsertObject(std::move(object), aReplace);
    else
        m_data->InsertObjectIfNotDuplicate(std::move(object));
    // Written back only after the insertion, so a throw leaves the caller's id unchanged.
    aId = id;
    }

void CMemoryMapDataBase::DeleteMapObjectRange(uint64_t aFirst, uint64_t aLast, uint64_t& aDeletedCount, const MString& aCondition)
    {
    // The full id range with no condition is a plain Clear.
    if (aFirst == 0 && aLast == std::numeric_limits<uint64_t>::max() && aCondition.Length() == 0)
        {
        aDeletedCount = Clear();
        return;
        }
    aDeletedCount = 0;
    std::optional<MapObjectTest> test;
    if (aCondition.Length())
        test.emplace(aCondition, 0, 0, LiteralUnitFunction());

    std::lock_guard lock(m_data->mutex);
    aDeletedCount = m_data->DeleteObjects(aFirst, aLast, [&test](const MapObject& aObject)
        {
        // Without a condition every object in the range is deleted.
        return !test || test->Matches(aObject, nullptr);
        });
    }

uint64_t CMemoryMapDataBase::Clear()
    {
    std::lock_guard lock(m_data->mutex);
    return m_data->Clear();
    }

uint32_t CMemoryMapDataBase::DeleteAllObjectsInLayer(const MString& aLayer)
    {
    std::lock_guard lock(m_data->mutex);
    // The count is truncated to 32 bits.
    return uint32_t(m_data->DeleteObjects(0, std::numeric_limits<uint64_t>::max(), [&aLayer](const MapObject& aObject)
        {
        return *aObject.LayerName() == aLayer;
        }));
    }

uint64_t CMemoryMapDataBase::UnusedId()
    {
    std::lock_guard lock(m_data->mutex);
    return m_data->UnusedId();
    }

void CMemoryMapDataBase::RecalculateExtent()
    {
    std::lock_guard lock(m_data->mutex);
    m_data->RecalculateExtent();
    }

void CMemoryMapDataBase::Read(InputStream& aStream, FileType aType)
    {
    switch (aType)
        {
        case FileType::KHvmsFile:
            ReadHvms(aStream);
            return;
        case FileType::KKmlFile:
            ReadKml(aStream);
            return;
        default:
            throw Result(KErrorUnimplemented);
        }
    }

// ReadKml is in mapdata/exchange/kml_reader.cpp.

// Loading.

std::vector<std::unique_ptr<MapObject>> CMemoryMapDataBase::LoadLayerObjects(const LayerDataParam& aParam, const FindTextParam* aText)
    {
    std::vector<std::unique_ptr<MapObject>> result;
    // An empty layer name returns nothing, without taking the lock.
    if (aParam.layer.Length() == 0)
        return result;

    std::lock_guard lock(m_data->mutex);
    const RefCountedString* layer = m_data->FindLayer(aParam.layer);
    if (!layer)
        return result;
    std::optional<ClipRegion> extentClip;
    const ClipRegion* clip = &aParam.clip;
    // The optional owns the substitute region, so the pointer stays valid for the rest of the
    // call.
    if (clip->Bounds().IsEmpty())
        clip = &extentClip.emplace(m_data->extent);
    const Rect& bounds = clip->Bounds();
    // A clip outside the extent cannot touch any object.
    if (!m_data->extent.Intersects(bounds))
        return result;
    // A condition without tests counts as none: every object passes with style 0.
    const MapDataCondition* condition = aParam.condition && !aParam.condition->Tests().empty() ? aParam.condition.get() : nullptr;

    auto take = [&](const MapObject& aObject, int aStyle)
        {
        std::unique_ptr<MapObject> found;
        // With clip operation 0 the object is copied whole; otherwise Clip's result is kept when
        // it returns true, and a copy is made when it returns false.
        if (aParam.clipOperation == 0 || !aObject.Clip(*clip, found, nullptr, aParam.clipOperation == 2))
            found = CopyOf(aObject);
        // A clipped result that came back empty drops the object.
        if (found)
            {
            UserData userData = found->UserData();
            userData.SetLow(uint32_t(aStyle));
            found->SetUserData(userData);
            result.push_back(std::move(found));
            }
        // Always true: every candidate is considered.
        return true;
        };
    const auto handler = SearchHandler(take, *layer, condition);

    // The objects on the layer whose boxes touch the clip, in id order: the layer's own objects when
    // they are fewer than the R-tree would visit (about the objects of every layer in the part of
    // the extent that the clip covers), else those the R-tree finds.
    TData::TLayerObjects& layerObjects = m_data->layerObjects[m_data->LayerIndex(*layer)];
    Rect covered = bounds;
    covered.Intersection(m_data->extent);
    const std::vector<TData::TIndexed>* candidates = nullptr;
    std::vector<TData::TIndexed> inClip;
    // Compares the layer's size times the extent's area with the total count times the covered
    // area. Example: a layer of 100 out of 10000 objects and a clip covering a quarter of the
    // extent give 100 <= 2500, so the layer list is used.
    if (double(layerObjects.Size()) * Area(m_data->extent) <= double(m_data->objects.size()) * Area(covered))
        {
        candidates = &layerObjects.InIdOrder();
        // When the clip holds the whole extent, every object on the layer is a candidate with no
        // box test.
        if (!Holds(bounds, m_data->extent))
            {
            for (const TData::TIndexed& indexed: *candidates)
                if (Touches(indexed.box, bounds))
                    inClip.push_back(indexed);
            candidates = &inClip;
            }
        }
    else
        {
        const int min[2] = { bounds.min.x, bounds.min.y };
        const int max[2] = { bounds.max.x, bounds.max.y };
        // Boxes are not needed on this path, so each entry gets an empty Rect.
        m_data->rtree.Search(min, max, [&inClip, layer](MapObject* aObject)
            {
            // Stored objects share the list's names, so this is mostly a comparison of pointers.
            if (aObject->LayerName() == *layer)
                inClip.push_back(TData::TIndexed { aObject, Rect() });
            return true;
            });
        // Sorted so that both paths give results in ascending id order.
        std::sort(inClip.begin(), inClip.end(), [](const TData::TIndexed& aA, const TData::TIndexed& aB)
            {
            return aA.object->Id() < aB.object->Id();
            });
        candidates = &inClip;
        }

    // The text goes first: most objects fail it, and it costs less than a condition.
    for (const TData::TIndexed& indexed: *candidates)
        if (!aText || MatchesText(*indexed.object, *aText))
            handler.OnLayer(*indexed.object);
    return result;
    }

bool CMemoryMapDataBaseContext::OnSearch()
    {
    // Each search starts from the first result, and the previous results are discarded.
    m_position = 0;
    m_results = m_dataBase.LoadLayerObjects(m_param, m_textFilter);
    return !m_results.empty();
    }

std::unique_ptr<MapObject> CMemoryMapDataBaseContext::Next()
    {
    if (m_position >= m_results.size())
        return nullptr;
    // Ownership moves to the caller; after the last result null is returned.
    return std::move(m_results[m_position++]);
    }

} // namespace HalvorineCore
