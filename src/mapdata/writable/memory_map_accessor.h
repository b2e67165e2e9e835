// The accessor that makes in-memory maps.
#pragma once

#include <memory>
#include <string>

#include "mapdata/database/map_data_accessor.h"

namespace HalvorineCore {

/**
Makes new, empty in-memory maps (writable type 0). In-memory maps are filled by their owner, not
opened from files: every form of NewDataBase fails with KErrorUnimplemented, so the engine passes the name on.
*/
class CMemoryMapDataAccessor: public CMapDataAccessor
    {
    public:
    std::unique_ptr<CMapDataBase> NewDataBase(FilePolicy aPolicy, std::shared_ptr<FileBufferCache> aCache, const String& aName,
                                              const std::string* aKey) override;
    std::unique_ptr<CMapDataBase> NewDataBase(std::unique_ptr<InputStream> aStream) override;
    /** A CMemoryMapDataBase with the parameters' projection, data-set name and copyright. */
    std::unique_ptr<CMapDataBase> NewWritableDataBase(const CWritableDataBaseParam& aParam) override;
    int WritableMapType() const override { return int(HalvorineCore::WritableMapType::KMemory); }

    using CMapDataAccessor::NewDataBase;
    };

} // namespace HalvorineCore
