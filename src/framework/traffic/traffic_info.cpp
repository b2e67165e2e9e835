/*
 * Writes what a traffic event does as one TrafficInfo element: whether the road is blocked or its
 * speed limit as attributes, then the affected vehicles as child elements.
 */
#include "framework/traffic/traffic_info.h"

#include <fmt/format.h>

#include "core/stream.h"
#include "routing/route_profile.h"
#include "routing/route_profile_xml.h"

namespace HalvorineCore {

void TrafficInfo::WriteAsXml(OutputStream& aStream) const
    {
    aStream.WriteUtf8("<TrafficInfo");
    // A speed of 255 or more writes neither attribute; for example, 300 gives a bare TrafficInfo
    // start tag.
    if (speed <= 0)
        aStream.WriteUtf8(" blocked='yes'");
    else if (speed < 255)
        aStream.WriteUtf8(fmt::format(" speed='{}'", speed));
    aStream.WriteUtf8(">\n");
    // The flags go into a VehicleType so that the router's writer can emit the vehicle elements.
    VehicleType vehicle;
    vehicle.accessFlags = vehicleTypes;
    Router::WriteVehicleTypeAsXml(aStream, vehicle, "vehicle");
    aStream.WriteUtf8("</TrafficInfo>\n");
    }

} // namespace HalvorineCore
