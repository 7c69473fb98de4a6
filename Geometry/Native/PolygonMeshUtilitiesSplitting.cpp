/*
 * Splits polygons into triangles or quads of vertex indices, fanned around the first corner, and
 * finds a vertex among a polygon's corners. The splitting goes by corner order alone and reads no
 * positions.
 */
#include "Geometry/Native/PolygonMeshUtilities.h"

#include "Geometry/Native/PolygonMeshUtilitiesFunctions.h"

#include <algorithm>

namespace Talvor::Geometry
{

// Appends without clearing the vector. A polygon of n corners gives n - 2 triangles; five corners
// give (c0, c1, c2), (c0, c2, c3) and (c0, c3, c4). Fewer than three give none.
template <typename T>
void PolygonMeshUtilitiesT<T>::GetFanTriangles(std::vector<std::array<int, 3>>& triangles) const
{
    std::vector<int> c;
    const int polygonCount = meshConst_->GetPolygonCount();
    for (int i = 0; i < polygonCount; ++i)
    {
        const int n = meshConst_->GetPolygonVertexCount(i);
        if (n <= 2)
            continue;
        c.resize(static_cast<std::size_t>(n));
        meshConst_->GetPolygonVertexIndices(i, 0, n, c.data());
        for (std::size_t j = 1; j + 1 < c.size(); ++j)
            triangles.push_back({c[0], c[j], c[j + 1]});
    }
}

// Appends to both vectors. Quads take two further corners at a time, and an odd count leaves one
// closing triangle: five corners give (c0, c1, c2, c3) and (c0, c3, c4), six give two quads.
template <typename T>
void PolygonMeshUtilitiesT<T>::GetQuadsAndTriangles(std::vector<std::array<int, 3>>& triangles,
                                                    std::vector<std::array<int, 4>>& quads) const
{
    std::vector<int> c;
    const int polygonCount = meshConst_->GetPolygonCount();
    for (int i = 0; i < polygonCount; ++i)
    {
        const int n = meshConst_->GetPolygonVertexCount(i);
        if (n <= 2)
            continue;
        c.resize(static_cast<std::size_t>(n));
        meshConst_->GetPolygonVertexIndices(i, 0, n, c.data());
        for (std::size_t m = 1; 2 * m + 1 < c.size(); ++m)
            quads.push_back({c[0], c[2 * m - 1], c[2 * m], c[2 * m + 1]});
        if (n % 2 == 1)
            triangles.push_back({c[0], c[c.size() - 2], c[c.size() - 1]});
    }
}

template <typename T>
int PolygonMeshUtilitiesT<T>::GetPolygonCornerIndex(int polygon, int vertex) const
{
    const int n = meshConst_->GetPolygonVertexCount(polygon);
    if (n <= 0)
        return -1;
    CornerBuffer<int> buffer;
    const Span<int> c = buffer.Get(n);
    meshConst_->GetPolygonVertexIndices(polygon, 0, n, c.data());
    // A vertex used by several corners yields the first of them.
    const int* found = std::find(c.begin(), c.end(), vertex);
    return found == c.end() ? -1 : static_cast<int>(found - c.begin());
}

template class PolygonMeshUtilitiesT<float>;
template class PolygonMeshUtilitiesT<double>;

} // namespace Talvor::Geometry
