// The route server on maps of roads without route tables: it builds the turn-expanded router from
// OpenStreetMap's roads of Gothenburg, its shortest car routes are as long as the shortest drives
// that Boost.Graph's Dijkstra finds over the ways of the file, one-way streets one way only (from
// points along the streets and from points of the ways, junctions among them), and the roads route
// alike read from an in-memory map, an SQLite map, the in-memory serialisation and a map file.
#include "routing/route_server.h"

#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include <geodesic.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/stream.h"
#include "mapdata/database/writable_database_param.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "mapdata/writable/memory_map_database.h"
#include "mapdata/writable/sqlite_database.h"
#include "routing/algorithms/astar_router.h"
#include "routing/algorithms/turn_expanded_router.h"
#include "routing/profile_internal.h"
#include "routing/road_type.h"
#include "routing/route.h"
#include "routing/routing_view.h"
#include "search/find.h"
#include "support/osm_network.h"
#include "support/osm_route_map.h"
#include "support/projections.h"
#include "support/result_of.h"
#include "support/sample_size.h"
#include "support/test_files.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** The car on its shortest route, losing no time at junctions: a route costs its length alone. */
RouteProfile ShortestCar()
    {
    RouteProfile car(RouteProfileType::KCar);
    car.shortest = true;
    car.turnTime = 0;
    car.uTurnTime = 0;
    car.crossTrafficTurnTime = 0;
    car.trafficLightTime = 0;
    return car;
    }

RoutePointInternal At(const Point& aPoint)
    {
    RoutePointInternal point;
    point.point = aPoint;
    return point;
    }

/** The route between the points, with the code of its failure. */
std::pair<std::unique_ptr<Route>, Result> Drive(RouteServer& aServer, const Point& aFrom, const Point& aTo)
    {
    RouteParam param;
    param.profile = ShortestCar();
    param.routePoints = { At(aFrom), At(aTo) };
    std::unique_ptr<Route> route;
    const Result result = ResultOf([&] { route = aServer.CreateRoute(param, nullptr); });
    return { std::move(route), result };
    }

/** One piece of a way, between two consecutive points; a car drives it from a to b (oneway 1), from b to a (-1) or both ways (0). */
struct TPiece
    {
    Point a;
    Point b;
    int oneway = 0;
    double metres = 0;

    Point Middle() const { return Point(int32_t(std::lround((double(a.x) + b.x) / 2)), int32_t(std::lround((double(a.y) + b.y) / 2))); }
    };

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, double>>;

