// Test support: an answer of the directions service, in the shape the service gives, with four
// steps that make every kind of turn the router reads.
#pragma once

namespace HalvorineTest {
namespace MapboxAnswer {

/**
Steps: Main Street heading east (a street, one road at its junction); a fork onto the A 1, a
motorway driven on the left, 350 to 10 degrees; an unnamed road with no junction, 10 to 350
degrees; Kungsgatan, whose class is not given, 0 to 180 degrees. The route's weight has a fraction.
*/
inline constexpr const char* KThreeTurns = R"({"code":"Ok","uuid":"test",
"waypoints":[{"name":"Main Street","location":[13.4,52.5]},{"name":"Kungsgatan","location":[13.4018,52.5022]}],
"routes":[{"weight_name":"auto","weight":1234.6,"duration":50.5,"distance":350.5,"geometry":"_|l_I_expA?gE",
"legs":[{"summary":"Main Street, A 1","weight":1234.6,"duration":50.5,"distance":350.5,"annotation":{"distance":[1]},
"steps":[
{"intersections":[{"out":0,"entry":[true],"bearings":[90],"location":[13.4,52.5],"mapbox_streets_v8":{"class":"street"}}],
 "driving_side":"right","geometry":"_|l_I_expA?gE","mode":"driving",
 "maneuver":{"bearing_after":90,"bearing_before":90,"location":[13.4,52.5],"type":"depart","instruction":"Head east"},
 "weight":20,"duration":14.25,"distance":120.5,"name":"Main Street"},
{"intersections":[{"bearings":[0,1],"entry":[true,true]},
                  {"out":1,"in":0,"entry":[true,true,false],"bearings":[350,10,30],"location":[13.401,52.5],"mapbox_streets_v8":{"class":"motorway"}}],
 "driving_side":"left","geometry":"_|l_IgkxpAoKgE","mode":"driving",
 "maneuver":{"bearing_after":10,"bearing_before":350,"location":[13.401,52.5],"modifier":"slight right","type":"fork","instruction":"Keep right"},
 "weight":1000,"duration":20,"distance":200,"name":"A 1","ref":"A1"},
{"intersections":[],"driving_side":"right","geometry":"ohm_IoqxpAg@f@","mode":"driving",
 "maneuver":{"bearing_after":350,"bearing_before":10,"location":[13.402,52.502],"modifier":"slight left","type":"turn","instruction":"Bear left"},
 "weight":200,"duration":10,"distance":30},
{"intersections":[{"bearings":[0,90,180,270],"entry":[true,true,true,true],"location":[13.4018,52.5022],"mapbox_streets_v8":{}}],
 "driving_side":"right","geometry":"wim_IgpxpA??","mode":"driving",
 "maneuver":{"bearing_after":180,"bearing_before":0,"location":[13.4018,52.5022],"modifier":"sharp right","type":"arrive","instruction":"Turn sharp right"},
 "weight":14.6,"duration":6.25,"distance":0,"name":"Kungsgatan"}
]}]}]})";

} // namespace MapboxAnswer
} // namespace HalvorineTest
