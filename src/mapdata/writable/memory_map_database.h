// The writable map database held in memory: objects by id, indexed by an R-tree, shared by its
// thread-safe copies.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"
#include "mapdata/database/map_database.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

class CWritableDataBaseParam;   // mapdata/database/writable_database_param.h
class InputStream;

/**
A map database held entirely in memory: the objects the application inserts, and those read from
KML and from the serialised in-memory form (magic "HVmS"). Objects are kept in id order and
indexed by the box around their points; a point or a line along an axis is indexed one unit wider
and higher, so that its box has an area.

The objects, their index, the layer list and the extent live in a contents block shared by every
copy that ThreadSafeCopy makes, under one mutex of the block; each copy may be used by its own
thread. The layer list and extent that the base keeps are this object's caches of the shared
ones, refreshed by UpdateLayers and UpdateExtent when the shared generation counters have moved.

Ids are chosen from 2^32 upwards; 0 names no object and asks an insertion for a new id. Callers
always receive copies: the stored objects never leave the database.
*/
class CMemoryMapDataBase: public CMapDataBase, public MWritableMapDataBase
    {
    public:
    /** The objects, their index, the layer list and the extent (mapdata/writable/detail/memory_map_data.h). */
    class CData;

    /** Empty, with fresh contents and no projection. */
    CMemoryMapDataBase();
    /** Empty, with the parameters' projection (shared), data-set name and copyright. */
    explicit CMemoryMapDataBase(const CWritableDataBaseParam& aParam);
    ~CMemoryMapDataBase() override;

    // CMapDataBase.
    std::unique_ptr<CMapDataContext> NewContext() override;
    /** A database sharing these contents, for another thread; the flag is not looked at. */
    std::unique_ptr<CMapDataBase> ThreadSafeCopy(bool aThreadSafe) override;
    bool IsEmpty() const override;
    MWritableMapDataBase* GetWritableDataBaseInterface() override { return this; }
    /** A copy of the object; KErrorNotFound when there is none with the id. */
    std::unique_ptr<MapObject> LoadObjectById(uint64_t aId) override;
    void UpdateLayers() override;
    void UpdateExtent() override;
    /** Shared with the copies, as the contents are. */
    uint32_t RoadChangeCount() const override;

    // MWritableMapDataBase.
    /**
    Arrays fail with KErrorUnimplemented and an empty geometry with KErrorInvalidParameter, changing nothing. An id already in use is
    replaced when aReplace is set, and otherwise left as it is, without an error.
    */
    void InsertMapObject(MapObjectType aType, const MString& aLayer, const MPath& aGeometry, const MString& aAttributes,
                         FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace) override;
    /** A condition that does not compile fails before anything is deleted. */
    void DeleteMapObjectRange(uint64_t aFirst, uint64_t aLast, uint64_t& aDeletedCount, const MString& aCondition) override;
    /** The serialised in-memory form (4) or KML (5); KErrorUnimplemented for any other type. */
    void Read(InputStream& aStream, FileType aType) override;

    /**
    Inserts under a new id, first deleting every stored object of the same layer, FeatureInfo and
    label whose box lies within 64 units (2 m) of the new one's on each side.
    */
    void InsertMapObjectIfNotDuplicate(MapObjectType aType, const MString& aLayer, const MPath& aGeometry, const MString& aAttributes,
                                       FeatureInfo aFeatureInfo);
    uint32_t MapObjectCount() const;
    /** Deletes every object, keeping the layer list and the next id; returns how many there were. */
    uint64_t Clear();
    /** Deletes the objects whose layer name is exactly aLayer; returns how many. */
    uint32_t DeleteAllObjectsInLayer(const MString& aLayer);
    /** An id that no object has, moving the start of the next search past it. */
    uint64_t UnusedId();
    /** Makes the extent the box of the objects' index boxes again. */
    void RecalculateExtent();
    /**
    Copies of the objects of exactly the layer aParam names that pass its condition (the matched
    style index in the low half of their user data) and meet its clip (the extent when the clip is
    empty), clipped unless the clip operation is 0; in ascending id order. Objects that do not
    match the text search aText (null: none) are passed over before they are copied.
    */
    std::vector<std::unique_ptr<MapObject>> LoadLayerObjects(const LayerDataParam& aParam, const FindTextParam* aText = nullptr);

    /**
    Reads the serialised in-memory form (mapdata/writable/hvms.cpp). Into an empty database the
    ids, data version, data-set name and copyright are taken over; into one holding objects, the
    objects get new ids and the names stay. Every stored object that an object read duplicates is
    replaced by it. Objects read before a failure stay.
    */
    void ReadHvms(InputStream& aStream);
    /** Reads KML, inserting each placemark through InsertMapObjectIfNotDuplicate. */
    void ReadKml(InputStream& aStream);

    private:
    /** Copies the shared layer list into the base's when it has changed; the caller holds the mutex. */
    void RefreshLayers();
    void RefreshExtent();
    void ReadHvmsLocked(InputStream& aStream);
    void InsertMapObjectHelper(MapObjectType aType, const MString& aLayer, const MPath& aGeometry, const MString& aAttributes,
                               FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace, bool aPlain);

    std::shared_ptr<CData> m_data;
    /** The shared generation counters at the last refresh of the base's extent and layer list. */
    uint32_t m_extentGenerationSeen = 0;
    uint32_t m_layerGenerationSeen = 0;
    };

/** The search cursor of the in-memory map: the results of one LoadLayerObjects, handed out in turn. */
class CMemoryMapDataBaseContext: public CMapDataContext
    {
    public:
    explicit CMemoryMapDataBaseContext(CMemoryMapDataBase& aDataBase): m_dataBase(aDataBase) { }

    bool OnSearch() override;
    std::unique_ptr<MapObject> Next() override;
    bool AppliesTextFilter() const override { return true; }

    private:
    CMemoryMapDataBase& m_dataBase;
    uint32_t m_position = 0;
    std::vector<std::unique_ptr<MapObject>> m_results;
    };

} // namespace HalvorineCore
