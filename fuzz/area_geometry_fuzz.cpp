// Decodes fuzzed bytes into the contours of an area (coordinates near one another or anywhere in
// 32 bits, crossing and repeating at will) and the attributes of a building, then triangulates the
// area and builds the building. Every triangle vertex must lie within the area's box, the vertex
// arrays must hold whole triangles with one colour a vertex, and nothing may be thrown.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_reader_fuzz_support.h"
#include "core/string.h"
#include "mapdata/map_object.h"
#include "render/gles/building_geometry.h"
#include "render/gles/polygon_adder.h"

using namespace HalvorineCore;
using HalvorineFuzz::TBytes;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

const char* const KShapes[] = { "flat", "skillion", "gabled", "hipped", "pyramidal", "dome", "" };
const char* const KDirections[] = { "n", "ESE", "-45", "400", "1e308", "x", "", "nan" };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    if (size < 4 || size > 2048)
        return 0;
    TBytes in { input, size };
    const uint8_t flags = in.Next();
    const bool wide = flags & 1;
    CBasicMapObject object(RefCountedString("building"), MapObjectType::KPolygon, nullptr, 1, 0);
    const unsigned contours = 1 + (in.Next() & 3);
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (unsigned c = 0; c < contours && in.size; c++)
        {
        Contour& contour = object.AppendContour();
        contour.SetClosed(true);
        const unsigned points = in.Next() & 31;
        for (unsigned i = 0; i < points; i++)
            {
            const int32_t x = wide ? in.Next32() : in.Next16();
            const int32_t y = wide ? in.Next32() : in.Next16();
            contour.AppendPointEvenIfSame(OutlinePoint(x, y));
            minX = std::min(minX, double(x));
            maxX = std::max(maxX, double(x));
            minY = std::min(minY, double(y));
            maxY = std::max(maxY, double(y));
            }
        }
    object.SetStringAttribute(String("_t"), String(std::to_string(in.Next()).c_str()));
    object.SetStringAttribute(String("_b"), String(std::to_string(in.Next() % 64).c_str()));
    object.SetStringAttribute(String("_roof:height"), String(std::to_string(in.Next()).c_str()));
    object.SetStringAttribute(String("_roof:shape"), String(KShapes[in.Next() % 7]));
    object.SetStringAttribute(String("_roof:direction"), String(KDirections[in.Next() % 8]));
    if (in.Next() & 1)
        object.SetStringAttribute(String("_roof:orientation"), String("across"));

    // Flat triangulation in both forms: vertices inside the box (made vertices lie on edges).
    std::vector<float> flat;
    TPolygonAdder<float> floatAdder(flat);
    const size_t added = floatAdder.AddPolygon(object, nullptr, false);
    Check(added % 3 == 0 && flat.size() == added * 2);
    const double slack = 1 + std::max({ std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY) }) * 1e-6;
    for (size_t i = 0; i < flat.size(); i += 2)
        Check(flat[i] >= minX - slack && flat[i] <= maxX + slack && flat[i + 1] >= minY - slack && flat[i + 1] <= maxY + slack);
    std::vector<int16_t> narrow;
    TPolygonAdder<int16_t> shortAdder(narrow);
    Check(shortAdder.AddPolygon(object, nullptr, false) == added);

    // The building: whole triangles, one colour triple a vertex.
    std::vector<float> xyz;
    std::vector<uint8_t> rgb;
    CBuildingGeometry geometry(xyz, rgb, 1 + (flags >> 4), (flags >> 1 & 7) * 45.0);
    geometry.AddObject(object, Color(0x80336699), Color(0));
    Check(xyz.size() % 9 == 0 && xyz.size() == rgb.size());
    return 0;
    }
