/*
 * Checks surface distances and directions to the nearest site on small meshes, once in float and
 * once in double. A distance object is built from a mesh or from vertex and face spans, then given
 * its sites, and only after that do queries return real answers. The tests also cover input that
 * the constructors refuse, and the vertex tangents computed with the geodesic method, which reject
 * a mesh without faces with the same condition text.
 */
#include "Geometry/Native/GeodesicDistanceOnMesh.h"

#include "Geometry/Native/PolygonMeshUtilities.h"
#include "Geometry/Native/VectorUtilities.h"
#include "Testing/Geometry/InMemoryPolygonMesh.h"
#include "Testing/Geometry/TestMeshes.h"
#include "Testing/Geometry/TriangleArrayMeshes.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Talvor::Geometry
{
namespace
{

using Testing::LogicErrorText;

template <typename T>
class GeodesicDistanceOnMeshTest : public Testing::AssertionCaptureTest
{
};
using Types = ::testing::Types<float, double>;
TYPED_TEST_SUITE(GeodesicDistanceOnMeshTest, Types);

TYPED_TEST(GeodesicDistanceOnMeshTest, OneTriangleMeasuresStraightToTheSite)
{
    using T = TypeParam;
    using V = Matrix<3, 1, T>;
    const auto triangle = Testing::MakeTriangleMesh<T>();
    const std::vector<V> vertices{{T(0), T(0), T(0)}, {T(1), T(0), T(0)}, {T(0), T(1), T(0)}};
    const std::vector<std::array<std::uint32_t, 3>> faces{{0, 1, 2}};
    GeodesicDistanceOnMesh<T> fromMesh(triangle);
    GeodesicDistanceOnMesh<T> fromSpans{Span<const V>(vertices), Span<const std::array<std::uint32_t, 3>>(faces)};

    const V query(T(0.75), T(0.1), T(0));
    const V site(T(0.25), T(0.25), T(0));
    // Pointers let both objects keep their sites after the loop, where the exact comparison and
    // the move still depend on them.
    for (GeodesicDistanceOnMesh<T>* geodesic : {&fromMesh, &fromSpans})
    {
        // The index starts at 7 so that -1 can only have been written by the call. Without sites
        // the distance is -1 and the direction is the zero vector.
        int siteIndex = 7;
        EXPECT_EQ(geodesic->GetClosestSiteDistance(query, &siteIndex), T(-1));
        EXPECT_EQ(siteIndex, -1);
        siteIndex = 7;
        EXPECT_EQ(geodesic->GetClosestSiteDirection(query, &siteIndex), V::Zero());
        EXPECT_EQ(siteIndex, -1);

        geodesic->SetSites(Span<const V>(&site, 1));
        EXPECT_TRUE(geodesic->HasConverged());
        // The offset from query to site is (-0.5, 0.15), so the distance is sqrt(0.25 + 0.0225) =
        // 0.522015. Dividing the offset by it gives the direction (-0.957826, 0.287348), which
        // points from the query toward the site.
        EXPECT_NEAR(geodesic->GetClosestSiteDistance(query, &siteIndex), 0.522015, 1e-5);
        EXPECT_EQ(siteIndex, 0);
        const V direction = geodesic->GetClosestSiteDirection(query);
        EXPECT_NEAR(direction.x(), -0.957826, 1e-5);
        EXPECT_NEAR(direction.y(), 0.287348, 1e-5);
        EXPECT_NEAR(direction.z(), 0.0, 1e-6);
    }
    // No tolerance here: both ways of building the object must give exactly the same distance.
    EXPECT_EQ(fromMesh.GetClosestSiteDistance(V(T(0.1), T(0.6), T(0))),
              fromSpans.GetClosestSiteDistance(V(T(0.1), T(0.6), T(0))));

    // The object moves with its state.
    GeodesicDistanceOnMesh<T> moved = std::move(fromMesh);
    EXPECT_NEAR(moved.GetClosestSiteDistance(query), 0.522015, 1e-5);
}

TYPED_TEST(GeodesicDistanceOnMeshTest, RefusesMeshesWithoutTrianglesOrWithBadCorners)
{
    using T = TypeParam;
    using V = Matrix<3, 1, T>;
    using Triangle = std::array<std::uint32_t, 3>;
    const Testing::InMemoryPolygonMeshT<T> noPolygons({V(T(0), T(0), T(0)), V(T(1), T(0), T(0))}, {});
    // The braces matter: with parentheses the statement would declare a variable called noPolygons
    // instead of building an object from the mesh.
    EXPECT_EQ(LogicErrorText([&] { GeodesicDistanceOnMesh<T>{noPolygons}; }), "faceCount >= 1");

    const std::vector<V> vertices{{T(0), T(0), T(0)}, {T(1), T(0), T(0)}, {T(0), T(1), T(0)}};
    EXPECT_EQ(LogicErrorText([&] { GeodesicDistanceOnMesh<T>(Span<const V>(vertices), Span<const Triangle>()); }),
              "!faces.empty()");
    // With three vertices the largest valid corner index is 2, so 3 is one past the end. Only the
    // fact that an error is raised is checked, not its text.
    const std::vector<Triangle> beyond{{0, 1, 3}};
    EXPECT_NE(LogicErrorText([&] { GeodesicDistanceOnMesh<T>(Span<const V>(vertices), Span<const Triangle>(beyond)); }),
              "no exception");
}

TYPED_TEST(GeodesicDistanceOnMeshTest, GeodesicTangentsPointAlongTheSurfaceTowardTheFirstEdgesMiddle)
{
    using T = TypeParam;
    using V = Matrix<3, 1, T>;
    // A flat grid: the paths are straight, toward (0.5, 0, 0).
    const auto grid = Testing::MakeGridMesh<T>(4, 3);
    const std::vector<V> tangents = PolygonMeshUtilitiesT<T>(grid).GetVertexTangents(VertexTangentMethod::Geodesic);
    ASSERT_EQ(tangents.size(), static_cast<std::size_t>(grid.GetVertexCount()));
    std::vector<V> positions(tangents.size());
    grid.GetVertexPositions(0, grid.GetVertexCount(), positions.data());
    for (std::size_t k = 0; k < tangents.size(); ++k)
    {
        V expected = V(T(0.5), T(0), T(0)) - positions[k];
        Vector3Normalize(expected);
        EXPECT_NEAR(tangents[k].x(), expected.x(), 1e-3) << k;
        EXPECT_NEAR(tangents[k].y(), expected.y(), 1e-3) << k;
        EXPECT_NEAR(tangents[k].z(), T(0), 1e-6) << k;
    }

    // Every vertex of the closed cube is reached; the vertices of a separate quad are not and get the
    // zero vector.
    const auto cube = Testing::MakeCubeMesh<T>();
    // Directions differ from face to face on the cube, so only the unit length is checked, which a
    // vertex left at zero would fail.
    for (const V& t : PolygonMeshUtilitiesT<T>(cube).GetVertexTangents(VertexTangentMethod::Geodesic))
        EXPECT_NEAR(Length(t), T(1), 1e-4);
    const Testing::InMemoryPolygonMeshT<T> apart({V(T(0), T(0), T(0)), V(T(1), T(0), T(0)), V(T(1), T(1), T(0)),
                                                  V(T(0), T(1), T(0)), V(T(5), T(0), T(0)), V(T(6), T(0), T(0)),
                                                  V(T(6), T(1), T(0)), V(T(5), T(1), T(0))},
                                                 {{0, 1, 2, 3}, {4, 5, 6, 7}});
    const std::vector<V> apartTangents =
        PolygonMeshUtilitiesT<T>(apart).GetVertexTangents(VertexTangentMethod::Geodesic);
    ASSERT_EQ(apartTangents.size(), 8u);
    // Vertex 2 lies at (1, 1, 0) and the target at (0.5, 0, 0). The offset (-0.5, -1) has length
    // sqrt(1.25), so x is -0.5 / sqrt(1.25) = -sqrt(0.2).
    EXPECT_NEAR(apartTangents[2].x(), T(-std::sqrt(0.2)), 1e-4);
    for (std::size_t k = 4; k < 8; ++k)
        EXPECT_EQ(apartTangents[k], V::Zero()) << k;

    const Testing::InMemoryPolygonMeshT<T> noPolygons({V(T(0), T(0), T(0))}, {});
    EXPECT_EQ(
        LogicErrorText([&] { PolygonMeshUtilitiesT<T>(noPolygons).GetVertexTangents(VertexTangentMethod::Geodesic); }),
        "faceCount >= 1");
}

} // namespace
} // namespace Talvor::Geometry
