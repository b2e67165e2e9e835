// The FeatureInfo word: construction, fields, old type codes, and the classes, gradients, speed limits
// and geocoding categories of feature types.
#include "mapdata/feature_info.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "core/stream.h"
#include "core/string.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

namespace {

// Being constexpr, this lets three-letter codes serve as case labels and as the elements of sorted
// constant arrays.
constexpr FeatureType L(const char (&aLetters)[4]) noexcept { return LetterFeatureType(aLetters); }

constexpr uint32_t KRouteWordOfUnknownType = 0x7C3; // route class 3, route type 31
constexpr uint32_t KNonRouteWordOfUnknownType = 0x800; // type 32, sub-type 0
// A non-route type keeps 15 bits, stored from bit 6, so the sub-type can start at bit 21.
constexpr uint32_t KNonRouteTypeBits = 0x7FFF;

// These restriction sets are given to the route types that OldLetterRouteType decodes.
constexpr uint32_t KAllVehiclesRestricted = FeatureInfo::KPedestriansRestrictedFlag | FeatureInfo::KCyclesRestrictedFlag |
                                            FeatureInfo::KMotorVehiclesRestrictedFlag | FeatureInfo::KEmergencyVehiclesRestrictedFlag;
constexpr uint32_t KNonPedestriansRestricted = FeatureInfo::KCyclesRestrictedFlag | FeatureInfo::KMotorVehiclesRestrictedFlag |
                                               FeatureInfo::KEmergencyVehiclesRestrictedFlag;

// A sub-type above KMaxSubType is pinned to KMaxSubType rather than wrapping into neighbouring
// bits.
constexpr uint32_t ClampedSubType(unsigned aSubType) noexcept
    {
    return std::min(aSubType, FeatureInfo::KMaxSubType) << 21;
    }

} // namespace

// The two low bits are the route class, and 0 marks a non-route word. A type below 32 therefore
// gets class 3 and becomes a route; a larger type leaves them 0.
FeatureInfo::FeatureInfo(FeatureType aType) noexcept:
    m_word(((uint32_t(aType) & KNonRouteTypeBits) << 6) | (aType < 32 ? 3 : 0))
    {
    }

// A route word ignores aSubType, because its upper bits hold the speed limit and gradient instead.
FeatureInfo::FeatureInfo(FeatureType aType, unsigned aSubType) noexcept:
    FeatureInfo(aType)
    {
    if (aType >= 32)
        m_word |= ClampedSubType(aSubType);
    }

FeatureInfo::FeatureInfo(unsigned aSubType) noexcept:
    m_word(KNonRouteWordOfUnknownType | ClampedSubType(aSubType))
    {
    }

// The layer name picks the bit mask through RoadTypeMask; a layer that matches no pattern gets
// mask 0.
FeatureInfo::FeatureInfo(const MString& aLayer, const MString& aAttributes, unsigned aOldCode):
    FeatureInfo(RoadTypeMask(aLayer), aAttributes, aOldCode)
    {
    }

