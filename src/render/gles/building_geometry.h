// Solid, lit buildings for the GPU: walls and roofs of every form as float triangles whose vertex
// colours already hold the lighting.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/point.h"
#include "geometry/transform3d.h"
#include "graphics/paint/color.h"
#include "render/gles/polygon_adder.h"

namespace HalvorineCore {

class ContourView;
class MapObject;
class MPath;
class MString;

/**
Builds the buildings of one tile into two parallel arrays: x, y, z floats (tile-local units, z the
height above ground) and one red, green, blue byte triple a vertex. Faces are separate triangles;
their vertex order makes the face turned away from the inside of an anticlockwise footprint the
front face, for back-face culling. The light comes from (-1, -1, 2): a face's colour is scaled
from 0.5 (turned away from the light) to 1.0 (towards it).
*/
class CBuildingGeometry
    {
    public:
    /**
    aUnitsPerMetre turns metres of height into tile-local units; aNorthAzimuth (degrees) is the
    bearing of the tile's up direction, which the compass directions of roofs are turned by.
    */
    CBuildingGeometry(std::vector<float>& aPositions, std::vector<uint8_t>& aColors, double aUnitsPerMetre, double aNorthAzimuth);

    /**
    Adds one map object: heights from "_t" and "_b", colours from "_building:colour" and
    "_roof:colour" (each lightened half-way to white and tinted by aBlendColor; aDefaultWall when
    absent, unreadable or 0), the roof from "_roof:height" and "_roof:shape".
    */
    void AddObject(const MapObject& aObject, Color aDefaultWall, Color aBlendColor);
    /** The default wall colour of a style colour: opaque, lightened towards white by its transparency. */
    static Color DefaultWallColor(Color aStyleColor);

    /** Walls from aBottom to the eaves and the roof named; heights in tile-local units. */
    void AddBuilding(TPolygonAdder<float>& aAdder, const MapObject& aObject, float aTop, float aBottom, Color aWallColor,
                     Color aRoofColor, float aRoofHeight, const MString& aRoofShape);
    /** A flat, upward-facing polygon at height aZ. */
    void AddPolygon(TPolygonAdder<float>& aAdder, const MPath& aPath, float aZ, Color aColor);
    /** Appends aCount colour triples, lit for a face of normal aNormal. */
    void AddColor(Color aColor, const Point3<float>& aNormal, unsigned aCount);
    void AddTriangle(const Point3<float>& aA, const Point3<float>& aB, const Point3<float>& aC, Color aColor);
    /** A quadrilateral: aA, aB the upper edge, aC and aD below them. */
    void AddRect(const Point3<float>& aA, const Point3<float>& aB, const Point3<float>& aC, const Point3<float>& aD, Color aColor);

    // Roofs; each returns whether it drew the roof.
    bool AddSkillionRoof(TPolygonAdder<float>& aAdder, const MapObject& aObject, float aTop, float aBottom, Color aWallColor,
                         Color aRoofColor, float aRoofHeight);
    /**
    One roof plane over aContour descending towards the bearing aAngle (radians, 0 = tile up,
    clockwise), from aTop to aTop - aRoofHeight, with walls under it: all of them, or with
    aAllWalls false, not those along edges lying at the top.
    */
    void AddSkillionRoofHelper(TPolygonAdder<float>& aAdder, const ContourView& aContour, double aAngle, float aTop, float aBottom,
                               Color aWallColor, Color aRoofColor, float aRoofHeight, bool aAllWalls);
    bool AddGabledRoof(TPolygonAdder<float>& aAdder, const MapObject& aObject, float aTop, float aBottom, Color aWallColor,
                       Color aRoofColor, float aRoofHeight, bool& aWallsDone);
    bool AddHippedRoof(TPolygonAdder<float>& aAdder, const MapObject& aObject, float aTop, Color aRoofColor, float aRoofHeight,
                       bool& aWallsDone);
    bool AddGabledOrHippedRoof(TPolygonAdder<float>& aAdder, const MapObject& aObject, float aTop, float aBottom, Color aWallColor,
                               Color aRoofColor, float aRoofHeight, bool aHipped, bool& aWallsDone);
    /** Footprints other than quadrilaterals: split along the ridge line into planes sloping away from it. */
    bool AddComplexGabledOrHippedRoof(TPolygonAdder<float>& aAdder, const MapObject& aObject, float aTop, float aBottom,
                                      Color aWallColor, Color aRoofColor, float aRoofHeight);
    bool AddPyramidalRoof(const MapObject& aObject, float aTop, Color aRoofColor, float aRoofHeight);
    bool AddDome(const MapObject& aObject, float aTop, Color aRoofColor, float aRoofHeight);

    /** The unit vector towards the light. */
    static constexpr double KLightX = -0.4082482904638631;
    static constexpr double KLightY = -0.4082482904638631;
    static constexpr double KLightZ = 0.8164965809277261;

    private:
    void AddVertex(const Point3<float>& aPoint);

    std::vector<float>& m_positions;
    std::vector<uint8_t>& m_colors;
    double m_unitsPerMetre;
    double m_northAzimuth;
    };

/** The bearing in degrees of a roof direction: a compass name (any case) or a number; false when it is neither. */
bool RoofDirectionDegrees(const MString& aText, double& aDegrees);

} // namespace HalvorineCore
