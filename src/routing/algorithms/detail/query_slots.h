// The state a route query keeps for each record it meets, in slots handed out densely as the
// records are first met and found again by their 64-bit ids.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace HalvorineCore {

/**
Slots of type TSlot for the records one query meets, with an open-addressing table (linear
probing, at most half full) from record id to slot. A slot keeps its address until Clear, so the
search's queue may point at it; Clear costs as much as the slots handed out since the last one,
not as much as the largest query had, and keeps the memory for the next query.
*/
template <class TSlot> class TQuerySlots
    {
    public:
    /** The id's slot; null when the id has none. */
    TSlot* Find(int64_t aId)
        {
        if (m_buckets.empty())
            return nullptr;
        for (size_t i = Home(aId);; i = (i + 1) & (m_buckets.size() - 1))
            {
            const TBucket& bucket = m_buckets[i];
            if (bucket.slot == 0)
                return nullptr;
            if (bucket.id == aId)
                return &Slot(bucket.slot - 1);
            }
        }

    /** A new slot for an id that has none yet, as TSlot() makes it. */
    TSlot& Add(int64_t aId)
        {
        if (2 * (m_count + 1) > m_buckets.size())
            Grow();
        if (m_count == m_blocks.size() * KBlockSize)
            m_blocks.push_back(std::make_unique<TSlot[]>(KBlockSize));
        // Room for the bucket's index first: a failure to allocate leaves no bucket that Clear would miss.
        m_slotBuckets.push_back(0);
        m_slotBuckets.back() = Insert(aId, m_count);
        return Slot(m_count++);
        }

    size_t Size() const { return m_count; }

    /** Forgets every id and resets the slots handed out. */
    void Clear()
        {
        for (size_t i = 0; i < m_count; i++)
            {
            m_buckets[m_slotBuckets[i]] = TBucket();
            Slot(i) = TSlot();
            }
        m_slotBuckets.clear();
        m_count = 0;
        }

    private:
    static constexpr size_t KBlockBits = 8;
    static constexpr size_t KBlockSize = size_t(1) << KBlockBits;
    static constexpr size_t KFirstBuckets = 256;

    struct TBucket
        {
        int64_t id = 0;
        /** The slot's index plus 1; 0 for an empty bucket. */
        size_t slot = 0;
        };

    TSlot& Slot(size_t aIndex) { return m_blocks[aIndex >> KBlockBits][aIndex & (KBlockSize - 1)]; }

    /** Ids are file positions, often multiples of small numbers: Fibonacci hashing spreads them. */
    size_t Home(int64_t aId) const { return size_t((uint64_t(aId) * 0x9E3779B97F4A7C15ull) >> m_shift); }

    size_t Insert(int64_t aId, size_t aSlot)
        {
        size_t i = Home(aId);
        while (m_buckets[i].slot != 0)
            i = (i + 1) & (m_buckets.size() - 1);
        m_buckets[i] = { aId, aSlot + 1 };
        return i;
        }

    void Grow()
        {
        const size_t size = m_buckets.empty() ? KFirstBuckets : 2 * m_buckets.size();
        const std::vector<TBucket> old = std::exchange(m_buckets, std::vector<TBucket>(size));
        m_shift = unsigned(64 - std::countr_zero(size));
        for (const TBucket& bucket: old)
            if (bucket.slot != 0)
                m_slotBuckets[bucket.slot - 1] = Insert(bucket.id, bucket.slot - 1);
        }

    std::vector<std::unique_ptr<TSlot[]>> m_blocks;
    std::vector<TBucket> m_buckets;
    /** The bucket of each slot, which Clear empties. */
    std::vector<size_t> m_slotBuckets;
    size_t m_count = 0;
    /** 64 less the bits of a bucket index. */
    unsigned m_shift = 64;
    };

} // namespace HalvorineCore
