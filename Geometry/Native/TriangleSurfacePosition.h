#pragma once
// A point on a triangle of a mesh's triangulation: the triangle and the barycentric weights of its
// first, second and third corner, (1 - u - v, u, v). The same single-precision record in the float and
// the double geometry.

#include "Geometry/Native/Matrix.h"

namespace Talvor::Geometry
{

struct TriangleSurfacePosition
{
    int triangleIndex = -1; // -1 means no position
    Matrix<3, 1, float> weights{0.0f, 0.0f, 0.0f};
};

} // namespace Talvor::Geometry
