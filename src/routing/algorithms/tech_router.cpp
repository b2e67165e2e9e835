#include "routing/algorithms/tech_router.h"

#include <utility>

namespace HalvorineCore {

CTECHRouter::CTECHRouter(std::shared_ptr<CMap> aMap, std::vector<CMapDataBase*>&, int):
    CUnbuiltRouter(std::move(aMap))
    {
    }

} // namespace HalvorineCore
