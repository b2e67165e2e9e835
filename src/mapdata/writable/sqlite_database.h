// The SQLite map: a writable map database kept in an SQLite file, indexed by an R*Tree.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/stream.h"
#include "core/string.h"
#include "mapdata/database/map_data_accessor.h"
#include "mapdata/database/map_database.h"

// SQLite's types; its header stays out of this one.
struct sqlite3;
struct sqlite3_stmt;

namespace HalvorineCore {

class CSqliteDataBase;
class CWritableDataBaseParam;
class TSqliteLibraryUse;
class TSqliteStatement;

/*
The file: five tables whose names begin with halvorine_, made by the statements of
KSqliteSchema in sqlite_database.cpp.
  halvorine_global   name and value texts: point_format (8: 32nds of a metre; 2: whole metres,
                     multiplied by 32 on reading), x_axis_right and y_axis_up (both 1),
                     proj4_param, data_set_name, copyright
  halvorine_layer    layer_id 0, 1, 2 ... in order of first use, and the layer name
  halvorine_object   id (the object id), layer_id, object_type (0 to 2), int_attrib (the
                     FeatureInfo word, unsigned) and the geometry as a binary path
  halvorine_bounds   R*Tree of 32-bit integers: id and the bounding box; a box empty in either
                     direction is widened by 1 on both maxima
  halvorine_attrib   id, attrib_name ("$" for the label) and attrib_value, for each attribute
                     whose value is not empty
Texts are UTF-8 and always bound as parameters, never written into the SQL.
*/

/** The search cursor of an SQLite map: one layer, the boxes that meet the query's rectangle. */
class CSqliteContext: public CMapDataContext
    {
    public:
    explicit CSqliteContext(CSqliteDataBase& aDataBase);
    ~CSqliteContext() override;

    bool OnSearch() override;
    std::unique_ptr<MapObject> Next() override;

    private:
    CSqliteDataBase& m_dataBase;
    sqlite3* m_connection;
    std::unique_ptr<TSqliteStatement> m_statement;
    };

/**
A writable map database in an SQLite file. Every write call runs in one transaction: a failure
rolls it back, leaving the file, the layer list and the extent as they were, and then throws
(0x30000000 + the SQLite result for SQLite's failures). Object ids are SQLite row ids, so only
ids below 2^63 can be stored. Files whose point format is whole metres are read, not written.

One thread at a time uses a database and its cursors; ThreadSafeCopy() opens a connection of its
own for another thread, and SQLite's file locks arbitrate between connections (a connection
waits up to 5 s for a lock held by another). A database and its copies count the writes committed
through any of them, so that each reads its layer list and extent again after another's write.
*/
class CSqliteDataBase: public CMapDataBase, public MWritableMapDataBase
    {
    public:
    /**
    With a parameter, creates a new file of its file name, or of aFileName when the parameter names
    none, replacing one that is there; with neither name the map is a temporary file that SQLite
    deletes when the database is closed, which no copy can open. Without a parameter, opens the
    existing file aFileName (UTF-8). A file that is not an SQLite database fails with KErrorUnknownDataFormat,
    one whose globals are missing or whose layers are damaged with KErrorCorrupt, one whose point format or
    axes are not understood with KErrorUnimplemented, and SQLite's failures with their results.
    */
    CSqliteDataBase(const char* aFileName, const CWritableDataBaseParam* aParam);
    /** A database without a connection, on which every operation that needs one fails with KErrorInvalidParameter. */
    CSqliteDataBase();
    ~CSqliteDataBase() override;

    std::unique_ptr<CMapDataContext> NewContext() override;
    /** The same file opened anew; the flag is not used. */
    std::unique_ptr<CMapDataBase> ThreadSafeCopy(bool aThreadSafe) override;
    MWritableMapDataBase* GetWritableDataBaseInterface() override { return this; }
    /** KErrorNotFound when there is no object of that id. */
    std::unique_ptr<MapObject> LoadObjectById(uint64_t aId) override;
    /** Read again after a write through a copy; a failed read keeps what there was. */
    void UpdateLayers() override { Refresh(); }
    void UpdateExtent() override { Refresh(); }
    /** Counts the writes, through this database or its copies, that routing reads. */
    uint32_t RoadChangeCount() const override;

