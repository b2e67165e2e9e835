/*
 * Parses a GPX document with rapidxml into waypoints, tracks and routes in map coordinates, then
 * turns them into map objects for a map database. The stream form gathers every byte into a
 * string. The text form checks the nesting depth, parses a NUL-terminated copy, and walks the
 * children of the gpx element, reading each point through PointOf, which uses ReadDegrees and
 * ProjectDegrees. CMapDataBase::ReadGpx then builds one object for each waypoint, track and route
 * with GpxObject, and hands them to the writable interface in a single call.
 */
#include "mapdata/exchange/gpx.h"

#include <rapidxml/rapidxml.hpp>

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/sax.h"
#include "core/stream.h"
#include "core/xml_nesting.h"
#include "geometry/projection.h"
#include "mapdata/database/map_database.h"
#include "mapdata/exchange/coordinates.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

namespace {

using XmlNode = rapidxml::xml_node<char>;

// The parser descends one call per level of elements: a document nested deeper than any GPX file
// is refused before it could exhaust the stack.
constexpr unsigned KMaxNesting = 1000;

// The feature types of what GPX holds, each at level 4.
constexpr FeatureType KWayPointType = LetterFeatureType("wpt");
constexpr FeatureType KTrackType = LetterFeatureType("trp");
constexpr FeatureType KRouteType = LetterFeatureType("rut");
constexpr int KGpxLevel = 4;

bool NameIs(const XmlNode& aNode, std::string_view aName)
    {
    return std::string_view(aNode.name(), aNode.name_size()) == aName;
    }

/** The text of the first name child, or empty. No NUL may reach a name: it would end the label and start an attribute. */
String NameOf(const XmlNode& aNode)
    {
    String name;
    const XmlNode* child = aNode.first_node("name", 4);
    if (!child || !child->value_size())
        return name;
    name.Set(child->value(), unsigned(child->value_size()));
    String cleaned;
    for (unsigned i = 0; i < name.Length(); i++)
        if (name[i])
            {
            const uint16_t unit = name[i];
            cleaned.Append(&unit, 1);
            }
    // When no NUL was dropped the lengths match and name itself is returned; a value holding one
    // NUL loses just that unit.
    return cleaned.Length() == name.Length() ? name : cleaned;
    }

/** The point of a wpt, trkpt or rtept element; 10 without lat or lon. */
Point PointOf(const XmlNode& aNode, const Projection& aProjection)
    {
    const rapidxml::xml_attribute<char>* lat = aNode.first_attribute("lat", 3);
    const rapidxml::xml_attribute<char>* lon = aNode.first_attribute("lon", 3);
    if (!lat || !lon)
        throw Result(KErrorCorrupt);
    // Latitude is bounded by 90 and longitude by 180, and ReadDegrees throws for anything beyond.
    // A text that does not start with a number reads as 0.
    const double latitude = ReadDegrees(std::string_view(lat->value(), lat->value_size()), KLargestLatitude);
    const double longitude = ReadDegrees(std::string_view(lon->value(), lon->value_size()), KLargestLongitude);
    // Longitude goes first, as x.
    return ProjectDegrees(aProjection, Point2<double>(longitude, latitude));
    }

/** The points of every aPointName child of aParent, appended in order. */
void AppendPoints(std::vector<Point>& aPoints, const XmlNode& aParent, const char* aPointName, const Projection& aProjection)
    {
    const size_t length = std::strlen(aPointName);
    // first_node and next_sibling with a name visit only children of that name, skipping any
    // others between them.
    for (const XmlNode* point = aParent.first_node(aPointName, length); point; point = point->next_sibling(aPointName, length))
        aPoints.push_back(PointOf(*point, aProjection));
    }

FeatureInfo GpxFeatureInfo(FeatureType aType)
    {
    FeatureInfo info(aType);
    // The level field, starting at bit 2, is cleared and set to 4, that is 16 ORed in; the type's
    // other bits stay as they are.
    return FeatureInfo::FromWord((info.Word() & ~FeatureInfo::KLevelMask) | (uint32_t(KGpxLevel) << 2));
    }

std::unique_ptr<MapObject> GpxObject(const char* aLayer, MapObjectType aType, FeatureType aFeatureType,
                                     const std::shared_ptr<Projection>& aProjection, const Point* aPoints, size_t aCount, const String& aName)
    {
    auto object = std::make_unique<CBasicMapObject>(RefCountedString(aLayer), aType, aProjection, 0, -1);
    Contour& contour = object->AppendContour();
    contour.Reserve(unsigned(aCount));
    // Every point as recorded, repeated positions of a device standing still included.
    for (size_t i = 0; i < aCount; i++)
        contour.AppendPointEvenIfSame(OutlinePoint(aPoints[i]));
    object->SetStringAttributes(aName);
    object->SetFeatureInfo(GpxFeatureInfo(aFeatureType));
    return object;
    }

} // namespace

