#include "routing/algorithms/turn_expanded_router.h"

#include <utility>

namespace HalvorineCore {

CTurnExpandedRouter::CTurnExpandedRouter(std::shared_ptr<CMap> aMap, const std::vector<CMapDataBase*>&, const Router::TProfileInternal*,
                                         bool, std::function<void(int, int, const char*, char*)>):
    CUnbuiltRouter(std::move(aMap))
    {
    }

} // namespace HalvorineCore
