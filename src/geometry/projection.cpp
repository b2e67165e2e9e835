#include "geometry/projection.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <list>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <proj.h>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/path.h"
#include "geometry/proj4_text.h"

namespace HalvorineCore {

namespace {

constexpr double KDegreesToRadians = 0.017453292519943295;
constexpr double KRadiansToDegrees = 57.29577951308232;
constexpr double KEarthRadius = 6378137;
/** Scaled degrees are degrees × 2^21. */
constexpr double KScaledDegreesPerDegree = 2097152;
constexpr double KDegreesPerScaledDegree = 1.0 / 2097152;

/** The eight words written after the type of a projection block; no reader interprets them. */
constexpr uint32_t KProjectionParamWords[8] = { 65536, 0, 0, 65536, 0, 0, 111319, 181 };

void WriteProjectionParamWords(OutputStream& stream)
    {
    for (uint32_t word: KProjectionParamWords)
        stream.WriteUint32(word);
    }

/** A value that must fit a signed 32-bit integer; NaN does not. */
double CheckedCoordinate(double value)
    {
    if (!(value >= -2147483648.0 && value <= 2147483647.0))
        throw Result(KErrorProjectionOverflow);
    return value;
    }

/*
Every PROJ object is made and destroyed under this lock. When PROJ 9.1 refuses a text it writes
the message into one string for the whole process, whatever the context, so threads making
projections at once would race there. Making PROJ objects is rare (the cache below serves
repeated texts), so one lock costs nothing that matters; conversions take it only to make a copy
of a transformation. It is never freed: a projection held by a static object may be destroyed
after every static of this file.
*/
std::mutex& ProjMutex()
    {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
    }

std::atomic<unsigned> TheProjectionCount { 0 };
std::atomic<unsigned> TheTransformationCount { 0 };

struct ContextDeleter
    {
    void operator()(PJ_CONTEXT* context) const noexcept { proj_context_destroy(context); }
    };
struct PjDeleter
    {
    void operator()(PJ* pj) const noexcept { proj_destroy(pj); }
    };
using ContextPtr = std::unique_ptr<PJ_CONTEXT, ContextDeleter>;
using PjPtr = std::unique_ptr<PJ, PjDeleter>;

/** A context of our own: no network, no messages on standard error, "+init=" texts as proj4 read
    them. Null when PROJ cannot make one. */
ContextPtr NewContext()
    {
    ContextPtr context(proj_context_create());
    if (!context)
        return context;
    proj_context_set_enable_network(context.get(), 0);
    // Texts of the form "+init=epsg:27700" name their parameters in PROJ's tables, as proj4 texts could.
    proj_context_use_proj4_init_rules(context.get(), 1);
    // Failures reach the caller as results; PROJ would also print them on standard error.
    proj_log_level(context.get(), PJ_LOG_NONE);
    return context;
    }

/** A CRS from a proj4 text; KErrorUnimplemented when PROJ cannot make one. */
PjPtr NewCrs(PJ_CONTEXT* context, const std::string& text)
    {
    // PROJ would stop at a NUL and make a projection of a text other than the one kept.
    if (text.find('\0') != std::string::npos)
        throw Result(KErrorUnimplemented);
    // Without it PROJ reads a proj4 text as a coordinate operation, not as a CRS.
    const std::string definition = text + " +type=crs";
    PjPtr crs(proj_create(context, definition.c_str()));
    if (!crs || !proj_is_crs(crs.get()))
        throw Result(KErrorUnimplemented);
    return crs;
    }

/** Geographic (longitude and latitude), also under a datum shift (+towgs84) or with heights
    (+geoidgrids) added. */
bool IsLatLong(PJ_CONTEXT* context, PJ* crs)
    {
    switch (proj_get_type(crs))
        {
        case PJ_TYPE_GEOGRAPHIC_CRS:
        case PJ_TYPE_GEOGRAPHIC_2D_CRS:
        case PJ_TYPE_GEOGRAPHIC_3D_CRS:
            return true;
        case PJ_TYPE_BOUND_CRS:
            {
            PjPtr base(proj_get_source_crs(context, crs));
            return base && IsLatLong(context, base.get());
            }
        case PJ_TYPE_COMPOUND_CRS:
            {
            PjPtr horizontal(proj_crs_get_sub_crs(context, crs, 0));
            return horizontal && IsLatLong(context, horizontal.get());
            }
        default:
            return false;
        }
    }

/** A transformation in a context of its own: one thread at a time may use it. */
struct ProjInstance
    {
    ProjInstance() = default;
    ProjInstance(const ProjInstance&) = delete;
    ProjInstance& operator=(const ProjInstance&) = delete;
    ~ProjInstance()
        {
        std::lock_guard lock(ProjMutex());
        operation.reset();
        context.reset();
        }

