/*
 * Prints a short preview of a mesh's vertex positions, read in one block through the mesh
 * interface.
 */
#include "Geometry/Native/IPolygonMeshT.h"

#include "Geometry/Native/VectorUtilities.h"

#include <algorithm>
#include <vector>

namespace Talvor::Geometry
{

template <typename T>
std::ostream& PrintVertexPositions(std::ostream& stream, const IPolygonMeshT<T>& mesh, int count)
{
    if (count <= 0)
        count = 3;
    const int vertexCount = mesh.GetVertexCount();
    // With count 5 and 2 vertices k is 2 and no dots follow; with count 0 and 10 vertices three
    // are printed, then the dots. The outer max keeps a negative vertex count from becoming a huge
    // size.
    const int k = std::max(0, std::min(count, vertexCount));
    std::vector<Matrix<3, 1, T>> positions(static_cast<std::size_t>(k));
    if (k > 0)
        mesh.GetVertexPositions(0, k, positions.data());
    for (const Matrix<3, 1, T>& p : positions)
        stream << p << '|';
    if (vertexCount > k)
        stream << "...";
    return stream;
}

template std::ostream& PrintVertexPositions(std::ostream&, const IPolygonMeshT<float>&, int);
template std::ostream& PrintVertexPositions(std::ostream&, const IPolygonMeshT<double>&, int);

} // namespace Talvor::Geometry
