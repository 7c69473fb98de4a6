#pragma once
// The surface point of a mesh nearest to a point in world space, for a mesh that an affine transform places
// in the world, found through a sphere tree. In triangle mode the object searches its own copy of the
// mesh's triangulation; in polygon mode it searches the polygons of the mesh given to Init, read again on
// every query, so that mesh must outlive the object and stay unchanged between Init and the queries.
// Copies share the triangulation copy and the tree; Init gives the object new ones and never changes what
// a copy holds. Queries are const and may run on many threads at once (each with its own query context);
// Init and construction may not overlap them. Distances are measured in mesh space and are approximate by
// the tree's margin (SphereTree.h).

#include "Geometry/Native/IPolygonMeshT.h"
#include "Geometry/Native/Matrix.h"
#include "Geometry/Native/PolygonMeshQueryContext.h"
#include "Geometry/Native/SphereTree/SphereTree.h"
#include "Geometry/Native/SurfacePosition.h"
#include "Geometry/Native/TriangleSurfacePosition.h"
#include "NativeTools/Span.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Talvor::Geometry
{

template <typename T>
class PointDistanceMesh
{
public:
    using Vector = Matrix<3, 1, T>;
    using Transform = Matrix<3, 4, T>;
    using Face = std::array<std::uint32_t, 3>;

    // Init with the mesh; throws what Init throws.
    PointDistanceMesh(const IPolygonMeshT<T>& mesh, const Transform& transform, bool useTriangles);
    // No tree until Init: a query before it throws std::logic_error("distanceData_ != nullptr").
    PointDistanceMesh(const Transform& transform, bool useTriangles);
    // Triangle mode over copies of the arrays. Throws std::logic_error for an empty face list
    // ("!faces.empty()") and for a vertex index not below the vertex count.
    PointDistanceMesh(Span<const Vector> vertices, const std::vector<Face>& faces, const Transform& transform);

    // Binds the object to the mesh. Throws std::logic_error when the mesh has no triangles (triangle mode) or
    // no polygons (polygon mode), "faceCount > 0", or a corner index outside its vertices; a failed Init
    // leaves the object as it was. Triangle mode rebuilds its copy and tree only when the vertex or the
    // triangle count differs from the last Init: with equal counts moved positions are not seen, and the
    // answers stay those of the copy made before. Polygon mode, which reads the positions at query time,
    // rebuilds its tree on every call.
    void Init(const IPolygonMeshT<T>& mesh);

    const Transform& GetTransform() const { return transform_; }

    // The distance (in mesh space) from the point to the surface; closestPoint (world space) and faceIndex (a
    // triangle in triangle mode, a polygon in polygon mode) receive the answer. Nothing found: +infinity,
    // face 0 and the point taken into mesh space and back (the point itself up to rounding).
    T GetClosestPoint(const Vector& point, Vector& closestPoint, int& faceIndex) const;
    // Triangle mode only (else std::logic_error("Assert failed")): the nearest triangle and the weights of the
    // nearest point in it; distance (may be null) receives the distance. Nothing found: triangle 0 with the
    // weights of the point in it, distance +infinity.
    TriangleSurfacePosition GetClosestSurfacePosition(const Vector& point, T* distance) const;
    // The nearest face and the surface coordinate of the nearest point in it; closestPoint receives that
    // point in mesh space and distance (may be null) the distance. Nothing found: face 0, coordinate (0, 0).
    SurfacePosition FindSurfacePosition(const Vector& point, PolygonMeshQueryContextT<T>& context, Vector& closestPoint,
                                        T* distance) const;
    SurfacePosition FindSurfacePosition(const Vector& point, PolygonMeshQueryContextT<T>& context, T* distance) const;
    // FindSurfacePosition for every point, in point order, across the task library's workers unless serial.
    // An empty span gives an empty vector.
    std::vector<SurfacePosition> FindSurfacePositions(Span<const Vector> points, bool serial) const;

private:
    const SphereTree::IDistanceQuery<T>& RequireTree() const;
    // The nearest point in mesh space.
    T FindLocal(const Vector& point, Vector& closestLocal, int& faceIndex) const;

    std::shared_ptr<const SphereTree::Mesh<T>> triangleMesh_;
    const IPolygonMeshT<T>* polygonMesh_ = nullptr;
    bool useTriangles_;
    std::shared_ptr<const SphereTree::IDistanceQuery<T>> distanceData_;
    Transform transform_;
    Transform inverseTransform_;
    int vertexCount_ = -1;
    int faceCount_ = -1;
};

// The barycentric weights (1 - u - v, u, v) of the point's projection onto the triangle.
template <typename T>
Matrix<3, 1, T> GetBarycentricWeights(const Matrix<3, 1, T>& point, const Matrix<3, 1, T>& c0,
                                      const Matrix<3, 1, T>& c1, const Matrix<3, 1, T>& c2);

// A fresh query context.
template <typename T>
std::unique_ptr<PolygonMeshQueryContextT<T>> MakeQueryContext();

extern template class PointDistanceMesh<float>;
extern template class PointDistanceMesh<double>;

} // namespace Talvor::Geometry
