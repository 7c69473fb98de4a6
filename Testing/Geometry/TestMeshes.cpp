/*
 * Builds small meshes from literal or computed vertex positions and corner lists, and collects
 * them into named sets. The sets nest: AllTestMeshes is extended by ConvexSharedTestMeshes, which
 * AllSharedTestMeshes extends in turn, so a mesh added to an inner set reaches the tests of the
 * outer ones too. Texture data is written afterwards through the mesh's own setters, on top of
 * finished polygons. Every call builds its meshes afresh, so a test may change its copy without
 * affecting another.
 */
#include "Testing/Geometry/TestMeshes.h"

#include <cmath>
#include <numbers>

namespace Talvor::Testing
{

template <typename T>
InMemoryPolygonMeshT<T> MakeTriangleMesh()
{
    using V = Geometry::Matrix<3, 1, T>;
    return InMemoryPolygonMeshT<T>({V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)}, {{0, 1, 2}});
}

template <typename T>
InMemoryPolygonMeshT<T> MakeUnitSquareMesh()
{
    using V = Geometry::Matrix<3, 1, T>;
    return InMemoryPolygonMeshT<T>({V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0)}, {{0, 1, 2, 3}});
}

template <typename T>
InMemoryPolygonMeshT<T> MakeRegularPolygonMesh(int cornerCount, T radius)
{
    using V = Geometry::Matrix<3, 1, T>;
    std::vector<V> positions;
    std::vector<int> polygon;
    for (int i = 0; i < cornerCount; ++i)
    {
        const double angle = 2.0 * std::numbers::pi * i / cornerCount;
        positions.push_back(V(static_cast<T>(radius * std::cos(angle)), static_cast<T>(radius * std::sin(angle)), 0));
        polygon.push_back(i);
    }
    // The inner braces make a list holding one polygon, whose corners are simply 0 to cornerCount
    // - 1.
    return InMemoryPolygonMeshT<T>(std::move(positions), {polygon});
}

template <typename T>
InMemoryPolygonMeshT<T> MakeGridMesh(int columns, int rows)
{
    using V = Geometry::Matrix<3, 1, T>;
    std::vector<V> positions;
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= columns; ++x)
            positions.push_back(V(x, y, 0));
    std::vector<std::vector<int>> polygons;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
        {
            // Each row holds columns + 1 vertices, so the corner above v is v + columns + 1. In a
            // 3 x 2 grid the last cell (2, 1) has v = 1 * 4 + 2 = 6 and the corners 6, 7, 11, 10.
            const int v = y * (columns + 1) + x;
            polygons.push_back({v, v + 1, v + columns + 2, v + columns + 1});
        }
    return InMemoryPolygonMeshT<T>(std::move(positions), polygons);
}

// Vertices 4 to 7 lie directly above 0 to 3. The bottom face runs 0, 3, 2, 1, backwards, so that
// it faces -z. MakeTexturedCubeMesh pairs its texture corners with these faces by polygon and
// corner number, so reordering a face here means changing its table as well.
template <typename T>
InMemoryPolygonMeshT<T> MakeCubeMesh()
{
    using V = Geometry::Matrix<3, 1, T>;
    return InMemoryPolygonMeshT<T>(
        {V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0), V(0, 0, 1), V(1, 0, 1), V(1, 1, 1), V(0, 1, 1)},
        {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
}

// Neighbours run along a shared edge in opposite directions, which keeps all faces turned towards
// +z: the triangle goes from 9 to 5 and the pentagon from 5 to 9. Edge 5-8 borders the open square
// and so belongs to the pentagon alone.
template <typename T>
InMemoryPolygonMeshT<T> MakeMixedMesh()
{
    using V = Geometry::Matrix<3, 1, T>;
    // Three unit quads in an L around the open square (1,1)-(2,2), a triangle right of the lower quads and a
    // pentagon beside it.
    return InMemoryPolygonMeshT<T>({V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), V(0, 1, 0), V(1, 1, 0), V(2, 1, 0), V(0, 2, 0),
                                    V(1, 2, 0), V(2, 2, 0), V(3, 0, 0), V(4, 0.5, 0), V(3, 1.5, 0)},
                                   {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}, {2, 9, 5}, {5, 9, 10, 11, 8}});
}

