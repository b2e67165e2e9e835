// A cache of values under the adaptive replacement policy (ARC).
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <list>
#include <unordered_map>

namespace HalvorineCore {

/**
Holds at most c values (c = 0 behaves as 1). Keys seen once recently are in T1, keys seen at least
twice in T2; the keys last evicted from them are remembered, without values, in the ghost lists
B1 and B2, each cut back to c keys whenever a new key enters. p is the size T1 aims at: a hit
in B1 shows that T1 was evicted too early and raises it, a hit in B2 lowers it. Every list has its
least recently used key at the front. A key is in at most one list.

Keys need std::hash and ==; values are copied in and out, so a large value is best held by a
shared pointer. Not thread-safe: every user guards it with its own lock.
*/
template<class Key, class Value> class ARCCache
    {
    public:
    using KeyList = std::list<Key>;

    explicit ARCCache(unsigned capacity):
        m_c(capacity)
        {
        m_entries.max_load_factor(1.0f);
        }

    /** True and the value when the key is cached; a first hit promotes the key from T1 to T2. */
    bool get(const Key& key, Value& value)
        {
        const auto found = m_entries.find(key);
        if (found == m_entries.end() || found->second.list >= KB1)
            return false;
        Entry& entry = found->second;
        value = entry.value;
        MoveToEnd(entry, KT2);
        return true;
        }

    /** Inserts or replaces the value of a key, evicting as the policy says. */
    void put(const Key& key, const Value& value)
        {
        const auto found = m_entries.find(key);
        if (found != m_entries.end())
            {
            // Entries stay where they are in memory while others come and go.
            Entry& entry = found->second;
            switch (entry.list)
                {
                case KT1:
                case KT2:
                    entry.value = value;
                    MoveToEnd(entry, entry.list);
                    return;
                case KB1:
                    {
                    const size_t b1 = m_lists[KB1].size();
                    const size_t b2 = m_lists[KB2].size();
                    const size_t delta = b1 <= b2 ? b2 / b1 : 1;
                    m_p = unsigned(std::min<size_t>(m_c, m_p + delta));
                    break;
                    }
                default:
                    {
                    const size_t b1 = m_lists[KB1].size();
                    const size_t b2 = m_lists[KB2].size();
                    const size_t delta = b2 <= b1 ? b1 / std::max<size_t>(b2, 1) : 1;
                    m_p = m_p > delta ? unsigned(m_p - delta) : 0;
                    break;
                    }
                }
            replace(entry.list == KB2);
            entry.value = value;
            MoveToEnd(entry, KT2);
            return;
            }
        if (size() >= m_c)
            replace(false);
        KeyList& t1 = m_lists[KT1];
        t1.push_back(key);
        try
            {
            m_entries.emplace(key, Entry { value, std::prev(t1.end()), KT1 });
            }
        catch (...)
            {
            t1.pop_back();
            throw;
            }
        for (const unsigned ghosts: { KB1, KB2 })
            while (m_lists[ghosts].size() > m_c)
                Forget(m_lists[ghosts].front());
        }

    /** Forgets every key, cached or ghost, for which matches(key) is true; p stays as it is. */
    template<class Predicate> void remove_if(Predicate matches)
        {
        for (KeyList& list: m_lists)
            for (auto i = list.begin(); i != list.end(); )
                {
                if (matches(*i))
                    {
                    m_entries.erase(*i);
                    i = list.erase(i);
                    }
                else
                    ++i;
                }
        }

    unsigned capacity() const { return m_c; }
    /** The count of cached values. */
    size_t size() const { return m_lists[KT1].size() + m_lists[KT2].size(); }

    // The policy's state, for inspection.
    unsigned p() const { return m_p; }
    const KeyList& t1() const { return m_lists[KT1]; }
    const KeyList& t2() const { return m_lists[KT2]; }
    const KeyList& b1() const { return m_lists[KB1]; }
    const KeyList& b2() const { return m_lists[KB2]; }

    private:
    // The lists, by index; the ghost lists come last.
    static constexpr unsigned KT1 = 0;
    static constexpr unsigned KT2 = 1;
    static constexpr unsigned KB1 = 2;
    static constexpr unsigned KB2 = 3;

    /** A key in one of the lists: one look-up finds its value, its place and which list holds it. */
    struct Entry
        {
        Value value;
        typename KeyList::iterator position;
        unsigned list;
        };

    /** Moves the entry to the most recent end of a list, its own or another. */
    void MoveToEnd(Entry& entry, unsigned list)
        {
        m_lists[list].splice(m_lists[list].end(), m_lists[entry.list], entry.position);
        entry.list = list;
        }

    void Forget(const Key& key)
        {
        const auto found = m_entries.find(key);
        m_lists[found->second.list].erase(found->second.position);
        m_entries.erase(found);
        }

    /** The least recent value of a cached list becomes a ghost without its value. */
    void Evict(unsigned from, unsigned ghosts)
        {
        Entry& entry = m_entries.find(m_lists[from].front())->second;
        entry.value = Value();
        MoveToEnd(entry, ghosts);
        }

    /**
    Evicts the least recent value of T1 into B1 when T1 is above its target (or at it, for a key
    found in B2), or else of T2 into B2; of T1 after all when T2 is empty and T1 is full.
    */
    void replace(bool keyInB2)
        {
        const KeyList& t1 = m_lists[KT1];
        if (!t1.empty() && (t1.size() > m_p || (keyInB2 && t1.size() == m_p)))
            Evict(KT1, KB1);
        else if (!m_lists[KT2].empty())
            Evict(KT2, KB2);
        else if (!t1.empty() && t1.size() >= m_c)
            // T1 holds every value and is not above its target (p = c, or a ghost hit just
            // raised p to |T1|): it must still give one up, or the cache would exceed c.
            Evict(KT1, KB1);
        }

    unsigned m_c;
    unsigned m_p = 0;
    KeyList m_lists[4];
    std::unordered_map<Key, Entry> m_entries;
    };

} // namespace HalvorineCore
