#include "mapdata/writable/rtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "support/allocation_watch.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Tree = CRTree<int, int, 2, double, 8, 4>;
using Box = Tree::Rect;
using Items = std::vector<int>;

Box MakeBox(int minX, int minY, int maxX, int maxY) { return Box { { minX, minY }, { maxX, maxY } }; }

void Insert(Tree& tree, const Box& box, int item) { tree.Insert(box.min, box.max, item); }
bool Remove(Tree& tree, const Box& box, int item) { return tree.Remove(box.min, box.max, item); }

bool Overlap(const Box& a, const Box& b)
    {
    return a.min[0] <= b.max[0] && b.min[0] <= a.max[0] && a.min[1] <= b.max[1] && b.min[1] <= a.max[1];
    }

bool Near(const Box& a, const Box& b, int tolerance)
    {
    auto close = [&](int x, int y) { return std::abs(int64_t(x) - y) <= tolerance; };
    return close(a.min[0], b.min[0]) && close(a.min[1], b.min[1]) && close(a.max[0], b.max[0]) && close(a.max[1], b.max[1]);
    }

// The order searches report items in: depth first, branches in order, into the inner branches
// that enter() accepts.
Items DepthFirst(const Tree& tree, const std::function<bool(const Box&)>& enter, const std::function<bool(const Box&)>& match)
    {
    Items items;
    std::function<void(const Tree::Node&)> walk = [&](const Tree::Node& node)
        {
        for (int i = 0; i < node.count; i++)
            if (node.level == 0 && match(node.branch[i].rect))
                items.push_back(node.branch[i].item);
            else if (node.level > 0 && enter(node.branch[i].rect))
                walk(*node.branch[i].child);
        };
    if (tree.Root())
        walk(*tree.Root());
    return items;
    }

// The items found, sorted, having checked the order they came in and the count returned.
Items Found(const Tree& tree, const Box& query)
    {
    Items found;
    const int visited = tree.Search(query.min, query.max, [&](int item) { found.push_back(item); return true; });
    EXPECT_EQ(visited, int(found.size()));
    auto overlapping = [&](const Box& box) { return Overlap(query, box); };
    EXPECT_EQ(found, DepthFirst(tree, overlapping, overlapping));
    std::sort(found.begin(), found.end());
    return found;
    }

Items FoundExact(const Tree& tree, const Box& query, int tolerance)
    {
    Items found;
    const int visited = tree.SearchExact(query.min, query.max, [&](int item) { found.push_back(item); return true; }, tolerance);
    EXPECT_EQ(visited, int(found.size()));
    auto enter = [&](const Box& box)
        {
        return int64_t(box.min[0]) - tolerance <= query.min[0] && int64_t(box.min[1]) - tolerance <= query.min[1]
            && query.max[0] <= int64_t(box.max[0]) + tolerance && query.max[1] <= int64_t(box.max[1]) + tolerance;
        };
    EXPECT_EQ(found, DepthFirst(tree, enter, [&](const Box& box) { return Near(query, box, tolerance); }));
    std::sort(found.begin(), found.end());
    return found;
    }

Items LeafItems(const Tree::Node& node)
    {
    Items items;
    for (int i = 0; i < node.count; i++)
        items.push_back(node.branch[i].item);
    return items;
    }

// The brute-force answers the tree must agree with.
class Oracle
    {
    public:
    std::map<int, Box> boxes;

    Items Overlapping(const Box& q) const
        {
        Items found;
        for (const auto& [item, b]: boxes)
            if (Overlap(q, b))
                found.push_back(item);
        return found;
        }

    Items Near(const Box& q, int tolerance) const
        {
        Items found;
        for (const auto& [item, b]: boxes)
            if (::Near(q, b, tolerance))
                found.push_back(item);
        return found;
        }
    };

