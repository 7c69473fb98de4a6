#pragma once
// Test support: host polygon meshes built from lists, for the adapter's tests.

#include <mnmesh.h>

#include <vector>

namespace Talvor::Testing
{

// Vertices and polygons (lists of vertex indices); every polygon in smoothing group 1 with material 0.
MNMesh MakeHostMesh(const std::vector<Point3>& positions, const std::vector<std::vector<int>>& polygons);
// A quad 0-1-2-3 on the unit square in z = 0, then the triangle 1-4-2 with vertex 4 at (2, 0, 0).
MNMesh MakeHostQuadAndTriangle();
// The unit cube: vertex x + 2y + 4z at (x, y, z), six outward quads in the order -z, +z, -y, +y, -x, +x.
MNMesh MakeHostCube();

} // namespace Talvor::Testing
