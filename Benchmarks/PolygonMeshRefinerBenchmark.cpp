// The subdivision refiner against the bare OpenSubdiv Far pipeline doing the same work on the same mesh:
// construction (topology, uniform refinement, patch table, patch map, ptex indices, vertex interpolation)
// of quad grids of 10^3, 10^4 and 10^5 faces at levels 1 to 4 (level 4 up to 10^4 faces) and of a
// triangle grid (Loop), the same-topology Update (through the in-memory test mesh, which checks every
// index, and through a plain array-backed mesh, as a host mesh view is), and the evaluation of 10^4 to
// 10^6 surface positions. The ratios at the end divide each "Refiner" case by the "Far" case of the same
// arguments.

#include "Benchmarks/PeerRatios.h"
#include "Geometry/Native/PolygonMeshRefiner.h"
#include "Testing/Geometry/InMemoryPolygonMesh.h"
#include "Testing/Geometry/UncheckedPolygonMesh.h"

#include <benchmark/benchmark.h>
#include <opensubdiv/far/patchMap.h>
#include <opensubdiv/far/patchTableFactory.h>
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/ptexIndices.h>
#include <opensubdiv/far/topologyDescriptor.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace
{

using namespace Talvor;
namespace Far = OpenSubdiv::Far;
namespace Sdc = OpenSubdiv::Sdc;
using Vector = Geometry::Matrix<3, 1, float>;
using Refiner = Geometry::PolygonMeshRefiner<float>;

// A wavy grid of about faceCount quads, or twice as many triangles from splitting them.
struct GridData
{
    // Row by row from y = 0, with columns + 1 points to a row, so the point at (x, y) has index y
    // * (columns + 1) + x.
    std::vector<Vector> positions;
    // One entry per face, 3 or 4. The corners of all faces lie end to end in faceVertices, so a
    // face's first corner is found by summing the sizes before it.
    std::vector<int> faceSizes;
    std::vector<int> faceVertices;
};

// Rounds the square root down to get the columns and then fits whole rows, so the grid can hold
// somewhat fewer quads than asked: 1000 gives 31 columns and 32 rows, 992 quads. faceCount must be
// at least 1, since zero columns would divide by zero.
GridData MakeGrid(int faceCount, bool triangles)
{
    const int columns = static_cast<int>(std::sqrt(static_cast<double>(faceCount)));
    const int rows = faceCount / columns;
    GridData grid;
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= columns; ++x)
            grid.positions.push_back(Vector(float(x), float(y), 0.3f * std::sin(0.7f * x) * std::cos(0.4f * y)));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
        {
            // The quad's corners run around it in one direction, the same for each quad, so that
            // neighbours pass their shared edge in opposite directions. With 31 columns, x = 0 and
            // y = 1 give v = 32 and the corners 32, 33, 65, 64.
            const int v = y * (columns + 1) + x;
            const int quad[4] = {v, v + 1, v + columns + 2, v + columns + 1};
            if (triangles)
            {
                // Both triangles share the diagonal from quad[0] to quad[2] and keep the quad's
                // winding: the first passes it from 2 to 0, the second from 0 to 2.
                grid.faceSizes.insert(grid.faceSizes.end(), {3, 3});
                grid.faceVertices.insert(grid.faceVertices.end(),
                                         {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]});
            }
            else
            {
                grid.faceSizes.push_back(4);
                grid.faceVertices.insert(grid.faceVertices.end(), quad, quad + 4);
            }
        }
    return grid;
}

// Cuts the flat corner array into one vector per polygon. The offset advances by each face's own
// size, so quads, triangles or a mixture would all be cut correctly.
Testing::InMemoryPolygonMesh MakeMesh(const GridData& grid)
{
    std::vector<std::vector<int>> polygons;
    std::size_t offset = 0;
    for (int size : grid.faceSizes)
    {
        polygons.emplace_back(grid.faceVertices.begin() + static_cast<std::ptrdiff_t>(offset),
                              grid.faceVertices.begin() + static_cast<std::ptrdiff_t>(offset + size));
        offset += static_cast<std::size_t>(size);
    }
    return Testing::InMemoryPolygonMesh(grid.positions, polygons);
}

