// Test support: a small map database held in a list, whose cursor and text search are simple
// enough to be right by inspection, and which records what it was asked.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "geometry/projection.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_data_condition.h"
#include "mapdata/map_object.h"
#include "support/projections.h"

namespace HalvorineTest {

/** A line, polygon or point object through the given points, with a label. */
inline std::unique_ptr<HalvorineCore::CBasicMapObject> NewObject(HalvorineCore::MapObjectType aType, const char* aLayer, uint64_t aId,
                                                                 std::initializer_list<HalvorineCore::Point> aPoints,
                                                                 const char* aLabel = "")
    {
    using namespace HalvorineCore;
    auto object = std::make_unique<CBasicMapObject>(RefCountedString(aLayer), aType, WebMercator(), aId, 0);
    Contour& contour = object->AppendContour();
    contour.SetClosed(aType == MapObjectType::KPolygon);
    for (const Point& p: aPoints)
        contour.AppendPoint(OutlinePoint(p));
    object->SetLabel(String(aLabel));
    return object;
    }

/**
The cursor hands out copies of the objects whose layer name equals the query's layer, whose
control box meets the clip's bounds (an empty clip meets everything) and that pass the query's
condition, in the order they were added. Searches put the style index into the low half of the
user data, as the writable databases do. The text search hands out the objects whose label
equals the text under the match method, on the listed layers (patterns) or all of them.
*/
class TestDataBase: public HalvorineCore::CMapDataBase
    {
    public:
    explicit TestDataBase(std::vector<const char*> aLayers = { })
        {
        m_projection = WebMercator();
        for (const char* layer: aLayers)
            m_layers.emplace_back(layer);
        }

    /** Adds the object; its layer joins the list if it is new. */
    void Add(std::unique_ptr<HalvorineCore::MapObject> aObject)
        {
        if (LayerIndex(*aObject->LayerName()) < 0)
            m_layers.push_back(aObject->LayerName());
        HalvorineCore::Rect box = aObject->CBox();
        box.max.x++;
        box.max.y++;
        if (!m_extentFixed)
            m_extent.Combine(box);
        m_objects.push_back(std::move(aObject));
        }
    /** Fixes the extent, whatever the objects cover. */
    void SetExtent(const HalvorineCore::Rect& aExtent)
        {
        m_extent = aExtent;
        m_extentFixed = true;
        }
    void SetFileVersion(int32_t aFileKind, HalvorineCore::DataVersion aVersion)
        {
        m_fileKind = aFileKind;
        m_fileVersion = aVersion;
        }
    void SetPointFormat(int32_t aFormat) { m_pointFormat = aFormat; }
    void SetProjection(std::shared_ptr<HalvorineCore::Projection> aProjection) { m_projection = std::move(aProjection); }
    void SetExtentInDegrees(const HalvorineCore::RectFP& aExtent) { m_extentInDegrees = aExtent; }

    class Context: public HalvorineCore::CMapDataContext
        {
        public:
        explicit Context(TestDataBase& aDataBase): m_dataBase(aDataBase) { }

        bool OnSearch() override
            {
            using namespace HalvorineCore;
            m_dataBase.queries.push_back(m_param);
            if (m_dataBase.failSearch)
                throw Result(m_dataBase.failSearch);
            m_found.clear();
            for (const std::unique_ptr<MapObject>& object: m_dataBase.m_objects)
                {
                if (!(*object->LayerName() == m_param.layer))
                    continue;
                const Rect clip = m_param.clip.Bounds();
                Rect box = object->CBox();
                box.max.x++;
                box.max.y++;
                if (!clip.IsEmpty() && !clip.Intersects(box))
                    continue;
                // A condition without tests is none.
                const bool tested = m_param.condition && !m_param.condition->Tests().empty();
                const int style = tested ? m_param.condition->MatchedStyleIndex(*object, nullptr, nullptr) : 0;
                if (style < 0)
                    continue;
                Result error = KErrorNone;
                std::unique_ptr<MapObject> copy = object->Copy(error);
                UserData userData = copy->UserData();
                userData.SetLow(uint32_t(style));
                copy->SetUserData(userData);
                m_found.push_back(std::move(copy));
                }
            return !m_found.empty();
            }
        std::unique_ptr<HalvorineCore::MapObject> Next() override
            {
            if (m_found.empty())
                return nullptr;
            std::unique_ptr<HalvorineCore::MapObject> object = std::move(m_found.front());
            m_found.pop_front();
            return object;
            }

        private:
        TestDataBase& m_dataBase;
        std::deque<std::unique_ptr<HalvorineCore::MapObject>> m_found;
        };

    std::unique_ptr<HalvorineCore::CMapDataContext> NewContext() override { return std::make_unique<Context>(*this); }

    void FindText(HalvorineCore::MapObjectCallback aCallback, const HalvorineCore::FindTextParam& aParam,
                  std::chrono::steady_clock::time_point aDeadline) override
        {
        using namespace HalvorineCore;
        textQueries.push_back(aParam);
        deadlines.push_back(aDeadline);
        for (const std::unique_ptr<MapObject>& object: m_objects)
            {
            if (std::chrono::steady_clock::now() > aDeadline)
                return;
            const bool inLayer = aParam.layers.empty() ||
                std::any_of(aParam.layers.begin(), aParam.layers.end(), [&](const String& p) { return object->LayerName()->LayerMatch(p); });
            if (!inLayer || object->Label().Compare(aParam.text, aParam.matchMethod) != 0)
                continue;
            Result error = KErrorNone;
            if (!aCallback(object->Copy(error)))
                return;
            }
        }

    uint32_t LayerContentTypeFlags(unsigned aLayerIndex) const override
        {
        return aLayerIndex < contentFlags.size() ? contentFlags[aLayerIndex] : 0xFFFFFFFF;
        }
    bool LayerMayContainRoutableObjects(unsigned aLayerIndex) const override
        {
        return aLayerIndex >= routable.size() || routable[aLayerIndex];
        }
    void OnSetStackAllocator() override { arenaEvents.push_back(StackAllocator() != nullptr); }

    using HalvorineCore::CMapDataBase::CopyHelper;

    /** Every query a cursor of this database started, in order. */
    std::vector<HalvorineCore::LayerDataParam> queries;
    /** The arena announcements: true when one was lent, false when it was taken back. */
    std::vector<bool> arenaEvents;
    std::vector<uint32_t> contentFlags;
    std::vector<bool> routable;
    /** When not 0, every search fails with it. */
    uint32_t failSearch = 0;
    /** Every text search, and the deadline it was given. */
    std::vector<HalvorineCore::FindTextParam> textQueries;
    std::vector<std::chrono::steady_clock::time_point> deadlines;

    private:
    std::vector<std::unique_ptr<HalvorineCore::MapObject>> m_objects;
    bool m_extentFixed = false;
    };

} // namespace HalvorineTest
