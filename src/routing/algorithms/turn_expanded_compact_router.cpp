#include "routing/algorithms/turn_expanded_compact_router.h"

#include <utility>

namespace HalvorineCore {

CTurnExpandedCompactRouter::CTurnExpandedCompactRouter(std::shared_ptr<CMap> aMap, CMapDataBase&):
    CUnbuiltRouter(std::move(aMap))
    {
    }

} // namespace HalvorineCore
