// Map databases: the abstract database that every source of map objects is, its search cursor
// and its writable side.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/stack_allocator.h"
#include "core/string.h"
#include "geometry/path.h"
#include "geometry/point.h"
#include "geometry/tile.h"
#include "mapdata/database/map_metadata.h"
#include "mapdata/database/query_param.h"
#include "mapdata/feature_info.h"

namespace HalvorineCore {

class AbbreviationDictionary;
class Address;              // search/address.h
class AddressRelevanceSetter;   // mapdata/database/relevance.h
class ClipRegion;
struct FileLocation;        // core/sax.h
class FindBuildingsNearStreetParam;     // mapdata/database/buildings.h
class FindParam;            // search/find.h
class InputStream;
class MapObject;
class OutputStream;
class Projection;
class Route;                // routing
class RouteParam;           // routing
class RouteProfile;         // routing/route_profile.h
enum class MapObjectType: int32_t;
enum class RouterType: int32_t;     // routing: 0 none, 1 A*, ... 5 web directions service

/** The file types that databases read and write. */
enum class FileType: int32_t
    {
    KPngFile = 0,           // an image; written by the framework alone
    KHvmsFile = 4,          // the serialised in-memory map
    KKmlFile = 5,
    KSqliteFile = 6,        // the SQLite map database
    KRouteXmlFile = 7,      // a route as route XML; written by the framework alone
    KGpxFile = 8            // read as map data; routes are written as GPX by the framework
    };

/** The options and keys of online services, by name; the framework's engine holds them. */
using ProviderParamMap = std::map<std::string, std::string>;

/** Takes each object found, as soon as it is found; returns false to stop the search. */
using MapObjectCallback = std::function<bool(std::unique_ptr<MapObject>)>;

/** The arena that bulk loads lend a database, so that a map file can place objects in it. */
using MapObjectArena = StackAllocatorBase<1048576>;

/**
The search cursor of one map database; each kind derives its own. It holds a copy of the query,
its condition shared rather than copied.
*/
class CMapDataContext
    {
    public:
    CMapDataContext(const CMapDataContext&) = delete;
    CMapDataContext& operator=(const CMapDataContext&) = delete;
    virtual ~CMapDataContext();

    /** Starts the search for the stored query; false when nothing can match. */
    virtual bool OnSearch() = 0;
    /** The next matching object, or null at the end. */
    virtual std::unique_ptr<MapObject> Next() = 0;

    /** Stores a copy of the query (its condition shared) and returns OnSearch(). */
    bool Search(const LayerDataParam& aParam);
    const LayerDataParam& Param() const { return m_param; }
    /**
    From the next Search on, lets the cursor pass over the objects that do not match the text
    search aText (null: none) without copying them. The text search must outlive the searches.
    */
    void SetTextFilter(const FindTextParam* aText) { m_textFilter = aText; }
    /** Whether Next returns only objects that match the text filter; a cursor that does not say so is tested by its caller. */
    virtual bool AppliesTextFilter() const { return false; }

    protected:
    CMapDataContext() = default;

    LayerDataParam m_param;
    const FindTextParam* m_textFilter = nullptr;
    };

/**
Whether routing reads an object of this FeatureInfo in this layer: roads and ferries, which it
routes along; junctions and traffic signals, which name and price its turns; and terrain heights,
which give its roads their gradients.
*/
bool RoutingReads(FeatureInfo aInfo, const MString& aLayer);

/**
The writable side of the in-memory and SQLite databases, their second base. It is never deleted
through this interface.
*/
class MWritableMapDataBase
    {
    public:
    /** Inserts an object built from the arguments; an id of 0 asks for a new id, written back. */
    virtual void InsertMapObject(MapObjectType aType, const MString& aLayer, const MPath& aGeometry, const MString& aAttributes,
                                 FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace) = 0;
    /** Deletes the objects with ids aFirst to aLast that pass the condition (every one when it is empty). */
    virtual void DeleteMapObjectRange(uint64_t aFirst, uint64_t aLast, uint64_t& aDeletedCount, const MString& aCondition) = 0;
    /** Inserts each object through InsertMapObject under a new id; the caller keeps the objects. */
    virtual void InsertMapObjects(const std::vector<std::unique_ptr<MapObject>>& aObjects, bool aReplace);
    /** Reads a file of the given type into the database; KErrorUnimplemented for a type the kind does not read. */
    virtual void Read(InputStream& aStream, FileType aType);

    // Shapes made for the caller and inserted through InsertMapObject
    // (mapdata/writable/writable_map_database.cpp).

