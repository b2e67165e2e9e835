// The transform of a map view from map coordinates to display coordinates.
#pragma once

#include <cstdint>

#include "geometry/affine_transform.h"
#include "geometry/point.h"

namespace HalvorineCore {

class MWritableContour;

/**
Maps map coordinates (32nds of a projected metre) to display coordinates (64ths of a pixel), kept
with its inverse and two measures of resolution derived from it. Whoever changes the transform
calls Sync() afterwards; the operations here that change it do so themselves.

The flag `fine` of the point and rectangle operations selects the display unit: true for 64ths of
a pixel, false for whole pixels.
*/
class MapTransform
    {
    public:
    MapTransform() = default;

    /**
    Recomputes the inverse and the derived values. On a singular transform it throws KErrorNoInverse; the
    inverse is then a plain copy of the transform and the derived values keep their contents.
    */
    void Sync();

    /** Map to display, rounded. */
    void Project(const Point& map, Point& display, bool fine) const noexcept;
    void Project(const Point2<double>& map, Point2<double>& display, bool fine) const noexcept;
    /** Map to display in 64ths of a pixel, in place, rounded. */
    void Project(Point& p) const noexcept { m_transform.Transform(p); }
    /** The four projected corners combined as points: the max edges are corners, not one beyond. */
    void ProjectRect(const Rect& map, Rect& display, bool fine) const noexcept;
    void ProjectRect(const RectFP& map, RectFP& display, bool fine) const noexcept;
    /** Display to map, rounded. */
    void Inverse(const Point& display, Point& map, bool fine) const noexcept;
    void Inverse(const Point2<double>& display, Point2<double>& map, bool fine) const noexcept;
    void InverseRect(Rect display, Rect& map, bool fine) const noexcept;
    void InverseRect(RectFP display, RectFP& map, bool fine) const noexcept;
    /**
    Transforms a contour of Points or OutlinePoints in place. At a resolution step r above 1 the
    results are truncated and on-curve points closer than r on both axes to the last point kept
    are dropped, the first and last point always kept. Other contours are left alone.
    */
    void ProjectContour(MWritableContour& contour) const;

    /** A copy whose transform has moved towards other's by t (0 to 1); see AffineTransform::Interpolate. */
    MapTransform Interpolate(const MapTransform& other, double t) const;
    /** Mirrors the display in y. */
    void ReflectY();
    /** Moves the display by (dx, dy). */
    void Translate(double dx, double dy, bool fine);
    /** Moves the map by (dx, dy) map units before the transform. */
    void TranslateMapCoords(double dx, double dy);
    /** Rotates by angle radians and zooms about the display point (x, y) in pixels, which stays fixed. */
    void RotateAndZoom(double angle, double zoom, double x, double y);
    /** Turns the display about (x, y) in pixels so that Rotation() becomes angle. */
    void SetRotation(double angle, double x, double y);
    /** The angle of the map's x axis on the display, in radians, -pi to pi. */
    double Rotation() const noexcept;

    /** Change it in place, then call Sync(). */
    AffineTransform& Transform() noexcept { return m_transform; }
    const AffineTransform& Transform() const noexcept { return m_transform; }
    const AffineTransform& InverseTransform() const noexcept { return m_inverse; }
    /** The display length in pixels of one projected metre (32 map units) along the map's x axis. */
    double PixelsPerMetre() const noexcept { return m_pixelsPerMetre; }
    /** 1 from one pixel per metre up; below it the whole metres per pixel. */
    int32_t ResolutionStep() const noexcept { return m_resolutionStep; }

    private:
    AffineTransform m_transform;
    AffineTransform m_inverse;
    int32_t m_resolutionStep = 2;
    double m_pixelsPerMetre = 0.5;
    };

} // namespace HalvorineCore
