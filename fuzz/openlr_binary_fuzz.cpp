// Reads arbitrary bytes as an OpenLR binary line location. The only failures are the two
// invalid-argument messages for short data and for other versions or point locations, after which
// both offsets are 0; a location that was read has one point for each whole 7 bytes beyond the
// 16 of two points, fields within their bit widths, and offsets within their points' distances.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "framework/traffic/openlr.h"
#include "support/wire_format_fuzz.h"

using namespace HalvorineCore;
using HalvorineTest::Check;

namespace {

bool IsMultipleOf(double aValue, double aStep, double aMaximum)
    {
    const double steps = aValue / aStep;
    return steps >= 0 && steps <= aMaximum && steps == double(int(steps));
    }

void CheckPoints(const std::vector<unsigned char>& aData, const std::vector<LRPoint>& aPoints)
    {
    Check(aPoints.size() == (aData.size() - 16) / 7 + 2);
    Check(aPoints.front().position == OpenLR::AbsolutePointFromBinary(aData));
    Check(aPoints.front().position.x >= -180 && aPoints.front().position.x < 180);
    Check(aPoints.front().position.y >= -180 && aPoints.front().position.y < 180);
    for (size_t i = 0; i < aPoints.size(); i++)
        {
        const LRPoint& p = aPoints[i];
        const bool last = i + 1 == aPoints.size();
        Check(p.functionalRoadClass >= KFrc0 && p.functionalRoadClass <= KFrc7);
        Check(p.formOfWay >= KFowUndefined && p.formOfWay <= KFowOther);
        Check(p.bearingFlag && IsMultipleOf(p.bearing, 11.25, 31));
        if (last)
            Check(p.distanceToNextPoint == 0 && p.lowestFunctionalRoadClassToNextPoint == KNoFrc);
        else
            Check(IsMultipleOf(p.distanceToNextPoint, 58.59375, 255) && p.lowestFunctionalRoadClassToNextPoint <= KFrc7);
        if (i > 0)
            {
            // A signed 16-bit step of 0.00001 degree, give or take the rounding of the sum.
            Check(std::fabs(p.position.x - aPoints[i - 1].position.x) <= 0.32768 + 1e-9);
            Check(std::fabs(p.position.y - aPoints[i - 1].position.y) <= 0.32768 + 1e-9);
            }
        }
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
    if (size > 65536)
        return 0;
    const std::vector<unsigned char> bytes(data, data + size);
    double positive = -1;
    double negative = -1;
    std::vector<LRPoint> points;
    try
        {
        points = OpenLR::DecodeLineLocation(bytes, positive, negative);
        }
    catch (const std::invalid_argument& error)
        {
        const bool tooSmall = std::strcmp(error.what(), "Payload too small for a valid OpenLR Line Location.") == 0;
        const bool notALine = std::strcmp(error.what(), "Decoder currently only supports OpenLR v3 Line Locations.") == 0;
        Check(tooSmall == (size < 16) && notALine == (size >= 16 && (data[0] & 0x27) != 3));
        Check(positive == 0 && negative == 0);
        try
            {
            OpenLR::AbsolutePointFromBinary(bytes);
            Check(size >= 7);
            }
        catch (const std::invalid_argument&)
            {
            Check(size < 7);
            }
        return 0;
        }
    Check(size >= 16 && (data[0] & 0x27) == 3);
    CheckPoints(bytes, points);
    Check(positive >= 0 && positive <= points.front().distanceToNextPoint);
    Check(negative >= 0 && negative <= points[points.size() - 2].distanceToNextPoint);

    // Any four bytes as a map road's feature word.
    uint32_t word = 0;
    std::memcpy(&word, data + 1, sizeof word);
    const auto [roadClass, form] = OpenLR::RoadClassAndFormOfWayFromFeatureInfo(FeatureInfo::FromWord(word));
    Check(roadClass >= KFrc0 && roadClass <= KFrc7);
    Check(form == KFowMotorway || form == KFowMultipleCarriageway || form == KFowSingleCarriageway || form == KFowRoundabout ||
          form == KFowSlipRoad);
    return 0;
    }
