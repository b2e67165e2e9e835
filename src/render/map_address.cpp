// Addresses of positions and objects, and the objects that addresses name.
#include "render/map.h"

#include "core/result.h"
#include "graphics/text/engine.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/map_object.h"
#include "search/address.h"
#include "search/address_search.h"
#include "search/place_search.h"
#include "search/reverse_geocode.h"

namespace HalvorineCore {

namespace {

// Each database's shared pointer gives up a raw pointer, null entries included. The callers pass
// `*MapDataBaseArray()`, whose temporary shared pointer lasts to the end of the full expression,
// so the borrowed pointers stay valid for the search they are handed to.
std::vector<CMapDataBase*> DataBaseList(const CMapDataBaseArray& aArray)
    {
    std::vector<CMapDataBase*> list;
    list.reserve(aArray.size());
    for (const std::shared_ptr<CMapDataBase>& dataBase: aArray)
        list.push_back(dataBase.get());
    return list;
    }

} // namespace

// There are two paths. A main database that can reverse-geocode gets the point in degrees and
// answers alone. Otherwise the point goes to map coordinates and every database of the array is
// searched, and only this path uses aFullAddress.
Address CMap::GetAddress(double aX, double aY, CoordType aCoordType, GraphicsContext* aContext, const char* aLocale, bool aFullAddress)
    {
    CMapDataBase* main = Db();
    if (main->CanReverseGeocode())
        {
        const Point2<double> degrees = ConvertPoint(Point2<double>(aX, aY), aCoordType, CoordType::KDegrees, aContext);
        return main->ReverseGeocode(degrees.x, degrees.y, aLocale);
        }
    const Point2<double> point = ConvertPoint(Point2<double>(aX, aY), aCoordType, CoordType::KMap, aContext);
    // The search takes a whole-unit Point, so each map coordinate is rounded to the nearest unit,
    // e.g. (10.4, -3.6) becomes (10, -4).
    const Point rounded(SaturatedRound(point.x), SaturatedRound(point.y));
    // The locale and the engine's letter-case words go with every address lookup of this file, so
    // results follow the same casing.
    const TGeocodeParam param { aLocale, &m_engine->LetterCaseWords() };
    return ReverseGeocode(DataBaseList(*MapDataBaseArray()), rounded, aFullAddress, param);
    }

Address CMap::GetAddress(const MapObject& aMapObject, const char* aLocale)
    {
    const TGeocodeParam param { aLocale, &m_engine->LetterCaseWords() };
    return ReverseGeocode(DataBaseList(*MapDataBaseArray()), aMapObject, param);
    }

// Unlike GetAddress, no database list is passed, and aSuccess carries the outcome of
// ReverseGeocodeFast back to the caller.
Address CMap::GetAddressFast(bool& aSuccess, const MapObject& aMapObject, const char* aLocale)
    {
    const TGeocodeParam param { aLocale, &m_engine->LetterCaseWords() };
    return ReverseGeocodeFast(aSuccess, aMapObject, param);
    }

std::vector<std::unique_ptr<MapObject>> CMap::LoadObjectsNeededToGetAddress(const Point& aPoint)
    {
    return HalvorineCore::LoadObjectsNeededToGetAddress(DataBaseList(*MapDataBaseArray()), aPoint);
    }

std::vector<std::unique_ptr<MapObject>> CMap::FindAddress(const Address& aAddress, unsigned aMaxObjectCount, bool aFuzzy)
    {
    // The address and street searches take the shared array itself rather than a borrowed list,
    // together with the engine's abbreviations.
    return HalvorineCore::FindAddress(*MapDataBaseArray(), aAddress, aMaxObjectCount, aFuzzy, m_engine->Abbreviations());
    }

std::vector<std::unique_ptr<MapObject>> CMap::FindStreetAddress(const FindStreetsParam& aParam)
    {
    return FindStreets(*MapDataBaseArray(), aParam, m_engine->Abbreviations());
    }

std::vector<std::unique_ptr<MapObject>> CMap::FindPointsOfInterestNearLocality(const MapObject& aLocality, StringMatchMethod aMethod,
                                                                               const MString& aText)
    {
    std::vector<CMapDataBase*> dataBases = DataBaseList(*MapDataBaseArray());
    return HalvorineCore::FindPointsOfInterestNearLocality(dataBases, aLocality, aMethod, aText);
    }

} // namespace HalvorineCore
