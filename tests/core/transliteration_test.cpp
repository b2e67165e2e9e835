#include "core/transliteration.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "core/string.h"

using namespace HalvorineCore;

namespace {

std::u16string Units(const MString& s) { return s.CreateUtf16String(); }

String S(std::u16string_view s) { return String(s.data(), unsigned(s.size())); }

struct Case
    {
    const char* locale;
    const char16_t* text;
    const char16_t* want;       // null: the call fails with KErrorNotTransliterable and leaves the text as it was
    };

void Check(const Case& c, const std::map<String, int>* exceptions = nullptr)
    {
    String s = S(c.text);
    const Result r = s.Transliterate(exceptions, c.locale);
    const std::u16string want = c.want ? c.want : c.text;
    EXPECT_EQ(uint32_t(r), c.want ? 0u : 54u) << (c.locale ? c.locale : "null") << " " << s.CreateUtf8String();
    EXPECT_EQ(Units(s), want) << (c.locale ? c.locale : "null") << " " << s.CreateUtf8String();
    }

} // namespace

TEST(Transliterate, Examples)
    {
    const Case cases[] =
        {
        { "ru", u"Москва", u"Moskva" },
        { nullptr, u"Москва", u"Moskva" },
        { "ru", u"МОСКВА", u"MOSKVA" },
        { "ru", u"Ельцин", u"Yel'tsin" },
        { "ru", u"Москва Moscow", nullptr },          // a Latin letter in a Cyrillic mode
        { "uk", u"Київ", u"Kyiv" },
        { "uk", u"Згорани", u"Zghorany" },
        { "uk", u"Ґанок", u"Ganok" },
        { "uk", u"Юрій", u"Yuriy" },
        { "el", u"Μπαρ", u"Bar" },
        { "el", u"Αγγελος", u"Angelos" },
        { "el", u"Μπαρ Москва", u"Bar " },            // other scripts vanish in Greek mode
        };
    for (const Case& c: cases)
        Check(c);
    }

TEST(Transliterate, Russian)
    {
    const Case cases[] =
        {
        { "ru", u"Санкт-Петербург", u"Sankt-Peterburg" },
        { "ru_RU", u"Екатеринбург", u"Yekaterinburg" },
        { "ru", u"Нижний Новгород", u"Nizhniy Novgorod" },
        { "ru", u"Ростов-на-Дону", u"Rostov-na-Donu" },
        { "ru", u"Хабаровск", u"Khabarovsk" },
        { "ru", u"Челябинск", u"Chelyabinsk" },
        { "ru", u"Щёлково", u"Shchyolkovo" },
        { "ru", u"Ёлки ЁЖ", u"Yolki YOZH" },
        { "ru", u"Эльбрус", u"El'brus" },
        { "ru", u"ул. Ленина, 5", u"ul. Lenina, 5" },   // text between words is copied
        { "ru", u"Я я", u"YA ya" },                   // one capital alone is upper case
        { "ru", u"МоСКВА", u"Moskva" },               // a capital then a small letter: title case
        // Title case is the first letter's alone, whatever ъ and ь turn into.
        { "ru", u"Объездная", u"Ob\"ezdnaya" },
        { "ru", u"Львов", u"L'vov" },
        { "ru", u"ПОДЪЕЗД", u"POD\"EZD" },
        // Only the Russian alphabet is written: Ukrainian letters and apostrophes fail.
        { "ru", u"Київ", nullptr },
        { "ru", u"Знам'янка", nullptr },
        };
    for (const Case& c: cases)
        Check(c);
    }

// Place names from the examples of Ukraine's official romanisation table (2010). The table writes
// й as i inside a word where the engine writes y (Юрій gives Yuriy), so those rows are left out.
TEST(Transliterate, UkrainianOfficialExamples)
    {
    const Case cases[] =
        {
        { "uk", u"Алушта", u"Alushta" }, { "uk", u"Борщагівка", u"Borshchahivka" },
        { "uk", u"Вишгород", u"Vyshhorod" }, { "uk", u"Гадяч", u"Hadiach" },
        { "uk", u"Згорани", u"Zghorany" }, { "uk", u"Розгон", u"Rozghon" },
        { "uk", u"Ґалаґан", u"Galagan" }, { "uk", u"Дон", u"Don" },
        { "uk", u"Рівне", u"Rivne" }, { "uk", u"Єнакієве", u"Yenakiieve" },
        { "uk", u"Наєнко", u"Naienko" }, { "uk", u"Житомир", u"Zhytomyr" },
        { "uk", u"Закарпаття", u"Zakarpattia" }, { "uk", u"Медвин", u"Medvyn" },
        { "uk", u"Іршава", u"Irshava" }, { "uk", u"Їжакевич", u"Yizhakevych" },
        { "uk", u"Кадиївка", u"Kadyivka" }, { "uk", u"Мар'їне", u"Marine" },
        { "uk", u"Йосипівка", u"Yosypivka" }, { "uk", u"Київ", u"Kyiv" },
        { "uk", u"Лебедин", u"Lebedyn" }, { "uk", u"Миколаїв", u"Mykolaiv" },
        { "uk", u"Ніжин", u"Nizhyn" }, { "uk", u"Одеса", u"Odesa" },
        { "uk", u"Полтава", u"Poltava" }, { "uk", u"Ромни", u"Romny" },
        { "uk", u"Суми", u"Sumy" }, { "uk", u"Тетерів", u"Teteriv" },
        { "uk", u"Ужгород", u"Uzhhorod" }, { "uk", u"Фастів", u"Fastiv" },
        { "uk", u"Харків", u"Kharkiv" }, { "uk", u"Біла Церква", u"Bila Tserkva" },
        { "uk", u"Чернівці", u"Chernivtsi" }, { "uk", u"Шостка", u"Shostka" },
        { "uk", u"Гоща", u"Hoshcha" }, { "uk", u"Щербухи", u"Shcherbukhy" },
        { "uk", u"Русь", u"Rus" }, { "uk", u"Крюківка", u"Kriukivka" },
        { "uk", u"Яготин", u"Yahotyn" }, { "uk", u"Ічня", u"Ichnia" },
        { "uk", u"Знам'янка", u"Znamianka" }, { "uk", u"Знам\u2019янка", u"Znamianka" },
        };
    for (const Case& c: cases)
        Check(c);
    }