void CGpxData::Clear()
    {
    waypoints.clear();
    tracks.clear();
    routes.clear();
    }

void ReadGpx(CGpxData& aData, const Projection& aProjection, InputStream& aStream, FileLocation& aLocation)
    {
    // Reads from the start whatever the stream's position was, in chunks, until AtEnd.
    aStream.Seek(0);
    std::string text;
    while (!aStream.AtEnd())
        {
        const uint8_t* data = nullptr;
        unsigned length = 0;
        aStream.Read(data, length);
        text.append(reinterpret_cast<const char*>(data), length);
        }
    ReadGpx(aData, aProjection, text, aLocation);
    }

void ReadGpx(CGpxData& aData, const Projection& aProjection, const std::string& aText, FileLocation& aLocation)
    {
    // Cleared first, so nothing from an earlier read stays. A throw part way through leaves in
    // aData what was read up to then.
    aData.Clear();
    if (aText.empty())
        throw Result(KErrorInvalidParameter);
    if (XmlNesting(aText) > KMaxNesting)
        throw Result(KErrorCorrupt);

    // The parser works in place on a copy that ends in a NUL.
    std::vector<char> buffer(aText.begin(), aText.end());
    // The terminating NUL lets parse find the end, since it is given only a pointer.
    buffer.push_back(0);
    // The document holds its first 64 KB of nodes inside itself.
    const auto document = std::make_unique<rapidxml::xml_document<char>>();
    try
        {
        document->parse<0>(buffer.data());
        }
    catch (const rapidxml::parse_error& error)
        {
        // The location is reset. byteIndex is set only when the error points past the first byte
        // and no further than the NUL; an error at offset 37 gives 37.
        aLocation = FileLocation();
        const char* where = error.where<char>();
        if (where > buffer.data() && where <= buffer.data() + aText.size())
            aLocation.byteIndex = int32_t(where - buffer.data());
        throw Result(KErrorCorrupt);
        }

    const XmlNode* gpx = document->first_node();
    // Only the document's first node is looked at. Its waypoints, tracks and routes are read in
    // that order, so each kind keeps document order.
    if (!gpx || !NameIs(*gpx, "gpx"))
        throw Result(KErrorCorrupt);
    for (const XmlNode* node = gpx->first_node("wpt", 3); node; node = node->next_sibling("wpt", 3))
        aData.waypoints.push_back(CWayPoint { PointOf(*node, aProjection), NameOf(*node) });
    for (const XmlNode* node = gpx->first_node("trk", 3); node; node = node->next_sibling("trk", 3))
        {
        CTrack track;
        track.name = NameOf(*node);
        for (const XmlNode* segment = node->first_node("trkseg", 6); segment; segment = segment->next_sibling("trkseg", 6))
            AppendPoints(track.points, *segment, "trkpt", aProjection);
        // A track with no trkseg, or only empty ones, adds nothing.
        if (!track.points.empty())
            aData.tracks.push_back(std::move(track));
        }
    for (const XmlNode* node = gpx->first_node("rte", 3); node; node = node->next_sibling("rte", 3))
        {
        CTrack route;
        route.name = NameOf(*node);
        AppendPoints(route.points, *node, "rtept", aProjection);
        if (!route.points.empty())
            aData.routes.push_back(std::move(route));
        }
    }

void CMapDataBase::ReadGpx(InputStream& aStream, FileLocation& aLocation)
    {
    // Both checks come before the stream is read, so a read-only database, or one without a
    // projection, fails without parsing anything.
    MWritableMapDataBase* writable = GetWritableDataBaseInterface();
    if (!writable)
        throw Result(KErrorMapDataReadOnly);
    if (!m_projection)
        throw Result(KErrorNoProjection);
    CGpxData data;
    HalvorineCore::ReadGpx(data, *m_projection, aStream, aLocation);

    std::vector<std::unique_ptr<MapObject>> objects;
    objects.reserve(data.waypoints.size() + data.tracks.size() + data.routes.size());
    for (const CWayPoint& waypoint: data.waypoints)
        objects.push_back(GpxObject("gpx/wpt", MapObjectType::KPoint, KWayPointType, m_projection, &waypoint.point, 1, waypoint.name));
    for (const CTrack& track: data.tracks)
        objects.push_back(GpxObject("gpx/trk", MapObjectType::KLine, KTrackType, m_projection, track.points.data(), track.points.size(),
                                    track.name));
    for (const CTrack& route: data.routes)
        objects.push_back(GpxObject("gpx/rte", MapObjectType::KLine, KRouteType, m_projection, route.points.data(), route.points.size(),
                                    route.name));
    // All at once, after everything was read: a failure above leaves the database untouched.
    writable->InsertMapObjects(objects, false);
    }

} // namespace HalvorineCore
