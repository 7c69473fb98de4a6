// Geodesic distance from one and from 16 sites to every vertex: this project's GeodesicDistanceOnMesh
// (double) against CGAL's exact Surface_mesh_shortest_path and CGAL's heat method (Heat_method_3, with
// intrinsic Delaunay remeshing off), on a UV sphere and a torus of about 10^4, 10^5 and 10^6 triangles
// scaled to a mean edge length of about 1. Sites are mesh vertices (the heat method takes vertex
// sources only), the same for all three.
//
// Times: ours = construction + SetSites + one GetClosestSiteDistance per vertex (serial); CGAL exact
// = sources + sequence tree + one shortest_distance_to_source_points per vertex; heat = construction
// (its factorisation) + sources + estimate. Errors are relative to CGAL's exact distances over the
// vertices at least one mean edge from every site: the largest and the mean. "unreached" counts
// vertices that got no distance (-1).
//
// Usage: GeodesicDistanceBenchmark [triangle counts...] [--sites site counts...] [--without-exact]
//        (default 10000 100000 --sites 1 16)
// CGAL's exact method needs most of an hour and more than 16 GB on 10^6 triangles, so 10^6 runs only when
// asked for (GeodesicDistanceBenchmark 1000000); --without-exact leaves it out, and with it the errors,
// keeping this project's times, the unreached count and the heat method.

#include "Geometry/Native/GeodesicDistanceOnMesh.h"
#include "Testing/Geometry/RayTracingTestMeshes.h"
#include "Testing/Geometry/TriangleArrayMeshes.h"

