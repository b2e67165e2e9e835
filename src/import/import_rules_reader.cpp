// The import-rules XML reader: a content handler of the XML reader that fills a rule set.
#include "import/import_rules.h"

#include <cstdarg>
#include <cstdlib>
#include <string>

#include "core/logger.h"
#include "core/result.h"
#include "core/sax.h"
#include "core/stream.h"
#include "import/dbf.h"
#include "mapdata/expression.h"

namespace HalvorineCore::ImportRules {

namespace {

// The qualified name of the root element. It is handled before any attribute is read, and a second
// start of it while one is open fails with KErrorCorrupt.
constexpr char KRootElement[] = "HalvorineImportRules";
/** The pattern of the file-type rule that holds the rules standing outside every "file" and "file_type". */
constexpr char KDefaultFileType[] = "*.osm";

/** The attributes every element is read with; an empty value counts as absent. */
class TRuleAttributes
    {
    public:
    // Condition texts: test makes a plain condition and elseCondition an else-condition.
    // AppendRule refuses an element that carries both.
    String test;
    String elseCondition;
    String value;
    String name;
    String layer;
    String type;
    // Set only when sub_type has a non-empty value, so an absent or empty sub_type leaves the
    // commit rule's own default.
    bool hasSubType = false;
    uint32_t subType = 0;
    // Filled from any of feature_type, road_type or osm_type; when several are given, the last one
    // read wins.
    String featureType;
    String prefix;
    String key;
    String externalKey;
    bool hasCodePage = false;
    // Stays 0 when codepage is absent or empty. File rules and dbf joins take this number as it
    // stands.
    int32_t codePage = 0;
    };

/** A feature-info element that sets a field to a constant. */
class TConstantFeatureInfoElement
    {
    public:
    const char* element;
    FeatureInfo::Field field;
    uint32_t value;
    };

// Searched only after every named element has failed to match. set_one_way and set_one_way_forward
// build the same rule, and set_bridge and set_tunnel write 1 and 2 into one field.
const TConstantFeatureInfoElement KConstantFeatureInfoElements[] =
    {
    { "set_one_way", FeatureInfo::KOneWay, 1 },
    { "set_one_way_forward", FeatureInfo::KOneWay, 1 },
    { "set_two_way", FeatureInfo::KOneWay, 0 },
    { "set_one_way_backward", FeatureInfo::KOneWayBackward, 1 },
    { "set_roundabout", FeatureInfo::KRoundabout, 1 },
    { "set_toll", FeatureInfo::KToll, 1 },
    { "set_bridge", FeatureInfo::KBridgeOrTunnel, 1 },
    { "set_tunnel", FeatureInfo::KBridgeOrTunnel, 2 },
    { "set_other_access_restricted", FeatureInfo::KOtherAccessRestricted, 1 },
    };

/** A feature-info element that sets a field to the number its "value" computes. */
class TComputedFeatureInfoElement
    {
    public:
    const char* element;
    FeatureInfo::Field field;
    bool accessForm;
    };

// Each entry builds a CFeatureInfoRule whose number comes from the element's required value
// attribute. Entries with accessForm true make the rule read that number as allowed or not.
const TComputedFeatureInfoElement KComputedFeatureInfoElements[] =
    {
    { "set_level", FeatureInfo::KLevel, false },
    { "set_sub_type", FeatureInfo::KSubType, false },
    { "set_speed_limit", FeatureInfo::KSpeedLimit, false },
    { "set_public_access", FeatureInfo::KPublicAccess, true },
    { "set_vehicle_access", FeatureInfo::KVehicleAccess, true },
    { "set_pedestrian_access", FeatureInfo::KPedestrianAccess, true },
    { "set_cycle_access", FeatureInfo::KCycleAccess, true },
    { "set_motor_vehicle_access", FeatureInfo::KMotorVehicleAccess, true },
    { "set_emergency_vehicle_access", FeatureInfo::KEmergencyVehicleAccess, true },
    { "set_feature_info_raw_value", FeatureInfo::KRawValue, true },
    };

/** The absolute path of a file or folder with every link followed; KErrorNotFound when there is none. */
std::string RealPath(const std::string& aPath)
    {
    // With a null buffer realpath allocates the result, which must be released with free. It
    // fails, among other cases, when the path does not exist.
    char* real = realpath(aPath.c_str(), nullptr);
    if (!real)
        throw Result(KErrorNotFound);
    // Copied out before the buffer is freed.
    std::string path(real);
    std::free(real);
    return path;
    }

/**
The table named by a "dbf" element: relative names are taken from the rules file's folder (the
working folder for rules read from memory). Unless the set allows it, a name that is absolute
or climbs out of that folder with ".." is refused with KErrorInvalidParameter, and so is one
whose real place, links followed, lies outside the folder's: rules from outside must not make
the engine read any file it can reach. Such a name is given as its real path.
*/
String RulesDbfPath(const CRuleSet& aRuleSet, const String& aName)
    {
    // Only a leading '/' marks a name as absolute.
    const bool absolute = aName.Length() && aName[0] == '/';
    if (absolute && !aRuleSet.allowDbfOutsideFolder)
        throw Result(KErrorInvalidParameter);
    if (!aRuleSet.allowDbfOutsideFolder)
        {
        // depth counts the folders the name has gone down so far. A named part adds one, '..'
        // takes one away, and '.' or an empty part (from '//' or a trailing separator) leaves it
        // alone. For 'a/../../t.dbf' it goes 1, 0, -1, and the name is refused at the second '..'.
        // For 'a/../t.dbf' it ends at 1 and passes.
        int depth = 0;
        unsigned start = 0;
        // Runs one past the end so the last part, after the final separator, is also weighed. Both
        // '/' and '\\' separate parts.
        for (unsigned i = 0; i <= aName.Length(); i++)
            {
            if (i < aName.Length() && aName[i] != '/' && aName[i] != '\\')
                continue;
            const Text part = aName.Substring(start, i - start);
            if (part == "..")
                depth--;
            else if (part.Length() && part != ".")
                depth++;
            if (depth < 0)
                throw Result(KErrorInvalidParameter);
            start = i + 1;
            }
        }
    // Only reached for an absolute name when outside tables are allowed, because the check above
    // throws otherwise.
    if (absolute)
        return aName;
    String path(aRuleSet.fileName.PathDirectory());
    path.Append(aName);
    // With outside tables allowed, the joined name is used as it stands and no links are resolved.
    if (aRuleSet.allowDbfOutsideFolder)
        return path;
    // A link inside the folder, to a file or a folder, may point anywhere.
    const std::string folderName = String(aRuleSet.fileName.PathDirectory()).CreateUtf8String();
    // The rules' folder with links followed; an empty folder name (rules read from memory) means
    // the working folder. Either RealPath call throws KErrorNotFound when its target does not
    // exist.
    std::string folder = RealPath(folderName.empty() ? "." : folderName);
    const std::string real = RealPath(path.CreateUtf8String());
    // A trailing '/' makes the prefix test compare whole folder names. For folder '/r', a table at
    // '/rb/t.dbf' shares the text '/r' but not '/r/'.
    if (folder.back() != '/')
        folder += '/';
    if (real.compare(0, folder.size(), folder) != 0)
        throw Result(KErrorInvalidParameter);
    // The resolved path is returned, so later opening does not follow the links again.
    return String(real);
    }

} // namespace

/**
Reads one import-rules document into a rule set. Rules go into the rule vector on top of the
rule stack: that of the innermost open "file", "file_type", "if" or "group", or, outside all of
them, that of the default "*.osm" file-type rule, made on first need.
*/
class CImportRulesHandler: public Sax::TDefaultHandler
    {
    public:
    CImportRulesHandler(CRuleSet& aRuleSet, CLogger* aLogger): m_rule_set(aRuleSet), m_logger(aLogger) { }
    CImportRulesHandler(const CImportRulesHandler&) = delete;
    CImportRulesHandler& operator=(const CImportRulesHandler&) = delete;

