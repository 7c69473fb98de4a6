#pragma once
// Fixed-size matrix value over int, float or double, stored column by column: row r, column c is element
// c * R + r. A plain value: no heap storage, no virtual functions; the default constructor leaves the
// elements unset. Matrix<3,1,T> is the 3-vector, Matrix<2,1,T> the 2-vector and Matrix<3,4,T> the affine
// transform whose columns are the x axis, the y axis, the z axis and the translation.
//
// Float lengths: the sum of squares is formed in float, its square root taken in double and rounded
// back to float. Double lengths stay in double; int lengths take the double root truncated to int.

#include <cmath>
#include <type_traits>

namespace Talvor::Geometry
{

template <int R, int C, typename T>
class Matrix;

namespace Detail
{
template <typename T>
Matrix<3, 4, T> LookAtFrame(const Matrix<3, 1, T>& origin, const Matrix<3, 1, T>& direction, const Matrix<3, 1, T>& up);
} // namespace Detail

template <int R, int C, typename T>
class Matrix
{
    static_assert(R > 0 && C > 0, "a matrix has at least one row and one column");
    static_assert(std::is_arithmetic_v<T>, "matrix elements are scalars");

public:
    using value_type = T;
    static constexpr int Rows = R;
    static constexpr int Columns = C;
    static constexpr int Size = R * C;

    Matrix() = default;

    // All R * C elements in storage order (column by column).
    template <typename... A>
    requires(sizeof...(A) == R * C && (std::is_convertible_v<A, T> && ...)) constexpr explicit(R* C == 1)
        Matrix(A... values)
        : elements_{static_cast<T>(values)...}
    {
    }

    // Every element 0.
    static constexpr Matrix Zero()
    {
        Matrix m;
        m.Fill(T(0));
        return m;
    }

    // 1 where the row equals the column, 0 elsewhere; for Matrix<3,4,T> the identity transform.
    static constexpr Matrix Identity()
    {
        Matrix m;
        for (int c = 0; c < C; ++c)
            for (int r = 0; r < R; ++r)
                m(r, c) = r == c ? T(1) : T(0);
        return m;
    }

    // The frame whose z axis is the unit direction, x axis perpendicular to up and direction, y axis
    // direction x x, translation origin. A direction whose squared length is not within 1e-4 of 1 is
    // reported as a failed assertion (no throw) and gives the identity.
    static Matrix LookAt(const Matrix<3, 1, T>& origin, const Matrix<3, 1, T>& direction,
                         const Matrix<3, 1, T>& up) requires(R == 3 && C == 4 && std::is_floating_point_v<T>)
    {
        return Detail::LookAtFrame<T>(origin, direction, up);
    }

    // Sets every element to the value.
    constexpr void Fill(T value)
    {
        for (T& e : elements_)
            e = value;
    }

    // Element by storage index; index must be below R * C.
    constexpr T& operator[](int index) { return elements_[index]; }
    constexpr const T& operator[](int index) const { return elements_[index]; }
    // Element by row and column; both must be in range.
    constexpr T& operator()(int row, int column) { return elements_[column * R + row]; }
    constexpr const T& operator()(int row, int column) const { return elements_[column * R + row]; }

    constexpr T& x() { return elements_[0]; }
    constexpr T x() const { return elements_[0]; }
    constexpr T& y() requires(R* C >= 2) { return elements_[1]; }
    constexpr T y() const requires(R* C >= 2) { return elements_[1]; }
    constexpr T& z() requires(R* C >= 3) { return elements_[2]; }
    constexpr T z() const requires(R* C >= 3) { return elements_[2]; }

    constexpr T* data() { return elements_; }
    constexpr const T* data() const { return elements_; }
    constexpr T* begin() { return elements_; }
    constexpr T* end() { return elements_ + R * C; }
    constexpr const T* begin() const { return elements_; }
    constexpr const T* end() const { return elements_ + R * C; }

