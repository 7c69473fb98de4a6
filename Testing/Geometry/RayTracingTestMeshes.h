#pragma once
// Test support: meshes for ray and closest-point tests and benchmarks, all of InMemoryPolygonMeshT.
//   MakeUvSphere: quads between rings of latitude and triangle fans at the poles, faces pointing outward;
//                 about 2 × segments × (rings - 1) triangles.
//   MakeMixedPolygons: in the plane z = 0, a triangle, a quad, a pentagon and a hexagon side by side,
//                 about one unit each, all counter-clockwise seen from +z.

#include "Testing/Geometry/InMemoryPolygonMesh.h"

namespace Talvor::Testing
{

template <typename T>
InMemoryPolygonMeshT<T> MakeUvSphere(int rings, int segments, T radius, const Geometry::Matrix<3, 1, T>& centre);

template <typename T>
InMemoryPolygonMeshT<T> MakeMixedPolygons();

} // namespace Talvor::Testing