namespace {

/** A route type decoded from an old type code, with the access restrictions it implies. */
struct OldRouteType
    {
    uint8_t m_type = KUnknownRouteType;
    // Whether an unpaved surface makes the route type 23 (unpaved road).
    bool m_surfaceDecides = false;
    uint32_t m_restrictions = 0;
    };

// Paved types may become type 23 when the surface attribute is unpaved; Plain types keep their
// type and carry fixed restrictions.
constexpr OldRouteType Paved(uint8_t aType) { return { aType, true, 0 }; }
constexpr OldRouteType Plain(uint8_t aType, uint32_t aRestrictions = 0) { return { aType, false, aRestrictions }; }

/** By the 6-bit road code of road layers: bits 6-11 of the masked code. */
bool OldRoadCodeRouteType(unsigned aRoadCode, OldRouteType& aRoute)
    {
    constexpr uint32_t motor = FeatureInfo::KMotorVehiclesRestrictedFlag;
    // A code not listed returns false, so the caller falls back to the road class.
    switch (aRoadCode)
        {
        case 4: aRoute = Paved(0); return true;
        case 5: aRoute = Paved(1); return true;
        case 8: aRoute = Paved(2); return true;
        case 9: aRoute = Paved(3); return true;
        case 10: aRoute = Paved(4); return true;
        case 11: aRoute = Paved(5); return true;
        case 12: aRoute = Paved(6); return true;
        case 13: aRoute = Paved(7); return true;
        case 14: case 15: aRoute = Paved(8); return true;
        case 16: aRoute = Paved(9); return true;
        case 18: aRoute = Paved(10); return true;
        case 20: aRoute = Plain(11); return true;
        case 24: aRoute = Paved(1); return true;
        case 28: aRoute = Plain(12); return true;
        case 32: aRoute = Plain(14); return true;
        case 36: aRoute = Plain(15, motor); return true;
        case 40: aRoute = Plain(13, motor); return true;
        case 44: aRoute = Plain(21, motor); return true;
        case 48: aRoute = Plain(17, motor); return true;
        case 52: aRoute = Plain(19, motor); return true;
        case 56: aRoute = Plain(22); return true;
        case 58: aRoute = Plain(23); return true;
        default: return false;
        }
    }

/** By the 4-bit road class, bits 8-11 of the unmasked code; classes 14 and 15 decide nothing. */
bool OldRoadClassRouteType(unsigned aRoadClass, OldRouteType& aRoute)
    {
    constexpr uint32_t motor = FeatureInfo::KMotorVehiclesRestrictedFlag;
    static constexpr OldRouteType KByClass[14] =
        {
        Paved(4), Paved(0), Paved(2), Paved(6), Paved(8), Plain(11), Paved(1), Plain(12),
        Plain(14), Plain(15), Plain(19, motor), Plain(21, motor), Plain(17, motor), Plain(19, motor)
        };
    // Classes 14 and 15 fall outside the table and return false, and the letters then decide.
    if (aRoadClass >= std::size(KByClass))
        return false;
    aRoute = KByClass[aRoadClass];
    return true;
    }

/** By the three-letter code of other layers. */
OldRouteType OldLetterRouteType(uint32_t aLetters)
    {
    // Letters not listed give the unknown route type with no restrictions.
    switch (aLetters)
        {
        case L("nar"): case L("lir"): case L("mon"): case L("tra"):
            return Plain(25, KAllVehiclesRestricted);
        case L("pry"): case L("rly"):
            return Plain(24, KAllVehiclesRestricted);
        case L("swy"):
            return Plain(26, KAllVehiclesRestricted);
        case L("ste"):
            return Plain(21, KNonPedestriansRestricted);
        case L("foo"):
            return Plain(18, KNonPedestriansRestricted);
        case L("bri"):
            return Plain(20, FeatureInfo::KMotorVehiclesRestrictedFlag);
        case L("cyc"):
            return Plain(17, FeatureInfo::KMotorVehiclesRestrictedFlag);
        default:
            return Plain(KUnknownRouteType);
        }
    }

bool UnpavedSurface(const MString& aAttributes)
    {
    // Only an exact match with one of these words counts as unpaved; a missing or other surface
    // leaves the type as it is.
    const Text surface = aAttributes.Attribute(Text(u"_su"));
    for (const char* unpaved: { "unpaved", "gravel", "ground", "dirt", "grass" })
        if (surface == unpaved)
            return true;
    return false;
    }

/** The speed limit of the attributes in whole km/h, 0 to 255. */
uint32_t OldCodeSpeedLimit(const MString& aAttributes)
    {
    // Rounding happens before the range test, so 112.6 gives 113. A NaN also fails the test below
    // and gives 0, and anything from 255 up is stored as 255.
    const double speed = std::round(MapObject::SpeedLimit(aAttributes));
    // A negative limit means nothing: stored modulo 256 it would read as a high limit.
    if (!(speed > 0))
        return 0;
    return speed >= 255 ? 255 : uint32_t(speed);
    }

} // namespace

