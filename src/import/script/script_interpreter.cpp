/*
 * Runs a parsed script tree under limits on text size, steps, memory, nesting depth and call
 * depth. Host-bound references, constants and script globals share one name map, while
 * block-scoped locals live on a vector used as a stack. Evaluate resets the counters, parses the
 * text and walks the tree through Execute for statements and Eval for expressions. Each of these
 * counts a step and a depth level, and turns an uncaught TFailure into a TScriptError at its own
 * node's line and column, so the innermost node reports the error. Functions, native and
 * script-defined alike, are overloaded by parameter kinds and chosen afresh at each call.
 */
#include "import/script/script_interpreter.h"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "core/numbers.h"
#include "core/result.h"

namespace HalvorineCore::Script {

namespace {

// Accepts a name only if it is non-empty, is not a reserved word, does not start with a digit and
// holds only ASCII letters, digits and underscores; "_x1" passes, while "1x" and "a-b" fail.
bool ScriptValidName(const std::string& aName)
    {
    if (aName.empty() || IsReservedWord(aName) || (aName[0] >= '0' && aName[0] <= '9'))
        return false;
    for (char c: aName)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
    }

const char* ScriptOperatorSpelling(TOperator aOperator)
    {
    // Indexed by the operator's enum value, so this order must follow TOperator's order, with the
    // comparisons last from KEqual on, which Binary relies on.
    static const char* const spellings[] = { "+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^", "==", "!=", "<", "<=", ">", ">=" };
    return spellings[int(aOperator)];
    }

// Joins the arguments' kind names with ", " inside parentheses for error messages; no arguments
// give "()".
std::string ScriptKindList(TValue* const* aArguments, size_t aCount)
    {
    std::string list = "(";
    for (size_t i = 0; i < aCount; i++)
        {
        if (i)
            list += ", ";
        list += TValue::KindName(aArguments[i]->Kind());
        }
    return list + ")";
    }

// The TFailure thrown here carries no position; the nearest enclosing Execute or Eval, or a local
// handler, attaches one.
[[noreturn]] void ScriptDispatchFailure(const std::string& aName, TValue* const* aArguments, size_t aCount)
    {
    throw TFailure { "Error with function dispatch for function '" + aName + "' with parameters " + ScriptKindList(aArguments, aCount) };
    }

// Only identifiers and index expressions denote stored values that Reference can return; anything
// else evaluates to a temporary.
bool ScriptLvalue(const TNode& aNode)
    {
    return aNode.kind == TNodeKind::KIdentifier || aNode.kind == TNodeKind::KIndex;
    }

/** A number read from the start of a text, as a stream extraction reads it; 0 when there is none. */
TValue ScriptParseNumber(const std::string& aText, bool aInteger)
    {
    const char* start = aText.c_str();
    if (aInteger)
        {
        // strtoll skips leading whitespace, reads a sign and decimal digits, and gives 0 when none
        // are found; the result is clamped to 32 bits, so "99999999999" becomes INT32_MAX and
        // "-7x" becomes -7.
        const long long value = std::strtoll(start, nullptr, 10);
        return TValue::Integer(TKind::KInt, uint64_t(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value));
        }
    return TValue::Double(Strtod(start, unsigned(aText.size()), nullptr));
    }

} // namespace

/** Counts the nodes being evaluated, which bounds the C++ stack that evaluation uses. */
class CInterpreter::TDepthGuard
    {
    public:
    // Undoes its own increment before throwing, because no destructor runs for a constructor that
    // throws; without this, each refused entry would leave the depth one too high.
    explicit TDepthGuard(CInterpreter& aInterpreter): m_interpreter(aInterpreter)
        {
        if (++m_interpreter.m_depth > m_interpreter.m_limits.maxEvaluationDepth)
            {
            m_interpreter.m_depth--;
            throw TFailure { "Script nested too deeply" };
            }
        }
    // Runs on normal return and on exceptions alike, so the depth always matches the nodes still
    // being evaluated.
    ~TDepthGuard() { m_interpreter.m_depth--; }
    TDepthGuard(const TDepthGuard&) = delete;
    TDepthGuard& operator=(const TDepthGuard&) = delete;

