// The tree walker of the rule-script language: globals, functions (native and written in
// scripts) and the evaluation of parsed scripts under limits on nesting, steps and memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "import/script/script_parser.h"
#include "import/script/script_value.h"

namespace HalvorineCore::Script {

/**
What one run of a script may use. Scripts come from outside: a run that would go past a limit
fails with a run error instead of exhausting the stack, the time or the memory of its host.
*/
class TLimits
    {
    public:
    /** Bytes of script text: its tokens take some fifty times as much while it is parsed. */
    size_t maxScriptBytes = 256 * 1024;
    /** Nesting of the parsed tree: blocks, parentheses, chains of operators. */
    unsigned maxNesting = 100;
    /** Nodes being evaluated at once, summed over the calls in progress: bounds the C++ stack. */
    unsigned maxEvaluationDepth = 400;
    /** Calls of script functions in progress at once. */
    unsigned maxCalls = 64;
    /** Nodes evaluated by one run. */
    uint64_t maxSteps = 1000000;
    /** Bytes of text and map entries that one run makes or copies. */
    uint64_t maxBytes = uint64_t(64) << 20;
    /** Bytes that the globals a script declared may hold between runs. */
    uint64_t maxGlobalBytes = uint64_t(16) << 20;
    };

/**
Evaluates scripts. Globals and functions stay from one run to the next; a run's own variables
are gone when it ends. Not for use by two threads at once.

Natives see their arguments as pointers; for the first argument, when it names a variable or a
map entry, the pointer is to that variable or entry, so that a method such as erase can change
its object. A native reports a failure by throwing TFailure, which becomes a run error at its
call; anything else it throws (a Result) leaves the evaluation as it is.
*/
class CInterpreter
    {
    public:
    using TArguments = TValue* const*;
    using TNative = std::function<TValue(TArguments aArguments)>;

    explicit CInterpreter(const TLimits& aLimits = TLimits());
    ~CInterpreter();
    CInterpreter(const CInterpreter&) = delete;
    CInterpreter& operator=(const CInterpreter&) = delete;

    /** Binds a global to a value that the caller owns and keeps alive as long as this interpreter. */
    void AddGlobalReference(const std::string& aName, TValue& aValue);
    /** A global that scripts cannot assign to. */
    void AddConstant(const std::string& aName, TValue aValue);
    /**
    Adds a native function, or an overload by parameter count or kinds. A parameter of kind
    KUndefined takes any value; a number parameter takes any number, preferring an exact kind.
    A name that is not an identifier, or is reserved, throws KErrorInvalidParameter.
    */
    void AddFunction(const std::string& aName, std::vector<TKind> aParameters, TNative aFunction);

    /**
    Parses aText and runs it. Throws TScriptError for a syntax or run error (TFailure included),
    and passes on anything else that a native throws.
    */
    void Evaluate(const std::string& aText);

    /** Counts aBytes against the run's memory limit; throws TFailure past it. */
    void Charge(uint64_t aBytes);

    /** A global's value, or null. */
    TValue* Global(const std::string& aName);

    private:
    class TSlot
        {
        public:
        std::string name;
        TValue value;
        /** A global bound to a value of the caller's. */
        TValue* bound = nullptr;
        bool constant = false;

        TValue& Value() { return bound ? *bound : value; }
        };

    class TFunction
        {
        public:
        std::vector<TKind> parameters;
        TNative native;
        /** A function written in a script: its definition, and the tree that holds it. */
        const TNode* definition = nullptr;
        std::shared_ptr<const TNode> tree;
        };

    enum class TFlow
        {
        KNormal,
        KBreak,
        KContinue,
        KReturn
        };

    class TDepthGuard;
    class TScopeGuard;

    [[noreturn]] static void FailAt(const TNode& aNode, std::string aReason);
    void Step();
    TFlow Execute(const TNode& aNode);
    TFlow ExecuteStatement(const TNode& aNode);
    TValue Eval(const TNode& aNode);
    TValue EvalExpression(const TNode& aNode);
    bool EvaluateCondition(const TNode& aNode);
    /**
    The variable or map entry that a node names, a missing map entry made undefined; the key
    is evaluated before the map is looked up. aForWriting refuses constants.
    */
    TValue& Reference(const TNode& aNode, bool aForWriting);
    TValue* FindLocal(const std::string& aName);
    /** The global of a "global" declaration, made undefined when it is not there yet. */
    TValue& Variable(const TNode& aNode, bool aForWriting);
    TValue Copy(const TValue& aValue);
    /** Stores as assignment does: numbers keep the target's kind, other kinds must agree. */
    void Store(TValue& aTarget, TValue aValue, const char* aOperator);
    TValue Binary(TOperator aOperator, const TValue& aLeft, const TValue& aRight);
    TValue Unary(const TNode& aNode, const TValue& aOperand);
    TValue Call(const TNode& aNode);
    const TFunction* Dispatch(const std::vector<TFunction>& aCandidates, TArguments aArguments, size_t aCount) const;
    TValue CallScriptFunction(const TFunction& aFunction, TArguments aArguments, size_t aCount);
    void Define(const TNode& aNode);
    void Declare(const std::string& aName, TValue aValue, const TNode& aNode);
    /** Drops the globals that scripts declared when they hold more than their limit. */
    bool TrimGlobals();
    void AddStandardFunctions();

    TLimits m_limits;
    std::unordered_map<std::string, TSlot> m_globals;
    std::unordered_map<std::string, std::vector<TFunction>> m_functions;
    /** The variables of the calls in progress; references to them stay valid as the deque grows. */
    std::deque<TSlot> m_locals;
    /** The first local of the running function, and of its innermost scope. */
    size_t m_frame_start = 0;
    size_t m_scope_start = 0;
    unsigned m_depth = 0;
    unsigned m_calls = 0;
    uint64_t m_steps = 0;
    uint64_t m_bytes = 0;
    /** The value of the last expression statement, which a function without return gives. */
    TValue m_last_value;
    TValue m_return_value;
    /** The tree of the run in progress. */
    std::shared_ptr<const TNode> m_tree;
    };

/** The text of an error: Error: "reason" during evaluation at (aScriptName line, column). */
std::string ErrorText(const TScriptError& aError, const std::string& aScriptName);

} // namespace HalvorineCore::Script
