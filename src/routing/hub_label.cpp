/*
 * Decodes a node's hub label record: the forward list, then the backward list, each a checked
 * count followed by four varints per entry.
 */
#include "routing/hub_label.h"

#include "core/stream.h"

namespace HalvorineCore::Router {

namespace {

void ReadHubLabelEntries(InputStream& aStream, std::vector<THubLabelEntry>& aEntries)
    {
    // Each entry takes at least four bytes, one for each varint.
    aEntries.resize(aStream.CheckItemCount(aStream.ReadUintMax32(), 4));
    for (THubLabelEntry& entry: aEntries)
        {
        // Read in record order: hub and cost, then seconds into value1 and metres into value2.
        entry.hub = aStream.ReadUintMax32();
        entry.cost = aStream.ReadUintMax32();
        entry.value1 = aStream.ReadUintMax32();
        entry.value2 = aStream.ReadUintMax32();
        }
    }

} // namespace

template <> void CHubLabel::Read<InputStream>(InputStream& aStream)
    {
    forward.clear();
    backward.clear();
    ReadHubLabelEntries(aStream, forward);
    ReadHubLabelEntries(aStream, backward);
    }

} // namespace HalvorineCore::Router
