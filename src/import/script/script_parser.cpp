/*
 * Turns script text into a tree of TNode by recursive descent over the tokens from Tokenize.
 * ParseScript collects statements, and ParseStatement dispatches on the first token to the block,
 * if, while, for and def parsers. Expressions descend from assignment through precedence climbing
 * over the binary operator table, then prefix operators, then postfix calls, indexing and
 * increments, down to literals and names. Two limits share m_max_depth: TNesting counts the
 * parser's own recursion in m_nesting, and Adopt keeps each node's tree depth, so deep parentheses
 * and long operator chains both fail with a TScriptError. m_loops tracks where break and continue
 * are legal, and each "${...}" piece of a string is parsed by an inner parser that starts from the
 * outer nesting count.
 */
#include "import/script/script_parser.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_set>

#include "import/script/script_lexer.h"

namespace HalvorineCore::Script {

namespace {

// Words ReadName refuses as names; IsReservedWord loads them into a set once. Only some start a
// statement: "true", "false", "var", "auto" and "global" are read by ParsePrimary, and a stray
// keyword such as "class" fails when ReadName meets it.
const char* const KScriptReservedWords[] =
    {
    "def", "fun", "while", "for", "if", "else", "return", "break", "continue", "true", "false", "var", "auto",
    "global", "GLOBAL", "class", "attr", "try", "catch", "finally", "switch", "case", "default", "_",
    "__LINE__", "__FILE__", "__FUNC__", "__CLASS__"
    };

// One row of the binary operator table: the token spelling, a precedence where a larger number
// binds tighter, the node kind to build and the operator stored on the node.
class TScriptBinaryOperator
    {
    public:
    const char* spelling;
    int precedence;
    TNodeKind kind;
    TOperator op;
    };

// Precedences follow C: '||' binds loosest at 1, then '&&', the bitwise operators, equality,
// relational, shifts, additive, and multiplicative at 10. Operators on one level group to the
// left, and '||' and '&&' build KOr and KAnd nodes instead of KBinary.
const TScriptBinaryOperator KScriptBinaryOperators[] =
    {
    { "||", 1, TNodeKind::KOr, TOperator::KAdd },
    { "&&", 2, TNodeKind::KAnd, TOperator::KAdd },
    { "|", 3, TNodeKind::KBinary, TOperator::KBitOr },
    { "^", 4, TNodeKind::KBinary, TOperator::KBitXor },
    { "&", 5, TNodeKind::KBinary, TOperator::KBitAnd },
    { "==", 6, TNodeKind::KBinary, TOperator::KEqual },
    { "!=", 6, TNodeKind::KBinary, TOperator::KNotEqual },
    { "<", 7, TNodeKind::KBinary, TOperator::KLess },
    { "<=", 7, TNodeKind::KBinary, TOperator::KLessEqual },
    { ">", 7, TNodeKind::KBinary, TOperator::KGreater },
    { ">=", 7, TNodeKind::KBinary, TOperator::KGreaterEqual },
    { "<<", 8, TNodeKind::KBinary, TOperator::KShiftLeft },
    { ">>", 8, TNodeKind::KBinary, TOperator::KShiftRight },
    { "+", 9, TNodeKind::KBinary, TOperator::KAdd },
    { "-", 9, TNodeKind::KBinary, TOperator::KSubtract },
    { "*", 10, TNodeKind::KBinary, TOperator::KMultiply },
    { "/", 10, TNodeKind::KBinary, TOperator::KDivide },
    { "%", 10, TNodeKind::KBinary, TOperator::KRemainder }
    };

// One assignment operator: compound is false only for plain "=", and op is the arithmetic that a
// compound form applies.
class TScriptAssignmentOperator
    {
    public:
    const char* spelling;
    bool compound;
    TOperator op;
    };

const TScriptAssignmentOperator KScriptAssignmentOperators[] =
    {
    { "=", false, TOperator::KAdd },
    { "+=", true, TOperator::KAdd },
    { "-=", true, TOperator::KSubtract },
    { "*=", true, TOperator::KMultiply },
    { "/=", true, TOperator::KDivide },
    { "%=", true, TOperator::KRemainder },
    { "<<=", true, TOperator::KShiftLeft },
    { ">>=", true, TOperator::KShiftRight },
    { "&=", true, TOperator::KBitAnd },
    { "|=", true, TOperator::KBitOr },
    { "^=", true, TOperator::KBitXor }
    };

// Maps a parameter type name, as written in a def, to its value kind.
class TScriptTypeName
    {
    public:
    const char* name;
    TKind kind;
    };

// Matched exactly and case-sensitively by ParameterKind; several names share a kind, so "int32_t"
// means int, "float" gives a double and "Map" must be capitalised.
const TScriptTypeName KScriptTypeNames[] =
    {
    { "bool", TKind::KBool },
    { "char", TKind::KChar },
    { "int", TKind::KInt },
    { "int32_t", TKind::KInt },
    { "unsigned_int", TKind::KUnsigned },
    { "uint32_t", TKind::KUnsigned },
    { "long", TKind::KLong },
    { "int64_t", TKind::KLong },
    { "unsigned_long", TKind::KUnsignedLong },
    { "uint64_t", TKind::KUnsignedLong },
    { "size_t", TKind::KUnsignedLong },
    { "double", TKind::KDouble },
    { "float", TKind::KDouble },
    { "string", TKind::KString },
    { "Map", TKind::KMap }
    };

// Holds the token list and read position together with the depth and loop counters that every
// parse method consults.
class TScriptParser
    {
    public:
    TScriptParser(std::vector<TToken> aTokens, unsigned aMaxDepth):
        m_tokens(std::move(aTokens)),
        m_max_depth(aMaxDepth)
        {
        }

