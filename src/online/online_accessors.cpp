/*
 * Builds the databases behind the online accessors. The common online base refuses both file and
 * stream overloads with KErrorUnimplemented, so only addresses reach the subclasses. For an
 * address, the map-server kind builds an OnlineType1DataBase, and the vector-tile kind builds an
 * Mvt::DataBase from the address's UTF-8 form and the access key.
 */
#include "online/online_accessors.h"

#include "core/result.h"
#include "core/stream.h"
#include "online/online_map_database.h"
#include "online/vector_tile_database.h"

namespace HalvorineCore {

std::unique_ptr<CMapDataBase> COnlineMapDataAccessor::NewDataBase(FilePolicy, std::shared_ptr<FileBufferCache>, const String&,
                                                                  const std::string*)
    {
    throw Result(KErrorUnimplemented);
    }

std::unique_ptr<CMapDataBase> COnlineMapDataAccessor::NewDataBase(std::unique_ptr<InputStream>)
    {
    throw Result(KErrorUnimplemented);
    }

std::unique_ptr<CMapDataBase> OnlineType1MapDataAccessor::NewOnlineDataBase(const String& aUrl, const std::string&)
    {
    return std::make_unique<OnlineType1DataBase>(aUrl);
    }

std::unique_ptr<CMapDataBase> Mvt::Accessor::NewOnlineDataBase(const String& aUrl, const std::string& aKey)
    {
    return std::make_unique<Mvt::DataBase>(aUrl.CreateUtf8String(), aKey);
    }

} // namespace HalvorineCore
