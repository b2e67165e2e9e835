// Import rules: the rule objects that say how a foreign object (tags, dBASE records, vector-tile
// features) becomes map-object descriptions, the interpreter that runs them, and the rule set
// read from the import-rules XML.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/string.h"
#include "import/tag.h"
#include "mapdata/expression_value.h"
#include "mapdata/feature_info.h"
#include "mapdata/rpn_expression.h"

namespace HalvorineCore {

class CDbf;
class CLogger;
class InputStream;
enum class MapObjectType: int32_t;

/**
The handle of the script engine that runs the script rules of one rule array (script_rules.h):
made with a logger (may be null) on the first script rule the array runs, and kept for every
later run. Execute(CInterpreterContext&, const std::string& aScript) runs one script against the
context's input and current output.
*/
class CChaiScriptHandler;

namespace ImportRules {

class CInterpreterContext;
class CRuleArrayForFile;

/** A map object as the rules describe it: layer, type, feature code and string attributes. */
class CObjectOutput
    {
    public:
    /** Sets the feature type of a known name (UTF-8); an unknown name, or one of the other kind (route or not), changes nothing. */
    void SetFeatureType(const std::string& aName);
    /**
    Reads a speed-limit text (km/h, or with a unit such as "mph") and sets the speed limit to it,
    rounded, unless a lower limit is set already; values outside 0 to 255 are ignored.
    */
    void SetOsmSpeedLimit(const MString& aText);

    String layer;
    /** 0 point, 1 line, 2 polygon (MapObjectType), -1 not known. */
    int32_t type = -1;
    /** The unknown non-route type, sub-type 0: 0x800. */
    FeatureInfo featureInfo;
    /** The label, then key=value items (MString attribute operations). */
    String attributes;
    };

using TObjectOutputs = std::vector<std::unique_ptr<CObjectOutput>>;
using TDbfJoins = std::vector<std::unique_ptr<CDbf>>;

/** The OpenStreetMap kind of an object: node, way or relation. */
enum TOsmKind: int32_t
    {
    KOsmNode = 0,
    KOsmWay = 1,
    KOsmRelation = 2
    };

/**
A foreign object as the rules see it: its tags, the file it comes from and its OpenStreetMap
kind. As a variable dictionary it answers the tags by key, "@node", "@way", "@relation",
"@filename" and "@size", and, while a rule array with dBASE joins runs, the fields of the joined
records. Used by one thread at a time; the owner reuses it between objects (Clear, SetTag).
*/
class CObjectInput: public MVariableDictionary
    {
    public:
    CObjectInput() = default;
    ~CObjectInput() override;

    /** Name lookups; throws KErrorExpressionVariableNotAllowed for an "@" name it does not know. */
    bool Find(const MString& aName, ExpressionValue& aValue, const ExpressionValue* aArgs, unsigned aArgCount) const override;
    /** Variables are never looked up by index: false. */
    bool Find(int aIndex, ExpressionValue& aValue, const ExpressionValue* aArgs, unsigned aArgCount) const override;
    /** What "@size" reports. */
    virtual double Size() const = 0;
    /** Removes the tags, empties the file name and makes the object a node. */
    virtual void Clear();

    /** Appends a tag; a tag with the same key set before stays and still answers the key. */
    void SetTag(const MString& aKey, const MString& aValue);
    void SetTag(const MString& aKey, unsigned long long aValue);
    /** The shortest decimal text that reads back as the same number. */
    void SetTag(const MString& aKey, double aValue);
    const std::vector<Tag>& Tags() const { return m_tags; }
    /** The first tag with the key, or null. */
    const Tag* FindTag(const MString& aKey) const;

    const String& FileName() const { return m_file_name; }
    void SetFileName(const MString& aFileName) { m_file_name = aFileName; }
    int32_t OsmKind() const { return m_osm_kind; }
    void SetOsmKind(int32_t aKind) { m_osm_kind = aKind; }

    /** The number of joined records of the join with prefix aPrefix; 0 outside ApplyRuleArray. */
    unsigned DbfRecordCount(const MString& aPrefix) const;

    /**
    Runs the rules of aRuleArray on this object and puts the objects they commit into aOutput, in
    commit order (its old content is destroyed first). New output objects start with type aType.
    Throws the Result of a failing rule (an unknown "@" name, a failing script).
    */
    void ApplyRuleArray(const CRuleArrayForFile& aRuleArray, TObjectOutputs& aOutput, MapObjectType aType) const;

    private:
    bool FindInDbfJoins(const MString& aName, ExpressionValue& aValue, const ExpressionValue* aArgs, unsigned aArgCount) const;

