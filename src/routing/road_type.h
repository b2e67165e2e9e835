// Road types as routers price them: a road's FeatureInfo with the vehicle limits that change its
// cost, the growing set of them met while a network is built, and the degree squares that name
// areas of routing data.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/string.h"
#include "mapdata/feature_info.h"

namespace HalvorineCore {

class CMapDataBase;
class DataVersion;
class InputStream;
class MapObject;
class OutputStream;
class VehicleType;

namespace Router {

/** The access bits that name vehicle types (bit 26 and up); the bits below are road properties. */
constexpr uint32_t KVehicleTypeBits = 0xFC000000;

/** The route types of ferries, which routes take only when asked to. */
constexpr unsigned KVehicularFerry = 14;
constexpr unsigned KPassengerFerry = 15;

/** A road's FeatureInfo with the vehicle limits and flags that change what it costs. */
class TExtendedRoadType
    {
    public:
    TExtendedRoadType() = default;
    explicit TExtendedRoadType(FeatureInfo aRouteInfo): routeInfo(aRouteInfo) { }
    /** The type of a road object: its FeatureInfo, its custom road type, and its limits when it has other access restrictions. */
    explicit TExtendedRoadType(const MapObject& aRoad);
    /**
    The stored form: varint FeatureInfo (the old packed arc flags before major version 8), varint
    reverse index when aWithReverseIndex, seven big-endian floats, and a flags byte (a hazardous
    materials byte, 1 forbidden, before version 8.4).
    */
    TExtendedRoadType(InputStream& aStream, bool aWithReverseIndex, const DataVersion& aVersion);
    void WriteSerialized(OutputStream& aStream, bool aWithReverseIndex) const;

    /** The row of the compiled weight table: road type + 64 x gradient + 512 x toll; 0 for a non-route. */
    unsigned WeightIndex() const noexcept
        {
        if (!routeInfo.Route())
            return 0;
        const unsigned roadType = HasCustomRoadType() ? unsigned(flags >> 2) : routeInfo.Type();
        return roadType + (routeInfo.Gradient() << 6) + (routeInfo.Toll() ? 512 : 0);
        }
    bool HasCustomRoadType() const noexcept { return (flags & KCustomRoadTypeFlag) != 0; }
    bool HazMatForbidden() const noexcept { return (flags & KHazMatForbiddenFlag) != 0; }
    /** The seven limits in their stored order: weight, axle loads, height, width, length. */
    std::array<float, 7> Limits() const noexcept;

    /** reverseIndex takes no part. */
    bool operator<(const TExtendedRoadType& aOther) const noexcept;
    bool operator==(const TExtendedRoadType& aOther) const noexcept { return !(*this < aOther) && !(aOther < *this); }

    static constexpr uint8_t KHazMatForbiddenFlag = 1;
    static constexpr uint8_t KCustomRoadTypeFlag = 2;

    /** For a type used in a direction of travel, bit 26 means the direction runs against the one-way. */
    FeatureInfo routeInfo;
    /** The type for the opposite direction of travel, in the same array; 0 for none. */
    uint32_t reverseIndex = 0;
    /** 0 for no limit; weights as the road's attributes give them, lengths in metres. */
    float maxWeight = 0;
    float maxAxleLoad = 0;
    float maxDoubleAxleLoad = 0;
    float maxTripleAxleLoad = 0;
    float maxHeight = 0;
    float maxWidth = 0;
    float maxLength = 0;
    /** Bit 0 hazardous materials forbidden; bit 1 a custom road type is present; bits 2-7 the custom road type + 32. */
    uint8_t flags = 0;
    };

/** The road types met while a network is built, each with its index and the type of its other direction. */
class TRoadTypeSet
    {
    public:
    /** Holds index 0: an unclassified road with no limits. */
    TRoadTypeSet();
    /** The index of aRoad's type with aRouteInfo in place of its FeatureInfo; a new type is added with its reverse. */
    uint32_t AddRouteInfo(const MapObject& aRoad, FeatureInfo aRouteInfo);
    /** Every type at the position of its index. */
    std::shared_ptr<std::vector<TExtendedRoadType>> Array() const;
    size_t Size() const { return m_types.size(); }

    private:
    std::map<TExtendedRoadType, uint32_t> m_types;
    };

/**
Whether one of the road's weight, axle-load, size or hazardous-materials limits shuts the
vehicle out; only roads with other access restrictions (FeatureInfo bit 31) have them. aViolated,
when given, is reset to a car without dimensions and then receives every violated limit.
*/
bool ForbiddenByOtherAccessFlag(const MapObject& aRoad, const VehicleType& aVehicle, VehicleType* aViolated);
/** The same for the object with that id in the database; false without a database, id or object. */
bool ForbiddenByOtherAccessFlag(CMapDataBase* aDataBase, uint64_t aId, const VehicleType& aVehicle);

/** The south-west corner (longitude, latitude) of the square of aSize degrees that holds the point. Throws KErrorInvalidParameter for a size below 1 or a position that is not finite. */
std::pair<int, int> DegreeSquareSWCorner(double aLongitude, double aLatitude, int aSize);
/** The name of a square from its south-west corner: "N51W001", "S05E010_2x2". */
String DegreeSquareSuffix(int aLongitude, int aLatitude, int aSize);
/**
A number for the square of aSize degrees that holds the point: aSize x (column + 360 x row) + 181,
columns and rows counted from 180 W and 90 S. Throws KErrorInvalidParameter for a size below 1 or a position that is not finite.
*/
int EncodeDegreeSquare(double aLongitude, double aLatitude, int aSize);
/**
The corner (longitude, latitude) numbered aCode in the scheme that counts one-degree squares from
1 at 180 W, 90 S: ((aCode - 1) mod 360 - 180, (aCode - 1) div 360 - 90). It is not the inverse of
EncodeDegreeSquare, whose numbers are 180 higher; both schemes are in use in stored data. Throws
15 for a code below 1 or above 64980, the largest either scheme makes.
*/
std::pair<int, int> DecodeDegreeSquare(int aCode);

} // namespace Router

} // namespace HalvorineCore
