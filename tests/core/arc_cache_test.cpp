#include "core/arc_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace HalvorineCore;

namespace {

using Keys = std::vector<std::string>;

Keys Contents(const std::list<std::string>& list) { return Keys(list.begin(), list.end()); }

// The replacement policy written out plainly over vectors searched from end to end.
class ArcModel
    {
    public:
    explicit ArcModel(unsigned c): m_c(c) { }

    bool Get(int key, int& value)
        {
        if (Remove(m_t1, key) || Remove(m_t2, key))
            {
            m_t2.push_back(key);
            value = m_values[key];
            return true;
            }
        return false;
        }

    void Put(int key, int value)
        {
        m_values[key] = value;
        if (Remove(m_t1, key))
            m_t1.push_back(key);
        else if (Remove(m_t2, key))
            m_t2.push_back(key);
        else if (Has(m_b1, key))
            {
            size_t delta = m_b1.size() <= m_b2.size() ? m_b2.size() / m_b1.size() : 1;
            m_p = unsigned(std::min<size_t>(m_c, m_p + delta));
            Replace(key);
            Remove(m_b1, key);
            m_t2.push_back(key);
            }
        else if (Has(m_b2, key))
            {
            size_t delta = m_b2.size() <= m_b1.size() ? m_b1.size() / std::max<size_t>(m_b2.size(), 1) : 1;
            m_p = delta >= m_p ? 0 : unsigned(m_p - delta);
            Replace(key);
            Remove(m_b2, key);
            m_t2.push_back(key);
            }
        else
            {
            if (m_t1.size() + m_t2.size() >= m_c)
                Replace(key);
            m_t1.push_back(key);
            while (m_b1.size() > m_c)
                m_b1.erase(m_b1.begin());
            while (m_b2.size() > m_c)
                m_b2.erase(m_b2.begin());
            }
        }

    std::vector<int> m_t1, m_t2, m_b1, m_b2;
    unsigned m_p = 0;

    private:
    static bool Has(const std::vector<int>& list, int key) { return std::find(list.begin(), list.end(), key) != list.end(); }
    static bool Remove(std::vector<int>& list, int key)
        {
        auto found = std::find(list.begin(), list.end(), key);
        if (found == list.end())
            return false;
        list.erase(found);
        return true;
        }
    void Replace(int key)
        {
        if (!m_t1.empty() && (m_t1.size() > m_p || (Has(m_b2, key) && m_t1.size() == m_p)))
            {
            m_b1.push_back(m_t1.front());
            m_t1.erase(m_t1.begin());
            }
        else if (!m_t2.empty())
            {
            m_b2.push_back(m_t2.front());
            m_t2.erase(m_t2.begin());
            }
        else if (!m_t1.empty() && m_t1.size() >= m_c)
            {
            m_b1.push_back(m_t1.front());
            m_t1.erase(m_t1.begin());
            }
        }

    unsigned m_c;
    std::map<int, int> m_values;
    };

std::vector<int> Contents(const std::list<int>& list) { return std::vector<int>(list.begin(), list.end()); }

} // namespace

