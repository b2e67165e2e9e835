#include "framework/traffic/datex2.h"

#include <rapidxml/rapidxml.hpp>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "core/result.h"
#include "core/utilities.h"
#include "core/xml_nesting.h"

namespace HalvorineCore {

namespace {

using Datex2Node = rapidxml::xml_node<char>;

// What a record applies to before it is read: bicycles, motor vehicles and emergency vehicles,
// with no speed restriction.
constexpr uint32_t KDatex2VehicleTypes = 0x70000000;
constexpr double KDatex2NoRestriction = 255;
constexpr double KDatex2Blocked = 0;
constexpr double KDatex2Rerouted = 5;
constexpr double KDatex2LaneManagement = 20;
// Consecutive GML positions closer than this in both latitude and longitude are one point.
constexpr double KDatex2SamePositionDegrees = 0.00002;

std::string_view Datex2FullName(const Datex2Node& aNode)
    {
    return std::string_view(aNode.name(), aNode.name_size());
    }

/** The name without its namespace prefix: everything up to and including the first ':' goes. */
std::string_view Datex2LocalName(const Datex2Node& aNode)
    {
    const std::string_view name = Datex2FullName(aNode);
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
    }

std::string_view Datex2Text(const Datex2Node& aNode)
    {
    return std::string_view(aNode.value(), aNode.value_size());
    }

/** The first child element whose local name is aName, or null. */
const Datex2Node* Datex2Child(const Datex2Node* aNode, std::string_view aName)
    {
    if (!aNode)
        return nullptr;
    for (const Datex2Node* child = aNode->first_node(); child; child = child->next_sibling())
        if (child->type() == rapidxml::node_element && Datex2LocalName(*child) == aName)
            return child;
    return nullptr;
    }

const Datex2Node* Datex2FirstElement(const Datex2Node& aNode)
    {
    for (const Datex2Node* child = aNode.first_node(); child; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            return child;
    return nullptr;
    }

/** The attribute of exactly this name, or null. */
const rapidxml::xml_attribute<char>* Datex2Attribute(const Datex2Node& aNode, std::string_view aName)
    {
    return aNode.first_attribute(aName.data(), aName.size());
    }

/**
The speed limit's text as a number: white space before it is skipped and what follows it is
ignored, but the text must start with a finite decimal number.
*/
double Datex2SpeedLimit(std::string_view aText)
    {
    size_t i = 0;
    while (i < aText.size() && std::isspace(static_cast<unsigned char>(aText[i])))
        i++;
    if (i < aText.size() && aText[i] == '+')
        i++;
    double value = 0;
    const auto [end, error] = std::from_chars(aText.data() + i, aText.data() + aText.size(), value);
    if (error != std::errc() || !std::isfinite(value))
        throw std::invalid_argument("DATEX II speed limit is not a number.");
    return value;
    }

/** The speed a node's management children give: 0 closed, a limit, or 255 for none. */
double Datex2Speed(const Datex2Node& aNode)
    {
    const Datex2Node* management = Datex2Child(&aNode, "networkManagementType");
    if (!management)
        management = Datex2Child(&aNode, "generalNetworkManagementType");
    if (management && Datex2Text(*management) == "roadClosed")
        return KDatex2Blocked;
    if (Datex2Child(&aNode, "reroutingManagementType"))
        return KDatex2Rerouted;
    if (const Datex2Node* limit = Datex2Child(&aNode, "speedLimit"))
        return Datex2SpeedLimit(Datex2Text(*limit));
    if (Datex2Child(&aNode, "sitRoadOrCarriagewayOrLaneManagement") || Datex2Child(&aNode, "roadOrCarriagewayOrLaneManagementType"))
        return KDatex2LaneManagement;
    return KDatex2NoRestriction;
    }

/** The OpenLR binary in base64 inside a location, or null when there is none or it is empty. */
const Datex2Node* Datex2OpenLrBinary(const Datex2Node& aLocation)
    {
    const Datex2Node* binary = Datex2Child(Datex2Child(Datex2Child(&aLocation, "locationExtension"), "openlr"), "binary");
    if (binary && binary->value_size())
        return binary;
    const Datex2Node* extension = Datex2Child(&aLocation, "_linearLocationExtension");
    if (!extension)
        extension = Datex2Child(&aLocation, "linearLocationExtension");
    binary = Datex2Child(Datex2Child(extension, "linearLocationExtended"), "openLrLinearAsBinary");
    if (binary && binary->value_size())
        return binary;
    return nullptr;
    }

/** The next finite number of a position list from aPosition on, skipping white space before it. */
bool Datex2NextNumber(std::string_view aText, size_t& aPosition, double& aValue)
    {
    while (aPosition < aText.size() && std::isspace(static_cast<unsigned char>(aText[aPosition])))
        aPosition++;
    const char* const start = aText.data() + aPosition;
    const auto [end, error] = std::from_chars(start, aText.data() + aText.size(), aValue);
    if (error != std::errc() || !std::isfinite(aValue))
        return false;
    aPosition += size_t(end - start);
    return true;
    }

/**
Appends the pairs of a GML position list, latitude before longitude, to aPoints, up to the first
pair that cannot be read. A position within KDatex2SamePositionDegrees of the point before it, in
this list or an earlier one, is left out.
*/
void AppendDatex2PositionList(std::string_view aText, std::vector<LRPoint>& aPoints)
    {
    size_t position = 0;
    for (;;)
        {
        double latitude = 0;
        double longitude = 0;
        if (!Datex2NextNumber(aText, position, latitude) || !Datex2NextNumber(aText, position, longitude))
            return;
        if (!aPoints.empty() && std::fabs(latitude - aPoints.back().position.y) < KDatex2SamePositionDegrees &&
            std::fabs(longitude - aPoints.back().position.x) < KDatex2SamePositionDegrees)
            continue;
        LRPoint& point = aPoints.emplace_back();
        point.position = Point2<double>(longitude, latitude);
        point.functionalRoadClass = KNoFrc;
        point.formOfWay = KFowUnknown;
        point.bearing = 0;
        point.bearingFlag = false;
        point.distanceToNextPoint = 0;
        point.lowestFunctionalRoadClassToNextPoint = KNoFrc;
        }
    }

/** The GML line of a location group, joined over all of its contained locations. */
std::vector<LRPoint> Datex2GmlLine(const Datex2Node& aGroup)
    {
    std::vector<LRPoint> points;
    for (const Datex2Node* contained = aGroup.first_node(); contained; contained = contained->next_sibling())
        {
        if (contained->type() != rapidxml::node_element)
            continue;
        const std::string_view name = Datex2FullName(*contained);
        if (name.find("locationContainedInGroup") == std::string_view::npos && name.find("locationContainedInItinerary") == std::string_view::npos)
            continue;
        const Datex2Node* linear = Datex2Child(contained, "locLinearLocation");
        if (!linear)
            linear = contained;
        const Datex2Node* lineString = nullptr;
        if (const Datex2Node* gml = Datex2Child(linear, "gmlLineString"))
            lineString = Datex2Child(gml, "locGmlLineString");
        else
            lineString = Datex2Child(linear, "locGmlLineString");
        if (const Datex2Node* list = Datex2Child(lineString, "posList"))
            AppendDatex2PositionList(Datex2Text(*list), points);
        }
    return points;
    }

/** Reads one situation record into aEvent; false when the record is to be left out. */
bool ReadDatex2Record(const Datex2Node& aRecord, TrafficEvent& aEvent)
    {
    // The details of a management record sit in its first child.
    const Datex2Node* base = Datex2FirstElement(aRecord);
    if (!base || Datex2FullName(*base).find("Management") == std::string_view::npos)
        base = &aRecord;

    if (const Datex2Node* status = Datex2Child(Datex2Child(base, "validity"), "validityStatus"))
        {
        const std::string_view text = Datex2Text(*status);
        if (text.find("suspended") != std::string_view::npos || text.find("ended") != std::string_view::npos)
            return false;
        }

    const rapidxml::xml_attribute<char>* id = Datex2Attribute(aRecord, "id");
    if (!id)
        id = Datex2Attribute(*base, "id");
    if (!id)
        id = Datex2Attribute(*base, "idG");
    if (id)
        aEvent.location.id = String(id->value(), unsigned(id->value_size()));
    else if (const Datex2Node* idElement = Datex2Child(base, "idG"))
        aEvent.location.id = String(idElement->value(), unsigned(idElement->value_size()));

    double speed = Datex2Speed(aRecord);
    if (speed == KDatex2NoRestriction)
        speed = Datex2Speed(*base);
    aEvent.trafficInfo.speed = speed;
    if (speed == KDatex2NoRestriction)
        return false;

    const Datex2Node* group = Datex2Child(Datex2Child(base, "locationReference"), "locLocationGroupByList");
    if (!group)
        group = Datex2Child(&aRecord, "groupOfLocations");
    if (!group)
        group = Datex2Child(base, "groupOfLocations");
    if (!group)
        return false;

    const Datex2Node* location = Datex2Child(group, "locationContainedInGroup");
    if (!location)
        location = Datex2Child(group, "locationContainedInItinerary");
    if (const Datex2Node* binary = location ? Datex2OpenLrBinary(*location) : nullptr)
        {
        const std::vector<uint8_t> bytes = DecodeBase64(std::string(Datex2Text(*binary)));
        aEvent.location.points = OpenLR::DecodeLineLocation(bytes, aEvent.positiveOffset, aEvent.negativeOffset);
        aEvent.location.kind = LocationRefKind::KLine;
        return true;
        }

    std::vector<LRPoint> points = Datex2GmlLine(*group);
    if (points.size() < 2)
        return false;
    aEvent.location.points = std::move(points);
    aEvent.location.kind = LocationRefKind::KLine;
    return true;
    }

/**
A parsed document with its own copy of the text. Texts too large or nested too deeply to read safely are refused before the parser sees them, and a
parse error is rethrown with its message and byte position, since the parser's own error points
into the copy that goes with the document.
*/
class Datex2Document
    {
    public:
    explicit Datex2Document(const std::string& aText)
        {
        if (aText.size() > OpenLR::KMaxDatex2DocumentSize)
            throw std::invalid_argument("DATEX II document too large.");
        const unsigned nesting = XmlNesting(aText);
        if (nesting == KXmlStrangeName)
            throw std::invalid_argument("DATEX II document is not well-formed XML: a name holds a quote or '<'.");
        if (nesting > OpenLR::KMaxDatex2Nesting)
            throw std::invalid_argument("DATEX II document nested too deeply.");
        m_text.assign(aText.begin(), aText.end());
        m_text.push_back(0);
        m_document = std::make_unique<rapidxml::xml_document<char>>();
        try
            {
            m_document->parse<0>(m_text.data());
            }
        catch (const rapidxml::parse_error& error)
            {
            const size_t offset = size_t(error.where<char>() - m_text.data());
            throw std::invalid_argument(std::string("DATEX II document is not well-formed XML: ") + error.what() + " at byte " +
                                        std::to_string(offset) + ".");
            }
        }

    /** The first element, or null. */
    const Datex2Node* Root() const { return m_document->first_node(); }

    private:
    std::vector<char> m_text;
    std::unique_ptr<rapidxml::xml_document<char>> m_document;
    };

TrafficEvent Datex2StartingEvent()
    {
    TrafficEvent event;
    event.trafficInfo.vehicleTypes = KDatex2VehicleTypes;
    event.trafficInfo.speed = KDatex2NoRestriction;
    return event;
    }

} // namespace

bool TrafficEvent::CreateFromDatex2Xml(const std::string& aText, TrafficEvent& aEvent)
    {
    const Datex2Document document(aText);
    const Datex2Node* record = document.Root();
    if (!record)
        return false;
    TrafficEvent event = aEvent;
    if (!ReadDatex2Record(*record, event))
        return false;
    aEvent = std::move(event);
    return true;
    }

namespace OpenLR {

std::vector<TrafficEvent> ParseDatex2Xml(const std::string& aText, size_t aMaxEvents)
    {
    std::vector<TrafficEvent> events;
    const Datex2Document document(aText);
    const Datex2Node* root = document.Root();
    if (!root)
        return events;

    const Datex2Node* node = root;
    if (Datex2FullName(*root) == "SOAP:Envelope")
        if (const Datex2Node* body = Datex2Child(root, "Body"))
            node = body;
    const Datex2Node* model = Datex2Child(node, "d2LogicalModel");
    if (!model)
        model = node;
    const Datex2Node* publication = Datex2Child(model, "payloadPublication");
    if (!publication)
        {
        if (Datex2FullName(*model) != "D2Payload")
            return events;
        publication = model;
        }

    for (const Datex2Node* situation = publication->first_node(); situation; situation = situation->next_sibling())
        {
        if (situation->type() != rapidxml::node_element || Datex2LocalName(*situation) != "situation")
            continue;
        for (const Datex2Node* record = situation->first_node(); record; record = record->next_sibling())
            {
            if (record->type() != rapidxml::node_element || Datex2LocalName(*record) != "situationRecord")
                continue;
            TrafficEvent event = Datex2StartingEvent();
            if (!ReadDatex2Record(*record, event))
                continue;
            if (events.size() == aMaxEvents)
                throw Result(KErrorTrafficTooManyEvents);
            events.push_back(std::move(event));
            }
        }
    return events;
    }

std::vector<TrafficEvent> ParseTomTomJson(const std::string& aText)
    {
    (void)aText;
    throw Result(KErrorUnimplemented);
    }

} // namespace OpenLR

} // namespace HalvorineCore
