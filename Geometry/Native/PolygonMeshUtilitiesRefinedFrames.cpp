// Surface frames on a refiner's finest level, kept apart so that the frames themselves need not see the
// refiner's interface.

#include "Geometry/Native/PolygonMeshRefiner.h"
#include "Geometry/Native/PolygonMeshUtilitiesDetail.h"

namespace Talvor::Geometry::Detail
{

template <typename T>
void EvaluateRefinedSurface(const PolygonMeshRefiner<T>& refiner, const SurfacePosition& surfacePosition,
                            bool wantNormal, Matrix<3, 1, T>& point, Matrix<3, 1, T>& normal)
{
    if (wantNormal)
        refiner.EvaluateSurfacePositionAndNormal(surfacePosition, point, normal);
    else
        point = refiner.EvaluateSurfacePosition(surfacePosition);
}

template void EvaluateRefinedSurface<float>(const PolygonMeshRefiner<float>&, const SurfacePosition&, bool,
                                            Matrix<3, 1, float>&, Matrix<3, 1, float>&);
template void EvaluateRefinedSurface<double>(const PolygonMeshRefiner<double>&, const SurfacePosition&, bool,
                                             Matrix<3, 1, double>&, Matrix<3, 1, double>&);

} // namespace Talvor::Geometry::Detail
