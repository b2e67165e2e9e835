/*
 * Evaluates style conditions against map objects. CMapObjectDictionary answers the expression
 * evaluator's look-ups for one object: its type, feature info and attributes, plus size, area and
 * length that are computed lazily and cached. MapObjectTest holds an RPN program that is compiled
 * against a shared sample dictionary, or read from a stream. Analyse then rewrites fixed variable
 * names to dictionary indexes and spots simple comparisons of the type, feature type or sub-type,
 * so that Matches can compare one number instead of running the evaluator. Write and the stream
 * constructor store the style index, the nesting level and the program, in that order.
 */
#include "mapdata/object_condition.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "core/result.h"
#include "core/stream.h"
#include "core/string.h"
#include "geometry/path.h"
#include "geometry/projection.h"
#include "mapdata/expression.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"

namespace HalvorineCore {

namespace {

// "expression variable not allowed in current context"

enum class ObjectVariable
    {
    // Find switches on these. Every name in KObjectVariables maps to one of them, and "" and
    // "type" share KType.
    KType,
    KFeatureType,
    KSubType,
    KSize,
    KArea,
    KLength,
    KLayer,
    KId,
    KFeatureTypeName,
    KLevel,
    KBridge,
    KTunnel,
    KSpeedLimit,
    KOneWay,
    KOneWayForward,
    KOneWayBackward,
    KDriveOnLeft,
    KDriveOnRight,
    KRoundabout,
    KToll,
    KGradient,
    KPrivate,
    KPedestrianAccess,
    KCycleAccess,
    KMotorVehicleAccess,
    KEmergencyVehicleAccess,
    KOtherAccess,
    KWrongWay
    };

// Pairs a name written after "@" with its variable. Find searches the table linearly and stops at
// the first name that matches.
struct ObjectVariableName
    {
    const char* m_name;
    ObjectVariable m_variable;
    };

// The names that follow "@"; the empty name is the type.
constexpr ObjectVariableName KObjectVariables[] =
    {
    { "", ObjectVariable::KType },
    { "type", ObjectVariable::KType },
    { "feature_type", ObjectVariable::KFeatureType },
    { "sub_type", ObjectVariable::KSubType },
    { "size", ObjectVariable::KSize },
    { "area", ObjectVariable::KArea },
    { "length", ObjectVariable::KLength },
    { "layer", ObjectVariable::KLayer },
    { "id", ObjectVariable::KId },
    { "feature_type_name", ObjectVariable::KFeatureTypeName },
    { "level", ObjectVariable::KLevel },
    { "bridge", ObjectVariable::KBridge },
    { "tunnel", ObjectVariable::KTunnel },
    { "speed_limit", ObjectVariable::KSpeedLimit },
    { "one_way", ObjectVariable::KOneWay },
    { "one_way_forward", ObjectVariable::KOneWayForward },
    { "one_way_backward", ObjectVariable::KOneWayBackward },
    { "drive_on_left", ObjectVariable::KDriveOnLeft },
    { "drive_on_right", ObjectVariable::KDriveOnRight },
    { "roundabout", ObjectVariable::KRoundabout },
    { "toll", ObjectVariable::KToll },
    { "gradient", ObjectVariable::KGradient },
    { "private", ObjectVariable::KPrivate },
    { "pedestrian_access", ObjectVariable::KPedestrianAccess },
    { "cycle_access", ObjectVariable::KCycleAccess },
    { "motor_vehicle_access", ObjectVariable::KMotorVehicleAccess },
    { "emergency_vehicle_access", ObjectVariable::KEmergencyVehicleAccess },
    { "other_access", ObjectVariable::KOtherAccess },
    { "wrong_way", ObjectVariable::KWrongWay }
    };

/** Whether the units of aText from aStart on are the bytes of the NUL-terminated aName. */
bool NameIs(const MString& aText, unsigned aStart, const char* aName)
    {
    const size_t n = std::strlen(aName);
    // The remaining length must equal the name's length, so a prefix never matches. For example,
    // "one_way" is rejected against "@one_way_forward" because 15 units remain, not 7. "@" alone
    // leaves 0 units, which matches the empty name.
    if (aText.Length() - aStart != n)
        return false;
    const uint16_t* p = aText.Data() + aStart;
    // Each unit must equal the byte's value exactly, with no case folding, so "@Type" finds
    // nothing.
    for (size_t i = 0; i < n; i++)
        if (p[i] != uint8_t(aName[i]))
            return false;
    return true;
    }

/** The type, feature type or sub-type of an object, as the fast kinds compare them. */
unsigned FastValue(MapObjectTest::FastVariable aVariable, MapObjectType aType, FeatureInfo aInfo)
    {
    // Any variable other than KType and KFeatureType gives the sub-type.
    switch (aVariable)
        {
        case MapObjectTest::FastVariable::KType:
            return unsigned(aType);
        case MapObjectTest::FastVariable::KFeatureType:
            return aInfo.Type();
        default:
            return aInfo.SubType();
        }
    }

/**
The sample against which tests are compiled: a point at the origin on the layer "test" with id
123 and a spherical Mercator projection. Its measures are computed here, once, so that compiles
on several threads only read the dictionary.
*/
class SampleObject
    {
    public:
    SampleObject():
        m_object(Point(0, 0), RefCountedString("test"), std::shared_ptr<Projection>(Projection::NewMercator(TMercatorParam())), 0, 123)
        {
        m_dictionary.id = m_object.Id();
        m_dictionary.type = m_object.Type();
        m_dictionary.layer = Text(*m_object.LayerName());
        m_dictionary.featureInfo = m_object.FeatureInfo();
        m_dictionary.attributes = m_object.StringAttributes();
        // The dictionary points into m_object, so it is valid only while this sample lives.
        // SampleDictionary never deletes the sample.
        m_dictionary.path = &m_object;
        // These calls set sizeKnown and areaAndLengthKnown, so later look-ups of @size, @area or
        // @length on the sample take the cached branch.
        m_dictionary.Size();
        m_dictionary.GetAreaAndLength();
        }
    SampleObject(const SampleObject&) = delete;
    SampleObject& operator=(const SampleObject&) = delete;

