/*
 * Serves a remote map file through a MapClient as a map database. The constructor fetches the
 * metadata once and copies its extent, version, names, projection and layers into the database.
 * Copies share the one client. Loading, search, routing and tile requests go to the client
 * together with the database itself. OnlineType1Context gathers one layer query's objects in
 * OnSearch, then hands them out through Next, filtered by the query's style condition.
 */
#include "online/online_map_database.h"

#include <utility>

#include "core/result.h"
#include "geometry/clip_region.h"
#include "geometry/proj4_text.h"
#include "geometry/projection.h"
#include "mapdata/database/query_param.h"
#include "mapdata/map_data_condition.h"
#include "mapdata/reserved_names.h"
#include "online/map_client.h"
#include "routing/route.h"

namespace HalvorineCore {

// Only the listed table kinds get a specific router; for example, 14 gives KContractionHierarchy.
// Any other value, such as 12 or 0, gives RouterType::KDefault.
RouterType OnlineType1DataBase::RouterTypeOfRouteTable(uint16_t aRouteTableType)
    {
    switch (aRouteTableType)
        {
        case 10: return RouterType::KAStar;
        case 11: case 14: case 16: return RouterType::KContractionHierarchy;
        case 13: case 18: return RouterType::KTurnExpanded;
        case 15: case 17: return RouterType::KContractionHierarchyHubLabels;
        default: return RouterType::KDefault;
        }
    }

// m_metaData is read from the client made just before it, which works only because m_client is
// declared first. MetaData() later returns copies of this snapshot.
OnlineType1DataBase::OnlineType1DataBase(const String& aUrl):
    m_client(std::make_shared<MapClient>(aUrl.CreateUtf8String())),
    m_metaData(m_client->MetaData())
    {
    m_name = aUrl.CreateUtf8String();
    m_extent = m_metaData.extentInMapCoords;
    m_extentInDegrees = m_metaData.extentInDegrees;
    m_fileVersion = HalvorineCore::DataVersion(m_metaData.fileVersionMajor, m_metaData.fileVersionMinor);
    m_fileKind = KMapFileKind;
    m_dataSetName = String(m_metaData.dataSetName);
    m_copyright = String(m_metaData.copyright);
    // The text comes from the network: it must have the form a map file may give.
    const String projection(m_metaData.projectionParameters);
    // A failed check throws from the constructor, so no database is made for the address.
    if (!IsProj4Text(projection))
        throw Result(KErrorCorrupt);
    m_projection = std::make_shared<HalvorineCore::Projection>(projection);
    for (const std::string& layer: m_metaData.layers)
        AppendLayer(String(layer));
    m_routerType = RouterTypeOfRouteTable(m_metaData.routeTableType);
    }

// A copy shares the one client through its shared pointer and keeps its own copy of the metadata.
// The rest of its state comes from CopyHelper.
OnlineType1DataBase::OnlineType1DataBase(const OnlineType1DataBase& aOther):
    CMapDataBase(),
    m_client(aOther.m_client),
    m_metaData(aOther.m_metaData),
    m_routerType(aOther.m_routerType)
    {
    CopyHelper(aOther);
    }

OnlineType1DataBase::~OnlineType1DataBase() = default;

void OnlineType1DataBase::LoadObjects(MapObjectCallback aCallback, const MultiLayerDataParam& aParam, const std::set<String>*,
                                      std::shared_ptr<MapObjectArena>)
    {
    m_client->LoadObjects(std::move(aCallback), *this, aParam);
    }

void OnlineType1DataBase::LoadRoads(MapObjectCallback aCallback, const Rect& aClip, std::shared_ptr<MapObjectArena>)
    {
    m_client->LoadRoads(std::move(aCallback), *this, aClip);
    }

std::unique_ptr<CMapDataContext> OnlineType1DataBase::NewContext()
    {
    return std::make_unique<OnlineType1Context>(*this);
    }

std::unique_ptr<CMapDataBase> OnlineType1DataBase::ThreadSafeCopy(bool)
    {
    return std::make_unique<OnlineType1DataBase>(*this);
    }

std::unique_ptr<MapMetaData> OnlineType1DataBase::MetaData() const
    {
    return std::make_unique<MapMetaData>(m_metaData);
    }

void OnlineType1DataBase::FindText(MapObjectCallback aCallback, const FindTextParam& aParam, std::chrono::steady_clock::time_point)
    {
    m_client->FindText(std::move(aCallback), *this, aParam);
    }

void OnlineType1DataBase::FindStreets(MapObjectCallback aCallback, const FindStreetsParam& aParam, const AbbreviationDictionary&)
    {
    m_client->FindStreets(std::move(aCallback), *this, aParam);
    }

std::unique_ptr<Route> OnlineType1DataBase::OnlineRoute(const RouteParam& aParam)
    {
    return m_client->Route(*this, aParam);
    }

std::vector<std::unique_ptr<MapObject>> OnlineType1DataBase::TileObjects(int aX, int aY, int aZoom, const MString& aLayer)
    {
    // A layer the database does not list returns no objects, and no request is sent.
    if (LayerIndex(String(aLayer)) < 0)
        return { };
    return m_client->TileObjects(*this, aX, aY, aZoom, aLayer.CreateUtf8String().c_str());
    }

bool OnlineType1Context::OnSearch()
    {
    m_objects.clear();
    m_next = 0;
    // Results of an earlier search are dropped first. An empty clip means the whole extent, with
    // the clip operation reset because nothing is clipped. A clip outside the extent ends the
    // search with false and no request. The border layer is bounded by its own extent.
    Rect rect = m_param.clip.Bounds();
    const Rect extent = m_param.layer == KMapBorderLayer ? m_dataBase.MapBorderExtent() : m_dataBase.Extent();
    TMapDataClipOperation operation = m_param.clipOperation;
    if (rect.IsEmpty())
        {
        rect = extent;
        operation = 0;
        }
    else if (!extent.Intersects(rect))
        return false;
    // Only plain clipping is served; any other operation on a real clip throws.
    if (operation != 0)
        throw Result(KErrorUnimplemented);
    LayerDataParam query = m_param;
    query.clip = ClipRegion(rect);
    query.clipOperation = 0;
    MultiLayerDataParam param;
    param.push_back(std::move(query));
    // Every object is kept, and returning true lets the load go on. The result says whether
    // anything came back.
    m_dataBase.LoadObjects([this](std::unique_ptr<MapObject> aObject)
        {
        m_objects.push_back(std::move(aObject));
        return true;
        }, param, nullptr, nullptr);
    return !m_objects.empty();
    }

std::unique_ptr<MapObject> OnlineType1Context::Next()
    {
    // A condition without tests counts as no condition.
    const MapDataCondition* condition = m_param.condition && !m_param.condition->Tests().empty() ? m_param.condition.get() : nullptr;
    while (m_next < m_objects.size())
        {
        // Each object is moved out once, and skipped ones are lost, so Next cannot go back.
        std::unique_ptr<MapObject> object = std::move(m_objects[m_next++]);
        int index = -1;
        if (condition)
            {
            index = condition->MatchedStyleIndex(*object, nullptr, nullptr);
            if (index < 0)
                continue;
            }
        UserData userData = object->UserData();
        // The matched style index goes in the low half of the user data. With no condition it is
        // -1, stored as 4294967295.
        userData.SetLow(uint32_t(index));
        object->SetUserData(userData);
        return object;
        }
    return nullptr;
    }

} // namespace HalvorineCore
