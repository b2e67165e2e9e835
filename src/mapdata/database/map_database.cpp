/*
 * Holds the behaviour that every kind of map database shares: its list of layers, loading objects
 * layer by layer through a fresh context from NewContext, road loading with access bits corrected
 * for old files, and searches by point, clip or layer. Each layer-walking method calls
 * UpdateLayers before it reads m_layers. An ArenaLoan lends an allocator to the database for the
 * length of one load. Operations a kind does not offer throw KErrorUnimplemented.
 */
#include "mapdata/database/map_database.h"

#include <utility>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/clip_region.h"
#include "geometry/projection.h"
#include "mapdata/map_data_condition.h"
#include "mapdata/map_object.h"
#include "routing/route_profile.h"
#include "search/address.h"

namespace HalvorineCore {

namespace {

// The layer content flags of which a load for geometry needs at least one.
constexpr uint32_t KGeometryContentFlags = 0xE;
// The scale denominator at which roads are loaded.
constexpr int32_t KRoadScale = 25000;
// Route access bits 27 to 29: pedestrians, cycles and motor vehicles restricted.
constexpr uint32_t KOldAccessBits = FeatureInfo::KPedestriansRestrictedFlag | FeatureInfo::KCyclesRestrictedFlag |
                                    FeatureInfo::KMotorVehiclesRestrictedFlag;

/** A compiled condition, or none for no text; an empty text compiles to a condition without tests. */
std::shared_ptr<MapDataCondition> CompiledCondition(const MString* aCondition)
    {
    // A null pointer means no filtering, while a non-null empty text still yields a condition
    // object.
    if (!aCondition)
        return nullptr;
    return std::make_shared<MapDataCondition>(*aCondition);
    }

/** Map data older than version 7.1 records the access of roads differently. */
bool HasOldAccessBits(int32_t aFileKind, const DataVersion& aVersion)
    {
    // For example, map files of version 6.4 or 7.0 give true and 7.1 gives false; any other file
    // kind always gives false.
    return aFileKind == CMapDataBase::KMapFileKind &&
           (aVersion.majorVersion < 7 || (aVersion.majorVersion == 7 && aVersion.minorVersion == 0));
    }

/** A routable road: a line of a route class with exactly one contour of at least two points. */
bool IsRoad(const MapObject& aObject)
    {
    // A line with two contours, or with a single point, is not a road even if it has a route
    // class.
    return aObject.Type() == MapObjectType::KLine && (aObject.FeatureInfo().Word() & FeatureInfo::KRouteClassMask) != 0 &&
           aObject.Contours() == 1 && aObject.ContourByIndex(0).Points() >= 2;
    }

} // namespace

bool RoutingReads(FeatureInfo aInfo, const MString& aLayer)
    {
    // The height layers are "terrain-height-metres/..." and "terrain-height-feet/...".
    constexpr char KHeightLayers[] = "terrain-height-";
    // First takes the prefix of the layer name as long as the literal without its terminator, so
    // "terrain-height-metres/x" matches.
    return aInfo.Route() || aInfo.Type() == LetterFeatureType("jct") || aInfo.Type() == LetterFeatureType("trf") ||
           aLayer.First(sizeof(KHeightLayers) - 1) == KHeightLayers;
    }

CMapDataContext::~CMapDataContext() = default;

bool CMapDataContext::Search(const LayerDataParam& aParam)
    {
    // The parameters are stored before OnSearch, which reads them from m_param.
    m_param = aParam;
    return OnSearch();
    }

void MWritableMapDataBase::InsertMapObjects(const std::vector<std::unique_ptr<MapObject>>& aObjects, bool aReplace)
    {
    for (const std::unique_ptr<MapObject>& object: aObjects)
        {
        uint64_t id = 0;
        // The id that InsertMapObject writes back is discarded for each object.
        InsertMapObject(object->Type(), *object->LayerName(), *object, object->StringAttributes(), object->FeatureInfo(), id, aReplace);
        }
    }

void MWritableMapDataBase::Read(InputStream&, FileType)
    {
    throw Result(KErrorUnimplemented);
    }

CMapDataBase::CMapDataBase(std::unique_ptr<InputStream> aStream):
    m_stream(std::move(aStream))
    {
    // A null stream is rejected with KErrorInvalidParameter; otherwise the database starts named
    // after its stream.
    if (!m_stream)
        throw Result(KErrorInvalidParameter);
    m_name = m_stream->StreamName();
    }

CMapDataBase::CMapDataBase() = default;

CMapDataBase::~CMapDataBase() = default;

CMapDataBase::ArenaLoan::ArenaLoan(CMapDataBase& aDataBase, std::shared_ptr<MapObjectArena> aArena):
    m_dataBase(aDataBase),
    m_lent(aArena != nullptr)
    {
    // A null arena lends nothing, so the destructor leaves the allocator alone too.
    if (!m_lent)
        return;
    m_dataBase.m_stackAllocator = std::move(aArena);
    m_dataBase.OnSetStackAllocator();
    }

CMapDataBase::ArenaLoan::~ArenaLoan()
    {
    if (!m_lent)
        return;
    // The allocator is cleared when the loan ends, and the kind is told again through
    // OnSetStackAllocator.
    m_dataBase.m_stackAllocator.reset();
    m_dataBase.OnSetStackAllocator();
    }

// The operations a kind does not offer.

std::unique_ptr<CMapDataBase> CMapDataBase::ThreadSafeCopy(bool)
    {
    throw Result(KErrorUnimplemented);
    }

std::unique_ptr<MapObject> CMapDataBase::LoadObjectById(uint64_t)
    {
    throw Result(KErrorUnimplemented);
    }

RouterType CMapDataBase::OnlineRouterType() const
    {
    return RouterType(0);
    }

std::unique_ptr<Route> CMapDataBase::OnlineRoute(const RouteParam&)
    {
    throw Result(KErrorUnimplemented);
    }

Address CMapDataBase::ReverseGeocode(double, double, const char*)
    {
    throw Result(KErrorUnimplemented);
    }

// Layers.

void CMapDataBase::AppendLayer(const String& aName)
    {
    // Duplicates are not checked; LayerIndex finds the first.
    m_layers.emplace_back(aName);
    }

unsigned CMapDataBase::Layers()
    {
    UpdateLayers();
    return unsigned(m_layers.size());
    }

int CMapDataBase::LayerIndex(const String& aLayer)
    {
    UpdateLayers();
    // A linear search by exact name, giving -1 when no layer matches.
    for (size_t i = 0; i < m_layers.size(); i++)
        if (*m_layers[i] == aLayer)
            return int(i);
    return -1;
    }

// Loading.

void CMapDataBase::LoadObjects(MapObjectCallback aCallback, const MultiLayerDataParam& aParam, const std::set<String>* aSkipLayers,
                               std::shared_ptr<MapObjectArena> aArena)
    {
    const Rect border = MapBorderExtent();
    // A database with an empty border extent loads nothing.
    if (border.IsEmpty())
        return;
    // The loan lasts for the whole load and ends on every return path.
    const ArenaLoan loan(*this, std::move(aArena));
    UpdateLayers();
    for (size_t j = 0; j < aParam.size(); j++)
        {
        const LayerDataParam& param = aParam[j];
        // A non-empty clip that misses the border skips this parameter; an empty clip means no
        // clip.
        if (!param.clip.Bounds().IsEmpty() && !param.clip.Bounds().Intersects(border))
            continue;
        // Indexed, and the name held, so that a callback that adds layers does no harm.
        for (size_t i = 0; i < m_layers.size(); i++)
            {
            const RefCountedString name = m_layers[i];
            if (!name->LayerMatch(param.layer))
                continue;
            if (aSkipLayers && aSkipLayers->count(*name))
                continue;
            // A geometry load skips layers that have none of content flag bits 1 to 3.
            if (param.purpose == KGeometryPurpose && !(LayerContentTypeFlags(unsigned(i)) & KGeometryContentFlags))
                continue;
            LayerDataParam layerParam(param);
            layerParam.layer = *name;
            // An empty clip is widened to the largest rectangle, so the whole layer is loaded.
            if (layerParam.clip.Bounds().IsEmpty())
                layerParam.clip = ClipRegion(Rect::Largest());
            const std::unique_ptr<CMapDataContext> context = NewContext();
            if (!context->Search(layerParam))
                continue;
            while (std::unique_ptr<MapObject> object = context->Next())
                {
                UserData userData = object->UserData();
                // The high half of the user data records the index of the parameter that loaded
                // the object, so a caller can tell which request each object answers.
                userData.SetHigh(uint32_t(j));
                object->SetUserData(userData);
                // A false return from the callback ends the whole load, not just the current
                // layer.
                if (!aCallback(std::move(object)))
                    return;
                }
            }
        }
    }

void CMapDataBase::LoadRoads(MapObjectCallback aCallback, const Rect& aClip, std::shared_ptr<MapObjectArena> aArena)
    {
    const ArenaLoan loan(*this, std::move(aArena));
    UpdateLayers();
    for (size_t i = 0; i < m_layers.size(); i++)
        {
        if (!LayerMayContainRoutableObjects(unsigned(i)))
            continue;
        const RefCountedString name = m_layers[i];
        // A false result means the callback asked to stop, so no later layer is loaded.
        if (!LoadRoutableObjectsInLayer(aCallback, aClip, *name))
            return;
        }
    }

bool CMapDataBase::LoadRoutableObjectsInLayer(MapObjectCallback aCallback, const Rect& aClip, const MString& aLayer)
    {
    LayerDataParam param;
    param.layer = aLayer;
    param.clip = ClipRegion(aClip);
    // Roads are always loaded at the scale 25000, whatever the caller's view.
    param.scale = KRoadScale;
    const std::unique_ptr<CMapDataContext> context = NewContext();
    // A layer with no results counts as done, so loading goes on to the next layer.
    if (!context->Search(param))
        return true;
    const bool oldAccessBits = HasOldAccessBits(m_fileKind, m_fileVersion);
    while (std::unique_ptr<MapObject> object = context->Next())
        {
        if (!IsRoad(*object))
            continue;
        // Old data set bit 27 alone for roads that are closed to some but not all three.
        const uint32_t word = object->FeatureInfo().Word();
        // Unless all three flags are set, the pedestrian flag is cleared: a word with only bit 27
        // loses it, one with bits 27 and 29 keeps only bit 29, and one with all three is
        // unchanged.
        if (oldAccessBits && (word & KOldAccessBits) != KOldAccessBits)
            object->SetFeatureInfo(FeatureInfo::FromWord(word & ~FeatureInfo::KPedestriansRestrictedFlag));
        if (!aCallback(std::move(object)))
            return false;
        }
    return true;
    }

// Searches.

void CMapDataBase::Find(const Point& aCentre, int aRadius, MapObjectCallback aCallback, const MString* aCondition)
    {
    // The sums are taken in 64 bits before the narrowing; centre (100, 200) and radius 10 give the
    // square from (90, 190) to (110, 210).
    const Rect square(int32_t(int64_t(aCentre.x) - aRadius), int32_t(int64_t(aCentre.y) - aRadius),
                      int32_t(int64_t(aCentre.x) + aRadius), int32_t(int64_t(aCentre.y) + aRadius));
    Find(ClipRegion(square), std::move(aCallback), aCondition);
    }

void CMapDataBase::Find(const ClipRegion& aClip, MapObjectCallback aCallback, const MString* aCondition)
    {
    UpdateLayers();
    LayerDataParam param;
    param.clip = aClip;
    param.purpose = KSearchPurpose;
    // The condition is compiled once and shared by every layer's parameters.
    param.condition = CompiledCondition(aCondition);
    MultiLayerDataParam params;
    params.reserve(m_layers.size());
    // One parameter per layer in layer order, so the user data index that LoadObjects sets matches
    // the layer's index.
    for (const RefCountedString& name: m_layers)
        {
        param.layer = *name;
        params.push_back(param);
        }
    LoadObjects(std::move(aCallback), params, nullptr, nullptr);
    }

void CMapDataBase::FindInLayer(const MString& aLayer, const ClipRegion& aClip, MapObjectCallback aCallback, const MString* aCondition)
    {
    LayerDataParam param;
    param.layer = aLayer;
    param.clip = aClip;
    param.purpose = KSearchPurpose;
    // An empty condition counts as none here, unlike Find, which compiles it.
    if (aCondition && aCondition->Length())
        param.condition = CompiledCondition(aCondition);
    const std::unique_ptr<CMapDataContext> context = NewContext();
    if (!context->Search(param))
        return;
    while (std::unique_ptr<MapObject> object = context->Next())
        if (!aCallback(std::move(object)))
            return;
    }

void CMapDataBase::FindInLayer(const MString& aLayer, const ClipRegion& aClip, std::vector<std::unique_ptr<MapObject>>& aObjects,
                               const MString* aCondition)
    {
    // Objects are appended, so anything already in aObjects stays.
    FindInLayer(aLayer, aClip, [&aObjects](std::unique_ptr<MapObject> aObject)
        {
        aObjects.push_back(std::move(aObject));
        return true;
        }, aCondition);
    }

void CMapDataBase::WriteMapObjectsInMapCoords(OutputStream& aStream, const LayerDataParam& aParam)
    {
    const std::unique_ptr<CMapDataContext> context = NewContext();
    if (!context->Search(aParam))
        return;
    // Every object the context gives is written, with no callback to stop early.
    while (const std::unique_ptr<MapObject> object = context->Next())
        object->WriteInMapCoords(aStream);
    }

// State.

bool CMapDataBase::IsCompatible(const CMapDataBase& aOther) const
    {
    // Databases differ when their point formats differ, whatever their projections.
    if (m_pointFormat != aOther.m_pointFormat)
        return false;
    // When only one of the two has a projection they differ; when neither has one they match.
    if (!m_projection || !aOther.m_projection)
        return !m_projection && !aOther.m_projection;
    return m_projection->DestText() == aOther.m_projection->DestText();
    }

void CMapDataBase::CopyHelper(const CMapDataBase& aOther)
    {
    // The fields above are safe to assign to themselves, so a self-copy does them and then stops
    // before the names, layers and strings.
    m_handle = aOther.m_handle;
    // A relaxed store, since the count is copied as a plain value with no ordering against other
    // fields.
    m_changeCount.store(aOther.ChangeCount(), std::memory_order_relaxed);
    m_tileUseStamp = aOther.m_tileUseStamp;
    SetEnabled(aOther.Enabled());
    m_projection = aOther.m_projection;
    m_routeProfiles = aOther.m_routeProfiles;
    m_routeProfileSections = aOther.m_routeProfileSections;
    m_pointFormat = aOther.m_pointFormat;
    m_extent = aOther.m_extent;
    m_extentPathSource = aOther.m_extentPathSource;
    m_extentInDegrees = aOther.m_extentInDegrees;
    m_dataVersion = aOther.m_dataVersion;
    m_fileVersion = aOther.m_fileVersion;
    m_fileKind = aOther.m_fileKind;
    m_providerParam = aOther.m_providerParam;
    if (&aOther == this)
        return;
    m_name = aOther.m_name;
    m_extentPath = aOther.m_extentPath;
    m_layers = aOther.m_layers;
    m_dataSetName = aOther.m_dataSetName;
    m_copyright = aOther.m_copyright;
    }

} // namespace HalvorineCore
