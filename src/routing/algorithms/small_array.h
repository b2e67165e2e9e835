// A list of pointers that keeps up to N of them inline and moves to the heap beyond that: the arc
// list of a route-network node, which almost always has four arcs or fewer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace HalvorineCore {

/**
One tagged word tells the state: 0 for a list never filled, 2 * count + 1 while the elements are
inline, and otherwise the address of a heap vector, which is used only while there are more than
N elements. A list emptied by Delete holds word 1.
*/
template <class T, size_t N>
class CSmallArray
    {
    static_assert(N > 0 && alignof(std::vector<T>) > 1, "the heap vector's address must be even");

    public:
    CSmallArray() = default;
    CSmallArray(const CSmallArray& aOther) { *this = aOther; }
    CSmallArray(CSmallArray&& aOther) noexcept: iWord(aOther.iWord)
        {
        for (size_t i = 0; i < N; i++)
            iInline[i] = aOther.iInline[i];
        aOther.iWord = 0;
        }
    CSmallArray& operator=(const CSmallArray& aOther)
        {
        if (this == &aOther)
            return *this;
        Free();
        if (aOther.OnHeap())
            iWord = reinterpret_cast<uintptr_t>(new std::vector<T>(*aOther.Heap()));
        else
            {
            for (size_t i = 0; i < N; i++)
                iInline[i] = aOther.iInline[i];
            iWord = aOther.iWord;
            }
        return *this;
        }
    CSmallArray& operator=(CSmallArray&& aOther) noexcept
        {
        if (this != &aOther)
            {
            Free();
            iWord = std::exchange(aOther.iWord, 0);
            for (size_t i = 0; i < N; i++)
                iInline[i] = aOther.iInline[i];
            }
        return *this;
        }
    ~CSmallArray() { Free(); }

    size_t size() const { return OnHeap() ? Heap()->size() : size_t(iWord >> 1); }
    bool empty() const { return size() == 0; }
    const T* begin() const { return OnHeap() ? Heap()->data() : iInline; }
    const T* end() const { return begin() + size(); }
    const T& operator[](size_t aIndex) const { return begin()[aIndex]; }

    void push_back(const T& aValue)
        {
        if (OnHeap())
            {
            Heap()->push_back(aValue);
            return;
            }
        const size_t count = size();
        if (count < N)
            {
            iInline[count] = aValue;
            iWord = (count + 1) * 2 + 1;
            return;
            }
        auto heap = new std::vector<T>(iInline, iInline + N);
        try
            {
            heap->push_back(aValue);
            }
        catch (...)
            {
            delete heap;
            throw;
            }
        iWord = reinterpret_cast<uintptr_t>(heap);
        }

    /** Removes the element at aIndex, keeping the order of the others; aIndex must be below size(). */
    void Delete(size_t aIndex)
        {
        if (OnHeap())
            {
            std::vector<T>* heap = Heap();
            heap->erase(heap->begin() + ptrdiff_t(aIndex));
            if (heap->size() == N)
                {
                for (size_t i = 0; i < N; i++)
                    iInline[i] = (*heap)[i];
                delete heap;
                iWord = N * 2 + 1;
                }
            return;
            }
        const size_t count = size();
        for (size_t i = aIndex + 1; i < count; i++)
            iInline[i - 1] = iInline[i];
        iWord = (count - 1) * 2 + 1;
        }

    /** The tagged word, for tests of the representation. */
    uintptr_t Word() const { return iWord; }

    private:
    bool OnHeap() const { return iWord != 0 && (iWord & 1) == 0; }
    std::vector<T>* Heap() const { return reinterpret_cast<std::vector<T>*>(iWord); }
    void Free()
        {
        if (OnHeap())
            delete Heap();
        iWord = 0;
        }

    T iInline[N] = { };
    uintptr_t iWord = 0;
    };

} // namespace HalvorineCore
