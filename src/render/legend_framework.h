// The small framework with which a legend draws its sample map objects in the style of the map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "framework/framework.h"
#include "mapdata/feature_info.h"

namespace HalvorineCore {

class BlendStyleSet;
class CEngine;
class CMapDrawParam;
class MString;
class RectFP;
class StyleSheetData;
class CMapDataBase;
enum class MapObjectType: int32_t;

/**
A legend's own framework, made as Framework::CreateLegendFramework makes one (an in-memory map
of one square in the layer "_dummy", and the in-memory map beside it that takes the samples; a
copy of the explained framework's engine with its fonts; a 256 by 256 view with that framework's
first style sheet only, its resolution, locale and units), showing the whole map. Background
drawing is on until the legend turns it off.
*/
class CLegendFramework final: public Framework
    {
    public:
    /** Made for aSource; throws the failure of any step. */
    explicit CLegendFramework(const Framework& aSource);
    /** The same, null with the failure in aResult. */
    static std::unique_ptr<CLegendFramework> New(Result& aResult, const Framework& aSource);
    ~CLegendFramework() override;

    void DrawBackground(bool aDraw);
    bool DrawsBackground() const;
    /** The view's blend set becomes a copy of aSet, or none for null. */
    void SetBlendStyle(const HalvorineCore::BlendStyleSet* aSet);
    void SetScaleDenominator(double aScale);
    void Resize(int aWidth, int aHeight);
    /** Empties the in-memory map that holds the samples. */
    void DeleteMapObjects();
    /** Into the samples' map: a line, or a polygon when aClosed, through points in display pixels of the view. */
    void InsertMapObject(const MString& aLayer, const std::vector<Point2<double>>& aPoints, bool aClosed, const MString& aAttributes,
                         FeatureInfo aFeatureInfo);
    void InsertPointMapObject(const MString& aLayer, const Point2<double>& aPoint, const MString& aAttributes, FeatureInfo aFeatureInfo);
    /** Whether the style draws an object of id 0 with these parts under the framework's draw parameters. */
    bool ObjectWouldBeDrawn(MapObjectType aType, const MString& aLayer, FeatureInfo aFeatureInfo, const MString& aAttributes);

    /** Replaces style sheet aIndex by the UTF-8 text; the sheets in use stay when it does not compile. */
    Result SetStyleSheet(const char* aText, size_t aLength, size_t aIndex);
    /** Appends the text as a further style sheet; the sheets in use stay when it does not compile. */
    Result AppendStyleSheet(const char* aText, size_t aLength);
    /** Removes style sheet aIndex (not the first); nothing when there is none. */
    Result DeleteStyleSheet(size_t aIndex);

    std::shared_ptr<CEngine> Engine() const;
    const std::string& Locale() const { return m_locale; }
    bool MetricUnits() const { return m_metric_units; }
    CMap& Map() const { return *m_map; }
    /** The in-memory map of the samples. */
    std::shared_ptr<CMapDataBase> SampleDb() const;

    private:
    Result ReplaceStyleSheets(const std::vector<std::shared_ptr<HalvorineCore::StyleSheetData>>& aSheets);
    };

} // namespace HalvorineCore
