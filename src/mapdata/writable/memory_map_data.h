// The contents of an in-memory map, shared by the database and its thread-safe copies. Only the
// in-memory map's own sources include this.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "core/string.h"
#include "geometry/point.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_database.h"
#include "mapdata/writable/rtree.h"

namespace HalvorineCore {

/**
The objects by id, their index and the names and extent that go with them. The mutex guards
every other member; the operations here take no lock and are called with it held. The generation
counters are atomic so that the databases can see without the lock whether their caches are
current; they change only under the mutex.

Invariants: every object is stored under its own id, which is never 0, and indexed in the R-tree
under IndexBox(object), which does not change while it is stored; its layer name is an entry of
the layer list, and the object and its index box are in that layer's entry of the layer objects.
The extent holds every index box (it may be larger, see DeleteObject).
*/
class CMemoryMapDataBase::CData
    {
    public:
    using TRTree = CRTree<MapObject*, int, 2, double, 8, 4>;

    /** The first id handed out. */
    static constexpr uint64_t KFirstId = uint64_t(1) << 32;
    /** How far apart, in map units, the boxes of two duplicates may lie on each side (2 m). */
    static constexpr int KDuplicateTolerance = 64;

    CData() = default;
    CData(const CData&) = delete;
    CData& operator=(const CData&) = delete;

    /** The shared name of a layer, appended to the list when new. */
    RefCountedString LayerRef(const MString& aName);
    /** The listed name equal to aName, or null. */
    const RefCountedString* FindLayer(const MString& aName) const;
    /** The position of a listed name in the layer list. */
    size_t LayerIndex(const RefCountedString& aLayer) const { return size_t(&aLayer - layers.data()); }
    uint64_t UnusedId();
    /**
    Stores and indexes the object under its id. An object already stored under it is replaced
    when aReplace is set; otherwise the new one is dropped and nothing changes.
    */
    void InsertObject(std::unique_ptr<MapObject> aObject, bool aReplace);
    /** Deletes the duplicates of the object (same layer, FeatureInfo and label, boxes within the tolerance), then stores it. */
    void InsertObjectIfNotDuplicate(std::unique_ptr<MapObject> aObject);
    /**
    Removes the object from the index and destroys it. The extent is left alone: aExtentTouched is
    set when a side of the object's box lies on the extent, and the caller then recomputes it.
    */
    void DeleteObject(MapObject& aObject, bool& aExtentTouched);
    /**
    Deletes, in id order, the objects with ids aFirst to aLast for which aPredicate holds, and
    recomputes the extent when one of them touched it, also when a deletion fails. Returns how
    many were deleted.
    */
    template<class P> uint64_t DeleteObjects(uint64_t aFirst, uint64_t aLast, P&& aPredicate);
    uint64_t Clear();
    /** The extent becomes the box of every index box; all zeros for no objects. */
    void RecalculateExtent();

    /** The box an object is indexed under: its points' box, made one unit wider and higher where it has no extent. */
    static Rect IndexBox(const MapObject& aObject);
    /** The box of the object's points, all zeros when it has none. */
    static Rect PointsBox(const MapObject& aObject);
    /** Counts a stored or deleted object in roadGeneration when routing reads it. */
    void CountRoadChange(const MapObject& aObject);

    std::mutex mutex;
    std::map<uint64_t, std::unique_ptr<MapObject>> objects;
    TRTree rtree;
    uint64_t nextId = KFirstId;
    /** Every layer name used, in order of first use; it never shrinks. */
    std::vector<RefCountedString> layers;
    /** An object and the box it is indexed under. */
    struct TIndexed
        {
        MapObject* object;
        Rect box;
        };
    /**
    The objects of one layer by id, and the same in an array made again when a search needs it
    after a change: walking the array reads memory in order, where the tree's nodes lie scattered
    and stepping through them took more time than matching the objects.
    */
    class TLayerObjects
        {
        public:
        void Insert(uint64_t aId, const TIndexed& aIndexed)
            {
            m_byId.emplace(aId, aIndexed);
            m_inIdOrder.clear();
            }
        void Erase(uint64_t aId)
            {
            m_byId.erase(aId);
            m_inIdOrder.clear();
            }
        void Clear()
            {
            m_byId.clear();
            m_inIdOrder.clear();
            }
        size_t Size() const { return m_byId.size(); }
        /** The objects in id order, in one array. */
        const std::vector<TIndexed>& InIdOrder();

        private:
        std::map<uint64_t, TIndexed> m_byId;
        /** Empty when out of date. */
        std::vector<TIndexed> m_inIdOrder;
        };
    /**
    The objects of each layer of the list, so that a search of a whole layer walks that layer alone,
    where the R-tree would walk every layer's objects.
    */
    std::vector<TLayerObjects> layerObjects;
    std::atomic<uint32_t> extentGeneration = 0;
    Rect extent;
    std::atomic<uint32_t> layerGeneration = 0;
    /** Counts the insertions and deletions of objects that routing reads. */
    std::atomic<uint32_t> roadGeneration = 0;

    private:
    /** The entry of the layer objects for the object's layer. */
    TLayerObjects& LayerObjectsOf(const MapObject& aObject);

    /**
    Orders the names of the layer list, which it points into, and finds a name given as any text:
    by length, then by their bytes, which finds a name with fewer steps than an order of code
    points would; this order is used for nothing else.
    */
    struct TNameLess
        {
        using is_transparent = void;
        static bool Less(const MString& aA, const MString& aB)
            {
            if (aA.Length() != aB.Length())
                return aA.Length() < aB.Length();
            return aA.Length() && std::memcmp(aA.Data(), aB.Data(), aA.Length() * sizeof(uint16_t)) < 0;
            }
        bool operator()(const String* aA, const String* aB) const { return Less(*aA, *aB); }
        bool operator()(const String* aA, const MString& aB) const { return Less(*aA, aB); }
        bool operator()(const MString& aA, const String* aB) const { return Less(aA, *aB); }
        };

    /** The index of each name of the layer list, so that finding a layer does not walk the list. */
    std::map<const String*, size_t, TNameLess> m_layerIndex;
    };

template<class P> uint64_t CMemoryMapDataBase::CData::DeleteObjects(uint64_t aFirst, uint64_t aLast, P&& aPredicate)
    {
    const size_t before = objects.size();
    bool extentTouched = false;
    try
        {
        for (auto it = objects.lower_bound(aFirst); it != objects.end() && it->first <= aLast;)
            {
            MapObject& object = *it->second;
            ++it;
            if (aPredicate(object))
                DeleteObject(object, extentTouched);
            }
        }
    catch (...)
        {
        if (extentTouched)
            RecalculateExtent();
        throw;
        }
    if (extentTouched)
        RecalculateExtent();
    return before - objects.size();
    }

} // namespace HalvorineCore
