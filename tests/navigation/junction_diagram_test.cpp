// The junction diagram of a turn, checked pixel by pixel: a plain turn, a roundabout entry, the
// smallest size and the widest angle.
#include "routing/navigator_turn.h"

#include <cmath>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "routing/route_profile.h"
#include "support/pixels.h"

using namespace HalvorineCore;
using HalvorineTest::KeepImage;
using HalvorineTest::PixelAt;

namespace {

/** Opaque red, 0xAABBGGRR. */
const Color KRed(0xFF0000FF);

class JunctionDiagram: public ::testing::Test
    {
    protected:
    Bitmap Diagram(double aAngle, int32_t aRoundaboutState, RouteProfileType aProfile, int aSize) const
        {
        NavigatorTurn turn;
        turn.turnAngle = aAngle;
        turn.roundaboutState = aRoundaboutState;
        return turn.Diagram(engine, RouteProfile(aProfile), aSize, KRed);
        }

    std::shared_ptr<CEngine> engine = std::make_shared<CEngine>();
    };

bool SamePixels(const BitmapView& aA, const BitmapView& aB)
    {
    if (aA.Width() != aB.Width() || aA.Height() != aB.Height() || aA.RowBytes() != aB.RowBytes())
        return false;
    return std::memcmp(aA.Data(), aB.Data(), size_t(aA.RowBytes()) * size_t(aA.Height())) == 0;
    }

} // namespace

// A right turn at a crossing, the left branch of a fork and a roundabout entered to leave it on the
// left, as the turn panel shows them: each is drawn where the turn leads and nowhere else.
TEST_F(JunctionDiagram, CrossingForkAndRoundabout)
    {
    const Bitmap crossing = Diagram(90, 0, RouteProfileType::KCar, 64);
    const Bitmap fork = Diagram(-30, 0, RouteProfileType::KCar, 64);
    const Bitmap roundabout = Diagram(-80, 1, RouteProfileType::KCar, 64);
    KeepImage(crossing, "junction_crossing");
    KeepImage(fork, "junction_fork");
    KeepImage(roundabout, "junction_roundabout");
    // Every side of a trimmed picture has a painted pixel.
    for (const Bitmap* picture: { &crossing, &fork, &roundabout })
        {
        int top = 0, bottom = 0, left = 0, right = 0;
        for (int x = 0; x < picture->Width(); x++)
            {
            top += PixelAt(*picture, x, 0).Alpha() > 0;
            bottom += PixelAt(*picture, x, picture->Height() - 1).Alpha() > 0;
            }
        for (int y = 0; y < picture->Height(); y++)
            {
            left += PixelAt(*picture, 0, y).Alpha() > 0;
            right += PixelAt(*picture, picture->Width() - 1, y).Alpha() > 0;
            }
        EXPECT_GT(top * bottom * left * right, 0);
        }
    // At 64 pixels the middle is at 32, the pen 8 pixels wide, the arm 21.3 pixels long and the
    // arrow head 21.3 pixels across.
    // The crossing: the stem from x 28, the tip on the right edge, the arrow head from y 21.3 down.
    EXPECT_EQ(crossing.Width(), 36);
    EXPECT_EQ(crossing.Height(), 43);
    EXPECT_EQ(PixelAt(crossing, 32 - 28, 63 - 21), KRed);
    EXPECT_EQ(PixelAt(crossing, 50 - 28, 32 - 21), KRed);
    EXPECT_EQ(PixelAt(crossing, 45 - 28, 45 - 21).Alpha(), 0);
    // The fork: the stem up the right, the arm to the upper left with its tip at (16, 4.3).
    EXPECT_EQ(fork.Width(), 24);
    EXPECT_EQ(fork.Height(), 60);
    EXPECT_EQ(PixelAt(fork, 32 - 12, 63 - 4), KRed);
    EXPECT_EQ(PixelAt(fork, 17 - 12, 6 - 4), KRed);
    EXPECT_EQ(PixelAt(fork, 33 - 12, 6 - 4).Alpha(), 0);
    // The roundabout: a ring 12.8 pixels about the middle, open inside, the way in from below and
    // the way out to the left, the tip on the left edge.
    EXPECT_EQ(roundabout.Width(), 49);
    EXPECT_EQ(roundabout.Height(), 49);
    EXPECT_EQ(PixelAt(roundabout, 32, 32 - 15).Alpha(), 0);
    EXPECT_EQ(PixelAt(roundabout, 44, 32 - 15), KRed);
    EXPECT_EQ(PixelAt(roundabout, 32, 60 - 15), KRed);
    EXPECT_EQ(PixelAt(roundabout, 10, 60 - 15).Alpha(), 0);
    }

