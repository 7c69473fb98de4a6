#pragma once
// Triangle helpers of the sphere tree's build and search.

#include "Geometry/Native/Box.h"
#include "Geometry/Native/Matrix.h"
#include "Geometry/Native/MatrixUtilities.h"

namespace Talvor::Geometry::SphereTree
{

using Geometry::ClosestPointOnTriangle;

// The squared distance from the point to the triangle; st (may be null) receives (s, t) with the closest
// point c0 + s * (c1 - c0) + t * (c2 - c0). Measured in double, as the double routine measures it, so that
// small and degenerate triangles give the same answers in both precisions.
inline float ClosestPointOnTriangle(const Matrix<3, 1, float>& point, const Matrix<3, 1, float>& c0,
                                    const Matrix<3, 1, float>& c1, const Matrix<3, 1, float>& c2,
                                    Matrix<2, 1, float>* st)
{
    Matrix<2, 1, double> wide;
    const double distanceSquared = ClosestPointOnTriangle(point.Cast<double>(), c0.Cast<double>(), c1.Cast<double>(),
                                                          c2.Cast<double>(), st != nullptr ? &wide : nullptr);
    if (st != nullptr)
        *st = wide.Cast<float>();
    return static_cast<float>(distanceSquared);
}

// The box of the three corners.
template <typename T>
Box<3, T> GetTriangleBox(const Matrix<3, 1, T>& c0, const Matrix<3, 1, T>& c1, const Matrix<3, 1, T>& c2)
{
    Box<3, T> box = Box<3, T>::Empty();
    box.Expand(c0);
    box.Expand(c1);
    box.Expand(c2);
    return box;
}

// c0 + s * (c1 - c0) + t * (c2 - c0).
template <typename T>
Matrix<3, 1, T> GetPointOnTriangle(const Matrix<3, 1, T>& c0, const Matrix<3, 1, T>& c1, const Matrix<3, 1, T>& c2,
                                   const Matrix<2, 1, T>& st)
{
    return c0 + Matrix<3, 1, T>(c1 - c0) * st[0] + Matrix<3, 1, T>(c2 - c0) * st[1];
}

} // namespace Talvor::Geometry::SphereTree
