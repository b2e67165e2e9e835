// The map database of an online vector-tile source: tiles chosen for each query, fetched through
// a cache shared by every copy, and turned into map objects by the built-in import rules.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import/import_rules.h"
#include "mapdata/database/map_database.h"
#include "online/mvt.h"
#include "online/vector_tile_cache.h"

namespace HalvorineCore {

class AffineTransform;

namespace Mvt {

class Client;

/**
A vector-tile source as a map database, in spherical Web Mercator over the whole world, with
twenty fixed layers ("outline" first, holding each loaded tile's rectangle) and the four route
profiles of the directions web service, which answers its routes with the same access key. Text
search, street search and reverse geocoding go to the geocoding web service
(online/online_geocoding.cpp).

A database serves one thread at a time; copies for other threads share the client, the rules
and the tile cache, and keep their own loaded tiles.
*/
class DataBase: public CMapDataBase
    {
    public:
    /** The zoom levels tiles are fetched at. */
    static constexpr int KMaximumZoom = 21;
    /**
    The most tiles one query loads: a rectangle that needs more at the zoom its scale asks for is
    served at the highest zoom that needs no more, as a coarser picture.
    */
    static constexpr unsigned KMaximumTilesPerQuery = 64;
    /** The scheme and host of the geocoding web service, HTTPS. */
    static constexpr const char* KDefaultGeocodingService = "https://api.mapbox.com";

    /**
    Opens the source at aAddress (the base of the tile URLs) with the caller's key: fetches one
    tile to see that the server accepts both, so that an address or key it refuses fails here,
    with that failure. KErrorInvalidParameter for an empty address, or a key that may not go to it.
    */
    DataBase(const std::string& aAddress, const std::string& aKey);
    /** A copy that shares the client, the rules and the tile cache and has nothing loaded. */
    DataBase(const DataBase& aOther);
    ~DataBase() override;

    std::unique_ptr<CMapDataContext> NewContext() override;
    std::unique_ptr<CMapDataBase> ThreadSafeCopy(bool aThreadSafe) override;
    /** The directions web service (5). */
    RouterType OnlineRouterType() const override;
    std::string ApiKey() const override;

    // Geocoding through the web service (online/online_geocoding.cpp).

    /**
    Asks the service for places matching the text, within the clip's bounds when it has any, as
    prefixes with the prefix flag; each becomes a point in the layer "found". The layers and
    attributes asked for and the deadline are not used. KErrorInvalidParameter for an empty text,
    KErrorInternetIo for a failed request, the reader's failures as ReadGeocodingReply gives them.
    */
    void FindText(MapObjectCallback aCallback, const FindTextParam& aParam, std::chrono::steady_clock::time_point aDeadline) override;
    /** As FindText for a street, with its house number, place and post code; KErrorInvalidParameter for an empty street. */
    void FindStreets(MapObjectCallback aCallback, const FindStreetsParam& aParam, const AbbreviationDictionary& aDictionary) override;
    bool CanReverseGeocode() const override { return true; }
    /**
    The address of the first place the service finds at the position (degrees), in the language
    asked for when one is given. KErrorInternetIo for a failed request, the failures of
    ReadReverseGeocodingReply.
    */
    Address ReverseGeocode(double aLongitude, double aLatitude, const char* aLanguage) override;
    /** Sets the scheme and host the geocoding requests go to; KDefaultGeocodingService at first. */
    void SetGeocodingService(const std::string& aService) { m_geocodingService = aService; }
    /** Reads a reply of places as ReadGeocodingReply does, with this database's projection. */
    void ParseGeoJSONFeatureCollection(const std::string& aJson, MapObjectCallback aFound) const;

    // Tiles.

