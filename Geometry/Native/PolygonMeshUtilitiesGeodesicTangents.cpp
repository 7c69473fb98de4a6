// Vertex tangents toward a site measured along the surface. The geodesic distance library is not part of
// this build yet, so the method is refused here, the one place that will compute it.

#include "Geometry/Native/PolygonMeshUtilities.h"

#include "Geometry/Native/PolygonMeshUtilitiesDetail.h"

namespace Talvor::Geometry
{

template <typename T>
std::vector<typename PolygonMeshUtilitiesT<T>::Vector> PolygonMeshUtilitiesT<T>::GetGeodesicVertexTangents() const
{
    ThrowAssertionFailure("method != VertexTangentMethod::Geodesic",
                          "Geodesic vertex tangents are not available in this build",
                          TALVOR_MESH_UTILITIES_LOCATION("GetVertexTangents"));
}

template class PolygonMeshUtilitiesT<float>;
template class PolygonMeshUtilitiesT<double>;

} // namespace Talvor::Geometry
