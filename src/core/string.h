// UTF-16 text: the MString interface and its storage classes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/result.h"

namespace HalvorineCore {

class AbbreviationDictionary;
class String;
class Text;

// Bidirectional display (core/bidi.h).
class BidiEngine;
enum class BidiParDir: uint8_t;

/** Passed for a length, means the text runs up to a terminating NUL. */
constexpr unsigned KNulTerminated = 0xFFFFFFFF;
/** Returned for a position, means not found. */
constexpr unsigned KNotFound = 0xFFFFFFFF;

/** A code-point iterator over UTF-8, UTF-16 or UTF-32 data (see core/utf.h). */
template<class T> class MIter
    {
    public:
    /** Delivers the next value and returns KErrorNone, or returns KErrorEndOfData when nothing is left. */
    virtual Result Next(T& code) = 0;
    /** Undoes the last Next. */
    virtual void Back() = 0;

    protected:
    ~MIter() = default;
    };

enum class StringMatchMethodFlag : uint16_t
    {
    None = 0,
    PrefixFlag = 0x01,              // the argument may match just the beginning of the text
    IgnoreSymbolsFlag = 0x02,       // skip characters that are neither alphanumeric nor white space
    FoldAccentsFlag = 0x04,         // accented Latin letters compare as their base letters
    FuzzyFlag = 0x08,               // up to two edit errors are tolerated
    FoldCaseFlag = 0x10,            // letters compare as their lower-case forms
    IgnoreWhitespaceFlag = 0x20     // skip white space
    };

/** How two texts are compared: a set of StringMatchMethodFlag bits. */
class StringMatchMethod
    {
    public:
    using Flag = StringMatchMethodFlag;

    constexpr StringMatchMethod(Flag f1 = Flag::None, Flag f2 = Flag::None, Flag f3 = Flag::None,
                                Flag f4 = Flag::None, Flag f5 = Flag::None, Flag f6 = Flag::None) noexcept:
        m_flags(uint16_t(uint16_t(f1) | uint16_t(f2) | uint16_t(f3) | uint16_t(f4) | uint16_t(f5) | uint16_t(f6)))
        {
        }
    static constexpr StringMatchMethod FromBits(uint16_t bits) noexcept { StringMatchMethod m; m.m_flags = bits; return m; }
    constexpr uint16_t Bits() const noexcept { return m_flags; }

    constexpr bool AnyAreSet(Flag f1, Flag f2 = Flag::None, Flag f3 = Flag::None,
                             Flag f4 = Flag::None, Flag f5 = Flag::None, Flag f6 = Flag::None) const noexcept
        {
        return (m_flags & StringMatchMethod(f1, f2, f3, f4, f5, f6).m_flags) != 0;
        }
    /** Whether the code point c is skipped under the ignore-symbols and ignore-white-space flags. */
    bool Ignore(int c) const;

    constexpr bool operator==(const StringMatchMethod&) const noexcept = default;

    static const StringMatchMethod Exact;
    static const StringMatchMethod Prefix;
    static const StringMatchMethod FoldAccents;
    static const StringMatchMethod FoldCase;
    static const StringMatchMethod Fold;
    static const StringMatchMethod Loose;
    static const StringMatchMethod Fuzzy;

    private:
    uint16_t m_flags = 0;
    };

inline constexpr StringMatchMethod StringMatchMethod::Exact = StringMatchMethod::FromBits(0x00);
inline constexpr StringMatchMethod StringMatchMethod::Prefix = StringMatchMethod::FromBits(0x01);
inline constexpr StringMatchMethod StringMatchMethod::FoldAccents = StringMatchMethod::FromBits(0x04);
inline constexpr StringMatchMethod StringMatchMethod::FoldCase = StringMatchMethod::FromBits(0x10);
inline constexpr StringMatchMethod StringMatchMethod::Fold = StringMatchMethod::FromBits(0x14);
inline constexpr StringMatchMethod StringMatchMethod::Loose = StringMatchMethod::FromBits(0x36);
inline constexpr StringMatchMethod StringMatchMethod::Fuzzy = StringMatchMethod::FromBits(0x3E);

enum class LetterCase
    {
    KUnchanged = 0,
    KLower = 1,
    KUpper = 2,
    KTitle = 3
    };

/**
The abstract UTF-16 text. The length counts code units (a surrogate pair counts 2); the units
are not NUL-terminated. Storage is reached only through the virtual slots, and every editing
operation follows one protocol: on read-only text it does nothing, and fixed storage keeps
what fits.
*/
class MString
    {
    public:
    virtual ~MString() = default;