/*
Old map data stores a 32-bit type code whose bits under the layer's mask are road attributes:
  bit 0       tunnel
  bit 1       toll
  bit 2       roundabout
  bits 4-5    1 one-way, 2 one-way backward, 3 drive on left
  bits 6-11   road code (road layers; bits 8-11 alone the road class)
  bits 12-15  level
  bit 16      bridge; a mask with this bit makes a route
  bits 17-31  access bits under the mask; otherwise three letters less one, 5 bits each, the
              first letter highest
Under a mask without bit 16 the code gives a non-route word of its letters whose sub-type is
bit 16 and the bits 0-15 outside the mask, at most 2047.
*/
FeatureInfo::FeatureInfo(unsigned aMask, const MString& aAttributes, unsigned aOldCode)
    {
    const uint32_t code = aOldCode;
    const uint32_t mask = aMask;
    const uint32_t masked = code & mask;
    uint32_t letters = KUnknownNonRouteType;
    // Letters are decoded only when the mask has no bits above 16; the road masks of 0xFFFFFFFF
    // keep the unknown type. Each 5-bit field gains one: all-zero fields give (1<<10)|(1<<5)|1.
    if (mask <= 0x1FFFF)
        letters = (((code >> 27) + 1) << 10) | ((((code >> 22) & 31) + 1) << 5) | (((code >> 17) & 31) + 1);

    // Example: mask 0xF000 lacks bit 16, so the sub-type is code bits 0-11 plus bit 16, clamped,
    // and the letters come from bits 17-31.
    if (!(mask & 0x10000))
        {
        m_word = ((letters & KNonRouteTypeBits) << 6) | ClampedSubType(code & ((~mask & 0xFFFF) | 0x10000));
        return;
        }

    OldRouteType route;
    // A road layer tries the road code, then the road class, and only then the letters; other
    // route layers, such as those with mask 0x1F03F, go to the letters directly.
    const bool roadLayer = (mask & 0xF00) == 0xF00;
    if (!roadLayer || (!OldRoadCodeRouteType((masked >> 6) & 63, route) && !OldRoadClassRouteType((code >> 8) & 15, route)))
        route = OldLetterRouteType(letters);
    // Only types built with Paved can be turned into type 23 by the surface.
    if (route.m_surfaceDecides && UnpavedSurface(aAttributes))
        route.m_type = 23;

    // Bridge (class 1) wins over tunnel (class 2) when both bits are set; with neither set the
    // class is 3.
    uint32_t word = (code & 0x10000) ? 1 : (masked & 1) ? 2 : 3;
    // The level counts only when the mask covers bits 12-15; it fills bits 2-5 as four bits.
    if ((mask & 0xF000) == 0xF000)
        word |= ((code >> 12) & 15) << 2;
    word |= uint32_t(route.m_type) << 6;
    word |= route.m_restrictions;
    // The speed limit, at most 255, fills the eight bits from bit 15.
    word |= OldCodeSpeedLimit(aAttributes) << 15;
    switch ((masked >> 4) & 3)
        {
        case 1: word |= KOneWayFlag; break;
        case 2: word |= KOneWayFlag | KBackwardFlag; break;
        case 3: word |= KDriveOnLeftFlag; break;
        default: break;
        }
    if (masked & 4)
        word |= KRoundaboutFlag;
    if (masked & 2)
        word |= KTollFlag;
    // These single old bits map directly to pedestrian, cycle and emergency restrictions.
    if (masked & (1u << 25))
        word |= KPedestriansRestrictedFlag;
    if (masked & (1u << 17))
        word |= KCyclesRestrictedFlag;
    if (masked & (1u << 28))
        word |= KEmergencyVehiclesRestrictedFlag;
    constexpr uint32_t KAccessBits = 0xBDFC0000;
    // The set excludes bits 17, 25 and 30. When every bit of it is set, motor vehicles are
    // restricted; when only some are set, other access is restricted instead.
    const uint32_t access = masked & KAccessBits;
    if (access == KAccessBits)
        word |= KMotorVehiclesRestrictedFlag;
    else if (access)
        word |= KOtherAccessRestrictedFlag;
    m_word = word;
    }