    std::vector<Tag> m_tags;
    String m_file_name;
    int32_t m_osm_kind = KOsmNode;
    /** The joins of the rule array being applied; null outside ApplyRuleArray. */
    mutable const TDbfJoins* m_dbf_joins = nullptr;
    /** Set while an external key is being resolved, so that joins never look up their own keys. */
    mutable bool m_resolving_external_key = false;
    };

/** The variables a rule array reads: exact names, wildcard patterns, and whether every tag is copied. */
class TVariableRecord
    {
    public:
    std::set<String> names;
    std::set<String> patterns;
    bool copyAll = false;
    };

/** What a rule's Execute tells the rule vector that runs it. */
enum TRuleResult: int
    {
    KRuleGoOn = 0,
    /** Leave the innermost "if" or "group", or end a top-level run. */
    KRuleBreak = 1,
    /** End the whole run. */
    KRuleExit = 2
    };

/** One rule: an optional condition (a test, or an else-condition) and what it does. */
class CRule
    {
    public:
    virtual ~CRule();
    virtual int Execute(CInterpreterContext& aContext) const = 0;
    /** No rule holds a variable record of its own: null. */
    virtual const TVariableRecord* VariableSet() const { return nullptr; }

    /** Empty when the rule has no condition. */
    RpnExpression condition;
    /** The condition is an else-condition: the rule is skipped when the rule before it in the chain ran. */
    bool isElse = false;
    };

using TRules = std::vector<std::unique_ptr<CRule>>;

/** The rules for the objects of one file or file type, with the dBASE tables they join. */
class CRuleArrayForFile
    {
    public:
    CRuleArrayForFile();
    ~CRuleArrayForFile();
    CRuleArrayForFile(const CRuleArrayForFile&) = delete;
    CRuleArrayForFile& operator=(const CRuleArrayForFile&) = delete;

    TRules rules;
    /** The "layer" attribute of the "file" or "file_type" element: for the caller. */
    String layer;
    TDbfJoins dbfJoins;
    TVariableRecord variables;
    /** Made by the first script rule of the array that runs; null until then. */
    mutable std::unique_ptr<CChaiScriptHandler> scriptHandler;
    };

/** The rules of one named file, with its dBASE joins; never in a rule vector. */
class CFileRule: public CRule
    {
    public:
    int Execute(CInterpreterContext&) const override { return KRuleGoOn; }

    CRuleArrayForFile ruleArray;
    int32_t codePage = 0;
    String fileName;
    };

/** The rules of the files whose names match a pattern; never in a rule vector. */
class CFileTypeRule: public CRule
    {
    public:
    int Execute(CInterpreterContext&) const override { return KRuleGoOn; }

    CRuleArrayForFile ruleArray;
    String pattern;
    };

/** Appends a copy of the output, with the rule's layer, type, feature type and sub-type, to the committed objects. */
class CCommitRule: public CRule
    {
    public:
    int Execute(CInterpreterContext& aContext) const override;

    String layer;
    int32_t type = -1;
    FeatureType featureType = KNoFeatureType;
    uint32_t subType = 0;
    };

class CBreakRule: public CRule
    {
    public:
    int Execute(CInterpreterContext&) const override { return KRuleBreak; }
    };

class CExitRule: public CRule
    {
    public:
    int Execute(CInterpreterContext&) const override { return KRuleExit; }
    };

/** Copies the tags whose keys match a pattern into the attributes, optionally under a prefix. */
class CCopyRule: public CRule
    {
    public:
    int Execute(CInterpreterContext& aContext) const override;

    String pattern;
    String prefix;
    };

class CPointRule: public CRule
    {
    public:
    int Execute(CInterpreterContext& aContext) const override;
    };

class CLineRule: public CRule
    {
    public:
    int Execute(CInterpreterContext& aContext) const override;
    };

class CPolygonRule: public CRule
    {
    public:
    int Execute(CInterpreterContext& aContext) const override;
    };

/** Sets one field of the output's feature code to a constant. */
class CFeatureInfoConstantRule: public CRule
    {
    public:
    int Execute(CInterpreterContext& aContext) const override;

    FeatureInfo::Field field = FeatureInfo::KType;
    uint32_t value = 0;
    };

/**
Sets one field of the output's feature code to a computed number. In the access form the number
says whether access is allowed: 0 sets every restriction bit the field has, anything else none.
*/
class CFeatureInfoRule: public CRule
    {
    public:
    int Execute(CInterpreterContext& aContext) const override;

    FeatureInfo::Field field = FeatureInfo::KType;
    RpnExpression value;
    bool accessForm = false;
    };

/** Sets the speed limit from every tag with a name, keeping the lowest. */
class COsmSpeedLimitRule: public CRule
    {
    public:
    int Execute(CInterpreterContext& aContext) const override;

