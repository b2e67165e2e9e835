// The engine of one framework together with the provider parameters of online services.
#pragma once

#include <memory>

#include "core/result.h"
#include "mapdata/database/map_database.h"

namespace HalvorineCore {

class CEngine;

/**
The shared holder of a framework's engine object and of the options and keys of online services.
The framework, its data set and its views hold it; work on another thread uses a copy, which has
an engine of its own.
*/
class FrameworkEngine
    {
    public:
    /** Holds an engine made elsewhere, with whatever accessors it was given; no provider parameters. */
    explicit FrameworkEngine(std::shared_ptr<CEngine> aEngine);
    /**
    A new engine with the standard map-data accessors and no provider parameters: they are not
    copied. Fonts are copied when the engine has fonts and aCopyFonts asks for them.
    */
    FrameworkEngine(const FrameworkEngine& aOther, bool aCopyFonts);
    FrameworkEngine& operator=(const FrameworkEngine&) = delete;

    /** A copy for another thread; null with the failure in aResult instead of a throw. */
    std::unique_ptr<FrameworkEngine> Copy(Result& aResult, bool aCopyFonts) const;

    /** Installs, in their order, the map-data accessors that every framework engine has. */
    static void LoadStandardMapDataAccessors(CEngine& aEngine);

    /** Never null. */
    std::shared_ptr<CEngine> m_engine;
    /** Never null; the databases opened through the engine see it through a weak reference. */
    std::shared_ptr<ProviderParamMap> m_provider_param;
    };

} // namespace HalvorineCore
