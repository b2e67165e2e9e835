/*
 * Tests that the whole view can be read as a ViewState and applied in one change, that it survives
 * an XML round trip, and that bad sizes or numbers that are not finite are refused without moving
 * the view or telling observers. Other tests cover perspective: switching it on twice counts once,
 * a camera set while perspective is off is kept but not drawn, and a camera change that an
 * observer fails is undone. The fixture makes a 400 × 300 framework on a freshly written test map
 * at 1 : 1,000,000 and adds a CountingObserver whose view count measures how many view changes
 * were heard.
 */
#include "framework/framework.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "framework/framework_graphics.h"
#include "framework/framework_map_support.h"
#include "framework/view_state.h"
#include "geometry/transform3d.h"
#include "graphics/context/graphics_context.h"
#include "graphics/paint/bitmap.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** Throws the result from the next view change it hears of, once. */
class FailingObserver: public MFrameworkObserver
    {
    public:
    // Counts every call first. std::exchange resets fail before the throw, so only the next change
    // throws; a later change, such as the view being applied again after an undo, is heard without
    // throwing.
    void OnViewChange() override
        {
        heard++;
        if (const Result failure = std::exchange(fail, KErrorNone))
            throw failure;
        }

    // The result to throw from the next view change; KErrorNone throws nothing.
    Result fail = KErrorNone;
    int heard = 0;
    };

class FrameworkViewState: public ::testing::Test
    {
    protected:
    // The scale is set before the observer is added, so the observer's count does not include it.
    void SetUp() override
        {
        framework = NewOpenFramework(mapFile, "", 400, 300);
        ASSERT_NE(framework, nullptr);
        ASSERT_EQ(framework->SetScaleDenominator(1000000), KErrorNone);
        observer = std::make_shared<CountingObserver>();
        framework->AddObserver(observer);
        }

    /** Whether MapBitmap draws now. */
    bool Redraws()
        {
        // Reports the redrawn flag from MapBitmap. Calling it also brings the picture up to date,
        // so a second call with no change in between returns false.
        Result result = KErrorNone;
        bool redrawn = false;
        EXPECT_NE(framework->MapBitmap(result, &redrawn), nullptr);
        EXPECT_EQ(result, KErrorNone);
        return redrawn;
        }

    // Fields are initialised in declaration order: mapFile is written into folder, so folder must
    // be declared first.
    const std::string folder = TemporaryDirectory("framework_view_state");
    const std::string mapFile = WriteTestMap(folder);
    std::unique_ptr<OpenFramework> framework;
    std::shared_ptr<CountingObserver> observer;
    };

// Sizes and flags must match exactly, the centre to 1e-7 and the rotation to 1e-9. The scale
// denominator may differ by 1, and the camera must be equal.
void ExpectNear(const ViewState& aActual, const ViewState& aExpected)
    {
    EXPECT_EQ(aActual.width, aExpected.width);
    EXPECT_EQ(aActual.height, aExpected.height);
    EXPECT_NEAR(aActual.viewCenter.x, aExpected.viewCenter.x, 1e-7);
    EXPECT_NEAR(aActual.viewCenter.y, aExpected.viewCenter.y, 1e-7);
    EXPECT_NEAR(aActual.scaleDenominator, aExpected.scaleDenominator, 1);
    EXPECT_NEAR(aActual.rotation, aExpected.rotation, 1e-9);
    EXPECT_EQ(aActual.perspective, aExpected.perspective);
    EXPECT_EQ(aActual.perspectiveParam, aExpected.perspectiveParam);
    }

// True when every camera number this test corrupts is finite. It decides whether the camera on its
// own should also be refused.
bool IsFiniteCamera(const PerspectiveParam& aParam)
    {
    return std::isfinite(aParam.position.x) && std::isfinite(aParam.height) && std::isfinite(aParam.azimuth) &&
           std::isfinite(aParam.declination) && std::isfinite(aParam.rotation) && std::isfinite(aParam.fieldOfView);
    }

} // namespace