    /** A point object: one open contour holding the point. */
    void InsertPointMapObject(const MString& aLayer, const Point& aPoint, const MString& aAttributes, FeatureInfo aFeatureInfo,
                              uint64_t& aId, bool aReplace);
    /** A polygon approximating the ellipse (Contour::MakeEllipse); the rotation in degrees. */
    void InsertEllipseMapObject(const MString& aLayer, const Point2<double>& aCentre, double aRadiusX, double aRadiusY, double aRotation,
                                const MString& aAttributes, FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace);
    /**
    A polygon: the envelope of the path at aWidth with the cap (MPath::Envelope), or, for a path
    that is a single point, the circle of radius aWidth around it.
    */
    void InsertEnvelopeMapObject(const MString& aLayer, const MPath& aPath, int aWidth, const MString& aAttributes, FeatureInfo aFeatureInfo,
                                 uint64_t& aId, bool aReplace, LineCap aCap, bool aCloseOpenContours);
    /** Deletes the listed objects that pass the condition, one DeleteMapObjectRange per run of consecutive ids. */
    void DeleteMapObjectArray(const uint64_t* aIds, unsigned aCount, uint64_t& aDeletedCount, const MString& aCondition);

    protected:
    MWritableMapDataBase() = default;
    MWritableMapDataBase(const MWritableMapDataBase&) = default;
    MWritableMapDataBase& operator=(const MWritableMapDataBase&) = default;
    ~MWritableMapDataBase() = default;
    };

/**
A map database: map files, the in-memory map, SQLite maps and the online kinds all are one. A
kind supplies a search cursor and a few hooks; the base builds loading by layer, clip and
condition, road loading, extents, coordinate conversion and distances on them.

Map coordinates are 32-bit integers in 32nds of a projected metre when the point format is 8;
scaled degrees are degrees times 2^21. Operations that a kind does not offer fail with KErrorUnimplemented. A
database object serves one thread at a time: the lent arena and the kinds' cursors hold the
state of one call; other threads use a ThreadSafeCopy().
*/
class CMapDataBase
    {
    public:
    /** The place of a numbered table of a map file: its position and its end. */
    class TTableInfo
        {
        public:
        int64_t position = 0;
        int64_t end = 0;
        };

    /** Takes the stream and its name; KErrorInvalidParameter for a null stream. */
    explicit CMapDataBase(std::unique_ptr<InputStream> aStream);
    CMapDataBase(const CMapDataBase&) = delete;
    CMapDataBase& operator=(const CMapDataBase&) = delete;
    virtual ~CMapDataBase();

    // The operations kinds may replace.

