#include "Geometry/Native/PolygonMeshUtilities.h"

#include "Geometry/Native/PolygonMeshUtilitiesDetail.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Talvor::Geometry
{

namespace
{

// The reservation size of a list of a * b entries; a negative product gives the container's length error.
inline std::size_t ListSize(int a, int b)
{
    return static_cast<std::size_t>(static_cast<long long>(a) * static_cast<long long>(b));
}

} // namespace

template <typename T>
void PolygonMeshUtilitiesT<T>::GenerateCircleNgon(int cornerCount, T radius)
{
    TALVOR_MESH_UTILITIES_REQUIRE(mesh_ != nullptr, "", "GenerateCircleNgon");
    const int n = cornerCount;
    std::vector<Vector> positions(static_cast<std::size_t>(n));
    std::vector<int> corners(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        const T a = (static_cast<T>(i) / static_cast<T>(n)) * (T(2) * std::numbers::pi_v<T>);
        positions[static_cast<std::size_t>(i)] = Vector(radius * std::sin(a), radius * std::cos(a), T(0) * radius);
        corners[static_cast<std::size_t>(i)] = i;
    }
    mesh_->SetVertexCount(n);
    mesh_->SetVertexPositions(0, n, positions.data());
    mesh_->SetPolygonCount(1, n);
    // A polygon kept from before keeps its corner count on resizing: give it n corners before they are
    // written (the rest of the polygon, its texture indices among it, stays as it was).
    const int counts[1] = {n};
    mesh_->SetPolygonVertexCounts(Span<const int>(counts), 0);
    if (n > 0)
        mesh_->SetPolygonVertexIndices(0, 0, n, corners.data());
}

template <typename T>
void PolygonMeshUtilitiesT<T>::GenerateGrid(int columns, int rows, bool textureCoordinates, bool sameDiagonal,
                                            const PositionFunction& position, bool closed)
{
    TALVOR_MESH_UTILITIES_REQUIRE(mesh_ != nullptr, "", "GenerateGrid");
    const int nu = columns;
    const int nv = rows;
    // A closed grid with fewer rows or columns would refer to vertices it never makes.
    if (closed)
        TALVOR_MESH_UTILITIES_REQUIRE(nu >= 3 && nv >= 3, "", "GenerateGrid");

    std::vector<Vector> positions;
    std::vector<Vector> coordinates;
    std::vector<int> corners;
    std::vector<int> counts;
    positions.reserve(ListSize(nu, nv));
    if (textureCoordinates)
        coordinates.reserve(ListSize(nu, nv));
    // At most (nu - 1)(nv - 1) faces of at most 4 corners; a count below 1 makes none.
    const std::size_t faceRoom = ListSize(std::max(nu - 1, 0), std::max(nv - 1, 0));
    corners.reserve(4 * faceRoom);
    counts.reserve(faceRoom);

    const auto addVertex = [&](T u, T v)
    {
        positions.push_back(position(u, v));
        if (textureCoordinates)
            coordinates.push_back(Vector(u, v, T(0)));
    };
    const auto addFace = [&](std::initializer_list<int> face)
    {
        corners.insert(corners.end(), face);
        counts.push_back(static_cast<int>(face.size()));
    };

    for (int i = 0; i < nv; ++i)
    {
        const T v = nv > 1 ? static_cast<T>(i) / static_cast<T>(nv - 1) : T(0);
        const int rowStart = static_cast<int>(positions.size());
        for (int j = 0; j < nu; ++j)
        {
            const T u = nu > 1 ? static_cast<T>(j) / static_cast<T>(nu - 1) : T(0);
            const int k = static_cast<int>(positions.size());
            if (!closed)
            {
                addVertex(u, v);
                if (j < nu - 1 && i < nv - 1)
                {
                    // Rotating odd rows alternates the diagonal of a fan triangulation from the first corner.
                    if (i % 2 == 1 && !sameDiagonal)
                        addFace({k + 1, k + 1 + nu, k + nu, k});
                    else
                        addFace({k, k + 1, k + 1 + nu, k + nu});
                }
                continue;
            }

            if (j == nu - 1)
                continue; // the seam coincides with column 0
            if (i == 0)
            {
                if (j == 0)
                    addVertex(T(0), T(0));
                const int next = j == nu - 2 ? 1 : j + 2;
                addFace({0, next, 1 + j});
            }
            else if (i < nv - 1)
            {
                addVertex(u, v);
                const bool last = j == nu - 2;
                if (i == nv - 2)
                    addFace({k, last ? rowStart : k + 1, rowStart + nu - 1});
                else
                    addFace({k, last ? rowStart : k + 1, last ? rowStart + nu - 1 : k + nu, k + nu - 1});
            }
            else if (j == 0)
                addVertex(T(0), T(1));
        }
    }

    const int vertexCount = static_cast<int>(positions.size());
    const int cornerCount = static_cast<int>(corners.size());
    mesh_->SetVertexCount(vertexCount);
    mesh_->SetVertexPositions(0, vertexCount, positions.data());
    mesh_->SetPolygonCount(static_cast<int>(counts.size()), 4);
    // Polygons kept from before keep their corner counts on resizing, and fewer than 4 would leave the flat
    // list too short for the corners: the counts go first, so that it holds exactly the corners written.
    mesh_->SetPolygonVertexCounts(Span<const int>(counts), 0);
    if (cornerCount > 0)
        mesh_->SetPolygonVertexIndices(0, 0, cornerCount, corners.data());
    if (textureCoordinates)
    {
        mesh_->SetTextureChannelCount(1);
        mesh_->SetTextureCoordinateCount(0, vertexCount);
        mesh_->SetTextureCoordinates(0, 0, vertexCount, coordinates.data());
        if (cornerCount > 0)
            mesh_->SetPolygonTextureCoordinateIndices(0, 0, 0, cornerCount, corners.data());
    }
}

template <typename T>
void PolygonMeshUtilitiesT<T>::GeneratePlane(T size, int columns, int rows, bool textureCoordinates,
                                             const Transform& transform, bool sameDiagonal)
{
    const auto plate = [size, &transform](T u, T v)
    { return transform * Vector(size * u - size * T(0.5), size * v - size * T(0.5), T(0)); };
    GenerateGrid(columns, rows, textureCoordinates, sameDiagonal, plate, false);
}

template <typename T>
void PolygonMeshUtilitiesT<T>::GenerateRevolvedGrid(T size, int columns, int rows, bool textureCoordinates,
                                                    const Transform& transform, bool sameDiagonal)
{
    const auto revolution = [size, &transform](T u, T v)
    {
        const T ring = std::sin(std::numbers::pi_v<T> * v);
        const T angle = T(2) * std::numbers::pi_v<T> * u;
        return size *
               (transform * Vector(T(0.5) * std::sin(angle) * ring, T(0.5) * std::cos(angle) * ring, T(0.5) - v));
    };
    GenerateGrid(columns + 1, rows, textureCoordinates, sameDiagonal, revolution, true);
}

template class PolygonMeshUtilitiesT<float>;
template class PolygonMeshUtilitiesT<double>;

} // namespace Talvor::Geometry
