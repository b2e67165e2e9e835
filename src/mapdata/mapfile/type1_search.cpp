// The text and street searches of a map file through its text index and street index.

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/clip_region.h"
#include "mapdata/map_object.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "mapdata/mapfile/type1_reader.h"
#include "mapdata/mapfile/type1_text_index.h"
#include "search/address.h"
#include "mapdata/database/relevance.h"

namespace HalvorineCore {

namespace {

/** The ids already handed over from one layer: a sorted front searched by halves and a short unsorted tail. */
class TSeenIds
    {
    public:
    bool Contains(uint64_t aId) const
        {
        // The sorted front is searched by halves and then the unsorted tail of at most
        // KMaxUnsorted ids is scanned one by one.
        const auto sortedEnd = m_ids.begin() + std::ptrdiff_t(m_sorted);
        return std::binary_search(m_ids.begin(), sortedEnd, aId) || std::find(sortedEnd, m_ids.end(), aId) != m_ids.end();
        }

    // Once the tail passes KMaxUnsorted, the whole vector is sorted and becomes the front. For
    // example, the 1025th add sorts all 1025 ids and sets m_sorted to 1025, so lookups never scan
    // more than 1024 ids linearly.
    void Add(uint64_t aId)
        {
        m_ids.push_back(aId);
        if (m_ids.size() - m_sorted > KMaxUnsorted)
            {
            std::sort(m_ids.begin(), m_ids.end());
            m_sorted = m_ids.size();
            }
        }

