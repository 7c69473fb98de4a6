/*
 * Checks the closest-point queries of PointDistanceMesh, in float and double, against distances
 * worked out by hand, a brute-force search and each other. A mesh is built from a polygon mesh or
 * from vertex and face arrays, together with a transform, and then answers world-space points with
 * a distance, a closest point and a face or surface position. Several tests run both triangle mode
 * and polygon mode, because the two differ in what a face index means and in what Init takes over
 * from a changed mesh. The rest pin the error texts, the independence of copies and the agreement
 * of serial and parallel batches.
 */
#include "Geometry/Native/PointDistanceMesh.h"

#include "Geometry/Native/MatrixUtilities.h"
#include "Geometry/Native/ParallelFor.h"
#include "Geometry/Native/SurfacePositionUtilities.h"
#include "Testing/Geometry/RayTracingTestMeshes.h"
#include "Testing/Geometry/TestMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace Talvor::Geometry
{
namespace
{

using Testing::InMemoryPolygonMeshT;

// The fixture holds only types and static helpers. In a typed test the base class depends on the
// type parameter, so the tests have to name them through TestFixture.
template <typename T>
class PointDistanceMeshTest : public ::testing::Test
{
protected:
    using V = Matrix<3, 1, T>;
    using Transform = Matrix<3, 4, T>;

    static Transform Identity() { return Transform::Identity(); }

    // A quarter turn about z, then a move by (5, -2, 3).
    static Transform RotateAndMove()
    {
        // The left 3 by 3 block holds the rotation and column 3 the translation. Lengths are
        // unchanged, so mesh-space and world-space distances agree under this transform.
        Transform m = Transform::Zero();
        m(1, 0) = 1;
        m(0, 1) = -1;
        m(2, 2) = 1;
        m.SetColumn(3, V(5, -2, 3));
        return m;
    }

    // The unit square at z = 1 and, from x = 10 on, a second unit square at z = 0.
    static InMemoryPolygonMeshT<T> TwoSquares()
    {
        // From the point (0.5, 0.5, 0) the first square is 1 away and the second 9.5, so the first
        // one wins until the second is moved.
        return InMemoryPolygonMeshT<T>(
            {V(0, 0, 1), V(1, 0, 1), V(1, 1, 1), V(0, 1, 1), V(10, 0, 0), V(11, 0, 0), V(11, 1, 0), V(10, 1, 0)},
            {{0, 1, 2, 3}, {4, 5, 6, 7}});
    }

    // Moves the second square of TwoSquares under the point (0.5, 0.5, 0), at z = -0.5.
    static void MoveSecondSquareUnder(InMemoryPolygonMeshT<T>& mesh)
    {
        // Only the positions of vertices 4 to 7 change; the counts and the face indices stay the
        // same, which is the case the Init test needs. The distance from (0.5, 0.5, 0) to this
        // square becomes 0.5, closer than the other square at 1.
        const V moved[] = {V(0, 0, T(-0.5)), V(1, 0, T(-0.5)), V(1, 1, T(-0.5)), V(0, 1, T(-0.5))};
        mesh.SetVertexPositions(4, 4, moved);
    }

    // The whole message is compared, not a part of it. An exception that is not a std::logic_error
    // passes through and fails the test by itself.
    static void ExpectLogicError(const std::function<void()>& call, const std::string& text)
    {
        try
        {
            call();
            ADD_FAILURE() << "no exception, expected " << text;
        }
        catch (const std::logic_error& e)
        {
            EXPECT_EQ(e.what(), text);
        }
    }

    // Drops the closest point for tests that look only at the distance and, when a pointer is
    // given, the face.
    static T Distance(const PointDistanceMesh<T>& mesh, const V& point, int* face = nullptr)
    {
        V closest;
        int f = -1;
        const T d = mesh.GetClosestPoint(point, closest, f);
        if (face != nullptr)
            *face = f;
        return d;
    }
};
using Precisions = ::testing::Types<float, double>;
// Each test runs once per precision, so a tolerance written without a distinction has to be wide
// enough for float.
TYPED_TEST_SUITE(PointDistanceMeshTest, Precisions);

// Distances are measured in mesh space, closest points returned in world space.
TYPED_TEST(PointDistanceMeshTest, TransformTable)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    using Transform = typename TestFixture::Transform;
    // With the axes doubled, the world point (0.5, 1, 1) is the mesh point (0.25, 0.5, 0.5). Its
    // distance to the square is 0.5 in mesh space, although it is 1 in world space.
    Transform scale2 = Transform::Identity() * T(2);
    scale2.SetColumn(3, V::Zero());
    const Transform rigid = TestFixture::RotateAndMove();
    struct Case
    {
        const char* name;
        Transform transform;
        V world;    // a point above mesh-space (0.25, 0.5, 0)
        T distance; // in mesh space
        V closestWorld;
    };
    // The other triangle of the square lies more than the tree's margin farther away.
    const Case cases[] = {
        {"identity", Transform::Identity(), V(T(0.25), T(0.5), T(0.5)), T(0.5), V(T(0.25), T(0.5), 0)},
        {"scale 2", scale2, V(T(0.5), 1, 1), T(0.5), V(T(0.5), 1, 0)},
        {"rotation and move", rigid, rigid * V(T(0.25), T(0.5), T(0.5)), T(0.5), rigid * V(T(0.25), T(0.5), 0)},
    };
    const InMemoryPolygonMeshT<T> square = Testing::MakeUnitSquareMesh<T>();
    for (const bool useTriangles : {true, false})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (useTriangles ? " triangles" : " polygons"));
            const PointDistanceMesh<T> mesh(square, c.transform, useTriangles);
            EXPECT_EQ(mesh.GetTransform(), c.transform);
            V closest;
            int face = -1;
            EXPECT_NEAR(mesh.GetClosestPoint(c.world, closest, face), c.distance, 1e-5);
            EXPECT_NEAR(Length(V(closest - c.closestWorld)), 0, 1e-5);
            const std::unique_ptr<PolygonMeshQueryContextT<T>> context = MakeQueryContext<T>();
            // FindSurfacePosition gives its point in mesh space, unlike GetClosestPoint, so (0.25,
            // 0.5, 0) is expected here whatever the transform is.
            V local;
            T distance = -1;
            const SurfacePosition position = mesh.FindSurfacePosition(c.world, *context, local, &distance);
            EXPECT_NEAR(distance, c.distance, 1e-5);
            EXPECT_NEAR(Length(V(local - V(T(0.25), T(0.5), 0))), 0, 1e-5);
            // With the unit square as one polygon, the surface coordinate equals x and y, hence
            // 0.25 and 0.5. The position found in triangle mode is not compared here.
            if (!useTriangles)
            {
                EXPECT_EQ(position.faceIndex, 0);
                EXPECT_NEAR(position.surfaceCoordinate[0], 0.25f, 1e-5f);
                EXPECT_NEAR(position.surfaceCoordinate[1], 0.5f, 1e-5f);
            }
        }
}

