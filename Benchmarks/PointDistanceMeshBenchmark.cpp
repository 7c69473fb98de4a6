// Nearest-surface queries through PointDistanceMesh (its sphere tree) against the ray-tracing layer's
// closest-point query (Embree) and CGAL's AABB tree (closest_point_and_primitive, with its distance
// acceleration built up front), on a UV sphere and a noisy terrain grid of about 10^4, 10^5 and 10^6
// triangles with edges of about unit length, for 10^5 points on, near and far from the surface each.
// Beside every time it prints the largest distance error against the exact nearest distance, and how
// many answers lie beyond the sphere tree's stated margin max(min(0.001, d), 0.009901 d).
//
// The exact distance of a point is the smallest exact (double) distance to any face one of the three
// answered; it is checked against brute force over every face on a sample of the points.
//
// Usage: PointDistanceMeshBenchmark [triangle counts...]   (default 10000 100000 1000000)

#include "Geometry/Native/Box.h"
#include "Geometry/Native/MatrixUtilities.h"
#include "Geometry/Native/ParallelFor.h"
#include "Geometry/Native/PointDistanceMesh.h"
#include "Geometry/Native/RayTracing/Scene.h"
#include "Testing/Geometry/RayTracingTestMeshes.h"

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace Talvor;
using Vector = Geometry::Matrix<3, 1, float>;
using Vector3d = Geometry::Matrix<3, 1, double>;
using Mesh = Testing::InMemoryPolygonMeshT<float>;

using Kernel = CGAL::Simple_cartesian<double>;
using CgalTriangles = std::vector<Kernel::Triangle_3>;
using CgalPrimitive = CGAL::AABB_triangle_primitive<Kernel, CgalTriangles::const_iterator>;
using CgalTree = CGAL::AABB_tree<CGAL::AABB_traits<Kernel, CgalPrimitive>>;

// Points in each of the three sets, so every timing row of a set covers 100000 queries.
constexpr int PointCount = 100000;
// Each sampled point is measured against every face, about 48 million triangle distances per point
// set at 10^6 triangles, so this stays small.
constexpr int BruteForceSample = 48;

// Wall-clock time of one call, taken on the steady clock so that changes to the system time cannot
// bend it. For parallel work it measures elapsed time, not the CPU time summed over workers.
double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A UV sphere whose edges are about 1 long.
Mesh MakeSphere(int triangles)
{
    // The equator is cut into this many edges and the radius makes its circumference equal to
    // their number. For 10000 triangles that is 100 segments, radius 15.9 and edges of about 1
    // along the equator; edges along the circles of latitude shrink towards the poles.
    const int segments = static_cast<int>(std::sqrt(triangles));
    const float radius = static_cast<float>(segments / (2 * std::numbers::pi));
    return Testing::MakeUvSphere<float>(segments / 2 + 1, segments, radius, Vector::Zero());
}

// A grid of unit quads (two triangles each) over rolling hills with a little noise.
Mesh MakeTerrain(int triangles)
{
    // Each quad counts as two triangles, and the root is cut down to a whole number: 10000 gives n
    // = 70, so 4900 quads and 9800 triangles, slightly fewer than asked for.
    const int n = static_cast<int>(std::sqrt(triangles / 2.0));
    // The fixed seed repeats the same noise sequence in every run, so timings of two runs refer to
    // the same terrain.
    std::mt19937 engine(5);
    std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
    std::vector<Vector> positions;
    positions.reserve(static_cast<std::size_t>(n + 1) * static_cast<std::size_t>(n + 1));
    // The height grows with the grid while the waves stretch with it, so slopes stay alike at
    // every size: at most about 0.05 * 7 = 0.35 along x before noise. Edges therefore stay near
    // unit length.
    const float amplitude = 0.05f * static_cast<float>(n);
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
        {
            const float h = amplitude * std::sin(7.0f * static_cast<float>(x) / static_cast<float>(n)) *
                                std::cos(5.0f * static_cast<float>(y) / static_cast<float>(n)) +
                            noise(engine);
            // Vertices are stored row by row, x running fastest. The quad indices below rely on
            // this order: vertex (x, y) has index y * (n + 1) + x.
            positions.push_back(Vector(static_cast<float>(x), static_cast<float>(y), h));
        }
    std::vector<std::vector<int>> quads;
    quads.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            const int v = y * (n + 1) + x;
            // The corners go around the quad, not across it. With n = 70 a row holds 71 vertices,
            // so the first quad is 0, 1, 72, 71.
            quads.push_back({v, v + 1, v + n + 2, v + n + 1});
        }
    return Mesh(std::move(positions), quads);
}

