/*
 * Implements the script engine behind CChaiScriptHandler: a Script::CInterpreter with the
 * rule-script API registered once in the constructor, then run against one rule context per
 * Execute call. Execute points m_context at the run, loads the current output into the layer,
 * object_type and attrib globals, evaluates the script and saves the globals back. API functions
 * reach the input and output through m_context, so they can only do their work while Execute runs.
 * Functions that change which output is current or take a copy of it (commit, start_group,
 * end_group) save or reload the globals around the change, so the script's edits and the output
 * stay in step. Script errors are logged and turned into a KErrorCorrupt Result.
 */
#include "import/script_rules.h"

#include <fmt/format.h>

#include "core/logger.h"
#include "core/result.h"
#include "import/import_rules.h"
#include "import/script/script_interpreter.h"
#include "mapdata/expression_value.h"
#include "mapdata/feature_info.h"

namespace HalvorineCore {

/**
The engine of a rule array's scripts, with the script API registered on it. The globals layer,
object_type and attrib are bound to a working copy of the current output: LoadVariables fills it
at the start of a run and after a group ends, SaveVariables writes it back at the end of a run
and before a commit or a group starts.
*/
class CChaiScriptHandlerImplementation
    {
    public:
    // Registers the whole script API on the engine at once; the engine and its registrations live
    // as long as this object.
    explicit CChaiScriptHandlerImplementation(CLogger* aLogger);

    void Execute(ImportRules::CInterpreterContext& aContext, const std::string& aScript);
    void LoadVariables();
    void SaveVariables();

    Script::TValue Input(const std::string& aName, unsigned aIndex);
    bool Exists(const std::string& aName, unsigned aIndex);
    void Commit(const std::string& aLayer, const std::string& aFeatureType, int aType);
    void Set(const std::string& aName, Script::TValue aValue);
    void Copy(const std::string& aPattern);
    void Copy(const std::string& aPrefix, const std::string& aPattern);
    void SetFeatureInfo(FeatureInfo::Field aField, unsigned aValue);
    void SetFeatureType(const std::string& aName);
    void StartGroup();
    void EndGroup();

    private:
    ImportRules::CObjectOutput& Output() { return m_context->Output(); }
    const ImportRules::CObjectInput& ObjectInput() const { return m_context->Input(); }
    /** The script functions that set one field of the output's feature code. */
    void AddFieldSetter(const char* aName, FeatureInfo::Field aField, uint32_t aValue);
    void AddValueSetter(const char* aName, FeatureInfo::Field aField);
    void AddAccessSetter(const char* aName, FeatureInfo::Field aField, uint32_t aRestricted);
    void AddApi();

