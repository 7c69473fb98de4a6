#pragma once
// Two fixed L-shaped helper geometries for viewport gizmos: a closed mesh and a closed outline.

#include <mesh.h>
#include <polyshp.h>

namespace Talvor::Plugins::Autodesk::Max
{

// Replaces the mesh's contents with a closed L-shaped prism of 12 vertices and 20 faces, size s (5 when
// size <= 0) across, s / 2 deep; caches, bounding box, visible edges and normals are brought up to date.
void BuildLShapeMesh(Mesh& mesh, float size);
// Replaces the shape's contents with one closed six-point L outline in the z = 0 plane (5 when size <= 0).
void BuildLShapeOutline(PolyShape& shape, float size);

} // namespace Talvor::Plugins::Autodesk::Max
