// The turn-expanded router: its road network is a graph of one-way road stretches joined by the
// turns allowed between them, read from route table 13 or built from the roads. Not built yet:
// making one fails with KErrorUnimplemented.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "routing/algorithms/detail/unbuilt_router.h"

namespace HalvorineCore {

class CTurnExpandedRouter: public Router::Detail::CUnbuiltRouter
    {
    public:
    /**
    The roads of aDataBases, collected for aProfile when one is given; route table 13 is read when
    aUseStoredTable and the data has it. aProgress reports the building of a large graph.
    */
    CTurnExpandedRouter(std::shared_ptr<CMap> aMap, const std::vector<CMapDataBase*>& aDataBases, const Router::TProfileInternal* aProfile,
                        bool aUseStoredTable, std::function<void(int, int, const char*, char*)> aProgress);

    HalvorineCore::RouterType RouterType() const override { return HalvorineCore::RouterType::KTurnExpanded; }
    };

} // namespace HalvorineCore
