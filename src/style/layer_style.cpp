/*
 * Builds a layer's conditional styles, finishes them and turns their tests into the condition the
 * map databases check. A layer starts with one unconditional style. Normalise prunes the styles
 * that can never match, renumbers the rest and gathers their reach. Blend styles are applied by
 * layer name. MapDataCondition copies each test with its index, so it needs to be built after
 * Normalise for the indexes to match the styles.
 */
#include "style/layer_style.h"

#include <algorithm>

#include "graphics/paint/blend_style.h"
#include "mapdata/map_data_condition.h"

namespace HalvorineCore {

CConditionalLayerStyle::CConditionalLayerStyle(const TObjectStyle& aParent, const MString& aCondition, int32_t aStyleIndex,
                                               int32_t aLevel, const LiteralUnitFunction& aUnitFunction):
    test(aCondition, aStyleIndex, aLevel, aUnitFunction),
    style(aParent)
    {
    }

CLayerStyle::CLayerStyle()
    {
    conditionalStyles.push_back(std::make_unique<CConditionalLayerStyle>());
    }

void CLayerStyle::Normalise()
    {
    // The always-false styles are removed before numbering so that the indexes stay dense: of
    // styles 0, 1 and 2 with 1 always false, 0 and 2 remain and become 0 and 1.
    std::erase_if(conditionalStyles, [](const std::unique_ptr<CConditionalLayerStyle>& aStyle)
        {
        return aStyle->test.TestKind() == MapObjectTest::Kind::KAlwaysFalse;
        });
    maxIntersectionDistance = 0;
    int32_t index = 0;
    for (const std::unique_ptr<CConditionalLayerStyle>& conditional: conditionalStyles)
        {
        conditional->test.SetStyleIndex(index++);
        conditional->style.Normalise();
        maxIntersectionDistance = std::max(maxIntersectionDistance, conditional->style.maxIntersectionDistance);
        }
    }

void CLayerStyle::SetBlendStyle(const BlendStyleSet& aSet)
    {
    // Without a blend style of this layer's name the layer keeps its colours.
    const BlendStyle* blend = aSet.FindStyle(name);
    if (!blend)
        return;
    for (const std::unique_ptr<CConditionalLayerStyle>& conditional: conditionalStyles)
        conditional->style.SetBlendStyle(*blend);
    }

// Defined with the layer style it reads, so that conditions need not know style objects.
MapDataCondition::MapDataCondition(const CLayerStyle& aStyle)
    {
    m_tests.reserve(aStyle.conditionalStyles.size());
    for (const std::unique_ptr<CConditionalLayerStyle>& conditional: aStyle.conditionalStyles)
        m_tests.push_back(conditional->test);
    SetFlags();
    }

} // namespace HalvorineCore
