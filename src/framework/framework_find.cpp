// Searching the map through the framework: each search is one call of the view or of the address
// search, its objects handed to the caller and its failure turned into a code.

#include "framework/framework.h"

#include <cmath>
#include <limits>

#include "core/outcome.h"
#include "framework/find_in_display.h"
#include "framework/framework_graphics.h"
#include "graphics/context/camera_view_context.h"
#include "framework/map_object_group.h"
#include "mapdata/map_object.h"
#include "render/map.h"
#include "search/address.h"
#include "search/find.h"

namespace HalvorineCore {

namespace {

/**
Empties the output, then fills it with what the search makes: the old objects are gone whether or
not the search succeeds, and a failed search leaves nothing behind.
*/
template<class T, class F> Result FillFromSearch(std::vector<T>& aOutput, F&& aSearch)
    {
    aOutput.clear();
    // The assignment happens only once aSearch returns, so on a throw aOutput is still the vector
    // cleared just above.
    const Result result = Outcome([&] { aOutput = aSearch(); });
    if (result)
        aOutput.clear();
    return result;
    }

int32_t RoundedDisplayCoordinate(double aValue)
    {
    // Rounds half away from zero. For example, 2.5 gives 3, -2.5 gives -3 and -2.4 gives -2.
    const double rounded = aValue >= 0 ? std::floor(aValue + 0.5) : std::ceil(aValue - 0.5);
    // The negated test is also true for NaN, the only value unequal to itself, which maps to 0.
    // Values below the int32 range clamp to its minimum, so -3e9 gives -2147483648.
    if (!(rounded >= std::numeric_limits<int32_t>::min()))
        return rounded != rounded ? 0 : std::numeric_limits<int32_t>::min();
    // Values above the range clamp, so 3e9 gives 2147483647.
    return rounded <= std::numeric_limits<int32_t>::max() ? int32_t(rounded) : std::numeric_limits<int32_t>::max();
    }

} // namespace

Point FindInDisplayPoint(double aX, double aY)
    {
    return Point(RoundedDisplayCoordinate(aX), RoundedDisplayCoordinate(aY));
    }

int FindInDisplayRadius(double aRadius)
    {
    // The radius is rounded up, so 2.1 gives 3. NaN and any negative below -0.0 fail the test and
    // give 0, while -0.5 rounds up to -0.0 and also gives 0.
    const double up = std::ceil(aRadius);
    if (!(up >= 0))
        return 0;
    return up <= std::numeric_limits<int>::max() ? int(up) : std::numeric_limits<int>::max();
    }

Result Framework::Find(std::vector<std::unique_ptr<MapObject>>& aObjects, const FindParam& aParam) const
    {
    return FillFromSearch(aObjects, [&] { return m_map->Find(aParam, PerspectiveGc()); });
    }

Result Framework::Find(std::vector<MapObjectGroup>& aGroups, const FindParam& aParam) const
    {
    return FillFromSearch(aGroups, [&]
        {
        // The groups are built from the objects with the same aParam; only the groups leave the
        // lambda.
        std::vector<std::unique_ptr<MapObject>> objects = m_map->Find(aParam, PerspectiveGc());
        std::vector<MapObjectGroup> groups;
        CreateMapObjectGroupArray(groups, objects, aParam);
        return groups;
        });
    }

Result Framework::FindInDisplay(std::vector<std::unique_ptr<MapObject>>& aObjects, unsigned aMaxObjectCount, double aX, double aY,
                                double aRadius) const
    {
    return FillFromSearch(aObjects, [&]
        {
        // Pixel values are rounded by the helpers above. For example, the point (10.5, -3.5) with
        // radius 4.2 searches at (11, -4) within 5.
        return m_map->FindInDisplay(FindInDisplayPoint(aX, aY), FindInDisplayRadius(aRadius), aMaxObjectCount, m_draw_param, PerspectiveGc());
        });
    }

Result Framework::FindInLayer(std::vector<std::unique_ptr<MapObject>>& aObjects, unsigned aMaxObjectCount, const String& aLayer,
                              double aX1, double aY1, double aX2, double aY2, CoordType aType) const
    {
    // Only the count, layer and clip rectangle are set. The rectangle's corners are in aType and
    // are handed to the view through Find, so this call shares Find's clearing and failure rules.
    FindParam param;
    param.maxObjectCount = aMaxObjectCount;
    param.layers = aLayer;
    param.clip = Geometry(RectFP(aX1, aY1, aX2, aY2), aType);
    return Find(aObjects, param);
    }

Result Framework::FindText(std::vector<std::unique_ptr<MapObject>>& aObjects, unsigned aMaxObjectCount, const String& aText,
                           StringMatchMethod aMethod, const String& aLayers, const String& aAttributes) const
    {
    FindParam param;
    param.maxObjectCount = aMaxObjectCount;
    // The text search also goes through Find, with the match method, layers and attributes copied
    // in unchanged.
    param.text = aText;
    param.stringMatchMethod = aMethod;
    param.layers = aLayers;
    param.attributes = aAttributes;
    return Find(aObjects, param);
    }

Result Framework::FindAddress(std::vector<std::unique_ptr<MapObject>>& aObjects, unsigned aMaxObjectCount, const Address& aAddress,
                              bool aFuzzy) const
    {
    // Unlike the other searches here, the address search is given no view context.
    return FillFromSearch(aObjects, [&] { return m_map->FindAddress(aAddress, aMaxObjectCount, aFuzzy); });
    }

Result Framework::FindPolygonsContainingPath(std::vector<std::unique_ptr<MapObject>>& aObjects, const Geometry& aPath,
                                             const FindParam* aParam) const
    {
    // aParam is passed on as given, null included.
    return FillFromSearch(aObjects, [&] { return m_map->FindPolygonsContainingPath(aPath, PerspectiveGc(), aParam); });
    }

Result Framework::FindPointsInPath(std::vector<std::unique_ptr<MapObject>>& aObjects, const Geometry& aPath,
                                   const FindParam* aParam) const
    {
    return FillFromSearch(aObjects, [&] { return m_map->FindPointsInPath(aPath, PerspectiveGc(), aParam); });
    }

} // namespace HalvorineCore
