/*
 * Tests the feature vocabulary and the packed 32-bit FeatureInfo word. Three-letter feature codes
 * are rebuilt here by Code, five bits per letter, and checked against the library's names, reverse
 * lookups, classifications and geocoding categories over every 16-bit type. The expected words fix
 * the layout. The low two bits are zero for non-route words, 1 for a bridge, 2 for a tunnel and 3
 * for an ordinary route. Bits 2-5 hold a signed level, and the type starts at bit 6: five bits for
 * routes, fifteen for non-routes. Non-route words carry an eleven-bit sub-type from bit 21, while
 * route words use those bits for flags, speed, gradient and access. Further tests cover
 * speed-limit text, layer masks and the conversion of older type codes.
 */
#include "mapdata/feature_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/stream.h"
#include "core/string.h"
#include "mapdata/map_object.h"

using namespace HalvorineCore;

namespace {

/** The code of three letters, computed here rather than by the library. */
FeatureType Code(const char* aLetters)
    {
    // Each letter becomes its ASCII value less 0x60 (a is 1, z is 26) in a five-bit group, with
    // the first letter highest. zoo is 26<<10 | 15<<5 | 15 = 27119, and zzz, at 27482, is the
    // largest three-letter code.
    return FeatureType(((aLetters[0] - 0x60) << 10) | ((aLetters[1] - 0x60) << 5) | (aLetters[2] - 0x60));
    }

struct RouteRow { unsigned type; const char* name; };
struct LetterRow { const char* letters; const char* name; };

// The vocabulary as published: route types and unknowns, then the three-letter codes.
const RouteRow KRouteRows[] =
    {
    { 0, "motorway" }, { 1, "motorway link" }, { 2, "trunk road" }, { 3, "trunk road link" },
    { 4, "primary road" }, { 5, "primary road link" }, { 6, "secondary road" }, { 7, "secondary road link" },
    { 8, "tertiary road" }, { 9, "unclassified road" }, { 10, "residential road" }, { 11, "track" },
    { 12, "service road" }, { 13, "pedestrian road" }, { 14, "vehicular ferry" }, { 15, "passenger ferry" },
    { 16, "living street" }, { 17, "cycleway" }, { 18, "path" }, { 19, "footway" }, { 20, "bridleway" },
    { 21, "steps" }, { 22, "road" }, { 23, "unpaved road" }, { 24, "railway" }, { 25, "light railway" },
    { 26, "subway" }, { 27, "aerial way" }, { 28, "ski downhill" }, { 29, "ski nordic" }, { 30, "waterway" },
    { 31, "unknown route" }, { 32, "unknown non-route" },
    };

// The vocabulary test requires KFeatureVocabulary to list these rows in this same order after the
// route rows.
const LetterRow KLetterRows[] =
    {
    { "aaa", "admin area 1" }, { "aab", "admin area 2" }, { "aac", "admin area 3" },
    { "aad", "admin area 4" }, { "aae", "admin area 5" }, { "aaf", "admin area 6" },
    { "aag", "admin area 7" }, { "aah", "admin area 8" }, { "aai", "admin area 9" },
    { "aaj", "admin area 10" }, { "add", "address" }, { "aer", "aerodrome" }, { "agt", "airport gate" },
    { "ahp", "airport holding position" }, { "air", "airport" }, { "all", "allotments" },
    { "alp", "alpine hut" }, { "amb", "ambulance station" }, { "apr", "airport apron" },
    { "apy", "aerial way pylon" }, { "art", "artwork" }, { "ast", "aerial way station" },
    { "ate", "air terminal" }, { "atm", "cash dispenser" }, { "att", "attraction" }, { "bar", "bar" },
    { "bas", "basin" }, { "bay", "bay" }, { "bea", "beach" }, { "bec", "beacon" },
    { "bed", "bed and breakfast" }, { "ben", "bench" }, { "bnk", "bank" }, { "boa", "boatyard" },
    { "bor", "borough" }, { "bou", "boundary" }, { "bpk", "bicycle parking" }, { "brc", "bare rock" },
    { "bre", "bicycle rental" }, { "brk", "barracks" }, { "bro", "brownfield" }, { "bsp", "bus stop" },
    { "bst", "bus station" }, { "buf", "buffer stop" }, { "bui", "building" }, { "bun", "bunker" },
    { "cab", "cabin" }, { "caf", "cafe" }, { "cam", "camp site" }, { "can", "canal" },
    { "cav", "cave entrance" }, { "ccr", "cable car" }, { "cdc", "cable distribution cabinet" },
    { "cem", "cemetery" }, { "cha", "chairlift" }, { "che", "checkpoint" }, { "chl", "chalet" },
    { "cib", "civil boundary" }, { "cin", "cinema" }, { "cit", "city" }, { "clf", "cliff" },
    { "cli", "clinic" }, { "cmr", "commercial area" }, { "cns", "construction site" },
    { "cnv", "conservation area" }, { "coa", "coastline" }, { "col", "college" }, { "com", "common" },
    { "con", "continent" }, { "cou", "county" }, { "cpk", "car park" }, { "cre", "car rental" },
    { "cro", "crossing" }, { "cry", "country" }, { "csh", "car sharing" }, { "cut", "cut line" },
    { "cvn", "caravan site" }, { "cwa", "car wash" }, { "cyr", "cycling route" }, { "dam", "dam" },
    { "dan", "danger area" }, { "den", "dentist" }, { "dis", "disused" }, { "dit", "ditch" },
    { "doc", "dock" }, { "dog", "dog park" }, { "dra", "drain" }, { "drg", "drag lift" },
    { "drs", "doctors" }, { "dst", "district" }, { "evc", "electric vehicle charging" }, { "far", "farm" },
    { "fay", "farmyard" }, { "fel", "fell" }, { "fet", "ferry terminal" }, { "ffd", "fast food" },
    { "fie", "fire extnguisher" }, { "fif", "fire flapper" }, { "fih", "fire hose" },
    { "fis", "fire station" }, { "fit", "fitness station" }, { "fiy", "fire hydrant" }, { "for", "forestry" },
    { "fsh", "fishing" }, { "fue", "fuel station" }, { "fun", "funicular" }, { "gar", "garages" },
    { "gat", "gate" }, { "gdn", "garden" }, { "gen", "generator" }, { "gho", "greenhouse" },
    { "gla", "glacier" }, { "gol", "golf course" }, { "gon", "gondola" }, { "goo", "goods aerial way" },
    { "gra", "grass" }, { "grb", "grit bin" }, { "gre", "greenfield" }, { "gry", "graveyard" },
    { "gue", "guest house" }, { "hal", "halt" }, { "ham", "hamlet" }, { "han", "hangar" }, { "hea", "heath" },
    { "hel", "helipad" }, { "hik", "hiking route" }, { "hlt", "railway halt" }, { "hor", "horse riding" },
    { "hos", "hospital" }, { "hot", "hotel" }, { "hrr", "horse riding route" }, { "hst", "hostel" },
    { "ice", "ice rink" }, { "ind", "industrial area" }, { "inf", "information" }, { "isl", "island" },
    { "iso", "isolated dwelling" }, { "jct", "junction" }, { "kin", "kindergarten" }, { "lan", "landfill" },
    { "lev", "level crossing" }, { "lib", "library" }, { "lnd", "land" }, { "loc", "locality" },
    { "lok", "lock gate" }, { "mab", "maritime boundary" }, { "mal", "mall" }, { "mar", "marsh" },
    { "mea", "meadow" }, { "mil", "military" }, { "mna", "marina" }, { "mot", "motel" },
    { "mpl", "minor power line" }, { "mrg", "miniature golf" }, { "mry", "miniature railway" },
    { "mud", "mud" }, { "mun", "municipality" }, { "mus", "museum" }, { "nap", "national park" },
    { "nat", "nature reserver" }, { "nav", "naval base" }, { "nei", "neighborhood" },
    { "nur", "nursing home" }, { "oce", "ocean" }, { "orc", "orchard" },
    { "pap", "precision approach path indicator" }, { "par", "park" }, { "pbu", "public building" },
    { "pbx", "postbox" }, { "pco", "postcode" }, { "pct", "picnic table" }, { "pea", "peak" },
    { "pha", "pharmacy" }, { "pho", "telephone" }, { "pic", "picnic site" }, { "pie", "pier" },
    { "pip", "pipeline" }, { "pke", "parking entrance" }, { "pkg", "parking" }, { "pks", "parking space" },
    { "pla", "plant nursery" }, { "plf", "platform" }, { "plw", "place of worship" }, { "ply", "playground" },
    { "pof", "post office" }, { "pol", "police station" }, { "pos", "position" }, { "pra", "protected area" },
    { "pss", "power substation" }, { "pub", "pub" }, { "pwl", "power line" }, { "pwp", "power pole" },
    { "pws", "power station" }, { "pwt", "power tower" }, { "qar", "quarry" }, { "qay", "quay" },
    { "qrt", "quarter" }, { "ran", "range" }, { "rap", "rapids" }, { "rcy", "recycling" },
    { "rec", "recreation ground" }, { "ree", "reef" }, { "reg", "region" }, { "ret", "retail area" },
    { "rij", "ridge" }, { "riv", "river" }, { "roc", "rock" }, { "rou", "roundhouse" },
    { "rsd", "residential area" }, { "rst", "restaurant" }, { "rsv", "reservoir" }, { "run", "runway" },
    { "rut", "route" }, { "rvb", "riverbank" }, { "sal", "salt pond" }, { "san", "sand" }, { "sau", "sauna" },
    { "scb", "scrub" }, { "sch", "school" }, { "scr", "scree" }, { "sea", "sea" },
    { "ses", "state emergency service station" }, { "sho", "shop" }, { "skr", "ski route" },
    { "sli", "slipway" }, { "spo", "sports center" }, { "spp", "sports pitch" }, { "spr", "spring" },
    { "spt", "sports track" }, { "sta", "state" }, { "stm", "stadium" }, { "stn", "railway station" },
    { "sto", "stone" }, { "stp", "stop position" }, { "str", "stream" }, { "stt", "strait" },
    { "sub", "suburb" }, { "sup", "supermarket" }, { "sur", "survey point" }, { "swe", "subway entrance" },
    { "swi", "swimming pool" }, { "tan", "tank" }, { "tax", "taxi" }, { "tci", "turning circle" },
    { "the", "theatre" }, { "thp", "theme park" }, { "toi", "toilet" }, { "tow", "town" },
    { "tpt", "turning point" }, { "tra", "tramway" }, { "tre", "tree" }, { "trf", "traffic signals" },
    { "trp", "trackpoint" }, { "trr", "row of trees" }, { "trs", "tram stop" }, { "tur", "turntable" },
    { "twr", "tower" }, { "twy", "taxiway" }, { "uni", "university" },
    { "vas", "visual approach slope indicator" }, { "vig", "village green" }, { "vil", "village" },
    { "vin", "vineyard" }, { "viw", "viewpoint" }, { "vol", "volcano" }, { "waf", "waterfall" },
    { "wap", "water park" }, { "wat", "water" }, { "wer", "weir" }, { "wet", "wetland" },
    { "wil", "wilderness hut" }, { "wis", "windsock" }, { "wlk", "walking route" }, { "woo", "wood" },
    { "wor", "works" }, { "wpt", "waypoint" }, { "wtt", "water tower" }, { "wtw", "water well" },
    { "zoo", "zoo" },
    };

/** Every published (code, name) row, route types first, "subway" once. */
std::vector<FeatureTypeNameRow> PublishedRows()
    {
    // The 33 route rows for types 0 to 32, followed by the letter rows, make the 312 rows the
    // first vocabulary test expects.
    std::vector<FeatureTypeNameRow> rows;
    for (const RouteRow& r: KRouteRows)
        rows.push_back({ FeatureType(r.type), r.name });
    for (const LetterRow& r: KLetterRows)
        rows.push_back({ Code(r.letters), r.name });
    return rows;
    }

FeatureType FromName(const char* aName) { return FeatureTypeFromName(String(aName)); }

FeatureInfo Word(uint32_t aWord) { return FeatureInfo::FromWord(aWord); }

/** An attribute text with an empty label and the given items. */
String Attributes(std::initializer_list<std::pair<const char*, const char*>> aItems)
    {
    String text;
    for (const auto& [key, value]: aItems)
        text.SetAttribute(String(key), String(value));
    return text;
    }

// Splits on whitespace, so one table row can list all its types in a single string.
std::vector<std::string> Split(const char* aText)
    {
    std::vector<std::string> words;
    std::istringstream stream(aText);
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
    }

FeatureType TypeOfToken(const std::string& aToken)
    {
    // A token that starts with a digit is a numeric route type such as 18. Any other token is
    // three letters passed to Code, so older codes like bri get their letter code, not a route
    // type.
    return aToken[0] >= '0' && aToken[0] <= '9' ? FeatureType(std::stoi(aToken)) : Code(aToken.c_str());
    }

} // namespace

