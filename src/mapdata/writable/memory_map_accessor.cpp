/*
 * Builds in-memory maps only as new, empty writable databases; opening by name or from a stream is
 * refused, with no argument looked at.
 */
#include "mapdata/writable/memory_map_accessor.h"

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/writable/memory_map_database.h"

namespace HalvorineCore {

std::unique_ptr<CMapDataBase> CMemoryMapDataAccessor::NewDataBase(FilePolicy, std::shared_ptr<FileBufferCache>, const String&,
                                                                  const std::string*)
    {
    throw Result(KErrorUnimplemented);
    }

std::unique_ptr<CMapDataBase> CMemoryMapDataAccessor::NewDataBase(std::unique_ptr<InputStream>)
    {
    // The stream passed in is destroyed unread when this throws, since the unique_ptr parameter
    // owns it.
    throw Result(KErrorUnimplemented);
    }

std::unique_ptr<CMapDataBase> CMemoryMapDataAccessor::NewWritableDataBase(const CWritableDataBaseParam& aParam)
    {
    return std::make_unique<CMemoryMapDataBase>(aParam);
    }

} // namespace HalvorineCore
