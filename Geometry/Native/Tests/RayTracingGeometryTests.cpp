/*
 * Builds ray tracing geometries from small meshes and arrays, in float and double, and checks the
 * state they hold. Polygon meshes supply the range and triangle tables as well as the float corner
 * positions, while raw arrays supply positions and triangles without a polygon table. The
 * remaining tests cover comparison with meshes, refused vertex indices, triangle normals and the
 * path by which a commit of a geometry reaches the scenes it is attached to. Expected values are
 * written out by hand or read back from the source mesh.
 */
#include "Geometry/Native/RayTracing/GeometryMesh.h"
#include "Geometry/Native/RayTracing/Scene.h"
#include "Testing/Geometry/RayTracingTestMeshes.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace Talvor::RayTracing
{
namespace
{

using Testing::InMemoryPolygonMeshT;

template <typename T>
class RayTracingGeometryTest : public ::testing::Test
{
};

using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(RayTracingGeometryTest, Precisions);

// The mixed mesh has polygons of 3, 4, 5 and 6 corners, so a mistake in an offset shows up in the
// polygons after it.
TYPED_TEST(RayTracingGeometryTest, PolygonTablesFollowTheMesh)
{
    using T = TypeParam;
    const InMemoryPolygonMeshT<T> mesh = Testing::MakeMixedPolygons<T>();
    const GeometryMesh<T> geometry(mesh);
    const GeometryData<T>& data = *geometry.GetData();

    ASSERT_EQ(data.polygonRanges.size(), 4u);
    // The first value is the running sum of the counts before it: 0, 3, 3 + 4 = 7, 7 + 5 = 12. The
    // last range ends at 12 + 6 = 18, the vertex count checked below.
    const int expectedRanges[4][2] = {{0, 3}, {3, 4}, {7, 5}, {12, 6}};
    for (int p = 0; p < 4; ++p)
    {
        EXPECT_EQ(data.polygonRanges[p].first, expectedRanges[p][0]) << p;
        EXPECT_EQ(data.polygonRanges[p].count, expectedRanges[p][1]) << p;
    }
    // A polygon of n corners yields n - 2 triangles, stored in polygon order: 1 + 2 + 3 + 4 = 10
    // entries.
    EXPECT_EQ(data.trianglePolygonIndices, (std::vector<int>{0, 1, 1, 2, 2, 2, 3, 3, 3, 3}));
    EXPECT_EQ(data.vertexCount, 18u);
    EXPECT_EQ(data.triangleCount, 10u);

    for (int p = 0; p < 4; ++p)
    {
        const std::vector<Float4> corners = geometry.GetFaceVertexPositions(p);
        std::vector<int> indices(corners.size());
        mesh.GetPolygonVertexIndices(p, 0, static_cast<int>(indices.size()), indices.data());
        for (std::size_t k = 0; k < corners.size(); ++k)
        {
            Geometry::Matrix<3, 1, T> position;
            mesh.GetVertexPositions(indices[k], 1, &position);
            // Exact equality holds in double too, because the expected value gets the same
            // rounding to float.
            EXPECT_EQ(corners[k].x, static_cast<float>(position.x()));
            EXPECT_EQ(corners[k].y, static_cast<float>(position.y()));
            EXPECT_EQ(corners[k].z, static_cast<float>(position.z()));
            EXPECT_EQ(corners[k].w, 0.0f);
        }
    }
    for (int t = 0; t < 10; ++t)
        EXPECT_EQ(geometry.GetFaceIndex(t), data.trianglePolygonIndices[t]);
}

TYPED_TEST(RayTracingGeometryTest, ComparesWithMeshesByVertexCountAndPositions)
{
    using T = TypeParam;
    using Vector = Geometry::Matrix<3, 1, T>;
    const InMemoryPolygonMeshT<T> mesh = Testing::MakeMixedPolygons<T>();
    const GeometryMesh<T> geometry(mesh);
    EXPECT_TRUE(geometry == mesh);

    // Only positions count: the same vertices with other polygons compare equal.
    std::vector<Vector> positions(static_cast<std::size_t>(mesh.GetVertexCount()));
    mesh.GetVertexPositions(0, mesh.GetVertexCount(), positions.data());
    // Reuses the positions unchanged but has two triangles instead of four polygons.
    const InMemoryPolygonMeshT<T> otherTopology(positions, {{0, 1, 2}, {2, 1, 4}});
    EXPECT_TRUE(geometry == otherTopology);
    EXPECT_TRUE(geometry == GeometryMesh<T>(otherTopology));

    InMemoryPolygonMeshT<T> moved = mesh;
    // A shift of 0.125 is far above float rounding, so the difference survives the conversion in
    // both precisions.
    const Vector shifted = positions[5] + Vector(T(0), T(0.125), T(0));
    moved.SetVertexPositions(5, 1, &shifted);
    EXPECT_TRUE(geometry != moved);
    EXPECT_TRUE(geometry != GeometryMesh<T>(moved));

    InMemoryPolygonMeshT<T> grown = mesh;
    // The extra vertex alone must make them differ, whatever position it holds.
    grown.SetVertexCount(mesh.GetVertexCount() + 1);
    EXPECT_TRUE(geometry != grown);

    if constexpr (std::is_same_v<T, double>)
    {
        // The geometry holds floats: a change below float precision builds the same geometry.
        InMemoryPolygonMeshT<T> nudged = mesh;
        // This works where x is far larger than the nudge: floats near 1 lie about 1e-7 apart, so
        // 1e-12 is lost, whereas added to zero it would survive the cast.
        const Vector tiny = positions[5] + Vector(T(1e-12), T(0), T(0));
        nudged.SetVertexPositions(5, 1, &tiny);
        EXPECT_TRUE(geometry == nudged);
    }
}

TYPED_TEST(RayTracingGeometryTest, RejectsIndicesOutsideTheMesh)
{
    using T = TypeParam;
    // Stays alive for the whole test, since the checks below expect a failed assertion to arrive
    // as a std::logic_error carrying the condition's text.
    const Testing::AssertionCapture assertions;
    const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // With three vertices, 3 is the first index past the end and -1 the first below the start.
    for (const int bad : {3, -1})
    {
        const int triangles[] = {0, bad, 2};
        try
        {
            GeometryMesh<T>(3, 1, positions, triangles);
            ADD_FAILURE() << "index " << bad << " accepted";
        }
        catch (const std::logic_error& e)
        {
            EXPECT_EQ(std::string(e.what()), "IsIndexBelow(vertexIndex, vertexCount)");
        }
    }
    // The same from a mesh whose polygon names a vertex it does not have.
    using Vector = Geometry::Matrix<3, 1, T>;
    for (const int bad : {7, -1})
    {
        // Built outside the try block, so an exception from the mesh itself cannot pass for the
        // geometry's refusal.
        const InMemoryPolygonMeshT<T> mesh(
            {Vector(T(0), T(0), T(0)), Vector(T(1), T(0), T(0)), Vector(T(0), T(1), T(0))}, {{0, 1, bad}});
        try
        {
            GeometryMesh<T> geometry(mesh);
            ADD_FAILURE() << "index " << bad << " accepted";
        }
        catch (const std::logic_error& e)
        {
            EXPECT_EQ(std::string(e.what()), "IsIndexBelow(vertexIndex, vertexCount)");
        }
    }
    // A geometry built from arrays has no polygon table.
    const int triangles[] = {0, 1, 2};
    const GeometryMesh<T> arrays(3, 1, positions, triangles);
    // Index 0 names an existing triangle, so the exception comes from the absent table and not
    // from the range.
    EXPECT_THROW(arrays.GetFaceIndex(0), std::logic_error);
    EXPECT_THROW(arrays.GetFaceVertexPositions(0), std::logic_error);
}

TYPED_TEST(RayTracingGeometryTest, TriangleNormals)
{
    using T = TypeParam;
    // Triangle 0 has edges (2, 0, 0) and (0, 3, 0), whose cross product (0, 0, 6) normalizes to
    // (0, 0, 1). Triangle 1 has its corners on the x axis, so its cross product is zero.
    const float positions[] = {0, 0, 0, 2, 0, 0, 0, 3, 0, 4, 0, 0};
    const int triangles[] = {0, 1, 2, 0, 1, 3};
    const GeometryMesh<T> geometry(4, 2, positions, triangles);
    const Float4 n = geometry.GetTriangleNormal(0);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 1.0f);
    EXPECT_EQ(n.w, 0.0f);
    // A triangle without area has no direction: the result is not finite, and callers have to
    // check for that.
    const Float4 degenerate = geometry.GetTriangleNormal(1);
    EXPECT_FALSE(std::isfinite(degenerate.x));
}

TYPED_TEST(RayTracingGeometryTest, ChangesReachExactlyTheScenesHoldingTheGeometry)
{
    using T = TypeParam;
    const InMemoryPolygonMeshT<T> mesh = Testing::MakeMixedPolygons<T>();
    GeometryMesh<T> geometry(mesh);
    Scene<T> first;
    Scene<T> bystander;
    Scene<T> second;
    first.AttachGeometry(geometry);
    second.AttachGeometry(geometry);
    second.AttachGeometry(geometry); // twice in one scene: one registration
    EXPECT_EQ(geometry.GetData()->scenes.GetEntries().size(), 2u);
    // Clears the changes left pending by attaching. Without this, the return values below could
    // not show which scenes the later change reached.
    for (Scene<T>* scene : {&first, &bystander, &second})
        scene->Commit();

    GeometryMesh<T> copy = geometry; // copies share the registrations
    // Committing through the copy must mark the scenes registered through the original, which
    // Commit then reports by returning true.
    copy.Commit();
    EXPECT_TRUE(first.Commit());
    EXPECT_FALSE(bystander.Commit());
    EXPECT_TRUE(second.Commit());
}

} // namespace
} // namespace Talvor::RayTracing
