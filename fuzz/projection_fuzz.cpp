// Reads a map file's projection block from fuzzed bytes as the map-file reader does (the type
// word, then the type's parameters), makes the projection, writes it back and reads the written
// block again, then converts positions taken from the bytes that follow. The only failures
// allowed are the stream's (3, 10), PROJ's refusal of a text (7), a position outside the
// projection's domain or the 32-bit range (13) and other PROJ failures (57).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/path.h"
#include "geometry/projection.h"

using namespace HalvorineCore;

namespace {

// Aborts the process, so the fuzzer records the input as a crash whenever an expectation is
// broken.
void Check(bool condition)
    {
    if (!condition)
        std::abort();
    }

// Any result code outside the allowed set aborts, so a new kind of failure shows up as a crash.
void CheckResult(uint32_t code)
    {
    Check(code == KErrorEndOfData || code == KErrorUnimplemented || code == KErrorCorrupt || code == KErrorProjectionOverflow || code == KErrorProj4);
    }

// Reads the type word, then that type's parameters. An unknown type word gives null rather than a
// throw, and a stream failure propagates as a thrown Result.
std::unique_ptr<Projection> ReadBlock(InputStream& in)
    {
    switch (in.ReadUint32())
        {
        case KProjectionTypeCylindricalEquidistant:
            {
            TCylindricalEquidistantParam param;
            param.Read(in);
            return Projection::NewCylindricalEquidistant(param);
            }
        case KProjectionTypeUtm:
            {
            TUtmEllipsoidalParam param;
            param.Read(in);
            return Projection::NewUtmEllipsoidal(param);
            }
        case KProjectionTypeMercator:
            {
            TMercatorParam param;
            param.Read(in);
            return Projection::NewMercator(param);
            }
        // The Miller block is read with the Mercator parameter layout, and only its central
        // longitude is kept.
        case KProjectionTypeMillerCylindrical:
            {
            TMercatorParam param;
            param.Read(in);
            TMillerCylindricalParam miller;
            miller.centralLongitude = param.centralLongitude;
            return Projection::NewMillerCylindrical(miller);
            }
        // These types carry a parameter block that is skipped, and the projection is built from
        // fixed text.
        case KProjectionTypeBritishNationalGrid:
            SkipProjectionParam(in);
            return std::make_unique<Projection>(String(KBritishNationalGridProj4Text));
        case KProjectionTypePlateCarree:
            SkipProjectionParam(in);
            return std::make_unique<Projection>(String(KPlateCarreeProj4Text));
        // The text form is read by the projection's own stream constructor.
        case KProjectionTypeProj4Text:
            return std::make_unique<Projection>(in);
        default:
            return nullptr;
        }
    }

// Runs one call and lets it fail only with an allowed Result; any other exception type escapes.
template<class F> void Try(F&& f)
    {
    try
        {
        f();
        }
    catch (const Result& r)
        {
        CheckResult(r);
        }
    }

void Convert(const Projection& projection, InputStream& in)
    {
    // A stream end met by the reads at the top of a round leaves the whole conversion and is
    // caught by the caller's Try. A read inside a call's lambda fails only that call.
    for (int i = 0; i < 8; i++)
        {
        const double x = in.ReadDouble();
        const double y = in.ReadDouble();
        const Point2<double> p(x, y);
        Try([&] { projection.Project(p); });
        Try([&] { projection.Inverse(p); });
        Try([&] { projection.InverseToScaledDegrees(p); });
        Try([&] { projection.ProjectFromScaledDegrees(Point(int32_t(in.ReadUint32()), int32_t(in.ReadUint32()))); });
        // The second corner swaps x and y, so the rectangle's corners may come in either order.
        Try([&] { projection.InverseRectToScaledDegrees(RectFP(p, Point2<double>(y, x))); });
        Try([&] { projection.ProjectRectFromScaledDegrees(Rect(int32_t(in.ReadUint32()), int32_t(in.ReadUint32()), 5, 7)); });
        Try([&] { projection.DistortionAtPoint(p); });
        // The low two bits of a byte select one of four coordinate types.
        Try([&] { projection.HeadingVector(x, y, CoordType(in.ReadUint8() & 3), in.ReadDouble(), nullptr); });
        Try([&]
            {
            Contour contour;
            // A cubic control point followed by a plain point, so the projection meets a curve
            // that has no end control.
            contour.AppendPointEvenIfSame(OutlinePoint(int32_t(in.ReadUint32()), int32_t(in.ReadUint32()), PointType::KCubicControl));
            contour.AppendPointEvenIfSame(OutlinePoint(int32_t(in.ReadUint32()), int32_t(in.ReadUint32())));
            projection.ProjectContour(contour);
            Check(contour.Points() >= 1 && contour.Points() <= 2);
            projection.UnProjectContour(contour);
            });
        }
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
    MemoryInputStream in(data, int64_t(size));
    std::unique_ptr<Projection> projection;
    try
        {
        // A throw here, or a null for an unknown type, ends the run. Otherwise the stream stands
        // just past the block, and the bytes that follow feed Convert.
        projection = ReadBlock(in);
        }
    catch (const Result& r)
        {
        CheckResult(r);
        return 0;
        }
    if (!projection)
        return 0;

    // What is written reads back as a projection of the same text.
    MemoryOutputStream out;
    projection->Write(out);
    MemoryInputStream again(out.Data().data(), int64_t(out.Data().size()));
    // There is no try here, so a throw while rereading what was just written escapes and crashes
    // the run.
    std::unique_ptr<Projection> reread = ReadBlock(again);
    Check(reread && reread->DestText() == projection->DestText());
    // The reread must consume exactly the written bytes, so Write and ReadBlock agree on every
    // type's layout.
    Check(again.Position() == int64_t(out.Data().size()));

    Try([&] { Convert(*projection, in); });
    return 0;
    }
