// What a traffic event does to the roads it covers.
#pragma once

#include <cstdint>

namespace HalvorineCore {

class OutputStream;

/** The vehicles a traffic event affects and the speed it allows them. */
class TrafficInfo
    {
    public:
    /** The VehicleType access flags of the vehicles affected. */
    uint32_t vehicleTypes = 0;
    /** km/h: 0 or less blocks the road, 255 or more leaves its speed alone. */
    double speed = 0;

    /**
    Writes the element "TrafficInfo": blocked='yes' for a blocked road, the speed as attribute
    for a limit, then one vehicle element per class affected.
    */
    void WriteAsXml(OutputStream& aStream) const;
    };

} // namespace HalvorineCore