    // Column c (below C) as a column vector.
    constexpr Matrix<R, 1, T> Column(int c) const
    {
        Matrix<R, 1, T> v;
        for (int r = 0; r < R; ++r)
            v[r] = elements_[c * R + r];
        return v;
    }
    constexpr void SetColumn(int c, const Matrix<R, 1, T>& v)
    {
        for (int r = 0; r < R; ++r)
            elements_[c * R + r] = v[r];
    }

    // Every element converted to U.
    template <typename U>
    constexpr Matrix<R, C, U> Cast() const
    {
        Matrix<R, C, U> m;
        for (int i = 0; i < R * C; ++i)
            m[i] = static_cast<U>(elements_[i]);
        return m;
    }

    constexpr Matrix& operator+=(const Matrix& b)
    {
        for (int i = 0; i < R * C; ++i)
            elements_[i] += b.elements_[i];
        return *this;
    }
    constexpr Matrix& operator-=(const Matrix& b)
    {
        for (int i = 0; i < R * C; ++i)
            elements_[i] -= b.elements_[i];
        return *this;
    }
    constexpr Matrix& operator*=(T s)
    {
        for (T& e : elements_)
            e *= s;
        return *this;
    }
    // A division per element (not a multiplication by 1/s); int quotients truncate toward zero.
    constexpr Matrix& operator/=(T s)
    {
        for (T& e : elements_)
            e /= s;
        return *this;
    }

    // True when every pair of elements compares equal; any NaN makes it false.
    friend constexpr bool operator==(const Matrix& a, const Matrix& b)
    {
        for (int i = 0; i < R * C; ++i)
            if (!(a.elements_[i] == b.elements_[i]))
                return false;
        return true;
    }

private:
    T elements_[R * C];
};

using Vector3f = Matrix<3, 1, float>;
using Vector3d = Matrix<3, 1, double>;
using Vector2f = Matrix<2, 1, float>;
using Vector2d = Matrix<2, 1, double>;

template <int R, int C, typename T>
constexpr Matrix<R, C, T> operator+(Matrix<R, C, T> a, const Matrix<R, C, T>& b)
{
    return a += b;
}
template <int R, int C, typename T>
constexpr Matrix<R, C, T> operator-(Matrix<R, C, T> a, const Matrix<R, C, T>& b)
{
    return a -= b;
}
// Every element negated, so 0 becomes -0.
template <int R, int C, typename T>
constexpr Matrix<R, C, T> operator-(Matrix<R, C, T> a)
{
    for (T& e : a)
        e = -e;
    return a;
}
template <int R, int C, typename T>
constexpr Matrix<R, C, T> operator*(Matrix<R, C, T> a, std::type_identity_t<T> s)
{
    return a *= s;
}
template <int R, int C, typename T>
constexpr Matrix<R, C, T> operator*(std::type_identity_t<T> s, Matrix<R, C, T> a)
{
    return a *= s;
}
template <int R, int C, typename T>
constexpr Matrix<R, C, T> operator/(Matrix<R, C, T> a, std::type_identity_t<T> s)
{
    return a /= s;
}

// The element-wise product.
template <int R, int C, typename T>
constexpr Matrix<R, C, T> ElementProduct(Matrix<R, C, T> a, const Matrix<R, C, T>& b)
{
    for (int i = 0; i < R * C; ++i)
        a[i] *= b[i];
    return a;
}

// The matrix product.
template <int R, int K, int C, typename T>
constexpr Matrix<R, C, T> operator*(const Matrix<R, K, T>& a, const Matrix<K, C, T>& b)
{
    Matrix<R, C, T> m;
    for (int c = 0; c < C; ++c)
        for (int r = 0; r < R; ++r)
        {
            T s = T(0);
            for (int k = 0; k < K; ++k)
                s += a(r, k) * b(k, c);
            m(r, c) = s;
        }
    return m;
}

// The transform applied to a point: x * p.x + y * p.y + z * p.z + translation.
template <typename T>
constexpr Matrix<3, 1, T> operator*(const Matrix<3, 4, T>& m, const Matrix<3, 1, T>& p)
{
    Matrix<3, 1, T> q;
    for (int r = 0; r < 3; ++r)
        q[r] = m(r, 0) * p[0] + m(r, 1) * p[1] + m(r, 2) * p[2] + m(r, 3);
    return q;
}

// The transform's linear part applied to a direction (no translation).
template <typename T>
constexpr Matrix<3, 1, T> TransformDirection(const Matrix<3, 4, T>& m, const Matrix<3, 1, T>& d)
{
    Matrix<3, 1, T> q;
    for (int r = 0; r < 3; ++r)
        q[r] = m(r, 0) * d[0] + m(r, 1) * d[1] + m(r, 2) * d[2];
    return q;
}

// The first three columns of a transform.
template <typename T>
constexpr Matrix<3, 3, T> LinearPart(const Matrix<3, 4, T>& m)
{
    Matrix<3, 3, T> l;
    for (int i = 0; i < 9; ++i)
        l[i] = m[i];
    return l;
}

// The products of corresponding elements summed from zero in index order.
template <int N, typename T>
constexpr T Dot(const Matrix<N, 1, T>& a, const Matrix<N, 1, T>& b)
{
    T s = T(0);
    for (int i = 0; i < N; ++i)
        s += a[i] * b[i];
    return s;
}

template <typename T>
constexpr Matrix<3, 1, T> Cross(const Matrix<3, 1, T>& a, const Matrix<3, 1, T>& b)
{
    return Matrix<3, 1, T>(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]);
}

