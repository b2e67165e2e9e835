// Layers and drawing options through the framework: what a drawing includes, options the GL
// renderer reads, run-time icons, the label up direction, lengths with units and cancelling.

#include "framework/framework.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/file.h"
#include "core/outcome.h"
#include "framework/framework_engine.h"
#include "framework/framework_graphics.h"
#include "geometry/affine_transform.h"
#include "geometry/tile.h"
#include "graphics/context/camera_view_context.h"
#include "graphics/context/label_graphics_context.h"
#include "graphics/icons/icon.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_data_set.h"
#include "render/map.h"
#include "render/notice.h"
#include "style/draw_param.h"

namespace HalvorineCore {

namespace {


// The icon file is read through a buffer of this many bytes.
constexpr unsigned KIconReadBufferSize = 65536;
constexpr double KRadiansPerDegree = 0.017453292519943295;
constexpr double KDegreesPerRadian = 57.29577951308232;
// The bounds SetLabelFPS holds the frame rate to.
constexpr double KMinLabelFps = 1;
constexpr double KMaxLabelFps = 30;

/**
Sets up a drawing of labels alone for a label handler: the handler goes into the view's label
context and the background, the clearing and the map objects are switched off; all of it is put
back as it was when the object goes, whether the drawing succeeded or not.
*/
class SetMapDrawParamForLabelsOnly
    {
    public:
    // The handler in use and the three flags are saved before they are changed, so that the
    // destructor can put them back.
    SetMapDrawParamForLabelsOnly(CMap& aMap, CMapDrawParam& aDrawParam, MLabelHandler& aHandler):
        m_labelGc(*aMap.LabelGc()),
        m_drawParam(aDrawParam),
        m_handler(m_labelGc.LabelHandler()),
        m_drawBackground(aDrawParam.drawBackground),
        m_clearBeforeDrawing(aDrawParam.clearBeforeDrawing),
        m_drawMapObjects(aDrawParam.drawMapObjects)
        {
        m_labelGc.SetLabelHandler(&aHandler);
        aDrawParam.drawBackground = false;
        aDrawParam.clearBeforeDrawing = false;
        aDrawParam.drawMapObjects = false;
        }
    // A copy would restore the saved state a second time.
    SetMapDrawParamForLabelsOnly(const SetMapDrawParamForLabelsOnly&) = delete;
    SetMapDrawParamForLabelsOnly& operator=(const SetMapDrawParamForLabelsOnly&) = delete;
    // Runs when the lambda in DrawLabelsToLabelHandler leaves, by return or by exception, so a
    // failed Draw still gets its old handler and flags back.
    ~SetMapDrawParamForLabelsOnly()
        {
        m_labelGc.SetLabelHandler(m_handler);
        m_drawParam.drawBackground = m_drawBackground;
        m_drawParam.clearBeforeDrawing = m_clearBeforeDrawing;
        m_drawParam.drawMapObjects = m_drawMapObjects;
        }

