// Feature codes: the packed 32-bit FeatureInfo word and the feature-type vocabulary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "core/result.h"

namespace HalvorineCore {

class InputStream;
class OutputStream;
class MString;

/**
A feature type: 0 to 30 route types, 31 unknown route, 32 unknown non-route, otherwise three
lower-case letters packed five bits each (a = 1, first letter highest); 0x7FFF for none.
*/
using FeatureType = uint16_t;

constexpr FeatureType KUnknownRouteType = 31;
constexpr FeatureType KUnknownNonRouteType = 32;
constexpr FeatureType KNoFeatureType = 0x7FFF;

/** The three-letter feature type of a text such as "zoo"; each letter must be a to z. */
constexpr FeatureType LetterFeatureType(const char (&aLetters)[4]) noexcept
    {
    return FeatureType(((aLetters[0] - 'a' + 1) << 10) | ((aLetters[1] - 'a' + 1) << 5) | (aLetters[2] - 'a' + 1));
    }

/** The geocoding category of a feature type, 0 (none) to 45. */
using GeoCodeType = int;

/*
The word:
  bits 0-1    route class: 0 non-route, 1 bridge, 2 tunnel, 3 ordinary route
  bits 2-5    level, signed 4-bit, -8 to 7
A route word (route class 1 to 3):
  bits 6-10   route type 0 to 31
  bit 11      one-way (with bit 26: against the direction of the geometry)
  bit 12      drive on left
  bit 13      roundabout
  bit 14      toll
  bits 15-22  speed limit in km/h, 0 = none
  bits 23-25  gradient code; bit 25 = downhill
  bit 26      backward
  bits 27-31  restricted: pedestrians, cycles, motor vehicles, emergency vehicles; other rules
A non-route word:
  bits 6-20   feature type, 15 bits
  bits 21-31  sub-type 0 to 2047
*/
class FeatureInfo
    {
    public:
    /** The selector of SetField. */
    enum Field: unsigned
        {
        KBridgeOrTunnel = 1,
        KLevel = 2,
        KType = 3,
        KOneWay = 4,
        KOneWayBackward = 5,
        KDriveOnLeft = 6,
        KRoundabout = 7,
        KToll = 8,
        KSpeedLimit = 9,
        KGradient = 10,
        /** aValue holds the access bits in word positions 27-29. */
        KPublicAccess = 11,
        /** aValue holds the access bits in word positions 28-30. */
        KVehicleAccess = 12,
        KPedestrianAccess = 13,
        KCycleAccess = 14,
        KMotorVehicleAccess = 15,
        KEmergencyVehicleAccess = 16,
        KOtherAccessRestricted = 17,
        KSubType = 18,
        KRawValue = 19
        };

    static constexpr uint32_t KRouteClassMask = 0x3;
    static constexpr uint32_t KLevelMask = 0x3C;
    static constexpr uint32_t KRouteTypeMask = 0x7C0;
    static constexpr uint32_t KOneWayFlag = 0x800;
    static constexpr uint32_t KDriveOnLeftFlag = 0x1000;
    static constexpr uint32_t KRoundaboutFlag = 0x2000;
    static constexpr uint32_t KTollFlag = 0x4000;
    static constexpr uint32_t KSpeedLimitMask = 0x7F8000;
    static constexpr uint32_t KGradientMask = 0x3800000;
    static constexpr uint32_t KDownhillFlag = 0x2000000;
    static constexpr uint32_t KBackwardFlag = 0x4000000;
    static constexpr uint32_t KPedestriansRestrictedFlag = 0x8000000;
    static constexpr uint32_t KCyclesRestrictedFlag = 0x10000000;
    static constexpr uint32_t KMotorVehiclesRestrictedFlag = 0x20000000;
    static constexpr uint32_t KEmergencyVehiclesRestrictedFlag = 0x40000000;
    static constexpr uint32_t KOtherAccessRestrictedFlag = 0x80000000;
    static constexpr uint32_t KNonRouteTypeMask = 0x1FFFC0;
    static constexpr uint32_t KSubTypeMask = 0xFFE00000;
    static constexpr unsigned KMaxSubType = 2047;

