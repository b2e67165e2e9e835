// The OpenGL ES 2 helper of the vector-tile server: frame set-up and frame drawing, and the
// creation and start of a server that draws through it.

#include "render/gles/gles_helper.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

#include "framework/framework.h"
#include "geometry/affine_transform.h"
#include "render/gles/gles_tile_draw_data.h"

namespace HalvorineCore {

namespace {

// Draw-group keys from here up mark three-dimensional groups: they are dropped when 3D buildings
// are off, and labels are drawn just before the first of them.
constexpr uint32_t KGlesHelperFirst3DKey = 0xFF000000;
// Consecutive groups of one layer group whose keys agree in these bits form one batch in
// DrawFrame.
constexpr uint32_t KGlesHelperLevelBits = 0x00F00000;
constexpr unsigned KGlesHelperServerTileCache = 128;

/** Whether bit aLayer of the enabled-layer array is set; a tile without the array shows every layer. */
bool GlesHelperLayerEnabled(const CTileDrawData& aTile, uint32_t aLayer)
    {
    if (!aTile.enabledLayers)
        return true;
    // A layer past the end of the array counts as disabled.
    return aLayer < aTile.enabledLayers->size() && (*aTile.enabledLayers)[aLayer];
    }

} // namespace

COpenGLESVectorTileHelper::COpenGLESVectorTileHelper():
    polygonShader(std::make_shared<CPolygonShader>()),
    singleColorPolygonShader(std::make_shared<CSingleColorPolygonShader>()),
    hachureShader(std::make_shared<CHachureShader>()),
    lineShader(std::make_shared<CLineShader>()),
    dashedLineShader(std::make_shared<CDashedLineShader>()),
    alphaTextureShader(std::make_shared<CAlphaTextureShader>()),
    colorTextureShader(std::make_shared<CColorTextureShader>()),
    labelTextureShader(std::make_shared<CLabelTextureShader>()),
    repeatingTextureShader(std::make_shared<CRepeatingTextureShader>())
    {
    labels = true;
    // This runs on the GL thread; the texture limit read here caps the label atlases that are
    // built later on the label thread.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &m_max_texture_size);
    glUseProgram(0);
    }

COpenGLESVectorTileHelper::~COpenGLESVectorTileHelper()
    {
    // The icon holds GL textures and buffers, so it is released here, on the thread whose context
    // is current.
    m_location_icon.reset();
    }

std::unique_ptr<CTileDrawData> COpenGLESVectorTileHelper::CreateDrawData(const CVectorTileMapStore& aStore)
    {
    return std::make_unique<COpenGLESVectorTileDrawData>(aStore, *this);
    }

std::unique_ptr<CLabelDrawData> COpenGLESVectorTileHelper::CreateLabelDrawData(Framework& aFramework,
                                                                              const std::vector<CPositionedLabel>& aLabels,
                                                                              PositionedBitmap aNotices,
                                                                              const HalvorineCore::ViewState& aViewState)
    {
    return NewOpenGLESLabelDrawData(aFramework, aLabels, std::move(aNotices), aViewState, labelTextureShader, m_max_texture_size);
    }

void COpenGLESVectorTileHelper::OnLocationIconChange(const Bitmap& aIcon, const RectFP& aRect)
    {
    // Replacing the icon deletes the old icon's GL objects, so this must run with the context
    // current.
    m_location_icon = NewLocationIconDrawGroup(colorTextureShader, aIcon, aRect);
    }

double COpenGLESVectorTileHelper::LocationIconAngle(const Transform3D& aTransform, const Point2<double>& aLocation, double aHeading)
    {
    Point3<double> p0(aLocation.x, aLocation.y, 0);
    // The heading, clockwise from north, becomes an angle from the x axis: a heading of 0 gives
    // pi/2, which is a unit step to (x, y + 1).
    const double direction = std::numbers::pi / 2 - aHeading;
    Point3<double> p1(aLocation.x + std::cos(direction), aLocation.y + std::sin(direction), 0);
    aTransform.Transform(p0);
    aTransform.Transform(p1);
    const double dx = p1.x - p0.x;
    const double dy = p1.y - p0.y;
    // A step that transforms to nothing gets 0; without this check, atan2(0, -0.0) would give pi.
    if (dx == 0 && dy == 0)
        return 0;
    // The angle is measured from the negative y direction toward positive x: a transformed step of
    // (0, -1) gives 0, and (1, 0) gives pi/2.
    return std::atan2(dx, -dy);
    }

void COpenGLESVectorTileHelper::OnStartDrawing(const TMapState& aState, const std::vector<RectFP>& aMissing, Color aOutline,
                                               Color aBuilding, Color aBorder)
    {
    const double width = aState.viewState.width;
    const double height = aState.viewState.height;
    // The map transform, then a y flip, a scale by 2/width and 2/height and a shift by (-1, 1): in
    // an 800 by 600 view, pixel (0, 0) lands at (-1, 1) and pixel (800, 600) at (1, -1).
    m_view_transform = aState.mapTransform3D;
    m_view_transform.ReflectY(0);
    m_view_transform.Scale(2 / width, 2 / height, 1);
    m_view_transform.Translate(-1, 1, 0);

    glEnable(GL_BLEND);
    // Premultiplied-alpha blending: each source is added at full weight over what remains of the
    // destination.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LEQUAL);
    glViewport(0, 0, GLsizei(width), GLsizei(height));
    // The border colour is cleared to as it is, not premultiplied, and opaque.
    glClearColor(float(aBorder.Red()) / 255.0f, float(aBorder.Green()) / 255.0f, float(aBorder.Blue()) / 255.0f, 1.0f);
    // Clearing the stencil to zero means DrawFrame's masks start from nothing.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    polygonShader->SetView(width, height);
    lineShader->SetView(width, height);
    dashedLineShader->SetView(width, height);
    labelTextureShader->SetView(width, height);
    polygonShader->SetBuildingBlendColor(aBuilding);

    const Transform3D& map = aState.mapTransform3D;
    // Only a map transform whose element 1 is zero and element 15 is one is read as a 2D affine
    // transform; the pattern anchor is then its translation, negated after the y flip, and
    // otherwise the origin.
    if (map.m[1] == 0 && map.m[15] == 1)
        {
        AffineTransform affine = map.Affine2DTransform();
        affine.Scale(1, -1);
        // Adding 0 turns a negative zero into zero.
        repeatingTextureShader->SetPatternAnchor(-affine.tx + 0.0, -affine.ty + 0.0);
        }
    else
        repeatingTextureShader->SetPatternAnchor(0, 0);

    // Areas whose tiles are not ready are filled in the outline colour right after the clear, so
    // they lie under everything the frame draws later.
    if (!aMissing.empty())
        {
        singleColorPolygonShader->SetTransform(m_view_transform);
        CBackgroundDrawGroup fill(singleColorPolygonShader, aOutline);
        fill.AddRectArray(aMissing);
        fill.Draw();
        }

    if (m_location_icon)
        {
        // The icon gets its position in the map transform's coordinates and converts them to
        // device coordinates itself; it shows only when the route-vector flag is set.
        Point3<double> position(aState.location.x, aState.location.y, 0);
        map.Transform(position);
        m_location_icon->SetFrame((aState.flags & TMapState::KRouteVectorEnabled) != 0, Point2<double>(position.x, position.y),
                                  LocationIconAngle(map, aState.location, aState.heading), int32_t(width), int32_t(height));
        }
    }

std::vector<CDrawGroup*> COpenGLESVectorTileHelper::SortedDrawGroups(const std::vector<CTileDrawData*>& aTiles, bool aDraw3DBuildings)
    {
    std::vector<CDrawGroup*> groups;
    for (CTileDrawData* tile: aTiles)
        {
        // Every tile of an OpenGL ES server is made by this helper.
        const auto& tileGroups = static_cast<COpenGLESVectorTileDrawData*>(tile)->DrawGroups();
        for (const std::unique_ptr<CDrawGroup>& group: tileGroups)
            {
            const uint32_t key = group->Key();
            if (!aDraw3DBuildings && key >= KGlesHelperFirst3DKey)
                continue;
            // Bits 10 to 19 of a key are the layer: key 0x5C00 gives layer 23.
            if (!GlesHelperLayerEnabled(*tile, (key >> 10) & 0x3FF))
                continue;
            groups.push_back(group.get());
            }
        }
    // A stable sort keeps tile order, and each tile's own group order, among groups with equal
    // keys.
    std::stable_sort(groups.begin(), groups.end(), [](const CDrawGroup* aA, const CDrawGroup* aB) { return aA->Key() < aB->Key(); });
    return groups;
    }

void COpenGLESVectorTileHelper::DrawFrame(const std::vector<CTileDrawData*>& aTiles, const std::vector<CLabelDrawData const*>& aLabels,
                                          const std::vector<TFallbackMask>& aMasks, bool aDraw3DBuildings)
    {
    const std::vector<CDrawGroup*> groups = SortedDrawGroups(aTiles, aDraw3DBuildings);
    const auto drawLabels = [&]
        {
        for (const CLabelDrawData* set: aLabels)
            static_cast<const CGlesLabelDrawData*>(set)->Draw(m_view_transform);
        };

    glDisable(GL_STENCIL_TEST);
    const bool masks = !aMasks.empty();
    if (masks)
        {
        glEnable(GL_STENCIL_TEST);
        // The masks write only to the stencil: colour and depth writes are off, and each fragment
        // replaces the stencil value with the reference.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        // Grouping by zoom gives one draw per zoom, with that zoom as the reference; the map
        // yields zooms in ascending order, so where masks overlap the highest zoom's value stays.
        std::map<int32_t, std::vector<RectFP>> byZoom;
        for (const TFallbackMask& mask: aMasks)
            byZoom[mask.zoom].push_back(mask.rect);
        singleColorPolygonShader->SetTransform(m_view_transform);
        for (const auto& [zoom, rects]: byZoom)
            {
            glStencilFunc(GL_ALWAYS, zoom, 0xFF);
            CBackgroundDrawGroup fill(singleColorPolygonShader, Color(0));
            fill.AddRectArray(rects);
            fill.Draw();
            }
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        // From here on the stencil op is KEEP, so drawing the groups leaves the masks as they are.
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        }

    // With masks, a group whose ScaleCorrection is below 1 is drawn only where the stencil holds
    // its Zoom; every other group passes everywhere.
    const auto setStencil = [masks](const CDrawGroup& aGroup)
        {
        if (!masks)
            return;
        if (aGroup.ScaleCorrection() < 1.0)
            glStencilFunc(GL_EQUAL, aGroup.Zoom(), 0xFF);
        else
            glStencilFunc(GL_ALWAYS, 0, 0xFF);
        };
    bool labelsDrawn = false;
    size_t i = 0;
    while (i < groups.size())
        {
        const CDrawGroup& first = *groups[i];
        // Labels go under the first 3D group, with stenciling off so the masks do not cut them,
        // and stenciling is turned back on afterwards.
        if (!labelsDrawn && !aLabels.empty() && first.Key() >= KGlesHelperFirst3DKey)
            {
            glDisable(GL_STENCIL_TEST);
            drawLabels();
            labelsDrawn = true;
            if (masks)
                glEnable(GL_STENCIL_TEST);
            }
        // The batch grows while the layer group and the level bits match; every first pass of the
        // batch runs before any second pass.
        size_t end = i + 1;
        while (end < groups.size() && groups[end]->LayerGroup() == first.LayerGroup() &&
               (groups[end]->Key() & KGlesHelperLevelBits) == (first.Key() & KGlesHelperLevelBits))
            end++;
        for (size_t j = i; j < end; j++)
            {
            setStencil(*groups[j]);
            groups[j]->DrawFirstPass();
            }
        for (size_t j = i; j < end; j++)
            {
            setStencil(*groups[j]);
            groups[j]->DrawSecondPass();
            }
        i = end;
        }
    glDisable(GL_STENCIL_TEST);
    // Without any 3D group, the labels come after all the groups; the location icon and then each
    // set's notices are drawn last, on top.
    if (!labelsDrawn)
        drawLabels();
    if (m_location_icon)
        m_location_icon->Draw();
    for (const CLabelDrawData* set: aLabels)
        static_cast<const CGlesLabelDrawData*>(set)->DrawNotices();
    }

// Creation and start of a server

std::shared_ptr<CVectorTileServer> CreateOpenGLESVectorTileServer(Framework& aFramework)
    {
    // The 0 leaves the thread count to the server, which is registered as an observer of the
    // framework.
    auto server = std::make_shared<CVectorTileServer>(aFramework, 0, KGlesHelperServerTileCache);
    aFramework.AddObserver(server);
    return server;
    }

void StartOpenGLESVectorTileServer(CVectorTileServer& aServer)
    {
    // The helper is made here, so the calling thread must have the GL context current.
    aServer.StartRunning(std::make_shared<COpenGLESVectorTileHelper>());
    }

namespace {

std::mutex TheGlesWindowFactoryMutex;
TEGLWindowFactory TheGlesWindowFactory;

} // namespace

std::unique_ptr<CEGLWindow> CreateEGLWindow(const void* aNativeWindow)
    {
    // The factory is copied under the lock and called outside it, so the factory never runs while
    // the mutex is held; an empty factory gives null.
    TEGLWindowFactory factory;
        {
        std::lock_guard lock(TheGlesWindowFactoryMutex);
        factory = TheGlesWindowFactory;
        }
    return factory ? factory(aNativeWindow) : nullptr;
    }

void SetEGLWindowFactory(TEGLWindowFactory aFactory)
    {
    std::lock_guard lock(TheGlesWindowFactoryMutex);
    TheGlesWindowFactory = std::move(aFactory);
    }

} // namespace HalvorineCore
