// The ray-tracing layer against the same queries written directly on Embree's C API (the layer's
// overhead), and closest points against CGAL's AABB tree, on UV spheres of about 10k, 100k and 1M
// triangles; batches run through ParallelFor on every core, the peers' too. The parallel array hash runs
// on 1, 2, 4 and 8 threads against copying the same bytes in the same chunks on the same threads, and
// against the serial hash.

#include "Benchmarks/PeerRatios.h"
#include "Geometry/Native/ArrayHash.h"
#include "Geometry/Native/ParallelFor.h"
#include "Geometry/Native/RayTracing/PointQueryCallbacks.h"
#include "Geometry/Native/RayTracing/Scene.h"
#include "Testing/Geometry/RayTracingTestMeshes.h"

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>
#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace
{

using namespace Talvor;
using Vector = Geometry::Matrix<3, 1, float>;

using Kernel = CGAL::Simple_cartesian<double>;
using CgalTriangles = std::vector<Kernel::Triangle_3>;
using CgalPrimitive = CGAL::AABB_triangle_primitive<Kernel, CgalTriangles::const_iterator>;
using CgalTree = CGAL::AABB_tree<CGAL::AABB_traits<Kernel, CgalPrimitive>>;

// Size of each point set and of the incoherent ray set. The coherent set is a square grid and
// comes out slightly smaller, so the benchmarks count items from the container's size and not from
// this constant.
constexpr int QueryCount = 100000;

// Sphere sizes: 10k, 100k and 1M triangles.
std::pair<int, int> SphereResolution(int triangles)
{
    // The root is cut to a whole number: 10000 gives {51, 100}, 100000 gives {159, 316} and
    // 1000000 gives {501, 1000}. The product of the pair is about half the triangle count, as a
    // grid cell of the sphere makes two triangles.
    const int segments = static_cast<int>(std::sqrt(triangles));
    return {segments / 2 + 1, segments};
}

// One sphere with its committed scene and its query sets, all made in the constructor so that the
// timed loops only read them. The CGAL tree is the exception: it is built on first request, which
// spares the other benchmarks its cost.
struct Fixture
{
    explicit Fixture(int triangleCount)
        : mesh(Testing::MakeUvSphere<float>(SphereResolution(triangleCount).first,
                                            SphereResolution(triangleCount).second, 1.0f, Vector::Zero())),
          geometry(mesh)
    {
        // The geometry has to be attached before the commit, because Embree builds its search
        // structure at commit and queries see only what was committed.
        scene.AttachGeometry(geometry);
        scene.Commit();
        // The fixed seed gives a layer and its peer the same queries, and repeated runs of one
        // build stay comparable.
        std::mt19937 engine(1);
        std::normal_distribution<float> normal;
        std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
        const auto randomDirection = [&]
        {
            // Three independent normal values, scaled to length 1, give directions spread evenly
            // over the sphere; uniform values in a cube would crowd towards its corners.
            Vector d(normal(engine), normal(engine), normal(engine));
            return d * (1.0f / Geometry::Length(d));
        };
        for (int i = 0; i < QueryCount; ++i)
        {
            const Vector d = randomDirection();
            // The factor runs from 0.99 to 1.01, so near points lie within about one percent of
            // the unit sphere, on both sides of it.
            nearPoints.push_back(d * (1.0f + 0.02f * (uniform(engine) - 0.5f)));
            // Far points lie at radius 3 to 4, where many triangles are at similar distances and
            // the search can prune less.
            farPoints.push_back(d * (3.0f + uniform(engine)));
        }
        // Coherent rays: a camera grid looking at the sphere; incoherent: from random points outside
        // towards random points inside.
        const int side = static_cast<int>(std::sqrt(QueryCount));
        // The side is 316, which makes 99856 rays. They start at z = 5 and run parallel to -z over
        // a square from -1.2 to just under 1.2, so rays near the corners pass the unit sphere and
        // the miss path is timed too.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                coherentRays.push_back(
                    {Vector(-1.2f + 2.4f * x / side, -1.2f + 2.4f * y / side, 5.0f), Vector(0.0f, 0.0f, -1.0f)});
        for (int i = 0; i < QueryCount; ++i)
        {
            // Origins are at radius 4 and targets at radius 0.8 at most, so the two are at least
            // about 3.2 apart. The normalisation below therefore cannot divide by zero, and the
            // rays head into the sphere.
            const Vector origin = randomDirection() * 4.0f;
            const Vector target = randomDirection() * (0.8f * uniform(engine));
            Vector direction = target - origin;
            incoherentRays.push_back({origin, direction * (1.0f / Geometry::Length(direction))});
        }
    }

    // Builds the tree on the first call and returns the same one afterwards. Nothing locks the
    // check, so call it from the benchmark's own thread before the parallel part, as
    // ClosestPointCgal does.
    const CgalTree& GetCgalTree()
    {
        if (!cgalTree)
        {
            const RayTracing::GeometryData<float>& data = *geometry.GetData();
            // Reads the triangles back from the geometry's own buffers, so CGAL searches the same
            // float coordinates as Embree, widened to double.
            for (std::uint32_t t = 0; t < data.triangleCount; ++t)
            {
                const auto point = [&](int k)
                {
                    const Float4& p = data.vertices[data.indices[t].v[k]];
                    return Kernel::Point_3(p.x, p.y, p.z);
                };
                cgalTriangles.emplace_back(point(0), point(1), point(2));
            }
            // The tree's primitives keep iterators into cgalTriangles. The vector must be complete
            // before this line and must not grow afterwards, or the iterators would dangle.
            cgalTree = std::make_unique<CgalTree>(cgalTriangles.begin(), cgalTriangles.end());
            cgalTree->accelerate_distance_queries(); // built now: queries from many threads only read it
        }
        return *cgalTree;
    }

    struct Ray
    {
        Vector origin;
        Vector direction;
    };

    // Members are initialised in this order: geometry is constructed from mesh, so mesh has to
    // stay above it.
    Testing::InMemoryPolygonMesh mesh;
    RayTracing::GeometryMesh<float> geometry;
    RayTracing::Scene<float> scene;
    std::vector<Vector> nearPoints;
    std::vector<Vector> farPoints;
    std::vector<Ray> coherentRays;
    std::vector<Ray> incoherentRays;
    // Declared before the tree that refers to it, so that it is destroyed after the tree.
    CgalTriangles cgalTriangles;
    std::unique_ptr<CgalTree> cgalTree;
};

