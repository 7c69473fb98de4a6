#pragma once
// Test support: an IArrayPolygonMesh held in plain vectors, with the replacement rules of the interface's
// SetMeshData, and a count of SetMeshData calls.

#include "Plugins/Autodesk/Max/IArrayPolygonMesh.h"

#include <vector>

namespace Talvor::Testing
{

class ArrayPolygonMesh final : public IArrayPolygonMesh
{
public:
    using Vector = Geometry::Matrix<3, 1, float>;

    ArrayPolygonMesh() = default;
    // Positions three floats each; polygons as lists of vertex indices; texture indices one per corner of
    // every polygon in order, or empty.
    ArrayPolygonMesh(std::vector<float> positions, const std::vector<std::vector<int>>& polygons,
                     std::vector<float> textureVertices = {}, std::vector<int> textureIndices = {});

    int VertexCount() const override;
    const float* VertexPositions() const override;
    void SetMeshData(const float* positions, int positionCount, const int* cornerCounts, int polygonCount,
                     const int* vertexIndices, const float* textureVertices, int textureVertexCount,
                     const int* textureIndices) override;
    int TextureVertexCount() const override;
    const float* TextureVertices() const override;
    void GetPolygons(int& polygonCount, const int*& polygonStarts, const int*& vertexIndices,
                     const int*& textureIndices, int& totalCornerCount) const override;
    std::vector<Vector>& VertexNormals() override;
    std::vector<int>& MaterialIds() override;

    std::vector<float> positions;
    std::vector<int> polygonStarts;
    std::vector<int> cornerCounts;
    std::vector<int> vertexIndices;
    std::vector<float> textureVertices;
    std::vector<int> textureIndices;
    std::vector<Vector> normals;
    std::vector<int> materialIds;
    int setMeshDataCalls = 0;
};

} // namespace Talvor::Testing