// The worked example of the policy with room for two values.
TEST(ARCCache, WorkedExampleWithCapacityTwo)
    {
    ARCCache<std::string, int> cache(2);
    int value = 0;
    cache.put("A", 1);
    cache.put("B", 2);
    EXPECT_TRUE(cache.get("A", value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(Contents(cache.t1()), Keys({ "B" }));
    EXPECT_EQ(Contents(cache.t2()), Keys({ "A" }));

    cache.put("C", 3);
    EXPECT_EQ(Contents(cache.t1()), Keys({ "C" }));
    EXPECT_EQ(Contents(cache.t2()), Keys({ "A" }));
    EXPECT_EQ(Contents(cache.b1()), Keys({ "B" }));
    EXPECT_TRUE(cache.b2().empty());
    EXPECT_EQ(cache.p(), 0u);
    // A ghost is remembered but holds no value.
    EXPECT_FALSE(cache.get("B", value));

    cache.put("B", 4);
    EXPECT_EQ(cache.p(), 1u);
    EXPECT_EQ(Contents(cache.t1()), Keys({ "C" }));
    EXPECT_EQ(Contents(cache.t2()), Keys({ "B" }));
    EXPECT_TRUE(cache.b1().empty());
    EXPECT_EQ(Contents(cache.b2()), Keys({ "A" }));
    EXPECT_TRUE(cache.get("B", value));
    EXPECT_EQ(value, 4);
    EXPECT_FALSE(cache.get("A", value));
    }

TEST(ARCCache, PutRefreshesWithoutPromoting)
    {
    ARCCache<int, std::string> cache(4);
    std::string value;
    cache.put(1, "one");
    cache.put(2, "two");
    cache.put(1, "uno");
    // A second put keeps the key in T1, now as its most recent entry; only get promotes.
    EXPECT_EQ(Contents(cache.t1()), std::vector<int>({ 2, 1 }));
    EXPECT_TRUE(cache.t2().empty());
    EXPECT_TRUE(cache.get(1, value));
    EXPECT_EQ(value, "uno");
    cache.put(1, "ein");
    EXPECT_EQ(Contents(cache.t2()), std::vector<int>({ 1 }));
    EXPECT_TRUE(cache.get(1, value));
    EXPECT_EQ(value, "ein");
    EXPECT_FALSE(cache.get(3, value));
    }

TEST(ARCCache, RemoveIfForgetsValuesAndGhosts)
    {
    ARCCache<int, int> cache(3);
    int value;
    for (int key = 0; key < 8; key++)
        {
        cache.put(key, key);
        cache.get(key & 1 ? key : 0, value);
        }
    const unsigned p = cache.p();
    cache.remove_if([](int key) { return key % 2 == 0; });
    for (const auto* list : { &cache.t1(), &cache.t2(), &cache.b1(), &cache.b2() })
        for (int key : *list)
            EXPECT_EQ(key % 2, 1);
    EXPECT_EQ(cache.p(), p);
    EXPECT_FALSE(cache.get(0, value));
    // Removed keys come back as new keys, not as ghost hits.
    cache.put(0, 100);
    EXPECT_EQ(cache.t1().back(), 0);
    EXPECT_EQ(cache.p(), p);
    }

// With T2 empty and T1 not above its target, eviction falls back to T1 rather than let the cache
// grow past its capacity: both after a ghost hit raises p and for a new key when p = c.
TEST(ARCCache, FullT1AtTargetStillEvicts)
    {
    ARCCache<std::string, int> cache(1);
    for (const char* key : { "A", "B", "A", "C", "D" })
        {
        cache.put(key, 0);
        EXPECT_LE(cache.size(), 1u) << key;
        }
    EXPECT_EQ(cache.p(), 1u);
    EXPECT_EQ(Contents(cache.t1()), Keys({ "D" }));
    EXPECT_TRUE(cache.t2().empty());
    EXPECT_EQ(Contents(cache.b1()), Keys({ "C" }));
    EXPECT_EQ(Contents(cache.b2()), Keys({ "A" }));
    }

// Random gets and puts over a small key space, compared after every step with the plain model,
// for several capacities.
TEST(ARCCache, MatchesModelAndKeepsInvariants)
    {
    std::mt19937 random(12345);
    for (unsigned c : { 1u, 2u, 3u, 8u, 32u })
        {
        ARCCache<int, int> cache(c);
        ArcModel model(c);
        std::uniform_int_distribution<int> keys(0, int(c) * 4);
        for (int step = 0; step < 20000; step++)
            {
            const int key = keys(random);
            if (random() % 3 == 0)
                {
                int got = -1, want = -1;
                const bool hit = cache.get(key, got);
                ASSERT_EQ(hit, model.Get(key, want)) << "c " << c << " step " << step;
                if (hit)
                    {
                    ASSERT_EQ(got, want);
                    }
                }
            else
                {
                const int value = int(random() % 1000);
                cache.put(key, value);
                model.Put(key, value);
                // A get promotes the key, so check only now and then.
                if (random() % 4 == 0)
                    {
                    int got = -1;
                    ASSERT_TRUE(cache.get(key, got));
                    ASSERT_EQ(got, value);
                    model.Get(key, got);
                    }
                }
            ASSERT_EQ(Contents(cache.t1()), model.m_t1) << "c " << c << " step " << step;
            ASSERT_EQ(Contents(cache.t2()), model.m_t2);
            ASSERT_EQ(Contents(cache.b1()), model.m_b1);
            ASSERT_EQ(Contents(cache.b2()), model.m_b2);
            ASSERT_EQ(cache.p(), model.m_p);

            ASSERT_LE(cache.t1().size() + cache.t2().size(), c);
            ASSERT_LE(cache.p(), c);
            // Each ghost list is cut back to c when a new key enters; a ghost hit in between can
            // move a ghost from one list to the other, so only their sum stays within 2c.
            ASSERT_LE(cache.b1().size() + cache.b2().size(), 2 * c);
            std::vector<int> all;
            for (const auto* list : { &cache.t1(), &cache.t2(), &cache.b1(), &cache.b2() })
                all.insert(all.end(), list->begin(), list->end());
            std::sort(all.begin(), all.end());
            ASSERT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a key in two lists";
            }
        }
    }