/**
Walks the whole tree: every node but the root holds 4 to 8 branches, levels fall by one per step
down, every branch box is its child's cover, and the leaves hold exactly the oracle's items under
their own boxes.
*/
void ExpectSound(const Tree& tree, const Oracle& oracle)
    {
    std::map<int, Box> stored;
    std::function<void(const Tree::Node&, bool)> walk = [&](const Tree::Node& node, bool isRoot)
        {
        EXPECT_LE(node.count, 8);
        if (!isRoot)
            {
            EXPECT_GE(node.count, 4);
            }
        for (int i = 0; i < node.count; i++)
            {
            const Tree::Branch& branch = node.branch[i];
            if (node.level == 0)
                {
                EXPECT_TRUE(stored.emplace(branch.item, branch.rect).second) << "item " << branch.item << " twice";
                continue;
                }
            EXPECT_EQ(branch.child->level, node.level - 1);
            EXPECT_TRUE(branch.rect == Tree::NodeCover(*branch.child));
            walk(*branch.child, false);
            }
        };
    if (const Tree::Node* root = tree.Root())
        {
        if (root->level > 0)
            {
            EXPECT_GE(root->count, 2);
            }
        walk(*root, true);
        }
    EXPECT_TRUE(stored == oracle.boxes);
    }

TEST(RTree, AgreesWithBruteForceThroughInsertsRemovesAndSearches)
    {
    struct Phase { int extent; int size; int count; };
    // Small boxes spread out, large boxes piled on each other, and boxes at the ends of the
    // 32-bit range, where differences overflow 32 bits.
    const Phase phases[] = {
        { 100000, 2000, 6000 },
        { 1000, 800, 3000 },
        { INT32_MAX, INT32_MAX, 2000 },
        };
    std::mt19937 random(13);
    for (const Phase& phase: phases)
        {
        SCOPED_TRACE(phase.extent);
        std::uniform_int_distribution<int64_t> coordinate(-int64_t(phase.extent), phase.extent);
        std::uniform_int_distribution<int64_t> size(0, phase.size);
        auto randomBox = [&]
            {
            Box box;
            for (int d = 0; d < 2; d++)
                {
                const int64_t min = coordinate(random);
                box.min[d] = int(min);
                box.max[d] = int(std::min<int64_t>(min + size(random), INT32_MAX));
                }
            return box;
            };

        Tree tree;
        Oracle oracle;
        int nextItem = 0;
        for (int step = 0; step < phase.count; step++)
            {
            const unsigned action = random() % 16;
            if (action < 8 || oracle.boxes.empty())
                {
                const Box box = randomBox();
                Insert(tree, box, nextItem);
                oracle.boxes[nextItem++] = box;
                }
            else if (action < 12)
                {
                auto chosen = oracle.boxes.begin();
                std::advance(chosen, random() % oracle.boxes.size());
                const auto [item, box] = *chosen;
                // Neither an absent item nor a box that leads nowhere removes anything (a root leaf
                // compares items only, so any box leads to it).
                EXPECT_FALSE(Remove(tree, box, nextItem));
                const Box cover = tree.Cover();
                if (tree.Root()->level > 0 && cover.max[0] < INT32_MAX)
                    {
                    const Box elsewhere = MakeBox(cover.max[0] + 1, box.min[1], cover.max[0] + 1, box.max[1]);
                    EXPECT_FALSE(Remove(tree, elsewhere, item));
                    }
                EXPECT_TRUE(Remove(tree, box, item));
                oracle.boxes.erase(chosen);
                }
            else
                {
                const Box query = randomBox();
                const Items overlapping = oracle.Overlapping(query);
                EXPECT_EQ(Found(tree, query), overlapping);
                // Stopped at a random item, in the middle of a leaf or of the whole walk.
                if (!overlapping.empty())
                    {
                    const int stop = 1 + int(random() % overlapping.size());
                    Items calls;
                    EXPECT_EQ(tree.Search(query.min, query.max, [&](int item) { calls.push_back(item); return int(calls.size()) < stop; }), stop);
                    Items all;
                    tree.Search(query.min, query.max, [&](int item) { all.push_back(item); return true; });
                    EXPECT_EQ(calls, Items(all.begin(), all.begin() + stop));
                    }
                // A stored box, found again within each tolerance.
                auto stored = oracle.boxes.begin();
                std::advance(stored, random() % oracle.boxes.size());
                for (int tolerance: { 0, 64, phase.size / 4 })
                    EXPECT_EQ(FoundExact(tree, stored->second, tolerance), oracle.Near(stored->second, tolerance)) << tolerance;
                EXPECT_EQ(FoundExact(tree, query, phase.size / 4), oracle.Near(query, phase.size / 4));
                }
            if (step % 500 == 0)
                ExpectSound(tree, oracle);
            }
        ExpectSound(tree, oracle);
        const Tree::Node* root = tree.Root();
        ASSERT_NE(root, nullptr);
        EXPECT_GE(root->level, 2);

        // Then everything goes, in a random order; every removal keeps the tree sound.
        std::vector<std::pair<int, Box>> left(oracle.boxes.begin(), oracle.boxes.end());
        std::shuffle(left.begin(), left.end(), random);
        for (size_t i = 0; i < left.size(); i++)
            {
            EXPECT_TRUE(Remove(tree, left[i].second, left[i].first));
            oracle.boxes.erase(left[i].first);
            if (i % 97 == 0)
                ExpectSound(tree, oracle);
            }
        ExpectSound(tree, oracle);
        EXPECT_EQ(tree.Root()->level, 0);
        EXPECT_EQ(tree.Root()->count, 0);
        EXPECT_TRUE(tree.Cover() == Box { });
        }
    }

