#pragma once
// Vector operations over Matrix values: normalisation, angles, axis repair, sums, barycentric weights and
// text output. Lengths follow the rule of Matrix.h (float roots taken in double).

#include "Geometry/Native/Matrix.h"
#include "NativeTools/Span.h"

#include <cmath>
#include <ostream>
#include <vector>

namespace Talvor::Geometry
{

// Normalises in place and returns v; a zero or infinite length gives (1, 0, 0), a NaN element stays NaN.
template <typename T>
Matrix<3, 1, T>& Vector3Normalize(Matrix<3, 1, T>& v)
{
    const T length = Length(v);
    if (length == T(0) || std::isinf(length))
    {
        v = Matrix<3, 1, T>(T(1), T(0), T(0));
        return v;
    }
    const T reciprocal = T(1) / length;
    v *= reciprocal;
    return v;
}

// The normalised copy; a zero or infinite length gives (1, 0).
template <typename T>
Matrix<2, 1, T> Vector2Normalize(Matrix<2, 1, T> v)
{
    const T length = Length(v);
    if (length == T(0) || std::isinf(length))
        return Matrix<2, 1, T>(T(1), T(0));
    const T reciprocal = T(1) / length;
    v *= reciprocal;
    return v;
}

// The unsigned angle in radians; a zero-length vector gives 0 and a cosine rounded beyond 1 is clamped.
template <typename T>
T AngleBetween(const Matrix<3, 1, T>& a, const Matrix<3, 1, T>& b)
{
    T c = Dot(a, b) / (Length(b) * Length(a));
    if (!(c < T(1)))
        c = T(1);
    if (!(c > T(-1)))
        c = T(-1);
    return std::acos(c);
}

// The angle, negative when the turn from a to b is counter-clockwise seen from the tip of the axis
// (also when that test is NaN).
template <typename T>
T SignedAngleAboutAxis(const Matrix<3, 1, T>& a, const Matrix<3, 1, T>& b, const Matrix<3, 1, T>& axis)
{
    const T angle = AngleBetween(a, b);
    const T side = Dot(Cross(a, b), axis);
    return side <= T(0) ? angle : -angle;
}

template <typename T>
bool IsDotBelow(const Matrix<3, 1, T>& a, const Matrix<3, 1, T>& b, T threshold)
{
    return Dot(a, b) < threshold;
}

// Each axis column whose three elements all equal 0 (-0 included) becomes its identity column; the
// translation is untouched.
template <typename T>
void RepairZeroColumns(Matrix<3, 4, T>& m)
{
    for (int k = 0; k < 3; ++k)
        if (m(0, k) == T(0) && m(1, k) == T(0) && m(2, k) == T(0))
            for (int r = 0; r < 3; ++r)
                m(r, k) = r == k ? T(1) : T(0);
}

// start plus the vectors, added one by one in order.
template <typename T>
Matrix<3, 1, T> SumVectors(Span<const Matrix<3, 1, T>> vectors, Matrix<3, 1, T> start)
{
    for (const Matrix<3, 1, T>& v : vectors)
        start += v;
    return start;
}
template <typename T>
Matrix<3, 1, T> SumVectors(const std::vector<Matrix<3, 1, T>>& vectors)
{
    return SumVectors(Span<const Matrix<3, 1, T>>(vectors), Matrix<3, 1, T>::Zero());
}

// The mean of the corners; callers pass at least one.
template <typename T>
Matrix<3, 1, T> PolygonCentroid(Span<const Matrix<3, 1, T>> corners)
{
    Matrix<3, 1, T> sum = Matrix<3, 1, T>::Zero();
    for (const Matrix<3, 1, T>& c : corners)
        sum += c;
    return sum / static_cast<T>(corners.size());
}

// The weights (1 - u - v, u, v) of a triangle surface coordinate.
template <typename T>
Matrix<3, 1, T> TriangleWeights(const Matrix<2, 1, T>& uv)
{
    return Matrix<3, 1, T>(T(1) - uv[0] - uv[1], uv[0], uv[1]);
}

// "[ ", each element followed by a blank, then "]", in the stream's number formatting.
template <int N, typename T>
std::ostream& operator<<(std::ostream& stream, const Matrix<N, 1, T>& v)
{
    stream << "[ ";
    for (int i = 0; i < N; ++i)
        stream << v[i] << ' ';
    return stream << ']';
}

// The first count vectors (all when count < 0 or beyond the size), each followed by the separator (a
// blank for '\0'), then "..." when vectors were left out.
template <typename T>
std::ostream& PrintVectors(std::ostream& stream, const std::vector<Matrix<3, 1, T>>& vectors, int count, char separator)
{
    const int n = static_cast<int>(vectors.size());
    if (count < 0 || count > n)
        count = n;
    if (count <= 0)
        return stream;
    const char written = separator == '\0' ? ' ' : separator;
    for (int i = 0; i < count; ++i)
        stream << vectors[static_cast<std::size_t>(i)] << written;
    if (count < n)
        stream << "...";
    return stream;
}

} // namespace Talvor::Geometry
