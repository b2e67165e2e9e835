// The router that asks the Mapbox Directions web service for each leg.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "routing/route.h"
#include "routing/route_profile.h"
#include "routing/router.h"

namespace HalvorineCore {

class CMap;
class Contour;
class RoutePointInternal;

/**
Calculates each leg with one request to the directions service and reads the segments, their
turns and instructions from its JSON answer. Its profiles are the service's: driving with traffic,
driving, walking and cycling, each named by the service's identifier. The access token goes to the
service in the URL and nowhere else.
*/
class MapboxRouter: public Router::CRouter
    {
    public:
    /** The service's address, HTTPS. */
    static constexpr const char* KDefaultServiceAddress = "https://api.mapbox.com";
    /** Answers longer than this are no directions answer (KErrorCorrupt); it bounds the memory their parse may take. */
    static constexpr size_t KMaximumAnswerLength = 16 * 1024 * 1024;

    MapboxRouter(std::shared_ptr<CMap> aMap, const std::string& aAccessToken);

    HalvorineCore::RouterType RouterType() const override;
    /**
    One request for the leg. Throws KErrorGeneral without a map, KErrorInternetIo for a failed
    transfer or a status outside 200 to 299, and the failures of ParseRoute; aNearestNode is not
    used.
    */
    void CalculateRoute(const RoutePointInternal& aStart, const RoutePointInternal& aEnd, bool aNearestNode, uint64_t* aCost,
                        RouteCreationData* aData) override;
    void AppendRoute(Route& aRoute) override;
    /** Throws KErrorUnimplemented: the service gives no arcs. */
    void AppendRouteGeometry(Contour& aContour, std::vector<Router::TArcAndDirection>* aArcs, const LRPoint* aLocationReference) override;
    /** An empty leg with the current profile and the main database's projection. */
    void ClearRoute() override;
    bool CanSetProfile() override { return false; }
    unsigned BuiltInProfileCount() override { return KProfileCount; }
    const RouteProfile* BuiltInProfile(unsigned aIndex) override;
    /** Throws KErrorNotFound above 3; the profile is compiled afresh. */
    void SetBuiltInProfile(unsigned aIndex) override;
    unsigned BuiltInProfileIndex() const override { return profileIndex; }
    bool HandlesTrafficInfo() override { return false; }
    bool DrivingSideKnown() override { return true; }

    /**
    Sets the scheme and host the requests go to, KDefaultServiceAddress at first; an address
    without a scheme is taken to be HTTPS.
    */
    void SetServiceAddress(const std::string& aAddress);
    /** The request of one leg: its profile, its ends in degrees, and its parameters, each value percent-encoded. */
    std::string RequestUrl(const RoutePointInternal& aStart, const RoutePointInternal& aEnd) const;
    /**
    Reads an answer into the stored leg, which is cleared first and after a failure holds the
    segments read so far; aCost, when given, receives the route's weight, rounded. Throws
    KErrorCorrupt for text that is not JSON or a member missing or of the wrong type,
    KErrorRouteStartAndEndNotConnected for "NoRoute", KErrorNoRoadsNearRoutePoint for "NoSegment"
    and KErrorGeneral for any other code but "Ok".
    */
    void ParseRoute(const std::string& aText, uint64_t* aCost);
    /**
    Decodes an encoded polyline of precision 5 (latitude, then longitude, each a difference from the
    point before) into map coordinates; a point cut off by the end of the text is left out. Throws
    KErrorGeneral without a map and KErrorCorrupt for a value of more than seven characters or a
    position off the globe.
    */
    Contour DecodePolyline(const char* aText) const;

    std::string accessToken;
    uint32_t profileIndex = 0;
    static constexpr unsigned KProfileCount = 4;
    RouteProfile profiles[KProfileCount];
    /** The last calculated leg. */
    Route route;
    /** Milliseconds the answer may stall before the leg fails with KErrorInternetIo. */
    int readTimeout = 10000;

    private:
    std::string m_serviceAddress = KDefaultServiceAddress;
    };

} // namespace HalvorineCore
