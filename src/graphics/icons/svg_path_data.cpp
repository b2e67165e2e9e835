// Path data: the d attribute of SVG paths and the path icons of style sheets.
#include <cmath>
#include <cstdint>
#include <numbers>

#include "geometry/path.h"
#include "geometry/shapes.h"
#include "graphics/icons/svg_parsing.h"
#include "graphics/icons/svg_values.h"

namespace HalvorineCore {

namespace Svg {

namespace {

constexpr PointType KOn = PointType::KOnCurve;
constexpr PointType KQuadratic = PointType::KQuadraticControl;
constexpr PointType KCubic = PointType::KCubicControl;
/**
Radii beyond this many 64ths bend an arc so little over any chord that fits the coordinates that
it is drawn as its chord: at such sizes the arc's centre itself leaves the coordinate range.
*/
constexpr double KLargestArcRadius = 1073741824.0;

/** The number of arguments of a command letter, or -1 for a character that is none. */
int ArgumentCount(uint16_t aCode) noexcept
    {
    switch (aCode | 0x20)
        {
        case 'a': return 7;
        case 'c': return 6;
        case 'h': return 1;
        case 'l': return 2;
        case 'm': return 2;
        case 'q': return 4;
        case 's': return 4;
        case 't': return 2;
        case 'v': return 1;
        case 'z': return 0;
        default: return -1;
        }
    }

bool IsCommand(uint16_t aCode) noexcept
    {
    return ((aCode >= 'A' && aCode <= 'Z') || (aCode >= 'a' && aCode <= 'z')) && ArgumentCount(aCode) >= 0;
    }

/** Reads path data into contours; see AppendPathToOutline. */
class TPathDataReader
    {
    public:
    TPathDataReader(const MString& aText, double aScale): m_text(aText.Data()), m_length(aText.Length()), m_scale(aScale) { }

    void Read(Outline& aOutline)
        {
        uint16_t command = 0;
        for (;;)
            {
            SkipSpaces();
            if (m_position >= m_length)
                break;
            const uint16_t code = m_text[m_position];
            bool commaAllowed = false;
            if (IsCommand(code))
                {
                command = code;
                m_position++;
                }
            else
                {
                // Numbers repeat the last command, a move as lines; a comma may lead them.
                if (!command || (command | 0x20) == 'z')
                    throw Result(KErrorCorrupt);
                if (command == 'M')
                    command = 'L';
                else if (command == 'm')
                    command = 'l';
                commaAllowed = true;
                }
            Execute(command, commaAllowed);
            }
        EndContour();
        for (unsigned i = 0; i < m_outline.Contours(); i++)
            aOutline.AppendContour() = m_outline.ContourAt(i);
        }

    private:
    void SkipSpaces() noexcept
        {
        Detail::SkipSpaces(m_text, m_length, m_position);
        }

    /** The next argument: a comma may stand before it unless it directly follows the command letter. */
    double Argument(bool aCommaAllowed, bool aFlag = false)
        {
        SkipSpaces();
        if (m_position < m_length && m_text[m_position] == ',')
            {
            if (!aCommaAllowed)
                throw Result(KErrorCorrupt);
            m_position++;
            SkipSpaces();
            }
        // Arc flags are single digits, which may be written together with what follows.
        if (aFlag && m_position < m_length && (m_text[m_position] == '0' || m_text[m_position] == '1'))
            return m_text[m_position++] - '0';
        return Detail::ReadNumber(m_text, m_length, m_position);
        }

    /** A point of user units scaled and rounded; beyond the 32-bit range throws KErrorCorrupt. */
    OutlinePoint Scaled(const Point2<double>& aPoint, PointType aType) const
        {
        const double x = aPoint.x * m_scale;
        const double y = aPoint.y * m_scale;
        if (!(std::fabs(x) <= 2147483647.0 && std::fabs(y) <= 2147483647.0))
            throw Result(KErrorCorrupt);
        return OutlinePoint(Round(x), Round(y), aType);
        }

    /** aPoint reflected about aCentre, in range or throwing KErrorCorrupt. */
    static OutlinePoint Reflected(const OutlinePoint& aPoint, const OutlinePoint& aCentre, PointType aType)
        {
        const int64_t x = 2 * int64_t(aCentre.x) - aPoint.x;
        const int64_t y = 2 * int64_t(aCentre.y) - aPoint.y;
        if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX)
            throw Result(KErrorCorrupt);
        return OutlinePoint(int32_t(x), int32_t(y), aType);
        }

    /** The last point, after giving an empty contour the start (0, 0). */
    OutlinePoint LastPoint()
        {
        if (!m_contour.Points())
            {
            m_contour.AppendPoint(Scaled(m_current, KOn));
            m_start = m_current;
            }
        return m_contour.Point(m_contour.Points() - 1);
        }

    /** The control point that S and T mirror: the second-last point when it is a control point of aType. */
    OutlinePoint MirroredControl(PointType aType)
        {
        const OutlinePoint p = LastPoint();
        const unsigned count = m_contour.Points();
        if (count >= 2 && m_contour.Point(count - 2).type == aType)
            return Reflected(m_contour.Point(count - 2), p, aType);
        return OutlinePoint(p.x, p.y, aType);
        }

    void EndContour()
        {
        if (m_contour.Points() > 1)
            m_outline.AppendContour() = m_contour;
        m_contour = Contour();
        }