TEST(Transliterate, UkrainianFailures)
    {
    const Case cases[] =
        {
        { "uk_UA", u"Київ Kyiv", nullptr },
        { "uk", u"'Київ", nullptr },                 // an apostrophe not after a Cyrillic letter
        { "uk", u"Ђурђевац", nullptr },               // Serbian letters are not in the rules
        };
    for (const Case& c: cases)
        Check(c);
    }

TEST(Transliterate, Greek)
    {
    const Case cases[] =
        {
        { "el", u"Αθήνα", u"Athīna" },
        { "el", u"ΑΘΗΝΑ", u"ATHĪNA" },
        { "el", u"Θεσσαλονίκη", u"Thessaloníkī" },
        { "el", u"Ευρώπη", u"Eurōpī" },               // υ after ε
        { "el", u"Αύρα", u"Aúra" },                   // ύ after α
        { "el", u"Ύδρα", u"Ýdra" },
        { "el", u"Καλαμπάκα", u"Kalampáka" },         // μπ inside a word
        { "el", u"ΜΠΑΡ", u"BAR" },
        { "el", u"Ντίνος", u"Dínos" },
        { "el", u"Πέντε", u"Pénte" },
        { "el", u"Άγκυρα", u"Ánkyra" },
        { "el", u"Σφίγξ", u"Sfínx" },
        { "el", u"Αγχίαλος", u"Anchíalos" },
        { "el", u"Ψυχή", u"Psychī" },
        { "el", u"Bar Μπαρ", u"Bar Bar" },            // Latin words pass
        { "en", u"Ωρωπός", u"Ōrōpós" },               // any locale but ru and uk is Greek only
        { nullptr, u"Αθήνα Москва", u"Athīna Moskva" },  // Greek is written in every mode
        { "ru", u"Αθήνα Moscow", nullptr },
        };
    for (const Case& c: cases)
        Check(c);
    }

TEST(Transliterate, TitleCaseExceptionKeepsTheWordAsWritten)
    {
    std::map<String, int> exceptions;
    exceptions[S(u"MoSKVA")] = 2;
    Check({ "ru", u"МоСКВА Москва", u"MoSKVA Moskva" }, &exceptions);
    exceptions[S(u"Moskva")] = 1;                   // a stop word is still title case as a first word
    Check({ "ru", u"Москва", u"Moskva" }, &exceptions);
    }

TEST(Transliterate, StorageKinds)
    {
    Text view(u"Москва");
    EXPECT_EQ(uint32_t(view.Transliterate(nullptr, "ru")), 4u);
    EXPECT_EQ(Units(view), u"Москва");

    TextBuffer<8> tight;
    tight = S(u"Щёлково");
    EXPECT_EQ(uint32_t(tight.Transliterate(nullptr, "ru")), 0u);
    EXPECT_EQ(Units(tight), u"Shchyolk");

    std::u16string many, want;
    for (int i = 0; i < 20; i++)
        {
        many += u"Щука ";
        want += u"Shchuka ";
        }
    String s = S(many);
    EXPECT_EQ(uint32_t(s.Transliterate(nullptr, "ru")), 0u);
    EXPECT_EQ(Units(s), want);
    }

TEST(TransliterationModeForLocale, Prefixes)
    {
    struct ModeCase { const char* locale; TransliterationMode want; };
    const ModeCase cases[] =
        {
        { nullptr, TransliterationMode::KRussian }, { "ru", TransliterationMode::KRussian },
        { "ru-RU", TransliterationMode::KRussian }, { "uk", TransliterationMode::KUkrainian },
        { "uk_UA", TransliterationMode::KUkrainian }, { "el", TransliterationMode::KGreekOnly },
        { "", TransliterationMode::KGreekOnly }, { "r", TransliterationMode::KGreekOnly },
        { "RU", TransliterationMode::KGreekOnly },
        };
    for (const ModeCase& c: cases)
        EXPECT_EQ(TransliterationModeForLocale(c.locale), c.want) << (c.locale ? c.locale : "null");
    }
