// The geometry operations of map objects, and the operations of the public Geometry that take map
// objects (the geometry subsystem does not know map objects).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/outcome.h"
#include "core/result.h"
#include "geometry/clip_region.h"
#include "geometry/geometry.h"
#include "geometry/map_transform.h"
#include "geometry/path_operations.h"
#include "geometry/point_bounds.h"
#include "geometry/projection.h"
#include "geometry/spherical.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

namespace {

// Lets the public Geometry type run intersection tests, clipping and envelopes against map
// objects, and implements map object operations: clipping, flattening, measuring, reading heights
// from rasters, and changing objects in place. Each Geometry-with-object operation first converts
// the geometry into an Outline in the map units of the object's projection through
// ConvertForProjection, computes in those units, then converts results back through the same
// projection. The batch overloads go through ForEachObject, which reuses one conversion while
// consecutive objects share a projection object. Projection and transform calls that throw Result
// are caught here and turned into empty or default results. Clipping of non-raster objects ends in
// ClipHelper, which builds results through NewEmptyCopy so they keep the source's layer, type,
// projection and attributes, while array objects are clipped by ClipRaster, and KUnknownHeight
// marks an unknown height in both raster height paths.
constexpr int KUnknownHeight = -32768;

// Polygons and arrays count as areas; this flag is what the constructors and FromMapUnits receive,
// so a result's area status follows the object's type.
bool IsArea(const MapObject& aObject)
    {
    return aObject.Type() == MapObjectType::KPolygon || aObject.Type() == MapObjectType::KArray;
    }

/** The geometry in the map coordinates of aProjection; false when it cannot be made. */
bool ConvertForProjection(const Geometry& aGeometry, const Projection* aProjection, Outline& aPath)
    {
    // Without a projection the object's map units cannot be reached, so callers return their empty
    // or default result.
    if (!aProjection)
        return false;
    try
        {
        // Failure can come back either through error or as a thrown Result; both cases give false,
        // and callers then ignore aPath.
        Result error;
        aPath = aGeometry.ConvertToMapUnits(error, aProjection);
        return error == KErrorNone;
        }
    catch (const Result&)
        {
        return false;
        }
    }

// Finds the nearest points in map units, converts both to degrees with Inverse, and measures the
// distance between them on the ellipsoid in metres.
IntersectionResult IntersectionInfoHelper(const Outline& aPath, const MapObject& aObject, const Projection& aProjection)
    {
    IntersectionResult result;
    Point2<double> nearest;
    Point2<double> otherNearest;
    const PathIntersectionType type = aPath.IntersectionType(aObject, nullptr, &nearest, &otherNearest);
    try
        {
        nearest = aProjection.Inverse(nearest);
        otherNearest = aProjection.Inverse(otherNearest);
        }
    catch (const Result&)
        {
        // If either point cannot be inverted, the whole result stays default, including the type
        // that was already computed.
        return result;
        }
    result.type = type;
    result.nearest = nearest;
    result.otherNearest = otherNearest;
    result.distance = GreatCircleDistanceInMetersUsingEllipsoid(nearest.x, nearest.y, otherNearest.x, otherNearest.y);
    return result;
    }

Geometry ClipWithObject(ClipOperation aOperation, const Outline& aPath, const MapObject& aObject, const Projection& aProjection)
    {
    // The object is the subject, so a difference is the object minus the geometry.
    const Outline clipped = aObject.Clip(aOperation, aPath);
    // An empty clip gives an empty Geometry before any conversion back through the projection.
    if (clipped.IsEmpty())
        return Geometry();
    try
        {
        // The area flag comes from the object's type, because the object is the subject of the
        // clip.
        return Geometry::FromMapUnits(clipped, IsArea(aObject), &aProjection);
        }
    catch (const Result&)
        {
        return Geometry();
        }
    }

/**
Calls aCompute(path, object, projection) for every object from aObject that has a projection,
with the geometry converted for it. The conversion is kept while consecutive objects share one
projection object; the shared pointer held meanwhile keeps its address from being reused.
*/
template<class R, class F> std::vector<R> ForEachObject(const Geometry& aGeometry,
                                                         const std::function<const MapObject* (unsigned)>& aObject,
                                                         unsigned aCount, F aCompute)
    {
    // Sized to aCount so each result sits at its object's index; skipped objects keep a
    // default-constructed R.
    std::vector<R> results(aCount);
    std::shared_ptr<Projection> lastProjection;
    bool converted = false;
    Outline path;
    for (unsigned i = 0; i < aCount; i++)
        {
        const MapObject* object = aObject(i);
        if (!object)
            continue;
        std::shared_ptr<Projection> projection = object->Projection();
        if (!projection)
            continue;
        // The comparison is by pointer, so two distinct but equal projection objects still cause a
        // second conversion.
        if (projection != lastProjection)
            {
            lastProjection = std::move(projection);
            // A failed conversion sets converted to false, and every following object with the
            // same projection is then skipped without another attempt.
            converted = ConvertForProjection(aGeometry, lastProjection.get(), path);
            }
        if (converted)
            results[i] = aCompute(path, *object, *lastProjection);
        }
    return results;
    }

// The lambda holds aObjects by reference, so the returned function is valid only while that vector
// lives; callers pass its size as the count, keeping every index in range.
std::function<const MapObject* (unsigned)> VectorSource(const std::vector<std::unique_ptr<MapObject>>& aObjects)
    {
    return [&aObjects](unsigned aIndex) { return aObjects[aIndex].get(); };
    }

/** An object without contours, with the layer, type, projection, id, user data, feature info and
    attribute text of aSource. */
std::unique_ptr<CBasicMapObject> NewEmptyCopy(const MapObject& aSource)
    {
    // Contours are not copied; callers append the clipped, flattened or interpolated contours
    // afterwards.
    auto object = std::make_unique<CBasicMapObject>(aSource.LayerName(), aSource.Type(), aSource.Projection(),
                                                    aSource.Id(), aSource.UserData().Value());
    object->SetFeatureInfo(aSource.FeatureInfo());
    object->SetStringAttributes(aSource.StringAttributes());
    return object;
    }

/** A sample stored most significant byte first, read byte by byte whatever its alignment. */
template<class T> T ReadBigEndian(const T* aSample)
    {
    using U = std::make_unsigned_t<T>;
    // Reading single bytes works at any alignment and on any host byte order; for a short, the
    // bytes 0x01 0x02 give 258.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(aSample);
    U value = 0;
    for (size_t i = 0; i < sizeof(T); i++)
        value = U((value << 8) | bytes[i]);
    return T(value);
    }

/** An unknown value is replaced by the other; two known ones are mixed with weight aWeight on the first. */
double Blend(double aValue, double aOther, double aWeight, int aUnknown)
    {
    // The sentinel is compared exactly, and when both values are unknown the unknown aOther comes
    // back. Example: 100 and 200 with weight 0.25 give 25 + 150 = 175.
    if (aValue == aUnknown)
        return aOther;
    if (aOther == aUnknown)
        return aValue;
    return aValue * aWeight + aOther * (1 - aWeight);
    }

/** An 8-bit height code in metres; 0 is unknown. */
double DecodeHeight(uint8_t aCode)
    {
    if (aCode == 0)
        return KUnknownHeight;
    // Codes 1 to 195 step by 100 feet from -1400 ft; from 196 on they step by 200 feet, so 195
    // gives 18000 ft and 196 gives 18200 ft.
    const int feet = aCode <= 195 ? 100 * aCode - 1500 : 200 * aCode - 21000;
    // Feet to metres, so code 1 gives -426.72 m.
    return feet * 0.3048;
    }

void AddSaturated(int32_t& aValue, int aDelta)
    {
    // The sum is formed in 64 bits, where it cannot overflow, and then clamped, so INT32_MAX plus
    // 5 stays INT32_MAX.
    aValue = int32_t(std::clamp<int64_t>(int64_t(aValue) + aDelta, INT32_MIN, INT32_MAX));
    }

/** The first point of a point object. */
std::optional<Point> FirstPoint(const MapObject& aObject)
    {
    // Empty contours are passed over; if every contour is empty there is no point, and nullopt
    // comes back.
    const unsigned contours = aObject.Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        const ContourView view = aObject.ContourByIndex(c);
        if (view.Points() != 0)
            return view.Point(0).ToPoint();
        }
    return std::nullopt;
    }

