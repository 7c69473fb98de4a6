/*
 * Checks a bounding sphere tree that finds the nearest face of a mesh, both for indexed triangle
 * meshes and for the polygon mesh interface. Small hand-made meshes pin the node layout, the
 * refusals and the rule by which a nearer face replaces the current best. Larger meshes go through
 * ExpectWithinBound, which compares each answer of the tree with a brute-force search over Faces,
 * a copy of the mesh's triangles in double. The tree may return a face slightly farther than the
 * nearest one, so these comparisons allow a margin on top of rounding.
 */
#include "Geometry/Native/SphereTree/SphereTree.h"

#include "Geometry/Native/MatrixUtilities.h"
#include "Geometry/Native/SphereTree/SphereTreeInternalUtils.h"
#include "Testing/Geometry/CountingPolygonMesh.h"
#include "Testing/Geometry/RayTracingTestMeshes.h"
#include "Testing/Geometry/TestMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace Talvor::Geometry::SphereTree
{
namespace
{

using Testing::InMemoryPolygonMeshT;
using Vector3 = Matrix<3, 1, double>;

// Reads positions and triangle indices in bulk, then groups each three consecutive indices into
// one face. Face numbers therefore count triangles and not the polygons of the source mesh.
template <typename T>
Mesh<T> TriangulationOf(const IPolygonMeshT<T>& polygonMesh)
{
    Mesh<T> mesh;
    mesh.vertices.resize(static_cast<std::size_t>(polygonMesh.GetVertexCount()));
    polygonMesh.GetVertexPositions(0, polygonMesh.GetVertexCount(), mesh.vertices.data());
    std::vector<int> indices(3 * static_cast<std::size_t>(polygonMesh.GetTriangleCount()));
    polygonMesh.GetTriangleVertexIndices(0, polygonMesh.GetTriangleCount(), indices.data());
    for (std::size_t i = 0; i < indices.size(); i += 3)
        mesh.faces.push_back({std::size_t(indices[i]), std::size_t(indices[i + 1]), std::size_t(indices[i + 2])});
    return mesh;
}

// Builds triangles that share no vertices: face i owns vertices 3i to 3i + 2, each within 0.1 per
// axis of a random centre in the cube from -1 to 1. The faces may overlap and cross, which a
// closed surface would not offer.
template <typename T>
Mesh<T> RandomTriangles(int count, unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<T> position(T(-1), T(1));
    std::uniform_real_distribution<T> offset(T(-0.1), T(0.1));
    Mesh<T> mesh;
    for (int i = 0; i < count; ++i)
    {
        const Matrix<3, 1, T> c(position(engine), position(engine), position(engine));
        for (int k = 0; k < 3; ++k)
            mesh.vertices.push_back(c + Matrix<3, 1, T>(offset(engine), offset(engine), offset(engine)));
        const std::size_t first = 3 * static_cast<std::size_t>(i);
        mesh.faces.push_back({first, first + 1, first + 2});
    }
    return mesh;
}

// Every face of a mesh as three double corners (a polygon as its fan), for brute force.
struct Faces
{
    // One entry per face, in mesh order, so that the face index returned by a tree can be used
    // here directly. A polygon with fewer than three corners keeps an empty entry; dropping it
    // would shift the indices of the polygons after it.
    std::vector<std::vector<std::array<Vector3, 3>>> fans;

    template <typename T>
    explicit Faces(const Mesh<T>& mesh)
    {
        for (const auto& f : mesh.faces)
            fans.push_back({{mesh.vertices[f[0]].template Cast<double>(), mesh.vertices[f[1]].template Cast<double>(),
                             mesh.vertices[f[2]].template Cast<double>()}});
    }
    template <typename T>
    explicit Faces(const IPolygonMeshT<T>& mesh)
    {
        // Splits each polygon into triangles around its corner 0: five corners give (0, 1, 2), (0,
        // 2, 3) and (0, 3, 4), two corners give none.
        for (int p = 0; p < mesh.GetPolygonCount(); ++p)
        {
            const int n = mesh.GetPolygonVertexCount(p);
            std::vector<int> corners(static_cast<std::size_t>(n));
            mesh.GetPolygonVertexIndices(p, 0, n, corners.data());
            std::vector<std::array<Vector3, 3>> fan;
            const auto position = [&](int c)
            {
                Matrix<3, 1, T> v;
                mesh.GetVertexPositions(corners[static_cast<std::size_t>(c)], 1, &v);
                return v.template Cast<double>();
            };
            for (int k = 1; k + 1 < n; ++k)
                fan.push_back({position(0), position(k), position(k + 1)});
            fans.push_back(fan);
        }
    }

    double FaceDistance(std::size_t face, const Vector3& p) const
    {
        // ClosestPointOnTriangle returns a squared distance, hence the root. An empty fan leaves
        // infinity, so a face without surface never wins in MinimumDistance.
        double best = std::numeric_limits<double>::infinity();
        for (const auto& t : fans[face])
            best = std::min(best, std::sqrt(ClosestPointOnTriangle(p, t[0], t[1], t[2], nullptr)));
        return best;
    }
    double MinimumDistance(const Vector3& p) const
    {
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t f = 0; f < fans.size(); ++f)
            best = std::min(best, FaceDistance(f, p));
        return best;
    }
    // Points on, near and far from the surface.
    std::vector<Vector3> QueryPoints(unsigned seed) const
    {
        std::mt19937 engine(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<Vector3> points;
        for (int i = 0; i < 60; ++i)
        {
            // Each of the 60 rounds adds four points: one on a triangle, one on either side of it
            // and one anywhere in the cube from -3 to 3. A round that draws an empty fan adds
            // nothing, so meshes with such polygons yield fewer than 240 points.
            const auto& fan = fans[static_cast<std::size_t>(engine() % fans.size())];
            if (fan.empty())
                continue;
            const auto& t = fan[static_cast<std::size_t>(engine() % fan.size())];
            double s = unit(engine), u = unit(engine);
            // Folds the half of the unit square beyond the diagonal back into the triangle: s =
            // 0.8, u = 0.6 becomes 0.2 and 0.4.
            if (s + u > 1)
                s = 1 - s, u = 1 - u;
            const Vector3 on = t[0] + Vector3(t[1] - t[0]) * s + Vector3(t[2] - t[0]) * u;
            const Vector3 normal = Cross(Vector3(t[1] - t[0]), Vector3(t[2] - t[0]));
            const double length = Length(normal);
            // A triangle without area has no normal; a fixed direction avoids dividing by zero.
            const Vector3 n = length > 0 ? normal * (1 / length) : Vector3(0, 0, 1);
            points.push_back(on);
            points.push_back(on + n * (0.002 + 0.05 * unit(engine)));
            points.push_back(on - n * (0.002 + 0.05 * unit(engine)));
            points.push_back(Vector3(6 * unit(engine) - 3, 6 * unit(engine) - 3, 6 * unit(engine) - 3));
        }
        return points;
    }
};

// Tolerance of the rounding of a point's coordinates in T and of the squared distance near 0, whose square root
// magnifies it.
template <typename T>
double Rounding(const Vector3& p)
{
    // Grows with the size of the coordinates, as rounding does: for (3, -3, 3) the scale is 10 and
    // the float tolerance 2e-5.
    const double scale = 1 + std::abs(p.x()) + std::abs(p.y()) + std::abs(p.z());
    return (std::is_same_v<T, float> ? 2e-6 : 3e-8) * scale;
}

// The returned distance lies within the acceptance margin above the true nearest distance; the closest
// point lies on the returned face at that distance.
template <typename T, typename MeshT>
void ExpectWithinBound(const DistanceData<MeshT, T>& tree, const Faces& faces, const std::vector<Vector3>& points)
{
    for (const Vector3& p : points)
    {
        Matrix<3, 1, T> closest;
        std::size_t face = NoFace;
        // Rounds the point to T before the search and widens it again below, so that the brute
        // force measures from the very point the tree was given.
        const Matrix<3, 1, T> query = p.Cast<T>();
        const double got = tree.GetMeshDistance(query, DistancePrecision{}, closest, face);
        const Vector3 q = query.template Cast<double>();
        const double truth = faces.MinimumDistance(q);
        const double eps = Rounding<T>(q);
        // The absolute part rules near the surface and the relative part from a distance of about
        // 0.101 on: 0.05 allows 0.001, while 2 allows 0.0198. Below 0.001 the margin is the whole
        // distance, so the lower bound alone does not prove the face nearest.
        const double margin = std::max(std::min(0.001, got), 0.009901 * got);
        // Must stop here on failure, since the face indexes the fans below.
        ASSERT_LT(face, faces.fans.size());
        EXPECT_GE(got, truth - eps) << p.x() << " " << p.y() << " " << p.z();
        EXPECT_LE(got, truth + margin + eps) << p.x() << " " << p.y() << " " << p.z();
        EXPECT_NEAR(Length(Vector3(closest.template Cast<double>() - q)), got, eps);
        EXPECT_NEAR(faces.FaceDistance(face, closest.template Cast<double>()), 0.0, eps);
    }
}

// Holds no state; it exists so that each typed test runs once in float and once in double.
template <typename T>
class SphereTreeTest : public ::testing::Test
{
};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SphereTreeTest, Precisions);

TEST(SphereTreeLayoutTest, RoundUpToPowerOf2)
{
    // Powers of two map to themselves. The last pair lies above 32 bits, so arithmetic narrowed to
    // 32 bits would fail it.
    const std::pair<std::size_t, std::size_t> cases[] = {
        {1, 1}, {2, 2}, {3, 4}, {5, 8}, {8, 8}, {1000, 1024}, {(std::size_t(1) << 40) + 1, std::size_t(1) << 41}};
    for (const auto& [n, expected] : cases)
        EXPECT_EQ(roundUpToPowerOf2(n), expected) << n;
    try
    {
        // Zero has no answer and is refused. The exception carries the text of the failed
        // condition, which the tests below also use to tell one refusal from another.
        roundUpToPowerOf2(0);
        FAIL();
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ(e.what(), "n > 0");
    }
}

TEST(SphereTreeLayoutTest, ChildIndices)
{
    // The children of node i sit at 2i + 1 and 2i + 2, so node 3 has its second child at 8. The
    // child number must be 0 or 1.
    EXPECT_EQ(Node<float>::GetChildIndex(0, 0), 1u);
    EXPECT_EQ(Node<float>::GetChildIndex(0, 1), 2u);
    EXPECT_EQ(Node<double>::GetChildIndex(3, 1), 8u);
    EXPECT_THROW(Node<float>::GetChildIndex(0, 2), std::logic_error);
    EXPECT_THROW(Node<float>::GetChildIndex(0, -1), std::logic_error);
}

TYPED_TEST(SphereTreeTest, OneFaceIsOneLeaf)
{
    using T = TypeParam;
    using V = Matrix<3, 1, T>;
    Mesh<T> mesh{{V(0, 0, 0), V(2, 0, 0), V(0, 4, 0)}, {{0, 1, 2}}};
    // The sphere is centred on the box of the corners, here (0, 0, 0) to (2, 4, 0), and reaches
    // its farthest corner: the root of 1 + 4.
    const DistanceData<Mesh<T>, T> tree(mesh);
    ASSERT_EQ(tree.nodes.size(), 1u);
    EXPECT_EQ(tree.nodes[0].faceIndex, 0u);
    EXPECT_EQ(tree.nodes[0].center, V(1, 2, 0));
    EXPECT_NEAR(tree.nodes[0].radius, std::sqrt(5.0), 1e-6);
    // The tree keeps a pointer to the caller's mesh, so the mesh must outlive it and stay at its
    // address.
    EXPECT_EQ(tree.mesh, &mesh);

    V closest;
    std::size_t face = NoFace;
    EXPECT_NEAR(tree.GetMeshDistance(V(10, 0, 0), DistancePrecision{}, closest, face), 8.0, 1e-5);
    EXPECT_EQ(face, 0u);
    EXPECT_EQ(closest, V(2, 0, 0));
}

TYPED_TEST(SphereTreeTest, ThreeFacesGiveSevenNodes)
{
    using T = TypeParam;
    using V = Matrix<3, 1, T>;
    // First corners: face 0 at x = 2, face 1 at x = 0, face 2 at x = 1; faces 0 and 2 then split on y.
    Mesh<T> mesh{
        {V(2, 5, 0), V(3, 5, 0), V(2, 6, 0), V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(1, -3, 0), V(2, -3, 0), V(1, -2, 0)},
        {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}}};
    const DistanceData<Mesh<T>, T> tree(mesh);
    // Three faces round up to four leaves, and a full binary tree over four leaves has 2 * 4 - 1 =
    // 7 nodes.
    ASSERT_EQ(tree.nodes.size(), 7u);
    EXPECT_EQ(tree.nodes[0].faceIndex, NoFace);
    // Sorted on x, face 1 comes first and is alone in the left half, so node 1 is already a leaf.
    // Faces 2 and 0 go to node 2, whose children are 5 and 6; on y face 2 at -3 precedes face 0 at
    // 5.
    EXPECT_EQ(tree.nodes[1].faceIndex, 1u);
    EXPECT_EQ(tree.nodes[2].faceIndex, NoFace);
    EXPECT_EQ(tree.nodes[5].faceIndex, 2u);
    EXPECT_EQ(tree.nodes[6].faceIndex, 0u);
    // These are the places of the children of node 1, which has none because it is a leaf. They
    // keep their default values.
    for (const std::size_t untouched : {3, 4})
    {
        EXPECT_EQ(tree.nodes[untouched].faceIndex, NoFace);
        EXPECT_EQ(tree.nodes[untouched].radius, T(0));
        EXPECT_EQ(tree.nodes[untouched].center, V::Zero());
    }
    // The root bounds the box (0, -3, 0) .. (3, 6, 0); node 2 the faces 0 and 2.
    EXPECT_EQ(tree.nodes[0].center, V(1.5, 1.5, 0));
    // The box of faces 0 and 2 runs from (1, -3, 0) to (3, 6, 0).
    EXPECT_EQ(tree.nodes[2].center, V(2, 1.5, 0));
}

