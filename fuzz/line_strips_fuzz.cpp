// The GPU line strips of lines and area borders of any coordinates (vector tiles bring them from
// outside): joining, solid strips with round ends, dashed strips. The arrays of a kind must grow
// together, in whole triangles, with known corner codes and finite distances.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "geometry/path.h"
#include "mapdata/map_object.h"
#include "render/gles/gles_line_vertices.h"

using namespace HalvorineCore;

namespace {

/** Reads from the input; zero once it is used up. */
class LineStripsFuzzInput
    {
    public:
    LineStripsFuzzInput(const uint8_t* aData, size_t aSize): m_data(aData), m_size(aSize) { }
    template<class T> T Next()
        {
        T value {};
        const size_t n = std::min(sizeof(T), m_size);
        std::memcpy(&value, m_data, n);
        m_data += n;
        m_size -= n;
        return value;
        }
    bool Empty() const { return m_size == 0; }

    private:
    const uint8_t* m_data;
    size_t m_size;
    };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
    {
    LineStripsFuzzInput input(aData, aSize);
    const double width = input.Next<uint8_t>() / 8.0;
    const bool small = input.Next<uint8_t>() & 1;
    std::vector<std::unique_ptr<MapObject>> objects;
    while (!input.Empty() && objects.size() < 64)
        {
        const uint8_t head = input.Next<uint8_t>();
        const MapObjectType type = head & 1 ? MapObjectType::KPolygon : MapObjectType::KLine;
        auto object = std::make_unique<CBasicMapObject>(RefCountedString("line"), type, nullptr, 1, (head >> 1) & 3);
        Contour& contour = object->AppendContour();
        contour.SetClosed(head & 8);
        const unsigned points = (head >> 4) + 1;
        for (unsigned i = 0; i < points && !input.Empty(); i++)
            {
            // Small coordinates meet end to end often enough to exercise the joining.
            const int32_t x = small ? int32_t(input.Next<int8_t>()) : input.Next<int32_t>();
            const int32_t y = small ? int32_t(input.Next<int8_t>()) : input.Next<int32_t>();
            contour.AppendPointEvenIfSame(OutlinePoint(x, y));
            }
        objects.push_back(std::move(object));
        }

    TVectorObjectGroup group;
    group.objects = &objects;
    group.first = 0;
    group.end = uint32_t(objects.size());
    group.kind = TVectorObjectKind::KLine;
    group.width = float(width);

    std::vector<int16_t> positions;
    std::vector<int8_t> codes;
    TLineStrips strips(positions, codes, LineExtrusion(64, width), true);
    AddLineGroupObjects(group, strips);
    if (positions.size() != 2 * codes.size() || codes.size() % 3)
        std::abort();
    for (int8_t code: codes)
        if (code != KLineCodeLeft && code != KLineCodeRight && code != KLineCodeBaseLeft && code != KLineCodeBaseRight)
            std::abort();

    std::vector<int16_t> dashedPositions;
    std::vector<float> distances;
    TDashedLineStrips dashed(dashedPositions, distances, LineExtrusion(64, width));
    AddDashedLineGroupObjects(group, dashed, 10);
    if (dashedPositions.size() != 2 * distances.size() || distances.size() % 3)
        std::abort();
    for (float distance: distances)
        if (!std::isfinite(distance) || distance == 0)
            std::abort();
    return 0;
    }
