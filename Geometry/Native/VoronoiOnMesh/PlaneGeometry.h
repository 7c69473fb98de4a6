#pragma once
// Lines, rays and hyperbola branches in the plane, for finding where one source stops being the
// nearest along an edge and another takes over: with equal accumulated distances the boundary is the
// perpendicular bisector of the two positions, with distances that differ by c one branch of the
// hyperbola of the two positions as foci. Every routine is a pure function over float or double: no
// allocation, no throw, no state. An empty optional is the only failure signal.
//
// Line parameters: where a routine reports where along a Line2 a point X lies, the value is
// dot(X - origin, direction); it is the distance from the origin only for a unit direction.
//
// The small vector operators these routines use (==, unary -, the 2-D cross product %, scalar and
// matrix products) are those of Matrix.h.

#include "Geometry/Native/Matrix.h"

#include <optional>

namespace Talvor::Geometry::VoronoiOnMesh
{

// A line (all t) or a ray (t >= 0) of points origin + t direction; the direction need not be unit.
template <typename T>
struct Line2
{
    Matrix<2, 1, T> origin;
    Matrix<2, 1, T> direction;
};

// Crossings of a line with a hyperbola, all in the hyperbola frame: origin at the foci's midpoint, x
// axis along focus2 - focus1, y axis that turned by +90 degrees. line is the line in that frame.
template <typename T>
struct HyperbolaLineIntersection
{
    Matrix<2, 1, T> first;
    std::optional<Matrix<2, 1, T>> second;
    Line2<T> line;
};

// Parameters (low, high) of the stretch of a line that lies beyond a hyperbola branch; an open end is
// -infinity or +infinity.
template <typename T>
struct LineInterval
{
    T low;
    T high;
};

// The line through (a + b) / 2 with direction b - a turned by +90 degrees (not normalised).
template <typename T>
Line2<T> GetPerpendicularBisector(const Matrix<2, 1, T>& a, const Matrix<2, 1, T>& b);

// The rotation mapping (1, 0) onto the unit direction of d; a zero or infinite length of d gives the
// identity (a NaN length gives a NaN matrix).
template <typename T>
Matrix<2, 2, T> GetRotationFromXAxis(const Matrix<2, 1, T>& d);

// The inverse of GetRotationFromXAxis(d): maps the unit direction of d onto (1, 0).
template <typename T>
Matrix<2, 2, T> GetRotationToXAxis(const Matrix<2, 1, T>& d);

// The mirror image of p in the line; the line's direction must have unit length.
template <typename T>
Matrix<2, 1, T> ReflectPoint(const Line2<T>& line, const Matrix<2, 1, T>& p);

// The crossing point of two lines; empty when their directions are exactly parallel.
template <typename T>
std::optional<Matrix<2, 1, T>> IntersectLines(const Line2<T>& a, const Line2<T>& b);

// The parameter along the ray where its line crosses the other line; empty when they are parallel or
// the parameter is negative or infinite.
template <typename T>
std::optional<T> IntersectRayWithLine(const Line2<T>& ray, const Line2<T>& line);

// The line expressed in the hyperbola frame of the two foci.
template <typename T>
Line2<T> ToHyperbolaFrame(const Line2<T>& line, const Matrix<2, 1, T>& focus1, const Matrix<2, 1, T>& focus2);

// Crossings with x^2 - y^2 = 1 (line in the hyperbola frame; result.line is left as given). A line
// parallel to an asymptote crosses once; a tangent gives two equal points. The direction must not be
// zero.
template <typename T>
std::optional<HyperbolaLineIntersection<T>> IntersectLineWithUnitHyperbola(const Line2<T>& line);

// Crossings with x^2 / a^2 - y^2 / b^2 = 1 in the frame scaled by (1 / a, 1 / b): the line is scaled
// before it meets the unit hyperbola and the points stay scaled.
template <typename T>
std::optional<HyperbolaLineIntersection<T>> IntersectLineWithScaledHyperbola(const Matrix<2, 1, T>& semiAxes,
                                                                             const Line2<T>& line);

// Crossings of the line with both branches of the hyperbola |X - focus1| - |X - focus2| = +-c, in the
// hyperbola frame; empty when c^2 >= |focus2 - focus1|^2 (no hyperbola) or nothing is crossed. c must
// not be 0: callers use the bisector then.
template <typename T>
std::optional<HyperbolaLineIntersection<T>>
IntersectLineWithHyperbola(const Line2<T>& line, const Matrix<2, 1, T>& focus1, const Matrix<2, 1, T>& focus2, T c);

// As IntersectLineWithHyperbola, keeping only crossings of the branch around focus2 (x >= 0 in the
// frame, where |X - focus1| - |X - focus2| = c), the one of smaller x first.
template <typename T>
std::optional<HyperbolaLineIntersection<T>> IntersectLineWithHyperbolaBranch(const Line2<T>& line,
                                                                             const Matrix<2, 1, T>& focus1,
                                                                             const Matrix<2, 1, T>& focus2, T c);

// The parameter of the first crossing of the focus2 branch at or ahead of the ray's origin.
template <typename T>
std::optional<T> IntersectRayWithHyperbolaBranch(const Line2<T>& ray, const Matrix<2, 1, T>& focus1,
                                                 const Matrix<2, 1, T>& focus2, T c);

// The parameters along the line where it lies beyond the focus2 branch, that is where focus2 plus c is
// nearer than focus1; empty when the line does not cross the branch.
template <typename T>
std::optional<LineInterval<T>> GetHyperbolaBranchInterval(const Line2<T>& line, const Matrix<2, 1, T>& focus1,
                                                          const Matrix<2, 1, T>& focus2, T c);

// The tangent direction (not normalised) of the hyperbola of the foci with difference c through p;
// focus2 - focus1 when c^2 >= |focus2 - focus1|^2.
template <typename T>
Matrix<2, 1, T> GetHyperbolaTangent(const Matrix<2, 1, T>& p, const Matrix<2, 1, T>& focus1,
                                    const Matrix<2, 1, T>& focus2, T c);

} // namespace Talvor::Geometry::VoronoiOnMesh
