// The label-setting search that the offline routers share: a binary heap of (node, cost) entries
// with lazy deletion, and the search loops over it. The node state lives in the router's nodes;
// the search holds only the queue.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "routing/profile_internal.h"

namespace HalvorineCore {

/**
A binary min-heap of (node, key) entries with lazy deletion: a node's entry is not removed when
its key changes, a new one is pushed, and the searches skip entries that no longer match their
node when they reach the top.
*/
template <class TNode> class TRouteQueue
    {
    public:
    struct TEntry
        {
        TNode* node;
        Router::TRouteCost key;
        };

    bool empty() const { return iEntries.empty(); }
    void clear() { iEntries.clear(); }
    const TEntry& Top() const { return iEntries.front(); }

    void Push(TNode* aNode, Router::TRouteCost aKey)
        {
        iEntries.push_back({ aNode, aKey });
        SiftUp(iEntries.size() - 1);
        }

    // The hole left at the root runs down to a leaf through the smaller children; the last entry
    // then fills it and rises to its place, which costs fewer comparisons than sifting it down.
    void Pop()
        {
        const size_t last = iEntries.size() - 1;
        size_t hole = 0;
        for (;;)
            {
            const size_t left = hole * 2 + 1;
            if (left >= last)
                break;
            size_t child = left;
            if (left + 1 < last && iEntries[left + 1].key < iEntries[left].key)
                child = left + 1;
            iEntries[hole] = iEntries[child];
            hole = child;
            }
        if (hole != last)
            {
            iEntries[hole] = iEntries[last];
            iEntries.pop_back();
            SiftUp(hole);
            }
        else
            iEntries.pop_back();
        }

    private:
    void SiftUp(size_t aIndex)
        {
        const TEntry entry = iEntries[aIndex];
        while (aIndex > 0)
            {
            const size_t parent = (aIndex - 1) / 2;
            if (iEntries[parent].key <= entry.key)
                break;
            iEntries[aIndex] = iEntries[parent];
            aIndex = parent;
            }
        iEntries[aIndex] = entry;
        }

    std::vector<TEntry> iEntries;
    };

/**
Dijkstra's search over non-negative 32-bit costs. TRouter supplies the node operations:

- `Router::TRouteCost Cost(const TNode*) const`: the node's cost in this search;
- `void Set(TNode*, Router::TRouteCost, TArcRef)`: stores cost and predecessor arc and opens the node;
- `void Close(TNode*)`: marks the node settled;
- `bool IsReached(const TNode*) const`: the cost is valid in this search;
- `template <class F> void ForEachArc(TNode*, bool aForward, F&& f)`: calls `f(TNode* neighbour,
  Router::TRouteCost arcCost, TArcRef arc)` for each arc out of (aForward) or into the node; it may
  leave out arcs to nodes already settled;
- for CalculateRoutesToManyNodes, `bool IsTarget(const TNode*) const`, `void SetTarget(TNode*, bool)`
  and `void SetTargetReached(TNode*, bool)`;
- for CalculateRoutesBidirectionally, `Router::TRouteCost CostInOtherSearch(const TNode*, bool aForward) const`:
  the node's cost in the search of the other direction if it is settled there, else KImpassable.

KNullArc is the arc reference that means no predecessor.
*/
template <class TRouter, class TNode, class TArcRef, TArcRef KNullArc>
class TDijkstra
    {
    public:
    using TRouteCost = Router::TRouteCost;

    explicit TDijkstra(TRouter& aRouter, bool aForward = true): iRouter(aRouter), iQueue(iOwnQueue), iForward(aForward) { }
    /** A search whose queue is aQueue, which a caller keeps from search to search so that its memory is allocated once. */
    TDijkstra(TRouter& aRouter, bool aForward, TRouteQueue<TNode>& aQueue): iRouter(aRouter), iQueue(aQueue), iForward(aForward) { }
    TDijkstra(const TDijkstra&) = delete;
    TDijkstra& operator=(const TDijkstra&) = delete;

    /** The node of the lowest entry whose key is still its node's cost; stale entries met on the way are dropped. */
    TNode* PeekMin()
        {
        while (!iQueue.empty())
            {
            const auto& top = iQueue.Top();
            if (top.key == iRouter.Cost(top.node))
                return top.node;
            Pop();
            }
        return nullptr;
        }

    TNode* ExtractMin()
        {
        TNode* node = PeekMin();
        if (node)
            Pop();
        return node;
        }

    void CalculateRouteStep(TNode* aNode)
        {
        ++iSteps;
        iRouter.Close(aNode);
        const TRouteCost cost = iRouter.Cost(aNode);
        if (cost == Router::KImpassable)
            return;
        iRouter.ForEachArc(aNode, iForward, [&](TNode* aNeighbour, TRouteCost aArcCost, TArcRef aArc)
            {
            const TRouteCost e = cost + aArcCost;
            if (e < cost || e == Router::KImpassable)
                return;
            // Only a strictly cheaper path replaces the neighbour's cost: a dearer one would
            // raise it and the settled order would no longer be the cost order.
            if (iRouter.IsReached(aNeighbour) && e >= iRouter.Cost(aNeighbour))
                return;
            iRouter.Set(aNeighbour, e, aArc);
            Push(aNeighbour, e);
            });
        }

