// The route on the map: the route in use, its route points, the vehicle and route choices as
// objects of the in-memory map in layers "route" and "route/...", which the style sheet draws;
// and the operations that take a route into use, turn it round, delete, read and write it.

#include "framework/framework.h"

#include <cstdint>
#include <fmt/format.h>
#include <utility>

#include "core/file.h"
#include "core/outcome.h"
#include "core/stream.h"
#include "geometry/path_operations.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/map_object.h"
#include "mapdata/reserved_names.h"
#include "navigation/navigator.h"
#include "render/map.h"
#include "routing/route.h"

namespace HalvorineCore {

namespace {

// The layer names, made once at load.
const String TheRouteLayer(KRouteDisplayLayer);
const String TheRouteStartLayer(KRouteStartLayer);
const String TheRouteEndLayer(KRouteEndLayer);
const String TheRouteWaypointLayer(KRouteWaypointLayer);
const String TheRoutePositionLayer(KRoutePositionLayer);
const String TheRouteVectorLayer(KRouteVectorLayer);
const String TheRouteChoiceLayer(KRouteChoiceLayer);

/** Selects the objects of the route layers. */
const String TheRouteObjectCondition("@layer='route'||@layer eqw 'route/*'");

/** Half the width of the band about a route: 10 m in map units. */
constexpr int KRouteEnvelopeRadius = 320;
/** The level of the route and the vehicle, above most of the map. */
constexpr unsigned KRouteLevel = 7;
/** The level of route points. */
constexpr unsigned KRoutePointLevel = 4;

// Takes a copy of the feature info, sets only its level field, and returns the copy.
FeatureInfo WithLevel(FeatureInfo aInfo, unsigned aLevel)
    {
    aInfo.SetField(FeatureInfo::KLevel, aLevel);
    return aInfo;
    }

/** A route point's feature info: a waypoint with its number as the sub-type. */
FeatureInfo RoutePointFeatureInfo(unsigned aNumber)
    {
    // Route points sit at level 4, below the route line and the vehicle at level 7.
    return WithLevel(FeatureInfo(LetterFeatureType("wpt"), aNumber), KRoutePointLevel);
    }

FeatureInfo VehicleFeatureInfo()
    {
    // The vehicle shares the route's level.
    return WithLevel(FeatureInfo(KUnknownNonRouteType), KRouteLevel);
    }

/** Writes the route in the file type: route XML or GPX; KErrorUnimplemented for others, before anything is written. */
void WriteRoute(const Route& aRoute, OutputStream& aStream, FileType aType)
    {
    // Any type other than route XML is written as GPX; both callers test IsRouteFileType first.
    const Result result = aType == FileType::KRouteXmlFile ? aRoute.WriteAsXml(aStream) : aRoute.WriteAsGpx(aStream);
    if (result)
        throw result;
    }

bool IsRouteFileType(FileType aType)
    {
    return aType == FileType::KRouteXmlFile || aType == FileType::KGpxFile;
    }

} // namespace

void Framework::DeleteRouteObjects()
    {
    uint64_t count = 0;
    // Over the whole id range, every in-memory object whose layer is "route" or under "route/" is
    // deleted, including route points, route choices and the vehicle.
    m_map_data_set->DeleteMapObjectRange(KMemoryMapHandle, 0, UINT64_MAX, count, TheRouteObjectCondition);
    // The stored ids are cleared so that later inserts do not refer to objects that are gone.
    m_route_travelled_line_id = 0;
    m_route_travelled_envelope_id = 0;
    m_route_ahead_line_id = 0;
    m_route_ahead_envelope_id = 0;
    m_route_vector_id = 0;
    }

// Inserts the same path twice with the same attributes and feature info: once as a line and once
// as a 10 m band with butt ends. The ids are passed by reference with replace set.
void Framework::InsertRouteObject(const MPath& aPath, const MString& aLayer, const HalvorineCore::RouteProfile& aProfile, int aNumber,
                                  double aTime, double aDistance, bool aTravelled, uint64_t& aLineId, uint64_t& aEnvelopeId)
    {
    String attributes;
    String time;
    AppendTime(time, aTime);
    String distance;
    AppendDistance(distance, aDistance, true);
    attributes.SetAttribute(String("_route:time"), time);
    attributes.SetAttribute(String("_route:distance"), distance);
    // The number is the profile number: 0 for the route in use, and the choice's index in
    // DisplayRouteChoices.
    attributes.SetAttribute(String("_route:profile_number"), String(fmt::format("{}", aNumber)));
    attributes.SetAttribute(String(KRouteProfileNameAttribute), String(aProfile.name));
    attributes.SetAttribute(String("_route:shortest"), String(aProfile.shortest ? "true" : "false"));
    attributes.SetAttribute(String("_route:travelled"), String(aTravelled ? "true" : "false"));
    const FeatureInfo featureInfo = WithLevel(FeatureInfo(LetterFeatureType("rut")), KRouteLevel);
    m_map_data_set->InsertMapObject(KMemoryMapHandle, aLayer, aPath, attributes, featureInfo, aLineId, true);
    m_map_data_set->InsertEnvelopeMapObject(KMemoryMapHandle, aLayer, aPath, KRouteEnvelopeRadius, attributes, featureInfo, aEnvelopeId,
                                            true, LineCap::KButt, false);
    }

void Framework::InsertRouteObjects(const Point* aPosition)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    const std::shared_ptr<HalvorineCore::Route> route = m_navigator ? m_navigator->Route() : nullptr;
    if (!route)
        return;
    // Route points are whole map units, so the vehicle position can be compared with them
    // directly.
    const OnCurveContour path = route->Path();
    const unsigned points = path.Points();
    if (!points)
        return;
    // The index of the last point; split is compared against it as a fractional point index.
    const unsigned last = points - 1;

