/*
 * Checks the exact text that TrafficInfo::WriteAsXml writes for a table of vehicle masks and
 * speeds. The table covers a blocked road, ordinary speed limits, the no-limit case and NaN.
 */
#include "framework/traffic/traffic_info.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/stream.h"
#include "routing/route_profile.h"

using namespace HalvorineCore;

TEST(TrafficInfo, WriteAsXml)
    {
    struct Case { uint32_t vehicles; double speed; const char* want; };
    const uint32_t motorAndBicycle = VehicleType::KMotorVehicle | VehicleType::KBicycle;
    // A speed of zero or below gives blocked='yes'. A speed of 255 or more, or NaN, gives no speed
    // attribute at all. For the combined mask, the bicycle element comes before motor_vehicle.
    const Case cases[] =
        {
        { VehicleType::KMotorVehicle, 0, "<TrafficInfo blocked='yes'>\n<vehicle type='motor_vehicle'/>\n</TrafficInfo>\n" },
        { VehicleType::KMotorVehicle, -5, "<TrafficInfo blocked='yes'>\n<vehicle type='motor_vehicle'/>\n</TrafficInfo>\n" },
        { motorAndBicycle, 40, "<TrafficInfo speed='40'>\n<vehicle type='bicycle'/>\n<vehicle type='motor_vehicle'/>\n</TrafficInfo>\n" },
        { 0, 32.5, "<TrafficInfo speed='32.5'>\n</TrafficInfo>\n" },
        { 0, 0.1, "<TrafficInfo speed='0.1'>\n</TrafficInfo>\n" },
        { 0, 254.99, "<TrafficInfo speed='254.99'>\n</TrafficInfo>\n" },
        // No restriction of speed.
        { 0, 255, "<TrafficInfo>\n</TrafficInfo>\n" },
        { VehicleType::KPedestrian, 300, "<TrafficInfo>\n<vehicle type='pedestrian'/>\n</TrafficInfo>\n" },
        { 0, std::nan(""), "<TrafficInfo>\n</TrafficInfo>\n" },
        };
    for (const Case& c: cases)
        {
        MemoryOutputStream stream;
        TrafficInfo { c.vehicles, c.speed }.WriteAsXml(stream);
        // The speed is streamed after a failure to show which case failed.
        EXPECT_EQ(std::string(stream.Data().begin(), stream.Data().end()), c.want) << c.speed;
        }
    }