TEST(RTree, SplitsTheNinthBranchAsWorkedOut)
    {
    // Nine intervals on the x axis, inserted in this order; coordinates are doubled, so that an
    // interval w wide measures w * w times the circle constant (c below). Writing g0 and g1 for the
    // growths of the two groups' measures, a branch prefers group 0 when g1 - g0 >= 0.
    //   Seeds: the pair wasting most is #1 [1,1] and #6 [12,13]: 144 - 0 - 1 = 143c.
    //   1. #0 [1,3]:   g0 = 4, g1 = 143, diff 139 for group 0, the largest.
    //   2. #5 [11,12]: g0 = 117, g1 = 3, diff 114 for group 1 (#2 [9,11] has 81).
    //   3. #2 [9,11]:  g0 = 96, g1 = 12, diff 84 for group 1.
    //   4. #4 [7,7] (group 1), #7 [6,6] (group 0) and #8 [6,8] (group 1) all have diff 12: #7
    //      replaces #4 because group 0 holds fewer (2 against 3); #8 does not replace #7.
    //   5. #3 [6,7]:   g0 = 11, g1 = 33, diff 22 for group 0.
    //   6. #4 [7,7] and #8 [6,8] both have diff 20 for group 0, which holds 4: #4, the first,
    //      goes there. Group 0 now holds 9 - 4 = 5, so #8, left over, goes to group 1.
    const int intervals[9][2] = { { 1, 3 }, { 1, 1 }, { 9, 11 }, { 6, 7 }, { 7, 7 }, { 11, 12 }, { 12, 13 }, { 6, 6 }, { 6, 8 } };
    Tree tree;
    for (int i = 0; i < 9; i++)
        Insert(tree, MakeBox(2 * intervals[i][0], 0, 2 * intervals[i][1], 0), i);

    const Tree::Node* root = tree.Root();
    ASSERT_EQ(root->level, 1);
    ASSERT_EQ(root->count, 2);
    // The split node keeps group 0, the new node takes group 1, each in buffer order.
    EXPECT_EQ(LeafItems(*root->branch[0].child), (Items{ 0, 1, 3, 4, 7 }));
    EXPECT_EQ(LeafItems(*root->branch[1].child), (Items{ 2, 5, 6, 8 }));
    EXPECT_TRUE(root->branch[0].rect == MakeBox(2, 0, 14, 0));
    EXPECT_TRUE(root->branch[1].rect == MakeBox(12, 0, 26, 0));

    // [6,7] lies in both leaves' covers and grows neither: the first stays, as the second is not
    // smaller. [12,12] lies only in the second.
    Insert(tree, MakeBox(12, 0, 14, 0), 9);
    Insert(tree, MakeBox(24, 0, 24, 0), 10);
    EXPECT_EQ(LeafItems(*root->branch[0].child), (Items{ 0, 1, 3, 4, 7, 9 }));
    EXPECT_EQ(LeafItems(*root->branch[1].child), (Items{ 2, 5, 6, 8, 10 }));
    }

