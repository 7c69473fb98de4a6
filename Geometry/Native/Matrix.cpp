/*
 * Builds look-at frames and inverts 3x4 and 4x4 matrices in float and double. A 3x4 matrix is
 * treated as three axis columns and a translation column above an implied bottom row 0 0 0 1. Its
 * inverse takes the cheapest route the flags allow: the input itself, the transpose, or the full
 * 4x4 inverse reached by expanding and then reducing again.
 */
#include "Geometry/Native/Matrix.h"

#include "Geometry/Native/VectorUtilities.h"
#include "NativeTools/AssertionHandler.h"
#include "NativeTools/NearEqual.h"

#include <cmath>
#include <fmt/format.h>
#include <string>

namespace Talvor::Geometry
{

namespace
{

// Gives the failed check in LookAtFrame a function name that carries the element type, which a
// bare __func__ would not show.
template <typename T>
constexpr const char* LookAtFunctionName()
{
    if constexpr (std::is_same_v<T, float>)
        return "Talvor::Geometry::Matrix<3,4,float>::LookAt";
    else
        return "Talvor::Geometry::Matrix<3,4,double>::LookAt";
}

// The single-precision 1e-5 bound, widened for double.
template <typename T>
constexpr T AxisTolerance()
{
    // For double this is the float nearest to 1e-5, about 9.9999997e-6, so both types compare
    // against the same bound.
    return static_cast<T>(1e-5f);
}

// Turns the x-y part of d by 90 degrees, which makes the dot product with d zero: (0.6, 0, 0.8)
// gives (0, 0.6, 0) before normalising. When d runs almost along z that part is too short to
// normalise well, so the x axis is used; it is then perpendicular only to within 0.001.
template <typename T>
Matrix<3, 1, T> PerpendicularAxisOf(const Matrix<3, 1, T>& d)
{
    Matrix<3, 1, T> x(-d[1], d[0], T(0));
    const T planarSize = std::abs(d[0]) + std::abs(d[1]);
    if (static_cast<double>(planarSize) < 0.001)
        x = Matrix<3, 1, T>(T(1), T(0), T(0));
    return Vector3Normalize(x);
}

} // namespace

namespace Detail
{

// Columns are x = up x direction, y = direction x x, then direction and origin, a right-handed
// frame. Direction (0, 0, 1) with up (0, 1, 0) gives the identity axes.
template <typename T>
Matrix<3, 4, T> LookAtFrame(const Matrix<3, 1, T>& origin, const Matrix<3, 1, T>& direction, const Matrix<3, 1, T>& up)
{
    Matrix<3, 4, T> frame = Matrix<3, 4, T>::Identity();
    const T directionLengthSquared = LengthSquared(direction);
    // The direction becomes a column as it is, without normalising, so it has to arrive with unit
    // length.
    if (!Talvor::NearEqual(directionLengthSquared, T(1), T(1e-4)))
    {
        const std::string message =
            fmt::format("Vector [{}, {}, {}] has length squared {}, which is not close enough to 1",
                        static_cast<double>(direction[0]), static_cast<double>(direction[1]),
                        static_cast<double>(direction[2]), static_cast<double>(directionLengthSquared));
        ReportAssertionFailure(GetAssertionHandler(), Log::SourceLocation(__FILE__, LookAtFunctionName<T>(), __LINE__),
                               "Talvor::NearEqual( directionLengthSquared, T( 1 ), T( 1e-4 ) )", message.c_str());
        // If the report returns, the caller gets the identity, without the origin.
        return frame;
    }

    Matrix<3, 1, T> x = Cross(up, direction);
    const T length = Length(x);
    // The length is |up| times the sine of the angle to direction, so a zero up vector or one
    // parallel to direction ends here; dividing by it would blow up rounding noise or give NaN.
    if (length < AxisTolerance<T>())
        x = PerpendicularAxisOf(direction);
    else
        x /= length;
    // Needs no normalising, since x and direction are unit vectors and perpendicular, or very
    // nearly so after the fallback.
    const Matrix<3, 1, T> y = Cross(direction, x);

    frame.SetColumn(0, x);
    frame.SetColumn(1, y);
    frame.SetColumn(2, direction);
    frame.SetColumn(3, origin);
    return frame;
}

template Matrix<3, 4, float> LookAtFrame(const Matrix<3, 1, float>&, const Matrix<3, 1, float>&,
                                         const Matrix<3, 1, float>&);
template Matrix<3, 4, double> LookAtFrame(const Matrix<3, 1, double>&, const Matrix<3, 1, double>&,
                                          const Matrix<3, 1, double>&);

} // namespace Detail

Matrix<3, 1, double> PerpendicularAxis(const Matrix<3, 1, double>& d)
{
    return PerpendicularAxisOf(d);
}

// Without checkOrthonormal the axes are taken as orthonormal untested: a uniform scale of 2 would
// then come back as 2 instead of 0.5.
template <typename T>
Matrix<3, 4, T> Inverse(const Matrix<3, 4, T>& m, bool checkOrthonormal, bool checkIdentity)
{
    if (checkIdentity)
    {
        bool nearIdentity = true;
        for (int c = 0; c < 4 && nearIdentity; ++c)
            for (int r = 0; r < 3; ++r)
            {
                const T e = m(r, c) - (r == c ? T(1) : T(0));
                // Written as a negated range test so that a NaN element counts as not identity.
                if (!(-T(1e-6) < e && e < T(1e-6)))
                {
                    nearIdentity = false;
                    break;
                }
            }
        // The input is returned, not its inverse, so a translation of 5e-7 keeps its sign.
        if (nearIdentity)
            return m;
    }

    bool general = false;
    if (checkOrthonormal)
    {
        // Unit axes are not enough for the transpose to be the inverse: they must also be perpendicular.
        for (int k = 0; k < 3 && !general; ++k)
            general = std::abs(LengthSquared(m.Column(k)) - T(1)) > AxisTolerance<T>();
        // The pairs are columns 0-1, 1-2 and 2-0. A mirrored frame passes too, and the transpose
        // is still its inverse.
        for (int k = 0; k < 3 && !general; ++k)
            general = std::abs(Dot(m.Column(k), m.Column((k + 1) % 3))) > AxisTolerance<T>();
    }
    // A singular matrix comes back from this route with every element zero, translation included.
    if (general)
        return ReduceTo3x4(Inverse(ExpandTo4x4(m)));

    Matrix<3, 4, T> inverse;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            inverse(r, c) = m(c, r);
    // The inverse of Rx + t is R'x - R't, with R' the transpose, so each element is minus the dot
    // product of column r with the translation. A quarter turn about z with translation (1, 0, 0)
    // gives (0, 1, 0).
    for (int r = 0; r < 3; ++r)
    {
        T s = T(0);
        for (int c = 0; c < 3; ++c)
            s += -m(c, r) * m(c, 3);
        inverse(r, 3) = s;
    }
    return inverse;
}

template <typename T>
Matrix<4, 4, T> Inverse(const Matrix<4, 4, T>& a)
{
    // Laplace expansion along the first two rows: the 2x2 minors of rows 0 and 1 times the
    // complementary minors of rows 2 and 3.
    const T s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    const T s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    const T s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
    const T s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    const T s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
    const T s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);

