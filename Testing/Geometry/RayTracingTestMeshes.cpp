/*
 * Builds a closed sphere and a flat row of separate polygons, each by filling a list of positions
 * and a list of corner index lists and handing both to InMemoryPolygonMeshT. Corners refer to
 * positions by index, so the order in which positions are appended must match the numbering used
 * for the polygons. The templates are defined here, and the explicit instantiations at the end
 * provide them for float and double.
 */
#include "Testing/Geometry/RayTracingTestMeshes.h"

#include <cmath>
#include <numbers>

namespace Talvor::Testing
{

// Needs at least 2 rings, since with 1 there is no ring between the poles for the fans to use, and
// at least 3 segments to enclose a volume.
template <typename T>
InMemoryPolygonMeshT<T> MakeUvSphere(int rings, int segments, T radius, const Geometry::Matrix<3, 1, T>& centre)
{
    using Vector = Geometry::Matrix<3, 1, T>;
    std::vector<Vector> positions;
    positions.push_back(centre + Vector(T(0), T(0), radius));
    for (int k = 1; k < rings; ++k)
    {
        const double theta = std::numbers::pi * k / rings;
        for (int j = 0; j < segments; ++j)
        {
            const double phi = 2.0 * std::numbers::pi * j / segments;
            positions.push_back(centre + Vector(T(std::sin(theta) * std::cos(phi)), T(std::sin(theta) * std::sin(phi)),
                                                T(std::cos(theta))) *
                                             radius);
        }
    }
    const int south = static_cast<int>(positions.size());
    positions.push_back(centre + Vector(T(0), T(0), -radius));

    // j wraps, so the last cell of a ring closes onto the first. With 3 rings and 4 segments,
    // ring(2, 4) is 1 + 4 + 0 = 5, the same as ring(2, 0), and the south pole is index 9.
    const auto ring = [segments](int k, int j) { return 1 + (k - 1) * segments + (j % segments); };
    std::vector<std::vector<int>> polygons;
    for (int j = 0; j < segments; ++j)
        polygons.push_back({0, ring(1, j), ring(1, j + 1)});
    for (int k = 1; k + 1 < rings; ++k)
        for (int j = 0; j < segments; ++j)
            polygons.push_back({ring(k, j), ring(k + 1, j), ring(k + 1, j + 1), ring(k, j + 1)});
    for (int j = 0; j < segments; ++j)
        polygons.push_back({ring(rings - 1, j), south, ring(rings - 1, j + 1)});
    return InMemoryPolygonMeshT<T>(std::move(positions), polygons);
}

template <typename T>
InMemoryPolygonMeshT<T> MakeMixedPolygons()
{
    using Vector = Geometry::Matrix<3, 1, T>;
    std::vector<Vector> positions{
        // triangle
        {T(0), T(0), T(0)},
        {T(1), T(0), T(0)},
        {T(0), T(1), T(0)},
        // quad, slightly irregular
        {T(2), T(0), T(0)},
        {T(3.1), T(0), T(0)},
        {T(3), T(1.2), T(0)},
        {T(2), T(1), T(0)},
    };
    std::vector<std::vector<int>> polygons{{0, 1, 2}, {3, 4, 5, 6}};
    // a pentagon and a hexagon, regular, around (5, 0.5) and (8, 0.5)
    for (const auto& [sides, cx] : {std::pair{5, 5.0}, std::pair{6, 8.0}})
    {
        std::vector<int> polygon;
        for (int i = 0; i < sides; ++i)
        {
            const double angle = 2.0 * std::numbers::pi * i / sides + 0.3;
            // Taken before the append, so it is the index the new position gets: 7 to 11 for the
            // pentagon, 12 to 17 for the hexagon.
            polygon.push_back(static_cast<int>(positions.size()));
            positions.emplace_back(T(cx + std::cos(angle)), T(0.5 + std::sin(angle)), T(0));
        }
        polygons.push_back(polygon);
    }
    return InMemoryPolygonMeshT<T>(std::move(positions), polygons);
}

template InMemoryPolygonMeshT<float> MakeUvSphere(int, int, float, const Geometry::Matrix<3, 1, float>&);
template InMemoryPolygonMeshT<double> MakeUvSphere(int, int, double, const Geometry::Matrix<3, 1, double>&);
template InMemoryPolygonMeshT<float> MakeMixedPolygons();
template InMemoryPolygonMeshT<double> MakeMixedPolygons();

} // namespace Talvor::Testing
