// The time-and-distance matrix over the turn-expanded graph: one search per origin, the origins
// shared out among threads that each search a copy of the router.
#include "routing/algorithms/turn_expanded_router.h"

#include "core/result.h"

namespace HalvorineCore {

std::vector<uint32_t> CTurnExpandedRouter::TimeAndDistanceMatrix(const std::vector<Point>&, const std::vector<Point>&,
                                                                 const LocationMatchParam&, std::function<void(double, double)>*)
    {
    throw Result(KErrorUnimplemented);
    }

void CTurnExpandedRouter::TimeAndDistanceMatrixHelper(std::vector<uint32_t>&, const std::vector<uint32_t>&, const std::vector<uint32_t>&,
                                                      uint32_t, uint32_t, std::atomic<unsigned long>&)
    {
    throw Result(KErrorUnimplemented);
    }

void ProgressReportTask::operator()()
    {
    }

} // namespace HalvorineCore