    // Declared first, destroyed last: the transformation before its context.
    ContextPtr context;
    PjPtr operation;
    };

/**
What PROJ builds for one source text and one destination text: the transformation, made CRS to
CRS so that a datum shift given by +towgs84 is applied and normalised to longitude-latitude order
(geographic coordinates go in and come out in degrees), and what is known of the two CRSs.

The transformation is built once, which takes PROJ's database look-ups (milliseconds), and every
projection of the same texts shares it. A PROJ object must not be used by two threads at once,
so the original serves only as the model of copies (proj_clone, into contexts of their own, a
fraction of a millisecond each); a conversion takes an idle copy, or makes one when all are
busy, and gives it back. So threads converting with projections of the same texts do not wait
for each other, and there are as many copies as conversions ever ran at once.
*/
class ProjTransformation
    {
    public:
    ProjTransformation(const std::string& sourceText, const std::string& destText)
        {
        std::lock_guard lock(ProjMutex());
        // Declared after the lock: on a failure they are freed while it is held.
        ContextPtr context = NewContext();
        if (!context)
            throw Result(KErrorUnimplemented);
        PjPtr source = NewCrs(context.get(), sourceText);
        PjPtr dest = NewCrs(context.get(), destText);
        PjPtr operation(proj_create_crs_to_crs_from_pj(context.get(), source.get(), dest.get(), nullptr, nullptr));
        if (!operation)
            throw Result(KErrorUnimplemented);
        PjPtr normalized(proj_normalize_for_visualization(context.get(), operation.get()));
        if (!normalized)
            throw Result(KErrorUnimplemented);
        m_sourceIsLatLong = IsLatLong(context.get(), source.get());
        m_destIsLatLong = IsLatLong(context.get(), dest.get());
        m_original.context = std::move(context);
        m_original.operation = std::move(normalized);
        TheTransformationCount.fetch_add(1);
        }

    ~ProjTransformation() { TheTransformationCount.fetch_sub(1); }

    ProjTransformation(const ProjTransformation&) = delete;
    ProjTransformation& operator=(const ProjTransformation&) = delete;

    /** Source to destination when forward, else back; degrees for geographic CRSs. */
    Point2<double> Transform(bool forward, const Point2<double>& p) const
        {
        // Borrows an idle copy for the call and gives it back however the call ends.
        struct Borrowed
            {
            explicit Borrowed(const ProjTransformation& owner): m_owner(owner), m_copy(owner.TakeCopy()) { }
            ~Borrowed() { m_owner.GiveBack(std::move(m_copy)); }
            const ProjTransformation& m_owner;
            std::unique_ptr<ProjInstance> m_copy;
            } borrowed(*this);
        PJ* operation = borrowed.m_copy->operation.get();
        proj_errno_reset(operation);
        const PJ_COORD c = proj_trans(operation, forward ? PJ_FWD : PJ_INV, proj_coord(p.x, p.y, 0, HUGE_VAL));
        if (const int error = proj_errno(operation))
            {
            proj_errno_reset(operation);
            const bool outside = error == PROJ_ERR_COORD_TRANSFM_INVALID_COORD || error == PROJ_ERR_COORD_TRANSFM_OUTSIDE_PROJECTION_DOMAIN;
            throw Result(outside ? KErrorProjectionOverflow : KErrorProj4);
            }
        return Point2<double>(c.xy.x, c.xy.y);
        }