    void Characters(const MString& aText) override;
    void EndElement(const MString& aUri, const MString& aLocalName, const MString& aQualifiedName) override;
    void SetDocumentLocator(const Sax::MLocator& aLocator) override { m_locator = &aLocator; }
    void StartElement(const MString& aUri, const MString& aLocalName, const MString& aQualifiedName,
                      const Sax::MAttributes& aAttributes) override;

    private:
    void StartImportRules();
    void EndImportRules() { m_in_root = false; }
    void StartIfOrGroupRule(const TRuleAttributes& aAttributes, bool aGroup);
    void StartStringAttribRule(const TRuleAttributes& aAttributes);
    void StartFeatureInfoRule(const TRuleAttributes& aAttributes, FeatureInfo::Field aField, bool aAccessForm);
    void StartLayerRule(const TRuleAttributes& aAttributes);
    void StartCommitRule(const TRuleAttributes& aAttributes);
    void StartCopyRule(const TRuleAttributes& aAttributes);
    void StartFileRule(const TRuleAttributes& aAttributes);
    void StartFileTypeRule(const TRuleAttributes& aAttributes);
    void StartDbf(const TRuleAttributes& aAttributes);
    void StartScriptRule(const TRuleAttributes& aAttributes);
    /** Gives the rule its condition and appends it where rules go now. */
    CRule& AppendRule(std::unique_ptr<CRule> aRule, const TRuleAttributes& aAttributes);
    // Holds pointers to rule vectors inside heap-allocated rules, so growing other vectors never
    // moves what it points to.
    void Push(TRules& aRules) { m_rule_stack.push_back(&aRules); }
    // Popping with nothing pushed does nothing.
    void Pop() { if (!m_rule_stack.empty()) m_rule_stack.pop_back(); }
    /** Writes the message to the logger, when there is one, and fails with KErrorCorrupt. */
    [[noreturn]] void Error(const char* aFormat, ...) __attribute__((format(printf, 2, 3)));
    void ReadAttributes(const Sax::MAttributes& aAttributes, TRuleAttributes& aRead) const;
    /** Compiles aText into aProgram and collects the names it looks up. */
    void Compile(const MString& aText, RpnExpression& aProgram);