// Straight ahead at 12 pixels, the least size: the stem from the bottom edge to the tip on the top
// edge fills the whole height, the arrow head (a third of the side) the width.
TEST_F(JunctionDiagram, AheadFillsTheSmallestCanvasFromEdgeToEdge)
    {
    const Bitmap small = Diagram(0, 0, RouteProfileType::KCar, 5);
    EXPECT_EQ(small.Height(), 12);
    EXPECT_EQ(small.Width(), 4);
    EXPECT_TRUE(SamePixels(small, Diagram(0, 0, RouteProfileType::KCar, 12)));
    EXPECT_EQ(Diagram(0, 0, RouteProfileType::KCar, 13).Height(), 13);
    // The picture is symmetric about the stem, but for the rasteriser's rounding.
    for (int y = 0; y < small.Height(); y++)
        for (int x = 0; x < small.Width() / 2; x++)
            EXPECT_NEAR(PixelAt(small, x, y).Alpha(), PixelAt(small, small.Width() - 1 - x, y).Alpha(), 8) << x << " " << y;
    // The arrow head is widest one pixel below the arm's end, at a quarter of the height.
    EXPECT_GT(PixelAt(small, 0, 2).Alpha(), 128);
    EXPECT_EQ(PixelAt(small, 0, 3).Alpha(), 0);
    // The stem: pixels 5 and 6 of the canvas, half covered each, down to the bottom row.
    EXPECT_GT(PixelAt(small, 1, 11).Alpha(), 64);
    EXPECT_EQ(PixelAt(small, 0, 11).Alpha(), 0);
    }

// A right turn at 48 pixels: stem x 21 to 27, arm y 21 to 27 out to x 40, arrow head from x 39
// (y 16 to 32) to its tip at x 48; trimmed to x 21 to 48 and y 16 to 48.
TEST_F(JunctionDiagram, ATurnIsAStemAndAnArrow)
    {
    const Bitmap right = Diagram(90, 0, RouteProfileType::KCar, 48);
    ASSERT_EQ(right.Width(), 27);
    ASSERT_EQ(right.Height(), 32);
    const auto at = [&](int aX, int aY) { return PixelAt(right, aX - 21, aY - 16); };
    EXPECT_EQ(at(24, 40), KRed);     // the stem
    EXPECT_EQ(at(24, 24), KRed);     // the junction
    EXPECT_EQ(at(32, 24), KRed);     // the arm
    EXPECT_EQ(at(44, 24), KRed);     // the arrow head
    EXPECT_EQ(at(40, 18).Alpha(), 255);
    EXPECT_EQ(at(21, 16).Alpha(), 0);   // above the junction
    EXPECT_EQ(at(34, 40).Alpha(), 0);   // between the stem and the arm
    EXPECT_EQ(at(47, 18).Alpha(), 0);   // beside the tip

    // Left is the mirror image.
    const Bitmap left = Diagram(-90, 0, RouteProfileType::KCar, 48);
    ASSERT_EQ(left.Width(), right.Width());
    for (int y = 0; y < right.Height(); y++)
        for (int x = 0; x < right.Width(); x++)
            ASSERT_NEAR(PixelAt(left, right.Width() - 1 - x, y).Alpha(), PixelAt(right, x, y).Alpha(), 16) << x << " " << y;
    }

TEST_F(JunctionDiagram, AnglesBeyond135DegreesAreDrawnAt135)
    {
    EXPECT_TRUE(SamePixels(Diagram(170, 0, RouteProfileType::KCar, 40), Diagram(135, 0, RouteProfileType::KCar, 40)));
    EXPECT_TRUE(SamePixels(Diagram(-179, 0, RouteProfileType::KCar, 40), Diagram(-135, 0, RouteProfileType::KCar, 40)));
    EXPECT_FALSE(SamePixels(Diagram(134, 0, RouteProfileType::KCar, 40), Diagram(135, 0, RouteProfileType::KCar, 40)));
    EXPECT_TRUE(SamePixels(Diagram(std::nan(""), 0, RouteProfileType::KCar, 40), Diagram(0, 0, RouteProfileType::KCar, 40)));
    }

// Entering a roundabout by car: a ring of radius 9.6 pixels about the middle, open inside, with
// the way in from below and the way out to the arrow.
TEST_F(JunctionDiagram, ARoundaboutIsARingForProfilesThatObeyOneWayRules)
    {
    const Bitmap ring = Diagram(90, 1, RouteProfileType::KCar, 48);
    // The ring's outer edge is 12.6 pixels from the middle: x and y from 11 on.
    ASSERT_EQ(ring.Width(), 37);
    ASSERT_EQ(ring.Height(), 37);
    const auto at = [&](int aX, int aY) { return PixelAt(ring, aX - 11, aY - 11); };
    EXPECT_EQ(at(24, 24).Alpha(), 0);   // inside the ring
    EXPECT_EQ(at(14, 24), KRed);        // the ring, left
    EXPECT_EQ(at(24, 14), KRed);        // the ring, top
    EXPECT_EQ(at(24, 40), KRed);        // the way in
    EXPECT_EQ(at(37, 24), KRed);        // the way out
    EXPECT_EQ(at(44, 24), KRed);        // the arrow head
    EXPECT_EQ(at(40, 40).Alpha(), 0);

    // Cycling too; walking knows no one-way roads, and the roundabout is drawn as a plain turn.
    EXPECT_TRUE(SamePixels(Diagram(90, 1, RouteProfileType::KCycle, 48), ring));
    EXPECT_TRUE(SamePixels(Diagram(90, 1, RouteProfileType::KWalk, 48), Diagram(90, 0, RouteProfileType::KCar, 48)));
    // Further round a roundabout, or leaving it, is a plain turn.
    EXPECT_TRUE(SamePixels(Diagram(90, 3, RouteProfileType::KCar, 48), Diagram(90, 0, RouteProfileType::KCar, 48)));
    }

TEST_F(JunctionDiagram, ASizeBeyondAnImageIsRefused)
    {
    EXPECT_THROW(Diagram(0, 0, RouteProfileType::KCar, 5000), Result);
    EXPECT_EQ(Diagram(0, 0, RouteProfileType::KCar, 4096).Height(), 4096);
    }
