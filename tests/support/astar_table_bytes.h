// Test support: the bytes of route tables 10 and 12 (the stored A* road network), written from
// plain records by encoders of its own, so that the engine's reader is checked against a second
// reading of the layout rather than against its own writer. Every number is 64 bits wide so that
// tests can also write values that the reader must refuse.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace HalvorineTest {

/** One arc record as table 10 stores it under a node. */
struct AStarTableArc
    {
    uint64_t otherNode = 0;
    uint64_t length = 0;
    uint64_t featureInfo = 0;
    uint64_t id = 0;
    uint64_t firstPoint = 0;
    uint64_t pointCount = 2;
    float startAngle = 0;
    float endAngle = 0;
    uint64_t restrictionIndex = 0;
    };

struct AStarTableNode
    {
    int64_t x = 0;
    int64_t y = 0;
    std::vector<AStarTableArc> arcs;
    };

/** A road type of table 12's extension: FeatureInfo, reverse index, seven limits, flags. */
struct AStarTableRoadType
    {
    uint64_t featureInfo = 0;
    uint64_t reverseIndex = 0;
    std::array<float, 7> limits {};
    uint8_t flags = 0;
    };

struct AStarTables
    {
    std::vector<AStarTableNode> nodes;
    std::vector<std::vector<uint64_t>> restrictions;

    /** Table 12: the flagged node indexes in ascending order. */
    std::vector<uint64_t> trafficLights;
    /** Field 2 of table 12; the number of arcs the reader will create. */
    uint64_t arcCount = 0;
    /** Table 12 ends after the traffic lights unless this is set. */
    bool withRoadTypes = false;
    uint64_t marker = 1;
    std::vector<AStarTableRoadType> roadTypes;
    /** One per arc in the order the reader creates them. */
    std::vector<uint64_t> arcRoadTypes;
    };

class AStarTableBytes
    {
    public:
    static void Varint(std::vector<uint8_t>& aOut, uint64_t aValue)
        {
        while (aValue >= 0x80)
            {
            aOut.push_back(uint8_t(aValue | 0x80));
            aValue >>= 7;
            }
        aOut.push_back(uint8_t(aValue));
        }

    static void Zigzag(std::vector<uint8_t>& aOut, int64_t aValue)
        {
        Varint(aOut, (uint64_t(aValue) << 1) ^ uint64_t(aValue >> 63));
        }

    static void FloatBigEndian(std::vector<uint8_t>& aOut, float aValue)
        {
        const uint32_t bits = std::bit_cast<uint32_t>(aValue);
        for (int shift = 24; shift >= 0; shift -= 8)
            aOut.push_back(uint8_t(bits >> shift));
        }

    static std::vector<uint8_t> Table10(const AStarTables& aTables)
        {
        std::vector<uint8_t> out;
        Varint(out, aTables.nodes.size());
        for (const AStarTableNode& node: aTables.nodes)
            {
            Zigzag(out, node.x);
            Zigzag(out, node.y);
            }
        Varint(out, aTables.restrictions.size());
        for (const std::vector<uint64_t>& list: aTables.restrictions)
            {
            Varint(out, list.size());
            for (const uint64_t code: list)
                Varint(out, code);
            }
        for (const AStarTableNode& node: aTables.nodes)
            {
            Varint(out, node.arcs.size());
            for (const AStarTableArc& arc: node.arcs)
                {
                Varint(out, arc.otherNode);
                Varint(out, arc.length);
                Varint(out, arc.featureInfo);
                Varint(out, arc.id);
                Varint(out, arc.firstPoint);
                Varint(out, arc.pointCount);
                FloatBigEndian(out, arc.startAngle);
                FloatBigEndian(out, arc.endAngle);
                Varint(out, arc.restrictionIndex);
                }
            }
        return out;
        }

    static std::vector<uint8_t> Table12(const AStarTables& aTables)
        {
        std::vector<uint8_t> out;
        Varint(out, 0);
        Varint(out, aTables.arcCount);
        Varint(out, aTables.trafficLights.size());
        uint64_t next = 0;
        for (const uint64_t light: aTables.trafficLights)
            {
            Varint(out, light - next);
            next = light + 1;
            }
        if (!aTables.withRoadTypes)
            return out;
        Varint(out, aTables.marker);
        Varint(out, aTables.roadTypes.size());
        for (const AStarTableRoadType& type: aTables.roadTypes)
            {
            Varint(out, type.featureInfo);
            Varint(out, type.reverseIndex);
            for (const float limit: type.limits)
                FloatBigEndian(out, limit);
            out.push_back(type.flags);
            }
        for (const uint64_t index: aTables.arcRoadTypes)
            Varint(out, index);
        return out;
        }
    };

} // namespace HalvorineTest
