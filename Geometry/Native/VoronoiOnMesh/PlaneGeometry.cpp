/*
 * Computes bisectors, reflections and line crossings in the plane, and turns line-hyperbola
 * crossings into ray parameters or intervals. A hyperbola query moves the line into the frame of
 * the foci, scales it so that the curve becomes x^2 - y^2 = 1, solves a quadratic there and scales
 * the points back. The branch query filters that result, and the ray and interval queries read
 * parameters from it. Points stay in the hyperbola frame throughout, so each result carries the
 * line in the same frame for measuring them.
 */
#include "Geometry/Native/VoronoiOnMesh/PlaneGeometry.h"

#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace Talvor::Geometry::VoronoiOnMesh
{

namespace
{

// An alias, not a new type, so the definitions below match the header's declarations, which spell
// out Matrix<2, 1, T>.
template <typename T>
using Vector2 = Matrix<2, 1, T>;

// The square root of a quadratic's discriminant; float discriminants are formed and rooted in double,
// where the difference of two nearly equal squares keeps its digits.
template <typename T>
std::optional<std::pair<T, T>> SolveHalfQuadratic(T f, T g, T h)
{
    // f r^2 - 2 g r + h = 0 with f != 0.
    using Wide = std::conditional_t<std::is_same_v<T, float>, double, T>;
    // The product of two floats is exact in double, so for float inputs only the subtraction
    // rounds.
    const Wide disc = Wide(g) * Wide(g) - Wide(h) * Wide(f);
    if (disc < Wide(0))
        return std::nullopt;
    const Wide root = std::sqrt(disc);
    const T root1 = static_cast<T>((Wide(g) + root) / Wide(f));
    const T root2 = static_cast<T>((Wide(g) - root) / Wide(f));
    // A tiny non-zero f can push a quotient beyond the range of T; the pair is then given up as a
    // whole.
    if (std::isinf(root1) || std::isinf(root2))
        return std::nullopt;
    return std::pair<T, T>(root1, root2);
}

// The dot product grows with the squared length of the direction: for origin (0, 0), direction (2,
// 0) and point (4, 0) it is 8, although t is 2. Its sign is still right for any non-zero
// direction, which is what the ray tests rely on.
template <typename T>
T LineParameter(const Vector2<T>& point, const Line2<T>& line)
{
    return Dot(Vector2<T>(point - line.origin), line.direction);
}

} // namespace

// For a = (0, 0) and b = (4, 0) this gives origin (2, 0) and direction (0, 4). Equal points give a
// zero direction, which describes no line.
template <typename T>
Line2<T> GetPerpendicularBisector(const Vector2<T>& a, const Vector2<T>& b)
{
    return Line2<T>{(a + b) * T(0.5), Vector2<T>(-(b.y() - a.y()), b.x() - a.x())};
}

template <typename T>
Matrix<2, 2, T> GetRotationFromXAxis(const Vector2<T>& d)
{
    const T length = Length(d);
    // Scaling by the reciprocal would multiply zero by infinity in both cases and fill the matrix
    // with NaN.
    if (length == T(0) || std::isinf(length))
        return Matrix<2, 2, T>::Identity();
    const Vector2<T> u = d * (T(1) / length);
    return Matrix<2, 2, T>(u.x(), u.y(), -u.y(), u.x());
}

template <typename T>
Matrix<2, 2, T> GetRotationToXAxis(const Vector2<T>& d)
{
    // Mirroring d in the x axis negates its angle, which inverts the rotation. For d = (3, 4) the
    // mirrored unit vector is (0.6, -0.8), and the matrix takes (0.6, 0.8) to (1, 0). The identity
    // fallback applies to the same lengths, so the two rotations stay inverse to each other there
    // too.
    return GetRotationFromXAxis(Vector2<T>(d.x(), -d.y()));
}

template <typename T>
Vector2<T> ReflectPoint(const Line2<T>& line, const Vector2<T>& p)
{
    const Vector2<T> w = line.origin - p;
    // Removing the part of w along the line leaves the step from p to its foot on the line; twice
    // that step lands on the mirror image. For the x axis and p = (3, 2), w is (-3, -2), offAxis
    // is (0, -2) and the result is (3, -2). A direction that is not unit would scale the removed
    // part wrongly.
    const Vector2<T> offAxis = w - Dot(w, line.direction) * line.direction;
    return p + T(2) * offAxis;
}

template <typename T>
std::optional<Vector2<T>> IntersectLines(const Line2<T>& a, const Line2<T>& b)
{
    const Vector2<T>& o1 = a.origin;
    const Vector2<T>& d1 = a.direction;
    const Vector2<T>& o2 = b.origin;
    const Vector2<T>& d2 = b.direction;
    const T cross = d1.x() * d2.y() - d2.x() * d1.y();
    // Coincident lines and a zero direction also end here. The test is exact, so nearly parallel
    // lines pass and may give a very distant point.
    if (cross == T(0))
        return std::nullopt;
    // A point X lies on a line exactly when its cross product with the direction equals that of
    // the origin, so k1 and k2 turn the two lines into two linear equations in X. For the x axis
    // and the vertical line through (3, 0), cross is 1, k1 is 0 and k2 is 3, giving (3, 0).
    const T k1 = o1.x() * d1.y() - o1.y() * d1.x();
    const T k2 = o2.x() * d2.y() - o2.y() * d2.x();
    return Vector2<T>((d1.x() * k2 - d2.x() * k1) / cross, (d1.y() * k2 - d2.y() * k1) / cross);
}

template <typename T>
std::optional<T> IntersectRayWithLine(const Line2<T>& ray, const Line2<T>& line)
{
    const std::optional<Vector2<T>> crossing = IntersectLines(ray, line);
    if (!crossing)
        return std::nullopt;
    const T t = LineParameter(*crossing, ray);
    // A crossing exactly at the ray's origin counts. With nearly parallel lines the parameter can
    // overflow to infinity, which is treated as no crossing.
    if (std::isinf(t) || t < T(0))
        return std::nullopt;
    return t;
}

template <typename T>
Line2<T> ToHyperbolaFrame(const Line2<T>& line, const Vector2<T>& focus1, const Vector2<T>& focus2)
{
    const Matrix<2, 2, T> toFrame = GetRotationToXAxis(Vector2<T>(focus2 - focus1));
    const Vector2<T> middle = (focus1 + focus2) * T(0.5);
    // The origin is a position and is shifted before it is rotated; the direction is only rotated,
    // so its length and the line's parameters are kept. The foci themselves land on the x axis at
    // minus and plus half their distance.
    return Line2<T>{toFrame * Vector2<T>(line.origin - middle), toFrame * line.direction};
}

template <typename T>
std::optional<HyperbolaLineIntersection<T>> IntersectLineWithUnitHyperbola(const Line2<T>& line)
{
    const T ox = line.origin.x();
    const T oy = line.origin.y();
    const T dx = line.direction.x();
    const T dy = line.direction.y();
    // The line as one coordinate of the other: y = k x + e when shallow, x = k y + e when steep; the free
    // coordinate r then solves f r^2 - 2 g r + h = 0.
    const bool shallow = std::abs(dx) > std::abs(dy);
    T k;
    T e;
    T h;
    // Dividing by the larger direction component keeps |k| at most 1. Equal magnitudes take the
    // steep form, so a 45 degree line gets k = 1 or -1 and f = 0 exactly. A vertical line x = 2
    // gives k = 0, e = 2, f = 1, g = 0, h = -3 and crosses at y = +-sqrt(3); x = 0.5 gives a
    // negative discriminant and no crossing.
    if (shallow)
    {
        k = dy / dx;
        e = (dx * oy - dy * ox) / dx;
        h = T(-1) - e * e;
    }
    else
    {
        k = dx / dy;
        e = (dy * ox - dx * oy) / dy;
        h = T(1) - e * e;
    }
    const T f = T(1) - k * k;
    const T g = k * e;

    const auto toPoint = [&](T r) { return shallow ? Vector2<T>(r, k * r + e) : Vector2<T>(k * r + e, r); };
    HyperbolaLineIntersection<T> result{Vector2<T>::Zero(), std::nullopt, line};
    if (f != T(0))
    {
        const std::optional<std::pair<T, T>> roots = SolveHalfQuadratic(f, g, h);
        if (!roots)
            return std::nullopt;
        result.first = toPoint(roots->first);
        result.second = toPoint(roots->second);
        return result;
    }
    // Parallel to an asymptote: one crossing at most.
    if (g == T(0))
        return std::nullopt;
    // With f = 0 the equation is linear. The line through (2, 0) with direction (1, 1) has e = 2,
    // g = 2 and h = -3, so y = -0.75 and x = 1.25. The case g = 0 excluded above is the asymptote
    // itself, which never meets the curve.
    const T root = h / (T(2) * g);
    if (std::isinf(root))
        return std::nullopt;
    result.first = toPoint(root);
    return result;
}

template <typename T>
std::optional<HyperbolaLineIntersection<T>> IntersectLineWithScaledHyperbola(const Vector2<T>& semiAxes,
                                                                             const Line2<T>& line)
{
    // Unequal scaling maps lines to lines but changes lengths, so parameters measured on the
    // scaled line differ from the caller's. Both semi-axes must be non-zero.
    const Matrix<2, 2, T> scale(T(1) / semiAxes.x(), T(0), T(0), T(1) / semiAxes.y());
    return IntersectLineWithUnitHyperbola(Line2<T>{scale * line.origin, scale * line.direction});
}

template <typename T>
std::optional<HyperbolaLineIntersection<T>> IntersectLineWithHyperbola(const Line2<T>& line, const Vector2<T>& focus1,
                                                                       const Vector2<T>& focus2, T c)
{
    const Vector2<T> v = focus2 - focus1;
    const T focalSquared = LengthSquared(v);
    // Two distances to the foci cannot differ by more than the foci are apart. At equality b would
    // be 0 and the scaling would divide by it.
    if (c * c >= focalSquared)
        return std::nullopt;
    const Line2<T> inFrame = ToHyperbolaFrame(line, focus1, focus2);
    const T a = c * T(0.5);
    // Foci 10 apart with c = 6 give a = 3 and b = sqrt(100 - 36) / 2 = 4.
    const T b = SquareRootOfLengthSquared(focalSquared - c * c) * T(0.5);
    const std::optional<HyperbolaLineIntersection<T>> scaled =
        IntersectLineWithScaledHyperbola(Vector2<T>(a, b), inFrame);
    if (!scaled)
        return std::nullopt;
    const auto unscale = [&](const Vector2<T>& p) { return Vector2<T>(a * p.x(), b * p.y()); };
    // The points are unscaled again, so they are paired with the unscaled line; the scaled one
    // would give wrong parameters.
    HyperbolaLineIntersection<T> result{unscale(scaled->first), std::nullopt, inFrame};
    if (scaled->second)
        result.second = unscale(*scaled->second);
    return result;
}

template <typename T>
std::optional<HyperbolaLineIntersection<T>>
IntersectLineWithHyperbolaBranch(const Line2<T>& line, const Vector2<T>& focus1, const Vector2<T>& focus2, T c)
{
    std::optional<HyperbolaLineIntersection<T>> result = IntersectLineWithHyperbola(line, focus1, focus2, c);
    if (!result)
        return std::nullopt;
    // After ordering by x, a negative first.x means that at least one crossing lies on the focus1
    // branch. For foci (-5, 0) and (5, 0), c = 6 and the x axis, the crossings are x = -3 and x =
    // 3; the second moves into first and second is emptied.
    if (result->second && result->first.x() > result->second->x())
        std::swap(result->first, *result->second);
    if (result->first.x() < T(0))
    {
        if (!result->second || result->second->x() < T(0))
            return std::nullopt;
        result->first = *result->second;
        result->second.reset();
    }
    return result;
}

template <typename T>
std::optional<T> IntersectRayWithHyperbolaBranch(const Line2<T>& ray, const Vector2<T>& focus1,
                                                 const Vector2<T>& focus2, T c)
{
    const std::optional<HyperbolaLineIntersection<T>> branch = IntersectLineWithHyperbolaBranch(ray, focus1, focus2, c);
    if (!branch)
        return std::nullopt;
    // The frame differs from the caller's by a rotation and a translation, so parameters agree.
    const T t1 = LineParameter(branch->first, branch->line);
    if (!branch->second)
    {
        if (t1 >= T(0))
            return t1;
        return std::nullopt;
    }
    const T t2 = LineParameter(*branch->second, branch->line);
    // The crossings are ordered by x, not along the ray, so the parameters must be compared. When
    // the ray starts between them, only the one ahead qualifies.
    if (t1 >= T(0) && t2 >= T(0))
        return t2 < t1 ? t2 : t1;
    if (t1 >= T(0))
        return t1;
    if (t2 >= T(0))
        return t2;
    return std::nullopt;
}

template <typename T>
std::optional<LineInterval<T>> GetHyperbolaBranchInterval(const Line2<T>& line, const Vector2<T>& focus1,
                                                          const Vector2<T>& focus2, T c)
{
    const std::optional<HyperbolaLineIntersection<T>> branch =
        IntersectLineWithHyperbolaBranch(line, focus1, focus2, c);
    if (!branch)
        return std::nullopt;
    constexpr T infinity = std::numeric_limits<T>::infinity();
    const T t1 = LineParameter(branch->first, branch->line);
    if (branch->second)
    {
        const T t2 = LineParameter(*branch->second, branch->line);
        // A line heading toward -x meets the larger x first, so the parameters are sorted here.
        // With foci (-5, 0) and (5, 0) and c = 6, the upward unit line through (5, 0) gives about
        // (-5.33, 5.33).
        return t2 < t1 ? LineInterval<T>{t2, t1} : LineInterval<T>{t1, t2};
    }
    // One crossing: the line enters the branch's inside there when it heads toward +x.
    if (branch->line.direction.x() > T(0))
        return LineInterval<T>{t1, infinity};
    return LineInterval<T>{-infinity, t1};
}

template <typename T>
Vector2<T> GetHyperbolaTangent(const Vector2<T>& p, const Vector2<T>& focus1, const Vector2<T>& focus2, T c)
{
    const Vector2<T> v = focus2 - focus1;
    const T focalSquared = LengthSquared(v);
    if (c * c >= focalSquared)
        return v;
    const Vector2<T> local = GetRotationToXAxis(v) * Vector2<T>(p - (focus1 + focus2) * T(0.5));
    // Only the squares of the semi-axes are needed, so no root is taken and the sign of c has no
    // effect; c must not be 0, because aSquared is a divisor. At the vertex (3, 0) with a = 3 and
    // b = 4 the local tangent is (0, 1/3), straight up.
    const T halfC = c * T(0.5);
    const T aSquared = halfC * halfC;
    const T bSquared = (focalSquared - c * c) * T(0.25);
    // The gradient of x^2 / a^2 - y^2 / b^2 turned by +90 degrees, back in the caller's frame.
    return GetRotationFromXAxis(v) * Vector2<T>(local.y() / bSquared, local.x() / aSquared);
}

// The template bodies are visible only in this source file, so each function declared in the
// header needs its line here for callers elsewhere to link; a changed signature must be changed
// here as well.
#define TALVOR_INSTANTIATE_PLANE_GEOMETRY(T)                                                                           \
    template Line2<T> GetPerpendicularBisector(const Vector2<T>&, const Vector2<T>&);                                  \
    template Matrix<2, 2, T> GetRotationFromXAxis(const Vector2<T>&);                                                  \
    template Matrix<2, 2, T> GetRotationToXAxis(const Vector2<T>&);                                                    \
    template Vector2<T> ReflectPoint(const Line2<T>&, const Vector2<T>&);                                              \
    template std::optional<Vector2<T>> IntersectLines(const Line2<T>&, const Line2<T>&);                               \
    template std::optional<T> IntersectRayWithLine(const Line2<T>&, const Line2<T>&);                                  \
    template Line2<T> ToHyperbolaFrame(const Line2<T>&, const Vector2<T>&, const Vector2<T>&);                         \
    template std::optional<HyperbolaLineIntersection<T>> IntersectLineWithUnitHyperbola(const Line2<T>&);              \
    template std::optional<HyperbolaLineIntersection<T>> IntersectLineWithScaledHyperbola(const Vector2<T>&,           \
                                                                                          const Line2<T>&);            \
    template std::optional<HyperbolaLineIntersection<T>> IntersectLineWithHyperbola(                                   \
        const Line2<T>&, const Vector2<T>&, const Vector2<T>&, T);                                                     \
    template std::optional<HyperbolaLineIntersection<T>> IntersectLineWithHyperbolaBranch(                             \
        const Line2<T>&, const Vector2<T>&, const Vector2<T>&, T);                                                     \
    template std::optional<T> IntersectRayWithHyperbolaBranch(const Line2<T>&, const Vector2<T>&, const Vector2<T>&,   \
                                                              T);                                                      \
    template std::optional<LineInterval<T>> GetHyperbolaBranchInterval(const Line2<T>&, const Vector2<T>&,             \
                                                                       const Vector2<T>&, T);                          \
    template Vector2<T> GetHyperbolaTangent(const Vector2<T>&, const Vector2<T>&, const Vector2<T>&, T);

// These two are the only scalar types provided; another one needs its own line.
TALVOR_INSTANTIATE_PLANE_GEOMETRY(float)
TALVOR_INSTANTIATE_PLANE_GEOMETRY(double)

#undef TALVOR_INSTANTIATE_PLANE_GEOMETRY

} // namespace Talvor::Geometry::VoronoiOnMesh