TEST(FeatureVocabulary, HasEveryPublishedRowInOrderWithSubwayTwice)
    {
    // The vocabulary must equal the published list plus one row: wherever a row repeats the code
    // of the row before it, the repeat must be a second subway at 26. p advances only past rows
    // that are not repeats, so it must end at 312, and the set must hold 312 distinct codes.
    const std::vector<FeatureTypeNameRow> published = PublishedRows();
    ASSERT_EQ(published.size(), 312u);
    ASSERT_EQ(std::size(KFeatureVocabulary), 313u);

    std::set<FeatureType> codes;
    size_t p = 0;
    for (size_t i = 0; i < std::size(KFeatureVocabulary); i++)
        {
        const FeatureTypeNameRow& row = KFeatureVocabulary[i];
        codes.insert(row.m_type);
        if (i > 0 && row.m_type == KFeatureVocabulary[i - 1].m_type)
            {
            EXPECT_EQ(row.m_type, 26) << i;
            EXPECT_STREQ(row.m_name, "subway");
            continue;
            }
        ASSERT_LT(p, published.size());
        EXPECT_EQ(row.m_type, published[p].m_type) << i;
        EXPECT_STREQ(row.m_name, published[p].m_name) << i;
        p++;
        }
    EXPECT_EQ(p, published.size());
    EXPECT_EQ(codes.size(), 312u);
    }

TEST(FeatureVocabulary, EveryRowNamesItsCodeBothWays)
    {
    for (const FeatureTypeNameRow& row: PublishedRows())
        {
        // Each published code must give its row's name and each name must look up its code, so no
        // name may be shared by two published rows.
        EXPECT_EQ(FeatureTypeName(row.m_type), row.m_name) << row.m_type;
        EXPECT_EQ(FromName(row.m_name), row.m_type) << row.m_name;
        }
    EXPECT_EQ(FeatureTypeName(26), "subway");
    EXPECT_EQ(FromName("subway"), 26);
    // Code and LetterFeatureType must agree: aaa is 1<<10 | 1<<5 | 1 = 1057.
    EXPECT_EQ(Code("zoo"), 27119);
    EXPECT_EQ(LetterFeatureType("zoo"), 27119);
    EXPECT_EQ(LetterFeatureType("aaa"), 1057);
    EXPECT_EQ(FeatureTypeName(1057), "admin area 1");
    EXPECT_EQ(FeatureTypeName(Code("nat")), "nature reserver");
    EXPECT_EQ(FeatureTypeName(Code("fie")), "fire extnguisher");
    }

TEST(FeatureVocabulary, NameMapKeepsTheFirstRowOfEachCode)
    {
    // Codes 40 and 26 each appear twice. The map keeps the first name of each, leaving three
    // entries, and the real vocabulary's second subway row likewise collapses to 312 codes.
    const FeatureTypeNameRow rows[] = { { 40, "first" }, { 26, "subway" }, { 40, "second" }, { 26, "metro" }, { 7, "seven" } };
    const std::map<FeatureType, const char*> names = FeatureTypeNameMap(rows, std::size(rows));
    ASSERT_EQ(names.size(), 3u);
    EXPECT_STREQ(names.at(40), "first");
    EXPECT_STREQ(names.at(26), "subway");
    EXPECT_STREQ(names.at(7), "seven");
    EXPECT_EQ(FeatureTypeNameMap(KFeatureVocabulary, std::size(KFeatureVocabulary)).size(), 312u);
    }

TEST(FeatureTypeName, UnnamedCodesGiveLettersOrNumbers)
    {
    struct Case { unsigned type; const char* want; };
    // A code without a vocabulary name prints as letters only when its two lower five-bit groups
    // each hold 1 to 26 and it is at most 27482; otherwise it prints as a decimal number. The top
    // group is not checked: 33 is the groups 0, 1, 1, and its top group prints as 0 + 0x60, the
    // backquote.
    const Case cases[] =
        {
        { 25402, "xyz" },       // letters not in the vocabulary
        { 27482, "zzz" },       // the highest three-letter code
        { 27483, "27483" },
        { 30000, "30000" },
        { 0x7FFF, "32767" },
        { 0xFFFF, "65535" },
        { Code("ata"), "ata" },
        { 1056, "1056" },       // a, a, and a third group of 0
        { 1051, "1051" },       // third group 27
        { 1024 + 27 * 32 + 1, "1889" },
        { 33, "`aa" },          // only the lower two groups must be letters
        };
    for (const Case& c: cases)
        EXPECT_EQ(FeatureTypeName(FeatureType(c.type)), c.want) << c.type;
    }

