#pragma once
// Test support: triangle meshes as plain vertex and triangle arrays, for the geodesic tests and
// benchmarks. Every generator is deterministic.

#include "Geometry/Native/IPolygonMeshT.h"
#include "Geometry/Native/Matrix.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Talvor::Testing
{

template <typename T>
struct TriangleArrays
{
    std::vector<Geometry::Matrix<3, 1, T>> vertices;
    std::vector<std::array<std::uint32_t, 3>> faces;
};

// The triangulation of a polygon mesh (its GetTriangleVertexIndices).
template <typename T>
TriangleArrays<T> ToTriangleArrays(const Geometry::IPolygonMeshT<T>& mesh);

// A flat grid in z = 0 of columns x rows square cells of the given size from the origin, each cell cut
// into two triangles along alternating diagonals; vertex (i, j) at index j * (columns + 1) + i.
template <typename T>
TriangleArrays<T> MakeTriangleGrid(int columns, int rows, T cellSize);

// An L-shaped flat region in z = 0: the square [0, 2n] x [0, 2n] without [n, 2n] x [n, 2n], in unit
// cells cut into triangles. Its reflex corner is (n, n).
template <typename T>
TriangleArrays<T> MakeLShape(int n);

// The side of an open prism over a regular polygon of the given corner count and radius, from z = 0
// to z = height in rows; no caps. Developable: its distances are planar distances in the unrolled
// strip, the arc measured along the polygon's perimeter.
template <typename T>
TriangleArrays<T> MakeOpenPrism(int corners, T radius, T height, int rows);

// A torus about the z axis: major radius R, tube radius r, segments around the axis and around the
// tube, two triangles per cell.
template <typename T>
TriangleArrays<T> MakeTorus(int majorSegments, int minorSegments, T majorRadius, T minorRadius);

// Moves every vertex by a uniform random offset in [-amount, amount] per axis (a fixed seed).
template <typename T>
void PerturbVertices(TriangleArrays<T>& mesh, T amount, unsigned seed);

} // namespace Talvor::Testing