    const Sax::MLocator* m_locator = nullptr;
    CRuleSet& m_rule_set;
    // Owned by the rule set's file-type rules. AppendRule makes it for the first rule that stands
    // outside every container.
    CFileTypeRule* m_default_file_type_rule = nullptr;
    std::vector<TRules*> m_rule_stack;
    bool m_in_root = false;
    // True where a rule element may start: after the root or a container opens, and after any
    // element ends. AppendRule clears it, so a rule element nested in a non-container rule such as
    // 'commit' fails with KErrorCorrupt.
    bool m_expecting_rule = true;
    // Set only between the start and end of a 'file', the one place where 'dbf' is accepted.
    bool m_in_file = false;
    // The script rule whose text is being collected; it stays set until the 'script' end tag.
    CScriptRule* m_open_script_rule = nullptr;
    // Collects names seen outside every container before the default file-type rule exists. They
    // are moved into that rule when it is made.
    TVariableRecord m_own_variables;
    // Where Compile and copy rules record names: the open file or file-type rule's record,
    // otherwise the default rule's, otherwise m_own_variables.
    TVariableRecord* m_current_variables = &m_own_variables;
    CLogger* m_logger;
    // The code each logged message carries. A failed dbf import replaces it with that failure's
    // code, and nothing resets it afterwards.
    uint32_t m_error_code = KErrorErrorMessage;
    };

// Logs at level 3 with the current code. The thrown result is always KErrorCorrupt, whatever code
// was logged.
void CImportRulesHandler::Error(const char* aFormat, ...)
    {
    if (m_logger)
        {
        va_list args;
        va_start(args, aFormat);
        m_logger->LogV(3, m_error_code, aFormat, args);
        va_end(args);
        }
    throw Result(KErrorCorrupt);
    }

void CImportRulesHandler::ReadAttributes(const Sax::MAttributes& aAttributes, TRuleAttributes& aRead) const
    {
    Sax::ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
        {
        // Empty values count as absent; the name is still checked.
        const bool given = aValue.Length() != 0;
        if (aName == "test")
            aRead.test = aValue;
        else if (aName == "else")
            aRead.elseCondition = aValue;
        else if (aName == "value")
            aRead.value = aValue;
        else if (aName == "name")
            aRead.name = aValue;
        else if (aName == "layer")
            aRead.layer = aValue;
        else if (aName == "type")
            aRead.type = aValue;
        else if (aName == "sub_type")
            {
            // An empty sub_type leaves hasSubType false rather than reading a number from empty
            // text.
            if (given)
                {
                aRead.hasSubType = true;
                aRead.subType = aValue.ToUint32();
                }
            }
        else if (aName == "feature_type" || aName == "road_type" || aName == "osm_type")
            aRead.featureType = aValue;
        else if (aName == "prefix")
            aRead.prefix = aValue;
        else if (aName == "key")
            aRead.key = aValue;
        else if (aName == "external_key")
            aRead.externalKey = aValue;
        else if (aName == "codepage")
            {
            if (given)
                {
                aRead.hasCodePage = true;
                aRead.codePage = aValue.ToInt32();
                }
            }
        else if (m_logger)
            m_logger->Warn("unknown attribute '%s' in import rules", aName.CreateUtf8String().c_str());
        });
    }

