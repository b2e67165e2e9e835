// Routes as route XML, written and read, and as GPX routes, written.

#include <charconv>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/sax.h"
#include "core/stream.h"
#include "geometry/projection.h"
#include "mapdata/exchange/coordinates.h"
#include "routing/route.h"
#include "routing/route_profile.h"
#include "routing/route_profile_xml.h"

namespace HalvorineCore {

namespace {

// Route XML nests four deep, and its embedded profile as deep; a document nested far deeper is
// not a route, and is refused before the parser's stack of open elements grows with it.
constexpr unsigned KMaxNesting = 256;

constexpr const char* KTurnTypeNames[] = { "ahead", "bear-right", "right", "sharp-right", "around", "sharp-left", "left", "bear-left" };
constexpr const char* KRoundaboutStateNames[] = { "enter", "continue", "exit" };

/** The shortest text that reads back as the same double, whatever the process locale. */
std::string Number(double aValue)
    {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, aValue).ptr);
    }

std::string Number(int64_t aValue)
    {
    char buffer[24];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, aValue).ptr);
    }

/** Ten significant digits, as printf's "%.10g" gives them in the C locale: about a centimetre. */
std::string Degrees(double aValue)
    {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, aValue, std::chars_format::general, 10).ptr);
    }

void WriteAttributeText(OutputStream& aStream, const MString& aText)
    {
    aStream.WriteXmlAttributeText(aText.CreateUtf8String());
    }

/** "<aElement lat='...' lon='...'/>" for a point in map coordinates. */
void WritePoint(OutputStream& aStream, const char* aElement, const Projection& aProjection, const Point& aPoint)
    {
    const Point2<double> degrees = aProjection.Inverse(Point2<double>(aPoint.x, aPoint.y));
    aStream.WriteUtf8(std::string("<") + aElement + " lat='" + Degrees(degrees.y) + "' lon='" + Degrees(degrees.x) + "'/>\n");
    }

/**
The route's profile as its own XML element. Only the name travels with the route: a profile read
back is the car profile under that name.
*/
/**
The decimal number at the start of an attribute value, as ReadDegrees reads it: correctly rounded,
so that every number the writers write reads back as the same double, and without the locale. No
number reads as 0; one that is not finite (written as such, or beyond the range of doubles) fails
with 13.
*/
double ReadNumber(const MString& aText, double aLimit = std::numeric_limits<double>::max())
    {
    return ReadDegrees(aText.CreateUtf8String(), aLimit);
    }

} // namespace

void Turn::WriteAsXml(OutputStream& aStream) const
    {
    if (turnType == 0)
        return;
    std::string text = "<turn type='";
    text += turnType >= 1 && turnType <= 8 ? KTurnTypeNames[turnType - 1] : "unknown";
    text += "'";
    if (isContinue)
        text += " continue='yes'";
    if (roundaboutState)
        {
        text += " roundabout='";
        text += roundaboutState >= 1 && roundaboutState <= 3 ? KRoundaboutStateNames[roundaboutState - 1] : "unknown";
        text += "'";
        }
    text += " angle='" + Number(turnAngle) + "'";
    if (exitNumber)
        text += " exit='" + Number(int64_t(exitNumber)) + "'";
    text += "/>\n";
    aStream.WriteUtf8(text);
    }

namespace {

/** The segment element; the projection may be null only when the segment has no points. */
void WriteSegment(OutputStream& aStream, const RouteSegment& aSegment, const Projection* aProjection)
    {
    aStream.WriteUtf8("<segment name='");
    WriteAttributeText(aStream, aSegment.name);
    aStream.WriteUtf8("' ref='");
    WriteAttributeText(aStream, aSegment.ref);
    aStream.WriteUtf8("' featureinfo='" + Number(int64_t(aSegment.featureInfo.Word())) + "' distance='" + Number(aSegment.distance) +
                       "' time='" + Number(aSegment.time) + "' turntime='" + Number(aSegment.turnTime) + "' section='" +
                       Number(int64_t(aSegment.section)) + "'>\n");
    aSegment.turn.WriteAsXml(aStream);
    for (const Point& point: aSegment.path.PointVector())
        WritePoint(aStream, "point", *aProjection, point);
    aStream.WriteUtf8("</segment>\n");
    }

} // namespace

