// Runs the searches that every map database falls back on over map objects read from fuzzed
// bytes, as a map file or a map server would hand them over: text search, street search with
// cities, post codes, boundaries, buildings and interpolated numbers, merging, relevance and
// terrain heights.
//
// The bytes are a request, then serialised map objects in map coordinates up to the end of the
// data or the first damaged one. The request is a byte of match-method flags, five texts (search
// text, street, locality, building, postcode: each a varint byte count and UTF-8), a zigzag varint
// building number and a point (two zigzag varints) at which heights are read.
//
// A search may end with a Result where the data make no sense to a projection; it must never
// crash, read out of bounds or leave a null object. Whatever the text search reports must match
// the text, and merging must never leave a hole in the list.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/abbreviation.h"
#include "core/result.h"
#include "core/stream.h"
#include "geometry/clip_region.h"
#include "geometry/projection.h"
#include "mapdata/database/buildings.h"
#include "mapdata/database/heights.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "mapdata/database/merge.h"
#include "mapdata/database/relevance.h"
#include "support/result_of.h"
#include "support/wire_format_fuzz.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr size_t KMaxObjects = 48;

/**
A database of serialised objects. Its cursor reads each object anew from its bytes, so that array
objects, which cannot be copied, are handed out too.
*/
class FuzzDataBase: public CMapDataBase
    {
    public:
    FuzzDataBase()
        {
        m_projection = std::make_shared<HalvorineCore::Projection>(String(KWebMercatorProj4Text));
        for (const char* layer: { "place/city", "road", "building", "amenity", "postcode", "boundary/minor", "terrain-height-metres",
                                  "terrain-height-feet" })
            m_layers.emplace_back(layer);
        }

    /** Reads objects from the stream until it ends or fails. */
    void ReadObjects(MemoryInputStream& aStream, const uint8_t* aData)
        {
        while (m_records.size() < KMaxObjects)
            {
            const int64_t start = aStream.Position();
            std::unique_ptr<MapObject> object;
            if (ResultOf([&] { object = CBasicMapObject::NewObjectInMapCoords(aStream, *this); }))
                return;
            m_records.push_back({ std::string(reinterpret_cast<const char*>(aData) + start, size_t(aStream.Position() - start)),
                                  object->LayerName(), Box(*object) });
            m_extent.Combine(m_records.back().box);
            }
        }

    std::unique_ptr<MapObject> Object(size_t aIndex)
        {
        const std::string& bytes = m_records[aIndex].bytes;
        MemoryInputStream in(reinterpret_cast<const uint8_t*>(bytes.data()), int64_t(bytes.size()));
        return CBasicMapObject::NewObjectInMapCoords(in, *this);
        }
    size_t Objects() const { return m_records.size(); }

    class Context: public CMapDataContext
        {
        public:
        explicit Context(FuzzDataBase& aDataBase): m_dataBase(aDataBase) { }
        bool OnSearch() override
            {
            m_found.clear();
            const Rect& clip = m_param.clip.Bounds();
            for (size_t i = 0; i < m_dataBase.m_records.size(); i++)
                {
                const Record& record = m_dataBase.m_records[i];
                if (*record.layer == m_param.layer && (clip.IsEmpty() || clip.Intersects(record.box)))
                    m_found.push_back(i);
                }
            m_next = 0;
            return !m_found.empty();
            }
        std::unique_ptr<MapObject> Next() override
            {
            return m_next < m_found.size() ? m_dataBase.Object(m_found[m_next++]) : nullptr;
            }

        private:
        FuzzDataBase& m_dataBase;
        std::vector<size_t> m_found;
        size_t m_next = 0;
        };

    std::unique_ptr<CMapDataContext> NewContext() override { return std::make_unique<Context>(*this); }

    private:
    struct Record
        {
        std::string bytes;
        RefCountedString layer;
        Rect box;
        };

    static Rect Box(const MapObject& aObject)
        {
        Rect box = aObject.CBox();
        box.max.x = box.max.x == INT32_MAX ? box.max.x : box.max.x + 1;
        box.max.y = box.max.y == INT32_MAX ? box.max.y : box.max.y + 1;
        return box;
        }

    std::vector<Record> m_records;
    };

bool Matches(const MapObject& aObject, const FindTextParam& aParam)
    {
    const bool prefix = aParam.matchMethod.AnyAreSet(StringMatchMethod::Flag::PrefixFlag);
    unsigned position = 0;
    Text key, value;
    const Text attributes = aObject.StringAttributes();
    while (attributes.NextAttribute(position, key, value))
        if (prefix ? value.Compare(aParam.text, aParam.matchMethod) == 0 : value.Find(aParam.text, aParam.matchMethod) != KNotFound)
            return true;
    return false;
    }

