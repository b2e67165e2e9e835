/*
 * Sets up the engine's shared state and opens map databases through the accessors registered with
 * it. The constructor fills the place-name dictionary and letter-case words from the built-in
 * locale tables, and adds one entry to the notice dictionary. LoadMapDataAccessor appends
 * accessors, and NewDataBase and NewWritableMapDataBase ask them in the order they were added. The
 * abbreviation helpers copy static tables into a dictionary and a word map, entering stop words
 * twice: as written and upper-cased.
 */
#include "graphics/text/engine.h"

#include <initializer_list>
#include <utility>

#include "core/block_cache.h"
#include "core/result.h"
#include "graphics/text/typeface.h"
#include "mapdata/database/map_data_accessor.h"

namespace HalvorineCore {

namespace {

// Values of the letter-case word map (see MString::SetCase).
constexpr int KStopWord = 1;
constexpr int KUpperCaseWord = 2;

bool IsOnlineName(const MString& name)
    {
    return name.First(5) == "http:" || name.First(6) == "https:";
    }

} // namespace

CEngine::CEngine():
    m_rasteriser(m_rasteriserPool, KRasteriserPoolSize),
    m_fileCache(std::make_shared<FileBufferCache>())
    {
    PopulateDictionariesStandard(m_abbreviations, m_letterCaseWords);
    m_noticeAbbreviations.Add(String("OpenStreetMap"), String("OSM"), AbbreviationType::KAnywhere);
    }

CEngine::~CEngine() = default;

void CEngine::LoadMapDataAccessor(std::unique_ptr<CMapDataAccessor> accessor)
    {
    if (!accessor)
        throw Result(KErrorInvalidParameter);
    m_mapDataAccessors.Add(std::move(accessor));
    }

std::unique_ptr<CMapDataBase> CEngine::NewDataBase(FilePolicy policy, const MString& name, const std::string& key)
    {
    // Decided once, before the loop, so every accessor is asked for the same kind of database.
    const bool online = IsOnlineName(name);
    const String designation(name);
    for (const std::unique_ptr<CMapDataAccessor>& accessor: m_mapDataAccessors)
        {
        try
            {
            if (online)
                return accessor->NewOnlineDataBase(designation, key);
            // An empty key is passed as nullptr, so accessors see no key rather than an empty one.
            return accessor->NewDataBase(policy, m_fileCache, designation, key.empty() ? nullptr : &key);
            }
        catch (const Result& result)
            {
            // Codes 7 and 11 let the next accessor try; when every accessor passes, the loop ends
            // and the function throws KErrorUnknownDataFormat.
            switch (uint32_t(result))
                {
                case 7:     // this kind does not open such names
                case 11:    // nor data of this format
                    continue;
                // Code 6 stops the search at once, and later accessors are never asked.
                case 6:
                    throw Result(KErrorMapNotFound);
                default:
                    throw;
                }
            }
        }
    // Also reached when no accessor has been loaded.
    throw Result(KErrorUnknownDataFormat);
    }

std::unique_ptr<CMapDataBase> CEngine::NewWritableMapDataBase(WritableMapType type, CWritableDataBaseParam& param)
    {
    for (const std::unique_ptr<CMapDataAccessor>& accessor: m_mapDataAccessors)
        if (accessor->WritableMapType() == int(type))
            return accessor->NewWritableDataBase(param);
    throw Result(KErrorUnimplemented);
    }

void CEngine::ClearAbbreviations()
    {
    // Assigning a fresh dictionary also drops the built-in entries the constructor added.
    m_abbreviations = AbbreviationDictionary();
    }

void CEngine::AddAbbreviation(const String& longForm, const String& shortForm, AbbreviationType type)
    {
    m_abbreviations.Add(longForm, shortForm, type);
    }

void CEngine::PopulateDictionaries(const AbbreviationInfo& info, AbbreviationDictionary& dictionary,
                                   std::map<String, int>& words)
    {
    for (unsigned i = 0; i < info.entryCount; i++)
        {
        const AbbreviationEntry& entry = info.entries[i];
        dictionary.Add(String(entry.word), String(entry.abbreviation), entry.type);
        }
    for (unsigned i = 0; i < info.stopWordCount; i++)
        {
        String word(info.stopWords[i]);
        // emplace leaves existing keys untouched, so a word already in the map keeps its earlier
        // value.
        words.emplace(word, KStopWord);
        word.SetCase(LetterCase::KUpper);
        words.emplace(word, KStopWord);
        }
    for (unsigned i = 0; i < info.upperCaseWordCount; i++)
        words.emplace(String(info.upperCaseWords[i]), KUpperCaseWord);
    }

void CEngine::PopulateDictionariesStandard(AbbreviationDictionary& dictionary, std::map<String, int>& words)
    {
    // A locale with no table is skipped without error.
    for (const char* locale: { "en", "es", "fr", "de", "ca", "da", "se" })
        if (const AbbreviationInfo* info = AbbreviationInfoForLocale(locale))
            PopulateDictionaries(*info, dictionary, words);
    }

} // namespace HalvorineCore