    /**
    Runs the queries in order; each loads, layer by layer in database order, the objects of the
    layers it matches (skipping those in aSkipLayers), and its index goes into the high half of
    each object's user data. An empty clip stands for the whole plane. Stops when the callback
    returns false. Nothing is loaded when the extent is empty. aArena, when given, is lent to the
    database for the call.
    */
    virtual void LoadObjects(MapObjectCallback aCallback, const MultiLayerDataParam& aParam, const std::set<String>* aSkipLayers,
                             std::shared_ptr<MapObjectArena> aArena);
    /** Loads the routable roads in the rectangle from every layer that may hold them. */
    virtual void LoadRoads(MapObjectCallback aCallback, const Rect& aClip, std::shared_ptr<MapObjectArena> aArena);
    virtual std::unique_ptr<CMapDataContext> NewContext() = 0;
    /** A copy that another thread may use. */
    virtual std::unique_ptr<CMapDataBase> ThreadSafeCopy(bool aThreadSafe);
    virtual bool IsEmpty() const { return false; }
    /** The writable side, or null for a read-only database. */
    virtual MWritableMapDataBase* GetWritableDataBaseInterface() { return nullptr; }
    virtual std::unique_ptr<MapMetaData> MetaData() const { return nullptr; }
    virtual std::unique_ptr<MapObject> LoadObjectById(uint64_t aId);
    /**
    Hands over the objects of the chosen layers in the clip whose label or given attributes match
    the text: containing it, or with the prefix flag beginning with it. Each layer is searched
    once, in pattern order, then layer order. The clock is read before each object; the search
    ends once the deadline has passed. The base searches through the cursor
    (mapdata/database/database_search.cpp).
    */
    virtual void FindText(MapObjectCallback aCallback, const FindTextParam& aParam, std::chrono::steady_clock::time_point aDeadline);
    /**
    Hands over the streets that match an address, in the given city or post code or anywhere (then
    through FindText on "road/" for at most 0.5 s), joined where they continue one another and
    weighed by the address relevance in their user data; with a building text, the buildings on
    them instead when any is found (sought for at most 1 s).
    */
    virtual void FindStreets(MapObjectCallback aCallback, const FindStreetsParam& aParam, const AbbreviationDictionary& aDictionary);
    /** The database's own stream positioned on a route table, or null; it belongs to the database. */
    virtual InputStream* RouteInfoStream(int aTableId) { (void)aTableId; return nullptr; }
    /** The kind of router the database itself answers routes with; 0 for none. */
    virtual RouterType OnlineRouterType() const;
    virtual std::unique_ptr<Route> OnlineRoute(const RouteParam& aParam);
    virtual bool DrivingSideKnown() const { return false; }
    virtual bool RouteDataHasGradients() const { return false; }
    /** Called after the lent arena was set or cleared. */
    virtual void OnSetStackAllocator() { }
    virtual void KeepMapObjects(bool aKeep) { (void)aKeep; }
    virtual bool KeepingMapObjects() const { return false; }
    virtual unsigned MapObjectsInLayer(unsigned aLayerIndex) const { (void)aLayerIndex; return 0; }
    virtual bool LayerMayContainRoutableObjects(unsigned aLayerIndex) const { (void)aLayerIndex; return true; }
    /** The content flags of a layer, whose meaning the kind fixes; LoadObjects tests them against 0xE. */
    virtual uint32_t LayerContentTypeFlags(unsigned aLayerIndex) const { (void)aLayerIndex; return 0xFFFFFFFF; }
    /** Whether the file stores whole metres, which its reader multiplies by 32. */
    virtual bool FileDataIsFullMeters() const { return false; }
    /** Brings the layer list up to date; it does not fail. */
    virtual void UpdateLayers() { }
    /** Brings the extent up to date. */
    virtual void UpdateExtent() { }
    /**
    Counts the changes to the objects that routing reads (see RoutingReads), shared with the
    database's thread-safe copies, so that a router over a copy can tell that its roads changed.
    A kind that cannot tell which changes those are counts every one (ChangeCount).
    */
    virtual uint32_t RoadChangeCount() const { return ChangeCount(); }
    virtual std::string ApiKey() const { return std::string(); }
    virtual bool CanReverseGeocode() const { return false; }
    virtual Address ReverseGeocode(double aLongitude, double aLatitude, const char* aLocale);
    virtual TTableInfo TableInfo(int aTableId) const { (void)aTableId; return TTableInfo(); }

    // Layers.

    /** Appends a layer name; duplicates are not looked for. */
    void AppendLayer(const String& aName);
    /** Refreshes the layer list and returns the number of layers. */
    unsigned Layers();
    /** The name of a layer of the list as the last refresh left it. */
    const RefCountedString& Layer(unsigned aIndex) const { return m_layers[aIndex]; }
    /** Refreshes the layer list and returns the index of the layer named aLayer, unit for unit, or -1. */
    int LayerIndex(const String& aLayer);

    // Searches; every object goes to the callback as soon as it is found.

    /** The objects of every layer in the square of half-side aRadius around aCentre. */
    void Find(const Point& aCentre, int aRadius, MapObjectCallback aCallback, const MString* aCondition);
    /**
    The objects of every layer in the clip that pass the condition (none when null); the queries
    have purpose 3 and an empty clip stands for the whole plane.
    */
    void Find(const ClipRegion& aClip, MapObjectCallback aCallback, const MString* aCondition);
    /** The objects of one layer or layer pattern, passed to the cursor as it is; no refresh, no extent test. */
    void FindInLayer(const MString& aLayer, const ClipRegion& aClip, MapObjectCallback aCallback, const MString* aCondition);
    void FindInLayer(const MString& aLayer, const ClipRegion& aClip, std::vector<std::unique_ptr<MapObject>>& aObjects,
                     const MString* aCondition);
    /** The single-contour routable lines of one layer; false when the callback stopped the loading. */
    bool LoadRoutableObjectsInLayer(MapObjectCallback aCallback, const Rect& aClip, const MString& aLayer);

    // Buildings on a street (mapdata/database/buildings.cpp).

    /**
    Hands to the callback the buildings, amenities, tourist sights and addresses within 100 m of
    the street that the setter accepts for the requested building; when none is and the building
    text starts with a number, the point where that number would stand, if it can be estimated.
    The callback's answers are not looked at.
    */
    void FindBuildingsNearStreet(MapObjectCallback aCallback, const MapObject& aStreet, const FindBuildingsNearStreetParam& aParam,
                                 const AbbreviationDictionary& aDictionary, AddressRelevanceSetter& aSetter);
    /**
    A point object 5 m beside the street where the building number would stand, estimated from the
    numbered buildings given ("addr:housenumber") on either side of it; null when the street is
    not one named contour or no position can be found.
    */
    std::unique_ptr<MapObject> FindInterpolatedBuildingNumber(const MapObject& aStreet, std::vector<std::unique_ptr<MapObject>>& aBuildings,
                                                              int aNumber, AddressRelevanceSetter& aSetter) const;

