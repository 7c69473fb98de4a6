/*
 * Compares closest-site lookups on triangle meshes with distances worked out separately: straight
 * lines on flat grids, paths bent at a corner, an unrolled prism, great circles on a sphere, and
 * lower and upper bounds on irregular meshes. The usual path is to build a mesh, wrap it in the
 * Voronoi helper, call SetSites, which replaces the earlier result, and then query points, where
 * -1 stands for no site. Other tests look at the state behind the answers: edge numbering, the
 * info lists held per edge, round count and convergence, including a run cut short by a round cap.
 * Random inputs come from generators with fixed seeds, and every test but the edge numbering one
 * is instantiated for float and double.
 */
#include "Geometry/Native/VoronoiOnMesh/VoronoiOnMesh.h"

#include "Geometry/Native/PolygonMeshUtilities.h"
#include "Geometry/Native/VectorUtilities.h"
#include "Testing/Geometry/InMemoryPolygonMesh.h"
#include "Testing/Geometry/RayTracingTestMeshes.h"
#include "Testing/Geometry/TriangleArrayMeshes.h"
#include "Testing/NativeTools/AssertionCapture.h"
#include "Testing/NativeTools/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <queue>
#include <random>
#include <stdexcept>

namespace Talvor::Geometry::VoronoiOnMesh
{
namespace
{

using Testing::TriangleArrays;

template <typename T>
using Vector = Matrix<3, 1, T>;

using Testing::LogicErrorText;

template <typename T>
T Distance(const Vector<T>& a, const Vector<T>& b)
{
    return Length(Vector<T>(a - b));
}

// The mesh and its Voronoi object together, so that the object's borrowed arrays live as long as it.
template <typename T>
struct Voronoi
{
    // The default roundCap of 0 must not act as a small limit: the long strip test relies on it to
    // run more than 1000 rounds and still converge.
    explicit Voronoi(TriangleArrays<T> arrays, int roundCap = 0)
        : mesh(std::move(arrays)), voronoi(mesh.vertices, mesh.faces, roundCap)
    {
    }
    // Members are initialised in declaration order, so mesh must stay ahead of voronoi, whose
    // constructor is given mesh.vertices and mesh.faces and not the moved-from parameter.
    TriangleArrays<T> mesh;
    VoronoiOnMesh<T> voronoi;