/** The part of an array object's raster inside aRegion, as a new array object. */
bool ClipRaster(const MapObject& aObject, const ClipRegion& aRegion, std::unique_ptr<MapObject>& aClipped)
    {
    // As in MapObject::Clip, true with a null aClipped means nothing is left, true with an object
    // means it replaces the source, and false means the source is kept unchanged.
    aClipped.reset();
    // Disjoint bounds: the raster lies wholly outside, so nothing remains.
    if (!aRegion.Bounds().Intersects(aObject.CBox()))
        return true;
    const HalvorineCore::Bitmap* bitmap = aObject.Bitmap();
    const AffineTransform* transform = aObject.BitmapTransform();
    // Without a raster or its transform no clipping can be done, and the object is kept as it is.
    if (!bitmap || !transform)
        return false;

    // The clip outline in 64ths of a raster pixel.
    AffineTransform toPixels = *transform;
    try
        {
        // The bitmap transform maps pixels to map units; its inverse takes the clip outline from
        // map units to pixels.
        toPixels.Invert();
        }
    catch (const Result&)
        {
        return false;
        }
    toPixels.Scale(64, 64);
    const Outline clip = aRegion.Outline().TransformedPath(toPixels);

    Rect pixels;
    // pixels receives the pixel rectangle of the kept part, which the original transform then
    // carries back to map units as p0 and p1.
    HalvorineCore::Bitmap raster = bitmap->Clip(clip, pixels);
    if (pixels.IsEmpty() || raster.Width() <= 0 || raster.Height() <= 0)
        return true;

    Point2<double> p0(pixels.min);
    Point2<double> p1(pixels.max);
    transform->Transform(p0);
    transform->Transform(p1);
    std::unique_ptr<CBasicArrayMapObject> array =
        NewArrayMapObject(aObject.LayerName(), aObject.Projection(), aObject.Id(), aObject.UserData());
    array->SetFeatureInfo(aObject.FeatureInfo());
    array->SetStringAttributes(aObject.StringAttributes());
    // Spreads the new raster evenly over p0 to p1. Example: p0.x = 1000, p1.x = 1640 and a width
    // of 10 give 64 map units per pixel.
    array->WritableBitmapTransform() = AffineTransform((p1.x - p0.x) / raster.Width(), 0, 0, (p1.y - p0.y) / raster.Height(),
                                                       p0.x, p0.y);
    array->WritableBitmap() = std::move(raster);
    Contour& contour = array->AppendContour();
    contour.SetClosed(true);
    // The corners are rounded with saturation to fit the 32-bit outline points.
    const int32_t x0 = SaturatedRound(p0.x);
    const int32_t y0 = SaturatedRound(p0.y);
    const int32_t x1 = SaturatedRound(p1.x);
    const int32_t y1 = SaturatedRound(p1.y);
    // Appending even identical points keeps all four corners when the rectangle collapses.
    contour.AppendPointEvenIfSame(OutlinePoint(x0, y0));
    contour.AppendPointEvenIfSame(OutlinePoint(x1, y0));
    contour.AppendPointEvenIfSame(OutlinePoint(x1, y1));
    contour.AppendPointEvenIfSame(OutlinePoint(x0, y1));
    aClipped = std::move(array);
    return true;
    }

} // namespace