    /** The unknown non-route type, level 0, sub-type 0: 0x800. */
    constexpr FeatureInfo() noexcept = default;
    /** A route word of route class 3 for a type below 32, else a non-route word with sub-type 0. */
    explicit FeatureInfo(FeatureType aType) noexcept;
    /** As FeatureInfo(aType) with the sub-type, at most 2047, of a non-route word; route types ignore it. */
    FeatureInfo(FeatureType aType, unsigned aSubType) noexcept;
    /** The unknown non-route type with a sub-type of at most 2047. */
    explicit FeatureInfo(unsigned aSubType) noexcept;
    /** Converts an old type code read from a map object on layer aLayer with attribute text aAttributes. */
    FeatureInfo(const MString& aLayer, const MString& aAttributes, unsigned aOldCode);
    /** Converts an old type code under a layer mask (see RoadTypeMask). */
    FeatureInfo(unsigned aMask, const MString& aAttributes, unsigned aOldCode);

    static constexpr FeatureInfo FromWord(uint32_t word) noexcept { FeatureInfo f; f.m_word = word; return f; }
    /** Decodes the packed arc flags of routing data. */
    static FeatureInfo FromKArcFlags(unsigned aArcFlags) noexcept;

    constexpr uint32_t Word() const noexcept { return m_word; }
    constexpr bool operator==(const FeatureInfo&) const noexcept = default;

    /** An unsigned varint of at most 5 bytes. */
    void Read(InputStream& aStream);
    void Write(OutputStream& aStream) const;

    // Reading back. The flags below are false, and the numbers 0, on a non-route word.
    constexpr unsigned RouteClass() const noexcept { return m_word & KRouteClassMask; }
    constexpr bool Route() const noexcept { return RouteClass() != 0; }
    constexpr bool Bridge() const noexcept { return RouteClass() == 1; }
    constexpr bool Tunnel() const noexcept { return RouteClass() == 2; }
    constexpr int Level() const noexcept { return int((m_word >> 2) & 7) - int((m_word >> 2) & 8); }
    constexpr FeatureType Type() const noexcept
        {
        return FeatureType(Route() ? (m_word & KRouteTypeMask) >> 6 : (m_word & KNonRouteTypeMask) >> 6);
        }
    constexpr unsigned SubType() const noexcept { return Route() ? 0 : m_word >> 21; }
    constexpr bool OneWay() const noexcept { return RouteFlag(KOneWayFlag); }
    /** Bit 26 on a route word: with OneWay, travel is against the direction of the geometry. */
    constexpr bool Backward() const noexcept { return RouteFlag(KBackwardFlag); }
    constexpr bool DriveOnLeft() const noexcept { return RouteFlag(KDriveOnLeftFlag); }
    constexpr bool Roundabout() const noexcept { return RouteFlag(KRoundaboutFlag); }
    constexpr bool Toll() const noexcept { return RouteFlag(KTollFlag); }
    /** In km/h; 0 for none. */
    constexpr unsigned SpeedLimit() const noexcept { return Route() ? (m_word & KSpeedLimitMask) >> 15 : 0; }
    constexpr unsigned Gradient() const noexcept { return Route() ? (m_word & KGradientMask) >> 23 : 0; }
    constexpr bool PedestriansRestricted() const noexcept { return RouteFlag(KPedestriansRestrictedFlag); }
    constexpr bool CyclesRestricted() const noexcept { return RouteFlag(KCyclesRestrictedFlag); }
    constexpr bool MotorVehiclesRestricted() const noexcept { return RouteFlag(KMotorVehiclesRestrictedFlag); }
    constexpr bool EmergencyVehiclesRestricted() const noexcept { return RouteFlag(KEmergencyVehiclesRestrictedFlag); }
    constexpr bool OtherAccessRestricted() const noexcept { return RouteFlag(KOtherAccessRestrictedFlag); }

