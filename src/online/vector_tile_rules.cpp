// The import rules compiled into the library for vector tiles: which tile layers and tags become
// which map layers, feature types, feature-code flags and attributes.
#include "online/vector_tile_rules.h"

namespace HalvorineCore {

namespace {

// Tile layers and tags as the common published vector-tile schemas name them, with "-" in tag
// keys already turned into "_". At most one group runs per feature: the first tests its tile
// layer and every later one is an else-rule of the chain.
const char KVectorTileImportRulesText[] = R"RULES(
<?xml version="1.0" encoding="UTF-8"?>
<HalvorineImportRules>
<file_type name="*.mvt">
  <!-- Label and names in other languages, for every feature. -->
  <set name="" value="name"/>
  <set name="name:ar" value="name_ar"/>
  <set name="name:en" value="name_en"/>
  <set name="name:es" value="name_es"/>
  <set name="name:fr" value="name_fr"/>
  <set name="name:de" value="name_de"/>
  <set name="name:it" value="name_it"/>
  <set name="name:pt" value="name_pt"/>
  <set name="name:ru" value="name_ru"/>
  <set name="name:zh_Hans" value="name_zh_Hans"/>
  <set name="name:zh_Hant" value="name_zh_Hant"/>
  <set name="name:ja" value="name_ja"/>
  <set name="name:ko" value="name_ko"/>
  <set name="name:vi" value="name_vi"/>
  <group test='@layer="admin"'>
    <set_layer test='admin_level=0' name="boundary/major"/>
    <set_layer else='1' name="boundary/minor"/>
    <set_sub_type value='(admin_level+1)*2'/>
    <set_feature_type test='admin_level=0' name="aab"/>
    <set_feature_type else='admin_level=1' name="aad"/>
    <set_feature_type else='admin_level=2' name="aaf"/>
    <commit/>
  </group>
  <group else='@layer="aeroway"'>
    <commit test='type="runway"' layer="amenity/major" feature_type="run"/>
    <commit else='type="taxiway"' layer="amenity/minor" feature_type="twy"/>
    <commit else='type="apron"' layer="amenity/minor" feature_type="apr"/>
    <commit else='type="helipad"' layer="amenity/minor" feature_type="hel"/>
  </group>
  <group else='@layer="airport_label"'>
    <set name="ref" value="ref"/>
    <commit test='maki="airport"' layer="amenity/major" feature_type="aer"/>
    <commit test='maki="airfield"' layer="amenity/minor" feature_type="aer"/>
  </group>
  <group else='@layer="building"'>
    <if test='extrude="true"'>
      <set name="_t" value="height"/>
      <set name="_b" value="min_height"/>
    </if>
    <commit layer="building" feature_type="bui"/>
  </group>
  <group else='@layer="housenum_label"'>
    <set name="addr:housenumber" value="house_num"/>
    <commit layer="address" feature_type="add"/>
  </group>
  <group else='@layer="landuse"'>
    <set_layer name="land/minor"/>
    <commit test='class="agriculture"' feature_type="far"/>
    <commit else='class="cemetery"' feature_type="cem"/>
    <commit else='class="commercial_area"' feature_type="cmr"/>
    <commit else='class="glacier"' layer="land/major" feature_type="gla"/>
    <commit else='class="grass"' feature_type="gra"/>
    <commit else='class="industrial"' feature_type="ind"/>
    <commit else='class="park"' feature_type="par"/>
    <commit else='class="parking"' feature_type="pkg"/>
    <commit else='class="pitch"' feature_type="spp"/>
    <commit else='class="residential"' feature_type="rsd"/>
    <commit else='class="rock"' feature_type="roc"/>
    <commit else='class="sand"' feature_type="san"/>
    <commit else='class="scrub"' feature_type="scb"/>
    <commit else='class="wood"' layer="land/major" feature_type="for"/>
  </group>
  <group else='@layer="landuse_overlay"'>
    <commit test='class eqw "wetland*"' layer="land/minor" feature_type="wet"/>
    <commit else='class="national_park"' layer="land/major" feature_type="nap"/>
  </group>
  <group else='@layer="motorway_junction"'>
    <set name="_jr" value="ref"/>
    <commit layer="amenity/minor" feature_type="jct"/>
  </group>
  <group else='@layer="place_label"'>
    <set name="capital" test='capital=2' value='"yes"'/>
    <set name="capital" else='1' value='capital'/>
    <commit test='type="country"' layer="place/major" feature_type="cry"/>
    <commit else='type="state"' layer="place/major" feature_type="sta"/>
    <commit else='type="city"' layer="place/major" feature_type="cit" sub_type="3"/>
    <commit else='type="town"' layer="place/major" feature_type="tow" sub_type="6"/>
    <commit else='type="village"' layer="place/minor" feature_type="vil" sub_type="8"/>
    <commit else='type="hamlet"' layer="place/minor" feature_type="ham" sub_type="9"/>
    <commit else='type="suburb"' layer="place/minor" feature_type="sub"/>
    <commit else='type="neighbourhood"' layer="place/minor" feature_type="nei"/>
  </group>
  <group else='@layer="poi_label"'>
    <set_layer name="amenity/minor"/>
    <commit test='maki="bank"' feature_type="bnk"/>
    <commit else='maki="bar"' feature_type="bar"/>
    <commit else='maki="beer"' feature_type="pub"/>
    <commit else='maki="cinema"' feature_type="cin"/>
    <commit else='maki="college"' feature_type="col"/>
    <commit else='maki="fast_food"' feature_type="ffd"/>
    <commit else='maki="fuel"' feature_type="fue"/>
    <commit else='maki="hospital"' feature_type="hos"/>
    <commit else='maki="parking"' feature_type="pkg"/>
    <commit else='maki="parking-garage"' feature_type="pkg"/>
    <commit else='maki="pharmacy"' feature_type="pha"/>
    <commit else='maki="police"' feature_type="pol"/>
    <commit else='maki="restaurant"' feature_type="rst"/>
    <commit else='maki="school"' feature_type="sch"/>
    <commit else='maki="swimming-pool"' feature_type="swi"/>
    <commit else='maki="theatre"' feature_type="the"/>
    <commit else='maki="toilet"' feature_type="toi"/>
  </group>
  <group else='@layer="road"'>
    <set_level value="layer"/>
    <set name="ref" value="ref"/>
    <set_toll test='toll="true"'/>
    <set_one_way_forward test='oneway="true"'/>
    <set_bridge test='structure="bridge"'/>
    <set_tunnel else='structure="tunnel"'/>
    <if test='class="motorway"'>
      <set_one_way_forward/>
      <set_cycle_access value="0"/>
      <set_pedestrian_access value="0"/>
      <commit layer="road/major" feature_type="motorway"/>
    </if>
    <if else='class="motorway_link"'>
      <set_one_way_forward/>
      <set_cycle_access value="0"/>
      <set_pedestrian_access value="0"/>
      <commit layer="road/major" feature_type="motorway link"/>
    </if>
    <commit else='class="trunk"' layer="road/major" feature_type="trunk road"/>
    <commit else='class="trunk_link"' layer="road/major" feature_type="trunk road link"/>
    <commit else='class="primary"' layer="road/major" feature_type="primary road"/>
    <commit else='class="primary_link"' layer="road/major" feature_type="primary road link"/>
    <commit else='class="secondary"' layer="road/mid" feature_type="secondary road"/>
    <commit else='class="secondary_link"' layer="road/mid" feature_type="secondary road link"/>
    <commit else='class="tertiary" or class="tertiary_link"' layer="road/mid" feature_type="tertiary road"/>
    <commit else='type="residential" or class="street"' layer="road/minor" feature_type="residential road"/>
    <commit else='type="living_street"' layer="road/minor" feature_type="living street"/>
    <commit else='class="pedestrian"' layer="road/minor" feature_type="pedestrian road"/>
    <commit else='type="road" or type="unclassified" or type="mini_roundabout" or type="turning_circle"' layer="road/minor" feature_type="unclassified road"/>
    <if else='type="footway"'>
      <set_motor_vehicle_access value="0"/>
      <commit layer="path" feature_type="footway"/>
    </if>
    <if else='class="path"'>
      <set_motor_vehicle_access value="0"/>
      <commit layer="path" feature_type="path"/>
    </if>
    <if else='type="bridleway"'>
      <set_motor_vehicle_access value="0"/>
      <commit layer="path" feature_type="bridleway"/>
    </if>
    <if else='type="cycleway"'>
      <set_motor_vehicle_access value="0"/>
      <commit layer="path" feature_type="cycleway"/>
    </if>
    <if else='type="steps"'>
      <set_vehicle_access value="0"/>
      <commit layer="path" feature_type="steps"/>
    </if>
    <commit else='class="ferry"' layer="ferry" feature_type="passenger ferry"/>
    <commit else='type="ferry_auto"' layer="ferry" feature_type="vehicular ferry"/>
    <commit else='class="track"' layer="road/minor" feature_type="track"/>
    <commit else='class="service"' layer="road/minor" feature_type="service road"/>
    <commit else='class="major_rail" or class="service_rail"' layer="railway" feature_type="railway"/>
    <commit else='class="minor_rail"' layer="railway" feature_type="light railway"/>
    <if else='type eqw "aerialway*"'>
      <set name="aerialway" test='type="aerialway:cablecar" or type="aerialway:cable_car"' value='"cable_car"'/>
      <set name="aerialway" else='type="aerialway:gondola"' value='"gondola"'/>
      <set name="aerialway" else='type="aerialway:mixed_lift"' value='"mixed_lift"'/>
      <set name="aerialway" else='type="aerialway:chair_lift"' value='"chair_lift"'/>
      <set name="aerialway" else='type="aerialway:drag_lift"' value='"drag_lift"'/>
      <set name="aerialway" else='type="aerialway:magic_carpet"' value='"magic_carpet"'/>
      <set name="aerialway" else='type="aerialway"' value='"other"'/>
      <commit layer="aerialway" feature_type="aerial way"/>
    </if>
    <if else='type="traffic_signals"'>
      <commit layer="amenity/minor" feature_type="trf"/>
    </if>
  </group>
  <group else='@layer="water"'>
    <commit layer="waterway/major" feature_type="wat"/>
  </group>
  <group else='@layer="waterway"'>
    <commit test='class="river"' layer="waterway/major" feature_type="riv"/>
    <commit else='class="canal"' layer="waterway/major" feature_type="can"/>
    <commit else='class="stream"' layer="waterway/minor" feature_type="str"/>
    <commit else='class="stream_intermittent"' layer="waterway/minor" feature_type="str"/>
    <commit else='class="drain"' layer="waterway/minor" feature_type="dra"/>
    <commit else='class="ditch"' layer="waterway/minor" feature_type="dit"/>
  </group>
  <group else='@layer="natural_label"'>
    <commit test='class="bay"' layer="waterway/major" feature_type="wat"/>
    <commit else='class="canal"' layer="waterway/major" feature_type="can"/>
    <commit else='class="continent"' layer="place/major" feature_type="con"/>
    <commit else='class="dock"' layer="waterway/major" feature_type="doc"/>
    <commit else='class="glacier"' layer="land/major" feature_type="gla"/>
    <commit else='class="ocean"' layer="waterway/major" feature_type="oce"/>
    <commit else='class="river"' layer="waterway/major" feature_type="riv"/>
    <commit else='class="reservoir"' layer="waterway/major" feature_type="rsv"/>
    <commit else='class="sea"' layer="waterway/major" feature_type="sea"/>
    <commit else='class="stream"' layer="waterway/minor" feature_type="str"/>
    <commit else='class="water"' layer="waterway/major" feature_type="wat"/>
    <commit else='class="wetland"' layer="waterway/minor" feature_type="wet"/>
    <if else='class="landform"'>
      <commit test='maki="mountain" or maki="volcano"' layer="land/minor" feature_type="pea"/>
      <commit layer="place/major" feature_type="isl"/>
    </if>
    <if else='class="water_feature"'>
      <commit test='maki="waterfall"' layer="waterway/minor" feature_type="waf"/>
    </if>
  </group>
</file_type>
</HalvorineImportRules>
)RULES";

} // namespace

// Starts one character in, past the line break that follows the raw-string opening, so the XML
// declaration is the string's very first character, as XML requires when a declaration is present;
// the line break before the closing delimiter is kept. The string is built during dynamic
// initialisation of this translation unit, so code that runs in another file's static initialisers
// cannot count on it being filled yet.
const std::string TheVectorTileImportRules(KVectorTileImportRulesText + 1);

} // namespace HalvorineCore
