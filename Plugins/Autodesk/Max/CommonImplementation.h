#pragma once
// The free functions of the host mesh access handle (MaxTypes.h): vertices, polygons, the triangle view
// ("faces") and the texture and colour channels of the handle's mesh. A polygon is a host face, a face one
// triangle of the view, a corner a position in a polygon's vertex list. Texture channel c is host map
// channel c + 1; texture channel -1 is the host's vertex-colour channel 0.
//
// Every function reaches the mesh through the handle and throws std::logic_error "*this != nullptr" on a
// released one. Vertex, polygon, face and corner indices are the caller's to keep inside the mesh, except
// where a contract below says otherwise. The channel functions report a bad channel or index as a failed
// assertion without throwing and answer the fallback their contract names, changing nothing.

#include "Plugins/Autodesk/Max/MaxTypes.h"

#include "Geometry/Native/Box.h"
#include "Geometry/Native/IPolygonMeshT.h"
#include "NativeTools/Span.h"

#include <mnmesh.h>
#include <point3.h>

#include <cstdint>

namespace Talvor::Plugins
{

bool IsValid(const MaxTriangleMeshAccess& handle);

// --- vertices

int GetVertexCount(const MaxTriangleMeshAccess& handle);
void SetVertexCount(MaxTriangleMeshAccess& handle, int count);
Point3 GetVertexPosition(const MaxTriangleMeshAccess& handle, int vertex);
// Every position in place: 20 bytes apart, as the host's vertex records lie; data is null without vertices.
Geometry::VertexPositionView<float> GetVertexPositions(const MaxTriangleMeshAccess& handle);
void SetVertexPosition(MaxTriangleMeshAccess& handle, int vertex, const Point3& position);
Point3 GetVertexNormal(const MaxTriangleMeshAccess& handle, int vertex);
// Stores one explicit normal per vertex in the mesh's specified normals, which are made on first use with
// one normal per vertex, every polygon corner naming its vertex's normal and every normal explicit.
void SetVertexNormal(MaxTriangleMeshAccess& handle, int vertex, const Point3& normal);
// False for a vertex outside the mesh.
bool IsVertexSelected(const MaxTriangleMeshAccess& handle, int vertex);
// Nothing for a vertex outside the mesh.
void SetVertexSelected(MaxTriangleMeshAccess& handle, int vertex, bool selected);

// --- polygons

// Dead polygons included.
int GetPolygonCount(const MaxTriangleMeshAccess& handle);
// count polygons, every one of them (not only new ones) live and given cornerCount corners, smoothing group
// 1 and material id 1; the vertex lists are sized, not filled.
void SetPolygonCount(MaxTriangleMeshAccess& handle, int count, int cornerCount);
int GetPolygonVertexCount(const MaxTriangleMeshAccess& handle, int polygon);
// The corner counts of polygons firstPolygon on.
void SetPolygonVertexCounts(MaxTriangleMeshAccess& handle, Span<const int> counts, int firstPolygon);
int GetPolygonVertexIndex(const MaxTriangleMeshAccess& handle, int polygon, int corner);
// Copies as many ints as the polygon has corners.
void SetPolygonVertexIndices(MaxTriangleMeshAccess& handle, int polygon, const int* vertices);
// The unit face normal.
Point3 GetPolygonNormal(const MaxTriangleMeshAccess& handle, int polygon);
// The host's material id plus 1 (16 bits, so 65535 gives 0); SetPolygonMaterialId takes the same numbering,
// so that a value set is the value read back.
std::uint16_t GetPolygonMaterialId(const MaxTriangleMeshAccess& handle, int polygon);
void SetPolygonMaterialId(MaxTriangleMeshAccess& handle, int polygon, std::uint16_t materialId);
int GetSelectedPolygonCount(const MaxTriangleMeshAccess& handle);
// False for a polygon outside the mesh.
bool IsPolygonSelected(const MaxTriangleMeshAccess& handle, int polygon);
MNFace GetPolygon(const MaxTriangleMeshAccess& handle, int polygon);
void SetPolygon(MaxTriangleMeshAccess& handle, int polygon, const MNFace& face);
// Assigns every polygon k of the source to polygon firstPolygon + k; the target must hold enough polygons.
void CopyPolygons(MaxTriangleMeshAccess& handle, const MaxTriangleMeshAccess& source, int firstPolygon);

// --- the triangle view

// Corners - 2, from the polygon alone (also for a dead one).
int GetPolygonFaceCount(const MaxTriangleMeshAccess& handle, int polygon);
int GetPolygonFaceIndex(const MaxTriangleMeshAccess& handle, int polygon, int k);
int GetFaceCount(const MaxTriangleMeshAccess& handle);
// Writes the face's polygon and its number within the polygon; returns that number.
int GetFacePolygon(const MaxTriangleMeshAccess& handle, int face, int& polygon, int& indexInPolygon);
// corner 0..2.
int GetFaceVertexIndex(const MaxTriangleMeshAccess& handle, int face, int corner);
void SetFaceVertexIndex(MaxTriangleMeshAccess& handle, int face, int corner, int vertex);
bool IsFaceSelected(const MaxTriangleMeshAccess& handle, int face);

Geometry::Box<3, float> GetBoundingBox(const MaxTriangleMeshAccess& handle);
bool HasMapChannels(const MNMesh& mesh);

// --- texture and colour channels

// MNum() - 1, or 0.
int GetTextureChannelCount(const MaxTriangleMeshAccess& handle);
// Whether the channel's map exists with a face array.
bool HasTextureChannel(const MaxTriangleMeshAccess& handle, int channel);
// Maps 1 .. count made live with one map face per polygon of the polygon's degree; their vertices and
// indices are the caller's to fill. The colour channel is kept. A negative count is taken as 0.
void SetTextureChannelCount(MaxTriangleMeshAccess& handle, int count);
// A channel beyond the maps is reported (result 0); a missing map or a negative channel answers 0.
int GetTextureCoordinateCount(const MaxTriangleMeshAccess& handle, int channel);
void SetTextureCoordinateCount(MaxTriangleMeshAccess& handle, int channel, int count);
// A channel beyond the maps is reported; a missing map, a negative channel or an index outside the map's
// vertices answers (0, 0, 0).
Point3 GetTextureCoordinate(const MaxTriangleMeshAccess& handle, int channel, int index);
// Reports a channel beyond the maps or a vertex outside the map's vertices, and then writes nothing.
void SetTextureCoordinate(MaxTriangleMeshAccess& handle, int channel, int vertex, const Point3& value);
// A channel beyond the maps is reported (-1); a missing map (a negative channel too) is reported as "No map
// faces for channel {}" (0); a map without faces, or without that polygon or corner, answers -1.
int GetPolygonTextureCoordinateIndex(const MaxTriangleMeshAccess& handle, int channel, int polygon, int corner);
// k 0..2 of a face of the triangle view; fallbacks as for the polygon form, a map without faces reported.
int GetFaceTextureCoordinateIndex(const MaxTriangleMeshAccess& handle, int channel, int face, int k);
// Overwrites the map face's indices from the array, as many as its degree; a bad channel or map face is
// reported.
void SetFaceTextureVertexIndices(MaxTriangleMeshAccess& handle, int channel, int mapFace, const int* indices);
// The colour at a polygon corner of the channel (-1: the vertex colours). A channel beyond the maps is
// reported; a missing map, a negative channel or a corner without a valid index answers the origin.
Point3 GetVertexColor(const MaxTriangleMeshAccess& handle, int polygon, int corner, int channel);

} // namespace Talvor::Plugins
