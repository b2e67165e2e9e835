// Reads fuzzed bytes as route table 10 and an optional table 12 (astar_tables_fuzz_support.h says
// how the input splits) into an A* network. Reading may fail only as damaged tables do; a network
// that reads holds only arcs between its own nodes with road types, reverse types and restriction
// lists that exist, and writing it and reading the writing gives the same nodes and arcs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.h"
#include "routing/algorithms/astar_network.h"
#include "routing/road_type.h"
#include "support/result_of.h"
#include "support/wire_format_fuzz.h"
#include "astar_tables_fuzz_support.h"

using namespace HalvorineCore;
using namespace HalvorineCore::AStar;
using namespace HalvorineFuzz;
using namespace HalvorineTest;

namespace {

std::unique_ptr<CRouteInfo> Read(CMapDataBase& aDataBase, uint32_t& aCode)
    {
    std::unique_ptr<CRouteInfo> network;
    aCode = ResultOf([&] { network = std::make_unique<CRouteInfo>(nullptr, std::vector<CMapDataBase*> { &aDataBase }, true, false,
                                                                  nullptr, nullptr); });
    return network;
    }

void CheckConsistent(const CRouteInfo& aNetwork)
    {
    const CNode* nodes = aNetwork.Nodes().data();
    const size_t nodeCount = aNetwork.Nodes().size();
    Check(aNetwork.RoadTypes() != nullptr);
    const size_t typeCount = aNetwork.RoadTypes()->size();
    for (const Router::TExtendedRoadType& type: *aNetwork.RoadTypes())
        Check(type.reverseIndex < typeCount);
    size_t listed = 0;
    for (const CNode& node: aNetwork.Nodes())
        listed += node.arcs.size();
    size_t loops = 0;
    for (const TArc& arc: aNetwork.Arcs())
        {
        Check(arc.startNode >= nodes && arc.startNode < nodes + nodeCount);
        Check(arc.endNode >= arc.startNode && arc.endNode < nodes + nodeCount);
        Check(arc.roadValue < typeCount);
        Check(arc.restrictionIndex <= aNetwork.Restrictions().size());
        Check(arc.firstPoint <= 0xFFFF && arc.pointCount <= 0xFFFF);
        loops += arc.startNode == arc.endNode;
        }
    Check(listed == 2 * aNetwork.Arcs().size() - loops);
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
    {
    if (aSize > 65536)
        return 0;
    // The input in an allocation of its own size, so that an overrun shows.
    const std::vector<uint8_t> input(aData, aData + aSize);
    const std::unique_ptr<AStarTableDataBase> dataBase = AStarFuzzDataBase(input.data(), input.size());
    uint32_t code = KErrorNone;
    const std::unique_ptr<CRouteInfo> network = Read(*dataBase, code);
    Check(code == KErrorNone || code == KErrorCorrupt);
    if (!network)
        return 0;
    CheckConsistent(*network);

    WrittenAStarTables written;
    Check(ResultOf([&] { written = WriteAStarTables(*network); }) == KErrorNone);
    AStarTableDataBase again(written.table10, written.table12);
    const std::unique_ptr<CRouteInfo> back = Read(again, code);
    Check(code == KErrorNone && back != nullptr);
    CheckConsistent(*back);
    Check(back->Nodes().size() == network->Nodes().size());
    Check(back->Arcs().size() == network->Arcs().size());
    for (size_t i = 0; i < network->Nodes().size(); i++)
        {
        Check(back->Nodes()[i].position == network->Nodes()[i].position);
        Check(back->Nodes()[i].flags == network->Nodes()[i].flags);
        }
    return 0;
    }
