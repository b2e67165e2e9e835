/*
 * Builds the engine a framework works through and keeps beside it the map of provider parameters,
 * which every constructor starts empty. The font-file and copying constructors make a fresh
 * CEngine and install the typeface accessor, the fonts and then the map-data accessors. The
 * adopting constructor takes a CEngine as it stands. New and Copy wrap construction so that a
 * throw becomes a code and a null pointer. Configure saves the abbreviations and letter-case words
 * before reading and puts them back if the read throws.
 */
#include "framework/framework_engine.h"

#include <map>
#include <utility>

#include "core/abbreviation.h"
#include "core/outcome.h"
#include "graphics/text/default_font.h"
#include "graphics/text/engine.h"
#include "graphics/text/freetype_typeface.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "mapdata/writable/sqlite_database.h"
#include "online/online_accessors.h"

namespace HalvorineCore {

namespace {


} // namespace

FrameworkEngine::FrameworkEngine(const String& aFontFileName):
    m_engine(std::make_shared<CEngine>()),
    m_provider_param(std::make_shared<ProviderParamMap>())
    {
    // The typeface accessor goes in before any font is loaded. The catch below covers only the
    // font load, so a throw from installing an accessor still leaves the constructor.
    m_engine->LoadTypefaceAccessor(std::make_unique<CFreeTypeAccessor>());
    // The engine works without its font; drawing text reports the lack when it comes to it.
    try
        {
        // An empty name, Length 0, selects the built-in KDefaultFont data at KDefaultFontSize
        // instead of a file.
        if (aFontFileName.Length())
            m_engine->LoadTypefaceResource(aFontFileName);
        else
            m_engine->LoadTypefaceResource(KDefaultFont, KDefaultFontSize, false);
        }
    catch (...)
        {
        }
    LoadStandardMapDataAccessors(*m_engine);
    }

FrameworkEngine::FrameworkEngine(std::shared_ptr<CEngine> aEngine):
    m_engine(std::move(aEngine)),
    m_provider_param(std::make_shared<ProviderParamMap>())
    {
    // The check runs after the members are built, so the new object throws before any caller can
    // reach it.
    if (!m_engine)
        throw Result(KErrorInvalidParameter);
    }

FrameworkEngine::FrameworkEngine(const FrameworkEngine& aOther, bool aCopyFonts):
    m_engine(std::make_shared<CEngine>()),
    m_provider_param(std::make_shared<ProviderParamMap>())
    {
    if (aCopyFonts)
        {
        // The accessor is installed before CopyFonts, the same order the font-file constructor
        // uses.
        m_engine->LoadTypefaceAccessor(std::make_unique<CFreeTypeAccessor>());
        m_engine->CopyFonts(*aOther.m_engine);
        }
    LoadStandardMapDataAccessors(*m_engine);
    }

std::unique_ptr<FrameworkEngine> FrameworkEngine::New(Result& aResult, const String& aFontFileName)
    {
    std::unique_ptr<FrameworkEngine> engine;
    // Outcome catches the constructor's throw. On success engine is set and aResult is not
    // touched; on failure engine stays null and aResult holds the code.
    if (const Result result = Outcome([&] { engine = std::make_unique<FrameworkEngine>(aFontFileName); }))
        aResult = result;
    return engine;
    }

std::unique_ptr<FrameworkEngine> FrameworkEngine::Copy(Result& aResult, bool aCopyFonts) const
    {
    std::unique_ptr<FrameworkEngine> engine;
    // Same pattern as New: the failure goes into aResult and the returned pointer stays null.
    if (const Result result = Outcome([&] { engine = std::make_unique<FrameworkEngine>(*this, aCopyFonts); }))
        aResult = result;
    return engine;
    }

Result FrameworkEngine::LoadFont(const String& aFileName)
    {
    return Outcome([&] { m_engine->LoadTypefaceResource(aFileName); });
    }

Result FrameworkEngine::LoadFont(const uint8_t* aData, uint32_t aLength, bool aCopy)
    {
    return Outcome([&] { m_engine->LoadTypefaceResource(aData, aLength, aCopy); });
    }

Result FrameworkEngine::SetProviderParam(const std::string& aKey, const std::string& aValue)
    {
    return Outcome([&]
        {
        // An empty value never reaches the map. For example, a key stored as "abc" and then set to
        // "" ends with no entry at all.
        if (aValue.empty())
            m_provider_param->erase(aKey);
        else
            (*m_provider_param)[aKey] = aValue;
        });
    }

Result FrameworkEngine::Configure(const String& aFileName)
    {
    return Outcome([&]
        {
        // The engine's reader keeps what it added before a fault; the framework's engine does not.
        AbbreviationDictionary abbreviations = m_engine->Abbreviations();
        // Both are copied by value before the read, so the catch can replace whatever the failed
        // read left. The rethrow lets Outcome report the original failure.
        std::map<String, int> words = m_engine->LetterCaseWords();
        try
            {
            m_engine->Configure(aFileName);
            }
        catch (...)
            {
            m_engine->Abbreviations() = std::move(abbreviations);
            m_engine->LetterCaseWords() = std::move(words);
            throw;
            }
        });
    }

void FrameworkEngine::LoadStandardMapDataAccessors(CEngine& aEngine)
    {
    // The order decides what a name opens as: a file as a map file if it is one, else as an
    // SQLite map; an address through the map-server protocol if it names a remote map file, else
    // as vector tiles.
    aEngine.LoadMapDataAccessor(std::make_unique<CType1MapDataAccessor>());
    aEngine.LoadMapDataAccessor(std::make_unique<OnlineType1MapDataAccessor>());
    aEngine.LoadMapDataAccessor(std::make_unique<CSqliteAccessor>());
    aEngine.LoadMapDataAccessor(std::make_unique<Mvt::Accessor>());
    }

} // namespace HalvorineCore