    void Execute(uint16_t aCommand, bool aCommaAllowed)
        {
        const int count = ArgumentCount(aCommand);
        const bool relative = aCommand >= 'a';
        double a[7];
        for (int i = 0; i < count; i++)
            a[i] = Argument(aCommaAllowed || i > 0, (aCommand | 0x20) == 'a' && (i == 3 || i == 4));
        // Relative coordinates add the current point; for arcs only to the end point.
        auto point = [&](int aIndex) -> Point2<double>
            {
            Point2<double> p(a[aIndex], a[aIndex + 1]);
            if (relative)
                p = Point2<double>(p.x + m_current.x, p.y + m_current.y);
            return p;
            };

        switch (aCommand | 0x20)
            {
            case 'm':
                {
                EndContour();
                m_current = point(0);
                m_start = m_current;
                m_contour.AppendPoint(Scaled(m_current, KOn));
                break;
                }
            case 'l':
                {
                LastPoint();
                m_current = point(0);
                m_contour.AppendPoint(Scaled(m_current, KOn));
                break;
                }
            case 'h':
            case 'v':
                {
                const OutlinePoint p = LastPoint();
                const bool horizontal = (aCommand | 0x20) == 'h';
                double& coordinate = horizontal ? m_current.x : m_current.y;
                coordinate = relative ? coordinate + a[0] : a[0];
                const OutlinePoint q = Scaled(m_current, KOn);
                m_contour.AppendPoint(horizontal ? OutlinePoint(q.x, p.y) : OutlinePoint(p.x, q.y));
                break;
                }
            case 'c':
            case 's':
            case 'q':
            case 't':
                {
                // The smooth forms mirror the previous control point about the last point.
                const bool cubic = (aCommand | 0x20) == 'c' || (aCommand | 0x20) == 's';
                const bool smooth = (aCommand | 0x20) == 's' || (aCommand | 0x20) == 't';
                const PointType type = cubic ? KCubic : KQuadratic;
                if (smooth)
                    m_contour.AppendPoint(MirroredControl(type));
                else
                    LastPoint();
                const int controls = (cubic ? 2 : 1) - (smooth ? 1 : 0);
                for (int i = 0; i < controls; i++)
                    m_contour.AppendPoint(Scaled(point(2 * i), type));
                m_current = point(2 * controls);
                m_contour.AppendPoint(Scaled(m_current, KOn));
                break;
                }
            case 'a':
                Arc(a, point(5));
                break;
            case 'z':
                Close();
                break;
            }
        }

    /** The elliptical arc of arguments rx ry angle large-arc sweep, to aEnd. */
    void Arc(const double* aArgs, const Point2<double>& aEnd)
        {
        const OutlinePoint p = LastPoint();
        const Point2<double> start = m_current;
        m_current = aEnd;
        const OutlinePoint end = Scaled(aEnd, KOn);
        double rx = std::fabs(aArgs[0]);
        double ry = std::fabs(aArgs[1]);
        const double angle = aArgs[2] * std::numbers::pi / 180;
        if (p.ToPoint() == end.ToPoint())
            return;

        // Radii too small to reach the end point grow, keeping their ratio, until they just do.
        if (rx > 0 && ry > 0)
            {
            const double cosine = std::cos(angle);
            const double sine = std::sin(angle);
            const double dx = (start.x - aEnd.x) / 2;
            const double dy = (start.y - aEnd.y) / 2;
            const double x1 = cosine * dx + sine * dy;
            const double y1 = -sine * dx + cosine * dy;
            const double reach = std::hypot(x1 / rx, y1 / ry);
            if (reach > 1)
                {
                rx *= reach;
                ry *= reach;
                }
            }
        const double scale = std::fabs(m_scale) / 64;
        rx *= scale;
        ry *= scale;
        if (!(rx * 64 <= KLargestArcRadius && ry * 64 <= KLargestArcRadius))
            {
            m_contour.AppendPoint(end);
            return;
            }
        AppendEllipticalArc(m_contour, p.ToPoint(), rx, ry, angle, aArgs[3] != 0, aArgs[4] != 0, end.ToPoint(), false);
        }

    void Close()
        {
        const unsigned count = m_contour.Points();
        if (count >= 2)
            {
            m_contour.AppendPoint(m_contour.Point(0));
            m_contour.SetClosed(true);
            m_outline.AppendContour() = m_contour;
            }
        // A new subpath starts where this one started.
        const OutlinePoint first = count ? m_contour.Point(0) : Scaled(m_start, KOn);
        m_contour = Contour();
        m_contour.AppendPoint(OutlinePoint(first.x, first.y, KOn));
        m_current = m_start;
        }

    const uint16_t* m_text;
    unsigned m_length;
    unsigned m_position = 0;
    double m_scale;
    Outline m_outline;
    Contour m_contour;
    /** In user units. */
    Point2<double> m_current;
    /** Where the current subpath started, in user units. */
    Point2<double> m_start;
    };

} // namespace

void AppendPathToOutline(Outline& aOutline, const MString& aPathData, double aScale)
    {
    if (aScale == 0)
        return;
    if (!std::isfinite(aScale))
        throw Result(KErrorInvalidParameter);
    TPathDataReader(aPathData, aScale).Read(aOutline);
    }

} // namespace Svg

} // namespace HalvorineCore
