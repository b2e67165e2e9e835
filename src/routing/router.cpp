/*
 * Supplies what every router shares: default answers for optional features, the profile
 * compilation, and the dynamic routing calls that hand limits to the compiled profile. The default
 * Range keeps a range router from NewRangeRouter built over a square around the centre. It is
 * rebuilt when a search square no longer fits its extent or the road data state moves.
 * TakeDynamicRoutingInfo carries arc limits from an old router into this one through road
 * stretches. RoadDataState packs each database's handle and road change count into a fingerprint
 * for such checks. LoadData reads each database's roads and filters them by profile, restriction
 * and ferry type.
 */
#include "routing/router.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "mapdata/database/map_database.h"
#include "render/map.h"
#include "routing/dynamic_routing_info.h"
#include "routing/road_type.h"
#include "routing/route.h"
#include "routing/route_param.h"

namespace HalvorineCore::Router {

Rect SquareAround(Point aCentre, double aHalfSide)
    {
    // The half side is cut to whole units before the corners are formed. Example: centre (100,
    // 200) and half side 10.7 give the square (90, 190) to (110, 210).
    const double half = std::trunc(aHalfSide);
    return Rect(SaturatedTruncate(aCentre.x - half), SaturatedTruncate(aCentre.y - half), SaturatedTruncate(aCentre.x + half), SaturatedTruncate(aCentre.y + half));
    }

namespace {

bool Covers(const Rect& aOuter, const Rect& aInner)
    {
    // True when aInner lies wholly within aOuter, shared edges included. Range reuses its range
    // router only while this holds.
    return aOuter.min.x <= aInner.min.x && aOuter.min.y <= aInner.min.y && aInner.max.x <= aOuter.max.x && aInner.max.y <= aOuter.max.y;
    }

} // namespace

CRouter::CRouter(std::shared_ptr<CMap> aMap):
    map(std::move(aMap)),
    profile(RouteProfileType::KCar),
    dynamicRoutingInfo(std::make_shared<CDynamicRoutingInfo>(this))
    {
    }

CRouter::~CRouter() = default;

std::vector<TArcAndDirection> CRouter::NearestArcs(const RoutePointInternal&)
    {
    return { };
    }

unsigned CRouter::BuiltInProfileCount()
    {
    return 0;
    }

const RouteProfile* CRouter::BuiltInProfile(unsigned)
    {
    return nullptr;
    }

void CRouter::SetBuiltInProfile(unsigned)
    {
    throw Result(KErrorUnimplemented);
    }

unsigned CRouter::BuiltInProfileIndex() const
    {
    return 0;
    }

std::shared_ptr<std::vector<TExtendedRoadType>> CRouter::RoadTypeArray()
    {
    return nullptr;
    }

bool CRouter::ArcIntersects(const void*, const CPolygonSpeedLimit&) const
    {
    return false;
    }

Outline CRouter::Range(Point aCentre, uint32_t aLimit)
    {
    // The radius is what the fastest road of the profile covers within the limit.
    const double metres = profile.shortest ? double(aLimit)
                                           : double(aLimit) / KCostPerSecond * (2048.0 / std::max(profileInternal.minWeight, 1u)) / 3.6;
    // The result is used as a half side in whole map units, at 32 units per metre. Example: with
    // KCostPerSecond cost units per second, minWeight 16 and a limit of 3600 seconds, the speed
    // factor is 2048/16 = 128. That gives 3600 * 128 / 3.6 = 128000 metres, and a radius of
    // 4096000 units. The max with 1 keeps a zero weight from dividing by zero.
    const double radius = metres * 32;
    // The range router is rebuilt when there is none, when the search square leaves its extent, or
    // when the map's roads have changed since it was built. Without a map the road state is not
    // checked.
    if (!rangeRouter || !Covers(rangeRouter->Extent(), SquareAround(aCentre, radius)) || (map && !RoadDataStateIs(*map, rangeRouterDataState)))
        {
        // The old router is released before the new one loads its roads, so the two are never held
        // at once.
        rangeRouter.reset();
        if (map)
            rangeRouterDataState = RoadDataState(*map);
        // The new square is half again as large as needed, so later centres nearby with similar
        // limits still fit and reuse it.
        rangeRouter = NewRangeRouter(SquareAround(aCentre, radius * 1.5));
        }
    // The range is searched for this router's traveller, whichever profile the range router was made with.
    if (!(rangeRouter->profile == profile))
        {
        rangeRouter->profile = profile;
        // The range router's compiled profile must be rebuilt after the copy, or it would still
        // search with the old one.
        rangeRouter->SetProfileInternal();
        }
    return rangeRouter->Range(aCentre, aLimit);
    }

std::vector<uint32_t> CRouter::TimeAndDistanceMatrix(const std::vector<Point>&, const std::vector<Point>&, const LocationMatchParam&,
                                                     std::function<void(double, double)>*)
    {
    throw Result(KErrorUnimplemented);
    }

bool CRouter::MutuallyAccessible(const std::vector<RoutePointInternal>&, std::vector<uint32_t>*)
    {
    throw Result(KErrorUnimplemented);
    }

Rect CRouter::Extent()
    {
    return Rect(0, 0, 0, 0);
    }

void CRouter::SetProfileInternal()
    {
    // Done before compiling so the compiled profile sees the equal times. It rewrites profile
    // itself, which is why HasProfile compares in this form.
    if (!DrivingSideKnown())
        profile.crossTrafficTurnTime = profile.turnTime;
    profileInternal = TProfileInternal(profile, dynamicRoutingInfoEnabled ? dynamicRoutingInfo : nullptr, RoadTypeArray());
    }

bool CRouter::HasProfile(const RouteProfile& aProfile)
    {
    // Example: with the driving side unknown, a profile with turn time 5 and cross-traffic time 12
    // is compared as if its cross-traffic time were 5.
    if (DrivingSideKnown() || aProfile.crossTrafficTurnTime == aProfile.turnTime)
        return aProfile == profile;
    RouteProfile set = aProfile;
    set.crossTrafficTurnTime = set.turnTime;
    return set == profile;
    }

std::unique_ptr<Route> CRouter::CreateRoute()
    {
    std::unique_ptr<Route> route = CreateEmptyRoute();
    AppendRoute(*route);
    return route;
    }

std::unique_ptr<Route> CRouter::CreateEmptyRoute() const
    {
    // Without a map or a main database the route has no projection. It can then be written as XML
    // only while it has no points.
    return std::make_unique<Route>(profile, map && map->Db() ? map->Db()->Projection() : nullptr);
    }

void CRouter::ThrowUnlessTrafficInfo()
    {
    if (!HandlesTrafficInfo())
        throw Result(KErrorUnimplemented);
    }

void CRouter::UpdateProfileDynamicInfo()
    {
    // An empty information is handed over as null, so the compiled profile holds none while no
    // limit exists.
    if (dynamicRoutingInfoEnabled)
        profileInternal.SetDynamicRoutingInfo(dynamicRoutingInfo->Empty() ? nullptr : dynamicRoutingInfo);
    }

void CRouter::AddSpeedLimit(uint64_t aId, const MPath& aPolygon, double aSpeed, uint32_t aVehicleTypes)
    {
    // Checked first, so a router without traffic handling is left unchanged.
    ThrowUnlessTrafficInfo();
    dynamicRoutingInfo->AddSpeedLimit(aId, aPolygon, aSpeed, aVehicleTypes);
    UpdateProfileDynamicInfo();
    }

void CRouter::AddSpeedLimit(uint64_t aId, const std::vector<TArcAndDirection>& aArcs, double aSpeed, uint32_t aVehicleTypes)
    {
    ThrowUnlessTrafficInfo();
    dynamicRoutingInfo->AddSpeedLimit(aId, aArcs, aSpeed, aVehicleTypes);
    UpdateProfileDynamicInfo();
    }

void CRouter::DeleteSpeedLimit(uint64_t aId)
    {
    ThrowUnlessTrafficInfo();
    dynamicRoutingInfo->DeleteSpeedLimit(aId);
    UpdateProfileDynamicInfo();
    }

double CRouter::GetTrafficInfoSpeed(const RoutePointInternal& aPoint, uint32_t aVehicleTypes)
    {
    // 255 stands for no applicable limit. It is returned without looking up arcs when the
    // information is disabled or empty.
    if (!dynamicRoutingInfoEnabled || dynamicRoutingInfo->Empty())
        return 255;
    std::vector<TArcAndDirection> arcs;
    try
        {
        arcs = NearestArcs(aPoint);
        }
    catch (const Result& error)
        {
        // A router that says no road is near has no arc for a limit to apply to.
        if (error != KErrorNoRoadsNearStartOfRoute)
            throw;
        }
    if (arcs.empty())
        return 255;
    return dynamicRoutingInfo->GetTrafficInfoSpeed(arcs, aVehicleTypes);
    }

bool CRouter::EnableDynamicRoutingInfo(bool aEnable)
    {
    const bool previous = dynamicRoutingInfoEnabled;
    // An unchanged setting returns at once and leaves the compiled profile as it is.
    if (aEnable == previous)
        return previous;
    dynamicRoutingInfoEnabled = aEnable;
    profileInternal.SetDynamicRoutingInfo(aEnable && !dynamicRoutingInfo->Empty() ? dynamicRoutingInfo : nullptr);
    return previous;
    }

std::vector<std::optional<TRoadStretch>> CRouter::ArcStretches(const std::vector<const void*>& aArcs) const
    {
    return std::vector<std::optional<TRoadStretch>>(aArcs.size());
    }

std::vector<std::vector<const void*>> CRouter::StretchArcs(const std::vector<TRoadStretch>& aStretches) const
    {
    return std::vector<std::vector<const void*>>(aStretches.size());
    }

void CRouter::TakeDynamicRoutingInfo(CRouter& aOld)
    {
    // Each arc with limits is placed on its road by the old router and found again by this one.
    std::vector<const void*> oldArcs;
    // Only consecutive duplicates are dropped, so an arc is listed once only when ArcLimits yields
    // its keys grouped by arc.
    for (const auto& [key, limit]: aOld.dynamicRoutingInfo->ArcLimits())
        if (oldArcs.empty() || oldArcs.back() != key.arc)
            oldArcs.push_back(key.arc);
    const std::vector<std::optional<TRoadStretch>> stretches = aOld.ArcStretches(oldArcs);
    std::vector<TRoadStretch> placed;
    for (const std::optional<TRoadStretch>& stretch: stretches)
        if (stretch)
            placed.push_back(*stretch);
    // Only placed stretches are passed on, so found has one entry per placed stretch. The loop
    // below therefore indexes it with p, apart from i.
    const std::vector<std::vector<const void*>> found = StretchArcs(placed);

    std::map<TArcAndDirection, std::vector<TArcAndDirection>> newArcs;
    for (size_t i = 0, p = 0; i < oldArcs.size(); i++)
        {
        if (!stretches[i])
            continue;
        // Each old arc is mapped in both directions, each direction to the new arcs travelled the
        // same way.
        for (const bool forward: { true, false })
            {
            std::vector<TArcAndDirection>& arcs = newArcs[TArcAndDirection { oldArcs[i], forward }];
            for (const void* arc: found[p])
                arcs.push_back(TArcAndDirection { arc, forward });
            }
        p++;
        }
    const std::vector<TArcAndDirection> none;
    dynamicRoutingInfo->TakeLimits(*aOld.dynamicRoutingInfo, [&](const TArcAndDirection& aKey) -> const std::vector<TArcAndDirection>&
        {
        const auto arcs = newArcs.find(aKey);
        // A key with no mapping gets the empty list, so its limits are dropped.
        return arcs != newArcs.end() ? arcs->second : none;
        });
    dynamicRoutingInfoEnabled = aOld.dynamicRoutingInfoEnabled;
    // Recompiling makes the taken limits and the taken setting reach the compiled profile.
    SetProfileInternal();
    }

std::vector<uint64_t> RoadDataState(const CMap& aMap)
    {
    std::vector<uint64_t> state;
    if (const auto array = aMap.MapDataBaseArray())
        for (const auto& database: *array)
            state.push_back(database ? uint64_t(database->Handle()) << 32 | database->RoadChangeCount() : 0);
    return state;
    }

bool RoadDataStateIs(const CMap& aMap, const std::vector<uint64_t>& aState)
    {
    size_t i = 0;
    if (const auto array = aMap.MapDataBaseArray())
        for (const auto& database: *array)
            if (i >= aState.size() || aState[i++] != (database ? uint64_t(database->Handle()) << 32 | database->RoadChangeCount() : 0))
                return false;
    // Fails when the map has more or fewer databases than the state. An empty state never matches,
    // so a map without databases always reads as changed.
    return i == aState.size() && i > 0;
    }

void LoadData(const std::vector<CMapDataBase*>& aDataBases, std::vector<std::unique_ptr<MapObject>>& aRoads, const Rect& aClip,
              const TProfileInternal* aProfile, bool aIncludeFerries, bool aIncludeRestricted,
              std::shared_ptr<StackAllocatorBase<1048576>> aAllocator)
    {
    for (CMapDataBase* database: aDataBases)
        {
        // Null entries in the list are skipped.
        if (!database)
            continue;
        // The callback returns true on every path, whether the road is kept or dropped; a dropped
        // road is simply not appended.
        auto keep = [&](std::unique_ptr<MapObject> aRoad)
            {
            const FeatureInfo info = aRoad->FeatureInfo();
            if (aProfile)
                {
                // The row is picked by the road's extended type, and an impassable row drops the
                // road.
                const TProfileInternal::TWeight& row = aProfile->weights[TExtendedRoadType(*aRoad).WeightIndex()];
                if (row.weight == KImpassable)
                    return true;
                // A route-flagged road is dropped as restricted when its vehicle-type bits, the
                // row's access mask and the vehicle's access flags share a bit.
                if (!aIncludeRestricted && info.Route() && (info.Word() & KVehicleTypeBits & row.accessMask & aProfile->vehicle.accessFlags))
                    return true;
                }
            if (!aIncludeFerries && (info.Type() == KVehicularFerry || info.Type() == KPassengerFerry))
                return true;
            // Stored before the road is moved into aRoads, since RoadDataBase later reads the
            // database back from the road's user data.
            SetRoadDataBase(*aRoad, database);
            aRoads.push_back(std::move(aRoad));
            return true;
            };
        database->LoadRoads(keep, aClip, aAllocator);
        }
    }

} // namespace HalvorineCore::Router
