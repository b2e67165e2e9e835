// The conversion the routing and navigation natives of the Java Framework share: route points in.
#pragma once

#include <jni.h>

#include "core/result.h"

namespace HalvorineCore {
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

} // namespace HalvorineAndroidAPI
