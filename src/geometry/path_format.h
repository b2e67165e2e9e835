// The reader of the path XML. The binary and XML writers and readers themselves are members of
// MPath, MContour, Contour and Outline (geometry/path.h).
//
// Binary path: a varint contour count, then per contour a varint point count n and, when n > 0,
// varint flags (1 closed, 2 point types follow), then per point its varint type (flag 2 only) and
// its zigzag x and y: absolute for the first point, differences from the point before for the
// others.
//
// Path XML, one line: <HalvorinePath><contour closed='yes'> 0,0 100,0 0,50 </contour>
// </HalvorinePath>, each point "dx,dy" or "dx,dy,type" relative to the point before it in the
// contour (the first relative to (0, 0)) and followed by one space.
#pragma once

#include <utility>

#include "core/sax.h"
#include "core/string.h"
#include "geometry/path.h"

namespace HalvorineCore {

/**
Builds an outline from the path XML. A contour element counts only inside exactly one open
HalvorinePath element (at any depth) and not inside another contour; character data gathered
since the end of the previous contour is parsed as the points of the contour that ends. Content
errors are thrown as Result KErrorCorrupt.
*/
class OutlineHandler: public Sax::TDefaultHandler
    {
    public:
    void Characters(const MString& text) override;
    void EndElement(const MString& uri, const MString& localName, const MString& qualifiedName) override;
    void StartElement(const MString& uri, const MString& localName, const MString& qualifiedName,
                      const Sax::MAttributes& attributes) override;

    /** The outline read so far, handed over. */
    Outline TakeOutline() { return std::move(m_outline); }

    private:
    int m_pathDepth = 0;
    int m_contourDepth = 0;
    Outline m_outline;
    // The last contour appended to m_outline; null until the first contour starts.
    Contour* m_contour = nullptr;
    String m_text;
    };

} // namespace HalvorineCore
