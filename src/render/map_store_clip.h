// Preparing a map store for the vector-tile renderer: polygons cut to a tile, with their borders
// made into objects of their own, and the marks the renderer reads in the user data afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/point.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

class TObjectStyle;

/*
After CMapStore::Clip the layer and style indexes are gone from the user data of lines and
polygons (their list says both); its low word tells the renderer what each object is.
*/
/** Line lists: a highlight copy is KHighlightCopy plus the highlight's number in its list; the line itself is below it. */
constexpr uint32_t KHighlightCopy = 0x10000;
/** Polygon lists: a polygon whose border is not drawn apart, or a 3-D building. */
constexpr uint32_t KPolygonWithoutBorderObject = 0;
/** Polygon lists: a polygon whose border is drawn as an object of its own. */
constexpr uint32_t KPolygonWithBorderObject = 1;
/** Line and polygon lists: a border object, an open line along a polygon's border or a closed band. */
constexpr uint32_t KBorderObject = 2;

/**
Cuts the polygons of one conditional style to a tile and makes their border objects. Lengths of
the style are in pixels; aX, the size of a tile pixel in map units, turns them into map units.
*/
class PolygonMapObjectClipper
    {
    public:
    using TMakeBorder = std::unique_ptr<MapObject> (PolygonMapObjectClipper::*)(const MapObject& aPolygon, const Rect* aClip) const;

    PolygonMapObjectClipper(const TObjectStyle& aStyle, double aX);

    /**
    Clips the polygon, in map coordinates, to aRect, or to its part inside the rectangle of the
    polygon's "_clip" attribute (which goes), and appends its border object to aBorders. The
    polygon becomes null when nothing of it remains. A 3-D building is kept whole when its
    centre lies inside aRect and dropped when not.
    */
    void Clip(std::unique_ptr<MapObject>& aPolygon, std::vector<std::unique_ptr<MapObject>>& aBorders, const Rect& aRect) const;

    /**
    The border as open lines running all round each contour, shifted by borderShift, clipped to
    aClip when given; null when nothing remains.
    */
    std::unique_ptr<MapObject> MakeBorderLine(const MapObject& aPolygon, const Rect* aClip) const;
    /**
    The border as a polygon: a ring of width 2 * halfBorderWidth centred on the outline shifted
    by borderShift, clipped to aClip when given; null when nothing remains.
    */
    std::unique_ptr<MapObject> MakeBorderBand(const MapObject& aPolygon, const Rect* aClip) const;

    /** The border has a width and a paint that shows. */
    bool drawsBorder = false;
    bool notExtruded = true;
    /** In map units. */
    double halfBorderWidth = 0;
    /** In map units; a positive shift moves the border outwards. */
    double borderShift = 0;
    /** How far the border can reach from the polygon's edge, inwards or outwards, in map units, rounded up. */
    int32_t margin = 0;
    TMakeBorder makeBorder = &PolygonMapObjectClipper::MakeBorderBand;
    };

} // namespace HalvorineCore