    bool SourceIsLatLong() const noexcept { return m_sourceIsLatLong; }
    bool DestIsLatLong() const noexcept { return m_destIsLatLong; }

    private:
    std::unique_ptr<ProjInstance> TakeCopy() const
        {
            {
            std::lock_guard lock(m_mutex);
            if (!m_idle.empty())
                {
                std::unique_ptr<ProjInstance> copy = std::move(m_idle.back());
                m_idle.pop_back();
                return copy;
                }
            }
        // Every copy is busy: make another. Only this function reads the original, under the lock.
        auto copy = std::make_unique<ProjInstance>();
        std::lock_guard lock(ProjMutex());
        copy->context = NewContext();
        if (copy->context)
            copy->operation.reset(proj_clone(copy->context.get(), m_original.operation.get()));
        if (!copy->operation)
            throw Result(KErrorProj4);
        return copy;
        }

    void GiveBack(std::unique_ptr<ProjInstance> copy) const noexcept
        {
        if (!copy)
            return;
        std::lock_guard lock(m_mutex);
        try
            {
            m_idle.push_back(std::move(copy));
            }
        catch (...)
            {
            // Out of memory: the copy is destroyed instead.
            }
        }

    ProjInstance m_original;
    bool m_sourceIsLatLong = false;
    bool m_destIsLatLong = false;
    mutable std::mutex m_mutex;
    mutable std::vector<std::unique_ptr<ProjInstance>> m_idle;
    };

/**
The transformations of the texts most recently made, so that a projection of texts seen before
costs a look-up, not PROJ's database searches. A transformation pushed out lives on in the
projections that use it. Safe across threads; never freed, like the lock above.
*/
class ProjCache
    {
    public:
    static ProjCache& Instance()
        {
        static ProjCache* cache = new ProjCache;
        return *cache;
        }

    /** The transformation of the two texts, shared; 7 when PROJ refuses either text. */
    std::shared_ptr<const ProjTransformation> Get(const std::string& sourceText, const std::string& destText)
        {
            {
            std::lock_guard lock(m_mutex);
            if (std::shared_ptr<const ProjTransformation> found = Recent(sourceText, destText))
                return found;
            }
        // Built without the cache's lock, so that look-ups of other texts need not wait for PROJ.
        std::shared_ptr<const ProjTransformation> built = std::make_shared<const ProjTransformation>(sourceText, destText);
        // Declared before the lock, so released after it: its PROJ objects may go with it.
        std::shared_ptr<const ProjTransformation> pushedOut;
        std::lock_guard lock(m_mutex);
        // Another thread may have built the same meanwhile: one is kept.
        if (std::shared_ptr<const ProjTransformation> found = Recent(sourceText, destText))
            return found;
        m_recent.push_front(Entry { sourceText, destText, built });
        if (m_recent.size() > KCachedTexts)
            {
            pushedOut = std::move(m_recent.back().transformation);
            m_recent.pop_back();
            }
        return built;
        }

    private:
    // Few maps use more projections than this at once.
    static constexpr size_t KCachedTexts = 16;

    struct Entry
        {
        std::string sourceText;
        std::string destText;
        std::shared_ptr<const ProjTransformation> transformation;
        };

    /** Under the lock: the cached transformation of the texts, made the most recent; else null. */
    std::shared_ptr<const ProjTransformation> Recent(const std::string& sourceText, const std::string& destText)
        {
        for (auto i = m_recent.begin(); i != m_recent.end(); ++i)
            if (i->sourceText == sourceText && i->destText == destText)
                {
                m_recent.splice(m_recent.begin(), m_recent, i);
                return i->transformation;
                }
        return nullptr;
        }