TEST_F(FrameworkViewState, TakesTheViewAndAppliesItInOneChange)
    {
    const ViewState initial = framework->ViewState();
    EXPECT_EQ(initial.width, 400);
    EXPECT_EQ(initial.height, 300);
    EXPECT_EQ(initial.scaleDenominator, framework->ScaleDenominator());
    EXPECT_FALSE(initial.perspective);
    EXPECT_EQ(initial.perspectiveParam, PerspectiveParam());

    ViewState state;
    state.width = 640;
    state.height = 480;
    state.viewCenter = Point2<double>(2.5, -3.25);
    state.scaleDenominator = 250000;
    state.rotation = 30;
    state.perspective = true;
    state.perspectiveParam.declination = 50;
    state.perspectiveParam.height = 20000;
    // The first call clears any pending drawing, and the second proves nothing is pending. The
    // redraw after SetView is therefore caused by SetView.
    Redraws();
    EXPECT_FALSE(Redraws());
    const int heard = observer->view;
    ASSERT_EQ(framework->SetView(state), KErrorNone);
    // Size, centre, scale, rotation and perspective all change, yet observers hear a single view
    // change.
    EXPECT_EQ(observer->view, heard + 1);
    EXPECT_TRUE(Redraws());
    EXPECT_EQ(framework->MapGraphicsContext()->Bitmap()->Width(), 640);
    EXPECT_TRUE(framework->Perspective());
    EXPECT_NE(framework->PerspectiveGc(), nullptr);
    ExpectNear(framework->ViewState(), state);

    // Saved as XML and applied to another framework: the same view.
    const std::unique_ptr<OpenFramework> other = NewOpenFramework(mapFile);
    ASSERT_NE(other, nullptr);
    // The other framework starts at its own default size, and the view read back from the XML
    // string gives it 640 × 480 as well.
    ASSERT_EQ(other->SetView(ViewState(framework->ViewState().ToXml().c_str())), KErrorNone);
    ExpectNear(other->ViewState(), state);

    // And back to where it started, perspective off.
    ASSERT_EQ(framework->SetView(initial), KErrorNone);
    ExpectNear(framework->ViewState(), initial);
    EXPECT_EQ(framework->PerspectiveGc(), nullptr);
    }

TEST_F(FrameworkViewState, ACentreOutsideTheMapComesToTheNearestPointOfItsExtent)
    {
    ViewState state = framework->ViewState();
    // x = 50 lies east of the map's land; y = 1 lies inside it.
    state.viewCenter = Point2<double>(50, 1);
    ASSERT_EQ(framework->SetView(state), KErrorNone);
    // The map's land reaches 1000 km east of the origin, in Web Mercator.
    const double east = 1000000.0 / 6378137 * 180 / M_PI;
    EXPECT_NEAR(framework->ViewState().viewCenter.x, east, 1e-6);
    EXPECT_NEAR(framework->ViewState().viewCenter.y, 1, 1e-6);
    }

TEST_F(FrameworkViewState, RefusesASizeNoViewShouldHave)
    {
    const ViewState before = framework->ViewState();
    const int heard = observer->view;
    // The cases are a zero width, a negative height, one pixel above the largest width (16384),
    // and a height of 2^30. The rotation is set so that a partly applied state would show up in
    // the checks below.
    for (const auto& [width, height]: { std::pair(0, 300), std::pair(400, -1), std::pair(16385, 300), std::pair(400, 1 << 30) })
        {
        ViewState state = before;
        state.width = width;
        state.height = height;
        state.rotation = 45;
        EXPECT_EQ(framework->SetView(state), KErrorInvalidParameter) << width << " x " << height;
        }
    EXPECT_EQ(observer->view, heard);
    ExpectNear(framework->ViewState(), before);

    ViewState largest = before;
    // The largest width with a height of 1 is accepted, so 16384 is an inclusive limit.
    largest.width = 16384;
    largest.height = 1;
    EXPECT_EQ(framework->SetView(largest), KErrorNone);
    EXPECT_EQ(framework->ViewState().width, 16384);
    }

TEST_F(FrameworkViewState, PerspectiveIsSwitchedOnceAndTheCameraSetWhileOff)
    {
    Redraws();
    EXPECT_FALSE(Redraws());
    const int heard = observer->view;
    ASSERT_EQ(framework->SetPerspective(true), KErrorNone);
    // Perspective is already on, so this second call changes nothing; the count below rises by one
    // only.
    ASSERT_EQ(framework->SetPerspective(true), KErrorNone);
    EXPECT_EQ(observer->view, heard + 1);
    EXPECT_TRUE(framework->Perspective());
    EXPECT_TRUE(Redraws());
    ASSERT_EQ(framework->SetPerspective(false), KErrorNone);
    EXPECT_EQ(observer->view, heard + 2);
    EXPECT_EQ(framework->PerspectiveGc(), nullptr);
    EXPECT_TRUE(Redraws());

    // Off: the camera is kept for later, and the picture stands.
    PerspectiveParam camera;
    camera.declination = 60;
    camera.fieldOfView = 200;
    camera.height = 1500;
    // With perspective off, the camera is stored but is not a view change, and the picture needs
    // no redraw.
    ASSERT_EQ(framework->SetPerspectiveParam(camera), KErrorNone);
    EXPECT_EQ(framework->PerspectiveParam(), camera);
    EXPECT_EQ(observer->view, heard + 2);
    EXPECT_FALSE(Redraws());

    // On: the new camera is seen.
    ASSERT_EQ(framework->SetPerspective(true), KErrorNone);
    // The transform for a declination of 60. Lowering it to 30 while perspective is on must give a
    // different transform, and it is the fourth change heard.
    const Transform3D steep = framework->PerspectiveTransform();
    camera.declination = 30;
    ASSERT_EQ(framework->SetPerspectiveParam(camera), KErrorNone);
    EXPECT_EQ(observer->view, heard + 4);
    EXPECT_TRUE(Redraws());
    EXPECT_FALSE(framework->PerspectiveTransform() == steep);
    }

