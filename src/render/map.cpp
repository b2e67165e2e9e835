#include "render/map.h"

#include <utility>

#include "core/result.h"
#include "mapdata/dataset/map_data_set.h"

namespace HalvorineCore {

CMap::CMap(std::shared_ptr<FrameworkMapDataSet> aDataSet):
    m_dataSet(std::move(aDataSet))
    {
    if (!m_dataSet)
        throw Result(15);
    }

CMap::~CMap() = default;

CMapDataBase* CMap::Db() const
    {
    return m_dataSet->MainDb();
    }

} // namespace HalvorineCore
