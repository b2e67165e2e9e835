// Transliteration of Cyrillic and Greek words into Latin letters (MString::Transliterate).
#pragma once

namespace HalvorineCore {

/** The rules MString::Transliterate follows. Greek is transliterated in every mode. */
enum class TransliterationMode
    {
    KGreekOnly,         // letters of other non-Latin scripts are dropped
    KRussian,
    KUkrainian
    };

/** Russian for a null locale or one beginning "ru", Ukrainian for one beginning "uk", else Greek only. */
TransliterationMode TransliterationModeForLocale(const char* locale);

} // namespace HalvorineCore
