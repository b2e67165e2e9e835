// The vertices of anti-aliased line strips as the line shaders read them: solid lines with a
// corner code per vertex, dashed lines with a signed distance along the line, and the joining of
// line pieces that meet end to end. Everything here runs on tile workers and calls no GL.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "geometry/point.h"
#include "render/gles/vector_tile_map_store.h"

namespace HalvorineCore {

class ContourView;
class MPath;

/**
The corner codes of solid strips. The line shader reads u = (code mod 16) - 2 and
v = floor(code / 16) - 2, and takes the length of the interpolated (u, v) as the distance from
the centre line in units of half the extrusion.
*/
constexpr int8_t KLineCodeLeft = 66;       // (0, +2): left side of a segment; far point of a cap or join
constexpr int8_t KLineCodeRight = 2;       // (0, -2): right side of a segment
constexpr int8_t KLineCodeBaseLeft = 32;   // (-2, 0): one base corner of a cap or join
constexpr int8_t KLineCodeBaseRight = 36;  // (+2, 0): the other base corner

/**
A tile-local coordinate as array 1, 3 and the like store it: truncated towards zero, and held
to the 16-bit range, so that a wide line at the tile's edge is cut short rather than wrapped to
the other side of the tile.
*/
int16_t TileLocalShort(float aValue);

/**
The style a line group draws with: for an area group (kind 2), which draws the areas' borders,
the border width and colour become the width and colour and the border width becomes 0.
*/
TVectorObjectStyle LineGroupStyle(const TVectorObjectGroup& aGroup);
/** The distance from the centre line to each side of the strip, in tile-local units: at least 1. */
double LineExtrusion(double aUnitsPerPixel, double aWidth);
/**
Whether a solid group draws round ends: the style asks for them (line-end style 1) and the line
is wider than one pixel at aPixelSize points a pixel.
*/
bool LineRoundEnds(const TVectorObjectStyle& aStyle, double aPixelSize);
/** The sum of the dash pattern's values; 0 without a pattern. */
double DashTotal(const DashArray* aDashArray);

/** A hash of a point's two coordinates. */
class TPointHash
    {
    public:
    size_t operator()(const Point& aPoint) const
        {
        return std::hash<uint64_t>()(uint64_t(uint32_t(aPoint.x)) << 32 | uint32_t(aPoint.y)) * 0x9E3779B97F4A7C15ull;
        }
    };

/**
Joins aB onto aA where an end of one is an end of the other, turning aB round when needed; the
shared point is kept once. False, with aA unchanged, when either is empty, they are the same
sequence or no ends meet.
*/
bool JoinVectors(std::vector<Point>& aA, const std::vector<Point>& aB);

/**
Joins polylines that meet end to end as they come: each new piece merges with at most one
earlier piece at each of its ends. A piece merged into another is left empty in the caller's
list; the polylines must stay where they are while the joiner lives.
*/
class VectorJoiner
    {
    public:
    /** Room for the ends of aPolylines polylines. */
    explicit VectorJoiner(size_t aPolylines = 0) { m_ends.reserve(2 * aPolylines); }
    void Join(std::vector<Point>& aPolyline);

    private:
    /** Only looked up, never walked, so the order of the points does not matter. */
    std::unordered_map<Point, std::vector<Point>*, TPointHash> m_ends;
    };

/** Appends solid line strips to a tile's arrays 1 (x, y) and 2 (corner code). */
class TLineStrips
    {
    public:
    TLineStrips(std::vector<int16_t>& aPositions, std::vector<int8_t>& aCodes, double aExtrusion, bool aRoundEnds);

    /**
    Every segment of every contour of two points or more: a strip four code units wide, a
    half-disc triangle forward at each segment's end except the last one of an open contour
    without round ends, and a half-disc backward at an open contour's start with round ends.
    */
    void AddLine(const MPath& aPath);
    /** The strip of the segment A-B, aOffset being the extrusion to the left of it. */
    void AddRect(const Point2<float>& aOffset, double aAx, double aAy, double aBx, double aBy);
    void AddTriangle(const Point2<float>& aA, int8_t aCodeA, const Point2<float>& aB, int8_t aCodeB, const Point2<float>& aC, int8_t aCodeC);
    /** The polyline as one open contour. */
    void AddPolyline(const std::vector<Point>& aPolyline);

    private:
    void AddContour(const ContourView& aContour);

    std::vector<int16_t>& m_positions;
    std::vector<int8_t>& m_codes;
    double m_extrusion;
    bool m_round_ends;
    };

/** Appends dashed line strips to a tile's arrays 3 (x, y) and 4 (signed distance). */
class TDashedLineStrips
    {
    public:
    TDashedLineStrips(std::vector<int16_t>& aPositions, std::vector<float>& aDistances, double aExtrusion);

    /**
    Every contour of two points or more, its distance starting at aStartDistance and running on
    across its points in units of the extrusion; positive on the left side, negative on the right.
    */
    void AddLine(const MPath& aPath, double aStartDistance);
    void AddRect(const Point2<float>& aOffset, double aAx, double aAy, double aBx, double aBy, double aDistanceA, double aDistanceB);
    void AddTriangle(const Point2<float>& aA, float aDa, const Point2<float>& aB, float aDb, const Point2<float>& aC, float aDc);

    private:
    std::vector<int16_t>& m_positions;
    std::vector<float>& m_distances;
    double m_extrusion;
    };

/**
Adds the objects of a solid line group: objects with user data 1 (areas whose borders were made
into objects of their own) and areas with user data 2 are skipped; other areas are added at once,
each contour as it is; the contours of the rest are joined end to end as open polylines first.
*/
void AddLineGroupObjects(const TVectorObjectGroup& aGroup, TLineStrips& aStrips);
/** The same for a dashed group, without joining: every object as it is, from aStartDistance. */
void AddDashedLineGroupObjects(const TVectorObjectGroup& aGroup, TDashedLineStrips& aStrips, double aStartDistance);

} // namespace HalvorineCore
