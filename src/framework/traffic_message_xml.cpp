// Traffic messages as XML: what applies (the TrafficInfo element) and where (an OpenLR XML
// location), inside the engine's own root element.

#include "framework/framework.h"

#include <vector>

#include "core/outcome.h"
#include "core/stream.h"
#include "framework/traffic/openlr_xml.h"
#include "framework/traffic/traffic_event.h"
#include "framework/traffic/traffic_info.h"
#include "geometry/path.h"
#include "geometry/projection.h"

namespace HalvorineCore {

namespace {

/** Writes the message around the location that aWriteLocation writes. */
template<class F> Result WriteTrafficMessage(OutputStream& aStream, const TrafficInfo& aInfo, F&& aWriteLocation)
    {
    // Each piece goes straight onto the stream in order, so a failure while writing the location
    // leaves the opening tags and the TrafficInfo element already written.
    return Outcome([&]
        {
        aStream.WriteUtf8("<HalvorineTrafficMessage>\n");
        aInfo.WriteAsXml(aStream);
        aStream.WriteUtf8("<Location>");
        // The location is nested inside Location, which is why every encoder here is made without
        // an XML declaration: a declaration may not stand inside an element.
        aWriteLocation();
        aStream.WriteUtf8("</Location></HalvorineTrafficMessage>\n");
        });
    }

} // namespace

void LocationRef::WriteAsXml(Framework& aFramework, OutputStream& aStream) const
    {
    OpenLR::CXmlEncoder encoder(aFramework, aStream, false);
    // The positions are copied into one contiguous array, so CoordSet can describe them by the
    // addresses of the first x and y plus a stride; for example, the third point's x lies two
    // strides past contour.front().x.
    std::vector<OutlinePointFP> contour;
    contour.reserve(points.size());
    for (const LRPoint& point: points)
        contour.emplace_back(point.position.x, point.position.y);
    CoordSet coordSet;
    // With no points the pointers are null and the count is 0.
    coordSet.x = contour.empty() ? nullptr : &contour.front().x;
    coordSet.y = contour.empty() ? nullptr : &contour.front().y;
    coordSet.stride = sizeof(OutlinePointFP);
    coordSet.count = unsigned(contour.size());

    // The checks run before the encoder is called for the kinds they guard.
    const auto require = [](bool aCondition)
        {
        if (!aCondition)
            throw Result(KErrorInvalidParameter);
        };
    const auto position = [&](size_t aIndex) { return points[aIndex].position; };
    const CoordType degrees = CoordType::KDegrees;
    switch (kind)
        {
        // Lines, polygons and closed lines get no count check here: the whole CoordSet goes to the
        // encoder as it is.
        case LocationRefKind::KLine:
            encoder.WriteLine(id, coordSet, degrees);
            break;
        case LocationRefKind::KGeoCoordinate:
            require(points.size() == 1);
            encoder.WriteGeoCoordinate(id, position(0), degrees);
            break;
        case LocationRefKind::KPointAlongLine:
            require(points.size() == 1);
            encoder.WritePointAlongLine(id, position(0), degrees, sideOfRoad, roadOrientation);
            break;
        case LocationRefKind::KPoiWithAccessPoint:
            require(points.size() == 2);
            encoder.WritePOIWithAccessPoint(id, position(0), position(1), degrees, sideOfRoad, roadOrientation);
            break;
        case LocationRefKind::KCircle:
            // Both conditions must hold: a radius of 0, a negative one or NaN fails, since NaN > 0
            // is false.
            require(points.size() == 1 && radius > 0);
            encoder.WriteCircle(id, position(0), degrees, radius);
            break;
        case LocationRefKind::KRectangle:
            require(points.size() == 2);
            encoder.WriteRectangle(id, position(0), position(1), degrees);
            break;
        case LocationRefKind::KPolygon:
            encoder.WritePolygon(id, coordSet, degrees);
            break;
        case LocationRefKind::KClosedLine:
            encoder.WriteClosedLine(id, coordSet, degrees);
            break;
        // Reached by a kind value outside the eight enumerators, such as one cast from the integer
        // 8.
        default:
            throw Result(KErrorUnimplemented);
        }
    }

Result Framework::WriteTrafficMessageAsXml(OutputStream& aStream, const TrafficInfo& aInfo, const LocationRef& aLocation)
    {
    return WriteTrafficMessage(aStream, aInfo, [&] { aLocation.WriteAsXml(*this, aStream); });
    }

Result Framework::WriteLineTrafficMessageAsXml(OutputStream& aStream, const TrafficInfo& aInfo, const String& aId, const HalvorineCore::Route& aRoute)
    {
    // The route is encoded as it is, with no shortest-route search through points; the temporary
    // encoder lasts only for this call.
    return WriteTrafficMessage(aStream, aInfo, [&] { OpenLR::CXmlEncoder(*this, aStream, false).WriteLineHelper(aId, aRoute); });
    }

Result Framework::WriteClosedLineTrafficMessageAsXml(OutputStream& aStream, const TrafficInfo& aInfo, const String& aId,
                                                     const HalvorineCore::Route& aRoute)
    {
    return WriteTrafficMessage(aStream, aInfo, [&] { OpenLR::CXmlEncoder(*this, aStream, false).WriteClosedLineHelper(aId, aRoute); });
    }

} // namespace HalvorineCore
