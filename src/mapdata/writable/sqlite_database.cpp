#include "mapdata/writable/sqlite_database.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/file.h"
#include "core/result.h"
#include "core/stream.h"
#include "mapdata/database/writable_database_param.h"
#include "geometry/projection.h"
#include "mapdata/map_data_condition.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/sqlite_statement.h"

namespace HalvorineCore {

namespace {

// The tables of a new file, made in this order; files written by others carry the same text,
// REFERENCES clauses naming the column before the table included.
constexpr const char* KSqliteSchema[] =
    {
    "CREATE TABLE halvorine_global   (   global_attrib_name TEXT PRIMARY KEY NOT NULL,   global_attrib_value TEXT   )",
    "CREATE TABLE halvorine_layer   (   layer_id INTEGER PRIMARY KEY NOT NULL,   layer_name TEXT NOT NULL   )",
    "CREATE TABLE halvorine_object   (   id INTEGER PRIMARY KEY NOT NULL,   layer_id INTEGER NOT NULL REFERENCES layer_id(halvorine_layer),"
    "   object_type INTEGER NOT NULL,   int_attrib INTEGER NOT NULL,   geometry BLOB NOT NULL   )",
    "CREATE VIRTUAL TABLE halvorine_bounds USING rtree_i32   (id,min_x,max_x,min_y,max_y)",
    "CREATE TABLE halvorine_attrib   (   id INTEGER NOT NULL REFERENCES id(halvorine_object),   attrib_name TEXT NOT NULL,"
    "   attrib_value TEXT NOT NULL,   PRIMARY KEY(id,attrib_name)   )"
    };

// The start of every SQLite database file.
constexpr char KSqliteMagic[] = "SQLite format 3";
constexpr unsigned KSqliteHeaderLength = 16;
constexpr unsigned KHeaderBufferSize = 65536;
// How long a connection waits for a lock that another connection to the file holds.
constexpr int KBusyTimeoutMilliseconds = 5000;
// The attribute name under which the label is stored.
constexpr char KLabelName[] = "$";

constexpr char KPointFormatGlobal[] = "point_format";
constexpr char KXAxisRightGlobal[] = "x_axis_right";
constexpr char KYAxisUpGlobal[] = "y_axis_up";
constexpr char KProj4Global[] = "proj4_param";
constexpr char KDataSetNameGlobal[] = "data_set_name";
constexpr char KCopyrightGlobal[] = "copyright";

constexpr char KSearchSql[] =
    "SELECT halvorine_object.id, layer_id, object_type, int_attrib, geometry FROM halvorine_object JOIN halvorine_bounds "
    "ON halvorine_object.id = halvorine_bounds.id WHERE min_x <= ? AND max_x >= ? AND min_y <= ? AND max_y >= ? AND layer_id = ?";

/** Row ids are signed 64-bit integers: a larger id stands for the largest. */
int64_t ClampedId(uint64_t aId)
    {
    return aId > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(aId);
    }

/** A text column as its UTF-8 bytes, NULs included; empty for NULL. */
std::string_view TextColumn(sqlite3_stmt* aStatement, int aColumn)
    {
    const unsigned char* text = sqlite3_column_text(aStatement, aColumn);
    const int length = sqlite3_column_bytes(aStatement, aColumn);
    return text ? std::string_view(reinterpret_cast<const char*>(text), size_t(length)) : std::string_view();
    }

String StringFromUtf8(std::string_view aText)
    {
    return aText.empty() ? String() : String(aText.data(), unsigned(aText.size()));
    }

/** Whole metres to 32nds, held within the 32-bit range. */
int32_t MetresTo32nds(int32_t aValue)
    {
    return int32_t(std::clamp(int64_t(aValue) * 32, int64_t(INT32_MIN), int64_t(INT32_MAX)));
    }

/** A search rectangle in 32nds as the whole metres that cover it. */
Rect RectInMetres(const Rect& aRect)
    {
    // Arithmetic shifts round towards minus infinity: the minimum rounds down, the maximum up.
    return Rect(aRect.min.x >> 5, aRect.min.y >> 5, int32_t((int64_t(aRect.max.x) + 31) >> 5), int32_t((int64_t(aRect.max.y) + 31) >> 5));
    }

/** 11 unless the file starts as an SQLite database does. */
void CheckSqliteHeader(const char* aFileName)
    {
    SimpleFileInputStream stream(aFileName, KHeaderBufferSize);
    uint8_t header[KSqliteHeaderLength];
    unsigned read = 0;
    stream.ReadBytes(header, KSqliteHeaderLength, read);
    if (read < KSqliteHeaderLength || std::memcmp(header, KSqliteMagic, sizeof KSqliteMagic - 1) != 0)
        throw Result(KErrorUnknownDataFormat);
    }

} // namespace

/** The statements of the write path and of object reading, each prepared on first use and kept. */
class CSqliteDataBase::CStatements
    {
    public:
    enum TKind
        {
        KInsertLayer,
        KInsertNewObject,
        KInsertObject,
        KReplaceObject,
        KInsertAttribute,
        KInsertBounds,
        KDeleteAttributesOfId,
        KDeleteBoundsOfId,
        KSelectAttributes,
        KSelectObject,
        KCount
        };

