/*
 * Answers nearest-site distance and direction queries over a triangle mesh by copying the
 * triangulation into a private Impl and building a Voronoi structure over that copy. Both
 * constructors end by creating the Impl. SetSites is the call that changes the structure, and the
 * two queries share one closest-site lookup, from which each takes the part it returns. A
 * moved-from object holds a null impl_, so it may only be destroyed or assigned to.
 */
#include "Geometry/Native/GeodesicDistanceOnMesh.h"

#include "Geometry/Native/VoronoiOnMesh/VoronoiOnMesh.h"
#include "NativeTools/AssertionHandler.h"

#include <vector>

namespace Talvor::Geometry
{

template <typename T>
struct GeodesicDistanceOnMesh<T>::Impl
{
    // Members are initialised in declaration order, so both vectors are filled before voronoi is
    // built from them; declaring voronoi first would hand it vectors that do not exist yet.
    Impl(std::vector<Vector> v, std::vector<Triangle> f)
        : vertices(std::move(v)), faces(std::move(f)), voronoi(vertices, faces)
    {
    }
    // A copied Impl would leave its voronoi referring to the vectors of the source. The outer
    // class moves by handing over the pointer, which keeps the Impl at its address.
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    std::vector<Vector> vertices;
    std::vector<Triangle> faces;
    // Refers to the two vectors above, which live as long as it does.
    VoronoiOnMesh::VoronoiOnMesh<T> voronoi;
};

template <typename T>
GeodesicDistanceOnMesh<T>::GeodesicDistanceOnMesh(const IPolygonMeshT<T>& mesh)
{
    const int vertexCount = mesh.GetVertexCount();
    const int faceCount = mesh.GetTriangleCount();
    // Also stops a negative count before it is converted to an unsigned size below.
    TALVOR_REQUIRE(faceCount >= 1, "");
    std::vector<Vector> vertices(static_cast<std::size_t>(vertexCount));
    if (vertexCount > 0)
        mesh.GetVertexPositions(0, vertexCount, vertices.data());
    std::vector<int> indices(3 * static_cast<std::size_t>(faceCount));
    mesh.GetTriangleVertexIndices(0, faceCount, indices.data());
    // A negative index turns into one beyond every vertex, which the construction refuses.
    std::vector<Triangle> faces(static_cast<std::size_t>(faceCount));
    // Corners lie flat, three per triangle: triangle 2 takes entries 6, 7 and 8. An index of -1
    // becomes 4294967295.
    for (std::size_t i = 0; i < faces.size(); ++i)
        faces[i] = {static_cast<std::uint32_t>(indices[3 * i]), static_cast<std::uint32_t>(indices[3 * i + 1]),
                    static_cast<std::uint32_t>(indices[3 * i + 2])};
    impl_ = std::make_unique<Impl>(std::move(vertices), std::move(faces));
}

template <typename T>
GeodesicDistanceOnMesh<T>::GeodesicDistanceOnMesh(Span<const Vector> vertices, Span<const Triangle> triangles)
{
    const std::vector<Triangle> faces(triangles.begin(), triangles.end());
    TALVOR_REQUIRE(!faces.empty(), "");
    impl_ = std::make_unique<Impl>(std::vector<Vector>(vertices.begin(), vertices.end()), faces);
}

// The destructor and the moves are defined here because unique_ptr needs the complete Impl to
// delete it, and the header only declares that type.
template <typename T>
GeodesicDistanceOnMesh<T>::~GeodesicDistanceOnMesh() = default;
template <typename T>
GeodesicDistanceOnMesh<T>::GeodesicDistanceOnMesh(GeodesicDistanceOnMesh&&) noexcept = default;
template <typename T>
GeodesicDistanceOnMesh<T>& GeodesicDistanceOnMesh<T>::operator=(GeodesicDistanceOnMesh&&) noexcept = default;

template <typename T>
void GeodesicDistanceOnMesh<T>::SetSites(Span<const Vector> points)
{
    impl_->voronoi.SetSites(points);
}

template <typename T>
bool GeodesicDistanceOnMesh<T>::HasConverged() const
{
    return impl_->voronoi.HasConverged();
}

template <typename T>
typename GeodesicDistanceOnMesh<T>::Vector GeodesicDistanceOnMesh<T>::GetClosestSiteDirection(const Vector& point,
                                                                                              int* siteIndex) const
{
    // Zero is what the caller receives if the lookup leaves the direction unwritten.
    Vector direction = Vector::Zero();
    const auto closest = impl_->voronoi.GetClosestSite(point, &direction);
    if (siteIndex)
        *siteIndex = closest.siteIndex;
    return direction;
}

template <typename T>
T GeodesicDistanceOnMesh<T>::GetClosestSiteDistance(const Vector& point, int* siteIndex) const
{
    const auto closest = impl_->voronoi.GetClosestSite(point, nullptr);
    if (siteIndex)
        *siteIndex = closest.siteIndex;
    return closest.distance;
}

// These match the extern template declarations in the header; another element type would compile
// against the header but fail to link.
template class GeodesicDistanceOnMesh<float>;
template class GeodesicDistanceOnMesh<double>;

} // namespace Talvor::Geometry
