#pragma once
// Stands in for the host's affine transform: four rows of three floats (the x, y and z axes, then the
// translation) applied to row vectors, p' = p * m, with flags that say which parts are the identity. The
// row setters keep the flags; a product A * B applies A first.

#include "HostTypes.h"
#include "point3.h"

// Identity flags of a Matrix3.
constexpr DWORD POS_IDENT = 1; // the translation is zero
constexpr DWORD ROT_IDENT = 2; // the axes are the unit axes
constexpr DWORD SCL_IDENT = 4;
constexpr DWORD MAT_IDENT = POS_IDENT | ROT_IDENT | SCL_IDENT;

class Matrix3
{
public:
    // The identity.
    Matrix3();
    Matrix3(const Point3& row0, const Point3& row1, const Point3& row2, const Point3& row3);

    static const Matrix3 Identity;

    void IdentityMatrix();
    // Every row zero.
    void Zero();

    // Row 0..3; the caller keeps the index in range.
    const Point3& GetRow(int i) const { return rows_[i]; }
    void SetRow(int i, const Point3& row);
    Point3 GetTrans() const { return rows_[3]; }
    void SetTrans(const Point3& translation) { SetRow(3, translation); }
    void NoTrans() { SetRow(3, Point3::Origin); }
    // Adds to the translation.
    void Translate(const Point3& offset) { SetRow(3, rows_[3] + offset); }
    // Follow the transform by a rotation of angle radians about an axis, counter-clockwise looking down
    // the axis toward the origin (x turns toward y about z).
    void RotateX(float angle);
    void RotateY(float angle);
    void RotateZ(float angle);
    // Follow the transform by a scale.
    void Scale(const Point3& factors);

    DWORD GetIdentFlags() const { return flags_; }
    bool IsIdentity() const { return (flags_ & MAT_IDENT) == MAT_IDENT; }

    Matrix3 operator*(const Matrix3& b) const;
    Matrix3& operator*=(const Matrix3& b) { return *this = *this * b; }
    bool operator==(const Matrix3& m) const
    {
        return rows_[0] == m.rows_[0] && rows_[1] == m.rows_[1] && rows_[2] == m.rows_[2] && rows_[3] == m.rows_[3];
    }

private:
    void UpdateFlags();

    Point3 rows_[4];
    DWORD flags_ = MAT_IDENT;
};

// The point transformed: p.x * row 0 + p.y * row 1 + p.z * row 2 + row 3.
Point3 operator*(const Point3& p, const Matrix3& m);
// The vector transformed without the translation.
Point3 VectorTransform(const Matrix3& m, const Point3& v);
Point3 VectorTransform(const Point3& v, const Matrix3& m);
// The inverse transform; a singular matrix gives the identity.
Matrix3 Inverse(const Matrix3& m);
Matrix3 RotateXMatrix(float angle);
Matrix3 RotateYMatrix(float angle);
Matrix3 RotateZMatrix(float angle);
Matrix3 TransMatrix(const Point3& translation);
Matrix3 ScaleMatrix(const Point3& factors);