    virtual const uint16_t* Data() const = 0;
    /** The largest length the storage can hold now without growing (0 for read-only text). */
    virtual unsigned MaxWritableLength() const = 0;
    virtual bool Writable() const = 0;
    /** The units for writing, or null for read-only text. */
    virtual uint16_t* WritableText() = 0;
    /** Asks for a new length; fixed storage may give less. New units have unspecified contents. */
    virtual void ResizeBuffer(unsigned length) = 0;

    unsigned Length() const { return m_length; }
    uint16_t operator[](unsigned index) const { return Data()[index]; }

    // Setting and conversion.
    void Set(const uint16_t* text, unsigned length);
    /** Replaces the text by UTF-8 text, decoded leniently. */
    void Set(const char* text, unsigned length = KNulTerminated);
    void Set(const char16_t* text, unsigned length) { Set(reinterpret_cast<const uint16_t*>(text), length); }
    void Append(const MString& other);
    void Append(const uint16_t* text, unsigned length);
    void Append(const char16_t* text, unsigned length) { Append(reinterpret_cast<const uint16_t*>(text), length); }
    std::string CreateUtf8String() const;
    std::u16string CreateUtf16String() const;

    // Comparison and matching. Results: 0 equal, -1 / 1 when one text is a proper beginning
    // of the other, -2 / 2 at the first difference; always from this text's point of view.
    int Compare(const MString& other, StringMatchMethod method = StringMatchMethod::Exact) const;
    int Compare(const uint16_t* text, unsigned length, StringMatchMethod method) const;
    int Compare(MIter<int>& other, StringMatchMethod method) const;
    /** Compares with UTF-8 text; the Exact method compares each unit with one byte. */
    int Compare(const char* text, unsigned length, StringMatchMethod method) const;
    static int Compare(MIter<int>& a, MIter<int>& b, StringMatchMethod method);
    int CompareExact(const char* text, unsigned length = KNulTerminated) const;
    int CompareFoldCase(const char* text, unsigned length = KNulTerminated) const;
    bool operator==(const MString& other) const;
    bool operator!=(const MString& other) const { return !(*this == other); }
    /** True when each byte of the NUL-terminated text equals one unit (no decoding). */
    bool operator==(const char* text) const;
    bool operator!=(const char* text) const { return !(*this == text); }
    /** True when the NUL-terminated 8-bit text is equal ignoring case. */
    bool operator%(const char* text) const;
    /** The position of the first match, or KNotFound; end receives the position after it. */
    unsigned Find(const MString& pattern, StringMatchMethod method = StringMatchMethod::Exact,
                  unsigned* end = nullptr) const;
    static int FuzzyCompare(MIter<int>& a, MIter<int>& b, int maxErrors);
    static bool FuzzyMatch(MIter<int>& a, MIter<int>& b, int maxErrors);
    static bool FuzzyMatch(const char* a, const char* b, int maxErrors);
    /** How well a search text fits this name, 0 (not at all) to 4 (the whole name). */
    int MatchType(const MString& pattern) const;
    bool WildMatch(const MString& pattern) const;
    bool WildMatch(const char* pattern) const;
    bool LayerMatch(const MString& pattern) const;
    bool LayerMatch(const char* pattern) const;