/*
Arc flags of routing data:
  bits 0-4    route type; 24 road, 25 unpaved road, 26 to 31 unknown
  bits 5-7    gradient code
  bits 8-9    1 one-way, 2 one-way backward, 3 drive on left
  bit 10      roundabout
  bit 11      toll
  bits 12-19  speed limit
  bit 21      cycles restricted
  bits 22-28  with bit 30: all set, motor vehicles restricted
  bit 29      pedestrians restricted
  bit 30      emergency vehicles restricted
  bit 31      other access rules
*/
FeatureInfo FeatureInfo::FromKArcFlags(unsigned aArcFlags) noexcept
    {
    // Arc types 24 and 25 become 22 and 23, and 26 to 31 become unknown; the constructor then sets
    // route class 3 and places the type from bit 6.
    unsigned routeType = aArcFlags & 31;
    if (routeType == 24)
        routeType = 22;
    else if (routeType == 25)
        routeType = 23;
    else if (routeType >= 26)
        routeType = KUnknownRouteType;
    FeatureInfo info{FeatureType(routeType)};
    uint32_t word = info.m_word;
    // The gradient code moves to bits 23-25 and the speed limit, on the line below, to bits 15-22.
    word |= ((aArcFlags >> 5) & 7) << 23;
    switch ((aArcFlags >> 8) & 3)
        {
        case 1: word |= KOneWayFlag; break;
        case 2: word |= KOneWayFlag | KBackwardFlag; break;
        case 3: word |= KDriveOnLeftFlag; break;
        default: break;
        }
    if (aArcFlags & (1u << 10))
        word |= KRoundaboutFlag;
    if (aArcFlags & (1u << 11))
        word |= KTollFlag;
    word |= ((aArcFlags >> 12) & 255) << 15;
    if (aArcFlags & (1u << 21))
        word |= KCyclesRestrictedFlag;
    constexpr uint32_t KMotorVehicleBits = 0x5FC00000; // bits 22-28 and 30
    // Motor vehicles are restricted only when all of bits 22-28 and 30 are set; bit 30 alone still
    // marks emergency vehicles below.
    if ((aArcFlags & KMotorVehicleBits) == KMotorVehicleBits)
        word |= KMotorVehiclesRestrictedFlag;
    if (aArcFlags & (1u << 29))
        word |= KPedestriansRestrictedFlag;
    if (aArcFlags & (1u << 30))
        word |= KEmergencyVehiclesRestrictedFlag;
    if (aArcFlags & (1u << 31))
        word |= KOtherAccessRestrictedFlag;
    return FromWord(word);
    }

void FeatureInfo::Read(InputStream& aStream)
    {
    // The raw word is read and written unchanged, so Read accepts whatever Write produced.
    m_word = aStream.ReadUintMax32();
    }

void FeatureInfo::Write(OutputStream& aStream) const
    {
    aStream.WriteUint(uint64_t(m_word));
    }

void FeatureInfo::MakeRoute() noexcept
    {
    // Converting keeps only the level: every other field is replaced by class 3 and the unknown
    // route type.
    if (!Route())
        m_word = (m_word & KLevelMask) | KRouteWordOfUnknownType;
    }

void FeatureInfo::MakeNonRoute() noexcept
    {
    // Converting keeps only the level, giving the unknown non-route type with sub-type 0.
    if (Route())
        m_word = (m_word & KLevelMask) | KNonRouteWordOfUnknownType;
    }

