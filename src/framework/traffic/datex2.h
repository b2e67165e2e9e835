// DATEX II traffic documents read as traffic events.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "framework/traffic/traffic_event.h"

namespace HalvorineCore {

namespace OpenLR {

/**
The largest document read, in bytes. The parser keeps a node for every element and attribute
beside a copy of the text, so a larger document is refused before it is copied.
*/
constexpr size_t KMaxDatex2DocumentSize = size_t(64) << 20;

/**
The deepest nesting of elements read. The parser descends one call per level, so a deeper
document is refused before parsing instead of exhausting the stack; real documents nest a few
dozen levels.
*/
constexpr unsigned KMaxDatex2Nesting = 512;

/**
The traffic events of a DATEX II document, bare or inside a SOAP envelope, in document order: one
for each situation record that is neither suspended nor ended, restricts the speed (0 for a
closed road) and locates a line by an OpenLR binary or by GML coordinates. Every event applies to
bicycles, motor vehicles and emergency vehicles. A document of any other shape gives no events.
Throws std::invalid_argument for text that is not well-formed XML, a speed limit that is not a
number, an OpenLR binary the decoder refuses, and a document larger than KMaxDatex2DocumentSize or
nested deeper than KMaxDatex2Nesting; throws Result KErrorTrafficTooManyEvents as soon as it has
read more than aMaxEvents events. No event is returned then.
*/
std::vector<TrafficEvent> ParseDatex2Xml(const std::string& aText, size_t aMaxEvents = std::numeric_limits<size_t>::max());

/** Traffic in TomTom's JSON form is not read: always throws Result KErrorUnimplemented. */
std::vector<TrafficEvent> ParseTomTomJson(const std::string& aText);

} // namespace OpenLR

} // namespace HalvorineCore
