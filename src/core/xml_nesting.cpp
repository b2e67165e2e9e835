#include "core/xml_nesting.h"

#include <algorithm>
#include <cstddef>

namespace HalvorineCore {

namespace {

bool IsXmlSpace(char aChar)
    {
    return aChar == ' ' || aChar == '\t' || aChar == '\n' || aChar == '\r';
    }

/** A character the parser takes into an element name: it stops only at these. */
bool IsNameChar(char aChar)
    {
    return aChar && !IsXmlSpace(aChar) && aChar != '/' && aChar != '>' && aChar != '?';
    }

/** A character the parser takes into an attribute name. */
bool IsAttributeNameChar(char aChar)
    {
    return IsNameChar(aChar) && aChar != '!' && aChar != '<' && aChar != '=';
    }

bool IsStrangeNameChar(char aChar)
    {
    return aChar == '"' || aChar == '\'' || aChar == '<';
    }

/** The text as the parser reads it (up to its first NUL), with a cursor; past the end reads as NUL. */
class XmlScanner
    {
    public:
    explicit XmlScanner(std::string_view aText): m_text(aText.substr(0, aText.find('\0'))) { }

    /** Scans the whole text; see XmlNesting. */
    unsigned Deepest()
        {
        // A UTF-8 byte order mark is skipped.
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
            m_at = 3;
        unsigned depth = 0;
        unsigned deepest = 0;
        for (;;)
            {
            SkipSpace();
            if (depth == 0)
                {
                if (m_at >= m_text.size() || Char() != '<')
                    return deepest;
                }
            else
                {
                // Character data runs to the next tag; the end of the text inside an element is an error.
                m_at = m_text.find('<', m_at);
                if (m_at == std::string_view::npos)
                    return deepest;
                if (Char(1) == '/')
                    {
                    // The parser checks no closing name: it skips name characters, then wants '>'.
                    m_at += 2;
                    SkipName(IsNameChar);
                    SkipSpace();
                    if (Char() != '>')
                        return deepest;
                    m_at++;
                    depth--;
                    continue;
                    }
                }
            m_at++;
            switch (Node())
                {
                case TNode::KOpened:
                    deepest = std::max(deepest, ++depth);
                    break;
                case TNode::KEmpty:
                    deepest = std::max(deepest, depth + 1);
                    break;
                case TNode::KComplete:
                    break;
                case TNode::KError:
                    return deepest;
                case TNode::KStrangeName:
                    return KXmlStrangeName;
                }
            }
        }

    private:
    /** What a node was: an element left open, an empty element, anything else read whole, or none. */
    enum class TNode { KOpened, KEmpty, KComplete, KError, KStrangeName };

    char Char(size_t aAhead = 0) const { return m_at + aAhead < m_text.size() ? m_text[m_at + aAhead] : 0; }

    bool LookingAt(std::string_view aPrefix) const { return m_text.substr(m_at, aPrefix.size()) == aPrefix; }

    void SkipSpace()
        {
        while (IsXmlSpace(Char()))
            m_at++;
        }

    /** Skips a name; true if it held a strange character. */
    bool SkipName(bool (*aIsNameChar)(char))
        {
        bool strange = false;
        for (; aIsNameChar(Char()); m_at++)
            strange |= IsStrangeNameChar(Char());
        return strange;
        }

    /** Moves past the first aEnd from the cursor on; false if there is none. */
    bool SkipPast(std::string_view aEnd)
        {
        const size_t found = m_text.find(aEnd, m_at);
        m_at = found == std::string_view::npos ? m_text.size() : found + aEnd.size();
        return found != std::string_view::npos;
        }

    /** Reads the node whose '<' the cursor has just passed. */
    TNode Node()
        {
        if (Char() == '?')
            {
            // The XML declaration and processing instructions alike end at the first "?>".
            m_at++;
            return SkipPast("?>") ? TNode::KComplete : TNode::KError;
            }
        if (Char() == '!')
            {
            if (LookingAt("!--"))
                {
                m_at += 3;
                return SkipPast("-->") ? TNode::KComplete : TNode::KError;
                }
            if (LookingAt("![CDATA["))
                {
                m_at += 8;
                return SkipPast("]]>") ? TNode::KComplete : TNode::KError;
                }
            if (LookingAt("!DOCTYPE") && IsXmlSpace(Char(8)))
                {
                // The internal subset may hold '>' inside brackets, which nest.
                m_at += 9;
                for (; Char() != '>'; m_at++)
                    {
                    if (!Char())
                        return TNode::KError;
                    if (Char() != '[')
                        continue;
                    for (int brackets = 1; brackets > 0;)
                        {
                        m_at++;
                        if (!Char())
                            return TNode::KError;
                        brackets += Char() == '[' ? 1 : Char() == ']' ? -1 : 0;
                        }
                    }
                m_at++;
                return TNode::KComplete;
                }
            // Any other declaration ends at its first '>', brackets or not.
            return SkipPast(">") ? TNode::KComplete : TNode::KError;
            }
        return Element();
        }

    TNode Element()
        {
        const size_t name = m_at;
        if (SkipName(IsNameChar))
            return TNode::KStrangeName;
        if (m_at == name)
            return TNode::KError;
        SkipSpace();
        while (IsAttributeNameChar(Char()))
            {
            if (SkipName(IsAttributeNameChar))
                return TNode::KStrangeName;
            SkipSpace();
            if (Char() != '=')
                return TNode::KError;
            m_at++;
            SkipSpace();
            const char quote = Char();
            if (quote != '"' && quote != '\'')
                return TNode::KError;
            m_at++;
            if (!SkipPast(std::string_view(&quote, 1)))
                return TNode::KError;
            SkipSpace();
            }
        if (Char() == '>')
            {
            m_at++;
            return TNode::KOpened;
            }
        if (Char() == '/' && Char(1) == '>')
            {
            m_at += 2;
            return TNode::KEmpty;
            }
        return TNode::KError;
        }

    std::string_view m_text;
    size_t m_at = 0;
    };

} // namespace

unsigned XmlNesting(std::string_view aText)
    {
    return XmlScanner(aText).Deepest();
    }

} // namespace HalvorineCore