void CImportRulesHandler::Compile(const MString& aText, RpnExpression& aProgram)
    {
    // No dictionary is given: compiling only turns the text into ops, and the names are looked up
    // later against the object input.
    const ExpressionEvaluator evaluator(nullptr);
    evaluator.Compile(aText, aProgram);
    for (const ExpressionOp& op: aProgram)
        {
        // Only variable ops name things to look up. '@' names are answered by the input itself
        // rather than by tags, so they stay out of the record.
        if (op.Type() != ExpressionOpType::KVariable)
            continue;
        const Text name = op.String();
        if (name.Length() && name[0] != '@')
            m_current_variables->names.insert(String(name));
        }
    }

CRule& CImportRulesHandler::AppendRule(std::unique_ptr<CRule> aRule, const TRuleAttributes& aAttributes)
    {
    // A second rule inside a non-container rule element ends up here.
    if (!m_expecting_rule)
        throw Result(KErrorCorrupt);
    m_expecting_rule = false;
    // A rule may carry test or else, but not both.
    if (aAttributes.test.Length() && aAttributes.elseCondition.Length())
        throw Result(KErrorCorrupt);
    if (aAttributes.test.Length())
        Compile(aAttributes.test, aRule->condition);
    else if (aAttributes.elseCondition.Length())
        {
        // An else-condition compiles like a test; isElse tells the rule vector to skip the rule
        // when the rule before it in the chain ran.
        Compile(aAttributes.elseCondition, aRule->condition);
        aRule->isElse = true;
        }

    TRules* target;
    // Uses the innermost open container's vector when one is open.
    if (!m_rule_stack.empty())
        target = m_rule_stack.back();
    else
        {
        // Made lazily, so a document whose rules all sit in 'file' or 'file_type' gets no '*.osm'
        // rule. Names compiled above for this very rule's condition went into m_own_variables and
        // are carried across by the move.
        if (!m_default_file_type_rule)
            {
            auto rule = std::make_unique<CFileTypeRule>();
            rule->pattern = String(KDefaultFileType);
            m_default_file_type_rule = rule.get();
            m_rule_set.fileTypeRules.push_back(std::move(rule));
            m_default_file_type_rule->ruleArray.variables = std::move(m_own_variables);
            // Leaves m_own_variables empty after the move; from here on it is no longer the
            // current record.
            m_own_variables = TVariableRecord();
            m_current_variables = &m_default_file_type_rule->ruleArray.variables;
            }
        target = &m_default_file_type_rule->ruleArray.rules;
        }
    target->push_back(std::move(aRule));
    // The rule lives on the heap, so the returned reference stays valid as more rules are
    // appended.
    return *target->back();
    }

void CImportRulesHandler::StartImportRules()
    {
    if (m_in_root)
        throw Result(KErrorCorrupt);
    m_in_root = true;
    // A fresh root starts at top level, with rules going to the default file-type rule.
    m_rule_stack.clear();
    }

void CImportRulesHandler::StartIfOrGroupRule(const TRuleAttributes& aAttributes, bool aGroup)
    {
    // An 'if' needs a test or an else; a 'group' may have neither.
    if (!aGroup && aAttributes.test.Length() == 0 && aAttributes.elseCondition.Length() == 0)
        throw Result(KErrorCorrupt);
    std::unique_ptr<CRuleWithEmbeddedRules> rule;
    if (aGroup)
        rule = std::make_unique<CGroupRule>();
    else
        rule = std::make_unique<CIfRule>();
    CRuleWithEmbeddedRules& appended = static_cast<CRuleWithEmbeddedRules&>(AppendRule(std::move(rule), aAttributes));
    // AppendRule has just cleared this; setting it again lets the container's children be
    // appended.
    m_expecting_rule = true;
    // Children go into the new rule's own vector until the matching end tag pops it.
    Push(appended.rules);
    }