    const CMapObjectDictionary& Dictionary() const { return m_dictionary; }

    private:
    CBasicMapObject m_object;
    CMapObjectDictionary m_dictionary;
    };

const CMapObjectDictionary& SampleDictionary()
    {
    // Made on first use, under the one-time initialisation of function statics, and kept until exit.
    static const SampleObject* sample = new SampleObject();
    return sample->Dictionary();
    }

// Sets no projection. GetAreaAndLength falls back to the object's own projection when the
// dictionary has none. The size and area caches are left as they are, so they are computed only if
// the program asks.
void FillDictionary(CMapObjectDictionary& aDictionary, const MapObject& aObject, const Rect* aBounds)
    {
    aDictionary.id = aObject.Id();
    aDictionary.type = aObject.Type();
    aDictionary.layer = Text(*aObject.LayerName());
    aDictionary.featureInfo = aObject.FeatureInfo();
    aDictionary.attributes = aObject.StringAttributes();
    aDictionary.path = &aObject;
    // When given, these bounds replace the path's box in Size.
    aDictionary.bounds = aBounds;
    }

/** The number of a constant that a fast kind can compare: a whole number from 0 to 2^32 - 1. */
bool FastConstant(const ExpressionOp& aOp, bool aNumberOnly, uint32_t& aValue)
    {
    const ExpressionOpType type = aOp.Type();
    // A string operation passes this check only when aNumberOnly is false, and is then judged by
    // its Number().
    if (type != ExpressionOpType::KNumber && (aNumberOnly || type != ExpressionOpType::KString))
        return false;
    const double n = aOp.Number();
    // The negated comparison also rejects NaN. For example, 3.5 fails the floor test, and -1 and
    // 4294967296 fail the range.
    if (!(n >= 0 && n <= 4294967295.0) || n != std::floor(n))
        return false;
    aValue = uint32_t(n);
    return true;
    }

} // namespace

// ----------------------------------------------------------------------------------------------
// CMapObjectDictionary

bool CMapObjectDictionary::Find(const MString& aName, ExpressionValue& aValue, const ExpressionValue* aArgs, unsigned aArgCount) const
    {
    // An empty name finds nothing. "$" and bare names go to the attributes, apart from a few fixed
    // aliases, and "@" names go to the variable table.
    if (aName.Length() == 0)
        return false;
    // "$" makes any name an attribute key (or one of the names without "@"), even one that then
    // begins with "@".
    if (aName[0] == '$')
        {
        // For "$" alone, rest is empty with a null pointer, so FindAttribute looks up the empty
        // key and first tries preferredLabelKey.
        const Text rest(aName.Length() > 1 ? aName.Data() + 1 : nullptr, aName.Length() - 1);
        if (rest == "OsmType" || rest == "FeatureType")
            return Find(KFeatureTypeIndex, aValue, nullptr, 0);
        if (rest == "Type")
            return Find(KSubTypeIndex, aValue, nullptr, 0);
        return FindAttribute(rest, aValue, aArgs, aArgCount);
        }
    if (aName[0] != '@')
        {
        if (aName == "OsmType" || aName == "FeatureType")
            return Find(KFeatureTypeIndex, aValue, nullptr, 0);
        if (aName == "Type")
            return Find(KSubTypeIndex, aValue, nullptr, 0);
        return FindAttribute(aName, aValue, aArgs, aArgCount);
        }

    // Because NameIs needs equal lengths, the table's order does not decide between names that
    // share a prefix.
    const ObjectVariableName* found = nullptr;
    for (const ObjectVariableName& v: KObjectVariables)
        if (NameIs(aName, 1, v.m_name))
            {
            found = &v;
            break;
            }
    // An unknown "@" name is not reported as missing; the thrown Result propagates out of the
    // caller's evaluation.
    if (!found)
        throw Result(KErrorExpressionVariableNotAllowed);

    const uint32_t w = featureInfo.Word();
    const bool route = featureInfo.Route();
    auto flag = [&](bool aFlag) { aValue = ExpressionValue(aFlag ? 1.0 : 0.0); return true; };
    // Every flag-based variable looks at route bits only for a route. For a non-route, @one_way
    // gives 0, while the negated ones, such as @drive_on_right and @pedestrian_access, give 1.
    auto routeBits = [&](uint32_t aBits) { return route && (w & aBits) == aBits; };
    switch (found->m_variable)
        {
        case ObjectVariable::KType:
            return Find(KTypeIndex, aValue, nullptr, 0);
        case ObjectVariable::KFeatureType:
            return Find(KFeatureTypeIndex, aValue, nullptr, 0);
        case ObjectVariable::KSubType:
            return Find(KSubTypeIndex, aValue, nullptr, 0);
        case ObjectVariable::KSize:
            return Find(KSizeIndex, aValue, nullptr, 0);
        case ObjectVariable::KArea:
            aValue = ExpressionValue(Area());
            return true;
        case ObjectVariable::KLength:
            aValue = ExpressionValue(Length());
            return true;
        case ObjectVariable::KLayer:
            aValue = ExpressionValue(layer, KNumberNotGiven);
            return true;
        case ObjectVariable::KId:
            aValue = ExpressionValue(double(id));
            return true;
        case ObjectVariable::KFeatureTypeName:
            aValue = ExpressionValue(String(FeatureTypeName(featureInfo.Type())), KNumberNotGiven);
            return true;
        case ObjectVariable::KLevel:
            aValue = ExpressionValue(double(featureInfo.Level()));
            return true;
        case ObjectVariable::KBridge:
            // Route class 1 reads as bridge and 2 as tunnel; any other class makes both 0.
            return flag(featureInfo.RouteClass() == 1);
        case ObjectVariable::KTunnel:
            return flag(featureInfo.RouteClass() == 2);
        case ObjectVariable::KSpeedLimit:
            aValue = ExpressionValue(double(featureInfo.SpeedLimit()));
            return true;
        case ObjectVariable::KOneWay:
            return flag(routeBits(FeatureInfo::KOneWayFlag));
        case ObjectVariable::KOneWayForward:
            // Forward means one-way with the backward bit clear. Backward needs both bits set.
            return flag(routeBits(FeatureInfo::KOneWayFlag) && !(w & FeatureInfo::KBackwardFlag));
        case ObjectVariable::KOneWayBackward:
            return flag(routeBits(FeatureInfo::KOneWayFlag | FeatureInfo::KBackwardFlag));
        case ObjectVariable::KDriveOnLeft:
            return flag(routeBits(FeatureInfo::KDriveOnLeftFlag));
        case ObjectVariable::KDriveOnRight:
            // The complement of drive_on_left, so a non-route counts as driving on the right.
            return flag(!routeBits(FeatureInfo::KDriveOnLeftFlag));
        case ObjectVariable::KRoundabout:
            return flag(routeBits(FeatureInfo::KRoundaboutFlag));
        case ObjectVariable::KToll:
            return flag(routeBits(FeatureInfo::KTollFlag));
        case ObjectVariable::KGradient:
            aValue = ExpressionValue(double(featureInfo.Gradient()));
            return true;
        case ObjectVariable::KPrivate:
            // All three restriction bits must be set together; any one of them alone is not
            // enough.
            return flag(routeBits(FeatureInfo::KPedestriansRestrictedFlag | FeatureInfo::KCyclesRestrictedFlag |
                                  FeatureInfo::KMotorVehiclesRestrictedFlag));
        case ObjectVariable::KPedestrianAccess:
            return flag(!routeBits(FeatureInfo::KPedestriansRestrictedFlag));
        case ObjectVariable::KCycleAccess:
            return flag(!routeBits(FeatureInfo::KCyclesRestrictedFlag));
        case ObjectVariable::KMotorVehicleAccess:
            return flag(!routeBits(FeatureInfo::KMotorVehiclesRestrictedFlag));
        case ObjectVariable::KEmergencyVehicleAccess:
            return flag(!routeBits(FeatureInfo::KEmergencyVehiclesRestrictedFlag));
        case ObjectVariable::KOtherAccess:
            return flag(routeBits(FeatureInfo::KOtherAccessRestrictedFlag));
        case ObjectVariable::KWrongWay:
            return flag(routeBits(FeatureInfo::KBackwardFlag));
        }
    return false;
    }

// This is the resolved form: Analyse stores one of these indexes in a look-up operation's number.
// Arguments are ignored, and any other index gives false.
bool CMapObjectDictionary::Find(int aIndex, ExpressionValue& aValue, const ExpressionValue*, unsigned) const
    {
    switch (aIndex)
        {
        case KTypeIndex:
            // Converted through int32_t, so the value is the enum's signed number.
            aValue = ExpressionValue(double(int32_t(type)));
            return true;
        case KFeatureTypeIndex:
            aValue = ExpressionValue(double(featureInfo.Type()));
            return true;
        case KSubTypeIndex:
            aValue = ExpressionValue(double(featureInfo.SubType()));
            return true;
        case KSizeIndex:
            aValue = ExpressionValue(Size());
            return true;
        default:
            return false;
        }
    }

bool CMapObjectDictionary::FindAttribute(const MString& aKey, ExpressionValue& aValue, const ExpressionValue* aArgs, unsigned aArgCount) const
    {
    // An object with no attributes finds nothing, not even the label through "$".
    if (attributes.Length() == 0)
        return false;
    Text value;
    // For the empty key, a non-empty value under preferredLabelKey wins. Otherwise the attribute
    // stored under the empty key is used.
    if (aKey.Length() == 0 && preferredLabelKey)
        value = attributes.Attribute(*preferredLabelKey);
    if (value.Length() == 0)
        value = attributes.Attribute(aKey);
    if (value.Length() == 0)
        return false;
    // With arguments, only one token of the value is returned. A negative index gives empty text,
    // yet the look-up still reports true, unlike a missing attribute.
    if (aArgCount)
        {
        // name[index][separators][delimiters]: one token of the value.
        const int32_t index = aArgs[0].ToInt32();
        // Separators and delimiters count only when those arguments are strings; otherwise null is
        // passed to Token.
        const MString* separators = aArgCount >= 2 && aArgs[1].IsString() ? &aArgs[1].Text() : nullptr;
        const MString* delimiters = aArgCount >= 3 && aArgs[2].IsString() ? &aArgs[2].Text() : nullptr;
        value = index < 0 ? Text() : value.Token(unsigned(index), separators, delimiters);
        }
    aValue = ExpressionValue(value, KNumberNotGiven);
    return true;
    }

double CMapObjectDictionary::Size() const
    {
    // Cached in the dictionary's own fields. A point is size 0. Otherwise the size is the diagonal
    // of the bounds, or of the path's CBox, or of an empty Rect when there is neither, divided by
    // 32. For example, a 96 by 128 box gives sqrt(9216 + 16384) = 160, and 160 / 32 = 5.
    if (!sizeKnown)
        {
        if (type == MapObjectType::KPoint)
            size = 0;
        else
            {
            const Rect r = bounds ? *bounds : path ? path->CBox() : Rect();
            const double w = double(r.Width());
            const double h = double(r.Height());
            size = std::sqrt(w * w + h * h) / 32;
            }
        sizeKnown = true;
        }
    return size;
    }

double CMapObjectDictionary::Area() const
    {
    GetAreaAndLength();
    return area;
    }

double CMapObjectDictionary::Length() const
    {
    GetAreaAndLength();
    return length;
    }

void CMapObjectDictionary::GetAreaAndLength() const
    {
    if (areaAndLengthKnown)
        return;
    // Without a path, @area and @length are refused with the same error as an unknown variable.
    if (!path)
        throw Result(KErrorExpressionVariableNotAllowed);
    // own keeps the object's projection alive for this call when the dictionary has none.
    std::shared_ptr<HalvorineCore::Projection> own;
    const HalvorineCore::Projection* p = projection;
    if (!p)
        {
        // Only a path that is a MapObject can supply a projection. Any other path with no
        // dictionary projection throws below.
        if (const MapObject* object = dynamic_cast<const MapObject*>(path))
            own = object->Projection();
        p = own.get();
        }
    if (!p)
        throw Result(KErrorExpressionVariableNotAllowed);
    double a = 0;
    double l = 0;
    path->GetSphericalAreaAndLength(*p, &a, &l);
    // The geodesic area is signed by the winding of the contours; a clockwise polygon is no smaller.
    area = std::fabs(a);
    length = l;
    areaAndLengthKnown = true;
    }

// ----------------------------------------------------------------------------------------------
// MapObjectTest

MapObjectTest MapObjectTest::AlwaysFalse()
    {
    MapObjectTest test;
    test.m_kind = Kind::KAlwaysFalse;
    return test;
    }

MapObjectTest::MapObjectTest(const MString& aText, int32_t aStyleIndex, int32_t aNestingLevel, const LiteralUnitFunction& aUnitFunction):
    m_styleIndex(aStyleIndex),
    m_nestingLevel(aNestingLevel)
    {
    // Empty text compiles nothing and skips Analyse.
    if (aText.Length() == 0)
        return;
    // The evaluator gets the shared sample dictionary, and aUnitFunction handles literal units.
    const ExpressionEvaluator evaluator(&SampleDictionary(), aUnitFunction);
    evaluator.Compile(aText, m_program);
    Analyse();
    }

MapObjectTest::MapObjectTest(InputStream& aStream):
    m_styleIndex(aStream.ReadIntMax32()),
    m_nestingLevel(int32_t(aStream.ReadUintMax32()))
    {
    m_program.Read(aStream);
    // A lone 0 or 1 is how Write stores the constant kinds, so it becomes KAlwaysFalse or
    // KAlwaysTrue with an empty program. A general program that is exactly that constant reads
    // back the same way, with the same answers.
    if (m_program.size() == 1 && m_program[0].Type() == ExpressionOpType::KNumber &&
        (m_program[0].Number() == 0 || m_program[0].Number() == 1))
        {
        m_kind = m_program[0].Number() == 1 ? Kind::KAlwaysTrue : Kind::KAlwaysFalse;
        m_program.clear();
        return;
        }
    // Every writer writes at least one operation: an empty program here is damage, and running it would fail.
    if (m_program.empty())
        throw Result(KErrorCorrupt);
    Analyse();
    }

void MapObjectTest::Analyse()
    {
    // All derived state is reset first, so nothing from an earlier analysis carries over.
    m_usesAttributes = false;
    m_usesAreaOrLength = false;
    m_fastVariable = FastVariable::KType;
    m_values.clear();
    m_value = 0;
    // First pass: rewrites look-ups of the fixed variables to dictionary indexes, and records
    // whether the program reads attributes, area or length.
    for (ExpressionOp& op: m_program)
        {
        if (op.Type() != ExpressionOpType::KVariable)
            continue;
        const Text name = op.String();
        if (name.Length() == 0)
            continue;
        // Only a look-up that takes every pending argument (operand -1) can be resolved to an
        // index: a resolved index takes them all, which would change a nested look-up's arguments.
        const bool resolvable = op.Number() == -1;
        if (!resolvable && (name == "@type" || name == "@feature_type" || name == "OsmType" || name == "RoadType" ||
                            name == "@sub_type" || name == "Type" || name == "@size"))
            continue;
        if (name == "@type")
            {
            op.SetNumber(CMapObjectDictionary::KTypeIndex);
            // This choice lasts only if the second pass finds a fast kind, which sets
            // m_fastVariable again.
            m_fastVariable = FastVariable::KType;
            }
        else if (name == "@feature_type" || name == "OsmType" || name == "RoadType")
            {
            op.SetNumber(CMapObjectDictionary::KFeatureTypeIndex);
            m_fastVariable = FastVariable::KFeatureType;
            }
        else if (name == "@sub_type" || name == "Type")
            {
            op.SetNumber(CMapObjectDictionary::KSubTypeIndex);
            m_fastVariable = FastVariable::KSubType;
            }
        else if (name == "@size")
            op.SetNumber(CMapObjectDictionary::KSizeIndex);
        else if (name == "@area" || name == "@length")
            m_usesAreaOrLength = true;
        else if (name[0] != '@')
            m_usesAttributes = true;
        }

    // Second pass: recognises [look-up, constant, equal], [look-up, low, high, in-range] and
    // [look-up, items..., count, in-set or in-ranges]. Anything else stays general.
    m_kind = Kind::KGeneral;
    const size_t count = m_program.size();
    if (count < 3 || m_program[0].Type() != ExpressionOpType::KVariable)
        return;
    // The look-up is told by the index the program runs with, so that a fast kind answers exactly
    // as the program would; "@" alone is the type, looked up by name.
    const ExpressionOp& lookUp = m_program[0];
    const double index = lookUp.Number();
    FastVariable variable;
    bool byName = false;
    // The index here is the one the first pass wrote, so "@type" with operand -1 is now
    // KTypeIndex.
    if (index == CMapObjectDictionary::KTypeIndex)
        variable = FastVariable::KType;
    else if (index == CMapObjectDictionary::KFeatureTypeIndex)
        variable = FastVariable::KFeatureType;
    else if (index == CMapObjectDictionary::KSubTypeIndex)
        variable = FastVariable::KSubType;
    else if (index < 0 && lookUp.String() == "@")
        {
        variable = FastVariable::KType;
        byName = true;
        }
    else
        return;

    const ExpressionOpType last = m_program[count - 1].Type();
    uint32_t a = 0;
    uint32_t b = 0;
    // For example, "@type = 5" compiles to [look-up with KTypeIndex, 5, equal] and becomes KEqual
    // with m_value 5.
    if (count == 3 && last == ExpressionOpType::KEqual)
        {
        if (!FastConstant(m_program[1], false, a))
            return;
        m_value = a;
        m_kind = Kind::KEqual;
        }
    else if (byName)
        return;
    else if (count == 4 && last == ExpressionOpType::KInRange)
        {
        if (!FastConstant(m_program[1], false, a) || !FastConstant(m_program[2], false, b))
            return;
        m_values.push_back(a);
        m_values.push_back(b);
        m_kind = Kind::KInRanges;
        }
    else if (last == ExpressionOpType::KInSet || last == ExpressionOpType::KInRanges)
        {
        // The count is a number operation: the program takes no other.
        const size_t items = count - 3;
        const bool ranges = last == ExpressionOpType::KInRanges;
        if (!FastConstant(m_program[count - 2], true, a) || (ranges ? size_t(a) * 2 : size_t(a)) != items)
            return;
        for (size_t i = 1; i <= items; i++)
            {
            if (!FastConstant(m_program[i], false, b))
                {
                m_values.clear();
                return;
                }
            m_values.push_back(b);
            }
        m_kind = ranges ? Kind::KInRanges : Kind::KInSet;
        }
    else
        return;
    // Reached only when a fast kind was set.
    m_fastVariable = variable;
    }

bool MapObjectTest::FastMatch(unsigned aVariable) const
    {
    // In-ranges pairs are inclusive. For example, values [10, 20, 30, 40] match 15 and 30 but not
    // 25. KAlwaysTrue and KGeneral fall to the default and give true.
    switch (m_kind)
        {
        case Kind::KEqual:
            return aVariable == m_value;
        case Kind::KInSet:
            for (size_t i = 0; i < m_values.size(); i++)
                if (m_values[i] == aVariable)
                    return true;
            return false;
        case Kind::KInRanges:
            for (size_t i = 0; i + 1 < m_values.size(); i += 2)
                if (m_values[i] <= aVariable && aVariable <= m_values[i + 1])
                    return true;
            return false;
        case Kind::KAlwaysFalse:
            return false;
        default:
            return true;
        }
    }

bool MapObjectTest::Matches(const MapObject& aObject, const Rect* aBounds) const
    {
    // Fast kinds read only the type and feature info, so no dictionary is built.
    if (m_kind != Kind::KGeneral)
        return FastMatch(FastValue(m_fastVariable, aObject.Type(), aObject.FeatureInfo()));
    // A fresh dictionary is built for each call, so size, area and length are computed per object,
    // and only if the program asks for them.
    CMapObjectDictionary dictionary;
    FillDictionary(dictionary, aObject, aBounds);
    ExpressionEvaluator evaluator(&dictionary);
    return evaluator.EvaluateLogical(m_program);
    }

bool MapObjectTest::Matches(const CMapObjectDictionary& aDictionary) const
    {
    if (m_kind != Kind::KGeneral)
        return FastMatch(FastValue(m_fastVariable, aDictionary.type, aDictionary.featureInfo));
    ExpressionEvaluator evaluator(&aDictionary);
    return evaluator.EvaluateLogical(m_program);
    }

void MapObjectTest::Write(OutputStream& aStream) const
    {
    aStream.WriteInt(int64_t(m_styleIndex));
    // The nesting level is written as its 32-bit unsigned pattern and cast back by the stream
    // constructor, so -1 survives the round trip.
    aStream.WriteUint(uint64_t(uint32_t(m_nestingLevel)));
    // Constant kinds hold an empty program, so a one-operation program of 1 or 0 is written for
    // them. The stream constructor recognises it.
    if (m_kind == Kind::KAlwaysTrue || m_kind == Kind::KAlwaysFalse)
        {
        RpnExpression constant;
        constant.emplace_back(ExpressionOpType::KNumber, m_kind == Kind::KAlwaysTrue ? 1.0 : 0.0);
        constant.Write(aStream);
        }
    else
        m_program.Write(aStream);
    }

} // namespace HalvorineCore