    String tagName;
    };

/** Sets an attribute (the label for an empty name) to a computed text, unless the text is empty. */
class CStringAttribRule: public CRule
    {
    public:
    int Execute(CInterpreterContext& aContext) const override;

    String name;
    RpnExpression value;
    };

class CLayerRule: public CRule
    {
    public:
    int Execute(CInterpreterContext& aContext) const override;

    String layer;
    };

/** Runs a script against the input and the current output; the text is the element's text in braces. */
class CScriptRule: public CRule
    {
    public:
    int Execute(CInterpreterContext& aContext) const override;

    std::string script;
    /** Not owned; may be null. */
    CLogger* logger = nullptr;
    };

class CRuleWithEmbeddedRules: public CRule
    {
    public:
    TRules rules;
    };

/** Runs its rules on the current output: their changes stay. */
class CIfRule: public CRuleWithEmbeddedRules
    {
    public:
    int Execute(CInterpreterContext& aContext) const override;
    };

/** Runs its rules on a copy of the current output: only their commits reach outside. */
class CGroupRule: public CRuleWithEmbeddedRules
    {
    public:
    int Execute(CInterpreterContext& aContext) const override;
    };

/** The rules read from one import-rules document. */
class CRuleSet
    {
    public:
    /**
    Reads the document aText (UTF-8) with ReadFromXml and keeps the text. aResult receives the
    result; on failure the set is null.
    */
    static std::unique_ptr<CRuleSet> CreateStandardRuleSet(Result& aResult, const std::string& aText, CLogger* aLogger);

    /** The rule array of the first file-type rule that matches aFileName, or null. */
    const CRuleArrayForFile* FileTypeRuleArray(const String& aFileName) const;
    /** Prints the variables each rule array reads to standard output. */
    void WriteVariables() const;

    std::vector<std::unique_ptr<CFileTypeRule>> fileTypeRules;
    std::vector<std::unique_ptr<CFileRule>> fileRules;
    std::string xmlText;
    /**
    The rules file, when they come from one: "dbf" elements name tables relative to its folder.
    Empty for rules from memory: the tables are then relative to the working folder.
    */
    String fileName;
    /**
    Whether "dbf" elements may name tables outside the rules file's folder (an absolute path, or
    one that climbs out with ".."); off by default, and such a table then fails to import.
    */
    bool allowDbfOutsideFolder = false;
    };

/**
The state of one run of a rule array: the input, the stack of output objects (the top is the one
the rules change) and the objects committed so far. It owns every output object.
*/
class CInterpreterContext
    {
    public:
    CInterpreterContext(const CObjectInput& aInput, int32_t aType, std::unique_ptr<CChaiScriptHandler>* aScriptHandler);
    ~CInterpreterContext();
    CInterpreterContext(const CInterpreterContext&) = delete;
    CInterpreterContext& operator=(const CInterpreterContext&) = delete;

    /** Runs a rule vector: KRuleGoOn, KRuleBreak or KRuleExit. Pushes a new output first when the stack is empty. */
    int Execute(const TRules& aRules);
    /** Evaluates with the input as the dictionary; aNumber starts as given, aText is emptied first. */
    void Evaluate(const RpnExpression& aExpression, double* aNumber, MString* aText);
    bool EvaluateLogical(const RpnExpression& aExpression);

    const CObjectInput& Input() const { return m_input; }
    /** The output the rules change: the top of the output stack. */
    CObjectOutput& Output() { return *m_output_stack.back(); }
    TObjectOutputs& OutputStack() { return m_output_stack; }
    TObjectOutputs& Committed() { return m_committed; }
    /** Pushes a copy of the current output. */
    void PushOutput();
    /** Pops and destroys the current output; the object the run started with stays. */
    void PopOutput();
    /** Appends a copy of aOutput to the committed objects. */
    void Commit(const CObjectOutput& aOutput);
    /** The rule array's script-handler slot. */
    std::unique_ptr<CChaiScriptHandler>& ScriptHandler() { return *m_script_handler; }

    private:
    const CObjectInput& m_input;
    int32_t m_type;
    std::unique_ptr<CChaiScriptHandler>* m_script_handler;
    TObjectOutputs m_output_stack;
    TObjectOutputs m_committed;
    };

/**
Reads an import-rules document into aRuleSet, whose file-type rules, file rules and XML text are
emptied first. Returns 0, the XML code of a content error at its line and column
(0x10000000 + ((column & 0xFF) << 16) + (line & 0xFFFF)), the XML parser's own code for
malformed XML, or another Result. The rules read before a failure stay in the set. Messages go
to aLogger (may be null).
*/
Result ReadFromXml(CRuleSet& aRuleSet, InputStream& aStream, CLogger* aLogger);

} // namespace ImportRules

} // namespace HalvorineCore
