#pragma once
// Conversions between the host's values (Matrix3, Ray, Box3, Point3) and the geometry library's, a few
// vector operations written for both kinds of 3-vector, the surface frame of a mesh as a host matrix and
// the host's unit scale. Plain value functions without state.

#include "Geometry/Native/Box.h"
#include "Geometry/Native/IPolygonMeshT.h"
#include "Geometry/Native/Matrix.h"
#include "Geometry/Native/Ray.h"
#include "NativeTools/StlExtensions.h"

#include <box3.h>
#include <matrix3.h>
#include <point3.h>
#include <ray.h>

namespace Talvor::Plugins::Autodesk::Max
{

using Vector3 = Geometry::Matrix<3, 1, float>;
using Transform = Geometry::Matrix<3, 4, float>;

// Column i of the result is the host row i.
Transform FromMatrix3(const Matrix3& m);
// The identity receiving row i := column i; the inverse of FromMatrix3 on the twelve floats.
Matrix3 ToMatrix3(const Transform& m);
// Origin and direction as given; each inverse component is 1 / the direction component, or the largest
// float where the component equals 0 (also -0); a flag per axis tells that the inverse is negative.
Geometry::Ray<3, float> ToRay(const ::Ray& ray);
Box3 ToBox3(const Geometry::Box<3, float>& box);
Geometry::Box<3, float> FromBox3(const Box3& box);

// p.x * c0 + p.y * c1 + p.z * c2 + c3, c0..c3 the columns.
Vector3 TransformPoint(const Transform& m, const Vector3& p);
// v.x * c0 + v.y * c1 + v.z * c2: the columns of a 3x3 matrix, or the axes of a transform without its
// translation.
Vector3 TransformVector(const Geometry::Matrix<3, 3, float>& m, const Vector3& v);
Vector3 TransformVector(const Transform& m, const Vector3& v);

// For the host's Point3 and the geometry library's 3-vectors alike.
template <typename V>
V Subtract(const V& a, const V& b)
{
    return a - b;
}
template <typename V>
auto Dot(const V& a, const V& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
template <typename V>
auto GetX(const V& v)
{
    return v[0];
}
template <typename V>
auto GetY(const V& v)
{
    return v[1];
}
template <typename V>
auto GetZ(const V& v)
{
    return v[2];
}

using Talvor::CheckedDynamicCast;

// The surface frame of the mesh at the triangle's point of the three weights (z along the interpolated
// normal), as a host matrix. The triangle must be valid.
Matrix3 GetSurfaceMatrix3(const Geometry::IPolygonMeshT<float>& mesh, int triangle, const Point3& weights);

// The length of one host system unit in centimetres.
float GetSystemUnitScaleCentimeters();

} // namespace Talvor::Plugins::Autodesk::Max
