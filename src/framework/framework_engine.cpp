#include "framework/framework_engine.h"

#include <utility>

#include "graphics/text/engine.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "mapdata/writable/sqlite_database.h"

namespace HalvorineCore {

FrameworkEngine::FrameworkEngine(std::shared_ptr<CEngine> aEngine):
    m_engine(std::move(aEngine)),
    m_provider_param(std::make_shared<ProviderParamMap>())
    {
    if (!m_engine)
        throw Result(15);
    }

FrameworkEngine::FrameworkEngine(const FrameworkEngine&, bool):
    m_engine(std::make_shared<CEngine>()),
    m_provider_param(std::make_shared<ProviderParamMap>())
    {
    LoadStandardMapDataAccessors(*m_engine);
    }

std::unique_ptr<FrameworkEngine> FrameworkEngine::Copy(Result& aResult, bool aCopyFonts) const
    {
    try
        {
        return std::make_unique<FrameworkEngine>(*this, aCopyFonts);
        }
    catch (...)
        {
        aResult = CurrentExceptionResult();
        return nullptr;
        }
    }

void FrameworkEngine::LoadStandardMapDataAccessors(CEngine& aEngine)
    {
    // The order decides what a file opens as: a map file if it is one, else an SQLite map.
    aEngine.LoadMapDataAccessor(std::make_unique<CType1MapDataAccessor>());
    aEngine.LoadMapDataAccessor(std::make_unique<CSqliteAccessor>());
    }

} // namespace HalvorineCore
