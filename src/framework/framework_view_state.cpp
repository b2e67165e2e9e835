// Perspective and whole view states through the framework: switching perspective, setting its
// camera, and taking or applying a view state.

#include "framework/framework.h"

#include <cmath>

#include "core/outcome.h"
#include "framework/framework_graphics.h"
#include "framework/view_state.h"
#include "graphics/context/camera_view_context.h"
#include "render/map.h"

namespace HalvorineCore {

namespace {

/**
Gives the graphics state the camera and a perspective transform made from it. The perspective
context goes, to be made again over the new transform when next wanted.
*/
void SetCamera(FrameworkGraphics& aGraphics, const PerspectiveParam& aParam)
    {
    aGraphics.m_perspective_param = aParam;
    aGraphics.m_perspective_transform = TPerspectiveTransform(aGraphics.CreateCameraParam());
    aGraphics.m_perspective_gc.reset();
    }

/**
Whether every number of the camera is finite. Not-a-number passes through every clamp of the
camera and the view and would leave them unusable.
*/
bool IsFinite(const PerspectiveParam& aParam)
    {
    return std::isfinite(aParam.position.x) && std::isfinite(aParam.position.y) && std::isfinite(aParam.height) &&
           std::isfinite(aParam.azimuth) && std::isfinite(aParam.declination) && std::isfinite(aParam.rotation) &&
           std::isfinite(aParam.fieldOfView);
    }

bool IsFinite(const ViewState& aState)
    {
    return std::isfinite(aState.viewCenter.x) && std::isfinite(aState.viewCenter.y) && std::isfinite(aState.scaleDenominator) &&
           std::isfinite(aState.rotation) && IsFinite(aState.perspectiveParam);
    }

} // namespace

ViewState Framework::ViewState() const
    {
    HalvorineCore::ViewState state;
    state.width = m_map->Width();
    state.height = m_map->Height();
    // A centre that cannot be converted (above the horizon of a steep camera) is reported as (0, 0).
    Result result = KErrorNone;
    state.viewCenter = ConvertPoint(result, Point2<double>(state.width * 0.5, state.height * 0.5), CoordType::KDisplay, CoordType::KDegrees);
    if (result)
        state.viewCenter = Point2<double>();
    state.scaleDenominator = m_map->ScaleDenominator();
    state.rotation = m_map->RotationDegrees();
    state.perspective = m_graphics->m_perspective;
    state.perspectiveParam = m_graphics->m_perspective_param;
    return state;
    }

Result Framework::SetView(const HalvorineCore::ViewState& aState)
    {
    // The size becomes a bitmap: one beyond any real display is refused before it is allocated.
    // A number that is not finite would leave the view unusable.
    if (aState.width < HalvorineCore::ViewState::KMinSize || aState.width > HalvorineCore::ViewState::KMaxSize ||
        aState.height < HalvorineCore::ViewState::KMinSize || aState.height > HalvorineCore::ViewState::KMaxSize || !IsFinite(aState))
        return KErrorInvalidParameter;
    return Outcome([&]() -> Result
        {
        m_graphics->Resize(aState.width, aState.height);
        m_map->SetRotationDegrees(aState.rotation);
        m_graphics->m_perspective = aState.perspective;
        SetCamera(*m_graphics, aState.perspectiveParam);
        m_map->SetViewCenter(aState.viewCenter, CoordType::KDegrees, Point2<double>(0, 0), true, PerspectiveGc());
        m_map->SetScale(aState.scaleDenominator);
        HandleChangedView();
        return KErrorNone;
        });
    }

Result Framework::SetPerspective(bool aOn)
    {
    if (m_graphics->m_perspective == aOn)
        return KErrorNone;
    return Outcome([&]() -> Result
        {
        m_graphics->m_perspective = aOn;
        if (!aOn)
            m_graphics->m_perspective_gc.reset();
        HandleChangedView();
        return KErrorNone;
        });
    }

bool Framework::Perspective() const
    {
    return m_graphics->m_perspective;
    }

Result Framework::SetPerspectiveParam(const HalvorineCore::PerspectiveParam& aParam)
    {
    if (!IsFinite(aParam))
        return KErrorInvalidParameter;
    HalvorineCore::ViewState saved;
    if (const Result result = Outcome([&]
        {
        saved = ViewState();
        SetCamera(*m_graphics, aParam);
        }))
        return result;
    // Out of perspective the camera shows nothing: the picture stands and nobody need hear of it.
    if (!m_graphics->m_perspective)
        return KErrorNone;
    try
        {
        HandleChangedView();
        return KErrorNone;
        }
    catch (...)
        {
        // The view goes back to what it was, and the caller hears why.
        const Result result = CurrentExceptionResult();
        SetView(saved);
        return result;
        }
    }

PerspectiveParam Framework::PerspectiveParam() const
    {
    return m_graphics->m_perspective_param;
    }

} // namespace HalvorineCore
