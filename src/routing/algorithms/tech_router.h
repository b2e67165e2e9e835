// The router over the turn-expanded contraction hierarchies of route table 15, or of table 17
// split over several databases, with hub labels for matrices. Not built yet: making one fails
// with KErrorUnimplemented.
#pragma once

#include <memory>
#include <vector>

#include "routing/algorithms/detail/unbuilt_router.h"

namespace HalvorineCore {

class CTECHRouter: public Router::Detail::CUnbuiltRouter
    {
    public:
    /** aTable is 15 or 17. */
    CTECHRouter(std::shared_ptr<CMap> aMap, std::vector<CMapDataBase*>& aDataBases, int aTable);

    HalvorineCore::RouterType RouterType() const override { return HalvorineCore::RouterType::KContractionHierarchyHubLabels; }
    };

} // namespace HalvorineCore
