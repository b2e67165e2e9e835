// The serialised form of a map object, one after another with no framing:
//   id              varint (64-bit)
//   layer           varint byte length, UTF-8
//   type            varint: 0 point, 1 line, 2 polygon, 3 array
//   feature info    varint of the 32-bit word
//   attributes      varint byte length, UTF-8 (NULs as bytes 0); an empty text is the byte 0
//   geometry        binary path, in map coordinates or in degrees × 2^22, by channel
//   arrays only:    the raster transform (six doubles), then the raster
//   user data       (map-coordinate channel only) zigzag varints of the low, then the high
//                   32 bits, each taken as a signed 32-bit value
#include <cstdint>
#include <memory>
#include <utility>

#include "core/outcome.h"
#include "core/result.h"
#include "core/stream.h"
#include "geometry/affine_transform.h"
#include "geometry/path.h"
#include "geometry/projection.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/feature_info.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

namespace {

// Degrees are stored as integers in units of 2^-22 degree.
constexpr int KDegreeFractionalBits = 22;

} // namespace

void MapObject::WriteHelper(OutputStream& aStream, const HalvorineCore::Projection* aProjection, bool aInDegrees,
                            bool aWithUserData) const
    {
    const bool isArray = m_type == MapObjectType::KArray;
    // Keeps the object's own projection alive while it is used through a plain pointer.
    const std::shared_ptr<HalvorineCore::Projection> ownProjection = aInDegrees ? Projection() : nullptr;
    if (aInDegrees)
        {
        if (isArray)
            throw Result(KErrorUnimplemented);
        if (ownProjection)
            aProjection = ownProjection.get();
        if (!aProjection)
            throw Result(KErrorNoProjection);
        }

    aStream.WriteUint(m_id);
    aStream.WriteUtf8StringWithLength(*m_layer);
    aStream.WriteUint(uint64_t(uint32_t(m_type)));
    m_featureInfo.Write(aStream);
    // An empty text comes out as its length 0: the single byte 0.
    aStream.WriteUtf8StringWithLength(StringAttributes());

    if (aInDegrees)
        {
        Outline degrees(*this);
        degrees.MapCoordinatesToLatLong(*aProjection, KDegreeFractionalBits);
        degrees.Write(aStream);
        }
    else
        MPath::Write(aStream);

    if (isArray)
        {
        const AffineTransform* transform = BitmapTransform();
        (transform ? *transform : AffineTransform()).Write(aStream);
        const HalvorineCore::Bitmap* bitmap = Bitmap();
        const Result error = bitmap ? bitmap->Write(aStream) : HalvorineCore::Bitmap().Write(aStream);
        if (error)
            throw error;
        }

    if (aWithUserData)
        {
        aStream.WriteInt(int32_t(m_userData.Low()));
        aStream.WriteInt(int32_t(m_userData.High()));
        }
    }

Result MapObject::Write(OutputStream& aStream, const HalvorineCore::Projection* aProjection) const
    {
    return Outcome([&]() -> Result
        {
        WriteHelper(aStream, aProjection, true, false);
        return Result(KErrorNone);
        });
    }

void MapObject::WriteInMapCoords(OutputStream& aStream) const
    {
    WriteHelper(aStream, nullptr, false, true);
    }

// Every count in the form (the string lengths, the path's contours and points, the raster's
// sizes) is checked by its reader against what the stream can still deliver, or grows only with
// the data read when the stream cannot tell its length, so a hostile count fails with KErrorCorrupt (KErrorOverflow for
// a string length beyond 32 bits) before anything large is allocated.
std::unique_ptr<MapObject> CBasicMapObject::NewHelper(InputStream& aStream, CMapDataBase& aDataBase, bool aInDegrees,
                                                      bool aWithUserData)
    {
    const uint64_t id = aStream.ReadUint();
    std::shared_ptr<HalvorineCore::Projection> projection = aDataBase.Projection();
    if (!projection)
        throw Result(KErrorNoProjection);

    // A layer the database knows is shared with it; any other name is the object's alone.
    const String layerName = aStream.ReadUtf8StringWithLength();
    const int layerIndex = aDataBase.LayerIndex(layerName);
    const RefCountedString layer = layerIndex >= 0 ? aDataBase.Layer(unsigned(layerIndex)) : RefCountedString(layerName);

    const uint64_t type = aStream.ReadUint();
    if (type > uint64_t(MapObjectType::KArray) || (type == uint64_t(MapObjectType::KArray) && aInDegrees))
        throw Result(KErrorUnimplemented);

    std::unique_ptr<CBasicMapObject> object;
    CBasicArrayMapObject* array = nullptr;
    if (type == uint64_t(MapObjectType::KArray))
        {
        auto arrayObject = std::make_unique<CBasicArrayMapObject>(layer, projection, id, int64_t(-1));
        array = arrayObject.get();
        object = std::move(arrayObject);
        }
    else
        object = std::make_unique<CBasicMapObject>(layer, MapObjectType(type), projection, id, int64_t(-1));

    HalvorineCore::FeatureInfo featureInfo;
    featureInfo.Read(aStream);
    object->SetFeatureInfo(featureInfo);
    object->SetStringAttributes(aStream.ReadUtf8StringWithLength());

    Outline geometry = Outline::Read(aStream);
    if (aInDegrees)
        geometry.LatLongToMapCoordinates(*projection, KDegreeFractionalBits);
    const unsigned contours = geometry.Contours();
    object->m_contours.reserve(contours);
    for (unsigned c = 0; c < contours; c++)
        object->m_contours.push_back(std::move(geometry.ContourAt(c)));

    if (array)
        {
        array->WritableBitmapTransform() = AffineTransform(aStream);
        Result error;
        HalvorineCore::Bitmap bitmap = HalvorineCore::Bitmap::Read(error, aStream);
        if (error)
            throw error;
        array->WritableBitmap() = std::move(bitmap);
        }

    if (aWithUserData)
        {
        HalvorineCore::UserData userData;
        userData.SetLow(uint32_t(aStream.ReadIntMax32()));
        userData.SetHigh(uint32_t(aStream.ReadIntMax32()));
        object->SetUserData(userData);
        }
    return object;
    }

std::unique_ptr<MapObject> CBasicMapObject::New(InputStream& aStream, CMapDataBase& aDataBase)
    {
    return NewHelper(aStream, aDataBase, true, false);
    }

std::unique_ptr<MapObject> CBasicMapObject::NewObjectInMapCoords(InputStream& aStream, CMapDataBase& aDataBase)
    {
    return NewHelper(aStream, aDataBase, false, true);
    }

} // namespace HalvorineCore
