// Reading KML 2.2 into the in-memory map: a placemark a map object, its style reference its layer.
#pragma once

#include <cstdint>

#include "core/sax.h"
#include "core/string.h"
#include "geometry/path.h"

namespace HalvorineCore {

class CLogger;
class CMemoryMapDataBase;

/**
Turns the SAX events of a KML document into map objects, inserted into the database through
InsertMapObjectIfNotDuplicate as each Placemark ends. Names are compared as written, without
namespace processing.

A placemark's styleUrl "#name" names its layer ("pushpin" for one ending in "ylw-pushpin", none
for any other); the layer carries over to the next placemark when that has no styleUrl. A
placemark left without a layer goes to "pushpin", as the default pins do. Its name
is the label, its description the attribute "desc", and each ExtendedData/Data a name=value
attribute, except a Data "Type" whose value is a sub-type (0 to 2047), which sets the sub-type of
a non-route FeatureInfo. Point, LineString and Polygon (with outerBoundaryIs and innerBoundaryIs
LinearRings) give the type and the contours: coordinates are longitude,latitude[,altitude]
tuples, read without the locale, and a ring is closed, made anticlockwise when outer and clockwise
when inner, and does not repeat its first point at its end.

Documents and Folders nest in each other at any depth. A misplaced element (a Placemark in a
Placemark, ExtendedData outside one, a kml or Style in another, ...) fails with KErrorCorrupt,
which the XML reader turns into the XML code of error 0 at the place. A placemark whose geometry
has no points fails with KErrorInvalidParameter; positions that are not numbers in the range of
degrees with KErrorProjectionOverflow. Placemarks inserted before a failure stay.

A placemark without a Point, LineString or Polygon (one that only describes, or holds a model)
is skipped and the read goes on, so that one such placemark does not lose the rest of the file;
the logger, when given, is told of each one skipped.
*/
class CKmlHandler: public Sax::TDefaultHandler
    {
    public:
    explicit CKmlHandler(CMemoryMapDataBase& aDataBase, CLogger* aLogger = nullptr);

    void StartElement(const MString& aUri, const MString& aLocalName, const MString& aQualifiedName,
                      const Sax::MAttributes& aAttributes) override;
    void EndElement(const MString& aUri, const MString& aLocalName, const MString& aQualifiedName) override;
    void Characters(const MString& aText) override;

    /** The elements the handler follows, each with a nesting count. */
    enum class TElement
        {
        KKml,
        KDocument,
        KFolder,
        KStyle,
        KPlacemark,
        KStyleUrl,
        KName,
        KDescription,
        KExtendedData,
        KData,
        KValue,
        KPoint,
        KLineString,
        KPolygon,
        KOuterBoundaryIs,
        KInnerBoundaryIs,
        KLinearRing,
        KCoordinates,
        KCount
        };

    private:
    int& Count(TElement aElement) { return m_counts[int(aElement)]; }
    bool Inside(TElement aElement) const { return m_counts[int(aElement)] > 0; }
    /** The text element (styleUrl, name, description or value) being read, or KCount. */
    TElement TextElement() const;
    void EndTextElement(TElement aElement);
    void EndData();
    void EndCoordinates();
    void EndPlacemark();
    void AppendAttribute(const MString& aKey, const MString& aValue);

    CMemoryMapDataBase& m_dataBase;
    CLogger* m_logger;
    int m_counts[int(TElement::KCount)] = { };
    String m_text;
    String m_layer;
    String m_dataName;
    String m_dataValue;
    int32_t m_type = -1;
    uint32_t m_featureInfo = 0;
    String m_label;
    String m_attributes;
    Outline m_contours;
    };

} // namespace HalvorineCore
