// Surface frames on a refiner's limit surface. The refiner library is not part of this build yet, so a
// context that carries a refiner is refused here, the one place that will evaluate it.

#include "Geometry/Native/PolygonMeshUtilitiesDetail.h"

namespace Talvor::Geometry::Detail
{

template <typename T>
void EvaluateRefinedSurface(const PolygonMeshRefiner<T>& /*refiner*/, const SurfacePosition& /*surfacePosition*/,
                            bool /*wantNormal*/, Matrix<3, 1, T>& /*point*/, Matrix<3, 1, T>& /*normal*/)
{
    ThrowAssertionFailure("refiner == nullptr", "Surface frames on a refined surface are not available in this build",
                          TALVOR_MESH_UTILITIES_LOCATION("GetSurfacePositionTransform"));
}

template void EvaluateRefinedSurface<float>(const PolygonMeshRefiner<float>&, const SurfacePosition&, bool,
                                            Matrix<3, 1, float>&, Matrix<3, 1, float>&);
template void EvaluateRefinedSurface<double>(const PolygonMeshRefiner<double>&, const SurfacePosition&, bool,
                                             Matrix<3, 1, double>&, Matrix<3, 1, double>&);

} // namespace Talvor::Geometry::Detail
