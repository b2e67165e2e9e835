// An array that keeps its first N elements inline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace HalvorineCore {

/**
Keeps up to N elements inline; adding element N + 1 moves them all to a heap vector owned by the
array, and a deletion that leaves N of them on the heap moves them back inline and frees the
vector, so N or fewer elements are always inline. One word tells the state: 0 when never filled,
(count << 1) | 1 while the elements are inline (1 once deletions have emptied it), otherwise the
address of the heap vector (always even).
*/
template<class T, size_t N> class CSmallArray
    {
    static_assert(N > 0);

    public:
    CSmallArray() = default;
    CSmallArray(const CSmallArray& other) { Append(other); }
    /** Takes over a heap vector; inline elements are moved one by one. */
    CSmallArray(CSmallArray&& other) noexcept(std::is_nothrow_move_constructible_v<T>) { TakeFrom(other); }
    CSmallArray& operator=(const CSmallArray& other)
        {
        if (this != &other)
            {
            CSmallArray copy(other);
            clear();
            TakeFrom(copy);
            }
        return *this;
        }
    CSmallArray& operator=(CSmallArray&& other) noexcept(std::is_nothrow_move_constructible_v<T>)
        {
        if (this != &other)
            {
            clear();
            TakeFrom(other);
            }
        return *this;
        }
    ~CSmallArray() { clear(); }

    size_t size() const
        {
        if (m_word == 0)
            return 0;
        if (m_word & 1)
            return m_word >> 1;
        return Heap()->size();
        }
    bool empty() const { return size() == 0; }

    T& operator[](size_t index) { return m_word & 1 ? Inline()[index] : (*Heap())[index]; }
    const T& operator[](size_t index) const { return m_word & 1 ? Inline()[index] : (*Heap())[index]; }

    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }

    template<class... Args> T& emplace_back(Args&&... args)
        {
        size_t count = size();
        if (m_word != 0 && !(m_word & 1))
            return Heap()->emplace_back(std::forward<Args>(args)...);
        if (count < N)
            {
            T* item = new (Inline() + count) T(std::forward<Args>(args)...);
            m_word = (uintptr_t(count + 1) << 1) | 1;
            return *item;
            }
        // Build the new element first: an argument may refer to an inline element.
        T value(std::forward<Args>(args)...);
        auto heap = std::make_unique<std::vector<T>>();
        heap->reserve(N * 2);
        for (size_t i = 0; i < N; i++)
            heap->push_back(std::move(Inline()[i]));
        heap->push_back(std::move(value));
        DestroyInline(N);
        m_word = reinterpret_cast<uintptr_t>(heap.get());
        return heap.release()->back();
        }

    /** Removes one element, keeping the order of the others. */
    void Delete(size_t index)
        {
        if (m_word & 1)
            {
            const size_t count = m_word >> 1;
            T* items = Inline();
            for (size_t i = index + 1; i < count; i++)
                items[i - 1] = std::move(items[i]);
            items[count - 1].~T();
            m_word = (uintptr_t(count - 1) << 1) | 1;
            return;
            }
        std::vector<T>* heap = Heap();
        heap->erase(heap->begin() + std::ptrdiff_t(index));
        if (heap->size() != N)
            return;
        for (size_t i = 0; i < N; i++)
            new (Inline() + i) T(std::move((*heap)[i]));
        delete heap;
        m_word = (uintptr_t(N) << 1) | 1;
        }

    void clear()
        {
        if (m_word & 1)
            DestroyInline(m_word >> 1);
        else if (m_word)
            delete Heap();
        m_word = 0;
        }

    private:
    void Append(const CSmallArray& other)
        {
        for (size_t i = 0; i < other.size(); i++)
            push_back(other[i]);
        }
    /** Leaves other empty; this must be empty. */
    void TakeFrom(CSmallArray& other) noexcept(std::is_nothrow_move_constructible_v<T>)
        {
        if (other.m_word & 1)
            {
            const size_t count = other.m_word >> 1;
            for (size_t i = 0; i < count; i++)
                new (Inline() + i) T(std::move(other.Inline()[i]));
            other.DestroyInline(count);
            }
        m_word = other.m_word;
        other.m_word = 0;
        }

    T* Inline() { return std::launder(reinterpret_cast<T*>(m_inline)); }
    const T* Inline() const { return std::launder(reinterpret_cast<const T*>(m_inline)); }
    std::vector<T>* Heap() const { return reinterpret_cast<std::vector<T>*>(m_word); }
    void DestroyInline(size_t count)
        {
        for (size_t i = 0; i < count; i++)
            Inline()[i].~T();
        }

    uintptr_t m_word = 0;
    alignas(T) unsigned char m_inline[N * sizeof(T)];
    };

} // namespace HalvorineCore
