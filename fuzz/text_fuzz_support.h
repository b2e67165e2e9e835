// Shared by the fuzz targets that draw text: an engine with the built-in font, and a curved path
// for text to follow.
#pragma once

#include <cmath>
#include <memory>

#include "geometry/flat_path.h"
#include "graphics/text/default_font.h"
#include "graphics/text/engine.h"
#include "graphics/text/freetype_typeface.h"

namespace HalvorineFuzz {

/** An engine that reads fonts through FreeType, with the built-in font loaded. */
inline std::shared_ptr<HalvorineCore::CEngine> EngineWithDefaultFont()
    {
    auto engine = std::make_shared<HalvorineCore::CEngine>();
    engine->LoadTypefaceAccessor(std::make_unique<HalvorineCore::CFreeTypeAccessor>());
    engine->LoadTypefaceResource(HalvorineCore::KDefaultFont, HalvorineCore::KDefaultFontSize, false);
    return engine;
    }

/** The upper half of a circle from left to right, in 24 lines. */
inline HalvorineCore::CFlatPath UpperHalfCircle(const HalvorineCore::Point2<double>& aCentre, double aRadius)
    {
    using HalvorineCore::Point2;
    HalvorineCore::CFlatPath arc;
    for (int i = 0; i < 24; i++)
        {
        const double a0 = M_PI + i * M_PI / 24;
        const double a1 = M_PI + (i + 1) * M_PI / 24;
        arc.AppendLine(HalvorineCore::LineFP(aCentre + Point2<double>(aRadius * std::cos(a0), aRadius * std::sin(a0)),
                                             aCentre + Point2<double>(aRadius * std::cos(a1), aRadius * std::sin(a1))));
        }
    return arc;
    }

} // namespace HalvorineFuzz
