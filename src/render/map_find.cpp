// Finding the objects behind the picture.
#include "render/map.h"

#include <utility>

#include "core/result.h"
#include "geometry/clip_region.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/map_object.h"
#include "search/find.h"

namespace HalvorineCore {

namespace {

/** The caller's search parameters, or the defaults, with the clip and condition replaced. */
FindParam PathSearch(const Outline& aOutline, bool aClosed, const FindParam* aParam, const char* aCondition)
    {
    // Copies the caller's parameters, so the caller's clip and condition are not changed.
    FindParam param = aParam ? *aParam : FindParam();
    param.clip = Geometry(aOutline, CoordType::KMap, aClosed);
    param.condition = String(aCondition);
    return param;
    }

} // namespace

std::vector<std::unique_ptr<MapObject>> CMap::Find(const FindParam& aParam, GraphicsContext* aContext)
    {
    // The clip and location are turned into map-coordinate regions through the context. The shared
    // array is held for the whole search.
    const ClipRegion clip(GetClip(aParam.clip, aContext, false));
    const ClipRegion location(GetClip(aParam.location, aContext, false));
    const std::shared_ptr<CMapDataBaseArray> array = MapDataBaseArray();
    return HalvorineCore::Find(*array, aParam, clip, location);
    }

std::vector<std::unique_ptr<MapObject>> CMap::FindPolygonsContainingPath(const Geometry& aPath, GraphicsContext* aContext,
                                                                         const FindParam* aParam)
    {
    if (aPath.contours.empty() || aPath.contours.front().empty())
        return {};
    // Widened, so a single point or a straight path still has an area to search.
    const Outline outline = GetClip(aPath, aContext, true);
    // The search counts as closed only when the first contour of the outline is closed.
    const bool closed = outline.Contours() && outline.ContourByIndex(0).Closed();
    // No context is passed, because the clip is already in map coordinates.
    return Find(PathSearch(outline, closed, aParam, "@=2"), nullptr);
    }

std::vector<std::unique_ptr<MapObject>> CMap::FindPointsInPath(const Geometry& aPath, GraphicsContext* aContext, const FindParam* aParam)
    {
    if (aPath.contours.empty() || aPath.contours.front().empty())
        return {};
    // Searched as a closed area, so points inside the path's outline are found.
    return Find(PathSearch(GetClip(aPath, aContext, false), true, aParam, "@=0"), nullptr);
    }

} // namespace HalvorineCore
