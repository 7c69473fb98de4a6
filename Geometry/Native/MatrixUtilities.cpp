/*
 * Places a 3-D point relative to a segment, triangle or quad, as parametric weights, a squared
 * distance or an inside test, and sums the area of a corner fan. GetBilinearCoordinate,
 * GetTriangleUvCoordinate and ClosestPointOnTriangle first choose a power-of-two scale, then pass
 * the point and corners to a worker whose fixed thresholds expect shapes of about unit size.
 * Triangle weights (s, t) stand for c0 + s * (c1 - c0) + t * (c2 - c0), so uniform scaling leaves
 * them unchanged and only distances need converting back. Where triangle corners fall on one line,
 * the workers turn to ClosestPointOnSegment. The inside tests are built on SameSide and work on
 * unscaled input.
 */
#include "Geometry/Native/MatrixUtilities.h"

#include "Geometry/Native/ScalarUtilities.h"
#include "NativeTools/AssertionHandler.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Talvor::Geometry
{

namespace
{

// The single-precision 1e-5 of the coordinate math, widened for double.
template <typename T>
constexpr T Epsilon()
{
    return static_cast<T>(1e-5f);
}

// The fixed 1e-5 bounds on squared lengths and areas suit shapes of about unit size. A shape whose largest
// squared length lies below 1/256 is measured scaled up to unit size by a power of two, which is exact, so
// that small faces get the coordinates of a unit-sized copy; larger shapes keep the factor 1.
template <typename T>
T SmallShapeScale(T largestSquaredLength)
{
    // The negated comparisons also catch NaN, so zero, NaN and normal-sized input all keep the
    // factor 1 and log2 sees only positive values.
    if (!(largestSquaredLength > T(0)) || !(largestSquaredLength < T(1.0 / 256)))
        return T(1);
    // Half the log2 of a squared length is the log2 of the length. For 2^-10 the exponent is -5
    // and the factor 32, which brings the squared length to 2^-10 * 2^10 = 1. Rounding to a whole
    // exponent leaves the scaled squared length between about 1/2 and 2.
    const double exponent = std::round(0.5 * std::log2(static_cast<double>(largestSquaredLength)));
    return std::ldexp(T(1), -static_cast<int>(exponent));
}

// Which of the segments c0-c1, c0-c2 and c1-c2 lies nearest to the point, for triangles whose corners
// lie on one line: the parameter on it and the squared distance.
template <typename T>
struct NearestTriangleEdge
{
    int edge = 0;
    T t = T(0);
    T distanceSquared = T(0);
};

template <typename T>
NearestTriangleEdge<T> FindNearestTriangleEdge(const Matrix<3, 1, T>& p, const Matrix<3, 1, T>& c0,
                                               const Matrix<3, 1, T>& c1, const Matrix<3, 1, T>& c2)
{
    // The order of this table fixes the edge numbers that EdgeWeights decodes, so the two must
    // change together.
    const Matrix<3, 1, T>* ends[3][2] = {{&c0, &c1}, {&c0, &c2}, {&c1, &c2}};
    NearestTriangleEdge<T> best;
    for (int edge = 0; edge < 3; ++edge)
    {
        T t = T(0);
        const T d = ClosestPointOnSegment(p, *ends[edge][0], *ends[edge][1], &t);
        // Edge 0 is taken unconditionally to seed the result. The strict comparison keeps the
        // earlier edge on a tie, for example at a shared corner.
        if (edge == 0 || d < best.distanceSquared)
            best = {edge, t, d};
    }
    return best;
}

// The triangle weights (s, t) of a point at parameter t on one of the three edges.
template <typename T>
Matrix<2, 1, T> EdgeWeights(const NearestTriangleEdge<T>& nearest)
{
    switch (nearest.edge)
    {
    case 0:
        return Matrix<2, 1, T>(nearest.t, T(0));
    case 1:
        return Matrix<2, 1, T>(T(0), nearest.t);
    default:
        // Edge 2 runs from c1 to c2, so c1 gets what c2 lacks: t = 0.25 gives (0.75, 0.25), and
        // the weight of c0 is 0.
        return Matrix<2, 1, T>(T(1) - nearest.t, nearest.t);
    }
}

} // namespace

// Solves a * x^2 + b * x + c = 0, treating coefficients smaller than epsilon as zero. The first
// value is -1 when every x solves it, 0 for no solution, else the number of roots that follow;
// unused slots hold 0. A positive epsilon keeps the divisions away from a zero a or b.
std::tuple<int, double, double> SolveQuadratic(double a, double b, double c, double epsilon)
{
    if (std::abs(a) < epsilon)
    {
        if (std::abs(b) < epsilon)
            return {std::abs(c) >= epsilon ? 0 : -1, 0.0, 0.0};
        return {1, -c / b, 0.0};
    }
    // Without a constant term x factors out, which leaves the roots 0 and -b / a and needs no
    // square root.
    if (std::abs(c) < epsilon)
    {
        if (std::abs(b) < epsilon)
            return {1, 0.0, 0.0};
        return {2, 0.0, -b / a};
    }
    const double discriminant = b * b - (c * 4.0) * a;
    if (discriminant <= 0.0)
        return {0, 0.0, 0.0};
    const double r = std::sqrt(discriminant);
    if (r < epsilon)
        return {1, -b / (a + a), 0.0};
    // For a = 1, b = -3, c = 2 the discriminant is 1 and the roots are 1 and 2. The smaller root
    // comes first only when a is positive; a negative a reverses the order.
    return {2, (-b - r) / (a + a), (r - b) / (a + a)};
}

namespace
{

// Inverts p = c0 + u * e1 + v * e3 + u * v * f. Crossing w - v * e3 with e1 + v * f in a 2-D
// projection removes u and leaves a quadratic in v; u then follows from a linear equation. The
// result is (-1, -1) when no pair lies within tolerance of the unit square, and accepted pairs are
// clamped to 0..1.
template <typename T>
Matrix<2, 1, T> BilinearCoordinate(const Matrix<3, 1, T>& p, const Matrix<3, 1, T>& c0, const Matrix<3, 1, T>& c1,
                                   const Matrix<3, 1, T>& c2, const Matrix<3, 1, T>& c3, T tolerance)
{
    using Vector = Matrix<3, 1, T>;
    const Matrix<2, 1, T> none(T(-1), T(-1));
    const T eps = Epsilon<T>();

    const Vector e1 = c1 - c0;
    const Vector e3 = c3 - c0;
    const Vector f = c0 - c1 + c2 - c3;
    const Vector w = p - c0;

    // The cross product of the diagonals serves as the normal even when the four corners are not
    // quite in one plane. Dropping the axis of its largest component keeps the projected quad as
    // wide as possible; if all components are tiny there is no usable projection.
    const Vector normal = Cross(c1 - c3, c2 - c0);
    int k = 0;
    T largest = std::abs(normal[0]);
    for (int i = 1; i < 3; ++i)
        if (std::abs(normal[i]) > largest)
        {
            k = i;
            largest = std::abs(normal[i]);
        }
    if (largest < eps)
        return none;

    // The two axes that remain after dropping k: (2, 1) for k = 0, (0, 2) for k = 1 and (0, 1) for
    // k = 2. The orientation differs between cases, but it flips the sign of all three
    // coefficients together, so the roots stay the same.
    const int a = k == 0 ? 2 : 0;
    const int b = k == 1 ? 2 : 1;
    const auto cross2 = [a, b](const Vector& g, const Vector& h) { return g[a] * h[b] - g[b] * h[a]; };

    const T qa = -cross2(e3, f);
    const T qb = cross2(w, f) + cross2(e1, e3);
    const T qc = cross2(w, e1);
    auto [count, root1, root2] = SolveQuadratic(qa, qb, qc, eps);

    const T lo = T(0) - tolerance;
    const T hi = tolerance + T(1);
    const auto inRange = [lo, hi](T x) { return lo <= x && x <= hi; };
    const auto solveU = [&](T v)
    {
        // v may overshoot by the tolerance, so it is clamped first and u is solved on the quad's
        // border, matching the v that is returned.
        const T vc = Clamp(v, T(0), T(1));
        const T d = vc * f[a] + e1[a];
        if (std::abs(d) >= eps)
            return (w[a] - vc * e3[a]) / d;
        // Both projected axes give the same u in exact arithmetic; the second one serves when the
        // divisor on the first is too small.
        return (w[b] - vc * e3[b]) / (vc * f[b] + e1[b]);
    };

    T v = T(0);
    switch (count)
    {
    case -1:
    {
        // All coefficients vanished, so any v fits; v = 0 is chosen and u is measured along c0-c1
        // alone.
        const T u = std::abs(e1[a]) >= eps ? w[a] / e1[a] : w[b] / e1[b];
        return inRange(u) ? Matrix<2, 1, T>(Clamp(u, T(0), T(1)), T(0)) : none;
    }
    case 0:
        return none;
    case 1:
        v = static_cast<T>(root1);
        break;
    case 2:
        v = static_cast<T>(root1);
        if (!inRange(v))
        {
            v = static_cast<T>(root2);
            // The second root has now taken the place of the first, and lowering the count stops
            // the retry below from testing it again.
            count = 1;
        }
        break;
    default:
        ReportAssertionFailure(GetAssertionHandler(),
                               Log::SourceLocation(__FILE__, "Talvor::Geometry::GetBilinearCoordinate", __LINE__),
                               nullptr, "");
        throw std::logic_error("Assert failed");
    }

    if (!inRange(v))
        return none;
    T u = solveU(v);
    if (inRange(u))
        return Matrix<2, 1, T>(Clamp(u, T(0), T(1)), Clamp(v, T(0), T(1)));
    // The first root had a valid v but its u fell outside, so the other root may still be the one
    // inside the quad. When both would fit, the first wins.
    if (count == 2 && inRange(static_cast<T>(root2)))
    {
        v = static_cast<T>(root2);
        u = solveU(v);
        if (inRange(u))
            return Matrix<2, 1, T>(Clamp(u, T(0), T(1)), Clamp(v, T(0), T(1)));
    }
    return none;
}

} // namespace

template <typename T>
Matrix<2, 1, T> GetBilinearCoordinate(const Matrix<3, 1, T>& p, const Matrix<3, 1, T>& c0, const Matrix<3, 1, T>& c1,
                                      const Matrix<3, 1, T>& c2, const Matrix<3, 1, T>& c3, T tolerance)
{
    // The longer diagonal sets the size. The tolerance is passed on unscaled because it applies to
    // u and v, not to lengths.
    const T scale =
        SmallShapeScale(std::max(LengthSquared(Matrix<3, 1, T>(c2 - c0)), LengthSquared(Matrix<3, 1, T>(c3 - c1))));
    if (scale != T(1))
        return BilinearCoordinate<T>(p * scale, c0 * scale, c1 * scale, c2 * scale, c3 * scale, tolerance);
    return BilinearCoordinate(p, c0, c1, c2, c3, tolerance);
}

namespace
{

// Solves w = s * e0 + t * e1 in the least-squares sense, which projects p perpendicularly onto the
// triangle's plane. Nothing is clamped: outside points give negative weights or a sum above 1.
template <typename T>
Matrix<2, 1, T> TriangleUvCoordinate(const Matrix<3, 1, T>& p, const Matrix<3, 1, T>& c0, const Matrix<3, 1, T>& c1,
                                     const Matrix<3, 1, T>& c2)
{
    const T eps = Epsilon<T>();
    const Matrix<3, 1, T> e0 = c1 - c0;
    const Matrix<3, 1, T> e1 = c2 - c0;
    const Matrix<3, 1, T> w = p - c0;
    const T d00 = LengthSquared(e0);
    const T d11 = LengthSquared(e1);

    if (d00 <= eps && d11 <= eps)
        return Matrix<2, 1, T>(T(0), T(0));
    // With one edge collapsed, the weight is a plain ratio of lengths along the remaining edge; it
    // is never negative and may exceed 1.
    if (d00 <= eps)
        return Matrix<2, 1, T>(T(0), Length(w) / Length(e1));
    if (d11 <= eps || LengthSquared(Matrix<3, 1, T>(c2 - c1)) <= eps)
        return Matrix<2, 1, T>(Length(w) / Length(e0), T(0));

    const T d01 = Dot(e0, e1);
    const T dw0 = Dot(w, e0);
    const T dw1 = Dot(w, e1);
    const T den = d00 * d11 - d01 * d01;
    // Corners on one line with long edges: no plane to project on, so take the nearest edge.
    if (den == T(0))
        return EdgeWeights(FindNearestTriangleEdge(p, c0, c1, c2));
    // Cramer's rule on the two dot-product equations. With e0 = (2, 0, 0), e1 = (0, 2, 0) and w =
    // (1, 0.5, 0), den is 16 and the weights are 8 / 16 = 0.5 and 4 / 16 = 0.25.
    return Matrix<2, 1, T>((dw0 * d11 - dw1 * d01) / den, (dw1 * d00 - dw0 * d01) / den);
}

// The largest squared edge length of a triangle.
template <typename T>
T LargestSquaredEdge(const Matrix<3, 1, T>& c0, const Matrix<3, 1, T>& c1, const Matrix<3, 1, T>& c2)
{
    return std::max({LengthSquared(Matrix<3, 1, T>(c1 - c0)), LengthSquared(Matrix<3, 1, T>(c2 - c0)),
                     LengthSquared(Matrix<3, 1, T>(c2 - c1))});
}

} // namespace

template <typename T>
Matrix<2, 1, T> GetTriangleUvCoordinate(const Matrix<3, 1, T>& p, const Matrix<3, 1, T>& c0, const Matrix<3, 1, T>& c1,
                                        const Matrix<3, 1, T>& c2)
{
    const T scale = SmallShapeScale(LargestSquaredEdge(c0, c1, c2));
    if (scale != T(1))
        return TriangleUvCoordinate<T>(p * scale, c0 * scale, c1 * scale, c2 * scale);
    return TriangleUvCoordinate(p, c0, c1, c2);
}

template <typename T>
Matrix<2, 1, T> NearestQuadEdgeCoordinate(const Matrix<3, 1, T>& p, const Matrix<3, 1, T>& c0,
                                          const Matrix<3, 1, T>& c1, const Matrix<3, 1, T>& c2,
                                          const Matrix<3, 1, T>& c3)
{
    return NearestQuadEdgeCoordinateOf<T>(p, c0, c1, c2, c3, &ClosestPointOnSegment<T>);
}

// Returns the squared distance from p to the segment and, when t is not null, the clamped
// parameter from a (0) to b (1). For a = (0, 0, 0), b = (4, 0, 0), p = (1, 2, 0) the parameter is
// 4 / 16 = 0.25 and the result 4. A zero-length segment gives parameter 0 and the distance to a.
template <typename T>
T ClosestPointOnSegment(const Matrix<3, 1, T>& p, const Matrix<3, 1, T>& a, const Matrix<3, 1, T>& b, T* t)
{
    const Matrix<3, 1, T> e = b - a;
    const T g = LengthSquared(e);
    T s = T(0);
    Matrix<3, 1, T> closest = a;
    if (g != T(0))
    {
        s = Dot(Matrix<3, 1, T>(p - a), e) / g;
        // Negated so that a NaN parameter becomes 1 instead of passing through both tests.
        if (!(s < T(1)))
            s = T(1);
        if (!(s > T(0)))
            s = T(0);
        closest = a + e * s;
    }
    if (t != nullptr)
        *t = s;
    return LengthSquared(Matrix<3, 1, T>(p - closest));
}

namespace
{

// Minimises the squared distance q(s, t) over the region s >= 0, t >= 0, s + t <= 1. The signs of
// the unconstrained minimum tell which edge or corner can hold the answer when it lies outside.
// Nearly coincident corners are reduced to a point or a segment beforehand.
double ClosestPointOnTriangleAtScale(const Matrix<3, 1, double>& p, const Matrix<3, 1, double>& c0,
                                     const Matrix<3, 1, double>& c1, const Matrix<3, 1, double>& c2,
                                     Matrix<2, 1, double>* weights)
{
    using Vector = Matrix<3, 1, double>;
    const double eps = Epsilon<double>();
    const auto output = [weights](double s, double t)
    {
        if (weights != nullptr)
            *weights = Matrix<2, 1, double>(s, t);
    };

    if (LengthSquared(Vector(c1 - c0)) <= eps)
    {
        if (LengthSquared(Vector(c2 - c0)) <= eps)
        {
            output(0.0, 0.0);
            return LengthSquared(Vector(c0 - p));
        }
        double t = 0.0;
        const double d = ClosestPointOnSegment(p, c0, c2, &t);
        output(0.0, t);
        return d;
    }
    if (LengthSquared(Vector(c2 - c1)) <= eps || LengthSquared(Vector(c2 - c0)) <= eps)
    {
        double t = 0.0;
        const double d = ClosestPointOnSegment(p, c0, c1, &t);
        output(t, 0.0);
        return d;
    }

    const Vector D = c0 - p;
    const Vector E0 = c1 - c0;
    const Vector E1 = c2 - c0;
    const double a = Dot(E0, E0);
    const double b = Dot(E0, E1);
    const double c = Dot(E1, E1);
    const double d = Dot(E0, D);
    const double e = Dot(E1, D);
    const double f = Dot(D, D);
    // Equals the squared length of the cross product of the two edges, so it cannot be negative
    // except through rounding, which abs absorbs.
    const double det = std::abs(a * c - b * b);
    // Corners on one line with long edges: the region method would divide 0 by 0.
    if (det == 0.0)
    {
        const NearestTriangleEdge<double> nearest = FindNearestTriangleEdge(p, c0, c1, c2);
        const Matrix<2, 1, double> st = EdgeWeights(nearest);
        output(st[0], st[1]);
        return nearest.distanceSquared;
    }
    // These are still multiplied by det; the region tests compare them with 0 and det, and only
    // the interior case divides.
    double s = b * e - c * d;
    double t = b * d - a * e;
    const auto q = [&](double s, double t) { return s * (a * s + b * t + 2 * d) + t * (b * s + c * t + 2 * e) + f; };
    // Along an edge from c0 (s = 0 or t = 0): the other parameter from the linear and the quadratic
    // coefficient of the squared distance.
    const auto alongEdge = [f](double linear, double quadratic, double& parameter)
    {
        if (linear >= 0.0)
        {
            parameter = 0.0;
            return f;
        }
        if (-linear >= quadratic)
        {
            parameter = 1.0;
            return quadratic + 2 * linear + f;
        }
        parameter = -linear / quadratic;
        return linear * parameter + f;
    };
    // Along the edge s + t = 1, numer / denom giving the parameter; endValue is the distance at its end 1.
    const auto alongHypotenuse = [&](double numer, double denom, double& parameter, double& other, double endValue)
    {
        if (numer >= denom)
        {
            parameter = 1.0;
            other = 0.0;
            return endValue;
        }
        parameter = numer / denom;
        other = 1.0 - parameter;
        // q reads the outer s and t, so callers must pass exactly those two variables as parameter
        // and other, in either order; they have just been updated here.
        return q(s, t);
    };

    double result = 0.0;
    if (s + t <= det)
    {
        // Beyond corner c0 both edges from it are candidates; a negative d means the distance
        // falls when moving towards c1, so edge t = 0 is searched, otherwise s = 0.
        if (s < 0.0 && t < 0.0 && d < 0.0)
        {
            t = 0.0;
            result = alongEdge(d, a, s);
        }
        else if (s < 0.0)
        {
            s = 0.0;
            result = alongEdge(e, c, t);
        }
        else if (t < 0.0)
        {
            t = 0.0;
            result = alongEdge(d, a, s);
        }
        else
        {
            s /= det;
            t /= det;
            result = q(s, t);
        }
    }
    else if (s < 0.0)
    {
        const double tmp0 = b + d;
        const double tmp1 = c + e;
        // b + d and c + e are half the slopes of q in s and t at c2. The distance falls from c2
        // towards c1 only when the second is larger; otherwise the nearest point is on the edge s
        // = 0.
        if (tmp1 > tmp0)
            result = alongHypotenuse(tmp1 - tmp0, a - 2 * b + c, s, t, a + 2 * d + f);
        else
        {
            s = 0.0;
            result = alongEdge(e, c, t);
        }
    }
    else if (t < 0.0)
    {
        // The mirror case at corner c1, with t as the parameter that grows towards c2; hence the
        // swapped arguments and the end value taken at c2.
        const double tmp0 = b + e;
        const double tmp1 = a + d;
        if (tmp1 > tmp0)
            result = alongHypotenuse(tmp1 - tmp0, a - 2 * b + c, t, s, c + 2 * e + f);
        else
        {
            t = 0.0;
            result = alongEdge(d, a, s);
        }
    }
    else
    {
        const double numer = c + e - b - d;
        if (numer <= 0.0)
        {
            s = 0.0;
            t = 1.0;
            result = c + 2 * e + f;
        }
        else
            result = alongHypotenuse(numer, a - 2 * b + c, s, t, a + 2 * d + f);
    }

    // Rounding can push the value for a point on the triangle slightly below zero.
    if (result < 0.0)
        result = 0.0;
    output(s, t);
    return result;
}

} // namespace

double ClosestPointOnTriangle(const Matrix<3, 1, double>& p, const Matrix<3, 1, double>& c0,
                              const Matrix<3, 1, double>& c1, const Matrix<3, 1, double>& c2,
                              Matrix<2, 1, double>* weights)
{
    const double scale = SmallShapeScale(LargestSquaredEdge(c0, c1, c2));
    // A squared distance grows with the square of the scale: a factor of 32 is undone by dividing
    // by 1024. The weights need no correction.
    if (scale != 1.0)
        return ClosestPointOnTriangleAtScale(p * scale, c0 * scale, c1 * scale, c2 * scale, weights) / (scale * scale);
    return ClosestPointOnTriangleAtScale(p, c0, c1, c2, weights);
}

// True when p and x lie on the same side of the line through y and z: the two cross products then
// point the same way. A point on the line gives 0 and passes with tolerance 0. The tolerance is
// compared with a product of four lengths, so its effect depends on the size of the shape.
template <typename T>
bool SameSide(const Matrix<3, 1, T>& p, const Matrix<3, 1, T>& x, const Matrix<3, 1, T>& y, const Matrix<3, 1, T>& z,
              T tolerance)
{
    const Matrix<3, 1, T> line = z - y;
    return Dot(Cross(line, Matrix<3, 1, T>(p - y)), Cross(line, Matrix<3, 1, T>(x - y))) >= -tolerance;
}

// Each corner is tested against the opposite edge. Height above the plane cancels in the dot
// product, so p is judged by its projection onto the plane, not by its distance from it.
template <typename T>
bool PointInTriangle(const Matrix<3, 1, T>& p, const Matrix<3, 1, T>& a, const Matrix<3, 1, T>& b,
                     const Matrix<3, 1, T>& c, T tolerance)
{
    return SameSide(p, a, b, c, tolerance) && SameSide(p, b, a, c, tolerance) && SameSide(p, c, a, b, tolerance);
}

// p must lie in a triangle of both diagonal splits. With an inward corner, one split also covers
// area outside the quad: for (3, 3), (4, 0), (4, 4), (0, 4) the point (2.5, 2.5) is inside
// c1-c2-c3 but in neither triangle of the c0-c2 split, so it is rejected.
template <typename T>
bool PointInQuad(const Matrix<3, 1, T>& p, const Matrix<3, 1, T>& c0, const Matrix<3, 1, T>& c1,
                 const Matrix<3, 1, T>& c2, const Matrix<3, 1, T>& c3, T tolerance)
{
    return (PointInTriangle(p, c0, c1, c2, tolerance) || PointInTriangle(p, c0, c2, c3, tolerance)) &&
           (PointInTriangle(p, c1, c2, c3, tolerance) || PointInTriangle(p, c1, c3, c0, tolerance));
}

// Adds half the cross-product length of each triangle fanned from corner 0; fewer than three
// corners give 0. The areas carry no sign, so the sum is the polygon's area when it is flat and
// convex.
template <typename T>
T PolygonFanArea(Span<const Matrix<3, 1, T>> corners)
{
    T area = T(0);
    for (int i = 1; i + 1 < corners.size(); ++i)
        area += Length(Cross(Matrix<3, 1, T>(corners[i] - corners[0]), Matrix<3, 1, T>(corners[i + 1] - corners[0]))) *
                T(0.5);
    return area;
}

// The template bodies live in this source file, so other source files can link only against the
// element types instantiated here. A new public template needs an entry in this list, and a new
// element type another use of the macro.
#define TALVOR_INSTANTIATE_MATRIX_UTILITIES(T)                                                                         \
    template Matrix<2, 1, T> GetBilinearCoordinate(const Matrix<3, 1, T>&, const Matrix<3, 1, T>&,                     \
                                                   const Matrix<3, 1, T>&, const Matrix<3, 1, T>&,                     \
                                                   const Matrix<3, 1, T>&, T);                                         \
    template Matrix<2, 1, T> GetTriangleUvCoordinate(const Matrix<3, 1, T>&, const Matrix<3, 1, T>&,                   \
                                                     const Matrix<3, 1, T>&, const Matrix<3, 1, T>&);                  \
    template Matrix<2, 1, T> NearestQuadEdgeCoordinate(const Matrix<3, 1, T>&, const Matrix<3, 1, T>&,                 \
                                                       const Matrix<3, 1, T>&, const Matrix<3, 1, T>&,                 \
                                                       const Matrix<3, 1, T>&);                                        \
    template T ClosestPointOnSegment(const Matrix<3, 1, T>&, const Matrix<3, 1, T>&, const Matrix<3, 1, T>&, T*);      \
    template bool SameSide(const Matrix<3, 1, T>&, const Matrix<3, 1, T>&, const Matrix<3, 1, T>&,                     \
                           const Matrix<3, 1, T>&, T);                                                                 \
    template bool PointInTriangle(const Matrix<3, 1, T>&, const Matrix<3, 1, T>&, const Matrix<3, 1, T>&,              \
                                  const Matrix<3, 1, T>&, T);                                                          \
    template bool PointInQuad(const Matrix<3, 1, T>&, const Matrix<3, 1, T>&, const Matrix<3, 1, T>&,                  \
                              const Matrix<3, 1, T>&, const Matrix<3, 1, T>&, T);                                      \
    template T PolygonFanArea(Span<const Matrix<3, 1, T>>);

TALVOR_INSTANTIATE_MATRIX_UTILITIES(float)
TALVOR_INSTANTIATE_MATRIX_UTILITIES(double)

#undef TALVOR_INSTANTIATE_MATRIX_UTILITIES

} // namespace Talvor::Geometry
