// Triangulation of real area outlines: Natural Earth's countries (the examples' world map, in Web
// Mercator), each moved to its own centre, tessellated by the renderer's adder (GLU's
// tessellator, odd winding rule) and, as the peer, by CGAL's constrained Delaunay triangulation
// with the faces inside an odd number of rings kept. Both are timed in the same loop on the same
// outlines; the counters give the triangles each made, the milliseconds of each for the whole
// set and the ratio of the adder's time to the peer's.

#include <chrono>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>

#include "bench_guard.h"
#include "core/file.h"
#include "geometry/affine_transform.h"
#include "geometry/path.h"
#include "mapdata/database/query_param.h"
#include "mapdata/database/writable_database_param.h"
#include "mapdata/writable/memory_map_database.h"
#include "render/gles/polygon_adder.h"
#include "support/run_tool.h"
#include "support/projections.h"

using namespace HalvorineCore;

namespace {

/** The country outlines, each centred on its box. */
std::vector<Outline> Countries(std::string& aError)
    {
    const std::string source = HALVORINE_SOURCE_DIR;
    const HalvorineTest::TemporaryFile kml("");
    int status = -1;
    const std::string output = HalvorineTest::RunCommand("/usr/bin/python3 '" + source + "/tools/make_world_map.py' --data '" + source +
                                                         "/tests/data/naturalearth' '" + kml.Path() + "' 2>&1", &status);
    if (status != 0)
        {
        aError = "tools/make_world_map.py failed (run scripts/install-deps.sh): " + output;
        return { };
        }
    CWritableDataBaseParam param;
    param.projection = HalvorineTest::WebMercator();
    CMemoryMapDataBase map(param);
    SimpleFileInputStream stream(kml.Path(), 65536);
    map.Read(stream, FileType::KKmlFile);
    LayerDataParam layer;
    layer.layer = String("boundary/major");
    std::vector<Outline> outlines;
    for (const auto& object : map.LoadLayerObjects(layer))
        {
        const Rect box = object->CBox();
        outlines.push_back(object->TransformedPath(
            AffineTransform(1, 0, 0, 1, -(double(box.min.x) + box.max.x) / 2, -(double(box.min.y) + box.max.y) / 2)));
        }
    return outlines;
    }

// CGAL's triangulation of polygons with holes: faces are marked by how many rings enclose them.
struct FaceInfo
    {
    int nesting = -1;
    bool Inside() const { return nesting % 2 == 1; }
    };
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_2<Kernel>;
using Fbb = CGAL::Triangulation_face_base_with_info_2<FaceInfo, Kernel>;
using Fb = CGAL::Constrained_triangulation_face_base_2<Kernel, Fbb>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Tds, CGAL::Exact_predicates_tag>;

void MarkDomains(Cdt& aCdt, Cdt::Face_handle aStart, int aIndex, std::list<Cdt::Edge>& aBorder)
    {
    if (aStart->info().nesting != -1)
        return;
    std::list<Cdt::Face_handle> queue { aStart };
    while (!queue.empty())
        {
        Cdt::Face_handle f = queue.front();
        queue.pop_front();
        if (f->info().nesting != -1)
            continue;
        f->info().nesting = aIndex;
        for (int i = 0; i < 3; i++)
            {
            const Cdt::Edge e(f, i);
            Cdt::Face_handle n = f->neighbor(i);
            if (n->info().nesting == -1)
                {
                if (aCdt.is_constrained(e))
                    aBorder.push_back(e);
                else
                    queue.push_back(n);
                }
            }
        }
    }

/** The triangles of the outline's inside (odd nesting) by the constrained Delaunay triangulation. */
size_t CgalTriangles(const Outline& aOutline)
    {
    Cdt cdt;
    for (unsigned c = 0; c < aOutline.Contours(); c++)
        {
        const ContourView contour = aOutline.ContourByIndex(c);
        const unsigned n = contour.Points();
        if (n < 3)
            continue;
        std::vector<Kernel::Point_2> points;
        points.reserve(n);
        for (unsigned i = 0; i < n; i++)
            points.emplace_back(contour.Point(i).x, contour.Point(i).y);
        cdt.insert_constraint(points.begin(), points.end(), true);
        }
    std::list<Cdt::Edge> border;
    MarkDomains(cdt, cdt.infinite_face(), 0, border);
    while (!border.empty())
        {
        const Cdt::Edge e = border.front();
        border.pop_front();
        Cdt::Face_handle n = e.first->neighbor(e.second);
        if (n->info().nesting == -1)
            MarkDomains(cdt, n, e.first->info().nesting + 1, border);
        }
    size_t triangles = 0;
    for (Cdt::Face_handle f : cdt.finite_face_handles())
        triangles += f->info().Inside();
    return triangles;
    }

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void CountryTessellation(benchmark::State& state)
    {
    std::string error;
    const std::vector<Outline> countries = Countries(error);
    if (countries.empty())
        {
        state.SkipWithError(error.empty() ? "no countries" : error.c_str());
        return;
        }
    std::vector<float> vertices;
    TPolygonAdder<float> adder(vertices);
    const float z = 0;
    double glu = 0;
    double peer = 0;
    size_t gluTriangles = 0;
    size_t peerTriangles = 0;
    for (auto _: state)
        {
        gluTriangles = peerTriangles = 0;
        auto start = std::chrono::steady_clock::now();
        for (const Outline& country : countries)
            {
            vertices.clear();
            gluTriangles += adder.AddPolygon(country, &z, false) / 3;
            }
        auto middle = std::chrono::steady_clock::now();
        for (const Outline& country : countries)
            peerTriangles += CgalTriangles(country);
        auto end = std::chrono::steady_clock::now();
        glu += Seconds(middle - start);
        peer += Seconds(end - middle);
        }
    const double iterations = double(state.iterations());
    state.counters["countries"] = double(countries.size());
    state.counters["glu_triangles"] = double(gluTriangles);
    state.counters["peer_triangles"] = double(peerTriangles);
    state.counters["glu_ms"] = glu / iterations * 1000;
    state.counters["peer_ms"] = peer / iterations * 1000;
    state.counters["glu_to_peer"] = peer > 0 ? glu / peer : 0;
    }

} // namespace

BENCHMARK(HalvorineBench::Guarded<CountryTessellation>)->Name("CountryTessellation")->Unit(benchmark::kMillisecond);
