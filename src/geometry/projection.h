// Map projections between degrees on WGS 84 and the projected plane in which map data is stored.
#pragma once

#include <cstdint>
#include <memory>

#include "core/string.h"
#include "geometry/affine_transform.h"
#include "geometry/point.h"

namespace HalvorineCore {

class InputStream;
class OutputStream;
class MWritableContour;

/** What coordinates are. */
enum class CoordType: int32_t
    {
    KDegrees = 0,       // x longitude, y latitude, WGS 84
    KDisplay = 1,       // display pixels
    KMap = 2,           // map coordinates: 32nds of a projected unit
    KMapMeters = 3      // map metres
    };

/*
The proj4 texts the engine builds. They are compared as written: exactly, case-sensitively, whole.
Only the first selects the built-in Web Mercator; the same text with a space more goes to PROJ.
*/
inline constexpr char KWebMercatorProj4Text[] = "+proj=merc +lon_0=0 +k=1 +x_0=0 +y_0=0 +a=6378137 +b=6378137 +no_defs";
inline constexpr char KPlateCarreeProj4Text[] = "+proj=eqc +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +R_A +a=6378137 +b=6378137 +no_defs";
inline constexpr char KMillerCylindricalProj4Text[] = "+proj=mill +lon_0=0 +k=1 +x_0=0 +y_0=0 +R_A +a=6378137 +b=6378137 +no_defs";
inline constexpr char KBritishNationalGridProj4Text[] =
    "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +a=6377563 +b=6356256.161 "
    "+towgs84=446.448,-125.157,542.060,0.1502,0.2470,0.8421,-20.4894 +units=m +no_defs";
inline constexpr char KDefaultSourceProj4Text[] = "+proj=latlong +datum=WGS84 +ellps=WGS84";

/*
Projection block of a map file; all integers big-endian:
  uint32 type
  8 × uint32 that no reader interprets (written as 65536, 0, 0, 65536, 0, 0, 111319, 181)
  the type's parameters:
    4   none: cylindrical equidistant, both parameters 0
    5   uint8 zone, uint8 hemisphere (non-zero northern), uint8 ellipsoid: UTM
    6   int32 central longitude in degrees × 10^7: Mercator
    7   as 6: Miller cylindrical
    8   none: British national grid
    9   none: plate carrée
    10  a proj4 text, UTF-8, NUL-terminated
Types 2 and 3 are known but unimplemented; the map-file reader ignores a block of any other type.
*/
constexpr uint32_t KProjectionTypeCylindricalEquidistant = 4;
constexpr uint32_t KProjectionTypeUtm = 5;
constexpr uint32_t KProjectionTypeMercator = 6;
constexpr uint32_t KProjectionTypeMillerCylindrical = 7;
constexpr uint32_t KProjectionTypeBritishNationalGrid = 8;
constexpr uint32_t KProjectionTypePlateCarree = 9;
constexpr uint32_t KProjectionTypeProj4Text = 10;

/** The name a map's metadata gives a projection of block types 4 to 9; null for any other type. */
const char* ProjectionTypeName(uint32_t type) noexcept;
/** The name of a type-10 text that is one of the four known texts; null for any other text. */
const char* KnownProj4TextName(const MString& text) noexcept;

/** Reads and discards the eight uninterpreted words of a projection block. */
void SkipProjectionParam(InputStream& stream);

class TCylindricalEquidistantParam
    {
    public:
    /** Skips the eight words; the block stores no parameters and nothing is set. */
    void Read(InputStream& stream);

    double centralLongitude = 0;    // degrees
    double standardLatitude = 0;    // degrees
    };

class TUtmEllipsoidalParam
    {
    public:
    /** The eight words, then the zone, hemisphere and ellipsoid bytes. */
    void Read(InputStream& stream);

    int32_t zone = 0;
    bool northernHemisphere = false;
    int32_t ellipsoid = 0;          // 0 WGS 84, 1 WGS 72, any other value WGS 66
    };

class TMercatorParam
    {
    public:
    /** The eight words, then the central longitude as a signed 32-bit count of 10^-7 degrees. */
    void Read(InputStream& stream);

    double centralLongitude = 0;    // degrees
    };

/** Read from a block through TMercatorParam::Read. */
class TMillerCylindricalParam
    {
    public:
    double centralLongitude = 0;    // degrees
    };

/** A projection computed without PROJ. */
class CFastProjection
    {
    public:
    virtual ~CFastProjection() = default;
    /** Degrees to projected units. */
    virtual Point2<double> ProjectHelper(const Point2<double>& p) const = 0;
    /** Projected units to degrees. */
    virtual Point2<double> InverseHelper(const Point2<double>& p) const = 0;
    };

/** The spherical Web Mercator of web maps, on a sphere of radius 6378137 m. */
class CWebMercatorProjection final: public CFastProjection
    {
    public:
    /** Throws KErrorProjectionOverflow at latitudes of 89.999° or more, north or south. */
    Point2<double> ProjectHelper(const Point2<double>& p) const override;
    Point2<double> InverseHelper(const Point2<double>& p) const override;
    };

/** Rounds a projected coordinate; outside the 32-bit range, or NaN, throws KErrorProjectionOverflow. */
int32_t CheckedRound(double value);

/**
Converts positions between degrees of longitude and latitude on WGS 84 and a projected plane
given by a proj4 text. The Web Mercator text is computed by the built-in class; any other text
goes through PROJ. What PROJ builds for a pair of texts is shared by every projection of the same
texts, and that of the 16 pairs made most recently is kept after their last projection has gone,
so that only the first construction pays for PROJ's database look-ups (milliseconds; later ones
take microseconds). An optional affine transform is applied to the degrees before projecting (and
its inverse after unprojecting).

Units: degrees are (longitude, latitude); projected units are those of the proj4 text; map
coordinates are projected units × 32; scaled degrees are degrees × 2^21 in 32-bit integers.
The corners of a rectangle are converted in the order (min.x, min.y), (max.x, max.y),
(min.x, max.y), (max.x, min.y); points along the edges are not.

Immutable after construction, and may be used from several threads at once.

Failures thrown as Result: KErrorUnimplemented when PROJ cannot make a projection of a text (and from Write of a
projection that cannot be stored), KErrorNoInverse for a transform with no inverse, KErrorProjectionOverflow for a position outside
the projection's domain or a result outside the 32-bit range where integers are required, KErrorProj4
for any other PROJ failure.
*/
class Projection
    {
    public:
    /** The default source is KDefaultSourceProj4Text; the default transform is the identity. */
    explicit Projection(const MString& text, const MString* sourceText = nullptr, const AffineTransform* transform = nullptr);
    /** Reads the rest of a type-10 projection block whose type word the caller has read. */
    explicit Projection(InputStream& stream);
    Projection(const Projection&) = delete;
    Projection& operator=(const Projection&) = delete;
    ~Projection();

