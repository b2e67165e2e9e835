// The view operations of the map view: scale and its limits, zoom levels, rotation, centring,
// panning, fitting the view to a geometry and resizing.

#include "render/map.h"

#include <algorithm>
#include <cmath>

#include "core/result.h"
#include "geometry/point_bounds.h"
#include "geometry/projection.h"
#include "geometry/tile.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_data_set.h"
#include "render/label_graphics.h"
#include "style/map_style.h"

namespace HalvorineCore {

namespace {

/** Millimetres in a point (25.4 / 72). */
constexpr double KMillimetresPerPoint = 0.35277777777777775;
constexpr double KRadiansPerDegree = 0.017453292519943295;
constexpr double KDegreesPerRadian = 57.29577951308232;
// The range SetScaleLimits keeps both limits in: 1:100 to 1:1,000,000,000.
constexpr double KSmallestScaleLimit = 100;
constexpr double KLargestScaleLimit = 1000000000;
/** A zoom factor not above this counts as no zoom. */
constexpr double KSmallestZoomFactor = 1e-7;
/** The scale at which SetViewArea measures a geometry on the display. */
constexpr double KMeasuringScale = 100000;

/** Rounds to nearest, halves away from zero, held to the 32-bit range (NaN gives 0). */
int32_t RoundToInt32(double aValue)
    {
    return SaturatedRound(aValue);
    }

/** Above 100, the value rounded to two significant figures: 12,345 gives 12,000 and 101 gives 100. */
int32_t TwoSignificantFigures(int32_t aValue)
    {
    if (aValue <= 100)
        return aValue;
    // The step is a hundredth of the power of ten at or above the value. For 999, log10 is just
    // below 3, so the step is 10, and 99.9 steps round to 1000; std::round on the power removes
    // any error from std::pow.
    const double step = std::round(std::pow(10.0, std::ceil(std::log10(double(aValue))) - 2));
    return RoundToInt32(std::round(aValue / step) * step);
    }

/** The bounds of the points of every contour, from the first point of the first contour, or (0, 0) when that is empty. */
RectFP GeometryBounds(const Geometry& aGeometry)
    {
    TPointBounds bounds;
    if (aGeometry.contours.empty() || aGeometry.contours.front().empty())
        bounds.Add(Point2<double>());
    for (const std::vector<OutlinePointFP>& contour: aGeometry.contours)
        for (const OutlinePointFP& p: contour)
            bounds.Add(Point2<double>(p.x, p.y));
    return bounds.bounds;
    }

} // namespace

// Scale.

double CMap::ExactScale() const
    {
    // Ground millimetres per pixel over display millimetres per pixel: 0.01 pixels per metre and a
    // pixel of 1 point give 100000 / 0.3528, about 283465.
    return 1000 / m_mapTransform.PixelsPerMetre() / (m_pixelSize * KMillimetresPerPoint);
    }

// The rounded scale and the scale in view each invalidate the style only when they change, so
// moves that keep the scale cost no new compilation.
void CMap::CalculateScale()
    {
    const double scale = std::round(ExactScale());
    if (scale != m_scaleDenominator)
        InvalidateStyle();
    m_scaleDenominator = scale;

    // The rounded scale divided by the distortion, then cut to two figures: 50,000 with a
    // distortion of 1.5 gives 33,333 and then 33,000.
    const int32_t inView = TwoSignificantFigures(RoundToInt32(scale / DistortionFactor()));
    if (inView != m_scaleDenominatorInView)
        InvalidateStyle();
    m_scaleDenominatorInView = inView;
    }

// Returns the mean of the two distortion components at the point under the view centre. A Result
// thrown by the inverse or the distortion gives 1, and so does a mean that is not finite or not
// above 0.
double CMap::DistortionFactor() const
    {
    // A main map without a projection, or a view centre outside its domain, shows the map undistorted.
    const CMapDataBase* db = Db();
    const std::shared_ptr<Projection> projection = db ? db->Projection() : nullptr;
    if (!projection)
        return 1;
    Point2<double> distortion;
    try
        {
        const Point2<double> centre = projection->Inverse(DisplayPixelsToMapCoordinates(Point2<double>(m_width / 2.0, m_height / 2.0), nullptr));
        distortion = projection->DistortionAtPoint(centre);
        }
    catch (const Result&)
        {
        return 1;
        }
    const double factor = (distortion.x + distortion.y) / 2;
    return std::isfinite(factor) && factor > 0 ? factor : 1;
    }

void CMap::ZoomWithLimits(double aAngle, double aFactor, double aX, double aY)
    {
    // From the scale before rounding, so that a wanted scale, a limit among them, is met exactly.
    const double scale = ExactScale();
    double factor = aFactor;
    // A NaN, zero, negative or vanishingly small factor means no zoom.
    if (!(factor > KSmallestZoomFactor))
        factor = 1;
    if (factor != 1)
        {
        // The factor is cut so that the new scale, scale / factor, stays within the limits: at
        // 1:1000 with a minimum of 500, a factor of 4 would give 250, so it becomes 2.
        if (m_minScale > scale / factor)
            factor = scale / m_minScale;
        else if (scale / factor > m_maxScale)
            factor = scale / m_maxScale;
        }
    if (factor == 1 && aAngle == 0)
        return;
    m_mapTransform.RotateAndZoom(aAngle, factor, aX, aY);
    CalculateScale();
    }

void CMap::ZoomTowards(double aScale)
    {
    if (aScale == m_scaleDenominator)
        return;
    // The early return compares with the rounded scale, while the factor uses the exact scale so
    // that the target is reached. The zoom is about the view centre and stays within the limits.
    ZoomWithLimits(0, ExactScale() / aScale, m_width / 2.0, m_height / 2.0);
    }

void CMap::SetScale(double aScaleDenominator)
    {
    ZoomTowards(aScaleDenominator);
    }

void CMap::SetScaleLimits(double aMinScale, double aMaxScale)
    {
    // NaN counts as below every limit.
    m_minScale = aMinScale >= KSmallestScaleLimit ? std::min(aMinScale, KLargestScaleLimit) : KSmallestScaleLimit;
    const double maxScale = aMaxScale > 0 ? aMaxScale : KLargestScaleLimit;
    // A maximum below the minimum is raised to it: limits of 5000 and 1000 give 5000 and 5000,
    // while 50 and 0 give 100 and 1,000,000,000.
    m_maxScale = std::min(std::max(m_minScale, maxScale), KLargestScaleLimit);
    }

void CMap::SetScaleDenominatorInView(double aScale)
    {
    // The scale in view is the scale divided by the distortion, so asking for 1:25,000 in view
    // with a distortion of 2 sets 1:50,000.
    SetScale(aScale * DistortionFactor());
    }

void CMap::SetExclusionScale(double aScale)
    {
    if (aScale == m_exclusionScale)
        return;
    m_exclusionScale = aScale;
    InvalidateStyle();
    }

double CMap::ScaleDenominatorFromZoomLevel(double aZoom, int aImageSizeInPixels) const
    {
    return OsmScaleDenominatorFromZoomLevel(aZoom, aImageSizeInPixels, m_pixelSize);
    }

double CMap::ZoomLevelFromScaleDenominator(double aScale, int aImageSizeInPixels) const
    {
    return OsmZoomLevelFromScaleDenominator(aScale, aImageSizeInPixels, m_pixelSize);
    }

void CMap::SnapToNearestZoomLevel(int aImageSizeInPixels)
    {
    // The nearest whole zoom level, held to 0 to 21, is turned back into a scale; the view moves
    // only when that scale differs from the current one.
    const double zoom = std::clamp(std::round(ZoomLevelFromScaleDenominator(m_scaleDenominator, aImageSizeInPixels)), 0.0, 21.0);
    const double scale = ScaleDenominatorFromZoomLevel(zoom, aImageSizeInPixels);
    if (scale != m_scaleDenominator)
        ZoomTowards(scale);
    }

// Rotation.

void CMap::RotateAndZoom(double aAngle, double aZoomFactor, double aX, double aY)
    {
    ZoomWithLimits(aAngle, aZoomFactor, aX, aY);
    }

void CMap::SetRotationDegrees(double aDegrees)
    {
    SetRotationDegreesAt(aDegrees, m_width / 2.0, m_height / 2.0);
    }

void CMap::SetRotationDegreesAt(double aDegrees, double aX, double aY)
    {
    // Whole turns are taken off in degrees, where they are exact, so that 720 leaves no rounding residue.
    m_mapTransform.SetRotation(std::remainder(aDegrees, 360) * KRadiansPerDegree, aX, aY);
    }

double CMap::RotationDegrees() const
    {
    // fmod keeps the sign of its argument, so a rotation of −π/2 gives −90, which becomes 270.
    double degrees = std::fmod(m_mapTransform.Rotation() * KDegreesPerRadian, 360);
    if (degrees < 0)
        degrees += 360;
    // A residue just below 0 must not come back as 360.
    return degrees < 360 ? degrees : 0;
    }

// Position and size.

void CMap::SetViewCenter(const Point2<double>& aPoint, CoordType aType, const Point2<double>& aPosition, bool aClampToExtent,
                         GraphicsContext* aContext)
    {
    // aPosition is a fraction of the view size measured from its centre: (0, 0) puts the point at
    // the centre, and (−0.5, −0.5) puts it at display pixel (0, 0).
    Point2<double> p = ConvertPoint(aPoint, aType, CoordType::KMap, aContext);
    if (aClampToExtent)
        {
        const RectFP extent = MapExtent();
        if (p.x < extent.min.x)
            p.x = extent.min.x;
        else if (p.x > extent.max.x)
            p.x = extent.max.x;
        if (p.y < extent.min.y)
            p.y = extent.min.y;
        else if (p.y > extent.max.y)
            p.y = extent.max.y;
        }
    const Point2<double> display(aPosition.x * m_width + 0.5 * m_width, aPosition.y * m_height + 0.5 * m_height);
    const Point2<double> q = DisplayPixelsToMapCoordinates(display, aContext);
    // The shift is the map distance between what now lies under the target pixel and the wanted
    // point. The scale is then recomputed, because the distortion at the new centre can change the
    // scale in view.
    m_mapTransform.TranslateMapCoords(q.x - p.x, q.y - p.y);
    CalculateScale();
    }

void CMap::Pan(double aX1, double aY1, CoordType aType1, double aX2, double aY2, CoordType aType2, GraphicsContext* aContext)
    {
    const Point2<double> p1 = ConvertPoint(Point2<double>(aX1, aY1), aType1, CoordType::KMap, aContext);
    const Point2<double> p2 = ConvertPoint(Point2<double>(aX2, aY2), aType2, CoordType::KMap, aContext);
    // Both ends are taken into map coordinates first, so each may use a different coordinate type.
    m_mapTransform.TranslateMapCoords(p2.x - p1.x, p2.y - p1.y);
    CalculateScale();
    }

void CMap::SetViewArea(const Geometry& aGeometry, double aMarginInPixels, double aMinScale, bool aClampToExtent, GraphicsContext* aContext)
    {
    Geometry geometry = aGeometry;
    ConvertCoords(geometry, CoordType::KMap, aContext);
    // Kept in map coordinates, since geometry is converted to display coordinates in place below.
    Geometry mapGeometry = geometry;

    const RectFP mapBounds = GeometryBounds(geometry);
    const Point2<double> centre((mapBounds.min.x + mapBounds.max.x) / 2, (mapBounds.min.y + mapBounds.max.y) / 2);
    SetViewCenter(centre, CoordType::KMap, Point2<double>(), aClampToExtent, aContext);

    // Measured at a middling scale, so that the geometry's display size is neither huge nor tiny.
    const double startScale = m_scaleDenominator;
    // Saved because the zooms below may invalidate the compiled style; it is put back only if the
    // final scale equals the starting one.
    const std::shared_ptr<CMapStyle> startStyle = m_compiledStyle;
    if (m_scaleDenominator != KMeasuringScale)
        ZoomTowards(KMeasuringScale);
    try
        {
        ConvertCoords(geometry, CoordType::KDisplay, aContext);
        }
    catch (const Result&)
        {
        // Only the scale is restored before rethrowing; the view stays centred on the geometry.
        SetScale(startScale);
        throw;
        }

    RectFP bounds = GeometryBounds(geometry);
    // A point, or a line along an axis, has no width or height; adding a pixel to both keeps the
    // divisions below from dividing by zero.
    if (bounds.min.x >= bounds.max.x || bounds.max.y <= bounds.min.y)
        {
        bounds.max.x += 1;
        bounds.max.y += 1;
        }
    // Twice the margin, with each side at most a quarter of the view: 800 × 600 with a 200-pixel
    // margin gives 150 a side, leaving 500 × 300.
    const double margin = 2 * std::min({ std::max(aMarginInPixels, 0.0), m_width / 4.0, m_height / 4.0 });
    // The factor is relative to the measuring scale: a geometry 250 pixels wide there, with 500
    // pixels to fill, gives a factor of 2 and a scale near 1:50,000.
    const double factor = std::min((m_width - margin) / (bounds.max.x - bounds.min.x), (m_height - margin) / (bounds.max.y - bounds.min.y));
    ZoomWithLimits(0, factor, m_width / 2.0, m_height / 2.0);
    // A fit closer than aMinScale is zoomed back out to it, again within the limits.
    if (aMinScale > m_scaleDenominator)
        ZoomWithLimits(0, ExactScale() / aMinScale, m_width / 2.0, m_height / 2.0);
    // A zoom that ends where it began costs no compilation.
    if (m_scaleDenominator == startScale)
        m_compiledStyle = startStyle;

    // Recentred on the middle of the display bounds at the final scale, which under rotation need
    // not be where the middle of the map bounds falls.
    ConvertCoords(mapGeometry, CoordType::KDisplay, aContext);
    const RectFP displayBounds = GeometryBounds(mapGeometry);
    const Point2<double> displayCentre((displayBounds.min.x + displayBounds.max.x) / 2, (displayBounds.min.y + displayBounds.max.y) / 2);
    SetViewCenter(displayCentre, CoordType::KDisplay, Point2<double>(), aClampToExtent, aContext);
    }

void CMap::SetViewToWholeMap(GraphicsContext* aContext)
    {
    // A view with no area has nothing to fit into.
    if (m_width <= 0 || m_height <= 0)
        return;
    SetViewArea(Geometry(MapExtent(), CoordType::KMap), 0, 500, true, aContext);
    }

void CMap::Resize(int aWidth, int aHeight, GraphicsContext* aOldContext, GraphicsContext* aNewContext)
    {
    if (aWidth == m_width && aHeight == m_height)
        return;
    // The centre is taken at the old size with the old context, before the size changes; sizes
    // below 1 become 1.
    const Point2<double> centre = DisplayPixelsToMapCoordinates(Point2<double>(m_width / 2.0, m_height / 2.0), aOldContext);
    m_width = std::max(aWidth, 1);
    m_height = std::max(aHeight, 1);
    // Made again at the new size when next needed.
    m_labelGraphics.reset();
    // Recentring at the new size also clamps the centre to the map extent and recomputes the
    // scale.
    SetViewCenter(centre, CoordType::KMap, Point2<double>(), true, aNewContext);
    }

void CMap::SetMapTransform(const HalvorineCore::MapTransform& aTransform)
    {
    m_mapTransform = aTransform;
    CalculateScale();
    }

RectFP CMap::ViewAreaInMapCoordinates(GraphicsContext* aContext) const
    {
    // All four corners are used, since under rotation the view is not aligned to the map axes and
    // two corners alone would miss part of it.
    const Point2<double> corners[4] = { Point2<double>(0, 0), Point2<double>(m_width, 0), Point2<double>(m_width, m_height),
                                        Point2<double>(0, m_height) };
    TPointBounds area;
    for (const Point2<double>& corner: corners)
        area.Add(DisplayPixelsToMapCoordinates(corner, aContext));
    return area.bounds;
    }

Point2<double> CMap::ViewCenterInMapCoordinates(GraphicsContext* aContext) const
    {
    return DisplayPixelsToMapCoordinates(Point2<double>(m_width / 2.0, m_height / 2.0), aContext);
    }

RectFP CMap::MapExtent() const
    {
    return m_dataSet->MapExtent();
    }

// Labels.

void CMap::SetLabelUpVector(const Point2<double>& aVector)
    {
    // A zero vector means straight up, (0, 1). Any other vector is normalised, so (3, 4) gives
    // (0.6, 0.8), and a NaN or infinite component gives (1, 0).
    if (aVector.x == 0 && aVector.y == 0)
        {
        m_labelUpVector = Point2<double>(0, 1);
        return;
        }
    const double length = std::hypot(aVector.x, aVector.y);
    m_labelUpVector = std::isfinite(length) && length > 0 ? Point2<double>(aVector.x / length, aVector.y / length) : Point2<double>(1, 0);
    }

} // namespace HalvorineCore
