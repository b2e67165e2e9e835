// The compact turn-expanded router, over the turn-expanded graph of route table 18 of one
// database. Not built yet: making one fails with KErrorUnimplemented.
#pragma once

#include <memory>

#include "routing/algorithms/detail/unbuilt_router.h"

namespace HalvorineCore {

class CTurnExpandedCompactRouter: public Router::Detail::CUnbuiltRouter
    {
    public:
    CTurnExpandedCompactRouter(std::shared_ptr<CMap> aMap, CMapDataBase& aDataBase);

    HalvorineCore::RouterType RouterType() const override { return HalvorineCore::RouterType::KTurnExpanded; }
    };

} // namespace HalvorineCore