    std::unique_ptr<TNode> ParseScript();
    /** One expression that must use every token: the source of a "${...}" piece. */
    std::unique_ptr<TNode> ParseWholeExpression();

    private:
    /** Counts the parser's own recursion, which parentheses deepen without adding nodes. */
    class TNesting
        {
        public:
        // Raises the recursion count on entry and fails once it passes m_max_depth; the destructor
        // lowers it again as each parse method returns or unwinds.
        explicit TNesting(TScriptParser& aParser): m_parser(aParser)
            {
            if (++m_parser.m_nesting > m_parser.m_max_depth)
                m_parser.Fail("Script nested too deeply", m_parser.Peek());
            }
        ~TNesting() { m_parser.m_nesting--; }
        TNesting(const TNesting&) = delete;
        TNesting& operator=(const TNesting&) = delete;

        private:
        TScriptParser& m_parser;
        };

    const TToken& Peek() const { return m_tokens[m_index]; }
    // Advances but never past the last token, so at the end of the input Next keeps returning that
    // token and Peek stays in range; ParseScript and ParseBlock stop when they see its KEnd kind.
    const TToken& Next() { return m_tokens[m_index < m_tokens.size() - 1 ? m_index++ : m_index]; }
    bool IsPunctuation(const char* aText) const { return Peek().kind == TTokenKind::KPunctuation && Peek().text == aText; }
    bool IsWord(const char* aText) const { return Peek().kind == TTokenKind::KIdentifier && Peek().text == aText; }
    bool AtStatementEnd() const
        {
        // A token on a new line also ends a statement, so "return" followed by a line break
        // returns no value and the next line becomes its own statement.
        return IsPunctuation(";") || IsPunctuation("}") || Peek().kind == TTokenKind::KEnd || Peek().newlineBefore;
        }
    // Consumes the required punctuation, or throws at whatever token is there instead.
    void Expect(const char* aText, const char* aReason)
        {
        if (!IsPunctuation(aText))
            Fail(aReason, Peek());
        Next();
        }
    [[noreturn]] void Fail(const std::string& aReason, const TToken& aToken) const
        {
        throw TScriptError { aReason, aToken.line, aToken.column, true };
        }
    // A new node takes its position from aToken for error messages and starts as a leaf.
    std::unique_ptr<TNode> MakeNode(TNodeKind aKind, const TToken& aToken) const
        {
        auto node = std::make_unique<TNode>();
        node->kind = aKind;
        node->line = aToken.line;
        node->column = aToken.column;
        return node;
        }
    /** Adds a child and keeps the tree within the depth limit. */
    void Adopt(TNode& aParent, std::unique_ptr<TNode> aChild)
        {
        // The parent's depth is one more than its deepest child: a parent of leaves has depth 2,
        // and adopting a child of depth 5 raises it to 6. The check runs before the child is
        // stored, and the error points at the parent.
        aParent.depth = std::max(aParent.depth, aChild->depth + 1);
        if (aParent.depth > m_max_depth)
            throw TScriptError { "Script nested too deeply", aParent.line, aParent.column, true };
        aParent.children.push_back(std::move(aChild));
        }
    std::string ReadName(const char* aWhat);
    void EndStatement();

