/*
 * Converts a RouteProfile to and from route-profile XML. WriteAsXml emits one root element
 * carrying the scalar settings, then vehicle classes, each road with a nonzero speed or bonus or
 * any override bit, the road types gradients apply to, and the nonzero gradients. Reading goes
 * through the stream constructor, which feeds a SAX reader into CRouteProfileHandler. The handler
 * tracks the open element with m_in flags and a depth count, and it throws KErrorCorrupt for
 * elements out of place. ReadFromXml assigns to *this only after parsing completes.
 */
#include "routing/route_profile_xml.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/feature_info.h"
#include "routing/route_profile.h"

namespace HalvorineCore {

namespace {

constexpr const char* KRootName = "HalvorineRouteProfile";
// m_roadType starts at this for each road element, so a road without a type attribute sets the
// weights of the unknown route type, and StartOverride skips overrides under it.
constexpr unsigned KUnknownRoadType = KUnknownRouteType;
// All 64 bits set is written as a single type='all' element instead of one element per road type.
constexpr uint64_t KAllRoadTypes = ~uint64_t(0);

/** The classes written as type attributes, in the order written: access bits 27 to 30. */
constexpr std::pair<uint32_t, const char*> KWrittenClasses[] =
    {
    { VehicleType::KPedestrian, "pedestrian" },
    { VehicleType::KBicycle, "bicycle" },
    { VehicleType::KMotorVehicle, "motor_vehicle" },
    { VehicleType::KEmergencyVehicle, "emergency" },
    };

// Reading accepts more names than are written: 'all' sets three classes, and 'all_motor' and 'car'
// both mean motor vehicle. A match ORs into the existing flags, so repeated type attributes
// accumulate.
constexpr std::pair<const char*, uint32_t> KReadClasses[] =
    {
    { "all", VehicleType::KPedestrian | VehicleType::KBicycle | VehicleType::KMotorVehicle },
    { "pedestrian", VehicleType::KPedestrian },
    { "bicycle", VehicleType::KBicycle },
    { "motor_vehicle", VehicleType::KMotorVehicle },
    { "all_motor", VehicleType::KMotorVehicle },
    { "car", VehicleType::KMotorVehicle },
    { "emergency", VehicleType::KEmergencyVehicle },
    { "other", VehicleType::KOther },
    };

const char* Boolean(bool aValue)
    {
    return aValue ? "true" : "false";
    }

// Only these two spellings count; any other text reads as false.
bool IsTrue(const MString& aValue)
    {
    return aValue == "true" || aValue == "yes";
    }

/**
A number as the writer writes it, without the process locale: the shortest decimal form of a
double reads back to the same double, infinities and NaN included. A text that does not start
with a number reads as 0; a number beyond the range of a double as the nearest the core reader gives.
*/
double ReadDouble(const MString& aValue)
    {
    const std::string text = aValue.CreateUtf8String();
    const char* p = text.data();
    const char* end = p + text.size();
    // from_chars does not skip white space, so spaces and 0x09 to 0x0D are skipped here.
    while (p < end && (*p == ' ' || (*p >= 0x09 && *p <= 0x0D)))
        p++;
    // from_chars rejects a leading '+', so one is dropped. When a '-' follows, the '+' is kept, so
    // '+-1' fails to parse and reads as 0.
    if (p < end && *p == '+' && !(p + 1 < end && p[1] == '-'))
        p++;
    double value = 0;
    const std::from_chars_result read = std::from_chars(p, end, value);
    // Out of range: the core reader's own conversion supplies the nearest value.
    if (read.ec == std::errc::result_out_of_range)
        return aValue.ToDouble();
    // Text after a number is ignored: '12abc' reads as 12.
    return read.ec == std::errc() ? value : 0.0;
    }

/** The name the flags give a profile read without one. */
std::string NameFromAccess(const RouteProfile& aProfile)
    {
    // Classes are tested in a fixed order, so a profile with both the bicycle and motor vehicle
    // bits is named 'cycle'.
    const uint32_t access = aProfile.vehicleType.accessFlags;
    if (access & VehicleType::KBicycle)
        return "cycle";
    if (access & VehicleType::KMotorVehicle)
        return "car";
    if (access & VehicleType::KPedestrian)
        {
        // Pedestrian: 'hike' when route type 18 beats route type 9 in speed plus bonus. The
        // built-in hike weights give 5 + 3 = 8 against 5 + 1 = 6; walk gives 5 against 5, so
        // 'walk'.
        constexpr unsigned KPath = 18;
        constexpr unsigned KUnclassified = 9;
        const bool pathBetter = aProfile.speed[KPath] + aProfile.bonus[KPath] >
                                aProfile.speed[KUnclassified] + aProfile.bonus[KUnclassified];
        return pathBetter ? "hike" : "walk";
        }
    if (access & VehicleType::KEmergencyVehicle)
        return "emergency";
    return "other";
    }

/** An entry of a per-road-type or per-gradient vector, 0 beyond its end. */
template<class T> T At(const std::vector<T>& aValues, unsigned aIndex)
    {
    // The vectors are public, so a caller may have shortened them; missing entries are written as
    // 0.
    return aIndex < aValues.size() ? aValues[aIndex] : T();
    }

} // namespace

namespace Router {

void WriteVehicleTypeAsXml(OutputStream& aStream, const VehicleType& aVehicle, const char* aElementName)
    {
    // Only bits 27 to 30 come from the flags. Bit 31 is written only when the vehicle has a
    // dimension or hazardous materials, because StartVehicle recomputes it from those.
    for (const auto& [bit, name]: KWrittenClasses)
        if (aVehicle.accessFlags & bit)
            aStream.WriteUtf8(fmt::format("<{} type='{}'/>\n", aElementName, name));
    if (!aVehicle.HasDimensionsOrHazMat())
        return;
    aStream.WriteUtf8(fmt::format("<{} type='other'/>\n", aElementName));
    // Negative dimensions are written as 0, as StartVehicle clamps them on reading.
    auto positive = [](double aValue) { return std::max(0.0, aValue); };
    aStream.WriteUtf8(fmt::format("<vehicle weight='{}' axleload='{}' doubleaxleload='{}' tripleaxleload='{}' height='{}' "
                             "width='{}' length='{}' hazmat='{}'/>",
                             positive(aVehicle.weight), positive(aVehicle.axleLoad), positive(aVehicle.doubleAxleLoad),
                             positive(aVehicle.tripleAxleLoad), positive(aVehicle.height), positive(aVehicle.width),
                             positive(aVehicle.length), Boolean(aVehicle.hazMat)));
    }

void WriteRoadTypeFlagsAsXml(OutputStream& aStream, uint64_t aFlags, const char* aElementName)
    {
    if (aFlags == KAllRoadTypes)
        {
        aStream.WriteUtf8(fmt::format("<{} type='all'/>\n", aElementName));
        return;
        }
    for (unsigned i = 0; i < RouteProfile::KRoadTypeCount; i++)
        if ((aFlags >> i) & 1)
            aStream.WriteUtf8(fmt::format("<{} type='{}'/>\n", aElementName, RouteTypeName(i)));
    }

void ReadVehicleAccessFlagsFromXml(uint32_t& aFlags, const MString& aValue)
    {
    // A name not in the table leaves the flags unchanged.
    for (const auto& [name, bits]: KReadClasses)
        if (aValue == name)
            {
            aFlags |= bits;
            return;
            }
    }

void ReadRoadTypeFlagFromXml(uint64_t& aFlags, const MString& aValue)
    {
    // 'all' replaces the flags outright; any other name adds the bit of the route type
    // RouteTypeFromName returns.
    if (aValue == "all")
        aFlags = KAllRoadTypes;
    else
        aFlags |= uint64_t(1) << RouteTypeFromName(aValue);
    }

} // namespace Router

Result RouteProfile::WriteAsXml(OutputStream& aStream) const noexcept
    {
    // Formatting or stream exceptions become the returned Result; whatever was written before the
    // failure stays in the stream.
    try
        {
        aStream.WriteUtf8(fmt::format("<{} name='", KRootName));
        // The name is the only free text, so it alone goes through attribute escaping.
        aStream.WriteXmlAttributeText(name);
        aStream.WriteUtf8(fmt::format("' turn_time='{}' u_turn_time='{}' cross_traffic_turn_time='{}' "
                                 "traffic_light_time='{}' shortest='{}' shortest_by_time='{}' obey_one_way='{}' toll_penalty='{}'>\n",
                                 turnTime, uTurnTime, crossTrafficTurnTime, trafficLightTime,
                                 Boolean(shortest), Boolean(shortestByTime),
                                 Boolean(vehicleType.accessFlags & VehicleType::KObeysOneWay), tollPenalty));
        Router::WriteVehicleTypeAsXml(aStream, vehicleType, "vehicle");
        for (unsigned i = 0; i < KRoadTypeCount; i++)
            {
            const double roadSpeed = At(speed, i);
            const double roadBonus = At(bonus, i);
            const uint32_t override = At(restrictionOverride, i);
            const std::string type = RouteTypeName(i);
            // A road with any override bit is written as a container even when its speed and bonus
            // are 0. obey_one_way='false' stands for bit 26 being set, the sense StartRoad reads
            // back.
            if (override)
                {
                aStream.WriteUtf8(fmt::format("<road type='{}' speed='{}' bonus='{}' obey_one_way='{}'>\n", type, roadSpeed, roadBonus,
                                         Boolean(!(override & VehicleType::KObeysOneWay))));
                VehicleType classes;
                classes.accessFlags = override;
                Router::WriteVehicleTypeAsXml(aStream, classes, "override");
                aStream.WriteUtf8("</road>\n");
                }
            // A NaN is not 0, and is written.
            else if (!(roadSpeed == 0) || !(roadBonus == 0))
                aStream.WriteUtf8(fmt::format("<road type='{}' speed='{}' bonus='{}'/>\n", type, roadSpeed, roadBonus));
            }
        // Nothing is written for 0, and StartRoot clears gradientFlags, so the reader also ends
        // with 0.
        if (gradientFlags)
            Router::WriteRoadTypeFlagsAsXml(aStream, gradientFlags, "gradients_apply_to");
        for (unsigned j = 0; j < KGradientCount; j++)
            {
            const double gradeSpeed = At(gradientSpeed, j);
            const double gradeBonus = At(gradientBonus, j);
            // Zero gradients are left out and read back as the starting 0.
            if (!(gradeSpeed == 0) || !(gradeBonus == 0))
                aStream.WriteUtf8(fmt::format("<gradient type='{}' speed='{}' bonus='{}'/>\n", GradientName(int(j)), gradeSpeed, gradeBonus));
            }
        aStream.WriteUtf8(fmt::format("</{}>\n", KRootName));
        return KErrorNone;
        }
    catch (...)
        {
        return CurrentExceptionResult();
        }
    }

// Starts from the private default: car access flags, 64 zero road types and 8 zero gradients.
// StartRoot clears the access and gradient flags, so a document with a root decides them alone.
RouteProfile::RouteProfile(InputStream& aStream):
    RouteProfile()
    {
    CRouteProfileHandler handler(*this);
    Sax::CXmlReader reader;
    reader.SetContentHandler(&handler);
    // No external DTD is set: a document cannot make the reader take in text from elsewhere.
    reader.Parse(aStream);
    // Runs after parsing, because NameFromAccess compares road weights that the road elements set.
    if (name.empty())
        name = NameFromAccess(*this);
    }

Result RouteProfile::ReadFromXml(InputStream& aStream) noexcept
    {
    try
        {
        // Parsed into a temporary so that a throw leaves *this as it was.
        RouteProfile read(aStream);
        *this = std::move(read);
        return KErrorNone;
        }
    catch (...)
        {
        return CurrentExceptionResult();
        }
    }

void CRouteProfileHandler::StartElement(const MString&, const MString&, const MString& aQualifiedName,
                                        const Sax::MAttributes& aAttributes)
    {
    // Every element counts toward the depth, known or not, so nesting beyond KMaxDepth is corrupt
    // even for ignored elements.
    if (++m_depth > KMaxDepth)
        throw Result(KErrorCorrupt);
    if (aQualifiedName == KRootName)
        StartRoot(aAttributes);
    else if (aQualifiedName == "vehicle")
        StartVehicle(aAttributes);
    else if (aQualifiedName == "road")
        StartRoad(aAttributes);
    else if (aQualifiedName == "override")
        StartOverride(aAttributes);
    else if (aQualifiedName == "gradients_apply_to")
        StartGradientsApplyTo(aAttributes);
    else if (aQualifiedName == "gradient")
        StartGradient(aAttributes);
    }

void CRouteProfileHandler::EndElement(const MString&, const MString&, const MString& aQualifiedName)
    {
    // Decrements without going below 0.
    m_depth -= m_depth > 0;
    // An unknown closing name changes only the depth.
    if (aQualifiedName == KRootName)
        m_inRoot = false;
    else if (aQualifiedName == "vehicle")
        m_inVehicle = false;
    else if (aQualifiedName == "road")
        m_inRoad = false;
    else if (aQualifiedName == "override")
        m_inOverride = false;
    else if (aQualifiedName == "gradients_apply_to")
        m_inGradientsApplyTo = false;
    else if (aQualifiedName == "gradient")
        m_inGradient = false;
    }

void CRouteProfileHandler::CheckPlace(bool aInRoad) const
    {
    // Children may not nest in one another. Override must be inside a road (aInRoad true); the
    // others must be directly in the root.
    if (!m_inRoot || m_inRoad != aInRoad || m_inVehicle || m_inOverride || m_inGradientsApplyTo || m_inGradient)
        throw Result(KErrorCorrupt);
    }

void CRouteProfileHandler::StartRoot(const Sax::MAttributes& aAttributes)
    {
    // A second root, or a root inside a known element, is corrupt.
    if (m_inRoot || m_inVehicle || m_inRoad || m_inOverride || m_inGradientsApplyTo || m_inGradient)
        throw Result(KErrorCorrupt);
    m_inRoot = true;
    RouteProfile& profile = *m_profile;
    profile.vehicleType.accessFlags = 0;
    profile.gradientFlags = 0;
    Sax::ForEachAttribute(aAttributes, [&](const MString& aName, const MString& aValue)
        {
        // The booleans are ORed in, so a repeated attribute cannot turn true back to false; for
        // numbers, the last attribute wins.
        if (aName == "name")
            profile.name = aValue.CreateUtf8String();
        else if (aName == "turn_time")
            profile.turnTime = aValue.ToInt32();
        else if (aName == "u_turn_time")
            profile.uTurnTime = aValue.ToInt32();
        else if (aName == "cross_traffic_turn_time")
            profile.crossTrafficTurnTime = aValue.ToInt32();
        else if (aName == "traffic_light_time")
            profile.trafficLightTime = aValue.ToInt32();
        else if (aName == "shortest")
            profile.shortest |= IsTrue(aValue);
        else if (aName == "shortest_by_time")
            profile.shortestByTime |= IsTrue(aValue);
        else if (aName == "obey_one_way")
            profile.vehicleType.accessFlags |= IsTrue(aValue) ? VehicleType::KObeysOneWay : 0;
        else if (aName == "toll_penalty")
            profile.tollPenalty = ReadDouble(aValue);
        });
    }

void CRouteProfileHandler::StartVehicle(const Sax::MAttributes& aAttributes)
    {
    CheckPlace(false);
    m_inVehicle = true;
    VehicleType& vehicle = m_profile->vehicleType;
    // One name-to-field table serves both parsing and the clamping below.
    const std::pair<const char*, double*> dimensions[] =
        {
        { "weight", &vehicle.weight }, { "axleload", &vehicle.axleLoad }, { "doubleaxleload", &vehicle.doubleAxleLoad },
        { "tripleaxleload", &vehicle.tripleAxleLoad }, { "height", &vehicle.height }, { "width", &vehicle.width },
        { "length", &vehicle.length },
        };
    Sax::ForEachAttribute(aAttributes, [&](const MString& aName, const MString& aValue)
        {
        if (aName == "type")
            Router::ReadVehicleAccessFlagsFromXml(vehicle.accessFlags, aValue);
        else if (aName == "hazmat")
            vehicle.hazMat |= IsTrue(aValue);
        else
            for (const auto& [name, dimension]: dimensions)
                if (aName == name)
                    *dimension = ReadDouble(aValue);
        });
    // Bit 31 is derived, not read: a type='other' attribute is dropped here unless the vehicle has
    // a dimension or hazardous materials.
    if (vehicle.HasDimensionsOrHazMat())
        vehicle.accessFlags |= VehicleType::KOther;
    else
        vehicle.accessFlags &= ~VehicleType::KOther;
    // Clamping comes after the bit test, so a negative dimension neither sets bit 31 nor survives.
    // A NaN also becomes 0, because std::max(0.0, NaN) returns its first argument.
    for (const auto& dimension: dimensions)
        *dimension.second = std::max(0.0, *dimension.second);
    }

void CRouteProfileHandler::StartRoad(const Sax::MAttributes& aAttributes)
    {
    CheckPlace(false);
    m_inRoad = true;
    // Reset for each road so that an override cannot use the previous road's type.
    m_roadType = KUnknownRoadType;
    double speed = 0;
    double bonus = 0;
    bool obeyOneWay = true;
    Sax::ForEachAttribute(aAttributes, [&](const MString& aName, const MString& aValue)
        {
        if (aName == "type")
            m_roadType = RouteTypeFromName(aValue);
        else if (aName == "speed")
            speed = ReadDouble(aValue);
        else if (aName == "bonus")
            bonus = ReadDouble(aValue);
        else if (aName == "obey_one_way")
            obeyOneWay = !(aValue == "false" || aValue == "no");
        });
    RouteProfile& profile = *m_profile;
    // A type that indexes past any of the three vectors is corrupt.
    if (m_roadType >= profile.speed.size() || m_roadType >= profile.bonus.size() ||
        m_roadType >= profile.restrictionOverride.size())
        throw Result(KErrorCorrupt);
    profile.speed[m_roadType] = speed;
    profile.bonus[m_roadType] = bonus;
    uint32_t& override = profile.restrictionOverride[m_roadType];
    // Only bit 26 changes; other override bits from earlier road elements of the same type are
    // kept. Example: obey_one_way='no' on an override of 0 gives 0x04000000.
    override = obeyOneWay ? override & ~VehicleType::KObeysOneWay : override | VehicleType::KObeysOneWay;
    }

void CRouteProfileHandler::StartOverride(const Sax::MAttributes& aAttributes)
    {
    CheckPlace(true);
    m_inOverride = true;
    if (m_roadType == KUnknownRoadType)
        return;
    Sax::ForEachAttribute(aAttributes, [&](const MString& aName, const MString& aValue)
        {
        if (aName == "type")
            Router::ReadVehicleAccessFlagsFromXml(m_profile->restrictionOverride[m_roadType], aValue);
        });
    }

void CRouteProfileHandler::StartGradientsApplyTo(const Sax::MAttributes& aAttributes)
    {
    CheckPlace(false);
    m_inGradientsApplyTo = true;
    // Each element adds one road type to the flags StartRoot cleared; several elements accumulate.
    Sax::ForEachAttribute(aAttributes, [&](const MString& aName, const MString& aValue)
        {
        if (aName == "type")
            Router::ReadRoadTypeFlagFromXml(m_profile->gradientFlags, aValue);
        });
    }

void CRouteProfileHandler::StartGradient(const Sax::MAttributes& aAttributes)
    {
    CheckPlace(false);
    m_inGradient = true;
    int gradient = -1;
    double speed = 0;
    double bonus = 0;
    Sax::ForEachAttribute(aAttributes, [&](const MString& aName, const MString& aValue)
        {
        // The first type attribute wins. Names match GradientName case-insensitively, and the
        // lowest matching index is taken.
        if (aName == "type" && gradient < 0)
            {
            for (int j = 0; j < int(RouteProfile::KGradientCount) && gradient < 0; j++)
                if (aValue.Compare(String(GradientName(j)), StringMatchMethod::FoldCase) == 0)
                    gradient = j;
            }
        else if (aName == "speed")
            speed = ReadDouble(aValue);
        else if (aName == "bonus")
            bonus = ReadDouble(aValue);
        });
    RouteProfile& profile = *m_profile;
    // A gradient without a recognised type is skipped, not treated as corrupt; its speed and bonus
    // are discarded.
    if (gradient < 0 || size_t(gradient) >= profile.gradientSpeed.size() || size_t(gradient) >= profile.gradientBonus.size())
        return;
    profile.gradientSpeed[size_t(gradient)] = speed;
    profile.gradientBonus[size_t(gradient)] = bonus;
    }

} // namespace HalvorineCore
