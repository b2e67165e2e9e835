// Routes, route segments and route profiles as the Java classes Route, RouteSegment and
// RouteProfile hold them.
#pragma once

#include <jni.h>

#include <memory>

namespace HalvorineCore {
class Route;
class RouteProfile;
class RouteSegment;
} // namespace HalvorineCore

namespace HalvorineAndroidAPI {

/**
What the long field "routeRef" of a Java Route points to: a heap cell holding one share of a route,
or no route when its creation failed. The cell is freed by the native destroy of Route.
*/
using RouteHandle = std::shared_ptr<HalvorineCore::Route>;
/** What "segmentRef" of a Java RouteSegment points to: a share of one segment of a route. */
using RouteSegmentHandle = std::shared_ptr<HalvorineCore::RouteSegment>;

/** The route a Java Route holds; null for a null object, a 0 handle or a handle without a route. */
HalvorineCore::Route* RoutePtr(JNIEnv* aEnv, jobject aRoute);

/**
Writes aProfile into the fields of a Java RouteProfile: the name, the vehicle and the times,
flags and penalties, then the five arrays, copied element by element into the arrays the object
already holds (at most 64, 64, 64, 8 and 8 elements; a null or shorter array takes what fits).
Nothing is written for a null object.
*/
void GetProfile(JNIEnv* aEnv, jobject aJavaProfile, const HalvorineCore::RouteProfile& aProfile);
/** Reads the fields of a Java RouteProfile into aProfile, as GetProfile writes them; a null object changes nothing. */
void SetProfile(JNIEnv* aEnv, HalvorineCore::RouteProfile& aProfile, jobject aJavaProfile);

} // namespace HalvorineAndroidAPI