void RouteSegment::WriteAsXml(OutputStream& aStream, const HalvorineCore::Projection& aProjection) const
    {
    WriteSegment(aStream, *this, &aProjection);
    }

Result Route::WriteAsXml(OutputStream& aStream) const
    {
    try
        {
        // Checked before anything is written, so that no half document is left.
        if (!m_projection && HasPoints())
            return KErrorNoProjection;
        aStream.WriteUtf8("<HalvorineRoute distance='" + Number(m_distance) + "' time='" + Number(m_time) + "'>\n");
        if (const Result result = m_profile.WriteAsXml(aStream))
            return result;
        // Without a projection there are no points to convert, and so nothing to convert them with.
        for (const std::shared_ptr<RouteSegment>& segment: m_segments)
            WriteSegment(aStream, *segment, m_projection.get());
        aStream.WriteUtf8("</HalvorineRoute>\n");
        return KErrorNone;
        }
    catch (...)
        {
        return CurrentExceptionResult();
        }
    }

Result Route::WriteAsGpx(OutputStream& aStream) const
    {
    try
        {
        if (!m_projection && m_path.Points())
            return KErrorNoProjection;
        aStream.WriteUtf8("<gpx creator='Halvorine' version='1.1' xmlns='http://www.topografix.com/GPX/1/1'"
                           " xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'"
                           " xsi:schemaLocation='http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd'>\n"
                           "<rte>\n");
        for (const Point& point: m_path.PointVector())
            WritePoint(aStream, "rtept", *m_projection, point);
        aStream.WriteUtf8("</rte>\n</gpx>\n");
        return KErrorNone;
        }
    catch (...)
        {
        return CurrentExceptionResult();
        }
    }

