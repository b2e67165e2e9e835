/*
 * Keeps one line or polygon under edit in a writable map's edit layer and reshapes it point by
 * point. The editor holds the placed points in m_geometry, with m_currentContour and
 * m_currentPoint marking the point being edited. Changes are pushed into the map through
 * UpdateCurrentObject, which stores a great-circle version of the geometry and carries the placed
 * points as XML in an attribute. SelectNearestPoint reads that attribute back to resume editing.
 * InsertCurrentObject moves the finished object into a real layer.
 */
#include "mapdata/database/map_object_editor.h"

#include <cfloat>
#include <cmath>
#include <optional>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/clip_region.h"
#include "geometry/geometry.h"
#include "geometry/projection.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_data_set.h"

namespace HalvorineCore {

const String CMapObjectEditor::iEditLayer("edit");
const String CMapObjectEditor::iSimpleGeometryKey("_simple_geometry");

namespace {

/** The greatest distance in metres between the points of a great-circle edge. */
constexpr double KGreatCircleSpacing = 10000;

/** Where a path comes nearest a point: the contour, the fractional point position along it and the point itself. */
class TNearestPoint
    {
    public:
    // Fills the nearest point, its contour and its fractional position: a position of 2.3 lies
    // three tenths of the way from point 2 to point 3 of that contour.
    TNearestPoint(const MPath& aPath, const Point2<double>& aCentre)
        {
        distance = aPath.DistanceFromPoint(aCentre, &point, &contour, nullptr, &position, true);
        }

    /** The point index the position rounds to; a position on a closed contour's last edge may round to its first point. */
    uint32_t PointIndex(const MPath& aPath) const
        {
        const unsigned points = aPath.ContourByIndex(contour).Points();
        const uint32_t index = uint32_t(Round(position));
        // Example: on a closed contour of 4 points, position 3.7 rounds to 4, which wraps to 0,
        // the point that closes the last edge. The zero test keeps an empty contour from a modulo
        // by zero.
        return points && index >= points ? index % points : index;
        }

