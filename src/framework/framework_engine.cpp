#include "framework/framework_engine.h"

#include <utility>

#include "graphics/text/engine.h"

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

void FrameworkEngine::LoadStandardMapDataAccessors(CEngine&)
    {
    }

} // namespace HalvorineCore
