// Reads arbitrary bytes as a vector tile and draws every feature's geometry. A damaged tile fails
// with corrupt data, an overlong string or the end of the data only; a tile that was read has no
// feature whose words the contours fail to bound.

#include <cstddef>
#include <cstdint>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/affine_transform.h"
#include "online/mvt.h"
#include "support/wire_format_fuzz.h"

using namespace HalvorineCore;
using HalvorineTest::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
    {
    MemoryInputStream stream(aData, int64_t(aSize));
    try
        {
        const Mvt::TileData tile(stream);
        // A tile of 4096 units to a map tile of 2^20 units, as the database draws one.
        const AffineTransform tileToMap(256, 0, 0, -256, -524288, 524288);
        for (const Mvt::TileData::Layer& layer: tile.layers)
            for (const Mvt::TileData::Feature& feature: layer.features)
                {
                Check(feature.type >= -1 && feature.type <= 2);
                try
                    {
                    for (const Contour& contour: Mvt::DecodeGeometry(feature.geometry, tileToMap))
                        Check(contour.Points() > 0 && contour.Points() <= feature.geometry.size());
                    }
                catch (const Result& r)
                    {
                    Check(uint32_t(r) == KErrorCorrupt);
                    }
                }
        }
    catch (const Result& r)
        {
        const uint32_t code = r;
        Check(code == KErrorCorrupt || code == KErrorOverflow || code == KErrorEndOfData);
        }
    return 0;
    }