TYPED_TEST(PointDistanceMeshTest, WithinTheTreeMarginOfBruteForce)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    const InMemoryPolygonMeshT<T> sphere = Testing::MakeUvSphere<T>(60, 120, T(2), V(1, 2, 3));
    // The lambda is called on the spot so that the filled vector can be const. Triangle k takes
    // the three entries from 3 * k on.
    const std::vector<int> triangles = [&]
    {
        std::vector<int> indices(3 * static_cast<std::size_t>(sphere.GetTriangleCount()));
        sphere.GetTriangleVertexIndices(0, sphere.GetTriangleCount(), indices.data());
        return indices;
    }();
    std::vector<V> vertices(static_cast<std::size_t>(sphere.GetVertexCount()));
    sphere.GetVertexPositions(0, sphere.GetVertexCount(), vertices.data());
    // The reference is computed in double for both precisions, so its own rounding stays well
    // below the float tolerance. ClosestPointOnTriangle gives a squared distance; the smallest is
    // kept and the root taken once at the end.
    const auto bruteForce = [&](const V& p)
    {
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < triangles.size(); i += 3)
            best = std::min(
                best, ClosestPointOnTriangle(p.template Cast<double>(),
                                             vertices[std::size_t(triangles[i])].template Cast<double>(),
                                             vertices[std::size_t(triangles[i + 1])].template Cast<double>(),
                                             vertices[std::size_t(triangles[i + 2])].template Cast<double>(), nullptr));
        return std::sqrt(best);
    };
    const PointDistanceMesh<T> triangleMode(sphere, TestFixture::Identity(), true);
    const PointDistanceMesh<T> polygonMode(sphere, TestFixture::Identity(), false);
    // The fixed seed repeats the same points from run to run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 engine(7);
    std::normal_distribution<T> normal;
    std::uniform_real_distribution<T> radius(T(0), T(8));
    for (int i = 0; i < 150; ++i)
    {
        // Three independent normal values, scaled to length 1, give directions spread evenly over
        // the sphere.
        V direction(normal(engine), normal(engine), normal(engine));
        direction = direction * (T(1) / Length(direction));
        // On (the sphere's polygons lie inside the true sphere), near and far.
        const T r = i % 3 == 0 ? T(2) : i % 3 == 1 ? T(2) + T(0.01) * normal(engine) : radius(engine);
        // Of the 150 points, 50 lie at the sphere's radius 2, 50 are scattered around it with a
        // spread of 0.01, and 50 lie anywhere from the centre out to radius 8.
        const V p = V(1, 2, 3) + direction * r;
        const double truth = bruteForce(p);
        for (const PointDistanceMesh<T>* mesh : {&triangleMode, &polygonMode})
        {
            const double got = TestFixture::Distance(*mesh, p);
            // This allowance covers rounding only; the margin of the tree is added separately in
            // the upper bound.
            const double eps = std::is_same_v<T, float> ? 2e-5 : 1e-7;
            // The answer is the distance to some point of the mesh, so apart from rounding it
            // cannot fall below the true minimum.
            EXPECT_GE(got, truth - eps);
            // The search may settle for a slightly farther face. At a distance of 2 the relative
            // term allows 0.0198; at 0.05 it would give 0.0005, so the fixed 0.001 applies; below
            // 0.001 the allowance is the distance itself. The two terms meet at a distance of
            // about 0.101.
            EXPECT_LE(got, truth + std::max(std::min(0.001, got), 0.009901 * got) + eps);
        }
    }
}