void FeatureInfo::SetField(Field aField, unsigned aValue) noexcept
    {
    switch (aField)
        {
        case KBridgeOrTunnel:
            {
            // Only the two bits of the route class are taken, so a value that is not a route
            // class cannot make a route word whose class reads as non-route.
            const uint32_t routeClass = aValue & KRouteClassMask;
            // Changing between route and non-route resets the word apart from its level. For
            // example, a non-route word given 2 becomes the unknown route type, then takes class
            // 2.
            if ((routeClass != 0) != Route())
                m_word = (m_word & KLevelMask) | (routeClass ? uint32_t(KUnknownRouteType) << 6 : KNonRouteWordOfUnknownType);
            m_word = (m_word & ~KRouteClassMask) | routeClass;
            return;
            }
        case KLevel:
            {
            // aValue is read as signed, so 0xFFFFFFFF is -1 and is stored as 15 in the four level
            // bits.
            const int level = std::clamp(int32_t(aValue), -8, 7);
            m_word = (m_word & ~KLevelMask) | ((uint32_t(level) & 15) << 2);
            return;
            }
        case KType:
            // A route type turns a non-route word into class 3 keeping the level; a larger type
            // clears a route word down to its level, giving class 0, then stores 15 type bits.
            if (aValue < 32)
                {
                if (!Route())
                    m_word = (m_word & KLevelMask) | 3;
                m_word = (m_word & ~KRouteTypeMask) | (aValue << 6);
                }
            else
                {
                if (Route())
                    m_word &= KLevelMask;
                m_word = (m_word & ~KNonRouteTypeMask) | ((aValue & KNonRouteTypeBits) << 6);
                }
            return;
        case KOneWay:
            // Clearing the backward flag makes this a forward one-way; setting KOneWayBackward to
            // 0 clears both flags, including a plain one-way.
            SetRouteFlagAndFixUp(KOneWayFlag, aValue);
            m_word &= ~KBackwardFlag;
            return;
        case KOneWayBackward:
            SetRouteFlagAndFixUp(KOneWayFlag | KBackwardFlag, aValue);
            return;
        case KDriveOnLeft:
            SetRouteFlagAndFixUp(KDriveOnLeftFlag, aValue);
            return;
        case KRoundabout:
            SetRouteFlagAndFixUp(KRoundaboutFlag, aValue);
            return;
        case KToll:
            SetRouteFlagAndFixUp(KTollFlag, aValue);
            return;
        case KSpeedLimit:
            // The limit is cut to eight bits, not clamped: 300 becomes 44.
            SetValueAndFixUp(true, KSpeedLimitMask, 15, aValue & 255);
            return;
        case KGradient:
            SetValueAndFixUp(true, KGradientMask, 23, aValue & 7);
            return;
        case KPublicAccess:
            // aValue's bits land unshifted, and only the three flags in this mask are kept.
            SetValueAndFixUp(true, KPedestriansRestrictedFlag | KCyclesRestrictedFlag | KMotorVehiclesRestrictedFlag, 0, aValue);
            return;
        case KVehicleAccess:
            SetValueAndFixUp(true, KCyclesRestrictedFlag | KMotorVehiclesRestrictedFlag | KEmergencyVehiclesRestrictedFlag, 0, aValue);
            return;
        case KPedestrianAccess:
            SetRouteFlagAndFixUp(KPedestriansRestrictedFlag, aValue);
            return;
        case KCycleAccess:
            SetRouteFlagAndFixUp(KCyclesRestrictedFlag, aValue);
            return;
        case KMotorVehicleAccess:
            SetRouteFlagAndFixUp(KMotorVehiclesRestrictedFlag, aValue);
            return;
        case KEmergencyVehicleAccess:
            SetRouteFlagAndFixUp(KEmergencyVehiclesRestrictedFlag, aValue);
            return;
        case KOtherAccessRestricted:
            SetRouteFlagAndFixUp(KOtherAccessRestrictedFlag, aValue);
            return;
        case KSubType:
            // Unlike the constructors, the sub-type is cut to 11 bits, not clamped.
            SetValueAndFixUp(false, KSubTypeMask, 21, aValue);
            return;
        case KRawValue:
            // No checks: any bits are taken, including a route class that contradicts the other
            // fields.
            m_word = aValue;
            return;
        }
    }

Result FeatureInfo::SetType(FeatureType aType) noexcept
    {
    // Unlike SetField(KType), this never switches between route and non-route; it returns an error
    // and leaves the word unchanged.
    if (Route())
        {
        if (aType >= 32)
            return KErrorFeatureInfoIsRoute;
        m_word = (m_word & ~KRouteTypeMask) | (uint32_t(aType) << 6);
        return KErrorNone;
        }
    if (aType < 32)
        return KErrorFeatureInfoIsNotRoute;
    m_word = (m_word & ~KNonRouteTypeMask) | ((uint32_t(aType) & KNonRouteTypeBits) << 6);
    return KErrorNone;
    }

void FeatureInfo::SetValueAndFixUp(bool aRoute, unsigned aMask, unsigned aShift, unsigned aValue) noexcept
    {
    // The kind of word is fixed first, which may drop every field except the level; a shift of 32
    // or more would be undefined, so it writes 0.
    if (aRoute)
        MakeRoute();
    else
        MakeNonRoute();
    const uint32_t value = aShift < 32 ? aValue << aShift : 0;
    m_word = (m_word & ~aMask) | (value & aMask);
    }

void FeatureInfo::SetRouteFlagAndFixUp(unsigned aMask, unsigned aValue) noexcept
    {
    // A route flag set on a non-route word first converts the word, discarding its type and
    // sub-type.
    MakeRoute();
    if (aValue)
        m_word |= aMask;
    else
        m_word &= ~aMask;
    }

unsigned FeatureInfo::WeightIndex(bool aCustomType) const noexcept
    {
    if (!Route())
        return 0;
    // Example: type 4, not custom, gradient 2, with toll gives 4 + 128 + 512 = 644; non-route
    // words share index 0 with a plain route type 0.
    return Type() + (aCustomType ? 32 : 0) + (Gradient() << 6) + (Toll() ? 1 << 9 : 0);
    }

FeatureInfo FeatureInfo::ArcRouteInfo(bool aForwards) const noexcept
    {
    // A non-route word has no direction; its bits 25 and 26 belong to the sub-type.
    if (aForwards || !Route())
        return *this;
    // Travelling backwards flips the downhill flag; a one-way also flips its backward flag, while
    // two-way roads keep their direction bits.
    uint32_t word = m_word ^ KDownhillFlag;
    if (word & KOneWayFlag)
        word ^= KBackwardFlag;
    return FromWord(word);
    }

