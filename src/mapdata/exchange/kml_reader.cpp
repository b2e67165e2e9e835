#include "mapdata/exchange/kml_reader.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>

#include "core/logger.h"
#include "core/result.h"
#include "geometry/projection.h"
#include "mapdata/exchange/coordinates.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_database.h"

namespace HalvorineCore {

namespace {

using TElement = CKmlHandler::TElement;

constexpr const char* KElementNames[int(TElement::KCount)] =
    {
    "kml", "Document", "Folder", "Style", "Placemark", "styleUrl", "name", "description", "ExtendedData", "Data", "value",
    "Point", "LineString", "Polygon", "outerBoundaryIs", "innerBoundaryIs", "LinearRing", "coordinates"
    };

// What a placemark starts as: a non-route word of the unknown non-route type, level 0, sub-type 0.
constexpr uint32_t KPlacemarkFeatureInfo = 0x800;
constexpr uint32_t KSubTypeShift = 21;
// The bits a sub-type leaves: level and feature code.
constexpr uint32_t KLevelAndCodeMask = 0x1FFFFC;
// The style of the pins that a well-known globe program gives placemarks: they go to this layer.
constexpr char KPushpinStyleEnd[] = "ylw-pushpin";
constexpr char KPushpinLayer[] = "pushpin";
// A number in a coordinates tuple needs no more characters than this to be read exactly.
constexpr unsigned KLongestNumber = 400;

TElement ElementOf(const MString& aName)
    {
    for (int i = 0; i < int(TElement::KCount); i++)
        if (aName == KElementNames[i])
            return TElement(i);
    return TElement::KCount;
    }

bool IsSeparator(uint16_t aUnit)
    {
    return aUnit <= 32;
    }

/** The leading number of a field of a coordinates tuple, in degrees. */
double FieldDegrees(const uint16_t* aField, unsigned aLength, double aLimit)
    {
    // Only ASCII makes numbers; the first other character ends one as any letter would.
    std::string ascii;
    for (unsigned i = 0; i < aLength && i < KLongestNumber && aField[i] < 128; i++)
        ascii.push_back(char(aField[i]));
    return ReadDegrees(ascii, aLimit);
    }

/** A decimal sub-type, 0 to 2047, that the whole text gives; -1 for any other text. */
int SubType(const MString& aText)
    {
    std::string ascii;
    for (unsigned i = 0; i < aText.Length(); i++)
        {
        if (aText[i] >= 128)
            return -1;
        ascii.push_back(char(aText[i]));
        }
    int value = -1;
    const std::from_chars_result read = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (read.ec != std::errc() || read.ptr != ascii.data() + ascii.size() || value < 0 || unsigned(value) > FeatureInfo::KMaxSubType)
        return -1;
    return value;
    }

} // namespace

CKmlHandler::CKmlHandler(CMemoryMapDataBase& aDataBase, CLogger* aLogger):
    m_dataBase(aDataBase),
    m_logger(aLogger),
    m_featureInfo(KPlacemarkFeatureInfo)
    {
    }

CKmlHandler::TElement CKmlHandler::TextElement() const
    {
    for (TElement element: { TElement::KStyleUrl, TElement::KName, TElement::KDescription, TElement::KValue })
        if (Inside(element))
            return element;
    return TElement::KCount;
    }

void CKmlHandler::Characters(const MString& aText)
    {
    m_text.Append(aText);
    }

void CKmlHandler::StartElement(const MString&, const MString&, const MString& aQualifiedName, const Sax::MAttributes& aAttributes)
    {
    // Inside a text element everything is text, markup included.
    if (TextElement() != TElement::KCount)
        return;
    const TElement element = ElementOf(aQualifiedName);
    switch (element)
        {
        case TElement::KKml:
        case TElement::KStyle:
            if (Inside(element))
                throw Result(KErrorCorrupt);
            break;
        case TElement::KDocument:
        case TElement::KFolder:
            // KML lets either container hold the other, a Document in a Folder in a Document too.
            break;
        case TElement::KPlacemark:
            if (Inside(element))
                throw Result(KErrorCorrupt);
            // The layer stays: a placemark without a styleUrl takes that of the one before it.
            m_type = -1;
            m_contours.Clear();
            m_label = String();
            m_attributes = String();
            m_featureInfo = KPlacemarkFeatureInfo;
            break;
        case TElement::KStyleUrl:
        case TElement::KName:
        case TElement::KDescription:
        case TElement::KValue:
            m_text = String();
            break;
        case TElement::KExtendedData:
            if (!Inside(TElement::KPlacemark) || Inside(element))
                throw Result(KErrorCorrupt);
            break;
        case TElement::KData:
            if (!Inside(TElement::KExtendedData) || Inside(element))
                throw Result(KErrorCorrupt);
            // A Data without a value must not take the value of the one before it.
            m_dataName = String();
            m_dataValue = String();
            for (unsigned i = 0; i < aAttributes.Count(); i++)
                {
                Text name;
                aAttributes.GetQName(name, i);
                if (name == "name")
                    {
                    Text value;
                    aAttributes.GetValue(value, i);
                    m_dataName = value;
                    }
                }
            break;
        case TElement::KPoint:
        case TElement::KLineString:
        case TElement::KPolygon:
            if (!Inside(TElement::KPlacemark) || Inside(element))
                throw Result(KErrorCorrupt);
            m_type = int32_t(element) - int32_t(TElement::KPoint);
            break;
        case TElement::KOuterBoundaryIs:
        case TElement::KInnerBoundaryIs:
            if (!Inside(TElement::KPolygon) || Inside(TElement::KOuterBoundaryIs) || Inside(TElement::KInnerBoundaryIs))
                throw Result(KErrorCorrupt);
            break;
        case TElement::KLinearRing:
            if ((!Inside(TElement::KOuterBoundaryIs) && !Inside(TElement::KInnerBoundaryIs)) || Inside(element))
                throw Result(KErrorCorrupt);
            break;
        case TElement::KCoordinates:
            if (!Inside(element) && (Inside(TElement::KPoint) || Inside(TElement::KLineString) || Inside(TElement::KPolygon)))
                m_text = String();
            break;
        default:
            return;
        }
    Count(element)++;
    }

void CKmlHandler::EndElement(const MString&, const MString&, const MString& aQualifiedName)
    {
    const TElement text = TextElement();
    const TElement element = ElementOf(aQualifiedName);
    if (text != TElement::KCount)
        {
        if (element == text)
            EndTextElement(element);
        return;
        }
    if (element == TElement::KCount || !Inside(element))
        return;
    if (--Count(element) > 0)
        return;
    switch (element)
        {
        case TElement::KData:
            EndData();
            break;
        case TElement::KCoordinates:
            // Coordinates elsewhere (in an extension) are not this placemark's.
            if (Inside(TElement::KPoint) || Inside(TElement::KLineString) || Inside(TElement::KPolygon))
                EndCoordinates();
            break;
        case TElement::KPlacemark:
            EndPlacemark();
            break;
        default:
            break;
        }
    }

void CKmlHandler::EndTextElement(TElement aElement)
    {
    if (--Count(aElement) > 0)
        return;
    switch (aElement)
        {
        case TElement::KStyleUrl:
            if (!Inside(TElement::KPlacemark))
                break;
            if (m_text.Last(sizeof KPushpinStyleEnd - 1) == KPushpinStyleEnd)
                m_layer = String(KPushpinLayer);
            else if (m_text.Length() > 1 && m_text[0] == '#')
                m_layer = String(m_text.Data() + 1, m_text.Length() - 1);
            else
                m_layer = String();
            break;
        case TElement::KName:
            m_label = m_text;
            break;
        case TElement::KDescription:
            AppendAttribute(String("desc"), m_text);
            break;
        case TElement::KValue:
            m_dataValue = m_text;
            break;
        default:
            break;
        }
    }

void CKmlHandler::AppendAttribute(const MString& aKey, const MString& aValue)
    {
    const uint16_t separator = 0;
    const uint16_t equals = '=';
    m_attributes.Append(&separator, 1);
    m_attributes.Append(aKey);
    m_attributes.Append(&equals, 1);
    m_attributes.Append(aValue);
    }

void CKmlHandler::EndData()
    {
    if (!m_dataName.Length() || !m_dataValue.Length())
        return;
    const FeatureInfo info = FeatureInfo::FromWord(m_featureInfo);
    // A Type that is no sub-type (the writer's "5-1" of a line's second contour, or a number out
    // of range) is kept as an attribute.
    const int subType = m_dataName == "Type" && !info.Route() ? SubType(m_dataValue) : -1;
    if (subType >= 0)
        m_featureInfo = (uint32_t(subType) << KSubTypeShift) | (m_featureInfo & KLevelAndCodeMask);
    else
        AppendAttribute(m_dataName, m_dataValue);
    }

void CKmlHandler::EndCoordinates()
    {
    const std::shared_ptr<HalvorineCore::Projection> projection = m_dataBase.Projection();
    if (!projection)
        throw Result(KErrorNoProjection);
    Contour& contour = m_contours.AppendContour();
    const uint16_t* units = m_text.Data();
    const unsigned length = m_text.Length();
    unsigned i = 0;
    for (;;)
        {
        while (i < length && IsSeparator(units[i]))
            i++;
        if (i >= length)
            break;
        // A tuple: longitude, latitude and perhaps an altitude, which is not read.
        double degrees[2] = { 0, 0 };
        const double limits[2] = { KLargestLongitude, KLargestLatitude };
        for (int field = 0; field < 2; field++)
            {
            const unsigned start = i;
            while (i < length && units[i] != ',' && !IsSeparator(units[i]))
                i++;
            degrees[field] = FieldDegrees(units + start, i - start, limits[field]);
            if (i >= length || units[i] != ',')
                break;
            i++;
            }
        while (i < length && !IsSeparator(units[i]))
            i++;
        contour.AppendPointEvenIfSame(OutlinePoint(ProjectDegrees(*projection, Point2<double>(degrees[0], degrees[1]))));
        }

    if (!Inside(TElement::KOuterBoundaryIs) && !Inside(TElement::KInnerBoundaryIs))
        return;
    // A ring repeats its first point at its end; the closed flag says so here.
    unsigned n = contour.Points();
    if (n > 1 && contour.Point(0) == contour.Point(n - 1))
        contour.ReduceSizeTo(--n);
    contour.SetClosed(true);
    const double area = contour.Area();
    if (Inside(TElement::KOuterBoundaryIs) ? area <= 0 : area > 0)
        std::reverse(contour.OutlinePointData(), contour.OutlinePointData() + n);
    }

void CKmlHandler::EndPlacemark()
    {
    // The database takes no object without a type, but the placemarks after this one are still good.
    if (m_type < 0)
        {
        if (m_logger)
            m_logger->Warn(KErrorUnimplemented, "KML placemark \"%s\" has no point, line or polygon: skipped", m_label.CreateUtf8String().c_str());
        return;
        }
    String attributes(m_label);
    attributes.Append(m_attributes);
    // No search finds objects of a layer without a name: a placemark that names no style of its
    // own goes where those in the default pin style go.
    const String layer = m_layer.Length() ? m_layer : String(KPushpinLayer);
    m_dataBase.InsertMapObjectIfNotDuplicate(MapObjectType(m_type), layer, m_contours, attributes, FeatureInfo::FromWord(m_featureInfo));
    }

void CMemoryMapDataBase::ReadKml(InputStream& aStream)
    {
    CKmlHandler handler(*this);
    Sax::CXmlReader reader;
    reader.SetContentHandler(&handler);
    reader.Parse(aStream);
    }

} // namespace HalvorineCore
