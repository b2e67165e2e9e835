/*
 * Gives the default behaviour of a database factory. A file name is opened as a stream, and the
 * kind's stream overload makes the database on it. The online and writable forms throw
 * KErrorUnimplemented.
 */
#include "mapdata/database/map_data_accessor.h"

#include <utility>

#include "core/block_cache.h"
#include "core/result.h"
#include "core/stream.h"

namespace HalvorineCore {

CMapDataAccessor::~CMapDataAccessor() = default;

std::unique_ptr<CMapDataBase> CMapDataAccessor::NewDataBase(FilePolicy aPolicy, std::shared_ptr<FileBufferCache> aCache,
                                                            const String& aName, const std::string* aKey)
    {
    // The database is named after aName in UTF-8, after the constructor has named it after the
    // stream.
    std::unique_ptr<CMapDataBase> dataBase = NewDataBase(NewInputStream(aPolicy, std::move(aCache), aName, aKey));
    dataBase->SetName(aName.CreateUtf8String());
    return dataBase;
    }

std::unique_ptr<CMapDataBase> CMapDataAccessor::NewOnlineDataBase(const String&, const std::string&)
    {
    throw Result(KErrorUnimplemented);
    }

std::unique_ptr<CMapDataBase> CMapDataAccessor::NewWritableDataBase(const CWritableDataBaseParam&)
    {
    throw Result(KErrorUnimplemented);
    }

std::unique_ptr<CMapDataBase> CMapDataAccessor::NewDataBase(const String& aName)
    {
    // Uses the cached file policy, with no shared buffer cache and no key.
    return NewDataBase(FilePolicy::KCached, nullptr, aName, nullptr);
    }

} // namespace HalvorineCore
