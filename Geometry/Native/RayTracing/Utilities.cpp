/*
 * Turns a point into surface coordinates by corner count, with GetUvCoordinate as the dispatcher.
 * Three corners go straight to barycentric weights; four corners go to the bilinear inverse, which
 * solves a quadratic for v and then derives u, with the nearest boundary point as fallback. Larger
 * polygons are first searched for the sub-quad containing the point, and that sub-quad then takes
 * the same inverse and fallback. A negative u is the signal between these steps that no bilinear
 * coordinate was found.
 */
#include "Geometry/Native/RayTracing/Utilities.h"

#include "Geometry/Native/MatrixUtilities.h"
#include "Geometry/Native/RayTracing/PointQueryCallbacks.h"
#include "NativeTools/AssertionHandler.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Talvor::RayTracing
{

namespace
{

// An absolute cut-off for lengths, squared lengths and polynomial coefficients alike, so it does
// not scale with the polygon. A square of side 0.0005 has diagonals whose cross product is 5e-7,
// below this limit, and is treated as degenerate.
constexpr float Epsilon = 2e-6f;
// Accepted coordinates are clamped to 0 or more, so testing u < 0 is enough to recognise this
// value.
const UvCoordinate NoCoordinate{-1.0f, -1.0f};

float Component(const Float4& p, int axis) noexcept
{
    return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}

float Clamp01(float value) noexcept
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

Float4 Midpoint(const Float4& a, const Float4& b) noexcept
{
    return (a + b) * 0.5f;
}

// kind decides which roots may be read: r0 for One, both for Two, neither for None or Any. Any
// means the equation holds for every v.
struct Roots
{
    enum Kind
    {
        None,
        Any,
        One,
        Two
    } kind = None;
    float r0 = 0.0f;
    float r1 = 0.0f;
};

// Solves a2 v² + a1 v + a0 = 0. For 1, -3, 2 the discriminant is 1 and the roots are r0 = 1 and r1
// = 2; with a negative a2, r0 is the larger root, so callers cannot rely on their order.
Roots SolveForV(double a2, double a1, double a0) noexcept
{
    const double epsilon = Epsilon;
    // A parallelogram has no v² term. It must be solved as a linear equation, because the
    // quadratic formula would divide by nearly zero.
    if (std::fabs(a2) < epsilon)
    {
        if (std::fabs(a1) < epsilon)
            return {std::fabs(a0) < epsilon ? Roots::Any : Roots::None};
        return {Roots::One, static_cast<float>(-a0 / a1)};
    }
    // Without a constant term v factors out, so one root is exactly 0. This happens when the point
    // lies on the line through p0 and p1.
    if (std::fabs(a0) < epsilon)
    {
        if (std::fabs(a1) < epsilon)
            return {Roots::One, 0.0f};
        return {Roots::Two, 0.0f, static_cast<float>(-a1 / a2)};
    }
    const double disc = a1 * a1 - 4.0 * a2 * a0;
    if (disc <= 0.0)
        return {Roots::None};
    const double root = std::sqrt(disc);
    if (root < epsilon)
        return {Roots::One, static_cast<float>(-a1 / (2.0 * a2))};
    return {Roots::Two, static_cast<float>((-a1 - root) / (2.0 * a2)), static_cast<float>((root - a1) / (2.0 * a2))};
}

} // namespace

UvCoordinate GetBilinearCoordinate(const Float4& point, const Float4& p0, const Float4& p1, const Float4& p2,
                                   const Float4& p3, float tolerance)
{
    // The surface is p0 + u e + v f + u v g, so h - v f must be parallel to e + v g. Setting their
    // 2D cross product to zero removes u and leaves the quadratic in v.
    const Float4 e = p1 - p0;
    const Float4 f = p3 - p0;
    const Float4 g = p0 - p1 + p2 - p3;
    const Float4 h = point - p0;

    // The cross product of the diagonals approximates the quad's normal. Dropping its largest axis
    // projects the quad to the plane where it keeps the most area; parallel diagonals leave no
    // usable plane.
    const Float4 normal = Cross3(p1 - p3, p2 - p0);
    int k = 0;
    float largest = std::fabs(normal.x);
    if (std::fabs(normal.y) > largest)
    {
        k = 1;
        largest = std::fabs(normal.y);
    }
    if (std::fabs(normal.z) > largest)
    {
        k = 2;
        largest = std::fabs(normal.z);
    }
    if (largest < Epsilon)
        return NoCoordinate;
    const int i = k == 0 ? 2 : 0;
    const int j = k == 1 ? 2 : 1;
    const float ei = Component(e, i), ej = Component(e, j);
    const float fi = Component(f, i), fj = Component(f, j);
    const float gi = Component(g, i), gj = Component(g, j);
    const float hi = Component(h, i), hj = Component(h, j);

    // For the unit square and the point (0.25, 0.5), a2 = 0, a1 = 1 and a0 = -0.5, which gives v =
    // 0.5 and then u = 0.25.
    const double a2 = double(gi * fj) - double(fi * gj);
    const double a1 = double(ei * fj) - double(ej * fi) + double(hi * gj) - double(hj * gi);
    const double a0 = double(hi * ej) - double(hj * ei);
    const Roots roots = SolveForV(a2, a1, a0);

    const float low = -tolerance;
    const float high = 1.0f + tolerance;
    const auto inRange = [&](float x) { return low <= x && x <= high; };

    if (roots.kind == Roots::None)
        return NoCoordinate;
    // Every v fits, so v is fixed at 0 and u is measured along p0-p1, on axis j when e is too
    // short on axis i.
    if (roots.kind == Roots::Any)
    {
        const float u = std::fabs(ei) < Epsilon ? hj / ej : hi / ei;
        return inRange(u) ? UvCoordinate{Clamp01(u), 0.0f} : NoCoordinate;
    }

    // A root for v can be in range while its u is not. Only when r0 was tried first is r1 still
    // left to try, so the loop runs at most twice.
    const bool firstOfTwo = roots.kind == Roots::Two && inRange(roots.r0);
    float candidate = roots.kind == Roots::Two && !firstOfTwo ? roots.r1 : roots.r0;
    for (bool retried = false;; retried = true)
    {
        if (!inRange(candidate))
            return NoCoordinate;
        // v is clamped before u is computed, so that u belongs to the v that is returned.
        const float v = Clamp01(candidate);
        float u = 0.0f;
        const float denominatorI = ei + v * gi;
        if (std::fabs(denominatorI) >= Epsilon)
            u = (hi - v * fi) / denominatorI;
        else
        {
            const float denominatorJ = ej + v * gj;
            u = std::fabs(denominatorJ) < Epsilon ? 0.0f : (hj - v * fj) / denominatorJ;
        }
        if (inRange(u))
            return {Clamp01(u), v};
        if (!firstOfTwo || retried || !inRange(roots.r1))
            return NoCoordinate;
        candidate = roots.r1;
    }
}

UvCoordinate GetTriangleUvCoordinateSimd(const Float4& point, const Float4& a, const Float4& b, const Float4& c)
{
    const Float4 ab = b - a;
    const Float4 ac = c - a;
    const float ab2 = LengthSquared3(ab);
    const float ac2 = LengthSquared3(ac);
    const float l = Length3(point - a);
    // These limits apply to squared lengths, so corners closer than about 0.0014 count as
    // coinciding. The result is then a plain distance ratio, which is never negative and can
    // exceed 1.
    if (ab2 <= Epsilon)
        return ac2 > Epsilon ? UvCoordinate{0.0f, l / std::sqrt(ac2)} : UvCoordinate{0.0f, 0.0f};
    if (ac2 <= Epsilon || LengthSquared3(b - c) <= Epsilon)
        return {l / std::sqrt(ab2), 0.0f};
    const Float4 ap = point - a;
    const float d01 = Dot3(ab, ac);
    const float d20 = Dot3(ap, ab);
    const float d21 = Dot3(ap, ac);
    // With a = (0, 0), b = (2, 0), c = (0, 4) and the point (1, 1), the denominator is 64 and the
    // weights are 32 / 64 = 0.5 and 16 / 64 = 0.25. Points outside the triangle get weights
    // outside [0, 1], as nothing is clamped.
    const float denominator = ab2 * ac2 - d01 * d01;
    return {(ac2 * d20 - d01 * d21) / denominator, (ab2 * d21 - d01 * d20) / denominator};
}

UvCoordinate GetQuadEdgeUvCoordinateSimd(const Float4& point, const Float4& p0, const Float4& p1, const Float4& p2,
                                         const Float4& p3)
{
    return Geometry::NearestQuadEdgeCoordinateOf<float>(point, p0, p1, p2, p3, &ClosestPointOnSegmentSimd);
}

bool IsOnSameSideSimd(const Float4& x, const Float4& y, const Float4& z, const Float4& w, float tolerance)
{
    const Float4 line = w - z;
    // The dot product grows with the fourth power of the lengths, so tolerance is not a distance
    // here.
    return Dot3(Cross3(x - z, line), Cross3(y - z, line)) >= -tolerance;
}

bool IsPointInTriangleSimd(const Float4& point, const Float4& a, const Float4& b, const Float4& c, float tolerance)
{
    // Each corner serves once as the reference for the opposite edge. An offset perpendicular to
    // the plane does not affect the result, so a point off the plane is judged by its projection.
    return IsOnSameSideSimd(point, a, b, c, tolerance) && IsOnSameSideSimd(point, b, a, c, tolerance) &&
           IsOnSameSideSimd(point, c, a, b, tolerance);
}

bool IsPointInQuadSimd(const Float4& point, const Float4& q0, const Float4& q1, const Float4& q2, const Float4& q3,
                       float tolerance)
{
    // Both splits must contain the point. In a concave quad the split along the outer diagonal
    // also covers the notch, and the other split rules it out.
    return (IsPointInTriangleSimd(point, q0, q1, q2, tolerance) ||
            IsPointInTriangleSimd(point, q0, q2, q3, tolerance)) &&
           (IsPointInTriangleSimd(point, q1, q2, q3, tolerance) || IsPointInTriangleSimd(point, q0, q1, q3, tolerance));
}

UvCoordinate GetUvCoordinate(const Float4& point, Span<const Float4> corners, float tolerance)
{
    const int n = corners.size();
    if (n == 3)
        return GetTriangleUvCoordinateSimd(point, corners[0], corners[1], corners[2]);
    if (n == 4)
    {
        const UvCoordinate uv = GetBilinearCoordinate(point, corners[0], corners[1], corners[2], corners[3], tolerance);
        return uv.x() < 0.0f ? GetQuadEdgeUvCoordinateSimd(point, corners[0], corners[1], corners[2], corners[3]) : uv;
    }
    if (n >= 1)
    {
        Float4 sum;
        for (const Float4& corner : corners)
            sum = sum + corner;
        const float count = static_cast<float>(n);
        const Float4 centroid{sum.x / count, sum.y / count, sum.z / count, sum.w / count};
        for (int i = 0; i < n; ++i)
        {
            const Float4& q0 = corners[i];
            // Neighbour indices wrap around, so the last corner pairs with corner 0. Adjacent
            // sub-quads share an edge from a midpoint to the centroid, and a point on it goes to
            // the lower index.
            const Float4 q1 = Midpoint(q0, corners[i + 1 < n ? i + 1 : 0]);
            const Float4 q3 = Midpoint(q0, corners[i > 0 ? i - 1 : n - 1]);
            if (!IsPointInQuadSimd(point, q0, q1, centroid, q3, tolerance))
                continue;
            // The integer part of u must stay i: a coordinate at the far edge of the sub-quad (u = 1)
            // is lowered by the tolerance, also when it comes from the boundary fallback.
            UvCoordinate uv = GetBilinearCoordinate(point, q0, q1, centroid, q3, tolerance);
            // With a tolerance of 0.001, u = 1 becomes 0.999, while the marker -1 stays negative
            // and still reaches the fallback below.
            if (tolerance > 1.0f - uv.x())
                uv.x() -= tolerance;
            if (uv.x() < 0.0f)
            {
                uv = GetQuadEdgeUvCoordinateSimd(point, q0, q1, centroid, q3);
                if (tolerance > 1.0f - uv.x())
                    uv.x() -= tolerance;
            }
            // A tolerance too small to lower u below 1 must not let the sum round up to the next sub-quad.
            return {std::min(uv.x() + static_cast<float>(i), std::nextafter(static_cast<float>(i + 1), 0.0f)), uv.y()};
        }
    }
    ReportAssertionFailure(GetAssertionHandler(), TALVOR_SOURCE_LOCATION(), nullptr, "");
    throw std::logic_error("Assert failed");
}

bool IsIdentityTransform3X4(const Geometry::Matrix<3, 4, float>* transform)
{
    // The check must come first because the comparison dereferences the pointer.
    if (transform == nullptr)
        ThrowAssertionFailure("transform != nullptr", "", TALVOR_SOURCE_LOCATION());
    return *transform == Geometry::Matrix<3, 4, float>::Identity();
}

} // namespace Talvor::RayTracing