// Returns the fixture for a triangle count, building it on first use and keeping it until the
// process ends. Benchmarks with the same count share it, and as they call this before their timed
// loop, the build is not measured. The map holds pointers, so a returned reference stays valid
// when other sizes are added.
Fixture& GetFixture(int triangles)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto& fixture = fixtures[triangles];
    if (!fixture)
        fixture = std::make_unique<Fixture>(triangles);
    return *fixture;
}

// Fills a fresh Embree record for one ray. Embree writes the hit into the same record and shortens
// tfar, so a used record can't serve for a second ray.
RTCRayHit MakeRayHit(const Fixture::Ray& ray)
{
    // Starts uninitialised, so the fields Embree reads must all be assigned below.
    RTCRayHit rayHit;
    rayHit.ray.org_x = ray.origin.x();
    rayHit.ray.org_y = ray.origin.y();
    rayHit.ray.org_z = ray.origin.z();
    rayHit.ray.dir_x = ray.direction.x();
    rayHit.ray.dir_y = ray.direction.y();
    rayHit.ray.dir_z = ray.direction.z();
    rayHit.ray.tnear = 0.0f;
    // No upper limit on the hit. Embree replaces this with the ray parameter of the nearest hit,
    // which is a plain distance here because the fixture's directions have length 1.
    rayHit.ray.tfar = std::numeric_limits<float>::infinity();
    rayHit.ray.time = 0.0f;
    // All bits set, so the ray is not filtered out by a geometry's mask.
    rayHit.ray.mask = 0xFFFFFFFFu;
    rayHit.ray.id = 0;
    rayHit.ray.flags = 0;
    // A miss leaves this value untouched, which is how FirstHitEmbree tells a miss from a hit. It
    // must be set before the query.
    rayHit.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rayHit.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    return rayHit;
}

