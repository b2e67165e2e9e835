// The kinds of router, as route requests ask for them and databases report their own.
#pragma once

#include <cstdint>

namespace HalvorineCore {

/** Which router computes routes; a request's preference, or the kind a database routes with itself. */
enum class RouterType: int32_t
    {
    KDefault = 0,                       // let the data choose; for a database, none
    KAStar = 1,
    KTurnExpanded = 2,
    KContractionHierarchy = 3,
    KContractionHierarchyHubLabels = 4,
    KWebService = 5                     // an online directions service
    };

} // namespace HalvorineCore
