/*
 * Copies values between the host's row-based matrices and the geometry library's column-based
 * ones, and applies the latter to points and vectors. The host keeps axes and translation in four
 * rows of three; here they become four columns of three, so each matrix conversion is a
 * transposition of the same twelve floats.
 */
#include "Plugins/Autodesk/Max/MaxConversions.h"

#include "Geometry/Native/PolygonMeshUtilities.h"

#include <units.h>

namespace Talvor::Plugins::Autodesk::Max
{

namespace
{

Vector3 FromPoint3(const Point3& p)
{
    return Vector3(p.x, p.y, p.z);
}

Point3 ToPoint3(const Vector3& v)
{
    return Point3(v[0], v[1], v[2]);
}

} // namespace

Transform FromMatrix3(const Matrix3& m)
{
    Transform result;
    for (int i = 0; i < 4; ++i)
    {
        // Rows 0 to 2 are the axes and row 3 is the translation, which therefore lands in column
        // 3, where TransformPoint reads it.
        const Point3& row = m.GetRow(i);
        result(0, i) = row.x;
        result(1, i) = row.y;
        result(2, i) = row.z;
    }
    return result;
}

Matrix3 ToMatrix3(const Transform& m)
{
    // All four rows are overwritten below; setting them through SetRow lets the host matrix keep
    // its own flags in step.
    Matrix3 result = Matrix3::Identity;
    for (int i = 0; i < 4; ++i)
        result.SetRow(i, Point3(m(0, i), m(1, i), m(2, i)));
    return result;
}

Geometry::Ray<3, float> ToRay(const ::Ray& ray)
{
    return Geometry::Ray<3, float>(FromPoint3(ray.p), FromPoint3(ray.dir));
}

Box3 ToBox3(const Geometry::Box<3, float>& box)
{
    return Box3(ToPoint3(box.GetMin()), ToPoint3(box.GetMax()));
}

Geometry::Box<3, float> FromBox3(const Box3& box)
{
    return Geometry::Box<3, float>(FromPoint3(box.pmin), FromPoint3(box.pmax));
}

Vector3 TransformPoint(const Transform& m, const Vector3& p)
{
    Vector3 result;
    for (int r = 0; r < 3; ++r)
        result[r] = p[0] * m(r, 0) + p[1] * m(r, 1) + p[2] * m(r, 2) + m(r, 3);
    return result;
}

Vector3 TransformVector(const Geometry::Matrix<3, 3, float>& m, const Vector3& v)
{
    Vector3 result;
    for (int r = 0; r < 3; ++r)
        result[r] = v[0] * m(r, 0) + v[1] * m(r, 1) + v[2] * m(r, 2);
    return result;
}

Vector3 TransformVector(const Transform& m, const Vector3& v)
{
    Vector3 result;
    for (int r = 0; r < 3; ++r)
        result[r] = v[0] * m(r, 0) + v[1] * m(r, 1) + v[2] * m(r, 2);
    return result;
}

Matrix3 GetSurfaceMatrix3(const Geometry::IPolygonMeshT<float>& mesh, int triangle, const Point3& weights)
{
    const float w[3] = {weights.x, weights.y, weights.z};
    const Geometry::PolygonMeshUtilitiesT<float> utilities(mesh);
    // The three weights are copied to a plain array because the utility takes a pointer to floats,
    // and they need to live only for this call.
    return ToMatrix3(utilities.GetSurfaceTransform(triangle, w, nullptr));
}

float GetSystemUnitScaleCentimeters()
{
    return static_cast<float>(GetSystemUnitScale(UNITS_CENTIMETERS));
}

} // namespace Talvor::Plugins::Autodesk::Max
