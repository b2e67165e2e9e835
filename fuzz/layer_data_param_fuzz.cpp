// Reads fuzzed bytes as a layer query and as a list of layer queries, the bodies of the map
// server's object queries. Both streams must read them alike; whatever is accepted must be written
// (or refused with KErrorInvalidParameter for a clip whose steps the path reader cannot take) and read back alike.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/clip_region.h"
#include "mapdata/database/query_param.h"
#include "mapdata/map_data_condition.h"
#include "support/result_of.h"
#include "support/wire_format_fuzz.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

std::vector<uint8_t> ConditionBytes(const MapDataCondition* aCondition)
    {
    MemoryOutputStream out;
    if (aCondition)
        aCondition->Write(out);
    return out.Data();
    }

/** Equal but for the clip, which b may hold as a region made anew from a's outline. */
void CheckSame(const LayerDataParam& a, const LayerDataParam& b, const ClipRegion& bClip)
    {
    Check(a.layer == b.layer);
    Check(a.clipOperation == b.clipOperation);
    Check(a.scale == b.scale);
    Check(a.purpose == b.purpose);
    Check((a.condition == nullptr) == (b.condition == nullptr));
    Check(ConditionBytes(a.condition.get()) == ConditionBytes(b.condition.get()));
    Check(b.clip.IsRectangle() == bClip.IsRectangle());
    Check(b.clip.Bounds() == bClip.Bounds());
    Check(b.clip.Outline() == bClip.Outline());
    }

template<class T> std::vector<uint8_t> Written(const T& aValue)
    {
    MemoryOutputStream out;
    aValue.Write(out);
    return out.Data();
    }

void FuzzOne(const uint8_t* aData, size_t aSize, unsigned aChunk)
    {
    const auto readings = ReadOnBothStreams<LayerDataParam>(aData, aSize, aChunk, [](InputStream& in) { return LayerDataParam(in); });
    if (!readings.memory)
        return;
    const LayerDataParam& param = *readings.memory;
    CheckSame(param, *readings.chunks, param.clip);
    if (!StepsFit(param.clip.Outline()))
        {
        MemoryOutputStream out;
        Check(ResultOf([&] { param.Write(out); }) == KErrorInvalidParameter && out.Data().empty());
        return;
        }
    // Only the outline travels: a clip thinned when it was read comes back as the region of its
    // thinned outline.
    const std::vector<uint8_t> bytes = Written(param);
    MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
    const LayerDataParam back(in);
    Check(in.Position() == int64_t(bytes.size()));
    CheckSame(param, back, ClipRegion(param.clip.Outline()));
    }

void FuzzList(const uint8_t* aData, size_t aSize, unsigned aChunk)
    {
    const auto readings = ReadOnBothStreams<MultiLayerDataParam>(aData, aSize, aChunk, [](InputStream& in)
        {
        MultiLayerDataParam params;
        params.Read(in);
        return params;
        });
    if (!readings.memory)
        return;
    const MultiLayerDataParam& params = *readings.memory;
    Check(readings.chunks->size() == params.size());
    bool fit = true;
    for (size_t i = 0; i < params.size(); i++)
        {
        CheckSame(params[i], (*readings.chunks)[i], params[i].clip);
        fit = fit && StepsFit(params[i].clip.Outline());
        }
    MemoryOutputStream out;
    const uint32_t code = ResultOf([&] { params.Write(out); });
    Check(code == (fit ? 0u : 15u));
    if (code)
        {
        Check(out.Data().empty());
        return;
        }
    MemoryInputStream in(out.Data().data(), int64_t(out.Data().size()));
    MultiLayerDataParam back;
    back.Read(in);
    Check(in.Position() == int64_t(out.Data().size()) && back.size() == params.size());
    for (size_t i = 0; i < params.size(); i++)
        CheckSame(params[i], back[i], ClipRegion(params[i].clip.Outline()));
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    return FuzzBody(input, size, [](const uint8_t* data, size_t length, unsigned chunk, bool list)
        {
        if (list)
            FuzzList(data, length, chunk);
        else
            FuzzOne(data, length, chunk);
        });
    }