TEST_F(FrameworkViewState, AFixedAzimuthIsAppliedOnceAndReportedAsAutomatic)
    {
    ASSERT_EQ(framework->SetPerspective(true), KErrorNone);
    PerspectiveParam camera;
    camera.autoAzimuth = false;
    camera.azimuth = 90;
    // A fixed azimuth of 90 becomes the map rotation. Afterwards the camera reports itself as
    // automatic again.
    ASSERT_EQ(framework->SetPerspectiveParam(camera), KErrorNone);
    EXPECT_NEAR(framework->Rotation(), 90, 1e-9);
    EXPECT_TRUE(framework->PerspectiveParam().autoAzimuth);
    }

TEST_F(FrameworkViewState, AFailedChangeOfTheCameraIsUndoneAndReported)
    {
    ASSERT_EQ(framework->SetPerspective(true), KErrorNone);
    PerspectiveParam before;
    before.declination = 45;
    ASSERT_EQ(framework->SetPerspectiveParam(before), KErrorNone);
    const ViewState saved = framework->ViewState();

    auto failing = std::make_shared<FailingObserver>();
    framework->AddObserver(failing);
    // Set after AddObserver, so only the change made by the next SetPerspectiveParam throws. The
    // framework returns the thrown result and applies the saved view again.
    failing->fail = KErrorNoCentralPath;
    PerspectiveParam camera;
    camera.declination = 80;
    EXPECT_EQ(framework->SetPerspectiveParam(camera), KErrorNoCentralPath);
    // The view was applied again, and that change was heard.
    EXPECT_EQ(failing->heard, 2);
    // The camera and the whole view are back to their values from before the failed call.
    EXPECT_EQ(framework->PerspectiveParam(), before);
    ExpectNear(framework->ViewState(), saved);
    }

TEST_F(FrameworkViewState, NumbersThatAreNotFiniteAreRefused)
    {
    // They would pass every clamp of the view and the camera and leave the view unusable.
    constexpr double KNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double KInfinity = std::numeric_limits<double>::infinity();
    ASSERT_EQ(framework->SetPerspective(true), KErrorNone);
    const ViewState before = framework->ViewState();
    const int heard = observer->view;
    // Each function picks one field of the state. The unary + turns each lambda into a plain
    // function pointer so the list has a single type. Nine fields with three values each give 27
    // cases.
    for (double* (*field)(ViewState&): { +[](ViewState& s) { return &s.viewCenter.y; }, +[](ViewState& s) { return &s.scaleDenominator; },
                                         +[](ViewState& s) { return &s.rotation; },
                                         +[](ViewState& s) { return &s.perspectiveParam.position.x; },
                                         +[](ViewState& s) { return &s.perspectiveParam.height; },
                                         +[](ViewState& s) { return &s.perspectiveParam.azimuth; },
                                         +[](ViewState& s) { return &s.perspectiveParam.declination; },
                                         +[](ViewState& s) { return &s.perspectiveParam.rotation; },
                                         +[](ViewState& s) { return &s.perspectiveParam.fieldOfView; } })
        for (const double value: { KNaN, KInfinity, -KInfinity })
            {
            ViewState state = before;
            state.perspectiveParam.autoAzimuth = false;
            state.perspectiveParam.autoPosition = false;
            *field(state) = value;
            EXPECT_EQ(framework->SetView(state), KErrorInvalidParameter) << state.ToXml();
            // When the bad value is the centre, the scale or the rotation, the camera stays finite
            // and would be accepted. So SetPerspectiveParam is only tried when the camera itself
            // is bad.
            if (!IsFiniteCamera(state.perspectiveParam))
                {
                EXPECT_EQ(framework->SetPerspectiveParam(state.perspectiveParam), KErrorInvalidParameter) << state.ToXml();
                }
            }
    // None of the 27 refusals changed the view or was heard as a change.
    EXPECT_EQ(observer->view, heard);
    ExpectNear(framework->ViewState(), before);

    // A scale of 0, the default, is merely the largest scale there is.
    ASSERT_EQ(framework->SetView(ViewState()), KErrorNone);
    // The default ViewState has a scale of 0. It is accepted, and the framework makes it a finite,
    // positive denominator.
    EXPECT_TRUE(std::isfinite(framework->ViewState().scaleDenominator));
    EXPECT_GT(framework->ViewState().scaleDenominator, 0);
    }