    // Editing.
    void Replace(unsigned start, unsigned end, const uint16_t* text, unsigned length);
    /** Replaces by 8-bit text: UTF-8 for code page 0, else Windows code page 1251, 1252 or 1256. */
    void Replace(unsigned start, unsigned end, const char* text, unsigned length = KNulTerminated, int codePage = 0);
    void ReplaceAndConvert(unsigned start, unsigned end, const char* text, unsigned length, int codePage);
    /** Replaces by at most maxCount code points of iter; returns an error of iter other than end of data. */
    Result Replace(unsigned start, unsigned end, MIter<int>& iter, unsigned maxCount);
    void DeletePrefix(const MString& prefix);
    void DeleteSuffix(const MString& suffix);
    void AppendCommaSeparated(const String& key, const String& value, unsigned& count, unsigned max);
    /** Values of SetCase's title-case exceptions: the listed word is lower-cased (unless it is the
    text's first word), or keeps the case it is written in. */
    static constexpr int KTitleCaseLower = 1;
    static constexpr int KTitleCaseUnchanged = 2;
    void SetCase(LetterCase letterCase, const std::map<String, int>* titleCaseExceptions = nullptr);
    void SetSentenceCase();
    void SetPathExtension(const char* extension);

    // Views into this text; an empty view has a null pointer.
    Text First(unsigned n) const;
    Text Last(unsigned n) const;
    Text Substring(unsigned start, unsigned n) const;
    Text Token(unsigned index, const MString* separators = nullptr, const MString* delimiters = nullptr) const;
    Text Trimmed() const;
    Text PathExtension() const;
    Text PathDirectory() const;
    Text PathFileName() const;

    // Numbers.
    std::string PercentEncode() const;
    int32_t ToInt32(unsigned* used = nullptr, int base = 10) const;
    int64_t ToInt64(unsigned* used = nullptr, int base = 10) const;
    uint32_t ToUint32(unsigned* used = nullptr, int base = 10) const;
    static int32_t ToInt32(const uint8_t* text, unsigned length, unsigned* used, int base);
    double ToDouble(unsigned* used = nullptr) const;
    /** A length in metres written as number-and-unit terms, summed: "3km 200m", "5ft6in". */
    double ToDimension(unsigned* used = nullptr) const;

    // Attribute text: a label, then items each introduced by U+0000 and written key=value.
    void FindStringAttrib(const MString& key, unsigned& keyStart, unsigned& valueStart, unsigned& valueEnd) const;
    Text Attribute(const MString& key) const;
    void SetAttribute(const MString& key, const MString& value);
    bool NextAttribute(unsigned& position, Text& key, Text& value) const;

    // Line breaks.
    /** Whether a line may break before the unit at position. */
    bool IsLineBreak(unsigned position) const;
    /** The first position from position down to 1 where a line may break, or KNotFound. */
    unsigned LineBreakBefore(unsigned position) const;
    /** The first position from position up to the length where a line may break, or KNotFound. */
    unsigned LineBreakAfter(unsigned position) const;

    // Bidirectional display (core/bidi.cpp).
    /**
    Reorders and shapes the whole text for display, through engine (null: a local engine and a new
    paragraph). With styleCodes, units U+F000 to U+F3FF are inline style codes: each visual stretch
    of text is preceded by the code in force for it. Throws KErrorTextUnmodifiable for read-only text and KErrorTextTruncated when the
    storage cannot take the new length.
    */
    void Shape(BidiParDir dir, BidiEngine* engine, bool newParagraph, bool styleCodes);

    // Names: abbreviation (core/abbreviation.cpp) and transliteration (core/transliteration.cpp).
    /** Abbreviates (remove false) or removes (remove true) the dictionary's words, in place. */
    void Abbreviate(const AbbreviationDictionary& dictionary, bool remove);
    /**
    Writes Cyrillic (Russian or Ukrainian rules, by locale) and Greek words in Latin letters, each
    word keeping its case pattern. Returns KErrorNone, KErrorTextUnmodifiable for read-only text, or KErrorNotTransliterable when a word holds a letter
    the rules cannot write; on failure the text is unchanged.
    */
    Result Transliterate(const std::map<String, int>* titleCaseExceptions, const char* locale);

    protected:
    MString() = default;
    explicit MString(unsigned length): m_length(length) { }
    MString(const MString&) = default;
    MString& operator=(const MString&) = default;

