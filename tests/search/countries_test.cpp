/*
 * Checks the country tables through CodeToCountry, CountryToCode and CountryMatches. It tests them
 * against the ISO 3166-1 list in the system's iso-codes JSON file and against fixed cases.
 * IsoCountries reads that file with RapidJSON and returns an empty list when it is missing or
 * malformed, which makes the first test skip.
 */
#include "search/countries.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <rapidjson/document.h>

using namespace HalvorineCore;

namespace {

// Converts to std::string for gtest comparisons and messages.
std::string Utf8(const MString& aText)
    {
    return aText.CreateUtf8String();
    }

/** The alpha-2 codes of Debian's iso-codes, with their names. */
struct TIsoCountry
    {
    std::string code;
    std::string name;
    };

std::vector<TIsoCountry> IsoCountries()
    {
    std::vector<TIsoCountry> list;
    // A missing file leaves json empty, so the parse fails and the list stays empty.
    std::ifstream in("/usr/share/iso-codes/json/iso_3166-1.json", std::ios::binary);
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rapidjson::Document document;
    document.Parse(json.c_str(), json.size());
    // Any unexpected shape gives an empty list rather than an exception from RapidJSON accessors.
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("3166-1") || !document["3166-1"].IsArray())
        return list;
    for (const auto& entry: document["3166-1"].GetArray())
        if (entry.IsObject() && entry.HasMember("alpha_2") && entry.HasMember("name"))
            list.push_back({ entry["alpha_2"].GetString(), entry["name"].GetString() });
    return list;
    }

} // namespace

TEST(Countries, EveryIsoCodeHasANameThatGivesItBack)
    {
    const std::vector<TIsoCountry> countries = IsoCountries();
    // Fewer than 249 entries is taken to mean the file is absent.
    if (countries.size() < 249)
        GTEST_SKIP() << "iso-codes is not installed";
    unsigned sameName = 0;
    for (const TIsoCountry& country: countries)
        {
        const String name = CodeToCountry(String(country.code.c_str()));
        String lowerCode(country.code.c_str());
        lowerCode.SetCase(LetterCase::KLower);
        // An unknown code comes back lower-cased, as XX gives xx below, so a result equal to the
        // lower-cased code means no name.
        ASSERT_NE(name, lowerCode) << country.code << " has no name";
        EXPECT_EQ(CountryToCode(name), lowerCode) << country.code << " " << Utf8(name);
        EXPECT_TRUE(CountryMatches(name, String(country.code.c_str()))) << country.code;
        // Our names are English short names; most are the standard's own, lower-cased.
        String isoName(country.name.c_str());
        isoName.SetCase(LetterCase::KLower);
        sameName += isoName == name;
        }
    // More than 180 of the names must equal the standard's name after lower-casing.
    EXPECT_GT(sameName, 180u);
    }

TEST(Countries, NamesAndCodes)
    {
    struct Case { const char* code; const char* name; };
    // Codes are matched case-insensitively; unknown codes and non-codes like France come back
    // lower-cased, and empty gives empty.
    const Case toCountry[] =
        {
        { "GB", "great britain" }, { "gb", "great britain" }, { "VA", "holy see" }, { "KR", "republic of korea" },
        { "CG", "congo" }, { "CD", "democratic republic of the congo" }, { "AX", "åland" }, { "CI", "côte d'ivoire" },
        { "XX", "xx" }, { "France", "france" }, { "", "" },
        };
    for (const Case& c: toCountry)
        EXPECT_EQ(Utf8(CodeToCountry(String(c.code))), c.name) << c.code;

    // Names match ignoring case, and aliases such as Ivory Coast map too; a code, an unknown name
    // or empty text gives an empty code.
    const Case toCode[] =
        {
        { "ci", "Côte d'Ivoire" }, { "ci", "IVORY COAST" }, { "gb", "United Kingdom" }, { "bl", "Saint Barthélemy" },
        { "sx", "sint maarten" }, { "", "GB" }, { "", "Narnia" }, { "", "" },
        };
    for (const Case& c: toCode)
        EXPECT_EQ(Utf8(CountryToCode(String(c.name))), c.code) << c.name;

    struct Match { const char* a; const char* b; bool matches; };
    // Texts match when they name the same country by code or name, or are equal ignoring case; UK
    // is not taken for GB.
    const Match matches[] =
        {
        { "United Kingdom", "GB", true }, { "Great Britain", "united kingdom", true }, { "UK", "GB", false },
        { "Narnia", "NARNIA", true }, { "Narnia", "GB", false }, { "Russia", "Russian Federation", true },
        { "gb", "GB", true }, { "fr", "Germany", false }, { "ÅLAND", "ax", true },
        };
    for (const Match& m: matches)
        EXPECT_EQ(CountryMatches(String(m.a), String(m.b)), m.matches) << m.a << " " << m.b;
    }
