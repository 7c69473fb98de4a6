#pragma once
// Surface coordinates of a point on a polygon, in single precision on four-float vectors. Triangles
// give the weights of their second and third corner; quads bilinear (u, v) with corner 0 at (0, 0),
// 1 at (1, 0), 2 at (1, 1) and 3 at (0, 1); other polygons are cut into one sub-quad per corner around
// the centroid, and the integer part of u names the sub-quad (always below the corner count).

#include "Geometry/Native/Matrix.h"
#include "Geometry/Native/RayTracing/Float4.h"
#include "NativeTools/Span.h"

namespace Talvor::RayTracing
{

using UvCoordinate = Geometry::Matrix<2, 1, float>;

// The coordinate of point on the polygon with these corners. A quad falls back to the nearest boundary
// point when the point has no bilinear coordinate. Other polygons throw std::logic_error "Assert failed"
// (after reporting the failure) when no sub-quad holds the point within the tolerance, or when there is
// no corner at all.
UvCoordinate GetUvCoordinate(const Float4& point, Span<const Float4> corners, float tolerance);
// The bilinear coordinate of point in quad p0..p3, accepting parameters within tolerance outside [0, 1]
// (then clamped); (-1, -1) when there is none.
UvCoordinate GetBilinearCoordinate(const Float4& point, const Float4& p0, const Float4& p1, const Float4& p2,
                                   const Float4& p3, float tolerance);
// Weights (u, v) of b and c for the point projected onto the triangle's plane; a triangle with coinciding
// corners is measured along its surviving edge from a.
UvCoordinate GetTriangleUvCoordinateSimd(const Float4& point, const Float4& a, const Float4& b, const Float4& c);
// The coordinate of the point of the quad's boundary nearest to point; on equal distances the lower of the
// edges p0-p1, p1-p2, p3-p2, p0-p3.
UvCoordinate GetQuadEdgeUvCoordinateSimd(const Float4& point, const Float4& p0, const Float4& p1, const Float4& p2,
                                         const Float4& p3);
// Whether the point lies in the quad split along either diagonal, within the tolerance.
bool IsPointInQuadSimd(const Float4& point, const Float4& q0, const Float4& q1, const Float4& q2, const Float4& q3,
                       float tolerance);
bool IsPointInTriangleSimd(const Float4& point, const Float4& a, const Float4& b, const Float4& c, float tolerance);
// Whether x and y lie on the same side of the line through z and w, within the tolerance.
bool IsOnSameSideSimd(const Float4& x, const Float4& y, const Float4& z, const Float4& w, float tolerance);
// Whether the twelve floats (four columns of three) are exactly the identity transform. A null pointer
// throws std::logic_error "transform != nullptr".
bool IsIdentityTransform3X4(const Geometry::Matrix<3, 4, float>* transform);

} // namespace Talvor::RayTracing