TYPED_TEST(PointDistanceMeshTest, PointOnATriangleGivesItsWeights)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    // Triangles of the grid lie at least 0.001 from any point inside a chosen triangle's interior.
    const InMemoryPolygonMeshT<T> grid = Testing::MakeGridMesh<T>(4, 3);
    const PointDistanceMesh<T> mesh(grid, TestFixture::Identity(), true);
    std::vector<int> indices(3 * static_cast<std::size_t>(grid.GetTriangleCount()));
    grid.GetTriangleVertexIndices(0, grid.GetTriangleCount(), indices.data());
    // Each triangle is queried from a point in its own interior, so the expected index is k, in
    // the numbering of GetTriangleVertexIndices.
    for (int k = 0; k < grid.GetTriangleCount(); ++k)
    {
        V c[3];
        for (int j = 0; j < 3; ++j)
            grid.GetVertexPositions(indices[3 * std::size_t(k) + std::size_t(j)], 1, &c[j]);
        // The weights sum to 1, which keeps the point on the triangle, and all differ, so an
        // answer with its corners in another order would fail.
        const Matrix<3, 1, float> weights(0.2f, 0.3f, 0.5f);
        const V point = c[0] * T(weights[0]) + c[1] * T(weights[1]) + c[2] * T(weights[2]);
        T distance = -1;
        const TriangleSurfacePosition position = mesh.GetClosestSurfacePosition(point, &distance);
        EXPECT_EQ(position.triangleIndex, k);
        EXPECT_NEAR(distance, 0, 1e-6);
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(position.weights[j], weights[j], 1e-5f);
        // The free function must recover the same weights from the point and the three corners,
        // without the mesh taking part.
        EXPECT_NEAR(Length(V(GetBarycentricWeights(point, c[0], c[1], c[2]) - weights.template Cast<T>())), 0, 1e-5);
    }
}

