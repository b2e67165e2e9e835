// Test support: the raw fields of an OpenLR binary line location (coordinate units, road classes,
// forms of way, bearing sectors, distance intervals and offset bytes), as the engine's decoder
// reads them and as the npm package openlr-js reads them, so that the two can be compared field by
// field: openlr-js reports the middles of sectors and intervals where the engine reports their
// starts, so their decoded values differ where the fields agree.
#pragma once

#include <cmath>
#include <vector>

#include "framework/traffic/openlr.h"

namespace HalvorineTest {

/**
A script function for openlr-js: rawFields(raw) of what its BinaryDecoder.resolveBinaryData gives,
seven fields for each point but the last (longitude, latitude, road class, form of way, lowest road
class, bearing sector, distance interval), five for the last, then the positive and negative offset
bytes (-1 for none).
*/
inline constexpr const char* KOpenLRJsRawFields = R"(
const rawFields = (raw) => {
    const fields = [raw.firstLRP.lon, raw.firstLRP.lat, raw.firstLRP.attrib1.frc, raw.firstLRP.attrib1.fow,
                    raw.firstLRP.attrib2.lfrcnp, raw.firstLRP.attrib2.bear, raw.firstLRP.attrib3.dnp];
    for (const lrp of raw.intermediates)
        fields.push(lrp.lon, lrp.lat, lrp.attrib1.frc, lrp.attrib1.fow, lrp.attrib2.lfrcnp, lrp.attrib2.bear, lrp.attrib3.dnp);
    fields.push(raw.lastLRP.lon, raw.lastLRP.lat, raw.lastLRP.attrib1.frc, raw.lastLRP.attrib1.fow, raw.lastLRP.attrib4.bear,
                raw.posOffset ? raw.posOffset.offset : -1, raw.negOffset ? raw.negOffset.offset : -1);
    return fields;
};
)";

/**
The same fields from the points the engine decoded; the offset bytes are those of the data, -1
where the last point's flag is clear or the byte is missing.
*/
inline std::vector<long> DecodedRawFields(const std::vector<unsigned char>& aData, const std::vector<HalvorineCore::LRPoint>& aPoints)
    {
    std::vector<long> fields;
    for (size_t i = 0; i < aPoints.size(); i++)
        {
        const HalvorineCore::LRPoint& p = aPoints[i];
        if (i == 0)
            {
            fields.push_back(std::lround(p.position.x * (1 << 24) / 360));
            fields.push_back(std::lround(p.position.y * (1 << 24) / 360));
            }
        else
            {
            fields.push_back(std::lround((p.position.x - aPoints[i - 1].position.x) * 100000));
            fields.push_back(std::lround((p.position.y - aPoints[i - 1].position.y) * 100000));
            }
        fields.push_back(p.functionalRoadClass);
        fields.push_back(p.formOfWay);
        if (i + 1 < aPoints.size())
            fields.push_back(p.lowestFunctionalRoadClassToNextPoint);
        fields.push_back(std::lround(p.bearing / 11.25));
        if (i + 1 < aPoints.size())
            fields.push_back(std::lround(p.distanceToNextPoint / 58.59375));
        }
    // The offsets follow the last point, positive first, each there when its flag is set.
    size_t at = 10 + 7 * (aPoints.size() - 2) + 6;
    const unsigned char flags = aData[at - 1];
    const long positive = (flags & 0x40) && at < aData.size() ? aData[at++] : -1;
    const long negative = (flags & 0x20) && at < aData.size() ? aData[at] : -1;
    fields.push_back(positive);
    fields.push_back(negative);
    return fields;
    }

} // namespace HalvorineTest
