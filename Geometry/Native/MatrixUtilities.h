#pragma once
// Geometry of triangles, quads and segments that the surface coordinates rest on: barycentric and
// inverse bilinear coordinates, the nearest quad edge, closest points, tolerant inside tests and the
// quadratic solver. Float and double; tolerances and the internal bound 1e-5 are in T. Quads and triangles
// smaller than 1/16 across are measured scaled up to unit size by a power of two (exact), so that the
// internal bound does not make small faces degenerate.

#include "Geometry/Native/Matrix.h"
#include "NativeTools/Span.h"

#include <tuple>

namespace Talvor::Geometry
{

// The roots of a * x^2 + b * x + c as (count, first, second), absent roots 0. count -1 means every x
// solves it; a discriminant at or below zero gives no root.
std::tuple<int, double, double> SolveQuadratic(double a, double b, double c, double epsilon);

// The bilinear (u, v) of a point in the quad c0, c1, c2, c3 (corner k at (0,0), (1,0), (1,1), (0,1)), or
// (-1, -1) when none lies within the tolerance of [0, 1]. Results are clamped to [0, 1].
template <typename T>
Matrix<2, 1, T> GetBilinearCoordinate(const Matrix<3, 1, T>& point, const Matrix<3, 1, T>& c0,
                                      const Matrix<3, 1, T>& c1, const Matrix<3, 1, T>& c2, const Matrix<3, 1, T>& c3,
                                      T tolerance);

// The barycentric (u, v) of the point's projection onto the triangle's plane (weights 1 - u - v, u, v).
// Degenerate triangles reduce to their surviving edge from c0.
template <typename T>
Matrix<2, 1, T> GetTriangleUvCoordinate(const Matrix<3, 1, T>& point, const Matrix<3, 1, T>& c0,
                                        const Matrix<3, 1, T>& c1, const Matrix<3, 1, T>& c2);

// The bilinear coordinate of the point of the quad's outline nearest to the point.
template <typename T>
Matrix<2, 1, T> NearestQuadEdgeCoordinate(const Matrix<3, 1, T>& point, const Matrix<3, 1, T>& c0,
                                          const Matrix<3, 1, T>& c1, const Matrix<3, 1, T>& c2,
                                          const Matrix<3, 1, T>& c3);

// The squared distance from the point to segment a-b; t (may be null) receives the parameter of the
// closest point, 0 at a and 1 at b.
template <typename T>
T ClosestPointOnSegment(const Matrix<3, 1, T>& point, const Matrix<3, 1, T>& a, const Matrix<3, 1, T>& b, T* t);

// The squared distance from the point to the triangle; weights (may be null) receives (s, t) with the
// closest point c0 + s * (c1 - c0) + t * (c2 - c0). Degenerate triangles are measured along their edges.
double ClosestPointOnTriangle(const Matrix<3, 1, double>& point, const Matrix<3, 1, double>& c0,
                              const Matrix<3, 1, double>& c1, const Matrix<3, 1, double>& c2,
                              Matrix<2, 1, double>* weights);

// p and x lie on the same side of the line y-z, within the tolerance (a length to the fourth power).
template <typename T>
bool SameSide(const Matrix<3, 1, T>& p, const Matrix<3, 1, T>& x, const Matrix<3, 1, T>& y, const Matrix<3, 1, T>& z,
              T tolerance);
template <typename T>
bool PointInTriangle(const Matrix<3, 1, T>& p, const Matrix<3, 1, T>& a, const Matrix<3, 1, T>& b,
                     const Matrix<3, 1, T>& c, T tolerance);
// Inside the quad by both diagonal splits.
template <typename T>
bool PointInQuad(const Matrix<3, 1, T>& p, const Matrix<3, 1, T>& c0, const Matrix<3, 1, T>& c1,
                 const Matrix<3, 1, T>& c2, const Matrix<3, 1, T>& c3, T tolerance);

// The sum of the areas of the fan triangles (c0, ci, ci+1); fewer than three corners give 0.
template <typename T>
T PolygonFanArea(Span<const Matrix<3, 1, T>> corners);

// NearestQuadEdgeCoordinate for any kind of point: segment(point, a, b, &t) gives the squared distance from
// the point to a-b and the parameter t of the closest point. On equal distances the lower of the edges c0-c1,
// c1-c2, c3-c2, c0-c3.
template <typename T, typename Point, typename Segment>
Matrix<2, 1, T> NearestQuadEdgeCoordinateOf(const Point& point, const Point& c0, const Point& c1, const Point& c2,
                                            const Point& c3, Segment segment)
{
    const Point* ends[4][2] = {{&c0, &c1}, {&c1, &c2}, {&c3, &c2}, {&c0, &c3}};
    int bestEdge = 0;
    T bestT = T(0);
    T bestDistance = T(0);
    for (int edge = 0; edge < 4; ++edge)
    {
        T t = T(0);
        const T d = segment(point, *ends[edge][0], *ends[edge][1], &t);
        if (edge == 0 || d < bestDistance)
        {
            bestEdge = edge;
            bestT = t;
            bestDistance = d;
        }
    }
    switch (bestEdge)
    {
    case 0:
        return Matrix<2, 1, T>(bestT, T(0));
    case 1:
        return Matrix<2, 1, T>(T(1), bestT);
    case 2:
        return Matrix<2, 1, T>(bestT, T(1));
    default:
        return Matrix<2, 1, T>(T(0), bestT);
    }
}

} // namespace Talvor::Geometry