    private:
    CLabelGraphicsContext& m_labelGc;
    CMapDrawParam& m_drawParam;
    MLabelHandler* m_handler;
    bool m_drawBackground;
    bool m_clearBeforeDrawing;
    bool m_drawMapObjects;
    };

} // namespace

// A layer already in the asked state returns here, so the drawn map is cleared and LayerChanged
// raised only on a real change.
void Framework::EnableLayer(const String& aLayer, bool aEnable)
    {
    if (m_draw_param->LayerIsEnabled(aLayer) == aEnable)
        return;
    if (aEnable)
        m_draw_param->EnableLayer(aLayer);
    else
        m_draw_param->DisableLayer(aLayer);
    ClearMapDrawn();
    LayerChanged();
    }

bool Framework::LayerIsEnabled(const String& aLayer) const
    {
    return m_draw_param->LayerIsEnabled(aLayer);
    }

// Replaces the whole set without clearing the drawn map or raising LayerChanged, unlike
// EnableLayer.
void Framework::SetDisabledLayersInternal(const std::set<String>& aLayers)
    {
    m_draw_param->disabledLayers = aLayers;
    }

std::set<String> Framework::DisabledLayers() const
    {
    return m_draw_param->disabledLayers;
    }

std::vector<String> Framework::LayerNames() const
    {
    return m_map_data_set->LayerNames();
    }

// Returns the former value; the drawn map is cleared and LayerChanged raised only when the value
// changes.
bool Framework::SetDraw3DBuildings(bool aDraw)
    {
    const bool previous = m_draw_param->draw3DBuildings;
    m_draw_param->draw3DBuildings = aDraw;
    if (previous != aDraw)
        {
        ClearMapDrawn();
        LayerChanged();
        }
    return previous;
    }

bool Framework::Draw3DBuildings() const
    {
    return m_draw_param->draw3DBuildings;
    }

// Unlike the layer setters, a change here raises ViewChanged rather than LayerChanged.
bool Framework::DrawBackground(bool aDraw)
    {
    const bool previous = m_draw_param->drawBackground;
    if (previous != aDraw)
        {
        m_draw_param->drawBackground = aDraw;
        ClearMapDrawn();
        ViewChanged();
        }
    return previous;
    }

// A change clears the drawn map but raises no notification.
bool Framework::ClipBackgroundToMapBounds(bool aClip)
    {
    const bool previous = m_draw_param->clipBackgroundToMapBounds;
    if (previous != aClip)
        {
        m_draw_param->clipBackgroundToMapBounds = aClip;
        ClearMapDrawn();
        }
    return previous;
    }

// Returns the former value; nothing is cleared or notified, here or in SetFixedLabels.
bool Framework::SetAnimateTransitions(bool aAnimate)
    {
    return std::exchange(m_draw_param->animateTransitions, aAnimate);
    }

bool Framework::AnimateTransitions() const
    {
    return m_draw_param->animateTransitions;
    }

bool Framework::SetFixedLabels(bool aFixed)
    {
    return std::exchange(m_draw_param->fixedLabels, aFixed);
    }

bool Framework::FixedLabels() const
    {
    return m_draw_param->fixedLabels;
    }

// Held to 1 ... 30: 0.5 becomes 1 and 60 becomes 30; the former value is returned.
double Framework::SetLabelFPS(double aFps)
    {
    // Not a number counts as too few.
    const double fps = aFps >= KMinLabelFps ? std::min(aFps, KMaxLabelFps) : KMinLabelFps;
    return std::exchange(m_draw_param->labelFPS, fps);
    }

double Framework::LabelFPS() const
    {
    return m_draw_param->labelFPS;
    }

// A value outside 0 ... 2 is ignored and the setting stays; the former value is returned either
// way, so SetTileOverSizeZoomLevels(5) only reads it.
unsigned Framework::SetTileOverSizeZoomLevels(int aLevels)
    {
    const unsigned previous = unsigned(m_tile_over_size_zoom_levels);
    if (aLevels >= 0 && aLevels <= 2)
        m_tile_over_size_zoom_levels = aLevels;
    return previous;
    }

bool Framework::ObjectWouldBeDrawn(Result& aResult, uint64_t aId, MapObjectType aType, const String& aLayer, FeatureInfo aFeatureInfo,
                                   const String& aAttributes)
    {
    aResult = KErrorNone;
    // A failure gives false, with its code in aResult.
    return Outcome(aResult, [&]() -> bool
        {
        return m_map->ObjectWouldBeDrawn(*m_draw_param, aId, aType, aLayer, aFeatureInfo, aAttributes, nullptr);
        });
    }

Result Framework::DrawLabelsToLabelHandler(MLabelHandler& aHandler)
    {
    return Outcome([&]
        {
        CMap& map = *m_map;
        // Must be made before Draw and live to its end: until the lambda leaves, only labels are
        // drawn, and they go to aHandler.
        const SetMapDrawParamForLabelsOnly labelsOnly(map, *m_draw_param, aHandler);
        // Labels are chosen as for the whole vector-tile zoom level of the view.
        const double pixelSize = map.PixelSize();
        // Example: a view at zoom 14.4 rounds to 14 and one at 14.6 to 15, held to 0 ... 21. The
        // exclusion scale is that of the whole level.
        const double zoom = std::clamp(std::round(VectorTileZoomLevelFromScaleDenominator(map.ScaleDenominatorInView(), pixelSize)), 0.0, 21.0);
        map.SetExclusionScale(VectorTileScaleDenominatorFromZoomLevel(zoom, pixelSize));
        CPerspectiveGraphicsContext* perspective = PerspectiveGc();
        // Draws through the perspective context when perspective is on, otherwise straight into
        // the bitmap context.
        map.Draw(perspective ? *perspective : *m_graphics->Gc(), m_draw_param);
        });
    }

void Framework::DrawNotices(GraphicsContext& aContext)
    {
    m_map->DrawNotices(aContext, Point());
    }

PositionedBitmap Framework::NoticeBitmap()
    {
    return m_map->NoticeBitmap();
    }

GraphicsContext* Framework::Gc()
    {
    return m_graphics->Gc();
    }

// A null unit, one not two characters long and an unknown two-letter unit all leave the value as
// it is.
double Framework::Pixels(double aValue, const char* aUnit) const
    {
    if (!aUnit || std::strlen(aUnit) != 2)
        return aValue;
    // Example: at 144 dpi, 10 pt is 10 × 144 / 72 = 20 pixels, 1 pc is 24 pixels and 1 cm is 144 /
    // 2.54 ≈ 56.7 pixels.
    const double dpi = ResolutionDpi();
    // Compares both characters exactly, so case matters: "PT" is not a unit.
    const auto is = [aUnit](const char* aName) { return aUnit[0] == aName[0] && aUnit[1] == aName[1]; };
    if (is("pt"))
        return aValue * dpi / 72;
    if (is("pc"))
        return aValue * dpi / 72 * 12;
    if (is("in"))
        return aValue * dpi;
    if (is("cm"))
        return aValue * dpi / 2.54;
    if (is("mm"))
        return aValue * dpi / 25.4;
    return aValue;
    }

// Only sets the engine's cancelled flag; nothing in this code clears it again.
void Framework::CancelDrawing()
    {
    m_framework_engine->m_engine->SetDrawingCancelled(true);
    }

Result Framework::LoadIcon(const String& aFileName, const String& aId, const Point& aHotSpot, const Point& aLabelPosition)
    {
    // An empty file name or id fails before any file is opened.
    if (!aFileName.Length() || !aId.Length())
        return KErrorInvalidParameter;
    return Outcome([&]
        {
        SimpleFileInputStream stream(aFileName.CreateUtf8String(), KIconReadBufferSize);
        // An icon missing part of its picture is a damaged file, not an icon.
        auto bitmap = std::make_unique<Bitmap>(stream, ImageCompleteness::KRequireWhole);
        auto icon = std::make_unique<CBitmapIcon>(std::move(bitmap), aHotSpot, aLabelPosition);
        icon->SetId(aId);
        // The map takes ownership of the icon; the drawn map is cleared after, so that the next
        // drawing uses it.
        m_map->LoadIcon(std::move(icon));
        ClearMapDrawn();
        StyleChanged();
        });
    }

// Unlike LoadIcon, neither clears the drawn map nor raises StyleChanged.
void Framework::UnloadIcon(const String& aId)
    {
    m_map->UnloadIcon(aId);
    }

Result Framework::SetLabelUpVector(const Point2<double>& aVector)
    {
    return Outcome([&]
        {
        m_map->SetLabelUpVector(aVector);
        // Reached only if SetLabelUpVector did not throw.
        HandleChangedView();
        });
    }

Point2<double> Framework::LabelUpVector() const
    {
    return m_map->LabelUpVector();
    }

// The Result of SetLabelUpVector is dropped, so a failed set still returns the former angle.
double Framework::SetLabelUpAngle(double aDegrees)
    {
    const double previous = LabelUpAngle();
    Point2<double> up(0, 1);
    // Zero degrees skips the transform and sets exactly (0, 1).
    if (aDegrees != 0)
        {
        AffineTransform rotation;
        rotation.Rotate(-aDegrees * KRadiansPerDegree);
        rotation.Transform(up);
        }
    SetLabelUpVector(up);
    return previous;
    }

double Framework::LabelUpAngle() const
    {
    const Point2<double>& up = m_map->LabelUpVector();
    // A zero vector has no direction and reads as 0 degrees.
    if (up.x == 0 && up.y == 0)
        return 0;
    // atan2 of x over y measures from the y axis: (0, 1) gives 0 and (1, 0) gives 90. The result
    // lies in -180 ... 180.
    return std::atan2(up.x, up.y) * KDegreesPerRadian;
    }

String Framework::DataSetName() const
    {
    // Needs a main database, since the pointer is used without a check.
    return m_map_data_set->MainDb()->DataSetName();
    }

CMapDataBase* Framework::MainDb() const
    {
    return m_map_data_set->MainDb();
    }

} // namespace HalvorineCore