// The public geometry with map objects.

Geometry::Geometry(const MapObject& object):
    GeneralGeometry(object, CoordType::KMap, IsArea(object))
    {
    }

// KNotComputed means the object has no projection or the conversion failed, not that the two are
// disjoint.
PathIntersectionType Geometry::IntersectionType(const MapObject& object) const
    {
    const std::shared_ptr<Projection> projection = object.Projection();
    Outline path;
    if (!ConvertForProjection(*this, projection.get(), path))
        return PathIntersectionType::KNotComputed;
    return path.IntersectionType(object, nullptr, nullptr, nullptr);
    }

// A default IntersectionResult stands for a missing projection or a failed conversion.
IntersectionResult Geometry::IntersectionInfo(const MapObject& object) const
    {
    const std::shared_ptr<Projection> projection = object.Projection();
    Outline path;
    if (!ConvertForProjection(*this, projection.get(), path))
        return IntersectionResult();
    return IntersectionInfoHelper(path, object, *projection);
    }

std::vector<PathIntersectionType> Geometry::IntersectionType(const std::function<const MapObject* (unsigned)>& object,
                                                             unsigned count) const
    {
    // Objects that are null, lack a projection or fail conversion keep a default
    // PathIntersectionType in their slot.
    return ForEachObject<PathIntersectionType>(*this, object, count,
        [](const Outline& aPath, const MapObject& aObject, const Projection&)
            {
            return aPath.IntersectionType(aObject, nullptr, nullptr, nullptr);
            });
    }

