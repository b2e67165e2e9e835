// The bidirectional algorithm (explicit embeddings and overrides, no isolates) and Arabic shaping.
#pragma once

#include <cstdint>

#include "core/char_properties.h"

namespace HalvorineCore {

/** How the paragraph direction is found. */
enum class BidiParDir: uint8_t
    {
    KAutoLeftToRight = 0,       // from the text; left to right when it has no strong character
    KAutoRightToLeft = 1,       // from the text; right to left when it has no strong character
    KLeftToRight = 2,
    KRightToLeft = 3
    };

/** The directional override of an embedding. */
enum class BidiOverride: uint8_t
    {
    KNone = 0,
    KLeftToRight = 1,           // characters count as L
    KRightToLeft = 2            // characters count as R
    };

/**
A run of units of one bidi class at one level. After reordering, the class is L or R only: R
exactly when the run was reversed an odd number of times, that is when its level is odd.
*/
struct BidiRun
    {
    int length;
    BidiClass bidiClass;
    int level;
    };

/**
Turns UTF-16 text from logical into visual order, in place. The engine keeps the embedding state
between calls, so that the lines of one paragraph can be ordered one after the other: pass
newParagraph true for the first line only.
*/
class BidiEngine
    {
    public:
    BidiEngine();

    /** Pushes an embedding at the next odd (right to left) or even level; not above level 61. */
    void Push(bool rightToLeft, BidiOverride override);
    /**
    Reorders length units into visual order, removes the explicit codes and the characters of
    class BN, mirrors and shapes; newLength receives the length left. indexes, if not null, holds
    one value per unit and is permuted and compacted exactly like the units.
    */
    void Order(uint16_t* text, unsigned length, unsigned& newLength, BidiParDir dir, bool newParagraph, int* indexes);
    /**
    The last step of Order: shapes Arabic (when hasArabic) and mirrors the runs marked R, then
    removes the units freed by lam-alef ligatures, reducing length.
    */
    void ShapeAndMirror(uint16_t* text, unsigned& length, bool hasArabic, int* indexes, BidiRun* first, BidiRun* end);
    /**
    Gives the Arabic letters of visual-order text (the logically next letter at the lower address)
    their contextual forms and makes lam-alef ligatures, each leaving a unit 0xFFFF where its alef
    was. Returns the number of ligatures made.
    */
    static int ShapeArabic(uint16_t* text, unsigned length);

    int ParagraphLevel() const { return m_stack[0].level; }
    /** The number of embeddings pushed. */
    int Depth() const { return m_depth; }

    static constexpr int KMaxLevel = 61;

    private:
    struct Entry
        {
        uint8_t level;
        BidiOverride override;
        };

    void Reset();

    Entry m_stack[64];
    int m_depth;
    };

} // namespace HalvorineCore
