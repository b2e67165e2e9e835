// Map objects: one feature of the map with its layer, id, feature code, attributes and geometry.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/string.h"
#include "geometry/affine_transform.h"
#include "geometry/path.h"
#include "mapdata/feature_info.h"

namespace HalvorineCore {

class AbbreviationDictionary;
class Bitmap;
class CAttribSet;
class ClipRegion;
class CMapDataBase;
class Font;
class GeoCodeItem;
class Geometry;
class InputStream;
class MapObjectMatch;
class MapTransform;
class OutputStream;
class Projection;

enum class MapObjectType: int32_t
    {
    KPoint = 0,
    KLine = 1,
    KPolygon = 2,
    KArray = 3
    };

/** "point", "line", "polygon" or "array". */
const char* MapObjectTypeName(MapObjectType type);

/** A 64-bit signed value free for the application; some users read it as two 32-bit halves. */
class UserData
    {
    public:
    constexpr UserData() noexcept = default;
    constexpr explicit UserData(int64_t value) noexcept: m_value(value) { }
    constexpr int64_t Value() const noexcept { return m_value; }
    constexpr uint32_t Low() const noexcept { return uint32_t(uint64_t(m_value)); }
    constexpr uint32_t High() const noexcept { return uint32_t(uint64_t(m_value) >> 32); }
    constexpr void SetLow(uint32_t low) noexcept { m_value = int64_t((uint64_t(m_value) & 0xFFFFFFFF00000000) | low); }
    constexpr void SetHigh(uint32_t high) noexcept { m_value = int64_t((uint64_t(m_value) & 0xFFFFFFFF) | (uint64_t(high) << 32)); }
    constexpr bool operator==(const UserData&) const noexcept = default;

    private:
    int64_t m_value = 0;
    };

/**
A map object: a path in map coordinates (32nds of a projected metre) with a layer, an id, a type,
a FeatureInfo word, user data and an attribute text (the label, then NUL-separated key=value
items). Concrete kinds: CBasicMapObject, COnCurveMapObject, CBasicArrayMapObject.
*/
class MapObject: public MPath
    {
    public:
    ~MapObject() override = default;

    /** A copy owned by the caller; an array object cannot be copied (7, null). */
    virtual std::unique_ptr<MapObject> Copy(Result& aError) const;
    virtual Text StringAttributes() const = 0;
    virtual Text Label() const = 0;
    virtual WritableContourView WritableContour(unsigned aIndex) = 0;
    /** The writable attribute text, or null. */
    virtual MString* WritableStringAttributes() { return nullptr; }
    /** The raster of an array object, or null. */
    virtual const HalvorineCore::Bitmap* Bitmap() const { return nullptr; }
    /** The transform from raster to map coordinates of an array object, or null. */
    virtual const AffineTransform* BitmapTransform() const { return nullptr; }
    /** Removes contours with fewer points than the type needs. */
    virtual void Normalize() { }
    virtual void Simplify(int aResolution) { (void)aResolution; }
    virtual CAttribSet* AttribSet() { return nullptr; }
    /** The projection between map coordinates and degrees; may be empty. */
    virtual std::shared_ptr<HalvorineCore::Projection> Projection() const { return nullptr; }

    const RefCountedString& LayerName() const { return m_layer; }
    void SetLayerName(const RefCountedString& aLayer) { m_layer = aLayer; }
    uint64_t Id() const { return m_id; }
    void SetId(uint64_t aId) { m_id = aId; }
    MapObjectType Type() const { return m_type; }
    void SetType(MapObjectType aType) { m_type = aType; }
    HalvorineCore::FeatureInfo FeatureInfo() const { return m_featureInfo; }
    void SetFeatureInfo(HalvorineCore::FeatureInfo aFeatureInfo) { m_featureInfo = aFeatureInfo; }
    HalvorineCore::UserData UserData() const { return m_userData; }
    void SetUserData(HalvorineCore::UserData aUserData) { m_userData = aUserData; }

    /** The speed limit in km/h of attribute "_s" of an attribute text. */
    static double SpeedLimit(const MString& aAttributes);

