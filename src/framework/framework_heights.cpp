// Terrain heights through the framework: at points of any coordinate type, and along routes.

#include "framework/framework.h"

#include "core/outcome.h"
#include "framework/framework_graphics.h"
#include "graphics/context/camera_view_context.h"
#include "mapdata/database/heights.h"
#include "render/map.h"

namespace HalvorineCore {

std::vector<double> Framework::Heights(Result& aResult, const CoordSet& aPoints, CoordType aType) const
    {
    aResult = KErrorNone;
    // The first point that could not be converted, whose code is reported; KErrorNone for none.
    Result unconverted = KErrorNone;
    std::vector<double> heights = Outcome(aResult, [&]
        {
        if (aType == CoordType::KMap)
            return m_map->Heights(aPoints);
        // A point that cannot be put on the map has no height: it is never looked up as if it
        // were in map coordinates, and the points after it are converted all the same.
        std::vector<Point2<double>> converted;
        std::vector<unsigned> index;
        converted.reserve(aPoints.count);
        index.reserve(aPoints.count);
        for (unsigned i = 0; i < aPoints.count; i++)
            {
            const Result result = Outcome([&]
                {
                converted.push_back(m_map->ConvertPoint(Point2<double>(aPoints.X(i), aPoints.Y(i)), aType, CoordType::KMap, PerspectiveGc()));
                index.push_back(i);
                });
            if (result && !unconverted)
                unconverted = result;
            }
        CoordSet set;
        if (!converted.empty())
            {
            set.x = &converted[0].x;
            set.y = &converted[0].y;
            }
        set.stride = int32_t(sizeof(Point2<double>));
        set.count = unsigned(converted.size());
        const std::vector<double> found = m_map->Heights(set);
        std::vector<double> all(aPoints.count, THeightGetter::KUnknownHeight);
        for (size_t i = 0; i < index.size(); i++)
            all[index[i]] = found[i];
        return all;
        });
    if (aResult)
        return std::vector<double>(aPoints.count, THeightGetter::KUnknownHeight);
    if (unconverted)
        {
        aResult = unconverted;
        return heights;
        }
    aResult = KErrorNotFound;
    for (double height: heights)
        if (height != THeightGetter::KUnknownHeight)
            aResult = KErrorNone;
    return heights;
    }

std::vector<HeightProfilePoint> Framework::HeightProfile(Result& aResult, const HalvorineCore::Route& aRoute, double aSpacing) const
    {
    aResult = KErrorNone;
    return Outcome(aResult, [&] { return m_map->HeightProfile(aRoute, aSpacing); });
    }

} // namespace HalvorineCore
