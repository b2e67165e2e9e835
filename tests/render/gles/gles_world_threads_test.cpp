// The world map drawn on the GPU path end to end: the server's tile threads build line groups for
// the countries' borders and its label thread a label set, and frames drawn on llvmpipe show both.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "framework/framework.h"
#include "geometry/projection.h"
#include "render/gles/gles_helper.h"
#include "support/egl_context.h"
#include "support/pixels.h"
#include "support/world_map.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** Whether the pixel is within aTolerance of the colour in each of red, green and blue. */
bool GlesWorldNear(const std::array<uint8_t, 4>& aPixel, uint32_t aRgb, int aTolerance)
    {
    return std::abs(aPixel[0] - int((aRgb >> 16) & 0xFF)) <= aTolerance && std::abs(aPixel[1] - int((aRgb >> 8) & 0xFF)) <= aTolerance &&
           std::abs(aPixel[2] - int(aRgb & 0xFF)) <= aTolerance;
    }

} // namespace

TEST(GlesWorldThreads, BordersAndLabelsReachTheScreen)
    {
    constexpr int KWidth = 256;
    constexpr int KHeight = 192;
    WorldMapFolder folder("gles_world");
    ASSERT_FALSE(folder.Map().empty());
    const std::string sheet = SourceTree() + "/examples/world.xml";
    Result result = KErrorNone;
    std::unique_ptr<Framework> framework = Framework::New(result, String(folder.Map().c_str()), String(sheet.c_str()), String(), KWidth, KHeight, nullptr);
    ASSERT_NE(framework, nullptr) << result;
    ASSERT_EQ(framework->SetViewCenter(10, 50, CoordType::KDegrees), KErrorNone);
    ASSERT_EQ(framework->SetScaleDenominator(20000000), KErrorNone);

    EglContext context(KWidth, KHeight);
    std::shared_ptr<CVectorTileServer> server = CreateOpenGLESVectorTileServer(*framework);
    StartOpenGLESVectorTileServer(*server);
    // Frames until the countries' borders (#a3998b, one pixel wide) and the dark label text
    // (#6b5d52, #2b2b2b) have both appeared, or two minutes, which only a hang takes.
    int borderPixels = 0;
    int labelPixels = 0;
    std::vector<uint8_t> pixels;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline)
        {
        server->Draw();
        pixels = context.ReadPixels();
        borderPixels = 0;
        labelPixels = 0;
        for (int y = 0; y < KHeight; y++)
            for (int x = 0; x < KWidth; x++)
                {
                const std::array<uint8_t, 4> p = EglContext::Pixel(pixels, KWidth, x, y);
                if (GlesWorldNear(p, 0xa3998b, 12))
                    borderPixels++;
                if (GlesWorldNear(p, 0x6b5d52, 24) || GlesWorldNear(p, 0x2b2b2b, 24))
                    labelPixels++;
                }
        if (borderPixels > 300 && labelPixels > 100)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    server->StopRunning();
    EXPECT_GT(borderPixels, 300);
    EXPECT_GT(labelPixels, 100);

    Bitmap picture(K32BitColorBitmap, KWidth, KHeight, 0, nullptr);
    for (int y = 0; y < KHeight; y++)
        for (int x = 0; x < KWidth; x++)
            {
            const std::array<uint8_t, 4> p = EglContext::Pixel(pixels, KWidth, x, y);
            Write32BitPixel(picture.Data() + y * picture.RowBytes() + 4 * x, Color(uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]));
            }
    KeepImage(picture, "gles_world_lines_labels");
    }