    // Attributes, descriptions and matching (mapdata/map_object_attributes.cpp).
    Text StringAttributeUsingPath(const MString& aPath, const MString& aKey, Font* aFont) const;
    Text StringAttributeForLocale(const MString& aKey, const char* aLocale) const;
    std::map<String, String> StringAttributeMap() const;
    bool NextStringAttribute(unsigned& aPosition, Text& aKey, Text& aValue) const;
    String GenericName(const char* aLocale) const;
    std::string Description() const;
    std::string VerboseDescription() const;
    double DimensionAttribute(const MString& aKey) const;
    double Top() const;
    double Bottom() const;
    Result SetSubType(unsigned aSubType);
    MapObjectMatch Match(const MString& aText, StringMatchMethod aMethod, const MString* aAttributes, bool aPhrase) const;
    bool Mergeable(const MapObject& aOther) const;
    HalvorineCore::GeoCodeType GeoCodeType() const;
    HalvorineCore::GeoCodeItem GeoCodeItem(const char* aLocale) const;
    /**
    How well the text matches the object's names, 0 (not at all) to 4 (a whole name): the best
    MString::MatchType grade over the label, the "name:..." variants, "int_name" and "alt_name",
    and by the kind of place its house names and numbers, its reference or its post code. With a
    dictionary, names and text are also compared abbreviated (mapdata/database/relevance.cpp).
    */
    int MatchType(const MString& aText, const AbbreviationDictionary* aDictionary) const;

    // Serialised form (mapdata/map_object_serialisation.cpp).
    void WriteHelper(OutputStream& aStream, const HalvorineCore::Projection* aProjection, bool aInDegrees, bool aWithUserData) const;
    /** In degrees without user data; the failure as a code. */
    Result Write(OutputStream& aStream, const HalvorineCore::Projection* aProjection) const;
    /** In map coordinates with user data; throws on failure. */
    void WriteInMapCoords(OutputStream& aStream) const;

    // Geometry operations (mapdata/map_object_geometry.cpp).
    bool Clip(const Rect& aRect, std::unique_ptr<MapObject>& aClipped,
              std::vector<std::unique_ptr<MapObject>>* aExtraPieces, bool aKeepLinesWhole) const;
    bool Clip(const ClipRegion& aRegion, std::unique_ptr<MapObject>& aClipped,
              std::vector<std::unique_ptr<MapObject>>* aExtraPieces, bool aKeepLinesWhole) const;
    bool ClipHelper(Outline& aClippedPath, std::unique_ptr<MapObject>& aClipped,
                    std::vector<std::unique_ptr<MapObject>>* aExtraPieces, bool aKeepLinesWhole) const;
    std::unique_ptr<MapObject> Flatten(double aMaxDistance) const;
    double Area(Result& aError) const;
    double LengthOrPerimeter(Result& aError) const;
    Point2<double> Center() const;
    Point2<double> CenterInDegrees(Result& aError) const;
    RectFP BoundsInDegrees(Result& aError) const;
    HalvorineCore::Geometry GeometryInDegrees(Result& aError) const;
    bool GetHeight(const Point2<double>& aPoint, bool a16BitSamples, const AffineTransform* aInverseTransform, double& aHeight) const;
    void Project(const MapTransform& aTransform);
    void Project(const HalvorineCore::Projection& aProjection);
    void Smooth();
    void Offset(int aDx, int aDy);
    std::unique_ptr<MapObject> Interpolate(int aDistance) const;

    // The path operations of the same names stay visible beside the object's own.
    using MPath::Area;
    using MPath::Clip;

    protected:
    MapObject(const RefCountedString& aLayer, MapObjectType aType, uint64_t aId, HalvorineCore::UserData aUserData):
        m_layer(aLayer), m_id(aId), m_type(aType), m_userData(aUserData) { }
    MapObject(const MapObject&) = default;
    MapObject& operator=(const MapObject&) = default;