    // With no position, split stays 0 and the totals stay the route's own, so the whole route is
    // shown as ahead.
    double split = 0;
    double distanceAhead = route->Distance();
    double timeAhead = route->Time();
    if (aPosition)
        {
        // Only the fractional index of the nearest place on the path is asked for; it is written
        // to split.
        path.DistanceFromPoint(Point2<double>(aPosition->x, aPosition->y), nullptr, nullptr, nullptr, nullptr, &split, false);
        // The remaining distance and time come from the navigator, not from split.
        distanceAhead = m_navigator->DistanceToDestination();
        timeAhead = m_navigator->EstimatedTimeToDestination();
        }

    // Removes one line and band pair and clears its ids, for a part of the route that has become
    // empty.
    const auto deleteObjects = [this](uint64_t& aLineId, uint64_t& aEnvelopeId)
        {
        const uint64_t ids[2] = { aLineId, aEnvelopeId };
        uint64_t count = 0;
        m_map_data_set->DeleteMapObjectArray(KMemoryMapHandle, ids, 2, count, String());
        aLineId = 0;
        aEnvelopeId = 0;
        };
    // For example, with 5 points (last = 4) and split = 2.5, the part ahead runs from 2.5 to 4 and
    // the travelled part from 0 to 2.5. At split = 4 nothing is ahead, and that pair is deleted.
    if (split < last)
        InsertRouteObject(path.SubContourBetweenFractionalPoints(split, last), TheRouteLayer, route->Profile(), 0, timeAhead, distanceAhead,
                          false, m_route_ahead_line_id, m_route_ahead_envelope_id);
    else
        deleteObjects(m_route_ahead_line_id, m_route_ahead_envelope_id);
    // The travelled time and distance are the route's totals minus what lies ahead.
    if (split > 0)
        InsertRouteObject(path.SubContourBetweenFractionalPoints(0, split), TheRouteLayer, route->Profile(), 0, route->Time() - timeAhead,
                          route->Distance() - distanceAhead, true, m_route_travelled_line_id, m_route_travelled_envelope_id);
    else
        deleteObjects(m_route_travelled_line_id, m_route_travelled_envelope_id);
    }

