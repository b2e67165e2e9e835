// The factories that open map databases, one for each kind.
#pragma once

#include <memory>
#include <string>

#include "core/string.h"
#include "mapdata/database/map_database.h"

namespace HalvorineCore {

class CWritableDataBaseParam;   // mapdata/database/writable_database_param.h
class FileBufferCache;
class InputStream;
enum class FilePolicy;

/** The kinds of writable map: the values of CMapDataAccessor::WritableMapType. */
enum class WritableMapType
    {
    KMemory = 0,
    KSqlite = 1
    };

/**
Opens one kind of map database. The engine asks its accessors in turn. A kind that overrides one
form of NewDataBase brings the others back into view with a using-declaration.
*/
class CMapDataAccessor
    {
    public:
    CMapDataAccessor() = default;
    CMapDataAccessor(const CMapDataAccessor&) = delete;
    CMapDataAccessor& operator=(const CMapDataAccessor&) = delete;
    virtual ~CMapDataAccessor();

    /** Opens the file designation through NewInputStream, makes the database on the stream and names it after aName. */
    virtual std::unique_ptr<CMapDataBase> NewDataBase(FilePolicy aPolicy, std::shared_ptr<FileBufferCache> aCache, const String& aName,
                                                      const std::string* aKey);
    /** 7: this kind has no online databases. */
    virtual std::unique_ptr<CMapDataBase> NewOnlineDataBase(const String& aUrl, const std::string& aParameters);
    /** 7: this kind makes no writable databases. */
    virtual std::unique_ptr<CMapDataBase> NewWritableDataBase(const CWritableDataBaseParam& aParam);
    /** The type of writable map this kind makes; -1 for none. */
    virtual int WritableMapType() const { return -1; }
    /** Makes a database of this kind on the stream, which it takes. */
    virtual std::unique_ptr<CMapDataBase> NewDataBase(std::unique_ptr<InputStream> aStream) = 0;

    /** Opens a file with the cached policy, no cache of its own and no key. */
    std::unique_ptr<CMapDataBase> NewDataBase(const String& aName);
    };

} // namespace HalvorineCore
