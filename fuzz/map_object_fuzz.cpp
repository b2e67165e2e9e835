// Reads fuzzed bytes as a serialised map object on both channels (degrees without user data, map
// coordinates with it). Each reader must agree between a memory stream and a stream that cannot
// tell its length and hands out small chunks; the only failures allowed are those of damaged data.
// Whatever is accepted must survive being written and read again. (Layer queries have a target of
// their own, layer_data_param_fuzz.)

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/affine_transform.h"
#include "geometry/path.h"
#include "geometry/projection.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "support/result_of.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

class FuzzDataBase: public CMapDataBase
    {
    public:
    FuzzDataBase()
        {
        m_projection = std::make_shared<HalvorineCore::Projection>(String(KWebMercatorProj4Text));
        m_layers = { RefCountedString("road"), RefCountedString("water"), RefCountedString("") };
        }
    std::unique_ptr<CMapDataContext> NewContext() override { return nullptr; }
    };

/** The failures of damaged data: end of data, unimplemented type, corrupt, out of range, overlong string. */
bool IsDataFailure(uint32_t code)
    {
    return code == KErrorEndOfData || code == KErrorUnimplemented || code == KErrorCorrupt || code == KErrorProjectionOverflow || code == KErrorOverflow;
    }

/** A count beyond the data fails with KErrorCorrupt where the length is known, at the end of data elsewhere. */
void CheckAgreement(uint32_t memoryCode, uint32_t chunkCode)
    {
    Check(memoryCode == KErrorNone || IsDataFailure(memoryCode));
    Check(chunkCode == KErrorNone || IsDataFailure(chunkCode));
    Check(memoryCode == chunkCode || (memoryCode == KErrorCorrupt && chunkCode == KErrorEndOfData));
    }

bool SameRaster(const MapObject& a, const MapObject& b)
    {
    const HalvorineCore::Bitmap* x = a.Bitmap();
    const HalvorineCore::Bitmap* y = b.Bitmap();
    if (!x || !y)
        return !x && !y && !a.BitmapTransform() && !b.BitmapTransform();
    if (x->Type() != y->Type() || x->Width() != y->Width() || x->Height() != y->Height() || x->RowBytes() != y->RowBytes())
        return false;
    if (x->ByteCount() && !std::equal(x->Data(), x->Data() + x->ByteCount(), y->Data()))
        return false;
    if ((x->Palette() == nullptr) != (y->Palette() == nullptr) || (x->Palette() && *x->Palette() != *y->Palette()))
        return false;
    // Compared bit for bit, so that NaNs read from the data compare equal to themselves.
    MemoryOutputStream tx;
    MemoryOutputStream ty;
    a.BitmapTransform()->Write(tx);
    b.BitmapTransform()->Write(ty);
    return tx.Data() == ty.Data();
    }

/** Everything but the coordinates, which a trip through degrees may move. */
bool SameShape(const MapObject& a, const MapObject& b)
    {
    if (a.Id() != b.Id() || !(*a.LayerName() == *b.LayerName()) || a.Type() != b.Type() || !(a.FeatureInfo() == b.FeatureInfo())
        || !(a.StringAttributes() == b.StringAttributes()) || !(a.Label() == b.Label()) || a.Contours() != b.Contours())
        return false;
    for (unsigned c = 0; c < a.Contours(); c++)
        {
        const ContourView u = a.ContourByIndex(c);
        const ContourView v = b.ContourByIndex(c);
        if (u.Points() != v.Points() || (u.Points() && u.Closed() != v.Closed()))
            return false;
        for (unsigned i = 0; i < u.Points(); i++)
            if (u.Point(i).type != v.Point(i).type)
                return false;
        }
    return true;
    }

bool SameObject(const MapObject& a, const MapObject& b)
    {
    return SameShape(a, b) && static_cast<const MPath&>(a) == static_cast<const MPath&>(b) && a.UserData() == b.UserData()
        && SameRaster(a, b);
    }