TEST(FeatureTypeFromName, NormalisesShortFormsOldCodesAndRejects)
    {
    struct Case { const char* name; unsigned want; };
    // Names match case-sensitively after spaces and hyphens are dropped, so " z-o o " finds zoo,
    // while ZOO, tabs, other punctuation and digits fail with 0x7FFF. Any three lowercase letters
    // give their computed code even when unnamed, as xyz does. tra gives light railway 25 as an
    // older code, while the full name tramway gives the letter code of tra.
    const Case cases[] =
        {
        { "Motorway", 0x7FFF }, { "motor-way", 0 }, { "trunk link", 3 }, { "zoo", 27119 }, { "tra", 25 },
        { "tramway", 21057 }, { "ab", 0x7FFF }, { "", 0x7FFF }, { "  ", 0x7FFF }, { "a b", 0x7FFF },
        { " z-o o ", 27119 }, { "zoo!", 0x7FFF }, { "zoo\t", 0x7FFF }, { "ZOO", 0x7FFF },
        { "xyz", 25402 }, { "atm", Code("atm") }, { "a1b", 0x7FFF }, { "123", 0x7FFF },
        { "admin area 10", Code("aaj") }, { "adminarea10", Code("aaj") }, { "admin area 11", 0x7FFF },
        { "unknown non-route", 32 }, { "unknownnonroute", 32 }, { "unknown route", 31 },
        { "precision approach path indicator", Code("pap") },
        // 34 kept characters are looked up, a 35th fails whatever follows.
        { "abcdefghijabcdefghijabcdefghijabcd", 0x7FFF }, { "abcdefghijabcdefghijabcdefghijabcde", 0x7FFF },
        { "precision approach path indicator----", Code("pap") },
        // Older three-letter codes of route types.
        { "bri", 20 }, { "cyc", 17 }, { "foo", 19 }, { "lir", 25 }, { "mon", 25 }, { "nar", 25 },
        { "pry", 24 }, { "rly", 24 }, { "ste", 21 }, { "swy", 26 }, { "s-w y", 26 },
        // Short forms.
        { "other0", 24 }, { "other1", 25 }, { "other2", 26 }, { "other3", 27 }, { "other4", 28 },
        { "other5", 29 }, { "other6", 30 }, { "other7", 31 }, { "other8", 0x7FFF },
        { "pedestrian", 13 }, { "service", 12 }, { "residential", 10 }, { "unclassified", 9 },
        { "tertiary", 8 }, { "secondary", 6 }, { "secondary link", 7 }, { "primary", 4 },
        { "primary-link", 5 }, { "trunk", 2 }, { "trunklink", 3 },
        };
    for (const Case& c: cases)
        EXPECT_EQ(FromName(c.name), c.want) << c.name;
    // An empty Text fails the same way as an empty String, and a non-ASCII letter fails even
    // inside otherwise valid letters.
    EXPECT_EQ(FeatureTypeFromName(Text()), 0x7FFF);
    const char16_t nonAscii[] = u"z\u00F6o";
    EXPECT_EQ(FeatureTypeFromName(Text(nonAscii)), 0x7FFF);
    }

TEST(FeatureTypeFromName, LookUpsOnThreadsAgree)
    {
    std::vector<std::thread> threads;
    std::vector<FeatureType> found(8);
    for (size_t i = 0; i < found.size(); i++)
        threads.emplace_back([&found, i] { found[i] = FromName(i % 2 ? "tramway" : "secondary link"); });
    for (std::thread& t: threads)
        t.join();
    for (size_t i = 0; i < found.size(); i++)
        EXPECT_EQ(found[i], i % 2 ? Code("tra") : 7) << i;
    }

TEST(RouteTypeName, NamesRouteAndCustomTypes)
    {
    for (const RouteRow& r: KRouteRows)
        {
        // Type 32 is left out because RouteTypeName gives custom0 for it, not its vocabulary name.
        if (r.type <= 31)
            {
            EXPECT_EQ(RouteTypeName(r.type), r.name) << r.type;
            }
        }
    // Types 32 to 63 are named custom0 to custom31 by subtracting 32, and from 64 up the name is
    // invalid.
    EXPECT_EQ(RouteTypeName(32), "custom0");
    EXPECT_EQ(RouteTypeName(37), "custom5");
    EXPECT_EQ(RouteTypeName(63), "custom31");
    EXPECT_EQ(RouteTypeName(64), "invalid");
    EXPECT_EQ(RouteTypeName(0xFFFFFFFF), "invalid");

    struct Case { const char* name; unsigned want; };
    // RouteTypeFromName accepts route names, older codes and short forms, and reads customN for N
    // from 0 to 31 as 32 + N. A bare custom gives 32, like custom0. Everything else falls back to
    // 31: non-route names, custom numbers out of range or signed, and the wrong case.
    const Case cases[] =
        {
        { "custom7", 39 }, { "custom40", 31 }, { "custom0", 32 }, { "custom31", 63 }, { "custom32", 31 },
        { "custom", 32 }, { "custom-1", 31 }, { "Custom7", 31 }, { "motorway", 0 }, { "ste", 21 }, { "other7", 31 },
        { "zoo", 31 }, { "unknown non-route", 31 }, { "nothing", 31 }, { "", 31 },
        };
    for (const Case& c: cases)
        EXPECT_EQ(RouteTypeFromName(String(c.name)), c.want) << c.name;
    }

TEST(FeatureInfo, ConstructorsBuildRouteAndNonRouteWords)
    {
    // The default word is the unknown non-route type 32 at bit 6, 0x800. Route type 31 becomes
    // 31<<6 | 3 = 0x7C3, and type 32 gives a non-route word even through the type constructor.
    EXPECT_EQ(FeatureInfo().Word(), 0x800u);
    EXPECT_EQ(FeatureInfo(FeatureType(31)).Word(), 0x7C3u);
    EXPECT_EQ(FeatureInfo(FeatureType(32)).Word(), 0x800u);
    EXPECT_EQ(FeatureInfo(FeatureType(0)).Word(), 3u);
    EXPECT_EQ(FeatureInfo(Code("zoo")).Word(), uint32_t(27119) << 6);
    // A route type ignores the sub-type argument. A non-route type stores it at bit 21, clamped to
    // 2047, so 5000 becomes 2047.
    EXPECT_EQ(FeatureInfo(FeatureType(5), 9).Word(), (5u << 6) | 3);
    EXPECT_EQ(FeatureInfo(Code("zoo"), 9).Word(), (uint32_t(27119) << 6) | (9u << 21));
    EXPECT_EQ(FeatureInfo(Code("zoo"), 5000).Word(), (uint32_t(27119) << 6) | (2047u << 21));
    // An unsigned argument on its own is a sub-type for the unknown non-route type, clamped in the
    // same way.
    EXPECT_EQ(FeatureInfo(7u).Word(), 0x800u | (7u << 21));
    EXPECT_EQ(FeatureInfo(0xFFFFFFFFu).Word(), 0x800u | (2047u << 21));
    // A type beyond 15 bits does not spill into the sub-type.
    EXPECT_EQ(FeatureInfo(FeatureType(0x8000 | 40), 1).SubType(), 1u);
    }

TEST(FeatureInfo, ReadsBackFields)
    {
    // All ones read as a route word: route class 3, level bits 1111 giving -1, type 31 from five
    // bits, speed 255 from bits 15-22, gradient 7 from bits 23-25, and every flag set. A route
    // word reports sub-type 0.
    const FeatureInfo route = Word(0xFFFFFFFF);
    EXPECT_EQ(route.RouteClass(), 3u);
    EXPECT_EQ(route.Level(), -1);
    EXPECT_EQ(route.Type(), 31);
    EXPECT_EQ(route.SubType(), 0u);
    EXPECT_EQ(route.SpeedLimit(), 255u);
    EXPECT_EQ(route.Gradient(), 7u);
    EXPECT_TRUE(route.OneWay() && route.Backward() && route.DriveOnLeft() && route.Roundabout() && route.Toll());
    EXPECT_TRUE(route.PedestriansRestricted() && route.CyclesRestricted() && route.MotorVehiclesRestricted());
    EXPECT_TRUE(route.EmergencyVehiclesRestricted() && route.OtherAccessRestricted());

    // With the low two bits clear, the same upper bits read as type 0x7FFF and sub-type 2047, and
    // every route-only field reads as zero or false.
    const FeatureInfo nonRoute = Word(0xFFFFFFFC);
    EXPECT_FALSE(nonRoute.Route());
    EXPECT_EQ(nonRoute.Level(), -1);
    EXPECT_EQ(nonRoute.Type(), 0x7FFF);
    EXPECT_EQ(nonRoute.SubType(), 2047u);
    EXPECT_EQ(nonRoute.SpeedLimit(), 0u);
    EXPECT_EQ(nonRoute.Gradient(), 0u);
    EXPECT_FALSE(nonRoute.OneWay() || nonRoute.Backward() || nonRoute.DriveOnLeft() || nonRoute.Roundabout() || nonRoute.Toll());
    EXPECT_FALSE(nonRoute.PedestriansRestricted() || nonRoute.OtherAccessRestricted());

    for (int level = -8; level <= 7; level++)
        EXPECT_EQ(Word(0x800 | ((uint32_t(level) & 15) << 2)).Level(), level);
    EXPECT_TRUE(Word(1).Bridge());
    EXPECT_TRUE(Word(2).Tunnel());
    }

