// Finding places, post codes and the streets of a place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/string.h"
#include "geometry/path.h"
#include "geometry/point.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_database_array.h"
#include "mapdata/writable/rtree.h"

namespace HalvorineCore {

class AbbreviationDictionary;
class ClipRegion;
class FindStreetsParam;
class MapObject;
class MapObjectFinder;

/** Where a point lies relative to a place. */
class TPlaceContainment
    {
    public:
    /** Metres from the place's centre. */
    double distance = 0;
    /** The distance times the place's weighting factor beyond its threshold, else the distance. */
    double weightedDistance = 0;
    /** Within the inner distance of the place, or inside its outline. */
    bool inSearchBounds = false;
    /** Within the outer distance, or inside the outline. */
    bool inOuterSearchBounds = false;
    bool inOutline = false;
    };

/**
The area in which the streets of a place are sought. Each kind of place has an inner distance,
within which things belong to it, an outer one, within which they are near it, and a threshold
beyond which distances from it count several times over, all by its geocode type: 1000 m and
8000 m for most places, 5000 m and 16000 m for a town, 10000 m and 16000 m for a city or larger,
50 m for a post code (16000 m outer for one given as a point).

A place that is an area takes its outline; a city, town, village or the like given as a point
takes the outline of the "boundary/minor" area of its name around it when the databases, or
failing them the finder, have one. Outlines of more than 512 points are reduced to their concave
hull, so that testing many streets against them stays cheap.
Distances are measured on the ground: map units are scaled by the projection's distortion at the
place. The bounds refer to the place, which must outlive them.
*/
class PlaceBounds
    {
    public:
    /**
    Works out the bounds; with databases or a finder, looks there for the boundary of a city
    given as a point.
    */
    PlaceBounds(const MapObject& aPlace, std::vector<CMapDataBase*>* aDataBases, const MapObjectFinder* aFinder = nullptr);

    const MapObject& Place() const { return *m_place; }
    /** The square of half-side the inner distance round the centre, widened to hold the outline. */
    const Rect& SearchBounds() const { return m_searchBounds; }
    /** The same for the outer distance. */
    const Rect& OuterSearchBounds() const { return m_outerSearchBounds; }
    /** The place's own box, or its outline's. */
    const Rect& Bounds() const { return m_bounds; }
    const Point& Centre() const { return m_centre; }
    double InnerDistance() const { return m_innerDistance; }
    double OuterDistance() const { return m_outerDistance; }
    /** The place's outline; empty unless it has one. */
    const HalvorineCore::Outline& Outline() const { return m_outline; }
    bool HasOutline() const { return m_hasOutline; }

    /** Where the point lies; inside the outline (when aUseOutline allows) counts as within both distances. */
    TPlaceContainment Contains(const Point& aPoint, bool aUseOutline) const;
    /** Whether the rectangle overlaps the bounds. */
    bool Intersects(const Rect& aRect) const { return aRect.Intersects(m_bounds); }
    /** Metres from the centre to the point. */
    double Distance(const Point& aPoint) const;

    private:
    void SetSearchBounds(const Point2<double>& aDistortion);

    const MapObject* m_place;
    Rect m_searchBounds;
    Rect m_outerSearchBounds;
    double m_innerDistance = 0;
    double m_outerDistance = 0;
    Point m_centre;
    Rect m_bounds;
    HalvorineCore::Outline m_outline;
    bool m_hasOutline = false;
    Point2<double> m_metresPerMapUnit { 1, 1 };
    double m_weightingThreshold = 1000000000;
    double m_weightingFactor = 1;
    };

/**
Whether the street belongs to the place: the midpoint of its box lies inside the place's outline
or within the place's inner distance. Streets whose box misses the search bounds are rejected
at once.
*/
bool StreetIsInPlace(const PlaceBounds& aBounds, const MapObject& aStreet);

/**
Hands to the callback, which takes them over and returns false to stop, the named roads (not
motorways or their links) of every database that belong to the place and whose names match the
street text, sought within the place's search bounds and the clip. A match of grade 2 (one
spelling error) counts only with the fuzzy flag of the match method; an empty text matches all.
*/
void FindStreetsNearPlace(std::vector<CMapDataBase*>& aDataBases, const MapObjectCallback& aCallback, const MapObject& aPlace,
                          StringMatchMethod aMethod, const MString& aStreet, const ClipRegion& aClip);

/**
The places (layers "place/...") whose names match the text within the clip, best match first:
those matching whole words or better, or when there are none the four best. Each object's user
data holds its match grade. The text search of each database runs for at most 2 s. KErrorInvalidParameter for an
empty text.
*/
std::vector<std::unique_ptr<MapObject>> FindCities(std::vector<CMapDataBase*>& aDataBases, StringMatchMethod aMethod, const MString& aText,
                                                   const ClipRegion& aClip, const AbbreviationDictionary& aDictionary);

/**
The post-code objects (layers "postcode/...") whose "pco" holds the text exactly, within the clip,
in the order found. The text search of each database runs for at most 2 s. KErrorInvalidParameter for an empty text.
*/
std::vector<std::unique_ptr<MapObject>> FindPostCodes(std::vector<CMapDataBase*>& aDataBases, const MString& aText,
                                                      const ClipRegion& aClip);

/**
The streets of every database that match the address, each database's already joined and
weighed by address relevance (CMapDataBase::FindStreets), in database order.
*/
std::vector<std::unique_ptr<MapObject>> FindStreets(const CMapDataBaseArray& aDataBases, const FindStreetsParam& aParam,
                                                    const AbbreviationDictionary& aDictionary);

/** Place bounds indexed by a rectangle of the caller's choice, typically their outer search bounds. */
using PlaceBoundsTree = CRTree<const PlaceBounds*, int, 2, double, 8, 4>;

/**
A spatial index of objects it owns, for callers that hold their own objects in memory and want
to know which lie in which place. While an object belongs to the finder its user data holds its
centre of gravity: x in the high 32 bits, y in the low 32 bits, rounded.
*/
class MapObjectFinder
    {
    public:
    /** Takes the object over; a point or a straight line along an axis is indexed under a box one unit wider. */
    void AddObject(std::unique_ptr<MapObject> aObject);
    /** Calls the callback for every object whose box overlaps or touches the rectangle, until it returns false. */
    void FindObjects(const Rect& aRect, const std::function<bool(const MapObject*)>& aCallback) const;
    /**
    Calls the callback with each object whose centre lies inside the place's outline or within its
    inner distance, and the place, until it returns false.
    */
    void FindObjectsInPlace(const MapObject& aPlace, const PlaceBounds& aBounds,
                            const std::function<bool(const MapObject*, const MapObject*)>& aCallback) const;
    /** The objects in the order added. */
    const std::vector<std::unique_ptr<MapObject>>& ObjectArray() const { return m_objects; }

    private:
    CRTree<const MapObject*, int, 2, double, 8, 4> m_tree;
    std::vector<std::unique_ptr<MapObject>> m_objects;
    };

/** The centre a MapObjectFinder keeps in an object's user data. */
Point FinderCentre(const MapObject& aObject);

/**
Calls the callback with the object (one held by a MapObjectFinder) and each place that it lies
near: beyond the place's inner distance and within its outer one. At most aMaxPlaces places (all
for a negative number), nearest first by weighted distance; places at equal weighted distances
come in the order of their objects' addresses.
*/
void FindPlacesNearObject(const MapObject& aObject, const PlaceBoundsTree& aPlaces,
                          const std::function<bool(const MapObject*, const MapObject*)>& aCallback, int aMaxPlaces);

} // namespace HalvorineCore
