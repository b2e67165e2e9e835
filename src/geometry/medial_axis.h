// The middle line of an area, for labels drawn along it: the skeleton of the area rasterised into
// a small grey bitmap, traced into a tree, and the longest path through the tree.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/affine_transform.h"
#include "geometry/path.h"

namespace HalvorineCore {

class C8BitMonoBitmapGraphicsContext;

/**
Finds the central path of a shape already filled into the bitmap of an 8-bit context, working
on the bitmap's bytes in place: 0 is background, anything else is set, and 254 marks a pixel to be
deleted at the end of a thinning sub-pass. The border rows and columns are kept clear. Pixels are
named by compass direction with y growing downwards; a pixel (x, y) becomes the point (x + 1, y + 1)
taken through the inverse of the transform the shape was drawn with.

The steps are public so that each can be run on a bitmap of its own; CentralPath runs them all.
*/
class TMedialAxisGenerator
    {
    public:
    /** One side of a connection between two nodes. */
    struct Link
        {
        /** The pixel chain, already mapped to the input's coordinates; only the side that traced it holds points. */
        std::unique_ptr<Contour> contour;
        /** Chain pixels appended, each counted even where it replaced the last point. */
        int32_t pixels = 0;
        /** The longest path, in pixels, leaving the node through this link; -1 while unknown. */
        int32_t length = -1;
        /** The node at the other end. */
        int32_t node = -1;

        /**
        Appends a point, except that it replaces the last one where the last three would lie on one
        line: a vertical or horizontal run, or steps in the same integer ratio.
        */
        void AppendPoint(const Point& aPoint);
        };

    /** A branch point or end point of the skeleton. */
    struct Node
        {
        int32_t x = 0;
        int32_t y = 0;
        std::array<Link, 8> links;
        int32_t linkCount = 0;
        int32_t knownLinks = 0;
        };

    /** aContext's bitmap holds the shape; aInverse maps its pixels back to the input. Both must outlive the generator. */
    TMedialAxisGenerator(C8BitMonoBitmapGraphicsContext& aContext, const AffineTransform& aInverse);

    /**
    The transform that draws a shape whose bounding box is aBox into a bitmap of at most 200 by 150
    pixels with a margin, and the size of that bitmap: one pixel a unit where the box fits, scaled
    down where it does not.
    */
    static AffineTransform BitmapTransform(const Rect& aBox, int& aWidth, int& aHeight);

    /** The central path of the shape in the bitmap, open, in the input's coordinates; the bitmap is used up. */
    Contour CentralPath();

    void ClearBitmapEdges();
    /** A horizontal line through a wide bar, at least aPercent of the bitmap's width long. */
    bool GenerateStraightCenterPath(int aPercent);
    /** One Zhang-Suen iteration of two sub-passes; whether any pixel was deleted. */
    bool CellularAutomatonPass();
    /** Clears every pixel marked for deletion. */
    void CleanBitmap();
    /** Removes the corner pixels of diagonal steps that thinning leaves two pixels thick. */
    void ThinDiagonals();
    /** Traces the thinned pixels into the node network and the path along its longest route. */
    void TracePath();
    void GenerateNodeNetwork();
    /** Gives every link its length; throws KErrorCorrupt for a network that is not a forest of links in pairs. */
    void CalculateNodeNetworkLengths();
    void ConstructMedialAxis();
    /** Frees every link's chain. */
    void DeleteContours();
    /** Drops the points that stray from the path's course the least straight way on. */
    void SmoothPath();

    /** The eight neighbours' values, N, NE, E, SE, S, SW, W, NW; returns how many are set. */
    int GetNeighbors(const uint8_t* aPixel, uint8_t* aNeighbours) const;
    /** The number of steps from unset to set round the neighbours, N back to N. */
    int Count01Sequences(const uint8_t* aNeighbours) const;
    /** The first set pixel off the border in row order, cleared. */
    bool FindAndClearStartPoint(Point& aPoint);
    /** The set pixels off the border around aPoint, row by row, each cleared; returns their count. */
    int GetAndClearPathContinuations(const Point& aPoint, std::array<Point, 8>& aContinuations);
    /** The longest run of set pixels of a row within aCount pixels from aStartX; the first of equal runs. Length 0 when none. */
    void FindLongestPathOnLine(int aStartX, int aRow, int aCount, int& aRunStart, int& aRunLength) const;
    /** Appends pixel (x, y) to the path, mapped to the input's coordinates. */
    void AppendPoint(int32_t aX, int32_t aY);

    Contour& Path() { return m_path; }
    std::vector<Node>& Nodes() { return m_nodes; }

    private:
    uint8_t* PixelAt(int32_t aX, int32_t aY) const { return m_pixels + int64_t(aY) * m_rowBytes + aX; }
    /** Pixel (x, y) in the input's coordinates. */
    Point Mapped(int32_t aX, int32_t aY) const;
    /** Real coverage of 254 becomes 255, so that thinning does not take it for its own mark. */
    void RaiseMarkValues();
    /** Calls aVisit(pixel, its neighbours as GetNeighbors gives them, how many are set) for every set pixel off the border, in row order. */
    template<class F> void ForEachSetPixel(F&& aVisit);
    void Replace(uint8_t aFrom, uint8_t aTo);
    /** The slot at node aFar of its link to node aNode; throws KErrorCorrupt when it has none. */
    int BackLink(int32_t aFar, int32_t aNode) const;

    uint8_t* m_pixels;
    int32_t m_rowBytes;
    Contour m_path;
    const AffineTransform* m_inverse;
    int32_t m_width;
    int32_t m_height;
    std::vector<Node> m_nodes;
    };

} // namespace HalvorineCore
