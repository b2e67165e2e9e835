// Reading the directions service's answer: its JSON, member by member, and its encoded polylines.
#include <cmath>
#include <cstring>

#include "core/json_reading.h"
#include "core/result.h"
#include "geometry/path.h"
#include "mapdata/feature_info.h"
#include "render/map.h"
#include "routing/mapbox_router.h"
#include "routing/route_builder.h"

namespace HalvorineCore {

// Named, so that a unity build cannot meet these names in another file's anonymous namespace.
namespace {
namespace MapboxAnswer {

using JsonReading::JsonValue;

/** What the service's road classes are as route types. */
FeatureType RouteTypeOfClass(const char* aClass)
    {
    struct Entry { const char* name; FeatureType type; };
    static const Entry table[] =
        {
        { "motorway", 0 }, { "motorway_link", 1 }, { "trunk", 2 }, { "trunk_link", 3 }, { "primary", 4 }, { "primary_link", 5 },
        { "tertiary", 8 }, { "tertiary_link", 8 }, { "street", 10 }, { "pedestrian", 13 }, { "path", 18 },
        };
    for (const Entry& entry: table)
        if (std::strcmp(aClass, entry.name) == 0)
            return entry.type;
    return KUnknownRouteType;
    }

// Each reading checks what it reads: the answer comes from outside.
using JsonReading::Array;
using JsonReading::Integer;
using JsonReading::Member;
using JsonReading::Number;
using JsonReading::OptionalMember;
using JsonReading::WholeString;

// Arrays that the code indexes at [0] pass through here, so that an empty one is reported as
// corrupt instead of being read past its end.
const JsonValue& NonEmptyArray(const JsonValue& aValue)
    {
    if (Array(aValue).Empty())
        throw Result(KErrorCorrupt);
    return aValue;
    }

// A missing member gives an empty string, so a step without a name or ref still yields a segment.
String OptionalText(const JsonValue& aObject, const char* aName)
    {
    const JsonValue* value = OptionalMember(aObject, aName);
    return value ? String(WholeString(*value)) : String();
    }

/** A compass bearing within [0, 360). */
double Bearing(const JsonValue& aValue)
    {
    // The remainder keeps the sign of the integer, so a negative bearing is lifted: -90 % 360 is
    // -90, and adding 360 gives 270.
    int64_t bearing = Integer(aValue) % 360;
    if (bearing < 0)
        bearing += 360;
    return double(bearing);
    }

/** Appends one step of the answer to aRoute. */
void AppendStep(Route& aRoute, const MapboxRouter& aRouter, const JsonValue& aStep)
    {
    // All reads of the step come before the append at the end, so a step with a missing or
    // mistyped member throws before adding anything to aRoute, while the steps appended before it
    // stay.
    const double duration = Number(Member(aStep, "duration"));
    const double distance = Number(Member(aStep, "distance"));
    const Contour path = aRouter.DecodePolyline(WholeString(Member(aStep, "geometry")).c_str());
    const String name = OptionalText(aStep, "name");
    const String ref = OptionalText(aStep, "ref");

    const JsonValue& intersections = Array(Member(aStep, "intersections"));
    int32_t roads = 0;
    FeatureType routeType = KUnknownRouteType;
    if (!intersections.Empty())
        {
        // The step's last intersection decides both the count of roads, one per bearing listed
        // there, and the road class.
        const JsonValue& junction = intersections[intersections.Size() - 1];
        roads = int32_t(Array(Member(junction, "bearings")).Size());
        if (const JsonValue* streets = OptionalMember(junction, "mapbox_streets_v8"))
            if (const JsonValue* roadClass = OptionalMember(*streets, "class"))
                routeType = RouteTypeOfClass(WholeString(*roadClass).c_str());
        }
    FeatureInfo info(routeType);
    // The drive-on-left bit is added only for a left driving side and only when info.Route()
    // holds, so an unknown class stays without it.
    if (const JsonValue* side = OptionalMember(aStep, "driving_side"); side && WholeString(*side) == "left" && info.Route())
        info = FeatureInfo::FromWord(info.Word() | FeatureInfo::KDriveOnLeftFlag);

    const JsonValue& maneuver = Member(aStep, "maneuver");
    const double before = Bearing(Member(maneuver, "bearing_before"));
    const double after = Bearing(Member(maneuver, "bearing_after"));
    // The signed turn is brought into -180 ... 180: a bearing of 350 before and 10 after gives
    // -340, which becomes a turn of 20.
    double angle = after - before;
    if (angle > 180)
        angle -= 360;
    else if (angle < -180)
        angle += 360;
    Turn turn;
    // The first segment of a route that is still empty gets turn type 0; later ones take their
    // type from the angle.
    turn.turnType = aRoute.Segments().empty() ? 0 : Router::TurnTypeOfAngle(angle);
    turn.isContinue = false;
    turn.turnAngle = angle;
    turn.inDirection = before;
    turn.outDirection = after;
    turn.choices = roads;
    const JsonValue* type = OptionalMember(maneuver, "type");
    // Only a maneuver of type fork marks a near alternative; a missing type counts as none.
    turn.nearAlternative = type && WholeString(*type) == "fork";

    const String instruction(WholeString(Member(maneuver, "instruction")));
    const RouteSegment segment(info, name, ref, String(), distance, duration, 0, path, 0, turn, instruction);
    RouteBuilder(aRoute).AppendSegment(segment);
    }

/** Polyline values above this many characters cannot be positions. */
constexpr int KMaximumValueCharacters = 7;

/** Reads one value at aText[aIndex], moving aIndex past it; false when the text ends inside it. */
bool ReadPolylineValue(const char* aText, size_t aLength, size_t& aIndex, int64_t& aValue)
    {
    // After subtracting 63, each character gives five bits, lowest group first, and a c of 0x20 or
    // more means more characters follow: '@' gives bits 1, which is odd, so the value is ~0 = -1;
    // 'A' gives bits 2, which is even, so the value is 1.
    uint64_t bits = 0;
    for (int chunk = 0; chunk < KMaximumValueCharacters; chunk++)
        {
        if (aIndex >= aLength)
            return false;
        const int c = int(uint8_t(aText[aIndex++])) - 63;
        bits |= uint64_t(c & 0x1F) << (5 * chunk);
        if (c < 0x20)
            {
            const int64_t half = int64_t(bits >> 1);
            aValue = (bits & 1) ? ~half : half;
            return true;
            }
        }
    // Seven characters hold 35 bits; a value still continuing after them is taken as corrupt text,
    // not as a cut-off end.
    throw Result(KErrorCorrupt);
    }

} // namespace MapboxAnswer
} // namespace

using namespace MapboxAnswer;

// Only the first route and its first leg are read; further routes or legs in the answer are
// ignored.
void MapboxRouter::ParseRoute(const std::string& aText, uint64_t* aCost)
    {
    // Clearing comes first, so the stored leg never mixes the segments of two answers.
    ClearRoute();
    rapidjson::Document document;
    JsonReading::Parse(document, aText);

    const std::string code = WholeString(Member(document, "code"));
    if (code == "NoRoute")
        throw Result(KErrorRouteStartAndEndNotConnected);
    if (code == "NoSegment")
        throw Result(KErrorNoRoadsNearRoutePoint);
    if (code != "Ok")
        throw Result(KErrorGeneral);

    const JsonValue& first = NonEmptyArray(Member(document, "routes"))[0];
    if (aCost)
        {
        // Weights may come with a fraction: rounded, they still order the legs.
        const double weight = Number(Member(first, "weight"));
        // The negated comparison also rejects NaN; the bound keeps llround within the range of
        // long long.
        if (!(std::fabs(weight) < 9.2e18))
            throw Result(KErrorCorrupt);
        *aCost = uint64_t(std::llround(weight));
        }
    const JsonValue& leg = NonEmptyArray(Member(first, "legs"))[0];
    for (const JsonValue& step: Array(Member(leg, "steps")).GetArray())
        AppendStep(route, *this, step);
    }

Contour MapboxRouter::DecodePolyline(const char* aText) const
    {
    Contour contour;
    // A null or empty text gives an empty contour even without a map.
    if (!aText || !*aText)
        return contour;
    if (!map)
        throw Result(KErrorGeneral);
    const size_t length = std::strlen(aText);
    size_t index = 0;
    int64_t latitude = 0;
    int64_t longitude = 0;
    while (index < length)
        {
        int64_t dLatitude = 0;
        int64_t dLongitude = 0;
        // When the text ends after a latitude but before or inside its longitude, that half point
        // is dropped and decoding stops.
        if (!ReadPolylineValue(aText, length, index, dLatitude) || !ReadPolylineValue(aText, length, index, dLongitude))
            break;
        latitude += dLatitude;
        longitude += dLongitude;
        // Accumulated values are hundred-thousandths of a degree: a latitude sum of 5123456 is
        // 51.23456 degrees.
        const Point2<double> degrees(double(longitude) / 1e5, double(latitude) / 1e5);
        if (!(std::fabs(degrees.x) <= 180 && std::fabs(degrees.y) <= 90))
            throw Result(KErrorCorrupt);
        const Point2<double> p = map->DegreesToMapCoordinates(degrees);
        // The projected point must fit a 32-bit signed coordinate; beyond that the projection
        // overflow error is thrown instead of the corruption one.
        if (!(std::fabs(p.x) < 2147483647.0 && std::fabs(p.y) < 2147483647.0))
            throw Result(KErrorProjectionOverflow);
        // Rounded half away from zero; a point equal to the one before is kept.
        contour.AppendPoint(p.x, p.y, PointType::KOnCurve);
        }
    return contour;
    }

} // namespace HalvorineCore