// The refiner cases take their settings from here, so two cases of the same level differ in their
// mesh and not in their options.
Refiner::Settings MakeSettings(int level)
{
    Refiner::Settings settings;
    settings.level = level;
    settings.boundaryInterpolation = 2;
    settings.faceVaryingInterpolation = 5;
    return settings;
}

// The primvar element of OpenSubdiv's tutorials.
struct FarVertex
{
    float p[3];
    // PrimvarRefiner calls Clear on a destination vertex and then AddWithWeight once for each
    // contributing source vertex. Without the reset, repeated calls to Interpolate would add to
    // the values of the previous pass.
    void Clear() { p[0] = p[1] = p[2] = 0.0f; }
    void AddWithWeight(const FarVertex& source, float weight)
    {
        p[0] += weight * source.p[0];
        p[1] += weight * source.p[1];
        p[2] += weight * source.p[2];
    }
};

// The bare pipeline: what the refiner builds, from the grid's own arrays.
struct FarPipeline
{
    std::unique_ptr<Far::TopologyRefiner> refiner;
    std::unique_ptr<Far::PatchTable> patchTable;
    std::unique_ptr<Far::PatchMap> patchMap;
    std::unique_ptr<Far::PtexIndices> ptexIndices;
    std::vector<FarVertex> vertices; // every level, the coarse one first
    int patchVertexOffset = 0;       // the patch table counts the finest level from the coarse vertex count on

    // The order is fixed: the patch table is made from the refined levels, the patch map from the
    // patch table, and Interpolate needs the refiner's vertex counts. The descriptor merely points
    // into the grid's arrays, so they must stay alive until Create returns.
    FarPipeline(const GridData& grid, int level, bool loop)
    {
        Far::TopologyDescriptor descriptor;
        descriptor.numVertices = static_cast<int>(grid.positions.size());
        descriptor.numFaces = static_cast<int>(grid.faceSizes.size());
        descriptor.numVertsPerFace = grid.faceSizes.data();
        descriptor.vertIndicesPerFace = grid.faceVertices.data();
        Sdc::Options options;
        options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER);
        refiner.reset(Far::TopologyRefinerFactory<Far::TopologyDescriptor>::Create(
            descriptor, Far::TopologyRefinerFactory<Far::TopologyDescriptor>::Options(
                            loop ? Sdc::SCHEME_LOOP : Sdc::SCHEME_CATMARK, options)));
        Far::TopologyRefiner::UniformOptions uniform(level);
        // Keeps all topological relations of the finest level, which is more than interpolating
        // its vertices needs.
        uniform.fullTopologyInLastLevel = true;
        refiner->RefineUniform(uniform);
        patchTable.reset(Far::PatchTableFactory::Create(*refiner, Far::PatchTableFactory::Options()));
        patchMap = std::make_unique<Far::PatchMap>(*patchTable);
        ptexIndices = std::make_unique<Far::PtexIndices>(*refiner);
        Interpolate(grid);
    }

    // Depends on positions alone and leaves the topology tables as they are, which is why
    // FarUpdate can repeat it. The grid must have as many positions as level 0 has vertices. On a
    // repeated call the resize changes nothing and allocates nothing.
    void Interpolate(const GridData& grid)
    {
        vertices.resize(static_cast<std::size_t>(refiner->GetNumVerticesTotal()));
        for (std::size_t i = 0; i < grid.positions.size(); ++i)
            for (int k = 0; k < 3; ++k)
                vertices[i].p[k] = grid.positions[i][k];
        const Far::PrimvarRefiner primvar(*refiner);
        FarVertex* source = vertices.data();
        for (int level = 1; level <= refiner->GetMaxLevel(); ++level)
        {
            // Levels lie back to back, so the next one starts where the current one ends. Each
            // level is computed from the one before it, so they must be filled in ascending order.
            FarVertex* destination = source + refiner->GetLevel(level - 1).GetNumVertices();
            primvar.Interpolate(level, source, destination);
            source = destination;
        }
        // After the loop, source points to the finest level. For a 10 by 10 quad grid at level 2
        // the levels have 121, 441 and 1681 vertices, so the finest starts at 562 and the offset
        // is 441; patch vertex 121 then lands on 121 + 441 = 562.
        patchVertexOffset = static_cast<int>(source - vertices.data()) - refiner->GetLevel(0).GetNumVertices();
    }

    // Goes from the coarse face to its ptex face, then to the patch that contains the coordinates,
    // and blends that patch's vertices. The handle is dereferenced directly, so the position must
    // name an existing face with coordinates in the unit range.
    Vector Evaluate(const Geometry::SurfacePosition& position) const
    {
        const Far::PatchTable::PatchHandle* handle = patchMap->FindPatch(
            ptexIndices->GetFaceId(position.faceIndex), position.surfaceCoordinate[0], position.surfaceCoordinate[1]);
        // Uniform refinement yields linear patches, with four vertices for a quad and three for a
        // triangle, so four weights are enough. The result lies on the finest refined mesh and not
        // on the limit surface.
        float w[4] = {0, 0, 0, 0};
        patchTable->EvaluateBasis(*handle, position.surfaceCoordinate[0], position.surfaceCoordinate[1], w);
        const Far::ConstIndexArray cvs = patchTable->GetPatchVertices(*handle);
        Vector result = Vector::Zero();
        for (int k = 0; k < cvs.size(); ++k)
            for (int c = 0; c < 3; ++c)
                result[c] += w[k] * vertices[static_cast<std::size_t>(patchVertexOffset + cvs[k])].p[c];
        return result;
    }
};