    /**
    Sets one field. Route-only fields turn a non-route word into a route word of the unknown route
    type, and the sub-type turns a route word into a non-route word of the unknown non-route
    type; the level always survives. Unknown selectors change nothing.
    */
    void SetField(Field aField, unsigned aValue) noexcept;
    /** Replaces the type within its kind; 66 or 67, with the word unchanged, when the kind differs. */
    Result SetType(FeatureType aType) noexcept;
    /**
    Makes the word a route word (class 3, unknown route type) or a non-route word (unknown type)
    as aRoute says, keeping the level, unless it already is one; then stores aValue << aShift under aMask.
    */
    void SetValueAndFixUp(bool aRoute, unsigned aMask, unsigned aShift, unsigned aValue) noexcept;
    /** Makes the word a route word as SetValueAndFixUp does, then sets or clears the bits of aMask. */
    void SetRouteFlagAndFixUp(unsigned aMask, unsigned aValue) noexcept;

    /** The index, 0 to 1023, of the routing weights of a route word; 0 for a non-route word. */
    unsigned WeightIndex(bool aCustomType) const noexcept;
    /** The word as seen travelling along (aForwards) or against the geometry. */
    FeatureInfo ArcRouteInfo(bool aForwards) const noexcept;
    /** Direction bits with the inverted route class above them, so routes sort before tunnels before bridges. */
    uint32_t TunnelsBridgesAndDirectionSortValue() const noexcept;
    /** Negative when this word is drawn before aOther, positive after, 0 when the order does not matter. */
    int CompareForDisplay(const FeatureInfo& aOther) const noexcept;

    private:
    constexpr bool RouteFlag(uint32_t aFlag) const noexcept { return Route() && (m_word & aFlag) != 0; }
    void MakeRoute() noexcept;
    void MakeNonRoute() noexcept;

    uint32_t m_word = 0x800;
    };

/** The name of a feature type; a type without a name gives its letters or its decimal number. */
std::string FeatureTypeName(FeatureType aType);
/** The feature type of a name, a short form or three letters; 0x7FFF when there is none. */
FeatureType FeatureTypeFromName(const MString& aName);
/** The name of a route type 0 to 31, "custom0" to "custom31" for 32 to 63, else "invalid". */
std::string RouteTypeName(unsigned aRouteType);
/** The route type 0 to 63 of a name; 31 when there is none. */
unsigned RouteTypeFromName(const MString& aName);

bool FeatureTypeIsRoad(FeatureType aType) noexcept;
bool FeatureTypeIsCity(FeatureType aType) noexcept;
bool FeatureTypeIsPOI(FeatureType aType) noexcept;
bool FeatureTypeIsPath(FeatureType aType) noexcept;
bool FeatureTypeIsLink(FeatureType aType) noexcept;
/** The route type that stands for a group of similar route types. */
FeatureType MajorRouteType(FeatureType aType) noexcept;

/** "up0" to "up3" for 0 to 3, "down0" to "down3" for 4 to 7, else "invalid gradient". */
const char* GradientName(int aGradient) noexcept;
/** The gradient code of a stretch of aLength metres between two heights in metres; -32768 is unknown. */
int GradientCode(short aStartHeight, short aEndHeight, int aLength) noexcept;

/** A speed limit text ("50", "30 mph", "DE:urban") in km/h; 0 when not understood. */
double OsmSpeedLimit(const MString& aText);

GeoCodeType GeoCodeTypeFromFeatureType(FeatureType aType) noexcept;

/** The mask of the bits of an old type code on layer aLayer that are road attributes. */
unsigned RoadTypeMask(const MString& aLayer);

/** A row of the feature vocabulary. */
struct FeatureTypeNameRow
    {
    FeatureType m_type;
    const char* m_name;
    };

/** The feature vocabulary: 313 rows naming 312 codes (26, "subway", stands twice). */
extern const FeatureTypeNameRow KFeatureVocabulary[313];

/** A name map built from vocabulary rows: the first row of each code gives its name. */
std::map<FeatureType, const char*> FeatureTypeNameMap(const FeatureTypeNameRow* aRows, size_t aCount);

} // namespace HalvorineCore
