// A compiled set of style sheets: where style-sheet text comes from, what a compilation depends
// on, the compiled style itself and the questions drawing puts to it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/sax.h"
#include "core/string.h"
#include "geometry/point.h"
#include "graphics/paint/bitmap.h"
#include "graphics/paint/blend_style.h"
#include "graphics/paint/paint_server.h"
#include "graphics/text/font.h"
#include "graphics/text/text_box.h"
#include "mapdata/database/query_param.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"
#include "style/variable_dictionary.h"
#include "style/layer_style.h"
#include "style/style_sheet_report.h"

namespace HalvorineCore {

class CEngine;
class CIcon;
class CLogger;
class CMapDrawParam;
class CThreadSafeIconList;
class GraphicsContext;

/**
The external DTD every style sheet of a compilation gets: one general entity per variable, in
name order, whose replacement text reads back as the variable's value wherever a sheet uses it.
A name that is not an XML name, or a value XML cannot carry, fails with KErrorInvalidParameter.
*/
std::string StyleSheetVariablesDtd(const VariableDictionary& aVariables);

/** The source of one style sheet. */
class StyleSheetData
    {
    public:
    /**
    Reads the whole file. The name is kept so that the sheet can be read again, except for an
    open file descriptor (":" and its number). A null or empty name fails with KErrorInvalidParameter, an empty file
    with KErrorGeneral, a short read with KErrorIo, and a file that cannot be opened as the file stream reports.
    */
    explicit StyleSheetData(const char* aFileName);
    /** A copy of aLength bytes of aText; null text or a length of 0 fails with KErrorInvalidParameter. */
    StyleSheetData(const char* aText, unsigned aLength);

    /** The XML as bytes, UTF-8 or whatever encoding its declaration names. */
    std::string text;
    /** UTF-8; empty for text given directly and for an open file descriptor. */
    std::string fileName;
    };

/**
Everything one compilation depends on. It lives for the compilation only: nothing compiled
points back into it.
*/
class MapStyleParam
    {
    public:
    /**
    Stores the scale and sets the variables "scale" (the scale rounded) and "zoom" (the rounded
    zoom level of 256-pixel tiles at the pixel size), replacing any value given for them; set the
    pixel size first.
    */
    void SetScale(double aScale);
    /** Stores the flag and sets the variable "night" to "1", or removes it. */
    void SetNight(bool aNight);

    std::shared_ptr<CEngine> engine;
    std::vector<std::shared_ptr<StyleSheetData>> styleSheets;
    /** The application's icons, looked up before the style sheets' own; may be null. */
    std::shared_ptr<CThreadSafeIconList> customIcons;
    VariableDictionary variables;
    BlendStyleSet blendStyles;
    /** Above 0, replaces the scale in every scale test of the style sheets. */
    double exclusionScale = 0;
    /** In points. */
    double pixelSize = 0.5;
    bool night = false;
    /** Compile every if, scale and zoom section whatever its condition, to find every fault. */
    bool checkAll = false;
    /** The scale denominator compiled for. */
    double scale = 0;
    /** Receives each warning as the compiler finds it; may be null. Not owned. */
    CLogger* logger = nullptr;
    /** Receives the warnings and what is known of an error; may be null. Not owned. */
    StyleSheetReport* report = nullptr;
    };

/**
One compiled set of style sheets for one scale: layer styles in document order, the icons, paint
servers and strings the sheets define, and what drawing reads of it. It is changed only while it
is built; afterwards it is shared read-only between threads.
*/
class CMapStyle
    {
    public:
    /**
    Compiles for a view: aScale, when not 0, replaces the parameters' scale, and aExclusionScale,
    when not 0, their exclusion scale. When aContext draws through a perspective transform, the
    scale is multiplied by the ratio of the transformed width of the view's middle line to the
    view's width aViewWidth (KErrorTransformFailed when the transform fails). With aCheckAll every conditional
    section is first compiled once, and the result dropped, so that a fault anywhere is reported.
    Throws a Result as the constructor does.
    */
    static std::shared_ptr<CMapStyle> New(MapStyleParam aParam, GraphicsContext* aContext, int aViewWidth, int aViewHeight,
                                          double aScale, double aExclusionScale, FileLocation* aErrorLocation, bool aCheckAll);

    /**
    Compiles the style sheets in order, each adding to the same style. Errors of the XML and of
    the style sheets are thrown as 0x10000000-class results with the line and column folded in;
    other results keep their code. aErrorLocation, when given, receives the position of a
    failure, or -1, -1, -1. Nothing of a failed compilation is kept.
    */
    CMapStyle(const MapStyleParam& aParam, FileLocation* aErrorLocation);
    CMapStyle(const CMapStyle&) = delete;
    CMapStyle& operator=(const CMapStyle&) = delete;
    ~CMapStyle();

    /** One query per layer, in layer order, each with the compiled scale and the layer's condition. */
    std::vector<LayerDataParam> CreateMultiLayerDataParam(const ClipRegion& aClip, TMapDataClipOperation aClipOperation,
                                                          MapObjectPurpose aPurpose) const;
    /** Stores aText under aId unless the id is taken: the first definition stays. */
    void AddStringToTable(const MString& aId, const MString& aText);
    /** Valid as long as the style; null for an unknown id. */
    const String* FindStringById(const MString& aId) const;
    /**
    Whether an object given by its parts would be drawn: the first layer whose name pattern its
    layer matches and whose conditions give it a style decides. aDrawParam may be null (nothing
    disabled); aObjectStyle, when given, receives the style or null.
    */
    bool ObjectWouldBeDrawn(const CMapDrawParam* aDrawParam, uint64_t aId, MapObjectType aType, const MString& aLayer,
                            FeatureInfo aFeatureInfo, const MString& aAttributes, const TObjectStyle** aObjectStyle) const;
    /** Renders the symbol of the first "route/vector" line style as the current-location icon. */
    void SetLocationIcon(std::shared_ptr<CEngine> aEngine);
    /** Blends the set into the border, the background and the styles of every matching layer. */
    void SetBlendStyle(const BlendStyleSet& aSet);

    /** The scale denominator compiled for, rounded. */
    int32_t scale = 0;
    /** How far the largest style reaches from its object, in whole pixels. */
    int32_t maxIntersectionDistance = 0;
    /** The same in map units (32nds of a metre): drawing loads objects that far beyond the view. */
    int32_t maxIntersectionDistanceInMapUnits = 0;
    /** The map's border area. */
    Paint border { Color(0xFFD3D3D3), nullptr };
    Paint background { Color(0xFFE6D8AD), nullptr };
    /** The label format of labels that give none. */
    String labelFormat;
    /** The fonts of label formats' style commands, by index. */
    std::vector<Font> fonts;
    /** The text-box styles of label formats' style commands, by index. */
    std::vector<TextBoxStyle> textBoxStyles;
    std::vector<std::shared_ptr<CLayerStyle>> layers;
    std::vector<std::shared_ptr<CIcon>> icons;
    std::vector<std::shared_ptr<PaintServer>> paintServers;
    std::map<String, String> stringTable;
    /** The index of the first road layer, or -1. */
    int32_t firstRoadLayer = -1;
    Bitmap locationIcon;
    /** Relative to the icon's hot spot. */
    Rect locationIconBounds;
    /** In points. */
    double pixelSize = 0;
    };

} // namespace HalvorineCore