TYPED_TEST(PointDistanceMeshTest, PolygonModeAnswersInPolygons)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    const InMemoryPolygonMeshT<T> mixed = Testing::MakeMixedMesh<T>();
    const PointDistanceMesh<T> mesh(mixed, TestFixture::Identity(), false);
    // This query answers with a triangle index and three weights, so a mesh built in polygon mode
    // refuses it with a std::logic_error.
    TestFixture::ExpectLogicError([&] { mesh.GetClosestSurfacePosition(V(0, 0, 1), nullptr); }, "Assert failed");

    // Each polygon's centroid, lifted: the polygon itself, at a coordinate that leads back to the point.
    const std::unique_ptr<PolygonMeshQueryContextT<T>> context = MakeQueryContext<T>();
    for (int p = 0; p < mixed.GetPolygonCount(); ++p)
    {
        const int n = mixed.GetPolygonVertexCount(p);
        std::vector<int> corners(static_cast<std::size_t>(n));
        mixed.GetPolygonVertexIndices(p, 0, n, corners.data());
        std::vector<V> positions(static_cast<std::size_t>(n));
        V centroid = V::Zero();
        for (int c = 0; c < n; ++c)
        {
            mixed.GetVertexPositions(corners[std::size_t(c)], 1, &positions[std::size_t(c)]);
            centroid += positions[std::size_t(c)] * (T(1) / T(n));
        }
        V closest;
        const SurfacePosition position =
            mesh.FindSurfacePosition(centroid + V(0, 0, T(0.5)), *context, closest, nullptr);
        EXPECT_EQ(position.faceIndex, p);
        // The coordinate is checked by mapping it back through the polygon's corners, not against
        // fixed numbers. This works for any corner count, but the positions must be in the
        // polygon's own corner order.
        const V back = GetPointFromUvCoordinate(position.surfaceCoordinate.template Cast<T>(), positions.data(), n);
        EXPECT_NEAR(Length(V(back - centroid)), 0, 1e-4);
    }
}

TYPED_TEST(PointDistanceMeshTest, InitRebuildsAsEachModeNeeds)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    const V point(T(0.5), T(0.5), 0);

    // Triangle mode: equal counts keep the copy made before, so the moved square is not seen.
    InMemoryPolygonMeshT<T> squares = TestFixture::TwoSquares();
    PointDistanceMesh<T> triangles(squares, TestFixture::Identity(), true);
    TestFixture::MoveSecondSquareUnder(squares);
    triangles.Init(squares);
    // The answer still comes from the first square at z = 1; had the moved square been seen, it
    // would be 0.5.
    EXPECT_NEAR(TestFixture::Distance(triangles, point), 1.0, 1e-6);
    // Other counts rebuild it.
    InMemoryPolygonMeshT<T> withTriangle = squares;
    const V extra[] = {V(20, 0, 0), V(21, 0, 0), V(20, 1, 0)};
    withTriangle.SetVertexCount(11);
    withTriangle.SetVertexPositions(8, 3, extra);
    withTriangle.SetPolygonCount(3, 3);
    const int corners[] = {8, 9, 10};
    withTriangle.SetPolygonVertexIndices(2, 0, 3, corners);
    triangles.Init(withTriangle);
    int face = -1;
    EXPECT_NEAR(TestFixture::Distance(triangles, point, &face), 0.5, 1e-6);
    // Triangles 0 and 1 belong to the first square, 2 and 3 to the second, so halving the index
    // gives the square. The point lies over the middle of the square, on the edge its two
    // triangles share, so either of them is a correct answer.
    EXPECT_EQ(face / 2, 1);

    // Polygon mode reads the moved corners at query time, so its tree must follow them: with the old spheres
    // the square at 0.5 would lose to the one at 1.
    InMemoryPolygonMeshT<T> polygonSquares = TestFixture::TwoSquares();
    PointDistanceMesh<T> polygons(polygonSquares, TestFixture::Identity(), false);
    EXPECT_NEAR(TestFixture::Distance(polygons, point, &face), 1.0, 1e-6);
    TestFixture::MoveSecondSquareUnder(polygonSquares);
    polygons.Init(polygonSquares);
    EXPECT_NEAR(TestFixture::Distance(polygons, point, &face), 0.5, 1e-6);
    // In polygon mode the face is the polygon index itself, so no halving is needed.
    EXPECT_EQ(face, 1);
}