/** Whether two neighbours in scaled degrees lie more than 2^31 - 1 apart on an axis. */
bool HasOverWideStep(const MapObject& object, const HalvorineCore::Projection& projection)
    {
    Outline degrees(object);
    degrees.MapCoordinatesToLatLong(projection, 22);
    for (unsigned c = 0; c < degrees.Contours(); c++)
        {
        const ContourView v = degrees.ContourByIndex(c);
        for (unsigned i = 1; i < v.Points(); i++)
            {
            const int64_t dx = int64_t(v.Point(i).x) - v.Point(i - 1).x;
            const int64_t dy = int64_t(v.Point(i).y) - v.Point(i - 1).y;
            if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX)
                return true;
            }
        }
    return false;
    }

std::unique_ptr<MapObject> Read(InputStream& in, CMapDataBase& db, bool inDegrees)
    {
    return inDegrees ? CBasicMapObject::New(in, db) : CBasicMapObject::NewObjectInMapCoords(in, db);
    }

void FuzzObject(const uint8_t* data, size_t size, unsigned chunk, bool inDegrees)
    {
    FuzzDataBase db;
    std::unique_ptr<MapObject> fromMemory;
    MemoryInputStream memory(data, int64_t(size));
    const uint32_t memoryCode = ResultOf([&] { fromMemory = Read(memory, db, inDegrees); });
    std::unique_ptr<MapObject> fromChunks;
    UnknownLengthStream chunked(data, size, chunk);
    const uint32_t chunkCode = ResultOf([&] { fromChunks = Read(chunked, db, inDegrees); });
    CheckAgreement(memoryCode, chunkCode);
    // Unknown layer names never join the database's list.
    Check(db.Layers() == 3);
    if (memoryCode)
        return;

    Check(SameObject(*fromMemory, *fromChunks));
    Check(memory.Position() == chunked.Position());
    Check(fromMemory->Projection() == db.Projection());
    Check(inDegrees ? fromMemory->UserData().Value() == -1 : true);

    MemoryOutputStream out;
    if (inDegrees)
        {
        const uint32_t writeCode = fromMemory->Write(out, nullptr);
        // Rounding at the edge of the 32-bit range of scaled degrees may step over it.
        Check(writeCode == KErrorNone || writeCode == KErrorProjectionOverflow);
        if (writeCode)
            return;
        MemoryInputStream again(out.Data().data(), int64_t(out.Data().size()));
        std::unique_ptr<MapObject> back;
        const uint32_t code = ResultOf([&] { back = CBasicMapObject::New(again, db); });
        // Rounding may also widen a step between two points beyond what the path reader takes.
        Check(code == KErrorNone || code == KErrorProjectionOverflow || (code == KErrorCorrupt && HasOverWideStep(*fromMemory, *db.Projection())));
        if (!code)
            {
            Check(SameShape(*fromMemory, *back));
            Check(again.Position() == int64_t(out.Data().size()));
            }
        return;
        }

    fromMemory->WriteInMapCoords(out);
    MemoryInputStream again(out.Data().data(), int64_t(out.Data().size()));
    const std::unique_ptr<MapObject> back = CBasicMapObject::NewObjectInMapCoords(again, db);
    Check(SameObject(*fromMemory, *back));
    Check(again.Position() == int64_t(out.Data().size()));
    MemoryOutputStream twice;
    back->WriteInMapCoords(twice);
    Check(twice.Data() == out.Data());
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    if (size < 1 || size > 65536)
        return 0;
    const unsigned chunk = 1 + (input[0] & 7);
    // The data in an allocation of its own size, so that an overrun shows.
    const std::vector<uint8_t> bytes(input + 1, input + size);
    FuzzObject(bytes.data(), bytes.size(), chunk, false);
    FuzzObject(bytes.data(), bytes.size(), chunk, true);
    return 0;
    }
