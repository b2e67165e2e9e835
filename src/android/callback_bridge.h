// Completions of asynchronous requests that report to a Java handler: the engine calls them once
// on its own worker thread, which they attach to the Java VM for the call and detach afterwards.
// Each holds a global reference to the handler, deleted by the call, or when the completion goes
// unused (a refused request), on whatever thread that happens.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <jni.h>

#include "core/result.h"
#include "core/string.h"

namespace HalvorineCore {
class Framework;
class MapObject;
class MapObjectGroup;
class Route;
} // namespace HalvorineCore

namespace HalvorineAndroidAPI {

using TMapLoadCompletion = std::function<void(HalvorineCore::Result, const HalvorineCore::String&, const std::string&)>;
using TRouteCompletion = std::function<void(HalvorineCore::Result, std::unique_ptr<HalvorineCore::Route>)>;
using TFindCompletion = std::function<void(std::unique_ptr<std::vector<std::unique_ptr<HalvorineCore::MapObject>>>)>;
using TFindGroupCompletion = std::function<void(std::unique_ptr<std::vector<HalvorineCore::MapObjectGroup>>)>;

// Each makes the completion of a request for the handler, whose class must have the method
// "handler" of the request's signature; KErrorInvalidParameter for a null handler or one without
// that method. aFramework becomes the frameworkRef of map objects handed to the handler.

/** handler(int result, String fileName, String key). */
HalvorineCore::Result NewMapLoadCompletion(JNIEnv* aEnv, HalvorineCore::Framework* aFramework, jobject aHandler,
                                           TMapLoadCompletion& aCompletion);
/** handler(int result, Route route), the route null when none came. */
HalvorineCore::Result NewRouteCompletion(JNIEnv* aEnv, HalvorineCore::Framework* aFramework, jobject aHandler,
                                         TRouteCompletion& aCompletion);
/** handler(MapObject[] objects), null when nothing was found. */
HalvorineCore::Result NewFindCompletion(JNIEnv* aEnv, HalvorineCore::Framework* aFramework, jobject aHandler,
                                        TFindCompletion& aCompletion);
/** handler(MapObjectGroup[] groups), null when nothing was found. */
HalvorineCore::Result NewFindGroupCompletion(JNIEnv* aEnv, HalvorineCore::Framework* aFramework, jobject aHandler,
                                             TFindGroupCompletion& aCompletion);

} // namespace HalvorineAndroidAPI