    /** Settles every node that costs less than aLimit and reports each after its arcs are relaxed, in cost order. */
    void CalculateIsochrone(TNode* aStart, uint32_t aLimit, const std::function<void(const TNode*)>& aCallback)
        {
        Start(aStart);
        while (PeekMin())
            {
            TNode* node = ExtractMin();
            if (iRouter.Cost(node) >= aLimit)
                {
                iRouter.Close(node);
                continue;
                }
            CalculateRouteStep(node);
            aCallback(node);
            }
        }

    /** Settles nodes until every reachable target is settled; the targets reached keep the reached-target mark. */
    void CalculateRoutesToManyNodes(TNode* aStart, const std::vector<TNode*>& aTargets)
        {
        Start(aStart);
        size_t count = 0;
        for (TNode* target: aTargets)
            {
            if (!target || target == aStart || iRouter.IsTarget(target))
                continue;
            iRouter.SetTarget(target, true);
            iRouter.SetTargetReached(target, false);
            ++count;
            }
        while (TNode* top = PeekMin())
            {
            if (iRouter.IsTarget(top))
                {
                // A node is taken from the queue once only, since the arcs of a settled node are
                // never relaxed into it with a lower cost; clearing the mark makes sure.
                iRouter.SetTarget(top, false);
                iRouter.SetTargetReached(top, true);
                --count;
                }
            ExtractMin();
            if (count == 0)
                {
                iRouter.Close(top);
                break;
                }
            CalculateRouteStep(top);
            }
        for (TNode* target: aTargets)
            if (target)
                iRouter.SetTarget(target, false);
        }

    /**
    A forward search from aStart against a backward one from aEnd; aMeeting receives the node the
    cheapest route passes through, or null when the two searches do not meet.
    */
    static void CalculateRoutesBidirectionally(TRouter& aRouter, TNode* aStart, TNode* aEnd, const TNode*& aMeeting)
        {
        TRouteQueue<TNode> forwardQueue;
        TRouteQueue<TNode> backwardQueue;
        CalculateRoutesBidirectionally(aRouter, aStart, aEnd, aMeeting, forwardQueue, backwardQueue);
        }

    /** The same with the two searches' queues, which the caller keeps. */
    static void CalculateRoutesBidirectionally(TRouter& aRouter, TNode* aStart, TNode* aEnd, const TNode*& aMeeting,
                                               TRouteQueue<TNode>& aForwardQueue, TRouteQueue<TNode>& aBackwardQueue)
        {
        aMeeting = nullptr;
        TDijkstra forward(aRouter, true, aForwardQueue);
        TDijkstra backward(aRouter, false, aBackwardQueue);
        forward.Start(aStart);
        backward.Start(aEnd);
        // Two 32-bit costs add up without wrapping in 64 bits.
        uint64_t best = std::numeric_limits<uint64_t>::max();
        bool forwardActive = true;
        bool backwardActive = true;
        while (!forward.iQueue.empty() || !backward.iQueue.empty())
            {
            TNode* f = forwardActive ? forward.PeekMin() : nullptr;
            TNode* b = backwardActive ? backward.PeekMin() : nullptr;
            const TRouteCost d = f ? aRouter.Cost(f) : Router::KImpassable;
            const TRouteCost e = b ? aRouter.Cost(b) : Router::KImpassable;
            forwardActive = forwardActive && d < best;
            backwardActive = backwardActive && e < best;
            if (!forwardActive && !backwardActive)
                {
                if (f)
                    aRouter.Close(forward.ExtractMin());
                if (b)
                    aRouter.Close(backward.ExtractMin());
                return;
                }
            if (d < e)
                forward.CalculateRouteStep(forward.ExtractMin());
            else if (b)
                backward.CalculateRouteStep(backward.ExtractMin());
            else if (!f)
                return; // both queues hold only stale entries
            Meet(aRouter, f, d, true, best, aMeeting);
            Meet(aRouter, b, e, false, best, aMeeting);
            }
        }

    /** The number of nodes expanded since the last search loop began. */
    uint32_t Steps() const { return iSteps; }

    private:

    void Start(TNode* aStart)
        {
        iQueue.clear();
        iRouter.Set(aStart, 0, KNullArc);
        Push(aStart, 0);
        iSteps = 0;
        }

    static void Meet(TRouter& aRouter, const TNode* aNode, TRouteCost aCost, bool aForward, uint64_t& aBest, const TNode*& aMeeting)
        {
        if (!aNode)
            return;
        const TRouteCost other = aRouter.CostInOtherSearch(aNode, aForward);
        if (other == Router::KImpassable)
            return;
        const uint64_t total = uint64_t(aCost) + other;
        if (total < aBest)
            {
            aBest = total;
            aMeeting = aNode;
            }
        }

    void Push(TNode* aNode, TRouteCost aKey) { iQueue.Push(aNode, aKey); }
    void Pop() { iQueue.Pop(); }

    TRouter& iRouter;
    TRouteQueue<TNode> iOwnQueue;
    TRouteQueue<TNode>& iQueue;
    bool iForward;
    uint32_t iSteps = 0;
    };

} // namespace HalvorineCore
