/*
 * Finds places, post codes and streets, and relates objects held in memory to the places around
 * them. PlaceBounds turns a place into a centre, a metres-per-map-unit scale taken from the
 * projection's distortion, square inner and outer search boxes sized by the place's geocode type,
 * and, for a polygon or a city point with a matching boundary area, an outline whose box is added
 * to both search boxes. StreetIsInPlace, FindStreetsNearPlace and
 * MapObjectFinder::FindObjectsInPlace test a centre against that outline or the inner distance.
 * MapObjectFinder indexes the objects it owns in a tree and packs each one's rounded centre of
 * gravity into its user data, which FinderCentre reads back. Objects must therefore go through
 * AddObject before FindObjectsInPlace or FindPlacesNearObject look at them.
 */
#include "search/place_search.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

#include "core/result.h"
#include "geometry/clip_region.h"
#include "geometry/contour_queries.h"
#include "geometry/projection.h"
#include "mapdata/map_object.h"
#include "search/find.h"

namespace HalvorineCore {

namespace {

// The text searches for places and post codes each get this long.
constexpr std::chrono::seconds KPlaceSearchTime(2);
// Outlines with more points than this are reduced to their concave hull before streets are tested.
constexpr unsigned KMaxOutlinePoints = 512;
// Boundary areas of these sub-types (admin levels) may give a city its outline.
constexpr unsigned KFirstBoundarySubType = 6;
// The starting value of the best sub-type so far in both CityBoundary functions; each lower
// sub-type found replaces it.
constexpr unsigned KBoundarySubTypeLimit = 100;
// Weighting starts so far away that it never applies.
constexpr double KNoWeighting = 1000000000;
// FindCities keeps matches of this grade or better, or failing any, this many of the best.
constexpr int64_t KWholeWordMatch = 3;
constexpr size_t KFallbackCities = 4;

/** The distances of a kind of place, in metres, and the weighting of distances beyond the threshold. */
struct TSearchDistances
    {
    // Within this distance of the centre a point counts as in the place when the outline does not
    // already hold it.
    double inner;
    // The farthest a point can be and still have FindPlacesNearObject report the place.
    double outer;
    // Beyond this distance the whole distance, not just the excess, is multiplied by factor to
    // give the weighted distance.
    double threshold;
    double factor;
    };

// Chosen by geocode type. A town (36) has threshold 5000 and factor 2, so a point 6000 m from its
// centre gets a weighted distance of 12000. A post code point reaches out to 16000 m, while a post
// code area reaches only 50 m.
TSearchDistances SearchDistances(const MapObject& aPlace)
    {
    switch (aPlace.GeoCodeType())
        {
        case 25: // post code
            return { 50, aPlace.Type() == MapObjectType::KPoint ? 16000.0 : 50.0, KNoWeighting, 1 };
        case 26: case 27: case 31: case 32: // admin areas 10 and 9, hamlet, neighbourhood
            return { 1000, 8000, 1000, 20 };
        case 28: case 33: case 34: // admin area 8 and municipality, village, suburb
            return { 1000, 8000, 2000, 10 };
        case 29: // admin area 7, borough, district
            return { 1000, 8000, 5000, 2 };
        case 30: // locality, railway halt
            return { 1000, 8000, 500, 50 };
        case 36: // town
            return { 5000, 16000, 5000, 2 };
        default:
            // Types from 37 up get 10 km inner distances; every other unlisted type, those below
            // 25 among them, gets 1000 and 8000 with no weighting.
            if (aPlace.GeoCodeType() >= 37) // city and larger
                return { 10000, 16000, KNoWeighting, 1 };
            return { 1000, 8000, KNoWeighting, 1 };
        }
    }

Point Middle(const Rect& aRect)
    {
    // The sum is taken in 64 bits so that coordinates near the int32 limits cannot overflow:
    // 2000000000 + 2000000000 fits, and halving it gives 2000000000 again.
    return Point(int32_t((int64_t(aRect.min.x) + aRect.max.x) / 2), int32_t((int64_t(aRect.min.y) + aRect.max.y) / 2));
    }

Rect Around(const Point& aCentre, const Point& aHalfSize)
    {
    // The box edges are computed in 64 bits and saturated, so a box near the edge of the
    // coordinate range is clamped to it rather than wrapping round.
    return Rect(SaturatedInt32(int64_t(aCentre.x) - aHalfSize.x), SaturatedInt32(int64_t(aCentre.y) - aHalfSize.y),
                SaturatedInt32(int64_t(aCentre.x) + aHalfSize.x), SaturatedInt32(int64_t(aCentre.y) + aHalfSize.y));
    }

Point HalfSize(double aDistance, const Point2<double>& aDistortion)
    {
    // A metre is 32 map units scaled by the distortion, so 1000 m at a distortion of 1 gives a
    // half-size of 32000 units.
    return Point(SaturatedRound(aDistance * 32 * aDistortion.x), SaturatedRound(aDistance * 32 * aDistortion.y));
    }

/**
The "boundary/minor" area named as the city, around its point, of the lowest admin level from 6
on; null when there is none. The areas found are kept in aFound.
*/
const MapObject* CityBoundary(const MapObject& aCity, std::vector<CMapDataBase*>& aDataBases,
                              std::vector<std::unique_ptr<MapObject>>& aFound)
    {
    FindParam param;
    param.layers = String("boundary/minor");
    param.attributes = String("$,name:*,int_name,alt_name");
    param.condition = String("@=2 and @sub_type>=6");
    param.text = aCity.Label();
    // Growing the max corner by one unit gives a point city's zero-size box a width and height of
    // one.
    Rect box = aCity.CBox();
    box.max.x = SaturatedInt32(int64_t(box.max.x) + 1);
    box.max.y = SaturatedInt32(int64_t(box.max.y) + 1);
    // aFound owns the areas, so the returned pointer is good only while aFound is left unchanged.
    aFound = Find(aDataBases, param, ClipRegion(box), ClipRegion(Rect()));
    const MapObject* chosen = nullptr;
    unsigned best = KBoundarySubTypeLimit;
    for (const std::unique_ptr<MapObject>& area: aFound)
        {
        const unsigned subType = area->FeatureInfo().SubType();
        // The strict comparison keeps the first of several equal sub-types in the order Find
        // returns them.
        if (subType >= KFirstBoundarySubType && subType < best)
            {
            chosen = area.get();
            best = subType;
            }
        }
    return chosen;
    }

/**
The area among the finder's objects around the city, named as it is, of the lowest admin level from
6 on (the last of equal ones); null when there is none. Only an area can give an outline: a point
or line of the same name (the city's own point among them) would hide the boundary; and a region
or country of the city's name is no outline of the city.
*/
const MapObject* CityBoundary(const MapObject& aCity, const MapObjectFinder& aFinder)
    {
    const Text name = aCity.Label();
    Rect box = aCity.CBox();
    box.max.x = SaturatedInt32(int64_t(box.max.x) + 1);
    box.max.y = SaturatedInt32(int64_t(box.max.y) + 1);
    const MapObject* chosen = nullptr;
    unsigned best = KBoundarySubTypeLimit;
    // The callback always returns true, so every object in the box is examined.
    aFinder.FindObjects(box, [&](const MapObject* aObject)
        {
        const unsigned subType = aObject->FeatureInfo().SubType();
        // Equal sub-types are not rejected here, so a later area of the same level replaces an
        // earlier one.
        if (aObject->Type() != MapObjectType::KPolygon || subType < KFirstBoundarySubType || subType > best)
            return true;
        unsigned position = 0;
        Text key, value;
        // An empty key is the label; the accepted keys match the attribute list that the database
        // form of CityBoundary searches.
        while (aObject->NextStringAttribute(position, key, value))
            if (value == name && (key.Length() == 0 || key.First(5) == "name:" || key == "int_name" || key == "alt_name"))
                {
                chosen = aObject;
                best = subType;
                break;
                }
        return true;
        });
    return chosen;
    }

bool CentreInPlace(const PlaceBounds& aBounds, const Point& aCentre)
    {
    // The cheap box test comes before the outline test. A centre outside the outline still counts
    // when it lies within the inner distance.
    if (aBounds.HasOutline() && aBounds.Bounds().Contains(aCentre) && aBounds.Outline().Contains(aCentre.x, aCentre.y))
        return true;
    return aBounds.Distance(aCentre) <= aBounds.InnerDistance();
    }

} // namespace

// Place bounds.

PlaceBounds::PlaceBounds(const MapObject& aPlace, std::vector<CMapDataBase*>* aDataBases, const MapObjectFinder* aFinder):
    m_place(&aPlace)
    {
    const TSearchDistances distances = SearchDistances(aPlace);
    m_innerDistance = distances.inner;
    m_outerDistance = distances.outer;
    m_weightingThreshold = distances.threshold;
    m_weightingFactor = distances.factor;
    // At first the place's own box and its middle are used; for a point this box has zero size.
    m_bounds = aPlace.CBox();
    m_centre = Middle(m_bounds);

    // Projected metres per metre on the ground, at the place.
    Point2<double> distortion(1, 1);
    // A distortion that is not positive on both axes is ignored, and the scale of 1 is kept.
    if (const std::shared_ptr<Projection> projection = aPlace.Projection())
        {
        const Point2<double> k = projection->DistortionAtPoint(projection->Inverse(Point2<double>(m_centre.x, m_centre.y)));
        if (k.x > 0 && k.y > 0)
            distortion = k;
        }
    // At a distortion of 1, one map unit is 1/32 of a metre.
    m_metresPerMapUnit = Point2<double>(1 / (32 * distortion.x), 1 / (32 * distortion.y));
    SetSearchBounds(distortion);

    // area may point into boundaries, so boundaries must outlive every use of area below.
    std::vector<std::unique_ptr<MapObject>> boundaries;
    const MapObject* area = &aPlace;
    // Only city points look for a boundary. A database list is preferred to a finder, and with
    // neither only a polygon place gets an outline.
    if (aPlace.Type() == MapObjectType::KPoint && FeatureTypeIsCity(aPlace.FeatureInfo().Type()))
        {
        const MapObject* boundary = aDataBases ? CityBoundary(aPlace, *aDataBases, boundaries)
                                              : aFinder ? CityBoundary(aPlace, *aFinder) : nullptr;
        if (boundary)
            area = boundary;
        }
    // A place with no polygon keeps m_hasOutline false, its own box and the search boxes set
    // above.
    if (area->Type() != MapObjectType::KPolygon)
        return;

    m_outline = HalvorineCore::Outline(*area);
    m_hasOutline = true;
    // m_bounds here is still the place's own box. A box of 64000 by 32000 units gives a hull size
    // of 2000, and a zero-size box gives no hull at all.
    const double hullSize = double(std::max(m_bounds.Width(), m_bounds.Height())) / 32;
    if (area->PointCount() > KMaxOutlinePoints && hullSize > 0)
        m_outline = m_outline.ConcaveHull(hullSize, PolygonOrientation::KUnoriented);
    // The centre moves to the middle of the outline's box, so the distance boxes are rebuilt
    // around it and then widened to cover the whole outline.
    m_bounds = m_outline.CBox();
    m_centre = Middle(m_bounds);
    SetSearchBounds(distortion);
    m_searchBounds.Combine(m_bounds);
    m_outerSearchBounds.Combine(m_bounds);
    }

void PlaceBounds::SetSearchBounds(const Point2<double>& aDistortion)
    {
    // Reads m_centre, so it must run after every change of the centre.
    m_searchBounds = Around(m_centre, HalfSize(m_innerDistance, aDistortion));
    m_outerSearchBounds = Around(m_centre, HalfSize(m_outerDistance, aDistortion));
    }

double PlaceBounds::Distance(const Point& aPoint) const
    {
    // Each axis is scaled on its own: 32000 units east at a distortion of 1 is 1000 m.
    const double dx = (double(aPoint.x) - m_centre.x) * m_metresPerMapUnit.x;
    const double dy = (double(aPoint.y) - m_centre.y) * m_metresPerMapUnit.y;
    return std::sqrt(dx * dx + dy * dy);
    }

TPlaceContainment PlaceBounds::Contains(const Point& aPoint, bool aUseOutline) const
    {
    TPlaceContainment containment;
    containment.distance = Distance(aPoint);
    // A village (33) at 3000 m is beyond its threshold of 2000, so with factor 10 it weighs 30000.
    containment.weightedDistance = containment.distance > m_weightingThreshold ? containment.distance * m_weightingFactor
                                                                                : containment.distance;
    // Inside the outline every flag is set whatever the distance, although both distances still
    // come from the centre.
    if (aUseOutline && m_hasOutline && m_bounds.Contains(aPoint) && m_outline.Contains(aPoint.x, aPoint.y))
        {
        containment.inSearchBounds = containment.inOuterSearchBounds = containment.inOutline = true;
        return containment;
        }
    // Without the outline, both flags depend only on the distance from the centre, not on the
    // boxes.
    containment.inSearchBounds = containment.distance <= m_innerDistance;
    containment.inOuterSearchBounds = containment.distance <= m_outerDistance;
    return containment;
    }

bool StreetIsInPlace(const PlaceBounds& aBounds, const MapObject& aStreet)
    {
    // The place's own box would do for a quick rejection only when it has an outline: without one
    // it is the box of a point, which a straight street along an axis could never overlap.
    const Rect box = aStreet.CBox();
    if (!box.Intersects(aBounds.HasOutline() ? aBounds.Bounds() : aBounds.SearchBounds()))
        return false;
    // Only the middle of the street's box is tested, not the street's own points.
    return CentreInPlace(aBounds, Middle(box));
    }

// Searches.

void FindStreetsNearPlace(std::vector<CMapDataBase*>& aDataBases, const MapObjectCallback& aCallback, const MapObject& aPlace,
                          StringMatchMethod aMethod, const MString& aStreet, const ClipRegion& aClip)
    {
    // Passing the databases lets a city point find its boundary area and use it as an outline.
    const PlaceBounds bounds(aPlace, &aDataBases);
    Rect area = bounds.SearchBounds();
    // An empty clip leaves the area unrestricted; when the clip does not overlap the area at all,
    // nothing is searched.
    if (!aClip.Bounds().IsEmpty())
        area.Intersection(aClip.Bounds());
    if (area.IsEmpty())
        return;
    LayerDataParam param;
    param.clip = ClipRegion(area);
    param.purpose = KSearchPurpose;
    const bool fuzzy = aMethod.AnyAreSet(StringMatchMethod::Flag::FuzzyFlag);
    auto offered = [&](const MapObject& aObject)
        {
        const FeatureType type = aObject.FeatureInfo().Type();
        // Motorways (0) and their links (1) have no addresses.
        if (type < 2 || !FeatureTypeIsRoad(type) || aObject.Label().Length() == 0 || !StreetIsInPlace(bounds, aObject))
            return false;
        if (aStreet.Length() == 0)
            return true;
        // A match type of 0 is never offered, and one of 2 only under a fuzzy method.
        const int match = aObject.MatchType(aStreet, nullptr);
        return match != 0 && (match != 2 || fuzzy);
        };
    for (CMapDataBase* dataBase: aDataBases)
        {
        // Only layers that may hold routable objects are searched, each through a new context.
        const unsigned layers = dataBase->Layers();
        for (unsigned i = 0; i < layers; i++)
            {
            if (!dataBase->LayerMayContainRoutableObjects(i))
                continue;
            param.layer = *dataBase->Layer(i);
            const std::unique_ptr<CMapDataContext> context = dataBase->NewContext();
            if (!context->Search(param))
                continue;
            // A false answer from the callback ends the whole search, across all databases.
            while (std::unique_ptr<MapObject> object = context->Next())
                if (offered(*object) && !aCallback(std::move(object)))
                    return;
            }
        }
    }

std::vector<std::unique_ptr<MapObject>> FindCities(std::vector<CMapDataBase*>& aDataBases, StringMatchMethod aMethod, const MString& aText,
                                                   const ClipRegion& aClip, const AbbreviationDictionary& aDictionary)
    {
    // An empty text is rejected before any database is asked.
    if (aText.Length() == 0)
        throw Result(KErrorInvalidParameter);
    FindTextParam param;
    param.text = aText;
    param.layers = { String("place/") };
    param.clip = aClip;
    param.matchMethod = aMethod;
    std::vector<std::unique_ptr<MapObject>> cities;
    const MapObjectCallback collect = [&cities, &aText, &aDictionary](std::unique_ptr<MapObject> aCity)
        {
        // The user data holds the match grade that the sort and the cut below read.
        aCity->SetUserData(UserData(aCity->MatchType(aText, &aDictionary)));
        cities.push_back(std::move(aCity));
        return true;
        };
    // One deadline is shared by all databases, so the whole search gets two seconds rather than
    // each database.
    const SearchDeadline deadline = std::chrono::steady_clock::now() + KPlaceSearchTime;
    for (CMapDataBase* dataBase: aDataBases)
        dataBase->FindText(collect, param, deadline);

    // The sort puts the highest grades first; cities of equal grade keep the order the databases
    // gave them.
    std::stable_sort(cities.begin(), cities.end(), [](const std::unique_ptr<MapObject>& a, const std::unique_ptr<MapObject>& b)
        {
        return a->UserData().Value() > b->UserData().Value();
        });
    size_t kept = 0;
    // Grades 5, 3, 2, 1 keep the first two cities. Grades 2, 2, 1, 1, 1 keep none in this loop, so
    // the fallback keeps four. An empty list stays empty.
    while (kept < cities.size() && cities[kept]->UserData().Value() >= KWholeWordMatch)
        kept++;
    if (kept == 0)
        kept = std::min(cities.size(), KFallbackCities);
    cities.resize(kept);
    return cities;
    }

// Looks for an exact match in the pco attribute of the postcode/ layers, under a two-second
// deadline, and returns the results unsorted in database order.
std::vector<std::unique_ptr<MapObject>> FindPostCodes(std::vector<CMapDataBase*>& aDataBases, const MString& aText,
                                                      const ClipRegion& aClip)
    {
    if (aText.Length() == 0)
        throw Result(KErrorInvalidParameter);
    FindTextParam param;
    param.text = aText;
    param.layers = { String("postcode/") };
    param.attributes = { String("pco") };
    param.clip = aClip;
    param.matchMethod = StringMatchMethod::Exact;
    std::vector<std::unique_ptr<MapObject>> postcodes;
    const MapObjectCallback collect = [&postcodes](std::unique_ptr<MapObject> aPostcode)
        {
        postcodes.push_back(std::move(aPostcode));
        return true;
        };
    const SearchDeadline deadline = std::chrono::steady_clock::now() + KPlaceSearchTime;
    for (CMapDataBase* dataBase: aDataBases)
        dataBase->FindText(collect, param, deadline);
    return postcodes;
    }

// Collects everything each database's own street search offers, in database order.
std::vector<std::unique_ptr<MapObject>> FindStreets(const CMapDataBaseArray& aDataBases, const FindStreetsParam& aParam,
                                                    const AbbreviationDictionary& aDictionary)
    {
    std::vector<std::unique_ptr<MapObject>> streets;
    for (const std::shared_ptr<CMapDataBase>& dataBase: aDataBases)
        dataBase->FindStreets([&streets](std::unique_ptr<MapObject> aStreet)
            {
            streets.push_back(std::move(aStreet));
            return true;
            }, aParam, aDictionary);
    return streets;
    }

// Objects held in memory.

Point FinderCentre(const MapObject& aObject)
    {
    // Valid only for objects added through AddObject, which stores x in the high 32 bits and y in
    // the low 32. The casts bring back the sign, so a stored 0xFFFFFFFF reads as -1.
    const uint64_t data = uint64_t(aObject.UserData().Value());
    return Point(int32_t(uint32_t(data >> 32)), int32_t(uint32_t(data)));
    }

void MapObjectFinder::AddObject(std::unique_ptr<MapObject> aObject)
    {
    Rect box = aObject->CBox();
    // A zero width or height widens both sides by one unit, so the tree never gets a degenerate
    // box.
    if (box.Width() == 0 || box.Height() == 0)
        {
        box.max.x = SaturatedInt32(int64_t(box.max.x) + 1);
        box.max.y = SaturatedInt32(int64_t(box.max.y) + 1);
        }
    const Point2<double> centre = aObject->CenterOfGravity();
    const uint64_t x = uint32_t(SaturatedRound(centre.x));
    const uint64_t y = uint32_t(SaturatedRound(centre.y));
    // This overwrites any user data the object carried before.
    aObject->SetUserData(UserData(int64_t((x << 32) | y)));
    const int min[2] = { box.min.x, box.min.y };
    const int max[2] = { box.max.x, box.max.y };
    // The tree holds only a raw pointer; m_objects owns the object, so it lives as long as the
    // finder.
    m_tree.Insert(min, max, aObject.get());
    m_objects.push_back(std::move(aObject));
    }

void MapObjectFinder::FindObjects(const Rect& aRect, const std::function<bool(const MapObject*)>& aCallback) const
    {
    const int min[2] = { aRect.min.x, aRect.min.y };
    const int max[2] = { aRect.max.x, aRect.max.y };
    m_tree.Search(min, max, aCallback);
    }

void MapObjectFinder::FindObjectsInPlace(const MapObject& aPlace, const PlaceBounds& aBounds,
                                         const std::function<bool(const MapObject*, const MapObject*)>& aCallback) const
    {
    // Objects whose centre of gravity lies outside the place are passed over and the search goes
    // on; for the rest, the callback's answer is returned to the tree search.
    FindObjects(aBounds.SearchBounds(), [&](const MapObject* aObject)
        {
        return !CentreInPlace(aBounds, FinderCentre(*aObject)) || aCallback(aObject, &aPlace);
        });
    }

void FindPlacesNearObject(const MapObject& aObject, const PlaceBoundsTree& aPlaces,
                          const std::function<bool(const MapObject*, const MapObject*)>& aCallback, int aMaxPlaces)
    {
    struct TNearPlace
        {
        double weightedDistance;
        const PlaceBounds* bounds;
        };
    const Point centre = FinderCentre(aObject);
    const int min[2] = { centre.x, centre.y };
    const int max[2] = { SaturatedInt32(int64_t(centre.x) + 1), SaturatedInt32(int64_t(centre.y) + 1) };
    // A negative count keeps every place.
    const size_t most = size_t(unsigned(aMaxPlaces));
    std::vector<TNearPlace> near;
    // The tree is searched with a one-unit box at the object's centre.
    aPlaces.Search(min, max, [&](const PlaceBounds* aBounds)
        {
        const TPlaceContainment at = aBounds->Contains(centre, false);
        // Contains ignores outlines here. Only places for which the object lies beyond the inner
        // distance but within the outer one are kept.
        if (at.distance <= aBounds->InnerDistance() || at.distance > aBounds->OuterDistance())
            return true;
        const TNearPlace place { at.weightedDistance, aBounds };
        // The list stays sorted by weighted distance, with ties broken by place address. With a
        // limit of 2 and weights 5 and 9 held, a place at 7 is inserted and 9 is dropped.
        const auto after = std::upper_bound(near.begin(), near.end(), place, [](const TNearPlace& a, const TNearPlace& b)
            {
            if (a.weightedDistance != b.weightedDistance)
                return a.weightedDistance < b.weightedDistance;
            return std::less<const MapObject*>()(&a.bounds->Place(), &b.bounds->Place());
            });
        near.insert(after, place);
        if (near.size() > most)
            near.pop_back();
        return true;
        });
    // Every kept place is reported, the nearest first, and the callback's answers are not heeded.
    for (const TNearPlace& place: near)
        aCallback(&aObject, &place.bounds->Place());
    }

} // namespace HalvorineCore