    void SetSites(const std::vector<Vector<T>>& sites) { voronoi.SetSites(Span<const Vector<T>>(sites)); }
    // The null direction asks for the distance alone. The result is -1 where no site is known, so
    // a check for a minimum distance also fails on unreached points.
    T DistanceAt(const Vector<T>& p) const { return voronoi.GetClosestSite(p, nullptr).distance; }
};

// Shortest paths along mesh edges from the corners of each site's triangle (entered straight from the
// site): an upper bound of the geodesic distance at every vertex.
template <typename T>
std::vector<double> EdgePathBound(const TriangleArrays<T>& mesh, const std::vector<Vector<T>>& sites,
                                  const std::vector<int>& siteTriangles)
{
    // An edge shared by two triangles is entered twice per direction, once from each triangle. The
    // duplicates cost time but cannot change a shortest path.
    std::vector<std::vector<std::pair<std::uint32_t, double>>> neighbours(mesh.vertices.size());
    for (const auto& f : mesh.faces)
        for (int k = 0; k < 3; ++k)
        {
            const std::uint32_t a = f[static_cast<std::size_t>(k)];
            const std::uint32_t b = f[static_cast<std::size_t>((k + 1) % 3)];
            const double length = Distance(mesh.vertices[a], mesh.vertices[b]);
            neighbours[a].emplace_back(b, length);
            neighbours[b].emplace_back(a, length);
        }
    // Infinity marks a vertex no path has reached yet. It stays in place for vertices that are not
    // connected to any site's triangle, where the bound then says nothing.
    std::vector<double> distance(mesh.vertices.size(), std::numeric_limits<double>::infinity());
    using Entry = std::pair<double, std::uint32_t>;
    // std::greater turns the queue into a min-heap, so the entry with the smallest distance comes
    // out first.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    // All sites feed one queue, so a single run yields the distance to the nearest of them.
    // siteTriangles must hold one valid face index for each site, in the same order.
    for (std::size_t s = 0; s < sites.size(); ++s)
        for (const std::uint32_t v : mesh.faces[static_cast<std::size_t>(siteTriangles[s])])
        {
            const double d = Distance(sites[s], mesh.vertices[v]);
            // The assignment inside emplace stores the better distance and queues the same value,
            // which keeps the array and the queue in step.
            if (d < distance[v])
                queue.emplace(distance[v] = d, v);
        }
    while (!queue.empty())
    {
        // The bindings are by value because pop destroys the top entry.
        const auto [d, v] = queue.top();
        queue.pop();
        // The queue cannot lower an entry, so an improved vertex is queued again. If a vertex was
        // queued at 5 and later at 3, the 3 is expanded first and the 5 is dropped here as stale.
        if (d > distance[v])
            continue;
        for (const auto& [w, length] : neighbours[v])
            if (d + length < distance[w])
                queue.emplace(distance[w] = d + length, w);
    }
    return distance;
}

template <typename T>
class VoronoiOnMeshTest : public ::testing::Test
{
};
using Types = ::testing::Types<float, double>;
// Registers the typed tests below once for float and once for double, which is why several
// tolerances depend on T or are wide enough for float.
TYPED_TEST_SUITE(VoronoiOnMeshTest, Types);

TEST(VoronoiEdgeTablesTest, NumbersEdgesInTheOrderTrianglesMeetThem)
{
    // Two triangles that share the edge between vertices 1 and 2, in opposite directions as
    // consistent winding requires. Six triangle sides with one shared leave 5 edges.
    const EdgeTables tables = BuildEdgeTables({{0, 1, 2}, {2, 1, 3}}, 4);
    ASSERT_EQ(tables.edges.size(), 5u);
    using Pair = std::array<std::uint32_t, 2>;
    using Triple = std::array<std::uint32_t, 3>;
    EXPECT_EQ(tables.edges[0], (Pair{1, 2}));
    EXPECT_EQ(tables.edgeFaces[0], (Pair{0, 1}));
    // Slot k of a face holds the edge opposite its corner k: edge 0 is (1, 2), opposite corner 0,
    // edge 1 is (2, 0), opposite corner 1, and edge 2 is (0, 1), opposite corner 2.
    EXPECT_EQ(tables.faceEdges[0], (Triple{0, 1, 2}));
    EXPECT_EQ(tables.edges[1], (Pair{2, 0}));
    EXPECT_EQ(tables.edges[2], (Pair{0, 1}));
    // Edges 1 to 4 border a single triangle, so their second face entry must hold the NoFace
    // marker.
    for (std::size_t e = 1; e < 5; ++e)
        EXPECT_EQ(tables.edgeFaces[e][1], EdgeTables::NoFace) << e;
    // The second triangle's edge (2, 1) is the shared one.
    EXPECT_EQ(tables.faceEdges[1][2], 0u);
}

TYPED_TEST(VoronoiOnMeshTest, OneTriangleSeedsItsEdgesAndRunsNoRound)
{
    using T = TypeParam;
    TriangleArrays<T> mesh;
    mesh.vertices = {{T(0), T(0), T(0)}, {T(1), T(0), T(0)}, {T(0), T(1), T(0)}};
    mesh.faces = {{0, 1, 2}};
    Voronoi<T> v(mesh);

    // Starts nonzero so that the zero expected below proves the lookup wrote to it, even though no
    // sites are set yet.
    Vector<T> direction(T(5), T(5), T(5));
    EXPECT_EQ(v.voronoi.GetClosestSite(Vector<T>(T(0.2), T(0.2), T(0)), &direction).siteIndex, -1);
    EXPECT_EQ(v.DistanceAt(Vector<T>(T(0.2), T(0.2), T(0))), T(-1));
    EXPECT_EQ(direction, Vector<T>::Zero());

    v.SetSites({Vector<T>(T(0.25), T(0.25), T(0))});
    // With no neighbouring triangle there is nothing to propagate into: seeding the three edges is
    // the whole computation, and it still counts as converged.
    EXPECT_EQ(v.voronoi.GetRoundCount(), 0);
    EXPECT_TRUE(v.voronoi.HasConverged());
    for (std::uint32_t e = 0; e < 3; ++e)
    {
        ASSERT_EQ(v.voronoi.GetEdgeSiteInfos(e).size(), 1u);
        EXPECT_EQ(v.voronoi.GetEdgeSiteInfos(e).front().siteIndex, 0);
    }
    const auto closest = v.voronoi.GetClosestSite(Vector<T>(T(0.75), T(0.1), T(0)), &direction);
    EXPECT_EQ(closest.siteIndex, 0);
    // From the query to the site is (-0.5, 0.15), whose length is sqrt(0.25 + 0.0225) = 0.522015.
    // Dividing by it gives the direction (-0.957826, 0.287348), so the direction points from the
    // query towards the site.
    EXPECT_NEAR(closest.distance, 0.522015, 1e-5);
    EXPECT_NEAR(direction.x(), -0.957826, 1e-5);
    EXPECT_NEAR(direction.y(), 0.287348, 1e-5);
    EXPECT_NEAR(direction.z(), 0.0, 1e-6);
    // A query at the site itself must give zero, not the marker -1.
    EXPECT_NEAR(v.DistanceAt(Vector<T>(T(0.25), T(0.25), T(0))), 0.0, 1e-6);
}

TYPED_TEST(VoronoiOnMeshTest, UpdateAndLookupRefuseBrokenLists)
{
    using T = TypeParam;
    const Vector<T> p(T(1), T(0), T(0)), a(T(0), T(0), T(0)), b(T(0), T(1), T(0));
    const std::vector<SiteInfo<T>> sorted{SiteInfo<T>(0)};
    const std::vector<SiteInfo<T>> unsorted{SiteInfo<T>(1), SiteInfo<T>(0)};
    std::vector<SiteInfo<T>> target = unsorted;
    // The expected strings are the text of the asserted conditions, so rewording a condition, even
    // its spacing, breaks this test. Here the source list is valid, so only the target's order can
    // be refused.
    EXPECT_EQ(LogicErrorText([&] { VoronoiOnMesh<T>::UpdateEdge(target, sorted, 0, 0, 0, 1, p, a, b); }),
              "is_sorted( closestSiteInfos.cbegin(), closestSiteInfos.cend() )");
    // An empty target counts as sorted, so the next failure can come only from the source list.
    target.clear();
    EXPECT_EQ(LogicErrorText([&] { VoronoiOnMesh<T>::UpdateEdge(target, unsorted, 0, 0, 0, 1, p, a, b); }),
              "is_sorted( srcClosestSiteInfos.cbegin(), srcClosestSiteInfos.cend() )");
    // An empty source also counts as sorted and passes the order check, so it needs a condition of
    // its own.
    EXPECT_EQ(LogicErrorText([&] { VoronoiOnMesh<T>::UpdateEdge(target, {}, 0, 0, 0, 1, p, a, b); }),
              "!srcClosestSiteInfos.empty()");
    EXPECT_EQ(LogicErrorText([&] { VoronoiOnMesh<T>::GetClosestSiteInfoAndDistance({}, 0, 0, p, a, b); }),
              "!closestSiteInfos.empty()");
}

TYPED_TEST(VoronoiOnMeshTest, FlatGridGivesEuclideanDistanceAndDirection)
{
    using T = TypeParam;
    // 12 cells of size 1/12 per side cover the unit square, the same range from which the random
    // points are drawn.
    Voronoi<T> v(Testing::MakeTriangleGrid<T>(12, 12, T(1) / 12));
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // C++ does not fix the order in which the two draws are evaluated, so x and y may swap between
    // compilers. The checks hold for any point of the square and must not come to depend on
    // particular ones.
    const auto randomPoint = [&] { return Vector<T>(T(unit(random)), T(unit(random)), T(0)); };
    for (int run = 0; run < 4; ++run)
    {
        const Vector<T> site = randomPoint();
        v.SetSites({site});
        ASSERT_TRUE(v.voronoi.HasConverged());
        for (int i = 0; i < 200; ++i)
        {
            const Vector<T> p = randomPoint();
            Vector<T> direction;
            const auto closest = v.voronoi.GetClosestSite(p, &direction);
            ASSERT_EQ(closest.siteIndex, 0);
            const double expected = Distance(site, p);
            EXPECT_NEAR(closest.distance, expected, 2e-3 + 1e-4 * expected) << run << " " << i;
            // Close to the site a small position offset turns the direction a lot: 0.001 sideways
            // at distance 0.05 is already 0.02 radians. The limit 0.9995 on the cosine allows
            // about 1.8 degrees.
            if (expected > 0.05)
            {
                Vector<T> toSite = site - p;
                Vector3Normalize(toSite);
                EXPECT_GT(Dot(direction, toSite), T(0.9995)) << run << " " << i;
            }
        }
    }
}

TYPED_TEST(VoronoiOnMeshTest, TwoSitesSplitAFlatGridAlongTheirBisector)
{
    using T = TypeParam;
    Voronoi<T> v(Testing::MakeTriangleGrid<T>(10, 10, T(0.1)));
    const std::vector<Vector<T>> sites{{T(0.23), T(0.31), T(0)}, {T(0.71), T(0.64), T(0)}};
    v.SetSites(sites);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int checked = 0;
    for (int i = 0; i < 400; ++i)
    {
        const Vector<T> p(T(unit(random)), T(unit(random)), T(0));
        const double d0 = Distance(sites[0], p), d1 = Distance(sites[1], p);
        const auto closest = v.voronoi.GetClosestSite(p, nullptr);
        // The distance is checked even next to the bisector, since there both sites give nearly
        // the same value. Only the choice of site is left open there.
        EXPECT_NEAR(closest.distance, std::min(d0, d1), 3e-3);
        if (std::abs(d0 - d1) < 0.01)
            continue;
        EXPECT_EQ(closest.siteIndex, d0 < d1 ? 0 : 1) << p.x() << " " << p.y();
        ++checked;
    }
    // Guards against the skip above removing so many points that the index check proves little.
    EXPECT_GT(checked, 300);

    // Both regions border on each other: some edges hold infos of both sites.
    for (int site = 0; site < 2; ++site)
    {
        const auto edges = v.voronoi.GetSiteEdges(site);
        EXPECT_FALSE(edges.empty());
        // Each site must have edges with the flag set and edges with it clear, which fails if the
        // two regions do not meet or if one of them takes over the whole grid.
        EXPECT_TRUE(std::any_of(edges.begin(), edges.end(), [](const auto& e) { return e.first; }));
        EXPECT_TRUE(std::any_of(edges.begin(), edges.end(), [](const auto& e) { return !e.first; }));
        // The entries must come in ascending order of their second member.
        EXPECT_TRUE(std::is_sorted(edges.begin(), edges.end(),
                                   [](const auto& a, const auto& b) { return a.second < b.second; }));
    }
    // Index 2 is one past the last site and must yield an empty result, not an error.
    EXPECT_TRUE(v.voronoi.GetSiteEdges(2).empty());
}

TYPED_TEST(VoronoiOnMeshTest, PathsBendAroundTheReflexCornerOfAnLShape)
{
    using T = TypeParam;
    const int n = 6;
    Voronoi<T> v(Testing::MakeLShape<T>(n));
    // The reflex corner at (6, 6). The sites have x above 6 and y below 6 and the query points the
    // reverse, so a segment between them can leave the L only by passing beyond this corner.
    const Vector<T> corner{T(n), T(n), T(0)};
    const std::vector<Vector<T>> sites{{T(10.3), T(4.1), T(0)}, {T(7.5), T(1.2), T(0)}, {T(11.2), T(0.4), T(0)}};
    std::mt19937 random(3);
    std::uniform_real_distribution<double> inArm(0.0, double(n));
    std::uniform_real_distribution<double> acrossArm(double(n), 2.0 * n);
    for (const Vector<T>& site : sites)
    {
        v.SetSites({site});
        int bent = 0;
        for (int i = 0; i < 150; ++i)
        {
            // Points in the upper arm x < n, y > n.
            const Vector<T> p(T(inArm(random)), T(acrossArm(random)), T(0));
            // The straight segment stays in the L unless it passes above and right of the corner.
            bool visible = true;
            // Samples 1001 points on the segment. A cut that slips between two samples is so short
            // that the straight and the bent length hardly differ. The 1e-9 keeps points on the
            // corner's own lines inside.
            for (int s = 0; s <= 1000 && visible; ++s)
            {
                const double t = s / 1000.0;
                const double x = site.x() + t * (p.x() - site.x()), y = site.y() + t * (p.y() - site.y());
                visible = !(x > n + 1e-9 && y > n + 1e-9);
            }
            // For the site (10.3, 4.1) and a point (3, 9) the segment is at y = 6.99 when x = 6,
            // so it is blocked. The path over the corner is 4.701 + 4.243 = 8.944, against 8.792
            // straight, far beyond the tolerance.
            const double expected =
                visible ? Distance(site, p) : double(Distance(site, corner)) + double(Distance(corner, p));
            bent += visible ? 0 : 1;
            EXPECT_NEAR(v.DistanceAt(p), expected, 3e-3 + 2e-5 * expected) << p.x() << " " << p.y();
        }
        // Requires enough blocked points for each site, otherwise the test would pass on straight
        // lines alone.
        EXPECT_GT(bent, 20);
    }
}

TYPED_TEST(VoronoiOnMeshTest, OpenPrismGivesTheUnrolledDistance)
{
    using T = TypeParam;
    const int corners = 6;
    const T radius = T(1), height = T(3);
    Voronoi<T> v(Testing::MakeOpenPrism<T>(corners, radius, height, 9));
    // For 6 corners and radius 1 the side is 2 sin(30°) = 1 and the perimeter 6.
    const double side = 2.0 * radius * std::sin(std::numbers::pi / corners);
    const double perimeter = corners * side;
    // A point of side i at fraction f along it, at height z, and its arc length.
    const auto onSide = [&](int i, double f, double z)
    {
        const double a0 = 2.0 * std::numbers::pi * i / corners, a1 = 2.0 * std::numbers::pi * (i + 1) / corners;
        // Interpolates linearly between two corners, so the point lies on the flat side and not on
        // the circle around the prism.
        return Vector<T>(T((1 - f) * std::cos(a0) * radius + f * std::cos(a1) * radius),
                         T((1 - f) * std::sin(a0) * radius + f * std::sin(a1) * radius), T(z));
    };
    std::mt19937 random(5);
    std::uniform_int_distribution<int> anySide(0, corners - 1);
    // Keeps points away from the vertical edges between sides, so that each lies clearly on one
    // side.
    std::uniform_real_distribution<double> fraction(0.05, 0.95);
    std::uniform_real_distribution<double> z(0.0, double(height));
    for (int run = 0; run < 3; ++run)
    {
        const int siteSide = anySide(random);
        const double siteF = fraction(random), siteZ = z(random);
        v.SetSites({onSide(siteSide, siteF, siteZ)});
        for (int i = 0; i < 150; ++i)
        {
            const int s = anySide(random);
            const double f = fraction(random), pz = z(random);
            const double arc = (s + f - siteSide - siteF) * side;
            double expected = std::numeric_limits<double>::infinity();
            // A path may go round either way. From the middle of side 0 to the middle of side 5
            // the arc is 5, and k = -1 turns it into -1, the short way. The arc is less than one
            // perimeter in size, so k from -1 to 1 is enough.
            for (int k = -1; k <= 1; ++k)
                expected = std::min(expected, std::hypot(arc + k * perimeter, pz - siteZ));
            EXPECT_NEAR(v.DistanceAt(onSide(s, f, pz)), expected, 3e-3 + 2e-5 * expected);
        }
    }
}

// Distances on perturbed grids and spheres with random sites lie between the nearest chord and the
// shortest path along mesh edges.
TYPED_TEST(VoronoiOnMeshTest, DistancesLieBetweenChordAndEdgePath)
{
    using T = TypeParam;
    std::vector<std::pair<std::string, TriangleArrays<T>>> meshes;
    meshes.emplace_back("grid", Testing::MakeTriangleGrid<T>(30, 30, T(1) / 30));
    // Moves the vertices off the regular layout, by at most a fraction of the cell size, so that
    // the results do not rest on symmetry.
    Testing::PerturbVertices(meshes.back().second, T(0.25) / 30, 1);
    meshes.emplace_back("sphere", Testing::ToTriangleArrays(Testing::MakeUvSphere<T>(24, 48, T(1), Vector<T>::Zero())));
    Testing::PerturbVertices(meshes.back().second, T(0.01), 2);
    meshes.emplace_back("torus", Testing::MakeTorus<T>(48, 24, T(1), T(0.3)));

    std::mt19937 random(13);
    for (auto& [name, arrays] : meshes)
    {
        // The helper takes its own copy of the arrays, so everything below refers to v.mesh and
        // not to arrays.
        Voronoi<T> v(arrays);
        const PointDistanceMesh<T> closest(Span<const Vector<T>>(v.mesh.vertices), v.mesh.faces,
                                           Matrix<3, 4, T>::Identity());
        std::uniform_int_distribution<std::size_t> anyFace(0, v.mesh.faces.size() - 1);
        std::uniform_real_distribution<double> weight(0.0, 1.0);
        for (int siteCount : {1, 3, 16})
        {
            std::vector<Vector<T>> sites;
            std::vector<int> siteTriangles;
            for (int s = 0; s < siteCount; ++s)
            {
                // Picks a face and then a point in it. Weights with u + w above 1 fall outside the
                // triangle and are mirrored back: (0.8, 0.6) becomes (0.2, 0.4), leaving 0.4 for
                // the first corner.
                const auto& f = v.mesh.faces[anyFace(random)];
                double u = weight(random), w = weight(random);
                if (u + w > 1)
                    u = 1 - u, w = 1 - w;
                const Vector<T> site =
                    T(1 - u - w) * v.mesh.vertices[f[0]] + T(u) * v.mesh.vertices[f[1]] + T(w) * v.mesh.vertices[f[2]];
                sites.push_back(site);
                // The bound starts from the triangle the surface lookup reports, which need not be
                // the sampled one when the site is on or near an edge.
                siteTriangles.push_back(closest.GetClosestSurfacePosition(site, nullptr).triangleIndex);
            }
            ASSERT_NO_THROW(v.SetSites(sites)) << name;
            ASSERT_TRUE(v.voronoi.HasConverged()) << name;
            const std::vector<double> upper = EdgePathBound(v.mesh, sites, siteTriangles);
            for (std::size_t i = 0; i < v.mesh.vertices.size(); ++i)
            {
                const Vector<T>& p = v.mesh.vertices[i];
                // No path on the surface can be shorter than the straight line through space, so
                // the nearest chord bounds the distance from below.
                double chord = std::numeric_limits<double>::infinity();
                for (const Vector<T>& site : sites)
                    chord = std::min(chord, double(Distance(site, p)));
                const double d = v.DistanceAt(p);
                // Sites and points are placed with the absolute tolerance 0.001 near vertices.
                ASSERT_GE(d, chord - 2e-3 - 1e-4 * chord) << name << " " << siteCount << " vertex " << i;
                ASSERT_LE(d, upper[i] + 2e-3 + 1e-4 * upper[i]) << name << " " << siteCount << " vertex " << i;
            }
        }
    }
}

TYPED_TEST(VoronoiOnMeshTest, SameSitesTwiceDoNothingAndNoSitesEmptyEveryList)
{
    using T = TypeParam;
    Voronoi<T> v(Testing::MakeTriangleGrid<T>(6, 6, T(1)));
    const std::vector<Vector<T>> sites{{T(1.3), T(2.2), T(0)}, {T(4.1), T(4.4), T(0)}};
    v.SetSites(sites);
    // Addresses of the list buffers. They are only compared, not read through, to tell whether a
    // list was kept or built anew.
    std::vector<const SiteInfo<T>*> storage;
    for (std::uint32_t e = 0; e < v.voronoi.GetEdgeTables().edges.size(); ++e)
        storage.push_back(v.voronoi.GetEdgeSiteInfos(e).data());
    v.SetSites(sites);
    for (std::uint32_t e = 0; e < storage.size(); ++e)
        ASSERT_EQ(v.voronoi.GetEdgeSiteInfos(e).data(), storage[e]) << e;

    // Clearing the sites must also remove the earlier results, otherwise the lookup below would
    // still answer with a site that is gone.
    v.SetSites({});
    for (std::uint32_t e = 0; e < storage.size(); ++e)
        ASSERT_TRUE(v.voronoi.GetEdgeSiteInfos(e).empty());
    Vector<T> direction(T(1), T(1), T(1));
    const auto closest = v.voronoi.GetClosestSite(sites[0], &direction);
    EXPECT_EQ(closest.siteIndex, -1);
    EXPECT_EQ(closest.distance, T(-1));
    EXPECT_EQ(direction, Vector<T>::Zero());
    EXPECT_TRUE(v.voronoi.HasConverged());
}

TYPED_TEST(VoronoiOnMeshTest, APieceNoSiteReachesAnswersNone)
{
    using T = TypeParam;
    TriangleArrays<T> mesh = Testing::MakeTriangleGrid<T>(3, 3, T(1));
    const TriangleArrays<T> other = Testing::MakeTriangleGrid<T>(2, 2, T(1));
    // Must be read before vertices are appended: it is the index at which the second grid's
    // vertices begin, and its faces are shifted by it.
    const auto offset = static_cast<std::uint32_t>(mesh.vertices.size());
    for (const Vector<T>& p : other.vertices)
        mesh.vertices.push_back(p + Vector<T>(T(10), T(0), T(0)));
    for (const auto& f : other.faces)
        mesh.faces.push_back({f[0] + offset, f[1] + offset, f[2] + offset});
    Voronoi<T> v(mesh);
    v.SetSites({Vector<T>(T(1.5), T(1.5), T(0))});
    EXPECT_NEAR(v.DistanceAt(Vector<T>(T(0), T(0), T(0))), std::sqrt(4.5), 2e-3);
    Vector<T> direction(T(1), T(1), T(1));
    // This point lies on the second grid, which starts at x = 10 and shares no vertex with the
    // first. A site in the other piece must not be answered with a distance through empty space.
    const auto closest = v.voronoi.GetClosestSite(Vector<T>(T(11), T(1), T(0)), &direction);
    EXPECT_EQ(closest.siteIndex, -1);
    EXPECT_EQ(closest.distance, T(-1));
    EXPECT_EQ(direction, Vector<T>::Zero());
}

// Propagation moves about one triangle per round: a long strip needs more rounds than a fixed cap of
// 1000 would allow.
TYPED_TEST(VoronoiOnMeshTest, LongStripIsReachedToItsFarEnd)
{
    using T = TypeParam;
    Voronoi<T> v(Testing::MakeTriangleGrid<T>(2500, 1, T(1)));
    v.SetSites({Vector<T>(T(0.2), T(0.5), T(0))});
    EXPECT_TRUE(v.voronoi.HasConverged());
    // Proves that the strip is long enough to exercise more than 1000 rounds. With a shorter grid
    // the test would lose its purpose.
    EXPECT_GT(v.voronoi.GetRoundCount(), 1000);
    for (const T x : {T(10), T(900), T(1700), T(2499.5)})
    {
        const Vector<T> p(x, T(0.25), T(0));
        const double expected = Distance(Vector<T>(T(0.2), T(0.5), T(0)), p);
        // Rounding adds up along thousands of triangles, so float gets a larger relative share: at
        // x = 2499.5 about 0.63 in total, against about 0.0045 for double.
        EXPECT_NEAR(v.DistanceAt(p), expected, 2e-3 + (std::is_same_v<T, float> ? 2.5e-4 : 1e-6) * expected) << x;
    }
}

TYPED_TEST(VoronoiOnMeshTest, ReachingTheRoundCapIsReportedAndNotTakenAsComplete)
{
    using T = TypeParam;
    Voronoi<T> v(Testing::MakeTriangleGrid<T>(100, 1, T(1)), 10);
    const std::vector<Vector<T>> sites{{T(0.2), T(0.5), T(0)}};
    {
        // The inner scope ends this capture before the second run, whose own capture must then see
        // a message of its own.
        Testing::LogCapture log(Log::LogLevels::Warning);
        v.SetSites(sites);
        EXPECT_TRUE(log.Contains(L"stopped after 10 rounds"));
    }
    EXPECT_FALSE(v.voronoi.HasConverged());
    EXPECT_EQ(v.voronoi.GetRoundCount(), 10);
    // With 10 rounds at about one triangle each, x = 90 is out of reach. It must answer -1 and not
    // a partial distance.
    EXPECT_EQ(v.DistanceAt(Vector<T>(T(90), T(0.5), T(0))), T(-1));

    // The same sites again are computed again, not served from the unfinished lists.
    std::vector<const SiteInfo<T>*> storage;
    for (std::uint32_t e = 0; e < v.voronoi.GetEdgeTables().edges.size(); ++e)
        storage.push_back(v.voronoi.GetEdgeSiteInfos(e).data());
    Testing::LogCapture log(Log::LogLevels::Warning);
    v.SetSites(sites);
    EXPECT_TRUE(log.Contains(L"stopped after 10 rounds"));
    // A new buffer address shows that the list was rebuilt, the opposite of what the test with the
    // same sites expects after a converged run.
    EXPECT_NE(v.voronoi.GetEdgeSiteInfos(0).data(), storage[0]);
}

// The pole triangles of a finely revolved grid are slivers, here with edges shorter than the
// tolerance 0.001; a degenerate triangle (a corner on the opposite edge, or two corners in one place)
// is not crossed, and paths go around it.
TYPED_TEST(VoronoiOnMeshTest, SliverAndDegenerateTrianglesDoNotStopPropagation)
{
    using T = TypeParam;
    Testing::InMemoryPolygonMeshT<T> revolved;
    PolygonMeshUtilitiesT<T>(revolved).GenerateRevolvedGrid(T(0.2), 360, 6, false, Matrix<3, 4, T>::Identity(), false);
    Voronoi<T> v(Testing::ToTriangleArrays(revolved));
    const Vector<T> pole = v.mesh.vertices.front();
    for (const Vector<T>& site : {v.mesh.vertices[40], pole})
    {
        ASSERT_NO_THROW(v.SetSites({site}));
        EXPECT_TRUE(v.voronoi.HasConverged());
        for (std::size_t i = 0; i < v.mesh.vertices.size(); ++i)
        {
            const T d = v.DistanceAt(v.mesh.vertices[i]);
            // Only a lower bound is checked here, but it also catches vertices that were not
            // reached, since -1 is below any distance less the tolerance.
            ASSERT_GE(d, Distance(site, v.mesh.vertices[i]) - T(2e-3)) << i;
        }
    }

    for (const bool flattened : {true, false})
    {
        TriangleArrays<T> grid = Testing::MakeTriangleGrid<T>(4, 4, T(1));
        // Corner 0 moved onto the opposite edge of its triangle (0, 1, 6), or vertex 12 onto vertex 13.
        if (flattened)
            grid.vertices[0] = Vector<T>(T(1), T(0.5), T(0));
        else
            grid.vertices[12] = grid.vertices[13];
        Voronoi<T> g(grid);
        const Vector<T> site(T(2.5), T(0.5), T(0));
        ASSERT_NO_THROW(g.SetSites({site})) << flattened;
        EXPECT_TRUE(g.voronoi.HasConverged());
        // The straight line from (2.5, 0.5) to (1.5, 3.5) has length sqrt(1 + 9). Halfway it
        // passes (2, 2), where vertex 12 was before it was moved onto its neighbour, so
        // propagation has to get through the altered area without a detour.
        EXPECT_NEAR(g.DistanceAt(Vector<T>(T(1.5), T(3.5), T(0))), std::sqrt(10.0), 2e-3) << flattened;
        // Behind the flattened triangle paths go around it.
        const Vector<T> behind(T(0.8), T(0.9), T(0));
        // The length of the way around is not worked out, so the straight distance serves as lower
        // bound. An unreached point with -1 fails as well.
        EXPECT_GE(g.DistanceAt(behind), Distance(site, behind) - T(2e-3)) << flattened;
    }
}

TYPED_TEST(VoronoiOnMeshTest, EveryVertexOfASphereGetsADistance)
{
    using T = TypeParam;
    // About 10,000 triangles, with pole edges shorter than the tolerance; the benchmark measures larger
    // spheres. The second site is a vertex: the triangles around it must all be lit from it directly
    // (seeded from one of them only, a vertex two rings away was 12 % too far).
    Voronoi<T> v(Testing::ToTriangleArrays(Testing::MakeUvSphere<T>(50, 100, T(1), Vector<T>::Zero())));
    for (const Vector<T>& site : {Vector<T>(T(0), T(0.6), T(0.8)), v.mesh.vertices[3857]})
    {
        v.SetSites({site});
        EXPECT_TRUE(v.voronoi.HasConverged());
        for (std::size_t i = 0; i < v.mesh.vertices.size(); ++i)
        {
            const T d = v.DistanceAt(v.mesh.vertices[i]);
            // The great-circle distance on the unit sphere; the mesh's chords are slightly shorter.
            const double arc = std::acos(std::clamp(double(Dot(v.mesh.vertices[i], site)), -1.0, 1.0));
            // The clamp above matters near the site, where rounding can push the dot product past
            // 1 and acos would return NaN. At the far side, with arc about 3.14, the tolerance
            // grows to about 0.011 to cover the difference between facets and sphere.
            ASSERT_NEAR(d, arc, 5e-3 + 2e-3 * arc) << i;
        }
    }
}

// Several sites give every point the nearest of their single-site distances: a front that loses light
// where it meets another site's (a window handed back and forth between the two sides of an edge)
// shows as points too far in the run with all sites.
TYPED_TEST(VoronoiOnMeshTest, SeveralSitesGiveTheNearestOfTheirSingleDistances)
{
    using T = TypeParam;
    // Edges of about unit length, sites on vertices.
    Voronoi<T> v(Testing::ToTriangleArrays(Testing::MakeUvSphere<T>(49, 100, T(18), Vector<T>::Zero())));
    std::vector<Vector<T>> sites;
    std::mt19937 random(17);
    std::uniform_int_distribution<std::size_t> anyVertex(0, v.mesh.vertices.size() - 1);
    for (int s = 0; s < 4; ++s)
        sites.push_back(v.mesh.vertices[anyVertex(random)]);
    // Collects the minimum over the single-site runs. Infinity lets the first run fill in every
    // vertex.
    std::vector<T> nearest(v.mesh.vertices.size(), std::numeric_limits<T>::infinity());
    for (const Vector<T>& site : sites)
    {
        v.SetSites({site});
        for (std::size_t i = 0; i < v.mesh.vertices.size(); ++i)
            nearest[i] = std::min(nearest[i], v.DistanceAt(v.mesh.vertices[i]));
    }
    // Has to come after the single runs, since every SetSites call replaces the lists that
    // DistanceAt reads.
    v.SetSites(sites);
    // Both sides come from the same solver on the same mesh, so facet error cancels out and the
    // limit can be far tighter than in the tests against exact geometry.
    const T tolerance = std::is_same_v<T, float> ? T(5e-4) : T(1e-9);
    for (std::size_t i = 0; i < v.mesh.vertices.size(); ++i)
        ASSERT_NEAR(v.DistanceAt(v.mesh.vertices[i]), nearest[i], tolerance * (1 + nearest[i])) << i;
}

} // namespace
} // namespace Talvor::Geometry::VoronoiOnMesh