TEST(FeatureInfo, SetFieldFixesUpTheKindOfWord)
    {
    using F = FeatureInfo;
    struct Case { uint32_t word; unsigned field; unsigned value; uint32_t want; };
    // level3 puts level 3 into bits 2-5. zooWithSubType is a non-route word with type zoo,
    // sub-type 5 and that level.
    const uint32_t level3 = 3 << 2;
    const uint32_t zooWithSubType = (uint32_t(27119) << 6) | (5u << 21) | level3;
    // A field that exists only on routes turns a non-route word into route type 31, keeping its
    // level and dropping its sub-type. Speed is masked, not clamped, so 300 stores 300 & 255 = 44,
    // while the level is clamped to -8..7. KType chooses the kind from the new type: a route keeps
    // its level and toll only if it stays a route, and a non-route keeps its sub-type only if it
    // stays non-route. Bridge-or-tunnel 0 turns a route into a non-route word, but leaves a
    // non-route word unchanged.
    const Case cases[] =
        {
        { 0x800, F::KSpeedLimit, 50, 0x1907C3 },
        { 0x800, F::KSpeedLimit, 300, 0x7C3 | (44u << 15) },
        { zooWithSubType, F::KSpeedLimit, 50, level3 | 0x7C3 | (50u << 15) },
        { 0x7C3 | (50u << 15), F::KSpeedLimit, 0, 0x7C3 },
        // Sub-type: a route word becomes the unknown non-route type with its level.
        { 0xFFFFFFFF, F::KSubType, 3, 0x800 | 0x3C | (3u << 21) },
        { zooWithSubType, F::KSubType, 3000, (zooWithSubType & 0x1FFFFF) | ((3000u & 2047) << 21) },
        // Level: clamped, nothing else touched.
        { 0x7C3, F::KLevel, uint32_t(-20), 0x7C3 | (8u << 2) },
        { 0x7C3, F::KLevel, 9, 0x7C3 | (7u << 2) },
        { 0x800, F::KLevel, uint32_t(-1), 0x800 | 0x3C },
        { zooWithSubType, F::KLevel, 0, zooWithSubType & ~0x3Cu },
        // Type.
        { 0x800, F::KType, 31, 0x7C3 },
        { 0x7C3, F::KType, 32, 0x800 },
        { 0x7C3 | level3 | (1u << 14), F::KType, 5, (5u << 6) | 3 | level3 | (1u << 14) },
        { 0x7C1 | level3 | (1u << 14), F::KType, 40, (40u << 6) | level3 },
        { zooWithSubType, F::KType, 40, (40u << 6) | (5u << 21) | level3 },
        { zooWithSubType, F::KType, 4, (4u << 6) | 3 | level3 },
        // Bridge or tunnel.
        { zooWithSubType, F::KBridgeOrTunnel, 1, 0x7C1 | level3 },
        { 0x7C3 | level3 | (1u << 14), F::KBridgeOrTunnel, 2, 0x7C2 | level3 | (1u << 14) },
        { 0x7C3 | level3 | (1u << 14), F::KBridgeOrTunnel, 0, 0x800 | level3 },
        { zooWithSubType, F::KBridgeOrTunnel, 0, zooWithSubType },
        { 0x7C3, F::KBridgeOrTunnel, 4, 0x800 },  // only the two low bits count
        // Route flags.
        { 0x800, F::KOneWay, 1, 0x7C3 | 0x800 },
        { 0x7C3 | 0x4000800, F::KOneWay, 1, 0x7C3 | 0x800 },
        { 0x7C3 | 0x4000800, F::KOneWay, 0, 0x7C3 },
        { 0x7C3, F::KOneWayBackward, 7, 0x7C3 | 0x4000800 },
        { 0x7C3 | 0x4000800, F::KOneWayBackward, 0, 0x7C3 },
        { 0x7C3, F::KDriveOnLeft, 1, 0x7C3 | (1u << 12) },
        { 0x7C3, F::KRoundabout, 1, 0x7C3 | (1u << 13) },
        { 0x7C3, F::KToll, 1, 0x7C3 | (1u << 14) },
        { 0x7C3, F::KGradient, 9, 0x7C3 | (1u << 23) },
        { 0x7C3, F::KPedestrianAccess, 1, 0x7C3 | (1u << 27) },
        { 0x7C3, F::KCycleAccess, 1, 0x7C3 | (1u << 28) },
        { 0x7C3, F::KMotorVehicleAccess, 1, 0x7C3 | (1u << 29) },
        { 0x7C3, F::KEmergencyVehicleAccess, 1, 0x7C3 | (1u << 30) },
        { 0x7C3, F::KOtherAccessRestricted, 1, 0x7C3 | (1u << 31) },
        { 0xFFFFFFFF, F::KEmergencyVehicleAccess, 0, 0xBFFFFFFF },
        // Access masks are in word positions.
        { 0x7C3 | (1u << 30), F::KPublicAccess, 0xFFFFFFFF, 0x7C3 | 0x78000000 },
        { 0xFFFFFFFF, F::KPublicAccess, 1u << 28, 0xC7FFFFFF | (1u << 28) },
        { 0x7C3 | (1u << 27), F::KVehicleAccess, 0xFFFFFFFF, 0x7C3 | 0x78000000 },
        { 0xFFFFFFFF, F::KVehicleAccess, 0, 0x8FFFFFFF },
        // Raw value and selectors that name no field.
        { 0x800, F::KRawValue, 0x12345678, 0x12345678 },
        { 0x12345678, 0, 1, 0x12345678 },
        { 0x12345678, 20, 1, 0x12345678 },
        };
    // One-way sets bit 11 and clears backward bit 26, backward sets both, any nonzero value counts
    // as set, and clearing either clears both. The gradient is masked to three bits, so 9 stores
    // 1. KPublicAccess covers bits 27-29 and KVehicleAccess bits 28-30, each taking those bits of
    // the value in word positions. KRawValue replaces the whole word, and selectors 0 and 20
    // change nothing.
    for (const Case& c: cases)
        {
        FeatureInfo info = Word(c.word);
        info.SetField(FeatureInfo::Field(c.field), c.value);
        EXPECT_EQ(info.Word(), c.want) << std::hex << c.word << " field " << std::dec << c.field << " value " << c.value;
        }

    // Marking a default non-route word backward makes it a route with both direction bits set.
    // Plain one-way afterwards clears bit 26 and keeps bit 11.
    FeatureInfo info;
    info.SetField(F::KOneWayBackward, 1);
    EXPECT_EQ(info.Word() & 0x4000800, 0x4000800u);
    info.SetField(F::KOneWay, 1);
    EXPECT_EQ(info.Word() & 0x4000800, 0x800u);
    }

TEST(FeatureInfo, SetTypeKeepsTheKind)
    {
    // SetType never changes the kind. A route word refuses non-route type 40 with
    // KErrorFeatureInfoIsRoute and keeps its word. Type 5 replaces bits 6-10 and keeps the speed,
    // giving 5<<6 | 3 = 0x143.
    FeatureInfo route = Word(0x7C3 | (50u << 15));
    EXPECT_EQ(route.SetType(40), KErrorFeatureInfoIsRoute);
    EXPECT_EQ(route.Word(), 0x7C3 | (50u << 15));
    EXPECT_EQ(route.SetType(5), KErrorNone);
    EXPECT_EQ(route.Word(), 0x143 | (50u << 15));

    // A non-route word refuses route type 5. It accepts zoo and keeps sub-type 9 and level -1.
    // 0xFFFF is cut to fifteen bits, giving 0x7FFF.
    FeatureInfo nonRoute = Word(0x800 | (9u << 21) | 0x3C);
    EXPECT_EQ(nonRoute.SetType(5), KErrorFeatureInfoIsNotRoute);
    EXPECT_EQ(nonRoute.Word(), 0x800 | (9u << 21) | 0x3C);
    EXPECT_EQ(nonRoute.SetType(Code("zoo")), KErrorNone);
    EXPECT_EQ(nonRoute.Word(), (uint32_t(27119) << 6) | (9u << 21) | 0x3C);
    EXPECT_EQ(nonRoute.SetType(0xFFFF), KErrorNone);
    EXPECT_EQ(nonRoute.Word(), (0x7FFFu << 6) | (9u << 21) | 0x3C);
    }

