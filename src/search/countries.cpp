/*
 * Converts between country names and their two-letter codes, and tells whether two country texts
 * mean the same country. All lookups go through one constant table, sorted by name, that lowered
 * UTF-8 text is compared against. A name is found by binary search, while a code is found by a
 * linear scan whose first hit is the name that sorts first. Case is folded by lowering both texts
 * before any comparison with the table.
 */
#include "search/countries.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

namespace HalvorineCore {

namespace {

// Views of string literals, so the table lives in static storage and needs no construction at run
// time.
struct TCountry
    {
    std::string_view name;
    std::string_view code;
    };

// Every ISO 3166-1 code with at least one name; sixteen have two (common and formal, "saint" and
// "st"). Ordered by the bytes of the UTF-8 names, so a name is found by halves and the first name
// of a code is the one that sorts first.
constexpr TCountry KCountries[] =
    {
    { "afghanistan", "af" }, { "albania", "al" }, { "algeria", "dz" }, { "american samoa", "as" }, { "andorra", "ad" },
    { "angola", "ao" }, { "anguilla", "ai" }, { "antarctica", "aq" }, { "antigua and barbuda", "ag" }, { "argentina", "ar" },
    { "armenia", "am" }, { "aruba", "aw" }, { "australia", "au" }, { "austria", "at" }, { "azerbaijan", "az" },
    { "bahamas", "bs" }, { "bahrain", "bh" }, { "bangladesh", "bd" }, { "barbados", "bb" }, { "belarus", "by" },
    { "belgium", "be" }, { "belize", "bz" }, { "benin", "bj" }, { "bermuda", "bm" }, { "bhutan", "bt" }, { "bolivia", "bo" },
    { "bonaire, sint eustatius and saba", "bq" }, { "bosnia and herzegovina", "ba" }, { "botswana", "bw" },
    { "bouvet island", "bv" }, { "brazil", "br" }, { "british indian ocean territory", "io" },
    { "british virgin islands", "vg" }, { "brunei", "bn" }, { "brunei darussalam", "bn" }, { "bulgaria", "bg" },
    { "burkina faso", "bf" }, { "burundi", "bi" }, { "cambodia", "kh" }, { "cameroon", "cm" }, { "canada", "ca" },
    { "cape verde", "cv" }, { "cayman islands", "ky" }, { "central african republic", "cf" }, { "chad", "td" },
    { "chile", "cl" }, { "china", "cn" }, { "christmas island", "cx" }, { "cocos (keeling) islands", "cc" },
    { "colombia", "co" }, { "comoros", "km" }, { "congo", "cg" }, { "cook islands", "ck" }, { "costa rica", "cr" },
    { "croatia", "hr" }, { "cuba", "cu" }, { "curaçao", "cw" }, { "cyprus", "cy" }, { "czech republic", "cz" },
    { "côte d'ivoire", "ci" }, { "democratic people's republic of korea", "kp" }, { "democratic republic of the congo", "cd" },
    { "denmark", "dk" }, { "djibouti", "dj" }, { "dominica", "dm" }, { "dominican republic", "do" }, { "east timor", "tl" },
    { "ecuador", "ec" }, { "egypt", "eg" }, { "el salvador", "sv" }, { "equatorial guinea", "gq" }, { "eritrea", "er" },
    { "estonia", "ee" }, { "ethiopia", "et" }, { "falkland islands", "fk" }, { "faroe islands", "fo" },
    { "federated states of micronesia", "fm" }, { "fiji", "fj" }, { "finland", "fi" },
    { "former yugoslav republic of macedonia", "mk" }, { "france", "fr" }, { "french guiana", "gf" },
    { "french polynesia", "pf" }, { "french southern territories", "tf" }, { "gabon", "ga" }, { "gambia", "gm" },
    { "georgia", "ge" }, { "germany", "de" }, { "ghana", "gh" }, { "gibraltar", "gi" }, { "great britain", "gb" },
    { "greece", "gr" }, { "greenland", "gl" }, { "grenada", "gd" }, { "guadeloupe", "gp" }, { "guam", "gu" },
    { "guatemala", "gt" }, { "guernsey", "gg" }, { "guinea", "gn" }, { "guinea-bissau", "gw" }, { "guyana", "gy" },
    { "haiti", "ht" }, { "heard island and mcdonald islands", "hm" }, { "holy see", "va" }, { "honduras", "hn" },
    { "hong kong", "hk" }, { "hungary", "hu" }, { "iceland", "is" }, { "india", "in" }, { "indonesia", "id" }, { "iran", "ir" },
    { "iraq", "iq" }, { "ireland", "ie" }, { "isle of man", "im" }, { "israel", "il" }, { "italy", "it" },
    { "ivory coast", "ci" }, { "jamaica", "jm" }, { "japan", "jp" }, { "jersey", "je" }, { "jordan", "jo" },
    { "kazakhstan", "kz" }, { "kenya", "ke" }, { "kiribati", "ki" }, { "kuwait", "kw" }, { "kyrgyzstan", "kg" },
    { "laos", "la" }, { "latvia", "lv" }, { "lebanon", "lb" }, { "lesotho", "ls" }, { "liberia", "lr" }, { "libya", "ly" },
    { "liechtenstein", "li" }, { "lithuania", "lt" }, { "luxembourg", "lu" }, { "macao", "mo" }, { "macedonia", "mk" },
    { "madagascar", "mg" }, { "malawi", "mw" }, { "malaysia", "my" }, { "maldives", "mv" }, { "mali", "ml" }, { "malta", "mt" },
    { "marshall islands", "mh" }, { "martinique", "mq" }, { "mauritania", "mr" }, { "mauritius", "mu" }, { "mayotte", "yt" },
    { "mexico", "mx" }, { "micronesia", "fm" }, { "moldova", "md" }, { "monaco", "mc" }, { "mongolia", "mn" },
    { "montenegro", "me" }, { "montserrat", "ms" }, { "morocco", "ma" }, { "mozambique", "mz" }, { "myanmar", "mm" },
    { "namibia", "na" }, { "nauru", "nr" }, { "nepal", "np" }, { "netherlands", "nl" }, { "new caledonia", "nc" },
    { "new zealand", "nz" }, { "nicaragua", "ni" }, { "niger", "ne" }, { "nigeria", "ng" }, { "niue", "nu" },
    { "norfolk island", "nf" }, { "north korea", "kp" }, { "northern mariana islands", "mp" }, { "norway", "no" },
    { "oman", "om" }, { "pakistan", "pk" }, { "palau", "pw" }, { "palestine", "ps" }, { "panama", "pa" },
    { "papua new guinea", "pg" }, { "paraguay", "py" }, { "peru", "pe" }, { "philippines", "ph" }, { "pitcairn", "pn" },
    { "poland", "pl" }, { "portugal", "pt" }, { "puerto rico", "pr" }, { "qatar", "qa" }, { "republic of korea", "kr" },
    { "romania", "ro" }, { "russia", "ru" }, { "russian federation", "ru" }, { "rwanda", "rw" }, { "réunion", "re" },
    { "saint barthélemy", "bl" }, { "saint helena, ascension and tristan da cunha", "sh" }, { "saint kitts and nevis", "kn" },
    { "saint lucia", "lc" }, { "saint martin", "mf" }, { "saint pierre and miquelon", "pm" }, { "saint vincent", "vc" },
    { "samoa", "ws" }, { "san marino", "sm" }, { "sao tome and principe", "st" }, { "saudi arabia", "sa" }, { "senegal", "sn" },
    { "serbia", "rs" }, { "seychelles", "sc" }, { "sierra leone", "sl" }, { "singapore", "sg" }, { "sint maarten", "sx" },
    { "slovakia", "sk" }, { "slovenia", "si" }, { "solomon islands", "sb" }, { "somalia", "so" }, { "south africa", "za" },
    { "south georgia and the south sandwich islands", "gs" }, { "south korea", "kr" }, { "south sudan", "ss" },
    { "spain", "es" }, { "sri lanka", "lk" }, { "st helena, ascension and tristan da cunha", "sh" },
    { "st kitts and nevis", "kn" }, { "st lucia", "lc" }, { "st martin", "mf" }, { "st pierre and miquelon", "pm" },
    { "st vincent", "vc" }, { "sudan", "sd" }, { "suriname", "sr" }, { "svalbard and jan mayen", "sj" }, { "swaziland", "sz" },
    { "sweden", "se" }, { "switzerland", "ch" }, { "syria", "sy" }, { "taiwan", "tw" }, { "tajikistan", "tj" },
    { "tanzania", "tz" }, { "thailand", "th" }, { "timor-leste", "tl" }, { "togo", "tg" }, { "tokelau", "tk" },
    { "tonga", "to" }, { "trinidad and tobago", "tt" }, { "tunisia", "tn" }, { "turkey", "tr" }, { "turkmenistan", "tm" },
    { "turks and caicos islands", "tc" }, { "tuvalu", "tv" }, { "u.s. virgin islands", "vi" }, { "uganda", "ug" },
    { "ukraine", "ua" }, { "united arab emirates", "ae" }, { "united kingdom", "gb" }, { "united states", "us" },
    { "united states minor outlying islands", "um" }, { "uruguay", "uy" }, { "uzbekistan", "uz" }, { "vanuatu", "vu" },
    { "vatican city", "va" }, { "venezuela", "ve" }, { "vietnam", "vn" }, { "wallis and futuna", "wf" },
    { "western sahara", "eh" }, { "yemen", "ye" }, { "zambia", "zm" }, { "zimbabwe", "zw" }, { "åland", "ax" }
    };

// These checks make the build fail if an entry is added or removed without updating the count, or
// if the table falls out of order. The binary search relies on that order.
static_assert(std::size(KCountries) == 265);
// This uses the same comparison as CodeOfName, the byte order of string_view. Names with non-ASCII
// letters therefore sort after plain ones: "côte d'ivoire" follows "czech republic", and "åland"
// comes last.
static_assert(std::is_sorted(std::begin(KCountries), std::end(KCountries),
                             [](const TCountry& a, const TCountry& b) { return a.name < b.name; }));

// The table holds only lower-case names, so every text is lowered before it is converted to UTF-8
// for comparison.
std::string LowerUtf8(const MString& aText)
    {
    String lower(aText);
    lower.SetCase(LetterCase::KLower);
    return lower.CreateUtf8String();
    }

/** The code of a lower-case name, or empty. */
std::string_view CodeOfName(std::string_view aName)
    {
    // lower_bound finds the first name not less than the text. It is a hit only if that name is
    // equal to the text.
    const TCountry* end = std::end(KCountries);
    const TCountry* found = std::lower_bound(std::begin(KCountries), end, aName,
                                             [](const TCountry& a, std::string_view b) { return a.name < b; });
    // For example, "great britain" gives "gb", while "britain" lands on "brunei" and gives an
    // empty view. The view points into the static table, so it stays valid after the call.
    return found != end && found->name == aName ? found->code : std::string_view();
    }

} // namespace

bool CountryMatches(const MString& aCountry1, const MString& aCountry2)
    {
    // Texts equal apart from case match at once, even if neither is a known country, such as two
    // identical unknown names.
    if (aCountry1.Compare(aCountry2, StringMatchMethod::FoldCase) == 0)
        return true;
    std::string_view codes[2];
    // The views in codes may point into these strings, so texts must stay in scope until the
    // comparison at the end.
    const std::string texts[2] = { LowerUtf8(aCountry1), LowerUtf8(aCountry2) };
    for (int i = 0; i < 2; i++)
        {
        // Any text of exactly two UTF-8 bytes is taken as a code as it stands, without checking
        // the table. Longer text is looked up as a name.
        codes[i] = texts[i].size() == 2 ? std::string_view(texts[i]) : CodeOfName(texts[i]);
        // An unknown name can never match a different text, so the answer is false without looking
        // at the other text.
        if (codes[i].empty())
            return false;
        }
    // For example, "United Kingdom" and "GB" both give "gb" and match. "Great Britain" and "United
    // Kingdom" match in the same way.
    return codes[0] == codes[1];
    }

String CountryToCode(const MString& aCountry)
    {
    // Only names are looked up, so an input that is already a code, like "gb", gives an empty
    // string, as does any unknown name.
    const std::string_view code = CodeOfName(LowerUtf8(aCountry));
    return String(std::string(code));
    }

String CodeToCountry(const MString& aCode)
    {
    String lower(aCode);
    lower.SetCase(LetterCase::KLower);
    // Text that is not two code units long cannot be a code, and it comes back only lowered.
    if (lower.Length() != 2)
        return lower;
    const std::string code = lower.CreateUtf8String();
    // The first hit in name order decides which name is returned when a code has several. For
    // example, "gb" gives "great britain", "kr" gives "republic of korea", and "ru" gives
    // "russia".
    for (const TCountry& country: KCountries)
        if (country.code == code)
            return String(std::string(country.name));
    // An unknown two-letter code comes back lowered, so the caller cannot tell it apart from a
    // name by the result alone.
    return lower;
    }

} // namespace HalvorineCore