// A flat copy of the mesh that serves as the reference for the errors. Its distances are worked
// out in double from the single-precision vertices, independently of the structures being
// measured, and its triangle numbering is the one that the answers' face indices are read in.
struct Triangles
{
    std::vector<Vector> vertices;
    std::vector<int> indices;

    // The triangles of each polygon: polygonTriangles[polygonFirst[p] .. polygonFirst[p + 1]).
    std::vector<std::size_t> polygonFirst;
    std::vector<std::size_t> polygonTriangles;

    // Sizes the arrays from the mesh, fills them, then groups the triangles by polygon with a
    // counting sort. Count() depends on the length of indices, so it may be used in the body only
    // because the initializer list has already sized that array.
    explicit Triangles(const Mesh& mesh)
        : vertices(static_cast<std::size_t>(mesh.GetVertexCount())),
          indices(3 * static_cast<std::size_t>(mesh.GetTriangleCount()))
    {
        mesh.GetVertexPositions(0, mesh.GetVertexCount(), vertices.data());
        mesh.GetTriangleVertexIndices(0, mesh.GetTriangleCount(), indices.data());
        std::vector<int> polygons(Count());
        mesh.GetTrianglePolygonIndices(0, mesh.GetTriangleCount(), polygons.data());
        polygonFirst.assign(static_cast<std::size_t>(mesh.GetPolygonCount()) + 1, 0);
        // Counts go one place to the right so that the running sum turns them into start offsets.
        // Triangles of polygons 0, 0, 1 give 0, 2, 1 and then 0, 2, 3: polygon 0 owns entries 0
        // and 1, polygon 1 owns entry 2.
        for (const int p : polygons)
            ++polygonFirst[static_cast<std::size_t>(p) + 1];
        for (std::size_t p = 1; p < polygonFirst.size(); ++p)
            polygonFirst[p] += polygonFirst[p - 1];
        polygonTriangles.resize(Count());
        // One write position per polygon, starting at its first entry. It is a copy because the
        // filling loop advances it, while polygonFirst must keep the starts. The closing offset
        // has no polygon and is left out.
        std::vector<std::size_t> next(polygonFirst.begin(), polygonFirst.end() - 1);
        for (std::size_t t = 0; t < Count(); ++t)
            polygonTriangles[next[static_cast<std::size_t>(polygons[t])]++] = t;
    }
    std::size_t Count() const { return indices.size() / 3; }
    // Widening from float to double is exact, so the reference measures the very triangles that
    // the single-precision mesh holds.
    Vector3d Corner(std::size_t triangle, int k) const
    {
        return vertices[static_cast<std::size_t>(indices[3 * triangle + static_cast<std::size_t>(k)])].Cast<double>();
    }
    // ClosestPointOnTriangle returns the squared distance here, hence the root.
    double Distance(std::size_t triangle, const Vector3d& p) const
    {
        return std::sqrt(Geometry::ClosestPointOnTriangle(p, Corner(triangle, 0), Corner(triangle, 1),
                                                          Corner(triangle, 2), nullptr));
    }
    // Distance to a polygon as the smallest over its triangles, needed because the polygon variant
    // answers with a polygon index. A polygon without triangles gives infinity and so cannot win a
    // minimum.
    double PolygonDistance(std::size_t polygon, const Vector3d& p) const
    {
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t k = polygonFirst[polygon]; k < polygonFirst[polygon + 1]; ++k)
            best = std::min(best, Distance(polygonTriangles[k], p));
        return best;
    }
};

// 10^5 points of each kind: on random triangles, within half an edge of them, and up to one and a half
// bounding-box diagonals from the centre.
struct QueryPoints
{
    // Completes the printed phrase "points ... the surface", which is why one set is called "far
    // from".
    std::string name;
    std::vector<Vector> points;
};