TEST(FeatureInfo, FixUpHelpers)
    {
    FeatureInfo info = Word((uint32_t(27119) << 6) | (5u << 21) | 0x3C);
    // The arguments are the kind to force, the field mask, its shift and the value. Forcing a
    // route turns the zoo word into route type 31 with its level kept, and the speed mask cuts
    // 0x1FF to 255.
    info.SetValueAndFixUp(true, 0x7F8000, 15, 0x1FF);
    EXPECT_EQ(info.Word(), 0x7C3u | 0x3C | (255u << 15));
    info.SetValueAndFixUp(true, 0x7F8000, 15, 30);
    EXPECT_EQ(info.Word(), 0x7C3u | 0x3C | (30u << 15));
    // Forcing non-route writes sub-type 4 at bit 21 of the unknown non-route word and keeps the
    // level. With a shift of 40, the expected field ends up 0.
    info.SetValueAndFixUp(false, 0xFFE00000, 21, 4);
    EXPECT_EQ(info.Word(), 0x800u | 0x3C | (4u << 21));
    info.SetValueAndFixUp(false, 0xFFE00000, 40, 4);
    EXPECT_EQ(info.Word(), 0x800u | 0x3C);
    // The route flag helper first turns the non-route word into route type 31, then sets
    // roundabout and toll (0x6000). Clearing 0x2000 afterwards leaves only toll.
    info.SetRouteFlagAndFixUp(0x6000, 1);
    EXPECT_EQ(info.Word(), 0x7C3u | 0x3C | 0x6000);
    info.SetRouteFlagAndFixUp(0x2000, 0);
    EXPECT_EQ(info.Word(), 0x7C3u | 0x3C | 0x4000);
    }

TEST(FeatureInfo, ReadAndWriteAVarint)
    {
    // Words are written seven bits per byte, so 0x7F takes one byte, 0x800 two, 0x1907C3 three and
    // all ones five, and each must read back intact.
    for (uint32_t word: { 0x800u, 0x7Fu, 0x1907C3u, 0xFFFFFFFFu })
        {
        MemoryOutputStream out;
        Word(word).Write(out);
        const size_t expectedSize = word < 0x80 ? 1 : word < 0x4000 ? 2 : word < 0x200000 ? 3 : 5;
        EXPECT_EQ(out.Data().size(), expectedSize) << word;
        MemoryInputStream in(out.Data().data(), int64_t(out.Data().size()));
        FeatureInfo info;
        info.Read(in);
        EXPECT_EQ(info.Word(), word);
        }
    // In this hand-built encoding, 0x80 gives low bits 0 with the continuation bit, then 0x10 << 7
    // = 0x800.
    const uint8_t bytes[] = { 0x80, 0x10 };
    MemoryInputStream in(bytes, 2);
    FeatureInfo info;
    info.Read(in);
    EXPECT_EQ(info.Word(), 0x800u);
    }

TEST(FeatureInfo, WeightIndex)
    {
    // A non-route word gives weight index 0. Route type 9 gives 9, or 9 + 32 = 41 with the
    // argument true. The all-ones route word adds its gradient 7 shifted by 6, and 512: 31 + 32 +
    // 448 + 512 = 1023.
    EXPECT_EQ(Word(0x800 | (2047u << 21)).WeightIndex(true), 0u);
    EXPECT_EQ(FeatureInfo(FeatureType(9)).WeightIndex(false), 9u);
    EXPECT_EQ(FeatureInfo(FeatureType(9)).WeightIndex(true), 41u);
    const FeatureInfo steepTolled = Word(0xFFFFFFFF);
    EXPECT_EQ(steepTolled.WeightIndex(true), 31u + 32 + (7u << 6) + 512);
    EXPECT_EQ(steepTolled.WeightIndex(true), 1023u);
    }

TEST(FeatureInfo, ArcRouteInfoAgainstTheGeometry)
    {
    // oneWay carries gradient 5 at bits 23-25. Along the geometry the info is unchanged. Against
    // it, XOR with 0x6000000 flips backward bit 26 and the top gradient bit 25, so gradient 5
    // (down1) becomes 1 (up1), and reversing twice restores the word.
    const FeatureInfo oneWay = Word(0x7C3 | 0x800 | (5u << 23));
    EXPECT_EQ(oneWay.ArcRouteInfo(true), oneWay);
    EXPECT_EQ(oneWay.ArcRouteInfo(false).Word(), oneWay.Word() ^ 0x6000000);
    EXPECT_EQ(oneWay.ArcRouteInfo(false).ArcRouteInfo(false), oneWay);
    const FeatureInfo twoWay = Word(0x7C3 | (1u << 23));
    // A two-way route flips only the gradient's top bit, turning 1 into 5.
    EXPECT_EQ(twoWay.ArcRouteInfo(false).Word(), twoWay.Word() ^ 0x2000000);
    // A non-route word has no direction: its sub-type stays as it is.
    const FeatureInfo nonRoute = Word(0x800 | (1023u << 21));
    EXPECT_EQ(nonRoute.ArcRouteInfo(false), nonRoute);
    }

TEST(FeatureInfo, FromKArcFlags)
    {
    struct Case { uint32_t flags; uint32_t want; };
    // Bits 0-4 of the flags give the route type: 24 and 25 move to 22 and 23, and 26 up becomes
    // 31. Bits 5-7 give the gradient at bit 23. Bits 8-9 choose one-way (1), backward one-way (2)
    // or drive on left (3). Bits 10-11 together give roundabout and toll, and bits 12-19 give the
    // speed at bit 15.
    const Case cases[] =
        {
        { 0, 3 },
        { 9, (9u << 6) | 3 },
        { 24, (22u << 6) | 3 },
        { 25, (23u << 6) | 3 },
        { 26, 0x7C3 },
        { 31, 0x7C3 },
        { 23, (23u << 6) | 3 },
        { 4 | (6u << 5), (4u << 6) | 3 | (6u << 23) },
        { 4 | (1u << 8), (4u << 6) | 3 | 0x800 },
        { 4 | (2u << 8), (4u << 6) | 3 | 0x4000800 },
        { 4 | (3u << 8), (4u << 6) | 3 | 0x1000 },
        { 4 | (1u << 10) | (1u << 11), (4u << 6) | 3 | 0x6000 },
        { 4 | (120u << 12), (4u << 6) | 3 | (120u << 15) },
        { 4 | (1u << 20), (4u << 6) | 3 },
        { 4 | (1u << 21), (4u << 6) | 3 | (1u << 28) },
        { 4 | (1u << 29), (4u << 6) | 3 | (1u << 27) },
        { 4 | (1u << 30), (4u << 6) | 3 | (1u << 30) },
        { 4 | (1u << 31), (4u << 6) | 3 | (1u << 31) },
        { 4 | 0x1FC00000, (4u << 6) | 3 },                      // bits 22-28 without 30
        { 4 | 0x5FC00000, (4u << 6) | 3 | 0x60000000 },         // with 30: motor and emergency
        { 4 | 0x5F800000, (4u << 6) | 3 | 0x40000000 },         // bit 22 missing
        { 0xFFFFFFFF, 0x7C3 | (7u << 23) | 0x1000 | 0x6000 | (255u << 15) | 0xF8000000 },
        };
    // Bit 29 restricts pedestrians, bit 21 cycles, bit 30 emergency vehicles and bit 31 other
    // access, while bit 20 is dropped. Motor vehicles are restricted only when bits 22 to 28 and
    // bit 30 are all set, so removing bit 22 leaves just the emergency restriction.
    for (const Case& c: cases)
        EXPECT_EQ(FeatureInfo::FromKArcFlags(c.flags).Word(), c.want) << std::hex << c.flags;
    }

TEST(FeatureInfo, SortValueAndDisplayOrder)
    {
    // Non-route words sort at 0 whatever their bits. For routes, the value keeps one-way (bit 11),
    // drive on left (12) and backward (26) in place and adds 1<<27 for a tunnel or 2<<27 for a
    // bridge, so 0xFFFFFFFF gives 0x04001800.
    EXPECT_EQ(Word(0x800 | (1u << 26)).TunnelsBridgesAndDirectionSortValue(), 0u);
    EXPECT_EQ(Word(0x7C3).TunnelsBridgesAndDirectionSortValue(), 0u);
    EXPECT_EQ(Word(0x7C2).TunnelsBridgesAndDirectionSortValue(), 1u << 27);
    EXPECT_EQ(Word(0x7C1).TunnelsBridgesAndDirectionSortValue(), 2u << 27);
    EXPECT_EQ(Word(0xFFFFFFFF).TunnelsBridgesAndDirectionSortValue(), 0x04001800u);
    EXPECT_EQ(Word(0xFFFFFFFD).TunnelsBridgesAndDirectionSortValue(), 0x04001800u | (2u << 27));

    const FeatureInfo motorway(FeatureType(0));
    const FeatureInfo track(FeatureType(11));
    const FeatureInfo tunnel = Word(0x2);
    const FeatureInfo bridge = Word(0x1);
    // Bridges after tunnels after ordinary routes, by the sort value first.
    EXPECT_EQ(motorway.CompareForDisplay(tunnel), 1 << 27);
    EXPECT_EQ(tunnel.CompareForDisplay(bridge), 1 << 27);
    EXPECT_EQ(bridge.CompareForDisplay(motorway), -(2 << 27));
    // Then by geocoding category: 20 for motorways, 12 for tracks.
    EXPECT_EQ(track.CompareForDisplay(motorway), 8);
    // Categories subtract the same way: track against motorway gives 20 - 12 = 8, and the reverse
    // gives -8.
    EXPECT_EQ(motorway.CompareForDisplay(track), -8);
    // Then by sub-type.
    EXPECT_EQ(FeatureInfo(Code("zoo"), 9).CompareForDisplay(FeatureInfo(Code("zoo"), 2)), 7);
    // Sub-types subtract the other way, receiver minus argument: 9 - 2 = 7 for the two zoos. par
    // and zoo share category 23, so 2 - 9 = -7. Zoo against cit compares categories: 37 for cit
    // minus 23 for zoo.
    EXPECT_EQ(FeatureInfo(Code("par"), 2).CompareForDisplay(FeatureInfo(Code("zoo"), 9)), -7);
    EXPECT_EQ(FeatureInfo(Code("zoo"), 9).CompareForDisplay(FeatureInfo(Code("cit"), 9)), 37 - 23);
    EXPECT_EQ(motorway.CompareForDisplay(motorway), 0);
    }