// Builds a grid on first request and keeps it for the rest of the run. A std::map does not move
// its elements when others are added, so the returned references stay valid.
const GridData& Grid(int faceCount, bool triangles)
{
    static std::map<std::pair<int, bool>, GridData> grids;
    auto found = grids.find({faceCount, triangles});
    if (found == grids.end())
        found = grids.emplace(std::make_pair(faceCount, triangles), MakeGrid(faceCount, triangles)).first;
    return found->second;
}

// The mesh is made before the loop, so its cost is not measured. The refiner lives inside the loop
// body, so its destruction is timed, as the pipeline's is in FarConstruction. The third argument
// selects the triangle grid here, and no scheme is passed.
void RefinerConstruction(benchmark::State& state)
{
    const GridData& grid = Grid(static_cast<int>(state.range(0)), state.range(2) != 0);
    const Testing::InMemoryPolygonMesh mesh = MakeMesh(grid);
    for (auto _ : state)
    {
        Refiner refiner(mesh, MakeSettings(static_cast<int>(state.range(1))));
        benchmark::DoNotOptimize(&refiner.GetImpl());
    }
}

void FarConstruction(benchmark::State& state)
{
    const GridData& grid = Grid(static_cast<int>(state.range(0)), state.range(2) != 0);
    for (auto _ : state)
    {
        // The third argument selects both the triangle grid and the Loop scheme, which has to go
        // with it because Loop subdivision works on triangles.
        FarPipeline pipeline(grid, static_cast<int>(state.range(1)), state.range(2) != 0);
        benchmark::DoNotOptimize(pipeline.vertices.data());
    }
}

void RefinerUpdate(benchmark::State& state, const Geometry::IPolygonMeshT<float>& mesh)
{
    Refiner refiner(mesh, MakeSettings(static_cast<int>(state.range(1))));
    // One update runs before timing starts, so any work that just the first call needs stays out
    // of the measurement.
    refiner.Update(mesh);
    for (auto _ : state)
        refiner.Update(mesh);
}

// This overload takes the state alone, as a benchmark function must, and is therefore the one that
// gets registered. The update cases have two arguments, so the quad grid is fixed here instead of
// being read from a third.
void RefinerUpdate(benchmark::State& state)
{
    const Testing::InMemoryPolygonMesh mesh = MakeMesh(Grid(static_cast<int>(state.range(0)), false));
    RefinerUpdate(state, mesh);
}

void RefinerUpdateUncheckedMesh(benchmark::State& state)
{
    const Testing::UncheckedPolygonMeshT<float> mesh(MakeMesh(Grid(static_cast<int>(state.range(0)), false)));
    RefinerUpdate(state, mesh);
}

// Building the tables happens before the loop; the timed part is the interpolation through all
// levels, since unchanged topology leaves the tables valid.
void FarUpdate(benchmark::State& state)
{
    const GridData& grid = Grid(static_cast<int>(state.range(0)), false);
    FarPipeline pipeline(grid, static_cast<int>(state.range(1)), false);
    for (auto _ : state)
    {
        pipeline.Interpolate(grid);
        benchmark::DoNotOptimize(pipeline.vertices.data());
    }
}