// Draws the three sets in one loop from a single engine with a fixed seed. Adding or removing a
// draw anywhere shifts the points that come after it, and with them the figures compared between
// runs.
std::vector<QueryPoints> MakePoints(const Triangles& triangles)
{
    Geometry::Box<3, float> box = Geometry::Box<3, float>::Empty();
    for (const Vector& v : triangles.vertices)
        box.Expand(v);
    const Vector center = box.GetCenter();
    const float diagonal = Geometry::Length(box.GetSize());
    std::mt19937 engine(9);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::normal_distribution<float> normal;
    const auto direction = [&]
    {
        // Three independent normal values have no preferred direction, so the scaled vector is
        // spread evenly over the unit sphere. Normalizing uniform values from a cube would favour
        // its corners.
        const Vector d(normal(engine), normal(engine), normal(engine));
        return d * (1.0f / Geometry::Length(d));
    };
    const auto onSurface = [&]
    {
        // Triangles are picked by index, not by area, so regions with many small triangles, such
        // as the poles of the sphere, receive more points.
        const std::size_t t = engine() % triangles.Count();
        float s = unit(engine), u = unit(engine);
        // Folds the half of the unit square outside the triangle back into it, which keeps the
        // spread even without drawing again: s = 0.7, u = 0.6 becomes 0.3, 0.4.
        if (s + u > 1.0f)
            s = 1.0f - s, u = 1.0f - u;
        const Vector3d p = triangles.Corner(t, 0) + Vector3d(triangles.Corner(t, 1) - triangles.Corner(t, 0)) * s +
                           Vector3d(triangles.Corner(t, 2) - triangles.Corner(t, 0)) * u;
        // The point is computed in double and rounded to float at the end, so a point "on" the
        // surface is usually off it by a rounding error and its exact distance need not be zero.
        return p.Cast<float>();
    };
    std::vector<QueryPoints> sets = {{"on", {}}, {"near", {}}, {"far from", {}}};
    for (int i = 0; i < PointCount; ++i)
    {
        sets[0].points.push_back(onSurface());
        // The offset is shorter than 0.5 but points anywhere, so it bounds the distance to the
        // surface from above; the nearest surface may be closer than the triangle the point
        // started from.
        sets[1].points.push_back(onSurface() + direction() * (0.5f * unit(engine)));
        // The distance from the centre runs from 0.5 to 1.5 diagonals. Half a diagonal reaches the
        // box's corners, so apart from rounding these points lie outside the bounding box.
        sets[2].points.push_back(center + direction() * (diagonal * (0.5f + unit(engine))));
    }
    return sets;
}

// One method's answers: the reported distance and face of every point.
struct Answers
{
    // Distances are kept in double for all methods, so that storing them adds no rounding of its
    // own.
    std::vector<double> distance;
    std::vector<std::size_t> face;

    // Both arrays get their full length before any query runs. Parallel queries then write only
    // their own elements and nothing is reallocated under them.
    explicit Answers(std::size_t count) : distance(count), face(count) {}
};

struct Row
{
    std::string method;
    double seconds;
    // Not owned: the answers must outlive the printing. Rows may share one object, and the error
    // columns then describe what the last run into it left behind.
    const Answers* answers;
};

// coordinateScale: the largest coordinate magnitude of the mesh.
void PrintRows(const std::vector<Row>& rows, const std::vector<double>& exact, double coordinateScale,
               double cgalSerial, double embreeSerial, double embreeParallel)
{
    std::printf("  %-36s %10s %9s %10s %10s %12s %12s %7s\n", "method", "total ms", "us/query", "CGAL/this",
                "this/Embree", "max error", "rel (d>=0.1)", "beyond");
    for (const Row& row : rows)
    {
        double maxError = 0, maxRelative = 0;
        int beyond = 0;
        for (std::size_t i = 0; i < exact.size(); ++i)
        {
            const double d = row.answers->distance[i];
            const double error = std::abs(d - exact[i]);
            maxError = std::max(maxError, error);
            // Relative errors only where the absolute margin does not rule.
            if (exact[i] >= 0.1)
                maxRelative = std::max(maxRelative, error / exact[i]);
            // Single-precision rounding of the coordinates of points and vertices.
            const double rounding = 2e-7 * (coordinateScale + 2 * exact[i]) + 1e-6;
            // The margin is taken from the reported distance d. Up to d of about 0.101 it is
            // min(0.001, d); above that 0.009901 d rules, which allows d up to about 1.01 times
            // the exact distance. An answer below the exact distance by more than rounding counts
            // too, since no surface lies nearer.
            if (d > exact[i] + std::max(std::min(0.001, d), 0.009901 * d) + rounding || d < exact[i] - rounding)
                ++beyond;
        }
        // The mode is read from the row's label, so a parallel row must have "parallel" in its
        // name to be divided by the parallel Embree time.
        const bool parallel = row.method.find("parallel") != std::string::npos;
        // CGAL/this divides by CGAL's serial time in parallel rows too, so there it includes the
        // gain from the threads. A run of 0.05 s over 100000 points prints as 50 ms and 0.5 us per
        // query.
        std::printf("  %-36s %10.1f %9.3f %10.2f %10.2f %12.3g %12.3g %7d\n", row.method.c_str(), row.seconds * 1e3,
                    row.seconds * 1e6 / static_cast<double>(exact.size()), cgalSerial / row.seconds,
                    row.seconds / (parallel ? embreeParallel : embreeSerial), maxError, maxRelative, beyond);
    }
}