TEST(FeatureTypeClasses, RouteTypes)
    {
    const std::set<unsigned> roads = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 22, 23 };
    const std::set<unsigned> paths = { 17, 18, 19, 20, 21, 28, 29 };
    const std::set<unsigned> links = { 1, 3, 5, 7 };
    // All 65536 types are checked, so the sets must be exact. major maps types 0-30 to their main
    // type, and every type from 31 up maps to 31. For example, trunk road 2 and its link 3 both
    // map to primary road 4, tertiary 8 maps to secondary 6, and steps 21 and the ski types 28 and
    // 29 map to path 18.
    const unsigned major[31] = { 0, 0, 4, 4, 4, 4, 6, 6, 6, 9, 9, 9, 9, 13, 14, 15, 13, 17, 18, 18, 20, 18, 9, 9, 24, 25, 26, 27, 18, 18, 30 };
    for (unsigned t = 0; t <= 0xFFFF; t++)
        {
        const FeatureType type = FeatureType(t);
        EXPECT_EQ(FeatureTypeIsRoad(type), roads.count(t) == 1) << t;
        EXPECT_EQ(FeatureTypeIsPath(type), paths.count(t) == 1) << t;
        EXPECT_EQ(FeatureTypeIsLink(type), links.count(t) == 1) << t;
        EXPECT_EQ(MajorRouteType(type), t <= 30 ? major[t] : 31) << t;
        }
    }

TEST(FeatureTypeClasses, CitiesAndPointsOfInterest)
    {
    const char* const pois[] =
        {
        "alp", "art", "ast", "att", "bar", "bea", "bed", "bnk", "boa", "bre", "brk", "cab", "caf", "cam", "cem",
        "chl", "cin", "cli", "col", "com", "cre", "cvn", "cwa", "den", "dog", "drs", "evc", "ffd", "fis", "fue",
        "gdn", "gol", "gue", "hea", "hlt", "hor", "hos", "hot", "hst", "kin", "lib", "mal", "mna", "mot", "mrg",
        "mry", "mus", "nur", "par", "pha", "pic", "pla", "plw", "ply", "pof", "pol", "pub", "rec", "rst", "sau",
        "sch", "sho", "spo", "spp", "spt", "stm", "sup", "swi", "the", "thp", "twr", "uni", "wap", "zoo",
        };
    const char* const cities[] = { "bor", "cit", "ham", "mun", "nei", "sub", "tow", "vil" };
    // Exactly these 74 codes must count as points of interest and these 8 as cities across all
    // 65536 types. A failure reports the type by name.
    ASSERT_EQ(std::size(pois), 74u);
    std::set<FeatureType> poiCodes;
    std::set<FeatureType> cityCodes;
    for (const char* p: pois)
        poiCodes.insert(Code(p));
    for (const char* c: cities)
        cityCodes.insert(Code(c));
    for (unsigned t = 0; t <= 0xFFFF; t++)
        {
        const FeatureType type = FeatureType(t);
        EXPECT_EQ(FeatureTypeIsPOI(type), poiCodes.count(type) == 1) << FeatureTypeName(type);
        EXPECT_EQ(FeatureTypeIsCity(type), cityCodes.count(type) == 1) << FeatureTypeName(type);
        }
    }

TEST(GeoCodeTypeFromFeatureType, EveryTypeOfTheTable)
    {
    struct Row { int value; const char* types; };
    // Each value lists the types that map to it: numbers are route types and letters are codes.
    // The emplace check ensures no type sits in two rows, and every type not listed must map to 0.
    // Older route-type codes such as bri, foo and cyc appear by their letter codes beside the
    // route types they stand for.
    const Row rows[] =
        {
        { 1, "pos" },
        { 2, "add" },
        { 3, "alp ate bar bed bnk boa bui cab caf chl cin cli col ffd fis fue gho gue han hos hot hst iso lib mot mus nur pbu pha plf plw pof pol pub rst sch sho stn sup the uni" },
        { 4, "far fay" },
        { 5, "18 19 20 21 bri foo" },
        { 6, "17 cyc" },
        { 7, "28 29" },
        { 8, "wlk" },
        { 9, "14 15" },
        { 10, "24 25 26 27 mry" },
        { 11, "13 16" },
        { 12, "11 23" },
        { 13, "12" },
        { 14, "10" },
        { 15, "9 22" },
        { 16, "8" },
        { 17, "6 7" },
        { 18, "4 5" },
        { 19, "2 3" },
        { 20, "0 1" },
        { 21, "hik" },
        { 22, "cyr" },
        { 23, "aer air all art att bea cem clf com cpk cvn fel fet for gar gdn gla gol gry hea inf kin lnd mar mea nat nav orc par pea pic pkg ply qar rec spo spp spt stm swi thp tre vig viw woo zoo" },
        { 24, "bas bay can dit doc dra rap riv rsv rvb sea spr str wat wet" },
        { 25, "pco" },
        { 26, "aaj" },
        { 27, "aai" },
        { 28, "aah mun" },
        { 29, "aag bor dst" },
        { 30, "loc hlt" },
        { 31, "ham" },
        { 32, "nei" },
        { 33, "vil" },
        { 34, "sub" },
        { 35, "isl" },
        { 36, "tow" },
        { 37, "cit" },
        { 38, "aaf cou" },
        { 39, "aae reg" },
        { 40, "aad sta" },
        { 41, "aac" },
        { 42, "aab" },
        { 43, "cry" },
        { 44, "aaa" },
        { 45, "con" },
        };
    std::map<FeatureType, int> want;
    for (const Row& row: rows)
        for (const std::string& token: Split(row.types))
            EXPECT_TRUE(want.emplace(TypeOfToken(token), row.value).second) << token;
    for (unsigned t = 0; t <= 0xFFFF; t++)
        {
        const auto p = want.find(FeatureType(t));
        EXPECT_EQ(GeoCodeTypeFromFeatureType(FeatureType(t)), p == want.end() ? 0 : p->second) << FeatureTypeName(FeatureType(t));
        }
    }

TEST(Gradient, NamesAndCodes)
    {
    // Codes 0-3 are uphill and 4-7 downhill, steeper as the code rises within each group, and
    // anything outside 0-7 is invalid.
    const char* const names[] = { "up0", "up1", "up2", "up3", "down0", "down1", "down2", "down3" };
    for (int i = 0; i < 8; i++)
        EXPECT_STREQ(GradientName(i), names[i]);
    EXPECT_STREQ(GradientName(-1), "invalid gradient");
    EXPECT_STREQ(GradientName(8), "invalid gradient");

    struct Case { short start; short end; int length; int want; };
    // The slope (end - start) / length picks the code: up to 0.01 gives 0, up to 0.04 gives 1, up
    // to 0.08 gives 2, and steeper gives 3. Any fall gives 4 down to -0.01, 5 to -0.04, 6 to -0.08
    // and 7 beyond, so 100 to 96 over 100 is -0.04 and gives 5. Length 0, or -32768 at either end,
    // gives 0, and a negative length flips the sign, so a rise of 9 over -100 gives 7.
    const Case cases[] =
        {
        { 100, 104, 100, 1 },  // 0.04 is not above 0.04
        { 100, 92, 100, 6 },   // -0.08 is not below -0.08
        { 100, 91, 100, 7 },
        { 100, 96, 100, 5 },   // -0.04
        { 100, 95, 100, 6 },
        { 100, 99, 100, 4 },   // -0.01
        { 100, 98, 100, 5 },
        { 1000, 999, 1000, 4 },
        { 100, 100, 100, 0 },
        { 100, 101, 100, 0 },  // 0.01
        { 100, 102, 100, 1 },
        { 100, 108, 100, 2 },
        { 100, 109, 100, 3 },
        { 100, 200, 0, 0 },
        { -32768, 200, 10, 0 },
        { 200, -32768, 10, 0 },
        { -32767, 32767, 1, 3 },
        { 32767, -32767, 1, 7 },
        { 100, 109, -100, 7 },
        };
    for (const Case& c: cases)
        EXPECT_EQ(GradientCode(c.start, c.end, c.length), c.want) << c.start << " " << c.end << " " << c.length;
    }

