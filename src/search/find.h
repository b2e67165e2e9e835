// The general search of the loaded map databases: by text, layer and condition within a region,
// under a time limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"
#include "geometry/geometry.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_database_array.h"
#include "mapdata/feature_info.h"

namespace HalvorineCore {

class ClipRegion;
class MapObject;

/** A search for things of one kind or name about a place, as a list of what is nearby asks for it. */
class FindNearbyParam
    {
    public:
    /** The kind of object; KNoFeatureType for any. */
    FeatureType type = KNoFeatureType;
    String text;
    /** Where to look: the objects near it come first. */
    Geometry location;
    };

/** What a search looks for. A default FindParam selects every object. */
class FindParam
    {
    public:
    FindParam() = default;
    /**
    The nearby search as a general one: at most 64 objects found about its location, matching its
    text exactly and, unless it is of any kind, satisfying "@feature_type='<name of its type>'".
    */
    explicit FindParam(const FindNearbyParam& aNearby);

    /** The most objects returned; the default means all. */
    uint32_t maxObjectCount = 0xFFFFFFFF;
    /** The region searched. */
    Geometry clip;
    /** A region searched first, and the reference position for relevance. */
    Geometry location;
    /** Layer names separated by spaces or commas; empty means every layer. */
    String layers;
    /** The attributes a text search looks in, separated by spaces or commas, "$" for the label;
        empty leaves the choice to the database. */
    String attributes;
    /** The text to find; empty means no text search. */
    String text;
    StringMatchMethod stringMatchMethod = StringMatchMethod::Exact;
    /** An expression that every object found must satisfy; empty means none. */
    String condition;
    /** Whether objects that continue one another are joined. */
    bool merge = false;
    /** The time limit in seconds; zero or less means none. */
    double timeOut = 0.5;
    };

/** The end of a search's time on the steady clock; KNoDeadline for none. */
using SearchDeadline = std::chrono::steady_clock::time_point;
constexpr SearchDeadline KNoDeadline = SearchDeadline::max();

/**
The objects of the databases that the parameters select, best first, each once, merged when the
parameters ask for it and cut to their count. The location region is searched before the clip
region; both are in map coordinates, and an empty region (its bounds empty) is not searched in
the location pass. With a positive time-out the search stops at a deadline at least 0.01 s away
(none when the time-out reaches beyond what the clock can count); what was found by then is
returned. Failures of the databases and of the condition propagate.
*/
std::vector<std::unique_ptr<MapObject>> Find(std::vector<CMapDataBase*>& aDataBases, const FindParam& aParam,
                                             const ClipRegion& aClip, const ClipRegion& aLocation);

/** As the list form, over the databases of a data set in its order. */
std::vector<std::unique_ptr<MapObject>> Find(CMapDataBaseArray& aDataBases, const FindParam& aParam, const ClipRegion& aClip,
                                             const ClipRegion& aLocation);

/**
One pass of a search over one region: a text search when the parameters have text (with the
condition tested on each object found), else a search of the listed layers, else of every layer
under the condition. Only the text search heeds the deadline.
*/
void FindHelper(std::vector<CMapDataBase*>& aDataBases, const MapObjectCallback& aCallback, const FindParam& aParam,
                const ClipRegion& aRegion, SearchDeadline aDeadline);

/** Runs the text search of each database in turn; after each, stops when the deadline has passed. */
void FindText(std::vector<CMapDataBase*>& aDataBases, const MapObjectCallback& aCallback, const FindTextParam& aParam,
              SearchDeadline aDeadline);

/**
Loads from every database the objects of the layers named in aLayers (names or patterns separated
by spaces or commas) that lie in the region, an empty one meaning the whole plane, and pass the
condition when it is given. A callback that returns false stops only the current database.
*/
void FindInLayers(std::vector<CMapDataBase*>& aDataBases, const MString& aLayers, const ClipRegion& aRegion,
                  const MapObjectCallback& aCallback, const MString* aCondition);

/** Each database's own Find over all its layers, in turn. */
void Find(std::vector<CMapDataBase*>& aDataBases, const ClipRegion& aRegion, const MapObjectCallback& aCallback,
          const MString* aCondition);

} // namespace HalvorineCore