/** Runs one operation; a Result it throws ends only that operation. */
template<class F> void Run(F&& aOperation)
    {
    ResultOf(aOperation);
    }

std::vector<std::unique_ptr<MapObject>> AllObjects(FuzzDataBase& aDataBase)
    {
    std::vector<std::unique_ptr<MapObject>> objects;
    for (size_t i = 0; i < aDataBase.Objects(); i++)
        objects.push_back(aDataBase.Object(i));
    return objects;
    }

void FuzzSearches(const uint8_t* aData, size_t aSize)
    {
    MemoryInputStream in(aData, int64_t(aSize));
    FindStreetsParam streets;
    FindTextParam text;
    int32_t number = 0;
    Point2<double> point;
    if (ResultOf([&]
        {
        streets.matchMethod = text.matchMethod = StringMatchMethod::FromBits(in.ReadUint8() & 0x3F);
        text.text = in.ReadUtf8StringWithLength();
        streets.street = in.ReadUtf8StringWithLength();
        streets.locality = in.ReadUtf8StringWithLength();
        streets.building = in.ReadUtf8StringWithLength();
        streets.postcode = in.ReadUtf8StringWithLength();
        number = in.ReadIntMax32();
        point.x = in.ReadIntMax32();
        point.y = in.ReadIntMax32();
        }))
        return;
    const int64_t objectsStart = in.Position();
    FuzzDataBase db;
    db.ReadObjects(in, aData);
    AbbreviationDictionary dictionary;
    dictionary.Add(String("Street"), String("St"), AbbreviationType::KEnd);
    dictionary.Add(String("The"), String(), AbbreviationType::KStart);

    const auto noDeadline = std::chrono::steady_clock::time_point::max();
    Run([&]
        {
        db.FindText([&text](std::unique_ptr<MapObject> aObject)
            {
            Check(aObject && Matches(*aObject, text));
            return true;
            }, text, noDeadline);
        });
    Run([&]
        {
        db.FindStreets([](std::unique_ptr<MapObject> aObject)
            {
            Check(aObject != nullptr);
            return true;
            }, streets, dictionary);
        });

    for (bool endPoints: { false, true })
        Run([&]
            {
            std::vector<std::unique_ptr<MapObject>> objects = AllObjects(db);
            const size_t count = objects.size();
            Merge(objects, 0, endPoints);
            Check(objects.size() <= count);
            for (const auto& object: objects)
                Check(object != nullptr);
            });

    Run([&]
        {
        std::vector<std::unique_ptr<MapObject>> objects = AllObjects(db);
        AddressRelevanceSetter setter(dictionary, streets.locality, streets.street, streets.building, streets.postcode);
        for (size_t i = 0; i < objects.size(); i++)
            {
            setter.SetStreetRelevance(*objects[i], i ? objects[0].get() : nullptr, objects.back().get());
            setter.SetBuildingInStreetRelevance(*objects.back(), *objects[i], true, false);
            if (std::unique_ptr<MapObject> estimate = db.FindInterpolatedBuildingNumber(*objects[i], objects, number, setter))
                Check(estimate->Type() == MapObjectType::KPoint && estimate->Contours() == 1);
            }
        SortAndDeduplicateOnAddressRelevance(objects);
        Outline location;
        Contour& contour = location.AppendContour();
        contour.AppendPoint(OutlinePoint(Point(int32_t(point.x), int32_t(point.y))));
        SortAndDeduplicateOnTextRelevance(objects, text.text, 0, &location, &dictionary);
        });

    Run([&]
        {
        const std::vector<CMapDataBase*> list { &db };
        THeightGetter preloaded(list);
        for (size_t i = 0; i < db.Objects(); i++)
            {
            const Point2<double> at = i ? db.Object(i)->CenterOfGravity() : point;
            preloaded.Height(at);
            }
        });
    Run([&]
        {
        // The cached form over a data set's array, which holds the database by shared pointer.
        auto shared = std::make_shared<FuzzDataBase>();
        MemoryInputStream again(aData, int64_t(aSize));
        again.Seek(objectsStart);
        shared->ReadObjects(again, aData);
        THeightGetter cached(std::make_shared<CMapDataBaseArray>(CMapDataBaseArray { shared }), 0, 2);
        for (int i = 0; i < 4; i++)
            cached.Height(Point2<double>(point.x + i * 50, point.y));
        });
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    if (size > 16384)
        return 0;
    // The data in an allocation of its own size, so that an overrun shows.
    const std::vector<uint8_t> bytes(input, input + size);
    FuzzSearches(bytes.data(), bytes.size());
    return 0;
    }
