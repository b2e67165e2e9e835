// A map database whose content lives on a remote map server: every query goes to the server
// through a MapClient, and the database's description comes once from the server's metadata.
#pragma once

#include <memory>
#include <vector>

#include "mapdata/database/map_database.h"
#include "mapdata/database/map_metadata.h"
#include "mapdata/map_object.h"
#include "routing/router_type.h"

namespace HalvorineCore {

class MapClient;

/**
A remote map file (a URL ending in ".hvm1") used like a local one: drawn, searched and routed
over. Layers, extent, projection and versions are those of the server's metadata, read at
construction and never again. Each search, load or find is one request to the server, whose
failures are thrown to the caller; nothing is cached. Copies made by ThreadSafeCopy share the
client, which may be used from several threads at once.
*/
class OnlineType1DataBase: public CMapDataBase
    {
    public:
    /**
    Fetches the metadata. KErrorUnknownDataFormat for a URL that does not end in ".hvm1", the client's failures
    for the metadata query, and KErrorCorrupt for a projection text that is not a list of "+key=value" terms.
    */
    explicit OnlineType1DataBase(const String& aUrl);
    /** Shares the client; copies the metadata, the router type and the base state. */
    OnlineType1DataBase(const OnlineType1DataBase& aOther);
    ~OnlineType1DataBase() override;

    /** The layer set and the arena are not used: the server loads. */
    void LoadObjects(MapObjectCallback aCallback, const MultiLayerDataParam& aParam, const std::set<String>* aSkipLayers,
                     std::shared_ptr<MapObjectArena> aArena) override;
    void LoadRoads(MapObjectCallback aCallback, const Rect& aClip, std::shared_ptr<MapObjectArena> aArena) override;
    std::unique_ptr<CMapDataContext> NewContext() override;
    std::unique_ptr<CMapDataBase> ThreadSafeCopy(bool aThreadSafe) override;
    std::unique_ptr<MapMetaData> MetaData() const override;
    /** The server keeps its own deadline. */
    void FindText(MapObjectCallback aCallback, const FindTextParam& aParam, std::chrono::steady_clock::time_point aDeadline) override;
    /** The server uses its own dictionary. */
    void FindStreets(MapObjectCallback aCallback, const FindStreetsParam& aParam, const AbbreviationDictionary& aDictionary) override;
    RouterType OnlineRouterType() const override { return m_routerType; }
    std::unique_ptr<Route> OnlineRoute(const RouteParam& aParam) override;
    bool DrivingSideKnown() const override { return m_metaData.drivingSideKnown; }
    bool RouteDataHasGradients() const override { return m_metaData.routeDataHasGradients; }

    /** The objects of the layer in the vector tile; empty, without a request, for a layer the map does not have. */
    std::vector<std::unique_ptr<MapObject>> TileObjects(int aX, int aY, int aZoom, const MString& aLayer);

    /** The router of a route-table type of the metadata: the map server routes as a local map of that table would. */
    static RouterType RouterTypeOfRouteTable(uint16_t aRouteTableType);

    private:
    std::shared_ptr<MapClient> m_client;
    MapMetaData m_metaData;
    RouterType m_routerType = RouterType::KDefault;
    };

/** The search cursor of an online map database: one request loads every object of a search, which Next hands out. */
class OnlineType1Context: public CMapDataContext
    {
    public:
    explicit OnlineType1Context(OnlineType1DataBase& aDataBase): m_dataBase(aDataBase) { }

    /**
    Loads the objects of the query's layer in the bounding rectangle of its clip (the whole map for
    an empty one); false, without a request, when that lies outside the map. KErrorUnimplemented for a clip
    operation other than 0.
    */
    bool OnSearch() override;
    /** The next object that passes the query's condition, with its style index in the low half of its user data (-1 without a condition). */
    std::unique_ptr<MapObject> Next() override;

    private:
    OnlineType1DataBase& m_dataBase;
    std::vector<std::unique_ptr<MapObject>> m_objects;
    size_t m_next = 0;
    };

} // namespace HalvorineCore