std::vector<PathIntersectionType> Geometry::IntersectionType(const std::vector<std::unique_ptr<MapObject>>& objects) const
    {
    // The count is the vector's size cut to unsigned; VectorSource keeps a reference to objects
    // only for the length of this call.
    return IntersectionType(VectorSource(objects), unsigned(objects.size()));
    }

std::vector<IntersectionResult> Geometry::IntersectionInfo(const std::function<const MapObject* (unsigned)>& object,
                                                           unsigned count) const
    {
    // The helper already has the signature ForEachObject passes to aCompute, so it needs no
    // wrapper.
    return ForEachObject<IntersectionResult>(*this, object, count, IntersectionInfoHelper);
    }

std::vector<IntersectionResult> Geometry::IntersectionInfo(const std::vector<std::unique_ptr<MapObject>>& objects) const
    {
    return IntersectionInfo(VectorSource(objects), unsigned(objects.size()));
    }

Geometry Geometry::Clip(ClipOperation op, const MapObject& object) const
    {
    // Only a closed geometry can act as the clip, so an open one yields an empty Geometry.
    if (!closed)
        return Geometry();
    const std::shared_ptr<Projection> projection = object.Projection();
    Outline path;
    if (!ConvertForProjection(*this, projection.get(), path))
        return Geometry();
    return ClipWithObject(op, path, object, *projection);
    }

std::vector<Geometry> Geometry::Clip(ClipOperation op, const std::function<const MapObject* (unsigned)>& object,
                                     unsigned count) const
    {
    // Unlike the other batch calls, this returns an empty vector rather than count default
    // entries, so callers cannot index it by object.
    if (!closed)
        return std::vector<Geometry>();
    return ForEachObject<Geometry>(*this, object, count,
        [op](const Outline& aPath, const MapObject& aObject, const Projection& aProjection)
            {
            return ClipWithObject(op, aPath, aObject, aProjection);
            });
    }

std::vector<Geometry> Geometry::Clip(ClipOperation op, const std::vector<std::unique_ptr<MapObject>>& objects) const
    {
    return Clip(op, VectorSource(objects), unsigned(objects.size()));
    }

Geometry Geometry::Envelope(const MapObject& object, double distance)
    {
    const std::shared_ptr<Projection> projection = object.Projection();
    if (!projection)
        return Geometry();
    // The envelope is built around the object itself in its own map units with round caps;
    // distance is multiplied by 32 before being passed.
    const Outline envelope = object.Envelope(distance * 32, LineCap::KRound, false);
    try
        {
        return FromMapUnits(envelope, IsArea(object), projection.get());
        }
    catch (const Result&)
        {
        return Geometry();
        }
    }

