// Vertex tangents toward one site measured along the surface: the site is the middle of the first
// polygon's first edge, and every vertex points along the first leg of its shortest path to it.

#include "Geometry/Native/PolygonMeshUtilities.h"

#include "Geometry/Native/GeodesicDistanceOnMesh.h"

namespace Talvor::Geometry
{

template <typename T>
std::vector<typename PolygonMeshUtilitiesT<T>::Vector> PolygonMeshUtilitiesT<T>::GetGeodesicVertexTangents() const
{
    GeodesicDistanceOnMesh<T> geodesic(*meshConst_);
    std::vector<Vector> tangents = GetVertexPositions(0, -1);
    SurfacePosition start;
    start.faceIndex = 0;
    start.surfaceCoordinate = Matrix<2, 1, float>(0.5f, 0.0f);
    Context context;
    const Vector site = GetSurfacePoint(start, context);
    geodesic.SetSites(Span<const Vector>(&site, 1));
    // A vertex that no site reaches (another piece of the mesh) gets the zero vector.
    for (Vector& tangent : tangents)
        tangent = geodesic.GetClosestSiteDirection(tangent);
    return tangents;
}

template class PolygonMeshUtilitiesT<float>;
template class PolygonMeshUtilitiesT<double>;

} // namespace Talvor::Geometry