    std::unique_ptr<TNode> ParseStatement();
    std::unique_ptr<TNode> ParseBlock();
    std::unique_ptr<TNode> ParseIf();
    std::unique_ptr<TNode> ParseWhile();
    std::unique_ptr<TNode> ParseFor();
    std::unique_ptr<TNode> ParseDef();
    std::unique_ptr<TNode> ParseExpression();
    std::unique_ptr<TNode> ParseBinary(int aMinPrecedence);
    std::unique_ptr<TNode> ParseUnary();
    std::unique_ptr<TNode> ParsePostfix();
    std::unique_ptr<TNode> ParsePrimary();
    std::unique_ptr<TNode> ParseString(const TToken& aToken);

    std::vector<TToken> m_tokens;
    // Position of the current token in m_tokens; only Next moves it.
    size_t m_index = 0;
    // Bounds both the recursion count and every node's tree depth.
    unsigned m_max_depth;
    // Number of TNesting guards currently alive.
    unsigned m_nesting = 0;
    /** Loops around the statement being parsed, within the innermost function. */
    unsigned m_loops = 0;
    };

// The whole script is one KBlock placed at the first token; each top-level statement is adopted,
// so the depth limit covers the top level too.
std::unique_ptr<TNode> TScriptParser::ParseScript()
    {
    auto block = MakeNode(TNodeKind::KBlock, Peek());
    while (Peek().kind != TTokenKind::KEnd)
        Adopt(*block, ParseStatement());
    return block;
    }

// The piece must hold exactly one expression, so an empty "${}" and leftover tokens, as in "${a
// b}", both fail.
std::unique_ptr<TNode> TScriptParser::ParseWholeExpression()
    {
    if (Peek().kind == TTokenKind::KEnd)
        Fail("Empty '${}' in quoted text", Peek());
    auto node = ParseExpression();
    if (Peek().kind != TTokenKind::KEnd)
        Fail("Unexpected '" + Peek().text + "'", Peek());
    return node;
    }

// Takes an identifier that is not a reserved word and returns its text; aWhat only words the
// error, as in "Expected a parameter name".
std::string TScriptParser::ReadName(const char* aWhat)
    {
    if (Peek().kind != TTokenKind::KIdentifier)
        Fail(std::string("Expected ") + aWhat, Peek());
    if (IsReservedWord(Peek().text))
        Fail("Reserved word '" + Peek().text + "' used as " + aWhat, Peek());
    return Next().text;
    }

// A ';' is consumed, while a '}', the end of input or a line break is left for the caller, so both
// "x = 1 }" and one statement per line work. Anything else after a complete statement, such as "x
// = 1 y = 2" on one line, is an error.
void TScriptParser::EndStatement()
    {
    if (IsPunctuation(";"))
        Next();
    else if (!AtStatementEnd())
        Fail("Unexpected '" + Peek().text + "': expected ';' or a new line", Peek());
    }

// Each statement holds a TNesting guard, so nested blocks count toward the recursion limit.
std::unique_ptr<TNode> TScriptParser::ParseStatement()
    {
    TNesting nesting(*this);
    // This reference stays valid after Next, because m_tokens never changes while parsing.
    const TToken& token = Peek();
    if (token.kind == TTokenKind::KPunctuation)
        {
        if (token.text == "{")
            return ParseBlock();
        if (token.text == ";")
            {
            auto empty = MakeNode(TNodeKind::KEmpty, token);
            Next();
            return empty;
            }
        }
    else if (token.kind == TTokenKind::KIdentifier)
        {
        if (token.text == "if")
            return ParseIf();
        if (token.text == "while")
            return ParseWhile();
        if (token.text == "for")
            return ParseFor();
        if (token.text == "def")
            return ParseDef();
        if (token.text == "else")
            Fail("'else' without 'if'", token);
        if (token.text == "return")
            {
            // The value is optional and is parsed only when the statement does not end right after
            // "return".
            auto node = MakeNode(TNodeKind::KReturn, Next());
            if (!AtStatementEnd())
                Adopt(*node, ParseExpression());
            EndStatement();
            return node;
            }
        if (token.text == "break" || token.text == "continue")
            {
            // m_loops is nonzero only while a while or for body of the current function is being
            // parsed.
            if (!m_loops)
                Fail("'" + token.text + "' outside a loop", token);
            auto node = MakeNode(token.text == "break" ? TNodeKind::KBreak : TNodeKind::KContinue, Next());
            EndStatement();
            return node;
            }
        }
    // Everything else, including keywords not matched above such as "var" or "true", is an
    // expression statement: a call, an assignment or "var x = 1".
    auto expression = ParseExpression();
    EndStatement();
    return expression;
    }

std::unique_ptr<TNode> TScriptParser::ParseBlock()
    {
    // The opening token is kept so that a missing '}' is reported where the block began, not at
    // the end of the input.
    const TToken& open = Peek();
    auto block = MakeNode(TNodeKind::KBlock, open);
    Expect("{", "Expected '{'");
    while (!IsPunctuation("}"))
        {
        if (Peek().kind == TTokenKind::KEnd)
            Fail("Missing '}' of the block", open);
        Adopt(*block, ParseStatement());
        }
    Next();
    return block;
    }

// Both branches must be braced blocks, since only ParseBlock is used for them; the children are
// condition, then-block and an optional else.
std::unique_ptr<TNode> TScriptParser::ParseIf()
    {
    auto node = MakeNode(TNodeKind::KIf, Next());
    Expect("(", "Expected '(' after 'if'");
    Adopt(*node, ParseExpression());
    Expect(")", "Expected ')' after the condition");
    Adopt(*node, ParseBlock());
    if (IsWord("else"))
        {
        Next();
        if (IsWord("if"))
            {
            // ParseIf is called directly here rather than through ParseStatement, so this guard
            // makes each link of an "else if" chain count toward the recursion limit.
            TNesting nesting(*this);
            Adopt(*node, ParseIf());
            }
        else
            Adopt(*node, ParseBlock());
        }
    return node;
    }

std::unique_ptr<TNode> TScriptParser::ParseWhile()
    {
    auto node = MakeNode(TNodeKind::KWhile, Next());
    Expect("(", "Expected '(' after 'while'");
    Adopt(*node, ParseExpression());
    Expect(")", "Expected ')' after the condition");
    // Raised for the body only, and lowered again once the body is parsed.
    m_loops++;
    Adopt(*node, ParseBlock());
    m_loops--;
    return node;
    }

std::unique_ptr<TNode> TScriptParser::ParseFor()
    {
    auto node = MakeNode(TNodeKind::KFor, Next());
    Expect("(", "Expected '(' after 'for'");
    // The three clauses end with ';', ';' and ')'. An empty clause becomes a KEmpty node at its
    // separator, so a for node always has four children: "for (;;) {}" gives three KEmpty nodes
    // and the body.
    const char* const ends[] = { ";", ";", ")" };
    for (const char* end: ends)
        {
        if (IsPunctuation(end))
            Adopt(*node, MakeNode(TNodeKind::KEmpty, Peek()));
        else
            Adopt(*node, ParseExpression());
        Expect(end, *end == ';' ? "Expected ';' in 'for'" : "Expected ')' after 'for'");
        }
    m_loops++;
    Adopt(*node, ParseBlock());
    m_loops--;
    return node;
    }

std::unique_ptr<TNode> TScriptParser::ParseDef()
    {
    auto node = MakeNode(TNodeKind::KDef, Next());
    node->name = ReadName("a function name");
    Expect("(", "Expected '(' after the function name");
    // Parameters are separated by commas, with none before the first; a trailing comma fails
    // because ReadName then meets ')'.
    while (!IsPunctuation(")"))
        {
        if (!node->parameters.empty())
            Expect(",", "Expected ',' or ')' in the parameters");
        TParameter parameter;
        // Kept so that type and duplicate-name errors point at the start of the parameter.
        const TToken& first = Peek();
        parameter.name = ReadName("a parameter name");
        if (Peek().kind == TTokenKind::KIdentifier)
            {
            // A typed parameter: the type name comes first.
            parameter.typed = true;
            // The first word was the type: "int count" gives type KInt and name count, while "x y"
            // fails as an unknown type. Type names are not reserved words, so ReadName accepted
            // them.
            parameter.type = ParameterKind(parameter.name);
            if (parameter.type == TKind::KUndefined)
                Fail("Unknown parameter type '" + parameter.name + "'", first);
            parameter.name = ReadName("a parameter name");
            }
        // Each name is compared with those already read, so "def f(a, b, a)" fails at the second
        // a.
        for (const TParameter& p: node->parameters)
            if (p.name == parameter.name)
                Fail("Parameter '" + parameter.name + "' named twice", first);
        node->parameters.push_back(std::move(parameter));
        }
    Next();
    // A loop around the definition is not the function's loop.
    const unsigned loops = m_loops;
    m_loops = 0;
    Adopt(*node, ParseBlock());
    // Restored afterwards, so a def inside a loop leaves the loop's own break and continue valid
    // after it.
    m_loops = loops;
    return node;
    }

std::unique_ptr<TNode> TScriptParser::ParseExpression()
    {
    TNesting nesting(*this);
    // Assignment binds loosest and groups to the right: the target is read by ParseBinary and the
    // value by a recursive ParseExpression, so "a = b = 1" parses as a = (b = 1).
    auto target = ParseBinary(1);
    // Every assignment operator ends in "=".
    if (Peek().kind != TTokenKind::KPunctuation || Peek().text.back() != '=')
        return target;
    // ParseBinary has already taken every binary operator, so a token such as "==" cannot still be
    // here; only assignment spellings can match.
    for (const TScriptAssignmentOperator& op: KScriptAssignmentOperators)
        if (Peek().text == op.spelling)
            {
            const TNodeKind kind = target->kind;
            // Plain "=" also accepts a declaration, as in "var x = 1" or "global g = 0"; compound
            // forms need an existing target, so "var x += 1" fails.
            if (kind != TNodeKind::KIdentifier && kind != TNodeKind::KIndex && kind != TNodeKind::KVarDecl && kind != TNodeKind::KGlobalDecl)
                Fail("Cannot assign to this expression", Peek());
            if (op.compound && kind != TNodeKind::KIdentifier && kind != TNodeKind::KIndex)
                Fail("Cannot assign to this expression", Peek());
            auto node = MakeNode(TNodeKind::KAssign, Next());
            node->compound = op.compound;
            node->op = op.op;
            Adopt(*node, std::move(target));
            Adopt(*node, ParseExpression());
            return node;
            }
    return target;
    }

std::unique_ptr<TNode> TScriptParser::ParseBinary(int aMinPrecedence)
    {
    // Precedence climbing takes an operator only if it binds at least as tightly as
    // aMinPrecedence, and parses its right side one level higher, which makes each level group to
    // the left. For "1 - 2 - 3" the right-side call stops at the second '-', giving (1 - 2) - 3.
    // For "1 + 2 * 3" it takes '*' at level 10, giving 1 + (2 * 3).
    auto left = ParseUnary();
    for (;;)
        {
        const TScriptBinaryOperator* found = nullptr;
        // The first-character check skips the table scan for punctuation that cannot start a
        // binary operator, such as ')' or ','.
        if (Peek().kind == TTokenKind::KPunctuation && std::strchr("|&^=!<>+-*/%", Peek().text[0]))
            for (const TScriptBinaryOperator& op: KScriptBinaryOperators)
                if (Peek().text == op.spelling)
                    {
                    found = &op;
                    break;
                    }
        if (!found || found->precedence < aMinPrecedence)
            return left;
        auto node = MakeNode(found->kind, Next());
        node->op = found->op;
        Adopt(*node, std::move(left));
        Adopt(*node, ParseBinary(found->precedence + 1));
        // Each turn nests the previous result one level deeper, so a long chain "a + b + c + ..."
        // grows the tree depth. Adopt rejects it past the limit even though the recursion stays
        // shallow.
        left = std::move(node);
        }
    }

std::unique_ptr<TNode> TScriptParser::ParseUnary()
    {
    TNesting nesting(*this);
    const TToken& token = Peek();
    if (token.kind == TTokenKind::KPunctuation)
        {
        // Prefix increment: the target is parsed as another unary expression and must come out as
        // a name or an index, so "++x" and "++m[k]" work but "++1" fails.
        if (token.text == "++" || token.text == "--")
            {
            auto node = MakeNode(TNodeKind::KIncrement, Next());
            node->step = token.text == "++" ? 1 : -1;
            auto target = ParseUnary();
            if (target->kind != TNodeKind::KIdentifier && target->kind != TNodeKind::KIndex)
                Fail("Cannot assign to this expression", token);
            Adopt(*node, std::move(target));
            return node;
            }
        const char* const spellings[] = { "-", "+", "!", "~" };
        const TUnary operators[] = { TUnary::KNegate, TUnary::KPlus, TUnary::KNot, TUnary::KBitNot };
        // Operands recurse into ParseUnary, so these bind tighter than any binary operator: "-a *
        // b" is (-a) * b, and "!!x" nests two KUnary nodes.
        for (int i = 0; i < 4; i++)
            if (token.text == spellings[i])
                {
                auto node = MakeNode(TNodeKind::KUnary, Next());
                node->unary = operators[i];
                Adopt(*node, ParseUnary());
                return node;
                }
        }
    return ParsePostfix();
    }

std::unique_ptr<TNode> TScriptParser::ParsePostfix()
    {
    // Postfix forms chain left to right on the result so far: "m[1][2]" builds an index of an
    // index, and calls, indexes, method calls and increments can follow one another.
    auto node = ParsePrimary();
    for (;;)
        {
        const TToken& token = Peek();
        if (token.kind != TTokenKind::KPunctuation)
            return node;
        if (token.text == "(")
            {
            // Only a bare name can be called. The name node turns into the KCall in place, keeping
            // its name, and the arguments become its children; "f(1)(2)" fails because the node is
            // already a call.
            if (node->kind != TNodeKind::KIdentifier)
                Fail("Only functions can be called", token);
            node->kind = TNodeKind::KCall;
            Next();
            while (!IsPunctuation(")"))
                {
                if (!node->children.empty())
                    Expect(",", "Expected ',' or ')' in the arguments");
                Adopt(*node, ParseExpression());
                }
            Next();
            }
        else if (token.text == "[")
            {
            // The indexed expression becomes the first child and the key the second.
            auto index = MakeNode(TNodeKind::KIndex, Next());
            Adopt(*index, std::move(node));
            Adopt(*index, ParseExpression());
            Expect("]", "Expected ']'");
            node = std::move(index);
            }
        else if (token.text == ".")
            {
            Next();
            // "o.f(a)" becomes a KCall named f whose first child is o, so the comma check below
            // waits until there is more than that one child.
            auto call = MakeNode(TNodeKind::KCall, Peek());
            call->name = ReadName("a function name after '.'");
            Adopt(*call, std::move(node));
            Expect("(", "Expected '(' after the function name");
            while (!IsPunctuation(")"))
                {
                if (call->children.size() > 1)
                    Expect(",", "Expected ',' or ')' in the arguments");
                Adopt(*call, ParseExpression());
                }
            Next();
            node = std::move(call);
            }
        else if ((token.text == "++" || token.text == "--") && !token.newlineBefore)
            {
            if (node->kind != TNodeKind::KIdentifier && node->kind != TNodeKind::KIndex)
                Fail("Cannot assign to this expression", token);
            auto increment = MakeNode(TNodeKind::KIncrement, Next());
            increment->step = token.text == "++" ? 1 : -1;
            increment->postfix = true;
            Adopt(*increment, std::move(node));
            node = std::move(increment);
            }
        else
            return node;
        }
    }

std::unique_ptr<TNode> TScriptParser::ParsePrimary()
    {
    const TToken& token = Peek();
    switch (token.kind)
        {
        case TTokenKind::KNumber:
            {
            auto node = MakeNode(TNodeKind::KLiteral, token);
            node->value = Next().number;
            return node;
            }
        case TTokenKind::KString:
            return ParseString(Next());
        case TTokenKind::KIdentifier:
            {
            if (token.text == "true" || token.text == "false")
                {
                auto node = MakeNode(TNodeKind::KLiteral, token);
                node->value = TValue::Bool(Next().text == "true");
                return node;
                }
            if (token.text == "var" || token.text == "auto" || token.text == "global")
                {
                // "var", "auto" and "global" each give a node holding just the name, which
                // ParseExpression may then assign.
                auto node = MakeNode(token.text == "global" ? TNodeKind::KGlobalDecl : TNodeKind::KVarDecl, Next());
                node->name = ReadName("a variable name");
                return node;
                }
            auto node = MakeNode(TNodeKind::KIdentifier, token);
            // ReadName rejects a reserved word here, so a stray keyword in an expression is
            // reported as one used as an expression.
            node->name = ReadName("an expression");
            return node;
            }
        case TTokenKind::KPunctuation:
            // Parentheses add no node; their depth shows only in the recursion count that TNesting
            // keeps.
            if (token.text == "(")
                {
                Next();
                auto node = ParseExpression();
                Expect(")", "Expected ')'");
                return node;
                }
            // Fail does not return, so this case never falls through into the default.
            Fail("Unexpected '" + token.text + "'", token);
        default:
            Fail("Incomplete expression", token);
        }
    }

// A string made of a single plain piece stays a literal; anything else becomes a KInterpolation
// whose children are its text literals and parsed expressions, in order.
std::unique_ptr<TNode> TScriptParser::ParseString(const TToken& aToken)
    {
    if (aToken.parts.size() == 1 && !aToken.parts[0].expression)
        {
        auto node = MakeNode(TNodeKind::KLiteral, aToken);
        node->value = TValue::String(aToken.parts[0].text);
        return node;
        }
    auto node = MakeNode(TNodeKind::KInterpolation, aToken);
    for (const TStringPart& part: aToken.parts)
        {
        if (!part.expression)
            {
            auto literal = MakeNode(TNodeKind::KLiteral, aToken);
            literal->value = TValue::String(part.text);
            Adopt(*node, std::move(literal));
            continue;
            }
        // The piece shares this parser's depth budget: it stands inside this expression.
        TScriptParser inner(Tokenize(part.text, part.line, part.column), m_max_depth);
        // The inner parser starts from this parser's recursion count, and its tokens carry the
        // piece's own line and column, so its errors point into the original text.
        inner.m_nesting = m_nesting;
        Adopt(*node, inner.ParseWholeExpression());
        }
    return node;
    }

} // namespace

// Tokenizes the whole text and parses it from the start; errors from either step reach the caller.
std::unique_ptr<TNode> Parse(const std::string& aText, unsigned aMaxDepth)
    {
    TScriptParser parser(Tokenize(aText), aMaxDepth);
    return parser.ParseScript();
    }

bool IsReservedWord(const std::string& aName)
    {
    // Built once on the first call; the string_view keys refer to the table's literals, which live
    // for the whole program.
    static const std::unordered_set<std::string_view> words(std::begin(KScriptReservedWords), std::end(KScriptReservedWords));
    return words.count(aName) != 0;
    }

TKind ParameterKind(const std::string& aTypeName)
    {
    // Linear scan of a small table; the first exact match wins.
    for (const TScriptTypeName& type: KScriptTypeNames)
        if (aTypeName == type.name)
            return type.kind;
    return TKind::KUndefined;
    }

} // namespace HalvorineCore::Script
