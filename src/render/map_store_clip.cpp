// Preparing the objects of a map store for the vector-tile renderer: curves flattened, lines and
// polygons cut to the tile, highlights and polygon borders made into objects of their own.

#include "render/map_store_clip.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/path_operations.h"
#include "render/attribute_numbers.h"
#include "render/map_store.h"
#include "style/map_style.h"

namespace HalvorineCore {

namespace {

using ObjectList = std::vector<std::unique_ptr<MapObject>>;

const String KClipAttribute("_clip");

/** A 3-D building is cut only where it reaches this far (in map units) short of half a tile beyond it. */
constexpr int64_t KBuildingSlack = 64;

/** The rectangle moved out by aAmount on every side (in when negative), held to the 32-bit range. */
Rect Grown(const Rect& aRect, int64_t aAmount)
    {
    const auto held = [](int64_t aValue) { return int32_t(std::clamp<int64_t>(aValue, INT32_MIN, INT32_MAX)); };
    return Rect(held(aRect.min.x - aAmount), held(aRect.min.y - aAmount), held(aRect.max.x + aAmount), held(aRect.max.y + aAmount));
    }

/** An item with the key is present, even with an empty value or none. */
bool HasAttribute(const MString& aText, const MString& aKey)
    {
    unsigned keyStart, valueStart, valueEnd;
    aText.FindStringAttrib(aKey, keyStart, valueStart, valueEnd);
    return keyStart < valueEnd;
    }

/** Removes every item with the key; an object whose attributes cannot be written is replaced by a copy first. */
void RemoveAttribute(std::unique_ptr<MapObject>& aObject, const MString& aKey)
    {
    if (!aObject->WritableStringAttributes())
        {
        auto copy = std::make_unique<CBasicMapObject>(*aObject, 0, 0);
        copy->SetUserData(aObject->UserData());
        aObject = std::move(copy);
        }
    MString& text = *aObject->WritableStringAttributes();
    while (HasAttribute(text, aKey))
        {
        const unsigned length = text.Length();
        text.SetAttribute(aKey, Text());
        if (text.Length() == length)
            break;
        }
    }

void AppendContours(CBasicMapObject& aObject, Outline& aPath)
    {
    for (unsigned c = 0; c < aPath.Contours(); c++)
        aObject.AppendContour(std::move(aPath.ContourAt(c)));
    }

/** Cuts the object to the rectangle, in place; false, leaving it null, when nothing remains. */
bool ClipInPlace(std::unique_ptr<MapObject>& aObject, const Rect& aRect)
    {
    std::unique_ptr<MapObject> clipped;
    if (aObject->Clip(aRect, clipped, nullptr, false))
        aObject = std::move(clipped);
    return aObject != nullptr;
    }

void RemoveNulls(ObjectList& aList)
    {
    std::erase_if(aList, [](const std::unique_ptr<MapObject>& aObject) { return !aObject; });
    }

void Append(ObjectList& aList, ObjectList& aMore)
    {
    aList.insert(aList.end(), std::make_move_iterator(aMore.begin()), std::make_move_iterator(aMore.end()));
    }

/** The border of a polygon as a new object: its layer, projection, id, feature info and attributes, marked as a border. */
std::unique_ptr<CBasicMapObject> NewBorderObject(const MapObject& aPolygon, MapObjectType aType)
    {
    auto border = std::make_unique<CBasicMapObject>(aPolygon.LayerName(), aType, aPolygon.Projection(), aPolygon.Id(), int64_t(KBorderObject));
    border->SetFeatureInfo(aPolygon.FeatureInfo());
    border->SetStringAttributes(aPolygon.StringAttributes());
    return border;
    }

/**
The lines of highlight number aNumber beside each line, as loaded, cut to the rectangle; the
copies carry nothing of their line but the layer and the projection.
*/
void MakeHighlightCopies(const ObjectList& aLines, const THighlightStyle& aHighlight, uint32_t aNumber, const Rect& aRect, double aX,
                         ObjectList& aCopies)
    {
    for (const std::unique_ptr<MapObject>& line: aLines)
        {
        Outline path = line->OffsetPath(aHighlight.distance * aX).FlatPath(0.5 * aX);
        if (path.IsEmpty())
            continue;
        auto copy = std::make_unique<CBasicMapObject>(line->LayerName(), MapObjectType::KLine, line->Projection(), 0,
                                                      int64_t(KHighlightCopy + aNumber));
        AppendContours(*copy, path);
        std::unique_ptr<MapObject> object = std::move(copy);
        if (ClipInPlace(object, aRect))
            aCopies.push_back(std::move(object));
        }
    }

void ClipLines(ObjectList& aLines, const TLineStyle& aStyle, const Rect& aRect, double aX)
    {
    if (aLines.empty())
        return;
    // The copies are made from the lines as loaded: a highlight may lie inside the tile where
    // its line does not.
    ObjectList copies;
    uint32_t number = 0;
    for (const THighlightStyle* highlight = aStyle.highlights.get(); highlight; highlight = highlight->next.get(), number++)
        MakeHighlightCopies(aLines, *highlight, number, aRect, aX, copies);
    // The lines' indexes go whether or not they have highlights: a style index of 0x10000 or more
    // would read as a highlight copy.
    for (std::unique_ptr<MapObject>& line: aLines)
        if (ClipInPlace(line, aRect))
            line->SetUserData(UserData());
    RemoveNulls(aLines);
    Append(aLines, copies);
    }

void ClipPolygons(ObjectList& aPolygons, const TObjectStyle& aStyle, const Rect& aRect, double aX)
    {
    if (aPolygons.empty())
        return;
    const PolygonMapObjectClipper clipper(aStyle, aX);
    ObjectList borders;
    for (std::unique_ptr<MapObject>& polygon: aPolygons)
        clipper.Clip(polygon, borders, aRect);
    RemoveNulls(aPolygons);
    Append(aPolygons, borders);
    }

/** A 3-D building without a clip of its own: kept whole while it stays near the tile, and by one tile only, the one holding its centre. */
void ClipBuilding(std::unique_ptr<MapObject>& aPolygon, const Rect& aClip)
    {
    const Point2<double> centre = aPolygon->Center();
    const double x = std::round(centre.x);
    const double y = std::round(centre.y);
    if (!(x >= aClip.min.x && x < aClip.max.x && y >= aClip.min.y && y < aClip.max.y))
        {
        aPolygon.reset();
        return;
        }
    if (ClipInPlace(aPolygon, Grown(aClip, aClip.Width() / 2 - KBuildingSlack)))
        aPolygon->SetUserData(UserData(KPolygonWithoutBorderObject));
    }

} // namespace

// PolygonMapObjectClipper

PolygonMapObjectClipper::PolygonMapObjectClipper(const TObjectStyle& aStyle, double aX):
    drawsBorder(aStyle.borderWidth > 0 && (aStyle.border.server || aStyle.border.color.Alpha() != 0)),
    notExtruded(!aStyle.height),
    halfBorderWidth(aStyle.borderWidth * 0.5 * aX),
    borderShift(aStyle.borderOffset * aX),
    // A border shifted outwards reaches that much further out of its polygon, one shifted
    // inwards that much further in, towards the tile from an edge made by the cut.
    margin(SaturatedTruncate(std::ceil(halfBorderWidth + std::fabs(borderShift))))
    {
    // A thin border, or an opaque one on the outline itself, is drawn as a line; the rest as a
    // band, which keeps a translucent border from darkening where the line would overlap itself.
    const bool thin = aStyle.borderWidth <= 2;
    const bool opaqueOnOutline = std::fabs(borderShift) < 1 && !aStyle.border.server && aStyle.border.color.Alpha() == 255;
    makeBorder = thin || opaqueOnOutline ? &PolygonMapObjectClipper::MakeBorderLine : &PolygonMapObjectClipper::MakeBorderBand;
    }

void PolygonMapObjectClipper::Clip(std::unique_ptr<MapObject>& aPolygon, std::vector<std::unique_ptr<MapObject>>& aBorders, const Rect& aRect) const
    {
    // The fill is cut to clip. The border is made from the polygon cut to reach, margin beyond
    // clip: the border along the edges the cut makes stays outside clip, and the border of what
    // is cut off could not reach into it.
    Rect clip = aRect;
    Rect reach = Grown(aRect, margin);
    const bool hasClipAttribute = HasAttribute(aPolygon->StringAttributes(), KClipAttribute);
    if (hasClipAttribute)
        {
        // A value that is not four numbers in range is ignored: map data is not guessed at.
        Rect own;
        if (ReadClipAttribute(aPolygon->StringAttributes().Attribute(KClipAttribute), own))
            {
            clip.Intersection(own);
            reach.Intersection(Grown(own, margin));
            }
        }
    else if (!notExtruded)
        {
        ClipBuilding(aPolygon, clip);
        return;
        }

    std::unique_ptr<MapObject> border;
    if (clip.IsEmpty())
        aPolygon.reset();
    else
        {
        if (drawsBorder)
            {
            std::unique_ptr<MapObject> reached;
            if (!aPolygon->Clip(reach, reached, nullptr, false))
                border = (this->*makeBorder)(*aPolygon, nullptr);
            else
                {
                aPolygon = std::move(reached);
                if (aPolygon)
                    border = (this->*makeBorder)(*aPolygon, &clip);
                }
            }
        if (aPolygon && ClipInPlace(aPolygon, clip))
            aPolygon->SetUserData(UserData(drawsBorder ? KPolygonWithBorderObject : KPolygonWithoutBorderObject));
        }

    if (hasClipAttribute)
        {
        if (aPolygon)
            RemoveAttribute(aPolygon, KClipAttribute);
        if (border)
            RemoveAttribute(border, KClipAttribute);
        }
    if (border)
        aBorders.push_back(std::move(border));
    }

std::unique_ptr<MapObject> PolygonMapObjectClipper::MakeBorderLine(const MapObject& aPolygon, const Rect* aClip) const
    {
    Outline outline = borderShift != 0 ? aPolygon.Envelope(borderShift, LineCap::KRound, false) : Outline(aPolygon);
    for (unsigned c = 0; c < outline.Contours(); c++)
        {
        // Open, but still all the way round.
        Contour& contour = outline.ContourAt(c);
        contour.SetClosed(false);
        const unsigned points = contour.Points();
        if (points && contour.Point(points - 1) != contour.Point(0))
            contour.AppendPointEvenIfSame(contour.Point(0));
        }
    Outline path = outline.ClippedPath(aClip ? *aClip : Rect::Largest());
    if (path.IsEmpty())
        return nullptr;
    std::unique_ptr<CBasicMapObject> border = NewBorderObject(aPolygon, MapObjectType::KLine);
    AppendContours(*border, path);
    return border;
    }

std::unique_ptr<MapObject> PolygonMapObjectClipper::MakeBorderBand(const MapObject& aPolygon, const Rect* aClip) const
    {
    // Growing by less than a map unit would only round the corners of the outline.
    const auto grown = [&aPolygon](double aDistance) { return std::fabs(aDistance) >= 1 ? aPolygon.Envelope(aDistance, LineCap::KRound, false) : Outline(aPolygon); };
    Outline ring = grown(halfBorderWidth + borderShift);
    const Outline inner = grown(borderShift - halfBorderWidth);
    for (unsigned c = 0; c < inner.Contours(); c++)
        {
        const ContourView view = inner.ContourByIndex(c);
        Contour& reversed = ring.AppendContour();
        reversed.SetClosed(view.Closed());
        reversed.Reserve(view.Points());
        for (unsigned i = view.Points(); i > 0; i--)
            reversed.AppendPointEvenIfSame(view.Point(i - 1));
        }
    if (aClip)
        ring = ring.ClippedPath(*aClip);
    if (ring.IsEmpty())
        return nullptr;
    std::unique_ptr<CBasicMapObject> border = NewBorderObject(aPolygon, MapObjectType::KPolygon);
    AppendContours(*border, ring);
    return border;
    }

// CMapLayerStore

void CMapLayerStore::Flatten(double aTolerance)
    {
    for (ObjectList& list: objects)
        for (std::unique_ptr<MapObject>& object: list)
            if (object->MayHaveCurves())
                if (std::unique_ptr<MapObject> flat = object->Flatten(aTolerance))
                    object = std::move(flat);
    }

void CMapLayerStore::Clip(const CMapStyle& aStyle, const Rect& aRect, double aX)
    {
    if (layerIndex >= aStyle.layers.size())
        return;
    const CLayerStyle& layer = *aStyle.layers[layerIndex];
    const uint32_t styles = std::min(styleCount, uint32_t(layer.conditionalStyles.size()));
    for (uint32_t s = 0; s < styles; s++)
        {
        const TObjectStyle& style = layer.conditionalStyles[s]->style;
        ClipLines(List(s, MapObjectType::KLine), style.line, aRect, aX);
        ClipPolygons(List(s, MapObjectType::KPolygon), style, aRect, aX);
        }
    }

// CMapStore

void CMapStore::Flatten(double aTolerance)
    {
    for (CMapLevelStore& levelStore: m_levels)
        for (std::unique_ptr<CMapLayerStore>& layerStore: levelStore.layerStores)
            layerStore->Flatten(aTolerance);
    }

void CMapStore::Clip(const Rect& aRect, double aX)
    {
    for (CMapLevelStore& levelStore: m_levels)
        for (std::unique_ptr<CMapLayerStore>& layerStore: levelStore.layerStores)
            {
            layerStore->Clip(*m_style, aRect, aX);
            layerStore->SortBuildings(*m_style);
            }
    }

} // namespace HalvorineCore
