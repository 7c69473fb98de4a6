#pragma once
// A polygon mesh that hands over whole arrays: positions, per-polygon corner counts, vertex indices, one
// set of texture vertices with its own per-corner indices, one material id per polygon and per-vertex
// normals. The maker's code implements it; the adapter fills host meshes from it and it from host meshes.
//
// SetMeshData replaces only what it is given: the positions when positionCount > 0; the polygons (counts,
// vertex indices and, given or not, the texture indices) when polygonCount > 0; the texture vertices when
// textureVertexCount > 0 or the polygons are replaced. Material ids and normals are left alone.

#include "Geometry/Native/Matrix.h"

#include <vector>

namespace Talvor
{

class IArrayPolygonMesh
{
public:
    virtual int VertexCount() const = 0;
    // Three floats per vertex, VertexCount of them; null without vertices.
    virtual const float* VertexPositions() const = 0;
    // positions and textureVertices three floats each, cornerCounts one int per polygon, vertexIndices and
    // textureIndices one int per corner; textureIndices may be null.
    virtual void SetMeshData(const float* positions, int positionCount, const int* cornerCounts, int polygonCount,
                             const int* vertexIndices, const float* textureVertices, int textureVertexCount,
                             const int* textureIndices) = 0;
    virtual int TextureVertexCount() const = 0;
    // Three floats per texture vertex, or null.
    virtual const float* TextureVertices() const = 0;
    // polygonStarts holds the first corner of each polygon; the index arrays hold totalCornerCount ints each
    // (textureIndices null when the mesh has none).
    virtual void GetPolygons(int& polygonCount, const int*& polygonStarts, const int*& vertexIndices,
                             const int*& textureIndices, int& totalCornerCount) const = 0;
    virtual std::vector<Geometry::Matrix<3, 1, float>>& VertexNormals() = 0;
    virtual std::vector<int>& MaterialIds() = 0;

protected:
    IArrayPolygonMesh() = default;
    IArrayPolygonMesh(const IArrayPolygonMesh&) = default;
    IArrayPolygonMesh& operator=(const IArrayPolygonMesh&) = default;
    ~IArrayPolygonMesh() = default;
};

} // namespace Talvor
