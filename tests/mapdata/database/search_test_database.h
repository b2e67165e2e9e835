// Test support for the searches of map databases: a test database whose text search is the base
// one, with a hook in its cursor through which a test can make objects take time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/stream.h"
#include "mapdata/database/map_database.h"
#include "mapdata/database/search_queries.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"
#include "support/test_database.h"

namespace HalvorineTest {

/**
A TestDataBase searched by the base FindText (which records each query and deadline as the test
database does); every object its cursors hand out first passes through beforeObject, when set.
*/
class SearchTestDataBase: public TestDataBase
    {
    public:
    using TestDataBase::TestDataBase;

    std::unique_ptr<HalvorineCore::CMapDataContext> NewContext() override { return std::make_unique<PacedContext>(*this); }

    void FindText(HalvorineCore::MapObjectCallback aCallback, const HalvorineCore::FindTextParam& aParam,
                  std::chrono::steady_clock::time_point aDeadline) override
        {
        textQueries.push_back(aParam);
        deadlines.push_back(aDeadline);
        CMapDataBase::FindText(std::move(aCallback), aParam, aDeadline);
        }

    /** Sees each object just before a cursor hands it out; it may sleep, as a slow database would. */
    std::function<void(const HalvorineCore::MapObject&)> beforeObject;

    private:
    class PacedContext: public HalvorineCore::CMapDataContext
        {
        public:
        explicit PacedContext(SearchTestDataBase& aDataBase): m_dataBase(aDataBase), m_cursor(aDataBase) { }

        bool OnSearch() override { return m_cursor.Search(m_param); }
        std::unique_ptr<HalvorineCore::MapObject> Next() override
            {
            std::unique_ptr<HalvorineCore::MapObject> object = m_cursor.Next();
            if (object && m_dataBase.beforeObject)
                m_dataBase.beforeObject(*object);
            return object;
            }

        private:
        SearchTestDataBase& m_dataBase;
        TestDataBase::Context m_cursor;
        };
    };

inline std::vector<uint64_t> Ids(const std::vector<std::unique_ptr<HalvorineCore::MapObject>>& aObjects)
    {
    std::vector<uint64_t> ids;
    for (const auto& object: aObjects)
        ids.push_back(object->Id());
    return ids;
    }

/** An object as NewObject makes it, with a feature type and attributes (key, value pairs). */
inline std::unique_ptr<HalvorineCore::CBasicMapObject> NewFeature(HalvorineCore::MapObjectType aType, const char* aLayer, uint64_t aId,
                                                                  HalvorineCore::FeatureType aFeatureType,
                                                                  std::initializer_list<HalvorineCore::Point> aPoints, const char* aLabel,
                                                                  std::initializer_list<std::pair<const char*, const char*>> aAttributes = { })
    {
    using namespace HalvorineCore;
    auto object = NewObject(aType, aLayer, aId, aPoints, aLabel);
    object->SetFeatureInfo(FeatureInfo(aFeatureType));
    for (const auto& [key, value]: aAttributes)
        object->SetStringAttribute(String(key), String(value));
    return object;
    }

} // namespace HalvorineTest
