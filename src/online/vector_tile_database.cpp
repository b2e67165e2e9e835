/*
 * Serves an online vector-tile source as a map database. The constructor builds the client, the
 * import rules and the shared tile cache, then Construct sets the Web Mercator extent, the route
 * profiles and the fixed layers, and fetches one tile. A query goes from Context::OnSearch to
 * DataBase::LoadData. LoadData picks a zoom and a tile range and gets each tile through LoadTile,
 * either from the cache or fetched and built by CreateTile and ReadMapObjectsFromLayer.
 * Context::Next then walks the held tiles and hands out copies of the objects in the asked-for
 * layer, while ObjectInput lets the import rules read a feature's layer name and tags.
 */
#include "online/vector_tile_database.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/result.h"
#include "geometry/affine_transform.h"
#include "geometry/projection.h"
#include "geometry/tile.h"
#include "mapdata/map_data_condition.h"
#include "online/vector_tile_client.h"
#include "online/vector_tile_rules.h"
#include "routing/route_profile.h"
#include "routing/router_type.h"

namespace HalvorineCore::Mvt {

// Construct appends the layers in this order, so m_layers[0] is "outline", which CreateTile uses
// for each tile's rectangle.
const char* const KLayerNames[20] =
    {
    "outline", "boundary/major", "boundary/minor", "amenity/major", "amenity/minor", "building", "address", "land/major",
    "land/minor", "place/major", "place/minor", "road/major", "road/mid", "road/minor", "path", "railway", "ferry", "aerialway",
    "waterway/major", "waterway/minor"
    };

namespace {

/** Half the side of the Web Mercator square, in map coordinates. */
constexpr int32_t KTileWorldHalfWidth = 641200267;
/** The "file-type word" of a vector-tile database. */
constexpr int32_t KVectorTileFileKind = 11;
/** The tile fetched when a source is opened, to see that the server accepts address and key. */
constexpr int KProbeZoom = 9;
constexpr int KProbeX = 259;
constexpr int KProbeY = 169;

/** The part of an address after its last ".", "/" or ":", or the whole address without any. */
String AddressTail(const std::string& aAddress)
    {
    // For example "tiles/v4/streets" gives "streets", and an address with none of the three
    // characters is kept whole.
    const size_t last = aAddress.find_last_of("./:");
    const std::string tail = last == std::string::npos ? aAddress : aAddress.substr(last + 1);
    // A trailing separator, as in "tiles/v4/", leaves an empty tail and so an empty String.
    return tail.empty() ? String() : String(tail.data(), unsigned(tail.size()));
    }

/** The tile range that covers a rectangle in degrees at a zoom, clamped to the pyramid. */
struct TTileRange
    {
    int32_t xMin = 0;
    int32_t yMin = 0;
    // xMax and yMax start below xMin and yMin, so a default range counts 0 tiles.
    int32_t xMax = -1;
    int32_t yMax = -1;

