#include "mapdata/map_database.h"

#include "core/result.h"
#include "core/stream.h"
#include "geometry/path.h"
#include "mapdata/map_data_condition.h"

namespace HalvorineCore {

namespace {

// The condition's stream form is its varint count of tests followed by each test. A query
// without a condition carries the count 0, and a count of 0 reads back as no condition.

void WriteCondition(OutputStream& aStream, const MapDataCondition* aCondition)
    {
    if (aCondition)
        aCondition->Write(aStream);
    else
        aStream.WriteUint(uint64_t(0));
    }

std::shared_ptr<MapDataCondition> ReadCondition(InputStream& aStream)
    {
    auto condition = std::make_shared<MapDataCondition>(aStream);
    if (condition->Tests().empty())
        return nullptr;
    return condition;
    }

} // namespace

LayerDataParam::LayerDataParam(InputStream& aStream):
    layer(aStream.ReadUtf8StringWithLength()),
    clip(Outline::Read(aStream))
    {
    // The clip operation and the scale are taken from full varints: a negative scale is written
    // sign-extended to 64 bits, and its low 32 bits give it back.
    clipOperation = uint32_t(aStream.ReadUint());
    scale = int32_t(uint32_t(aStream.ReadUint()));
    purpose = aStream.ReadUintMax32();
    condition = ReadCondition(aStream);
    }

void LayerDataParam::Write(OutputStream& aStream) const
    {
    aStream.WriteUtf8StringWithLength(layer);
    clip.Outline().Write(aStream);
    aStream.WriteUint(uint64_t(clipOperation));
    aStream.WriteUint(uint64_t(int64_t(scale)));
    aStream.WriteUint(uint64_t(purpose));
    WriteCondition(aStream, condition.get());
    }

CMapDataContext::~CMapDataContext() = default;

bool CMapDataContext::Search(const LayerDataParam& aParam)
    {
    m_param = aParam;
    return OnSearch();
    }

CMapDataBase::~CMapDataBase() = default;

int CMapDataBase::LayerIndex(const String& aLayer)
    {
    UpdateLayers();
    for (size_t i = 0; i < m_layers.size(); i++)
        if (*m_layers[i] == aLayer)
            return int(i);
    return -1;
    }

} // namespace HalvorineCore
