// Shows what the geometry and map-object layers do: projecting places, building map objects with
// feature codes and attributes, measuring them on the ellipsoid, stroking and clipping, and the
// serialised form.

#include <cstdio>
#include <memory>

#include "core/stream.h"
#include "geometry/envelope.h"
#include "geometry/pen.h"
#include "geometry/projection.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"

#include "example_tools.h"

using namespace HalvorineCore;

namespace {

void Demonstrate()
    {
    auto mercator = std::make_shared<Projection>(String(KWebMercatorProj4Text));

    // A footpath through central London, in degrees, projected to map coordinates (32nds of a metre).
    const Point2<double> places[] = { { -0.1276, 51.5072 }, { -0.1246, 51.5007 }, { -0.1195, 51.5033 }, { -0.0994, 51.5081 } };
    CBasicMapObject path(RefCountedString("roads/path"), MapObjectType::KLine, mercator, 1001, 0);
    Contour& line = path.AppendContour();
    for (const auto& place: places)
        {
        const Point2<double> m = mercator->Project(place);
        line.AppendPoint(OutlinePoint(Rounded(m)));
        }
    path.SetFeatureInfo(FeatureInfo(FeatureTypeFromName(String("footway"))));
    path.SetLabel(String("Thames Path"));
    path.SetStringAttribute(String("surface"), String("paved"));

    Result error;
    // The measures say a failure through the result; it ends the demonstration as a thrown one would.
    const auto checked = [&error](double aValue)
        {
        if (error)
            throw Result(error);
        return aValue;
        };
    std::printf("%s\n", path.VerboseDescription().c_str());
    std::printf("feature type \"%s\"; %u points; length on the WGS 84 ellipsoid %.1f m\n",
                FeatureTypeName(path.FeatureInfo().Type()).c_str(), path.PointCount(), checked(path.LengthOrPerimeter(error)));
    const Point2<double> centre = path.CenterInDegrees(error);
    checked(0);
    std::printf("centre %.5f, %.5f degrees\n\n", centre.y, centre.x);

    // A park polygon and its area.
    CBasicMapObject park(RefCountedString("landuse/park"), MapObjectType::KPolygon, mercator, 1002, 0);
    Contour& ring = park.AppendContour();
    ring.SetClosed(true);
    for (const Point2<double>& corner: { Point2<double>(-0.1657, 51.5020), Point2<double>(-0.1508, 51.5020),
                                         Point2<double>(-0.1508, 51.5113), Point2<double>(-0.1657, 51.5113) })
        ring.AppendPoint(OutlinePoint(Rounded(mercator->Project(corner))));
    park.SetLabel(String("Hyde Park"));
    std::printf("%s: area %.0f square metres\n", park.Description().c_str(), checked(park.Area(error)));

    // Stroke the path with a 10 m pen and clip the park to the western half of its box.
    CEnvelope envelope;
    CircularPen pen;
    pen.width = 10 * 32.0 / 64;   // the stroker takes pixels of 64 units; map units are 32nds of a metre
    pen.lineCap = 1;
    pen.lineJoin = 0;
    envelope.Create(path, pen, nullptr);
    std::printf("the path's 10 m envelope has %u contour(s) of %u points\n", envelope.Contours(), envelope.PointCount());
    Rect west = park.CBox();
    west.max.x = west.min.x + int32_t(west.Width() / 2);
    std::unique_ptr<MapObject> clipped;
    park.Clip(west, clipped, nullptr, false);
    if (clipped)
        std::printf("the park clipped to the west half of its box: area %.0f square metres\n", checked(clipped->Area(error)));

    // The serialised form in degrees, and back.
    MemoryOutputStream out;
    path.Write(out, mercator.get());
    std::printf("\nserialised in degrees: %zu bytes:", out.Data().size());
    for (size_t i = 0; i < out.Data().size() && i < 24; i++)
        std::printf(" %02X", out.Data()[i]);
    std::printf("%s\n", out.Data().size() > 24 ? " ..." : "");
    }

} // namespace

int main(int argc, char** argv)
    {
    if (HalvorineExamples::AnswerHelp(argc, argv, "map_object_demo",
                                      "Projects places to Web Mercator, builds map objects from them, measures, strokes, clips and\n"
                                      "serialises them, and prints what each step gives. It takes no arguments.\n"
                                      "Exit status: 0 done, 1 failed, 2 wrong usage.",
                                      { { "--help", "this text" } }))
        return 0;
    if (argc > 1)
        {
        std::fprintf(stderr, "map_object_demo: it takes no arguments, not \"%s\"\nusage: map_object_demo\n(map_object_demo --help says more)\n",
                     argv[1]);
        return 2;
        }
    try
        {
        Demonstrate();
        return 0;
        }
    catch (...)
        {
        std::fprintf(stderr, "map_object_demo: %s\n", HalvorineExamples::CodeText(CurrentExceptionResult()).c_str());
        return 1;
        }
    }