// Clipping.

bool MapObject::Clip(const Rect& aRect, std::unique_ptr<MapObject>& aClipped,
                     std::vector<std::unique_ptr<MapObject>>* aExtraPieces, bool aKeepLinesWhole) const
    {
    // Arrays are handled by ClipRaster, which resets aClipped itself.
    if (m_type == MapObjectType::KArray)
        return ClipRaster(*this, ClipRegion(aRect), aClipped);
    aClipped.reset();
    if (m_type == MapObjectType::KPoint)
        {
        const std::optional<HalvorineCore::Point> point = FirstPoint(*this);
        // A point inside the rectangle gives false, so it is kept as it is; a point outside, or an
        // object with no point, gives true with nothing left.
        return !point || !aRect.Contains(*point);
        }
    // False with a null aClipped: no clipping is needed, so the object is used unchanged.
    if (!IsClippingNeeded(aRect))
        return false;
    Outline clipped = ClippedPath(aRect);
    return ClipHelper(clipped, aClipped, aExtraPieces, aKeepLinesWhole);
    }

bool MapObject::Clip(const ClipRegion& aRegion, std::unique_ptr<MapObject>& aClipped,
                     std::vector<std::unique_ptr<MapObject>>* aExtraPieces, bool aKeepLinesWhole) const
    {
    if (m_type == MapObjectType::KArray)
        return ClipRaster(*this, aRegion, aClipped);
    // Lines and rectangular regions go to the rectangle overload using the region's bounds, so a
    // line is clipped to that bounding rectangle rather than to the region's outline.
    if (m_type == MapObjectType::KLine || aRegion.IsRectangle())
        return Clip(aRegion.Bounds(), aClipped, aExtraPieces, aKeepLinesWhole);
    aClipped.reset();
    if (m_type == MapObjectType::KPoint)
        {
        const std::optional<HalvorineCore::Point> point = FirstPoint(*this);
        return !point || !aRegion.Outline().Contains(point->x, point->y);
        }
    // Bounds that do not meet mean the object lies wholly outside, so true is returned with
    // nothing left.
    if (!CBox().Intersects(aRegion.Bounds()))
        return true;
    Outline clipped = ClippedPath(aRegion.Outline());
    return ClipHelper(clipped, aClipped, aExtraPieces, aKeepLinesWhole);
    }

bool MapObject::ClipHelper(Outline& aClippedPath, std::unique_ptr<MapObject>& aClipped,
                           std::vector<std::unique_ptr<MapObject>>* aExtraPieces, bool aKeepLinesWhole) const
    {
    aClipped.reset();
    const unsigned pieces = aClippedPath.Contours();
    // A single-contour line cut into two or more pieces may be split into separate objects.
    if (m_type == MapObjectType::KLine && Contours() == 1 && pieces >= 2)
        {
        if (aExtraPieces)
            {
            // The first non-empty piece becomes aClipped and the later ones are appended to
            // aExtraPieces; if every piece is empty, true comes back with nothing left.
            for (unsigned c = 0; c < pieces; c++)
                {
                Contour& contour = aClippedPath.ContourAt(c);
                if (contour.Points() == 0)
                    continue;
                std::unique_ptr<CBasicMapObject> piece = NewEmptyCopy(*this);
                piece->AppendContour(std::move(contour));
                if (aClipped)
                    aExtraPieces->push_back(std::move(piece));
                else
                    aClipped = std::move(piece);
                }
            return true;
            }
        // With no list and whole lines wanted, false keeps the original line uncut; otherwise the
        // pieces fall through and become contours of one object.
        if (aKeepLinesWhole)
            return false;
        }
    if (aClippedPath.IsEmpty())
        return true;
    std::unique_ptr<CBasicMapObject> object = NewEmptyCopy(*this);
    // Contours are moved out, so the caller's outline is consumed.
    for (unsigned c = 0; c < pieces; c++)
        object->AppendContour(std::move(aClippedPath.ContourAt(c)));
    aClipped = std::move(object);
    return true;
    }

