// What the style compiler and its style objects ask of icons, gathered in one place.
#pragma once

#include <memory>

#include "core/string.h"
#include "geometry/point.h"
#include "graphics/paint/color.h"

namespace HalvorineCore {

class Bitmap;
class CEngine;
class CIcon;
class CThreadSafeIconList;
class Font;
class GraphicsContext;
class InputStream;
struct Paint;

namespace Detail {

/** How far the icon's graphics reach from its hot spot, in pixels. */
double IconMaxDistanceFromOrigin(const CIcon& aIcon);
/** The icon's bounds relative to its hot spot, in pixels. */
Rect IconBounds(const CIcon& aIcon);
/** Draws the icon with its hot spot at aHotSpot; a colour of alpha 0 keeps the icon's own colours. */
void DrawIcon(const CIcon& aIcon, GraphicsContext& aContext, const Point& aHotSpot, Color aColor);
/** The id by which style sheets and the application name the icon. */
const String& IconId(const CIcon& aIcon);
void SetIconId(CIcon& aIcon, const MString& aId);
/** True for a bitmap icon (one rendered from SVG included). */
bool IsBitmapIcon(const CIcon& aIcon);
/** The icon's bitmap, or null. */
std::shared_ptr<Bitmap> IconBitmap(const CIcon& aIcon);
/** The run-time icon of that id, or null. */
std::shared_ptr<CIcon> FindRunTimeIcon(const CThreadSafeIconList& aList, const MString& aId);

/** A path icon: path data scaled by aSize pixels a unit; aBorderWidth in path units; aMirror turns it over in x. */
std::shared_ptr<CIcon> NewPathIcon(const MString& aPath, double aSize, const Paint& aFill, const Paint& aBorder,
                                   double aBorderWidth, bool aMirror);
/**
A bitmap icon rendered from the SVG between the byte positions aStart and aEnd of the stream,
at aWidth by aHeight pixels (0: from the document), with the hot spot and label position given
by aDimensions: x and y of the hot spot, then of the label position.
*/
std::shared_ptr<CIcon> NewBitmapIcon(std::shared_ptr<CEngine> aEngine, InputStream& aStream, unsigned aStart, unsigned aEnd,
                                     int aWidth, int aHeight, const TextBuffer<8> (&aDimensions)[4]);
/** An icon showing a short text in the font. */
std::shared_ptr<CIcon> NewTextIcon(const MString& aText, const Font& aFont);

} // namespace Detail

} // namespace HalvorineCore