    RefCountedString m_layer;
    uint64_t m_id = 0;
    MapObjectType m_type = MapObjectType::KPoint;
    HalvorineCore::FeatureInfo m_featureInfo;
    HalvorineCore::UserData m_userData;
    };

/** A raster value at (aX, aY) interpolated from its four neighbours; aUnknown marks missing samples. */
template<class T> double InterpolatedValue(const T* aSamples, int aWidth, int aHeight, int aRowStride, int aSampleStride,
                                           double aX, double aY, int aOffset, int aUnknown);

/** Multiplies every coordinate by 32, for data stored in whole metres. */
void ConvertTo32nds(MapObject& aObject);

/** The shared body of the two in-memory kinds: contours of C (Contour or OnCurveContour). */
template<class C> class TMapObjectWithContours: public MapObject
    {
    public:
    unsigned Contours() const override { return unsigned(m_contours.size()); }
    ContourView ContourByIndex(unsigned aIndex) const override { return m_contours[aIndex].ContourByIndex(0); }
    bool MayHaveCurves() const override { return true; }
    Text StringAttributes() const override { return Text(m_attributes); }
    Text Label() const override;
    WritableContourView WritableContour(unsigned aIndex) override { return WritableContourView(&m_contours[aIndex]); }
    MString* WritableStringAttributes() override { return &m_attributes; }
    void Normalize() override;
    void Simplify(int aResolution) override;
    std::shared_ptr<HalvorineCore::Projection> Projection() const override { return m_projection; }

    void SetLabel(const MString& aLabel) { SetStringAttribute(Text(), aLabel); }
    void SetStringAttribute(const MString& aKey, const MString& aValue) { m_attributes.SetAttribute(aKey, aValue); }
    void SetStringAttributes(const MString& aText) { m_attributes = aText; }
    C& AppendContour() { return m_contours.emplace_back(); }
    C& AppendContour(C&& aContour) { return m_contours.emplace_back(std::move(aContour)); }
    void ReverseContours();
    C& ContourAt(unsigned aIndex) { return m_contours[aIndex]; }

    protected:
    TMapObjectWithContours(const RefCountedString& aLayer, MapObjectType aType, std::shared_ptr<HalvorineCore::Projection> aProjection,
                           uint64_t aId, HalvorineCore::UserData aUserData):
        MapObject(aLayer, aType, aId, aUserData), m_projection(std::move(aProjection)) { }

    std::vector<C> m_contours;
    String m_attributes;
    std::shared_ptr<HalvorineCore::Projection> m_projection;
    };

/** A map object whose contours may hold curve control points. */
class CBasicMapObject: public TMapObjectWithContours<Contour>
    {
    public:
    /** An empty object: no contours, no attributes, feature info 0x800. */
    CBasicMapObject(RefCountedString aLayer, MapObjectType aType, std::shared_ptr<HalvorineCore::Projection> aProjection,
                    uint64_t aId, int64_t aUserData);
    /** A point object, or a circular polygon of aRadius around the point when aRadius is positive. */
    CBasicMapObject(const HalvorineCore::Point& aPoint, RefCountedString aLayer, std::shared_ptr<HalvorineCore::Projection> aProjection,
                    int aRadius, uint64_t aId);
    /** A copy on another layer; a point becomes a circle when aRadius is positive; aId 0 keeps the id. */
    CBasicMapObject(const MapObject& aOther, RefCountedString aLayer, int aRadius, uint64_t aId);
    CBasicMapObject(const MapObject& aOther, int aRadius, uint64_t aId);

    // Serialised form (mapdata/map_object_serialisation.cpp).
    static std::unique_ptr<MapObject> NewHelper(InputStream& aStream, CMapDataBase& aDataBase, bool aInDegrees, bool aWithUserData);
    /** In degrees without user data. */
    static std::unique_ptr<MapObject> New(InputStream& aStream, CMapDataBase& aDataBase);
    /** In map coordinates with user data. */
    static std::unique_ptr<MapObject> NewObjectInMapCoords(InputStream& aStream, CMapDataBase& aDataBase);
    };

/** A map object whose contours hold on-curve integer points only. */
class COnCurveMapObject: public TMapObjectWithContours<OnCurveContour>
    {
    public:
    COnCurveMapObject(RefCountedString aLayer, MapObjectType aType, std::shared_ptr<HalvorineCore::Projection> aProjection,
                      uint64_t aId, int64_t aUserData);
    };

/** A raster of values (terrain heights) placed on the map by a transform; type 3. */
class CBasicArrayMapObject: public CBasicMapObject
    {
    public:
    CBasicArrayMapObject(RefCountedString aLayer, std::shared_ptr<HalvorineCore::Projection> aProjection, uint64_t aId, int64_t aUserData);
    CBasicArrayMapObject(RefCountedString aLayer, std::shared_ptr<HalvorineCore::Projection> aProjection, uint64_t aId, HalvorineCore::UserData aUserData);
    ~CBasicArrayMapObject() override;

    const HalvorineCore::Bitmap* Bitmap() const override { return m_bitmap.get(); }
    const AffineTransform* BitmapTransform() const override { return &m_transform; }
    /** The raster and its transform, for the maker to fill. */
    HalvorineCore::Bitmap& WritableBitmap() { return *m_bitmap; }
    AffineTransform& WritableBitmapTransform() { return m_transform; }

    private:
    std::unique_ptr<HalvorineCore::Bitmap> m_bitmap;
    AffineTransform m_transform;
    };

std::unique_ptr<CBasicArrayMapObject> NewArrayMapObject(RefCountedString aLayer, std::shared_ptr<Projection> aProjection,
                                                        uint64_t aId, UserData aUserData);

} // namespace HalvorineCore
