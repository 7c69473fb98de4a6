#pragma once
// Filling host polygon meshes from the geometry library's mesh interface or from an array mesh, optionally
// transformed and blended with the host's soft selection, and filling array meshes from host meshes.
// Every filled polygon gets smoothing group 1; texture channel c goes to host map channel c + 1; the host's
// vertex data channel 0 holds the soft-selection weights. Indices delivered by a source are trusted.

#include "Plugins/Autodesk/Max/IArrayPolygonMesh.h"
#include "Plugins/Autodesk/Max/MaxConversions.h"
#include "Plugins/Autodesk/Max/MaxTypes.h"

#include "Geometry/Native/IPolygonMeshT.h"

#include <mesh.h>
#include <mnmesh.h>

#include <vector>

namespace Talvor::Plugins::Autodesk::Max
{

// Positions (transformed when a transform is given; every vertex live, whatever the mesh had deleted),
// polygons with their material ids (1 when the source has none) and the source's texture channels. Maps the
// source does not fill (the hidden ones included) are kept only while they still fit the polygons (one map
// face of each polygon's degree), else emptied; specified normals likewise. Returns false, leaving the mesh
// untouched, when the source has no vertices.
bool FillMNMesh(const Geometry::IPolygonMeshT<float>& source, MNMesh& mesh, const Transform* transform);
// Sets the vertex count and the positions; with blendWithSoftSelection and a soft selection on the mesh, a
// vertex of weight w moves only by 1 - w of the way (a weight of 1 keeps it). Returns true.
bool FillVertexPositions(const Geometry::IPolygonMeshT<float>& source, MNMesh& mesh, bool blendWithSoftSelection,
                         const Transform* transform);
// count positions from start on; -1 means every vertex from start on.
std::vector<Vector3> ReadVertexPositions(const Geometry::IPolygonMeshT<float>& source, int start, int count = -1);

// As FillMNMesh from an array mesh: its texture vertices and indices go to host map channel 1, and without
// both every numbered map channel is removed. Material ids are used when there is one per polygon, else every polygon
// gets 1. Returns false, leaving the mesh untouched, when the source has no vertices.
bool FillMNMeshFromArrays(IArrayPolygonMesh& source, MNMesh& mesh, const Transform* transform);
// As FillVertexPositions from an array mesh.
bool FillArrayVertexPositions(IArrayPolygonMesh& source, MNMesh& mesh, bool blendWithSoftSelection,
                              const Transform* transform);

// Hands the asked-for parts of the mesh to the target's SetMeshData (what is not asked goes as empty arrays,
// which the target keeps): positions; polygons (dead ones included) with, when asked and host map channel 1
// has one face per polygon, its texture vertices and indices. With polygons the target's material ids become
// one per polygon, with normals its vertex normals one per vertex. Returns true.
bool FillArraysFromMNMesh(MNMesh& mesh, IArrayPolygonMesh& target, bool positions, bool polygons,
                          bool textureCoordinates, bool normals);
// The same from the handle's mesh, which is not changed.
bool ExportMeshArrays(const MaxTriangleMeshAccess& handle, IArrayPolygonMesh& target, bool positions, bool polygons,
                      bool textureCoordinates, bool normals);

// The quad a-b-c-d as the host triangles (a, b, c) and (c, d, a) with the smoothing groups and material id,
// the outer edges visible and the shared diagonal c-a hidden.
void MakeQuadFaces(Face faces[2], DWORD a, DWORD b, DWORD c, DWORD d, DWORD smoothingGroup, MtlID materialId);

} // namespace Talvor::Plugins::Autodesk::Max