// A failed Init changes nothing, and an Init never changes what a copy answers.
TYPED_TEST(PointDistanceMeshTest, FailedInitAndCopies)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    const V point(T(0.5), T(0.5), 0);
    const InMemoryPolygonMeshT<T> squares = TestFixture::TwoSquares();
    const InMemoryPolygonMeshT<T> empty;
    // The first face is valid and the second names vertex 7 of only three vertices, so the error
    // is not in the first face.
    const InMemoryPolygonMeshT<T> badIndex({V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {{0, 1, 2}, {0, 2, 7}});
    InMemoryPolygonMeshT<T> moved = TestFixture::TwoSquares();
    TestFixture::MoveSecondSquareUnder(moved);
    const InMemoryPolygonMeshT<T> single = Testing::MakeTriangleMesh<T>();
    for (const bool useTriangles : {true, false})
    {
        SCOPED_TRACE(useTriangles ? "triangles" : "polygons");
        PointDistanceMesh<T> mesh(squares, TestFixture::Identity(), useTriangles);
        TestFixture::ExpectLogicError([&] { mesh.Init(empty); }, "faceCount > 0");
        EXPECT_THROW(mesh.Init(badIndex), std::logic_error);
        // The distance 1 belongs to the squares given at construction, so neither failed Init has
        // replaced or emptied them.
        EXPECT_NEAR(TestFixture::Distance(mesh, point), 1.0, 1e-6);

        // The copy is made before the Init that succeeds. It must go on answering 1 from the old
        // squares while the mesh itself moves on.
        const PointDistanceMesh<T> copy = mesh;
        // Triangle mode needs a mesh with other counts, because with equal counts it would keep
        // its old copy and the moved square would go unnoticed. Polygon mode takes the moved
        // square. The point lies on the single triangle, hence the distance 0, and 0.5 above the
        // moved square.
        mesh.Init(useTriangles ? single : moved);
        EXPECT_NEAR(TestFixture::Distance(copy, point), 1.0, 1e-6);
        EXPECT_NEAR(TestFixture::Distance(mesh, point), useTriangles ? 0.0 : 0.5, 1e-6);
    }
}

TYPED_TEST(PointDistanceMeshTest, FailureTexts)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    using Face = typename PointDistanceMesh<T>::Face;
    // This constructor takes a transform and a mode but no geometry, so a query for a point has
    // nothing to search until Init has been called.
    const PointDistanceMesh<T> unbound(TestFixture::Identity(), true);
    const V point(0, 0, 0);
    TestFixture::ExpectLogicError([&] { TestFixture::Distance(unbound, point); }, "distanceData_ != nullptr");
    const std::unique_ptr<PolygonMeshQueryContextT<T>> context = MakeQueryContext<T>();
    TestFixture::ExpectLogicError([&] { unbound.FindSurfacePosition(point, *context, nullptr); },
                                  "distanceData_ != nullptr");
    TestFixture::ExpectLogicError([&] { unbound.FindSurfacePositions(Span<const V>(&point, 1), true); },
                                  "distanceData_ != nullptr");
    // An empty batch returns an empty result even without geometry, so the check for the data does
    // not apply to it.
    EXPECT_TRUE(unbound.FindSurfacePositions({}, false).empty());

    const std::vector<V> vertices = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)};
    TestFixture::ExpectLogicError(
        [&] { PointDistanceMesh<T>(Span<const V>(vertices), std::vector<Face>{}, TestFixture::Identity()); },
        "!faces.empty()");
    // Index 3 is the first one outside a set of three vertices, so this pins the strict comparison
    // right at its limit.
    TestFixture::ExpectLogicError(
        [&] {
            PointDistanceMesh<T>(Span<const V>(vertices), std::vector<Face>{{0, 1, 2}, {0, 1, 3}},
                                 TestFixture::Identity());
        },
        "vertexIndex < vertexCount");
}