    // Writing.

    /**
    Writes the whole database to a file of the given type, whole or not at all: it is written
    beside the target and replaces it only when complete, so on failure an old file is left
    untouched. KErrorUnimplemented for a type that cannot be written, before anything is made.
    */
    void Write(const MString& aFileName, FileType aType);
    /** The objects of one query in the serialised form in map coordinates with user data, back to back. */
    void WriteMapObjectsInMapCoords(OutputStream& aStream, const LayerDataParam& aParam);
    /** The objects that the search parameters select, in the serialised in-memory form. */
    void WriteHvms(OutputStream& aStream, const FindParam& aParam);
    void WriteKml(OutputStream& aStream);
    /**
    Reads a GPX document into the database's writable side: waypoints into the layer "gpx/wpt",
    tracks into "gpx/trk" and routes into "gpx/rte", each under a new id with its name as its label
    (mapdata/exchange/gpx.cpp). Nothing is inserted unless the whole document reads. KErrorMapDataReadOnly for a
    database without a writable side, KErrorNoProjection for one without a projection; the reader's failures as
    ReadGpx (mapdata/exchange/gpx.h) gives them.
    */
    void ReadGpx(InputStream& aStream, FileLocation& aLocation);
    /** A new SQLite map file holding every object that is not an array. */
    void WriteHvsql(const MString& aFileName);

    // Extent, coordinates and distances.

    /** Refreshes the extent and returns it. */
    const Rect& Extent();
    /** The extent grown on each side by its larger dimension, clamped to the 32-bit range. */
    Rect MapBorderExtent();
    /** The outline of the mapped area: the object of the layer "map-extent", else the extent. */
    const Outline& ExtentPath();
    /** The extent in degrees: the stored one, else the bounds of the extent's corners converted. */
    RectFP ExtentInDegrees();
    // The conversions fail with KErrorNoProjection when the database has no projection.
    Point2<double> MapCoordinatesToDegrees(const Point2<double>& aPoint) const;
    Point2<double> DegreesToMapCoordinates(const Point2<double>& aPoint) const;
    Point2<double> ScaledDegreesToMapCoordinates(const Point& aPoint) const;
    Point MapCoordinatesToScaledDegrees(const Point2<double>& aPoint) const;
    /** Times 32; KErrorUnimplemented unless the point format is 8. */
    Point2<double> MapMetersToMapCoordinates(const Point2<double>& aPoint) const;
    /** Times 1/32; KErrorUnimplemented unless the point format is 8. */
    Point2<double> MapCoordinatesToMapMeters(const Point2<double>& aPoint) const;
    /** The geodesic distance on the WGS 84 ellipsoid. */
    double DistanceInMetersBetweenMapPoints(const Point& aA, const Point& aB) const;
    /** The distance on a sphere of radius 6378137 m to the nearest part of the object; 0 inside an area. */
    double DistanceInMetersToMapObject(const Point& aPoint, const MapObject& aObject) const;

    // State.

