// The XML of view states and perspective cameras, and the order of view states.
//
// <HalvorineViewState width_in_pixels='800' height_in_pixels='600' view_center_degrees='x,y'
//     scale_denominator='25000' rotation_degrees='0' perspective='true'>
//   <HalvorinePerspectiveParam position_degrees='x,y' auto_position='true' height_meters='0'
//       azimuth_degrees='0' auto_azimuth='true' declination_degrees='30' rotation_degrees='0'
//       field_of_view_degrees='22.5'/>
// </HalvorineViewState>
//
// written on one line. Numbers are read as the C library's strtod and strtol read them, but
// whatever the process locale says: white space and a sign may come first, the longest number
// is taken, and a value without one reads as 0. Attributes not named here are ignored, and one
// that is missing leaves its field at the default.

#include "framework/view_state.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "core/outcome.h"
#include "core/xml_nesting.h"

namespace HalvorineCore {

namespace {

using XmlNode = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;

// Nothing that holds a view state nests anywhere near this; the parser descends one call per level.
constexpr unsigned KMaxNesting = 256;

constexpr std::string_view KViewStateElement = "HalvorineViewState";
constexpr std::string_view KPerspectiveElement = "HalvorinePerspectiveParam";

std::string_view NameOf(const XmlNode& aNode)
    {
    return std::string_view(aNode.name(), aNode.name_size());
    }

std::string_view NameOf(const XmlAttribute& aAttribute)
    {
    return std::string_view(aAttribute.name(), aAttribute.name_size());
    }

std::string_view ValueOf(const XmlAttribute& aAttribute)
    {
    return std::string_view(aAttribute.value(), aAttribute.value_size());
    }

bool IsSpace(char aChar)
    {
    return aChar == ' ' || aChar == '\t' || aChar == '\n' || aChar == '\v' || aChar == '\f' || aChar == '\r';
    }

/** The text after leading white space and a plus sign, which from_chars does not take. */
std::string_view NumberStart(std::string_view aText)
    {
    size_t start = 0;
    while (start < aText.size() && IsSpace(aText[start]))
        start++;
    if (start + 1 < aText.size() && aText[start] == '+' && aText[start + 1] != '-' && aText[start + 1] != '+')
        start++;
    return aText.substr(start);
    }

/**
What strtod gives for a decimal number beyond the range of doubles: an infinity for one too
large, a zero for one too small, with the number's sign. The power of ten of the leading digit
tells them apart: out of range it is above 300 or below -300.
*/
double BeyondRange(std::string_view aNumber)
    {
    const bool negative = !aNumber.empty() && aNumber.front() == '-';
    if (negative)
        aNumber.remove_prefix(1);
    int64_t power = 0;
    bool point = false;
    bool digit = false;
    size_t i = 0;
    for (; i < aNumber.size() && aNumber[i] != 'e' && aNumber[i] != 'E'; i++)
        {
        if (aNumber[i] == '.')
            point = true;
        else if (!digit)
            {
            // Zeros after the point, and the first other digit there, move the leading digit down.
            power -= point ? 1 : 0;
            digit = aNumber[i] != '0';
            }
        else if (!point)
            power++;
        }
    if (i + 1 < aNumber.size())
        {
        const bool negativeExponent = aNumber[i + 1] == '-';
        int64_t exponent = 0;
        for (i += aNumber[i + 1] == '-' || aNumber[i + 1] == '+' ? 2 : 1; i < aNumber.size(); i++)
            exponent = std::min<int64_t>(exponent * 10 + (aNumber[i] - '0'), INT32_MAX);
        power += negativeExponent ? -exponent : exponent;
        }
    const double magnitude = power > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
    }

/** The number at the start of the text as strtod reads it; aUsed, when given, receives the characters read, 0 for none. */
double ReadDouble(std::string_view aText, size_t* aUsed = nullptr)
    {
    const std::string_view number = NumberStart(aText);
    double value = 0;
    const std::from_chars_result read = std::from_chars(number.data(), number.data() + number.size(), value);
    if (read.ec == std::errc::invalid_argument)
        {
        if (aUsed)
            *aUsed = 0;
        return 0;
        }
    if (aUsed)
        *aUsed = size_t(read.ptr - aText.data());
    if (read.ec == std::errc::result_out_of_range)
        return BeyondRange(number.substr(0, size_t(read.ptr - number.data())));
    return value;
    }

/** Two numbers as the pattern "%lf,%lf" reads them, the comma straight after the first; 10 without both. */
Point2<double> ReadPair(std::string_view aText)
    {
    size_t used = 0;
    const double x = ReadDouble(aText, &used);
    if (!used || used >= aText.size() || aText[used] != ',')
        throw Result(KErrorCorrupt);
    const std::string_view rest = aText.substr(used + 1);
    const double y = ReadDouble(rest, &used);
    if (!used)
        throw Result(KErrorCorrupt);
    return Point2<double>(x, y);
    }

/**
The integer at the start of the text as strtol reads it, as a view size; 15 for none, or for one
outside the sizes a view state may give.
*/
int32_t ReadSize(std::string_view aText)
    {
    const std::string_view number = NumberStart(aText);
    int64_t value = 0;
    const std::from_chars_result read = std::from_chars(number.data(), number.data() + number.size(), value);
    if (read.ec != std::errc() || value < ViewState::KMinSize || value > ViewState::KMaxSize)
        throw Result(KErrorInvalidParameter);
    return int32_t(value);
    }

bool ReadBool(std::string_view aText)
    {
    return aText == "true";
    }

void ReadPerspectiveElement(const XmlNode& aElement, PerspectiveParam& aParam)
    {
    if (NameOf(aElement) != KPerspectiveElement)
        throw Result(KErrorCorrupt);
    for (const XmlAttribute* attribute = aElement.first_attribute(); attribute; attribute = attribute->next_attribute())
        {
        const std::string_view name = NameOf(*attribute);
        const std::string_view value = ValueOf(*attribute);
        if (name == "position_degrees")
            aParam.position = ReadPair(value);
        else if (name == "auto_position")
            aParam.autoPosition = ReadBool(value);
        // Written as height_meters; height_in_meters is read as well, for files that name it so.
        else if (name == "height_meters" || name == "height_in_meters")
            aParam.height = ReadDouble(value);
        else if (name == "azimuth_degrees")
            aParam.azimuth = ReadDouble(value);
        else if (name == "auto_azimuth")
            aParam.autoAzimuth = ReadBool(value);
        else if (name == "declination_degrees")
            aParam.declination = ReadDouble(value);
        else if (name == "rotation_degrees")
            aParam.rotation = ReadDouble(value);
        else if (name == "field_of_view_degrees")
            aParam.fieldOfView = ReadDouble(value);
        }
    }

void ReadViewStateElement(const XmlNode& aElement, ViewState& aState)
    {
    if (NameOf(aElement) != KViewStateElement)
        throw Result(KErrorCorrupt);
    for (const XmlAttribute* attribute = aElement.first_attribute(); attribute; attribute = attribute->next_attribute())
        {
        const std::string_view name = NameOf(*attribute);
        const std::string_view value = ValueOf(*attribute);
        if (name == "width_in_pixels")
            aState.width = ReadSize(value);
        else if (name == "height_in_pixels")
            aState.height = ReadSize(value);
        else if (name == "view_center_degrees")
            aState.viewCenter = ReadPair(value);
        else if (name == "scale_denominator")
            aState.scaleDenominator = ReadDouble(value);
        else if (name == "rotation_degrees")
            aState.rotation = ReadDouble(value);
        else if (name == "perspective")
            aState.perspective = ReadBool(value);
        }
    for (const XmlNode* child = aElement.first_node(); child; child = child->next_sibling())
        if (child->type() == rapidxml::node_element && NameOf(*child) == KPerspectiveElement)
            {
            ReadPerspectiveElement(*child, aState.perspectiveParam);
            break;
            }
    }

/**
Parses a private copy of the text as one document with the parser's default flags and reads its
first element with aReadElement into a value made with the defaults, which then replaces aValue.
On a failure aValue is left alone and the code returned: KErrorCorrupt when the text is not XML or
has no element, KErrorInvalidParameter for null.
*/
template<class T> Result ReadDocument(T& aValue, const char* aText, void (*aReadElement)(const XmlNode&, T&))
    {
    return Outcome([&]() -> Result
        {
        if (!aText)
            throw Result(KErrorInvalidParameter);
        const std::string_view text(aText);
        if (XmlNesting(text) > KMaxNesting)
            throw Result(KErrorCorrupt);
        // The parser works in place, and keeps the first 64 KB of its nodes inside the document.
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back(0);
        const auto document = std::make_unique<rapidxml::xml_document<char>>();
        try
            {
            document->parse<0>(buffer.data());
            }
        catch (const rapidxml::parse_error&)
            {
            throw Result(KErrorCorrupt);
            }
        const XmlNode* root = document->first_node();
        if (!root)
            throw Result(KErrorCorrupt);
        T value;
        aReadElement(*root, value);
        aValue = value;
        return KErrorNone;
        });
    }

auto OrderKey(const ViewState& aState)
    {
    const PerspectiveParam& p = aState.perspectiveParam;
    return std::tie(aState.width, aState.height, aState.viewCenter.x, aState.viewCenter.y, aState.scaleDenominator, aState.rotation,
                    aState.perspective, p.position.x, p.position.y, p.autoPosition, p.height, p.azimuth, p.autoAzimuth, p.declination,
                    p.rotation, p.fieldOfView);
    }

} // namespace

// The perspective camera.

PerspectiveParam::PerspectiveParam(const char* aXml)
    {
    if (const Result result = ReadFromXml(aXml))
        throw result;
    }

Result PerspectiveParam::ReadFromXml(const char* aXml)
    {
    return ReadDocument(*this, aXml, ReadPerspectiveElement);
    }

std::string PerspectiveParam::ToXml() const
    {
    return fmt::format("<HalvorinePerspectiveParam position_degrees='{:.17g},{:.17g}' auto_position='{}' height_meters='{:.17g}' "
                       "azimuth_degrees='{:.17g}' auto_azimuth='{}' declination_degrees='{:.17g}' rotation_degrees='{:.17g}' "
                       "field_of_view_degrees='{:.17g}'/>",
                       position.x, position.y, autoPosition, height, azimuth, autoAzimuth, declination, rotation, fieldOfView);
    }

// The view state.

ViewState::ViewState(const char* aXml)
    {
    if (const Result result = ReadFromXml(aXml))
        throw result;
    }

Result ViewState::ReadFromXml(const char* aXml)
    {
    return ReadDocument(*this, aXml, ReadViewStateElement);
    }

std::string ViewState::ToXml() const
    {
    return fmt::format("<HalvorineViewState width_in_pixels='{}' height_in_pixels='{}' view_center_degrees='{:.17g},{:.17g}' "
                       "scale_denominator='{:.17g}' rotation_degrees='{:.17g}' perspective='{}'>{}</HalvorineViewState>",
                       width, height, viewCenter.x, viewCenter.y, scaleDenominator, rotation, perspective, perspectiveParam.ToXml());
    }

bool ViewState::operator<(const ViewState& aOther) const
    {
    return OrderKey(*this) < OrderKey(aOther);
    }

} // namespace HalvorineCore
