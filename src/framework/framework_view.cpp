// View control through the framework: moving, zooming, rotating and resizing the view, fitting it
// to areas and objects, reading it back, and holding it inside the pan and zoom limits.

#include "framework/framework.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/outcome.h"
#include "framework/framework_graphics.h"
#include "geometry/map_transform.h"
#include "geometry/point_bounds.h"
#include "graphics/context/camera_view_context.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/map_object.h"
#include "navigation/navigator.h"
#include "render/map.h"
#include "routing/route.h"

namespace HalvorineCore {

namespace {


// Turns the degrees that RotateAndZoom takes into the radians that the map's own RotateAndZoom is
// given.
constexpr double KRadiansPerDegree = 0.017453292519943295;

/** The bounds of every point of the geometry. */
RectFP Bounds(const GeneralGeometry<OutlinePointFP>& aGeometry)
    {
    TPointBounds bounds;
    // Every contour counts, not just the first, so a limit area made of several parts gets one box
    // around all of them.
    for (const std::vector<OutlinePointFP>& contour: aGeometry.contours)
        for (const OutlinePointFP& p: contour)
            bounds.Add(Point2<double>(p.x, p.y));
    return bounds.bounds;
    }

/** The geometry as the public type that the view's fitting takes. */
Geometry AsGeometry(const GeneralGeometry<OutlinePointFP>& aGeometry)
    {
    Geometry geometry;
    // Only the GeneralGeometry part of the new Geometry is assigned; whatever else Geometry holds
    // keeps its default.
    static_cast<GeneralGeometry<OutlinePointFP>&>(geometry) = aGeometry;
    return geometry;
    }

bool FirstContourHasPoints(const GeneralGeometry<OutlinePointFP>& aGeometry)
    {
    // Callers treat a geometry whose first contour is empty as no geometry at all, even when later
    // contours have points.
    return !aGeometry.contours.empty() && !aGeometry.contours.front().empty();
    }

/**
The shift that closes a gap between the area and one edge of the view while the area sticks out
at the other edge: the smaller of the gap and the overhang. aNear is the gap at the low edge (the
area's low side), aFar the gap at the high edge; negative values are overhangs.
*/
int32_t ShiftIntoView(double aNear, double aFar)
    {
    // Whole pixels, held to the 32-bit range, where an area far off the view may lie beyond it.
    const int64_t nearGap = SaturatedTruncate(aNear);
    const int64_t farGap = SaturatedTruncate(aFar);
    // Worked example: the area's left edge is 10 px inside the view (nearGap 10) and its right
    // edge is 30 px past the view's right edge (farGap -30), so the shift is min(30, 10) = 10.
    // When both gaps are positive the area fits inside the view, and when both are negative the
    // view lies inside the area; either way the shift is 0.
    if (nearGap > 0 && farGap < 0)
        return int32_t(std::min(-farGap, nearGap));
    // This is the mirror case: the area sticks out at the low edge and leaves a gap at the high
    // edge, so the shift is negative.
    if (nearGap < 0 && farGap > 0)
        return -int32_t(std::min(farGap, -nearGap));
    return 0;
    }

} // namespace

// Size of the graphics, which belongs to the view.

void FrameworkGraphics::Resize(int aWidth, int aHeight)
    {
    // The view counts sizes below 1 as 1, and the bitmap has the view's size.
    aWidth = std::max(aWidth, 1);
    aHeight = std::max(aHeight, 1);
    // The comparison comes after clamping, so asking for 0×0 when the size is already 1×1 changes
    // nothing.
    if (aWidth == m_width && aHeight == m_height)
        return;
    // The old contexts still serve to find the map point at the old centre.
    const std::unique_ptr<CPerspectiveGraphicsContext> oldPerspectiveGc = std::move(m_perspective_gc);
    // Moving both contexts out leaves the members empty, while the locals keep the old contexts
    // alive until Resize returns.
    const std::shared_ptr<GraphicsContext> oldGc = std::move(m_gc);
    m_width = aWidth;
    m_height = aHeight;
    m_perspective_transform = TPerspectiveTransform(CreateCameraParam());
    // The map gets the old perspective context to find the old centre, and PerspectiveGc() for the
    // new size.
    m_framework.m_map->Resize(aWidth, aHeight, oldPerspectiveGc.get(), PerspectiveGc());
    }

// Changes of the view.

void Framework::HandleChangedView()
    {
    ClearMapDrawn();
    // Pending map changes are taken in before the limits are checked, so the check runs against
    // the view as it will be drawn.
    ApplyMapChanges();
    EnforcePanAndZoomLimits();
    // Observers are told last, so they see the view after it has been held inside the limits.
    ViewChanged();
    }

Result Framework::Resize(int aWidth, int aHeight)
    {
    // An unchanged size returns at once, with no redraw and no notification. A request of 0×0 when
    // the map is 1×1 still goes through here: the graphics then ignore it, but HandleChangedView
    // runs anyway.
    if (aWidth == m_map->Width() && aHeight == m_map->Height())
        return KErrorNone;
    return Outcome([&]
        {
        m_graphics->Resize(aWidth, aHeight);
        HandleChangedView();
        });
    }

Result Framework::SetScaleDenominator(double aScale)
    {
    // As in the setters below, a thrown Result becomes the return value, and HandleChangedView is
    // skipped when the change itself throws.
    return Outcome([&]
        {
        m_map->SetScale(aScale);
        HandleChangedView();
        });
    }

double Framework::ScaleDenominator() const
    {
    return m_map->ScaleDenominator();
    }

Result Framework::SetScaleDenominatorInView(double aScale)
    {
    return Outcome([&]
        {
        m_map->SetScaleDenominatorInView(aScale);
        HandleChangedView();
        });
    }

double Framework::ScaleDenominatorInView() const
    {
    return m_map->ScaleDenominatorInView();
    }

double Framework::ScaleDenominatorFromZoomLevel(double aZoom, int aTileSizeInPixels) const
    {
    return m_map->ScaleDenominatorFromZoomLevel(aZoom, aTileSizeInPixels);
    }

double Framework::ZoomLevelFromScaleDenominator(double aScale, int aTileSizeInPixels) const
    {
    return m_map->ZoomLevelFromScaleDenominator(aScale, aTileSizeInPixels);
    }

Result Framework::Zoom(double aFactor)
    {
    // Zooms about the display centre with no rotation.
    return RotateAndZoom(0, aFactor, m_map->Width() * 0.5, m_map->Height() * 0.5, CoordType::KDisplay);
    }

Result Framework::ZoomAt(double aFactor, double aX, double aY, CoordType aType)
    {
    return RotateAndZoom(0, aFactor, aX, aY, aType);
    }

Result Framework::Rotate(double aDegrees)
    {
    // Rotates about the display centre with a zoom factor of 1.
    return RotateAndZoom(aDegrees, 1, m_map->Width() * 0.5, m_map->Height() * 0.5, CoordType::KDisplay);
    }

Result Framework::RotateAt(double aDegrees, double aX, double aY, CoordType aType)
    {
    return RotateAndZoom(aDegrees, 1, aX, aY, aType);
    }

Result Framework::RotateAndZoom(double aDegrees, double aFactor, double aX, double aY, CoordType aType)
    {
    return Outcome([&]
        {
        CMap& map = *m_map;
        // The transform is kept so that it can be restored when the change drives the view centre
        // to a non-finite value.
        const HalvorineCore::MapTransform saved = map.MapTransform();
        // The point stays where it is in the flat view, which the perspective camera looks at.
        Point2<double> point(aX, aY);
        if (aType != CoordType::KMap)
            point = ConvertPointInternal(point, aType, CoordType::KMap);
        // Passing nullptr gives pixels in the flat view, so the pivot is the same point the
        // perspective camera looks at.
        point = map.MapCoordinatesToDisplayPixels(point, nullptr);
        map.RotateAndZoom(aDegrees * KRadiansPerDegree, aFactor, point.x, point.y);
        const Point2<double> centre = map.ViewCenterInMapCoordinates(nullptr);
        if (!std::isfinite(centre.x) || !std::isfinite(centre.y))
            {
            // The view is restored before throwing, so a failed call leaves the view as it was.
            map.SetMapTransform(saved);
            throw Result(KErrorProjectionOverflow);
            }

        // Zooming out stops where the whole limit area would become smaller than the view.
        ApplyMapChanges();
        if (FirstContourHasPoints(m_view_limits))
            {
            GeneralGeometry<OutlinePointFP> area = m_view_limits;
            // ConvertCoords returns 0 on success. If the conversion fails, the zoom correction is
            // skipped and the view stays zoomed out.
            if (ConvertCoords(area, CoordType::KDisplay) == 0)
                {
                const RectFP box = Bounds(area);
                const double width = box.max.x - box.min.x;
                const double height = box.max.y - box.min.y;
                if (width > 0 && width < map.Width() && height > 0 && height < map.Height())
                    map.RotateAndZoom(0, std::min(map.Height() / height, map.Width() / width), point.x, point.y);
                }
            }
        HandleChangedView();
        });
    }

Result Framework::SetRotation(double aDegrees)
    {
    return Outcome([&]
        {
        m_map->SetRotationDegrees(aDegrees);
        HandleChangedView();
        });
    }

double Framework::Rotation() const
    {
    return m_map->RotationDegrees();
    }

Result Framework::SetRotationAt(double aDegrees, double aX, double aY, CoordType aType)
    {
    return Outcome([&]
        {
        // The pivot goes through map coordinates into flat-view display pixels, whatever type it
        // was given in.
        const Point2<double> point = m_map->MapCoordinatesToDisplayPixels(ConvertPointInternal(Point2<double>(aX, aY), aType, CoordType::KMap),
                                                                          nullptr);
        m_map->SetRotationDegreesAt(aDegrees, point.x, point.y);
        HandleChangedView();
        });
    }

Result Framework::Pan(int aDx, int aDy)
    {
    const int x = m_map->Width() / 2;
    const int y = m_map->Height() / 2;
    // The map point now at the centre is moved to the centre minus the offset. Worked example: in
    // an 800×600 view, aDx 10 and aDy 0 pan from (400, 300) to (390, 300). An odd width is halved
    // downwards, so 801 gives 400.
    return Pan(x, y, CoordType::KDisplay, double(x) - aDx, double(y) - aDy, CoordType::KDisplay);
    }

Result Framework::Pan(const Point& aFrom, const Point& aTo)
    {
    // The point under aFrom is moved to aTo, both given in display pixels.
    return Pan(aFrom.x, aFrom.y, CoordType::KDisplay, aTo.x, aTo.y, CoordType::KDisplay);
    }

Result Framework::Pan(double aX1, double aY1, CoordType aType1, double aX2, double aY2, CoordType aType2)
    {
    return Outcome([&]
        {
        m_map->Pan(aX1, aY1, aType1, aX2, aY2, aType2, PerspectiveGc());
        HandleChangedView();
        });
    }

Result Framework::SetViewCenter(double aX, double aY, CoordType aType)
    {
    // Moves the given point to the display centre.
    return Pan(aX, aY, aType, m_map->Width() * 0.5, m_map->Height() * 0.5, CoordType::KDisplay);
    }

// Showing areas, objects and the route.

Result Framework::SetView(double aX1, double aY1, double aX2, double aY2, CoordType aType, int aMargin, int aMinScale)
    {
    return Outcome([&]
        {
        // The rectangle is given in aType and is converted by the map when it sets the view area.
        const Geometry area(RectFP(aX1, aY1, aX2, aY2), aType);
        m_map->SetViewArea(area, aMargin, aMinScale, true, PerspectiveGc());
        HandleChangedView();
        });
    }

Result Framework::SetView(const MapObject* const* aObjects, unsigned aCount, int aMargin, int aMinScale)
    {
    // A null array is a no-op that succeeds, and null entries inside the array are skipped below.
    if (!aObjects)
        return KErrorNone;
    return Outcome([&]
        {
        Geometry geometry;
        for (unsigned i = 0; i < aCount; i++)
            {
            if (!aObjects[i])
                continue;
            const MapObject& object = *aObjects[i];
            const unsigned contours = object.Contours();
            for (unsigned c = 0; c < contours; c++)
                {
                // Each contour of each object starts a contour of its own, so the fitted area
                // covers all of them.
                geometry.BeginContour();
                const ContourView contour = object.ContourByIndex(c);
                const unsigned points = contour.Points();
                for (unsigned p = 0; p < points; p++)
                    {
                    const OutlinePoint point = contour.Point(p);
                    geometry.AppendPoint(point.x, point.y);
                    }
                }
            }
        // If the first object has no points in its first contour, nothing changes, even when later
        // objects have points.
        if (!FirstContourHasPoints(geometry))
            return;
        m_map->SetViewArea(geometry, aMargin, aMinScale, true, PerspectiveGc());
        HandleChangedView();
        });
    }

Result Framework::SetView(const std::vector<std::unique_ptr<MapObject>>& aObjects, int aMargin, int aMinScale)
    {
    if (aObjects.empty())
        return KErrorNone;
    // The inner SetView runs its own Outcome, and its Result is returned as it stands.
    return Outcome([&]() -> Result
        {
        std::vector<const MapObject*> objects;
        objects.reserve(aObjects.size());
        for (const std::unique_ptr<MapObject>& object: aObjects)
            objects.push_back(object.get());
        // The vector only lends its pointers; ownership stays with aObjects.
        return SetView(objects.data(), unsigned(objects.size()), aMargin, aMinScale);
        });
    }

Result Framework::SetView(const MapObject& aObject, int aMargin, int aMinScale)
    {
    const MapObject* object = &aObject;
    // The single object is passed as an array of one.
    return SetView(&object, 1, aMargin, aMinScale);
    }

Result Framework::SetView(const Geometry& aGeometry, int aMargin, int aMinScale)
    {
    // An empty geometry leaves the view as it is and reports success.
    if (!FirstContourHasPoints(aGeometry))
        return KErrorNone;
    return Outcome([&]
        {
        m_map->SetViewArea(aGeometry, aMargin, aMinScale, true, PerspectiveGc());
        HandleChangedView();
        });
    }

Result Framework::SetViewToRoute(int aMargin, int aMinScale)
    {
    return Outcome([&]() -> Result
        {
        const std::shared_ptr<HalvorineCore::Route> route = Route();
        // With no route there is nothing to fit, and the call succeeds without changing the view.
        if (!route)
            return KErrorNone;
        const std::unique_ptr<Geometry> geometry = route->Geometry();
        return geometry ? SetView(*geometry, aMargin, aMinScale) : Result(KErrorNone);
        });
    }

std::shared_ptr<HalvorineCore::Route> Framework::Route()
    {
    // The navigator mutex is held while m_navigator is read, and pending map changes are taken in
    // first.
    std::lock_guard navigatorLock(m_navigator_mutex);
    ApplyMapChanges();
    return m_navigator ? m_navigator->Route() : nullptr;
    }

Result Framework::SetViewToWholeMap()
    {
    return Outcome([&]
        {
        m_map->SetViewToWholeMap(PerspectiveGc());
        HandleChangedView();
        });
    }

// Reading the view back.

Result Framework::GetView(FixedSizeContourFP<4, true>& aCorners, CoordType aType) const
    {
    const double width = m_map->Width();
    const double height = m_map->Height();
    // The corners go clockwise from the top left in display pixels, where y runs down.
    const Point2<double> corners[4] = { Point2<double>(0, 0), Point2<double>(width, 0), Point2<double>(width, height),
                                        Point2<double>(0, height) };
    for (unsigned i = 0; i < 4; i++)
        {
        Point2<double> p = corners[i];
        if (aType != CoordType::KDisplay)
            {
            Result result = KErrorNone;
            p = ConvertPoint(result, p, CoordType::KDisplay, aType);
            // The first failed conversion is returned, and the corners converted before it stay
            // written.
            if (result)
                return result;
            }
        aCorners.m_points[i] = OutlinePointFP(p.x, p.y);
        }
    return KErrorNone;
    }

Result Framework::GetView(double& aMinX, double& aMinY, double& aMaxX, double& aMaxY, CoordType aType) const
    {
    FixedSizeContourFP<4, true> corners;
    if (const Result result = GetView(corners, aType))
        return result;
    // When the view is rotated, the box around its four corners is larger than the view itself.
    TPointBounds bounds;
    for (const OutlinePointFP& p: corners.m_points)
        bounds.Add(Point2<double>(p.x, p.y));
    aMinX = bounds.bounds.min.x;
    aMinY = bounds.bounds.min.y;
    aMaxX = bounds.bounds.max.x;
    aMaxY = bounds.bounds.max.y;
    return KErrorNone;
    }

Result Framework::GetView(RectFP& aRect, CoordType aType) const
    {
    return GetView(aRect.min.x, aRect.min.y, aRect.max.x, aRect.max.y, aType);
    }

Result Framework::GetMapExtent(double& aMinX, double& aMinY, double& aMaxX, double& aMaxY, CoordType aType) const
    {
    RectFP extent;
    const Result result = GetMapExtent(extent, aType);
    // The outputs are written even when the conversion fails, so they hold whatever box was made.
    aMinX = extent.min.x;
    aMinY = extent.min.y;
    aMaxX = extent.max.x;
    aMaxY = extent.max.y;
    return result;
    }

Result Framework::GetMapExtent(RectFP& aRect, CoordType aType) const
    {
    // A rectangle with no width, no height, or NaN bounds counts as empty, because each comparison
    // fails.
    const auto isEmpty = [](const RectFP& aExtent) { return !(aExtent.min.x < aExtent.max.x && aExtent.min.y < aExtent.max.y); };
    return Outcome([&]() -> Result
        {
        if (aType == CoordType::KDegrees)
            {
            // If no database has a usable extent, the result is (0, 0, 0, 0) with success.
            RectFP extent(0, 0, 0, 0);
            for (const std::shared_ptr<CMapDataBase>& dataBase: *m_map_data_set->MapDataBaseArray(nullptr))
                {
                // A database without a projection has no extent in degrees, as an empty one has none.
                RectFP degrees;
                try
                    {
                    degrees = dataBase->ExtentInDegrees();
                    }
                catch (const Result&)
                    {
                    continue;
                    }
                if (isEmpty(degrees))
                    continue;
                // The first non-empty extent is taken as it stands; later ones widen it.
                if (isEmpty(extent))
                    extent = degrees;
                else
                    {
                    extent.min.x = std::min(extent.min.x, degrees.min.x);
                    extent.min.y = std::min(extent.min.y, degrees.min.y);
                    extent.max.x = std::max(extent.max.x, degrees.max.x);
                    extent.max.y = std::max(extent.max.y, degrees.max.y);
                    }
                }
            aRect = extent;
            return KErrorNone;
            }
        const RectFP extent = m_map_data_set->MapExtent();
        if (aType == CoordType::KMap)
            {
            aRect = extent;
            return KErrorNone;
            }
        // All four corners are converted, not just min and max, because a projection can bend the
        // rectangle.
        double corners[8] = { extent.min.x, extent.min.y, extent.max.x, extent.max.y, extent.min.x, extent.max.y, extent.max.x, extent.min.y };
        const Result result = ConvertCoords(corners, 8, CoordType::KMap, aType);
        TPointBounds bounds;
        for (unsigned i = 0; i < 8; i += 2)
            bounds.Add(Point2<double>(corners[i], corners[i + 1]));
        aRect = bounds.bounds;
        // The box around whatever the conversion produced is set even when the conversion failed,
        // and that failure is returned.
        return result;
        });
    }

// Limits.

Result Framework::SetViewLimits(double aMinScale, double aMaxScale, const Geometry& aArea)
    {
    return Outcome([&]
        {
        ApplyMapChanges();
        // The scale limits take effect before the area is converted, so they stay set even if the
        // conversion throws.
        m_map->SetScaleLimits(aMinScale, aMaxScale);
        Geometry area = aArea;
        // The limit area is always treated as closed, and is stored in map coordinates so that
        // later checks only convert it to display pixels.
        area.closed = true;
        if (const Result result = ConvertCoords(area, CoordType::KMap))
            throw result;
        m_view_limits = std::move(area);
        m_view_limits_follow_map_extent = false;
        });
    }

Result Framework::SetViewLimits(double aMinScale, double aMaxScale)
    {
    return Outcome([&]
        {
        ApplyMapChanges();
        const RectFP extent = m_map_data_set->MapExtent();
        // The extent's corners are put in order, so min is never above max on either axis.
        const RectFP normalised(std::min(extent.min.x, extent.max.x), std::min(extent.min.y, extent.max.y), std::max(extent.min.x, extent.max.x),
                                std::max(extent.min.y, extent.max.y));
        m_view_limits = GeneralGeometry<OutlinePointFP>(normalised, CoordType::KMap);
        // The flag marks limits built from the map extent, as opposed to an area the caller gave.
        m_view_limits_follow_map_extent = true;
        m_map->SetScaleLimits(aMinScale, aMaxScale);
        });
    }

bool Framework::EnforcePanAndZoomLimits()
    {
    if (!FirstContourHasPoints(m_view_limits))
        return false;
    GeneralGeometry<OutlinePointFP> area = m_view_limits;
    // A limit area that cannot be put into display pixels is not enforced.
    if (ConvertCoords(area, CoordType::KDisplay))
        return false;

    CMap& map = *m_map;
    const RectFP box = Bounds(area);
    const int32_t width = map.Width();
    const int32_t height = map.Height();
    // When the area is more than a pixel smaller than the view on both axes, the view is fitted to
    // the whole area with no margin, instead of being shifted.
    if (width - 1 > box.max.x - box.min.x && height - 1 > box.max.y - box.min.y)
        {
        map.SetViewArea(AsGeometry(m_view_limits), 0, 0, true, PerspectiveGc());
        return true;
        }
    const int32_t dx = ShiftIntoView(box.min.x, width - box.max.x);
    const int32_t dy = ShiftIntoView(box.min.y, height - box.max.y);
    if (dx == 0 && dy == 0)
        return false;
    // The width is halved as an integer before becoming a double, as in Pan.
    const double x = width / 2;
    const double y = height / 2;
    // Panning from the centre to the centre minus the shift moves the area by the shift on each
    // axis.
    map.Pan(x, y, CoordType::KDisplay, x - dx, y - dy, CoordType::KDisplay, PerspectiveGc());
    return true;
    }

String Framework::ProjectionAsProj4Param() const
    {
    // Returns the data set's projection parameters as a String.
    return String(m_map_data_set->Proj4Param());
    }

} // namespace HalvorineCore
