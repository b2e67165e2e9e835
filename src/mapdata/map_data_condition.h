// The conditions of a style-sheet layer as one database query carries them, and the walk that
// picks the style of a map object from them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/string.h"
#include "geometry/point.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"
#include "mapdata/object_condition.h"

namespace HalvorineCore {

class CLayerStyle;
class InputStream;
class OutputStream;
class Projection;

/**
A tree of tests flattened into document order: each test is followed directly by the tests
nested in it, which have greater nesting levels. An object gets the style index of the deepest
matching test along the path of first matches, or -1 when no test matches, and is then left out.

Stream form: a varint count of tests, then each test (MapObjectTest::Write).

Immutable once made; it may be matched from several threads at once.
*/
class MapDataCondition
    {
    public:
    /** The tests of the layer's conditional styles, in order (defined in style/layer_style.cpp). */
    explicit MapDataCondition(const CLayerStyle& aStyle);
    /** No tests for the empty text, else one test of style index 0 at level 0; compile errors propagate. */
    explicit MapDataCondition(const MString& aText);
    /**
    Reads the stream form. A count of tests that the bytes left cannot hold fails with KErrorCorrupt before
    anything is allocated for it; a condition that fails to read is not made.
    */
    explicit MapDataCondition(InputStream& aStream);

    void Write(OutputStream& aStream) const;

    /** aBounds serves "@size" when given; aProjection, when given, "@area" and "@length" in place of the object's own. */
    int MatchedStyleIndex(const MapObject& aObject, const Rect* aBounds, const Projection* aProjection) const;
    /** For an object not yet built: "@size" from aBounds; "@area" and "@length" throw Result KErrorExpressionVariableNotAllowed. */
    int MatchedStyleIndex(uint64_t aId, MapObjectType aType, const MString& aLayer, FeatureInfo aInfo,
                          const MString& aAttributes, const Rect& aBounds) const;

    /** True when no test can match: every one is always false, or there are none. */
    bool AllTestsFail() const;

    const std::vector<MapObjectTest>& Tests() const { return m_tests; }
    /** Some test looks up an attribute: the object's attributes must be read before testing it. */
    bool UsesAttributes() const { return m_usesAttributes; }
    /** Some test looks up "@area" or "@length": the whole object must be built before testing it. */
    bool UsesAreaOrLength() const { return m_usesAreaOrLength; }

    private:
    void SetFlags();

    std::vector<MapObjectTest> m_tests;
    bool m_usesAttributes = false;
    bool m_usesAreaOrLength = false;
    };

/** Walks the tests of a condition for one object; made on the stack for that object. */
class MapDataConditionMatcher
    {
    public:
    /** The dictionary of the object, copied: the data it views must outlive the matcher. */
    explicit MapDataConditionMatcher(const CMapObjectDictionary& aDictionary): m_dictionary(aDictionary) { }

    /**
    The matched test of first to last (exclusive): the first matching one among siblings, then,
    within its nested tests, the same again; a test whose nested tests all fail is itself the
    result. A test is run only when every test it is nested in has matched. Null when none matches.
    */
    const MapObjectTest* MatchedTest(const MapObjectTest* aFirst, const MapObjectTest* aLast) const;
    /** The style index of the matched test, or -1. */
    int MatchedStyleIndex(const MapObjectTest* aFirst, const MapObjectTest* aLast) const;

    private:
    CMapObjectDictionary m_dictionary;
    };

} // namespace HalvorineCore
