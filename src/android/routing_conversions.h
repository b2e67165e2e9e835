// The conversions the routing and navigation natives of the Java Framework share: route points in,
// route handles out.
#pragma once

#include <memory>

#include <jni.h>

#include "core/result.h"

namespace HalvorineCore {
class Route;
class RouteCoordSet;
} // namespace HalvorineCore

namespace HalvorineAndroidAPI {

/**
Appends the points of a Java RoutePoint array to aSet, element 0 first: x, y, heading, whether
the heading is known and the matching values (zeros, the defaults, for a null
locationMatchParam). KErrorInvalidParameter, with aSet as it was, for a null array or a null
element.
*/
HalvorineCore::Result ReadRoutePoints(JNIEnv* aEnv, jobjectArray aPoints, HalvorineCore::RouteCoordSet& aSet);

/**
The address of a new route handle owning the route (which may be null: a handle without a route);
0, with the route deleted, when the handle cannot be allocated.
*/
jlong NewRouteHandleAddress(std::unique_ptr<HalvorineCore::Route> aRoute);

} // namespace HalvorineAndroidAPI
