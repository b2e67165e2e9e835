// A two-dimensional R-tree over integer boxes: quadratic split, removal by reinsertion, and a pool
// of spare nodes so that a change never allocates.
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace HalvorineCore {

/**
An R-tree (Guttman) indexing items by closed boxes: min <= max on each axis, and a box whose min
equals its max on an axis is a line or a point. Nodes hold KMinBranches to KMaxBranches branches;
the root may hold fewer. An overfull node is split quadratically: the pair of branches that would
waste most space seeds two groups, then the branch with the strongest preference joins its group,
until one group is so large that the rest must go to the other. Space is measured by the area of
the circle through a box's corners, so that a line or a point still has a size. A removal takes
the item from its leaf; nodes that fall below the minimum leave the tree and their branches are
inserted again.

Items are compared by value and never dereferenced: in practice they are pointers.

Every node a change needs comes from a pool of spare nodes, brought to KPoolNodes before the change
touches the tree, and every node it gives up goes back to the pool. A removal whose reinsertions
could take more first adds what they could take. So the only allocation, and thus the only
exception, comes before any structural change. The pool, which a removal may leave larger, is
brought back to KPoolNodes by the next change.

Not thread-safe: its owner guards it.
*/
template<class TItem, class TCoord, int KDims, class TReal, int KMaxBranches, int KMinBranches> class CRTree
    {
    // The measure's constant is the unit circle's; the widened arithmetic of SearchExact needs
    // coordinates that fit 32 bits.
    static_assert(KDims == 2, "the measure is an area of a circle");
    static_assert(std::is_integral_v<TCoord> && sizeof(TCoord) <= 4);
    static_assert(std::is_floating_point_v<TReal>);
    static_assert(std::is_trivially_copyable_v<TItem>);
    static_assert(KMinBranches >= 2 && KMinBranches <= KMaxBranches / 2);

    public:
    /** The spare nodes held at the start of every change. */
    static constexpr int KPoolNodes = 32;

    struct Rect
        {
        TCoord min[KDims];
        TCoord max[KDims];
        bool operator==(const Rect&) const = default;
        };

    struct Node;

    /** A box and what it covers: a child node in an inner node, an item in a leaf. */
    struct Branch
        {
        Rect rect;
        union
            {
            Node* child;
            TItem item;
            };
        };

    struct Node
        {
        int32_t count;
        /** 0 for a leaf, n for a node whose children have level n - 1; -1 while being refilled. */
        int32_t level;
        Branch branch[KMaxBranches];
        /** The next spare node while this one lies in the pool. */
        Node* next;

        bool IsLeaf() const { return level <= 0; }
        };

    CRTree() = default;
    CRTree(const CRTree&) = delete;
    CRTree& operator=(const CRTree&) = delete;
    ~CRTree()
        {
        if (m_root)
            RemoveAllRec(*m_root);
        while (m_pool)
            {
            Node* node = m_pool;
            m_pool = node->next;
            delete node;
            }
        }

    /** Adds aItem under the box aMin..aMax (KDims coordinates each). */
    void Insert(const TCoord* aMin, const TCoord* aMax, const TItem& aItem)
        {
        // An insertion takes at most one node per level and a new root, L + 2 in a tree of level L,
        // which holds at least 2 * 4^L items: the pool suffices for any tree that fits in memory.
        FillPool();
        if (!m_root)
            {
            m_root = TakeNode();
            m_root->level = 0;
            }
        Branch branch;
        branch.rect = MakeRect(aMin, aMax);
        branch.item = aItem;
        InsertRect(branch, 0);
        }

    /**
    Removes aItem, stored under the box aMin..aMax. The box only guides the descent, which follows
    every branch overlapping it; the item is found by identity. An item that is not there, or a
    box that does not lead to it, changes nothing. True when the item was removed.
    */
    bool Remove(const TCoord* aMin, const TCoord* aMax, const TItem& aItem)
        {
        FillPool();
        return m_root && RemoveRect(MakeRect(aMin, aMax), aItem);
        }

    /** Empties the tree, keeping KPoolNodes spare nodes. */
    void RemoveAll()
        {
        if (m_root)
            RemoveAllRec(*m_root);
        m_root = nullptr;
        FillPool();
        }

    /** Brings the pool of spare nodes to exactly KPoolNodes; the tree is untouched. */
    void FillPool()
        {
        while (m_poolSize > KPoolNodes)
            {
            Node* node = m_pool;
            m_pool = node->next;
            m_poolSize--;
            delete node;
            }
        GrowPool(KPoolNodes);
        }

    /**
    Calls aCallback(item) for every item whose box overlaps or touches aMin..aMax, until it returns
    false. Returns the number of calls made, the one that stopped the search included. aCallback is
    any callable taking an item and returning bool, a std::function among them; an empty
    std::function throws std::bad_function_call at the first item found.
    */
    template<class F> int Search(const TCoord* aMin, const TCoord* aMax, F&& aCallback) const
        {
        int visited = 0;
        if (m_root)
            {
            const Rect query = MakeRect(aMin, aMax);
            auto overlaps = [&query](const Rect& aRect) { return Overlap(query, aRect); };
            SearchLevel(&m_root, 1, m_root->level, overlaps, overlaps, visited, aCallback);
            }
        return visited;
        }

    /**
    As Search, for the items whose box equals aMin..aMax within aTolerance on each of its
    coordinates.
    */
    template<class F> int SearchExact(const TCoord* aMin, const TCoord* aMax, F&& aCallback, int aTolerance) const
        {
        int visited = 0;
        if (m_root)
            {
            const Rect query = MakeRect(aMin, aMax);
            // An inner box widened by the tolerance must hold the query for a match to lie below.
            auto enter = [&](const Rect& aRect) { return ContainsWidened(aRect, query, aTolerance); };
            auto match = [&](const Rect& aRect) { return WithinTolerance(query, aRect, aTolerance); };
            SearchLevel(&m_root, 1, m_root->level, enter, match, visited, aCallback);
            }
        return visited;
        }

    /** The root, null before the first insertion and after RemoveAll. */
    const Node* Root() const { return m_root; }

    /** The union of the root's branches: the box of every item, all zeros for an empty tree. */
    Rect Cover() const { return m_root ? NodeCover(*m_root) : Rect { }; }

    /** The smallest box holding every branch of aNode; all zeros for a node without branches. */
    static Rect NodeCover(const Node& aNode)
        {
        if (aNode.count == 0)
            return Rect { };
        Rect cover = aNode.branch[0].rect;
        for (int i = 1; i < aNode.count; i++)
            cover = Combine(cover, aNode.branch[i].rect);
        return cover;
        }

    /**
    The area of the circle through the box's corners, in TReal; coordinates are converted before
    they are subtracted. The radius is taken and squared again rather than skipped: the rounding
    that adds decides which measures come out equal, and the choices between branches break ties
    on equality.
    */
    static TReal Measure(const Rect& aRect)
        {
        TReal sumOfSquares = 0;
        for (int d = 0; d < KDims; d++)
            {
            const TReal halfExtent = (TReal(aRect.max[d]) - TReal(aRect.min[d])) * TReal(0.5);
            sumOfSquares += halfExtent * halfExtent;
            }
        const TReal radius = std::sqrt(sumOfSquares);
        return radius * radius * KUnitCircle;
        }

    private:
    // The single-precision value of 3.141593, widened.
    static constexpr TReal KUnitCircle = TReal(3.1415929794311523);
    static constexpr int KBuffer = KMaxBranches + 1;
    // A tree of level L holds at least 2 * KMinBranches^L items: no tree that fits in memory
    // comes near this depth.
    static constexpr int KMaxDepth = 64;
    // Nodes of one level that a search gathers before it goes down: 512 bytes of stack a level.
    static constexpr int KFrontier = 64;

    /** The working state of one split: the overfull node's branches and the two growing groups. */
    struct PartitionVars
        {
        int partition[KBuffer];     // group 0 or 1 of each buffered branch, -1 while unassigned
        int total;
        int minFill;
        bool taken[KBuffer];
        int count[2];
        Rect cover[2];
        TReal area[2];
        Branch buffer[KBuffer];
        int branchCount;
        Rect coverAll;
        TReal coverAllArea;
        };

    /** One step of the way down to a leaf: a node and the branch taken in it. */
    struct PathStep
        {
        Node* node;
        int index;
        };

    static Rect MakeRect(const TCoord* aMin, const TCoord* aMax)
        {
        Rect rect;
        for (int d = 0; d < KDims; d++)
            {
            rect.min[d] = aMin[d];
            rect.max[d] = aMax[d];
            }
        return rect;
        }

    static Rect Combine(const Rect& aA, const Rect& aB)
        {
        Rect rect;
        for (int d = 0; d < KDims; d++)
            {
            rect.min[d] = aA.min[d] < aB.min[d] ? aA.min[d] : aB.min[d];
            rect.max[d] = aA.max[d] > aB.max[d] ? aA.max[d] : aB.max[d];
            }
        return rect;
        }

    /** Closed boxes: touching counts. */
    static bool Overlap(const Rect& aA, const Rect& aB)
        {
        for (int d = 0; d < KDims; d++)
            if (aA.min[d] > aB.max[d] || aB.min[d] > aA.max[d])
                return false;
        return true;
        }

    static Branch ChildBranch(Node* aChild)
        {
        Branch branch;
        branch.rect = NodeCover(*aChild);
        branch.child = aChild;
        return branch;
        }

    /** Adds spare nodes until the pool holds at least aNodes. */
    void GrowPool(int aNodes)
        {
        while (m_poolSize < aNodes)
            {
            Node* node = new Node;
            node->next = m_pool;
            m_pool = node;
            m_poolSize++;
            }
        }

    Node* TakeNode()
        {
        Node* node = m_pool;
        m_pool = node->next;
        m_poolSize--;
        node->count = 0;
        node->level = -1;
        return node;
        }

    void ReturnNode(Node* aNode)
        {
        aNode->next = m_pool;
        m_pool = aNode;
        m_poolSize++;
        }

    /** Inserts aBranch into a node of level aLevel, growing a new root when the old one splits. */
    void InsertRect(const Branch& aBranch, int aLevel)
        {
        Node* newNode = nullptr;
        if (InsertRectRec(aBranch, *m_root, newNode, aLevel))
            {
            Node* root = TakeNode();
            root->level = m_root->level + 1;
            root->branch[0] = ChildBranch(m_root);
            root->branch[1] = ChildBranch(newNode);
            root->count = 2;
            m_root = root;
            }
        }

    /** True when aNode split, its other half in aNewNode. */
    bool InsertRectRec(const Branch& aBranch, Node& aNode, Node*& aNewNode, int aLevel)
        {
        if (aNode.level > aLevel)
            {
            Branch& chosen = aNode.branch[PickBranch(aBranch.rect, aNode)];
            Node* otherNode = nullptr;
            if (!InsertRectRec(aBranch, *chosen.child, otherNode, aLevel))
                {
                chosen.rect = Combine(aBranch.rect, chosen.rect);
                return false;
                }
            chosen.rect = NodeCover(*chosen.child);
            return AddBranch(ChildBranch(otherNode), aNode, aNewNode);
            }
        if (aNode.level == aLevel)
            return AddBranch(aBranch, aNode, aNewNode);
        return false;
        }

    /** Appends aBranch, or splits a full aNode and reports its other half in aNewNode. */
    bool AddBranch(const Branch& aBranch, Node& aNode, Node*& aNewNode)
        {
        if (aNode.count < KMaxBranches)
            {
            aNode.branch[aNode.count++] = aBranch;
            return false;
            }
        PartitionVars vars;
        for (int i = 0; i < KMaxBranches; i++)
            vars.buffer[i] = aNode.branch[i];
        vars.buffer[KMaxBranches] = aBranch;
        vars.branchCount = KBuffer;
        vars.coverAll = vars.buffer[0].rect;
        for (int i = 1; i < KBuffer; i++)
            vars.coverAll = Combine(vars.coverAll, vars.buffer[i].rect);
        vars.coverAllArea = Measure(vars.coverAll);

        const int level = aNode.level;
        aNode.count = 0;
        aNode.level = -1;
        ChoosePartition(vars, KMinBranches);
        aNewNode = TakeNode();
        aNode.level = aNewNode->level = level;
        LoadNodes(aNode, *aNewNode, vars);
        return true;
        }

    /**
    The branch whose box grows least to take aRect; of equal growths the first, unless a later one
    is strictly smaller.
    */
    static int PickBranch(const Rect& aRect, const Node& aNode)
        {
        int best = 0;
        TReal bestGrowth = 0;
        TReal bestArea = 0;
        for (int i = 0; i < aNode.count; i++)
            {
            const Rect& rect = aNode.branch[i].rect;
            const TReal area = Measure(rect);
            const TReal growth = Measure(Combine(aRect, rect)) - area;
            if (i == 0 || growth < bestGrowth || (growth == bestGrowth && area < bestArea))
                {
                best = i;
                bestGrowth = growth;
                bestArea = area;
                }
            }
        return best;
        }

    static void ChoosePartition(PartitionVars& aVars, int aMinFill)
        {
        aVars.total = aVars.branchCount;
        aVars.minFill = aMinFill;
        aVars.count[0] = aVars.count[1] = 0;
        aVars.area[0] = aVars.area[1] = 0;
        for (int i = 0; i < aVars.total; i++)
            {
            aVars.taken[i] = false;
            aVars.partition[i] = -1;
            }
        PickSeeds(aVars);

        // Once a group holds total - minFill, the other needs all that remain to reach minFill.
        const int full = aVars.total - aVars.minFill;
        while (aVars.count[0] + aVars.count[1] < aVars.total && aVars.count[0] < full && aVars.count[1] < full)
            {
            TReal biggestDiff = -1;
            int chosen = 0;
            int betterGroup = 0;
            for (int i = 0; i < aVars.total; i++)
                {
                if (aVars.taken[i])
                    continue;
                const Rect& rect = aVars.buffer[i].rect;
                const TReal growth0 = Measure(Combine(rect, aVars.cover[0])) - aVars.area[0];
                const TReal growth1 = Measure(Combine(rect, aVars.cover[1])) - aVars.area[1];
                TReal diff = growth1 - growth0;
                int group = 0;
                if (diff < 0)
                    {
                    group = 1;
                    diff = -diff;
                    }
                if (diff > biggestDiff)
                    {
                    biggestDiff = diff;
                    chosen = i;
                    betterGroup = group;
                    }
                else if (diff == biggestDiff && aVars.count[group] < aVars.count[betterGroup])
                    {
                    chosen = i;
                    betterGroup = group;
                    }
                }
            Classify(chosen, betterGroup, aVars);
            }

        if (aVars.count[0] + aVars.count[1] < aVars.total)
            {
            const int group = aVars.count[0] >= full ? 1 : 0;
            for (int i = 0; i < aVars.total; i++)
                if (!aVars.taken[i])
                    Classify(i, group, aVars);
            }
        }

    /** Seeds the groups with the pair that wastes most: the most space their union holds beyond them. */
    static void PickSeeds(PartitionVars& aVars)
        {
        TReal area[KBuffer];
        for (int i = 0; i < aVars.total; i++)
            area[i] = Measure(aVars.buffer[i].rect);
        TReal worst = -aVars.coverAllArea - 1;
        int seed0 = 0;
        int seed1 = 1;
        for (int i = 0; i < aVars.total - 1; i++)
            for (int j = i + 1; j < aVars.total; j++)
                {
                const TReal waste = Measure(Combine(aVars.buffer[i].rect, aVars.buffer[j].rect)) - area[i] - area[j];
                if (waste > worst)
                    {
                    worst = waste;
                    seed0 = i;
                    seed1 = j;
                    }
                }
        Classify(seed0, 0, aVars);
        Classify(seed1, 1, aVars);
        }

    static void Classify(int aIndex, int aGroup, PartitionVars& aVars)
        {
        aVars.partition[aIndex] = aGroup;
        aVars.taken[aIndex] = true;
        const Rect& rect = aVars.buffer[aIndex].rect;
        aVars.cover[aGroup] = aVars.count[aGroup] == 0 ? rect : Combine(rect, aVars.cover[aGroup]);
        aVars.area[aGroup] = Measure(aVars.cover[aGroup]);
        aVars.count[aGroup]++;
        }

    /** Group 0 goes to aNode and group 1 to aNewNode, each in buffer order. */
    static void LoadNodes(Node& aNode, Node& aNewNode, const PartitionVars& aVars)
        {
        for (int i = 0; i < aVars.total; i++)
            {
            Node& target = aVars.partition[i] == 0 ? aNode : aNewNode;
            target.branch[target.count++] = aVars.buffer[i];
            }
        }

    bool RemoveRect(const Rect& aRect, const TItem& aItem)
        {
        // The way is found before anything changes, so that the pool can first be made large
        // enough for the reinsertions the removal will cause.
        PathStep path[KMaxDepth];
        int depth = 0;
        if (!FindLeaf(aRect, aItem, *m_root, path, depth))
            return false;
        GrowPool(NodesForReinsertion(path, depth));

        // Take the item from its leaf, then walk up: a node still holding the minimum gets its
        // branch box made to fit; one that fell below it leaves the tree for reinsertion.
        Node* removed[KMaxDepth];
        int removedCount = 0;
        Node& leaf = *path[depth - 1].node;
        leaf.branch[path[depth - 1].index] = leaf.branch[--leaf.count];
        for (int step = depth - 2; step >= 0; step--)
            {
            Node& node = *path[step].node;
            Branch& branch = node.branch[path[step].index];
            if (branch.child->count >= KMinBranches)
                branch.rect = NodeCover(*branch.child);
            else
                {
                removed[removedCount++] = branch.child;
                branch = node.branch[--node.count];
                }
            }

        // The highest node first; its branches in order, each at the node's own level.
        while (removedCount > 0)
            {
            Node* node = removed[--removedCount];
            for (int i = 0; i < node->count; i++)
                InsertRect(node->branch[i], node->level);
            ReturnNode(node);
            }

        if (m_root->count == 1 && m_root->level > 0)
            {
            Node* oldRoot = m_root;
            m_root = oldRoot->branch[0].child;
            ReturnNode(oldRoot);
            }
        return true;
        }

    /**
    Finds aItem by a depth-first walk through the branches overlapping aRect, in branch order, and
    records the way to it. Leaves compare items only, not boxes.
    */
    static bool FindLeaf(const Rect& aRect, const TItem& aItem, Node& aNode, PathStep* aPath, int& aDepth)
        {
        if (aNode.IsLeaf())
            {
            for (int i = 0; i < aNode.count; i++)
                if (aNode.branch[i].item == aItem)
                    {
                    aPath[aDepth++] = PathStep { &aNode, i };
                    return true;
                    }
            return false;
            }
        for (int i = 0; i < aNode.count; i++)
            if (Overlap(aRect, aNode.branch[i].rect))
                {
                aPath[aDepth++] = PathStep { &aNode, i };
                if (FindLeaf(aRect, aItem, *aNode.branch[i].child, aPath, aDepth))
                    return true;
                aDepth--;
                }
        return false;
        }

    /**
    A bound on the nodes that the reinsertions of a removal along aPath may take. The nodes that
    will fall below the minimum are known from their counts; each of their branches is inserted at
    the node's level j and splits at most every node from level j to the root, plus a new root. A
    new root holds 2 branches and gains at most one per insertion, so it splits again only after
    KMaxBranches - 1 more.
    */
    int NodesForReinsertion(const PathStep* aPath, int aDepth) const
        {
        int insertions = 0;
        int levelSum = 0;
        for (int step = aDepth - 1; step >= 1; step--)
            {
            const Node& node = *aPath[step].node;
            const int remaining = node.count - 1;
            if (remaining >= KMinBranches)
                break;
            insertions += remaining;
            levelSum += remaining * node.level;
            }
        if (insertions == 0)
            return 0;
        const int rootSplits = 1 + (insertions - 1) / (KMaxBranches - 1);
        return insertions * (m_root->level + rootSplits + 1) - levelSum + rootSplits;
        }

    /** Returns aNode and every node beneath it to the pool. */
    void RemoveAllRec(Node& aNode)
        {
        if (!aNode.IsLeaf())
            for (int i = 0; i < aNode.count; i++)
                RemoveAllRec(*aNode.branch[i].child);
        ReturnNode(&aNode);
        }

    /**
    Both searches walk down the tree a level at a time, over a frontier of nodes in the order in
    which a depth-first walk would reach them: the children of each frontier node, in branch order,
    make the next level's frontier. So items are met in depth-first order, a stop ends the walk at
    the same item, and the children of a whole stretch of the frontier are fetched from memory
    together rather than one after another. Inner branches are entered where aEnter(box) holds and
    leaf items visited where aMatch(box) does.
    */
    template<class Enter, class Match, class F>
    static bool SearchLevel(const Node* const* aNodes, int aCount, int aLevel, const Enter& aEnter, const Match& aMatch, int& aVisited, F& aCallback)
        {
        if (aLevel <= 0)
            {
            for (int k = 0; k < aCount; k++)
                {
                const Node& leaf = *aNodes[k];
                for (int i = 0; i < leaf.count; i++)
                    if (aMatch(leaf.branch[i].rect))
                        {
                        aVisited++;
                        if (!aCallback(leaf.branch[i].item))
                            return false;
                        }
                }
            return true;
            }
        const Node* children[KFrontier];
        int count = 0;
        for (int k = 0; k < aCount; k++)
            {
            // A full stretch is searched to the bottom before the walk goes on.
            if (count > KFrontier - KMaxBranches)
                {
                if (!SearchLevel(children, count, aLevel - 1, aEnter, aMatch, aVisited, aCallback))
                    return false;
                count = 0;
                }
            const Node& node = *aNodes[k];
            for (int i = 0; i < node.count; i++)
                if (aEnter(node.branch[i].rect))
                    {
                    Prefetch(node.branch[i].child);
                    children[count++] = node.branch[i].child;
                    }
            }
        return count == 0 || SearchLevel(children, count, aLevel - 1, aEnter, aMatch, aVisited, aCallback);
        }

    /** Asks for every cache line of a node that a search reads: the count, the level and the branches. */
    static void Prefetch(const Node* aNode)
        {
        const uintptr_t end = reinterpret_cast<uintptr_t>(aNode->branch + KMaxBranches);
        for (uintptr_t line = reinterpret_cast<uintptr_t>(aNode) & ~uintptr_t(63); line < end; line += 64)
            __builtin_prefetch(reinterpret_cast<const void*>(line));
        }

    // In 64 bits, where coordinates and tolerance cannot overflow.
    static bool WithinTolerance(const Rect& aQuery, const Rect& aRect, int aTolerance)
        {
        for (int d = 0; d < KDims; d++)
            {
            const int64_t minDiff = int64_t(aQuery.min[d]) - aRect.min[d];
            const int64_t maxDiff = int64_t(aQuery.max[d]) - aRect.max[d];
            if (minDiff > aTolerance || -minDiff > aTolerance || maxDiff > aTolerance || -maxDiff > aTolerance)
                return false;
            }
        return true;
        }

    static bool ContainsWidened(const Rect& aRect, const Rect& aQuery, int aTolerance)
        {
        for (int d = 0; d < KDims; d++)
            if (int64_t(aRect.min[d]) - aTolerance > aQuery.min[d] || aQuery.max[d] > int64_t(aRect.max[d]) + aTolerance)
                return false;
        return true;
        }

    Node* m_root = nullptr;
    Node* m_pool = nullptr;
    int32_t m_poolSize = 0;
    };

} // namespace HalvorineCore