void CImportRulesHandler::StartStringAttribRule(const TRuleAttributes& aAttributes)
    {
    if (aAttributes.value.Length() == 0)
        throw Result(KErrorCorrupt);
    auto rule = std::make_unique<CStringAttribRule>();
    // Both '$' and 'name' address the label, which the rule marks with an empty name.
    if (aAttributes.name != "$" && aAttributes.name != "name")
        rule->name = aAttributes.name;
    // Compiled before AppendRule. For the first top-level rule its names land in m_own_variables
    // and move with it into the default rule.
    Compile(aAttributes.value, rule->value);
    AppendRule(std::move(rule), aAttributes);
    }

void CImportRulesHandler::StartFeatureInfoRule(const TRuleAttributes& aAttributes, FeatureInfo::Field aField, bool aAccessForm)
    {
    if (aAttributes.value.Length() == 0)
        throw Result(KErrorCorrupt);
    auto rule = std::make_unique<CFeatureInfoRule>();
    rule->field = aField;
    rule->accessForm = aAccessForm;
    Compile(aAttributes.value, rule->value);
    AppendRule(std::move(rule), aAttributes);
    }

void CImportRulesHandler::StartLayerRule(const TRuleAttributes& aAttributes)
    {
    auto rule = std::make_unique<CLayerRule>();
    rule->layer = aAttributes.name;
    AppendRule(std::move(rule), aAttributes);
    }

void CImportRulesHandler::StartCommitRule(const TRuleAttributes& aAttributes)
    {
    auto rule = std::make_unique<CCommitRule>();
    if (aAttributes.hasSubType)
        rule->subType = aAttributes.subType;
    if (aAttributes.featureType.Length())
        {
        // An unknown name is logged, and the read fails with KErrorCorrupt.
        rule->featureType = FeatureTypeFromName(aAttributes.featureType);
        if (rule->featureType == KNoFeatureType)
            Error("invalid feature type name %s", aAttributes.featureType.CreateUtf8String().c_str());
        }
    // Any other type text, including none, leaves type at -1.
    if (aAttributes.type == "point")
        rule->type = 0;
    else if (aAttributes.type == "line")
        rule->type = 1;
    else if (aAttributes.type == "polygon")
        rule->type = 2;
    rule->layer = aAttributes.layer;
    AppendRule(std::move(rule), aAttributes);
    }

void CImportRulesHandler::StartCopyRule(const TRuleAttributes& aAttributes)
    {
    if (aAttributes.name.Length() == 0)
        throw Result(KErrorCorrupt);
    auto rule = std::make_unique<CCopyRule>();
    rule->pattern = aAttributes.name;
    rule->prefix = aAttributes.prefix;
    // Collected before the rule is appended, as the names of conditions are.
    bool wild = false;
    // A '*' or '?' anywhere makes the name a pattern. 'highway' goes into names, 'addr:*' into
    // patterns.
    for (unsigned i = 0; i < aAttributes.name.Length(); i++)
        if (aAttributes.name[i] == '*' || aAttributes.name[i] == '?')
            wild = true;
    if (wild)
        m_current_variables->patterns.insert(aAttributes.name);
    else
        m_current_variables->names.insert(aAttributes.name);
    // A lone '*' is also recorded as a pattern above, and in addition marks that every tag is
    // copied.
    if (aAttributes.name == "*")
        m_current_variables->copyAll = true;
    AppendRule(std::move(rule), aAttributes);
    }

void CImportRulesHandler::StartFileRule(const TRuleAttributes& aAttributes)
    {
    // File rules stand only at top level. A 'file' inside 'file_type' or another 'file' also
    // fails, because the stack then holds that element's vector.
    if (!m_rule_stack.empty())
        Error("the 'file' import rule command cannot occur inside another command like 'if' or 'group'");
    auto rule = std::make_unique<CFileRule>();
    rule->fileName = aAttributes.name;
    rule->ruleArray.layer = aAttributes.layer;
    rule->codePage = aAttributes.codePage;
    CFileRule& file = *rule;
    // The rule set owns the rule from here on. file refers to the heap object, so it stays valid.
    m_rule_set.fileRules.push_back(std::move(rule));
    Push(file.ruleArray.rules);
    // Names read until the end tag go into this file's record.
    m_current_variables = &file.ruleArray.variables;
    m_in_file = true;
    }

