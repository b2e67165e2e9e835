// Route-profile XML: the document with root HalvorineRouteProfile that carries a profile between
// programs, inside route requests and route XML, and in the contraction-hierarchy route tables.
#pragma once

#include <cstdint>

#include "core/sax.h"

namespace HalvorineCore {

class OutputStream;
class RouteProfile;
class VehicleType;

namespace Router {

/**
One element "<{aElementName} type='{class}'/>" per vehicle class among access bits 27-30; then,
when the vehicle has a dimension or carries hazardous materials, one of class "other" and the
dimensions as a vehicle element, with no line break after it.
*/
void WriteVehicleTypeAsXml(OutputStream& aStream, const VehicleType& aVehicle, const char* aElementName);
/** One element of type "all" when all 64 bits are set, else one per set bit with its road-type name. */
void WriteRoadTypeFlagsAsXml(OutputStream& aStream, uint64_t aFlags, const char* aElementName);
/** ORs in the access bit that a class name gives ("all" the three public ones); an unknown name adds nothing. */
void ReadVehicleAccessFlagsFromXml(uint32_t& aFlags, const MString& aValue);
/** Sets the bit of the named road type (an unknown name: 31), or all bits for "all". */
void ReadRoadTypeFlagFromXml(uint64_t& aFlags, const MString& aValue);

} // namespace Router

/**
Reads route-profile XML into a profile it does not own. Elements are recognised by qualified name,
others are passed over with their children read. An element out of place throws KErrorCorrupt;
so does nesting deeper than any profile document has, which keeps what the parser holds bounded.
Route XML calls the start functions directly for the profile it embeds.
*/
class CRouteProfileHandler: public Sax::TDefaultHandler
    {
    public:
    explicit CRouteProfileHandler(RouteProfile& aProfile): m_profile(&aProfile) { }

    void StartElement(const MString& aUri, const MString& aLocalName, const MString& aQualifiedName,
                      const Sax::MAttributes& aAttributes) override;
    void EndElement(const MString& aUri, const MString& aLocalName, const MString& aQualifiedName) override;

    void StartRoot(const Sax::MAttributes& aAttributes);
    void StartVehicle(const Sax::MAttributes& aAttributes);
    void StartRoad(const Sax::MAttributes& aAttributes);
    void StartOverride(const Sax::MAttributes& aAttributes);
    void StartGradientsApplyTo(const Sax::MAttributes& aAttributes);
    void StartGradient(const Sax::MAttributes& aAttributes);

    /** Deeper than this the document is refused; a profile document nests three deep. */
    static constexpr unsigned KMaxDepth = 32;

    private:
    /**
    Throws KErrorCorrupt unless inside the root and, of the other element kinds this handler
    knows, inside a road alone when aInRoad is true and inside none when it is false.
    */
    void CheckPlace(bool aInRoad) const;

    RouteProfile* m_profile;
    bool m_inRoot = false;
    bool m_inVehicle = false;
    bool m_inRoad = false;
    bool m_inOverride = false;
    bool m_inGradientsApplyTo = false;
    bool m_inGradient = false;
    /** Of the road element being read; 31, the unknown route, outside one. */
    unsigned m_roadType = 31;
    unsigned m_depth = 0;
    };

} // namespace HalvorineCore
