#include "search/find.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "core/tokenizer.h"
#include "geometry/clip_region.h"
#include "mapdata/map_data_condition.h"
#include "mapdata/map_object.h"
#include "mapdata/database/merge.h"
#include "mapdata/database/relevance.h"

namespace HalvorineCore {

namespace {

// Names in the layer and attribute lists are separated by runs of spaces and commas.
constexpr uint16_t KNameSeparators[] = { ' ', ',', 0 };
// Ranking chooses among at least this many candidates, however few objects are asked for.
constexpr uint32_t KMinCandidates = 1024;
// The shortest time limit a search gets, in seconds.
constexpr double KMinTimeOut = 0.01;

std::vector<String> Names(const MString& aList)
    {
    return TStringTokenizer(aList, KNameSeparators).Tokenize();
    }

bool Passed(SearchDeadline aDeadline)
    {
    return aDeadline != KNoDeadline && std::chrono::steady_clock::now() > aDeadline;
    }

/**
A positive time-out counts from now, in whole microseconds, and lasts at least KMinTimeOut. One
that reaches beyond the last time the clock can hold, an infinite one among them, sets no limit:
converted as it stands it would overflow into a deadline already past.
*/
SearchDeadline DeadlineOf(double aTimeOut)
    {
    if (!(aTimeOut > 0))
        return KNoDeadline;
    const SearchDeadline now = std::chrono::steady_clock::now();
    const double microseconds = std::floor(std::max(aTimeOut, KMinTimeOut) * 1000000);
    if (microseconds >= double(std::chrono::duration_cast<std::chrono::microseconds>(KNoDeadline - now).count()))
        return KNoDeadline;
    return now + std::chrono::microseconds(int64_t(microseconds));
    }

/**
Whether the object satisfies the condition text, read anew for the object: a text that cannot be
read fails only when there is an object to test.
*/
bool Satisfies(const MapObject& aObject, const MString& aCondition)
    {
    return MapDataCondition(aCondition).MatchedStyleIndex(aObject, nullptr, nullptr) >= 0;
    }

// A list of what is nearby shows no more than this many objects.
constexpr uint32_t KMaxNearbyObjects = 64;

} // namespace

FindParam::FindParam(const FindNearbyParam& aNearby):
    maxObjectCount(KMaxNearbyObjects),
    location(aNearby.location),
    text(aNearby.text)
    {
    if (aNearby.type != KNoFeatureType)
        condition.Set(fmt::format("@feature_type='{}'", FeatureTypeName(aNearby.type)).c_str());
    }

std::vector<std::unique_ptr<MapObject>> Find(std::vector<CMapDataBase*>& aDataBases, const FindParam& aParam,
                                             const ClipRegion& aClip, const ClipRegion& aLocation)
    {
    std::vector<std::unique_ptr<MapObject>> found;
    if (aDataBases.empty())
        return found;
    const SearchDeadline deadline = DeadlineOf(aParam.timeOut);
    const uint32_t cap = std::max(aParam.maxObjectCount, KMinCandidates);
    // The cap counts the objects of both passes; the clock is read only below it.
    const MapObjectCallback collect = [&found, cap, deadline](std::unique_ptr<MapObject> aObject)
        {
        if (found.size() >= cap || Passed(deadline))
            return false;
        if (aObject)
            found.push_back(std::move(aObject));
        return true;
        };

    // Objects near the location come first, before the cap or the deadline cuts the search short.
    const bool haveLocation = !aLocation.Bounds().IsEmpty();
    if (haveLocation)
        {
        if (aClip.Bounds().IsEmpty())
            FindHelper(aDataBases, collect, aParam, aLocation, deadline);
        else
            {
            Rect overlap = aClip.Bounds();
            overlap.Intersection(aLocation.Bounds());
            if (!overlap.IsEmpty())
                FindHelper(aDataBases, collect, aParam, ClipRegion(overlap), deadline);
            }
        }
    FindHelper(aDataBases, collect, aParam, aClip, deadline);

    SortAndDeduplicateOnTextRelevance(found, aParam.text, 0, haveLocation ? &aLocation.Outline() : nullptr, nullptr);
    if (aParam.merge)
        Merge(found, 0, false);
    if (found.size() > aParam.maxObjectCount)
        {
        found.resize(aParam.maxObjectCount);
        found.shrink_to_fit();
        }
    return found;
    }

std::vector<std::unique_ptr<MapObject>> Find(CMapDataBaseArray& aDataBases, const FindParam& aParam, const ClipRegion& aClip,
                                             const ClipRegion& aLocation)
    {
    std::vector<CMapDataBase*> dataBases;
    dataBases.reserve(aDataBases.size());
    for (const std::shared_ptr<CMapDataBase>& dataBase: aDataBases)
        dataBases.push_back(dataBase.get());
    return Find(dataBases, aParam, aClip, aLocation);
    }

void FindHelper(std::vector<CMapDataBase*>& aDataBases, const MapObjectCallback& aCallback, const FindParam& aParam,
                const ClipRegion& aRegion, SearchDeadline aDeadline)
    {
    if (aDataBases.empty())
        return;
    if (aParam.text.Length())
        {
        FindTextParam textParam;
        textParam.text = aParam.text;
        textParam.layers = Names(aParam.layers);
        textParam.attributes = Names(aParam.attributes);
        // "$" names the label, which a text search knows by the empty name.
        for (String& attribute: textParam.attributes)
            if (attribute == "$")
                attribute = String();
        textParam.clip = aRegion;
        textParam.matchMethod = aParam.stringMatchMethod;
        if (aParam.condition.Length() == 0)
            {
            FindText(aDataBases, aCallback, textParam, aDeadline);
            return;
            }
        // Objects that fail the condition are dropped unseen and do not stop the search. A null
        // object has nothing to test and goes on to the collector, which passes it over.
        const MapObjectCallback filter = [&aCallback, &aParam](std::unique_ptr<MapObject> aObject)
            {
            if (aObject && !Satisfies(*aObject, aParam.condition))
                return true;
            return aCallback(std::move(aObject));
            };
        FindText(aDataBases, filter, textParam, aDeadline);
        }
    else if (aParam.layers.Length())
        FindInLayers(aDataBases, aParam.layers, aRegion, aCallback, &aParam.condition);
    else
        Find(aDataBases, aRegion, aCallback, &aParam.condition);
    }

void FindText(std::vector<CMapDataBase*>& aDataBases, const MapObjectCallback& aCallback, const FindTextParam& aParam,
              SearchDeadline aDeadline)
    {
    for (CMapDataBase* dataBase: aDataBases)
        {
        dataBase->FindText(aCallback, aParam, aDeadline);
        if (Passed(aDeadline))
            return;
        }
    }

void FindInLayers(std::vector<CMapDataBase*>& aDataBases, const MString& aLayers, const ClipRegion& aRegion,
                  const MapObjectCallback& aCallback, const MString* aCondition)
    {
    LayerDataParam model;
    model.clip = aRegion.Bounds().IsEmpty() ? ClipRegion(Rect::Largest()) : aRegion;
    model.purpose = KSearchPurpose;
    // One condition serves every layer; an empty text compiles to none.
    if (aCondition)
        model.condition = std::make_shared<MapDataCondition>(*aCondition);
    MultiLayerDataParam params;
    for (const String& layer: Names(aLayers))
        {
        model.layer = layer;
        params.push_back(model);
        }
    // Every database is asked, whatever the callback answered before.
    for (CMapDataBase* dataBase: aDataBases)
        dataBase->LoadObjects(aCallback, params, nullptr, nullptr);
    }

void Find(std::vector<CMapDataBase*>& aDataBases, const ClipRegion& aRegion, const MapObjectCallback& aCallback, const MString* aCondition)
    {
    for (CMapDataBase* dataBase: aDataBases)
        dataBase->Find(aRegion, aCallback, aCondition);
    }

} // namespace HalvorineCore
