#pragma once
// Conversions between surface coordinates and points on a polygon (triangle: barycentric, quad:
// bilinear, any other polygon: the corner sub-quad selected by floor(u)), and the interpolation of
// per-corner mesh values at surface positions.

#include "Geometry/Native/IPolygonMeshT.h"
#include "Geometry/Native/Matrix.h"
#include "Geometry/Native/SurfacePosition.h"
#include "NativeTools/Span.h"

#include <functional>

namespace Talvor::Geometry
{

// The sub-quad of corner i: corner i, the mid-point towards corner i + 1, the centroid and the mid-point
// towards corner i - 1.
template <typename T>
struct PolygonSubQuadCorners
{
    Matrix<3, 1, T> q[4];
};

// The scratch record of GetPointFromUvCoordinate: the centroid, then the sub-quad.
template <typename T>
struct SubQuadScratch
{
    Matrix<3, 1, T> centroid;
    PolygonSubQuadCorners<T> subQuad;
};

// The sub-quad of corner i (below the corner count); neighbours wrap around the polygon.
template <typename T>
PolygonSubQuadCorners<T> PolygonSubQuad(const Matrix<3, 1, T>& centroid, Span<const Matrix<3, 1, T>> corners, int i);

// The point at the surface coordinate on the polygon of count corners; scratch (may be null) receives the
// centroid and sub-quad used on polygons of other than three or four corners. There u is clamped to
// [0, count], so that it never selects a corner the polygon does not have; a non-finite u or no corners
// give zero.
template <typename T>
Matrix<3, 1, T> GetPointFromUvCoordinate(const Matrix<2, 1, T>& uv, const Matrix<3, 1, T>* corners, int count,
                                         SubQuadScratch<T>* scratch);
template <typename T>
Matrix<3, 1, T> GetPointFromUvCoordinate(const Matrix<2, 1, T>& uv, const Matrix<3, 1, T>* corners, int count)
{
    return GetPointFromUvCoordinate<T>(uv, corners, count, nullptr);
}
template <typename T>
Matrix<3, 1, T> GetPointFromUvCoordinate(const Matrix<2, 1, T>& uv, Span<const Matrix<3, 1, T>> corners)
{
    return GetPointFromUvCoordinate<T>(uv, corners.data(), corners.size(), nullptr);
}

// The surface coordinate of a point on the polygon. Quads fall back to the nearest edge when the point
// has no bilinear coordinate. On other polygons the first sub-quad that passes the tolerant inside test and
// gives the point a bilinear coordinate is used, else the nearest outline point of those that pass; the
// integer part of u always names that sub-quad's corner. When no sub-quad passes, a failed assertion is
// reported and std::logic_error("Assert failed") thrown.
template <typename T>
Matrix<2, 1, T> GetUvCoordinate(const Matrix<3, 1, T>& point, Span<const Matrix<3, 1, T>> corners, T tolerance);

// Fills the polygon's corner values from its corner vertex indices.
template <typename T>
using GatherCornerValues = std::function<void(Span<const int> cornerVertexIndices, Span<Matrix<3, 1, T>> values)>;
// Fills the polygon's corner vertex indices.
template <typename T>
using PolygonCornerIndices = std::function<void(int polygon, Span<int> cornerVertexIndices)>;
// Fills the polygon's corner values directly.
template <typename T>
using PolygonCornerValues = std::function<void(int polygon, Span<Matrix<3, 1, T>> values)>;

// Interpolates per-corner values at each position into results (one slot per position). Corner values
// come from cornerValues when given, else from gatherValues over the corner indices of cornerIndices or of
// the mesh. A position is invalid when its v < -0.1, its polygon is not below the polygon count or the
// polygon has no corners; its slot is left as it was when keepInvalid is true, else set to zero. Throws
// std::logic_error when neither cornerValues nor gatherValues is given, std::bad_function_call when a
// given function object is empty.
template <typename T>
void ConvertSurfacePositions(const IPolygonMeshT<T>& mesh, Span<const SurfacePosition> positions,
                             Matrix<3, 1, T>* results, bool keepInvalid, const GatherCornerValues<T>* gatherValues,
                             const PolygonCornerIndices<T>* cornerIndices, const PolygonCornerValues<T>* cornerValues);

} // namespace Talvor::Geometry