    /**
    Makes the loaded tiles cover the rectangle (map coordinates) at the zoom the scale
    denominator asks for; a repeated call for the same zoom and range does nothing. A failure
    leaves the tiles loaded before it and makes the next call load again.
    */
    void LoadData(const Rect& aBounds, double aScale);
    const std::vector<std::shared_ptr<Mvt::Tile>>& LoadedData() const { return m_loadedTiles; }
    /** The zoom of the loaded range, -1 when nothing is loaded. */
    int LoadedZoom() const { return m_loadedZoom; }
    /** The tile from the shared cache, or fetched, built and cached. */
    std::shared_ptr<Mvt::Tile> LoadTile(int aZoom, int aX, int aY);
    /** The map objects of a decoded tile; KErrorCorrupt for a layer whose extent is 0. */
    std::shared_ptr<Mvt::Tile> CreateTile(const TileData& aData, int aZoom, int aX, int aY);
    const std::shared_ptr<Mvt::Client>& Client() const { return m_client; }
    const std::shared_ptr<TileCache>& Cache() const { return m_tileCache; }

    /** The tile zoom for a scale denominator: 28 - log2(max(100, scale)), rounded, within 0 to 21. */
    static int ZoomForScale(double aScale);

    private:
    void Construct();
    /** Converts the features of one decoded layer into the tile's objects. */
    void ReadMapObjectsFromLayer(Mvt::Tile& aTile, const TileData::Layer& aLayer, const AffineTransform& aTransform, const Rect& aClip);
    /** The geocoding service's reply to a request of the path and query aRequest (the key is added); KErrorInternetIo for a failure. */
    std::string Geocode(const std::string& aRequest) const;
    /** "&permanent=true" when the provider parameter "mapbox/geocoding/permanent" is exactly "true"; else empty. */
    std::string PermanentParameter() const;
    /** "&bbox=west,south,east,north" for a clip with bounds; else empty. */
    std::string BoundingBoxParameter(const ClipRegion& aClip) const;

    std::shared_ptr<Mvt::Client> m_client;
    std::shared_ptr<ImportRules::CRuleSet> m_ruleSet;
    /** Owned by the rule set. */
    const ImportRules::CRuleArrayForFile* m_ruleArray = nullptr;
    std::shared_ptr<TileCache> m_tileCache;
    int32_t m_loadedZoom = -1;
    int32_t m_loadedXMin = 0;
    int32_t m_loadedYMin = 0;
    int32_t m_loadedXMax = 0;
    int32_t m_loadedYMax = 0;
    std::vector<std::shared_ptr<Mvt::Tile>> m_loadedTiles;
    std::string m_geocodingService = KDefaultGeocodingService;
    };

/**
The cursor of a vector-tile database: loads the tiles of the query's clip and scale, then hands
out copies of the objects of the query's layer, tile by tile. Queries of purpose 3 (searches)
are served nothing: the database searches through the geocoding service instead.
*/
class Context: public CMapDataContext
    {
    public:
    explicit Context(DataBase& aDataBase): m_dataBase(aDataBase) { }

    bool OnSearch() override;
    std::unique_ptr<MapObject> Next() override;

    private:
    DataBase& m_dataBase;
    /** The tiles loaded for the query, held so that a later query of the database cannot take them away; empty when it is not served. */
    std::vector<std::shared_ptr<Mvt::Tile>> m_tiles;
    size_t m_tileIndex = 0;
    const std::vector<std::unique_ptr<MapObject>>* m_objects = nullptr;
    size_t m_objectIndex = 0;
    uint64_t m_count = 0;
    };

/**
A feature offered to the import rules: "@layer" is its tile layer's name, any other name the
value of its first tag with that key, as text with its number beside it. Tag indexes outside the
layer's tables, and an odd last tag word, are passed over.
*/
class ObjectInput: public ImportRules::CObjectInput
    {
    public:
    ObjectInput(const TileData::Layer& aLayer, const TileData::Feature& aFeature): m_layer(aLayer), m_feature(aFeature) { }

    bool Find(const MString& aName, ExpressionValue& aValue, const ExpressionValue* aArgs, unsigned aArgCount) const override;
    using ImportRules::CObjectInput::Find;
    double Size() const override { return 0; }
    /** KErrorUnimplemented: the feature is the tile's. */
    void Clear() override;

    private:
    const TileData::Layer& m_layer;
    const TileData::Feature& m_feature;
    };

/** The layers of every vector-tile database, in order. */
extern const char* const KLayerNames[20];

} // namespace Mvt

} // namespace HalvorineCore
