// Route tables 10 and 12: the stored form of the A* road network. Not written yet: every entry
// point refuses with KErrorUnimplemented until the reader and writers land.
#include "routing/algorithms/astar_network.h"

#include "core/result.h"

namespace HalvorineCore::AStar {

void CRouteInfo::ReadSerialized(CMapDataBase&)
    {
    throw Result(KErrorUnimplemented);
    }

void CRouteInfo::WriteSerialized(OpenFileOutputStream&, int64_t&)
    {
    throw Result(KErrorUnimplemented);
    }

void CRouteInfo::WriteExtraInfoSerialized(OutputStream&, const std::vector<uint32_t>&)
    {
    throw Result(KErrorUnimplemented);
    }

} // namespace HalvorineCore::AStar