    private:
    CInterpreter& m_interpreter;
    };

/** A block's scope: the variables it declares go when it is left, however it is left. */
class CInterpreter::TScopeGuard
    {
    public:
    explicit TScopeGuard(CInterpreter& aInterpreter):
        m_interpreter(aInterpreter),
        m_scope_start(aInterpreter.m_scope_start)
        {
        // The block's locals start at the current top of the stack, so Declare checks for
        // redefinition only among names declared in this block.
        m_interpreter.m_scope_start = m_interpreter.m_locals.size();
        }
    ~TScopeGuard()
        {
        // Drops every local declared since entry and restores the outer start; as a destructor it
        // runs for break and return flows and for exceptions too.
        m_interpreter.m_locals.resize(m_interpreter.m_scope_start);
        m_interpreter.m_scope_start = m_scope_start;
        }
    TScopeGuard(const TScopeGuard&) = delete;
    TScopeGuard& operator=(const TScopeGuard&) = delete;

    private:
    CInterpreter& m_interpreter;
    size_t m_scope_start;
    };

CInterpreter::CInterpreter(const TLimits& aLimits):
    m_limits(aLimits)
    {
    // Natives are registered before any script runs, so a script definition with the same
    // parameter kinds as one of them fails in Define.
    AddStandardFunctions();
    }

CInterpreter::~CInterpreter() = default;

// The slot keeps only a pointer to aValue, so the host's value must outlive the interpreter's use
// of the name; an invalid or already used name throws Result(KErrorInvalidParameter).
void CInterpreter::AddGlobalReference(const std::string& aName, TValue& aValue)
    {
    if (!ScriptValidName(aName) || m_globals.count(aName))
        throw Result(KErrorInvalidParameter);
    TSlot& slot = m_globals[aName];
    slot.name = aName;
    slot.bound = &aValue;
    }

void CInterpreter::AddConstant(const std::string& aName, TValue aValue)
    {
    if (!ScriptValidName(aName) || m_globals.count(aName))
        throw Result(KErrorInvalidParameter);
    TSlot& slot = m_globals[aName];
    slot.name = aName;
    slot.value = std::move(aValue);
    // The flag makes Reference and Variable refuse writes, and TrimGlobals neither counts nor
    // erases the slot.
    slot.constant = true;
    }

// Unlike globals, a name may be added many times: each call appends another overload, and Dispatch
// tries them in the order added.
void CInterpreter::AddFunction(const std::string& aName, std::vector<TKind> aParameters, TNative aFunction)
    {
    if (!ScriptValidName(aName))
        throw Result(KErrorInvalidParameter);
    TFunction function;
    function.parameters = std::move(aParameters);
    function.native = std::move(aFunction);
    m_functions[aName].push_back(std::move(function));
    }

TValue* CInterpreter::Global(const std::string& aName)
    {
    auto found = m_globals.find(aName);
    // Null for an unknown name; otherwise the slot's current value, so the host can read globals a
    // script has created.
    return found == m_globals.end() ? nullptr : &found->second.Value();
    }

void CInterpreter::Evaluate(const std::string& aText)
    {
    // Counters and the local stack are reset first, so every limit applies per run and nothing
    // carries over from a run that threw.
    m_steps = 0;
    m_bytes = 0;
    m_depth = 0;
    m_calls = 0;
    m_locals.clear();
    m_frame_start = m_scope_start = 0;
    m_last_value = TValue();
    m_return_value = TValue();
    if (aText.size() > m_limits.maxScriptBytes)
        throw TScriptError { "Script too long", 1, 1, true };
    // The tree is held in m_tree while it runs so Define can give each function a share of it,
    // keeping function nodes alive after this run.
    m_tree = Parse(aText, m_limits.maxNesting);
    try
        {
        Execute(*m_tree);
        }
    catch (...)
        {
        // On any exception the run's locals and tree share are released and oversized globals
        // trimmed before rethrowing, so the next run starts bounded.
        m_locals.clear();
        m_tree.reset();
        TrimGlobals();
        throw;
        }
    m_locals.clear();
    m_tree.reset();
    m_last_value = TValue();
    m_return_value = TValue();
    // Script globals persist from run to run; if together they exceed maxGlobalBytes they are all
    // erased and the run fails, even though the script itself completed.
    if (TrimGlobals())
        throw TScriptError { "Script globals exceed their memory limit", 1, 1, false };
    }

bool CInterpreter::TrimGlobals()
    {
    // Counts only globals the script created: bound slots are host storage and constants are
    // host-set. With a limit of 1000 and footprints 600 and 500, the total 1100 erases both, not
    // just the larger.
    uint64_t bytes = 0;
    for (auto& [name, slot]: m_globals)
        if (!slot.bound && !slot.constant)
            bytes += slot.value.Footprint();
    if (bytes <= m_limits.maxGlobalBytes)
        return false;
    for (auto i = m_globals.begin(); i != m_globals.end();)
        if (!i->second.bound && !i->second.constant)
            i = m_globals.erase(i);
        else
            ++i;
    return true;
    }

void CInterpreter::Charge(uint64_t aBytes)
    {
    // m_bytes only grows during a run; it counts bytes copied or created rather than bytes live,
    // so a loop that copies a small value often can still reach maxBytes.
    m_bytes += aBytes;
    if (m_bytes > m_limits.maxBytes)
        throw TFailure { "Script exceeded its memory limit" };
    }

void CInterpreter::FailAt(const TNode& aNode, std::string aReason)
    {
    // Always an evaluation error, never a syntax error, at the node's own position.
    throw TScriptError { std::move(aReason), aNode.line, aNode.column, false };
    }

void CInterpreter::Step()
    {
    if (++m_steps > m_limits.maxSteps)
        throw TFailure { "Script exceeded its step limit" };
    }

// A TFailure from below that no nearer node caught becomes a TScriptError here; the guard's
// destructor has already run by then, so the depth is back down.
CInterpreter::TFlow CInterpreter::Execute(const TNode& aNode)
    {
    try
        {
        TDepthGuard depth(*this);
        Step();
        return ExecuteStatement(aNode);
        }
    catch (const TFailure& failure)
        {
        FailAt(aNode, failure.reason);
        }
    }

CInterpreter::TFlow CInterpreter::ExecuteStatement(const TNode& aNode)
    {
    switch (aNode.kind)
        {
        case TNodeKind::KBlock:
            {
            TScopeGuard scope(*this);
            for (const auto& statement: aNode.children)
                {
                const TFlow flow = Execute(*statement);
                // Break, continue and return leave the block at once and pass to the enclosing
                // loop or function call.
                if (flow != TFlow::KNormal)
                    return flow;
                }
            return TFlow::KNormal;
            }
        case TNodeKind::KIf:
            if (EvaluateCondition(*aNode.children[0]))
                return Execute(*aNode.children[1]);
            // A third child is the else branch; without it a false condition does nothing.
            if (aNode.children.size() > 2)
                return Execute(*aNode.children[2]);
            return TFlow::KNormal;
        case TNodeKind::KWhile:
            while (EvaluateCondition(*aNode.children[0]))
                {
                const TFlow flow = Execute(*aNode.children[1]);
                // KContinue needs no case: it just ends this pass, and the condition is tested
                // again.
                if (flow == TFlow::KBreak)
                    break;
                if (flow == TFlow::KReturn)
                    return flow;
                }
            return TFlow::KNormal;
        case TNodeKind::KFor:
            {
            // The scope covers the initialiser, so a variable declared there lasts across all
            // passes and goes when the loop ends; a block body still gets a fresh scope each pass.
            TScopeGuard scope(*this);
            const TNode& initialisation = *aNode.children[0];
            const TNode& condition = *aNode.children[1];
            const TNode& step = *aNode.children[2];
            if (initialisation.kind != TNodeKind::KEmpty)
                Eval(initialisation);
            // An empty condition loops until a break, a return or the step limit ends it.
            while (condition.kind == TNodeKind::KEmpty || EvaluateCondition(condition))
                {
                const TFlow flow = Execute(*aNode.children[3]);
                if (flow == TFlow::KBreak)
                    break;
                if (flow == TFlow::KReturn)
                    return flow;
                // The step runs after a continue too, since only break and return skip it.
                if (step.kind != TNodeKind::KEmpty)
                    Eval(step);
                }
            return TFlow::KNormal;
            }
        case TNodeKind::KDef:
            Define(aNode);
            return TFlow::KNormal;
        case TNodeKind::KReturn:
            // The value waits in m_return_value for CallScriptFunction; a return at the top level
            // just ends Evaluate's walk of the tree.
            m_return_value = aNode.children.empty() ? TValue() : Eval(*aNode.children[0]);
            return TFlow::KReturn;
        case TNodeKind::KBreak:
            return TFlow::KBreak;
        case TNodeKind::KContinue:
            return TFlow::KContinue;
        case TNodeKind::KEmpty:
            return TFlow::KNormal;
        default:
            // Kept so a function body that ends without return yields the value of its last
            // expression statement.
            m_last_value = Eval(aNode);
            return TFlow::KNormal;
        }
    }

bool CInterpreter::EvaluateCondition(const TNode& aNode)
    {
    const TValue value = Eval(aNode);
    // No truthiness: a number or string condition fails with its kind named.
    if (!value.IsBool())
        FailAt(aNode, std::string("Condition not boolean: ") + TValue::KindName(value.Kind()));
    return value.BoolValue();
    }

TValue CInterpreter::Eval(const TNode& aNode)
    {
    try
        {
        TDepthGuard depth(*this);
        Step();
        return EvalExpression(aNode);
        }
    catch (const TFailure& failure)
        {
        FailAt(aNode, failure.reason);
        }
    }

TValue CInterpreter::EvalExpression(const TNode& aNode)
    {
    switch (aNode.kind)
        {
        case TNodeKind::KLiteral:
            // Copying a literal charges its footprint, so literals inside loops count toward
            // maxBytes.
            return Copy(aNode.value);
        case TNodeKind::KInterpolation:
            {
            std::string text;
            std::string piece;
            for (const auto& child: aNode.children)
                {
                const TValue value = Eval(*child);
                // The piece buffer is reused; each converted piece is charged its length before it
                // is appended.
                if (!ValueToText(value, piece))
                    FailAt(*child, std::string("Cannot convert ") + TValue::KindName(value.Kind()) + " to string");
                Charge(piece.size());
                text += piece;
                }
            return TValue::String(std::move(text));
            }
        case TNodeKind::KIdentifier:
        case TNodeKind::KIndex:
            {
            // For example a call's result indexed directly: the map is evaluated before the key
            // here, the reverse of Reference.
            if (aNode.kind == TNodeKind::KIndex && !ScriptLvalue(*aNode.children[0]))
                {
                // An entry of a map that no variable holds: read from the temporary map.
                TValue map = Eval(*aNode.children[0]);
                TValue key = Eval(*aNode.children[1]);
                if (!map.IsMap() || !key.IsString())
                    {
                    TValue* operands[] = { &map, &key };
                    ScriptDispatchFailure("[]", operands, 2);
                    }
                // A missing key yields a default TValue, since operator[] inserts it into the
                // temporary map, which is then discarded.
                return std::move(map.Map()[key.Text()]);
                }
            return Copy(Reference(aNode, false));
            }
        case TNodeKind::KVarDecl:
            // The new local is undefined, and Store accepts any value into an undefined target, so
            // the first assignment fixes its kind.
            Declare(aNode.name, TValue(), aNode);
            return TValue();
        case TNodeKind::KGlobalDecl:
            // Variable creates the global on first use, so declaring a global never fails for
            // being new.
            return Copy(Variable(aNode, false));
        case TNodeKind::KAssign:
            {
            // The value first, so that nothing runs between finding the target and storing.
            TValue value = Eval(*aNode.children[1]);
            const TNode& target = *aNode.children[0];
            if (target.kind == TNodeKind::KVarDecl)
                {
                // The stored copy is charged; the original is returned as the expression's value.
                Declare(target.name, Copy(value), target);
                return value;
                }
            // Maps hold no maps, which keeps copying and destroying values shallow.
            if (target.kind == TNodeKind::KIndex && value.IsMap())
                FailAt(aNode, "A map cannot hold a map");
            // Taken only now because declaring locals can move the vector that holds them; a
            // reference taken before evaluating the value could dangle.
            TValue& stored = target.kind == TNodeKind::KGlobalDecl ? Variable(target, true) : Reference(target, true);
            if (aNode.compound)
                Store(stored, Binary(aNode.op, stored, value), "=");
            else
                Store(stored, std::move(value), "=");
            return Copy(stored);
            }
        case TNodeKind::KBinary:
            {
            const TValue left = Eval(*aNode.children[0]);
            const TValue right = Eval(*aNode.children[1]);
            return Binary(aNode.op, left, right);
            }
        case TNodeKind::KAnd:
        case TNodeKind::KOr:
            {
            const bool left = EvaluateCondition(*aNode.children[0]);
            // Short-circuits: for or, a true left side gives true at once; for and, a false left
            // side gives false; otherwise the right side decides, and both must be booleans.
            if (left == (aNode.kind == TNodeKind::KOr))
                return TValue::Bool(left);
            return TValue::Bool(EvaluateCondition(*aNode.children[1]));
            }
        case TNodeKind::KUnary:
            return Unary(aNode, Eval(*aNode.children[0]));
        case TNodeKind::KIncrement:
            {
            TValue& stored = Reference(*aNode.children[0], true);
            if (!stored.IsNumber())
                {
                TValue* operands[] = { &stored };
                ScriptDispatchFailure(aNode.step > 0 ? "++" : "--", operands, 1);
                }
            // Adds the signed step as an int, then converts back to the stored kind; postfix
            // returns the old value, and neither result is charged.
            TValue old = stored;
            stored = NumberOperation(TOperator::KAdd, stored, TValue::Integer(TKind::KInt, uint64_t(int64_t(aNode.step)))).ConvertTo(stored.Kind());
            return aNode.postfix ? old : stored;
            }
        case TNodeKind::KCall:
            return Call(aNode);
        default:
            FailAt(aNode, "Statement where an expression belongs");
        }
    }

TValue CInterpreter::Copy(const TValue& aValue)
    {
    // The central charge point: reading a variable, a literal or an assignment result costs its
    // footprint.
    Charge(aValue.Footprint());
    return aValue;
    }

TValue* CInterpreter::FindLocal(const std::string& aName)
    {
    // Searches from the top down to the frame start, so an inner declaration shadows an outer one
    // and a function body cannot see its caller's locals; globals are searched only after.
    for (size_t i = m_locals.size(); i > m_frame_start; i--)
        if (m_locals[i - 1].name == aName)
            return &m_locals[i - 1].value;
    return nullptr;
    }

TValue& CInterpreter::Reference(const TNode& aNode, bool aForWriting)
    {
    if (aNode.kind == TNodeKind::KIdentifier)
        {
        if (TValue* local = FindLocal(aNode.name))
            return *local;
        auto found = m_globals.find(aNode.name);
        if (found == m_globals.end())
            FailAt(aNode, "Can not find object: " + aNode.name);
        // Only constants refuse writes; a bound host reference is writable like a script global.
        if (aForWriting && found->second.constant)
            FailAt(aNode, "Error, cannot assign to constant value.");
        return found->second.Value();
        }
    if (aNode.kind != TNodeKind::KIndex)
        FailAt(aNode, "Error, cannot assign to temporary value.");

    // The key is evaluated before the map is found: evaluating it may change what holds the map.
    TValue key = Eval(*aNode.children[1]);
    if (!ScriptLvalue(*aNode.children[0]))
        FailAt(aNode, "Error, cannot assign to temporary value.");
    TValue& map = Reference(*aNode.children[0], false);
    if (!map.IsMap() || !key.IsString())
        {
        TValue* operands[] = { &map, &key };
        // Caught here so the error points at this index expression rather than at whichever
        // enclosing node would catch it.
        try
            {
            ScriptDispatchFailure("[]", operands, 2);
            }
        catch (const TFailure& failure)
            {
            FailAt(aNode, failure.reason);
            }
        }
    auto found = map.Map().find(key.Text());
    if (found != map.Map().end())
        return found->second;
    // A new entry is charged its key length plus the size of a map element plus 32 bytes; an
    // existing entry costs nothing.
    Charge(key.Text().size() + sizeof(TMap::value_type) + 32);
    return map.Map()[key.Text()];
    }

TValue& CInterpreter::Variable(const TNode& aNode, bool aForWriting)
    {
    // Goes straight to the global map, skipping any local of the same name, and creates the slot
    // if absent.
    TSlot& slot = m_globals[aNode.name];
    slot.name = aNode.name;
    if (aForWriting && slot.constant)
        FailAt(aNode, "Error, cannot assign to constant value.");
    return slot.Value();
    }

void CInterpreter::Declare(const std::string& aName, TValue aValue, const TNode& aNode)
    {
    // Only the current block's names are checked, so an inner block may redeclare a name from an
    // outer one and shadow it.
    for (size_t i = m_scope_start; i < m_locals.size(); i++)
        if (m_locals[i].name == aName)
            FailAt(aNode, "Variable redefined '" + aName + "'");
    // Appending can move every local, which is why callers take references to locals only after
    // all evaluation that might declare.
    TSlot& slot = m_locals.emplace_back();
    slot.name = aName;
    slot.value = std::move(aValue);
    }

void CInterpreter::Store(TValue& aTarget, TValue aValue, const char* aOperator)
    {
    // An undefined target takes any value, and a same-kind value replaces it; storing undefined
    // into a defined target falls through to the failure, and so does an int target given a
    // string.
    if (aTarget.IsUndefined() || (aTarget.Kind() == aValue.Kind() && !aValue.IsUndefined()))
        aTarget = std::move(aValue);
    else if (aTarget.IsNumber() && aValue.IsNumber())
        aTarget = aValue.ConvertTo(aTarget.Kind());
    else
        {
        TValue* operands[] = { &aTarget, &aValue };
        throw TFailure { std::string("Unable to find appropriate '") + aOperator + "' operator for " + ScriptKindList(operands, 2) };
        }
    }

TValue CInterpreter::Binary(TOperator aOperator, const TValue& aLeft, const TValue& aRight)
    {
    // Numbers of any mix go to NumberOperation; strings and booleans support only the operations
    // below.
    if (aLeft.IsNumber() && aRight.IsNumber())
        return NumberOperation(aOperator, aLeft, aRight);
    if (aLeft.IsString() && aRight.IsString())
        {
        if (aOperator == TOperator::KAdd)
            {
            // Concatenation is charged the combined length before building the result.
            Charge(aLeft.Text().size() + aRight.Text().size());
            return TValue::String(aLeft.Text() + aRight.Text());
            }
        // Comparisons reuse the number path: compare's sign is compared with 0, so "abc" < "abd"
        // gives a negative value, and negative < 0 is true.
        if (aOperator >= TOperator::KEqual)
            return NumberOperation(aOperator, TValue::Integer(TKind::KInt, uint64_t(int64_t(aLeft.Text().compare(aRight.Text())))),
                                   TValue::Integer(TKind::KInt, 0));
        }
    // Booleans support only == and !=: the equality of the two values is matched against whether
    // the operator is ==.
    if (aLeft.IsBool() && aRight.IsBool() && (aOperator == TOperator::KEqual || aOperator == TOperator::KNotEqual))
        return TValue::Bool((aLeft.BoolValue() == aRight.BoolValue()) == (aOperator == TOperator::KEqual));
    // Copied because ScriptDispatchFailure takes pointers to non-const values.
    TValue left = aLeft;
    TValue right = aRight;
    TValue* operands[] = { &left, &right };
    ScriptDispatchFailure(ScriptOperatorSpelling(aOperator), operands, 2);
    }

TValue CInterpreter::Unary(const TNode& aNode, const TValue& aOperand)
    {
    switch (aNode.unary)
        {
        case TUnary::KNot:
            if (aOperand.IsBool())
                return TValue::Bool(!aOperand.BoolValue());
            break;
        case TUnary::KNegate:
        case TUnary::KPlus:
            if (aOperand.IsNumber())
                {
                // CommonKind of the kind with itself gives the kind the operation runs in.
                const TKind kind = CommonKind(aOperand.Kind(), aOperand.Kind());
                if (aNode.unary == TUnary::KPlus)
                    return aOperand.ConvertTo(kind);
                if (kind == TKind::KDouble)
                    return TValue::Double(-aOperand.ToDouble());
                // Integer negation subtracts the bit pattern from 0 in the chosen kind.
                return TValue::Integer(kind, 0 - aOperand.ConvertTo(kind).ToBits());
                }
            break;
        case TUnary::KBitNot:
            if (aOperand.IsInteger())
                {
                const TKind kind = CommonKind(aOperand.Kind(), aOperand.Kind());
                return TValue::Integer(kind, ~aOperand.ConvertTo(kind).ToBits());
                }
            break;
        }
    // Indexed by TUnary's value, so the order must follow TUnary: negate, plus, not, bit-not.
    const char* const spellings[] = { "-", "+", "!", "~" };
    TValue operand = aOperand;
    TValue* operands[] = { &operand };
    ScriptDispatchFailure(spellings[int(aNode.unary)], operands, 1);
    }

TValue CInterpreter::Call(const TNode& aNode)
    {
    if (!m_functions.count(aNode.name))
        FailAt(aNode, "Can not find object: " + aNode.name);

    // The arguments after the first are evaluated first; the first one, when it names a
    // variable or a map entry, is found last and passed as itself, so that nothing runs
    // between finding it and the call.
    const size_t count = aNode.children.size();
    // values is sized before any pointer is taken, so the pointers into it stay valid throughout.
    std::vector<TValue> values(count);
    std::vector<TValue*> arguments(count);
    for (size_t i = 1; i < count; i++)
        {
        values[i] = Eval(*aNode.children[i]);
        arguments[i] = &values[i];
        }
    if (count)
        {
        const TNode& first = *aNode.children[0];
        if (ScriptLvalue(first))
            arguments[0] = &Reference(first, false);
        else
            {
            values[0] = Eval(first);
            arguments[0] = &values[0];
            }
        }

    // Evaluating the arguments may have defined functions: the candidates are looked up now.
    const TFunction* function = Dispatch(m_functions[aNode.name], arguments.data(), count);
    if (!function)
        ScriptDispatchFailure(aNode.name, arguments.data(), count);
    if (function->native)
        {
        // A copy: the native may not outlive a redefinition, but natives are never redefined.
        TValue result = function->native(arguments.data());
        // The native's result is charged like any other copy.
        Charge(result.Footprint());
        return result;
        }
    // Copied because the body may define an overload of this name, which can replace or move the
    // vector entry the pointer refers to.
    const TFunction copy = *function;
    return CallScriptFunction(copy, arguments.data(), count);
    }

const CInterpreter::TFunction* CInterpreter::Dispatch(const std::vector<TFunction>& aCandidates, TArguments aArguments, size_t aCount) const
    {
    // An exact match of every typed parameter first, then one with conversions between numbers.
    for (int pass = 0; pass < 2; pass++)
        for (const TFunction& candidate: aCandidates)
            {
            if (candidate.parameters.size() != aCount)
                continue;
            bool match = true;
            for (size_t i = 0; i < aCount && match; i++)
                {
                const TKind wanted = candidate.parameters[i];
                const TKind given = aArguments[i]->Kind();
                match = wanted == TKind::KUndefined || wanted == given ||
                        (pass == 1 && aArguments[i]->IsNumber() && wanted >= TKind::KChar && wanted <= TKind::KDouble);
                }
            if (match)
                return &candidate;
            }
    return nullptr;
    }

TValue CInterpreter::CallScriptFunction(const TFunction& aFunction, TArguments aArguments, size_t aCount)
    {
    // Counts nesting, not total calls: m_calls drops again on every exit.
    if (m_calls >= m_limits.maxCalls)
        throw TFailure { "Script calls nested too deeply" };
    m_calls++;
    const size_t frameStart = m_frame_start;
    const size_t scopeStart = m_scope_start;
    const size_t localCount = m_locals.size();
    // The callee's frame starts at the current top, so FindLocal sees only its parameters and own
    // locals.
    m_frame_start = m_scope_start = localCount;
    // Definitions met in the body belong to the function's tree, which may be an earlier run's.
    std::shared_ptr<const TNode> callerTree = std::move(m_tree);
    m_tree = aFunction.tree;
    try
        {
        for (size_t i = 0; i < aCount; i++)
            {
            const TKind kind = aFunction.parameters[i];
            TSlot& slot = m_locals.emplace_back();
            slot.name = aFunction.definition->parameters[i].name;
            // A typed parameter converts its argument to the declared kind without a charge; an
            // untyped or exact one is copied and charged.
            slot.value = kind == TKind::KUndefined || kind == aArguments[i]->Kind() ? Copy(*aArguments[i]) : aArguments[i]->ConvertTo(kind);
            }
        // Cleared so a body without expression statements yields undefined rather than a value
        // left from the caller.
        m_last_value = TValue();
        const TFlow flow = Execute(*aFunction.definition->children[0]);
        // A break or continue escaping the body counts as a normal end, giving the last
        // expression's value.
        TValue result = std::move(flow == TFlow::KReturn ? m_return_value : m_last_value);
        m_locals.resize(localCount);
        m_frame_start = frameStart;
        m_scope_start = scopeStart;
        m_tree = std::move(callerTree);
        m_calls--;
        return result;
        }
    catch (...)
        {
        // Restores the caller's frame, scope, tree and call count before rethrowing, so an error
        // inside a call leaves the caller consistent.
        m_locals.resize(localCount);
        m_frame_start = frameStart;
        m_scope_start = scopeStart;
        m_tree = std::move(callerTree);
        m_calls--;
        throw;
        }
    }

void CInterpreter::Define(const TNode& aNode)
    {
    std::vector<TFunction>& overloads = m_functions[aNode.name];
    TFunction function;
    for (const TParameter& parameter: aNode.parameters)
        function.parameters.push_back(parameter.typed ? parameter.type : TKind::KUndefined);
    function.definition = &aNode;
    // The function shares the tree, since definition points into it and must outlive the run that
    // parsed it.
    function.tree = m_tree;
    // Every run parses its script anew: a definition met again replaces the one of an earlier
    // run, where a second definition would otherwise fail on every object after the first.
    for (TFunction& existing: overloads)
        {
        if (existing.parameters != function.parameters)
            continue;
        // Natives cannot be replaced: a script defining to_string with one untyped parameter
        // matches the native's KUndefined kinds and fails here.
        if (existing.native)
            FailAt(aNode, "Function redefined '" + aNode.name + "'");
        existing = std::move(function);
        return;
        }
    overloads.push_back(std::move(function));
    }

void CInterpreter::AddStandardFunctions()
    {
    const TKind any = TKind::KUndefined;
    // Accepts any kind, but a value ValueToText cannot convert fails with a dispatch error naming
    // its kind.
    AddFunction("to_string", { any }, [](TArguments a)
        {
        std::string text;
        if (!ValueToText(*a[0], text))
            ScriptDispatchFailure("to_string", a, 1);
        return TValue::String(std::move(text));
        });
    AddFunction("to_int", { any }, [](TArguments a)
        {
        // Strings are parsed by ScriptParseNumber, numbers converted, and anything else fails.
        if (a[0]->IsString())
            return ScriptParseNumber(a[0]->Text(), true);
        if (!a[0]->IsNumber())
            ScriptDispatchFailure("to_int", a, 1);
        return a[0]->ConvertTo(TKind::KInt);
        });
    AddFunction("to_double", { any }, [](TArguments a)
        {
        if (a[0]->IsString())
            return ScriptParseNumber(a[0]->Text(), false);
        if (!a[0]->IsNumber())
            ScriptDispatchFailure("to_double", a, 1);
        return a[0]->ConvertTo(TKind::KDouble);
        });
    // Overloaded by kind: size of a string gives its length and size of a map its entry count,
    // both as unsigned long.
    AddFunction("size", { TKind::KString }, [](TArguments a) { return TValue::Integer(TKind::KUnsignedLong, a[0]->Text().size()); });
    AddFunction("size", { TKind::KMap }, [](TArguments a) { return TValue::Integer(TKind::KUnsignedLong, a[0]->Map().size()); });
    AddFunction("contains", { TKind::KString, TKind::KString }, [](TArguments a)
        {
        return TValue::Bool(a[0]->Text().find(a[1]->Text()) != std::string::npos);
        });
    AddFunction("contains", { TKind::KMap, TKind::KString }, [](TArguments a) { return TValue::Bool(a[0]->Map().count(a[1]->Text()) != 0); });
    AddFunction("erase", { TKind::KMap, TKind::KString }, [](TArguments a)
        {
        // The key is copied first: it may be a value of the map itself.
        const std::string key = a[1]->Text();
        return TValue::Integer(TKind::KUnsignedLong, a[0]->Map().erase(key));
        });
    // Untyped, so it accepts any kind and reports only whether the value is undefined.
    AddFunction("is_var_undef", { any }, [](TArguments a) { return TValue::Bool(a[0]->IsUndefined()); });
    }

std::string ErrorText(const TScriptError& aError, const std::string& aScriptName)
    {
    // For a syntax error with reason "Script too long" and script name "main", this gives: Error:
    // "Script too long" at (main 1, 1); evaluation errors insert "during evaluation " before "at".
    return fmt::format("Error: \"{}\" {}at ({} {}, {})", aError.reason, aError.syntax ? "" : "during evaluation ", aScriptName,
                       aError.line, aError.column);
    }

} // namespace HalvorineCore::Script
