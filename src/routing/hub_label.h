// Hub labels: for a node, the hubs it reaches going forwards and the hubs it is reached from going
// backwards, each with cost, time and distance, so that the best route between two nodes is the
// best hub the two labels share (FindBestRoute), found without a search.
#pragma once

#include <vector>

#include "routing/routable_set.h"

namespace HalvorineCore {

class InputStream;

namespace Router {

/** A node's hub label; an entry's value1 is seconds and value2 metres. */
class CHubLabel
    {
    public:
    /**
    Replaces both lists from a record: a varint count of forward entries, each as four varints (hub,
    cost, time, distance), then the backward entries the same way. Counts are checked against what
    the stream holds; a varint longer than 32 bits is KErrorCorrupt.
    */
    template <class TStream> void Read(TStream& aStream);

    /** Ascending by hub. */
    std::vector<THubLabelEntry> forward;
    std::vector<THubLabelEntry> backward;
    };

template <> void CHubLabel::Read<InputStream>(InputStream& aStream);

} // namespace Router

} // namespace HalvorineCore
