// Test support: replies of the geocoding web service in its own form, trimmed, for the tests and
// the fuzz seeds of their readers.
#pragma once

namespace HalvorineTest::GeocodingReplies {

/** Places as the service's forward search answers them, trimmed. */
constexpr char KPlaces[] = R"({"type":"FeatureCollection","features":[
{"type":"Feature","id":"dXJuOm1ieHBsYzpBUVRC","geometry":{"type":"Point","coordinates":[-0.127758,51.507351]},
 "properties":{"mapbox_id":"dXJuOm1ieHBsYzpBUVRC","feature_type":"place","full_address":"London, Greater London, United Kingdom",
  "name":"London","name_preferred":"London Town","coordinates":{"longitude":-0.127758,"latitude":51.507351},
  "place_formatted":"Greater London, United Kingdom","bbox":[-0.51,51.28,0.33,51.69]}},
{"type":"Feature","geometry":{"type":"Point","coordinates":[2.3522,48.8566]},
 "properties":{"feature_type":"street","name":"Rue de Rivoli","full_address":"Rue de Rivoli, 75001 Paris, France"}},
{"type":"Feature","geometry":{"type":"Point","coordinates":[13.35,52.51]},
 "properties":{"feature_type":"poi","name":"Caf\u00e9 Einstein","maki":"cafe"}}
],"attribution":"NOTICE: (c) 2026"})";

/** An address as the service's reverse geocoding answers it, trimmed. */
constexpr char KAddress[] = R"({"type":"FeatureCollection","features":[
{"type":"Feature","geometry":{"type":"Point","coordinates":[-0.1277,51.5073]},
 "properties":{"feature_type":"address","name":"12 High Street","context":{
  "address":{"mapbox_id":"x","address_number":"12","street_name":"High Street","name":"12 High Street"},
  "street":{"mapbox_id":"y","name":"High Street"},"postcode":{"name":"SW1A 2AA"},"locality":{"name":"Westminster"},
  "place":{"name":"London"},"district":{"name":"Greater London"},"region":{"name":"England","region_code":"ENG"},
  "country":{"name":"United Kingdom","country_code":"GB"},"neighborhood":{"name":"St James's"}}}}]})";

} // namespace HalvorineTest::GeocodingReplies
