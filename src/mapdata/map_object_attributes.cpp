// MapObject: attribute look-ups, descriptions, text matching, merging and geocoding.

#include <climits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/char_properties.h"
#include "core/tokenizer.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/font.h"
#include "mapdata/map_object.h"
#include "mapdata/map_object_match.h"
#include "mapdata/geocode_item.h"
#include "mapdata/reserved_names.h"

namespace HalvorineCore {

namespace {

// Separates the alternative keys in the path given to StringAttributeUsingPath.
constexpr uint16_t KPathSeparator = ';';

// GeoCodeType recognises boundaries by this feature type and then reads the admin level from the
// sub-type.
constexpr FeatureType KBoundaryType = LetterFeatureType("bou");

// The geocoding types of admin areas 1 to 10, for boundaries whose sub-type is the admin level.
constexpr GeoCodeType KAdminAreaGeoCodeType[10] = { 44, 42, 41, 40, 39, 38, 29, 28, 27, 26 };

// The geocoding type of buildings, whose names GeoCodeItem extends with the house name and number.
constexpr GeoCodeType KBuildingGeoCodeType = 3;
// GeoCodeItem adds the reference to the name of objects whose geocoding type falls in this
// inclusive range.
constexpr GeoCodeType KFirstMajorRoadGeoCodeType = 16;
constexpr GeoCodeType KLastMajorRoadGeoCodeType = 20;
// Given to objects on the "postcode" layer; for them GeoCodeItem uses the name as the post code
// when none is stored.
constexpr GeoCodeType KPostcodeGeoCodeType = 25;

bool Qualifies(const Text& aValue, Font* aFont)
    {
    // An empty value never qualifies. With a font, the value must also be drawable by it, so a
    // name in a script the font lacks is passed over for the next candidate.
    return aValue.Length() && (!aFont || aFont->CanDrawText(aValue));
    }

// White space and the units that join the words of a name; each ends a word in a phrase match.
bool IsWordSeparator(uint16_t aUnit)
    {
    return aUnit == '\'' || aUnit == '-' || aUnit == ':' || aUnit == '/' || Char(aUnit).IsWhitespace();
    }

// A symbol here is what the ignore-symbols flag passes over: neither a letter or digit nor
// anything that can end a word.
bool IsSymbol(uint16_t aUnit)
    {
    return !IsWordSeparator(aUnit) && !Char(aUnit).IsAlphanumeric();
    }

bool IsWordBoundary(const MString& aValue, unsigned aPosition, bool aIgnoreSymbols)
    {
    const unsigned length = aValue.Length();
    // The two ends of the value always count as boundaries.
    if (aPosition == 0 || aPosition >= length)
        return true;
    unsigned after = aPosition;
    unsigned before = aPosition;
    // With symbols ignored, symbols on either side are skipped first. So in "(Ives)" position 1 is
    // a boundary, because only '(' lies before it.
    if (aIgnoreSymbols)
        {
        while (after < length && IsSymbol(aValue[after]))
            after++;
        while (before > 0 && IsSymbol(aValue[before - 1]))
            before--;
        if (after == length || before == 0)
            return true;
        }
    // Otherwise a boundary needs a word separator just after or just before the position.
    return IsWordSeparator(aValue[after]) || IsWordSeparator(aValue[before - 1]);
    }

// Finds aText in aValue as Match requires; on success sets aStart and aEnd.
bool FindInValue(const MString& aValue, const MString& aText, StringMatchMethod aMethod, bool aPhrase,
                 unsigned& aStart, unsigned& aEnd)
    {
    const bool prefix = aMethod.AnyAreSet(StringMatchMethodFlag::PrefixFlag);
    const unsigned length = aValue.Length();
    // Without phrase matching, the text must match at the very start of the value and, unless
    // prefix matching is asked for, reach its end. So "Main" matches the value "Main" but not
    // "Main Street".
    if (!aPhrase)
        {
        unsigned end;
        if (aValue.Find(aText, aMethod, &end) != 0 || (!prefix && end != length))
            return false;
        aStart = 0;
        aEnd = end;
        return true;
        }

    const bool ignoreSymbols = aMethod.AnyAreSet(StringMatchMethodFlag::IgnoreSymbolsFlag);
    for (unsigned from = 0; from < length; )
        {
        unsigned end;
        // Find reports positions within the substring, so both positions are shifted by from to
        // index the whole value.
        const unsigned found = aValue.Substring(from, length - from).Find(aText, aMethod, &end);
        if (found == KNotFound)
            return false;
        const unsigned start = from + found;
        end += from;
        // The start must be a word boundary, and the end must be one too unless prefix matching is
        // on. "ford" found at 2 in "Oxford Road" is rejected, the search resumes at 3 and fails.
        if (IsWordBoundary(aValue, start, ignoreSymbols) && (prefix || IsWordBoundary(aValue, end, ignoreSymbols)))
            {
            aStart = start;
            aEnd = end;
            return true;
            }
        // Resuming one past the rejected start lets an overlapping later occurrence still be
        // found.
        from = start + 1;
        }
    return false;
    }

// The members of a turn restriction "_R": two units each, bit 0 of each unit unused; of the 30
// bits left (the first unit's highest) bits 3-29 are the object id, bit 0 "via", bit 1 "to",
// bit 2 positive.
std::string TurnRestrictionText(const MString& aValue)
    {
    std::string text = "[";
    // Pairs are read while two units remain, so a trailing odd unit is ignored. Units 2 and 26
    // give bits 32781, printed as "id=4097 role=via positive".
    for (unsigned i = 0; i + 1 < aValue.Length(); i += 2)
        {
        const uint32_t bits = (uint32_t(aValue[i] >> 1) << 15) | uint32_t(aValue[i + 1] >> 1);
        // "via" wins when both role bits are set; with neither bit set the role is "from".
        const char* role = (bits & 1) ? "via" : (bits & 2) ? "to" : "from";
        if (i)
            text += ", ";
        text += fmt::format("id={} role={}{}", bits >> 3, role, (bits & 4) ? " positive" : "");
        }
    text += "]";
    return text;
    }

bool MatchesAny(const MString& aKey, const std::vector<String>& aPatterns)
    {
    // A key is selected if any wildcard pattern matches it; an empty pattern list selects nothing.
    for (const String& pattern : aPatterns)
        if (aKey.WildMatch(pattern))
            return true;
    return false;
    }

void AppendItem(String& aText, const char* aKey, const String& aValue, unsigned& aCount)
    {
    aText.AppendCommaSeparated(String(aKey), aValue, aCount, UINT_MAX);
    }

void AppendFlag(String& aText, const char* aValue, unsigned& aCount)
    {
    aText.AppendCommaSeparated(String(), String(aValue), aCount, UINT_MAX);
    }

} // namespace

Text MapObject::StringAttributeUsingPath(const MString& aPath, const MString& aKey, Font* aFont) const
    {
    const Text attributes = StringAttributes();
    const unsigned length = aPath.Length();
    unsigned itemStart = 0;
    // An empty path is one empty item; a trailing ';' ends with one.
    for (;;)
        {
        unsigned itemEnd = itemStart;
        while (itemEnd < length && aPath[itemEnd] != KPathSeparator)
            itemEnd++;
        // An empty item, from an empty path, ";;" or a trailing ';', stands for aKey, with the
        // label as fallback. Path "pco;addr:postcode" tries "pco" and then "addr:postcode" and
        // returns the first value that qualifies.
        if (itemEnd == itemStart)
            {
            Text value = attributes.Attribute(aKey);
            if (value.Length() == 0)
                value = Label();
            if (Qualifies(value, aFont))
                return value;
            }
        else
            {
            const Text value = attributes.Attribute(aPath.Substring(itemStart, itemEnd - itemStart));
            if (Qualifies(value, aFont))
                return value;
            }
        // When the last item yields nothing, an empty text is returned.
        if (itemEnd >= length)
            return Text();
        itemStart = itemEnd + 1;
        }
    }

Text MapObject::StringAttributeForLocale(const MString& aKey, const char* aLocale) const
    {
    const Text attributes = StringAttributes();
    if (aLocale && *aLocale)
        {
        // For locale "en_GB" and an empty key this tries "name:en_GB", then "name:en", and finally
        // the plain aKey.
        String key = aKey.Length() ? String(aKey) : String("name");
        key.Append(String(":"));
        const unsigned baseLength = key.Length();
        key.Append(String(aLocale));
        Text value = attributes.Attribute(key);
        if (value.Length())
            return value;
        // The two-letter fallback applies only to locales longer than two characters. baseLength
        // keeps the "key:" prefix, so only the locale part is swapped.
        if (std::char_traits<char>::length(aLocale) > 2)
            {
            key = String(key.Data(), baseLength);
            key.Append(String(aLocale, 2));
            value = attributes.Attribute(key);
            if (value.Length())
                return value;
            }
        }
    // Used without a locale, or when no localised value exists; this looks up aKey as given, not
    // "name".
    return attributes.Attribute(aKey);
    }

std::map<String, String> MapObject::StringAttributeMap() const
    {
    std::map<String, String> map;
    unsigned position = 0;
    Text key;
    Text value;
    while (NextStringAttribute(position, key, value))
        map.emplace(String(key), String(value));
    return map;
    }

bool MapObject::NextStringAttribute(unsigned& aPosition, Text& aKey, Text& aValue) const
    {
    const Text attributes = StringAttributes();
    // An empty attribute text yields no items and clears both outputs instead of going to
    // NextAttribute.
    if (attributes.Length() == 0)
        {
        aKey = Text();
        aValue = Text();
        return false;
        }
    return attributes.NextAttribute(aPosition, aKey, aValue);
    }

String MapObject::GenericName(const char*) const
    {
    // The locale is ignored; the name comes from the feature type alone.
    return String(FeatureTypeName(m_featureInfo.Type()));
    }

std::string MapObject::Description() const
    {
    std::string text = StringAttributes().CreateUtf8String();
    text += '[';
    text += m_layer->CreateUtf8String();
    text += ',';
    text += FeatureTypeName(m_featureInfo.Type());
    text += ',';
    switch (m_type)
        {
        case MapObjectType::KPoint: text += '.'; break;
        case MapObjectType::KLine: text += '-'; break;
        case MapObjectType::KPolygon: text += '@'; break;
        case MapObjectType::KArray: text += '#'; break;
        default: break;
        }
    text += ']';
    // The NUL separators in the attribute text become '|', so the whole description reads as one
    // line ending in "[layer,feature type,symbol]".
    for (char& c : text)
        if (c == 0)
            c = '|';
    return text;
    }

std::string MapObject::VerboseDescription() const
    {
    String text;
    unsigned count = 0;
    const HalvorineCore::FeatureInfo info = m_featureInfo;
    const FeatureType type = info.Type();
    const bool route = info.Route();

    AppendItem(text, "id", String(fmt::format("{}", m_id)), count);
    // The label goes in with an empty key.
    text.AppendCommaSeparated(String(), String(Label()), count, UINT_MAX);
    AppendItem(text, "layer", *m_layer, count);
    // m_type can hold any int32 value through SetType, so a value outside the enum is shown as
    // invalid instead of as an empty name.
    const bool validType = m_type >= MapObjectType::KPoint && m_type <= MapObjectType::KArray;
    AppendItem(text, "object type", String(validType ? MapObjectTypeName(m_type) : " [invalid object type]"), count);
    AppendItem(text, "feature type", String(FeatureTypeName(type)), count);
    // Route objects show no sub-type, matching SetSubType, which refuses them.
    if (!route && info.SubType())
        AppendItem(text, "sub-type", String(fmt::format("{}", info.SubType())), count);
    if (info.Level())
        AppendItem(text, "level", String(fmt::format("{}", info.Level())), count);

    // These flags apply to feature types up to KUnknownRouteType; the route-only ones also need
    // the route bit.
    if (type <= KUnknownRouteType)
        {
        if (route && info.SpeedLimit())
            AppendItem(text, "speed limit", String(fmt::format("{} kph", info.SpeedLimit())), count);
        if (info.Bridge())
            AppendFlag(text, "bridge", count);
        if (info.Tunnel())
            AppendFlag(text, "tunnel", count);
        if (route && info.Toll())
            AppendFlag(text, "toll", count);
        if (FeatureTypeIsRoad(type))
            {
            if (route && info.Roundabout())
                AppendFlag(text, "roundabout", count);
            if (StringAttributes().Attribute(String("_R")).Length())
                AppendFlag(text, "restricted turn", count);
            // One-way takes precedence. Every other road that is not a drive-on-left route,
            // including roads that are not routes, is listed as drive on right.
            if (route && info.OneWay())
                AppendFlag(text, "one-way", count);
            else if (route && info.DriveOnLeft())
                AppendFlag(text, "drive on left", count);
            else
                AppendFlag(text, "drive on right", count);
            }
        if (route)
            {
            const bool pedestrians = info.PedestriansRestricted();
            const bool cycles = info.CyclesRestricted();
            // With motor vehicles restricted, the text names who may still pass: pedestrians
            // restricted but cycles allowed gives "cycle access only".
            if (info.MotorVehiclesRestricted())
                {
                const char* access = pedestrians ? (cycles ? "no normal access" : "cycle access only")
                                                 : (cycles ? "pedestrian access only" : "pedestrian and cycle access only");
                AppendFlag(text, access, count);
                }
            else if (cycles && pedestrians)
                AppendFlag(text, "motor vehicle access only", count);
            else if (cycles)
                AppendFlag(text, "no access for cycles", count);
            else if (pedestrians)
                AppendFlag(text, "no access for pedestrians", count);
            if (info.EmergencyVehiclesRestricted())
                AppendFlag(text, "no access for emergency vehicles", count);
            if (info.OtherAccessRestricted())
                AppendFlag(text, "other access rules", count);
            }
        }

    const Text attributes = StringAttributes();
    unsigned attributeCount = 0;
    unsigned position = 0;
    Text key;
    Text value;
    // The attributes follow after "; " with their own counter, so the comma list starts afresh.
    while (attributes.Length() && attributes.NextAttribute(position, key, value))
        {
        // Items with an empty key or value are skipped.
        if (key.Length() == 0 || value.Length() == 0)
            continue;
        if (attributeCount == 0 && text.Length())
            text.Append(String("; "));
        const bool turnRestriction = key == "_R";
        // The "_R" turn restriction is decoded into readable members instead of being shown as raw
        // units.
        const String shown = turnRestriction ? String(TurnRestrictionText(value)) : String(value);
        text.AppendCommaSeparated(String(key), shown, attributeCount, UINT_MAX);
        }

    // Objects whose Bitmap is null get no size.
    if (const HalvorineCore::Bitmap* bitmap = Bitmap())
        text.Append(String(fmt::format("; bitmap width={}, height={}", bitmap->Width(), bitmap->Height())));
    return text.CreateUtf8String();
    }

double MapObject::DimensionAttribute(const MString& aKey) const
    {
    return StringAttributes().Attribute(aKey).ToDimension();
    }

double MapObject::Top() const
    {
    // Top and Bottom read their heights through DimensionAttribute.
    return DimensionAttribute(String(KTopAttribute));
    }

double MapObject::Bottom() const
    {
    return DimensionAttribute(String(KBottomAttribute));
    }

Result MapObject::SetSubType(unsigned aSubType)
    {
    // Route objects are refused. Values 0 to 2047 are stored; larger ones are rejected and leave
    // the feature info unchanged.
    if (m_featureInfo.Route())
        return KErrorUnimplemented;
    if (aSubType >= 2048)
        return KErrorInvalidParameter;
    m_featureInfo.SetField(HalvorineCore::FeatureInfo::KSubType, aSubType);
    return KErrorNone;
    }

MapObjectMatch MapObject::Match(const MString& aText, StringMatchMethod aMethod, const MString* aAttributes, bool aPhrase) const
    {
    std::vector<String> patterns;
    bool searchLabel = true;
    // aAttributes lists wildcard key patterns separated by spaces or commas, with "$" standing for
    // the label. "name* $" searches the label and every key matching "name*"; a null list searches
    // every item.
    if (aAttributes)
        {
        static const uint16_t KSeparators[] = { ' ', ',', 0 };
        TStringTokenizer tokenizer(*aAttributes, KSeparators);
        patterns = tokenizer.Tokenize();
        searchLabel = false;
        for (const String& pattern : patterns)
            if (pattern == "$")
                searchLabel = true;
        }

    MapObjectMatch match;
    const Text attributes = StringAttributes();
    if (attributes.Length() == 0)
        return match;
    unsigned position = 0;
    Text key;
    Text value;
    // Only the first item counts as the label.
    for (bool isLabel = true; attributes.NextAttribute(position, key, value); isLabel = false)
        {
        if (value.Length() == 0)
            continue;
        // The label has no key to match a pattern against; only "$" selects it.
        if (aAttributes && !(isLabel ? searchLabel : MatchesAny(key, patterns)))
            continue;
        unsigned start;
        unsigned end;
        if (!FindInValue(value, aText, aMethod, aPhrase, start, end))
            continue;
        // The reported range is trimmed of white space at both ends, so it never starts or ends on
        // a space.
        while (start < end && Char(value[start]).IsWhitespace())
            start++;
        while (end > start && Char(value[end - 1]).IsWhitespace())
            end--;
        // The first qualifying item wins; later attributes are not examined.
        match.found = true;
        match.key = key;
        match.value = value;
        match.start = start;
        match.end = end;
        return match;
        }
    return match;
    }

bool MapObject::Mergeable(const MapObject& aOther) const
    {
    // Objects merge only when object type, layer text and feature type agree. They then also need
    // the same non-empty label or, failing that, the same non-empty reference.
    if (m_type != aOther.m_type || *m_layer != *aOther.m_layer || m_featureInfo.Type() != aOther.m_featureInfo.Type())
        return false;
    const Text label = Label();
    if (label.Length() && label == aOther.Label())
        return true;
    const String ref(KRefAttribute);
    const Text reference = StringAttributes().Attribute(ref);
    return reference.Length() && reference == aOther.StringAttributes().Attribute(ref);
    }

GeoCodeType MapObject::GeoCodeType() const
    {
    const FeatureType type = m_featureInfo.Type();
    // A type mapped from the feature type wins; zero means there is no mapping.
    if (const HalvorineCore::GeoCodeType fromType = GeoCodeTypeFromFeatureType(type))
        return fromType;
    if (type == KBoundaryType)
        {
        const unsigned level = m_featureInfo.SubType();
        // Only boundary polygons with admin level 1 to 10 are geocoded, level 2 giving 42; other
        // boundaries give 0.
        if (m_type == MapObjectType::KPolygon && level >= 1 && level <= 10)
            return KAdminAreaGeoCodeType[level - 1];
        return 0;
        }
    // The remaining objects are typed by layer name; any other layer gives 0.
    const String& layer = *m_layer;
    if (layer == "postcode")
        return KPostcodeGeoCodeType;
    if (layer == "address")
        return 2;
    if (layer == "_position")
        return 1;
    return 0;
    }

GeoCodeItem MapObject::GeoCodeItem(const char* aLocale) const
    {
    HalvorineCore::GeoCodeItem item;
    item.type = GeoCodeType();
    // The name is the localised "name:" value, falling back to the attribute with an empty key.
    item.name = StringAttributeForLocale(Text(), aLocale);
    if (item.type == KBuildingGeoCodeType)
        {
        // The house name and number are appended in that order, joined by ", ". A building with no
        // name and number "12" gets "12".
        for (const char* key : { "addr:housename", "addr:housenumber" })
            {
            const Text value = StringAttributeForLocale(String(key), aLocale);
            if (value.Length() == 0)
                continue;
            if (item.name.Length())
                item.name.Append(String(", "));
            item.name.Append(value);
            }
        }
    else if (item.type >= KFirstMajorRoadGeoCodeType && item.type <= KLastMajorRoadGeoCodeType)
        {
        const Text reference = StringAttributes().Attribute(String(KRefAttribute));
        if (reference.Length())
            {
            if (item.name.Length())
                {
                item.name.Append(String(" ("));
                item.name.Append(reference);
                item.name.Append(String(")"));
                }
            else
                item.name = reference;
            }
        }
    // The post code is the first value that is not empty among these four keys, taken in order.
    item.postcode = StringAttributeUsingPath(String("pco;addr:postcode;pcol;pcor"), Text(), nullptr);
    // A postcode object with none of those keys uses its own name as the post code.
    if (item.type == KPostcodeGeoCodeType && item.postcode.Length() == 0)
        item.postcode = item.name;
    return item;
    }

} // namespace HalvorineCore
