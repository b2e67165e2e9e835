// Writing any map database as a KML 2.2 document: one style a layer, one placemark an object (a
// line, one a contour).

#include <fmt/format.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/stream.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

namespace {

// Every layer gets the same look: a half-transparent grey line two pixels wide, and a darker fill.
constexpr char KStyleBody[] =
    "<LineStyle><color>80C0C0C0</color><width>2</width></LineStyle>\n"
    "<PolyStyle><color>80808080</color></PolyStyle>\n"
    "</Style>\n";

/** No contour number: the placemark of a point or a polygon. */
constexpr int KNoContour = -1;

void WriteText(OutputStream& aStream, std::string_view aText)
    {
    // Bytes go out as given, with no escaping. Only markup and formatted numbers pass here; text
    // taken from the data goes through WriteXmlText.
    aStream.Write(reinterpret_cast<const uint8_t*>(aText.data()), unsigned(aText.size()));
    }

/** Writes the KML of the objects of one database. */
class CKmlWriter
    {
    public:
    // Keeps references only, so the database and the stream must outlive the writer.
    CKmlWriter(const CMapDataBase& aDataBase, OutputStream& aStream): m_dataBase(aDataBase), m_stream(aStream) { }

    // Points and lines give one placemark for each contour that has points, and pass the contour
    // number on for the Type suffix. A polygon gives one placemark that holds all its rings.
    void WriteObject(const MapObject& aObject)
        {
        switch (aObject.Type())
            {
            case MapObjectType::KPoint:
            case MapObjectType::KLine:
                // One placemark a contour: a point read from several (a KML MultiGeometry) keeps
                // them all.
                for (unsigned k = 0; k < aObject.Contours(); k++)
                    {
                    const ContourView contour = aObject.ContourByIndex(k);
                    // An empty contour writes nothing at all, not even a placemark;
                    // WriteCoordinates also needs at least one point.
                    if (!contour.Points())
                        continue;
                    const bool line = aObject.Type() == MapObjectType::KLine;
                    WriteHead(aObject, line ? "LineString" : "Point", int(k));
                    if (line)
                        WriteText(m_stream, "<tessellate>1</tessellate>");
                    WriteCoordinates(contour);
                    WriteText(m_stream, line ? "</LineString>\n</Placemark>\n" : "</Point>\n</Placemark>\n");
                    }
                break;
            case MapObjectType::KPolygon:
                // KNoContour keeps the Type value free of a contour suffix.
                WriteHead(aObject, "Polygon", KNoContour);
                for (unsigned k = 0; k < aObject.Contours(); k++)
                    {
                    const ContourView contour = aObject.ContourByIndex(k);
                    if (!contour.Points())
                        continue;
                    // A positive area marks an outer ring; an area of zero or below makes an inner
                    // one.
                    if (contour.Area() > 0)
                        {
                        WriteText(m_stream, "<outerBoundaryIs>\n<LinearRing>\n");
                        WriteCoordinates(contour);
                        WriteText(m_stream, "</LinearRing>\n</outerBoundaryIs>\n");
                        }
                    else
                        {
                        // KML's inner rings run the other way round from ours.
                        Contour reversed(contour.Closed());
                        reversed.Reserve(contour.Points());
                        // Copies the points back to front, so a, b, c becomes c, b, a, with the
                        // closed flag kept.
                        for (unsigned i = contour.Points(); i > 0; i--)
                            reversed.AppendPointEvenIfSame(contour.Point(i - 1));
                        WriteText(m_stream, "<innerBoundaryIs>\n<LinearRing>\n");
                        WriteCoordinates(reversed.ContourByIndex(0));
                        WriteText(m_stream, "</LinearRing>\n</innerBoundaryIs>\n");
                        }
                    }
                WriteText(m_stream, "</Polygon>\n</Placemark>\n");
                break;
            default:
                // Arrays have no form in KML.
                break;
            }
        }

