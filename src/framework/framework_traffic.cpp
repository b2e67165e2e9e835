// Traffic information: events, speed limits and forbidden areas as objects of the in-memory map's
// layer "traffic" and as dynamic routing information of the navigator's router, kept in step
// under one id.

#include "framework/framework.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>

#include "core/outcome.h"
#include "framework/framework_engine.h"
#include "framework/traffic/datex2.h"
#include "framework/traffic/openlr_match.h"
#include "framework/traffic/traffic_event.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/map_object.h"
#include "routing/dynamic_routing_info.h"

namespace HalvorineCore {

namespace {

/** The in-memory map, as the data set resolves handle 0. */
constexpr uint32_t KTrafficMapHandle = 0;
constexpr const char* KTrafficLayer = "traffic";
constexpr const char* KTrafficLayerCondition = "@layer='traffic'";
/** Map units per metre of the circles of traffic events. */
constexpr double KTrafficCircleUnitsPerMetre = 32;

/** The speed held to 0 ... 255 km/h; KErrorInvalidParameter for a speed that is not a number. */
double ClampedTrafficSpeed(double aSpeed)
    {
    if (std::isnan(aSpeed))
        throw Result(KErrorInvalidParameter);
    return std::clamp(aSpeed, 0.0, 255.0);
    }

/**
The feature info of a traffic object: the unknown non-route type, level 0, and as sub-type the
clamped speed rounded half up plus aSideBits (256 for a line on a road driven on the right, 512 on
the left).
*/
FeatureInfo TrafficFeatureInfo(double aClampedSpeed, unsigned aSideBits)
    {
    const unsigned subType = unsigned(aClampedSpeed + 0.5) | aSideBits;
    return FeatureInfo::FromWord((subType << 21) | 0x800);
    }

/** The object that an insertion with this id would replace, to be put back should the addition fail; null for none. */
std::unique_ptr<MapObject> ObjectToBeReplaced(const FrameworkMapDataSet& aDataSet, uint64_t aId)
    {
    return aId ? aDataSet.LoadMapObject(KTrafficMapHandle, aId) : nullptr;
    }

/**
Undoes the insertion of a traffic object whose speed limit could not be added: the object goes,
the one it replaced (if any) comes back, and aId gets the id asked for again. A failure of the
undoing itself is dropped, so that the caller passes on the failure that made it necessary.
*/
void UndoTrafficObject(FrameworkMapDataSet& aDataSet, uint64_t& aId, uint64_t aRequestedId, const MapObject* aReplaced) noexcept
    {
    try
        {
        if (aReplaced)
            {
            uint64_t id = aId;
            aDataSet.InsertMapObject(KTrafficMapHandle, aReplaced->Type(), *aReplaced->LayerName(), *aReplaced,
                                     String(aReplaced->StringAttributes()), aReplaced->FeatureInfo(), id, true);
            }
        else
            {
            uint64_t count = 0;
            aDataSet.DeleteMapObjectRange(KTrafficMapHandle, aId, aId, count, String(KTrafficLayerCondition));
            }
        }
    catch (...)
        {
        }
    aId = aRequestedId;
    }

} // namespace

Framework& Framework::TrafficFramework()
    {
    if (m_traffic_framework)
        {
        m_traffic_framework->SyncMapData(*this);
        return *m_traffic_framework;
        }
    // Made from the maps alone: the view, style sheets and settings of this framework belong to
    // its own thread, and matching needs none of them.
    Result result = KErrorNone;
    std::shared_ptr<FrameworkMapDataSet> dataSet = m_map_data_set->Copy(result, false, true, false);
    if (!dataSet)
        throw Result(result ? result : KErrorGeneral);
    auto traffic = std::make_unique<Framework>();
    std::shared_ptr<FrameworkEngine> engine = dataSet->Engine();
    if (const Result constructed = traffic->Construct(Param(), std::move(engine), std::move(dataSet), nullptr, nullptr, nullptr))
        throw constructed;
    m_traffic_framework = std::move(traffic);
    return *m_traffic_framework;
    }

void Framework::CreateTrafficNavigator(const Framework& aTraffic)
    {
    // A navigator that a change of the routing data has doomed is used still: this framework's
    // own thread replaces it, and the traffic with it, when it takes up that change.
    if (!m_navigator)
        MakeNavigator(aTraffic);
    }

void Framework::TrafficObjectsChanged(Framework& aTraffic)
    {
    const std::shared_ptr<CMapDataBase> memory = aTraffic.m_map_data_set->MapDb(KTrafficMapHandle, true);
    if (memory)
        m_map_data_set->AccountForChangeThroughCopy(KTrafficMapHandle, memory->Extent());
    }

void Framework::AddLineSpeedLimitHelper(uint64_t& aId, const std::vector<LRPoint>& aPoints, double aSpeed, uint32_t aVehicleTypes,
                                        bool aClosed)
    {
    std::lock_guard trafficLock(m_traffic_mutex);
    AddLineSpeedLimitLocked(aId, aPoints, aSpeed, aVehicleTypes, aClosed);
    }

void Framework::AddLineSpeedLimitLocked(uint64_t& aId, const std::vector<LRPoint>& aPoints, double aSpeed, uint32_t aVehicleTypes,
                                        bool aClosed)
    {
    if (aPoints.size() < (aClosed ? 3u : 2u))
        throw Result(KErrorInvalidParameter);
    const double speed = ClampedTrafficSpeed(aSpeed);
    Framework& traffic = TrafficFramework();

    // Each point on its road, with the direction of travel there as its heading: OpenLR gives the
    // last point's bearing looking back along the road. A point whose bearing is not known (GML
    // coordinates, say) gets no heading: its bearing of 0 would send the route north from it.
    std::vector<Point2<double>> positions;
    std::vector<double> headings;
    std::vector<bool> headingKnown;
    bool driveOnLeft = false;
    for (size_t i = 0; i < aPoints.size(); i++)
        {
        const LRPoint& point = aPoints[i];
        double bearing = point.bearing;
        if (i + 1 == aPoints.size())
            {
            bearing += 180;
            if (bearing >= 360)
                bearing -= 360;
            }
        const OpenLR::BestRoadMatchResult match =
            OpenLR::BestRoadMatch(traffic, point.position, point.functionalRoadClass, point.formOfWay, bearing, point.bearingFlag);
        if (!match.road)
            throw Result(KErrorTrafficRouteNotMatched);
        positions.emplace_back(std::round(match.nearestPoint.x), std::round(match.nearestPoint.y));
        headings.push_back(bearing);
        headingKnown.push_back(point.bearingFlag);
        if (i == 0)
            {
            const FeatureInfo road = match.road->FeatureInfo();
            driveOnLeft = road.Route() && (road.Word() & FeatureInfo::KDriveOnLeftFlag);
            }
        }
    // The route server wants one location-reference point per route point: the closing point
    // gets the first's, which no leg starts from.
    std::vector<LRPoint> legPoints = aPoints;
    if (aClosed && positions.back() != positions.front())
        {
        positions.push_back(positions.front());
        headings.push_back(headings.front());
        headingKnown.push_back(headingKnown.front());
        legPoints.push_back(aPoints.front());
        }
    RouteCoordSet coordSet(positions, CoordType::KMap, HalvorineCore::LocationMatchParam());
    for (size_t i = 0; i < coordSet.points.size(); i++)
        {
        coordSet.points[i].heading = headings[i];
        coordSet.points[i].headingKnown = headingKnown[i];
        }
    std::lock_guard navigatorLock(m_navigator_mutex);
    RouteParam param;
    param.routePoints = CreateRoutePointArray(coordSet);
    CreateTrafficNavigator(traffic);
    CNavigator& navigator = *m_navigator;
    // The traffic there already must not bend the route along which the new traffic lies.
    const bool wasEnabled = navigator.EnableDynamicRoutingInfo(false);
    Contour geometry;
    geometry.SetClosed(aClosed);
    std::vector<Router::TArcAndDirection> arcs;
    try
        {
        navigator.GetRouteGeometry(param, &legPoints, geometry, aClosed ? nullptr : &arcs, false);
        }
    catch (...)
        {
        navigator.EnableDynamicRoutingInfo(wasEnabled);
        throw;
        }
    navigator.EnableDynamicRoutingInfo(wasEnabled);

    const unsigned sideBits = aClosed ? 0 : driveOnLeft ? 512 : 256;
    const uint64_t requestedId = aId;
    FrameworkMapDataSet& dataSet = *traffic.m_map_data_set;
    const std::unique_ptr<MapObject> replaced = ObjectToBeReplaced(dataSet, aId);
    dataSet.InsertMapObject(KTrafficMapHandle, String(KTrafficLayer), geometry, String(), TrafficFeatureInfo(speed, sideBits), aId, true);
    try
        {
        if (aClosed)
            navigator.AddSpeedLimit(aId, geometry, speed, aVehicleTypes);
        else
            navigator.AddSpeedLimit(aId, arcs, speed, aVehicleTypes);
        }
    catch (...)
        {
        UndoTrafficObject(dataSet, aId, requestedId, replaced.get());
        TrafficObjectsChanged(traffic);
        throw;
        }
    TrafficObjectsChanged(traffic);
    }

Result Framework::AddLineSpeedLimit(uint64_t& aId, const std::vector<LRPoint>& aPoints, double aSpeed, uint32_t aVehicleTypes)
    {
    return Outcome([&] { AddLineSpeedLimitHelper(aId, aPoints, aSpeed, aVehicleTypes, false); });
    }

Result Framework::AddClosedLineSpeedLimit(uint64_t& aId, const std::vector<LRPoint>& aPoints, double aSpeed, uint32_t aVehicleTypes)
    {
    return Outcome([&] { AddLineSpeedLimitHelper(aId, aPoints, aSpeed, aVehicleTypes, true); });
    }

Result Framework::AddPolygonSpeedLimit(uint64_t& aId, const Geometry& aPolygon, double aSpeed, uint32_t aVehicleTypes)
    {
    return Outcome([&]
        {
        if (!aPolygon.closed)
            throw Result(KErrorInvalidParameter);
        const double speed = ClampedTrafficSpeed(aSpeed);
        std::lock_guard navigatorLock(m_navigator_mutex);
        CreateNavigator();
        CNavigator& navigator = *m_navigator;
        const Outline outline = OutlineInMapCoords(*this, aPolygon);
        const uint64_t requestedId = aId;
        const std::unique_ptr<MapObject> replaced = ObjectToBeReplaced(*m_map_data_set, aId);
        m_map_data_set->InsertMapObject(KTrafficMapHandle, String(KTrafficLayer), outline, String(), TrafficFeatureInfo(speed, 0), aId,
                                        true);
        try
            {
            navigator.AddSpeedLimit(aId, outline, speed, aVehicleTypes);
            }
        catch (...)
            {
            UndoTrafficObject(*m_map_data_set, aId, requestedId, replaced.get());
            throw;
            }
        });
    }

Result Framework::AddForbiddenArea(uint64_t& aId, const Geometry& aPolygon)
    {
    return AddPolygonSpeedLimit(aId, aPolygon, 0, 0);
    }

Result Framework::AddTrafficEvent(uint64_t& aId, const TrafficEvent& aEvent)
    {
    return Outcome([&]() -> Result
        {
        const TrafficInfo& info = aEvent.trafficInfo;
        const LocationRef& location = aEvent.location;
        if (info.speed >= 255)
            return KErrorUnimplemented;
        if (location.roadOrientation == RoadOrientation::KAgainstLineDirection || location.roadOrientation == RoadOrientation::KBoth)
            return KErrorUnimplemented;
        std::unique_lock navigatorLock(m_navigator_mutex);
        CreateNavigator();
        navigatorLock.unlock();
        const std::vector<LRPoint>& points = location.points;
        switch (location.kind)
            {
            case LocationRefKind::KLine:
                return AddLineSpeedLimit(aId, points, info.speed, info.vehicleTypes);
            case LocationRefKind::KClosedLine:
                return AddClosedLineSpeedLimit(aId, points, info.speed, info.vehicleTypes);
            case LocationRefKind::KCircle:
                {
                if (points.size() != 1 || !(location.radius > 0))
                    return KErrorInvalidParameter;
                const Point2<double> centre = ConvertPointInternal(points[0].position, CoordType::KDegrees, CoordType::KMap);
                // The point count follows the circumference in metres: 8 up to 4.5 km, one per 500 m beyond.
                const double circumference = 2 * std::numbers::pi * location.radius;
                const int sides = int(std::max(8.0, std::floor(std::floor(circumference) / 500)));
                Contour circle;
                circle.MakePolygon(centre.x, centre.y, location.radius * KTrafficCircleUnitsPerMetre, sides);
                return AddPolygonSpeedLimit(aId, Geometry(circle, CoordType::KMap, true), info.speed, info.vehicleTypes);
                }
            case LocationRefKind::KRectangle:
                {
                if (points.size() != 2)
                    return KErrorInvalidParameter;
                const Point2<double>& a = points[0].position;
                const Point2<double>& b = points[1].position;
                const double minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
                const double minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
                Geometry rectangle;
                rectangle.coordType = CoordType::KDegrees;
                rectangle.closed = true;
                rectangle.AppendPoint(OutlinePointFP(minX, minY));
                rectangle.AppendPoint(OutlinePointFP(minX, maxY));
                rectangle.AppendPoint(OutlinePointFP(maxX, maxY));
                rectangle.AppendPoint(OutlinePointFP(maxX, minY));
                return AddPolygonSpeedLimit(aId, rectangle, info.speed, info.vehicleTypes);
                }
            case LocationRefKind::KPolygon:
                {
                Geometry polygon;
                polygon.coordType = CoordType::KDegrees;
                polygon.closed = true;
                for (const LRPoint& point: points)
                    polygon.AppendPoint(OutlinePointFP(point.position.x, point.position.y));
                return AddPolygonSpeedLimit(aId, polygon, info.speed, info.vehicleTypes);
                }
            default:
                return KErrorUnimplemented;
            }
        });
    }

Result Framework::DeleteTrafficEvent(uint64_t aId)
    {
    return Outcome([&]
        {
        // Only a traffic object: the id may be that of any other object of the in-memory map.
        uint64_t count = 0;
        m_map_data_set->DeleteMapObjectRange(KTrafficMapHandle, aId, aId, count, String(KTrafficLayerCondition));
        std::lock_guard navigatorLock(m_navigator_mutex);
        if (m_navigator)
            m_navigator->DeleteSpeedLimit(aId);
        });
    }

void Framework::ClearTrafficInfoHelper()
    {
    Framework& traffic = TrafficFramework();
    uint64_t count = 0;
    traffic.m_map_data_set->DeleteMapObjectRange(KTrafficMapHandle, 0, std::numeric_limits<uint64_t>::max(), count,
                                                 String(KTrafficLayerCondition));
    TrafficObjectsChanged(traffic);
    std::lock_guard navigatorLock(m_navigator_mutex);
    if (m_navigator)
        m_navigator->ClearDynamicRoutingInfo();
    }

Result Framework::ClearTrafficInfo()
    {
    return Outcome([&]
        {
        std::lock_guard trafficLock(m_traffic_mutex);
        ClearTrafficInfoHelper();
        });
    }

double Framework::TrafficInfoSpeed(double aX, double aY, CoordType aType, uint32_t aVehicleTypes)
    {
    try
        {
        std::lock_guard navigatorLock(m_navigator_mutex);
        if (!CurrentNavigator())
            return 255;
        Point2<double> point(aX, aY);
        if (aType != CoordType::KMap)
            point = ConvertPointInternal(point, aType, CoordType::KMap);
        RoutePointInternal routePoint;
        routePoint.point = Point(int32_t(std::round(point.x)), int32_t(std::round(point.y)));
        routePoint.locationMatchParam = m_location_match_param;
        return m_navigator->GetTrafficInfoSpeed(routePoint, aVehicleTypes);
        }
    catch (...)
        {
        // The speed is the call's only answer: where it cannot be found, nothing is known (255).
        return 255;
        }
    }

Result Framework::EnableTrafficInfo(bool aEnable)
    {
    return Outcome([&]
        {
        std::lock_guard navigatorLock(m_navigator_mutex);
        CreateNavigator();
        m_navigator->EnableDynamicRoutingInfo(aEnable);
        });
    }

bool Framework::TrafficInfoEnabled() const
    {
    try
        {
        std::lock_guard navigatorLock(m_navigator_mutex);
        return CurrentNavigator() && m_navigator->DynamicRoutingInfoEnabled();
        }
    catch (...)
        {
        // The query never fails: a navigator that cannot answer has no traffic information on.
        return false;
        }
    }

TrafficUpdateResult Framework::UpdateTrafficFromDatex2(const std::string& aText)
    {
    TrafficUpdateResult outcome;
    // Called on the traffic updater's worker too, where nothing may escape.
    try
        {
        std::vector<TrafficEvent> events;
        outcome.result = Outcome([&] { events = OpenLR::ParseDatex2Xml(aText, MaxTrafficEvents()); });
        if (outcome.result)
            return outcome;
        outcome.eventCount = uint32_t(events.size());
        // One document replaces the traffic as a whole: another update, or a line addition, on
        // another thread waits for it rather than mixing its events into this one's.
        std::lock_guard trafficLock(m_traffic_mutex);
        outcome.result = Outcome([&] { ClearTrafficInfoHelper(); });
        if (outcome.result)
            return outcome;
        for (const TrafficEvent& event: events)
            {
            const LocationRefKind kind = event.location.kind;
            if (kind != LocationRefKind::KLine && kind != LocationRefKind::KClosedLine)
                continue;
            uint64_t id = 0;
            const Result result = Outcome([&]
                {
                AddLineSpeedLimitLocked(id, event.location.points, event.trafficInfo.speed, event.trafficInfo.vehicleTypes,
                                        kind == LocationRefKind::KClosedLine);
                });
            if (result == KErrorNone)
                outcome.addedCount++;
            else if (result != KErrorTrafficRouteNotMatched)
                {
                outcome.result = result;
                break;
                }
            }
        }
    catch (...)
        {
        outcome.result = CurrentExceptionResult();
        }
    return outcome;
    }

} // namespace HalvorineCore