// Arguments: triangles, coherent (1) or incoherent (0) rays.
const std::vector<Fixture::Ray>& GetRays(Fixture& fixture, const benchmark::State& state)
{
    return state.range(1) != 0 ? fixture.coherentRays : fixture.incoherentRays;
}

// Arguments: triangles, near (1) or far (0) points.
const std::vector<Vector>& GetPoints(Fixture& fixture, const benchmark::State& state)
{
    return state.range(1) != 0 ? fixture.nearPoints : fixture.farPoints;
}

// Times first hits through the layer. The distances are allocated once, outside the timed loop,
// and each index writes its own slot, so the ranges need no lock.
void FirstHitLayer(benchmark::State& state)
{
    Fixture& fixture = GetFixture(static_cast<int>(state.range(0)));
    const auto& rays = GetRays(fixture, state);
    std::vector<float> distances(rays.size());
    for (auto _ : state)
    {
        ParallelFor(std::size_t(0), rays.size(),
                    [&](std::size_t first, std::size_t last)
                    {
                        for (std::size_t i = first; i < last; ++i)
                        {
                            RTCRayHit rayHit = MakeRayHit(rays[i]);
                            // A miss is stored as -1, which no hit can give since tnear is 0.
                            // FirstHitEmbree stores the same values, so both loops do equal work
                            // besides the query.
                            distances[i] = fixture.scene.Intersect(rayHit, false) ? rayHit.ray.tfar : -1.0f;
                        }
                    });
        // Makes the results count as used, so the compiler can't drop the work that produced them.
        benchmark::DoNotOptimize(distances.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
}

// The peer of FirstHitLayer: same rays, same splitting and the very same Embree scene, taken by
// its handle. What differs in time is the layer's own work per ray.
void FirstHitEmbree(benchmark::State& state)
{
    Fixture& fixture = GetFixture(static_cast<int>(state.range(0)));
    const auto& rays = GetRays(fixture, state);
    const RTCScene scene = fixture.scene.GetSceneHandle();
    std::vector<float> distances(rays.size());
    for (auto _ : state)
    {
        ParallelFor(std::size_t(0), rays.size(),
                    [&](std::size_t first, std::size_t last)
                    {
                        // One context serves a whole range. It is local to the range, so threads
                        // don't share it, and it must be initialised before the first query.
                        RTCIntersectContext context;
                        rtcInitIntersectContext(&context);
                        for (std::size_t i = first; i < last; ++i)
                        {
                            RTCRayHit rayHit = MakeRayHit(rays[i]);
                            rtcIntersect1(scene, &context, &rayHit);
                            distances[i] = rayHit.hit.geomID != RTC_INVALID_GEOMETRY_ID ? rayHit.ray.tfar : -1.0f;
                        }
                    });
        benchmark::DoNotOptimize(distances.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rays.size()));
}

void ClosestPointLayer(benchmark::State& state)
{
    Fixture& fixture = GetFixture(static_cast<int>(state.range(0)));
    const auto& points = GetPoints(fixture, state);
    // An infinite search radius leaves no point without a result, however far it is from the
    // sphere.
    const float infinity = std::numeric_limits<float>::infinity();
    for (auto _ : state)
    {
        // The result container is made inside the timed loop, which is why the Embree and CGAL
        // peers also allocate theirs in each iteration.
        const auto results = fixture.scene.FindClosestPointsWithWeights(points, infinity);
        benchmark::DoNotOptimize(results.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}

// The closest-point query written directly on Embree: a plain callback over the shared buffers.
struct RawQuery
{
    // Borrowed from the geometry's buffers; the fixture outlives the query.
    const Float4* vertices;
    const RayTracing::TriangleIndices* indices;
    RayTracing::ClosestPointWeightsResult result;
};

// Embree calls this for triangles whose bounds reach into the current search radius. It keeps the
// closest so far and returns true only when it has shrunk the radius, which tells Embree to
// tighten its traversal.
bool RawClosestPoint(RTCPointQueryFunctionArguments* args)
{
    RawQuery& query = *static_cast<RawQuery*>(args->userPtr);
    const RayTracing::TriangleIndices& t = query.indices[args->primID];
    const Float4 q{args->query->x, args->query->y, args->query->z, 0.0f};
    float u = 0.0f;
    float v = 0.0f;
    const Float4 c = RayTracing::ClosestPointAndWeightsOnTriangleSimd(q, query.vertices[t.v[0]], query.vertices[t.v[1]],
                                                                      query.vertices[t.v[2]], u, v);
    const float d = Length3(q - c);
    // Written as a negation so that a NaN distance is rejected as well. Equal distances keep the
    // earlier triangle.
    if (!(d < args->query->radius))
        return false;
    // The radius doubles as the best distance so far. Starting from infinity, a triangle at 0.5
    // sets it to 0.5; one at 0.7 is then turned down above, and subtrees farther than 0.5 are
    // skipped.
    args->query->radius = d;
    query.result.point = c;
    query.result.u = u;
    query.result.v = v;
    query.result.distance = d;
    query.result.primID = args->primID;
    query.result.geomID = args->geomID;
    return true;
}

void ClosestPointEmbree(benchmark::State& state)
{
    Fixture& fixture = GetFixture(static_cast<int>(state.range(0)));
    const auto& points = GetPoints(fixture, state);
    const RTCScene scene = fixture.scene.GetSceneHandle();
    const RayTracing::GeometryData<float>& data = *fixture.geometry.GetData();
    for (auto _ : state)
    {
        std::vector<RayTracing::ClosestPointWeightsResult> results(points.size());
        ParallelFor(std::size_t(0), points.size(),
                    [&](std::size_t first, std::size_t last)
                    {
                        for (std::size_t i = first; i < last; ++i)
                        {
                            // The fields are x, y, z, time and radius. The callback changes the
                            // radius, so each point needs a new query.
                            RTCPointQuery query{points[i].x(), points[i].y(), points[i].z(), 0.0f,
                                                std::numeric_limits<float>::infinity()};
                            RTCPointQueryContext context;
                            rtcInitPointQueryContext(&context);
                            // Lives on the stack of this iteration, which is enough because
                            // rtcPointQuery returns after its last callback. The callback casts
                            // the user pointer back to RawQuery, so the type passed must match.
                            RawQuery raw{data.vertices.get(), data.indices.get(), {}};
                            rtcPointQuery(scene, &query, &context, RawClosestPoint, &raw);
                            results[i] = raw.result;
                        }
                    });
        benchmark::DoNotOptimize(results.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}

void ClosestPointCgal(benchmark::State& state)
{
    Fixture& fixture = GetFixture(static_cast<int>(state.range(0)));
    const auto& points = GetPoints(fixture, state);
    // Fetched before the timed loop, so a first call's tree build is not measured and the worker
    // threads find the tree finished.
    const CgalTree& tree = fixture.GetCgalTree();
    for (auto _ : state)
    {
        // Holds points only, in double precision; unlike the two Embree variants, no weights are
        // computed here.
        std::vector<Kernel::Point_3> results(points.size());
        ParallelFor(std::size_t(0), points.size(),
                    [&](std::size_t first, std::size_t last)
                    {
                        for (std::size_t i = first; i < last; ++i)
                            results[i] = tree.closest_point_and_primitive(
                                                 Kernel::Point_3(points[i].x(), points[i].y(), points[i].z()))
                                             .first;
                    });
        benchmark::DoNotOptimize(results.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}

// Makes the array for a count once and keeps it, so the hash benchmarks read identical data. Map
// nodes don't move, so a returned reference survives the adding of other counts. The largest count
// used is 2^24, up to which a float holds each index exactly.
const std::vector<Float4>& GetHashPoints(int count)
{
    static std::map<int, std::vector<Float4>> arrays;
    auto& points = arrays[count];
    if (points.empty())
    {
        points.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            points[i] = Float4{float(i), std::sin(float(i)), -0.5f * float(i), 0.0f};
    }
    return points;
}

// Arguments: points, threads. The hash and its peer run in an arena of that many threads.
void HashParallel(benchmark::State& state)
{
    const auto& points = GetHashPoints(static_cast<int>(state.range(0)));
    // The limit includes the calling thread, so with 1 the work stays on the caller. The arena is
    // created before the timed loop to keep its setup out of the result.
    tbb::task_arena arena(static_cast<int>(state.range(1)));
    for (auto _ : state)
        arena.execute([&]
                      { benchmark::DoNotOptimize(HashArrayParallel(points.data(), static_cast<int>(points.size()))); });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(points.size() * sizeof(Float4)));
}

// The same bytes copied in the hash's chunks, one task per chunk, on the same threads.
void HashParallelMemcpy(benchmark::State& state)
{
    const auto& points = GetHashPoints(static_cast<int>(state.range(0)));
    std::vector<Float4> copy(points.size());
    tbb::task_arena arena(static_cast<int>(state.range(1)));
    for (auto _ : state)
    {
        arena.execute(
            [&]
            {
                tbb::task_group group;
                // With 1048576 points this makes 20 full chunks and one of 48576, so 21 tasks, the
                // same split as HashPointsParallel.
                for (std::size_t first = 0; first < points.size(); first += ArrayHashChunkSize)
                {
                    const std::size_t count = std::min<std::size_t>(ArrayHashChunkSize, points.size() - first);
                    // The loop goes on while tasks run, so first and count are captured by value.
                    // The arrays are captured by reference and stay alive past the wait.
                    group.run([&, first, count]
                              { std::memcpy(copy.data() + first, points.data() + first, count * sizeof(Float4)); });
                }
                // Must come before the lambda returns, as a task group may not be destroyed with
                // tasks pending and the copy has to be complete when the iteration ends.
                group.wait();
            });
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(points.size() * sizeof(Float4)));
}

// Times the single-pass hash. Its value differs from the parallel one for these sizes, so compare
// the times and not the results.
void HashSerial(benchmark::State& state)
{
    const auto& points = GetHashPoints(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(HashArray(points.data(), static_cast<int>(points.size())));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(points.size() * sizeof(Float4)));
}

void HashArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"points", "threads"});
    for (const int points : {1 << 20, 16 << 20})
        for (const int threads : {1, 2, 4, 8})
            benchmark->Args({points, threads});
    // Wall time is needed because the work runs on several threads, and the CPU time of the main
    // thread alone would leave most of it out.
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

void SceneArguments(benchmark::internal::Benchmark* benchmark)
{
    // The second argument picks coherent rays in the first-hit benchmarks and near points in the
    // closest-point ones, hence the joint name.
    benchmark->ArgNames({"triangles", "coherentOrNear"});
    for (const int triangles : {10000, 100000, 1000000})
        for (const int kind : {1, 0})
            benchmark->Args({triangles, kind});
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

TALVOR_BENCHMARK(FirstHitLayer)->Apply(SceneArguments);
TALVOR_BENCHMARK(FirstHitEmbree)->Apply(SceneArguments);
TALVOR_BENCHMARK(ClosestPointLayer)->Apply(SceneArguments);
TALVOR_BENCHMARK(ClosestPointEmbree)->Apply(SceneArguments);
TALVOR_BENCHMARK(ClosestPointCgal)->Apply(SceneArguments);
TALVOR_BENCHMARK(HashParallel)->Apply(HashArguments);
TALVOR_BENCHMARK(HashParallelMemcpy)->Apply(HashArguments);
// Takes no thread count, so it can't use HashArguments and repeats the two sizes and the time
// settings itself.
TALVOR_BENCHMARK(HashSerial)
    ->ArgName("points")
    ->Arg(1 << 20)
    ->Arg(16 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The pairs name a benchmark and then its peer, and the strings have to match the functions
// registered above. Renaming a function means changing its string here too.
int main(int argc, char** argv)
{
    return Talvor::Benchmarks::RunWithRatios(argc, argv,
                                             {{"FirstHitLayer", "FirstHitEmbree"},
                                              {"ClosestPointLayer", "ClosestPointEmbree"},
                                              {"ClosestPointLayer", "ClosestPointCgal"},
                                              {"HashParallel", "HashParallelMemcpy"}},
                                             {{"HashParallel", "threads"}});
}
