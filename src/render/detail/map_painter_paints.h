// What the map painter's passes share about paints: whether a paint draws anything, and the
// attributes by which an object chooses its own colours.
#pragma once

#include "core/string.h"
#include "graphics/paint/paint_server.h"
#include "mapdata/map_object.h"
#include "mapdata/reserved_names.h"

namespace HalvorineCore::Detail {

/** A paint that draws something: a server, or a colour with alpha. */
inline bool Visible(const Paint& aPaint)
    {
    return aPaint.server || aPaint.color.Alpha() != 0;
    }

/** A paint that covers whatever is under it. */
inline bool Opaque(const Paint& aPaint)
    {
    return !aPaint.server && aPaint.color.Alpha() == 0xFF;
    }

/** An object's own fill colour. */
inline const String& ColorAttribute()
    {
    static const String name(KColorAttribute);
    return name;
    }

/** An object's own border colour. */
inline const String& BorderColorAttribute()
    {
    static const String name("_border_color");
    return name;
    }

/** Puts the colour the object's attribute gives into aPaint, with no server; false, leaving it, when the attribute is empty or absent. */
inline bool ObjectColor(const MapObject& aObject, const String& aAttribute, Paint& aPaint)
    {
    const Text color = aObject.StringAttributes().Attribute(aAttribute);
    if (!color.Length())
        return false;
    aPaint = Paint { Color(color), nullptr };
    return true;
    }

} // namespace HalvorineCore::Detail
