#pragma once
// Geometric helpers on host polygon meshes: a scalar of a map channel at a point of a face, per-vertex
// normals by smoothing group, the normal, position and colour at a point of a face ("root data") and the
// closest point of a triangle.

#include "Plugins/Autodesk/Max/MaxTypes.h"

#include <mnmesh.h>
#include <point3.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Talvor::Plugins::Autodesk::Max
{

// The u coordinate of the host map channel interpolated over the face's first three corners with the
// weights. A channel beyond the maps is reported (result 0), a map without faces too ("tvFace != nullptr");
// a negative channel, a missing map, a face the map does not have or an index outside the map answers 0.
float GetMeshChanVal(const MNMesh& mesh, int mapChannel, int face, const Point3& weights);
// The same for texture channel c (host map channel c + 1) of the handle's mesh.
float GetMeshChanVal(const MaxTriangleMeshAccess& handle, int face, const Point3& weights, int channel);

// One normal of a vertex for the smoothing groups it collects; further nodes hold the normals of the
// vertex's other groups. Destroying a node destroys the rest of its chain.
struct VertexNormal
{
    std::unique_ptr<VertexNormal> next;
    Point3 normal;
    std::uint32_t smoothingGroups = 0;
    bool initialized = false;

    VertexNormal() = default;
    VertexNormal(const Point3& n, std::uint32_t groups) : normal(n), smoothingGroups(groups), initialized(true) {}
};

// The most vertices and faces ComputeSmoothingGroupNormals works on.
constexpr std::uint32_t MaxSmoothingGroupMeshSize = 9999999;

// Adds n to the first node that shares a group with groups or is not initialised yet, else to a new node at
// the end of the chain. A face without groups (0) so gets a node of its own.
void AddNormal(VertexNormal& head, const Point3& n, std::uint32_t groups);
// The normal of the first node that shares a group with groups, else of the last node.
Point3 GetNormal(const VertexNormal& head, std::uint32_t groups);
// Merges every later node that shares a group with an earlier one into it and normalises each node.
void NormalizeNormals(VertexNormal& head);
// One chain per vertex from the normals of the live faces around it, by smoothing group. A face's normal is
// that of its first three corners, or of the whole polygon when those lie on one line; dead faces, faces of
// fewer than three corners and faces of no area add nothing. A mesh of more than MaxSmoothingGroupMeshSize
// vertices or faces leaves normals as it was.
void ComputeSmoothingGroupNormals(const MNMesh& mesh, std::vector<VertexNormal>& normals);

// At the face's first three corners weighted by weights: the smoothing-group normal (not normalised), the
// position and the vertex colour (host map channel 0; the position when the mesh has no map channels; the
// origin where the colour map has no such face or index). A colour map that is missing throws
// std::logic_error "mapChannel != nullptr" after reporting it. A face of fewer than three corners is reported
// and answers the origin for all three. Beyond MaxSmoothingGroupMeshSize the face's own normal is used, and
// the size is reported.
void GetRootData(const MNMesh& mesh, int face, const Point3& weights, Point3& outNormal, Point3& outPosition,
                 Point3& outColor);

// The squared distance from p to the triangle; closestPoint and barycentric (the weights of v0, v1, v2) are
// written when not null. A triangle whose corners lie on one line or coincide is measured along its edges.
float PointTriangleDistanceSquared(const Point3& p, const Point3& v0, const Point3& v1, const Point3& v2,
                                   Point3* closestPoint, Point3* barycentric);

} // namespace Talvor::Plugins::Autodesk::Max
