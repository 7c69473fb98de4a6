#pragma once
// Test support: checks that any IPolygonMeshT implementation keeps the rules the geometry libraries and
// the mesh algorithms rely on. Each function records GoogleTest failures; call it from a test.
//
//   InMemoryPolygonMeshT<float> mesh;
//   ExpectPolygonMeshStorageRules(mesh);   // writes through the interface, reads back
//   ExpectConsistentPolygonMesh(someMesh); // read-only invariants of a filled mesh

#include "Geometry/Native/IPolygonMeshT.h"

namespace Talvor::Testing
{

// Starts from an empty mesh and checks the get/set round trips: vertex resizing, polygon counts that
// keep existing corners, the flat corner list written before its counts (also counts set polygon by
// polygon) and re-split afterwards, writes
// running on into following polygons, texture channels that keep lower channels and pools, emptying.
template <typename T>
void ExpectPolygonMeshStorageRules(Geometry::IPolygonMeshT<T>& emptyMesh);

// Checks a filled mesh: the position view agrees with the positions, every polygon of k >= 3 corners has
// k - 2 triangles over its own vertices (a triangle polygon's in its own corner order), triangle texture
// indices come from the polygon's corners, and vertex, triangle-corner and polygon-corner normals are
// unit length and agree with each other.
template <typename T>
void ExpectConsistentPolygonMesh(const Geometry::IPolygonMeshT<T>& mesh);

} // namespace Talvor::Testing