TYPED_TEST(PointDistanceMeshTest, ArraysAndMeshGiveTheSameAnswers)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    using Face = typename PointDistanceMesh<T>::Face;
    const InMemoryPolygonMeshT<T> cube = Testing::MakeCubeMesh<T>();
    std::vector<V> vertices(static_cast<std::size_t>(cube.GetVertexCount()));
    cube.GetVertexPositions(0, cube.GetVertexCount(), vertices.data());
    std::vector<int> indices(3 * static_cast<std::size_t>(cube.GetTriangleCount()));
    cube.GetTriangleVertexIndices(0, cube.GetTriangleCount(), indices.data());
    // The faces are listed in the mesh's own triangle order; without that the face indices of the
    // two objects could not be compared.
    std::vector<Face> faces;
    for (std::size_t i = 0; i < indices.size(); i += 3)
        faces.push_back({std::uint32_t(indices[i]), std::uint32_t(indices[i + 1]), std::uint32_t(indices[i + 2])});
    const typename TestFixture::Transform transform = TestFixture::RotateAndMove();
    const PointDistanceMesh<T> fromArrays(Span<const V>(vertices), faces, transform);
    const PointDistanceMesh<T> fromMesh(cube, transform, true);
    std::mt19937 engine(3);
    std::uniform_real_distribution<T> coordinate(T(-2), T(3));
    for (int i = 0; i < 50; ++i)
    {
        // The points are drawn in mesh space and then carried to world space, so they stay around
        // the cube although the transform moves it.
        const V p = transform * V(coordinate(engine), coordinate(engine), coordinate(engine));
        V a, b;
        // The starting values differ, so the comparison fails if the queries leave the face index
        // unwritten.
        int faceA = -1, faceB = -2;
        // Equality is exact on purpose: both ways of building must lead to the same data and the
        // same arithmetic, so not even the last bit may differ.
        EXPECT_EQ(fromArrays.GetClosestPoint(p, a, faceA), fromMesh.GetClosestPoint(p, b, faceB));
        EXPECT_EQ(faceA, faceB);
        EXPECT_EQ(a, b);
        EXPECT_EQ(fromArrays.GetClosestSurfacePosition(p, nullptr).weights,
                  fromMesh.GetClosestSurfacePosition(p, nullptr).weights);
    }
}

TYPED_TEST(PointDistanceMeshTest, SerialAndParallelBatchesAgree)
{
    using T = TypeParam;
    using V = typename TestFixture::V;
    const InMemoryPolygonMeshT<T> sphere = Testing::MakeUvSphere<T>(30, 60, T(1), V::Zero());
    std::mt19937 engine(11);
    std::uniform_real_distribution<T> coordinate(T(-2), T(2));
    std::vector<V> points(20000);
    for (V& p : points)
        p = V(coordinate(engine), coordinate(engine), coordinate(engine));
    for (const bool useTriangles : {true, false})
    {
        const PointDistanceMesh<T> mesh(sphere, TestFixture::Identity(), useTriangles);
        const std::vector<SurfacePosition> serial = mesh.FindSurfacePositions(Span<const V>(points), true);
        const std::vector<SurfacePosition> parallel = mesh.FindSurfacePositions(Span<const V>(points), false);
        // The sizes are asserted first, because the loop below indexes both results by point.
        ASSERT_EQ(serial.size(), points.size());
        ASSERT_EQ(parallel.size(), points.size());
        const std::unique_ptr<PolygonMeshQueryContextT<T>> context = MakeQueryContext<T>();
        // Result i must belong to point i however the batch was divided among threads, and must
        // match the serial one exactly.
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            ASSERT_EQ(serial[i].faceIndex, parallel[i].faceIndex) << i;
            ASSERT_EQ(serial[i].surfaceCoordinate, parallel[i].surfaceCoordinate) << i;
        }
        // A single query with a fresh context must equal the batch's element, so an answer may not
        // depend on the points queried before it.
        const SurfacePosition single = mesh.FindSurfacePosition(points[17], *context, nullptr);
        EXPECT_EQ(single.faceIndex, serial[17].faceIndex);
        EXPECT_EQ(single.surfaceCoordinate, serial[17].surfaceCoordinate);
    }
}

} // namespace
} // namespace Talvor::Geometry
