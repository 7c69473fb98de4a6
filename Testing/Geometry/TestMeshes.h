#pragma once
// Test support: small meshes shared by the geometry and mesh algorithm tests.

#include "Testing/Geometry/InMemoryPolygonMesh.h"

#include <string>
#include <vector>

namespace Talvor::Testing
{

// The triangle (0,0,0), (1,0,0), (0,1,0).
template <typename T>
InMemoryPolygonMeshT<T> MakeTriangleMesh();
// The unit square (0,0,0), (1,0,0), (1,1,0), (0,1,0) as one quad.
template <typename T>
InMemoryPolygonMeshT<T> MakeUnitSquareMesh();
// One regular polygon of n corners in the plane z = 0, centred on the origin, corner 0 on +x,
// counter-clockwise seen from +z.
template <typename T>
InMemoryPolygonMeshT<T> MakeRegularPolygonMesh(int cornerCount, T radius);
// A flat grid of columns x rows unit quads in z = 0, vertices row by row from the origin.
template <typename T>
InMemoryPolygonMeshT<T> MakeGridMesh(int columns, int rows);
// The unit cube from (0,0,0) to (1,1,1), six outward-facing quads.
template <typename T>
InMemoryPolygonMeshT<T> MakeCubeMesh();
// An L-shaped flat mesh of three quads, a triangle and a pentagon sharing edges.
template <typename T>
InMemoryPolygonMeshT<T> MakeMixedMesh();
// A quad next to a triangle whose corners lie on one line.
template <typename T>
InMemoryPolygonMeshT<T> MakeDegenerateFaceMesh();

template <typename T>
struct NamedTestMesh
{
    std::string name;
    InMemoryPolygonMeshT<T> mesh;
};

// Every mesh above (the polygons with 5 corners of radius 1).
template <typename T>
std::vector<NamedTestMesh<T>> AllTestMeshes();

} // namespace Talvor::Testing
