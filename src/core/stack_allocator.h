// An arena that hands out memory from large blocks and frees it all at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace HalvorineCore {

/**
Hands out memory from blocks of KBlockSize bytes, or from a block of its own for a larger
request, and frees all of it together when cleared or destroyed. Nothing placed in it is
destroyed one by one, so what lives there must not own memory outside it and must not outlive
the arena. A bulk load lends one to a database for the duration of the call. Used by one thread
at a time.
*/
template<size_t KBlockSize> class StackAllocatorBase
    {
    public:
    StackAllocatorBase() = default;
    StackAllocatorBase(const StackAllocatorBase&) = delete;
    StackAllocatorBase& operator=(const StackAllocatorBase&) = delete;

    /** count bytes aligned to alignment, a power of two not above alignof(std::max_align_t). */
    void* Allocate(size_t count, size_t alignment = alignof(std::max_align_t))
        {
        size_t start = (m_used + alignment - 1) & ~(alignment - 1);
        if (m_blocks.empty() || start > m_size || count > m_size - start)
            {
            const size_t size = std::max(KBlockSize, count);
            // new[] of std::byte aligns for any fundamental type.
            m_blocks.push_back(std::unique_ptr<std::byte[]>(new std::byte[size]));
            m_size = size;
            if (m_blocks.size() == 1)
                m_firstSize = size;
            start = 0;
            }
        m_used = start + count;
        return m_blocks.back().get() + start;
        }

    /** Frees every block. */
    void Clear() noexcept
        {
        m_blocks.clear();
        m_used = m_size = 0;
        }

    /**
    Frees every block but the first when that is one of the standard size, and makes it empty
    again: an arena emptied and refilled often (once per search, say) then allocates nothing
    while what it holds fits in one block.
    */
    void Reset() noexcept
        {
        if (m_blocks.empty() || m_firstSize != KBlockSize)
            {
            Clear();
            return;
            }
        m_blocks.resize(1);
        m_used = 0;
        m_size = m_firstSize;
        }

    size_t Blocks() const noexcept { return m_blocks.size(); }

    private:
    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    size_t m_used = 0;      // bytes taken from the last block
    size_t m_size = 0;      // the size of the last block
    size_t m_firstSize = 0; // the size of the first block
    };

} // namespace HalvorineCore