TEST(OsmSpeedLimit, NumbersUnitsAndImplicitLimits)
    {
    struct Case { const char* text; double want; };
    // Plain numbers are km/h. mph multiplies by 1.609344, so 30 mph is 48.28032, and knots
    // multiply by 1.852. km/h and kph are accepted after a space, an underscore or nothing. Units
    // and country codes are case-sensitive and nothing may follow them, so kn, 60 KPH, 60 mph with
    // a trailing space, de:urban and words like none give 0. The GB limits are 70 and 60 mph
    // converted.
    const Case cases[] =
        {
        { "30 mph", 48.28032 }, { "50_km/h", 50 }, { "10 kn", 0 }, { "UA:rural", 90 }, { "none", 0 },
        { "", 0 }, { "50", 50 }, { "  50", 50 }, { "50 ", 50 }, { "50 _ ", 50 }, { "47.5", 47.5 },
        { "30mph", 48.28032 }, { "10 knots", 18.52 }, { "60 kph", 60 }, { "60km/h", 60 }, { "60 KPH", 0 },
        { "60 mph ", 0 }, { "-20", -20 }, { "DE:urban ", 0 }, { "de:urban", 0 }, { "signals", 0 },
        { "AT:motorway", 130 }, { "AT:rural", 100 }, { "AT:urban", 50 }, { "BG:rural", 90 }, { "BG:urban", 50 },
        { "BY:rural", 90 }, { "BY:urban", 60 }, { "CZ:rural", 90 }, { "CZ:urban", 50 }, { "DE:rural", 100 },
        { "DE:urban", 50 }, { "ES:rural", 90 }, { "FR:rural", 80 }, { "FR:urban", 50 },
        { "GB:motorway", 112.65408 }, { "GB:nsl_dual", 112.65408 }, { "GB:nsl_single", 96.56064 },
        { "GR:rural", 90 }, { "GR:urban", 50 }, { "IT:motorway", 130 }, { "IT:rural", 90 }, { "IT:urban", 50 },
        { "RO:motorway", 130 }, { "RO:rural", 90 }, { "RO:trunk", 100 }, { "RO:urban", 50 },
        { "RU:living street", 20 }, { "RU:motorway", 110 }, { "RU:rural", 90 }, { "RU:urban", 60 },
        { "UA:living street", 20 }, { "UA:trunk", 110 }, { "UA:motorway", 130 }, { "UA:rural", 90 },
        { "UA:urban", 50 }, { "UK:motorway", 112.65408 }, { "UK:nsl_dual", 112.65408 },
        { "UK:nsl_single", 96.56064 },
        };
    for (const Case& c: cases)
        EXPECT_DOUBLE_EQ(OsmSpeedLimit(String(c.text)), c.want) << c.text;
    EXPECT_DOUBLE_EQ(OsmSpeedLimit(Text()), 0);
    }

TEST(OsmSpeedLimit, OfAnAttributeText)
    {
    // SpeedLimit parses only the _s attribute with the same rules; a key named speed is ignored,
    // and an empty text gives 0.
    EXPECT_DOUBLE_EQ(MapObject::SpeedLimit(Attributes({ { "", "High Street" }, { "_s", "30 mph" } })), 48.28032);
    EXPECT_DOUBLE_EQ(MapObject::SpeedLimit(Attributes({ { "_su", "gravel" }, { "_s", "DE:rural" } })), 100);
    EXPECT_DOUBLE_EQ(MapObject::SpeedLimit(Attributes({ { "speed", "50" } })), 0);
    EXPECT_DOUBLE_EQ(MapObject::SpeedLimit(String()), 0);
    }

TEST(RoadTypeMask, ByLayer)
    {
    struct Case { const char* layer; unsigned want; };
    // Only the part before the first slash counts, and it must match exactly, so roads and
    // minor/road give 0. 0x1F001 covers bits 0, 12-15 and 16 of an old code, the tunnel, level and
    // bridge bits that railways keep in the conversions below. The path mask adds bits 1-5, the
    // toll, roundabout and direction bits that paths keep.
    const Case cases[] =
        {
        { "road", 0xFFFFFFFF }, { "road/major", 0xFFFFFFFF }, { "ferry", 0xFFFFFFFF }, { "ferry/car", 0xFFFFFFFF },
        { "path", 0x1F03F }, { "path/foot", 0x1F03F }, { "aerialway", 0x1F03F }, { "railway", 0x1F001 },
        { "railway/tram", 0x1F001 }, { "nearby", 0xF000 }, { "route/bus", 0xF000 }, { "track", 0xF000 },
        { "gpx", 0xF000 }, { "gpx/track", 0xF000 }, { "roads", 0 }, { "water", 0 }, { "", 0 }, { "minor/road", 0 },
        };
    for (const Case& c: cases)
        EXPECT_EQ(RoadTypeMask(String(c.layer)), c.want) << c.layer;
    }

namespace {

/** An old type code's letter bits: each letter less one, five bits from bit 27 down. */
uint32_t OldLetters(const char* aLetters)
    {
    // Five-bit groups at bits 27, 22 and 17 leave bits 0-16 of an old code free for flags and
    // sub-types.
    return (uint32_t(aLetters[0] - 'a') << 27) | (uint32_t(aLetters[1] - 'a') << 22) | (uint32_t(aLetters[2] - 'a') << 17);
    }

// KRoute is the low-bits value of an ordinary route word.
constexpr uint32_t KRoute = 3;
// Bits 27-30 restrict pedestrians, cycles, motor vehicles and emergency vehicles.
constexpr uint32_t KAllRestricted = 0x78000000;
// The motor-vehicle restriction, bit 29.
constexpr uint32_t KMotor = 0x20000000;

// Puts a route type at bit 6, where FeatureInfo words keep it.
uint32_t RouteOf(unsigned aType) { return aType << 6; }

} // namespace

TEST(FeatureInfo, ConvertsOldTypeCodesOfRoadLayers)
    {
    const String none;
    struct Case { uint32_t code; uint32_t want; };
    // Bits 6-11 hold an old road code looked up in a table. Codes 14 and 15 both give tertiary
    // road 8, and codes 36 to 52 add the motor-vehicle restriction. A code missing from the table
    // falls back to bits 8-11: 0x440 is code 17, whose bits 8-11 hold 4, giving tertiary road 8,
    // and classes 14 and 15 give 31. Bit 0 gives a tunnel, bit 16 with it a bridge, bit 1 toll,
    // bit 2 roundabout, bits 4-5 the direction and bits 12-15 the level, so 0x8000 gives -8.
    const Case cases[] =
        {
        // Road codes in bits 6-11.
        { 4u << 6, KRoute | RouteOf(0) }, { 5u << 6, KRoute | RouteOf(1) }, { 8u << 6, KRoute | RouteOf(2) },
        { 9u << 6, KRoute | RouteOf(3) }, { 10u << 6, KRoute | RouteOf(4) }, { 11u << 6, KRoute | RouteOf(5) },
        { 12u << 6, KRoute | RouteOf(6) }, { 13u << 6, KRoute | RouteOf(7) }, { 14u << 6, KRoute | RouteOf(8) },
        { 15u << 6, KRoute | RouteOf(8) }, { 16u << 6, KRoute | RouteOf(9) }, { 18u << 6, KRoute | RouteOf(10) },
        { 20u << 6, KRoute | RouteOf(11) }, { 24u << 6, KRoute | RouteOf(1) }, { 28u << 6, KRoute | RouteOf(12) },
        { 32u << 6, KRoute | RouteOf(14) }, { 36u << 6, KRoute | RouteOf(15) | KMotor },
        { 40u << 6, KRoute | RouteOf(13) | KMotor }, { 44u << 6, KRoute | RouteOf(21) | KMotor },
        { 48u << 6, KRoute | RouteOf(17) | KMotor }, { 52u << 6, KRoute | RouteOf(19) | KMotor },
        { 56u << 6, KRoute | RouteOf(22) }, { 58u << 6, KRoute | RouteOf(23) },
        // Codes not in that table fall back to the road class in bits 8-11.
        { 0x0C0, KRoute | RouteOf(4) }, { 0x180, KRoute | RouteOf(0) }, { 0x1C0, KRoute | RouteOf(0) },
        { 0x440, KRoute | RouteOf(8) }, { 0x4C0, KRoute | RouteOf(8) }, { 0x5C0, KRoute | RouteOf(11) },
        { 0x640, KRoute | RouteOf(1) }, { 0x7C0, KRoute | RouteOf(12) }, { 0x8C0, KRoute | RouteOf(14) },
        { 0x9C0, KRoute | RouteOf(15) }, { 0xA40, KRoute | RouteOf(19) | KMotor },
        { 0xBC0, KRoute | RouteOf(21) | KMotor }, { 0xC40, KRoute | RouteOf(17) | KMotor },
        { 0xDC0, KRoute | RouteOf(19) | KMotor }, { 0xE40, KRoute | RouteOf(31) }, { 0xEC0, KRoute | RouteOf(31) },
        { 0xFC0, KRoute | RouteOf(31) },
        // Flags: tunnel, toll, roundabout, direction, level, bridge.
        { (10u << 6) | 1, 2 | RouteOf(4) },
        { (10u << 6) | 0x10001, 1 | RouteOf(4) },
        { (10u << 6) | 0x2 | 0x4, KRoute | RouteOf(4) | 0x4000 | 0x2000 },
        { (10u << 6) | 0x10, KRoute | RouteOf(4) | 0x800 },
        { (10u << 6) | 0x20, KRoute | RouteOf(4) | 0x4000800 },
        { (10u << 6) | 0x30, KRoute | RouteOf(4) | 0x1000 },
        { (10u << 6) | 0xF000, KRoute | RouteOf(4) | 0x3C },
        { (10u << 6) | 0x8000, KRoute | RouteOf(4) | (8u << 2) },
        // Access bits.
        { (10u << 6) | (1u << 25), KRoute | RouteOf(4) | (1u << 27) },
        { (10u << 6) | (1u << 17), KRoute | RouteOf(4) | (1u << 28) },
        { (10u << 6) | (1u << 28), KRoute | RouteOf(4) | (1u << 30) | (1u << 31) },
        { (10u << 6) | (1u << 18), KRoute | RouteOf(4) | (1u << 31) },
        { (10u << 6) | 0xBDFC0000, KRoute | RouteOf(4) | (1u << 30) | KMotor },
        { (10u << 6) | 0xFFFE0000, KRoute | RouteOf(4) | 0x78000000 },
        };
    for (const Case& c: cases)
        {
        // An all-ones first argument and the layer road/minor must give the same word for every
        // code.
        EXPECT_EQ(FeatureInfo(0xFFFFFFFFu, none, c.code).Word(), c.want) << std::hex << c.code;
        EXPECT_EQ(FeatureInfo(String("road/minor"), none, c.code).Word(), c.want) << std::hex << c.code;
        }
    }