    private:
    static constexpr size_t KMaxUnsorted = 1024;
    std::vector<uint64_t> m_ids;
    size_t m_sorted = 0;
    };

using ObjectMap = std::map<uint64_t, std::unique_ptr<MapObject>>;

} // namespace

// Text hits from each matching layer are read as map objects and handed to aCallback at most once
// each. Without a text index, the base class does the search.
void CType1MapDataBase::FindText(MapObjectCallback aCallback, const FindTextParam& aParam, std::chrono::steady_clock::time_point aDeadline)
    {
    if (!m_textIndex)
        {
        CMapDataBase::FindText(std::move(aCallback), aParam, aDeadline);
        return;
        }
    // An empty clip bounds means no clipping. A clip that misses the map's extent cannot match
    // anything, so the search ends before any index is read.
    const ClipRegion* clip = aParam.clip.Bounds().IsEmpty() ? nullptr : &aParam.clip;
    if (clip && !MapBorderExtent().Intersects(clip->Bounds()))
        return;

    // A layer matched by several patterns is searched under the first.
    std::vector<bool> searched(m_type1Layers.size());
    // When no layer patterns are given, the single pattern "*" is used.
    const std::vector<String> everyLayer { String("*") };
    bool stopped = false;
    for (const String& pattern: aParam.layers.empty() ? everyLayer : aParam.layers)
        for (unsigned layer = 0; layer < m_type1Layers.size(); layer++)
            {
            if (searched[layer] || !m_type1Layers[layer]->Name()->LayerMatch(pattern))
                continue;
            searched[layer] = true;
            Type1Reader& reader = OpenReader(layer, clip);
            const TType1ReaderCloser close(reader);
            TSeenIds seen;
            // Each id from the text index is used as a stream position, and the object there is
            // read with this layer's reader. The deadline is checked per id, and Stop ends the
            // index walk early.
            m_textIndex->FindObjectIds([&](uint64_t aId)
                {
                if (std::chrono::steady_clock::now() > aDeadline)
                    {
                    m_textIndex->Stop();
                    return;
                    }
                if (seen.Contains(aId))
                    return;
                m_stream->Seek(int64_t(aId));
                std::unique_ptr<MapObject> object = reader.ReadMapObject();
                if (!object)
                    return;
                // An id is recorded only after a successful read, so an id whose read gave no
                // object is not marked seen.
                seen.Add(aId);
                if (!aCallback(std::move(object)))
                    {
                    stopped = true;
                    m_textIndex->Stop();
                    }
                }, aParam.text, aParam.matchMethod, &layer, 1, &aParam.attributes);
            // A refusal from the callback or a passed deadline ends the whole search, not just
            // this layer.
            if (stopped || std::chrono::steady_clock::now() > aDeadline)
                return;
            }
    }

// Matching streets are gathered, each weighed with the localities and postcodes it lies in, and
// all are passed to ReportStreets.
void CType1MapDataBase::FindStreets(MapObjectCallback aCallback, const FindStreetsParam& aParam, const AbbreviationDictionary& aDictionary)
    {
    // An empty street text finds nothing. Without both a text index and a street index, the base
    // class does the search.
    if (aParam.street.Length() == 0)
        return;
    if (!m_textIndex || !m_streetIndex)
        {
        CMapDataBase::FindStreets(std::move(aCallback), aParam, aDictionary);
        return;
        }
    const ClipRegion* clip = aParam.clip.Bounds().IsEmpty() ? nullptr : &aParam.clip;

    // The objects of the layers under a pattern whose text matches, by id; a later read replaces an earlier one.
    auto findPlaces = [this](const char* aPattern, const MString& aText, StringMatchMethod aMethod)
        {
        ObjectMap places;
        for (unsigned layer = 0; layer < m_type1Layers.size(); layer++)
            {
            if (!m_type1Layers[layer]->Name()->LayerMatch(aPattern))
                continue;
            Type1Reader& reader = OpenReader(layer, nullptr);
            const TType1ReaderCloser close(reader);
            for (uint64_t id: m_textIndex->FindObjectIds(aText, aMethod, &layer, 1, nullptr, nullptr))
                {
                m_stream->Seek(int64_t(id));
                if (std::unique_ptr<MapObject> object = reader.ReadMapObject())
                    places[id] = std::move(object);
                }
            }
        return places;
        };
    ObjectMap places, postcodes;
    if (aParam.locality.Length())
        places = findPlaces("place/", aParam.locality, aParam.matchMethod);
    if (aParam.postcode.Length())
        postcodes = findPlaces("postcode/", aParam.postcode, StringMatchMethod::Loose);

    AddressRelevanceSetter setter(aDictionary, aParam.locality, aParam.street, aParam.building, aParam.postcode);
    std::vector<std::unique_ptr<MapObject>> streets;
    // With neither a locality nor a postcode given, every text match is taken unweighed and the
    // street index is not consulted.
    const bool anywhere = aParam.locality.Length() == 0 && aParam.postcode.Length() == 0;
    const std::vector<String> inLocality { String("sc") };
    const std::vector<String> inPostcode { String("sp") };
    for (unsigned layer = 0; layer < m_type1Layers.size(); layer++)
        {
        // Only layers that may hold routable objects are searched for streets.
        if (!LayerMayContainRoutableObjects(layer))
            continue;
        Type1Reader& reader = OpenReader(layer, clip);
        const TType1ReaderCloser close(reader);
        // Each reading of the street is weighed with one locality and postcode; the reader rejects a street outside the clip.
        auto take = [&](uint64_t aId, const MapObject* aLocality, const MapObject* aPostcode)
            {
            m_stream->Seek(int64_t(aId));
            std::unique_ptr<MapObject> street = reader.ReadMapObject();
            if (street && setter.SetStreetRelevance(*street, aLocality, aPostcode))
                streets.push_back(std::move(street));
            };
        for (uint64_t id: m_textIndex->FindObjectIds(aParam.street, aParam.matchMethod, &layer, 1, nullptr, nullptr))
            {
            if (anywhere)
                {
                take(id, nullptr, nullptr);
                continue;
                }
            // The street index is looked up by the street's id as text under the "sc" and "sp"
            // attributes. The filters keep only ids found by findPlaces above.
            const String key = IdToString(id);
            const std::vector<uint64_t> localities = m_streetIndex->FindObjectIds(key, StringMatchMethod::Exact, nullptr, 0, &inLocality,
                                                                                 [&places](uint64_t aId) { return places.count(aId) > 0; });
            const std::vector<uint64_t> areas = m_streetIndex->FindObjectIds(key, StringMatchMethod::Exact, nullptr, 0, &inPostcode,
                                                                            [&postcodes](uint64_t aId) { return postcodes.count(aId) > 0; });
            // Each pairing is taken separately. For example, two localities and three postcodes
            // give six readings of the street. With neither found, the street is dropped.
            if (localities.empty())
                for (uint64_t area: areas)
                    take(id, nullptr, postcodes[area].get());
            else if (areas.empty())
                for (uint64_t locality: localities)
                    take(id, places[locality].get(), nullptr);
            else
                for (uint64_t locality: localities)
                    for (uint64_t area: areas)
                        take(id, places[locality].get(), postcodes[area].get());
            }
        }

    // All weighed readings, from every layer, reach ReportStreets together with the setter that
    // weighed them.
    ReportStreets(std::move(aCallback), streets, aParam, aDictionary, setter);
    }

} // namespace HalvorineCore
