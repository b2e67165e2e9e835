// Text search, street search and reverse geocoding of vector-tile databases through the geocoding
// web service, and the readers of its replies.
#include "online/online_geocoding.h"

#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "core/json_reading.h"
#include "core/result.h"
#include "geometry/projection.h"
#include "mapdata/map_object.h"
#include "online/access_key.h"
#include "online/fetch.h"
#include "online/vector_tile_client.h"
#include "online/vector_tile_database.h"

namespace HalvorineCore::Mvt {

// Named, so that a unity build cannot meet these names in another file's anonymous namespace.
namespace {
namespace GeocodingReply {

// Every reading checks what it reads: the reply comes from outside.
using JsonReading::JsonValue;
using JsonReading::Member;
using JsonReading::Parse;
using JsonReading::StringOf;

/** The text of a JSON string; a NUL in it is dropped, as it would end the attribute it goes into. */
String TextOf(const JsonValue& aValue)
    {
    std::string text = JsonReading::WholeString(aValue);
    std::erase(text, '\0');
    return String(text);
    }

/** The "features" array of a feature collection. */
const JsonValue& Features(const rapidjson::Document& aDocument)
    {
    // Only a document whose "type" is exactly "FeatureCollection" is read. A reply that is a
    // single Feature, or whose "features" is not an array, counts as corrupt rather than as no
    // results.
    if (std::strcmp(StringOf(Member(aDocument, "type")), "FeatureCollection") != 0)
        throw Result(KErrorCorrupt);
    const JsonValue& features = Member(aDocument, "features");
    if (!features.IsArray())
        throw Result(KErrorCorrupt);
    return features;
    }

// Finds the feature type by an exact, case-sensitive match over the table. "region" gives the
// third entry's type, while "Region" or an unlisted kind such as "poi" falls through to a default
// FeatureInfo. "street" gets KUnknownRouteType rather than a letter code.
FeatureInfo FeatureInfoOfType(const char* aType)
    {
    struct TEntry { const char* name; FeatureType type; };
    static const TEntry table[] =
        {
        { "place", LetterFeatureType("loc") }, { "locality", LetterFeatureType("loc") }, { "region", LetterFeatureType("reg") },
        { "country", LetterFeatureType("cry") }, { "postcode", LetterFeatureType("pco") }, { "district", LetterFeatureType("dst") },
        { "neighborhood", LetterFeatureType("nei") }, { "street", KUnknownRouteType }, { "address", LetterFeatureType("add") },
        };
    for (const TEntry& entry: table)
        if (std::strcmp(aType, entry.name) == 0)
            return FeatureInfo(entry.type);
    return FeatureInfo();
    }

void ReadFeature(const JsonValue& aFeature, const std::shared_ptr<Projection>& aProjection, const MapObjectCallback& aFound)
    {
    // The geometry kind is tested before anything is built, so a line or polygon place throws
    // KErrorUnimplemented and stops the whole reply.
    const JsonValue& geometry = Member(aFeature, "geometry");
    if (std::strcmp(StringOf(Member(geometry, "type")), "Point") != 0)
        throw Result(KErrorUnimplemented);
    static const RefCountedString KFoundLayer("found");
    auto object = std::make_unique<COnCurveMapObject>(KFoundLayer, MapObjectType::KPoint, aProjection, 0, -1);
    const JsonValue& properties = Member(aFeature, "properties");
    object->SetFeatureInfo(FeatureInfoOfType(StringOf(Member(properties, "feature_type"))));

    const JsonValue& coordinates = Member(geometry, "coordinates");
    // Index 0 becomes x and index 1 becomes y; a third number, such as an altitude, is accepted
    // and ignored. The shape is checked before the projection, so a malformed place reports
    // KErrorCorrupt even when there is no projection.
    if (!coordinates.IsArray() || coordinates.Size() < 2 || !coordinates[0].IsNumber() || !coordinates[1].IsNumber())
        throw Result(KErrorCorrupt);
    if (!aProjection)
        throw Result(KErrorNoProjection);
    const Point2<double> position = aProjection->Project(Point2<double>(coordinates[0].GetDouble(), coordinates[1].GetDouble()));
    object->AppendContour().AppendPointEvenIfSame(Point(CheckedRound(position.x), CheckedRound(position.y)));

    static const String KAltName("alt_name");
    static const String KFullAddress("addr:full");
    // Members are visited in the order the reply gives them. Any member other than the three
    // below, including "feature_type", is skipped here.
    for (const auto& member: properties.GetObject())
        {
        const char* name = member.name.GetString();
        if (std::strcmp(name, "name") == 0)
            object->SetLabel(TextOf(member.value));
        else if (std::strcmp(name, "name_preferred") == 0)
            object->SetStringAttribute(KAltName, TextOf(member.value));
        else if (std::strcmp(name, "full_address") == 0)
            object->SetStringAttribute(KFullAddress, TextOf(member.value));
        }
    aFound(std::move(object));
    }

} // namespace GeocodingReply
} // namespace


// An empty "features" array is no error: the reply is read and the callback is never called.
void ReadGeocodingReply(const std::string& aJson, const std::shared_ptr<Projection>& aProjection, const MapObjectCallback& aFound)
    {
    rapidjson::Document document;
    GeocodingReply::Parse(document, aJson);
    for (const rapidjson::Value& feature: GeocodingReply::Features(document).GetArray())
        GeocodingReply::ReadFeature(feature, aProjection, aFound);
    }

Address ReadReverseGeocodingReply(const std::string& aJson)
    {
    rapidjson::Document document;
    GeocodingReply::Parse(document, aJson);
    const rapidjson::Value& features = GeocodingReply::Features(document);
    if (features.Empty())
        throw Result(KErrorNotFound);
    // Only the first place is read; any later places are ignored.
    const rapidjson::Value& properties = GeocodingReply::Member(features[0], "properties");
    if (!properties.IsObject())
        throw Result(KErrorCorrupt);
    Address address;
    const auto context = properties.FindMember("context");
    if (context == properties.MemberEnd())
        return address;
    if (!context->value.IsObject())
        throw Result(KErrorCorrupt);
    // Pointers to members let one loop fill any field. The names do not match one to one:
    // "locality" fills subLocality, "place" fills locality, "district" fills subAdminArea and
    // "region" fills adminArea. So a context {"place":{"name":"Bergen"}} sets address.locality to
    // Bergen.
    struct TField { const char* member; String Address::* field; };
    static const TField fields[] =
        {
        { "street", &Address::street }, { "locality", &Address::subLocality }, { "place", &Address::locality },
        { "district", &Address::subAdminArea }, { "region", &Address::adminArea }, { "country", &Address::country },
        { "postcode", &Address::postCode },
        };
    for (const auto& member: context->value.GetObject())
        {
        const char* name = member.name.GetString();
        // The building number sits in "address_number", not in "name" as for the other members, so
        // it is read apart. Without it, the building stays empty.
        if (std::strcmp(name, "address") == 0)
            {
            if (!member.value.IsObject())
                throw Result(KErrorCorrupt);
            const auto number = member.value.FindMember("address_number");
            if (number != member.value.MemberEnd())
                address.building = GeocodingReply::TextOf(number->value);
            continue;
            }
        // Unlisted context members are skipped. The break ends the table scan at the first match,
        // since each name appears once in the table.
        for (const TField& field: fields)
            if (std::strcmp(name, field.member) == 0)
                {
                // A listed member must carry a "name". Its text replaces any earlier value of the
                // same field.
                address.*field.field = GeocodingReply::TextOf(GeocodingReply::Member(member.value, "name"));
                break;
                }
        }
    return address;
    }

// The database's side: the requests.

std::string DataBase::PermanentParameter() const
    {
    // With no provider parameters at all, no parameter is added.
    const std::shared_ptr<ProviderParamMap> parameters = ProviderParam();
    if (!parameters)
        return std::string();
    const auto found = parameters->find("mapbox/geocoding/permanent");
    // Only the exact text "true" turns the flag on; "1" or "TRUE" leave it off.
    return found != parameters->end() && found->second == "true" ? "&permanent=true" : std::string();
    }

std::string DataBase::BoundingBoxParameter(const ClipRegion& aClip) const
    {
    // An empty clip leaves the search unbounded instead of sending an empty box.
    const Rect& bounds = aClip.Bounds();
    if (bounds.IsEmpty())
        return std::string();
    // The clip is in map coordinates; the inverse projection turns it into degrees, written as min
    // x, min y, max x, max y.
    const RectFP degrees = m_projection->InverseRect(RectFP(bounds));
    return fmt::format("&bbox={},{},{},{}", degrees.min.x, degrees.min.y, degrees.max.x, degrees.max.y);
    }

std::string DataBase::Geocode(const std::string& aRequest) const
    {
    // The key check comes before the URL is built, and an empty key skips the check entirely.
    const std::string& key = m_client->AccessKey();
    if (!key.empty() && !Tresk::KeyMayBeSentTo(m_geocodingService))
        throw Result(KErrorInvalidParameter);
    // The key is percent-encoded like every other value, so that it cannot add parameters of its own.
    const std::string url = m_geocodingService + aRequest + "&access_token=" + String(key).PercentEncode();
    int status = 0;
    std::string reply = Tresk::Fetch(url, std::string(), status, KMaximumGeocodingReplyLength);
    // A reply over the length cap is reported as corrupt rather than as a network failure.
    if (status == Tresk::KStatusTooLong)
        throw Result(KErrorCorrupt);
    // Any status outside 200 to 299 gives KErrorInternetIo and the body is dropped. Status starts
    // at 0, so a fetch that sets none also fails here.
    if (status < 200 || status > 299)
        throw Result(KErrorInternetIo);
    return reply;
    }

void DataBase::ParseGeoJSONFeatureCollection(const std::string& aJson, MapObjectCallback aFound) const
    {
    ReadGeocodingReply(aJson, m_projection, aFound);
    }

void DataBase::FindText(MapObjectCallback aCallback, const FindTextParam& aParam, std::chrono::steady_clock::time_point)
    {
    if (aParam.text.Length() == 0)
        throw Result(KErrorInvalidParameter);
    // The query text is percent-encoded, so characters such as & or = in it stay inside the q
    // value.
    std::string request = "/search/geocode/v6/forward?q=" + aParam.text.PercentEncode();
    request += PermanentParameter();
    if (aParam.matchMethod.AnyAreSet(StringMatchMethodFlag::PrefixFlag))
        request += "&autocomplete=true";
    request += BoundingBoxParameter(aParam.clip);
    ParseGeoJSONFeatureCollection(Geocode(request), aCallback);
    }

void DataBase::FindStreets(MapObjectCallback aCallback, const FindStreetsParam& aParam, const AbbreviationDictionary&)
    {
    if (aParam.street.Length() == 0)
        throw Result(KErrorInvalidParameter);
    std::string request = "/search/geocode/v6/forward?street=" + aParam.street.PercentEncode();
    // Each optional field is added only when it is non-empty, so an empty postcode sends no
    // postcode parameter rather than an empty one.
    if (aParam.building.Length())
        request += "&address_number=" + aParam.building.PercentEncode();
    if (aParam.locality.Length())
        request += "&place=" + aParam.locality.PercentEncode();
    if (aParam.postcode.Length())
        request += "&postcode=" + aParam.postcode.PercentEncode();
    request += BoundingBoxParameter(aParam.clip);
    if (aParam.matchMethod.AnyAreSet(StringMatchMethodFlag::PrefixFlag))
        request += "&autocomplete=true";
    request += PermanentParameter();
    ParseGeoJSONFeatureCollection(Geocode(request), aCallback);
    }

Address DataBase::ReverseGeocode(double aLongitude, double aLatitude, const char* aLanguage)
    {
    // NaN or infinite coordinates are refused before formatting, since they would be written as
    // text that is no number.
    if (!std::isfinite(aLongitude) || !std::isfinite(aLatitude))
        throw Result(KErrorInvalidParameter);
    std::string request = fmt::format("/search/geocode/v6/reverse?longitude={}&latitude={}", aLongitude, aLatitude);
    // A null or empty language adds no language parameter.
    if (aLanguage && *aLanguage)
        request += "&language=" + String(aLanguage).PercentEncode();
    request += PermanentParameter();
    return ReadReverseGeocodingReply(Geocode(request));
    }

} // namespace HalvorineCore::Mvt