/**
The ways of the file that the car may use unrestricted, as Boost's graph: a vertex at every point,
an edge along every piece in each direction that the way may be driven, weighed by the piece's
geodesic length on WGS 84. Which ways the car may use the car profile says, of each way as if it
were two-way; the directions come from the file's "oneway" tags.
*/
class TWayGraph
    {
    public:
    TWayGraph()
        {
        const std::shared_ptr<Projection> projection = WebMercator();
        geod_init(&m_ellipsoid, 6378137, 1 / 298.257223563);
        std::vector<std::unique_ptr<MapObject>> objects = OsmNetworkObjects(projection);
        auto types = std::make_shared<std::vector<Router::TExtendedRoadType>>();
        for (const std::unique_ptr<MapObject>& object: objects)
            {
            const uint32_t word = object->FeatureInfo().Word() & ~(FeatureInfo::KOneWayFlag | FeatureInfo::KBackwardFlag);
            object->SetFeatureInfo(FeatureInfo::FromWord(word));
            types->emplace_back(*object);
            }
        const Router::TProfileInternal car(ShortestCar(), nullptr, types);
        const std::vector<OsmWay>& ways = OsmNetworkWays();
        for (size_t w = 0; w < ways.size(); w++)
            {
            if (ways[w].area || car.roadTypeWeights[w].weight == Router::KImpassable || car.roadTypeWeights[w].restricted)
                continue;
            const ContourView points = objects[w]->ContourByIndex(0);
            for (unsigned i = 1; i < points.Points(); i++)
                {
                TPiece piece { points.Point(i - 1).ToPoint(), points.Point(i).ToPoint(), ways[w].oneway };
                if (piece.a == piece.b)
                    continue;
                piece.metres = Metres(*projection, piece.a, piece.b);
                pieces.push_back(piece);
                Vertex(piece.a);
                Vertex(piece.b);
                }
            }
        // Two more vertices: the start and the end of the drive asked for.
        m_graph = std::make_unique<BoostGraph>(m_vertices.size() + 2);
        points.resize(m_vertices.size());
        oneWayMeets.assign(m_vertices.size(), false);
        for (const auto& [point, vertex]: m_vertices)
            points[vertex] = Point(point.first, point.second);
        for (const TPiece& piece: pieces)
            {
            if (piece.oneway >= 0)
                boost::add_edge(Vertex(piece.a), Vertex(piece.b), piece.metres, *m_graph);
            if (piece.oneway <= 0)
                boost::add_edge(Vertex(piece.b), Vertex(piece.a), piece.metres, *m_graph);
            if (piece.oneway != 0)
                oneWayMeets[Vertex(piece.a)] = oneWayMeets[Vertex(piece.b)] = true;
            }
        }

    /** Metres of the shortest drive from the middle of one piece to the middle of another; infinite when there is none. */
    double Shortest(const TPiece& aFrom, const TPiece& aTo)
        {
        const size_t start = m_vertices.size();
        const size_t end = start + 1;
        std::vector<std::pair<size_t, size_t>> added;
        auto add = [&](size_t aU, size_t aV, double aMetres)
            {
            boost::add_edge(aU, aV, aMetres, *m_graph);
            added.emplace_back(aU, aV);
            };
        if (aFrom.oneway >= 0)
            add(start, Vertex(aFrom.b), aFrom.metres / 2);
        if (aFrom.oneway <= 0)
            add(start, Vertex(aFrom.a), aFrom.metres / 2);
        if (aTo.oneway >= 0)
            add(Vertex(aTo.a), end, aTo.metres / 2);
        if (aTo.oneway <= 0)
            add(Vertex(aTo.b), end, aTo.metres / 2);
        const double distance = Shortest(start, end);
        for (const auto& [u, v]: added)
            boost::remove_edge(u, v, *m_graph);
        return distance;
        }

    /** Metres of the shortest drive from one vertex, a point of the ways, to another; infinite when there is none. */
    double Shortest(size_t aFrom, size_t aTo)
        {
        std::vector<double> distance(boost::num_vertices(*m_graph));
        try
            {
            boost::dijkstra_shortest_paths(*m_graph, aFrom, boost::distance_map(distance.data()).visitor(TStopAt { {}, aTo }));
            }
        catch (const TStopAt&)
            {
            }
        return distance[aTo];
        }

    std::vector<TPiece> pieces;
    /** The vertices' points. */
    std::vector<Point> points;
    /** Whether a one-way piece starts or ends at the vertex. */
    std::vector<bool> oneWayMeets;

    private:
    /** Ends the search once the end is settled: its distance is final then. */
    struct TStopAt: public boost::default_dijkstra_visitor
        {
        size_t target;
        void examine_vertex(size_t aVertex, const BoostGraph&) const
            {
            if (aVertex == target)
                throw *this;
            }
        };

    size_t Vertex(const Point& aPoint)
        {
        return m_vertices.try_emplace(std::pair(aPoint.x, aPoint.y), m_vertices.size()).first->second;
        }

    double Metres(const Projection& aProjection, const Point& aA, const Point& aB) const
        {
        const Point2<double> a = aProjection.Inverse(Point2<double>(aA.x, aA.y));
        const Point2<double> b = aProjection.Inverse(Point2<double>(aB.x, aB.y));
        double metres = 0;
        geod_inverse(&m_ellipsoid, a.y, a.x, b.y, b.x, &metres, nullptr, nullptr);
        return metres;
        }

    geod_geodesic m_ellipsoid;
    std::map<std::pair<int32_t, int32_t>, size_t> m_vertices;
    std::unique_ptr<BoostGraph> m_graph;
    };

/** A map view over roads alone, and its route server with the routers it makes itself. */
struct TRoadServer
    {
    explicit TRoadServer(std::unique_ptr<CMapDataBase> aRoads): view(std::move(aRoads)), server(view.map, RouterType::KDefault) { }

    RoutingView view;
    RouteServer server;
    };

} // namespace