    /**
    An id of 0 asks for a new one (the next row id), written back. With aReplace an object stored
    under a given id is replaced whole; without, its id fails on the table key. An array fails
    with 7, an empty geometry with KErrorInvalidParameter, an id of 2^63 or more with 0x30000014 (SQLite's datatype
    mismatch), all before anything is written.
    */
    void InsertMapObject(MapObjectType aType, const MString& aLayer, const MPath& aGeometry, const MString& aAttributes,
                         FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace) override;
    /** Ids beyond 2^63 - 1 count as 2^63 - 1; a condition fails with KErrorUnimplemented, since conditions are not supported. */
    void DeleteMapObjectRange(uint64_t aFirst, uint64_t aLast, uint64_t& aDeletedCount, const MString& aCondition) override;
    /** Every object under a new id, all or none: an array fails the call with KErrorUnimplemented. */
    void InsertMapObjects(const std::vector<std::unique_ptr<MapObject>>& aObjects, bool aReplace) override;

    // Globals: written once, when a file is made; names are the program's own.
    void SetGlobal(const char* aName, int aValue);
    void SetGlobal(const char* aName, const MString& aValue);
    /** KErrorCorrupt when the global is missing. */
    void GetGlobal(const char* aName, int& aValue);
    void GetGlobal(const char* aName, MString& aValue);
    /** The bounds of every stored box, in map coordinates; zeros for an empty map. */
    void GetExtent(Rect& aExtent);

    /** The object of the current row of a statement whose columns are id, layer_id, object_type, int_attrib, geometry. */
    std::unique_ptr<MapObject> CreateObject(sqlite3_stmt* aStatement);
    /** Whether the file stores whole metres. */
    bool WholeMetres() const { return m_wholeMetres; }
    sqlite3* Connection() const { return m_connection; }

    /** The SQLite point formats: 32nds of a metre, and whole metres. */
    static constexpr int KPointFormat32nds = 8;
    static constexpr int KPointFormatMetres = 2;

    private:
    class CStatements;
    /** What a database shares with its copies: the writes committed through any of them, and of those the ones that routing reads. */
    class TSharedCounts
        {
        public:
        std::atomic<uint32_t> writes = 0;
        std::atomic<uint32_t> roadWrites = 0;
        };

    void ConstructNew(const CWritableDataBaseParam& aParam, const char* aFileName);
    void ConstructExisting(const char* aFileName);
    void Open(const std::string& aFileName, bool aCreate);
    void ReadLayers();
    void ReadExtent();
    /** Reads the layers and the extent again when a copy has written since they were read. */
    void Refresh();
    /** Whether routing reads one of the objects with ids aFirst to aLast. */
    bool RoutingReadsAnyOf(int64_t aFirst, int64_t aLast);
    sqlite3* CheckedConnection() const;
    void CheckWritable() const;
    /** Runs the work in one transaction, rolled back and thrown again when it fails. */
    template<class F> void RunTransaction(F&& aWork);
    /** One object's rows, in the running transaction. */
    void InsertMapObjectHelper(MapObjectType aType, const MString& aLayer, const MPath& aGeometry, const MString& aAttributes,
                               FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace);
    unsigned LayerIndexForInsertion(const MString& aLayer);

    std::unique_ptr<TSqliteLibraryUse> m_library;
    sqlite3* m_connection = nullptr;
    std::unique_ptr<CStatements> m_statements;
    bool m_wholeMetres = false;
    std::shared_ptr<TSharedCounts> m_shared = std::make_shared<TSharedCounts>();
    /** The shared count of writes when the layers and the extent were last read or brought up to date. */
    uint32_t m_writesSeen = 0;
    /** Set by the running transaction's work when it writes an object that routing reads. */
    bool m_roadWrite = false;
    // Reused by every insertion for the geometry's binary path.
    MemoryOutputStream m_geometry;
    };

/** Opens and makes SQLite maps. */
class CSqliteAccessor: public CMapDataAccessor
    {
    public:
    /** Fails with the SQLite result when the library cannot be initialised. */
    CSqliteAccessor();
    ~CSqliteAccessor() override;

    using CMapDataAccessor::NewDataBase;
    /** Opens the existing file; the policy and the cache are not used, and a key fails with KErrorUnimplemented. */
    std::unique_ptr<CMapDataBase> NewDataBase(FilePolicy aPolicy, std::shared_ptr<FileBufferCache> aCache, const String& aName,
                                              const std::string* aKey) override;
    /** 7: an SQLite map must be a named file. */
    std::unique_ptr<CMapDataBase> NewDataBase(std::unique_ptr<InputStream> aStream) override;
    std::unique_ptr<CMapDataBase> NewDataBase(const char* aName);
    std::unique_ptr<CMapDataBase> NewWritableDataBase(const CWritableDataBaseParam& aParam) override;
    int WritableMapType() const override { return int(HalvorineCore::WritableMapType::KSqlite); }

    private:
    std::unique_ptr<TSqliteLibraryUse> m_library;
    };

} // namespace HalvorineCore
