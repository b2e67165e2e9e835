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
        m_t1Map.max_load_factor(1.0f);
        m_t2Map.max_load_factor(1.0f);
        m_b1Map.max_load_factor(1.0f);
        m_b2Map.max_load_factor(1.0f);
        }

    /** True and the value when the key is cached; a first hit promotes the key from T1 to T2. */
    bool get(const Key& key, Value& value)
        {
        auto t1 = m_t1Map.find(key);
        if (t1 != m_t1Map.end())
            {
            value = t1->second.value;
            remove_from_list(key, m_t1Map, m_t1);
            move_to_end_cache(key, m_t2Map, m_t2, value);
            return true;
            }
        auto t2 = m_t2Map.find(key);
        if (t2 != m_t2Map.end())
            {
            value = t2->second.value;
            m_t2.splice(m_t2.end(), m_t2, t2->second.position);
            return true;
            }
        return false;
        }

    /** Inserts or replaces the value of a key, evicting as the policy says. */
    void put(const Key& key, const Value& value)
        {
        if (m_t1Map.count(key))
            {
            move_to_end_cache(key, m_t1Map, m_t1, value);
            return;
            }
        if (m_t2Map.count(key))
            {
            move_to_end_cache(key, m_t2Map, m_t2, value);
            return;
            }
        if (m_b1Map.count(key))
            {
            const size_t b1 = m_b1.size();
            const size_t b2 = m_b2.size();
            const size_t delta = b1 <= b2 ? b2 / b1 : 1;
            m_p = unsigned(std::min<size_t>(m_c, m_p + delta));
            replace(key);
            remove_from_ghost_list(key, m_b1Map, m_b1);
            move_to_end_cache(key, m_t2Map, m_t2, value);
            return;
            }
        if (m_b2Map.count(key))
            {
            const size_t b1 = m_b1.size();
            const size_t b2 = m_b2.size();
            const size_t delta = b2 <= b1 ? b1 / std::max<size_t>(b2, 1) : 1;
            m_p = m_p > delta ? unsigned(m_p - delta) : 0;
            replace(key);
            remove_from_ghost_list(key, m_b2Map, m_b2);
            move_to_end_cache(key, m_t2Map, m_t2, value);
            return;
            }
        if (m_t1.size() + m_t2.size() >= m_c)
            replace(key);
        move_to_end_cache(key, m_t1Map, m_t1, value);
        while (m_b1.size() > m_c)
            remove_from_ghost_list(Key(m_b1.front()), m_b1Map, m_b1);
        while (m_b2.size() > m_c)
            remove_from_ghost_list(Key(m_b2.front()), m_b2Map, m_b2);
        }

    /** Forgets every key, cached or ghost, for which matches(key) is true; p stays as it is. */
    template<class Predicate> void remove_if(Predicate matches)
        {
        RemoveIf(matches, m_t1Map, m_t1);
        RemoveIf(matches, m_t2Map, m_t2);
        RemoveIf(matches, m_b1Map, m_b1);
        RemoveIf(matches, m_b2Map, m_b2);
        }

    unsigned capacity() const { return m_c; }
    /** The count of cached values. */
    size_t size() const { return m_t1.size() + m_t2.size(); }

    // The policy's state, for inspection.
    unsigned p() const { return m_p; }
    const KeyList& t1() const { return m_t1; }
    const KeyList& t2() const { return m_t2; }
    const KeyList& b1() const { return m_b1; }
    const KeyList& b2() const { return m_b2; }

    private:
    struct CacheEntry
        {
        Value value;
        typename KeyList::iterator position;
        };
    using CacheMap = std::unordered_map<Key, CacheEntry>;
    using GhostMap = std::unordered_map<Key, typename KeyList::iterator>;

    /**
    Evicts the least recent value of T1 into B1 when T1 is above its target, or else of T2 into B2,
    to make room for key; of T1 after all when T2 is empty and T1 is full.
    */
    void replace(const Key& key)
        {
        if (!m_t1.empty() && (m_t1.size() > m_p || (m_b2Map.count(key) && m_t1.size() == m_p)))
            {
            const Key evicted = m_t1.front();
            remove_from_list(evicted, m_t1Map, m_t1);
            move_to_end_ghost(evicted, m_b1Map, m_b1);
            }
        else if (!m_t2.empty())
            {
            const Key evicted = m_t2.front();
            remove_from_list(evicted, m_t2Map, m_t2);
            move_to_end_ghost(evicted, m_b2Map, m_b2);
            }
        else if (!m_t1.empty() && m_t1.size() >= m_c)
            {
            // T1 holds every value and is not above its target (p = c, or a ghost hit just
            // raised p to |T1|): it must still give one up, or the cache would exceed c.
            const Key evicted = m_t1.front();
            remove_from_list(evicted, m_t1Map, m_t1);
            move_to_end_ghost(evicted, m_b1Map, m_b1);
            }
        }

    static bool remove_from_list(const Key& key, CacheMap& map, KeyList& list)
        {
        auto found = map.find(key);
        if (found == map.end())
            return false;
        list.erase(found->second.position);
        map.erase(found);
        return true;
        }

    static void move_to_end_cache(const Key& key, CacheMap& map, KeyList& list, const Value& value)
        {
        auto found = map.find(key);
        if (found != map.end())
            {
            found->second.value = value;
            list.splice(list.end(), list, found->second.position);
            return;
            }
        list.push_back(key);
        try
            {
            map.emplace(key, CacheEntry { value, std::prev(list.end()) });
            }
        catch (...)
            {
            list.pop_back();
            throw;
            }
        }

    static bool remove_from_ghost_list(const Key& key, GhostMap& map, KeyList& list)
        {
        auto found = map.find(key);
        if (found == map.end())
            return false;
        list.erase(found->second);
        map.erase(found);
        return true;
        }

    static void move_to_end_ghost(const Key& key, GhostMap& map, KeyList& list)
        {
        auto found = map.find(key);
        if (found != map.end())
            {
            list.splice(list.end(), list, found->second);
            return;
            }
        list.push_back(key);
        try
            {
            map.emplace(key, std::prev(list.end()));
            }
        catch (...)
            {
            list.pop_back();
            throw;
            }
        }

    template<class Predicate, class Map> static void RemoveIf(Predicate& matches, Map& map, KeyList& list)
        {
        for (auto i = list.begin(); i != list.end(); )
            {
            if (matches(*i))
                {
                map.erase(*i);
                i = list.erase(i);
                }
            else
                ++i;
            }
        }

    unsigned m_c;
    unsigned m_p = 0;
    KeyList m_t1;
    KeyList m_t2;
    KeyList m_b1;
    KeyList m_b2;
    CacheMap m_t1Map;
    CacheMap m_t2Map;
    GhostMap m_b1Map;
    GhostMap m_b2Map;
    };

} // namespace HalvorineCore