std::unique_ptr<MapObject> MapObject::Flatten(double aMaxDistance) const
    {
    // nullptr means there is nothing to flatten and the caller keeps the original object.
    if ((m_type != MapObjectType::KLine && m_type != MapObjectType::KPolygon) || !HasCurves())
        return nullptr;
    Outline flat = FlatPath(aMaxDistance);
    std::unique_ptr<CBasicMapObject> object = NewEmptyCopy(*this);
    for (unsigned c = 0; c < flat.Contours(); c++)
        object->AppendContour(std::move(flat.ContourAt(c)));
    return object;
    }

// Measures and positions.

double MapObject::Area(Result& aError) const
    {
    // aError is cleared first, so callers can rely on it whichever path returns.
    aError = KErrorNone;
    const std::shared_ptr<HalvorineCore::Projection> projection = Projection();
    if (!projection)
        {
        aError = KErrorNoProjection;
        return 0;
        }
    return Outcome(aError, [&]() -> double
        {
        double area = 0;
        GetSphericalAreaAndLength(*projection, &area, nullptr);
        // The absolute value is taken so that contour orientation cannot make the area negative.
        return std::fabs(area);
        });
    }

double MapObject::LengthOrPerimeter(Result& aError) const
    {
    aError = KErrorNone;
    const std::shared_ptr<HalvorineCore::Projection> projection = Projection();
    if (!projection)
        {
        aError = KErrorNoProjection;
        return 0;
        }
    return Outcome(aError, [&]() -> double
        {
        double length = 0;
        GetSphericalAreaAndLength(*projection, nullptr, &length);
        return length;
        });
    }

Point2<double> MapObject::Center() const
    {
    switch (m_type)
        {
        case MapObjectType::KLine:
            // For a line the centre is the point halfway along its length, not its centroid.
            return PointAtLength(Length() / 2);
        case MapObjectType::KPoint:
            {
            const std::optional<HalvorineCore::Point> point = FirstPoint(*this);
            // A point object without any point gives a default point.
            return point ? Point2<double>(*point) : Point2<double>();
            }
        default:
            return CenterOfGravity();
        }
    }

Point2<double> MapObject::CenterInDegrees(Result& aError) const
    {
    aError = KErrorNone;
    const std::shared_ptr<HalvorineCore::Projection> projection = Projection();
    if (!projection)
        {
        aError = KErrorNoProjection;
        return Point2<double>();
        }
    return Outcome(aError, [&]() -> Point2<double>
        {
        // The centre is found in map units and then converted to degrees through the object's
        // projection.
        return projection->Inverse(Center());
        });
    }

RectFP MapObject::BoundsInDegrees(Result& aError) const
    {
    aError = KErrorNone;
    const std::shared_ptr<HalvorineCore::Projection> projection = Projection();
    if (!projection)
        {
        aError = KErrorNoProjection;
        return RectFP();
        }
    return Outcome(aError, [&]() -> RectFP
        {
        TPointBounds bounds;
        const unsigned contours = Contours();
        for (unsigned c = 0; c < contours; c++)
            {
            const ContourView view = ContourByIndex(c);
            const unsigned points = view.Points();
            for (unsigned i = 0; i < points; i++)
                bounds.Add(projection->Inverse(Point2<double>(view.Point(i).ToPoint())));
            }
        return bounds.bounds;
        });
    }

HalvorineCore::Geometry MapObject::GeometryInDegrees(Result& aError) const
    {
    aError = KErrorNone;
    const std::shared_ptr<HalvorineCore::Projection> projection = Projection();
    if (!projection)
        {
        aError = KErrorNoProjection;
        return HalvorineCore::Geometry();
        }
    return Outcome(aError, [&]() -> HalvorineCore::Geometry
        {
        return HalvorineCore::Geometry::FromMapUnits(*this, IsArea(*this), projection.get());
        });
    }