// Runs query(i) for every point index, on the calling thread or across the task library's workers.
template <typename Query>
double RunOnce(std::size_t count, bool serial, const Query& query)
{
    return Seconds(
        [&]
        {
            ParallelFor(
                std::size_t(0), count,
                [&](std::size_t first, std::size_t last)
                {
                    // Chunks may run at the same time on different workers, so query(i) must write
                    // nothing but the results of point i.
                    for (std::size_t i = first; i < last; ++i)
                        query(i);
                },
                serial);
        });
}

// Builds every structure over the same mesh, timing each build, then for each point set runs all
// methods, derives the exact distances from the faces they answered, checks those by brute force
// on a sample and prints the table.
void RunMesh(const std::string& name, const Mesh& mesh)
{
    const Triangles triangles(mesh);
    double coordinateScale = 0;
    for (const Vector& v : triangles.vertices)
        for (const float c : v)
            coordinateScale = std::max(coordinateScale, static_cast<double>(std::abs(c)));
    std::printf("\n== %s, %zu triangles\n", name.c_str(), triangles.Count());

    std::unique_ptr<Geometry::PointDistanceMesh<float>> distanceMesh;
    std::unique_ptr<Geometry::PointDistanceMesh<double>> distanceMeshDouble;
    std::unique_ptr<RayTracing::GeometryMesh<float>> geometry;
    std::unique_ptr<RayTracing::Scene<float>> scene;
    // Declared before the tree because the tree's primitives are iterators into this vector.
    // Locals are destroyed in reverse order, so the tree goes first.
    CgalTriangles cgalTriangles;
    std::unique_ptr<CgalTree> cgalTree;
    const Geometry::Matrix<3, 4, float> identity = Geometry::Matrix<3, 4, float>::Identity();

    const double pdmBuild =
        Seconds([&] { distanceMesh = std::make_unique<Geometry::PointDistanceMesh<float>>(mesh, identity, true); });
    // Built with false in place of true: its answers carry polygon indices, where the other two
    // give triangle indices. They must be measured with PolygonDistance.
    std::unique_ptr<Geometry::PointDistanceMesh<float>> polygonDistanceMesh;
    const double pdmPolygonBuild = Seconds(
        [&] { polygonDistanceMesh = std::make_unique<Geometry::PointDistanceMesh<float>>(mesh, identity, false); });
    // The same surface in double, with every triangle as a face of its own in the order of
    // triangles. Face t of the double variant is therefore triangle t of the reference. The
    // conversion is outside the timed build.
    const Testing::InMemoryPolygonMeshT<double> meshDouble = [&]
    {
        std::vector<Vector3d> positions;
        for (const Vector& v : triangles.vertices)
            positions.push_back(v.Cast<double>());
        std::vector<std::vector<int>> faces;
        for (std::size_t t = 0; t < triangles.Count(); ++t)
            faces.push_back({triangles.indices[3 * t], triangles.indices[3 * t + 1], triangles.indices[3 * t + 2]});
        return Testing::InMemoryPolygonMeshT<double>(std::move(positions), faces);
    }();
    const double pdmDoubleBuild = Seconds(
        [&]
        {
            distanceMeshDouble = std::make_unique<Geometry::PointDistanceMesh<double>>(
                meshDouble, Geometry::Matrix<3, 4, double>::Identity(), true);
        });
    const double embreeBuild = Seconds(
        [&]
        {
            geometry = std::make_unique<RayTracing::GeometryMesh<float>>(mesh);
            scene = std::make_unique<RayTracing::Scene<float>>();
            scene->AttachGeometry(*geometry);
            scene->Commit();
        });
    const double cgalBuild = Seconds(
        [&]
        {
            // Converting the triangles is part of CGAL's build time. The vector must not change
            // after the tree is made from its iterators, since a reallocation would leave them
            // dangling.
            cgalTriangles.reserve(triangles.Count());
            for (std::size_t t = 0; t < triangles.Count(); ++t)
            {
                const auto point = [&](int k)
                {
                    const Vector3d c = triangles.Corner(t, k);
                    return Kernel::Point_3(c.x(), c.y(), c.z());
                };
                cgalTriangles.emplace_back(point(0), point(1), point(2));
            }
            cgalTree = std::make_unique<CgalTree>(cgalTriangles.begin(), cgalTriangles.end());
            cgalTree->accelerate_distance_queries();
        });
    std::printf("  builds: PointDistanceMesh %.1f ms (double %.1f ms, polygons %.1f ms), Embree layer %.1f ms, CGAL "
                "AABB tree %.1f ms; "
                "CGAL/PointDistanceMesh %.2f, PointDistanceMesh/Embree %.2f\n",
                pdmBuild * 1e3, pdmDoubleBuild * 1e3, pdmPolygonBuild * 1e3, embreeBuild * 1e3, cgalBuild * 1e3,
                cgalBuild / pdmBuild, pdmBuild / embreeBuild);

    // Short runs are repeated and the fastest kept: the machine may be busy with other work.
    const auto run = [](std::size_t count, bool serial, auto&& query)
    {
        double best = std::numeric_limits<double>::infinity();
        // The first run always happens; the second and third follow only while the best time is
        // below half a second. A first run of 0.2 s leads to three runs, one of 0.8 s stays alone.
        for (int repeat = 0; repeat < 3 && (repeat == 0 || best < 0.5); ++repeat)
            best = std::min(best, RunOnce(count, serial, query));
        return best;
    };

    for (const QueryPoints& set : MakePoints(triangles))
    {
        const std::vector<Vector>& points = set.points;
        const std::size_t n = points.size();
        Answers pdm(n), pdmDouble(n), pdmPolygons(n), embree(n), cgal(n);
        const auto pdmQuery = [&](std::size_t i)
        {
            Vector closest;
            int face = 0;
            pdm.distance[i] = distanceMesh->GetClosestPoint(points[i], closest, face);
            pdm.face[i] = static_cast<std::size_t>(face);
        };
        const auto pdmDoubleQuery = [&](std::size_t i)
        {
            Vector3d closest;
            int face = 0;
            pdmDouble.distance[i] = distanceMeshDouble->GetClosestPoint(points[i].Cast<double>(), closest, face);
            pdmDouble.face[i] = static_cast<std::size_t>(face);
        };
        const auto pdmPolygonQuery = [&](std::size_t i)
        {
            Vector closest;
            int face = 0;
            pdmPolygons.distance[i] = polygonDistanceMesh->GetClosestPoint(points[i], closest, face);
            pdmPolygons.face[i] = static_cast<std::size_t>(face);
        };
        const auto embreeQuery = [&](std::size_t i)
        {
            // The infinite search radius sets no limit, so the far set gets answers as well.
            const RayTracing::ClosestPointResult result =
                scene->FindClosestPoint(points[i], nullptr, std::numeric_limits<float>::infinity());
            embree.distance[i] = result.distance;
            embree.face[i] = result.primID;
        };
        const auto cgalQuery = [&](std::size_t i)
        {
            const auto result =
                cgalTree->closest_point_and_primitive(Kernel::Point_3(points[i].x(), points[i].y(), points[i].z()));
            // CGAL returns the closest point, not a distance, so the distance is worked out here
            // and its cost is part of CGAL's query time.
            cgal.distance[i] = std::sqrt(
                CGAL::squared_distance(result.first, Kernel::Point_3(points[i].x(), points[i].y(), points[i].z())));
            // The primitive comes back as an iterator into cgalTriangles; its offset from the
            // beginning is the triangle index, because the vector was filled in that order.
            cgal.face[i] = static_cast<std::size_t>(result.second - cgalTriangles.begin());
        };

        std::vector<Row> rows;
        // The serial CGAL time and both Embree times are the divisors of the ratio columns in
        // every row, so they are kept in variables as well as in their own rows.
        const double cgalSerial = run(n, true, cgalQuery);
        const double cgalParallel = run(n, false, cgalQuery);
        const double embreeSerial = run(n, true, embreeQuery);
        const double embreeParallel = run(n, false, embreeQuery);
        // The serial and parallel runs write to the same answers, one after the other. Both rows
        // thus show the errors of the later run.
        rows.push_back({"PointDistanceMesh<float> serial", run(n, true, pdmQuery), &pdm});
        rows.push_back({"PointDistanceMesh<float> parallel", run(n, false, pdmQuery), &pdm});
        rows.push_back({"PointDistanceMesh<double> serial", run(n, true, pdmDoubleQuery), &pdmDouble});
        rows.push_back({"PointDistanceMesh polygons serial", run(n, true, pdmPolygonQuery), &pdmPolygons});
        // The batch call is timed three times and the fastest kept. Its results are not collected:
        // the row points to the answers of the single queries, and its error columns repeat
        // theirs.
        double batchParallel = std::numeric_limits<double>::infinity();
        for (int repeat = 0; repeat < 3; ++repeat)
            batchParallel = std::min(
                batchParallel, Seconds([&] { distanceMesh->FindSurfacePositions(Span<const Vector>(points), false); }));
        rows.push_back({"FindSurfacePositions<float> parallel", batchParallel, &pdm});
        rows.push_back({"Embree layer serial", embreeSerial, &embree});
        rows.push_back({"Embree layer parallel", embreeParallel, &embree});
        rows.push_back({"CGAL AABB tree serial", cgalSerial, &cgal});
        rows.push_back({"CGAL AABB tree parallel", cgalParallel, &cgal});

        // The exact distance: the nearest of the faces any method answered, measured exactly.
        std::vector<double> exact(n);
        for (std::size_t i = 0; i < n; ++i)
        {
            const Vector3d p = points[i].Cast<double>();
            // Uses the faces that the methods chose, not the distances they reported, so
            // single-precision rounding in a report does not enter the reference. The minimum is
            // right as soon as one method found the nearest face; otherwise it is too large. All
            // queries must have run before this.
            exact[i] = std::min({triangles.Distance(pdm.face[i], p), triangles.Distance(pdmDouble.face[i], p),
                                 triangles.PolygonDistance(pdmPolygons.face[i], p),
                                 triangles.Distance(embree.face[i], p), triangles.Distance(cgal.face[i], p)});
        }
        // Checked against every face on a sample.
        std::atomic<int> wrongReferences{0};
        double worstReference = 0;
        // One slot per sampled point, so that workers need no lock for it; the shared count of
        // misses is atomic instead.
        std::vector<double> referenceError(BruteForceSample);
        ParallelFor(std::size_t(0), std::size_t(BruteForceSample),
                    [&](std::size_t first, std::size_t last)
                    {
                        for (std::size_t s = first; s < last; ++s)
                        {
                            // Spreads the sample over the whole set: 100000 / 48 gives a stride of
                            // 2083, so the indices run from 0 to 97901.
                            const std::size_t i = s * (n / BruteForceSample);
                            const Vector3d p = points[i].Cast<double>();
                            double best = std::numeric_limits<double>::infinity();
                            for (std::size_t t = 0; t < triangles.Count(); ++t)
                                best = std::min(best, triangles.Distance(t, p));
                            // Not negative, because exact[i] is a minimum over some of the same
                            // triangle distances that best covers completely.
                            referenceError[s] = exact[i] - best;
                            // The tolerance lets through rounding differences between faces that
                            // are equally near, such as two triangles sharing the closest edge.
                            if (exact[i] - best > 1e-9)
                                ++wrongReferences;
                        }
                    });
        // The largest is taken after the parallel loop has finished, on one thread, so a plain
        // double is enough.
        for (const double e : referenceError)
            worstReference = std::max(worstReference, e);

        std::printf("  -- %d points %s the surface (exact distance checked by brute force on %d: worst %.3g, %d "
                    "off)\n",
                    PointCount, set.name.c_str(), BruteForceSample, worstReference, wrongReferences.load());
        PrintRows(rows, exact, coordinateScale, cgalSerial, embreeSerial, embreeParallel);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
    {
        // atoi gives 0 for text that is not a number, so such arguments are dropped along with
        // zero and negative counts. If none remains, the default sizes apply.
        const int size = std::atoi(argv[i]);
        if (size > 0)
            sizes.push_back(size);
    }
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};
    std::printf("max error: the largest |distance - exact distance|; rel: the largest relative error of the points at "
                "least 0.1 (a tenth of an edge) from the surface\n");
    std::printf("CGAL/this: CGAL's serial time over this method's time (above 1: this is faster); this/Embree: this "
                "method's time over the Embree layer's in the same mode (serial or parallel); beyond: answers outside "
                "the sphere tree's margin\n");
    for (const int size : sizes)
    {
        // Each size runs on both meshes, the smooth closed sphere and the rough open terrain, and
        // each mesh is released before the next one is made.
        RunMesh("UV sphere", MakeSphere(size));
        RunMesh("noisy terrain grid", MakeTerrain(size));
    }
    return 0;
}
