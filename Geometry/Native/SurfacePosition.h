#pragma once
// A point on a mesh surface: the polygon and two single-precision coordinates inside it, in the float and
// the double geometry alike. Triangles take barycentric (u, v) with corner weights (1 - u - v, u, v),
// quads bilinear (u, v); on any other polygon floor(u) selects the corner sub-quad and (u - floor(u), v)
// are bilinear in it.

#include "Geometry/Native/Matrix.h"

namespace Talvor::Geometry
{

struct SurfacePosition
{
    int faceIndex = 0; // polygon index; -1 means no position (0 is a valid polygon)
    Matrix<2, 1, float> surfaceCoordinate{0.0f, 0.0f};

    Matrix<2, 1, float> GetSurfaceCoordinate() const { return surfaceCoordinate; }
};

} // namespace Talvor::Geometry