    /** Replaces this projection by the one of the rest of a type-10 block. */
    void Read(InputStream& stream);
    /** Writes a projection block: type 6 for the Web Mercator text, 9 for plate carrée, 10 for
        any other text. Throws KErrorUnimplemented for a projection with a source text or a non-identity transform. */
    void Write(OutputStream& stream) const;

    static std::unique_ptr<Projection> NewCylindricalEquidistant(const TCylindricalEquidistantParam& param);
    static std::unique_ptr<Projection> NewUtmEllipsoidal(const TUtmEllipsoidalParam& param);
    static std::unique_ptr<Projection> NewMercator(const TMercatorParam& param);
    static std::unique_ptr<Projection> NewMillerCylindrical(const TMillerCylindricalParam& param);

    /** The destination proj4 text, as given. */
    const String& DestText() const noexcept { return m_destText; }
    /** The source proj4 text; empty when the default source is used. */
    const String& SourceText() const noexcept { return m_sourceText; }
    bool SourceProjectionIsLatLong() const noexcept;
    bool DestProjectionIsLatLong() const noexcept;

    /** Degrees to projected units. */
    Point2<double> ProjectHelper(const Point2<double>& p) const;
    /** Projected units to degrees. */
    Point2<double> InverseHelper(const Point2<double>& p) const;
    /** Degrees to map coordinates. */
    Point2<double> Project(const Point2<double>& p) const { return ProjectHelper(p) * 32.0; }
    /** Map coordinates to degrees. */
    Point2<double> Inverse(const Point2<double>& p) const { return InverseHelper(p * 0.03125); }
    /** Scaled degrees to map coordinates, range-checked, not rounded. */
    Point2<double> ProjectFromScaledDegrees(const Point& p) const;
    /** The bounds of the four projected corners, range-checked, not rounded. */
    RectFP ProjectRectFromScaledDegrees(const Rect& r) const;
    /** Map coordinates to scaled degrees, range-checked and rounded. */
    Point InverseToScaledDegrees(const Point2<double>& p) const;
    /** The four converted corners combined into a rectangle that starts empty (min at the
        largest, max at the smallest 32-bit value). */
    Rect InverseRectToScaledDegrees(const RectFP& r) const;
    /** The bounds in degrees of the four unprojected corners. */
    RectFP InverseRect(const RectFP& r) const;
    /**
    Converts a contour from scaled degrees to map coordinates in place. Every point becomes
    on-curve; a point that rounds to the same position as the last point written is dropped.
    A contour that exposes neither kind of point data is left alone.
    */
    void ProjectContour(MWritableContour& contour) const;
    /** Converts a contour from map coordinates to scaled degrees in place, every point on-curve. */
    void UnProjectContour(MWritableContour& contour) const;
    /** Projected units per metre on the ground, along x and along y, at a position in degrees
        (clamped to longitude ±179.995 and latitude ±89.99). */
    Point2<double> DistortionAtPoint(const Point2<double>& p) const;
    /**
    A vector of length 1024 in map coordinates along a compass heading (degrees clockwise from
    true north), allowing for the angle of grid north at a position given in degrees or map
    coordinates. (0, 0) for a heading beyond ±360 or not a number, for another coordinate type,
    and for a position whose direction is not a number (NaN coordinates). angle receives the
    direction of the vector in radians, anticlockwise from the y axis, reduced by fmod to
    (-2π, 2π).
    */
    Point HeadingVector(double x, double y, CoordType type, double heading, double* angle) const;

    private:
    class CProjState;

    void Construct(const MString& text, const MString* sourceText, const AffineTransform* transform);
    void Swap(Projection& other) noexcept;

    std::unique_ptr<CFastProjection> m_fastProjection;
    std::unique_ptr<CProjState> m_proj;
    String m_sourceText;
    String m_destText;
    AffineTransform m_transform;
    AffineTransform m_inverseTransform;
    bool m_hasTransform = false;
    };

/** The number of live projections that hold PROJ objects. */
unsigned ProjProjectionCount() noexcept;
/** The number of PROJ transformations alive, one per pair of texts in use or cached. */
unsigned ProjTransformationCount() noexcept;

} // namespace HalvorineCore
