// The parser of the rule-script language: tokens to a tree of statements and expressions.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "import/script/script_value.h"

namespace HalvorineCore::Script {

enum class TNodeKind: uint8_t
    {
    // Expressions.
    KLiteral,           // value
    KInterpolation,     // children: the pieces of a "${...}" string, joined as texts
    KIdentifier,        // name
    KVarDecl,           // name: a new local variable
    KGlobalDecl,        // name: a global variable, made when it is not there yet
    KAssign,            // children: target, value; op with compound set
    KBinary,            // op; children: left, right
    KAnd,               // children: left, right; the right one only when the left one is true
    KOr,
    KUnary,             // unary; children: operand
    KIncrement,         // step +1 or -1, postfix or not; children: target
    KIndex,             // children: map, key
    KCall,              // name; children: arguments, the object first for a method call
    // Statements.
    KBlock,             // children: statements, in a scope of their own
    KIf,                // children: condition, then-block, optional else (a block or an if)
    KWhile,             // children: condition, body
    KFor,               // children: initialisation, condition, step (each possibly KEmpty), body
    KDef,               // name, parameters; children: body
    KReturn,            // children: optional value
    KBreak,
    KContinue,
    KEmpty
    };

enum class TUnary: uint8_t
    {
    KNegate,
    KPlus,
    KNot,
    KBitNot
    };

/** A parameter of a function written in the script; an untyped one takes any value. */
class TParameter
    {
    public:
    std::string name;
    bool typed = false;
    TKind type = TKind::KUndefined;
    };

class TNode
    {
    public:
    TNodeKind kind = TNodeKind::KEmpty;
    TOperator op = TOperator::KAdd;
    TUnary unary = TUnary::KNegate;
    /** KAssign: an operator assignment such as "+=". */
    bool compound = false;
    /** KIncrement: written after its target. */
    bool postfix = false;
    /** KIncrement: +1 or -1. */
    int step = 1;
    unsigned line = 0;
    unsigned column = 0;
    /** Levels of nodes from this one down to its deepest leaf, 1 for a leaf. */
    unsigned depth = 1;
    std::string name;
    TValue value;
    std::vector<std::unique_ptr<TNode>> children;
    std::vector<TParameter> parameters;
    };

/**
Parses a script into one KBlock of its statements. Nesting deeper than aMaxDepth (blocks,
parentheses, chains of operators) is a syntax error, so that walking the tree stays within a
bounded stack. Throws TScriptError.
*/
std::unique_ptr<TNode> Parse(const std::string& aText, unsigned aMaxDepth);

/** True for the words the language keeps for itself, which cannot name variables or functions. */
bool IsReservedWord(const std::string& aName);

/** The kind a parameter type name stands for; KUndefined when it names none. */
TKind ParameterKind(const std::string& aTypeName);

} // namespace HalvorineCore::Script