uint32_t FeatureInfo::TunnelsBridgesAndDirectionSortValue() const noexcept
    {
    if (!Route())
        return 0;
    // Class 3 gives 0 and bridge class 1 gives 2, so the value stays below 2^29.
    return (m_word & (KOneWayFlag | KDriveOnLeftFlag | KBackwardFlag)) | ((3 ^ RouteClass()) << 27);
    }

int FeatureInfo::CompareForDisplay(const FeatureInfo& aOther) const noexcept
    {
    // Sort values stay below 2^29, so the differences cannot overflow.
    const int bySortValue = int(aOther.TunnelsBridgesAndDirectionSortValue()) - int(TunnelsBridgesAndDirectionSortValue());
    if (bySortValue)
        return bySortValue;
    const int byGeoCodeType = GeoCodeTypeFromFeatureType(aOther.Type()) - GeoCodeTypeFromFeatureType(Type());
    if (byGeoCodeType)
        return byGeoCodeType;
    return int(SubType()) - int(aOther.SubType());
    }

bool FeatureTypeIsRoad(FeatureType aType) noexcept
    {
    return aType <= 13 || aType == 16 || aType == 22 || aType == 23;
    }

bool FeatureTypeIsPath(FeatureType aType) noexcept
    {
    return (aType >= 17 && aType <= 21) || aType == 28 || aType == 29;
    }

bool FeatureTypeIsLink(FeatureType aType) noexcept
    {
    return aType == 1 || aType == 3 || aType == 5 || aType == 7;
    }

bool FeatureTypeIsCity(FeatureType aType) noexcept
    {
    switch (aType)
        {
        case L("bor"): case L("cit"): case L("ham"): case L("mun"): case L("nei"): case L("sub"): case L("tow"): case L("vil"):
            return true;
        default:
            return false;
        }
    }

namespace {

// The static_asserts below stop the build if a code is added out of order, since binary_search
// needs the array sorted.
constexpr std::array KPointOfInterestTypes =
    {
    L("alp"), L("art"), L("ast"), L("att"), L("bar"), L("bea"), L("bed"), L("bnk"), L("boa"), L("bre"),
    L("brk"), L("cab"), L("caf"), L("cam"), L("cem"), L("chl"), L("cin"), L("cli"), L("col"), L("com"),
    L("cre"), L("cvn"), L("cwa"), L("den"), L("dog"), L("drs"), L("evc"), L("ffd"), L("fis"), L("fue"),
    L("gdn"), L("gol"), L("gue"), L("hea"), L("hlt"), L("hor"), L("hos"), L("hot"), L("hst"), L("kin"),
    L("lib"), L("mal"), L("mna"), L("mot"), L("mrg"), L("mry"), L("mus"), L("nur"), L("par"), L("pha"),
    L("pic"), L("pla"), L("plw"), L("ply"), L("pof"), L("pol"), L("pub"), L("rec"), L("rst"), L("sau"),
    L("sch"), L("sho"), L("spo"), L("spp"), L("spt"), L("stm"), L("sup"), L("swi"), L("the"), L("thp"),
    L("twr"), L("uni"), L("wap"), L("zoo"),
    };
static_assert(KPointOfInterestTypes.size() == 74);
static_assert(std::is_sorted(KPointOfInterestTypes.begin(), KPointOfInterestTypes.end()));

} // namespace

bool FeatureTypeIsPOI(FeatureType aType) noexcept
    {
    return std::binary_search(KPointOfInterestTypes.begin(), KPointOfInterestTypes.end(), aType);
    }

FeatureType MajorRouteType(FeatureType aType) noexcept
    {
    // 31 is the unknown route type itself; types not grouped below map to themselves.
    if (aType > 30)
        return KUnknownRouteType;
    switch (aType)
        {
        case 0: case 1:
            return 0;
        case 2: case 3: case 4: case 5:
            return 4;
        case 6: case 7: case 8:
            return 6;
        case 9: case 10: case 11: case 12: case 22: case 23:
            return 9;
        case 13: case 16:
            return 13;
        case 18: case 19: case 21: case 28: case 29:
            return 18;
        default:
            return aType;
        }
    }

