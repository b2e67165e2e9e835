// Reads arbitrary bytes as a reply of the geocoding web service: with the first byte's low bit
// clear as places, set as the address of a position. Every failure must be one of the readers'
// results; every place read must be one point in the layer "found".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/result.h"
#include "geometry/projection.h"
#include "mapdata/map_object.h"
#include "online/online_geocoding.h"
#include "support/wire_format_fuzz.h"

using namespace HalvorineCore;
using HalvorineTest::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
    {
    if (aSize < 1 || aSize > 262144)
        return 0;
    static const auto projection = std::make_shared<Projection>(String(KWebMercatorProj4Text));
    const std::string text(reinterpret_cast<const char*>(aData + 1), aSize - 1);
    try
        {
        if (aData[0] & 1)
            {
            const Address address = Mvt::ReadReverseGeocodingReply(text);
            Check(address.feature.Length() == 0 && address.island.Length() == 0);
            }
        else
            Mvt::ReadGeocodingReply(text, projection, [](std::unique_ptr<MapObject> aObject)
                {
                Check(*aObject->LayerName() == String("found") && aObject->Type() == MapObjectType::KPoint);
                Check(aObject->Contours() == 1 && aObject->ContourByIndex(0).Points() == 1);
                Check(aObject->Id() == 0 && aObject->UserData().Value() == -1);
                return true;
                });
        }
    catch (const Result& result)
        {
        const uint32_t code = result;
        Check(code == KErrorCorrupt || code == KErrorUnimplemented || code == KErrorProjectionOverflow ||
              (code == KErrorNotFound && (aData[0] & 1)));
        }
    return 0;
    }