/**
Reads route XML into a route. Elements are known by their qualified names; others are passed
over with their content read. Each known element checks where it stands and throws KErrorCorrupt when it
is out of place. The route's totals come from its root, not from the segments.
*/
class RouteHandler: public Sax::TDefaultHandler
    {
    public:
    explicit RouteHandler(Route& aRoute): m_route(aRoute) { }

    void StartElement(const MString& aUri, const MString& aLocalName, const MString& aName, const Sax::MAttributes& aAttributes) override
        {
        if (++m_depth > KMaxNesting)
            throw Result(KErrorCorrupt);
        if (m_profileHandler)
            {
            // The profile's own elements are read by the profile's reader; a second root inside it is wrong.
            if (aName == "HalvorineRouteProfile")
                throw Result(KErrorCorrupt);
            m_profileHandler->StartElement(aUri, aLocalName, aName, aAttributes);
            return;
            }
        if (aName == "HalvorineRoute")
            StartRoute(aAttributes);
        else if (aName == "HalvorineRouteProfile")
            {
            Require(m_inRoute && !m_inSegment && !m_inPoint);
            m_profile.reset(new RouteProfile());
            m_profileHandler = std::make_unique<CRouteProfileHandler>(*m_profile);
            m_profileHandler->StartElement(aUri, aLocalName, aName, aAttributes);
            }
        else if (aName == "segment")
            StartSegment(aAttributes);
        else if (aName == "turn")
            StartTurn(aAttributes);
        else if (aName == "point")
            StartPoint(aAttributes);
        }

    void EndElement(const MString& aUri, const MString& aLocalName, const MString& aName) override
        {
        m_depth--;
        if (m_profileHandler)
            {
            m_profileHandler->EndElement(aUri, aLocalName, aName);
            if (aName == "HalvorineRouteProfile")
                {
                m_route.m_profile = std::move(*m_profile);
                m_profileHandler.reset();
                m_profile.reset();
                }
            return;
            }
        if (aName == "HalvorineRoute")
            m_inRoute = false;
        else if (aName == "segment")
            m_inSegment = false;
        else if (aName == "turn")
            m_inTurn = false;
        else if (aName == "point")
            m_inPoint = false;
        }

    private:
    static void Require(bool aCondition)
        {
        if (!aCondition)
            throw Result(KErrorCorrupt);
        }

    void StartRoute(const Sax::MAttributes& aAttributes)
        {
        Require(!m_inRoute && !m_inSegment && !m_inPoint);
        m_inRoute = true;
        Sax::ForEachAttribute(aAttributes, [this](const Text& aName, const Text& aValue)
            {
            if (aName == "distance")
                m_route.m_distance = ReadNumber(aValue);
            else if (aName == "time")
                m_route.m_time = ReadNumber(aValue);
            });
        }

    void StartSegment(const Sax::MAttributes& aAttributes)
        {
        Require(m_inRoute && !m_inSegment && !m_inPoint);
        m_inSegment = true;
        auto segment = std::make_shared<RouteSegment>();
        m_route.m_segments.push_back(segment);
        Sax::ForEachAttribute(aAttributes, [&segment](const Text& aName, const Text& aValue)
            {
            if (aName == "name")
                segment->name = aValue;
            else if (aName == "ref")
                segment->ref = aValue;
            else if (aName == "featureinfo")
                segment->featureInfo = FeatureInfo::FromWord(aValue.ToUint32());
            else if (aName == "distance")
                segment->distance = ReadNumber(aValue);
            // Stored as written: the time already includes the turn's.
            else if (aName == "time")
                segment->time = ReadNumber(aValue);
            else if (aName == "turntime")
                segment->turnTime = ReadNumber(aValue);
            else if (aName == "section")
                segment->section = aValue.ToInt32();
            });
        }

    void StartTurn(const Sax::MAttributes& aAttributes)
        {
        Require(m_inRoute && m_inSegment && !m_inTurn && !m_inPoint);
        m_inTurn = true;
        Turn& turn = m_route.m_segments.back()->turn;
        turn.isContinue = false;
        Sax::ForEachAttribute(aAttributes, [&turn](const Text& aName, const Text& aValue)
            {
            if (aName == "type")
                {
                for (int32_t type = 1; type <= 8; type++)
                    if (aValue == KTurnTypeNames[type - 1])
                        turn.turnType = type;
                }
            else if (aName == "continue")
                turn.isContinue = aValue == "yes";
            else if (aName == "roundabout")
                {
                for (int32_t state = 1; state <= 3; state++)
                    if (aValue == KRoundaboutStateNames[state - 1])
                        turn.roundaboutState = state;
                }
            else if (aName == "angle")
                turn.turnAngle = ReadNumber(aValue);
            else if (aName == "exit")
                turn.exitNumber = aValue.ToInt32();
            });
        }

    void StartPoint(const Sax::MAttributes& aAttributes)
        {
        // A point inside a turn is taken: the turn is at the start of the segment's path.
        Require(m_inRoute && m_inSegment && !m_inPoint);
        m_inPoint = true;
        bool haveLatitude = false;
        bool haveLongitude = false;
        Point2<double> degrees;
        Sax::ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
            {
            if (aName == "lat")
                {
                degrees.y = ReadNumber(aValue, KLargestLatitude);
                haveLatitude = true;
                }
            else if (aName == "lon")
                {
                degrees.x = ReadNumber(aValue, KLargestLongitude);
                haveLongitude = true;
                }
            });
        Require(haveLatitude && haveLongitude);
        // Without a projection no point can be placed; a route with some of its points missing
        // would be worse than none.
        if (!m_route.m_projection)
            throw Result(KErrorNoProjection);
        const Point point = ProjectDegrees(*m_route.m_projection, degrees);
        m_route.m_path.AppendPoint(OutlinePoint(point));
        m_route.m_segments.back()->path.AppendPointEvenIfSame(point);
        }

    Route& m_route;
    unsigned m_depth = 0;
    bool m_inRoute = false;
    /** While a profile is read: what it becomes, and its reader. */
    std::unique_ptr<RouteProfile> m_profile;
    std::unique_ptr<CRouteProfileHandler> m_profileHandler;
    bool m_inSegment = false;
    bool m_inTurn = false;
    bool m_inPoint = false;
    };

Route::Route(InputStream& aStream, std::shared_ptr<HalvorineCore::Projection> aProjection):
    m_profile(RouteProfileType::KCar),
    m_projection(std::move(aProjection))
    {
    RouteHandler handler(*this);
    // No external DTD is given to the reader, so no reference to one, or to any external entity,
    // is ever followed: a route from elsewhere cannot make the engine read a file or a URL.
    Sax::CXmlReader reader;
    reader.SetContentHandler(&handler);
    reader.Parse(aStream);
    }

} // namespace HalvorineCore