const char* GradientName(int aGradient) noexcept
    {
    static constexpr const char* KNames[8] = { "up0", "up1", "up2", "up3", "down0", "down1", "down2", "down3" };
    return aGradient >= 0 && aGradient < 8 ? KNames[aGradient] : "invalid gradient";
    }

int GradientCode(short aStartHeight, short aEndHeight, int aLength) noexcept
    {
    constexpr short KUnknownHeight = -32768;
    if (aLength == 0 || aStartHeight == KUnknownHeight || aEndHeight == KUnknownHeight)
        return 0;
    // Heights and length must be in the same unit. Example: 100 to 95 over 100 gives -0.05 and
    // code 6; an exactly flat slope gives 0, the same as a gentle climb.
    const double slope = double(aEndHeight - aStartHeight) / aLength;
    if (slope < -0.08)
        return 7;
    if (slope < -0.04)
        return 6;
    if (slope < -0.01)
        return 5;
    if (slope < 0)
        return 4;
    if (slope <= 0.01)
        return 0;
    if (slope <= 0.04)
        return 1;
    if (slope <= 0.08)
        return 2;
    return 3;
    }

namespace {

constexpr double KMile = 1.609344;     // km
constexpr double KNauticalMile = 1.852; // km

struct ImplicitSpeedLimit
    {
    const char* m_text;
    double m_speed; // km/h
    };

// Limits written as a country code and a kind of road.
constexpr ImplicitSpeedLimit KImplicitSpeedLimits[] =
    {
    { "AT:motorway", 130 }, { "AT:rural", 100 }, { "AT:urban", 50 },
    { "BG:rural", 90 }, { "BG:urban", 50 },
    { "BY:rural", 90 }, { "BY:urban", 60 },
    { "CZ:rural", 90 }, { "CZ:urban", 50 },
    { "DE:rural", 100 }, { "DE:urban", 50 },
    { "ES:rural", 90 },
    { "FR:rural", 80 }, { "FR:urban", 50 },
    { "GB:motorway", 70 * KMile }, { "GB:nsl_dual", 70 * KMile }, { "GB:nsl_single", 60 * KMile },
    { "GR:rural", 90 }, { "GR:urban", 50 },
    { "IT:motorway", 130 }, { "IT:rural", 90 }, { "IT:urban", 50 },
    { "RO:motorway", 130 }, { "RO:rural", 90 }, { "RO:trunk", 100 }, { "RO:urban", 50 },
    { "RU:living street", 20 }, { "RU:motorway", 110 }, { "RU:rural", 90 }, { "RU:urban", 60 },
    { "UA:living street", 20 }, { "UA:trunk", 110 }, { "UA:motorway", 130 }, { "UA:rural", 90 }, { "UA:urban", 50 },
    { "UK:motorway", 70 * KMile }, { "UK:nsl_dual", 70 * KMile }, { "UK:nsl_single", 60 * KMile }
    };

} // namespace

double OsmSpeedLimit(const MString& aText)
    {
    const unsigned length = aText.Length();
    if (length == 0)
        return 0;
    unsigned used = 0;
    // A leading number takes an optional unit after spaces or underscores: "30 mph" gives 48.28
    // km/h, a bare number is km/h, and an unknown unit gives 0.
    const double number = aText.ToDouble(&used);
    if (used > 0)
        {
        unsigned unitStart = used;
        while (unitStart < length && (aText[unitStart] == ' ' || aText[unitStart] == '_'))
            unitStart++;
        if (unitStart == length)
            return number;
        const Text unit = aText.Substring(unitStart, length - unitStart);
        if (unit == "mph")
            return number * KMile;
        if (unit == "knots")
            return number * KNauticalMile;
        if (unit == "kph" || unit == "km/h")
            return number;
        return 0;
        }
    // A text without a leading number must match a table entry exactly; anything else gives 0.
    for (const ImplicitSpeedLimit& limit: KImplicitSpeedLimits)
        if (aText == limit.m_text)
            return limit.m_speed;
    return 0;
    }

double MapObject::SpeedLimit(const MString& aAttributes)
    {
    return OsmSpeedLimit(aAttributes.Attribute(Text(u"_s")));
    }