#include <CGAL/Heat_method_3/Surface_mesh_geodesic_distances_3.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_shortest_path.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace
{

using namespace Talvor;
using Vector = Geometry::Matrix<3, 1, double>;
using Arrays = Testing::TriangleArrays<double>;

using Kernel = CGAL::Simple_cartesian<double>;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
using VertexIndex = SurfaceMesh::Vertex_index;
using ShortestPathTraits = CGAL::Surface_mesh_shortest_path_traits<Kernel, SurfaceMesh>;
using ShortestPath = CGAL::Surface_mesh_shortest_path<ShortestPathTraits>;
using HeatMethod = CGAL::Heat_method_3::Surface_mesh_geodesic_distances_3<SurfaceMesh, CGAL::Heat_method_3::Direct>;

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Area of a unit-edge equilateral triangle: meshes are scaled so that their triangles have about it.
constexpr double UnitTriangleArea = 0.4330127;

Arrays MakeSphere(int triangles)
{
    const int segments = std::max(8, static_cast<int>(std::sqrt(triangles)));
    const int rings = std::max(3, triangles / (2 * segments));
    const double radius = std::sqrt(2.0 * segments * rings * UnitTriangleArea / (4.0 * std::numbers::pi));
    return Testing::ToTriangleArrays(Testing::MakeUvSphere<double>(rings, segments, radius, Vector::Zero()));
}

Arrays MakeTorus(int triangles)
{
    const int minor = std::max(6, static_cast<int>(std::sqrt(triangles / 6.0)));
    const int major = std::max(8, triangles / (2 * minor));
    // Tube radius a third of the major radius; area 4 pi^2 R r.
    const double r =
        std::sqrt(2.0 * major * minor * UnitTriangleArea / (4.0 * std::numbers::pi * std::numbers::pi * 3.0));
    return Testing::MakeTorus<double>(major, minor, 3.0 * r, r);
}

SurfaceMesh ToSurfaceMesh(const Arrays& arrays)
{
    SurfaceMesh mesh;
    for (const Vector& v : arrays.vertices)
        mesh.add_vertex(Kernel::Point_3(v.x(), v.y(), v.z()));
    for (const auto& f : arrays.faces)
        mesh.add_face(VertexIndex(f[0]), VertexIndex(f[1]), VertexIndex(f[2]));
    return mesh;
}

struct Errors
{
    double largest = 0;
    double mean = 0;
    int unreached = 0;
};

Errors Compare(const std::vector<double>& distances, const std::vector<double>& exact, double minimum)
{
    Errors errors;
    int counted = 0;
    for (std::size_t i = 0; i < exact.size(); ++i)
    {
        if (distances[i] < 0)
        {
            ++errors.unreached;
            continue;
        }
        if (exact[i] < minimum)
            continue;
        const double relative = std::abs(distances[i] - exact[i]) / exact[i];
        errors.largest = std::max(errors.largest, relative);
        errors.mean += relative;
        ++counted;
    }
    if (counted > 0)
        errors.mean /= counted;
    return errors;
}

void RunCase(const std::string& name, const Arrays& arrays, int siteCount, bool withExact)
{
    std::mt19937 random(17);
    std::uniform_int_distribution<std::uint32_t> anyVertex(0, static_cast<std::uint32_t>(arrays.vertices.size() - 1));
    std::vector<std::uint32_t> siteVertices;
    for (int s = 0; s < siteCount; ++s)
        siteVertices.push_back(anyVertex(random));
    std::vector<Vector> sites;
    for (const std::uint32_t v : siteVertices)
        sites.push_back(arrays.vertices[v]);
    const std::size_t n = arrays.vertices.size();

    // This project.
    std::vector<double> ours(n);
    double oursBuild = 0, oursSet = 0, oursQuery = 0;
    bool converged = false;
    {
        std::unique_ptr<Geometry::GeodesicDistanceOnMesh<double>> geodesic;
        oursBuild = Seconds(
            [&]
            {
                geodesic = std::make_unique<Geometry::GeodesicDistanceOnMesh<double>>(
                    Span<const Vector>(arrays.vertices), Span<const std::array<std::uint32_t, 3>>(arrays.faces));
            });
        oursSet = Seconds([&] { geodesic->SetSites(Span<const Vector>(sites)); });
        converged = geodesic->HasConverged();
        oursQuery = Seconds(
            [&]
            {
                for (std::size_t i = 0; i < n; ++i)
                    ours[i] = geodesic->GetClosestSiteDistance(arrays.vertices[i]);
            });
    }

    // CGAL, exact.
    SurfaceMesh mesh = ToSurfaceMesh(arrays);
    std::vector<double> exact(n);
    double exactTime = 0;
    if (withExact)
        exactTime = Seconds(
            [&]
            {
                ShortestPath shortestPath(mesh);
                for (const std::uint32_t v : siteVertices)
                    shortestPath.add_source_point(VertexIndex(v));
                shortestPath.build_sequence_tree();
                for (std::size_t i = 0; i < n; ++i)
                    exact[i] =
                        shortestPath.shortest_distance_to_source_points(VertexIndex(static_cast<std::uint32_t>(i)))
                            .first;
            });

    // CGAL, heat method.
    std::vector<double> heat(n);
    const double heatTime = Seconds(
        [&]
        {
            auto distanceMap = mesh.add_property_map<VertexIndex, double>("v:heat", 0).first;
            HeatMethod method(mesh);
            for (const std::uint32_t v : siteVertices)
                method.add_source(VertexIndex(v));
            method.estimate_geodesic_distances(distanceMap);
            for (std::size_t i = 0; i < n; ++i)
                heat[i] = distanceMap[VertexIndex(static_cast<std::uint32_t>(i))];
        });

    // On small meshes several sites are also measured one by one: the nearest of the single-source
    // exact distances checks CGAL's own multi-source answer.
    std::string singles;
    if (withExact && siteCount > 1 && n <= 30000)
    {
        std::vector<double> nearest(n, std::numeric_limits<double>::infinity());
        for (const std::uint32_t v : siteVertices)
        {
            ShortestPath shortestPath(mesh);
            shortestPath.add_source_point(VertexIndex(v));
            shortestPath.build_sequence_tree();
            for (std::size_t i = 0; i < n; ++i)
                nearest[i] = std::min(
                    nearest[i],
                    shortestPath.shortest_distance_to_source_points(VertexIndex(static_cast<std::uint32_t>(i))).first);
        }
        const Errors againstSingles = Compare(ours, nearest, 1.0);
        const Errors exactAgainstSingles = Compare(exact, nearest, 1.0);
        char text[200];
        std::snprintf(text, sizeof text,
                      " | against the nearest single-source exact: ours max %.2e, CGAL multi-source max %.2e",
                      againstSingles.largest, exactAgainstSingles.largest);
        singles = text;
    }

    const double oursTime = oursBuild + oursSet + oursQuery;
    if (!withExact)
    {
        const int unreached = static_cast<int>(std::count_if(ours.begin(), ours.end(), [](double d) { return d < 0; }));
        std::printf("%-6s %8zu %3d | ours %8.3f s (build %.3f, sites %.3f, query %.3f)%s unreached %d | exact not run "
                    "| heat %7.3f s ratio heat/ours %6.2f\n",
                    name.c_str(), arrays.faces.size(), siteCount, oursTime, oursBuild, oursSet, oursQuery,
                    converged ? "" : " NOT CONVERGED", unreached, heatTime, heatTime / oursTime);
        std::fflush(stdout);
        return;
    }
    const Errors oursErrors = Compare(ours, exact, 1.0);
    const Errors heatErrors = Compare(heat, exact, 1.0);
    std::printf("%-6s %8zu %3d | ours %8.3f s (build %.3f, sites %.3f, query %.3f)%s max %.2e mean %.2e "
                "unreached %d | exact %8.3f s ratio exact/ours %6.2f | heat %7.3f s max %.2e mean %.2e%s\n",
                name.c_str(), arrays.faces.size(), siteCount, oursTime, oursBuild, oursSet, oursQuery,
                converged ? "" : " NOT CONVERGED", oursErrors.largest, oursErrors.mean, oursErrors.unreached, exactTime,
                exactTime / oursTime, heatTime, heatErrors.largest, heatErrors.mean, singles.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    std::vector<int> siteCounts;
    bool readingSites = false;
    bool withExact = true;
    for (int i = 1; i < argc; ++i)
    {
        if (std::string(argv[i]) == "--without-exact")
            withExact = false;
        else if (std::string(argv[i]) == "--sites")
            readingSites = true;
        else
            (readingSites ? siteCounts : sizes).push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {10000, 100000};
    if (siteCounts.empty())
        siteCounts = {1, 16};
    std::printf("Geodesic distance to every vertex (double): this project, CGAL exact, CGAL heat method\n");
    for (const int size : sizes)
        for (const bool sphere : {true, false})
        {
            const Arrays arrays = sphere ? MakeSphere(size) : MakeTorus(size);
            for (const int sites : siteCounts)
                RunCase(sphere ? "sphere" : "torus", arrays, sites, withExact);
        }
    return 0;
}