    /** Whether the two databases agree on point format and projection, which a data set requires. */
    bool IsCompatible(const CMapDataBase& aOther) const;
    /** The handle in the high 32 bits, the change count in the low 32 bits. */
    uint64_t CombinedHandleAndState() const { return (uint64_t(m_handle) << 32) | ChangeCount(); }
    uint32_t Handle() const { return m_handle; }
    void SetHandle(uint32_t aHandle) { m_handle = aHandle; }
    // The change count and the enabled flag are changed under a data set's lock while drawing
    // threads read them without one; they publish nothing else, so relaxed order is enough.
    uint32_t ChangeCount() const { return m_changeCount.load(std::memory_order_relaxed); }
    void IncrementChangeCount() { m_changeCount.fetch_add(1, std::memory_order_relaxed); }
    uint32_t TileUseStamp() const { return m_tileUseStamp; }
    void SetTileUseStamp(uint32_t aStamp) { m_tileUseStamp = aStamp; }
    /** The file or source name, UTF-8. */
    const std::string& Name() const { return m_name; }
    void SetName(const std::string& aName) { m_name = aName; }
    const TileXYZ& Tile() const { return m_tile; }
    void SetTile(const TileXYZ& aTile) { m_tile = aTile; }
    bool Enabled() const { return m_enabled.load(std::memory_order_relaxed); }
    void SetEnabled(bool aEnabled) { m_enabled.store(aEnabled, std::memory_order_relaxed); }
    /** The provider parameters of the engine that opened the map; null when it gave none or has gone. */
    std::shared_ptr<ProviderParamMap> ProviderParam() const { return m_providerParam.lock(); }
    void SetProviderParam(std::weak_ptr<ProviderParamMap> aParam) { m_providerParam = std::move(aParam); }
    /** The stream the database reads from; may be null. */
    InputStream* Stream() const { return m_stream.get(); }
    /** The arena lent for the current load; empty outside one. */
    const std::shared_ptr<MapObjectArena>& StackAllocator() const { return m_stackAllocator; }
    /** The projection between map coordinates and degrees; may be empty. */
    std::shared_ptr<HalvorineCore::Projection> Projection() const { return m_projection; }
    /** The route profiles that come with the data (a map file's routing data), in the data's order. */
    const std::vector<RouteProfile>& RouteProfiles() const { return m_routeProfiles; }
    /** The route table that holds a route profile's routing data, and where the profile's section of it starts in the stream. */
    class TRouteProfileSection
        {
        public:
        int table = 0;
        int64_t position = 0;
        };
    /** One for each route profile, in the same order. */
    const std::vector<TRouteProfileSection>& RouteProfileSections() const { return m_routeProfileSections; }
    int32_t PointFormat() const { return m_pointFormat; }
    /** A version pair that only the serialised in-memory form writes and reads. */
    const HalvorineCore::DataVersion& DataVersion() const { return m_dataVersion; }
    /** The data format version of the file. */
    const HalvorineCore::DataVersion& FileVersion() const { return m_fileVersion; }
    /** 3 for a binary map file, -1 when unset. */
    int32_t FileKind() const { return m_fileKind; }
    const String& DataSetName() const { return m_dataSetName; }
    const String& Copyright() const { return m_copyright; }

    /** The map file kind. */
    static constexpr int32_t KMapFileKind = 3;
    /** The point format of map coordinates in 32nds of a metre. */
    static constexpr int32_t KPointFormat32ndsOfMetre = 8;

    protected:
    /** For kinds without a stream, which set the members themselves. */
    CMapDataBase();

    /**
    Copies the base state of another database: everything but the tile address, the stream and
    the lent arena. Kinds use it when they make a copy of themselves.
    */
    void CopyHelper(const CMapDataBase& aOther);

    /**
    The end of every street search (mapdata/database/database_search.cpp): joins the streets that
    continue one another; with a building text, hands over the buildings found on them (streets
    started within 1 s) and stops there when any was found; otherwise hands over the streets in
    order until the callback returns false.
    */
    void ReportStreets(MapObjectCallback aCallback, std::vector<std::unique_ptr<MapObject>>& aStreets, const FindStreetsParam& aParam,
                       const AbbreviationDictionary& aDictionary, AddressRelevanceSetter& aSetter);

    /** Lends an arena to the database for one call: set and announced, cleared and announced again on every way out. */
    class ArenaLoan
        {
        public:
        ArenaLoan(CMapDataBase& aDataBase, std::shared_ptr<MapObjectArena> aArena);
        ArenaLoan(const ArenaLoan&) = delete;
        ArenaLoan& operator=(const ArenaLoan&) = delete;
        ~ArenaLoan();

        private:
        CMapDataBase& m_dataBase;
        bool m_lent;
        };

    uint32_t m_handle = 0;
    std::atomic<uint32_t> m_changeCount = 0;
    uint32_t m_tileUseStamp = 0;
    std::string m_name;
    TileXYZ m_tile;
    std::atomic<bool> m_enabled = true;
    std::unique_ptr<InputStream> m_stream;
    std::shared_ptr<MapObjectArena> m_stackAllocator;
    std::shared_ptr<HalvorineCore::Projection> m_projection;
    std::vector<RouteProfile> m_routeProfiles;
    std::vector<TRouteProfileSection> m_routeProfileSections;
    int32_t m_pointFormat = KPointFormat32ndsOfMetre;
    Rect m_extent;
    /** Empty until the extent path is asked for. */
    Outline m_extentPath;
    /** The extent for which m_extentPath was made. */
    Rect m_extentPathSource;
    /** Empty unless the kind knows it. */
    RectFP m_extentInDegrees;
    std::vector<RefCountedString> m_layers;
    HalvorineCore::DataVersion m_dataVersion;
    HalvorineCore::DataVersion m_fileVersion;
    int32_t m_fileKind = -1;
    String m_dataSetName;
    String m_copyright;
    std::weak_ptr<ProviderParamMap> m_providerParam;
    };

} // namespace HalvorineCore
