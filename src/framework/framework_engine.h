// The engine of one framework together with the provider parameters of online services.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/result.h"
#include "core/string.h"
#include "mapdata/database/map_database.h"

namespace HalvorineCore {

class CEngine;

/**
The shared holder of a framework's engine object and of the options and keys of online services.
The framework, its data set and its views hold it; work on another thread uses a copy, which has
an engine of its own.

A new engine holds, in this order, the FreeType typeface accessor, at most one font and the
standard map-data accessors. The accessors' order decides what a name opens as: a local file as a
map file if it is one, else as an SQLite map; an address ending in ".hvm1" through the map-server
protocol, any other address as vector tiles.
*/
class FrameworkEngine
    {
    public:
    /**
    An engine with the font file, or with the built-in font when the name is empty. A font that
    cannot be loaded leaves the engine without it; other failures are thrown.
    */
    explicit FrameworkEngine(const String& aFontFileName);
    /** Holds an engine made elsewhere, with whatever accessors it was given; KErrorInvalidParameter for null. */
    explicit FrameworkEngine(std::shared_ptr<CEngine> aEngine);
    /**
    A new engine with the standard map-data accessors and no provider parameters: they are not
    copied. With aCopyFonts it also has the typeface accessor and every font of aOther; without,
    neither.
    */
    FrameworkEngine(const FrameworkEngine& aOther, bool aCopyFonts);
    FrameworkEngine& operator=(const FrameworkEngine&) = delete;

    /** FrameworkEngine(aFontFileName); null with the failure in aResult instead of a throw (aResult is left alone on success). */
    static std::unique_ptr<FrameworkEngine> New(Result& aResult, const String& aFontFileName);
    /** A copy for another thread; null with the failure in aResult instead of a throw. */
    std::unique_ptr<FrameworkEngine> Copy(Result& aResult, bool aCopyFonts) const;

    /** Loads a font file; the code of a failure, which leaves the fonts as they were. */
    Result LoadFont(const String& aFileName);
    /** Loads a font from memory: copied, or with aCopy false used in place, so it must outlive the engine. */
    Result LoadFont(const uint8_t* aData, uint32_t aLength, bool aCopy);
    /** Stores a value under the key, or removes the key for an empty value. */
    Result SetProviderParam(const std::string& aKey, const std::string& aValue);
    /**
    Reads an engine configuration file (abbreviations). A failure leaves the abbreviations as
    they were, what the file gave before the fault included.
    */
    Result Configure(const String& aFileName);

    /** Installs, in their order, the map-data accessors that every framework engine has. */
    static void LoadStandardMapDataAccessors(CEngine& aEngine);

    /** Never null. Released after the provider parameters. */
    std::shared_ptr<CEngine> m_engine;
    /** Never null; the databases opened through the engine see it through a weak reference. */
    std::shared_ptr<ProviderParamMap> m_provider_param;
    };

} // namespace HalvorineCore
