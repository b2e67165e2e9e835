// Test support for the TECH router's tests: route tables 15 and 17 written by the test writer,
// opened as map databases behind a map view, and Boost.Graph's Dijkstra over the uncontracted
// turn-expanded graph to check routes by.
#pragma once

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/stream.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "routing/algorithms/tech_router.h"
#include "routing/route_param.h"
#include "routing/route_profile.h"
#include "routing/routing_view.h"
#include "support/ch_contractor.h"
#include "support/tech_contractor.h"
#include "support/te_network.h"
#include "support/tech_writer.h"

namespace HalvorineTest {

/** A car profile's section over the hierarchy of aGraph. */
inline TechSection TechCarSection(const TechGraph& aGraph, bool aLabels = true)
    {
    return TechSection { ChProfileXml(HalvorineCore::RouteProfile(HalvorineCore::RouteProfileType::KCar)), TechContract(aGraph, aLabels) };
    }

/** The map files of a table, opened as databases of one map view (the first the main one). */
class TechTables
    {
    public:
    explicit TechTables(std::vector<TechMapFile> aFiles, unsigned aTable):
        files(std::move(aFiles)),
        table(aTable)
        {
        for (TechMapFile& file: files)
            {
            auto dataBase = std::make_unique<HalvorineCore::CType1MapDataBase>(
                std::make_unique<HalvorineCore::MemoryInputStream>(file.file.bytes.data(), int64_t(file.file.bytes.size())));
            dataBases.push_back(dataBase.get());
            if (!view)
                view = std::make_unique<RoutingView>(std::move(dataBase));
            else
                view->Add(std::move(dataBase));
            }
        }

    static TechTables Table15(const MapFileDescription& aMap, const std::vector<TechSection>& aSections,
                              const TechTableOptions& aOptions = { })
        {
        return TechTables({ WriteTable15MapFile(aMap, aSections, Readable(aOptions)) }, 15);
        }

    static TechTables Table17(const MapFileDescription& aMap, uint32_t aGraphId, const std::vector<TechSection>& aSections,
                              const TechTableOptions& aOptions = { })
        {
        return TechTables(WriteTable17MapFiles(aMap, aGraphId, aSections, Readable(aOptions)), 17);
        }

    /**
    The map database reads a profile as a map-file string when it opens the file, so files that
    open have their profiles in that form (the two forms differ from 128 bytes on).
    */
    static TechTableOptions Readable(TechTableOptions aOptions)
        {
        aOptions.profileLength = TechProfileLength::KMapFileString;
        return aOptions;
        }

    std::unique_ptr<HalvorineCore::CTECHRouter> Router()
        {
        return std::make_unique<HalvorineCore::CTECHRouter>(view->map, dataBases, int(table));
        }

    /** The graph index of each node id of section aSection, whichever file holds it. */
    std::unordered_map<int64_t, uint32_t> NodeIndexes(size_t aSection = 0) const
        {
        std::unordered_map<int64_t, uint32_t> indexes;
        for (const TechMapFile& file: files)
            for (size_t i = 0; i < file.sections[aSection].nodeIds.size(); i++)
                if (const uint64_t id = file.sections[aSection].nodeIds[i])
                    indexes[int64_t(id)] = uint32_t(i);
        return indexes;
        }

    /** The id of node aIndex of section aSection. */
    int64_t NodeId(uint32_t aIndex, size_t aSection = 0) const
        {
        for (const TechMapFile& file: files)
            if (const uint64_t id = file.sections[aSection].nodeIds[aIndex])
                return int64_t(id);
        return 0;
        }

    std::vector<TechMapFile> files;
    unsigned table;
    std::vector<HalvorineCore::CMapDataBase*> dataBases;
    std::unique_ptr<RoutingView> view;
    };

/** A route point at a map position, with a heading vector when given. */
inline HalvorineCore::RoutePointInternal TechPoint(double aX, double aY, int32_t aHeadingX = 0, int32_t aHeadingY = 0)
    {
    HalvorineCore::RoutePointInternal point;
    point.point = HalvorineCore::Point(int32_t(std::lround(aX)), int32_t(std::lround(aY)));
    point.headingVector = HalvorineCore::Point(aHeadingX, aHeadingY);
    return point;
    }

/** The point a fraction of the way along a road's points, by their plain lengths. */
inline HalvorineCore::RoutePointInternal TechPointOnRoad(const TechRoad& aRoad, double aFraction)
    {
    double total = 0;
    for (size_t i = 1; i < aRoad.points.size(); i++)
        total += std::hypot(double(aRoad.points[i].x) - aRoad.points[i - 1].x, double(aRoad.points[i].y) - aRoad.points[i - 1].y);
    double left = total * aFraction;
    for (size_t i = 1; i < aRoad.points.size(); i++)
        {
        const double dx = double(aRoad.points[i].x) - aRoad.points[i - 1].x;
        const double dy = double(aRoad.points[i].y) - aRoad.points[i - 1].y;
        const double length = std::hypot(dx, dy);
        if (left <= length && length > 0)
            return TechPoint(aRoad.points[i - 1].x + dx * left / length, aRoad.points[i - 1].y + dy * left / length);
        left -= length;
        }
    return TechPoint(aRoad.points.back().x, aRoad.points.back().y);
    }

using TechBoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                             boost::property<boost::edge_weight_t, uint64_t>>;

/** An edge for each arc of the uncontracted graph: a step pays the arc and the node it enters. */
inline TechBoostGraph TechOriginalGraph(const TechGraph& aGraph)
    {
    TechBoostGraph graph(aGraph.nodes.size());
    for (const TechArc& arc: aGraph.arcs)
        if (!aGraph.nodes[arc.to].restricted && !aGraph.nodes[arc.from].restricted)
            boost::add_edge(arc.from, arc.to, uint64_t(arc.cost) + aGraph.nodes[arc.to].cost, graph);
    return graph;
    }

/** Boost.Graph's Dijkstra from one node: the cost to each, KTechNoRoute where none leads. */
inline std::vector<uint64_t> TechBoostCosts(const TechBoostGraph& aGraph, uint32_t aFrom)
    {
    std::vector<uint64_t> distances(boost::num_vertices(aGraph));
    boost::dijkstra_shortest_paths(aGraph, aFrom,
                                   boost::distance_map(distances.data())
                                       .distance_inf(KTechNoRoute)
                                       .distance_compare(std::less<uint64_t>())
                                       .distance_combine([](uint64_t a, uint64_t b) { return a == KTechNoRoute || b == KTechNoRoute ? KTechNoRoute : a + b; }));
    return distances;
    }

} // namespace HalvorineTest
