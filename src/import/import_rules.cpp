// The import-rule interpreter: the input object as a variable dictionary, the rules' effects on
// the output objects, and the choice of a rule array for a file.
#include "import/import_rules.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "core/result.h"
#include "import/dbf.h"
#include "mapdata/expression.h"
#include "mapdata/map_object.h"

namespace HalvorineCore::ImportRules {

namespace {

bool RulesSameUnits(const MString& aA, const MString& aB)
    {
    const unsigned length = aA.Length();
    if (length != aB.Length())
        return false;
    // The length test comes first, so memcmp only compares texts of equal, nonzero length.
    return length == 0 || std::memcmp(aA.Data(), aB.Data(), length * sizeof(uint16_t)) == 0;
    }

/** A text value whose number is the lenient reading of the text; the text is viewed, not copied. */
ExpressionValue RulesTextValue(const MString& aText)
    {
    return ExpressionValue(Text(aText), ExpressionValue::ValueOfLiteral(aText, true, false, LiteralUnitFunction()));
    }

/** An argument's number as a token or record index: truncated toward zero, saturating. */
int32_t RulesIndexArgument(const ExpressionValue& aArgument)
    {
    // Not a number gives index 0, the first token or record.
    const double number = aArgument.Number();
    if (std::isnan(number))
        return 0;
    return ExpressionValue::SaturatedInt32(number);
    }

/**
A number as a 32-bit word: truncated toward zero, numbers from 2^31 to 2^32 - 1 as unsigned and
negative ones in two's complement; numbers beyond those ranges saturate.
*/
uint32_t RulesWord(double aNumber)
    {
    // For example, 3e9 gives 3000000000, -1 gives 0xFFFFFFFF, 5e9 saturates to 0xFFFFFFFF and -3e9
    // to 0x80000000.
    if (aNumber >= 4294967295.0)
        return 0xFFFFFFFF;
    if (aNumber >= 0)
        return uint32_t(aNumber);
    if (aNumber <= -2147483648.0)
        return 0x80000000;
    return uint32_t(int32_t(aNumber));
    }

} // namespace

// CObjectOutput

void CObjectOutput::SetFeatureType(const std::string& aName)
    {
    // Names that are not feature types leave the feature info unchanged, and the result of SetType
    // is ignored.
    const FeatureType type = FeatureTypeFromName(String(aName));
    if (type != KNoFeatureType)
        (void)featureInfo.SetType(type);
    }

void CObjectOutput::SetOsmSpeedLimit(const MString& aText)
    {
    const double limit = OsmSpeedLimit(aText);
    // Rounded half away from zero; what lies beyond 32 bits is out of range either way.
    const double rounded = std::trunc(limit < 0 ? limit - 0.5 : limit + 0.5);
    // Not a number becomes -1 so that it is rejected; the clamp to plus or minus 1e9 keeps the
    // later casts in range.
    const int64_t k = std::isnan(rounded) ? -1 : rounded > 1e9 ? int64_t(1e9) : rounded < -1e9 ? int64_t(-1e9) : int64_t(rounded);
    const unsigned current = featureInfo.SpeedLimit();
    // With no limit yet (0), any value from 0 to 255 is taken; after that only a lower value
    // replaces it: with 50 set, 30 is taken and 70 is not.
    const bool set = current == 0 ? k >= 0 && k <= 255 : k >= 0 && uint64_t(k) < current;
    if (set)
        featureInfo.SetField(FeatureInfo::KSpeedLimit, unsigned(k));
    }

// CObjectInput

CObjectInput::~CObjectInput() = default;

void CObjectInput::Clear()
    {
    m_tags.clear();
    m_file_name = String();
    // The kind goes back to node, the same as a fresh input.
    m_osm_kind = KOsmNode;
    }

void CObjectInput::SetTag(const MString& aKey, const MString& aValue)
    {
    // Tags are appended without a check for duplicates, and FindTag returns the first one with a
    // key.
    m_tags.push_back(Tag{ String(aKey), String(aValue) });
    }

void CObjectInput::SetTag(const MString& aKey, unsigned long long aValue)
    {
    // Formatted in decimal, so 42 becomes "42" and reads back through RulesTextValue as the number
    // 42.
    SetTag(aKey, String(fmt::format("{}", aValue)));
    }

void CObjectInput::SetTag(const MString& aKey, double aValue)
    {
    // fmt writes the shortest form that reads back exactly, such as "2.5" or "3" for 3.0.
    SetTag(aKey, String(fmt::format("{}", aValue)));
    }

const Tag* CObjectInput::FindTag(const MString& aKey) const
    {
    for (const Tag& tag: m_tags)
        if (RulesSameUnits(tag.key, aKey))
            return &tag;
    return nullptr;
    }

bool CObjectInput::Find(int, ExpressionValue&, const ExpressionValue*, unsigned) const
    {
    // Variables given by numeric id are never found in an input object.
    return false;
    }

bool CObjectInput::Find(const MString& aName, ExpressionValue& aValue, const ExpressionValue* aArgs, unsigned aArgCount) const
    {
    if (aName.Length() == 0)
        {
        aValue = ExpressionValue();
        return false;
        }

    // Names starting with '@' are built-ins; an unknown one throws instead of returning false, so
    // it is not looked up among tags or joins.
    if (aName[0] == '@')
        {
        int kind = -1;
        if (aName == "@node")
            kind = KOsmNode;
        else if (aName == "@way")
            kind = KOsmWay;
        else if (aName == "@relation")
            kind = KOsmRelation;
        if (kind >= 0)
            {
            aValue = ExpressionValue(m_osm_kind == kind ? 1.0 : 0.0);
            return true;
            }
        // An empty file name makes "@filename" fall through to the throw below.
        if (aName == "@filename" && m_file_name.Length())
            {
            aValue = RulesTextValue(m_file_name);
            return true;
            }
        if (aName == "@size")
            {
            aValue = ExpressionValue(Size());
            return true;
            }
        throw Result(KErrorExpressionVariableNotAllowed);
        }

    // Tags are searched before the joins, so a tag hides a join field with the same name.
    if (const Tag* tag = FindTag(aName))
        {
        if (aArgCount == 0)
            {
            aValue = RulesTextValue(tag->value);
            return true;
            }
        // With arguments the tag works as a list: the first argument picks a token, and the
        // optional second and third give separators and delimiters, each used only when it is
        // text.
        const int32_t index = RulesIndexArgument(aArgs[0]);
        const MString* separators = aArgCount > 1 && aArgs[1].IsString() ? &aArgs[1].Text() : nullptr;
        const MString* delimiters = aArgCount > 2 && aArgs[2].IsString() ? &aArgs[2].Text() : nullptr;
        // A negative index gives an empty text instead of a token.
        const Text token = index < 0 ? Text() : tag->value.Token(unsigned(index), separators, delimiters);
        aValue = RulesTextValue(token);
        return true;
        }

    // Joins are used only while ApplyRuleArray has set them, never while a join key is being
    // resolved, and only with at most a record-index argument.
    if (m_dbf_joins && !m_resolving_external_key && aArgCount < 2)
        return FindInDbfJoins(aName, aValue, aArgs, aArgCount);
    return false;
    }

bool CObjectInput::FindInDbfJoins(const MString& aName, ExpressionValue& aValue, const ExpressionValue* aArgs, unsigned aArgCount) const
    {
    // With no argument the first matching record is used; a negative index finds nothing.
    const int32_t recordIndex = aArgCount ? RulesIndexArgument(aArgs[0]) : 0;
    if (recordIndex < 0)
        return false;
    for (const std::unique_ptr<CDbf>& join: *m_dbf_joins)
        {
        const String& prefix = join->Prefix();
        if (aName.Length() <= prefix.Length() || !std::equal(prefix.Data(), prefix.Data() + prefix.Length(), aName.Data()))
            continue;

        ExpressionValue key;
        // A join keyed by "*" looks up the field in every record, so the index counts through the
        // whole table.
        if (join->ExternalKey() == "*")
            key = ExpressionValue(String("*"), 0);
        else
            {
            // The key is one of this object's own variables: the joins are not asked for it, so
            // joins whose keys name each other's fields cannot call each other without end.
            m_resolving_external_key = true;
            bool found = false;
            try
                {
                found = Find(join->ExternalKey(), key, nullptr, 0);
                }
            catch (...)
                {
                // The flag is reset before the exception propagates, so later lookups use the
                // joins again.
                m_resolving_external_key = false;
                throw;
                }
            m_resolving_external_key = false;
            // When this object lacks the key, or its value is not text, the next join is tried.
            if (!found || !key.IsString())
                continue;
            }

        // The first join that yields the field wins, so join order decides between joins with the
        // same prefix.
        if (const MString* field = join->Find(key.Text(), aName, unsigned(recordIndex)))
            {
            // The field's text is taken into a String of its own before the value is built from
            // it.
            const String copy(*field);
            aValue = ExpressionValue(copy, ExpressionValue::ValueOfLiteral(copy, true, false, LiteralUnitFunction()));
            return true;
            }
        }
    return false;
    }

// Counts only for a join whose prefix is exactly aPrefix, with the key read straight from tags, so
// neither "@" variables nor other joins can supply it.
unsigned CObjectInput::DbfRecordCount(const MString& aPrefix) const
    {
    if (!m_dbf_joins)
        return 0;
    for (const std::unique_ptr<CDbf>& join: *m_dbf_joins)
        {
        if (!RulesSameUnits(join->Prefix(), aPrefix))
            continue;
        if (join->ExternalKey() == "*")
            return join->RecordCount(String("*"));
        if (const Tag* tag = FindTag(join->ExternalKey()))
            return join->RecordCount(tag->value);
        }
    return 0;
    }

void CObjectInput::ApplyRuleArray(const CRuleArrayForFile& aRuleArray, TObjectOutputs& aOutput, MapObjectType aType) const
    {
    CInterpreterContext context(*this, int32_t(aType), &aRuleArray.scriptHandler);
    // The joins are visible only for the length of this call, and are cleared on both the normal
    // and the exception path.
    if (!aRuleArray.dbfJoins.empty())
        m_dbf_joins = &aRuleArray.dbfJoins;
    // On an exception aOutput stays empty instead of keeping the previous object's outputs.
    aOutput.clear();
    try
        {
        context.Execute(aRuleArray.rules);
        }
    catch (...)
        {
        m_dbf_joins = nullptr;
        throw;
        }
    m_dbf_joins = nullptr;
    // Only committed copies are returned; the working output stack is dropped with the context.
    aOutput = std::move(context.Committed());
    }

// CInterpreterContext

CInterpreterContext::CInterpreterContext(const CObjectInput& aInput, int32_t aType, std::unique_ptr<CChaiScriptHandler>* aScriptHandler):
    m_input(aInput),
    m_type(aType),
    m_script_handler(aScriptHandler)
    {
    }

CInterpreterContext::~CInterpreterContext() = default;

int CInterpreterContext::Execute(const TRules& aRules)
    {
    // Only the outermost call creates the base output; nested calls from if and group rules run on
    // the same stack.
    if (m_output_stack.empty())
        {
        m_output_stack.push_back(std::make_unique<CObjectOutput>());
        m_output_stack.back()->type = m_type;
        }

    // Rules form if/else chains. A rule with no condition ends a chain and always runs. An else
    // rule is skipped once its chain has matched. For "if A", "else if B", "else if C", a true A
    // skips B and C, while a false A evaluates B.
    enum class TChain { KNone, KFailed, KMatched };
    TChain chain = TChain::KNone;
    for (const std::unique_ptr<CRule>& rule: aRules)
        {
        if (rule->condition.empty())
            chain = TChain::KNone;
        else if (rule->isElse && chain == TChain::KMatched)
            continue;
        else if (!EvaluateLogical(rule->condition))
            {
            chain = TChain::KFailed;
            continue;
            }
        else
            chain = TChain::KMatched;

        const int result = rule->Execute(*this);
        // Any result other than KRuleGoOn stops this list and passes up to the caller, which if
        // and group rules then map.
        if (result != KRuleGoOn)
            return result;
        }
    return KRuleGoOn;
    }

void CInterpreterContext::Evaluate(const RpnExpression& aExpression, double* aNumber, MString* aText)
    {
    // Each evaluation builds a fresh evaluator that reads variables through the input's Find.
    ExpressionEvaluator evaluator(&m_input);
    evaluator.Evaluate(aExpression, aNumber, aText, nullptr);
    }

bool CInterpreterContext::EvaluateLogical(const RpnExpression& aExpression)
    {
    ExpressionEvaluator evaluator(&m_input);
    return evaluator.EvaluateLogical(aExpression);
    }

void CInterpreterContext::PushOutput()
    {
    // The new top begins as a copy of the current output, so a group's changes start from the
    // outer state and are dropped when it ends.
    m_output_stack.push_back(std::make_unique<CObjectOutput>(Output()));
    }

void CInterpreterContext::PopOutput()
    {
    // The base output is never popped, so Output() always has an object to return.
    if (m_output_stack.size() > 1)
        m_output_stack.pop_back();
    }

void CInterpreterContext::Commit(const CObjectOutput& aOutput)
    {
    m_committed.push_back(std::make_unique<CObjectOutput>(aOutput));
    }

// The rules

CRule::~CRule() = default;

int CCommitRule::Execute(CInterpreterContext& aContext) const
    {
    const CObjectOutput& output = aContext.Output();
    // Nothing is committed when neither the output nor the rule gives a type.
    if (output.type == -1 && type == -1)
        return KRuleGoOn;
    CObjectOutput copy(output);
    if (type != -1)
        copy.type = type;
    if (featureType != KNoFeatureType)
        copy.featureInfo.SetField(FeatureInfo::KType, featureType);
    // A sub-type rewrites the word only while the route class is 0.
    if (subType != 0 && copy.featureInfo.RouteClass() == 0)
        copy.featureInfo = FeatureInfo::FromWord((subType << 21) | (copy.featureInfo.Word() & 0x1FFFFC));
    if (layer.Length())
        copy.layer = layer;
    // Only the copy is committed, so the current output is unchanged and later rules can commit
    // variants of it.
    aContext.Committed().push_back(std::make_unique<CObjectOutput>(std::move(copy)));
    return KRuleGoOn;
    }

int CCopyRule::Execute(CInterpreterContext& aContext) const
    {
    CObjectOutput& output = aContext.Output();
    for (const Tag& tag: aContext.Input().Tags())
        {
        if (!tag.key.WildMatch(pattern))
            continue;
        if (prefix.Length() == 0)
            {
            // Without a prefix the "name" tag becomes the label, stored under the empty attribute
            // key.
            const bool label = tag.key == "name";
            output.attributes.SetAttribute(label ? String() : tag.key, tag.value);
            continue;
            }
        const bool label = tag.key == "name";
        // With a prefix the tag is copied only when its unprefixed attribute is unset: with the
        // prefix "osm:", "highway" is stored as "osm:highway" only if "highway" has no value.
        if (output.attributes.Attribute(label ? String() : tag.key).Length() == 0)
            {
            String key(prefix);
            key.Append(tag.key);
            output.attributes.SetAttribute(key, tag.value);
            }
        }
    return KRuleGoOn;
    }

int CPointRule::Execute(CInterpreterContext& aContext) const
    {
    aContext.Output().type = int32_t(MapObjectType::KPoint);
    return KRuleGoOn;
    }

int CLineRule::Execute(CInterpreterContext& aContext) const
    {
    aContext.Output().type = int32_t(MapObjectType::KLine);
    return KRuleGoOn;
    }

int CPolygonRule::Execute(CInterpreterContext& aContext) const
    {
    aContext.Output().type = int32_t(MapObjectType::KPolygon);
    return KRuleGoOn;
    }

int CFeatureInfoConstantRule::Execute(CInterpreterContext& aContext) const
    {
    aContext.Output().featureInfo.SetField(field, value);
    return KRuleGoOn;
    }

int CFeatureInfoRule::Execute(CInterpreterContext& aContext) const
    {
    double number = 0;
    aContext.Evaluate(value, &number, nullptr);
    // No number (a missing tag, a text that is none) changes nothing.
    if (number == KNumberNotGiven || std::isnan(number))
        return KRuleGoOn;
    uint32_t word = RulesWord(number);
    // The access form inverts the word: 0 becomes all ones and any other value becomes 0.
    if (accessForm)
        word = word == 0 ? 0xFFFFFFFF : 0;
    aContext.Output().featureInfo.SetField(field, word);
    return KRuleGoOn;
    }

int COsmSpeedLimitRule::Execute(CInterpreterContext& aContext) const
    {
    // Every tag with this name is offered, and SetOsmSpeedLimit keeps the lowest valid limit among
    // them.
    for (const Tag& tag: aContext.Input().Tags())
        if (RulesSameUnits(tag.key, tagName))
            aContext.Output().SetOsmSpeedLimit(tag.value);
    return KRuleGoOn;
    }

int CStringAttribRule::Execute(CInterpreterContext& aContext) const
    {
    String text;
    aContext.Evaluate(value, nullptr, &text);
    // An empty result leaves any earlier value of the attribute unchanged.
    if (text.Length())
        aContext.Output().attributes.SetAttribute(name, text);
    return KRuleGoOn;
    }

int CLayerRule::Execute(CInterpreterContext& aContext) const
    {
    aContext.Output().layer = layer;
    return KRuleGoOn;
    }

int CIfRule::Execute(CInterpreterContext& aContext) const
    {
    const int result = aContext.Execute(rules);
    // A break ends only the if's own rule list; the enclosing list goes on.
    return result == KRuleBreak ? KRuleGoOn : result;
    }

int CGroupRule::Execute(CInterpreterContext& aContext) const
    {
    aContext.PushOutput();
    // The depth includes the output just pushed for this group.
    const size_t depth = aContext.OutputStack().size();
    const int result = aContext.Execute(rules);
    // A script may have left groups of its own open inside this one: they end with it.
    if (aContext.OutputStack().size() >= depth)
        aContext.OutputStack().resize(depth - 1);
    return result == KRuleBreak ? KRuleGoOn : result;
    }

// CRuleSet

const CRuleArrayForFile* CRuleSet::FileTypeRuleArray(const String& aFileName) const
    {
    Text extension = aFileName.PathExtension();
    // The leading dot is dropped so that an extension can be compared with a pattern like "shp".
    if (extension.Length() && extension[0] == '.')
        extension = extension.Substring(1, extension.Length() - 1);
    const Text baseName = aFileName.PathFileName();
    for (const std::unique_ptr<CFileTypeRule>& rule: fileTypeRules)
        {
        // The first rule wins that matches the full name as a wildcard, the extension ignoring
        // case, or the base name as a wildcard when the base name does not start with '*'.
        if (aFileName.WildMatch(rule->pattern) ||
            (extension.Length() && extension.Compare(rule->pattern, StringMatchMethod::FoldCase) == 0) ||
            (baseName.Length() && baseName[0] != '*' && baseName.WildMatch(rule->pattern)))
            return &rule->ruleArray;
        }
    return nullptr;
    }

namespace {

void RulesPrintVariables(const TVariableRecord& aRecord)
    {
    for (const String& pattern: aRecord.patterns)
        std::printf("\t%s\n", pattern.CreateUtf8String().c_str());
    for (const String& name: aRecord.names)
        std::printf("\t%s\n", name.CreateUtf8String().c_str());
    }

} // namespace

void CRuleSet::WriteVariables() const
    {
    static const char KRule[] = "----------------------------------------------------------------";
    if (fileName.Length())
        std::printf("\nImport rules read from file '%s'\n%s", fileName.CreateUtf8String().c_str(), KRule);
    else
        std::printf("\nStandard import rules\n%s", KRule);
    // File-type rules are listed before per-file rules, each with the patterns and names of the
    // variables its rules use.
    for (const std::unique_ptr<CFileTypeRule>& rule: fileTypeRules)
        {
        std::printf("\nVariables used by import rules for file type '%s'\n", rule->pattern.CreateUtf8String().c_str());
        RulesPrintVariables(rule->ruleArray.variables);
        }
    for (const std::unique_ptr<CFileRule>& rule: fileRules)
        {
        std::printf("\nVariables used by import rules for file '%s'\n", rule->fileName.CreateUtf8String().c_str());
        RulesPrintVariables(rule->ruleArray.variables);
        }
    }

} // namespace HalvorineCore::ImportRules
