/*
 * Implements copying, unit conversion, contour clean-up and construction for the in-memory map
 * objects. Copy picks the contour kind from HasCurves and rebuilds the object contour by contour.
 * The rebuilt object carries over the layer, type, projection pointer, id, user data, feature info
 * and attribute text. TMapObjectWithContours holds the contours, attribute text and shared
 * projection for both kinds, and its members are compiled here only for Contour and
 * OnCurveContour. The array kind is a basic object of type KArray that also owns an empty raster
 * and a transform for its maker to fill.
 */
#include "mapdata/map_object.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>

#include "graphics/paint/bitmap.h"

namespace HalvorineCore {

namespace {

/** Appends a copy of every contour of the source, closed flag, points and types included. */
template<class C> void AppendCopiedContours(TMapObjectWithContours<C>& aTarget, const MPath& aSource)
    {
    const unsigned contours = aSource.Contours();
    // The target gains one new contour per source contour, so any contours it already holds stay
    // in front of the copies.
    for (unsigned c = 0; c < contours; c++)
        {
        const ContourView view = aSource.ContourByIndex(c);
        C& contour = aTarget.AppendContour();
        contour.SetClosed(view.Closed());
        contour.AppendContour(view);
        }
    }

// C decides the concrete kind: Contour gives a CBasicMapObject and any other C gives a
// COnCurveMapObject. The copy shares the source's projection pointer and takes its user data as a
// raw value.
template<class C> std::unique_ptr<MapObject> CopyOf(const MapObject& aSource)
    {
    using Kind = std::conditional_t<std::is_same_v<C, Contour>, CBasicMapObject, COnCurveMapObject>;
    auto copy = std::make_unique<Kind>(aSource.LayerName(), aSource.Type(), aSource.Projection(), aSource.Id(),
                                       aSource.UserData().Value());
    AppendCopiedContours<C>(*copy, aSource);
    copy->SetFeatureInfo(aSource.FeatureInfo());
    copy->SetStringAttributes(aSource.StringAttributes());
    return copy;
    }

/** The points a contour of the type needs to be kept; 0 for a type that keeps every contour. */
unsigned MinimumPoints(MapObjectType aType)
    {
    switch (aType)
        {
        case MapObjectType::KPoint:
            return 1;
        case MapObjectType::KLine:
            return 2;
        case MapObjectType::KPolygon:
            return 3;
        // Arrays, and any value outside the enum, fall here, so Normalize leaves their contours
        // alone.
        default:
            return 0;
        }
    }

/** Times 32, wrapping round on overflow as the stored whole metres are trusted to fit. */
constexpr int32_t Times32(int32_t aValue) noexcept
    {
    // The shift is done on the unsigned bits, so negative values come out as multiplication would
    // give: -3 is 0xFFFFFFFD, which shifts to 0xFFFFFFA0 and reads back as -96.
    return int32_t(uint32_t(aValue) << 5);
    }

} // namespace

const char* MapObjectTypeName(MapObjectType type)
    {
    switch (type)
        {
        case MapObjectType::KPoint:
            return "point";
        case MapObjectType::KLine:
            return "line";
        case MapObjectType::KPolygon:
            return "polygon";
        case MapObjectType::KArray:
            return "array";
        }
    // A value outside the four enumerators, such as one cast from a stored integer, gets an empty
    // name.
    return "";
    }

std::unique_ptr<MapObject> MapObject::Copy(Result& aError) const
    {
    // CopyOf rebuilds contours only, so array objects are refused: the error is set and the result
    // is null.
    if (m_type == MapObjectType::KArray)
        {
        aError = Result(KErrorUnimplemented);
        return nullptr;
        }
    aError = Result(KErrorNone);
    // When HasCurves reports curves, the copy keeps them in Contour; otherwise it stores on-curve
    // points only.
    if (HasCurves())
        return CopyOf<Contour>(*this);
    return CopyOf<OnCurveContour>(*this);
    }

void ConvertTo32nds(MapObject& aObject)
    {
    const unsigned contours = aObject.Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        WritableContourView contour = aObject.WritableContour(c);
        const unsigned n = contour.Points();
        // Coordinates are written in place through the raw outline-point array or the plain point
        // array when the contour exposes one. Only when it exposes neither are points rewritten
        // one by one, with each point's type kept. For example, 100 becomes 3200.
        if (OutlinePoint* p = contour.OutlinePointData())
            for (unsigned i = 0; i < n; i++)
                {
                p[i].x = Times32(p[i].x);
                p[i].y = Times32(p[i].y);
                }
        else if (HalvorineCore::Point* q = contour.PointData())
            for (unsigned i = 0; i < n; i++)
                {
                q[i].x = Times32(q[i].x);
                q[i].y = Times32(q[i].y);
                }
        else
            for (unsigned i = 0; i < n; i++)
                {
                const OutlinePoint point = contour.Point(i);
                contour.SetPoint(i, OutlinePoint(Times32(point.x), Times32(point.y), point.type));
                }
        }
    }

template<class C> Text TMapObjectWithContours<C>::Label() const
    {
    // Found afresh on every call, so it cannot fall out of step with the text, whoever changed it.
    const uint16_t* text = m_attributes.Data();
    // The label is the text up to the first NUL, or the whole text when there is no NUL; an empty
    // attribute text gives an empty label.
    const unsigned length = m_attributes.Length();
    unsigned end = 0;
    while (end < length && text[end])
        end++;
    return Text(text, end);
    }

