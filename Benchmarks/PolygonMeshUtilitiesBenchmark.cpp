// The polygon mesh utilities' hashes against the same hash over flat arrays (the cost of reading the mesh
// through its interface), and their area, serial and parallel, against CGAL's area on the same grid, as
// quads and split into the fan triangles that GetArea measures. Meshes are bent grids of quads, built once
// per size.

#include "Geometry/Native/PolygonMeshUtilities.h"
#include "Geometry/Native/ScalarHash.h"
#include "Testing/Geometry/InMemoryPolygonMesh.h"

#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace
{

using namespace Talvor;
using Vector = Geometry::Matrix<3, 1, float>;
using Mesh = Testing::InMemoryPolygonMesh;
using Utilities = Geometry::PolygonMeshUtilities;

using Kernel = CGAL::Simple_cartesian<double>;
using CgalMesh = CGAL::Surface_mesh<Kernel::Point_3>;

// A grid of about the given number of vertices, slightly bent so that areas are not all equal.
const Mesh& GridWithVertices(int vertices)
{
    static std::map<int, std::unique_ptr<Mesh>> cache;
    std::unique_ptr<Mesh>& mesh = cache[vertices];
    if (!mesh)
    {
        mesh = std::make_unique<Mesh>();
        const int side = static_cast<int>(std::sqrt(static_cast<double>(vertices)));
        Utilities(*mesh).GenerateGrid(
            side, side, false, true, [](float u, float v) { return Vector(u, v, 0.1f * u * v); }, false);
    }
    return *mesh;
}

const Mesh& GridWithPolygons(int polygons)
{
    const int side = static_cast<int>(std::sqrt(static_cast<double>(polygons))) + 1;
    return GridWithVertices(side * side);
}

// The grid in CGAL's mesh: its quads as they are (CGAL's area then measures only the first triangle of
// each face, half the work), or split into the two fan triangles from the first corner that GetArea adds.
const CgalMesh& CgalGridWithPolygons(int polygons, bool triangulated)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<CgalMesh>> cache;
    std::unique_ptr<CgalMesh>& cgal = cache[{polygons, triangulated}];
    if (!cgal)
    {
        const Mesh& mesh = GridWithPolygons(polygons);
        cgal = std::make_unique<CgalMesh>();
        std::vector<CgalMesh::Vertex_index> vertices;
        for (int i = 0; i < mesh.GetVertexCount(); ++i)
        {
            Vector p;
            mesh.GetVertexPositions(i, 1, &p);
            vertices.push_back(cgal->add_vertex(Kernel::Point_3(p[0], p[1], p[2])));
        }
        int corners[4];
        const auto vertex = [&vertices, &corners](int k) { return vertices[static_cast<std::size_t>(corners[k])]; };
        for (int f = 0; f < mesh.GetPolygonCount(); ++f)
        {
            mesh.GetPolygonVertexIndices(f, 0, 4, corners);
            if (triangulated)
            {
                cgal->add_face(vertex(0), vertex(1), vertex(2));
                cgal->add_face(vertex(0), vertex(2), vertex(3));
            }
            else
                cgal->add_face(vertex(0), vertex(1), vertex(2), vertex(3));
        }
    }
    return *cgal;
}

void PositionHashThroughMesh(benchmark::State& state)
{
    const Mesh& mesh = GridWithVertices(static_cast<int>(state.range(0)));
    const Utilities utilities(mesh);
    for (auto _ : state)
        benchmark::DoNotOptimize(utilities.GetPositionHash());
    state.SetItemsProcessed(state.iterations() * mesh.GetVertexCount());
}

void PositionHashOfFlatArray(benchmark::State& state)
{
    const Mesh& mesh = GridWithVertices(static_cast<int>(state.range(0)));
    const std::vector<Vector> positions = Utilities(mesh).GetVertexPositions(0, -1);
    for (auto _ : state)
        benchmark::DoNotOptimize(Geometry::HashRange(positions));
    state.SetItemsProcessed(state.iterations() * mesh.GetVertexCount());
}

void TopologyHashThroughMesh(benchmark::State& state)
{
    const Mesh& mesh = GridWithVertices(static_cast<int>(state.range(0)));
    const Utilities utilities(mesh);
    for (auto _ : state)
        benchmark::DoNotOptimize(utilities.GetTopologyHash());
    state.SetItemsProcessed(state.iterations() * mesh.GetVertexCount());
}

void TopologyHashOfFlatArray(benchmark::State& state)
{
    const Mesh& mesh = GridWithVertices(static_cast<int>(state.range(0)));
    const std::vector<int> corners = Utilities(mesh).GetPolygonVertexIndices();
    for (auto _ : state)
        benchmark::DoNotOptimize(Geometry::HashRange(corners));
    state.SetItemsProcessed(state.iterations() * mesh.GetVertexCount());
}

void AreaSerial(benchmark::State& state)
{
    const Mesh& mesh = GridWithPolygons(static_cast<int>(state.range(0)));
    const Utilities utilities(mesh);
    for (auto _ : state)
        benchmark::DoNotOptimize(utilities.GetArea(true, nullptr, nullptr));
    state.SetItemsProcessed(state.iterations() * mesh.GetPolygonCount());
}

void AreaParallel(benchmark::State& state)
{
    const Mesh& mesh = GridWithPolygons(static_cast<int>(state.range(0)));
    const Utilities utilities(mesh);
    for (auto _ : state)
        benchmark::DoNotOptimize(utilities.GetArea(false, nullptr, nullptr));
    state.SetItemsProcessed(state.iterations() * mesh.GetPolygonCount());
}

void AreaCgal(benchmark::State& state)
{
    const CgalMesh& cgal = CgalGridWithPolygons(static_cast<int>(state.range(0)), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(CGAL::Polygon_mesh_processing::area(cgal));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cgal.number_of_faces()));
}

// Items are the grid's quads, as in the other area benchmarks.
void AreaCgalTriangulated(benchmark::State& state)
{
    const CgalMesh& cgal = CgalGridWithPolygons(static_cast<int>(state.range(0)), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(CGAL::Polygon_mesh_processing::area(cgal));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cgal.number_of_faces() / 2));
}

BENCHMARK(PositionHashThroughMesh)->RangeMultiplier(10)->Range(10000, 10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(PositionHashOfFlatArray)->RangeMultiplier(10)->Range(10000, 10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(TopologyHashThroughMesh)->RangeMultiplier(10)->Range(10000, 10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(TopologyHashOfFlatArray)->RangeMultiplier(10)->Range(10000, 10000000)->Unit(benchmark::kMillisecond);
BENCHMARK(AreaSerial)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(AreaParallel)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(AreaCgal)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(AreaCgalTriangulated)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
