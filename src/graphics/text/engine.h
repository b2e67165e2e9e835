// The engine object: what all drawing and loading of one framework share and is costly to build.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/abbreviation.h"
#include "core/string.h"
#include "geometry/envelope.h"
#include "graphics/context/rasteriser.h"
#include "graphics/paint/color.h"

namespace HalvorineCore {

class Bitmap;
class CGlyph;
class CMapDataAccessor;
class CMapDataBase;
class CTypeface;
class CTypefaceAccessor;
class CTypefaceResource;
class CWritableDataBaseParam;
class FileBufferCache;
class FontSpec;
class InputStream;
class TGlyphKey;
class TypefaceData;
enum class FilePolicy;
enum class WritableMapType;

/**
Owned objects kept in the order they were added, which is the order they are asked in, and
destroyed in the opposite order: a later one may lean on an earlier one, never the reverse.
*/
template<class T> class TOwnedRegistry
    {
    public:
    TOwnedRegistry() = default;
    TOwnedRegistry(const TOwnedRegistry&) = delete;
    TOwnedRegistry& operator=(const TOwnedRegistry&) = delete;
    ~TOwnedRegistry()
        {
        while (!m_items.empty())
            m_items.pop_back();
        }

    void Add(std::unique_ptr<T> item) { m_items.push_back(std::move(item)); }
    size_t Size() const { return m_items.size(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    private:
    std::vector<std::unique_ptr<T>> m_items;
    };

/** One glyph drawn: its bitmap, where its top-left pixel went, and the colour it was drawn in. */
class TLoggedGlyph
    {
    public:
    std::shared_ptr<HalvorineCore::Bitmap> bitmap;
    Point position;
    Color color = 0xFF000000;
    };

/**
The engine object of one framework: the rasteriser and its pool, the map-data accessors, the
fonts with the glyph cache and the log of glyphs drawn, the abbreviation dictionaries and
letter-case words, the drawing-cancelled flag, a scratch stroke envelope and the file-block cache. One thread at a time uses it (a framework copy for another
thread has its own engine); the drawing-cancelled flag alone may be set from another thread.

It is large (the rasteriser's pool and the glyph cache live inside it, so that drawing allocates
nothing for them): make it on the heap.
*/
class CEngine
    {
    public:
    /** The bytes of the rasteriser's working memory. */
    static constexpr size_t KRasteriserPoolSize = 65536;

    /** An engine with no accessors, the built-in dictionaries and the notice abbreviation "OpenStreetMap" to "OSM". */
    CEngine();
    ~CEngine();
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    /** Appends an accessor: NewDataBase asks it after those added before it. A null one fails with KErrorInvalidParameter. */
    void LoadMapDataAccessor(std::unique_ptr<CMapDataAccessor> accessor);

    /**
    Opens a map database by asking the accessors in turn: an "http:" or "https:" name (exact
    case) for an online database with the key, any other name as a file through the file-block
    cache, with the key when it is not empty. The first accessor that returns gives the result,
    even a null one; one that fails with KErrorUnimplemented or KErrorUnknownDataFormat passes the name on. Throws KErrorUnknownDataFormat when none takes it,
    KErrorMapNotFound when an accessor finds no such file (KErrorNotFound), and any other failure of an accessor as it is.
    */
    std::unique_ptr<CMapDataBase> NewDataBase(FilePolicy policy, const MString& name, const std::string& key);
    /** Made by the first accessor whose writable type is type; KErrorUnimplemented when none makes that type. */
    std::unique_ptr<CMapDataBase> NewWritableMapDataBase(WritableMapType type, CWritableDataBaseParam& param);

    /** Empties the place-name dictionary, built-in entries too; the notice dictionary and the words stay. */
    void ClearAbbreviations();
    /** Adds to the place-name dictionary (AbbreviationDictionary::Add). */
    void AddAbbreviation(const String& longForm, const String& shortForm, AbbreviationType type);

    /**
    Reads configuration XML (root HalvorineConfig): abbreviations for the place-name dictionary.
    A misplaced HalvorineConfig or abbreviations element, or an unmatched end of one, fails with
    the XML code of parser error 0 at its line and column; malformed XML with the parser's code.
    What was added before a failure stays.
    */
    void Configure(InputStream& stream);
    /** Reads a configuration file, through a 64 KB buffer. */
    void Configure(const String& fileName);

    // Fonts and glyphs.

    /** The size of the glyph log, a ring of the glyphs drawn last. */
    static constexpr int KGlyphLogSize = 1025;
    /** The glyph cache has this many buckets of two glyphs each. */
    static constexpr unsigned KGlyphCacheBuckets = 4001;

    /** Appends a font-format reader: LoadTypefaceResource asks it after those added before it. A null one fails with KErrorInvalidParameter. */
    void LoadTypefaceAccessor(std::unique_ptr<CTypefaceAccessor> accessor);
    /** Loads a font file, read through the file-block cache; one of at most 64 KB is read into memory at once. */
    void LoadTypefaceResource(const String& fileName);
    /** Loads a font from a buffer: a copy of it, or, with copy false, the buffer itself, which the caller keeps alive. */
    void LoadTypefaceResource(const uint8_t* data, unsigned length, bool copy);
    /**
    Offers the data to the typeface accessors in order: the first that reads it gives the fonts
    typefaces, their ids numbered on from the last font's. An accessor failing with KErrorUnknownDataFormat passes the
    data on; any other failure propagates. Throws KErrorUnknownDataFormat when no accessor reads it. A failure leaves
    the fonts as they were.
    */
    void LoadTypefaceResource(const TypefaceData& data);
    /**
    Loads the data of every font of other, in order: the bytes are shared, the typefaces are this
    engine's own, and so is every stream through which they read, so that the two engines may be
    used on two threads at once.
    */
    void CopyFonts(const CEngine& other);
    /**
    The typeface that best serves a request, and that has code when it is not 0; null when no font
    is loaded. Scores: all the requested scripts 32, the family name (ignoring case) 16, the italic
    flag 8, bold 4, serif 2, cursive 1; a typeface without code scores 0. The first typeface loaded
    wins among equals, and is chosen when nothing scores above it, even without the character.
    */
    std::shared_ptr<CTypeface> Typeface(const FontSpec& request, int code) const;
    /**
    The glyph for a code and typeface, from the glyph cache, made by the typeface on a miss; for a
    typeface lacking the spaces U+2000 to U+200B, a space glyph of the standard width. Null (and
    nothing cached) for a null typeface or a code no glyph can be made for. A hit allocates nothing
    and moves the glyph to the front of its bucket; a miss drops the bucket's less recently used glyph.
    */
    std::shared_ptr<CGlyph> Glyph(const TGlyphKey& key);
    /** Writes the glyph's bitmap, its position and colour into the glyph log and moves the index on, wrapping after the last entry. */
    void LogGlyph(const CGlyph& glyph, const Point& position, Color color);
    /** The entry that the next LogGlyph writes, 0 to KGlyphLogSize - 1. */
    int GlyphLogIndex() const noexcept { return m_glyphLogIndex; }
    /** Glyph log entry index, 0 to KGlyphLogSize - 1. */
    const TLoggedGlyph& LoggedGlyph(int index) const { return m_glyphLog[size_t(index)]; }
    /** The fonts loaded, in loading order. */
    const TOwnedRegistry<CTypefaceResource>& TypefaceResources() const noexcept { return m_typefaceResources; }

    // What the graphics contexts, the painters and the label code use directly.

    /** Fills shapes for the graphics contexts; its pool is part of this object. */
    TAntiAliasRender& Rasteriser() { return m_rasteriser; }
    /** Reused by every stroke drawn, so that a stroke builds no new outline storage. */
    CEnvelope& ScratchEnvelope() { return m_scratchEnvelope; }
    /** Abbreviations of place and street names, for labels, addresses and turn instructions. */
    AbbreviationDictionary& Abbreviations() { return m_abbreviations; }
    const AbbreviationDictionary& Abbreviations() const { return m_abbreviations; }
    /** Abbreviations for the text of a map notice too wide for its space. */
    AbbreviationDictionary& NoticeAbbreviations() { return m_noticeAbbreviations; }
    const AbbreviationDictionary& NoticeAbbreviations() const { return m_noticeAbbreviations; }
    /** The per-word exceptions of MString::SetCase: 1 a stop word, 2 a word kept in upper case. */
    std::map<String, int>& LetterCaseWords() { return m_letterCaseWords; }
    const std::map<String, int>& LetterCaseWords() const { return m_letterCaseWords; }
    /** Shared by every file the accessors open and every font file opened by name. */
    const std::shared_ptr<FileBufferCache>& FileCache() const { return m_fileCache; }

    /**
    Set by the framework's cancel call, perhaps on another thread; cleared by the map painter when
    a drawing starts and tested between its layers, lines and labels. The flag publishes nothing
    else, so relaxed order is enough.
    */
    void SetDrawingCancelled(bool cancelled) noexcept { m_drawingCancelled.store(cancelled, std::memory_order_relaxed); }
    bool DrawingCancelled() const noexcept { return m_drawingCancelled.load(std::memory_order_relaxed); }

    /**
    Adds every entry of the table to the dictionary (AbbreviationDictionary::Add, whose 15
    propagates); enters each stop word, as written and upper-cased, into the word map with 1
    and each upper-case word with 2. Words already in the map keep their values.
    */
    static void PopulateDictionaries(const AbbreviationInfo& info, AbbreviationDictionary& dictionary,
                                     std::map<String, int>& words);
    /**
    Populates from the built-in tables of "en", "es", "fr", "de", "ca", "da" and "se", in that
    order: where two tables give the same word and type, the later abbreviation wins.
    */
    static void PopulateDictionariesStandard(AbbreviationDictionary& dictionary, std::map<String, int>& words);

    private:
    // Members are destroyed in the opposite order: the file-block cache first, the map-data
    // accessors last.
    alignas(16) uint8_t m_rasteriserPool[KRasteriserPoolSize];
    TAntiAliasRender m_rasteriser;
    TOwnedRegistry<CMapDataAccessor> m_mapDataAccessors;
    // Typefaces go before the readers that made them; cached and logged glyphs before typefaces.
    TOwnedRegistry<CTypefaceAccessor> m_typefaceAccessors;
    TOwnedRegistry<CTypefaceResource> m_typefaceResources;
    /** Bucket b holds its most recently used glyph at 2b and the other at 2b + 1. */
    std::array<std::shared_ptr<CGlyph>, 2 * KGlyphCacheBuckets> m_glyphCache;
    std::array<TLoggedGlyph, KGlyphLogSize> m_glyphLog;
    int m_glyphLogIndex = 0;
    AbbreviationDictionary m_abbreviations;
    AbbreviationDictionary m_noticeAbbreviations;
    std::map<String, int> m_letterCaseWords;
    int m_nextTypefaceId = 0;
    std::atomic<bool> m_drawingCancelled = false;
    CEnvelope m_scratchEnvelope;
    std::shared_ptr<FileBufferCache> m_fileCache;
    };

} // namespace HalvorineCore
