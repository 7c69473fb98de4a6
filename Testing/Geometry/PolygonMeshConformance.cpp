/*
 * Checks that an implementation of the polygon mesh interface behaves as the mesh algorithms
 * expect. One function drives the setters through a fixed sequence and reads back what they must
 * have kept, overwriting the mesh it is given and leaving it without vertices and polygons. The
 * other only reads, and compares the mesh's own answers with one another, so it suits a mesh of
 * any content. Failures are reported through GoogleTest, where an ASSERT leaves just the function
 * it stands in.
 */
#include "Testing/Geometry/PolygonMeshConformance.h"

#include "Geometry/Native/VectorUtilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Talvor::Testing
{

namespace
{

// A polygon without corners gives an empty list and skips the read, as there would be no buffer to
// fill.
template <typename T>
std::vector<int> PolygonCorners(const Geometry::IPolygonMeshT<T>& mesh, int polygon)
{
    std::vector<int> corners(static_cast<std::size_t>(mesh.GetPolygonVertexCount(polygon)));
    if (!corners.empty())
        mesh.GetPolygonVertexIndices(polygon, 0, static_cast<int>(corners.size()), corners.data());
    return corners;
}

// The fractions passed here (0.25, 0.5, 0.75) are exact in float as well as double, so values read
// back can be compared with ==.
template <typename T>
Geometry::Matrix<3, 1, T> V(double x, double y, double z)
{
    return Geometry::Matrix<3, 1, T>(static_cast<T>(x), static_cast<T>(y), static_cast<T>(z));
}

} // namespace

template <typename T>
void ExpectPolygonMeshStorageRules(Geometry::IPolygonMeshT<T>& mesh)
{
    using Vector = Geometry::Matrix<3, 1, T>;

    // Vertices.
    mesh.SetVertexCount(3);
    const Vector positions[3] = {V<T>(0, 0, 0), V<T>(1, 0, 0), V<T>(0, 1, 0)};
    mesh.SetVertexPositions(0, 3, positions);
    // Growing from 3 to 5 must keep the first three positions; reading from vertex 1 also checks
    // that the first index is honoured.
    mesh.SetVertexCount(5);
    ASSERT_EQ(mesh.GetVertexCount(), 5);
    Vector read[2];
    mesh.GetVertexPositions(1, 2, read);
    EXPECT_EQ(read[0], positions[1]);
    EXPECT_EQ(read[1], positions[2]);
    const Vector more[2] = {V<T>(1, 1, 0), V<T>(2, 0, 0)};
    mesh.SetVertexPositions(3, 2, more);

    // The flat corner list written while every polygon still counts 4 corners, the counts afterwards.
    const int flat[] = {0, 1, 2, 1, 3, 2, 1, 4, 3};
    const int counts[] = {3, 3, 3};
    mesh.SetPolygonCount(3, 4);
    // Polygon 1 starts at slot 4 during this write, but at slot 3 once the counts are 3, which is
    // why it must then read 1, 3, 2. An implementation that stored corners per polygon and trimmed
    // each one would fail.
    mesh.SetPolygonVertexIndices(0, 0, 9, flat);
    mesh.SetPolygonVertexCounts(Span<const int>(counts), 0);
    ASSERT_EQ(mesh.GetPolygonCount(), 3);
    EXPECT_EQ(PolygonCorners(mesh, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(PolygonCorners(mesh, 1), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(PolygonCorners(mesh, 2), (std::vector<int>{1, 4, 3}));

    // Re-splitting keeps the order of the flat list: 3 + 3 + 3 corners become 4 + 2 + 3.
    const int resplit[] = {4, 2};
    // Only polygons 0 and 1 get new counts. Their total stays 6, so polygon 2 still starts at slot
    // 6 and reads the same corners.
    mesh.SetPolygonVertexCounts(Span<const int>(resplit), 0);
    EXPECT_EQ(PolygonCorners(mesh, 0), (std::vector<int>{0, 1, 2, 1}));
    EXPECT_EQ(PolygonCorners(mesh, 1), (std::vector<int>{3, 2}));
    EXPECT_EQ(PolygonCorners(mesh, 2), (std::vector<int>{1, 4, 3}));
    mesh.SetPolygonVertexCounts(Span<const int>(counts), 0);

    // A write from a corner of one polygon running on into the next.
    const int runOn[] = {3, 4, 1, 2};
    // Corner 1 of polygon 1 is slot 4, so the write covers slots 4 to 7: the last two corners of
    // polygon 1 and the first two of polygon 2, whose last corner keeps its 3.
    mesh.SetPolygonVertexIndices(1, 1, 4, runOn);
    EXPECT_EQ(PolygonCorners(mesh, 1), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(PolygonCorners(mesh, 2), (std::vector<int>{1, 2, 3}));
    int partial[2] = {};
    mesh.GetPolygonVertexIndices(2, 1, 2, partial);
    EXPECT_EQ(partial[0], 2);
    EXPECT_EQ(partial[1], 3);

    // Adding polygons keeps the existing ones; the added ones get the given corner count.
    mesh.SetPolygonCount(4, 5);
    ASSERT_EQ(mesh.GetPolygonCount(), 4);
    EXPECT_EQ(mesh.GetPolygonVertexCount(3), 5);
    EXPECT_EQ(PolygonCorners(mesh, 2), (std::vector<int>{1, 2, 3}));
    // Shrinking adds no polygon, so the corner count of 0 must not touch the remaining ones. This
    // also returns the mesh to nine corners, which the nine texture indices below rely on.
    mesh.SetPolygonCount(3, 0);
    EXPECT_EQ(mesh.GetPolygonCount(), 3);
    EXPECT_EQ(PolygonCorners(mesh, 0), (std::vector<int>{0, 1, 2}));

    // Texture channels: lower channels and their pools survive a change of the channel count.
    mesh.SetTextureChannelCount(1);
    ASSERT_TRUE(mesh.HasTextureChannel(0));
    EXPECT_FALSE(mesh.HasTextureChannel(1));
    mesh.SetTextureCoordinateCount(0, 2);
    const Vector uvs[2] = {V<T>(0.25, 0.5, 0), V<T>(0.75, 0.5, 1)};
    mesh.SetTextureCoordinates(0, 0, 2, uvs);
    const int uvCorners[] = {0, 1, 1, 0, 1, 0, 1, 1, 0};
    mesh.SetPolygonTextureCoordinateIndices(0, 0, 0, 9, uvCorners);
    mesh.SetTextureChannelCount(2);
    EXPECT_EQ(mesh.GetTextureChannelCount(), 2);
    EXPECT_EQ(mesh.GetTextureCoordinateCount(0), 2);
    mesh.SetTextureCoordinateCount(0, 3);
    Vector readUvs[2];
    mesh.GetTextureCoordinates(0, 0, 2, readUvs);
    EXPECT_EQ(readUvs[0], uvs[0]);
    EXPECT_EQ(readUvs[1], uvs[1]);
    // Texture indices are split by the same corner counts: polygon 1 corner 1 is slot 3 + 1 = 4,
    // holding 1, and polygon 2 corner 2 is slot 8, holding 0.
    EXPECT_EQ(mesh.GetPolygonTextureCoordinateIndex(0, 1, 1), 1);
    EXPECT_EQ(mesh.GetPolygonTextureCoordinateIndex(0, 2, 2), 0);
    mesh.SetTextureChannelCount(0);
    EXPECT_EQ(mesh.GetTextureChannelCount(), 0);
    EXPECT_FALSE(mesh.HasTextureChannel(0));

    // The polygon attribute.
    mesh.SetPolygonAttribute(1, 7);
    ASSERT_TRUE(mesh.HasPolygonAttribute());
    EXPECT_EQ(mesh.GetPolygonAttribute(1), 7);

    // Counts that arrive polygon by polygon after the whole flat list keep every index written.
    const int written[] = {0, 1, 4, 3, 1, 2, 3, 4};
    const int four[] = {4};
    mesh.SetPolygonCount(0, 0);
    // Two polygons of 3 give six slots, yet eight indices are written. After the first count the
    // total is 4 + 3 = 7, so the eighth index must survive beyond the end until the second count
    // makes it 8.
    mesh.SetPolygonCount(2, 3);
    mesh.SetPolygonVertexIndices(0, 0, 8, written);
    mesh.SetPolygonVertexCounts(Span<const int>(four), 0);
    mesh.SetPolygonVertexCounts(Span<const int>(four), 1);
    EXPECT_EQ(PolygonCorners(mesh, 0), (std::vector<int>{0, 1, 4, 3}));
    EXPECT_EQ(PolygonCorners(mesh, 1), (std::vector<int>{1, 2, 3, 4}));

    // Emptying.
    mesh.SetPolygonCount(0, 0);
    mesh.SetVertexCount(0);
    EXPECT_EQ(mesh.GetPolygonCount(), 0);
    EXPECT_EQ(mesh.GetVertexCount(), 0);
    EXPECT_EQ(mesh.GetTriangleCount(), 0);
}

template <typename T>
void ExpectConsistentPolygonMesh(const Geometry::IPolygonMeshT<T>& mesh)
{
    using Vector = Geometry::Matrix<3, 1, T>;
    const int vertexCount = mesh.GetVertexCount();
    std::vector<Vector> positions(static_cast<std::size_t>(vertexCount));
    if (vertexCount > 0)
        mesh.GetVertexPositions(0, vertexCount, positions.data());

    const Geometry::VertexPositionView<T> view = mesh.GetVertexPositionView();
    // Must stop here on a mismatch, because the loop below walks the view's memory by vertexCount.
    ASSERT_EQ(view.count, vertexCount);
    for (int v = 0; v < vertexCount; ++v)
    {
        // The stride is in bytes, hence the step through unsigned char: with a stride of 12,
        // vertex 2 starts at byte 24.
        const T* p = reinterpret_cast<const T*>(reinterpret_cast<const unsigned char*>(view.data) +
                                                static_cast<std::ptrdiff_t>(v) * view.stride);
        EXPECT_EQ(Vector(p[0], p[1], p[2]), positions[static_cast<std::size_t>(v)]) << "vertex " << v;
    }

    const int triangleCount = mesh.GetTriangleCount();
    std::vector<int> triangleVertices(static_cast<std::size_t>(3 * triangleCount));
    std::vector<int> trianglePolygons(static_cast<std::size_t>(triangleCount));
    if (triangleCount > 0)
    {
        mesh.GetTriangleVertexIndices(0, triangleCount, triangleVertices.data());
        mesh.GetTrianglePolygonIndices(0, triangleCount, trianglePolygons.data());
    }
    const int polygonCount = mesh.GetPolygonCount();
    std::vector<int> trianglesPerPolygon(static_cast<std::size_t>(polygonCount), 0);
    for (int t = 0; t < triangleCount; ++t)
    {
        const int polygon = trianglePolygons[static_cast<std::size_t>(t)];
        // Stops on a bad polygon index, since it is used to index trianglesPerPolygon and to query
        // the mesh.
        ASSERT_TRUE(polygon >= 0 && polygon < polygonCount) << "triangle " << t;
        ++trianglesPerPolygon[static_cast<std::size_t>(polygon)];
        const std::vector<int> corners = PolygonCorners(mesh, polygon);
        // Only membership is required, so any way of cutting a polygon into triangles passes, not
        // just a fan.
        for (int k = 0; k < 3; ++k)
            EXPECT_NE(std::find(corners.begin(), corners.end(), triangleVertices[static_cast<std::size_t>(3 * t + k)]),
                      corners.end())
                << "triangle " << t << " corner " << k;
        // For a three-corner polygon the order must match too; corners 0, 1, 2 returned as 1, 2, 0
        // would fail.
        if (corners.size() == 3)
        {
            EXPECT_EQ(std::vector<int>(triangleVertices.begin() + 3 * t, triangleVertices.begin() + 3 * t + 3), corners)
                << "triangle " << t;
        }

        for (int channel = 0; channel < mesh.GetTextureChannelCount(); ++channel)
        {
            std::vector<int> polygonUvs;
            for (int k = 0; k < static_cast<int>(corners.size()); ++k)
                polygonUvs.push_back(mesh.GetPolygonTextureCoordinateIndex(channel, polygon, k));
            for (const int uv : mesh.GetTriangleTextureCoordinateIndices(channel, t))
                EXPECT_NE(std::find(polygonUvs.begin(), polygonUvs.end(), uv), polygonUvs.end()) << "triangle " << t;
        }

        // The comparison is exact, so a mesh that gives a triangle corner a normal of its own,
        // different from its vertex normal, does not pass.
        Vector normals[3];
        mesh.GetTriangleCornerNormals(t, 0, 3, normals);
        for (int k = 0; k < 3; ++k)
        {
            Vector vertexNormal;
            mesh.GetVertexNormals(triangleVertices[static_cast<std::size_t>(3 * t + k)], 1, &vertexNormal);
            EXPECT_EQ(normals[k], vertexNormal) << "triangle " << t << " corner " << k;
        }
    }
    for (int p = 0; p < polygonCount; ++p)
    {
        const int k = mesh.GetPolygonVertexCount(p);
        // The loop above sees only triangles that exist; this count finds missing or surplus ones.
        // A quad needs 2 triangles, a pentagon 3, and polygons with fewer than three corners none.
        EXPECT_EQ(trianglesPerPolygon[static_cast<std::size_t>(p)], std::max(0, k - 2)) << "polygon " << p;
        std::vector<Vector> normals(static_cast<std::size_t>(k));
        if (k > 0)
            mesh.GetPolygonCornerNormals(p, 0, k, normals.data(), nullptr);
        // Corner normals must have unit length, so a zero normal fails. The tolerance leaves room
        // for float rounding and is shared by both scalar types.
        for (const Vector& n : normals)
            EXPECT_NEAR(static_cast<double>(Geometry::Length(n)), 1.0, 1e-5) << "polygon " << p;
    }
}

// The template bodies are visible only here, so these instantiations are what other sources link
// against; another scalar type would need its own lines.
template void ExpectPolygonMeshStorageRules(Geometry::IPolygonMeshT<float>&);
template void ExpectPolygonMeshStorageRules(Geometry::IPolygonMeshT<double>&);
template void ExpectConsistentPolygonMesh(const Geometry::IPolygonMeshT<float>&);
template void ExpectConsistentPolygonMesh(const Geometry::IPolygonMeshT<double>&);

} // namespace Talvor::Testing