std::vector<Geometry::SurfacePosition> RandomPositions(int count, int faceCount)
{
    // The fixed seed gives RefinerEvaluation and FarEvaluation the same positions for the same
    // count, so their ratio compares equal work.
    std::mt19937 engine(1);
    std::uniform_int_distribution<int> face(0, faceCount - 1);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Geometry::SurfacePosition> positions(static_cast<std::size_t>(count));
    for (Geometry::SurfacePosition& p : positions)
    {
        p.faceIndex = face(engine);
        p.surfaceCoordinate = Geometry::Matrix<2, 1, float>(unit(engine), unit(engine));
    }
    return positions;
}

constexpr int EvaluationFaces = 10000;
constexpr int EvaluationLevel = 2;

void RefinerEvaluation(benchmark::State& state)
{
    const GridData& grid = Grid(EvaluationFaces, false);
    const Refiner refiner(MakeMesh(grid), MakeSettings(EvaluationLevel));
    // The face range comes from the grid's real face count and not from the requested one, which
    // MakeGrid may round down, so no index can pass the last face.
    const auto positions = RandomPositions(static_cast<int>(state.range(0)), static_cast<int>(grid.faceSizes.size()));
    std::vector<Vector> points(positions.size());
    for (auto _ : state)
    {
        // The whole batch goes in with one call, while FarEvaluation evaluates one position after
        // another on the calling thread. Both write to an array sized before the loop.
        refiner.GetRefinedPoints(positions, points, {});
        benchmark::DoNotOptimize(points.data());
    }
}

void FarEvaluation(benchmark::State& state)
{
    const GridData& grid = Grid(EvaluationFaces, false);
    const FarPipeline pipeline(grid, EvaluationLevel, false);
    const auto positions = RandomPositions(static_cast<int>(state.range(0)), static_cast<int>(grid.faceSizes.size()));
    std::vector<Vector> points(positions.size());
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < positions.size(); ++i)
            points[i] = pipeline.Evaluate(positions[i]);
        benchmark::DoNotOptimize(points.data());
    }
}

void ConstructionArguments(benchmark::internal::Benchmark* benchmark)
{
    for (int faces : {1000, 10000, 100000})
        for (int level = 1; level <= 4; ++level)
            if (level < 4 || faces <= 10000)
                benchmark->Args({faces, level, 0});
    // A request for 5000 gives 70 by 71 quads, 4970, and so 9940 triangles.
    for (int level = 1; level <= 3; ++level)
        benchmark->Args({5000, level, 1}); // 10^4 triangles, Loop
    benchmark->ArgNames({"faces", "level", "loop"})->Unit(benchmark::kMillisecond);
}

void UpdateArguments(benchmark::internal::Benchmark* benchmark)
{
    for (int faces : {1000, 10000, 100000})
        for (int level = 1; level <= 3; ++level)
            benchmark->Args({faces, level});
    benchmark->ArgNames({"faces", "level"})->Unit(benchmark::kMillisecond);
}

} // namespace

// Both sides of a ratio need the same arguments, so a case and its peer share one argument
// function; a change there keeps them matched.
TALVOR_BENCHMARK(RefinerConstruction)->Apply(ConstructionArguments);
TALVOR_BENCHMARK(FarConstruction)->Apply(ConstructionArguments);
TALVOR_BENCHMARK(RefinerUpdate)->Apply(UpdateArguments);
TALVOR_BENCHMARK(RefinerUpdateUncheckedMesh)->Apply(UpdateArguments);
TALVOR_BENCHMARK(FarUpdate)->Apply(UpdateArguments);
TALVOR_BENCHMARK(RefinerEvaluation)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
TALVOR_BENCHMARK(FarEvaluation)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Each pair names the measured case first and its peer second, spelled as registered above.
    // FarUpdate serves as the peer of both update cases.
    return Talvor::Benchmarks::RunWithRatios(argc, argv,
                                             {{"RefinerConstruction", "FarConstruction"},
                                              {"RefinerUpdate", "FarUpdate"},
                                              {"RefinerUpdateUncheckedMesh", "FarUpdate"},
                                              {"RefinerEvaluation", "FarEvaluation"}});
}
