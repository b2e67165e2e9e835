// The map-data accessors of online sources: remote map files served by the map-server protocol,
// and vector tiles.
#pragma once

#include <memory>
#include <string>

#include "mapdata/database/map_data_accessor.h"

namespace HalvorineCore {

/**
Opens online sources only: files and streams are passed on to the next accessor (KErrorUnimplemented), and an
online address that no source of this kind serves is refused as an unknown format (KErrorUnknownDataFormat).
*/
class COnlineMapDataAccessor: public CMapDataAccessor
    {
    public:
    using CMapDataAccessor::NewDataBase;
    /** 7: files are for the other accessors. */
    std::unique_ptr<CMapDataBase> NewDataBase(FilePolicy aPolicy, std::shared_ptr<FileBufferCache> aCache, const String& aName,
                                              const std::string* aKey) override;
    /** 7. */
    std::unique_ptr<CMapDataBase> NewDataBase(std::unique_ptr<InputStream> aStream) override;
    };

/**
Remote map files read through the map-server protocol: addresses ending in ".hvm1". Other
addresses are refused with KErrorUnknownDataFormat, so that the next accessor may take them.
*/
class OnlineType1MapDataAccessor: public COnlineMapDataAccessor
    {
    public:
    /** An OnlineType1DataBase (online/online_map_database.h) for the URL; the parameters are not used. */
    std::unique_ptr<CMapDataBase> NewOnlineDataBase(const String& aUrl, const std::string& aParameters) override;
    };

namespace Mvt {

/**
Online vector tiles, from any address the remote map files do not claim: a vector-tile database
(online/vector_tile_database.h) on the address and the caller's access key. Its failures end the
load: a source that refuses the address or the key refuses it for every kind.
*/
class Accessor: public COnlineMapDataAccessor
    {
    public:
    std::unique_ptr<CMapDataBase> NewOnlineDataBase(const String& aUrl, const std::string& aKey) override;
    };

} // namespace Mvt

} // namespace HalvorineCore