template<class C> void TMapObjectWithContours<C>::Normalize()
    {
    const unsigned minimum = MinimumPoints(m_type);
    if (!minimum)
        return;
    // In a polygon a two-point contour is dropped and a three-point one is kept; a line drops only
    // its single-point contours.
    std::erase_if(m_contours, [minimum](const C& contour) { return contour.Points() < minimum; });
    }

template<class C> void TMapObjectWithContours<C>::Simplify(int aResolution)
    {
    // The resolution is squared before it is passed on, so a resolution of 4 gives a tolerance of
    // 16.
    const double tolerance = double(aResolution) * double(aResolution);
    for (C& contour: m_contours)
        contour.Simplify(tolerance);
    // After simplifying, closed contours under 3 points and open ones under 2 are removed,
    // whatever the object type.
    std::erase_if(m_contours, [](const C& contour) { return contour.Points() < (contour.Closed() ? 3u : 2u); });
    }

template<class C> void TMapObjectWithContours<C>::ReverseContours()
    {
    std::reverse(m_contours.begin(), m_contours.end());
    }

// The members defined in this file exist only for these two contour kinds.
template class TMapObjectWithContours<Contour>;
template class TMapObjectWithContours<OnCurveContour>;

CBasicMapObject::CBasicMapObject(RefCountedString aLayer, MapObjectType aType, std::shared_ptr<HalvorineCore::Projection> aProjection,
                                 uint64_t aId, int64_t aUserData):
    TMapObjectWithContours<Contour>(aLayer, aType, std::move(aProjection), aId, HalvorineCore::UserData(aUserData))
    {
    }

CBasicMapObject::CBasicMapObject(const HalvorineCore::Point& aPoint, RefCountedString aLayer,
                                 std::shared_ptr<HalvorineCore::Projection> aProjection, int aRadius, uint64_t aId):
    TMapObjectWithContours<Contour>(aLayer, aRadius > 0 ? MapObjectType::KPolygon : MapObjectType::KPoint, std::move(aProjection),
                                    aId, HalvorineCore::UserData())
    {
    // A zero or negative radius gives a point object with one contour holding the single point.
    if (aRadius > 0)
        AppendContour().MakeCircle(aPoint.x, aPoint.y, aRadius);
    else
        AppendContour().AppendPointEvenIfSame(OutlinePoint(aPoint));
    }

CBasicMapObject::CBasicMapObject(const MapObject& aOther, RefCountedString aLayer, int aRadius, uint64_t aId):
    TMapObjectWithContours<Contour>(aLayer, aOther.Type(), aOther.Projection(), aId ? aId : aOther.Id(), HalvorineCore::UserData())
    {
    m_featureInfo = aOther.FeatureInfo();
    m_attributes = aOther.StringAttributes();
    // Only a point object with at least one contour becomes a circle. Its centre is the first
    // point of the first contour, or a default OutlinePoint when that contour is empty.
    if (aRadius > 0 && aOther.Type() == MapObjectType::KPoint && aOther.Contours() > 0)
        {
        const ContourView first = aOther.ContourByIndex(0);
        const OutlinePoint centre = first.Points() ? first.Point(0) : OutlinePoint();
        m_type = MapObjectType::KPolygon;
        AppendContour().MakeCircle(centre.x, centre.y, aRadius);
        }
    else
        AppendCopiedContours<Contour>(*this, aOther);
    }

CBasicMapObject::CBasicMapObject(const MapObject& aOther, int aRadius, uint64_t aId):
    CBasicMapObject(aOther, aOther.LayerName(), aRadius, aId)
    {
    }

COnCurveMapObject::COnCurveMapObject(RefCountedString aLayer, MapObjectType aType, std::shared_ptr<HalvorineCore::Projection> aProjection,
                                     uint64_t aId, int64_t aUserData):
    TMapObjectWithContours<OnCurveContour>(aLayer, aType, std::move(aProjection), aId, HalvorineCore::UserData(aUserData))
    {
    }

CBasicArrayMapObject::CBasicArrayMapObject(RefCountedString aLayer, std::shared_ptr<HalvorineCore::Projection> aProjection,
                                           uint64_t aId, int64_t aUserData):
    CBasicMapObject(aLayer, MapObjectType::KArray, std::move(aProjection), aId, aUserData),
    m_bitmap(std::make_unique<HalvorineCore::Bitmap>())
    {
    }

CBasicArrayMapObject::CBasicArrayMapObject(RefCountedString aLayer, std::shared_ptr<HalvorineCore::Projection> aProjection,
                                           uint64_t aId, HalvorineCore::UserData aUserData):
    CBasicArrayMapObject(aLayer, std::move(aProjection), aId, aUserData.Value())
    {
    }

// Defined here, where Bitmap is a complete type, because the unique_ptr needs the full type to
// delete the raster.
CBasicArrayMapObject::~CBasicArrayMapObject() = default;

std::unique_ptr<CBasicArrayMapObject> NewArrayMapObject(RefCountedString aLayer, std::shared_ptr<Projection> aProjection,
                                                        uint64_t aId, UserData aUserData)
    {
    return std::make_unique<CBasicArrayMapObject>(aLayer, std::move(aProjection), aId, aUserData);
    }

} // namespace HalvorineCore