    unsigned m_length = 0;
    };

/** Orders texts by code point, for maps keyed by text. */
inline bool operator<(const MString& a, const MString& b) { return a.Compare(b) < 0; }

/** A read-only view of units owned elsewhere; valid while they are alive and unchanged. */
class Text: public MString
    {
    public:
    Text() = default;
    Text(const uint16_t* text, unsigned length);
    /** A view of UTF-16 literal text; a length of KNulTerminated runs to the NUL. */
    Text(const char16_t* text, unsigned length = KNulTerminated);
    explicit Text(const MString& other): MString(other.Length()), m_text(other.Length() ? other.Data() : nullptr) { }
    Text(const Text& other) = default;
    Text& operator=(const Text& other) = default;

    const uint16_t* Data() const override { return m_text; }
    unsigned MaxWritableLength() const override { return 0; }
    bool Writable() const override { return false; }
    uint16_t* WritableText() override { return nullptr; }
    void ResizeBuffer(unsigned) override { }

    private:
    const uint16_t* m_text = nullptr;
    };

/** An owning text: 32 units inline, beyond that a heap array of a power-of-two size. */
class String: public MString
    {
    public:
    String() noexcept;
    String(const String& other);
    String(const MString& other);
    String(String&& other) noexcept;
    /** From UTF-8 text; a length of KNulTerminated runs to the NUL. */
    String(const char* text, unsigned length = KNulTerminated);
    String(const uint16_t* text, unsigned length);
    String(const char16_t* text, unsigned length = KNulTerminated);
    String(const std::string& text);
    String& operator=(const String& other);
    String& operator=(const MString& other);
    String& operator=(String&& other) noexcept;
    ~String() override;

    const uint16_t* Data() const override { return m_text; }
    unsigned MaxWritableLength() const override { return m_capacity; }
    bool Writable() const override { return true; }
    uint16_t* WritableText() override { return m_text; }
    void ResizeBuffer(unsigned length) override;

    static constexpr unsigned KInlineLength = 32;

    private:
    void TakeFrom(String& other) noexcept;

    uint16_t m_inline[KInlineLength] = { };
    uint16_t* m_text = m_inline;
    unsigned m_capacity = KInlineLength;
    };

/** A writable text in a fixed buffer of N units; what does not fit is cut. */
template<unsigned N> class TextBuffer: public MString
    {
    public:
    TextBuffer() = default;
    explicit TextBuffer(const MString& other) { Set(other.Data(), other.Length()); }
    explicit TextBuffer(const char* text, unsigned length = KNulTerminated) { Set(text, length); }
    TextBuffer(const TextBuffer& other): MString(other.m_length) { for (unsigned i = 0; i < m_length; i++) m_text[i] = other.m_text[i]; }
    TextBuffer& operator=(const TextBuffer& other) { Set(other.m_text, other.m_length); return *this; }
    TextBuffer& operator=(const MString& other) { if (&other != this) Set(other.Data(), other.Length()); return *this; }

    const uint16_t* Data() const override { return m_text; }
    unsigned MaxWritableLength() const override { return N; }
    bool Writable() const override { return true; }
    uint16_t* WritableText() override { return m_text; }
    void ResizeBuffer(unsigned length) override { m_length = length < N ? length : N; }

    private:
    uint16_t m_text[N];
    };

/** A shared, immutable text: layer names and labels. Copies share one String. */
class RefCountedString
    {
    public:
    RefCountedString(): m_string(std::make_shared<const String>()) { }
    RefCountedString(const char* text): m_string(std::make_shared<const String>(text)) { }
    RefCountedString(const MString& text): m_string(std::make_shared<const String>(text)) { }
    RefCountedString(const String& text): m_string(std::make_shared<const String>(text)) { }

    const String& operator*() const { return *m_string; }
    const String* operator->() const { return m_string.get(); }
    bool operator==(const RefCountedString& other) const { return m_string == other.m_string || *m_string == *other.m_string; }

    private:
    std::shared_ptr<const String> m_string;
    };

} // namespace HalvorineCore
