// The compiled style of one style-sheet layer: its conditional styles, each chosen by a test.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"
#include "mapdata/expression_value.h"
#include "mapdata/object_condition.h"
#include "style/object_style.h"

namespace HalvorineCore {

class BlendStyleSet;
class MapDataCondition;

/** Where a layer ends a run of the painter. */
enum class CLayerStyleKind: int32_t
    {
    KOrdinary = 0,
    /** The last layer of a label layer: the labels placed so far are drawn after it. */
    KEndOfLabelLayer = 1,
    /** The last layer of a stratum: a run of drawing ends after it. */
    KEndOfStratum = 2
    };

/**
One condition of a layer with the style of the objects it selects. The test carries the index of
the style in its layer and the test's nesting level in the layer's tree of conditions.
*/
class CConditionalLayerStyle
    {
    public:
    /** The unconditional style: a test that matches every object, and a style that draws nothing. */
    CConditionalLayerStyle() = default;
    /**
    Compiles aCondition (lengths with units through aUnitFunction) and starts the style as a
    copy of aParent. Compile errors propagate.
    */
    CConditionalLayerStyle(const TObjectStyle& aParent, const MString& aCondition, int32_t aStyleIndex, int32_t aLevel,
                           const LiteralUnitFunction& aUnitFunction);

    MapObjectTest test;
    TObjectStyle style;
    };

/**
The compiled style of one layer element. Its conditional styles come in document order, the
unconditional one first while it is kept; they form a tree by the nesting levels of their tests.
*/
class CLayerStyle
    {
    public:
    /** An empty name and the unconditional style. */
    CLayerStyle();

    /**
    Once, when the layer is complete: drops the conditional styles that can never match (the
    unconditional one among them, when conditions replaced it), numbers the others by their
    position, normalises their styles and takes the largest reach.
    */
    void Normalise();
    /** Blends the set's style for the layer's name, if it has one, into every conditional style. */
    void SetBlendStyle(const BlendStyleSet& aSet);

    /** The map layer, or layer pattern, whose objects this layer styles. */
    String name;
    std::vector<std::unique_ptr<CConditionalLayerStyle>> conditionalStyles;
    CLayerStyleKind kind = CLayerStyleKind::KOrdinary;
    double maxIntersectionDistance = 0;
    /** Neighbouring layers with equal numbers are drawn as one group. */
    int32_t groupNumber = 0;
    /** The tests of all conditional styles for the databases; null while every object takes the first style. */
    std::shared_ptr<MapDataCondition> condition;
    };

} // namespace HalvorineCore
