// Map objects through the framework: the application's points, lines, polygons, circles,
// ellipses, buffer zones and push pins, converted from the caller's coordinates to integer map
// coordinates; and the interactive object editor, driven by display points.

#include "framework/framework.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/outcome.h"
#include "framework/framework_graphics.h"
#include "graphics/context/camera_view_context.h"
#include "geometry/path_operations.h"
#include "mapdata/database/map_object_editor.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/map_object.h"
#include "mapdata/reserved_names.h"
#include "render/map.h"

namespace HalvorineCore {

namespace {


/** The smallest touch radius of a selection, in millimetres. */
constexpr double KMinSelectionRadius = 0.5;
constexpr double KMillimetresPerInch = 25.4;

/** Rounded to nearest, halves away from zero; 13 outside the 32-bit range. */
Point RoundedMapPoint(const Point2<double>& aPoint)
    {
    // The bounds are the 32-bit limits widened by a half, so a value passes exactly when rounding
    // it, with halves away from zero, lands in range. For example, 2147483647.4 passes and becomes
    // 2147483647, while 2147483647.5 is rejected. Not a number fails both comparisons and is
    // rejected too.
    const auto inRange = [](double aValue) { return aValue > -2147483648.5 && aValue < 2147483647.5; };
    // The throw carries the error out, and every caller in this file makes this call inside an
    // Outcome lambda.
    if (!inRange(aPoint.x) || !inRange(aPoint.y))
        throw Result(KErrorProjectionOverflow);
    return Rounded(aPoint);
    }

/** Add 0.5 and truncate, as radii are rounded; saturated at the ends of the 32-bit range. */
int32_t RoundedRadius(double aRadius)
    {
    // For the non-negative radii this file passes, adding 0.5 makes truncation round to nearest.
    // For example, 2.4 becomes 2.9 and then 2, and 2.5 becomes 3.0 and then 3.
    return SaturatedTruncate(aRadius + 0.5);
    }

} // namespace

// Builds an Outline in map coordinates. Geometry already in map coordinates goes straight to
// Outline. Any other type is copied, converted as a whole, and for display coordinates has each
// contour reversed. A failed conversion is thrown as its Result.
template<class T> Outline OutlineInMapCoords(const Framework& aFramework, const GeneralGeometry<T>& aGeometry)
    {
    if (aGeometry.coordType == CoordType::KMap)
        return Outline(aGeometry);
    // ConvertCoords changes the geometry it is given, and the caller's geometry is const, so the
    // work is done on a copy.
    GeneralGeometry<T> geometry = aGeometry;
    // A Result that tests true is an error; it is thrown so that the caller's Outcome returns it
    // and nothing is inserted.
    if (const Result result = aFramework.ConvertCoords(geometry, CoordType::KMap))
        throw result;
    // Display y runs downwards, map y upwards: turning the points round keeps the winding.
    if (aGeometry.coordType == CoordType::KDisplay)
        for (std::vector<T>& contour: geometry.contours)
            std::reverse(contour.begin(), contour.end());
    return Outline(geometry);
    }

// Explicit instantiations for the two point types, so that code elsewhere can call the template
// while its definition stays in this file.
template Outline OutlineInMapCoords(const Framework&, const GeneralGeometry<OutlinePointFP>&);
template Outline OutlineInMapCoords(const Framework&, const GeneralGeometry<TrackPoint>&);

namespace {

/**
The radius as a length in map units, measured at the reference point: the radius is added to
the point's x (or y) in the radius's own coordinate type and both points are converted to map
coordinates.
*/
double MeasureRadius(const Framework& aFramework, const Point2<double>& aReference, CoordType aReferenceType, double aRadius,
                     CoordType aRadiusType, bool aAlongY)
    {
    // The reference is first taken into the radius's own coordinate type, so the offset is added
    // in the units the radius is given in. For example, a radius of 10 display pixels yields the
    // map length of those 10 pixels at this spot.
    const Point2<double> start = aFramework.ConvertPointInternal(aReference, aReferenceType, aRadiusType);
    Point2<double> end = start;
    (aAlongY ? end.y : end.x) += aRadius;
    const Point2<double> a = aFramework.ConvertPointInternal(start, aRadiusType, CoordType::KMap);
    const Point2<double> b = aFramework.ConvertPointInternal(end, aRadiusType, CoordType::KMap);
    // The Euclidean length does not depend on which way the converted offset points, so a rotated
    // conversion does not shorten it; the result is never negative.
    return std::hypot(b.x - a.x, b.y - a.y);
    }

/** An envelope's radius in whole map units; map metres and map coordinates are not measured. */
int32_t EnvelopeRadius(const Framework& aFramework, const Point2<double>& aReference, CoordType aReferenceType, double aRadius,
                       CoordType aRadiusType)
    {
    // Map metres are scaled by 32 into map units without measuring, so 10 m gives 320.
    if (aRadiusType == CoordType::KMapMeters)
        return SaturatedRound(aRadius * 32);
    // The radius is already in map units and is only rounded, so 2.5 becomes 3.
    if (aRadiusType == CoordType::KMap)
        return RoundedRadius(aRadius);
    // Every other type is measured along x at the reference point, so the width is exact only at
    // that point.
    return RoundedRadius(MeasureRadius(aFramework, aReference, aReferenceType, aRadius, aRadiusType, false));
    }

} // namespace

// The outline is converted before the data set is called, so a conversion error leaves the map
// unchanged.
Result Framework::InsertMapObject(uint32_t aHandle, const String& aLayer, const Geometry& aGeometry, const String& aAttributes,
                                  FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace)
    {
    return Outcome([&]
        {
        const Outline outline = OutlineInMapCoords(*this, aGeometry);
        m_map_data_set->InsertMapObject(aHandle, aLayer, outline, aAttributes, aFeatureInfo, aId, aReplace);
        });
    }

Result Framework::InsertPointMapObject(uint32_t aHandle, const String& aLayer, double aX, double aY, CoordType aType,
                                       const String& aAttributes, FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace)
    {
    return Outcome([&]
        {
        // The converted point is rounded to whole map units; a point outside the 32-bit range
        // fails with KErrorProjectionOverflow.
        const Point point = RoundedMapPoint(ConvertPointInternal(Point2<double>(aX, aY), aType, CoordType::KMap));
        m_map_data_set->InsertPointMapObject(aHandle, aLayer, point, aAttributes, aFeatureInfo, aId, aReplace);
        });
    }

Result Framework::InsertCircleMapObject(uint32_t aHandle, const String& aLayer, double aX, double aY, CoordType aType, double aRadius,
                                        CoordType aRadiusType, const String& aAttributes, FeatureInfo aFeatureInfo, uint64_t& aId,
                                        bool aReplace)
    {
    // A circle is an ellipse with equal radii and no rotation. Each radius is still measured on
    // its own axis, so the map shape can be an ellipse if the conversion scales x and y
    // differently.
    return InsertEllipseMapObject(aHandle, aLayer, aX, aY, aType, aRadius, aRadius, aRadiusType, 0, aAttributes, aFeatureInfo, aId, aReplace);
    }

Result Framework::InsertEllipseMapObject(uint32_t aHandle, const String& aLayer, double aX, double aY, CoordType aType, double aRadiusX,
                                         double aRadiusY, CoordType aRadiusType, double aRotationDegrees, const String& aAttributes,
                                         FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace)
    {
    // Not a number counts as no radius too.
    if (!(aRadiusX > 0) || !(aRadiusY > 0))
        return KErrorInvalidParameter;
    // Unlike a point object, the centre stays in double precision and is not rounded.
    return Outcome([&]
        {
        const Point2<double> centre(aX, aY);
        const Point2<double> mapCentre = ConvertPointInternal(centre, aType, CoordType::KMap);
        // Both radii are measured from the caller's centre in the caller's coordinate type, not
        // from the converted map centre.
        const double radiusX = MeasureRadius(*this, centre, aType, aRadiusX, aRadiusType, false);
        const double radiusY = MeasureRadius(*this, centre, aType, aRadiusY, aRadiusType, true);
        m_map_data_set->InsertEllipseMapObject(aHandle, aLayer, mapCentre, radiusX, radiusY, aRotationDegrees, aAttributes, aFeatureInfo, aId,
                                               aReplace);
        });
    }

Result Framework::InsertEnvelopeMapObject(uint32_t aHandle, const String& aLayer, const Geometry& aGeometry, double aRadius,
                                          CoordType aRadiusType, const String& aAttributes, FeatureInfo aFeatureInfo, uint64_t& aId,
                                          bool aReplace)
    {
    // A positive radius is required, and a NaN radius is rejected. The first contour needs at
    // least one point, because that point is where the radius is measured.
    if (!(aRadius > 0) || aGeometry.contours.empty() || aGeometry.contours.front().empty())
        return KErrorInvalidParameter;
    return Outcome([&]
        {
        const OutlinePointFP& first = aGeometry.contours.front().front();
        // The band's width is fixed from its size at the first point. Along a long line under a
        // changing scale, its width in the caller's units can differ elsewhere.
        const int32_t radius = EnvelopeRadius(*this, Point2<double>(first.x, first.y), aGeometry.coordType, aRadius, aRadiusType);
        const Outline outline = OutlineInMapCoords(*this, aGeometry);
        // Round caps end the band on open contours.
        m_map_data_set->InsertEnvelopeMapObject(aHandle, aLayer, outline, radius, aAttributes, aFeatureInfo, aId, aReplace, LineCap::KRound,
                                                false);
        });
    }

Result Framework::InsertPushPin(double aX, double aY, CoordType aType, const String& aAttributes, const String& aColor, int aCharacter,
                                uint64_t& aId)
    {
    return Outcome([&]() -> Result
        {
        // The attributes are copied, so setting the colour and the icon text leaves the caller's
        // string as it was.
        String attributes = aAttributes;
        // An empty colour adds no colour attribute.
        if (aColor.Length())
            attributes.SetAttribute(String(KColorAttribute), aColor);
        if (aCharacter)
            {
            // The character is cast to one 16-bit unit and stored as a one-character string; zero
            // adds no icon text.
            const uint16_t character = uint16_t(aCharacter);
            attributes.SetAttribute(String("_iconText"), String(&character, 1));
            }
        // Push pins always go into the in-memory map in layer "pushpin" with replace set, and the
        // inner call's Result is returned through the lambda.
        return InsertPointMapObject(KMemoryMapHandle, String("pushpin"), aX, aY, aType, attributes, FeatureInfo(), aId, true);
        });
    }

Result Framework::InsertCopyOfMapObject(uint32_t aHandle, const String& aLayer, const MapObject& aObject, double aEnvelopeRadius,
                                        CoordType aRadiusType, uint64_t& aId, bool aReplace, const String* aAttributes,
                                        const FeatureInfo* aFeatureInfo)
    {
    return Outcome([&]
        {
        // A null pointer means the object's own attributes, and likewise its own feature info
        // below.
        const String attributes = aAttributes ? *aAttributes : String(aObject.StringAttributes());
        const FeatureInfo featureInfo = aFeatureInfo ? *aFeatureInfo : aObject.FeatureInfo();
        // A positive radius makes a band around the object instead of a plain copy; zero, a
        // negative radius or NaN gives the plain copy.
        if (aEnvelopeRadius > 0)
            {
            // The object needs a first point to measure the radius at, as in
            // InsertEnvelopeMapObject.
            if (aObject.Contours() == 0 || aObject.ContourByIndex(0).Points() == 0)
                throw Result(KErrorInvalidParameter);
            const OutlinePoint first = aObject.ContourByIndex(0).Point(0);
            // The stored object's points are already map coordinates, so the reference type is
            // KMap.
            const int32_t radius = EnvelopeRadius(*this, Point2<double>(first.x, first.y), CoordType::KMap, aEnvelopeRadius, aRadiusType);
            m_map_data_set->InsertEnvelopeMapObject(aHandle, aLayer, aObject, radius, attributes, featureInfo, aId, aReplace, LineCap::KRound,
                                                    false);
            }
        else
            m_map_data_set->InsertMapObject(aHandle, aLayer, aObject, attributes, featureInfo, aId, aReplace);
        });
    }

Result Framework::DeleteMapObjects(uint32_t aHandle, uint64_t aFirstId, uint64_t aLastId, uint64_t& aDeletedCount, const String& aCondition)
    {
    // The count is reset before the Outcome runs, so it starts from zero whatever the caller
    // passed in.
    aDeletedCount = 0;
    return Outcome([&] { m_map_data_set->DeleteMapObjectRange(aHandle, aFirstId, aLastId, aDeletedCount, aCondition); });
    }

std::unique_ptr<MapObject> Framework::LoadMapObject(Result& aResult, uint32_t aHandle, uint64_t aId)
    {
    std::unique_ptr<MapObject> object;
    // On failure the pointer stays null and aResult holds the error, so callers should check
    // aResult as well as the pointer.
    aResult = Outcome([&] { object = m_map_data_set->LoadMapObject(aHandle, aId); });
    return object;
    }

Result Framework::ReadGpx(uint32_t aHandle, const String& aFileName)
    {
    return Outcome([&] { m_map_data_set->ReadGpx(aHandle, aFileName); });
    }

// Object editing.

namespace {

/** A display point in whole map coordinates; KErrorProjectionOverflow when it cannot be converted. */
Point EditPoint(const Framework& aFramework, const Point2<double>& aDisplayPoint)
    {
    // Display points go through the same rounding and range check as point objects.
    return RoundedMapPoint(aFramework.ConvertPointInternal(aDisplayPoint, CoordType::KDisplay, CoordType::KMap));
    }

} // namespace

CMapObjectEditor& Framework::Editor()
    {
    // Without an editor, each Edit call below returns KErrorInvalidParameter through its Outcome.
    if (!m_object_editor)
        throw Result(KErrorInvalidParameter);
    return *m_object_editor;
    }

Result Framework::EditSetWritableMap(uint32_t aHandle)
    {
    return Outcome([&] { Editor().SetWritableMap(aHandle); });
    }

Result Framework::EditNewLineObject(const Point2<double>& aPoint)
    {
    // The new line starts at the converted and rounded display point; a point that cannot be
    // converted fails before the editor is changed.
    return Outcome([&] { Editor().NewLineObject(EditPoint(*this, aPoint)); });
    }

Result Framework::EditNewPolygonObject(const Point2<double>& aPoint)
    {
    return Outcome([&] { Editor().NewPolygonObject(EditPoint(*this, aPoint)); });
    }

Result Framework::EditMoveCurrentPoint(const Point2<double>& aPoint)
    {
    return Outcome([&] { Editor().MoveCurrentPoint(EditPoint(*this, aPoint)); });
    }

Result Framework::EditAddCurrentPoint()
    {
    return Outcome([&] { Editor().AddCurrentPoint(); });
    }

Result Framework::EditDeleteCurrentPoint()
    {
    return Outcome([&] { Editor().DeleteCurrentPoint(); });
    }

Result Framework::EditDeleteCurrentObject()
    {
    return Outcome([&] { Editor().DeleteCurrentObject(); });
    }

Result Framework::EditSelectNearestPoint(const Point2<double>& aPoint, double aRadiusInMillimetres)
    {
    return Outcome([&]
        {
        CMapObjectEditor& editor = Editor();
        // Radii below 0.5 mm, and NaN, are raised to 0.5 mm.
        const double millimetres = aRadiusInMillimetres >= KMinSelectionRadius ? aRadiusInMillimetres : KMinSelectionRadius;
        // Millimetres become pixels at the current resolution; for example, 1 mm at 160 dpi is
        // about 6.3 pixels.
        const double pixels = ResolutionDpi() / KMillimetresPerInch * millimetres;
        // Pixels become metres through the map transform, then map units at 32 per metre, the same
        // factor EnvelopeRadius uses for map metres.
        const double radius = pixels / m_map->MapTransform().PixelsPerMetre() * 32;
        // The centre is not rounded; only the finished box is rounded.
        const Point2<double> centre = ConvertPointInternal(aPoint, CoordType::KDisplay, CoordType::KMap);
        // The search area is a square with a half-side of radius around the point, not a circle.
        editor.SelectNearestPoint(RectFP(centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius).Rounded());
        });
    }

Result Framework::EditInsertCurrentObject(const String& aLayer, uint64_t& aId, bool aReplace)
    {
    return Outcome([&] { Editor().InsertCurrentObject(aLayer, aId, aReplace); });
    }

Result Framework::EditSetCurrentObjectStringAttribute(const String& aKey, const String& aValue)
    {
    return Outcome([&] { Editor().SetCurrentObjectStringAttribute(aKey, aValue); });
    }

Result Framework::EditSetCurrentObjectFeatureInfo(FeatureInfo aFeatureInfo)
    {
    return Outcome([&] { Editor().SetCurrentObjectFeatureInfo(aFeatureInfo); });
    }

Result Framework::EditGetCurrentObjectAreaAndLength(double& aArea, double& aLength)
    {
    // Both outputs are zeroed first, so a failure, such as having no editor, leaves them at zero.
    aArea = 0;
    aLength = 0;
    return Outcome([&]
        {
        // In the pair, first is the area and second is the length.
        const std::pair<double, double> measures = Editor().CurrentObjectAreaAndLength();
        aArea = measures.first;
        aLength = measures.second;
        });
    }

} // namespace HalvorineCore