// Heights from rasters.

template<class T> double InterpolatedValue(const T* aSamples, int aWidth, int aHeight, int aRowStride, int aSampleStride,
                                           double aX, double aY, int aOffset, int aUnknown)
    {
    // A raster with no size or a NaN position gives the unknown value.
    if (aWidth <= 0 || aHeight <= 0 || std::isnan(aX) || std::isnan(aY))
        return aUnknown;
    // Positions outside the raster are held at its edges, so that nothing beyond it is read.
    aX = std::clamp(aX, 0.0, double(aWidth - 1));
    aY = std::clamp(aY, 0.0, double(aHeight - 1));
    const int c = int(std::floor(aX));
    const int r = int(std::floor(aY));
    // mx is the weight on column c and is 1 at the last column, so column c + 1 is never read
    // there. Example: aX = 2.25 gives c = 2 and mx = 0.75, mixing 0.75 of column 2 with 0.25 of
    // column 3.
    const double mx = c == aWidth - 1 ? 1 : 1 - (aX - c);
    const double my = r == aHeight - 1 ? 1 : 1 - (aY - r);
    auto sample = [&](int aColumn, int aRow)
        {
        // Offsets are counted in samples of T: aRowStride is the row length in samples and
        // aSampleStride the step between adjacent samples.
        const ptrdiff_t index = ptrdiff_t(aSampleStride) * aColumn + ptrdiff_t(aRowStride) * aSampleStride * aRow + aOffset;
        return double(ReadBigEndian(aSamples + index));
        };
    auto row = [&](int aRow)
        {
        const double value = sample(c, aRow);
        // When mx is 1, at a whole column or at the last one, the neighbour is not read.
        return mx < 1 ? Blend(value, sample(c + 1, aRow), mx, aUnknown) : value;
        };
    const double top = row(r);
    // At a whole row or the last one the next row is not read.
    if (my == 1)
        return top;
    return Blend(top, row(r + 1), my, aUnknown);
    }

// Explicit instantiation for 16-bit samples, the type used by GetHeight.
template double InterpolatedValue<short>(const short*, int, int, int, int, double, double, int, int);

bool MapObject::GetHeight(const Point2<double>& aPoint, bool a16BitSamples, const AffineTransform* aInverseTransform,
                          double& aHeight) const
    {
    // Set first so that every false return leaves aHeight unknown.
    aHeight = KUnknownHeight;
    const HalvorineCore::Bitmap* bitmap = Bitmap();
    // The bitmap's sample size must match the one requested.
    if (!bitmap || bitmap->Type() != (a16BitSamples ? K16BitMonoBitmap : K8BitMonoBitmap))
        return false;
    AffineTransform toPixels;
    // A supplied inverse is used as is; otherwise the bitmap transform is inverted here, and a
    // failed inversion returns false.
    if (aInverseTransform)
        toPixels = *aInverseTransform;
    else
        {
        const AffineTransform* transform = BitmapTransform();
        if (!transform)
            return false;
        toPixels = *transform;
        try
            {
            toPixels.Invert();
            }
        catch (const Result&)
            {
            return false;
            }
        }

    const int width = bitmap->Width();
    const int height = bitmap->Height();
    const int rowBytes = bitmap->RowBytes();
    // 16-bit rows are addressed in whole samples.
    if (width <= 0 || height <= 0 || !bitmap->Data() || (a16BitSamples && rowBytes % 2 != 0))
        return false;
    Point2<double> p = aPoint;
    toPixels.Transform(p);
    if (std::isnan(p.x) || std::isnan(p.y))
        return false;
    // The position is held inside the raster, so a point beyond it takes the nearest edge sample.
    const double px = std::clamp(p.x, 0.0, double(width - 1));
    const double py = std::clamp(p.y, 0.0, double(height - 1));
    // Row stride is rowBytes / 2 samples, the sample stride is 1, and the offset is 0.
    if (a16BitSamples)
        aHeight = InterpolatedValue<short>(reinterpret_cast<const short*>(bitmap->Data()), width, height, rowBytes / 2, 1,
                                           px, py, 0, KUnknownHeight);
    else
        aHeight = DecodeHeight(bitmap->Data()[size_t(Round(py)) * size_t(rowBytes) + size_t(Round(px))]);
    // False also when the computed value is the unknown sentinel, such as an 8-bit code of 0.
    return aHeight != KUnknownHeight;
    }