Result Framework::DisplayRoute(bool aDisplay)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    // The flag is cleared, so DisplayNewRoute does nothing until a new route sets it again.
    m_new_route.exchange(false);
    return Outcome([&]
        {
        // Old route objects are always deleted first, so DisplayRoute(false) simply hides the
        // route.
        DeleteRouteObjects();
        if (!aDisplay || !m_navigator || !m_navigator->Route())
            return;

        const std::vector<RoutePointInternal>& points = m_navigator->RouteRequest().routePoints;
        const size_t count = points.size();
        const auto insertPoint = [&](const String& aLayer, const Point& aPoint, unsigned aNumber, const String& aAttributes)
            {
            uint64_t id = 0;
            m_map_data_set->InsertPointMapObject(KMemoryMapHandle, aLayer, aPoint, aAttributes, RoutePointFeatureInfo(aNumber), id, false);
            };
        // With fewer than two route points, the start and end are still inserted, at a default
        // Point with number 0.
        insertPoint(TheRouteStartLayer, count >= 2 ? points.front().point : Point(), 0, String());
        // The end point's number is its index, so four route points give the end number 3.
        insertPoint(TheRouteEndLayer, count >= 2 ? points.back().point : Point(), count >= 2 ? unsigned(count - 1) : 0, String());
        // Only the points between start and end are waypoints; with four points, i takes the
        // values 1 and 2.
        for (size_t i = 1; i + 1 < count; i++)
            {
            String attributes;
            attributes.SetAttribute(String("_route:waypoint_number"), String(fmt::format("{}", i)));
            insertPoint(TheRouteWaypointLayer, points[i].point, unsigned(i), attributes);
            }

        // Without a position, the whole route is drawn as the part ahead.
        InsertRouteObjects(nullptr);
        // The style sheet's ROUTE_PROFILE variable is set from the remembered profile, which
        // UseRoute sets before calling DisplayRoute.
        SetStyleSheetVariable(String("ROUTE_PROFILE"), String(m_route_profile.name));
        });
    }

Result Framework::DisplayNewRoute()
    {
    return m_new_route.load() ? DisplayRoute(true) : KErrorNone;
    }

void Framework::SetRoutePositionAndVector(const Point& aPosition, const Point& aVector)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    String attributes;
    if (m_navigator)
        if (const std::shared_ptr<HalvorineCore::Route> route = m_navigator->Route())
            attributes.SetAttribute(String(KRouteProfileNameAttribute), String(route->Profile().name));
    const FeatureInfo featureInfo = VehicleFeatureInfo();
    // The vehicle point is inserted with replace set through its stored id.
    m_map_data_set->InsertPointMapObject(KMemoryMapHandle, TheRoutePositionLayer, aPosition, attributes, featureInfo, m_route_position_id,
                                         true);

    // A fix without a heading keeps the direction shown last.
    Point vector = aVector;
    // A zero vector means the fix had no heading.
    if (vector == Point() && m_route_vector_id)
        {
        const std::unique_ptr<MapObject> shown = m_map_data_set->LoadMapObject(KMemoryMapHandle, m_route_vector_id);
        // A stored id whose object can no longer be loaded throws KErrorNotFound; this function
        // has no Outcome of its own, so the throw reaches its caller.
        if (!shown)
            throw Result(KErrorNotFound);
        if (shown->Contours())
            {
            const ContourView line = shown->ContourByIndex(0);
            // The direction shown last is rebuilt from the stored two-point line as its end minus
            // its start.
            if (line.Points() == 2)
                vector = Point(line.Point(1).x - line.Point(0).x, line.Point(1).y - line.Point(0).y);
            }
        }
    Contour line(false);
    line.AppendPoint(OutlinePoint(aPosition.x, aPosition.y));
    // The line runs from the position to the position plus the vector; for example, (100, 200)
    // with vector (30, -10) ends at (130, 190).
    line.AppendPoint(OutlinePoint(aPosition.x + vector.x, aPosition.y + vector.y));
    m_map_data_set->InsertMapObject(KMemoryMapHandle, MapObjectType::KLine, TheRouteVectorLayer, line, attributes, featureInfo,
                                    m_route_vector_id, true);
    }

