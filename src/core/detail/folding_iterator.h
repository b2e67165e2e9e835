// Code points of another iterator as the comparisons see them under a match method.
#pragma once

#include "core/string.h"

namespace HalvorineCore {

/**
Delivers the code points of another iterator with the characters that the method ignores left
out, accents stripped (fold accents) and letters in lower case (fold case). At the end it delivers
-1 and returns the underlying iterator's result. It reads forward only: Back throws result KErrorUnimplemented.

The underlying iterator is not owned. A copy shares it, so saving a copy together with the
underlying iterator's position is how a caller returns to an earlier point.
*/
class FoldingIterator final: public MIter<int>
    {
    public:
    FoldingIterator(MIter<int>& iter, StringMatchMethod method) noexcept;
    FoldingIterator(const FoldingIterator&) = default;
    FoldingIterator& operator=(const FoldingIterator&) = default;

    Result Next(int& code) override;
    void Back() override;

    private:
    MIter<int>* m_iter;
    StringMatchMethod m_method;
    bool m_ignores;
    bool m_foldAccents;
    bool m_foldCase;
    // Case mappings may give more than one code point; the rest wait here.
    int m_buffer[3] = { };
    int m_count = 0;
    int m_index = 0;
    };

} // namespace HalvorineCore