// Changes in place.

void MapObject::Project(const MapTransform& aTransform)
    {
    const unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        WritableContourView contour = WritableContour(c);
        // Each contour's points are rewritten in place through the transform.
        aTransform.ProjectContour(contour);
        }
    }

void MapObject::Project(const HalvorineCore::Projection& aProjection)
    {
    const unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        WritableContourView contour = WritableContour(c);
        // Each contour's points are projected in place.
        aProjection.ProjectContour(contour);
        }
    }

void MapObject::Smooth()
    {
    // Only lines and polygons that report a need for smoothing are changed.
    if ((m_type != MapObjectType::KLine && m_type != MapObjectType::KPolygon) || !IsSmoothingNeeded())
        return;
    const Outline smoothed = SmoothPath();
    const unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        WritableContourView contour = WritableContour(c);
        if (c >= smoothed.Contours())
            {
            // Emptied, not removed, so that contour indexes stay valid.
            contour.ReduceSizeTo(0);
            continue;
            }
        const ContourView source = smoothed.ContourByIndex(c);
        const unsigned points = source.Points();
        // The contour is resized to the smoothed point count and then overwritten point by point;
        // smoothed contours beyond this object's count are not added.
        contour.SetSize(points);
        for (unsigned i = 0; i < points; i++)
            contour.SetPoint(i, source.Point(i));
        }
    }

void MapObject::Offset(int aDx, int aDy)
    {
    // Positions that would leave the 32-bit range stop at its ends.
    const unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        WritableContourView contour = WritableContour(c);
        const unsigned points = contour.Points();
        // Points may be stored as outline points or as plain points, with the slower get-and-set
        // loop for any other storage.
        if (OutlinePoint* p = contour.OutlinePointData())
            {
            for (unsigned i = 0; i < points; i++)
                {
                AddSaturated(p[i].x, aDx);
                AddSaturated(p[i].y, aDy);
                }
            }
        else if (HalvorineCore::Point* q = contour.PointData())
            {
            for (unsigned i = 0; i < points; i++)
                {
                AddSaturated(q[i].x, aDx);
                AddSaturated(q[i].y, aDy);
                }
            }
        else
            {
            for (unsigned i = 0; i < points; i++)
                {
                OutlinePoint point = contour.Point(i);
                AddSaturated(point.x, aDx);
                AddSaturated(point.y, aDy);
                contour.SetPoint(i, point);
                }
            }
        }
    }

std::unique_ptr<MapObject> MapObject::Interpolate(int aDistance) const
    {
    const Outline dense = MPath::Interpolate(aDistance);
    // The new object gets id 0 rather than the source's id, and it is a COnCurveMapObject.
    auto object = std::make_unique<COnCurveMapObject>(m_layer, m_type, Projection(), 0, m_userData.Value());
    object->SetFeatureInfo(m_featureInfo);
    object->SetStringAttributes(StringAttributes());
    // Only polygons get closed contours; every other type stays open.
    const bool closed = m_type == MapObjectType::KPolygon;
    for (unsigned c = 0; c < dense.Contours(); c++)
        {
        const ContourView source = dense.ContourByIndex(c);
        OnCurveContour& contour = object->AppendContour();
        contour.SetClosed(closed);
        const unsigned points = source.Points();
        contour.Reserve(points);
        for (unsigned i = 0; i < points; i++)
            contour.AppendPointEvenIfSame(source.Point(i).ToPoint());
        }
    return object;
    }

} // namespace HalvorineCore
