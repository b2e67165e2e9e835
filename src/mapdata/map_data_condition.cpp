#include "mapdata/map_data_condition.h"

#include <algorithm>
#include <cstdint>

#include "core/result.h"
#include "core/stream.h"

namespace HalvorineCore {

namespace {

// The fewest bytes a test takes in the stream: its style index, its level, the count of its
// program's operations and one operation header (no writer writes an empty program).
constexpr uint64_t KMinTestBytes = 4;

/** The bytes the stream can still deliver, or -1 when it cannot tell. */
int64_t BytesLeft(InputStream& aStream)
    {
    int64_t length;
    try
        {
        length = aStream.StreamLength();
        }
    catch (const Result&)
        {
        return -1;      // standard input, for one, cannot tell its length
        }
    if (length < 0)
        return -1;
    const int64_t position = aStream.Position();
    return length > position ? length - position : 0;
    }

} // namespace

MapDataCondition::MapDataCondition(const MString& aText)
    {
    if (aText.Length() == 0)
        return;
    m_tests.emplace_back(aText, 0, 0, LiteralUnitFunction());
    SetFlags();
    }

MapDataCondition::MapDataCondition(InputStream& aStream)
    {
    const uint64_t count = aStream.ReadUint();
    // The count arrives from a remote query: it must not size anything before the data bears it
    // out. Where the length is unknown the tests are appended as they arrive, so memory grows
    // only with the data.
    const int64_t left = BytesLeft(aStream);
    if (left >= 0)
        {
        if (count > uint64_t(left) / KMinTestBytes)
            throw Result(KErrorCorrupt);
        m_tests.reserve(size_t(count));
        }
    for (uint64_t i = 0; i < count; i++)
        m_tests.emplace_back(aStream);
    SetFlags();
    }

void MapDataCondition::SetFlags()
    {
    m_usesAttributes = false;
    m_usesAreaOrLength = false;
    for (const MapObjectTest& test: m_tests)
        {
        m_usesAttributes = m_usesAttributes || test.UsesAttributes();
        m_usesAreaOrLength = m_usesAreaOrLength || test.UsesAreaOrLength();
        }
    }

void MapDataCondition::Write(OutputStream& aStream) const
    {
    aStream.WriteUint(uint64_t(m_tests.size()));
    for (const MapObjectTest& test: m_tests)
        test.Write(aStream);
    }

int MapDataCondition::MatchedStyleIndex(const MapObject& aObject, const Rect* aBounds, const Projection* aProjection) const
    {
    CMapObjectDictionary dictionary;
    dictionary.id = aObject.Id();
    dictionary.type = aObject.Type();
    dictionary.layer = Text(*aObject.LayerName());
    dictionary.featureInfo = aObject.FeatureInfo();
    dictionary.attributes = aObject.StringAttributes();
    dictionary.path = &aObject;
    dictionary.bounds = aBounds;
    dictionary.projection = aProjection;
    const MapDataConditionMatcher matcher(dictionary);
    return matcher.MatchedStyleIndex(m_tests.data(), m_tests.data() + m_tests.size());
    }

int MapDataCondition::MatchedStyleIndex(uint64_t aId, MapObjectType aType, const MString& aLayer, FeatureInfo aInfo,
                                        const MString& aAttributes, const Rect& aBounds) const
    {
    CMapObjectDictionary dictionary;
    dictionary.id = aId;
    dictionary.type = aType;
    dictionary.layer = Text(aLayer);
    dictionary.featureInfo = aInfo;
    dictionary.attributes = Text(aAttributes);
    dictionary.bounds = &aBounds;
    const MapDataConditionMatcher matcher(dictionary);
    return matcher.MatchedStyleIndex(m_tests.data(), m_tests.data() + m_tests.size());
    }

bool MapDataCondition::AllTestsFail() const
    {
    return std::all_of(m_tests.begin(), m_tests.end(),
                       [](const MapObjectTest& aTest) { return aTest.TestKind() == MapObjectTest::Kind::KAlwaysFalse; });
    }

const MapObjectTest* MapDataConditionMatcher::MatchedTest(const MapObjectTest* aFirst, const MapObjectTest* aLast) const
    {
    // A loop rather than a descent by recursion: the levels of a received condition may nest as
    // deep as it has tests. Once a test has matched, the walk goes on among the tests nested in
    // it, which follow it with greater levels; a failing test is skipped with those nested in it.
    // So every test is looked at once at most.
    const MapObjectTest* matched = nullptr;
    while (aFirst < aLast && (!matched || aFirst->NestingLevel() > matched->NestingLevel()))
        {
        const MapObjectTest* test = aFirst++;
        if (test->Matches(m_dictionary))
            matched = test;
        else
            while (aFirst < aLast && aFirst->NestingLevel() > test->NestingLevel())
                aFirst++;
        }
    return matched;
    }

int MapDataConditionMatcher::MatchedStyleIndex(const MapObjectTest* aFirst, const MapObjectTest* aLast) const
    {
    const MapObjectTest* test = MatchedTest(aFirst, aLast);
    return test ? test->StyleIndex() : -1;
    }

} // namespace HalvorineCore
