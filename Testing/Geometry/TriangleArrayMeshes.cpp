/*
 * Produces triangle meshes as plain vertex and face arrays, either copied from a polygon mesh's
 * triangulation or generated on a grid of cells. The generators append vertices row by row,
 * compute indices with a matching lambda, and let AddCell split each cell into two triangles.
 * Wrapping an index closes the surface in that direction: the flat grid wraps none, the prism one
 * and the torus both. MakeLShape cuts down a finished grid and relies on its face order.
 */
#include "Testing/Geometry/TriangleArrayMeshes.h"

#include <cmath>
#include <numbers>
#include <random>

namespace Talvor::Testing
{

namespace
{

// Takes the corners in order around the cell, and both splits keep that turning direction, so the
// choice of diagonal never flips a face. It must append exactly two faces, because MakeLShape
// finds a face's cell by halving the face index.
template <typename T>
void AddCell(TriangleArrays<T>& mesh, std::uint32_t v00, std::uint32_t v10, std::uint32_t v11, std::uint32_t v01,
             bool otherDiagonal)
{
    if (otherDiagonal)
    {
        mesh.faces.push_back({v00, v10, v01});
        mesh.faces.push_back({v10, v11, v01});
    }
    else
    {
        mesh.faces.push_back({v00, v10, v11});
        mesh.faces.push_back({v00, v11, v01});
    }
}

} // namespace

template <typename T>
TriangleArrays<T> ToTriangleArrays(const Geometry::IPolygonMeshT<T>& mesh)
{
    TriangleArrays<T> arrays;
    arrays.vertices.resize(static_cast<std::size_t>(mesh.GetVertexCount()));
    // An empty mesh is not queried, as there would be no buffer to write into.
    if (!arrays.vertices.empty())
        mesh.GetVertexPositions(0, mesh.GetVertexCount(), arrays.vertices.data());
    const int triangles = mesh.GetTriangleCount();
    std::vector<int> indices(3 * static_cast<std::size_t>(triangles));
    if (triangles > 0)
        mesh.GetTriangleVertexIndices(0, triangles, indices.data());
    for (std::size_t i = 0; i < indices.size(); i += 3)
        arrays.faces.push_back({static_cast<std::uint32_t>(indices[i]), static_cast<std::uint32_t>(indices[i + 1]),
                                static_cast<std::uint32_t>(indices[i + 2])});
    return arrays;
}

template <typename T>
TriangleArrays<T> MakeTriangleGrid(int columns, int rows, T cellSize)
{
    TriangleArrays<T> mesh;
    const auto index = [columns](int i, int j) { return static_cast<std::uint32_t>(j * (columns + 1) + i); };
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= columns; ++i)
            mesh.vertices.emplace_back(T(i) * cellSize, T(j) * cellSize, T(0));
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            AddCell(mesh, index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j + 1), (i + j) % 2 == 1);
    return mesh;
}

template <typename T>
TriangleArrays<T> MakeLShape(int n)
{
    TriangleArrays<T> mesh = MakeTriangleGrid<T>(2 * n, 2 * n, T(1));
    // Drop the cells of the upper right quarter; their vertices stay, unused.
    std::vector<std::array<std::uint32_t, 3>> kept;
    const int columns = 2 * n;
    for (std::size_t f = 0; f < mesh.faces.size(); ++f)
    {
        // Faces come in pairs, cell by cell along each row. With n = 1 the grid has 2 columns and
        // 8 faces; faces 6 and 7 give cell 3, so i = 1 and j = 1, and they are dropped. All 9
        // vertices stay, so the grid's index formula still holds.
        const int cell = static_cast<int>(f / 2);
        const int i = cell % columns;
        const int j = cell / columns;
        if (i >= n && j >= n)
            continue;
        kept.push_back(mesh.faces[f]);
    }
    mesh.faces = std::move(kept);
    return mesh;
}

// Needs rows of at least 1, because the height is divided by it.
template <typename T>
TriangleArrays<T> MakeOpenPrism(int corners, T radius, T height, int rows)
{
    TriangleArrays<T> mesh;
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i < corners; ++i)
        {
            const double angle = 2.0 * std::numbers::pi * i / corners;
            mesh.vertices.emplace_back(T(radius * std::cos(angle)), T(radius * std::sin(angle)),
                                       T(height * T(j) / T(rows)));
        }
    // Only i wraps, joining the last side to the first, while j runs to the extra top row and
    // leaves both ends open. With an odd corner count the cells on either side of the join get the
    // same diagonal.
    const auto index = [corners](int i, int j) { return static_cast<std::uint32_t>(j * corners + (i % corners)); };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < corners; ++i)
            AddCell(mesh, index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j + 1), (i + j) % 2 == 1);
    return mesh;
}

template <typename T>
TriangleArrays<T> MakeTorus(int majorSegments, int minorSegments, T majorRadius, T minorRadius)
{
    TriangleArrays<T> mesh;
    for (int j = 0; j < majorSegments; ++j)
        for (int i = 0; i < minorSegments; ++i)
        {
            const double u = 2.0 * std::numbers::pi * j / majorSegments;
            const double v = 2.0 * std::numbers::pi * i / minorSegments;
            const double ring = majorRadius + minorRadius * std::cos(v);
            mesh.vertices.emplace_back(T(ring * std::cos(u)), T(ring * std::sin(u)), T(minorRadius * std::sin(v)));
        }
    // Both directions wrap, so the surface has no border. With 4 major and 3 minor segments there
    // are 12 vertices, and the far corner of the last cell, index(3, 4), is vertex 0 again.
    const auto index = [majorSegments, minorSegments](int i, int j)
    { return static_cast<std::uint32_t>((j % majorSegments) * minorSegments + (i % minorSegments)); };
    for (int j = 0; j < majorSegments; ++j)
        for (int i = 0; i < minorSegments; ++i)
            AddCell(mesh, index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j + 1), false);
    return mesh;
}

// Moves positions only and leaves the faces as they are, so a large amount can fold triangles
// over. The amount must not be negative, as the distribution needs its lower bound first. Offsets
// are drawn vertex by vertex and axis by axis, so changing the vertex order changes which offset
// each one gets.
template <typename T>
void PerturbVertices(TriangleArrays<T>& mesh, T amount, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> offset(-amount, amount);
    for (Geometry::Matrix<3, 1, T>& v : mesh.vertices)
        for (int axis = 0; axis < 3; ++axis)
            v[axis] += T(offset(random));
}

#define TALVOR_TRIANGLE_ARRAY_MESHES(T)                                                                                \
    template TriangleArrays<T> ToTriangleArrays(const Geometry::IPolygonMeshT<T>&);                                    \
    template TriangleArrays<T> MakeTriangleGrid(int, int, T);                                                          \
    template TriangleArrays<T> MakeLShape(int);                                                                        \
    template TriangleArrays<T> MakeOpenPrism(int, T, T, int);                                                          \
    template TriangleArrays<T> MakeTorus(int, int, T, T);                                                              \
    template void PerturbVertices(TriangleArrays<T>&, T, unsigned);
TALVOR_TRIANGLE_ARRAY_MESHES(float)
TALVOR_TRIANGLE_ARRAY_MESHES(double)
#undef TALVOR_TRIANGLE_ARRAY_MESHES

} // namespace Talvor::Testing
