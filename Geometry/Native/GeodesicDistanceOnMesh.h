#pragma once
// Geodesic distance and direction to the nearest of a set of sites over a triangle mesh. Built once
// over a mesh (only its triangulation is used, copied at construction: later changes to the mesh are
// not seen), given sites, then asked for any point: the point is placed on its nearest triangle and
// measured from there (from every triangle around it when it lies on a vertex). SetSites must not overlap any other
// call; queries are const and may run side by side. Movable, not copyable.

#include "Geometry/Native/IPolygonMeshT.h"
#include "Geometry/Native/Matrix.h"
#include "NativeTools/Span.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Talvor::Geometry
{

template <typename T>
class GeodesicDistanceOnMesh
{
public:
    using Vector = Matrix<3, 1, T>;
    using Triangle = std::array<std::uint32_t, 3>;

    // Over the mesh's triangulation. Throws std::logic_error("faceCount >= 1") for a mesh without
    // triangles, and std::logic_error for a corner index outside the vertices.
    explicit GeodesicDistanceOnMesh(const IPolygonMeshT<T>& mesh);
    // Over copies of the arrays. Throws std::logic_error("!faces.empty()") for no triangles, and
    // std::logic_error for a corner index outside the vertices.
    GeodesicDistanceOnMesh(Span<const Vector> vertices, Span<const Triangle> triangles);
    ~GeodesicDistanceOnMesh();
    GeodesicDistanceOnMesh(GeodesicDistanceOnMesh&&) noexcept;
    GeodesicDistanceOnMesh& operator=(GeodesicDistanceOnMesh&&) noexcept;

    // Measures from these sites from now on; the same points as a completed, converged last call do
    // nothing, no points leave no sites. A check that fails on the way throws std::logic_error; the
    // object stays usable and HasConverged is false until a later call completes.
    void SetSites(Span<const Vector> points);
    // False when the last SetSites threw or stopped at its round cap (a Warning was logged): distances
    // far from the sites may then be missing (-1) or too long.
    bool HasConverged() const;

    // The unit vector from the point toward its nearest site along the first leg of the shortest path,
    // in the plane of the point's nearest triangle; the zero vector when no site reaches that triangle.
    // siteIndex (may be null) receives the site, -1 for none.
    Vector GetClosestSiteDirection(const Vector& point, int* siteIndex = nullptr) const;
    // The length of the shortest path over the surface to the nearest site, -1 when no site reaches the
    // point's nearest triangle (also before any sites). siteIndex (may be null) receives the site, -1
    // for none.
    T GetClosestSiteDistance(const Vector& point, int* siteIndex = nullptr) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

extern template class GeodesicDistanceOnMesh<float>;
extern template class GeodesicDistanceOnMesh<double>;

} // namespace Talvor::Geometry