// The triangle's corners are (1,0,0), (2,0,0) and (3,0,0), so its area and the cross product of
// its edges are zero and give no normal direction. It shares only vertex 1 with the quad, not an
// edge.
template <typename T>
InMemoryPolygonMeshT<T> MakeDegenerateFaceMesh()
{
    using V = Geometry::Matrix<3, 1, T>;
    return InMemoryPolygonMeshT<T>({V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0), V(2, 0, 0), V(3, 0, 0)},
                                   {{0, 1, 2, 3}, {1, 4, 5}});
}

// The order is part of the result, because the larger sets append to this list and leave the
// earlier positions unchanged.
template <typename T>
std::vector<NamedTestMesh<T>> AllTestMeshes()
{
    std::vector<NamedTestMesh<T>> meshes;
    meshes.push_back({"triangle", MakeTriangleMesh<T>()});
    meshes.push_back({"square", MakeUnitSquareMesh<T>()});
    meshes.push_back({"pentagon", MakeRegularPolygonMesh<T>(5, T(1))});
    meshes.push_back({"grid", MakeGridMesh<T>(3, 2)});
    meshes.push_back({"cube", MakeCubeMesh<T>()});
    meshes.push_back({"mixed", MakeMixedMesh<T>()});
    meshes.push_back({"degenerate", MakeDegenerateFaceMesh<T>()});
    return meshes;
}

template <typename T>
InMemoryPolygonMeshT<T> MakePrismMesh()
{
    using V = Geometry::Matrix<3, 1, T>;
    return InMemoryPolygonMeshT<T>({V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1, 0, 1), V(0, 1, 1)},
                                   {{0, 2, 1}, {3, 4, 5}, {0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}});
}

// Corner 3 at (1, 0.5) is the reflex one. In the fan from corner 0 the middle triangle 0, 2, 3
// turns clockwise, so the signed areas are 2 - 0.5 + 1 = 2.5, the true area, while adding the
// absolute areas would give 3.5.
template <typename T>
InMemoryPolygonMeshT<T> MakeNonConvexPentagonMesh()
{
    using V = Geometry::Matrix<3, 1, T>;
    return InMemoryPolygonMeshT<T>({V(0, 0, 0), V(2, 0, 0), V(2, 2, 0), V(1, 0.5, 0), V(0, 2, 0)}, {{0, 1, 2, 3, 4}});
}

// The 8 vertices need 14 texture coordinates because cube edges are cut open in the texture.
// Vertex 0, for example, uses coordinate 0 (u = 0) in polygon 2 but coordinate 4 (u = 1) in
// polygon 5, so texture indices here differ from vertex indices.
template <typename T>
InMemoryPolygonMeshT<T> MakeTexturedCubeMesh()
{
    using V = Geometry::Matrix<3, 1, T>;
    InMemoryPolygonMeshT<T> mesh = MakeCubeMesh<T>();
    // A cross: four faces in a row and one above and below the second one.
    std::vector<V> uvs;
    for (int i = 0; i <= 4; ++i)
        uvs.push_back(V(T(i) / 4, T(1) / 3, 0));
    for (int i = 0; i <= 4; ++i)
        uvs.push_back(V(T(i) / 4, T(2) / 3, 0));
    uvs.push_back(V(T(1) / 4, 0, 0));
    uvs.push_back(V(T(2) / 4, 0, 0));
    uvs.push_back(V(T(1) / 4, 1, 0));
    uvs.push_back(V(T(2) / 4, 1, 0));
    const std::vector<std::vector<int>> corners = {{10, 11, 2, 1}, {6, 7, 13, 12}, {0, 1, 6, 5},
                                                   {1, 2, 7, 6},   {2, 3, 8, 7},   {3, 4, 9, 8}};
    // The channel and its coordinate pool are sized before the corner indices that refer to them
    // are written.
    mesh.SetTextureChannelCount(1);
    mesh.SetTextureCoordinateCount(0, static_cast<int>(uvs.size()));
    mesh.SetTextureCoordinates(0, 0, static_cast<int>(uvs.size()), uvs.data());
    for (int p = 0; p < 6; ++p)
        mesh.SetPolygonTextureCoordinateIndices(0, p, 0, 4, corners[static_cast<std::size_t>(p)].data());
    return mesh;
}

