// The polygon mesh utilities' hashes against the same hash over flat arrays (the cost of reading the mesh
// through its interface), and their area, serial and parallel, against CGAL summing face_area over the same
// grid split into the fan triangles that GetArea measures, the parallel one on the same threads. Both hashes
// and areas are read through the in-memory test mesh, which checks every index, and through a plain
// array-backed mesh without checks, as a host mesh view is. Meshes are bent grids of quads, built once per
// size.

#include "Benchmarks/PeerRatios.h"
#include "Geometry/Native/PolygonMeshUtilities.h"
#include "Geometry/Native/ScalarHash.h"
#include "Testing/Geometry/InMemoryPolygonMesh.h"
#include "Testing/Geometry/UncheckedPolygonMesh.h"

#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace
{

using namespace Talvor;
using Vector = Geometry::Matrix<3, 1, float>;
using Mesh = Testing::InMemoryPolygonMesh;
using UncheckedMesh = Testing::UncheckedPolygonMeshT<float>;
using Utilities = Geometry::PolygonMeshUtilities;

using Kernel = CGAL::Simple_cartesian<double>;
using CgalMesh = CGAL::Surface_mesh<Kernel::Point_3>;

// A grid of about the given number of vertices, slightly bent so that areas are not all equal.
const Mesh& GridWithVertices(int vertices)
{
    // Holding the meshes by pointer, in a map that lasts for the whole run, keeps each mesh at one
    // address. UncheckedCopy relies on this, as it uses that address as its key.
    static std::map<int, std::unique_ptr<Mesh>> cache;
    std::unique_ptr<Mesh>& mesh = cache[vertices];
    if (!mesh)
    {
        mesh = std::make_unique<Mesh>();
        // The root is rounded down, so 100000 requested vertices give a side of 316 and 99856
        // vertices. Benchmarks therefore take their item counts from the mesh and not from the
        // argument.
        const int side = static_cast<int>(std::sqrt(static_cast<double>(vertices)));
        // The u * v term lifts the corners of a quad out of a common plane, so its two fan
        // triangles are not coplanar and splitting along the other diagonal can give another area.
        // Peers must therefore use the same diagonal.
        Utilities(*mesh).GenerateGrid(
            side, side, false, true, [](float u, float v) { return Vector(u, v, 0.1f * u * v); }, false);
    }
    return *mesh;
}

// A row of n quads needs n + 1 vertices, hence the added one: 10000 polygons give a side of 101,
// 10201 vertices and 100 by 100 quads. Passing the exact square lets GridWithVertices recover the
// side without loss.
const Mesh& GridWithPolygons(int polygons)
{
    const int side = static_cast<int>(std::sqrt(static_cast<double>(polygons))) + 1;
    return GridWithVertices(side * side);
}

// The same grid in plain arrays.
const UncheckedMesh& UncheckedCopy(const Mesh& mesh)
{
    // Keyed by the mesh's address, which is sound for meshes from GridWithVertices because they
    // live until the program ends. A shorter-lived mesh must not be passed: another one could
    // later take its address and get the wrong copy.
    static std::map<const Mesh*, std::unique_ptr<UncheckedMesh>> cache;
    std::unique_ptr<UncheckedMesh>& copy = cache[&mesh];
    if (!copy)
        copy = std::make_unique<UncheckedMesh>(mesh);
    return *copy;
}

// The grid's quads split into the two fan triangles from the first corner that GetArea adds, in CGAL's
// mesh. (CGAL's area of a quad face measures only its first triangle, so quads are no fair peer.)
const CgalMesh& CgalGridWithPolygons(int polygons)
{
    static std::map<int, std::unique_ptr<CgalMesh>> cache;
    std::unique_ptr<CgalMesh>& cgal = cache[polygons];
    if (!cgal)
    {
        const Mesh& mesh = GridWithPolygons(polygons);
        cgal = std::make_unique<CgalMesh>();
        std::vector<CgalMesh::Vertex_index> vertices;
        // Vertices are added in index order and their handles kept in the same order, so a corner
        // index of the source mesh can be used directly to look up its handle. The float
        // coordinates widen to the kernel's double.
        for (int i = 0; i < mesh.GetVertexCount(); ++i)
        {
            Vector p;
            mesh.GetVertexPositions(i, 1, &p);
            vertices.push_back(cgal->add_vertex(Kernel::Point_3(p[0], p[1], p[2])));
        }
        int corners[4];
        // Captures corners by reference, so each call sees the polygon read last.
        const auto vertex = [&vertices, &corners](int k) { return vertices[static_cast<std::size_t>(corners[k])]; };
        for (int f = 0; f < mesh.GetPolygonCount(); ++f)
        {
            mesh.GetPolygonVertexIndices(f, 0, 4, corners);
            // Both triangles keep the quad's winding and pass the shared diagonal in opposite
            // directions, as add_face requires of neighbours; it adds no face otherwise. Every
            // quad becomes two faces, on which the item counts of the CGAL benchmarks depend.
            cgal->add_face(vertex(0), vertex(1), vertex(2));
            cgal->add_face(vertex(0), vertex(2), vertex(3));
        }
    }
    return *cgal;
}

// The fan of each quad summed from flat arrays: what GetArea computes, without a mesh in between.
struct FlatQuads
{
    // Indexed by the entries of corners, which holds four for each quad, without separate face
    // sizes.
    std::vector<Vector> positions;
    std::vector<int> corners;
};

const FlatQuads& FlatGridWithPolygons(int polygons)
{
    static std::map<int, FlatQuads> cache;
    FlatQuads& flat = cache[polygons];
    // The lookup above inserts an empty entry for a new size, so empty corners mean that it still
    // has to be filled.
    if (flat.corners.empty())
    {
        const Utilities utilities(GridWithPolygons(polygons));
        flat.positions = utilities.GetVertexPositions(0, -1);
        flat.corners = utilities.GetPolygonVertexIndices();
    }
    return flat;
}

// Returns the interface that both meshes share, so one benchmark body can measure either. The copy
// is cached, so the reference outlives the caller's Utilities, and it is made during setup,
// outside the timed loop.
const Geometry::IPolygonMeshT<float>& Reading(const Mesh& mesh, bool plainArrays)
{
    if (plainArrays)
        return UncheckedCopy(mesh);
    return mesh;
}

void PositionHashThroughMesh(benchmark::State& state)
{
    const Mesh& mesh = GridWithVertices(static_cast<int>(state.range(0)));
    const Utilities utilities(mesh);
    for (auto _ : state)
        benchmark::DoNotOptimize(utilities.GetPositionHash());
    state.SetItemsProcessed(state.iterations() * mesh.GetVertexCount());
}

// The positions are copied into one vector before the loop, so the timed part hashes contiguous
// memory and makes no calls to the mesh.
void PositionHashOfFlatArray(benchmark::State& state)
{
    const Mesh& mesh = GridWithVertices(static_cast<int>(state.range(0)));
    const std::vector<Vector> positions = Utilities(mesh).GetVertexPositions(0, -1);
    for (auto _ : state)
        benchmark::DoNotOptimize(Geometry::HashRange(positions));
    state.SetItemsProcessed(state.iterations() * mesh.GetVertexCount());
}

// Items are counted in vertices although the corner indices are what is read, about four to a
// vertex: 10000 vertices make 99 by 99 quads with 39204 corners. The flat peer counts the same
// way, so their rates can be compared.
void TopologyHash(benchmark::State& state, bool plainArrays)
{
    const Mesh& mesh = GridWithVertices(static_cast<int>(state.range(0)));
    const Utilities utilities(Reading(mesh, plainArrays));
    for (auto _ : state)
        benchmark::DoNotOptimize(utilities.GetTopologyHash());
    state.SetItemsProcessed(state.iterations() * mesh.GetVertexCount());
}

// A registered benchmark function takes the state alone, so thin wrappers like this one fix the
// flag. Each also gives its variant a name of its own, which the ratio list in main needs.
void TopologyHashThroughMesh(benchmark::State& state)
{
    TopologyHash(state, false);
}

void TopologyHashThroughUncheckedMesh(benchmark::State& state)
{
    TopologyHash(state, true);
}

void TopologyHashOfFlatArray(benchmark::State& state)
{
    const Mesh& mesh = GridWithVertices(static_cast<int>(state.range(0)));
    const std::vector<int> corners = Utilities(mesh).GetPolygonVertexIndices();
    for (auto _ : state)
        benchmark::DoNotOptimize(Geometry::HashRange(corners));
    state.SetItemsProcessed(state.iterations() * mesh.GetVertexCount());
}

void AreaSerial(benchmark::State& state, bool plainArrays)
{
    const Mesh& mesh = GridWithPolygons(static_cast<int>(state.range(0)));
    const Utilities utilities(Reading(mesh, plainArrays));
    // The first argument is true here and false in AreaParallel; the calls are otherwise the same.
    for (auto _ : state)
        benchmark::DoNotOptimize(utilities.GetArea(true, nullptr, nullptr));
    state.SetItemsProcessed(state.iterations() * mesh.GetPolygonCount());
}

void AreaSerialThroughMesh(benchmark::State& state)
{
    AreaSerial(state, false);
}

void AreaSerialThroughUncheckedMesh(benchmark::State& state)
{
    AreaSerial(state, true);
}

// Sums the half-open range from first to last, so adjoining ranges add up to the whole without
// counting a face twice. Using plain numbers as face indices works because faces were added to the
// mesh and never removed. It changes no shared state, so parallel chunks can call it at once.
double CgalAreaOfFaces(const CgalMesh& cgal, std::size_t first, std::size_t last)
{
    double sum = 0.0;
    for (std::size_t f = first; f < last; ++f)
        sum +=
            CGAL::Polygon_mesh_processing::face_area(CgalMesh::Face_index(static_cast<CgalMesh::size_type>(f)), cgal);
    return sum;
}

// Items are the grid's quads, as in the other area benchmarks.
void AreaSerialCgal(benchmark::State& state)
{
    const CgalMesh& cgal = CgalGridWithPolygons(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CgalAreaOfFaces(cgal, 0, cgal.number_of_faces()));
    // Two triangles stand for one quad, so 20000 faces count as 10000 items.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cgal.number_of_faces() / 2));
}

void AreaSerialFlatArrays(benchmark::State& state)
{
    const FlatQuads& flat = FlatGridWithPolygons(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        double sum = 0.0;
        // Written as q + 3 < size and not as q < size - 3, because the unsigned subtraction would
        // wrap around for an empty array.
        for (std::size_t q = 0; q + 3 < flat.corners.size(); q += 4)
        {
            const Vector& p0 = flat.positions[static_cast<std::size_t>(flat.corners[q])];
            const Vector e1 = flat.positions[static_cast<std::size_t>(flat.corners[q + 1])] - p0;
            const Vector e2 = flat.positions[static_cast<std::size_t>(flat.corners[q + 2])] - p0;
            const Vector e3 = flat.positions[static_cast<std::size_t>(flat.corners[q + 3])] - p0;
            // All edges start at the first corner, so e2 is the shared diagonal. For a unit square
            // both cross products have length 1 and the sum is 0.5 + 0.5 = 1. Each quad is
            // computed in float, but the total is kept in double so that small terms are not lost
            // in a large sum.
            sum += double(0.5f * Geometry::Length(Geometry::Cross(e1, e2)) +
                          0.5f * Geometry::Length(Geometry::Cross(e2, e3)));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(flat.corners.size() / 4));
}

// Arguments: quads, threads. The work runs in an arena of that many threads, the peer's in the same.
void AreaParallel(benchmark::State& state, bool plainArrays)
{
    const Mesh& mesh = GridWithPolygons(static_cast<int>(state.range(0)));
    const Utilities utilities(Reading(mesh, plainArrays));
    // The thread count includes the calling thread, for which the arena reserves a slot: 4 means
    // the caller and up to three workers. The arena is created once, outside the loop.
    tbb::task_arena arena(static_cast<int>(state.range(1)));
    for (auto _ : state)
        arena.execute([&] { benchmark::DoNotOptimize(utilities.GetArea(false, nullptr, nullptr)); });
    state.SetItemsProcessed(state.iterations() * mesh.GetPolygonCount());
}

void AreaParallelThroughMesh(benchmark::State& state)
{
    AreaParallel(state, false);
}

void AreaParallelThroughUncheckedMesh(benchmark::State& state)
{
    AreaParallel(state, true);
}

void AreaParallelCgal(benchmark::State& state)
{
    const CgalMesh& cgal = CgalGridWithPolygons(static_cast<int>(state.range(0)));
    tbb::task_arena arena(static_cast<int>(state.range(1)));
    for (auto _ : state)
        arena.execute(
            [&]
            {
                // One body may process several subranges in turn, so the chunk's sum has to be
                // added to partial; returning the chunk alone would drop the earlier ones. The
                // results of separate bodies are then joined by std::plus. Since the splits can
                // differ from run to run, so can the last digits of the sum.
                benchmark::DoNotOptimize(tbb::parallel_reduce(
                    tbb::blocked_range<std::size_t>(0, cgal.number_of_faces()), 0.0,
                    [&cgal](const tbb::blocked_range<std::size_t>& range, double partial)
                    { return partial + CgalAreaOfFaces(cgal, range.begin(), range.end()); },
                    std::plus<double>()));
            });
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(cgal.number_of_faces() / 2));
}

void HashSizes(benchmark::internal::Benchmark* benchmark)
{
    // Gives four sizes, from 10^4 to 10^7 in steps of ten.
    benchmark->ArgName("vertices")->RangeMultiplier(10)->Range(10000, 10000000)->Unit(benchmark::kMillisecond);
}

void SerialAreaSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("quads")->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
}

void ParallelAreaSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"quads", "threads"});
    for (const int quads : {10000, 100000, 1000000})
        for (const int threads : {4, 8})
            benchmark->Args({quads, threads});
    // Wall time is needed here because the default is the CPU time of the calling thread, which
    // leaves out the workers' share and would make the parallel cases look too fast.
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

// A case and its peer go through the same size function, so that for each set of arguments there
// is a result on both sides of the ratio.
TALVOR_BENCHMARK(PositionHashThroughMesh)->Apply(HashSizes);
TALVOR_BENCHMARK(PositionHashOfFlatArray)->Apply(HashSizes);
TALVOR_BENCHMARK(TopologyHashThroughMesh)->Apply(HashSizes);
TALVOR_BENCHMARK(TopologyHashThroughUncheckedMesh)->Apply(HashSizes);
TALVOR_BENCHMARK(TopologyHashOfFlatArray)->Apply(HashSizes);
TALVOR_BENCHMARK(AreaSerialThroughMesh)->Apply(SerialAreaSizes);
TALVOR_BENCHMARK(AreaSerialThroughUncheckedMesh)->Apply(SerialAreaSizes);
TALVOR_BENCHMARK(AreaSerialCgal)->Apply(SerialAreaSizes);
TALVOR_BENCHMARK(AreaSerialFlatArrays)->Apply(SerialAreaSizes);
TALVOR_BENCHMARK(AreaParallelThroughMesh)->Apply(ParallelAreaSizes);
TALVOR_BENCHMARK(AreaParallelThroughUncheckedMesh)->Apply(ParallelAreaSizes);
TALVOR_BENCHMARK(AreaParallelCgal)->Apply(ParallelAreaSizes);

int main(int argc, char** argv)
{
    // In each pair the second name is the peer. AreaSerialThroughMesh appears twice: against CGAL,
    // and against the flat arrays, which shows what reading through the mesh adds to the same fan
    // sum.
    return Talvor::Benchmarks::RunWithRatios(argc, argv,
                                             {{"PositionHashThroughMesh", "PositionHashOfFlatArray"},
                                              {"TopologyHashThroughMesh", "TopologyHashOfFlatArray"},
                                              {"TopologyHashThroughUncheckedMesh", "TopologyHashOfFlatArray"},
                                              {"AreaSerialThroughMesh", "AreaSerialCgal"},
                                              {"AreaSerialThroughUncheckedMesh", "AreaSerialCgal"},
                                              {"AreaSerialThroughMesh", "AreaSerialFlatArrays"},
                                              {"AreaParallelThroughMesh", "AreaParallelCgal"},
                                              {"AreaParallelThroughUncheckedMesh", "AreaParallelCgal"}});
}