// Pairs of pieces of streets at random, at least 20 m long so that their middles lie clear of the
// junctions; the drives start and end in the middle. The router weighs each stretch between
// junctions in whole metres, and each route point's connector at 1 m at least: routes agree with
// Boost's within 3 m and 0.2%. None is shorter, which would mean a one-way street driven the wrong
// way or a road the car may not use, and none longer, which would mean the search settled for a
// dearer route than the cheapest.
TEST(RouteServerRoads, ShortestRoutesOfTheRoadsAreBoostsShortestDrives)
    {
    TWayGraph graph;
    std::vector<const TPiece*> ends;
    for (const TPiece& piece: graph.pieces)
        if (piece.metres >= 20)
            ends.push_back(&piece);
    TRoadServer gothenburg(OsmNetworkMemoryMap());

    const unsigned pairs = SampleSize(120, 25);
    std::mt19937 random(6907);
    std::uniform_int_distribution<size_t> pick(0, ends.size() - 1);
    unsigned compared = 0;
    unsigned routed = 0;
    unsigned matchedElsewhere = 0;
    for (unsigned tries = 0; compared < pairs && tries < pairs * 3; tries++)
        {
        const TPiece& from = *ends[pick(random)];
        const TPiece& to = *ends[pick(random)];
        if (from.Middle() == to.Middle())
            continue;
        const auto [route, result] = Drive(gothenburg.server, from.Middle(), to.Middle());
        const double shortest = graph.Shortest(from, to);
        SCOPED_TRACE(std::to_string(from.Middle().x) + " " + std::to_string(from.Middle().y) + " to " + std::to_string(to.Middle().x) + " " +
                     std::to_string(to.Middle().y));
        if (route)
            {
            // A point where two streets overlap may be matched to the other one.
            const std::vector<Point>& path = route->Path().PointVector();
            auto near = [](const Point& aA, const Point& aB) { return std::hypot(aA.x - aB.x, aA.y - aB.y) <= 32; };
            if (!near(path.front(), from.Middle()) || !near(path.back(), to.Middle()))
                {
                matchedElsewhere++;
                continue;
                }
            }
        compared++;
        if (shortest == std::numeric_limits<double>::max())
            {
            EXPECT_EQ(result, Result(KErrorRouteStartAndEndNotConnected));
            continue;
            }
        ASSERT_EQ(result, KErrorNone);
        const double tolerance = 3 + shortest * 0.002;
        EXPECT_NEAR(route->Distance(), shortest, tolerance);
        routed++;
        }
    EXPECT_EQ(compared, pairs);
    EXPECT_GT(routed, compared * 3 / 4);
    EXPECT_LT(matchedElsewhere, pairs / 10);
    }

namespace {

/**
aPairs drives between points of the ways, vertices of Boost's graph (with aOneWayEnds, only those
where a one-way piece starts or ends), by the turn-expanded router called directly and by the route
server, which makes one of its own from the roads. A point on a junction may set off along, or
arrive by, any road meeting there, as Boost's drive does: no route is longer than the shortest
drive by more than 1 % and 20 m both, which a route made to leave along a one-way street the wrong
way for it is. Boost's graph knows no turns: where its drive turns sharply from a motorway's link
onto the other carriageway, which the routers' networks bar, the A* router's route (held to Boost
over its own network, barred turns and all, by the A* router's tests) is the shortest instead.
*/
void ExpectDrivesBetweenRoadNodesAreShortest(unsigned aPairs, bool aOneWayEnds, uint32_t aSeed)
    {
    TWayGraph graph;
    std::vector<size_t> ends;
    for (size_t v = 0; v < graph.points.size(); v++)
        if (!aOneWayEnds || graph.oneWayMeets[v])
            ends.push_back(v);
    const std::unique_ptr<CMemoryMapDataBase> roads = OsmNetworkMemoryMap();
    CTurnExpandedRouter direct(nullptr, { roads.get() }, nullptr, false, nullptr);
    direct.profile = ShortestCar();
    direct.SetProfileInternal();
    TRoadServer gothenburg(OsmNetworkMemoryMap());
    std::unique_ptr<AStar::CRouter> astar;

    std::mt19937 random(aSeed);
    std::uniform_int_distribution<size_t> pick(0, ends.size() - 1);
    unsigned compared = 0;
    unsigned matchedElsewhere = 0;
    unsigned turnsBarred = 0;
    for (unsigned tries = 0; compared < aPairs && tries < aPairs * 3; tries++)
        {
        const size_t from = ends[pick(random)];
        const size_t to = ends[pick(random)];
        const double shortest = graph.Shortest(from, to);
        if (from == to || shortest == std::numeric_limits<double>::max())
            continue;
        const Point& a = graph.points[from];
        const Point& b = graph.points[to];
        SCOPED_TRACE(std::to_string(a.x) + " " + std::to_string(a.y) + " to " + std::to_string(b.x) + " " + std::to_string(b.y));
        std::unique_ptr<Route> routes[2];
        ASSERT_EQ(ResultOf([&] { direct.CalculateRoute(At(a), At(b), false, nullptr, nullptr); }), KErrorNone);
        routes[0] = direct.CreateRoute();
        direct.ClearRoute();
        Result result = KErrorNone;
        std::tie(routes[1], result) = Drive(gothenburg.server, a, b);
        ASSERT_EQ(result, KErrorNone);
        // A point where two streets overlap may be matched to the other one.
        auto near = [](const Point& aA, const Point& aB) { return std::hypot(aA.x - aB.x, aA.y - aB.y) <= 32; };
        bool elsewhere = false;
        for (const std::unique_ptr<Route>& route: routes)
            {
            const std::vector<Point>& path = route->Path().PointVector();
            elsewhere = elsewhere || path.empty() || !near(path.front(), a) || !near(path.back(), b);
            }
        if (elsewhere)
            {
            matchedElsewhere++;
            continue;
            }
        compared++;
        auto longest = [](double aShortest) { return aShortest + std::max(aShortest * 0.01, 20.0); };
        double legal = shortest;
        if (std::max(routes[0]->Distance(), routes[1]->Distance()) > longest(shortest))
            {
            if (!astar)
                {
                astar = std::make_unique<AStar::CRouter>(nullptr, std::vector<CMapDataBase*> { roads.get() }, false, nullptr);
                astar->profile = ShortestCar();
                astar->SetProfileInternal();
                }
            ASSERT_EQ(ResultOf([&] { astar->CalculateRoute(At(a), At(b), false, nullptr, nullptr); }), KErrorNone);
            const double barred = astar->CreateRoute()->Distance();
            if (barred > longest(shortest))
                {
                legal = barred;
                turnsBarred++;
                }
            }
        EXPECT_LE(routes[0]->Distance(), longest(legal)) << "called directly, the shortest " << shortest;
        EXPECT_LE(routes[1]->Distance(), longest(legal)) << "through the route server, the shortest " << shortest;
        }
    EXPECT_EQ(compared, aPairs);
    EXPECT_LT(matchedElsewhere, aPairs / 10);
    EXPECT_LE(turnsBarred, aPairs / 100);
    }

} // namespace

