// Conditions on map objects compiled from expression text, and the variables a map object offers
// to expressions.
#pragma once

#include <cstdint>

#include "core/small_array.h"
#include "core/string.h"
#include "geometry/point.h"
#include "mapdata/expression_value.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"
#include "mapdata/rpn_expression.h"

namespace HalvorineCore {

class InputStream;
class MPath;
class OutputStream;
class Projection;

/**
The variables one map object offers to expressions: "@type", "@feature_type", "@size", "@area",
the routing flags of its feature info and the other @-variables, "OsmType", "FeatureType" and
"Type", and any other name as an attribute key, optionally split into tokens by arguments.

A view: the owner fills the fields directly, and the dictionary must not outlive the data they
point to. The measures are computed on first use and cached in the dictionary, so one dictionary
is used by one thread at a time.

Units: map coordinates are 32nds of a projected metre; "@size" is the diagonal of the bounds in
projected metres; "@area" and "@length" are in square metres and metres on the WGS 84 ellipsoid.
*/
class CMapObjectDictionary: public MVariableDictionary
    {
    public:
    // The variables that compiled tests look up by index.
    static constexpr int KTypeIndex = 0;
    static constexpr int KFeatureTypeIndex = 1;
    static constexpr int KSubTypeIndex = 2;
    static constexpr int KSizeIndex = 3;

    /** Throws Result KErrorExpressionVariableNotAllowed for an @-variable that does not exist, and for "@area" or "@length" without geometry or projection. */
    bool Find(const MString& aName, ExpressionValue& aValue, const ExpressionValue* aArgs, unsigned aArgCount) const override;
    bool Find(int aIndex, ExpressionValue& aValue, const ExpressionValue* aArgs, unsigned aArgCount) const override;

    /** The diagonal of the bounds (else of the geometry's control box) in projected metres; 0 for a point. */
    double Size() const;
    double Area() const;
    double Length() const;
    /** Computes both on the ellipsoid unless known; Result KErrorExpressionVariableNotAllowed without geometry or projection. */
    void GetAreaAndLength() const;

    uint64_t id = 0;
    MapObjectType type = MapObjectType::KPoint;
    Text layer;
    FeatureInfo featureInfo;
    /** The label, then NUL-separated key=value items. */
    Text attributes;
    /** Null when the object is known only by its parts. */
    const MPath* path = nullptr;
    /** Used for "@size" when not null. */
    const Rect* bounds = nullptr;
    /** Null: the projection of the map object that path belongs to. */
    const HalvorineCore::Projection* projection = nullptr;
    /** An attribute key tried before the label for the empty name; may be null. */
    const MString* preferredLabelKey = nullptr;

    mutable double size = 0;
    mutable bool sizeKnown = false;
    mutable double area = 0;
    mutable double length = 0;
    mutable bool areaAndLengthKnown = false;

    private:
    bool FindAttribute(const MString& aKey, ExpressionValue& aValue, const ExpressionValue* aArgs, unsigned aArgCount) const;
    };

/**
One condition on map objects, compiled from expression text once and matched against many
objects. The commonest shapes, the object's type, feature type or sub-type compared with
constants, are recognised and answered from the object's fields without running the program;
they give exactly what the program gives.

Stream form, integers as varints:
  style index     signed (zigzag), at most 32 bits
  nesting level   unsigned, at most 32 bits
  program         RpnExpression; always true is written as the program "1", always false as "0"

Not changed once shared; it may be matched from several threads at once.
*/
class MapObjectTest
    {
    public:
    enum class Kind: int32_t
        {
        /** Run the program. */
        KGeneral = 0,
        /** The fast variable equals the value. */
        KEqual = 1,
        /** The fast variable is one of the values. */
        KInSet = 2,
        /** The fast variable lies in one of the ranges, held as pairs lower, upper. */
        KInRanges = 3,
        KAlwaysFalse = 4,
        KAlwaysTrue = 5
        };

    /** Which field of the object a fast kind compares: an index of CMapObjectDictionary::Find(int). */
    enum class FastVariable: int32_t
        {
        KType = 0,
        KFeatureType = 1,
        KSubType = 2
        };

    /** The test that matches every object: style index 0, level 0. */
    MapObjectTest() = default;
    /** The test that matches no object: style index 0, level 0. */
    static MapObjectTest AlwaysFalse();

    /**
    Compiles aText against a sample map object, so that every name is looked up once: an
    @-variable that does not exist throws Result KErrorExpressionVariableNotAllowed, and the errors of the expression language
    propagate. The empty text is always true.
    */
    MapObjectTest(const MString& aText, int32_t aStyleIndex, int32_t aNestingLevel, const LiteralUnitFunction& aUnitFunction);
    /** Reads the stream form. A program that could not run, the empty one included, fails with KErrorCorrupt. */
    explicit MapObjectTest(InputStream& aStream);
    MapObjectTest(const MapObjectTest& aOther) = default;
    MapObjectTest(MapObjectTest&& aOther) = default;
    MapObjectTest& operator=(const MapObjectTest& aOther) = default;
    MapObjectTest& operator=(MapObjectTest&& aOther) = default;
    ~MapObjectTest() = default;

    void Write(OutputStream& aStream) const;

    /** aBounds, when given, is used for "@size"; the object's own projection serves "@area" and "@length". */
    bool Matches(const MapObject& aObject, const Rect* aBounds) const;
    bool Matches(const CMapObjectDictionary& aDictionary) const;

    int32_t StyleIndex() const { return m_styleIndex; }
    /** The owner renumbers its tests when it drops some. */
    void SetStyleIndex(int32_t aStyleIndex) { m_styleIndex = aStyleIndex; }
    int32_t NestingLevel() const { return m_nestingLevel; }
    /** Empty for the kinds always true and always false. */
    const RpnExpression& Program() const { return m_program; }
    /** The program looks up an attribute: a name that is neither a fast variable nor an @-variable. */
    bool UsesAttributes() const { return m_usesAttributes; }
    /** The program looks up "@area" or "@length". */
    bool UsesAreaOrLength() const { return m_usesAreaOrLength; }
    FastVariable Variable() const { return m_fastVariable; }
    Kind TestKind() const { return m_kind; }
    /** The constant of KEqual. */
    uint32_t Value() const { return m_value; }
    /** The set members of KInSet, or the range bounds of KInRanges in pairs. */
    const CSmallArray<unsigned, 4>& Values() const { return m_values; }

    private:
    /** Resolves the fast names to dictionary indexes, sets the flags and recognises the fast kinds. */
    void Analyse();
    bool FastMatch(unsigned aVariable) const;

    int32_t m_styleIndex = 0;
    int32_t m_nestingLevel = 0;
    RpnExpression m_program;
    bool m_usesAttributes = false;
    bool m_usesAreaOrLength = false;
    FastVariable m_fastVariable = FastVariable::KType;
    Kind m_kind = Kind::KAlwaysTrue;
    uint32_t m_value = 0;
    CSmallArray<unsigned, 4> m_values;
    };

} // namespace HalvorineCore