TYPED_TEST(SphereTreeTest, RefusesMeshesItCannotSearch)
{
    using T = TypeParam;
    using V = Matrix<3, 1, T>;
    // Compares the whole message, so a mesh refused for another reason than the expected one still
    // fails the test.
    const auto expectThrow = [](const auto& build, const char* text)
    {
        try
        {
            build();
            ADD_FAILURE() << text;
        }
        catch (const std::logic_error& e)
        {
            EXPECT_STREQ(e.what(), text);
        }
    };
    expectThrow([] { DistanceData<Mesh<T>, T>{Mesh<T>{}}; }, "!mesh.faces.empty()");
    // With three vertices the highest valid index is 2, so the 3 in the second face is the first
    // value out of range.
    const Mesh<T> outOfRange{{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {{0, 1, 2}, {0, 2, 3}}};
    expectThrow([&] { DistanceData<Mesh<T>, T>{outOfRange}; }, "vertexIndex < vertexCount");

    expectThrow([] { DistanceData<IPolygonMeshT<T>, T>{InMemoryPolygonMeshT<T>{}}; }, "polygonCount > 0");
    // The in-memory mesh would throw std::out_of_range on reading these; the tree refuses them first.
    for (const int bad : {3, -1})
    {
        // Polygon meshes give signed indices, so both ends need a check: 3 is one past the last
        // vertex and -1 lies before the first.
        const InMemoryPolygonMeshT<T> polygons({V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {{0, 1, 2}, {0, 2, bad}});
        expectThrow([&] { DistanceData<IPolygonMeshT<T>, T>{polygons}; },
                    "vertexIndex >= 0 && vertexIndex < vertexCount");
    }
}

TYPED_TEST(SphereTreeTest, OnlyTheFixedPrecisionIsAccepted)
{
    using T = TypeParam;
    using V = Matrix<3, 1, T>;
    const Mesh<T> mesh{{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {{0, 1, 2}}};
    const DistanceData<Mesh<T>, T> tree(mesh);
    V closest;
    std::size_t face = 0;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first member is the relative error and the second the absolute one, and -1 is the
    // accepted value for both. Even 0 is refused, and so is NaN, which compares unequal to
    // everything.
    const std::pair<DistancePrecision, const char*> cases[] = {
        {{0.0f, -1.0f}, "precision.maxRelativeError == -1"},
        {{-1.0f, 0.5f}, "precision.maxAbsoluteError == -1"},
        {{-1.0f, nan}, "precision.maxAbsoluteError == -1"},
        {{nan, -1.0f}, "precision.maxRelativeError == -1"},
    };
    for (const auto& [precision, text] : cases)
    {
        try
        {
            tree.GetMeshDistance(V(0, 0, 1), precision, closest, face);
            ADD_FAILURE() << text;
        }
        catch (const std::logic_error& e)
        {
            EXPECT_STREQ(e.what(), text);
        }
    }
    EXPECT_EQ(tree.GetMeshDistance(V(0, 0, 1), DistancePrecision{-1.0f, -1.0f}, closest, face), T(1));
}

// The face at distance 1 is reached first (its sphere centre is nearer); the second face only replaces it
// when it is nearer by more than the margin.
TYPED_TEST(SphereTreeTest, AFaceMustImproveByTheMargin)
{
    using T = TypeParam;
    using V = Matrix<3, 1, T>;
    // At distance 1 the margin is 0.009901, so the second face must come nearer than about 0.9901:
    // 0.991 leaves face 0 in place, 0.98 replaces it.
    const std::pair<double, std::size_t> cases[] = {{0.995, 0}, {0.991, 0}, {0.98, 1}, {0.5, 1}};
    for (const auto& [nearer, expectedFace] : cases)
    {
        const T x = static_cast<T>(nearer);
        // The corner at z = 0.5 lifts the second box centre to z = 0.2 without changing that
        // face's distance, as the origin still projects inside it. For 0.98 the centre lies at the
        // root of 0.98 * 0.98 + 0.2 * 0.2, about 1.0002, just behind the other centre at 1.
        const Mesh<T> mesh{{V(-1, T(-0.1), T(-0.1)), V(-1, T(0.1), T(-0.1)), V(-1, 0, T(0.1)), V(x, T(-0.1), T(-0.1)),
                            V(x, T(0.1), T(-0.1)), V(x, 0, T(0.5))},
                           {{0, 1, 2}, {3, 4, 5}}};
        const DistanceData<Mesh<T>, T> tree(mesh);
        ASSERT_EQ(tree.nodes[1].faceIndex, 0u);
        V closest;
        std::size_t face = NoFace;
        const T distance = tree.GetMeshDistance(V::Zero(), DistancePrecision{}, closest, face);
        EXPECT_EQ(face, expectedFace) << nearer;
        EXPECT_NEAR(distance, expectedFace == 0 ? 1.0 : nearer, 1e-6) << nearer;
    }
}

TYPED_TEST(SphereTreeTest, APointOnAFaceIsAtDistanceZero)
{
    using T = TypeParam;
    using V = Matrix<3, 1, T>;
    // Two faces in the planes z = 0 and z = 0.01: the point on the lower one gives it and no other.
    const Mesh<T> mesh{{V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, T(0.01)), V(1, 0, T(0.01)), V(0, 1, T(0.01))},
                       {{0, 1, 2}, {3, 4, 5}}};
    const DistanceData<Mesh<T>, T> tree(mesh);
    const V point(T(0.25), T(0.25), 0);
    V closest;
    std::size_t face = NoFace;
    EXPECT_NEAR(tree.GetMeshDistance(point, DistancePrecision{}, closest, face), 0.0, 1e-7);
    // The gap of 0.01 is wider than the margin of 0.001 that applies at this distance, so the
    // lower face would also win if the upper one came first.
    EXPECT_EQ(face, 0u);
    EXPECT_NEAR(Length(V(closest - point)), 0.0, 1e-7);
}

TYPED_TEST(SphereTreeTest, PolygonsWithoutSurfaceAreLeftOutUnread)
{
    using T = TypeParam;
    using V = Matrix<3, 1, T>;
    // Polygons with two, zero and one corners. Their corner counts are enough to leave them out,
    // so neither indices nor positions may be read.
    InMemoryPolygonMeshT<T> lines({V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {{0, 1}, {}, {2}});
    Testing::CountingPolygonMeshT<T> counting(lines);
    const DistanceData<IPolygonMeshT<T>, T> empty(counting);
    EXPECT_TRUE(empty.nodes.empty());
    EXPECT_EQ(counting.GetCount(Testing::MeshCall::GetPolygonVertexIndices), 0);
    EXPECT_EQ(counting.GetCount(Testing::MeshCall::GetVertexPositions), 0);
    const V point(5, 6, 7);
    V closest;
    std::size_t face = NoFace;
    EXPECT_EQ(empty.GetMeshDistance(point, DistancePrecision{}, closest, face), std::numeric_limits<T>::infinity());
    EXPECT_EQ(closest, point);
    // Face 0 is no hit here, and the mesh does have a polygon 0. A caller has to recognise the
    // empty result by its infinite distance.
    EXPECT_EQ(face, 0u);

    // Among real polygons such a polygon takes no leaf and is never found.
    InMemoryPolygonMeshT<T> mixed({V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(5, 5, 5)}, {{3}, {}, {0, 1, 2}, {3, 0}});
    const DistanceData<IPolygonMeshT<T>, T> tree(mixed);
    ASSERT_EQ(tree.nodes.size(), 1u);
    // Leaves store the mesh's own polygon number, not a count of the polygons kept.
    EXPECT_EQ(tree.nodes[0].faceIndex, 2u);
    // The query sits on vertex 3, which the polygons {3} and {3, 0} use, yet the answer comes from
    // the triangle: the nearest point (0.5, 0.5, 0) gives 4.5 * 4.5 * 2 + 25 = 65.5.
    EXPECT_NEAR(tree.GetMeshDistance(V(5, 5, 5), DistancePrecision{}, closest, face), std::sqrt(65.5), 1e-5);
    EXPECT_EQ(face, 2u);
}

TYPED_TEST(SphereTreeTest, WithinTheMarginOfBruteForceOnTriangleMeshes)
{
    using T = TypeParam;
    for (const auto& named : Testing::AllSharedTestMeshes<T>())
    {
        SCOPED_TRACE(named.name);
        // Needs a name of its own because the tree built from it refers to it during the search.
        // Faces holds its own corners.
        const Mesh<T> mesh = TriangulationOf<T>(named.mesh);
        const Faces faces(mesh);
        ExpectWithinBound(DistanceData<Mesh<T>, T>(mesh), faces, faces.QueryPoints(1));
    }
    const Mesh<T> sphere = TriangulationOf<T>(Testing::MakeUvSphere<T>(24, 48, T(1.5), Matrix<3, 1, T>(1, 0, 0)));
    const Faces sphereFaces(sphere);
    ExpectWithinBound(DistanceData<Mesh<T>, T>(sphere), sphereFaces, sphereFaces.QueryPoints(2));
    const Mesh<T> random = RandomTriangles<T>(3000, 3);
    const Faces randomFaces(random);
    ExpectWithinBound(DistanceData<Mesh<T>, T>(random), randomFaces, randomFaces.QueryPoints(4));
}

TYPED_TEST(SphereTreeTest, WithinTheMarginOfBruteForceOnPolygons)
{
    using T = TypeParam;
    std::vector<Testing::NamedTestMesh<T>> meshes = Testing::AllSharedTestMeshes<T>();
    // More corners than one read of the search holds.
    meshes.push_back({"70-gon", Testing::MakeRegularPolygonMesh<T>(70, T(1))});
    meshes.push_back({"sphere", Testing::MakeUvSphere<T>(16, 32, T(1), Matrix<3, 1, T>::Zero())});
    for (const auto& named : meshes)
    {
        SCOPED_TRACE(named.name);
        // Built from the polygon mesh itself, so a face number means a polygon here and its
        // distance is the smallest over its fan.
        const Faces faces(named.mesh);
        ExpectWithinBound(DistanceData<IPolygonMeshT<T>, T>(named.mesh), faces, faces.QueryPoints(5));
    }
}

TEST(SphereTreeTriangleTest, ClosestPointOnTriangleRegionsAndDegenerateCases)
{
    using V = Matrix<3, 1, float>;
    const V a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    struct Case
    {
        V p, c0, c1, c2;
        float s, t, distanceSquared;
    };
    // The weights s and t run from c0 towards c1 and c2. For (2, 2, 0), weights of 0.5 each give
    // the point (1, 1, 0), at squared distance 2.
    const Case cases[] = {
        {V(-1, -1, 0), a, b, c, 0, 0, 2},             // corner c0
        {V(3, -1, 0), a, b, c, 1, 0, 2},              // corner c1
        {V(-1, 3, 0), a, b, c, 0, 1, 2},              // corner c2
        {V(1, -1, 0), a, b, c, 0.5f, 0, 1},           // edge c0-c1
        {V(-1, 1, 0), a, b, c, 0, 0.5f, 1},           // edge c0-c2
        {V(2, 2, 0), a, b, c, 0.5f, 0.5f, 2},         // edge c1-c2
        {V(0.5f, 0.5f, 3), a, b, c, 0.25f, 0.25f, 9}, // face
        {V(1, 1, 1), a, b, b, 0.5f, 0, 2},            // c1 = c2: the segment c0-c1
        {V(1, 1, 1), a, a, c, 0, 0.5f, 2},            // c0 = c1: the segment c0-c2
        {V(3, 4, 0), a, a, a, 0, 0, 25},              // one point
        {V(1, 1, 0), a, b, V(4, 0, 0), 0.5f, 0, 1},   // corners on one line
    };
    for (const Case& k : cases)
    {
        Matrix<2, 1, float> st;
        const float d = ClosestPointOnTriangle(k.p, k.c0, k.c1, k.c2, &st);
        EXPECT_NEAR(d, k.distanceSquared, 1e-5f);
        // Rebuilding the point from the weights ties them to the returned distance. It holds even
        // where several weights name one point: in the last case (1, 0, 0) is s = 0.5 as well as t
        // = 0.25.
        const V closest = GetPointOnTriangle(k.c0, k.c1, k.c2, st);
        EXPECT_NEAR(LengthSquared(V(closest - k.p)), k.distanceSquared, 1e-5f);
        // On the line of collinear corners two edges are equally near.
        if (!(k.c2 == V(4, 0, 0)))
        {
            EXPECT_NEAR(st[0], k.s, 1e-6f);
            EXPECT_NEAR(st[1], k.t, 1e-6f);
        }
        // Agrees with the double routine.
        Matrix<2, 1, double> wide;
        EXPECT_NEAR(d,
                    ClosestPointOnTriangle(k.p.Cast<double>(), k.c0.Cast<double>(), k.c1.Cast<double>(),
                                           k.c2.Cast<double>(), &wide),
                    1e-5);
    }
}

} // namespace
} // namespace Talvor::Geometry::SphereTree