    double distance = DBL_MAX;
    Point2<double> point;
    unsigned contour = 0;
    double position = 0;
    };

// Rounds both coordinates with SaturatedRound so the result can be tested against the integer
// rectangle.
Point SaturatedRounded(const Point2<double>& aPoint)
    {
    return Point(SaturatedRound(aPoint.x), SaturatedRound(aPoint.y));
    }

// Grows the contour by one and shifts points up from the end backwards, so none is overwritten
// before it is copied. Example: A B C with X inserted at 1 becomes A X B C, and an index equal to
// Points() appends.
void InsertPoint(Contour& aContour, unsigned aIndex, const OutlinePoint& aPoint)
    {
    const unsigned points = aContour.Points();
    aContour.SetSize(points + 1);
    for (unsigned i = points; i > aIndex; i--)
        aContour.SetPoint(i, aContour.Point(i - 1));
    aContour.SetPoint(aIndex, aPoint);
    }

// Precondition: aIndex < Points(). The callers check this before calling.
void RemovePoint(Contour& aContour, unsigned aIndex)
    {
    const unsigned points = aContour.Points();
    for (unsigned i = aIndex; i + 1 < points; i++)
        aContour.SetPoint(i, aContour.Point(i + 1));
    aContour.SetSize(points - 1);
    }

/** The path XML of a simple geometry stored in an attribute; nullopt when it cannot be read or holds no point. */
std::optional<Outline> ReadSimpleGeometry(const MString& aXml)
    {
    const std::string text = aXml.CreateUtf8String();
    MemoryInputStream stream(reinterpret_cast<const uint8_t*>(text.data()), int64_t(text.size()));
    try
        {
        // Any Result thrown while parsing gives nullopt, so a damaged attribute makes the caller
        // keep the geometry stored in the map.
        Outline outline = Outline::ReadFromXml(stream);
        // Our own XML leaves empty contours out; one that holds nothing else has no point to edit.
        if (outline.PointCount())
            return outline;
        }
    catch (const Result&)
        {
        }
    return std::nullopt;
    }

} // namespace

CMapObjectEditor::CMapObjectEditor(std::shared_ptr<FrameworkMapDataSet> aDataSet):
    m_dataSet(std::move(aDataSet))
    {
    if (!m_dataSet)
        throw Result(KErrorInvalidParameter);
    // Failure here makes the constructor throw, so an editor never exists without a writable map.
    SetWritableMap(0);
    }

CMapObjectEditor::~CMapObjectEditor() = default;

void CMapObjectEditor::RequireCurrentObject() const
    {
    if (!m_currentObjectId)
        throw Result(KErrorNotFound);
    }

void CMapObjectEditor::Reset()
    {
    m_geometry.Clear();
    m_currentObjectId = 0;
    m_objectType = MapObjectType::KLine;
    }

Contour& CMapObjectEditor::CurrentContourRef()
    {
    // A selected object's geometry may come without contours from a damaged map.
    if (m_currentContour >= m_geometry.Contours())
        throw Result(KErrorNotFound);
    return m_geometry.ContourAt(m_currentContour);
    }

void CMapObjectEditor::SetWritableMap(uint32_t aHandle)
    {
    std::shared_ptr<CMapDataBase> dataBase = m_dataSet->MapDb(aHandle, false);
    if (!dataBase->GetWritableDataBaseInterface())
        throw Result(KErrorMapDataReadOnly);
    // Fields change only after the checks above, so a refused handle leaves the editor on its
    // previous map and object.
    m_mapHandle = aHandle;
    m_dataBase = std::move(dataBase);
    Reset();
    }

void CMapObjectEditor::NewObject(MapObjectType aType, const Point& aPoint, unsigned aCount)
    {
    Reset();
    m_objectType = aType;
    Contour& contour = m_geometry.AppendContour();
    contour.SetClosed(aType == MapObjectType::KPolygon);
    // All the points coincide at aPoint; the -EvenIfSame append is used so that each of the aCount
    // points is kept.
    for (unsigned i = 0; i < aCount; i++)
        contour.AppendPointEvenIfSame(OutlinePoint(aPoint));
    m_currentContour = 0;
    // The callers pass 2 or 3, so this never underflows; the last point is the one the user moves
    // next.
    m_currentPoint = aCount - 1;
    uint64_t id = 0;
    // The plain geometry goes in with empty attributes and default feature info; InsertMapObject
    // writes the new id back into id.
    m_dataSet->InsertMapObject(m_mapHandle, aType, iEditLayer, m_geometry, String(), HalvorineCore::FeatureInfo(), id, true);
    m_currentObjectId = id;
    }

void CMapObjectEditor::NewLineObject(const Point& aPoint)
    {
    NewObject(MapObjectType::KLine, aPoint, 2);
    }

void CMapObjectEditor::NewPolygonObject(const Point& aPoint)
    {
    NewObject(MapObjectType::KPolygon, aPoint, 3);
    }

void CMapObjectEditor::UpdateCurrentObject()
    {
    // Converted before the insert, so a projection or conversion failure leaves the map's copy as
    // it was.
    const Outline geometry = GreatCircleGeometry();
    m_dataSet->InsertMapObject(m_mapHandle, m_objectType, iEditLayer, geometry, AttributesWithSimpleGeometry(), m_featureInfo,
                               m_currentObjectId, true);
    }

void CMapObjectEditor::MoveCurrentPoint(const Point& aPoint)
    {
    RequireCurrentObject();
    Contour& contour = CurrentContourRef();
    if (m_currentPoint >= contour.Points())
        throw Result(KErrorNotFound);
    contour.SetPoint(m_currentPoint, OutlinePoint(aPoint));
    UpdateCurrentObject();
    }

void CMapObjectEditor::AddCurrentPoint()
    {
    RequireCurrentObject();
    Contour& contour = CurrentContourRef();
    if (m_currentPoint >= contour.Points())
        throw Result(KErrorNotFound);
    // The copy sits at the same place, so the map is not updated here; the next MoveCurrentPoint
    // writes both points.
    InsertPoint(contour, m_currentPoint + 1, contour.Point(m_currentPoint));
    m_currentPoint++;
    }

void CMapObjectEditor::DeleteCurrentPoint()
    {
    RequireCurrentObject();
    Contour& contour = CurrentContourRef();
    const unsigned least = m_objectType == MapObjectType::KPolygon ? 3 : 2;
    if (contour.Points() <= least || m_currentPoint >= contour.Points())
        throw Result(KErrorGeneral);
    RemovePoint(contour, m_currentPoint);
    // The first point has none before it: the one that took its place becomes current.
    if (m_currentPoint)
        m_currentPoint--;
    UpdateCurrentObject();
    }

void CMapObjectEditor::DeleteCurrentObject()
    {
    RequireCurrentObject();
    uint64_t count = 0;
    m_dataSet->DeleteMapObjectRange(m_mapHandle, m_currentObjectId, m_currentObjectId, count, String());
    Reset();
    }

void CMapObjectEditor::SelectNearestPoint(const Rect& aRect)
    {
    std::vector<std::unique_ptr<MapObject>> objects;
    m_dataBase->FindInLayer(iEditLayer, ClipRegion(aRect), objects, nullptr);
    // The sum is taken in 64 bits because two int32 coordinates near 2e9 would overflow when
    // added.
    const Point2<double> centre(double((int64_t(aRect.min.x) + aRect.max.x) / 2), double((int64_t(aRect.min.y) + aRect.max.y) / 2));

    const MapObject* best = nullptr;
    std::optional<TNearestPoint> nearest;
    for (const std::unique_ptr<MapObject>& object: objects)
        {
        if (object->Type() != MapObjectType::KLine && object->Type() != MapObjectType::KPolygon)
            continue;
        const TNearestPoint candidate(*object, centre);
        // A strict less-than keeps the earlier object on ties, and a candidate counts only if its
        // nearest point rounds into the rectangle.
        if (candidate.distance < (nearest ? nearest->distance : DBL_MAX) && aRect.Contains(SaturatedRounded(candidate.point)))
            {
            best = object.get();
            nearest = candidate;
            }
        }
    if (!best)
        throw Result(KErrorNotFound);

    m_currentObjectId = best->Id();
    m_geometry = *best;
    m_attributes = best->StringAttributes();
    m_featureInfo = best->FeatureInfo();
    m_objectType = best->Type();
    const Text simpleGeometry = m_attributes.Attribute(iSimpleGeometryKey);
    if (simpleGeometry.Length())
        {
        // When the placed points can be read, they replace the densified great-circle geometry.
        // The nearest point is recomputed against them, because the earlier contour and position
        // referred to the densified points.
        if (std::optional<Outline> outline = ReadSimpleGeometry(simpleGeometry))
            {
            m_geometry = std::move(*outline);
            nearest = TNearestPoint(m_geometry, centre);
            }
        }
    // The next update writes it afresh.
    m_attributes.SetAttribute(iSimpleGeometryKey, String());
    m_currentContour = nearest->contour;
    // Example: position 1.4 rounds to point 1.
    m_currentPoint = nearest->PointIndex(m_geometry);

    Contour& contour = m_geometry.ContourAt(m_currentContour);
    // Example: position 1.4 rounds to point 1, and if point 1 lies outside the rectangle a new
    // point goes in at floor(1.4) + 1 = 2, on the edge from point 1 to point 2. The min keeps the
    // index no larger than Points(). The new point reaches the map only at the next update.
    if (m_currentPoint >= contour.Points() || !aRect.Contains(contour.Point(m_currentPoint).ToPoint()))
        {
        // No point of the object lies in the rectangle: one is made where its edge passes nearest.
        const unsigned index = std::min(unsigned(std::floor(nearest->position)) + 1, contour.Points());
        InsertPoint(contour, index, OutlinePoint(SaturatedRounded(nearest->point)));
        m_currentPoint = index;
        }
    }

void CMapObjectEditor::InsertCurrentObject(const MString& aLayer, uint64_t& aId, bool aReplace)
    {
    if (aLayer.Length() == 0 || aLayer == iEditLayer)
        throw Result(KErrorInvalidParameter);
    RequireCurrentObject();
    // Everything that can fail is done before the object leaves the edit layer.
    const Outline geometry = GreatCircleGeometry();
    const String attributes = AttributesWithSimpleGeometry();
    // The object is replaced where it stands and aReplace is forced on; deleting the edit id
    // afterwards would remove the object just placed.
    if (aId == m_currentObjectId)
        {
        // The caller names the object under edit itself: it is replaced where it stands.
        m_dataSet->InsertMapObject(m_mapHandle, m_objectType, aLayer, geometry, attributes, m_featureInfo, aId, true);
        m_currentObjectId = 0;
        return;
        }
    m_dataSet->InsertMapObject(m_mapHandle, m_objectType, aLayer, geometry, attributes, m_featureInfo, aId, aReplace);
    uint64_t count = 0;
    const uint64_t editId = m_currentObjectId;
    // The object already sits in its new layer, so editing ends before the edit copy is deleted.
    m_currentObjectId = 0;
    m_dataSet->DeleteMapObjectRange(m_mapHandle, editId, editId, count, String());
    }

void CMapObjectEditor::SetCurrentObjectStringAttribute(const MString& aKey, const MString& aValue)
    {
    RequireCurrentObject();
    m_attributes.SetAttribute(aKey, aValue);
    UpdateCurrentObject();
    }

void CMapObjectEditor::SetCurrentObjectFeatureInfo(HalvorineCore::FeatureInfo aFeatureInfo)
    {
    RequireCurrentObject();
    m_featureInfo = aFeatureInfo;
    UpdateCurrentObject();
    }

std::pair<double, double> CMapObjectEditor::CurrentObjectAreaAndLength() const
    {
    RequireCurrentObject();
    const std::shared_ptr<Projection> projection = m_dataBase->Projection();
    if (!projection)
        throw Result(KErrorNoProjection);
    double area = 0;
    double length = 0;
    // Measured on the placed points, not on the great-circle version; the absolute area is
    // returned so the sign the area comes back with does not matter.
    m_geometry.GetSphericalAreaAndLength(*projection, &area, &length);
    return { std::fabs(area), length };
    }

Outline CMapObjectEditor::GreatCircleGeometry() const
    {
    const std::shared_ptr<Projection> projection = m_dataBase->Projection();
    if (!projection)
        throw Result(KErrorNoProjection);
    HalvorineCore::Geometry geometry = HalvorineCore::Geometry::FromMapUnits(m_geometry, m_objectType == MapObjectType::KPolygon,
                                                                             projection.get());
    // A non-zero Result from the densifying step is thrown as it stands, before the conversion
    // back to map units.
    if (const Result result = geometry.ConvertLinesToGreatCircles(KGreatCircleSpacing))
        throw result;
    Result error = KErrorNone;
    Outline outline = geometry.ConvertToMapUnits(error, projection.get());
    if (error)
        throw error;
    return outline;
    }

String CMapObjectEditor::AttributesWithSimpleGeometry() const
    {
    MemoryOutputStream xml;
    // The placed points, not the great-circle version, are written, so SelectNearestPoint gets
    // back exactly what the user placed; a copy of m_attributes is changed, leaving the member as
    // it was.
    m_geometry.WriteAsXml(xml);
    const std::vector<uint8_t>& bytes = xml.Data();
    String attributes(m_attributes);
    attributes.SetAttribute(iSimpleGeometryKey, String(reinterpret_cast<const char*>(bytes.data()), unsigned(bytes.size())));
    return attributes;
    }

} // namespace HalvorineCore