    // The numbering runs backwards so that s and c with indices adding up to 5 cover complementary
    // columns: s0 uses columns 0 and 1, c5 columns 2 and 3.
    const T c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
    const T c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    const T c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
    const T c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    const T c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
    const T c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);

    const T determinant = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Only an exact zero counts as singular, because small determinants can be legitimate: a
    // uniform scale of 0.001 has 1e-9. Callers recognise failure by the zero matrix.
    if (determinant == T(0))
        return Matrix<4, 4, T>::Zero();
    const T f = static_cast<T>(1.0 / static_cast<double>(determinant));

    Matrix<4, 4, T> b;
    // Each element is a cofactor of the transposed position times f. Columns 0 and 1 use the c
    // minors, columns 2 and 3 the s minors. For diag(2, 1, 1, 1) the determinant is 2 and this
    // element is 0.5.
    b(0, 0) = (a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3) * f;
    b(0, 1) = (-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3) * f;
    b(0, 2) = (a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3) * f;
    b(0, 3) = (-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3) * f;
    b(1, 0) = (-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1) * f;
    b(1, 1) = (a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1) * f;
    b(1, 2) = (-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1) * f;
    b(1, 3) = (a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1) * f;
    b(2, 0) = (a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0) * f;
    b(2, 1) = (-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0) * f;
    b(2, 2) = (a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0) * f;
    b(2, 3) = (-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0) * f;
    b(3, 0) = (-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0) * f;
    b(3, 1) = (a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0) * f;
    b(3, 2) = (-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0) * f;
    b(3, 3) = (a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0) * f;
    return b;
}

template <typename T>
Matrix<4, 4, T> ExpandTo4x4(const Matrix<3, 4, T>& m)
{
    Matrix<4, 4, T> e;
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
            e(r, c) = m(r, c);
        e(3, c) = c == 3 ? T(1) : T(0);
    }
    return e;
}

// Drops the bottom row unchecked, which loses nothing only when it is 0 0 0 1; the inverse of an
// expanded 3x4 matrix keeps that row up to rounding.
template <typename T>
Matrix<3, 4, T> ReduceTo3x4(const Matrix<4, 4, T>& m)
{
    Matrix<3, 4, T> r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 3; ++row)
            r(row, c) = m(row, c);
    return r;
}

#define TALVOR_INSTANTIATE_INVERSE(T)                                                                                  \
    template Matrix<3, 4, T> Inverse(const Matrix<3, 4, T>&, bool, bool);                                              \
    template Matrix<4, 4, T> Inverse(const Matrix<4, 4, T>&);                                                          \
    template Matrix<4, 4, T> ExpandTo4x4(const Matrix<3, 4, T>&);                                                      \
    template Matrix<3, 4, T> ReduceTo3x4(const Matrix<4, 4, T>&);

// The templates are defined in this file alone, so each element type in use needs its
// instantiation here.
TALVOR_INSTANTIATE_INVERSE(float)
TALVOR_INSTANTIATE_INVERSE(double)

#undef TALVOR_INSTANTIATE_INVERSE

} // namespace Talvor::Geometry
