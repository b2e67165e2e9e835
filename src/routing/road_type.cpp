/*
 * Turns road objects and stored bytes into road types, keeps the set of distinct types met while a
 * network is built, checks a vehicle's weight, size and hazardous-materials limits against a
 * road's attributes, and maps positions to degree squares and back. TExtendedRoadType parses
 * limits only for route roads with other access restrictions. TRoadTypeSet looks types up with
 * operator<, which ignores reverseIndex, and adds each new type together with its reverse
 * direction. ForbiddenByOtherAccessFlag reads the same attribute keys that the constructor parses.
 * The degree-square functions check their input before doing any arithmetic, and throw a Result on
 * bad input.
 */
#include "routing/road_type.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <tuple>

#include <fmt/format.h>

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/database/map_database.h"
#include "mapdata/database/map_metadata.h"
#include "mapdata/map_object.h"
#include "routing/route_profile.h"

namespace HalvorineCore::Router {

namespace {

// The road type of the placeholder that TRoadTypeSet holds at index 0.
constexpr unsigned KUnclassifiedRoad = 9;
// Custom road types 0 to 31 are stored as value + 32 in flags bits 2-7. For example, 5 becomes (37
// << 2) | 2 = 150, plus the hazardous-materials bit if it was already set.
constexpr int KCustomRoadTypeCount = 32;

bool HasOtherAccessLimits(FeatureInfo aInfo)
    {
    // Both bits must be set before any limit attribute is read or enforced.
    return aInfo.Route() && aInfo.OtherAccessRestricted();
    }

// The smaller of two positive limits; 0 stands for none.
float SmallerLimit(float aCurrent, double aValue)
    {
    // The negated test also turns away NaN and negative values, which leave the current limit
    // unchanged.
    if (!(aValue > 0))
        return aCurrent;
    // For example, current 4.0 and value 3.5 give 3.5; current 0 and value 3.5 give 3.5. A
    // repeated height or width key keeps the smaller value.
    return aCurrent > 0 && aCurrent <= aValue ? aCurrent : float(aValue);
    }

bool KeyIs(const Text& aKey, const char* aName)
    {
    return aKey == aName;
    }

} // namespace

TExtendedRoadType::TExtendedRoadType(const MapObject& aRoad):
    routeInfo(aRoad.FeatureInfo())
    {
    const Text attributes = aRoad.StringAttributes();
    const Text custom = attributes.Attribute(String("_custom_route_type"));
    if (custom.Length() != 0)
        {
        unsigned used = 0;
        const int32_t value = custom.ToInt32(&used);
        // The whole text must parse and lie within 0 to 31: "12a" or "40" leave flags untouched. A
        // match keeps only the hazardous-materials bit from the old flags.
        if (used == custom.Length() && value >= 0 && value < KCustomRoadTypeCount)
            flags = uint8_t((flags & KHazMatForbiddenFlag) | KCustomRoadTypeFlag | ((value + 32) << 2));
        }
    // Without these restrictions every limit stays 0, meaning none.
    if (!HasOtherAccessLimits(routeInfo))
        return;
    unsigned position = 0;
    Text key;
    Text value;
    while (aRoad.NextStringAttribute(position, key, value))
        {
        // Only attribute keys that start with an underscore carry limits.
        if (key.Length() == 0 || key.Data()[0] != '_')
            continue;
        auto number = [&value]() { return value.ToDouble(); };
        // Weight, axle-load and length keys take the last positive value, unlike height and width.
        if (KeyIs(key, "_maxweight") && number() > 0)
            maxWeight = float(number());
        else if (KeyIs(key, "_maxaxleload") && number() > 0)
            maxAxleLoad = float(number());
        else if (KeyIs(key, "_maxdoubleaxleload") && number() > 0)
            maxDoubleAxleLoad = float(number());
        else if (KeyIs(key, "_maxtripleaxleload") && number() > 0)
            maxTripleAxleLoad = float(number());
        else if (KeyIs(key, "_maxheight") || KeyIs(key, "_maxheight:physical"))
            maxHeight = SmallerLimit(maxHeight, value.ToDimension());
        else if (KeyIs(key, "_w") || KeyIs(key, "_maxwidth"))
            maxWidth = SmallerLimit(maxWidth, value.ToDimension());
        else if (KeyIs(key, "_maxlength") && value.ToDimension() > 0)
            maxLength = float(value.ToDimension());
        else if (KeyIs(key, "_hazmat") && value == "no")
            flags |= KHazMatForbiddenFlag;
        }
    }

TExtendedRoadType::TExtendedRoadType(InputStream& aStream, bool aWithReverseIndex, const DataVersion& aVersion)
    {
    const uint32_t word = aStream.ReadUintMax32();
    // Data of major version 7 or lower stores the older packed arc flags.
    routeInfo = aVersion.majorVersion <= 7 ? FeatureInfo::FromKArcFlags(word) : FeatureInfo::FromWord(word);
    if (aWithReverseIndex)
        reverseIndex = aStream.ReadUintMax32();
    maxWeight = aStream.ReadFloat();
    maxAxleLoad = aStream.ReadFloat();
    maxDoubleAxleLoad = aStream.ReadFloat();
    maxTripleAxleLoad = aStream.ReadFloat();
    maxHeight = aStream.ReadFloat();
    maxWidth = aStream.ReadFloat();
    maxLength = aStream.ReadFloat();
    // Read as a sized number, which fails at the end of any stream, where a lone byte may read as 0.
    const uint8_t byte = uint8_t(aStream.ReadUintOfSize(1));
    // Before 8.4 the byte was only a hazardous-materials flag. Only the value 1 sets it; any other
    // value reads as no flags.
    if (aVersion < DataVersion(8, 4))
        flags = byte == 1 ? KHazMatForbiddenFlag : 0;
    else
        flags = byte;
    }

void TExtendedRoadType::WriteSerialized(OutputStream& aStream, bool aWithReverseIndex) const
    {
    aStream.WriteUint(uint64_t(routeInfo.Word()));
    // The reader must be given the same aWithReverseIndex, or every field after this one shifts.
    if (aWithReverseIndex)
        aStream.WriteUint(uint64_t(reverseIndex));
    // Limits() gives the floats in the order the stream constructor reads them.
    for (const float limit: Limits())
        aStream.WriteFloat(limit);
    aStream.WriteUint8(flags);
    }

std::array<float, 7> TExtendedRoadType::Limits() const noexcept
    {
    return { maxWeight, maxAxleLoad, maxDoubleAxleLoad, maxTripleAxleLoad, maxHeight, maxWidth, maxLength };
    }

bool TExtendedRoadType::operator<(const TExtendedRoadType& aOther) const noexcept
    {
    auto key = [](const TExtendedRoadType& t)
        {
        // The custom bits are compared only when the custom flag is set. reverseIndex is left out,
        // so a lookup finds a type whatever its pairing.
        return std::make_tuple(t.routeInfo.Word(), t.HasCustomRoadType(), t.HasCustomRoadType() ? t.flags >> 2 : 0, t.Limits(),
                               t.HazMatForbidden());
        };
    return key(*this) < key(aOther);
    }

TRoadTypeSet::TRoadTypeSet()
    {
    // Index 0 points to itself as its own reverse through the default reverseIndex of 0.
    m_types.emplace(TExtendedRoadType(FeatureInfo(FeatureType(KUnclassifiedRoad))), 0);
    }

uint32_t TRoadTypeSet::AddRouteInfo(const MapObject& aRoad, FeatureInfo aRouteInfo)
    {
    TExtendedRoadType type(aRoad);
    // The limits and custom type come from the object, but the direction-specific FeatureInfo is
    // the caller's.
    type.routeInfo = aRouteInfo;
    if (const auto found = m_types.find(type); found != m_types.end())
        return found->second;
    TExtendedRoadType reverse = type;
    reverse.routeInfo = aRouteInfo.ArcRouteInfo(false);
    // The reverse's stored reverseIndex is the index of this direction, because new types are
    // added in pairs.
    if (const auto found = m_types.find(reverse); found != m_types.end())
        return found->first.reverseIndex;
    const uint32_t index = uint32_t(m_types.size());
    // A type equal to its own reverse takes one index and points to itself.
    if (reverse == type)
        {
        type.reverseIndex = index;
        m_types.emplace(type, index);
        return index;
        }
    // Otherwise the pair takes two consecutive indexes. With 5 types already held, the type gets 5
    // (reverse 6), the reverse gets 6 (reverse 5), and the size becomes 7.
    type.reverseIndex = index + 1;
    reverse.reverseIndex = index;
    m_types.emplace(type, index);
    m_types.emplace(reverse, index + 1);
    return index;
    }

std::shared_ptr<std::vector<TExtendedRoadType>> TRoadTypeSet::Array() const
    {
    // Each index equals the map size at insertion, so indexes run densely from 0 and every slot is
    // filled.
    auto array = std::make_shared<std::vector<TExtendedRoadType>>(m_types.size());
    for (const auto& [type, index]: m_types)
        (*array)[index] = type;
    return array;
    }

bool ForbiddenByOtherAccessFlag(const MapObject& aRoad, const VehicleType& aVehicle, VehicleType* aViolated)
    {
    if (aViolated)
        {
        *aViolated = VehicleType();
        aViolated->accessFlags = VehicleType::KMotorVehicle | VehicleType::KObeysOneWay;
        }
    if (!HasOtherAccessLimits(aRoad.FeatureInfo()))
        return false;
    const Text attributes = aRoad.StringAttributes();
    bool forbidden = false;
    // Records a violated limit; without a record to fill the first one decides.
    auto test = [&](double aVehicleValue, double aLimit, double VehicleType::*aField)
        {
        // An absent or unparsable limit (0) never forbids, and a vehicle exactly at the limit
        // passes.
        if (!(aLimit > 0 && aLimit < aVehicleValue))
            return false;
        forbidden = true;
        if (!aViolated)
            return true;
        double& recorded = aViolated->*aField;
        recorded = recorded > 0 ? std::min(recorded, aLimit) : aLimit;
        return false;
        };
    struct Number { double VehicleType::*field; const char* key; };
    static constexpr Number KNumbers[] =
        {
        { &VehicleType::weight, "_maxweight" }, { &VehicleType::axleLoad, "_maxaxleload" },
        { &VehicleType::doubleAxleLoad, "_maxdoubleaxleload" }, { &VehicleType::tripleAxleLoad, "_maxtripleaxleload" }
        };
    for (const Number& n: KNumbers)
        if (aVehicle.*n.field > 0 && test(aVehicle.*n.field, attributes.Attribute(String(n.key)).ToDouble(), n.field))
            return true;
    struct Dimension { double VehicleType::*field; const char* key; };
    static constexpr Dimension KDimensions[] =
        {
        { &VehicleType::height, "_maxheight" }, { &VehicleType::height, "_maxheight:physical" },
        { &VehicleType::width, "_w" }, { &VehicleType::width, "_maxwidth" }, { &VehicleType::length, "_maxlength" }
        };
    for (const Dimension& d: KDimensions)
        if (aVehicle.*d.field > 0 && test(aVehicle.*d.field, aRoad.DimensionAttribute(String(d.key)), d.field))
            return true;
    if (aVehicle.hazMat && attributes.Attribute(String("_hazmat")) == "no")
        {
        if (!aViolated)
            return true;
        aViolated->hazMat = true;
        forbidden = true;
        }
    return forbidden;
    }

bool ForbiddenByOtherAccessFlag(CMapDataBase* aDataBase, uint64_t aId, const VehicleType& aVehicle)
    {
    // With no database or id there is nothing to check, and the road counts as allowed.
    if (!aDataBase || aId == 0)
        return false;
    const std::unique_ptr<MapObject> road = aDataBase->LoadObjectById(aId);
    return road && ForbiddenByOtherAccessFlag(*road, aVehicle, nullptr);
    }

namespace {

void CheckDegreeSquare(double aLongitude, double aLatitude, int aSize)
    {
    // Rejecting magnitudes above 1e6 keeps the floor quotients within int range.
    if (aSize < 1 || !std::isfinite(aLongitude) || !std::isfinite(aLatitude) || std::fabs(aLongitude) > 1e6 || std::fabs(aLatitude) > 1e6)
        throw Result(KErrorInvalidParameter);
    }

} // namespace

std::pair<int, int> DegreeSquareSWCorner(double aLongitude, double aLatitude, int aSize)
    {
    CheckDegreeSquare(aLongitude, aLatitude, aSize);
    // For example, longitude -0.5 and latitude 51.3 with size 1 give (-1, 51); with size 2 they
    // give (-2, 50).
    return { aSize * int(std::floor((aLongitude + 180) / aSize)) - 180, aSize * int(std::floor((aLatitude + 90) / aSize)) - 90 };
    }

String DegreeSquareSuffix(int aLongitude, int aLatitude, int aSize)
    {
    // Zero latitude counts as north and zero longitude as east.
    const char* north = aLatitude < 0 ? "S" : "N";
    const char* east = aLongitude < 0 ? "W" : "E";
    // Widening before abs keeps the smallest int from overflowing.
    const int64_t latitude = std::abs(int64_t(aLatitude));
    const int64_t longitude = std::abs(int64_t(aLongitude));
    if (aSize >= 2)
        return String(fmt::format("{}{:02d}{}{:03d}_{}x{}", north, latitude, east, longitude, aSize, aSize));
    return String(fmt::format("{}{:02d}{}{:03d}", north, latitude, east, longitude));
    }

int EncodeDegreeSquare(double aLongitude, double aLatitude, int aSize)
    {
    CheckDegreeSquare(aLongitude, aLatitude, aSize);
    const int64_t column = int64_t(std::floor((aLongitude + 180) / aSize));
    const int64_t row = int64_t(std::floor((aLatitude + 90) / aSize));
    // For example, (-0.5, 51.3) with size 1 gives column 179 and row 141, so the code is 179 + 360
    // x 141 + 181 = 51120.
    const int64_t code = aSize * (column + 360 * row) + 181;
    // Large sizes or extreme rows can push the product past int32, so the check uses the int64
    // code.
    if (code < std::numeric_limits<int32_t>::min() || code > std::numeric_limits<int32_t>::max())
        throw Result(KErrorInvalidParameter);
    return int(code);
    }

std::pair<int, int> DecodeDegreeSquare(int aCode)
    {
    if (aCode < 1 || aCode > 64980)
        throw Result(KErrorInvalidParameter);
    // For example, code 1 gives (-180, -90), but 51120 gives (179, 51) rather than the (-1, 51) it
    // was encoded from.
    return { (aCode - 1) % 360 - 180, (aCode - 1) / 360 - 90 };
    }

} // namespace HalvorineCore::Router
