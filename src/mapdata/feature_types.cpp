// The feature vocabulary and the name maps between feature types and their names.
#include "mapdata/feature_info.h"

#include <fmt/format.h>

#include <iterator>
#include <string>
#include <string_view>

#include "core/string.h"
#include "core/utf.h"

namespace HalvorineCore {

// Names are lower-case ASCII words and numbers separated by single spaces; they are part of the
// external interface (style sheets and import rules name feature types by them), misspellings
// included.
const FeatureTypeNameRow KFeatureVocabulary[313] =
    {
    { 0, "motorway" },
    { 1, "motorway link" },
    { 2, "trunk road" },
    { 3, "trunk road link" },
    { 4, "primary road" },
    { 5, "primary road link" },
    { 6, "secondary road" },
    { 7, "secondary road link" },
    { 8, "tertiary road" },
    { 9, "unclassified road" },
    { 10, "residential road" },
    { 11, "track" },
    { 12, "service road" },
    { 13, "pedestrian road" },
    { 14, "vehicular ferry" },
    { 15, "passenger ferry" },
    { 16, "living street" },
    { 17, "cycleway" },
    { 18, "path" },
    { 19, "footway" },
    { 20, "bridleway" },
    { 21, "steps" },
    { 22, "road" },
    { 23, "unpaved road" },
    { 24, "railway" },
    { 25, "light railway" },
    { 26, "subway" },
    { 26, "subway" },
    { 27, "aerial way" },
    { 28, "ski downhill" },
    { 29, "ski nordic" },
    { 30, "waterway" },
    { 31, "unknown route" },
    { 32, "unknown non-route" },
    { LetterFeatureType("aaa"), "admin area 1" },
    { LetterFeatureType("aab"), "admin area 2" },
    { LetterFeatureType("aac"), "admin area 3" },
    { LetterFeatureType("aad"), "admin area 4" },
    { LetterFeatureType("aae"), "admin area 5" },
    { LetterFeatureType("aaf"), "admin area 6" },
    { LetterFeatureType("aag"), "admin area 7" },
    { LetterFeatureType("aah"), "admin area 8" },
    { LetterFeatureType("aai"), "admin area 9" },
    { LetterFeatureType("aaj"), "admin area 10" },
    { LetterFeatureType("add"), "address" },
    { LetterFeatureType("aer"), "aerodrome" },
    { LetterFeatureType("agt"), "airport gate" },
    { LetterFeatureType("ahp"), "airport holding position" },
    { LetterFeatureType("air"), "airport" },
    { LetterFeatureType("all"), "allotments" },
    { LetterFeatureType("alp"), "alpine hut" },
    { LetterFeatureType("amb"), "ambulance station" },
    { LetterFeatureType("apr"), "airport apron" },
    { LetterFeatureType("apy"), "aerial way pylon" },
    { LetterFeatureType("art"), "artwork" },
    { LetterFeatureType("ast"), "aerial way station" },
    { LetterFeatureType("ate"), "air terminal" },
    { LetterFeatureType("atm"), "cash dispenser" },
    { LetterFeatureType("att"), "attraction" },
    { LetterFeatureType("bar"), "bar" },
    { LetterFeatureType("bas"), "basin" },
    { LetterFeatureType("bay"), "bay" },
    { LetterFeatureType("bea"), "beach" },
    { LetterFeatureType("bec"), "beacon" },
    { LetterFeatureType("bed"), "bed and breakfast" },
    { LetterFeatureType("ben"), "bench" },
    { LetterFeatureType("bnk"), "bank" },
    { LetterFeatureType("boa"), "boatyard" },
    { LetterFeatureType("bor"), "borough" },
    { LetterFeatureType("bou"), "boundary" },
    { LetterFeatureType("bpk"), "bicycle parking" },
    { LetterFeatureType("brc"), "bare rock" },
    { LetterFeatureType("bre"), "bicycle rental" },
    { LetterFeatureType("brk"), "barracks" },
    { LetterFeatureType("bro"), "brownfield" },
    { LetterFeatureType("bsp"), "bus stop" },
    { LetterFeatureType("bst"), "bus station" },
    { LetterFeatureType("buf"), "buffer stop" },
    { LetterFeatureType("bui"), "building" },
    { LetterFeatureType("bun"), "bunker" },
    { LetterFeatureType("cab"), "cabin" },
    { LetterFeatureType("caf"), "cafe" },
    { LetterFeatureType("cam"), "camp site" },
    { LetterFeatureType("can"), "canal" },
    { LetterFeatureType("cav"), "cave entrance" },
    { LetterFeatureType("ccr"), "cable car" },
    { LetterFeatureType("cdc"), "cable distribution cabinet" },
    { LetterFeatureType("cem"), "cemetery" },
    { LetterFeatureType("cha"), "chairlift" },
    { LetterFeatureType("che"), "checkpoint" },
    { LetterFeatureType("chl"), "chalet" },
    { LetterFeatureType("cib"), "civil boundary" },
    { LetterFeatureType("cin"), "cinema" },
    { LetterFeatureType("cit"), "city" },
    { LetterFeatureType("clf"), "cliff" },
    { LetterFeatureType("cli"), "clinic" },
    { LetterFeatureType("cmr"), "commercial area" },
    { LetterFeatureType("cns"), "construction site" },
    { LetterFeatureType("cnv"), "conservation area" },
    { LetterFeatureType("coa"), "coastline" },
    { LetterFeatureType("col"), "college" },
    { LetterFeatureType("com"), "common" },
    { LetterFeatureType("con"), "continent" },
    { LetterFeatureType("cou"), "county" },
    { LetterFeatureType("cpk"), "car park" },
    { LetterFeatureType("cre"), "car rental" },
    { LetterFeatureType("cro"), "crossing" },
    { LetterFeatureType("cry"), "country" },
    { LetterFeatureType("csh"), "car sharing" },
    { LetterFeatureType("cut"), "cut line" },
    { LetterFeatureType("cvn"), "caravan site" },
    { LetterFeatureType("cwa"), "car wash" },
    { LetterFeatureType("cyr"), "cycling route" },
    { LetterFeatureType("dam"), "dam" },
    { LetterFeatureType("dan"), "danger area" },
    { LetterFeatureType("den"), "dentist" },
    { LetterFeatureType("dis"), "disused" },
    { LetterFeatureType("dit"), "ditch" },
    { LetterFeatureType("doc"), "dock" },
    { LetterFeatureType("dog"), "dog park" },
    { LetterFeatureType("dra"), "drain" },
    { LetterFeatureType("drg"), "drag lift" },
    { LetterFeatureType("drs"), "doctors" },
    { LetterFeatureType("dst"), "district" },
    { LetterFeatureType("evc"), "electric vehicle charging" },
    { LetterFeatureType("far"), "farm" },
    { LetterFeatureType("fay"), "farmyard" },
    { LetterFeatureType("fel"), "fell" },
    { LetterFeatureType("fet"), "ferry terminal" },
    { LetterFeatureType("ffd"), "fast food" },
    { LetterFeatureType("fie"), "fire extnguisher" },
    { LetterFeatureType("fif"), "fire flapper" },
    { LetterFeatureType("fih"), "fire hose" },
    { LetterFeatureType("fis"), "fire station" },
    { LetterFeatureType("fit"), "fitness station" },
    { LetterFeatureType("fiy"), "fire hydrant" },
    { LetterFeatureType("for"), "forestry" },
    { LetterFeatureType("fsh"), "fishing" },
    { LetterFeatureType("fue"), "fuel station" },
    { LetterFeatureType("fun"), "funicular" },
    { LetterFeatureType("gar"), "garages" },
    { LetterFeatureType("gat"), "gate" },
    { LetterFeatureType("gdn"), "garden" },
    { LetterFeatureType("gen"), "generator" },
    { LetterFeatureType("gho"), "greenhouse" },
    { LetterFeatureType("gla"), "glacier" },
    { LetterFeatureType("gol"), "golf course" },
    { LetterFeatureType("gon"), "gondola" },
    { LetterFeatureType("goo"), "goods aerial way" },
    { LetterFeatureType("gra"), "grass" },
    { LetterFeatureType("grb"), "grit bin" },
    { LetterFeatureType("gre"), "greenfield" },
    { LetterFeatureType("gry"), "graveyard" },
    { LetterFeatureType("gue"), "guest house" },
    { LetterFeatureType("hal"), "halt" },
    { LetterFeatureType("ham"), "hamlet" },
    { LetterFeatureType("han"), "hangar" },
    { LetterFeatureType("hea"), "heath" },
    { LetterFeatureType("hel"), "helipad" },
    { LetterFeatureType("hik"), "hiking route" },
    { LetterFeatureType("hlt"), "railway halt" },
    { LetterFeatureType("hor"), "horse riding" },
    { LetterFeatureType("hos"), "hospital" },
    { LetterFeatureType("hot"), "hotel" },
    { LetterFeatureType("hrr"), "horse riding route" },
    { LetterFeatureType("hst"), "hostel" },
    { LetterFeatureType("ice"), "ice rink" },
    { LetterFeatureType("ind"), "industrial area" },
    { LetterFeatureType("inf"), "information" },
    { LetterFeatureType("isl"), "island" },
    { LetterFeatureType("iso"), "isolated dwelling" },
    { LetterFeatureType("jct"), "junction" },
    { LetterFeatureType("kin"), "kindergarten" },
    { LetterFeatureType("lan"), "landfill" },
    { LetterFeatureType("lev"), "level crossing" },
    { LetterFeatureType("lib"), "library" },
    { LetterFeatureType("lnd"), "land" },
    { LetterFeatureType("loc"), "locality" },
    { LetterFeatureType("lok"), "lock gate" },
    { LetterFeatureType("mab"), "maritime boundary" },
    { LetterFeatureType("mal"), "mall" },
    { LetterFeatureType("mar"), "marsh" },
    { LetterFeatureType("mea"), "meadow" },
    { LetterFeatureType("mil"), "military" },
    { LetterFeatureType("mna"), "marina" },
    { LetterFeatureType("mot"), "motel" },
    { LetterFeatureType("mpl"), "minor power line" },
    { LetterFeatureType("mrg"), "miniature golf" },
    { LetterFeatureType("mry"), "miniature railway" },
    { LetterFeatureType("mud"), "mud" },
    { LetterFeatureType("mun"), "municipality" },
    { LetterFeatureType("mus"), "museum" },
    { LetterFeatureType("nap"), "national park" },
    { LetterFeatureType("nat"), "nature reserver" },
    { LetterFeatureType("nav"), "naval base" },
    { LetterFeatureType("nei"), "neighborhood" },
    { LetterFeatureType("nur"), "nursing home" },
    { LetterFeatureType("oce"), "ocean" },
    { LetterFeatureType("orc"), "orchard" },
    { LetterFeatureType("pap"), "precision approach path indicator" },
    { LetterFeatureType("par"), "park" },
    { LetterFeatureType("pbu"), "public building" },
    { LetterFeatureType("pbx"), "postbox" },
    { LetterFeatureType("pco"), "postcode" },
    { LetterFeatureType("pct"), "picnic table" },
    { LetterFeatureType("pea"), "peak" },
    { LetterFeatureType("pha"), "pharmacy" },
    { LetterFeatureType("pho"), "telephone" },
    { LetterFeatureType("pic"), "picnic site" },
    { LetterFeatureType("pie"), "pier" },
    { LetterFeatureType("pip"), "pipeline" },
    { LetterFeatureType("pke"), "parking entrance" },
    { LetterFeatureType("pkg"), "parking" },
    { LetterFeatureType("pks"), "parking space" },
    { LetterFeatureType("pla"), "plant nursery" },
    { LetterFeatureType("plf"), "platform" },
    { LetterFeatureType("plw"), "place of worship" },
    { LetterFeatureType("ply"), "playground" },
    { LetterFeatureType("pof"), "post office" },
    { LetterFeatureType("pol"), "police station" },
    { LetterFeatureType("pos"), "position" },
    { LetterFeatureType("pra"), "protected area" },
    { LetterFeatureType("pss"), "power substation" },
    { LetterFeatureType("pub"), "pub" },
    { LetterFeatureType("pwl"), "power line" },
    { LetterFeatureType("pwp"), "power pole" },
    { LetterFeatureType("pws"), "power station" },
    { LetterFeatureType("pwt"), "power tower" },
    { LetterFeatureType("qar"), "quarry" },
    { LetterFeatureType("qay"), "quay" },
    { LetterFeatureType("qrt"), "quarter" },
    { LetterFeatureType("ran"), "range" },
    { LetterFeatureType("rap"), "rapids" },
    { LetterFeatureType("rcy"), "recycling" },
    { LetterFeatureType("rec"), "recreation ground" },
    { LetterFeatureType("ree"), "reef" },
    { LetterFeatureType("reg"), "region" },
    { LetterFeatureType("ret"), "retail area" },
    { LetterFeatureType("rij"), "ridge" },
    { LetterFeatureType("riv"), "river" },
    { LetterFeatureType("roc"), "rock" },
    { LetterFeatureType("rou"), "roundhouse" },
    { LetterFeatureType("rsd"), "residential area" },
    { LetterFeatureType("rst"), "restaurant" },
    { LetterFeatureType("rsv"), "reservoir" },
    { LetterFeatureType("run"), "runway" },
    { LetterFeatureType("rut"), "route" },
    { LetterFeatureType("rvb"), "riverbank" },
    { LetterFeatureType("sal"), "salt pond" },
    { LetterFeatureType("san"), "sand" },
    { LetterFeatureType("sau"), "sauna" },
    { LetterFeatureType("scb"), "scrub" },
    { LetterFeatureType("sch"), "school" },
    { LetterFeatureType("scr"), "scree" },
    { LetterFeatureType("sea"), "sea" },
    { LetterFeatureType("ses"), "state emergency service station" },
    { LetterFeatureType("sho"), "shop" },
    { LetterFeatureType("skr"), "ski route" },
    { LetterFeatureType("sli"), "slipway" },
    { LetterFeatureType("spo"), "sports center" },
    { LetterFeatureType("spp"), "sports pitch" },
    { LetterFeatureType("spr"), "spring" },
    { LetterFeatureType("spt"), "sports track" },
    { LetterFeatureType("sta"), "state" },
    { LetterFeatureType("stm"), "stadium" },
    { LetterFeatureType("stn"), "railway station" },
    { LetterFeatureType("sto"), "stone" },
    { LetterFeatureType("stp"), "stop position" },
    { LetterFeatureType("str"), "stream" },
    { LetterFeatureType("stt"), "strait" },
    { LetterFeatureType("sub"), "suburb" },
    { LetterFeatureType("sup"), "supermarket" },
    { LetterFeatureType("sur"), "survey point" },
    { LetterFeatureType("swe"), "subway entrance" },
    { LetterFeatureType("swi"), "swimming pool" },
    { LetterFeatureType("tan"), "tank" },
    { LetterFeatureType("tax"), "taxi" },
    { LetterFeatureType("tci"), "turning circle" },
    { LetterFeatureType("the"), "theatre" },
    { LetterFeatureType("thp"), "theme park" },
    { LetterFeatureType("toi"), "toilet" },
    { LetterFeatureType("tow"), "town" },
    { LetterFeatureType("tpt"), "turning point" },
    { LetterFeatureType("tra"), "tramway" },
    { LetterFeatureType("tre"), "tree" },
    { LetterFeatureType("trf"), "traffic signals" },
    { LetterFeatureType("trp"), "trackpoint" },
    { LetterFeatureType("trr"), "row of trees" },
    { LetterFeatureType("trs"), "tram stop" },
    { LetterFeatureType("tur"), "turntable" },
    { LetterFeatureType("twr"), "tower" },
    { LetterFeatureType("twy"), "taxiway" },
    { LetterFeatureType("uni"), "university" },
    { LetterFeatureType("vas"), "visual approach slope indicator" },
    { LetterFeatureType("vig"), "village green" },
    { LetterFeatureType("vil"), "village" },
    { LetterFeatureType("vin"), "vineyard" },
    { LetterFeatureType("viw"), "viewpoint" },
    { LetterFeatureType("vol"), "volcano" },
    { LetterFeatureType("waf"), "waterfall" },
    { LetterFeatureType("wap"), "water park" },
    { LetterFeatureType("wat"), "water" },
    { LetterFeatureType("wer"), "weir" },
    { LetterFeatureType("wet"), "wetland" },
    { LetterFeatureType("wil"), "wilderness hut" },
    { LetterFeatureType("wis"), "windsock" },
    { LetterFeatureType("wlk"), "walking route" },
    { LetterFeatureType("woo"), "wood" },
    { LetterFeatureType("wor"), "works" },
    { LetterFeatureType("wpt"), "waypoint" },
    { LetterFeatureType("wtt"), "water tower" },
    { LetterFeatureType("wtw"), "water well" },
    { LetterFeatureType("zoo"), "zoo" },
    };

// Builds a map from type code to name over aCount rows starting at aRows. The result holds one
// entry per distinct code, so the vocabulary's repeated subway row adds nothing. A count of 0
// gives an empty map.
std::map<FeatureType, const char*> FeatureTypeNameMap(const FeatureTypeNameRow* aRows, size_t aCount)
    {
    std::map<FeatureType, const char*> names;
    // emplace does nothing when the key is already present, so for a repeated code the earlier
    // row's name stays. Rows need not be sorted, since the map orders its entries by code.
    for (size_t i = 0; i < aCount; i++)
        names.emplace(aRows[i].m_type, aRows[i].m_name);
    // Returned by value; TheFeatureTypeNames keeps the one built from the whole vocabulary.
    return names;
    }

namespace {

// Built at load and constant afterwards.
const std::map<FeatureType, const char*> TheFeatureTypeNames =
    FeatureTypeNameMap(KFeatureVocabulary, std::size(KFeatureVocabulary));

// The longest key NormalizeName will keep. Names longer than this once spaces and hyphens are
// removed cannot be looked up; "precision approach path indicator" keeps 30 and fits.
constexpr size_t KMaxNormalizedNameLength = 34;

// Tests only ASCII a to z. The 16-bit parameter takes units from either text width.
bool IsLowerCaseLetter(uint16_t aUnit) { return aUnit >= 'a' && aUnit <= 'z'; }
/**
The name without its spaces and hyphens. False when it holds any other character that is not a
lower-case letter a to z or a digit, or when more than 34 characters are kept.
*/
template<class C> bool NormalizeName(const C* aText, size_t aLength, std::string& aKey)
    {
    // Cleared first so a caller can reuse one buffer for many names, as ReverseFeatureTypeNames
    // does.
    aKey.clear();
    for (size_t i = 0; i < aLength; i++)
        {
        // Widening each unit to 16 bits lets one loop serve both 8-bit and 16-bit text. A char
        // byte above 127 is negative when char is signed and wraps to a value far above 'z', so it
        // is rejected below.
        const uint16_t c = uint16_t(aText[i]);
        // Spaces and hyphens vanish, so "unknown non-route", "unknown nonroute" and
        // "unknownnonroute" all give the key "unknownnonroute".
        if (c == ' ' || c == '-')
            continue;
        // Upper-case letters are rejected, not folded, so "Motorway" has no key and
        // FeatureTypeFromName returns 0x7FFF for it.
        if (!IsLowerCaseLetter(c) && !IsAsciiDigit(c))
            return false;
        // The check comes before the push, so at most 34 characters are kept and a 35th kept
        // character fails the whole name. On a false return aKey still holds the characters kept
        // so far, so callers use it only on true.
        if (aKey.size() == KMaxNormalizedNameLength)
            return false;
        aKey.push_back(char(c));
        }
    return true;
    }

// Pairs an alias with its code. The aliases are written without spaces because they go straight
// into the key map and are compared with normalized keys.
struct ShortName
    {
    const char* m_name;
    FeatureType m_type;
    };

// Added after the vocabulary's own names, and replacing them on a clash.
constexpr ShortName KShortNames[] =
    {
    { "other0", 24 }, { "other1", 25 }, { "other2", 26 }, { "other3", 27 },
    { "other4", 28 }, { "other5", 29 }, { "other6", 30 }, { "other7", 31 },
    { "pedestrian", 13 }, { "service", 12 }, { "residential", 10 }, { "unclassified", 9 },
    { "tertiary", 8 }, { "secondary", 6 }, { "secondarylink", 7 }, { "primary", 4 },
    { "primarylink", 5 }, { "trunk", 2 }, { "trunklink", 3 }
    };

// Three-letter codes of older data that stand for route types.
constexpr ShortName KOldRouteCodes[] =
    {
    { "bri", 20 }, { "cyc", 17 }, { "foo", 19 }, { "lir", 25 }, { "mon", 25 }, { "nar", 25 },
    { "pry", 24 }, { "rly", 24 }, { "ste", 21 }, { "swy", 26 }, { "tra", 25 }
    };

// Maps normalized names to codes for FeatureTypeFromName. It is built from TheFeatureTypeNames, so
// it sees one name per code.
const std::map<std::string, FeatureType>& ReverseFeatureTypeNames()
    {
    // A function-local static: concurrent first calls wait until the one that fills it is done.
    static const std::map<std::string, FeatureType> names = []
        {
        std::map<std::string, FeatureType> reverse;
        // One key buffer is reused for every name; NormalizeName clears it each time.
        std::string key;
        // The name map iterates in ascending code order and emplace keeps the first insert, so if
        // two names normalized to the same key the lower code would win.
        for (const auto& [type, name]: TheFeatureTypeNames)
            {
            const std::string_view text(name);
            // A name that fails NormalizeName gets no reverse entry: FeatureTypeName can still
            // produce it, but it cannot be looked up.
            if (NormalizeName(text.data(), text.size(), key))
                reverse.emplace(key, type);
            }
        // Assignment through operator[] overwrites. For example "trunk link" normalizes to
        // "trunklink" and finds 3, and "other0" to "other7" reach route types 24 to 31.
        for (const ShortName& s: KShortNames)
            reverse[s.m_name] = s.m_type;
        return reverse;
        }();
    // Returned by reference; the map lives until the program ends and is not changed after it is
    // built.
    return names;
    }

} // namespace

// Looks the code up in the vocabulary first. Otherwise a code whose fields unpack to letters is
// spelled out, and anything else is printed as a decimal number.
std::string FeatureTypeName(FeatureType aType)
    {
    const auto p = TheFeatureTypeNames.find(aType);
    // Every route code 0 to 32 and each letter code with a row is found here, so "zoo" comes from
    // the table, not from the unpacking below.
    if (p != TheFeatureTypeNames.end())
        return p->second;
    // 27483 is one more than the code of "zzz", (26 << 10) | (26 << 5) | 26 = 27482, so larger
    // values cannot be three packed letters.
    if (aType < 27483)
        {
        const unsigned first = aType >> 10;
        const unsigned second = (aType >> 5) & 31;
        const unsigned third = aType & 31;
        // The second and third five-bit fields must lie in 1 to 26. Adding 0x60 turns 1 into 'a',
        // so 1091 = (1 << 10) | (2 << 5) | 3 gives "abc" when that code has no vocabulary row.
        if (second >= 1 && second <= 26 && third >= 1 && third <= 26)
            return fmt::format("{}{}{}", char(0x60 + first), char(0x60 + second), char(0x60 + third));
        }
    // Reached by values above 27482, such as 40000, which comes back as "40000". It is also
    // reached by codes with a second or third field outside 1 to 26: 864 has a second field of 27
    // and gives "864".
    return fmt::format("{}", aType);
    }

// Returns KNoFeatureType for empty text, for text that does not normalize, and for keys shorter
// than three characters such as "ab".
FeatureType FeatureTypeFromName(const MString& aName)
    {
    std::string key;
    if (aName.Length() == 0 || !NormalizeName(aName.Data(), aName.Length(), key) || key.size() < 3)
        return KNoFeatureType;
    // A key of exactly three letters is packed directly, not looked up by name, so any three
    // letters give a code even without a vocabulary row. Three-character keys that contain a
    // digit, such as "ab1", go to the name map instead.
    if (key.size() == 3 && IsLowerCaseLetter(key[0]) && IsLowerCaseLetter(key[1]) && IsLowerCaseLetter(key[2]))
        {
        // Older route codes are checked first and win over the packed letters: "tra" gives route
        // type 25, not the letter code the vocabulary names "tramway".
        for (const ShortName& s: KOldRouteCodes)
            if (key == s.m_name)
                return s.m_type;
        // This is the same packing as LetterFeatureType, with 0x60 one below 'a', so "zoo" gives
        // (26 << 10) | (15 << 5) | 15 = 27119.
        return FeatureType(((key[0] - 0x60) << 10) | ((key[1] - 0x60) << 5) | (key[2] - 0x60));
        }
    // Longer keys are resolved through the reverse map: "motorway link" becomes "motorwaylink" and
    // gives 1. A miss gives 0x7FFF.
    const auto& names = ReverseFeatureTypeNames();
    const auto p = names.find(key);
    return p == names.end() ? KNoFeatureType : p->second;
    }

// 31 gives "unknown route", 40 gives "custom8" and 64 gives "invalid"; RouteTypeFromName maps each
// of the first two names back to its number.
std::string RouteTypeName(unsigned aRouteType)
    {
    // Every code 0 to 31 has a vocabulary row, so this path always returns a vocabulary name,
    // never letters or a number.
    if (aRouteType <= 31)
        return FeatureTypeName(FeatureType(aRouteType));
    if (aRouteType <= 63)
        return fmt::format("custom{}", aRouteType - 32);
    return "invalid";
    }

// Tries vocabulary names and aliases first, then the form "custom" followed by a number. Anything
// else falls back to the unknown route type 31.
unsigned RouteTypeFromName(const MString& aName)
    {
    const FeatureType type = FeatureTypeFromName(aName);
    // Only codes 0 to 31 count as routes here. "unknown non-route" gives 32 and 0x7FFF means no
    // match, and both fall through to the custom check.
    if (type < 32)
        return type;
    constexpr unsigned KPrefixLength = 6;
    // The prefix test runs on the raw text, without normalization, so "custom8" matches but
    // "Custom8" does not and gives 31.
    if (aName.Length() >= KPrefixLength && aName.First(KPrefixLength) == "custom")
        {
        // The number is read from the text after the six-character prefix, so "custom8" gives 8
        // and then route type 40.
        const int32_t custom = aName.Substring(KPrefixLength, aName.Length() - KPrefixLength).ToInt32();
        // Numbers outside 0 to 31, such as "custom32", fall back to 31 rather than reaching past
        // route type 63.
        if (custom >= 0 && custom <= 31)
            return 32 + unsigned(custom);
        }
    return KUnknownRouteType;
    }

} // namespace HalvorineCore
