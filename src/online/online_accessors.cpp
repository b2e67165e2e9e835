#include "online/online_accessors.h"

#include "core/result.h"
#include "core/stream.h"

namespace HalvorineCore {

namespace {

constexpr uint32_t KUnimplemented = 7;
constexpr uint32_t KUnknownDataFormat = 11;

} // namespace

std::unique_ptr<CMapDataBase> COnlineMapDataAccessor::NewDataBase(FilePolicy, std::shared_ptr<FileBufferCache>, const String&,
                                                                  const std::string*)
    {
    throw Result(KUnimplemented);
    }

std::unique_ptr<CMapDataBase> COnlineMapDataAccessor::NewDataBase(std::unique_ptr<InputStream>)
    {
    throw Result(KUnimplemented);
    }

std::unique_ptr<CMapDataBase> OnlineType1MapDataAccessor::NewOnlineDataBase(const String&, const std::string&)
    {
    throw Result(KUnknownDataFormat);
    }

std::unique_ptr<CMapDataBase> Mvt::Accessor::NewOnlineDataBase(const String&, const std::string&)
    {
    throw Result(KUnknownDataFormat);
    }

} // namespace HalvorineCore