    private:
    void WriteHead(const MapObject& aObject, const char* aElement, int aContour)
        {
        // The order is styleUrl, name, description, ExtendedData, then the opening geometry
        // element, which the caller fills and closes.
        WriteText(m_stream, "<Placemark>\n<styleUrl>#");
        // WriteKml gives each layer a Style whose id is its name, which this "#" reference points
        // at.
        m_stream.WriteXmlText(*aObject.LayerName());
        WriteText(m_stream, "</styleUrl>\n");
        const Text label = aObject.Label();
        if (label.Length())
            {
            WriteText(m_stream, "<name>");
            m_stream.WriteXmlText(label);
            WriteText(m_stream, "</name>\n");
            }
        const Text attributes = aObject.StringAttributes();
        // The desc attribute becomes the description and is left out of the Data below.
        const Text description = attributes.Attribute(String("desc"));
        if (description.Length())
            {
            WriteText(m_stream, "<description>");
            m_stream.WriteXmlText(description);
            WriteText(m_stream, "</description>\n");
            }

        bool extended = false;
        const auto data = [&](const MString& aName, const MString& aValue)
            {
            if (!extended)
                WriteText(m_stream, "<ExtendedData>\n");
            extended = true;
            WriteText(m_stream, "<Data name='");
            m_stream.WriteXmlText(aName);
            WriteText(m_stream, "'><value>");
            m_stream.WriteXmlText(aValue);
            WriteText(m_stream, "</value></Data>\n");
            };
        const FeatureInfo info = aObject.FeatureInfo();
        // Sub-type 5 writes "5" for a polygon or the first contour, and "5-1" for contour 1.
        // CKmlHandler keeps a value like "5-1" as an ordinary attribute rather than a sub-type.
        if (!info.Route() && info.SubType())
            data(String("Type"), String(aContour >= 1 ? fmt::format("{}-{}", info.SubType(), aContour) : fmt::format("{}", info.SubType())));
        unsigned position = 0;
        Text key;
        Text value;
        // Each call moves position on to the next attribute. An empty key or desc is not written.
        while (aObject.NextStringAttribute(position, key, value))
            if (key.Length() && key != "desc")
                data(key, value);
        if (extended)
            WriteText(m_stream, "</ExtendedData>\n");

        WriteText(m_stream, fmt::format("<{} id='{}'>\n", aElement, aObject.Id()));
        }

    /** Degrees, longitude first; a closed contour ends with its first point again. */
    void WriteCoordinates(const ContourView& aContour)
        {
        WriteText(m_stream, "<coordinates>");
        const unsigned n = aContour.Points();
        // A closed contour of 4 points takes 5 steps, and the last one reads point 4 % 4 = 0.
        const unsigned steps = n + (aContour.Closed() ? 1 : 0);
        for (unsigned i = 0; i < steps; i++)
            {
            const Point2<double> degrees = m_dataBase.MapCoordinatesToDegrees(Point2<double>(aContour.Point(i % n).ToPoint()));
            // Every point gets altitude 0, and fmt writes the doubles with a dot whatever the
            // locale.
            WriteText(m_stream, fmt::format("{},{},0 ", degrees.x, degrees.y));
            }
        WriteText(m_stream, "</coordinates>\n");
        }

    const CMapDataBase& m_dataBase;
    OutputStream& m_stream;
    };

} // namespace

void CMapDataBase::WriteKml(OutputStream& aStream)
    {
    WriteText(aStream, "<?xml version='1.0' encoding='UTF-8'?>\n<kml xmlns='http://www.opengis.net/kml/2.2'>\n<Document>\n");
    if (m_dataSetName.Length())
        {
        WriteText(aStream, "<name>");
        aStream.WriteXmlText(m_dataSetName);
        WriteText(aStream, "</name>");
        }
    const unsigned layers = Layers();
    // One style for each layer, all with the same body, written before any placemark.
    for (unsigned i = 0; i < layers; i++)
        {
        WriteText(aStream, "<Style id='");
        aStream.WriteXmlText(*Layer(i));
        WriteText(aStream, "'>\n");
        WriteText(aStream, KStyleBody);
        }

    CKmlWriter writer(*this, aStream);
        {
        // The loan lives in its own block, so it ends before the closing tags are written.
        const ArenaLoan loan(*this, std::make_shared<MapObjectArena>());
        for (unsigned i = 0; i < layers; i++)
            {
            LayerDataParam query;
            query.layer = *Layer(i);
            const std::unique_ptr<CMapDataContext> context = NewContext();
            // A layer whose search returns false writes no placemarks, though its style is already
            // out.
            if (!context->Search(query))
                continue;
            // Each object is destroyed at the end of its iteration, once it has been written.
            while (const std::unique_ptr<MapObject> object = context->Next())
                writer.WriteObject(*object);
            }
        }
    WriteText(aStream, "</Document>\n</kml>\n");
    }

} // namespace HalvorineCore
