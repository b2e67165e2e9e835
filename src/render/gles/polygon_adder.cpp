// Triangulation through GLU's tessellator, whose callbacks collect whole triangles.

#include "render/gles/polygon_adder.h"

#include <GL/glu.h>

#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <new>
#include <type_traits>

#include "geometry/path.h"

namespace HalvorineCore {

namespace detail {

/** What the tessellator's callbacks fill while one path is tessellated. */
struct TTessellation
    {
    /** The vertices of the triangles in output order: each points at three doubles. */
    std::vector<const double*> vertices;
    /** Vertices made where edges cross; a deque keeps their addresses fixed. */
    std::deque<std::array<double, 3>> made;
    bool failed = false;
    bool outOfMemory = false;
    };

void GLAPIENTRY PolygonAdderBegin(GLenum aType, void* aData)
    {
    // With an edge-flag callback the tessellator makes independent triangles only.
    if (aType != GL_TRIANGLES)
        static_cast<TTessellation*>(aData)->failed = true;
    }

void GLAPIENTRY PolygonAdderVertex(void* aVertex, void* aData)
    {
    auto* t = static_cast<TTessellation*>(aData);
    try
        {
        t->vertices.push_back(static_cast<const double*>(aVertex));
        }
    catch (const std::bad_alloc&)
        {
        t->outOfMemory = true;
        }
    }

void GLAPIENTRY PolygonAdderEdgeFlag(GLboolean, void*)
    {
    }

void GLAPIENTRY PolygonAdderCombine(GLdouble aCoords[3], void* [4], GLfloat [4], void** aOut, void* aData)
    {
    // The tessellator hands the new vertex with all three coordinates weighted from the ends of
    // the crossing edges, so heights are interpolated too.
    auto* t = static_cast<TTessellation*>(aData);
    try
        {
        t->made.push_back({ aCoords[0], aCoords[1], aCoords[2] });
        *aOut = t->made.back().data();
        }
    catch (const std::bad_alloc&)
        {
        t->outOfMemory = true;
        *aOut = nullptr;
        }
    }

void GLAPIENTRY PolygonAdderError(GLenum aError, void* aData)
    {
    auto* t = static_cast<TTessellation*>(aData);
    t->failed = true;
    if (aError == GLU_OUT_OF_MEMORY)
        t->outOfMemory = true;
    }

struct TTessellatorDeleter
    {
    void operator()(GLUtesselator* aTess) const { gluDeleteTess(aTess); }
    };

/** Whether every point shares the first point's x, or every point its y: no area at all. */
bool PolygonAdderContourIsFlat(const ContourView& aContour)
    {
    const OutlinePoint first = aContour.Point(0);
    bool sameX = true;
    bool sameY = true;
    for (unsigned i = 1; i < aContour.Points() && (sameX || sameY); i++)
        {
        const OutlinePoint p = aContour.Point(i);
        sameX = sameX && p.x == first.x;
        sameY = sameY && p.y == first.y;
        }
    return sameX || sameY;
    }

template<class T> T PolygonAdderValue(double aValue)
    {
    if constexpr (std::is_same_v<T, float>)
        return float(aValue);
    else
        {
        // Truncated towards zero, then the low 16 bits; the range test keeps the conversion defined.
        const double t = std::trunc(aValue);
        const int64_t i = t >= -9.2e18 && t <= 9.2e18 ? int64_t(t) : 0;
        return T(uint16_t(uint64_t(i)));
        }
    }

} // namespace detail

template<class T> size_t TPolygonAdder<T>::AddPolygon(const MPath& aPath, const float* aZ, bool aZPerVertex)
    {
    using namespace detail;
    const unsigned contours = aPath.Contours();
    size_t points = 0;
    for (unsigned c = 0; c < contours; c++)
        points += aPath.ContourByIndex(c).Points();
    // The tessellator keeps pointers to the coordinates until the polygon ends, so the scratch is
    // sized once for every contour.
    if (m_scratch.size() < points * 3)
        m_scratch.resize(points * 3);

    std::unique_ptr<GLUtesselator, TTessellatorDeleter> tess(gluNewTess());
    if (!tess)
        return 0;
    TTessellation result;
    gluTessCallback(tess.get(), GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&PolygonAdderBegin));
    gluTessCallback(tess.get(), GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&PolygonAdderVertex));
    gluTessCallback(tess.get(), GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&PolygonAdderEdgeFlag));
    gluTessCallback(tess.get(), GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&PolygonAdderCombine));
    gluTessCallback(tess.get(), GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&PolygonAdderError));
    gluTessProperty(tess.get(), GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessNormal(tess.get(), 0, 0, 1);

    gluTessBeginPolygon(tess.get(), &result);
    double* scratch = m_scratch.data();
    for (unsigned c = 0; c < contours; c++)
        {
        const ContourView contour = aPath.ContourByIndex(c);
        const unsigned n = contour.Points();
        if (n < 3 || PolygonAdderContourIsFlat(contour))
            continue;
        gluTessBeginContour(tess.get());
        for (unsigned i = 0; i < n; i++)
            {
            const OutlinePoint p = contour.Point(i);
            double* v = scratch + 3 * i;
            v[0] = p.x;
            v[1] = p.y;
            v[2] = aZ && aZPerVertex ? aZ[i] : 0;
            gluTessVertex(tess.get(), v, v);
            }
        gluTessEndContour(tess.get());
        scratch += 3 * n;
        }
    gluTessEndPolygon(tess.get());

    if (result.outOfMemory)
        throw std::bad_alloc();
    if (result.failed || result.vertices.size() % 3 != 0)
        return 0;
    for (const double* v : result.vertices)
        if (!v)
            return 0;

    const size_t k = aZ ? 3 : 2;
    const size_t start = m_target.size();
    m_target.reserve(start + result.vertices.size() * k);
    for (const double* v : result.vertices)
        {
        m_target.push_back(PolygonAdderValue<T>(v[0]));
        m_target.push_back(PolygonAdderValue<T>(v[1]));
        if (aZ)
            m_target.push_back(PolygonAdderValue<T>(aZPerVertex ? v[2] : double(*aZ)));
        }
    return result.vertices.size();
    }

template class TPolygonAdder<int16_t>;
template class TPolygonAdder<float>;

} // namespace HalvorineCore