Result Framework::DisplayRouteChoices(const std::vector<std::shared_ptr<HalvorineCore::Route>>& aRoutes)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    return Outcome([&]() -> Result
        {
        // The shown route and the navigator's route are removed, so the choices appear alone.
        DeleteRouteObjects();
        ApplyMapChanges();
        if (m_navigator)
            m_navigator->DeleteRoute();
        for (size_t i = 0; i < aRoutes.size(); i++)
            {
            const std::shared_ptr<HalvorineCore::Route>& route = aRoutes[i];
            // A null entry stops the loop with an error, and choices inserted before it stay on
            // the map.
            if (!route)
                return KErrorInvalidParameter;
            // These ids are local and discarded, so the choices are removed only by the layer
            // condition in DeleteRouteObjects.
            uint64_t lineId = 0;
            uint64_t envelopeId = 0;
            InsertRouteObject(route->Path(), TheRouteChoiceLayer, route->Profile(), int(i), route->Time(), route->Distance(), false, lineId,
                              envelopeId);
            }
        return KErrorNone;
        });
    }

Result Framework::UseRoute(std::shared_ptr<HalvorineCore::Route> aRoute)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    return Outcome([&]() -> Result
        {
        if (!aRoute || aRoute->Segments().empty())
            return KErrorInvalidParameter;
        // The route's bounding box must lie wholly inside the rounded map extent; any side outside
        // gives KErrorRouteOutsideMap before the navigator is touched.
        const Rect extent = m_map_data_set->MapExtent().Rounded();
        const Rect box = aRoute->Path().CBox();
        if (box.min.x < extent.min.x || box.min.y < extent.min.y || box.max.x > extent.max.x || box.max.y > extent.max.y)
            return KErrorRouteOutsideMap;
        ClearTurns();
        CreateNavigator();
        m_navigator->UseRoute(aRoute);
        // The profile is stored before DisplayRoute, which copies its name into the style sheet
        // variable.
        m_route_profile = aRoute->Profile();
        if (const Result result = DisplayRoute(true))
            return result;
        // Navigation is enabled only after the route has been displayed without error.
        EnableNavigation(true);
        return KErrorNone;
        });
    }

Result Framework::ReadRouteFromXml(const String& aText)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    return Outcome([&]
        {
        ClearTurns();
        CreateNavigator();
        // The route is read with the current profile; UseRoute then checks it, and a null route
        // gives KErrorInvalidParameter.
        std::shared_ptr<HalvorineCore::Route> route = m_navigator->CreateRouteFromXml(m_route_profile, aText);
        return UseRoute(std::move(route));
        });
    }

Result Framework::WriteRouteAsXml(const HalvorineCore::Route& aRoute, const String& aFileName, FileType aType) const
    {
    // Unsupported types are rejected before the file is opened, so no file is created.
    if (!IsRouteFileType(aType))
        return KErrorUnimplemented;
    return Outcome([&]
        {
        FileOutputStream file(aFileName.CreateUtf8String());
        WriteRoute(aRoute, file, aType);
        // Close is reached only when writing succeeded; a thrown Result skips it.
        file.Close();
        });
    }

Result Framework::WriteRouteAsXmlString(const HalvorineCore::Route& aRoute, std::string& aText, FileType aType) const
    {
    // The text is cleared first, so any failure leaves it empty.
    aText.clear();
    if (!IsRouteFileType(aType))
        return KErrorUnimplemented;
    return Outcome([&]
        {
        MemoryOutputStream stream;
        WriteRoute(aRoute, stream, aType);
        // The stream's bytes are copied into the string unchanged.
        aText.assign(stream.Data().begin(), stream.Data().end());
        });
    }

Result Framework::ReverseRoute()
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    // Pending map changes are applied even when there is no navigator.
    ApplyMapChanges();
    if (!m_navigator)
        return KErrorNoRoute;
    return Outcome([&]
        {
        m_navigator->ReverseRoute();
        // The Result of DisplayRoute is not checked here.
        DisplayRoute(true);
        });
    }

Result Framework::DeleteRoute()
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    return Outcome([&]
        {
        ApplyMapChanges();
        // The navigator's route is deleted before its map objects; with no navigator, only the
        // objects are removed.
        if (m_navigator)
            m_navigator->DeleteRoute();
        DeleteRouteObjects();
        });
    }

} // namespace HalvorineCore
