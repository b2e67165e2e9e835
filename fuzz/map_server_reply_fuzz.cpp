// Reads fuzzed bytes as a map server's reply, as the map-server client does: the framing (length
// and zlib stream), then the payload as a map-object sequence and as metadata. Only the failures of
// damaged replies are allowed; a payload that is accepted must be what its length declared, and
// must come back the same from a reply written around it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/projection.h"
#include "mapdata/database/map_database.h"
#include "mapdata/database/map_metadata.h"
#include "mapdata/map_object.h"
#include "online/map_client.h"
#include "online/map_server_reply.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

void Check(bool aCondition)
    {
    if (!aCondition)
        __builtin_trap();
    }

class ReplyFuzzDataBase: public CMapDataBase
    {
    public:
    ReplyFuzzDataBase()
        {
        m_projection = std::make_shared<HalvorineCore::Projection>(String(KWebMercatorProj4Text));
        m_layers = { RefCountedString("road"), RefCountedString("city") };
        }
    std::unique_ptr<CMapDataContext> NewContext() override { return nullptr; }
    };

bool IsDataFailure(uint32_t aCode)
    {
    return aCode == KErrorEndOfData || aCode == KErrorUnimplemented || aCode == KErrorCorrupt || aCode == KErrorProjectionOverflow ||
           aCode == KErrorOverflow || aCode == KErrorUnknownVersion;
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aInput, size_t aSize)
    {
    std::vector<uint8_t> payload;
    const uint32_t code = ResultOf([&] { payload = MapServerPayload(aInput, aSize); });
    Check(code == KErrorNone || code == KErrorCorrupt || code == KErrorGeneral || code == KErrorOverflow);
    if (code != KErrorNone)
        return 0;
    MemoryInputStream head(aInput, int64_t(aSize));
    Check(head.ReadUint() == payload.size());
    Check(MapServerPayload(MapServerReply(payload)) == payload);

    static ReplyFuzzDataBase TheDataBase;
    const std::string bytes(payload.begin(), payload.end());
    size_t objects = 0;
    const uint32_t objectCode = ResultOf([&] { MapClient::ReadObjects(bytes, TheDataBase, [&](std::unique_ptr<MapObject> aObject)
        {
        Check(aObject != nullptr);
        objects++;
        return true;
        }, true); });
    Check(objectCode == KErrorNone || IsDataFailure(objectCode));
    // A sequence that reads whole holds at least one byte for each object.
    Check(objects <= payload.size());
    MemoryInputStream in(payload.data(), int64_t(payload.size()));
    const uint32_t metaDataCode = ResultOf([&] { MapMetaData data(in); });
    Check(metaDataCode == KErrorNone || IsDataFailure(metaDataCode));
    return 0;
    }
