// The stand-in host's affine transform.

#include "matrix3.h"

#include <cmath>

// Builds, combines and inverts affine transforms of row vectors. Each change to a matrix's rows
// leaves matching flags: SetRow and Zero recompute them, while the rotations, the scale and
// IdentityMatrix assign a freshly constructed matrix. Products go through two helpers:
// VectorTransform leaves the translation out, and the point operator adds row 3. Inverse relies on
// that split to solve the axes first and the translation after them.
const Matrix3 Matrix3::Identity;

Matrix3::Matrix3() : rows_{Point3::XAxis, Point3::YAxis, Point3::ZAxis, Point3::Origin} {}

Matrix3::Matrix3(const Point3& row0, const Point3& row1, const Point3& row2, const Point3& row3)
    : rows_{row0, row1, row2, row3}
{
    UpdateFlags();
}

void Matrix3::IdentityMatrix()
{
    *this = Matrix3();
}

void Matrix3::Zero()
{
    for (Point3& row : rows_)
        row = Point3::Origin;
    UpdateFlags();
}

void Matrix3::SetRow(int i, const Point3& row)
{
    rows_[i] = row;
    UpdateFlags();
}

void Matrix3::UpdateFlags()
{
    flags_ = 0;
    if (rows_[3] == Point3::Origin)
        flags_ |= POS_IDENT;
    // One test of the axes settles both bits, so a pure rotation or a scale of 2 clears ROT_IDENT
    // and SCL_IDENT together.
    if (rows_[0] == Point3::XAxis && rows_[1] == Point3::YAxis && rows_[2] == Point3::ZAxis)
        flags_ |= ROT_IDENT | SCL_IDENT;
}

// The rotation multiplies from the right, so it also turns the translation already held.
void Matrix3::RotateX(float angle)
{
    *this = *this * RotateXMatrix(angle);
}

void Matrix3::RotateY(float angle)
{
    *this = *this * RotateYMatrix(angle);
}

void Matrix3::RotateZ(float angle)
{
    *this = *this * RotateZMatrix(angle);
}

void Matrix3::Scale(const Point3& factors)
{
    *this = *this * ScaleMatrix(factors);
}

Matrix3 Matrix3::operator*(const Matrix3& b) const
{
    // The axes are directions and must not pick up b's translation; row 3 is a position and does.
    // A move by (1, 0, 0) followed by a scale of 2 gives the translation (2, 0, 0).
    return Matrix3(VectorTransform(b, rows_[0]), VectorTransform(b, rows_[1]), VectorTransform(b, rows_[2]),
                   rows_[3] * b);
}

Point3 operator*(const Point3& p, const Matrix3& m)
{
    return Point3(p.x * m.GetRow(0).x + p.y * m.GetRow(1).x + p.z * m.GetRow(2).x + m.GetRow(3).x,
                  p.x * m.GetRow(0).y + p.y * m.GetRow(1).y + p.z * m.GetRow(2).y + m.GetRow(3).y,
                  p.x * m.GetRow(0).z + p.y * m.GetRow(1).z + p.z * m.GetRow(2).z + m.GetRow(3).z);
}

Point3 VectorTransform(const Matrix3& m, const Point3& v)
{
    return Point3(v.x * m.GetRow(0).x + v.y * m.GetRow(1).x + v.z * m.GetRow(2).x,
                  v.x * m.GetRow(0).y + v.y * m.GetRow(1).y + v.z * m.GetRow(2).y,
                  v.x * m.GetRow(0).z + v.y * m.GetRow(1).z + v.z * m.GetRow(2).z);
}

Point3 VectorTransform(const Point3& v, const Matrix3& m)
{
    return VectorTransform(m, v);
}

Matrix3 Inverse(const Matrix3& m)
{
    // The 3x3 part by its cofactors, in double; then the translation taken back through it.
    const Point3& a = m.GetRow(0);
    const Point3& b = m.GetRow(1);
    const Point3& c = m.GetRow(2);
    const double det = double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                       double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                       double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
    // Besides zero, this catches infinite and NaN determinants before the division.
    if (det == 0.0 || !std::isfinite(det))
        return Matrix3();
    const double s = 1.0 / det;
    const auto cof = [s](double v) { return static_cast<float>(v * s); };
    // The cofactors stand in transposed order, each divided by the determinant. For a uniform
    // scale of 2, det is 8 and the first entry is 4 / 8 = 0.5.
    const Point3 r0(cof(double(b.y) * c.z - double(b.z) * c.y), cof(double(a.z) * c.y - double(a.y) * c.z),
                    cof(double(a.y) * b.z - double(a.z) * b.y));
    const Point3 r1(cof(double(b.z) * c.x - double(b.x) * c.z), cof(double(a.x) * c.z - double(a.z) * c.x),
                    cof(double(a.z) * b.x - double(a.x) * b.z));
    const Point3 r2(cof(double(b.x) * c.y - double(b.y) * c.x), cof(double(a.y) * c.x - double(a.x) * c.y),
                    cof(double(a.x) * b.y - double(a.y) * b.x));
    Matrix3 inverse(r0, r1, r2, Point3::Origin);
    // From p' = p * A + t follows p = p' * A^-1 - t * A^-1, so the inverse axes must be in place
    // first. Scale 2 with translation (4, 0, 0) gives row 3 = (-2, 0, 0).
    inverse.SetRow(3, -VectorTransform(inverse, m.GetRow(3)));
    return inverse;
}

Matrix3 RotateXMatrix(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Matrix3(Point3(1, 0, 0), Point3(0, c, s), Point3(0, -s, c), Point3::Origin);
}

Matrix3 RotateYMatrix(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // A quarter turn takes z to x and x to -z, which puts the minus sign in row 0 here.
    return Matrix3(Point3(c, 0, -s), Point3(0, 1, 0), Point3(s, 0, c), Point3::Origin);
}

Matrix3 RotateZMatrix(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Matrix3(Point3(c, s, 0), Point3(-s, c, 0), Point3(0, 0, 1), Point3::Origin);
}

Matrix3 TransMatrix(const Point3& translation)
{
    return Matrix3(Point3::XAxis, Point3::YAxis, Point3::ZAxis, translation);
}

Matrix3 ScaleMatrix(const Point3& factors)
{
    return Matrix3(Point3(factors.x, 0, 0), Point3(0, factors.y, 0), Point3(0, 0, factors.z), Point3::Origin);
}