    TSqliteStatement& Get(sqlite3* aConnection, TKind aKind)
        {
        static constexpr const char* KSql[KCount] =
            {
            "INSERT INTO halvorine_layer VALUES (?, ?)",
            "INSERT INTO halvorine_object (layer_id, object_type, int_attrib, geometry) VALUES ( ?, ?, ?, ? )",
            "INSERT INTO halvorine_object (id, layer_id, object_type, int_attrib, geometry) VALUES ( ?, ?, ?, ?, ? )",
            "REPLACE INTO halvorine_object (id, layer_id, object_type, int_attrib, geometry) VALUES ( ?, ?, ?, ?, ? )",
            "INSERT INTO halvorine_attrib (id, attrib_name, attrib_value) VALUES ( ?, ?, ? )",
            "INSERT INTO halvorine_bounds (id, min_x, max_x, min_y, max_y) VALUES ( ?, ?, ?, ?, ? )",
            "DELETE FROM halvorine_attrib WHERE id = ?",
            "DELETE FROM halvorine_bounds WHERE id = ?",
            "SELECT attrib_name, attrib_value FROM halvorine_attrib WHERE id = ?",
            "SELECT id, layer_id, object_type, int_attrib, geometry FROM halvorine_object WHERE id = ?"
            };
        TSqliteStatement& statement = m_statements[aKind];
        if (!statement)
            statement = TSqliteStatement(aConnection, KSql[aKind]);
        return statement;
        }

