/*
 * Parses the label point and clip rectangle attributes with one forward-only reader over the text.
 * Each reader call consumes code units from a shared position, so the callers chain number reads,
 * separator checks and a final AtEnd in order, and the first false ends the chain. Results are
 * built in a local and copied out only after every step has passed, so a failure leaves the
 * caller's value untouched.
 */
#include "render/attribute_numbers.h"

#include <cstdint>

namespace HalvorineCore {

namespace {

/** Walks the code units of an attribute value. */
class TNumberReader
    {
    public:
    // Holds a reference, not a copy, so the text must outlive the reader; the position starts at
    // 0.
    explicit TNumberReader(const MString& aText): m_text(aText) { }

    /** An optional sign and at least one digit after optional blanks, within the 32-bit range. */
    bool ReadInt32(int32_t& aValue)
        {
        SkipBlanks();
        bool negative = false;
        if (m_position < m_text.Length() && (m_text[m_position] == '-' || m_text[m_position] == '+'))
            negative = m_text[m_position++] == '-';
        const unsigned start = m_position;
        int64_t magnitude = 0;
        // The bound is 2147483648 for a negative number and 2147483647 otherwise, so "-2147483648"
        // is accepted and "2147483648" fails. The check runs after each digit, so the 64-bit
        // magnitude stops growing at the first excess and cannot itself overflow.
        const int64_t limit = negative ? -int64_t(INT32_MIN) : INT32_MAX;
        while (m_position < m_text.Length() && m_text[m_position] >= '0' && m_text[m_position] <= '9')
            {
            magnitude = magnitude * 10 + (m_text[m_position++] - '0');
            if (magnitude > limit)
                return false;
            }
        // No digit after the optional sign, as in "", "  " or "-", is a failure; the sign stays
        // consumed, which does not matter because any false ends the caller's chain.
        if (m_position == start)
            return false;
        aValue = int32_t(negative ? -magnitude : magnitude);
        return true;
        }
    /** Any one code unit; false at the end. */
    bool SkipOne()
        {
        if (m_position >= m_text.Length())
            return false;
        m_position++;
        return true;
        }
    bool Expect(uint16_t aUnit)
        {
        if (m_position >= m_text.Length() || m_text[m_position] != aUnit)
            return false;
        m_position++;
        return true;
        }
    /** Only blanks are left. */
    bool AtEnd()
        {
        SkipBlanks();
        return m_position == m_text.Length();
        }

    private:
    void SkipBlanks()
        {
        while (m_position < m_text.Length() && (m_text[m_position] == ' ' || m_text[m_position] == '\t'))
            m_position++;
        }

    const MString& m_text;
    unsigned m_position = 0;
    };

} // namespace

bool ReadLabelPointAttribute(const MString& aText, Point& aPoint)
    {
    TNumberReader reader(aText);
    Point p;
    // The separator may be any single code unit. "3,4", "3;4" and "3 4" all give (3, 4). "34"
    // fails because the first read takes both digits and leaves nothing to skip.
    if (!reader.ReadInt32(p.x) || !reader.SkipOne() || !reader.ReadInt32(p.y) || !reader.AtEnd())
        return false;
    aPoint = p;
    return true;
    }

bool ReadClipAttribute(const MString& aText, Rect& aRect)
    {
    TNumberReader reader(aText);
    Rect r;
    // Unlike the label point, each separator must be a comma. For example, " 0, 0,256,256 " reads
    // as min (0, 0) and max (256, 256).
    if (!reader.ReadInt32(r.min.x) || !reader.Expect(',') || !reader.ReadInt32(r.min.y) || !reader.Expect(',') ||
        !reader.ReadInt32(r.max.x) || !reader.Expect(',') || !reader.ReadInt32(r.max.y) || !reader.AtEnd())
        return false;
    aRect = r;
    return true;
    }

} // namespace HalvorineCore