TEST(RTree, MeasureIsTheAreaOfTheCircleThroughTheCorners)
    {
    const double c = 3.1415929794311523;
    EXPECT_EQ(Tree::Measure(MakeBox(0, 0, 0, 0)), 0.0);
    EXPECT_DOUBLE_EQ(Tree::Measure(MakeBox(-3, 10, 3, 18)), 25 * c);
    EXPECT_DOUBLE_EQ(Tree::Measure(MakeBox(5, 5, 5, 9)), 4 * c);
    EXPECT_DOUBLE_EQ(Tree::Measure(MakeBox(INT32_MIN, 0, INT32_MAX, 0)), 0.25 * 4294967295.0 * 4294967295.0 * c);
    }

TEST(RTree, SearchesStopAndCount)
    {
    Tree tree;
    EXPECT_EQ(Found(tree, MakeBox(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX)), Items{ });
    for (int i = 0; i < 40; i++)
        Insert(tree, MakeBox(10 * i, 0, 10 * i + 10, 10), i);

    // Boxes that only touch the query count.
    EXPECT_EQ(Found(tree, MakeBox(-5, 10, 0, 20)), Items{ 0 });
    EXPECT_EQ(Found(tree, MakeBox(30, 5, 30, 5)), (Items{ 2, 3 }));
    EXPECT_EQ(Found(tree, MakeBox(401, 0, 500, 10)), Items{ });

    const Box box = MakeBox(0, 0, 400, 10);
    int calls = 0;
    EXPECT_EQ(tree.Search(box.min, box.max, [&](int) { calls++; return false; }), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tree.Search(box.min, box.max, [&](int) { return ++calls < 6; }), 5);
    EXPECT_EQ(tree.SearchExact(box.min, box.max, [](int) { return false; }, 400), 1);

    // The Search of a std::function; an empty one fails at the first item found.
    std::function<bool(int)> counting = [](int) { return true; };
    EXPECT_EQ(tree.Search(box.min, box.max, counting), 40);
    std::function<bool(int)> empty;
    const Box nothing = MakeBox(1000, 1000, 1001, 1001);
    EXPECT_EQ(tree.Search(nothing.min, nothing.max, empty), 0);
    EXPECT_THROW(tree.Search(box.min, box.max, empty), std::bad_function_call);
    }

TEST(RTree, SearchExactMatchesEachCoordinateWithinTheTolerance)
    {
    Tree tree;
    const Box base = MakeBox(1000, 2000, 3000, 4000);
    struct Case { int dMinX, dMinY, dMaxX, dMaxY; bool at0, at64; };
    const Case cases[] = {
        { 0, 0, 0, 0, true, true },
        { 64, -64, 64, -64, false, true },
        { -64, 0, 0, 64, false, true },
        { 65, 0, 0, 0, false, false },
        { 0, 0, 0, -65, false, false },
        { 1, 1, 1, 1, false, true },
        };
    for (int i = 0; i < int(std::size(cases)); i++)
        {
        const Case& c = cases[i];
        Insert(tree, MakeBox(base.min[0] + c.dMinX, base.min[1] + c.dMinY, base.max[0] + c.dMaxX, base.max[1] + c.dMaxY), i);
        }
    // Others around, so that inner nodes are passed through.
    for (int i = 0; i < 60; i++)
        Insert(tree, MakeBox(500 + 40 * i, 1500, 4000 - 40 * i, 5000), 100 + i);
    ASSERT_GT(tree.Root()->level, 0);
    Items at0, at64;
    for (int i = 0; i < int(std::size(cases)); i++)
        {
        if (cases[i].at0)
            at0.push_back(i);
        if (cases[i].at64)
            at64.push_back(i);
        }
    EXPECT_EQ(FoundExact(tree, base, 0), at0);
    EXPECT_EQ(FoundExact(tree, base, 64), at64);
    EXPECT_EQ(FoundExact(tree, base, -1), Items{ });
    }

