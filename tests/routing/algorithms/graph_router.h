// Test support: a directed graph for the shared Dijkstra search, with one label per node and
// search direction, the way the bidirectional routers keep them.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "routing/profile_internal.h"

namespace HalvorineTest {

// Marks a label with no predecessor arc: Close gives it to nodes it closes without a cost, and
// ChainCost stops when it meets it.
constexpr uint32_t KNoArc = 0xFFFFFFFF;

// A generation number tells the labels of the current search from stale ones.
class GraphRouter
    {
    public:
    // One label per node in each search direction; its cost, arc and closed flag count only while
    // generation equals the router's current generation, and index ties the forward and backward
    // labels of one node together.
    struct Label
        {
        uint32_t index = 0;
        uint32_t generation = 0;
        HalvorineCore::Router::TRouteCost cost = 0;
        uint32_t arc = KNoArc;
        bool closed = false;
        bool target = false;
        bool reached = false;
        };
    struct Arc
        {
        uint32_t from;
        uint32_t to;
        HalvorineCore::Router::TRouteCost cost;
        };

    // Both label vectors are sized here and never resized after, so the pointers that Node returns
    // stay valid for the router's lifetime.
    explicit GraphRouter(uint32_t aNodes): iOut(aNodes), iIn(aNodes)
        {
        for (auto& labels: iLabels)
            {
            labels.resize(aNodes);
            for (uint32_t i = 0; i < aNodes; i++)
                labels[i].index = i;
            }
        }

    // The id is the arc's position in iArcs; listing it under aFrom's outgoing and aTo's incoming
    // arcs lets ForEachArc run either direction. aFrom and aTo must be below the node count given
    // to the constructor.
    uint32_t AddArc(uint32_t aFrom, uint32_t aTo, HalvorineCore::Router::TRouteCost aCost)
        {
        const uint32_t id = uint32_t(iArcs.size());
        iArcs.push_back({ aFrom, aTo, aCost });
        iOut[aFrom].push_back(id);
        iIn[aTo].push_back(id);
        return id;
        }

    Label* Node(uint32_t aIndex, bool aForward = true) { return &iLabels[aForward ? 0 : 1][aIndex]; }
    const std::vector<Arc>& Arcs() const { return iArcs; }
    size_t NodeCount() const { return iOut.size(); }
    // Raising the generation makes every label stale at once without touching any of them.
    void NewSearch() { ++iGeneration; iSettled = 0; }
    /** The nodes closed since the last NewSearch. */
    uint64_t Settled() const { return iSettled; }

    // A stale label reads as cost 0, not as its cost from an earlier search.
    HalvorineCore::Router::TRouteCost Cost(const Label* aNode) const { return aNode->generation == iGeneration ? aNode->cost : 0; }
    bool IsReached(const Label* aNode) const { return aNode->generation == iGeneration; }
    void Set(Label* aNode, HalvorineCore::Router::TRouteCost aCost, uint32_t aArc)
        {
        aNode->generation = iGeneration;
        aNode->cost = aCost;
        aNode->arc = aArc;
        aNode->closed = false;
        }
    // A node closed without a Set in this search gets KImpassable and no arc, so nothing from an
    // earlier search leaks into it.
    void Close(Label* aNode)
        {
        if (aNode->generation != iGeneration)
            {
            aNode->generation = iGeneration;
            aNode->cost = HalvorineCore::Router::KImpassable;
            aNode->arc = KNoArc;
            }
        aNode->closed = true;
        iSettled++;
        }
    // Neighbours already closed in this search are skipped; aVisit receives the neighbour's label
    // in the same direction, the arc's cost and its id.
    template <class F> void ForEachArc(Label* aNode, bool aForward, F&& aVisit)
        {
        for (uint32_t id: (aForward ? iOut : iIn)[aNode->index])
            {
            const Arc& arc = iArcs[id];
            Label* next = Node(aForward ? arc.to : arc.from, aForward);
            if (next->generation == iGeneration && next->closed)
                continue;
            aVisit(next, arc.cost, id);
            }
        }
    bool IsTarget(const Label* aNode) const { return aNode->target; }
    void SetTarget(Label* aNode, bool aOn) { aNode->target = aOn; }
    void SetTargetReached(Label* aNode, bool aOn) { aNode->reached = aOn; }
    // Looks up the same node in the opposite search, and gives its cost only once it is closed
    // there, else KImpassable.
    HalvorineCore::Router::TRouteCost CostInOtherSearch(const Label* aNode, bool aForward) const
        {
        const Label& other = iLabels[aForward ? 1 : 0][aNode->index];
        return other.generation == iGeneration && other.closed ? other.cost : HalvorineCore::Router::KImpassable;
        }

    // A label is forward exactly when its address lies inside the forward label vector.
    bool IsForward(const Label* aNode) const { return aNode >= iLabels[0].data() && aNode < iLabels[0].data() + iLabels[0].size(); }

    // The cost of the predecessor chain from the node back to the search's origin, summed anew.
    uint64_t ChainCost(const Label* aNode, bool aForward) const
        {
        uint64_t sum = 0;
        // A chain longer than the number of arcs must repeat an arc, so the loop gives up with the
        // largest value: with 3 arcs, the fifth step returns it.
        for (size_t guard = 0; aNode->arc != KNoArc; guard++)
            {
            if (guard > iArcs.size())
                return std::numeric_limits<uint64_t>::max();
            const Arc& arc = iArcs[aNode->arc];
            sum += arc.cost;
            // Forward chains step back to an arc's from node, backward chains to its to node.
            aNode = &iLabels[aForward ? 0 : 1][aForward ? arc.from : arc.to];
            }
        return sum;
        }

    private:
    std::vector<Arc> iArcs;
    std::vector<std::vector<uint32_t>> iOut;
    std::vector<std::vector<uint32_t>> iIn;
    std::vector<Label> iLabels[2];
    // Starts at 1 so labels built with generation 0 read as unreached.
    uint32_t iGeneration = 1;
    uint64_t iSettled = 0;
    };

} // namespace HalvorineTest
