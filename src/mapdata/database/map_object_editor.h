// Drawing and reshaping one line or polygon object of a writable map, point by point.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "core/string.h"
#include "geometry/path.h"
#include "geometry/point.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

class CMapDataBase;
class FrameworkMapDataSet;

/**
The interactive editor of one line or polygon. The object under edit lives in the writable map
itself, in the layer "edit", so that ordinary drawing shows it as it changes; its edges are
stored as great-circle arcs, and the points the user placed (the simple geometry) travel with
it as path XML in the attribute "_simple_geometry", so that it can be selected and edited again.
Every insertion and deletion goes through the data set. Coordinates are map coordinates.

Operations that need an object under edit fail with KErrorNotFound when there is none. A failing operation
leaves the editor's fields as far as it got.
*/
class CMapObjectEditor
    {
    public:
    /** Edits the data set's in-memory map (handle 0). */
    explicit CMapObjectEditor(std::shared_ptr<FrameworkMapDataSet> aDataSet);
    CMapObjectEditor(const CMapObjectEditor&) = delete;
    CMapObjectEditor& operator=(const CMapObjectEditor&) = delete;
    ~CMapObjectEditor();

    /** Chooses the map to edit and leaves any object under edit: KErrorInvalidParameter for an unknown handle, KErrorMapDataReadOnly for a read-only map. */
    void SetWritableMap(uint32_t aHandle);
    /** Starts a line of two points at p, the second current, and puts it into the map at once. */
    void NewLineObject(const Point& aPoint);
    /** Starts a polygon of three points at p, the third current, and puts it into the map at once. */
    void NewPolygonObject(const Point& aPoint);
    void MoveCurrentPoint(const Point& aPoint);
    /** Inserts a copy of the current point after it and makes it current; the map looks the same until the next move. */
    void AddCurrentPoint();
    /** KErrorGeneral when a line would keep fewer than two points or a polygon fewer than three. */
    void DeleteCurrentPoint();
    void DeleteCurrentObject();
    /**
    Takes the line or polygon of the edit layer nearest the centre of the rectangle whose nearest
    point lies in it; KErrorNotFound when there is none. The current point is the nearest of its points, or a
    new one inserted on the nearest edge when none of its points lies in the rectangle.
    */
    void SelectNearestPoint(const Rect& aRect);
    /**
    Moves the object under edit into a real layer (KErrorInvalidParameter for an empty layer or "edit") under the
    caller's id, which comes back in aId; afterwards nothing is under edit. The object leaves the
    edit layer only once it is in its new layer, so a failure loses nothing.
    */
    void InsertCurrentObject(const MString& aLayer, uint64_t& aId, bool aReplace);
    void SetCurrentObjectStringAttribute(const MString& aKey, const MString& aValue);
    void SetCurrentObjectFeatureInfo(FeatureInfo aFeatureInfo);
    /** The spherical area in square metres, unsigned, and the length in metres of the simple geometry. */
    std::pair<double, double> CurrentObjectAreaAndLength() const;
    /** The simple geometry with great-circle edges at most 10 km apart; KErrorNoProjection when the map has no projection. */
    Outline GreatCircleGeometry() const;
    /** The attributes with the simple geometry as path XML in "_simple_geometry". */
    String AttributesWithSimpleGeometry() const;
    /** Puts the object under edit into the map again, with the id it has (a new one for 0). */
    void UpdateCurrentObject();

    uint32_t MapHandle() const { return m_mapHandle; }
    /** 0 when nothing is under edit. */
    uint64_t CurrentObjectId() const { return m_currentObjectId; }
    MapObjectType ObjectType() const { return m_objectType; }
    /** The simple geometry: the points placed. */
    const Outline& SimpleGeometry() const { return m_geometry; }
    const String& Attributes() const { return m_attributes; }
    HalvorineCore::FeatureInfo FeatureInfo() const { return m_featureInfo; }
    uint32_t CurrentContour() const { return m_currentContour; }
    uint32_t CurrentPoint() const { return m_currentPoint; }

    static const String iEditLayer;
    static const String iSimpleGeometryKey;

    private:
    /** KErrorNotFound when nothing is under edit. */
    void RequireCurrentObject() const;
    /** Drops the object under edit from the editor, not from the map. */
    void Reset();
    /** Starts an object of one contour holding p aCount times, the last current, and inserts it. */
    void NewObject(MapObjectType aType, const Point& aPoint, unsigned aCount);
    Contour& CurrentContourRef();

    std::shared_ptr<FrameworkMapDataSet> m_dataSet;
    uint32_t m_mapHandle = 0;
    std::shared_ptr<CMapDataBase> m_dataBase;
    uint64_t m_currentObjectId = 0;
    MapObjectType m_objectType = MapObjectType::KLine;
    Outline m_geometry;
    String m_attributes;
    HalvorineCore::FeatureInfo m_featureInfo;
    uint32_t m_currentContour = 0;
    uint32_t m_currentPoint = 0;
    };

} // namespace HalvorineCore
