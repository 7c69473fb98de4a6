/*
 * Holds a polygon mesh in flat arrays: three floats per position or texture vertex, and one vertex
 * index per corner with the polygons laid end to end. Per-polygon starts and corner counts cut
 * that index list into polygons, and both the constructor and SetMeshData fill the three together.
 * The getters hand out pointers into the vectors, so a later write can leave them dangling.
 */
#include "Testing/MaxAdapter/ArrayPolygonMesh.h"

#include <numeric>

namespace Talvor::Testing
{

ArrayPolygonMesh::ArrayPolygonMesh(std::vector<float> positions_, const std::vector<std::vector<int>>& polygons,
                                   std::vector<float> textureVertices_, std::vector<int> textureIndices_)
    : positions(std::move(positions_)), textureVertices(std::move(textureVertices_)),
      textureIndices(std::move(textureIndices_))
{
    for (const std::vector<int>& polygon : polygons)
    {
        // The start is read before the corners are appended: polygons of 4 and 3 corners get
        // starts 0 and 4.
        polygonStarts.push_back(static_cast<int>(vertexIndices.size()));
        cornerCounts.push_back(static_cast<int>(polygon.size()));
        vertexIndices.insert(vertexIndices.end(), polygon.begin(), polygon.end());
    }
}

int ArrayPolygonMesh::VertexCount() const
{
    return static_cast<int>(positions.size() / 3);
}

const float* ArrayPolygonMesh::VertexPositions() const
{
    return positions.empty() ? nullptr : positions.data();
}

void ArrayPolygonMesh::SetMeshData(const float* positions_, int positionCount, const int* cornerCounts_,
                                   int polygonCount, const int* vertexIndices_, const float* textureVertices_,
                                   int textureVertexCount, const int* textureIndices_)
{
    ++setMeshDataCalls;
    // A zero count keeps the old positions instead of emptying them.
    if (positionCount > 0)
        positions.assign(positions_, positions_ + 3 * positionCount);
    if (polygonCount > 0)
    {
        cornerCounts.assign(cornerCounts_, cornerCounts_ + polygonCount);
        polygonStarts.resize(cornerCounts.size());
        // Each start is the sum of the counts before it: counts 4, 3, 5 give starts 0, 4, 7 and a
        // total of 12 indices to copy. The scan writes through an iterator, so polygonStarts is
        // resized first.
        std::exclusive_scan(cornerCounts.begin(), cornerCounts.end(), polygonStarts.begin(), 0);
        const int total = std::accumulate(cornerCounts.begin(), cornerCounts.end(), 0);
        vertexIndices.assign(vertexIndices_, vertexIndices_ + total);
        if (textureIndices_ != nullptr)
            textureIndices.assign(textureIndices_, textureIndices_ + total);
        else
            textureIndices.clear();
    }
    // New polygons that come without texture vertices clear the old ones; the old ones stay when
    // both counts are zero.
    if (textureVertexCount > 0 || polygonCount > 0)
    {
        if (textureVertices_ != nullptr && textureVertexCount > 0)
            textureVertices.assign(textureVertices_, textureVertices_ + 3 * textureVertexCount);
        else
            textureVertices.clear();
    }
}

int ArrayPolygonMesh::TextureVertexCount() const
{
    return static_cast<int>(textureVertices.size() / 3);
}

const float* ArrayPolygonMesh::TextureVertices() const
{
    return textureVertices.empty() ? nullptr : textureVertices.data();
}

void ArrayPolygonMesh::GetPolygons(int& polygonCount, const int*& polygonStarts_, const int*& vertexIndices_,
                                   const int*& textureIndices_, int& totalCornerCount) const
{
    polygonCount = static_cast<int>(cornerCounts.size());
    polygonStarts_ = polygonStarts.data();
    vertexIndices_ = vertexIndices.data();
    // Null tells the caller that the corners have no texture indices.
    textureIndices_ = textureIndices.empty() ? nullptr : textureIndices.data();
    totalCornerCount = static_cast<int>(vertexIndices.size());
}

std::vector<ArrayPolygonMesh::Vector>& ArrayPolygonMesh::VertexNormals()
{
    return normals;
}

std::vector<int>& ArrayPolygonMesh::MaterialIds()
{
    return materialIds;
}

} // namespace Talvor::Testing