    std::mutex m_mutex;
    // The most recently used first.
    std::list<Entry> m_recent;
    };

} // namespace

int32_t CheckedRound(double value)
    {
    return Round(CheckedCoordinate(value));
    }

bool IsProj4Text(const MString& text)
    {
    for (unsigned i = 0; i < text.Length(); i++)
        if (text[i] != ' ' && text[i] != '\t')
            return text[i] == '+';
    return false;
    }

/** The PROJ side of a projection: the shared transformation of its texts. */
class Projection::CProjState
    {
    public:
    CProjState(const std::string& sourceText, const std::string& destText):
        m_transformation(ProjCache::Instance().Get(sourceText, destText))
        {
        TheProjectionCount.fetch_add(1);
        }
    ~CProjState() { TheProjectionCount.fetch_sub(1); }
    CProjState(const CProjState&) = delete;
    CProjState& operator=(const CProjState&) = delete;

    const ProjTransformation& Transformation() const noexcept { return *m_transformation; }

    private:
    std::shared_ptr<const ProjTransformation> m_transformation;
    };

unsigned ProjProjectionCount() noexcept
    {
    return TheProjectionCount.load();
    }

unsigned ProjTransformationCount() noexcept
    {
    return TheTransformationCount.load();
    }

const char* ProjectionTypeName(uint32_t type) noexcept
    {
    switch (type)
        {
        case KProjectionTypeCylindricalEquidistant:
            return "Cylindrical Equidistant";
        case KProjectionTypeUtm:
            return "Universal Transverse Mercator";
        case KProjectionTypeMercator:
            return "Web Mercator";
        case KProjectionTypeMillerCylindrical:
            return "Miller Cylindrical";
        case KProjectionTypeBritishNationalGrid:
            return "Ordnance Survey of Great Britain";
        case KProjectionTypePlateCarree:
            return "Plate Carree";
        default:
            return nullptr;
        }
    }

const char* KnownProj4TextName(const MString& text) noexcept
    {
    if (text == KWebMercatorProj4Text)
        return "Web Mercator";
    if (text == KMillerCylindricalProj4Text)
        return "Miller Cylindrical";
    if (text == KBritishNationalGridProj4Text)
        return "Ordnance Survey of Great Britain";
    if (text == KPlateCarreeProj4Text)
        return "Plate Carree";
    return nullptr;
    }

void SkipProjectionParam(InputStream& stream)
    {
    for (int i = 0; i < 8; i++)
        stream.ReadUint32();
    }

void TCylindricalEquidistantParam::Read(InputStream& stream)
    {
    SkipProjectionParam(stream);
    }

void TUtmEllipsoidalParam::Read(InputStream& stream)
    {
    SkipProjectionParam(stream);
    zone = stream.ReadUint8();
    northernHemisphere = stream.ReadUint8() != 0;
    ellipsoid = stream.ReadUint8();
    }

void TMercatorParam::Read(InputStream& stream)
    {
    SkipProjectionParam(stream);
    centralLongitude = int32_t(stream.ReadUint32()) / 1e7;
    }

Point2<double> CWebMercatorProjection::ProjectHelper(const Point2<double>& p) const
    {
    if (std::fabs(p.y) >= 89.999)
        throw Result(KErrorProjectionOverflow);
    return Point2<double>(p.x * KDegreesToRadians * KEarthRadius,
                          std::log(std::tan(p.y * KDegreesToRadians * 0.5 + 0.7853981633974483)) * KEarthRadius);
    }

Point2<double> CWebMercatorProjection::InverseHelper(const Point2<double>& p) const
    {
    return Point2<double>(p.x / KEarthRadius * KRadiansToDegrees,
                          (2 * std::atan(std::exp(p.y / KEarthRadius)) - 1.5707963267948966) * KRadiansToDegrees);
    }

Projection::Projection(const MString& text, const MString* sourceText, const AffineTransform* transform)
    {
    Construct(text, sourceText, transform);
    }

Projection::Projection(InputStream& stream)
    {
    SkipProjectionParam(stream);
    Construct(stream.ReadNullTerminatedString(), nullptr, nullptr);
    }

Projection::~Projection() = default;

void Projection::Construct(const MString& text, const MString* sourceText, const AffineTransform* transform)
    {
    if (sourceText)
        m_sourceText = *sourceText;
    m_destText = text;
    if (!sourceText && m_destText == KWebMercatorProj4Text)
        m_fastProjection = std::make_unique<CWebMercatorProjection>();
    else
        m_proj = std::make_unique<CProjState>(sourceText ? sourceText->CreateUtf8String() : std::string(KDefaultSourceProj4Text),
                                              text.CreateUtf8String());
    if (transform)
        {
        AffineTransform inverse = *transform;
        inverse.Invert();
        m_transform = *transform;
        m_inverseTransform = inverse;
        m_hasTransform = transform->Type() != 0;
        }
    }

void Projection::Swap(Projection& other) noexcept
    {
    std::swap(m_fastProjection, other.m_fastProjection);
    std::swap(m_proj, other.m_proj);
    std::swap(m_sourceText, other.m_sourceText);
    std::swap(m_destText, other.m_destText);
    std::swap(m_transform, other.m_transform);
    std::swap(m_inverseTransform, other.m_inverseTransform);
    std::swap(m_hasTransform, other.m_hasTransform);
    }

void Projection::Read(InputStream& stream)
    {
    Projection read(stream);
    Swap(read);
    }

void Projection::Write(OutputStream& stream) const
    {
    if (m_sourceText.Length() != 0 || m_transform.Type() != 0)
        throw Result(KErrorUnimplemented);
    if (m_destText == KWebMercatorProj4Text)
        {
        stream.WriteUint32(KProjectionTypeMercator);
        WriteProjectionParamWords(stream);
        stream.WriteUint32(0);
        }
    else if (m_destText == KPlateCarreeProj4Text)
        {
        stream.WriteUint32(KProjectionTypePlateCarree);
        WriteProjectionParamWords(stream);
        }
    else
        {
        stream.WriteUint32(KProjectionTypeProj4Text);
        WriteProjectionParamWords(stream);
        stream.WriteNullTerminatedString(m_destText);
        }
    }

std::unique_ptr<Projection> Projection::NewCylindricalEquidistant(const TCylindricalEquidistantParam& param)
    {
    const std::string text = fmt::format("+proj=eqc +lat_ts={} +lon_0={} +x_0=0 +y_0=0 +R_A +a=6378137 +b=6378137 +no_defs",
                                         param.standardLatitude, param.centralLongitude);
    return std::make_unique<Projection>(String(text));
    }

std::unique_ptr<Projection> Projection::NewUtmEllipsoidal(const TUtmEllipsoidalParam& param)
    {
    const char* suffix = param.ellipsoid == 0 ? " +ellps=WGS84 +no_defs" : param.ellipsoid == 1 ? " +ellps=WGS72 +no_defs" : " +ellps=WGS66 +no_defs";
    const std::string text = fmt::format("+proj=utm +zone={}{}{}", param.zone, param.northernHemisphere ? "" : " +south", suffix);
    return std::make_unique<Projection>(String(text));
    }

std::unique_ptr<Projection> Projection::NewMercator(const TMercatorParam& param)
    {
    const std::string text = fmt::format("+proj=merc +lon_0={} +k=1 +x_0=0 +y_0=0 +a=6378137 +b=6378137 +no_defs", param.centralLongitude);
    return std::make_unique<Projection>(String(text));
    }

std::unique_ptr<Projection> Projection::NewMillerCylindrical(const TMillerCylindricalParam& param)
    {
    const std::string text = fmt::format("+proj=mill +lon_0={} +k=1 +x_0=0 +y_0=0 +R_A +a=6378137 +b=6378137 +no_defs", param.centralLongitude);
    return std::make_unique<Projection>(String(text));
    }

bool Projection::SourceProjectionIsLatLong() const noexcept
    {
    return m_fastProjection || m_proj->Transformation().SourceIsLatLong();
    }

bool Projection::DestProjectionIsLatLong() const noexcept
    {
    return !m_fastProjection && m_proj->Transformation().DestIsLatLong();
    }

Point2<double> Projection::ProjectHelper(const Point2<double>& p) const
    {
    Point2<double> q = p;
    if (m_hasTransform)
        m_transform.Transform(q);
    if (m_fastProjection)
        return m_fastProjection->ProjectHelper(q);
    return m_proj->Transformation().Transform(true, q);
    }

Point2<double> Projection::InverseHelper(const Point2<double>& p) const
    {
    Point2<double> q = m_fastProjection ? m_fastProjection->InverseHelper(p) : m_proj->Transformation().Transform(false, p);
    if (m_hasTransform)
        m_inverseTransform.Transform(q);
    return q;
    }

Point2<double> Projection::ProjectFromScaledDegrees(const Point& p) const
    {
    const Point2<double> m = Project(Point2<double>(p) * KDegreesPerScaledDegree);
    CheckedCoordinate(m.x);
    CheckedCoordinate(m.y);
    return m;
    }

namespace {

/** The bounds of a rectangle's four corners, each converted. */
template<class R, class F> RectFP CornerBounds(const R& r, F&& convert)
    {
    using P = decltype(r.min);
    const P corners[4] = { r.min, r.max, P(r.min.x, r.max.y), P(r.max.x, r.min.y) };
    const Point2<double> first = convert(corners[0]);
    RectFP bounds(first, first);
    for (int i = 1; i < 4; i++)
        {
        const Point2<double> p = convert(corners[i]);
        bounds.min.x = std::min(bounds.min.x, p.x);
        bounds.min.y = std::min(bounds.min.y, p.y);
        bounds.max.x = std::max(bounds.max.x, p.x);
        bounds.max.y = std::max(bounds.max.y, p.y);
        }
    return bounds;
    }

} // namespace

RectFP Projection::ProjectRectFromScaledDegrees(const Rect& r) const
    {
    return CornerBounds(r, [this](const Point& p) { return ProjectFromScaledDegrees(p); });
    }

Point Projection::InverseToScaledDegrees(const Point2<double>& p) const
    {
    const Point2<double> d = Inverse(p) * KScaledDegreesPerDegree;
    return Point(CheckedRound(d.x), CheckedRound(d.y));
    }

Rect Projection::InverseRectToScaledDegrees(const RectFP& r) const
    {
    const Point2<double> corners[4] = { r.min, r.max, Point2<double>(r.min.x, r.max.y), Point2<double>(r.max.x, r.min.y) };
    Rect result(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    for (const Point2<double>& corner: corners)
        result.Combine(InverseToScaledDegrees(corner));
    return result;
    }

RectFP Projection::InverseRect(const RectFP& r) const
    {
    return CornerBounds(r, [this](const Point2<double>& p) { return Inverse(p); });
    }

namespace {

/** Projects points of scaled degrees to rounded map coordinates in place, keeping the first of each run
    of points that round to the same position; returns the count kept. P is OutlinePoint or Point. */
template<class P> unsigned ProjectPoints(const Projection& projection, P* points, unsigned count)
    {
    unsigned kept = 0;
    for (unsigned i = 0; i < count; i++)
        {
        const Point2<double> m = projection.Project(Point2<double>(points[i].x, points[i].y) * KDegreesPerScaledDegree);
        const Point q(CheckedRound(m.x), CheckedRound(m.y));
        if (kept && points[kept - 1].x == q.x && points[kept - 1].y == q.y)
            continue;
        points[kept++] = P(q);
        }
    return kept;
    }

} // namespace

void Projection::ProjectContour(MWritableContour& contour) const
    {
    const unsigned count = contour.Points();
    if (OutlinePoint* points = contour.OutlinePointData())
        contour.ReduceSizeTo(ProjectPoints(*this, points, count));
    else if (Point* points = contour.PointData())
        contour.ReduceSizeTo(ProjectPoints(*this, points, count));
    }

void Projection::UnProjectContour(MWritableContour& contour) const
    {
    const unsigned count = contour.Points();
    if (OutlinePoint* points = contour.OutlinePointData())
        {
        for (unsigned i = 0; i < count; i++)
            points[i] = OutlinePoint(InverseToScaledDegrees(Point2<double>(points[i].x, points[i].y)));
        }
    else if (Point* points = contour.PointData())
        {
        for (unsigned i = 0; i < count; i++)
            points[i] = InverseToScaledDegrees(Point2<double>(points[i].x, points[i].y));
        }
    }

Point2<double> Projection::DistortionAtPoint(const Point2<double>& p) const
    {
    const double lon = std::clamp(p.x, -179.995, 179.995);
    const double lat = std::clamp(p.y, -89.99, 89.99);
    // Ground lengths of 0.01° along the parallel and along the meridian on the WGS 84 ellipsoid;
    // 6335439.3272928195 is a·(1 − e²), the numerator of the meridional radius of curvature.
    const double e2 = 0.0066943799901413165;
    const double phi = lat * KDegreesToRadians;
    const double sinPhi = std::sin(phi);
    const double w = 1 - e2 * sinPhi * sinPhi;
    const double lonLength = KEarthRadius * std::cos(phi) / std::sqrt(w) * std::numbers::pi / 180 / 100;
    const double latLength = 6335439.3272928195 / std::pow(w, 1.5) * std::numbers::pi / 180 / 100;
    const Point2<double> west = ProjectHelper(Point2<double>(lon - 0.005, lat));
    const Point2<double> east = ProjectHelper(Point2<double>(lon + 0.005, lat));
    const Point2<double> south = ProjectHelper(Point2<double>(lon, lat - 0.005));
    const Point2<double> north = ProjectHelper(Point2<double>(lon, lat + 0.005));
    return Point2<double>((east.x - west.x) / lonLength, (north.y - south.y) / latLength);
    }

Point Projection::HeadingVector(double x, double y, CoordType type, double heading, double* angle) const
    {
    // Written so that a NaN heading is refused too.
    if (!(heading >= -360 && heading <= 360) || (type != CoordType::KDegrees && type != CoordType::KMap))
        return Point();
    Point2<double> position = type == CoordType::KDegrees ? Point2<double>(x, y) : InverseHelper(Point2<double>(x / 32, y / 32));
    Point2<double> north(position.x, position.y + 0.01);
    if (north.y >= 85)
        {
        position.y = 84.99;
        north.y = 85;
        }
    const Point2<double> base = type == CoordType::KMap ? Point2<double>(x, y) : ProjectHelper(position) * 32.0;
    const Point2<double> d = ProjectHelper(north) * 32.0 - base;
    // The angle of grid north at the position, anticlockwise from the y axis.
    const double gridNorth = d.x == 0 && d.y == 0 ? 0 : std::atan2(-d.x, d.y);
    const double theta = std::fmod((360 - heading) * KDegreesToRadians + gridNorth, 6.283185307179586);
    // A position that is not a number has no direction, and rounding NaN to an integer is undefined.
    if (std::isnan(theta))
        return Point();
    if (angle)
        *angle = theta;
    return Point(Round(-1024 * std::sin(theta)), Round(1024 * std::cos(theta)));
    }

} // namespace HalvorineCore