    private:
    TSqliteStatement m_statements[KCount];
    };

// Construction.

CSqliteDataBase::CSqliteDataBase()
    {
    m_fileKind = int32_t(FileType::KSqliteFile);
    }

CSqliteDataBase::CSqliteDataBase(const char* aFileName, const CWritableDataBaseParam* aParam):
    m_library(std::make_unique<TSqliteLibraryUse>()),
    m_statements(std::make_unique<CStatements>())
    {
    try
        {
        if (aParam)
            ConstructNew(*aParam, aFileName);
        else
            ConstructExisting(aFileName);
        }
    catch (...)
        {
        m_statements.reset();
        sqlite3_close(m_connection);
        throw;
        }
    m_fileKind = int32_t(FileType::KSqliteFile);
    }

CSqliteDataBase::~CSqliteDataBase()
    {
    // Every statement goes before the connection, or it could not close.
    m_statements.reset();
    sqlite3_close(m_connection);
    }

void CSqliteDataBase::Open(const std::string& aFileName, bool aCreate)
    {
    // SQLite may read a name beginning "file:" as a URI with options of its own; the same name
    // as a path in the current folder cannot be.
    const std::string name = aFileName.compare(0, 5, "file:") == 0 ? "./" + aFileName : aFileName;
    const int flags = SQLITE_OPEN_READWRITE | (aCreate ? SQLITE_OPEN_CREATE : 0);
    const int code = sqlite3_open_v2(name.c_str(), &m_connection, flags, nullptr);
    if (code != SQLITE_OK)
        {
        if (!aCreate)
            throw Result(KErrorGeneral);
        ThrowSqliteResult(code);
        }
    // A file from elsewhere may hold views and triggers: they must not call functions with side
    // effects.
    sqlite3_db_config(m_connection, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, static_cast<int*>(nullptr));
    sqlite3_busy_timeout(m_connection, KBusyTimeoutMilliseconds);
    if (aCreate)
        sqlite3_extended_result_codes(m_connection, 1);
    }

void CSqliteDataBase::ConstructNew(const CWritableDataBaseParam& aParam, const char* aFileName)
    {
    const std::string name = aParam.fileName.Length() || !aFileName ? aParam.fileName.CreateUtf8String() : std::string(aFileName);
    m_name = name;
    std::remove(name.c_str());
    m_projection = aParam.projection;
    m_dataSetName = aParam.dataSetName;
    m_copyright = aParam.copyright;
    Open(name, true);

    // One transaction for the whole set-up: a file is made with all its tables and globals or
    // with none.
    ExecuteSql(m_connection, "BEGIN");
    for (const char* statement: KSqliteSchema)
        ExecuteSql(m_connection, statement);
    SetGlobal(KPointFormatGlobal, KPointFormat32nds);
    SetGlobal(KXAxisRightGlobal, 1);
    SetGlobal(KYAxisUpGlobal, 1);
    SetGlobal(KProj4Global, m_projection ? m_projection->DestText() : String());
    SetGlobal(KDataSetNameGlobal, m_dataSetName);
    SetGlobal(KCopyrightGlobal, m_copyright);
    ExecuteSql(m_connection, "COMMIT");
    }

void CSqliteDataBase::ConstructExisting(const char* aFileName)
    {
    if (!aFileName)
        throw Result(KErrorInvalidParameter);
    CheckSqliteHeader(aFileName);
    m_name = aFileName;
    Open(m_name, false);

    int pointFormat = 0;
    GetGlobal(KPointFormatGlobal, pointFormat);
    if (pointFormat == KPointFormatMetres)
        m_wholeMetres = true;
    else if (pointFormat != KPointFormat32nds)
        throw Result(KErrorUnimplemented);
    int xAxisRight = 0;
    int yAxisUp = 0;
    GetGlobal(KXAxisRightGlobal, xAxisRight);
    GetGlobal(KYAxisUpGlobal, yAxisUp);
    if (xAxisRight == 0 || yAxisUp == 0)
        throw Result(KErrorUnimplemented);

    GetGlobal(KDataSetNameGlobal, m_dataSetName);
    GetGlobal(KCopyrightGlobal, m_copyright);
    String proj4;
    GetGlobal(KProj4Global, proj4);
    // The projection's own PROJ context never reaches the network, whatever the text asks for.
    if (proj4.Length())
        m_projection = std::make_shared<HalvorineCore::Projection>(proj4);

    ReadExtent();
    ReadLayers();
    }

void CSqliteDataBase::ReadLayers()
    {
    // Objects name their layer by its place in the list, so the ids must run 0, 1, 2 ...
    TSqliteStatement statement(CheckedConnection(), "SELECT layer_id, layer_name FROM halvorine_layer ORDER BY layer_id");
    std::vector<RefCountedString> layers;
    while (statement.Step())
        {
        if (sqlite3_column_int64(statement.Get(), 0) != int64_t(layers.size()))
            throw Result(KErrorCorrupt);
        layers.emplace_back(StringFromUtf8(TextColumn(statement.Get(), 1)));
        }
    m_layers = std::move(layers);
    }

void CSqliteDataBase::ReadExtent()
    {
    Rect extent;
    GetExtent(extent);
    if (m_wholeMetres)
        extent = Rect(MetresTo32nds(extent.min.x), MetresTo32nds(extent.min.y), MetresTo32nds(extent.max.x), MetresTo32nds(extent.max.y));
    m_extent = extent;
    }

void CSqliteDataBase::Refresh()
    {
    const uint32_t writes = m_shared->writes.load();
    if (writes == m_writesSeen || !m_connection)
        return;
    try
        {
        ReadLayers();
        ReadExtent();
        m_writesSeen = writes;
        }
    catch (const Result&)
        {
        // Tried again at the next look; until then the layers and the extent read before serve.
        }
    }

uint32_t CSqliteDataBase::RoadChangeCount() const
    {
    return m_shared->roadWrites.load();
    }

bool CSqliteDataBase::RoutingReadsAnyOf(int64_t aFirst, int64_t aLast)
    {
    TSqliteStatement statement(CheckedConnection(), "SELECT layer_id, int_attrib FROM halvorine_object WHERE id >= ? AND id <= ?");
    statement.BindInt64(1, aFirst);
    statement.BindInt64(2, aLast);
    while (statement.Step())
        {
        const int64_t layer = sqlite3_column_int64(statement.Get(), 0);
        // A row naming no layer of the list is counted: what it holds cannot be told.
        if (layer < 0 || uint64_t(layer) >= m_layers.size() ||
            RoutingReads(FeatureInfo::FromWord(uint32_t(sqlite3_column_int64(statement.Get(), 1))), *m_layers[size_t(layer)]))
            return true;
        }
    return false;
    }

sqlite3* CSqliteDataBase::CheckedConnection() const
    {
    if (!m_connection)
        throw Result(KErrorInvalidParameter);
    return m_connection;
    }

void CSqliteDataBase::CheckWritable() const
    {
    CheckedConnection();
    // Objects come in 32nds of a metre: written into a file of whole metres they would be 32
    // times too large.
    if (m_wholeMetres)
        throw Result(KErrorUnimplemented);
    }

// Globals.

void CSqliteDataBase::SetGlobal(const char* aName, int aValue)
    {
    TSqliteStatement statement(CheckedConnection(), "INSERT INTO halvorine_global VALUES ( ? , ? )");
    statement.BindText(1, aName);
    statement.BindInt64(2, aValue);
    statement.Run();
    }

void CSqliteDataBase::SetGlobal(const char* aName, const MString& aValue)
    {
    const std::string value = aValue.CreateUtf8String();
    sqlite3* connection = CheckedConnection();
    try
        {
        TSqliteStatement statement(connection, "INSERT INTO halvorine_global VALUES ( ? , ? )");
        statement.BindText(1, aName);
        statement.BindText(2, value);
        statement.Run();
        }
    catch (const Result&)
        {
        // Texts have always failed with SQLite's plain error, whatever the cause.
        ThrowSqliteResult(SQLITE_ERROR);
        }
    }

void CSqliteDataBase::GetGlobal(const char* aName, int& aValue)
    {
    aValue = 0;
    TSqliteStatement statement(CheckedConnection(), "SELECT global_attrib_value FROM halvorine_global WHERE global_attrib_name = ?");
    statement.BindText(1, aName);
    if (!statement.Step())
        throw Result(KErrorCorrupt);
    aValue = sqlite3_column_int(statement.Get(), 0);
    }

void CSqliteDataBase::GetGlobal(const char* aName, MString& aValue)
    {
    TSqliteStatement statement(CheckedConnection(), "SELECT global_attrib_value FROM halvorine_global WHERE global_attrib_name = ?");
    statement.BindText(1, aName);
    if (!statement.Step())
        throw Result(KErrorCorrupt);
    const std::string_view text = TextColumn(statement.Get(), 0);
    aValue.Set(text.data() ? text.data() : "", unsigned(text.size()));
    }

void CSqliteDataBase::GetExtent(Rect& aExtent)
    {
    aExtent = Rect();
    TSqliteStatement statement(CheckedConnection(), "SELECT min(min_x), min(min_y), max(max_x), max(max_y) FROM halvorine_bounds");
    if (!statement.Step())
        throw Result(KErrorCorrupt);
    sqlite3_stmt* row = statement.Get();
    aExtent = Rect(sqlite3_column_int(row, 0), sqlite3_column_int(row, 1), sqlite3_column_int(row, 2), sqlite3_column_int(row, 3));
    }

// Reading.

std::unique_ptr<MapObject> CSqliteDataBase::CreateObject(sqlite3_stmt* aStatement)
    {
    const uint64_t id = uint64_t(sqlite3_column_int64(aStatement, 0));
    const int64_t layer = sqlite3_column_int64(aStatement, 1);
    const int64_t type = sqlite3_column_int64(aStatement, 2);
    const uint32_t info = uint32_t(sqlite3_column_int64(aStatement, 3));
    if (layer < 0 || uint64_t(layer) >= m_layers.size() || type < 0 || type >= int64_t(MapObjectType::KArray))
        throw Result(KErrorCorrupt);

    // The label first, then the other attributes in the order the table gives them; a key is
    // stored once for an object.
    String attributes;
        {
        TSqliteStatement& rows = m_statements->Get(CheckedConnection(), CStatements::KSelectAttributes);
        const TSqliteStatementReset reset(rows);
        rows.BindInt64(1, int64_t(id));
        while (rows.Step())
            {
            if (sqlite3_column_type(rows.Get(), 0) == SQLITE_NULL || sqlite3_column_type(rows.Get(), 1) == SQLITE_NULL)
                continue;
            const String name = StringFromUtf8(TextColumn(rows.Get(), 0));
            attributes.SetAttribute(name == KLabelName ? String() : name, StringFromUtf8(TextColumn(rows.Get(), 1)));
            }
        }

    const void* blob = sqlite3_column_blob(aStatement, 4);
    const int blobLength = sqlite3_column_bytes(aStatement, 4);
    if (!blob || blobLength <= 0)
        throw Result(KErrorCorrupt);
    MemoryInputStream stream(static_cast<const uint8_t*>(blob), blobLength);
    Outline path;
    try
        {
        path = Outline::Read(stream);
        }
    catch (const Result& result)
        {
        // A path that runs past the end of its blob is a damaged one.
        throw Result(result == Result(KErrorEndOfData) ? Result(KErrorCorrupt) : result);
        }

    auto object = std::make_unique<CBasicMapObject>(m_layers[size_t(layer)], MapObjectType(type), m_projection, id, -1);
    for (unsigned i = 0; i < path.Contours(); i++)
        object->AppendContour(std::move(path.ContourAt(i)));
    object->SetStringAttributes(attributes);
    object->SetFeatureInfo(FeatureInfo::FromWord(info));
    if (m_wholeMetres)
        ConvertTo32nds(*object);
    return object;
    }

std::unique_ptr<MapObject> CSqliteDataBase::LoadObjectById(uint64_t aId)
    {
    TSqliteStatement& statement = m_statements->Get(CheckedConnection(), CStatements::KSelectObject);
    const TSqliteStatementReset reset(statement);
    // Bound as the row id that stores it: ids of 2^63 and more exist only in files from elsewhere.
    statement.BindInt64(1, int64_t(aId));
    if (!statement.Step())
        throw Result(KErrorNotFound);
    return CreateObject(statement.Get());
    }

std::unique_ptr<CMapDataContext> CSqliteDataBase::NewContext()
    {
    return std::make_unique<CSqliteContext>(*this);
    }

std::unique_ptr<CMapDataBase> CSqliteDataBase::ThreadSafeCopy(bool)
    {
    // Counted before the file is read: a write in between is read again at the copy's first look.
    const uint32_t writes = m_shared->writes.load();
    auto copy = std::make_unique<CSqliteDataBase>(m_name.c_str(), nullptr);
    copy->CopyHelper(*this);
    copy->m_shared = m_shared;
    copy->m_writesSeen = writes;
    return copy;
    }

// Writing.

template<class F> void CSqliteDataBase::RunTransaction(F&& aWork)
    {
    // The work appends to the layer list and widens the extent: they must hold what a copy wrote.
    Refresh();
    const size_t layers = m_layers.size();
    const Rect extent = m_extent;
    m_roadWrite = false;
    ExecuteSql(m_connection, "BEGIN");
    try
        {
        aWork();
        ExecuteSql(m_connection, "END");
        }
    catch (...)
        {
        // SQLite ends the transaction itself after some failures (a full disk, for one).
        const int code = sqlite3_get_autocommit(m_connection) ? SQLITE_OK : sqlite3_exec(m_connection, "ROLLBACK", nullptr, nullptr, nullptr);
        // The layers the work appended are not in the file any more; nor are its boxes.
        m_layers.resize(layers);
        m_extent = extent;
        if (code != SQLITE_OK)
            ThrowSqliteResult(code);
        throw;
        }
    if (m_roadWrite)
        m_shared->roadWrites++;
    // The layers and the extent stay current here when they were before, unless a copy wrote too.
    if (m_shared->writes.fetch_add(1) == m_writesSeen)
        m_writesSeen++;
    }

unsigned CSqliteDataBase::LayerIndexForInsertion(const MString& aLayer)
    {
    const int found = LayerIndex(String(aLayer));
    if (found >= 0)
        return unsigned(found);
    const unsigned index = unsigned(m_layers.size());
    const std::string name = aLayer.CreateUtf8String();
    TSqliteStatement& statement = m_statements->Get(m_connection, CStatements::KInsertLayer);
    statement.BindInt64(1, index);
    statement.BindText(2, name);
    statement.Run();
    AppendLayer(String(aLayer));
    return index;
    }

void CSqliteDataBase::InsertMapObjectHelper(MapObjectType aType, const MString& aLayer, const MPath& aGeometry, const MString& aAttributes,
                                            FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace)
    {
    if (aType >= MapObjectType::KArray || aType < MapObjectType::KPoint)
        throw Result(KErrorUnimplemented);
    // KErrorInvalidParameter, not KErrorGeneral, which SQLite's own code 1 would be confused with.
    if (aGeometry.IsEmpty())
        throw Result(KErrorInvalidParameter);
    // A row id is signed: SQLite's answer to a larger integer key.
    if (aId > uint64_t(INT64_MAX))
        ThrowSqliteResult(SQLITE_MISMATCH);

    const unsigned layer = LayerIndexForInsertion(aLayer);
    std::vector<uint8_t>& geometry = m_geometry.Data();
    geometry.clear();
    aGeometry.Write(m_geometry);

    if (RoutingReads(aFeatureInfo, aLayer) || (aId && aReplace && RoutingReadsAnyOf(int64_t(aId), int64_t(aId))))
        m_roadWrite = true;
    if (aId && aReplace)
        {
        // The rows of the object replaced go with it; otherwise its attributes would outlive it,
        // and its box keep the id's place in the index.
        for (CStatements::TKind kind: { CStatements::KDeleteAttributesOfId, CStatements::KDeleteBoundsOfId })
            {
            TSqliteStatement& statement = m_statements->Get(m_connection, kind);
            statement.BindInt64(1, int64_t(aId));
            statement.Run();
            }
        }

        {
        const CStatements::TKind kind = aId == 0 ? CStatements::KInsertNewObject :
                                        aReplace ? CStatements::KReplaceObject : CStatements::KInsertObject;
        TSqliteStatement& statement = m_statements->Get(m_connection, kind);
        int parameter = 1;
        if (aId)
            statement.BindInt64(parameter++, int64_t(aId));
        statement.BindInt64(parameter++, layer);
        statement.BindInt64(parameter++, int64_t(aType));
        statement.BindInt64(parameter++, aFeatureInfo.Word());
        statement.BindBlob(parameter, geometry.data(), geometry.size());
        statement.Run();
        }
    aId = uint64_t(sqlite3_last_insert_rowid(m_connection));

        {
        TSqliteStatement& statement = m_statements->Get(m_connection, CStatements::KInsertAttribute);
        unsigned position = 0;
        Text key;
        Text value;
        while (aAttributes.NextAttribute(position, key, value))
            {
            if (!value.Length())
                continue;
            const std::string name = key.Length() ? key.CreateUtf8String() : std::string(KLabelName);
            const std::string text = value.CreateUtf8String();
            statement.BindInt64(1, int64_t(aId));
            statement.BindText(2, name);
            statement.BindText(3, text);
            statement.Run();
            }
        }

    Rect box = aGeometry.CBox();
    if (box.max.x <= box.min.x || box.max.y <= box.min.y)
        {
        if (box.max.x < INT32_MAX)
            box.max.x++;
        if (box.max.y < INT32_MAX)
            box.max.y++;
        }
        {
        TSqliteStatement& statement = m_statements->Get(m_connection, CStatements::KInsertBounds);
        statement.BindInt64(1, int64_t(aId));
        statement.BindInt64(2, box.min.x);
        statement.BindInt64(3, box.max.x);
        statement.BindInt64(4, box.min.y);
        statement.BindInt64(5, box.max.y);
        statement.Run();
        }
    m_extent.Combine(box);
    }

void CSqliteDataBase::InsertMapObject(MapObjectType aType, const MString& aLayer, const MPath& aGeometry, const MString& aAttributes,
                                      FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace)
    {
    CheckWritable();
    // The helper refuses what cannot be stored before it writes anything.
    uint64_t id = aId;
    RunTransaction([&] { InsertMapObjectHelper(aType, aLayer, aGeometry, aAttributes, aFeatureInfo, id, aReplace); });
    aId = id;
    }

void CSqliteDataBase::InsertMapObjects(const std::vector<std::unique_ptr<MapObject>>& aObjects, bool aReplace)
    {
    CheckWritable();
    RunTransaction([&]
        {
        for (const std::unique_ptr<MapObject>& object: aObjects)
            {
            uint64_t id = 0;
            InsertMapObjectHelper(object->Type(), *object->LayerName(), *object, object->StringAttributes(), object->FeatureInfo(), id, aReplace);
            }
        });
    }

void CSqliteDataBase::DeleteMapObjectRange(uint64_t aFirst, uint64_t aLast, uint64_t& aDeletedCount, const MString& aCondition)
    {
    aDeletedCount = 0;
    if (aCondition.Length())
        throw Result(KErrorUnimplemented);
    sqlite3* connection = CheckedConnection();
    // No id above 2^63 - 1 can be stored; bound unclamped, 2^64 - 1 would be -1 and match nothing.
    if (aFirst > uint64_t(INT64_MAX) || aFirst > aLast)
        return;
    const int64_t first = ClampedId(aFirst);
    const int64_t last = ClampedId(aLast);
    uint64_t deleted = 0;
    RunTransaction([&]
        {
        if (RoutingReadsAnyOf(first, last))
            m_roadWrite = true;
        TSqliteStatement objects(connection, "DELETE FROM halvorine_object WHERE id >= ? AND id <= ?");
        objects.BindInt64(1, first);
        objects.BindInt64(2, last);
        objects.Run();
        deleted = uint64_t(sqlite3_changes64(connection));
        if (!deleted)
            return;
        for (const char* sql: { "DELETE FROM halvorine_attrib WHERE id >= ? AND id <= ?", "DELETE FROM halvorine_bounds WHERE id >= ? AND id <= ?" })
            {
            TSqliteStatement statement(connection, sql);
            statement.BindInt64(1, first);
            statement.BindInt64(2, last);
            statement.Run();
            }
        });
    aDeletedCount = deleted;
    }

// The search cursor.

CSqliteContext::CSqliteContext(CSqliteDataBase& aDataBase):
    m_dataBase(aDataBase),
    m_connection(aDataBase.Connection())
    {
    }

CSqliteContext::~CSqliteContext() = default;

bool CSqliteContext::OnSearch()
    {
    m_statement.reset();
    if (!m_connection)
        throw Result(KErrorInvalidParameter);
    const Rect& extent = m_dataBase.Extent();
    Rect rect = m_param.clip.Bounds();
    if (rect.IsEmpty())
        rect = extent;
    else
        rect.Intersection(extent);
    if (!m_param.layer.Length() || rect.IsEmpty())
        return false;
    const int layer = m_dataBase.LayerIndex(m_param.layer);
    if (layer < 0)
        return false;
    if (m_dataBase.WholeMetres())
        rect = RectInMetres(rect);

    m_statement = std::make_unique<TSqliteStatement>(m_connection, KSearchSql);
    m_statement->BindInt64(1, rect.max.x);
    m_statement->BindInt64(2, rect.min.x);
    m_statement->BindInt64(3, rect.max.y);
    m_statement->BindInt64(4, rect.min.y);
    m_statement->BindInt64(5, layer);
    return true;
    }

std::unique_ptr<MapObject> CSqliteContext::Next()
    {
    if (!m_statement)
        return nullptr;
    const MapDataCondition* condition = m_param.condition && !m_param.condition->Tests().empty() ? m_param.condition.get() : nullptr;
    // A failing step throws: a damaged file must not look like one with fewer objects.
    while (m_statement->Step())
        {
        std::unique_ptr<MapObject> object = m_dataBase.CreateObject(m_statement->Get());
        const int style = condition ? condition->MatchedStyleIndex(*object, nullptr, nullptr) : 0;
        if (style < 0)
            continue;
        HalvorineCore::UserData userData = object->UserData();
        userData.SetLow(uint32_t(style));
        object->SetUserData(userData);
        return object;
        }
    m_statement.reset();
    return nullptr;
    }

// The accessor.

CSqliteAccessor::CSqliteAccessor():
    m_library(std::make_unique<TSqliteLibraryUse>())
    {
    }

CSqliteAccessor::~CSqliteAccessor() = default;

std::unique_ptr<CMapDataBase> CSqliteAccessor::NewDataBase(FilePolicy, std::shared_ptr<FileBufferCache>, const String& aName,
                                                           const std::string* aKey)
    {
    if (aKey)
        throw Result(KErrorUnimplemented);
    return NewDataBase(aName.CreateUtf8String().c_str());
    }

std::unique_ptr<CMapDataBase> CSqliteAccessor::NewDataBase(std::unique_ptr<InputStream>)
    {
    throw Result(KErrorUnimplemented);
    }

std::unique_ptr<CMapDataBase> CSqliteAccessor::NewDataBase(const char* aName)
    {
    return std::make_unique<CSqliteDataBase>(aName, nullptr);
    }

std::unique_ptr<CMapDataBase> CSqliteAccessor::NewWritableDataBase(const CWritableDataBaseParam& aParam)
    {
    return std::make_unique<CSqliteDataBase>(nullptr, &aParam);
    }

} // namespace HalvorineCore