// Points of the ways where one-way streets start, end or pass, where the road a point is matched to
// decides the most.
TEST(RouteServerRoads, DrivesFromWhereOneWayStreetsMeetAreShortest)
    {
    ExpectDrivesBetweenRoadNodesAreShortest(SampleSize(200, 40), true, 5101);
    }

TEST(RouteServerRoadsFull, DrivesBetweenRoadNodesAreShortest)
    {
    ExpectDrivesBetweenRoadNodesAreShortest(1000, false, 5102);
    }

// The same roads in each kind of map: routes of the same length between the same places.
TEST(RouteServerRoads, EveryKindOfMapRoutesAlike)
    {
    const std::string folder = TemporaryDirectory("halvorine_road_maps");
    const std::string sqlite = (std::filesystem::path(folder) / "gothenburg.hvsql").string();
    OsmNetworkMemoryMap()->WriteHvsql(String(sqlite));
    MemoryOutputStream hvms;
    OsmNetworkMemoryMap()->WriteHvms(hvms, FindParam());
    const std::vector<uint8_t> mapFile = WriteMapFile(Detail::OsmRouteMapDescription()).bytes;

    std::vector<std::pair<const char*, std::unique_ptr<CMapDataBase>>> kinds;
    kinds.emplace_back("in memory", OsmNetworkMemoryMap());
    kinds.emplace_back("SQLite", std::make_unique<CSqliteDataBase>(sqlite.c_str(), nullptr));
        {
        CWritableDataBaseParam param;
        param.projection = WebMercator();
        auto read = std::make_unique<CMemoryMapDataBase>(param);
        MemoryInputStream in(hvms.Data().data(), int64_t(hvms.Data().size()));
        read->Read(in, FileType::KHvmsFile);
        kinds.emplace_back("serialised in memory", std::move(read));
        }
    kinds.emplace_back("map file", std::make_unique<CType1MapDataBase>(std::make_unique<MemoryInputStream>(mapFile.data(), int64_t(mapFile.size()))));

    const std::shared_ptr<Projection> projection = WebMercator();
    std::vector<Point> places;
    for (const Point2<double>& degrees: { Gothenburg::KAvenyn, Gothenburg::KJarntorget, Gothenburg::KGyllenkrooksgatan })
        {
        const Point2<double> p = projection->Project(degrees);
        places.emplace_back(int32_t(std::lround(p.x)), int32_t(std::lround(p.y)));
        }
    std::vector<double> expected;
    for (auto& [kind, roads]: kinds)
        {
        SCOPED_TRACE(kind);
        TRoadServer served(std::move(roads));
        std::vector<double> lengths;
        for (size_t i = 0; i < places.size(); i++)
            {
            const auto [route, result] = Drive(served.server, places[i], places[(i + 1) % places.size()]);
            ASSERT_EQ(result, KErrorNone) << i;
            lengths.push_back(route->Distance());
            }
        EXPECT_EQ(served.server.RouterType(), RouterType::KTurnExpanded);
        if (expected.empty())
            expected = lengths;
        for (size_t i = 0; i < lengths.size(); i++)
            {
            EXPECT_GT(lengths[i], 1000) << i;
            EXPECT_NEAR(lengths[i], expected[i], 1) << i;
            }
        }
    std::filesystem::remove_all(folder);
    }