// Every vertex gets one coordinate, so polygons that share a vertex share its coordinate and there
// are no seams. Since z is dropped, faces parallel to the z axis collapse to a line: cube vertices
// 0 and 4 both map to (0, 0).
template <typename T>
void SetPlanarTextureChannel(InMemoryPolygonMeshT<T>& mesh, int channel)
{
    using V = Geometry::Matrix<3, 1, T>;
    // Only ever raises the channel count, so a mesh that already has more channels does not lose
    // any.
    if (mesh.GetTextureChannelCount() <= channel)
        mesh.SetTextureChannelCount(channel + 1);
    const int n = mesh.GetVertexCount();
    mesh.SetTextureCoordinateCount(channel, n);
    for (int v = 0; v < n; ++v)
    {
        V p;
        mesh.GetVertexPositions(v, 1, &p);
        const V uv(p[0], p[1], 0);
        mesh.SetTextureCoordinates(channel, v, 1, &uv);
    }
    std::vector<int> corners;
    for (int p = 0; p < mesh.GetPolygonCount(); ++p)
    {
        corners.resize(static_cast<std::size_t>(mesh.GetPolygonVertexCount(p)));
        mesh.GetPolygonVertexIndices(p, 0, static_cast<int>(corners.size()), corners.data());
        mesh.SetPolygonTextureCoordinateIndices(channel, p, 0, static_cast<int>(corners.size()), corners.data());
    }
}

template <typename T>
std::vector<NamedTestMesh<T>> ConvexSharedTestMeshes()
{
    std::vector<NamedTestMesh<T>> meshes = AllTestMeshes<T>();
    meshes.push_back({"prism", MakePrismMesh<T>()});
    return meshes;
}

template <typename T>
std::vector<NamedTestMesh<T>> AllSharedTestMeshes()
{
    std::vector<NamedTestMesh<T>> meshes = ConvexSharedTestMeshes<T>();
    meshes.push_back({"non-convex pentagon", MakeNonConvexPentagonMesh<T>()});
    return meshes;
}

// A new mesh function needs a line here, or tests in other source files will fail to link against
// it.
#define TALVOR_INSTANTIATE_TEST_MESHES(T)                                                                              \
    template InMemoryPolygonMeshT<T> MakeTriangleMesh<T>();                                                            \
    template InMemoryPolygonMeshT<T> MakeUnitSquareMesh<T>();                                                          \
    template InMemoryPolygonMeshT<T> MakeRegularPolygonMesh<T>(int, T);                                                \
    template InMemoryPolygonMeshT<T> MakeGridMesh<T>(int, int);                                                        \
    template InMemoryPolygonMeshT<T> MakeCubeMesh<T>();                                                                \
    template InMemoryPolygonMeshT<T> MakeMixedMesh<T>();                                                               \
    template InMemoryPolygonMeshT<T> MakeDegenerateFaceMesh<T>();                                                      \
    template std::vector<NamedTestMesh<T>> AllTestMeshes<T>();                                                         \
    template InMemoryPolygonMeshT<T> MakePrismMesh<T>();                                                               \
    template InMemoryPolygonMeshT<T> MakeNonConvexPentagonMesh<T>();                                                   \
    template InMemoryPolygonMeshT<T> MakeTexturedCubeMesh<T>();                                                        \
    template void SetPlanarTextureChannel<T>(InMemoryPolygonMeshT<T>&, int);                                           \
    template std::vector<NamedTestMesh<T>> ConvexSharedTestMeshes<T>();                                                \
    template std::vector<NamedTestMesh<T>> AllSharedTestMeshes<T>();

TALVOR_INSTANTIATE_TEST_MESHES(float)
TALVOR_INSTANTIATE_TEST_MESHES(double)

#undef TALVOR_INSTANTIATE_TEST_MESHES

} // namespace Talvor::Testing