    // One engine evaluates every run, so globals and functions defined by an earlier script are
    // still there in later runs.
    Script::CInterpreter m_engine;
    /** The run being served; set only during Execute. */
    ImportRules::CInterpreterContext* m_context = nullptr;
    /** A string: the output's layer in UTF-8. */
    Script::TValue m_layer = Script::TValue::String(std::string());
    /** An int: the output's type. */
    Script::TValue m_object_type = Script::TValue::Integer(Script::TKind::KInt, 0);
    /** A map: the output's attributes, the label under "name". */
    Script::TValue m_attributes = Script::TValue::NewMap();
    // May be null; only the text of script errors is written to it.
    CLogger* m_logger;
    };

namespace {

// The name given to the evaluated text in logged error messages.
constexpr const char* KScriptName = "__EVAL__";

std::string ScriptUtf8(const MString& aText)
    {
    return aText.CreateUtf8String();
    }

// Keeps the low 32 bits of the number's bits: an int -1 becomes 4294967295.
unsigned ScriptUnsigned(const Script::TValue* aValue)
    {
    return unsigned(aValue->ToBits());
    }

} // namespace

CChaiScriptHandlerImplementation::CChaiScriptHandlerImplementation(CLogger* aLogger):
    m_logger(aLogger)
    {
    // AddApi binds the layer, object_type and attrib globals to this object's own members, so it
    // runs once, here.
    AddApi();
    }

void CChaiScriptHandlerImplementation::AddFieldSetter(const char* aName, FeatureInfo::Field aField, uint32_t aValue)
    {
    // Each call stores the fixed aValue in aField; the script function takes no arguments and
    // returns undefined.
    m_engine.AddFunction(aName, { }, [this, aField, aValue](Script::CInterpreter::TArguments)
        {
        SetFeatureInfo(aField, aValue);
        return Script::TValue();
        });
    }

void CChaiScriptHandlerImplementation::AddValueSetter(const char* aName, FeatureInfo::Field aField)
    {
    // The argument is declared KUnsigned and narrowed to 32 bits by ScriptUnsigned before it is
    // stored.
    m_engine.AddFunction(aName, { Script::TKind::KUnsigned }, [this, aField](Script::CInterpreter::TArguments a)
        {
        SetFeatureInfo(aField, ScriptUnsigned(a[0]));
        return Script::TValue();
        });
    }

void CChaiScriptHandlerImplementation::AddAccessSetter(const char* aName, FeatureInfo::Field aField, uint32_t aRestricted)
    {
    // A non-zero argument allows access: no restriction bits.
    m_engine.AddFunction(aName, { Script::TKind::KUnsigned }, [this, aField, aRestricted](Script::CInterpreter::TArguments a)
        {
        SetFeatureInfo(aField, ScriptUnsigned(a[0]) ? 0 : aRestricted);
        return Script::TValue();
        });
    }

void CChaiScriptHandlerImplementation::AddApi()
    {
    using TArguments = Script::CInterpreter::TArguments;
    const Script::TKind text = Script::TKind::KString;
    const Script::TKind number = Script::TKind::KUnsigned;
    const Script::TKind any = Script::TKind::KUndefined;

    // These globals are bound to members rather than filled once, so LoadVariables and
    // SaveVariables exchange the script's view with the output through m_layer, m_object_type and
    // m_attributes.
    m_engine.AddGlobalReference("layer", m_layer);
    m_engine.AddGlobalReference("object_type", m_object_type);
    // The values a script may give object_type; SaveVariables only writes back 0 to 2.
    m_engine.AddConstant("POINT", Script::TValue::Integer(Script::TKind::KInt, 0));
    m_engine.AddConstant("LINE", Script::TValue::Integer(Script::TKind::KInt, 1));
    m_engine.AddConstant("POLYGON", Script::TValue::Integer(Script::TKind::KInt, 2));
    m_engine.AddGlobalReference("attrib", m_attributes);

    // Overloads with and without an index; the one-argument form reads index 0.
    m_engine.AddFunction("in", { text, number }, [this](TArguments a) { return Input(a[0]->Text(), ScriptUnsigned(a[1])); });
    m_engine.AddFunction("in", { text }, [this](TArguments a) { return Input(a[0]->Text(), 0); });
    m_engine.AddFunction("exists", { text, number }, [this](TArguments a) { return Script::TValue::Bool(Exists(a[0]->Text(), ScriptUnsigned(a[1]))); });
    m_engine.AddFunction("exists", { text }, [this](TArguments a) { return Script::TValue::Bool(Exists(a[0]->Text(), 0)); });
    // The shorter commit overloads pass an empty layer and -1, which Commit reads as keeping the
    // output's own layer and type.
    m_engine.AddFunction("commit", { text, text, Script::TKind::KInt }, [this](TArguments a)
        {
        // A type that ends up outside 0 to 2 falls back to the output's type in Commit.
        Commit(a[0]->Text(), a[1]->Text(), int(a[2]->ToInt64()));
        return Script::TValue();
        });
    m_engine.AddFunction("commit", { text, text }, [this](TArguments a)
        {
        Commit(a[0]->Text(), a[1]->Text(), -1);
        return Script::TValue();
        });
    m_engine.AddFunction("commit", { text }, [this](TArguments a)
        {
        Commit(a[0]->Text(), std::string(), -1);
        return Script::TValue();
        });
    m_engine.AddFunction("commit", { }, [this](TArguments)
        {
        Commit(std::string(), std::string(), -1);
        return Script::TValue();
        });
    m_engine.AddFunction("set", { text, any }, [this](TArguments a)
        {
        // The value arrives as a copy, so the script's own variable is left unchanged; Set rejects
        // maps.
        Set(std::string(a[0]->Text()), *a[1]);
        return Script::TValue();
        });
    m_engine.AddFunction("copy", { text }, [this](TArguments a)
        {
        Copy(a[0]->Text());
        return Script::TValue();
        });
    m_engine.AddFunction("copy", { text, text }, [this](TArguments a)
        {
        Copy(a[0]->Text(), a[1]->Text());
        return Script::TValue();
        });
    // The field is a FeatureInfo::Field selector given as a number; unknown selectors change nothing.
    m_engine.AddFunction("set_feature_info", { number, number }, [this](TArguments a)
        {
        SetFeatureInfo(FeatureInfo::Field(ScriptUnsigned(a[0])), ScriptUnsigned(a[1]));
        return Script::TValue();
        });
    AddValueSetter("set_sub_type", FeatureInfo::KSubType);
    AddValueSetter("set_speed_limit", FeatureInfo::KSpeedLimit);
    m_engine.AddFunction("set_osm_speed_limit", { text }, [this](TArguments a)
        {
        // Writes to the output directly, like the feature-info setters, rather than through a
        // global.
        Output().SetOsmSpeedLimit(String(a[0]->Text()));
        return Script::TValue();
        });
    for (int i = 0; i < 2; i++)
        m_engine.AddFunction("set_feature_type", { text }, [this](TArguments a)
            {
            SetFeatureType(a[0]->Text());
            return Script::TValue();
            });
    // set_one_way and set_one_way_forward store the same value; set_two_way clears that same
    // field.
    AddFieldSetter("set_one_way_forward", FeatureInfo::KOneWay, 1);
    AddFieldSetter("set_one_way", FeatureInfo::KOneWay, 1);
    AddFieldSetter("set_one_way_backward", FeatureInfo::KOneWayBackward, 1);
    AddFieldSetter("set_two_way", FeatureInfo::KOneWay, 0);
    AddFieldSetter("set_roundabout", FeatureInfo::KRoundabout, 1);
    AddFieldSetter("set_toll", FeatureInfo::KToll, 1);
    m_engine.AddFunction("set_level", { Script::TKind::KInt }, [this](TArguments a)
        {
        // Goes through int32_t so a negative level keeps its two's-complement bits: -1 is stored
        // as 0xFFFFFFFF.
        SetFeatureInfo(FeatureInfo::KLevel, unsigned(int32_t(a[0]->ToInt64())));
        return Script::TValue();
        });
    AddFieldSetter("set_bridge", FeatureInfo::KBridgeOrTunnel, 1);
    AddFieldSetter("set_tunnel", FeatureInfo::KBridgeOrTunnel, 2);
    AddAccessSetter("set_public_access", FeatureInfo::KPublicAccess, 0x38000000);
    AddAccessSetter("set_pedestrian_access", FeatureInfo::KPedestrianAccess, 1);
    AddAccessSetter("set_cycle_access", FeatureInfo::KCycleAccess, 1);
    AddAccessSetter("set_motor_vehicle_access", FeatureInfo::KMotorVehicleAccess, 1);
    AddAccessSetter("set_vehicle_access", FeatureInfo::KVehicleAccess, 0x70000000);
    AddAccessSetter("set_emergency_vehicle_access", FeatureInfo::KEmergencyVehicleAccess, 1);
    AddFieldSetter("set_other_access_restricted", FeatureInfo::KOtherAccessRestricted, 1);
    AddValueSetter("set_feature_info_raw_value", FeatureInfo::KRawValue);
    m_engine.AddFunction("start_group", { }, [this](TArguments)
        {
        StartGroup();
        return Script::TValue();
        });
    m_engine.AddFunction("end_group", { }, [this](TArguments)
        {
        EndGroup();
        return Script::TValue();
        });
    m_engine.AddFunction("dbf_record_count", { text }, [this](TArguments a)
        {
        return Script::TValue::Integer(Script::TKind::KUnsigned, ObjectInput().DbfRecordCount(String(a[0]->Text())));
        });
    // The same OsmKind values 0, 1 and 2 that Input tests for "@node", "@way" and "@relation".
    m_engine.AddFunction("is_osm_node", { }, [this](TArguments) { return Script::TValue::Bool(ObjectInput().OsmKind() == 0); });
    m_engine.AddFunction("is_osm_way", { }, [this](TArguments) { return Script::TValue::Bool(ObjectInput().OsmKind() == 1); });
    m_engine.AddFunction("is_osm_relation", { }, [this](TArguments) { return Script::TValue::Bool(ObjectInput().OsmKind() == 2); });
    m_engine.AddFunction("filename", { }, [this](TArguments) { return Script::TValue::String(ScriptUtf8(ObjectInput().FileName())); });
    // Returned as a double, as "@size" gives it.
    m_engine.AddFunction("size", { }, [this](TArguments) { return Script::TValue::Double(ObjectInput().Size()); });
    }

// The context pointer is valid only from this assignment to each exit path below, and every one of
// them clears it.
void CChaiScriptHandlerImplementation::Execute(ImportRules::CInterpreterContext& aContext, const std::string& aScript)
    {
    m_context = &aContext;
    try
        {
        // Loading first replaces whatever the globals held from the previous run with the current
        // output.
        LoadVariables();
        m_engine.Evaluate(aScript);
        // Skipped when the script throws, so after an error the output keeps what the last commit
        // or start_group saved.
        SaveVariables();
        }
    catch (const Script::TScriptError& error)
        {
        // Cleared before logging and rethrowing so no stale context outlives the run.
        m_context = nullptr;
        if (m_logger)
            m_logger->Error(KErrorErrorMessage, "ChaiScript %s", Script::ErrorText(error, KScriptName).c_str());
        // Every script error becomes the same Result; the details reach only the logger.
        throw Result(KErrorCorrupt);
        }
    catch (...)
        {
        m_context = nullptr;
        // Other exceptions, such as a Result thrown from inside an API function, pass through
        // unchanged.
        throw;
        }
    m_context = nullptr;
    }

void CChaiScriptHandlerImplementation::LoadVariables()
    {
    // Rebuilds all three globals from the current output; anything the script left in attrib is
    // discarded by the clear below.
    const ImportRules::CObjectOutput& output = Output();
    m_layer = Script::TValue::String(ScriptUtf8(output.layer));
    // Sign-extends the type so a negative type is held as a negative int.
    m_object_type = Script::TValue::Integer(Script::TKind::KInt, uint64_t(int64_t(output.type)));
    Script::TMap& attributes = m_attributes.Map();
    attributes.clear();
    unsigned position = 0;
    Text key;
    Text value;
    bool label = true;
    // NextAttribute advances position; the first item it yields is taken as the label whatever its
    // key.
    while (output.attributes.NextAttribute(position, key, value))
        {
        // The label comes first, under "name"; an item without a key has no name to go under.
        if (label || key.Length())
            attributes[label ? std::string("name") : ScriptUtf8(key)] = Script::TValue::String(ScriptUtf8(value));
        label = false;
        }
    }

// Writes back only usable kinds: a non-string layer leaves the output's layer as it is, and an
// object_type that is not a number or lies outside 0 to 2 leaves its type.
void CChaiScriptHandlerImplementation::SaveVariables()
    {
    ImportRules::CObjectOutput& output = Output();
    if (m_layer.IsString())
        output.layer = String(m_layer.Text());
    const int64_t type = m_object_type.IsNumber() ? m_object_type.ToInt64() : -1;
    if (type >= 0 && type <= 2)
        output.type = int32_t(type);

    // Built from scratch, so an entry the script erased disappears from the output; entries are
    // added in the map's ascending key order.
    String attributes;
    for (const auto& [key, value]: m_attributes.Map())
        {
        std::string text;
        if (value.IsString())
            text = value.Text();
        else if (value.IsNumber())
            text = fmt::format("{}", value.ToDouble());
        else
            continue;
        // The label goes back under the empty key, the reverse of LoadVariables.
        attributes.SetAttribute(key == "name" ? String() : String(key), String(text));
        }
    output.attributes = attributes;
    }

// Names starting with '@' are read from the input object itself; any other name is looked up with
// Find, with the index as its one extra argument.
Script::TValue CChaiScriptHandlerImplementation::Input(const std::string& aName, unsigned aIndex)
    {
    const ImportRules::CObjectInput& input = ObjectInput();
    if (!aName.empty() && aName[0] == '@')
        {
        // These names have a single value, so any other index gives undefined.
        if (aIndex != 0)
            return Script::TValue();
        if (aName == "@node")
            return Script::TValue::Bool(input.OsmKind() == 0);
        if (aName == "@way")
            return Script::TValue::Bool(input.OsmKind() == 1);
        if (aName == "@relation")
            return Script::TValue::Bool(input.OsmKind() == 2);
        if (aName == "@filename")
            return Script::TValue::String(ScriptUtf8(input.FileName()));
        if (aName == "@size")
            return Script::TValue::Double(input.Size());
        // An unknown '@' name gives undefined here rather than an error.
        return Script::TValue();
        }

    // The index always goes with the name, so a tag gives its index-th comma-separated item.
    ExpressionValue value;
    const ExpressionValue index { double(aIndex) };
    // A miss gives undefined, which exists reports as false.
    if (!input.Find(String(aName), value, &index, 1))
        return Script::TValue();
    if (value.IsString())
        return Script::TValue::String(ScriptUtf8(value.Text()));
    // A found value that is not a string comes back as a char 0, which is not undefined, so exists
    // still reports true for it.
    return Script::TValue::Integer(Script::TKind::KChar, 0);
    }

bool CChaiScriptHandlerImplementation::Exists(const std::string& aName, unsigned aIndex)
    {
    return !Input(aName, aIndex).IsUndefined();
    }

void CChaiScriptHandlerImplementation::Commit(const std::string& aLayer, const std::string& aFeatureType, int aType)
    {
    // Saves first so the committed copy carries the script's latest layer, type and attributes.
    SaveVariables();
    const ImportRules::CObjectOutput& output = Output();
    // A type outside 0 to 2 means the output's own type, and if that is -1 nothing is committed.
    // Example: commit("roads") passes -1, so an output of type 1 is committed as a line in layer
    // roads.
    if (aType < 0 || aType > 2)
        aType = output.type;
    if (aType == -1)
        return;
    // Only the copy is committed, so the current output and the globals stay as they were and the
    // script can go on editing them for further commits.
    ImportRules::CObjectOutput copy = output;
    copy.type = aType;
    if (!aLayer.empty())
        copy.layer = String(aLayer);
    // The feature type is set on the copy even when the script gave none.
    copy.SetFeatureType(aFeatureType);
    // What a run commits stays until the object is done: it counts as memory the script made.
    m_engine.Charge(sizeof copy + (uint64_t(copy.layer.Length()) + copy.attributes.Length()) * sizeof(uint16_t));
    m_context->Commit(copy);
    }

void CChaiScriptHandlerImplementation::Set(const std::string& aName, Script::TValue aValue)
    {
    // Setting undefined removes the key, so the attribute is gone from the output at the next
    // save.
    if (aValue.IsUndefined())
        m_attributes.Map().erase(aName);
    else if (aValue.IsMap())
        throw Script::TFailure { "A map cannot hold a map" };
    else
        m_attributes.Map()[aName] = std::move(aValue);
    }

void CChaiScriptHandlerImplementation::Copy(const std::string& aPattern)
    {
    Copy(std::string(), aPattern);
    }

// Copies every input tag whose key matches the wildcard pattern into attrib, charging the engine
// for the text it adds.
void CChaiScriptHandlerImplementation::Copy(const std::string& aPrefix, const std::string& aPattern)
    {
    const String pattern(aPattern);
    Script::TMap& attributes = m_attributes.Map();
    for (const Tag& tag: ObjectInput().Tags())
        {
        if (!tag.key.WildMatch(pattern))
            continue;
        const std::string key = ScriptUtf8(tag.key);
        // Without a prefix, a matching tag overwrites any existing entry with the same key.
        if (aPrefix.empty())
            {
            m_engine.Charge(key.size() + tag.value.Length());
            attributes[key] = Script::TValue::String(ScriptUtf8(tag.value));
            }
        // The label is held under "name", so a tag "name" never finds an entry here.
        else if (!attributes.count(key == "name" ? std::string() : key))
            {
            // With a prefix the entry goes under prefix plus key: "src:" and "highway" give
            // "src:highway".
            m_engine.Charge(aPrefix.size() + key.size() + tag.value.Length());
            attributes[aPrefix + key] = Script::TValue::String(ScriptUtf8(tag.value));
            }
        }
    }

void CChaiScriptHandlerImplementation::SetFeatureInfo(FeatureInfo::Field aField, unsigned aValue)
    {
    // Feature-info changes bypass the globals, so neither SaveVariables nor LoadVariables touches
    // them.
    Output().featureInfo.SetField(aField, aValue);
    }

void CChaiScriptHandlerImplementation::SetFeatureType(const std::string& aName)
    {
    Output().SetFeatureType(aName);
    }

void CChaiScriptHandlerImplementation::StartGroup()
    {
    // Saving before the push makes the output kept on the stack hold the script's changes so far.
    SaveVariables();
    m_context->PushOutput();
    }

void CChaiScriptHandlerImplementation::EndGroup()
    {
    // With no group open the object the run started with stays, and so do the script's changes.
    if (m_context->OutputStack().size() < 2)
        return;
    m_context->PopOutput();
    // Replaces the globals with the output now current, so edits the script made inside the group
    // are no longer seen.
    LoadVariables();
    }

// The implementation, and with it the engine, is built once per handler.
CChaiScriptHandler::CChaiScriptHandler(CLogger* aLogger):
    m_implementation(std::make_unique<CChaiScriptHandlerImplementation>(aLogger))
    {
    }

CChaiScriptHandler::~CChaiScriptHandler() = default;

void CChaiScriptHandler::Execute(ImportRules::CInterpreterContext& aContext, const std::string& aScript)
    {
    m_implementation->Execute(aContext, aScript);
    }

} // namespace HalvorineCore