TEST(FeatureInfo, OldCodesReadSurfaceAndSpeedFromAttributes)
    {
    struct Case { uint32_t code; const char* surface; const char* speed; uint32_t want; };
    // Surfaces gravel, unpaved, ground, dirt and grass, matched case-sensitively, turn the primary
    // road code and the class-0 fallback into unpaved road 23, but leave track and unknown routes
    // alone. Speeds are rounded to whole km/h (49.5 to 50, 30 mph to 48, GB:nsl_single to 97) and
    // capped at 255, including 1e400. Negative or unreadable speeds leave the field at 0.
    const Case cases[] =
        {
        { 10u << 6, "gravel", "", KRoute | RouteOf(23) },
        { 10u << 6, "unpaved", "", KRoute | RouteOf(23) },
        { 10u << 6, "ground", "", KRoute | RouteOf(23) },
        { 10u << 6, "dirt", "", KRoute | RouteOf(23) },
        { 10u << 6, "grass", "", KRoute | RouteOf(23) },
        { 10u << 6, "asphalt", "", KRoute | RouteOf(4) },
        { 10u << 6, "Gravel", "", KRoute | RouteOf(4) },
        { 0x0C0, "dirt", "", KRoute | RouteOf(23) },        // a starred road class
        { 20u << 6, "dirt", "", KRoute | RouteOf(11) },     // not starred
        { 0x5C0, "dirt", "", KRoute | RouteOf(11) },
        { 0xEC0, "dirt", "", KRoute | RouteOf(31) },
        { 10u << 6, "", "50", KRoute | RouteOf(4) | (50u << 15) },
        { 10u << 6, "", "30 mph", KRoute | RouteOf(4) | (48u << 15) },
        { 10u << 6, "", "49.5", KRoute | RouteOf(4) | (50u << 15) },
        { 10u << 6, "", "49.4", KRoute | RouteOf(4) | (49u << 15) },
        { 10u << 6, "", "300", KRoute | RouteOf(4) | (255u << 15) },
        { 10u << 6, "", "1e400", KRoute | RouteOf(4) | (255u << 15) },
        { 10u << 6, "", "GB:nsl_single", KRoute | RouteOf(4) | (97u << 15) },
        { 10u << 6, "", "-30", KRoute | RouteOf(4) },
        { 10u << 6, "", "fast", KRoute | RouteOf(4) },
        };
    for (const Case& c: cases)
        {
        // _su carries the surface and _s the speed.
        const String attributes = Attributes({ { "_su", c.surface }, { "_s", c.speed } });
        EXPECT_EQ(FeatureInfo(0xFFFFFFFFu, attributes, c.code).Word(), c.want) << c.surface << " " << c.speed;
        }
    }

TEST(FeatureInfo, ConvertsOldTypeCodesOfOtherLayers)
    {
    const String none;
    struct Case { const char* layer; uint32_t code; uint32_t want; };
    // Restricts cycles, motor vehicles and emergency vehicles (bits 28-30), but not pedestrians or
    // other access.
    const uint32_t nonPedestrians = 0x70000000;
    // On railways, rly and pry give 24; nar, lir, mon and tra give 25; swy gives 26, each with all
    // four restrictions. Unknown letters give 31 with none. swy keeps level 3 from 0x3000 and
    // drops 0x36. On paths and aerial ways, ste is steps 21, foo path 18, bri bridleway 20 and cyc
    // cycleway 17, each with its own restrictions, while abc gives 31 and its 0xC0 bits add
    // nothing.
    const Case cases[] =
        {
        // Railways: letters decide, only the tunnel, level and bridge bits count.
        { "railway", OldLetters("rly"), KRoute | RouteOf(24) | KAllRestricted },
        { "railway", OldLetters("pry") | 1, 2 | RouteOf(24) | KAllRestricted },
        { "railway", OldLetters("nar"), KRoute | RouteOf(25) | KAllRestricted },
        { "railway", OldLetters("lir"), KRoute | RouteOf(25) | KAllRestricted },
        { "railway", OldLetters("mon"), KRoute | RouteOf(25) | KAllRestricted },
        { "railway/tram", OldLetters("tra") | 0x10000, 1 | RouteOf(25) | KAllRestricted },
        { "railway", OldLetters("swy") | 0x3000 | 0x36, KRoute | RouteOf(26) | KAllRestricted | (3u << 2) },
        { "railway", OldLetters("zoo"), KRoute | RouteOf(31) },
        // Paths: direction, roundabout and toll bits count too.
        { "path", OldLetters("ste") | 0x10, KRoute | RouteOf(21) | nonPedestrians | 0x800 },
        { "path", OldLetters("foo") | 0x2, KRoute | RouteOf(18) | nonPedestrians | 0x4000 },
        { "path/bridle", OldLetters("bri") | 0x4, KRoute | RouteOf(20) | KMotor | 0x2000 },
        { "aerialway", OldLetters("cyc") | 0x30, KRoute | RouteOf(17) | KMotor | 0x1000 },
        { "path", OldLetters("abc") | 0xC0, KRoute | RouteOf(31) },
        // Layers without a route bit give a non-route word of the letters and a sub-type.
        { "water", OldLetters("riv") | 5, (uint32_t(Code("riv")) << 6) | (5u << 21) },
        { "water", OldLetters("riv") | 0x10000, (uint32_t(Code("riv")) << 6) | (2047u << 21) },
        { "water", OldLetters("riv") | 0x7FF, (uint32_t(Code("riv")) << 6) | (2047u << 21) },
        { "gpx", OldLetters("wpt") | 0xF000 | 0x12, (uint32_t(Code("wpt")) << 6) | (0x12u << 21) },
        { "track", OldLetters("trp") | 0x10000, (uint32_t(Code("trp")) << 6) | (2047u << 21) },
        { "water", OldLetters("zzz"), uint32_t(Code("zzz")) << 6 },
        // Letter groups beyond z stay within the 15 bits of the type.
        { "water", 0xFFFE0000 | 3, (0x0420u << 6) | (3u << 21) },
        };
    // For non-route layers, the low bits give the sub-type (5, 0x12), bit 16 gives 2047, and the
    // level bits 0xF000 are ignored, as the gpx case shows. 0xFFFE0000 makes each letter group 31
    // + 1 = 32, and 32<<10 | 32<<5 | 32 = 0x8420 is cut to fifteen bits as 0x0420.
    for (const Case& c: cases)
        EXPECT_EQ(FeatureInfo(String(c.layer), none, c.code).Word(), c.want) << c.layer << " " << std::hex << c.code;
    }
