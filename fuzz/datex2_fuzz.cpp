// Reads arbitrary bytes as a DATEX II document, and as a single situation record. The only
// failures are invalid-argument exceptions (text that is not XML, too large or nested too deeply,
// a speed limit that is not a number, an OpenLR binary the decoder refuses); every event read is
// a line of at least two points with a speed restriction, applying to the vehicles every DATEX II
// event applies to; and a bound on the events refuses exactly the documents that hold more.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/result.h"
#include "framework/traffic/datex2.h"
#include "support/wire_format_fuzz.h"

using namespace HalvorineCore;
using HalvorineTest::Check;

namespace {

void CheckEvent(const TrafficEvent& aEvent)
    {
    Check(aEvent.trafficInfo.speed != 255 && !std::isnan(aEvent.trafficInfo.speed));
    Check(aEvent.location.kind == LocationRefKind::KLine && aEvent.location.points.size() >= 2);
    Check(aEvent.location.radius == 0 && aEvent.location.sideOfRoad == SideOfRoad::KOnRoadOrUnknown &&
          aEvent.location.roadOrientation == RoadOrientation::KNoOrientationOrUnknown);
    Check(aEvent.positiveOffset >= 0 && aEvent.negativeOffset >= 0);
    const bool openLr = aEvent.location.points.front().bearingFlag;
    for (const LRPoint& point: aEvent.location.points)
        {
        Check(point.bearingFlag == openLr);
        Check(std::isfinite(point.position.x) && std::isfinite(point.position.y));
        // A GML line has no road attributes and no offsets.
        if (!openLr)
            Check(point.functionalRoadClass == KNoFrc && point.formOfWay == KFowUnknown && point.distanceToNextPoint == 0 &&
                  aEvent.positiveOffset == 0 && aEvent.negativeOffset == 0);
        }
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
    if (size > 1 << 20)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t count = 0;
    bool failed = false;
    try
        {
        const std::vector<TrafficEvent> events = OpenLR::ParseDatex2Xml(text);
        for (const TrafficEvent& event: events)
            {
            Check(event.trafficInfo.vehicleTypes == 0x70000000);
            CheckEvent(event);
            }
        count = events.size();
        }
    catch (const std::invalid_argument&)
        {
        failed = true;
        }
    // A bound one short of the events read refuses the document; one as large reads them all.
    if (!failed && count)
        {
        Check(OpenLR::ParseDatex2Xml(text, count).size() == count);
        try
            {
            OpenLR::ParseDatex2Xml(text, count - 1);
            Check(false);
            }
        catch (const Result& result)
            {
            Check(result == KErrorTrafficTooManyEvents);
            }
        }

    TrafficEvent event;
    event.trafficInfo.speed = 255;
    try
        {
        if (TrafficEvent::CreateFromDatex2Xml(text, event))
            CheckEvent(event);
        else
            Check(event.location.points.empty() && event.trafficInfo.speed == 255);
        }
    catch (const std::invalid_argument&)
        {
        Check(event.location.points.empty());
        }
    return 0;
    }
