// Hands fuzzed requests to the map server's query handler of a framework over a small map file:
// the input up to its first line feed is the query string, the rest the request body. Whatever
// comes in, the handler must answer with one of the protocol's two frames and go on serving.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/result.h"
#include "core/stream.h"
#include "framework/framework.h"
#include "geometry/projection.h"
#include "online/map_server_reply.h"
#include "support/map_file_writer.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

void Check(bool aCondition)
    {
    if (!aCondition)
        __builtin_trap();
    }

/** A few named roads and places in Web Mercator, about (0, 0). */
std::string WriteHandlerFuzzMap()
    {
    MapFileDescription map;
    map.projection = MapFileProjection();
    map.projection->type = 10;
    map.projection->proj4 = KWebMercatorProj4Text;
    map.global.dataSetName = "Fuzz";
    MapFileLayer& roads = map.layers.emplace_back("road/primary");
    for (int32_t i = 0; i < 8; i++)
        {
        MapFileObject& road = roads.full.objects.emplace_back(MapFileObject::Line({ { i * 3200, 0 }, { i * 3200 + 3200, 6400 } }));
        road.attributes = "Main Street " + std::to_string(i);
        }
    MapFileLayer& places = map.layers.emplace_back("city");
    for (int32_t i = 0; i < 4; i++)
        places.full.objects.emplace_back(MapFileObject::Point(i * 10000, -i * 10000)).attributes = "Town " + std::to_string(i);
    const std::string name = "/tmp/map_query_handler_fuzz_" + std::to_string(getpid()) + ".hvm";
    SaveMapFile(WriteMapFile(map).bytes, name);
    return name;
    }

Framework& HandlerFuzzFramework()
    {
    static Framework* TheFramework = []
        {
        const std::string name = WriteHandlerFuzzMap();
        Result result = KErrorNone;
        Framework* framework = Framework::New(result, String(name.c_str()), String(), String(), 256, 256, nullptr).release();
        unlink(name.c_str());
        Check(framework != nullptr);
        return framework;
        }();
    return *TheFramework;
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aInput, size_t aSize)
    {
    const std::string input(reinterpret_cast<const char*>(aInput), aSize);
    const size_t split = input.find('\n');
    const std::string query = input.substr(0, split);
    const std::string body = split == std::string::npos ? std::string() : input.substr(split + 1);
    const std::string reply = HandlerFuzzFramework().HandleQuery(query, body);
    if (reply.size() >= 5 && reply.compare(0, 5, "\xFF\xFF\xFF\xFF\x0F") == 0)
        {
        MemoryInputStream in(reinterpret_cast<const uint8_t*>(reply.data()), int64_t(reply.size()));
        in.ReadUint();
        Check(in.ReadUint() != 0);
        const std::string message = in.ReadUtf8StringWithLengthToStdString();
        Check(in.AtEnd());
        // The query's own text never comes back: the handler's messages hold no "=" or "&".
        Check(message.find('=') == std::string::npos && message.find('&') == std::string::npos);
        }
    else
        Check(ResultOf([&] { MapServerPayload(reply); }) == KErrorNone);
    return 0;
    }
