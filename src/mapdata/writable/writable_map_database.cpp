// The shapes that the writable side of a database makes for its callers, and deletion by a list of
// ids; all of them go through the database's own InsertMapObject and DeleteMapObjectRange.

#include <limits>

#include "geometry/path.h"
#include "geometry/path_operations.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

void MWritableMapDataBase::InsertPointMapObject(const MString& aLayer, const Point& aPoint, const MString& aAttributes,
                                                FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace)
    {
    Outline point;
    point.AppendContour().AppendPoint(OutlinePoint(aPoint));
    InsertMapObject(MapObjectType::KPoint, aLayer, point, aAttributes, aFeatureInfo, aId, aReplace);
    }

void MWritableMapDataBase::InsertEllipseMapObject(const MString& aLayer, const Point2<double>& aCentre, double aRadiusX, double aRadiusY,
                                                  double aRotation, const MString& aAttributes, FeatureInfo aFeatureInfo, uint64_t& aId,
                                                  bool aReplace)
    {
    Outline ellipse;
    ellipse.AppendContour().MakeEllipse(aCentre.x, aCentre.y, aRadiusX, aRadiusY, aRotation);
    InsertMapObject(MapObjectType::KPolygon, aLayer, ellipse, aAttributes, aFeatureInfo, aId, aReplace);
    }

void MWritableMapDataBase::InsertEnvelopeMapObject(const MString& aLayer, const MPath& aPath, int aWidth, const MString& aAttributes,
                                                   FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace, LineCap aCap,
                                                   bool aCloseOpenContours)
    {
    if (aPath.Contours() == 1 && aPath.ContourByIndex(0).Points() == 1)
        {
        const OutlinePoint centre = aPath.ContourByIndex(0).Point(0);
        InsertEllipseMapObject(aLayer, Point2<double>(centre.x, centre.y), aWidth, aWidth, 0, aAttributes, aFeatureInfo, aId, aReplace);
        return;
        }
    const Outline envelope = aPath.Envelope(aWidth, aCap, aCloseOpenContours);
    InsertMapObject(MapObjectType::KPolygon, aLayer, envelope, aAttributes, aFeatureInfo, aId, aReplace);
    }

void MWritableMapDataBase::DeleteMapObjectArray(const uint64_t* aIds, unsigned aCount, uint64_t& aDeletedCount, const MString& aCondition)
    {
    aDeletedCount = 0;
    unsigned i = 0;
    while (i < aCount)
        {
        const uint64_t first = aIds[i];
        uint64_t last = first;
        // A run goes on while each id is the one after the last; the largest id ends it.
        while (++i < aCount && last != std::numeric_limits<uint64_t>::max() && aIds[i] == last + 1)
            last++;
        uint64_t deleted = 0;
        DeleteMapObjectRange(first, last, deleted, aCondition);
        aDeletedCount += deleted;
        }
    }

} // namespace HalvorineCore
