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

// A triangular prism: the triangles (0,0,0), (1,0,0), (0,1,0) at z = 0 (facing -z) and at z = 1 (facing
// +z) joined by three outward-facing quads.
template <typename T>
InMemoryPolygonMeshT<T> MakePrismMesh();
// The non-convex pentagon (0,0,0), (2,0,0), (2,2,0), (1,0.5,0), (0,2,0) in the plane z = 0; its fan
// triangles from corner 0 have the areas 2, 0.5 and 1.
template <typename T>
InMemoryPolygonMeshT<T> MakeNonConvexPentagonMesh();
// The unit cube of MakeCubeMesh with one texture channel of 14 coordinates (the usual cross unfolding).
template <typename T>
InMemoryPolygonMeshT<T> MakeTexturedCubeMesh();
// Sets one texture channel whose coordinates are the vertex positions' x and y and whose corner indices
// are the vertex indices.
template <typename T>
void SetPlanarTextureChannel(InMemoryPolygonMeshT<T>& mesh, int channel);

// The set the mesh algorithm tests loop over: every mesh of AllTestMeshes (flat grid, cube, the L-shaped
// mixed mesh, pentagon, degenerate face, ...), then the prism and the non-convex pentagon, in that order.
template <typename T>
std::vector<NamedTestMesh<T>> AllSharedTestMeshes();
// The shared set without the meshes that have non-convex polygons (the non-convex pentagon), for tests whose
// expectations hold on convex polygons only.
template <typename T>
std::vector<NamedTestMesh<T>> ConvexSharedTestMeshes();

} // namespace Talvor::Testing
