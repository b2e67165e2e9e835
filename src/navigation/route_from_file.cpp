#include "navigation/route_from_file.h"

#include "core/result.h"
#include "routing/route.h"

namespace HalvorineCore::Navigation {

std::unique_ptr<Route> CreateRouteFromXml(RouteServer&, CMap&, const std::string&, const RouteProfile&, const String&)
    {
    throw Result(KErrorUnimplemented);
    }

std::unique_ptr<Route> CreateRouteFromGpx(RouteServer&, CMap&, const std::string&, const RouteProfile&, InputStream&)
    {
    throw Result(KErrorUnimplemented);
    }

} // namespace HalvorineCore::Navigation