TEST(RTree, RemovalReinsertsTheBranchesOfNodesBelowTheMinimum)
    {
    // Nine inserts make a root over two leaves; taking items from one leaf until it holds 3 moves
    // those 3 to the other and the tree returns to one leaf.
    Tree tree;
    Oracle oracle;
    for (int i = 0; i < 9; i++)
        {
        const Box box = MakeBox(10 * i, 0, 10 * i + 5, 5);
        Insert(tree, box, i);
        oracle.boxes[i] = box;
        }
    ASSERT_EQ(tree.Root()->level, 1);
    const Tree::Node* second = tree.Root()->branch[1].child;
    const Items secondItems = LeafItems(*second);
    ASSERT_EQ(secondItems.size(), 4u);
    EXPECT_TRUE(Remove(tree, oracle.boxes[secondItems[0]], secondItems[0]));
    oracle.boxes.erase(secondItems[0]);
    ExpectSound(tree, oracle);
    EXPECT_EQ(tree.Root()->level, 0);
    EXPECT_EQ(tree.Root()->count, 8);

    // Down to nothing, then the tree takes items again.
    while (!oracle.boxes.empty())
        {
        const auto [item, box] = *oracle.boxes.begin();
        EXPECT_TRUE(Remove(tree, box, item));
        oracle.boxes.erase(item);
        ExpectSound(tree, oracle);
        }
    EXPECT_FALSE(Remove(tree, MakeBox(0, 0, 5, 5), 0));
    Insert(tree, MakeBox(7, 7, 8, 8), 42);
    EXPECT_EQ(Found(tree, MakeBox(0, 0, 10, 10)), Items{ 42 });

    tree.RemoveAll();
    EXPECT_EQ(tree.Root(), nullptr);
    EXPECT_EQ(Found(tree, MakeBox(0, 0, 10, 10)), Items{ });
    EXPECT_FALSE(Remove(tree, MakeBox(7, 7, 8, 8), 42));
    Insert(tree, MakeBox(7, 7, 8, 8), 43);
    EXPECT_EQ(Found(tree, MakeBox(0, 0, 10, 10)), Items{ 43 });
    }

TEST(RTree, ChangesTakeNodesFromThePoolAndAllocateNothing)
    {
#ifndef HALVORINE_TEST_ASAN
    GTEST_SKIP() << "allocations are seen through AddressSanitizer's hooks";
#endif
    // A fresh tree fills its pool at the first insertion: the watch sees that.
    Tree tree;
    EXPECT_GT(LargestAllocationOf([&] { Insert(tree, MakeBox(0, 0, 1, 1), 0); }), 0u);

    // With the pool full beforehand, insertions (root splits among them) and removals (with
    // their reinsertions) allocate nothing, in a tree of up to three levels.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> coordinate(0, 10000);
    std::vector<Box> boxes{ MakeBox(0, 0, 1, 1) };
    for (int i = 1; i < 150; i++)
        {
        const int x = coordinate(random), y = coordinate(random);
        boxes.push_back(MakeBox(x, y, x + 50, y + 50));
        tree.FillPool();
        EXPECT_EQ(LargestAllocationOf([&] { Insert(tree, boxes.back(), i); }), 0u) << i;
        }
    EXPECT_EQ(tree.Root()->level, 2);
    std::vector<int> order(boxes.size());
    for (int i = 0; i < int(order.size()); i++)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    for (int item: order)
        {
        tree.FillPool();
        bool removed = false;
        EXPECT_EQ(LargestAllocationOf([&] { removed = Remove(tree, boxes[item], item); }), 0u) << item;
        EXPECT_TRUE(removed);
        }
    EXPECT_EQ(tree.Root()->count, 0);
    }

} // namespace
