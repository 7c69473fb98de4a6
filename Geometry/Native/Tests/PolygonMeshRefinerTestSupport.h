#pragma once
// Small meshes and helpers of the refiner tests.

#include "Geometry/Native/PolygonMeshRefiner.h"
#include "Geometry/Native/PolygonMeshRefinerImpl.h"
#include "Testing/Geometry/InMemoryPolygonMesh.h"
#include "Testing/Geometry/TestMeshes.h"
#include "Testing/NativeTools/AssertionCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Talvor::Geometry::RefinerTesting
{

template <typename T>
using Mesh = Testing::InMemoryPolygonMeshT<T>;
template <typename T>
using Refiner = PolygonMeshRefiner<T>;

// Level, corner-sharp boundaries, bilinear texture coordinates; no limit data.
template <typename T>
typename Refiner<T>::Settings MakeSettings(int level, bool textureCoordinates = false)
{
    typename Refiner<T>::Settings settings;
    settings.level = level;
    settings.textureCoordinates = textureCoordinates;
    settings.boundaryInterpolation = 2;
    settings.faceVaryingInterpolation = 5;
    return settings;
}

// The cube [-1, 1]^3 of six outward quads.
template <typename T>
Mesh<T> MakeCenteredCube()
{
    Mesh<T> mesh = Testing::MakeCubeMesh<T>();
    for (int v = 0; v < mesh.GetVertexCount(); ++v)
    {
        Matrix<3, 1, T> p;
        mesh.GetVertexPositions(v, 1, &p);
        p = p * T(2) - Matrix<3, 1, T>(T(1), T(1), T(1));
        mesh.SetVertexPositions(v, 1, &p);
    }
    return mesh;
}

// A closed tetrahedron of four outward triangles.
template <typename T>
Mesh<T> MakeTetrahedron()
{
    using V = Matrix<3, 1, T>;
    return Mesh<T>({V(1, 1, 1), V(1, -1, -1), V(-1, 1, -1), V(-1, -1, 1)},
                   {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}});
}

// A triangle, a quad and a pentagon in the plane z = 0 that share no vertex, so that every vertex is a
// corner and a level-1 refinement reproduces each polygon's own surface coordinates exactly.
template <typename T>
Mesh<T> MakeSeparatePolygons()
{
    using V = Matrix<3, 1, T>;
    return Mesh<T>({V(0, 0, 0), V(2, 0, 0), V(0.5, 1.5, 0), V(3, 0, 0), V(5, 0, 0), V(5.5, 2, 0), V(3, 1.5, 0),
                    V(7, 0, 0), V(9, 0.5, 0), V(9.5, 2, 0), V(8, 3, 0), V(6.5, 1.5, 0)},
                   {{0, 1, 2}, {3, 4, 5, 6}, {7, 8, 9, 10, 11}});
}

// One texture channel whose coordinate of each vertex is its position, indexed like the vertices.
template <typename T>
void AddPositionTextureChannel(Mesh<T>& mesh)
{
    const int channel = mesh.GetTextureChannelCount();
    mesh.SetTextureChannelCount(channel + 1);
    std::vector<Matrix<3, 1, T>> positions(static_cast<std::size_t>(mesh.GetVertexCount()));
    mesh.GetVertexPositions(0, mesh.GetVertexCount(), positions.data());
    mesh.SetTextureCoordinateCount(channel, mesh.GetVertexCount());
    mesh.SetTextureCoordinates(channel, 0, mesh.GetVertexCount(), positions.data());
    for (int p = 0; p < mesh.GetPolygonCount(); ++p)
    {
        std::vector<int> corners(static_cast<std::size_t>(mesh.GetPolygonVertexCount(p)));
        mesh.GetPolygonVertexIndices(p, 0, static_cast<int>(corners.size()), corners.data());
        mesh.SetPolygonTextureCoordinateIndices(channel, p, 0, static_cast<int>(corners.size()), corners.data());
    }
}

template <typename T>
void ExpectNearVector(const Matrix<3, 1, T>& actual, const Matrix<3, 1, T>& expected, double tolerance)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(static_cast<double>(actual[i]), static_cast<double>(expected[i]), tolerance) << "component " << i;
}

inline SurfacePosition At(int face, float u, float v)
{
    SurfacePosition position;
    position.faceIndex = face;
    position.surfaceCoordinate = Matrix<2, 1, float>(u, v);
    return position;
}

using Talvor::Testing::LogicErrorText;

} // namespace Talvor::Geometry::RefinerTesting