GeoCodeType GeoCodeTypeFromFeatureType(FeatureType aType) noexcept
    {
    // Route types: paths and tracks low, motorways high.
    static constexpr uint8_t KByRouteType[32] =
        {
        20, 20, 19, 19, 18, 18, 17, 17, 16, 15, 14, 12, 13, 11, 9, 9,
        11, 6, 5, 5, 5, 5, 15, 12, 10, 10, 10, 10, 7, 7, 0, 0
        };
    // Route types use the table; letter types use the switch, and any letter type not listed gives
    // 0.
    if (aType < 32)
        return KByRouteType[aType];
    switch (aType)
        {
        case L("pos"):
            return 1;
        case L("add"):
            return 2;
        case L("alp"): case L("ate"): case L("bar"): case L("bed"): case L("bnk"): case L("boa"): case L("bui"): case L("cab"):
        case L("caf"): case L("chl"): case L("cin"): case L("cli"): case L("col"): case L("ffd"): case L("fis"): case L("fue"):
        case L("gho"): case L("gue"): case L("han"): case L("hos"): case L("hot"): case L("hst"): case L("iso"): case L("lib"):
        case L("mot"): case L("mus"): case L("nur"): case L("pbu"): case L("pha"): case L("plf"): case L("plw"): case L("pof"):
        case L("pol"): case L("pub"): case L("rst"): case L("sch"): case L("sho"): case L("stn"): case L("sup"): case L("the"):
        case L("uni"):
            return 3;
        case L("far"): case L("fay"):
            return 4;
        case L("bri"): case L("foo"):
            return 5;
        case L("cyc"):
            return 6;
        case L("wlk"):
            return 8;
        case L("mry"):
            return 10;
        case L("hik"):
            return 21;
        case L("cyr"):
            return 22;
        case L("aer"): case L("air"): case L("all"): case L("art"): case L("att"): case L("bea"): case L("cem"): case L("clf"):
        case L("com"): case L("cpk"): case L("cvn"): case L("fel"): case L("fet"): case L("for"): case L("gar"): case L("gdn"):
        case L("gla"): case L("gol"): case L("gry"): case L("hea"): case L("inf"): case L("kin"): case L("lnd"): case L("mar"):
        case L("mea"): case L("nat"): case L("nav"): case L("orc"): case L("par"): case L("pea"): case L("pic"): case L("pkg"):
        case L("ply"): case L("qar"): case L("rec"): case L("spo"): case L("spp"): case L("spt"): case L("stm"): case L("swi"):
        case L("thp"): case L("tre"): case L("vig"): case L("viw"): case L("woo"): case L("zoo"):
            return 23;
        case L("bas"): case L("bay"): case L("can"): case L("dit"): case L("doc"): case L("dra"): case L("rap"): case L("riv"):
        case L("rsv"): case L("rvb"): case L("sea"): case L("spr"): case L("str"): case L("wat"): case L("wet"):
            return 24;
        case L("pco"):
            return 25;
        case L("aaj"):
            return 26;
        case L("aai"):
            return 27;
        case L("aah"): case L("mun"):
            return 28;
        case L("aag"): case L("bor"): case L("dst"):
            return 29;
        case L("loc"): case L("hlt"):
            return 30;
        case L("ham"):
            return 31;
        case L("nei"):
            return 32;
        case L("vil"):
            return 33;
        case L("sub"):
            return 34;
        case L("isl"):
            return 35;
        case L("tow"):
            return 36;
        case L("cit"):
            return 37;
        case L("aaf"): case L("cou"):
            return 38;
        case L("aae"): case L("reg"):
            return 39;
        case L("aad"): case L("sta"):
            return 40;
        case L("aac"):
            return 41;
        case L("aab"):
            return 42;
        case L("cry"):
            return 43;
        case L("aaa"):
            return 44;
        case L("con"):
            return 45;
        default:
            return 0;
        }
    }

unsigned RoadTypeMask(const MString& aLayer)
    {
    struct LayerMask
        {
        const char* m_pattern;
        unsigned m_mask;
        };
    static constexpr LayerMask KLayerMasks[] =
        {
        { "road/", 0xFFFFFFFF }, { "ferry/", 0xFFFFFFFF },
        { "path/", 0x1F03F }, { "aerialway/", 0x1F03F },
        { "railway/", 0x1F001 },
        { "nearby/", 0xF000 }, { "route/", 0xF000 }, { "track/", 0xF000 },
        { "gpx/", 0xF000 }
        };
    // The first pattern that LayerMatch accepts wins, so the order of the table matters; no match
    // gives mask 0, which makes a non-route word.
    for (const LayerMask& layer: KLayerMasks)
        if (aLayer.LayerMatch(layer.m_pattern))
            return layer.m_mask;
    return 0;
    }

} // namespace HalvorineCore