// The 2-D cross product a.x * b.y - a.y * b.x.
template <typename T>
constexpr T operator%(const Matrix<2, 1, T>& a, const Matrix<2, 1, T>& b)
{
    return a[0] * b[1] - a[1] * b[0];
}

// The squared length: the squared elements summed in T in index order.
template <int N, typename T>
constexpr T LengthSquared(const Matrix<N, 1, T>& v)
{
    return Dot(v, v);
}

// The square root of a squared length by the length rule of the element type.
template <typename T>
inline T SquareRootOfLengthSquared(T lengthSquared)
{
    if constexpr (std::is_same_v<T, double>)
        return std::sqrt(lengthSquared);
    else
        return static_cast<T>(std::sqrt(static_cast<double>(lengthSquared)));
}

template <int N, typename T>
inline T Length(const Matrix<N, 1, T>& v)
{
    return SquareRootOfLengthSquared(LengthSquared(v));
}

// The inverse transform. With checkIdentity a transform within 1e-6 of the identity on every element
// comes back unchanged; with checkOrthonormal a transform whose axes are not unit length and mutually
// perpendicular (within 1e-5) takes the general inverse, else the rigid transpose is used. A singular
// transform gives all zeros.
template <typename T>
Matrix<3, 4, T> Inverse(const Matrix<3, 4, T>& m, bool checkOrthonormal, bool checkIdentity);
template <typename T>
Matrix<3, 4, T> Inverse(const Matrix<3, 4, T>& m)
{
    return Inverse(m, true, true);
}
// The general inverse by cofactors; a zero determinant gives the zero matrix.
template <typename T>
Matrix<4, 4, T> Inverse(const Matrix<4, 4, T>& m);

// The homogeneous form of a transform (bottom row 0, 0, 0, 1).
template <typename T>
Matrix<4, 4, T> ExpandTo4x4(const Matrix<3, 4, T>& m);
// The top three rows of each column.
template <typename T>
Matrix<3, 4, T> ReduceTo3x4(const Matrix<4, 4, T>& m);

// The fallback x axis of LookAt for a direction d: (-d.y, d.x, 0) normalised, or (1, 0, 0) when
// |d.x| + |d.y| < 0.001.
Matrix<3, 1, double> PerpendicularAxis(const Matrix<3, 1, double>& d);

} // namespace Talvor::Geometry