void CImportRulesHandler::StartFileTypeRule(const TRuleAttributes& aAttributes)
    {
    if (!m_rule_stack.empty())
        Error("the 'file_type' import rule command cannot occur inside another command like 'if' or 'group'");
    auto rule = std::make_unique<CFileTypeRule>();
    rule->pattern = aAttributes.name;
    rule->ruleArray.layer = aAttributes.layer;
    CFileTypeRule& fileType = *rule;
    m_rule_set.fileTypeRules.push_back(std::move(rule));
    Push(fileType.ruleArray.rules);
    // Rules inside go into this array. 'dbf' stays refused here, as m_in_file is not set.
    m_current_variables = &fileType.ruleArray.variables;
    }

void CImportRulesHandler::StartDbf(const TRuleAttributes& aAttributes)
    {
    // The last file rule is the open one, since file rules never nest.
    if (!m_in_file || m_rule_set.fileRules.empty())
        Error("the 'dbf' import rule command is legal only inside a 'file' command");
    if (aAttributes.name.Length() == 0)
        Error("'dbf' import rule command has no 'name' attribute");
    if (aAttributes.prefix.Length() == 0)
        Error("'dbf' import rule command has no 'prefix' attribute");
    if (aAttributes.key.Length() == 0)
        Error("'dbf' import rule command has no 'key' attribute");
    std::unique_ptr<CDbf> table;
    try
        {
        // Any Result thrown while resolving the path or opening the table is caught below.
        table = std::make_unique<CDbf>(RulesDbfPath(m_rule_set, aAttributes.name), aAttributes.prefix, aAttributes.key,
                                       aAttributes.externalKey, aAttributes.codePage);
        }
    catch (const Result& result)
        {
        // The failure's own code goes into the log entry, but the read still fails with
        // KErrorCorrupt.
        m_error_code = result;
        Error("could not import the DBF file '%s'", aAttributes.name.CreateUtf8String().c_str());
        }
    m_rule_set.fileRules.back()->ruleArray.dbfJoins.push_back(std::move(table));
    }

void CImportRulesHandler::StartScriptRule(const TRuleAttributes& aAttributes)
    {
    if (m_open_script_rule)
        Error("'script' import rules cannot be nested");
    auto rule = std::make_unique<CScriptRule>();
    // The opening brace is added now and the closing one at the end tag, so the collected text
    // runs as one block.
    rule->script = "{";
    rule->logger = m_logger;
    // Kept so that Characters can add the element's text to the appended rule.
    m_open_script_rule = static_cast<CScriptRule*>(&AppendRule(std::move(rule), aAttributes));
    }