    uint64_t Count() const
        {
        if (xMax < xMin || yMax < yMin)
            return 0;
        // Spans are widened to 64 bits before subtracting; for example x 3..5 and y 10..11 give 3
        // * 2 = 6 tiles.
        return uint64_t(int64_t(xMax) - xMin + 1) * uint64_t(int64_t(yMax) - yMin + 1);
        }
    };

TTileRange TileRangeOf(const RectFP& aDegrees, int aZoom)
    {
    // The highest column or row index at this zoom, for example 511 at zoom 9.
    const int32_t last = (1 << aZoom) - 1;
    TTileRange range;
    // Rows count from the north, so the south-west corner gives the smallest column but the
    // largest row, and the north-east corner the reverse.
    TileUtils::MercatorDegreesToTile(aDegrees.min.x, aDegrees.min.y, aZoom, range.xMin, range.yMax);
    TileUtils::MercatorDegreesToTile(aDegrees.max.x, aDegrees.max.y, aZoom, range.xMax, range.yMin);
    // Indexes the conversion puts outside 0 to last are moved onto the edge tiles.
    range.xMin = std::clamp(range.xMin, 0, last);
    range.xMax = std::clamp(range.xMax, 0, last);
    range.yMin = std::clamp(range.yMin, 0, last);
    range.yMax = std::clamp(range.yMax, 0, last);
    return range;
    }

} // namespace

DataBase::DataBase(const std::string& aAddress, const std::string& aKey):
    m_client(std::make_shared<Mvt::Client>(aAddress, aKey))
    {
    Result result = KErrorNone;
    std::unique_ptr<ImportRules::CRuleSet> rules = ImportRules::CRuleSet::CreateStandardRuleSet(result, TheVectorTileImportRules, nullptr);
    // CreateStandardRuleSet reports its failure through result; a null rule set with no failure
    // set throws KErrorGeneral instead.
    if (!rules)
        throw Result(result ? result : Result(KErrorGeneral));
    m_ruleSet = std::move(rules);
    // Selects the rules for files named like a vector tile; every feature passes through them in
    // ReadMapObjectsFromLayer, and no rules there makes the constructor fail.
    m_ruleArray = m_ruleSet->FileTypeRuleArray(String("x.mvt"));
    if (!m_ruleArray)
        throw Result(KErrorGeneral);
    // The cache is only created here; copies take this pointer, so all of them share the tiles.
    m_tileCache = std::make_shared<TileCache>();
    m_name = aAddress;
    m_dataSetName = AddressTail(aAddress);
    m_fileKind = KVectorTileFileKind;
    // Construct comes last because its probe LoadTile needs the client, the rule array and the
    // cache set above.
    Construct();
    }

// The loaded-tile fields keep their defaults (m_loadedZoom -1), so the copy loads its own tiles on
// its first query.
DataBase::DataBase(const DataBase& aOther):
    CMapDataBase(),
    m_client(aOther.m_client),
    m_ruleSet(aOther.m_ruleSet),
    m_ruleArray(aOther.m_ruleArray),
    m_tileCache(aOther.m_tileCache),
    m_geocodingService(aOther.m_geocodingService)
    {
    CopyHelper(aOther);
    }

DataBase::~DataBase() = default;

void DataBase::Construct()
    {
    // The extent is a square centred on the origin, and its inverse in degrees spans the whole
    // Mercator world.
    m_projection = std::make_shared<HalvorineCore::Projection>(String(KWebMercatorProj4Text));
    m_extent = Rect(-KTileWorldHalfWidth, -KTileWorldHalfWidth, KTileWorldHalfWidth, KTileWorldHalfWidth);
    m_extentInDegrees = m_projection->InverseRect(RectFP(m_extent));

    struct TProfile { RouteProfileType type; const char* name; };
    // Two profiles share the car type and differ only in name.
    const TProfile profiles[] =
        {
        { RouteProfileType::KCar, "mapbox/driving-traffic" }, { RouteProfileType::KCar, "mapbox/driving" },
        { RouteProfileType::KWalk, "mapbox/walking" }, { RouteProfileType::KCycle, "mapbox/cycling" },
        };
    m_routeProfiles.clear();
    for (const TProfile& profile: profiles)
        {
        RouteProfile& added = m_routeProfiles.emplace_back(profile.type);
        added.name = profile.name;
        }

    // Clearing first keeps exactly the twenty layers in order, however many times this runs.
    m_layers.clear();
    for (const char* name: KLayerNames)
        AppendLayer(String(name));

    // The probe goes through the same path as any query, so an address or key the server refuses
    // throws out of the constructor; the tile stays in the cache.
    LoadTile(KProbeZoom, KProbeX, KProbeY);
    }

std::unique_ptr<CMapDataContext> DataBase::NewContext()
    {
    // The context holds a reference to this database, so it must not outlive it.
    return std::make_unique<Context>(*this);
    }

std::unique_ptr<CMapDataBase> DataBase::ThreadSafeCopy(bool)
    {
    return std::make_unique<DataBase>(*this);
    }

RouterType DataBase::OnlineRouterType() const
    {
    return RouterType::KWebService;
    }

std::string DataBase::ApiKey() const
    {
    return m_client->AccessKey();
    }

int DataBase::ZoomForScale(double aScale)
    {
    // NaN asks for no particular scale: the finest zoom, as a scale of 100 or less does.
    const double scale = aScale > 100 ? aScale : 100;
    // For example, scale 10000 gives 28 - 13.29 = 14.71, so zoom 15; scale 100 gives 21.36, so 21;
    // scale 1e9 gives about -1.9, so -2, clamped to 0.
    return std::clamp(int(std::round(28 - std::log2(scale))), 0, KMaximumZoom);
    }

void DataBase::LoadData(const Rect& aBounds, double aScale)
    {
    int zoom = ZoomForScale(aScale);
    RectFP degrees = m_projection->InverseRect(RectFP(aBounds));
    // Clamped so that bounds beyond the world still give a range within the tile pyramid.
    degrees.min.x = std::clamp(degrees.min.x, -180.0, 180.0);
    degrees.max.x = std::clamp(degrees.max.x, -180.0, 180.0);
    degrees.min.y = std::clamp(degrees.min.y, -90.0, 90.0);
    degrees.max.y = std::clamp(degrees.max.y, -90.0, 90.0);
    TTileRange range = TileRangeOf(degrees, zoom);
    // A large rectangle at a fine zoom would fetch without end: it is served coarser.
    while (zoom > 0 && range.Count() > KMaximumTilesPerQuery)
        range = TileRangeOf(degrees, --zoom);

    // During and after a failed load m_loadedZoom is -1, which no zoom 0 to 21 matches, so the
    // next call loads again.
    if (zoom == m_loadedZoom && range.xMin == m_loadedXMin && range.yMin == m_loadedYMin && range.xMax == m_loadedXMax &&
        range.yMax == m_loadedYMax)
        return;
    // The range is recorded only after every tile has loaded, at the end.
    m_loadedTiles.clear();
    m_loadedZoom = -1;
    for (int32_t x = range.xMin; x <= range.xMax; x++)
        for (int32_t y = range.yMin; y <= range.yMax; y++)
            m_loadedTiles.push_back(LoadTile(zoom, x, y));
    m_loadedZoom = zoom;
    m_loadedXMin = range.xMin;
    m_loadedYMin = range.yMin;
    m_loadedXMax = range.xMax;
    m_loadedYMax = range.yMax;
    }

std::shared_ptr<Mvt::Tile> DataBase::LoadTile(int aZoom, int aX, int aY)
    {
    const TileKey key { aZoom, aX, aY };
    // A cache hit skips fetching and building entirely.
    if (std::shared_ptr<Mvt::Tile> cached = m_tileCache->Find(key))
        return cached;
    // Fetched and built without the cache's lock: another thread may build the same tile, and
    // the cache keeps whichever comes first.
    const TileData data = m_client->ReadTile(unsigned(aZoom), unsigned(aX), unsigned(aY));
    std::shared_ptr<Mvt::Tile> tile = CreateTile(data, aZoom, aX, aY);
    m_tileCache->Add(key, tile);
    return tile;
    }

std::shared_ptr<Mvt::Tile> DataBase::CreateTile(const TileData& aData, int aZoom, int aX, int aY)
    {
    // Bounds are the tile's map-coordinate rectangle; the rounded clip bounds the lines and fills
    // the "_clip" attribute.
    const RectFP bounds = TileUtils::MercatorTileToMapCoords(aZoom, aX, aY);
    const Rect clip = bounds.Rounded();
    auto tile = std::make_shared<Mvt::Tile>();

    // Made first so that "outline" is always layer 0 of every tile.
    Mvt::Layer& outline = tile->layers.emplace_back();
    outline.name = *m_layers[0];
    auto rectangle = std::make_unique<CBasicMapObject>(m_layers[0], MapObjectType::KPolygon, m_projection, 0, -1);
    Contour& ring = rectangle->AppendContour();
    ring.SetClosed(true);
    // The corners run min, (max x, min y), max, (min x, max y) around a closed ring.
    for (const Point& corner: { clip.min, Point(clip.max.x, clip.min.y), clip.max, Point(clip.min.x, clip.max.y) })
        ring.AppendPoint(OutlinePoint(corner));
    outline.objects.push_back(std::move(rectangle));

    for (const TileData::Layer& layer: aData.layers)
        {
        // Each layer has its own extent: tile coordinates 0 to e span the tile, y downwards.
        if (layer.extent == 0)
            throw Result(KErrorCorrupt);
        const double e = layer.extent;
        const double s = (bounds.max.x - bounds.min.x) / e;
        // The scale s is map units per tile unit, for example 2 for extent 4096 on a tile 8192
        // wide; y is negated and offset by e * s, which is bounds.max.y for a square tile.
        const AffineTransform transform(s, 0, 0, -s, bounds.min.x, bounds.min.y + e * s);
        ReadMapObjectsFromLayer(*tile, layer, transform, clip);
        }
    return tile;
    }

void DataBase::ReadMapObjectsFromLayer(Mvt::Tile& aTile, const TileData::Layer& aLayer, const AffineTransform& aTransform, const Rect& aClip)
    {
    // Text "minx,miny,maxx,maxy" of the clip, built once per layer and shared by its polygons.
    const std::string clipText = fmt::format("{},{},{},{}", aClip.min.x, aClip.min.y, aClip.max.x, aClip.max.y);
    const String clipAttribute(clipText.data(), unsigned(clipText.size()));
    static const String KClipKey("_clip");
    ImportRules::TObjectOutputs outputs;
    // The layer of the last output, reused while the next ones name the same.
    bool haveLayer = false;
    // layerIndex indexes the database's layers and tileLayerIndex the tile's; they are valid only
    // while haveLayer is true.
    int layerIndex = -1;
    size_t tileLayerIndex = 0;
    for (const TileData::Feature& feature: aLayer.features)
        {
        const ObjectInput input(aLayer, feature);
        // The rules decide which objects, if any, a feature yields; a feature that yields none is
        // skipped before its geometry is decoded.
        input.ApplyRuleArray(*m_ruleArray, outputs, MapObjectType(feature.type));
        if (outputs.empty())
            continue;
        // The geometry is decoded once per feature and copied into each output's object.
        const std::vector<Contour> contours = DecodeGeometry(feature.geometry, aTransform);
        for (const std::unique_ptr<ImportRules::CObjectOutput>& output: outputs)
            {
            // Only point, line and polygon outputs become objects.
            if (output->type < int32_t(MapObjectType::KPoint) || output->type > int32_t(MapObjectType::KPolygon))
                continue;
            if (!haveLayer || aTile.layers[tileLayerIndex].name != output->layer)
                {
                // Cleared before the lookup, so an output with an unknown layer is skipped and the
                // next output looks its layer up again.
                haveLayer = false;
                layerIndex = LayerIndex(output->layer);
                if (layerIndex < 0)
                    continue;
                tileLayerIndex = 0;
                // Tile layers are searched by name and appended in order of first use, so each
                // name appears at most once per tile.
                while (tileLayerIndex < aTile.layers.size() && aTile.layers[tileLayerIndex].name != output->layer)
                    tileLayerIndex++;
                if (tileLayerIndex == aTile.layers.size())
                    aTile.layers.emplace_back().name = *m_layers[size_t(layerIndex)];
                haveLayer = true;
                }
            const MapObjectType type = MapObjectType(output->type);
            // The object takes the feature's id, so all objects of one feature share it.
            auto object = std::make_unique<CBasicMapObject>(m_layers[size_t(layerIndex)], type, m_projection, feature.id, -1);
            object->SetFeatureInfo(output->featureInfo);
            if (output->attributes.Length())
                object->SetStringAttributes(output->attributes);
            if (type == MapObjectType::KLine)
                {
                // Lines are cut at the tile's edge, so that neighbouring tiles do not draw them twice.
                Outline path;
                for (const Contour& contour: contours)
                    path.AppendContour() = contour;
                // A line wholly outside the clip yields no contours but is still added.
                Outline clipped = path.ClippedPath(aClip);
                for (unsigned i = 0; i < clipped.Contours(); i++)
                    object->AppendContour(std::move(clipped.ContourAt(i)));
                }
            else
                {
                // Polygons stay whole; the painter clips them to the rectangle that "_clip" gives.
                if (type == MapObjectType::KPolygon)
                    object->SetStringAttribute(KClipKey, clipAttribute);
                for (const Contour& contour: contours)
                    object->AppendContour(Contour(contour));
                }
            aTile.layers[tileLayerIndex].objects.push_back(std::move(object));
            }
        }
    }

bool Context::OnSearch()
    {
    // Resets the cursor, so a context can run several queries one after another.
    m_tiles.clear();
    m_tileIndex = 0;
    m_objects = nullptr;
    m_objectIndex = 0;
    m_count = 0;
    // Searches get nothing here; FindText and related calls go to the geocoding service instead.
    if (m_param.purpose == KSearchPurpose)
        return false;
    m_dataBase.LoadData(m_param.clip.Bounds(), m_param.scale);
    // Copies the shared pointers, so the tiles outlive a later LoadData by this database.
    m_tiles = m_dataBase.LoadedData();
    return !m_tiles.empty();
    }

std::unique_ptr<MapObject> Context::Next()
    {
    // A condition with no tests is treated as none, and every object then gets style 0.
    const MapDataCondition* condition = m_param.condition && !m_param.condition->Tests().empty() ? m_param.condition.get() : nullptr;
    for (;;)
        {
        if (!m_objects)
            {
            if (m_tileIndex >= m_tiles.size())
                return nullptr;
            // At most one layer per tile has the name, as ReadMapObjectsFromLayer keeps names
            // unique.
            for (const Layer& layer: m_tiles[m_tileIndex]->layers)
                if (layer.name == m_param.layer)
                    {
                    m_objects = &layer.objects;
                    break;
                    }
            m_objectIndex = 0;
            if (!m_objects)
                {
                m_tileIndex++;
                continue;
                }
            }
        if (m_objectIndex >= m_objects->size())
            {
            m_objects = nullptr;
            m_tileIndex++;
            continue;
            }
        const MapObject& object = *(*m_objects)[m_objectIndex++];
        int style = 0;
        if (condition)
            {
            // A style of -1 means no style matched, so the object is passed over.
            style = condition->MatchedStyleIndex(object, nullptr, nullptr);
            if (style == -1)
                continue;
            }
        // Copies are handed out because the tile's objects are shared and must stay unchanged.
        auto copy = std::make_unique<CBasicMapObject>(object, 0, 0);
        UserData userData = object.UserData();
        // The matched style index goes into the low word of the user data.
        userData.SetLow(uint32_t(style));
        copy->SetUserData(userData);
        m_count++;
        return copy;
        }
    }

bool ObjectInput::Find(const MString& aName, ExpressionValue& aValue, const ExpressionValue*, unsigned) const
    {
    // An empty name never matches.
    if (aName.Length() == 0)
        {
        aValue = ExpressionValue();
        return false;
        }
    if (aName == "@layer")
        {
        aValue = ExpressionValue(Text(m_layer.name), KNumberNotGiven);
        return true;
        }
    const std::vector<uint32_t>& tags = m_feature.tags;
    // Tags are pairs of key index and value index; the bound i + 1 < size ignores an odd last
    // word.
    for (size_t i = 0; i + 1 < tags.size(); i += 2)
        {
        const uint32_t key = tags[i];
        const uint32_t value = tags[i + 1];
        // Indexes outside the layer's key or value tables are passed over.
        if (key >= m_layer.keys.size() || value >= m_layer.values.size())
            continue;
        if (m_layer.keys[key] == aName)
            {
            aValue = ExpressionValue(Text(m_layer.values[value]), KNumberNotGiven);
            return true;
            }
        }
    aValue = ExpressionValue();
    return false;
    }

void ObjectInput::Clear()
    {
    // Always throws, as the feature belongs to the tile and cannot be cleared.
    throw Result(KErrorUnimplemented);
    }

} // namespace HalvorineCore::Mvt
