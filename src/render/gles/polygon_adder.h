// Triangulation of flat areas into plain triangle lists for the GPU.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace HalvorineCore {

class MPath;

/**
Triangulates the contours of a path together under the odd winding rule, so that a contour inside
another is a hole whatever its direction and an area covered twice is empty, and appends the
triangles to a vertex array: three vertices a triangle, no shared vertices, no index array.

A vertex is (x, y), or (x, y, height) when heights are given. T is int16_t (coordinates truncated
towards zero, low 16 bits kept) or float. Every point of a contour is a vertex: curve control
points are taken as they are, since the paths drawn are flattened before they get here.

An adder is used by one thread; it keeps its scratch space from call to call.
*/
template<class T> class TPolygonAdder
    {
    public:
    explicit TPolygonAdder(std::vector<T>& aTarget): m_target(aTarget) { }

    /**
    Appends the triangles of aPath. With aZ null a vertex has two components; otherwise three, the
    height being *aZ for every vertex or, with aZPerVertex, aZ[i] for point i of each contour (aZ
    is read from its start again for every contour; vertices made where edges cross get heights
    interpolated between their edges' ends). Contours of fewer than 3 points, and contours whose
    points all share one x or one y, are left out. A failure of the tessellator appends nothing.
    Returns the number of vertices appended.
    */
    size_t AddPolygon(const MPath& aPath, const float* aZ, bool aZPerVertex);

    /** The array appended to. */
    std::vector<T>& Target() { return m_target; }

    private:
    std::vector<T>& m_target;
    /** x, y and height of every vertex handed to the tessellator, for all contours of one call. */
    std::vector<double> m_scratch;
    };

extern template class TPolygonAdder<int16_t>;
extern template class TPolygonAdder<float>;

} // namespace HalvorineCore