void CImportRulesHandler::StartElement(const MString&, const MString&, const MString& aQualifiedName, const Sax::MAttributes& aAttributes)
    {
    // The root is handled before attributes are read, so its attributes are never checked.
    if (aQualifiedName == KRootElement)
        {
        StartImportRules();
        return;
        }

    TRuleAttributes attributes;
    ReadAttributes(aAttributes, attributes);
    const MString& name = aQualifiedName;
    if (name == "file")
        StartFileRule(attributes);
    else if (name == "file_type")
        StartFileTypeRule(attributes);
    else if (name == "dbf")
        StartDbf(attributes);
    else if (name == "if")
        StartIfOrGroupRule(attributes, false);
    else if (name == "group")
        StartIfOrGroupRule(attributes, true);
    else if (name == "commit")
        StartCommitRule(attributes);
    else if (name == "break")
        AppendRule(std::make_unique<CBreakRule>(), attributes);
    else if (name == "exit")
        AppendRule(std::make_unique<CExitRule>(), attributes);
    else if (name == "set")
        StartStringAttribRule(attributes);
    else if (name == "copy")
        StartCopyRule(attributes);
    else if (name == "set_layer")
        StartLayerRule(attributes);
    else if (name == "set_point")
        AppendRule(std::make_unique<CPointRule>(), attributes);
    else if (name == "set_line")
        AppendRule(std::make_unique<CLineRule>(), attributes);
    else if (name == "set_polygon")
        AppendRule(std::make_unique<CPolygonRule>(), attributes);
    else if (name == "set_feature_type")
        {
        // An unknown or missing name fails with KErrorCorrupt and, unlike 'commit', logs no
        // message.
        const FeatureType type = FeatureTypeFromName(attributes.name);
        if (type == KNoFeatureType)
            throw Result(KErrorCorrupt);
        auto rule = std::make_unique<CFeatureInfoConstantRule>();
        rule->field = FeatureInfo::KType;
        rule->value = type;
        AppendRule(std::move(rule), attributes);
        }
    else if (name == "set_osm_speed_limit")
        {
        auto rule = std::make_unique<COsmSpeedLimitRule>();
        rule->tagName = attributes.name;
        AppendRule(std::move(rule), attributes);
        }
    else if (name == "script")
        StartScriptRule(attributes);
    else
        {
        // Tried only after every named element: the constant table first, then the computed one.
        for (const TConstantFeatureInfoElement& element: KConstantFeatureInfoElements)
            if (name == element.element)
                {
                auto rule = std::make_unique<CFeatureInfoConstantRule>();
                rule->field = element.field;
                rule->value = element.value;
                AppendRule(std::move(rule), attributes);
                return;
                }
        for (const TComputedFeatureInfoElement& element: KComputedFeatureInfoElements)
            if (name == element.element)
                {
                StartFeatureInfoRule(attributes, element.field, element.accessForm);
                return;
                }
        // An unknown element is only warned about; no rule is appended for it.
        if (m_logger)
            m_logger->Warn("unknown element <%s> in import rules", name.CreateUtf8String().c_str());
        }
    }

void CImportRulesHandler::Characters(const MString& aText)
    {
    // Text outside a script is dropped. Inside one, every chunk is appended as UTF-8, whitespace
    // included.
    if (m_open_script_rule)
        m_open_script_rule->script += aText.CreateUtf8String();
    }

void CImportRulesHandler::EndElement(const MString&, const MString&, const MString& aQualifiedName)
    {
    // Any end tag lets a sibling rule follow.
    m_expecting_rule = true;
    const MString& name = aQualifiedName;
    if (name == KRootElement)
        EndImportRules();
    else if (name == "if" || name == "group")
        Pop();
    else if (name == "file" || name == "file_type")
        {
        Pop();
        // Returns to the record for top-level rules: the default rule's when it exists, otherwise
        // the one kept until it is made.
        m_current_variables = m_default_file_type_rule ? &m_default_file_type_rule->ruleArray.variables : &m_own_variables;
        if (name == "file")
            m_in_file = false;
        }
    else if (name == "script" && m_open_script_rule)
        {
        // Closes the block opened at the start tag and stops collecting text.
        m_open_script_rule->script += "}";
        m_open_script_rule = nullptr;
        }
    }

Result ReadFromXml(CRuleSet& aRuleSet, InputStream& aStream, CLogger* aLogger)
    {
    // Only the rules and the text are emptied. fileName and allowDbfOutsideFolder stay, because
    // RulesDbfPath reads them during the parse.
    aRuleSet.fileTypeRules.clear();
    aRuleSet.fileRules.clear();
    aRuleSet.xmlText.clear();
    Sax::CXmlReader reader;
    CImportRulesHandler handler(aRuleSet, aLogger);
    reader.SetContentHandler(&handler);
    try
        {
        // Any Result thrown during the parse ends it, and the rules appended so far stay in the
        // set.
        reader.Parse(aStream);
        }
    catch (const Result& result)
        {
        return result;
        }
    return KErrorNone;
    }

std::unique_ptr<CRuleSet> CRuleSet::CreateStandardRuleSet(Result& aResult, const std::string& aText, CLogger* aLogger)
    {
    // A fresh set has an empty file name and refuses outside tables, so dbf names are taken from
    // the working folder.
    auto ruleSet = std::make_unique<CRuleSet>();
    MemoryInputStream stream(reinterpret_cast<const uint8_t*>(aText.data()), int64_t(aText.size()));
    aResult = ReadFromXml(*ruleSet, stream, aLogger);
    if (aResult != KErrorNone)
        return nullptr;
    // The text is kept only on success; on failure the partly read set is destroyed and null is
    // returned.
    ruleSet->xmlText = aText;
    return ruleSet;
    }

} // namespace HalvorineCore::ImportRules
